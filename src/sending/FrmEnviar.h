#pragma once
// The sending window: sends a file by e-mail (through the mail library or
// the Outlook companion), a message by WhatsApp, or publishes files on the
// web, and records every send in the send register v_ma_emailmov.
//
// A caller sets the parameter block, reaches the window (campo() or Load()
// runs the load step once), and shows it modally with Show().
#include "ErrInfo.h"
#include "MsgBox.h"
#include "ReglasEnvio.h"
#include "RegistroPendiente.h"
#include "SendSettings.h"

#include <QDialog>
#include <QImage>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTextBrowser;
class UtilVex;
namespace sending {
class PyEmail;

// The outcome of a send (FrmEnviar::cmdSend_Click): `ok` when the mail went
// out; otherwise `text` says why, as the operator was told. `registrado`:
// the send itself wrote its row in the send register (a mail that went out,
// one the server or the mail program refused, a server that could not be
// connected to); a send refused before anything went out (no subject, an
// invalid address or attachment) wrote none and leaves that to its caller.
// `sinConfirmar`: the whole message went out but the server never confirmed
// it (not ok, yet it may have arrived: the operator decides on a resend).
// `cancelado`: another station held the database and the operator answered
// Cancelar before the mail went out: nothing was sent, shown or written.
struct ResultadoEnvio : platform::Result {
    bool registrado = false;
    bool sinConfirmar = false;
    bool cancelado = false;
};
} // namespace sending

// Shared by the sending window's module.
extern int EstadoEnvioAutomatico;         // 1/0 "ENVIO AUTOMATICO" at the last send, 2 after the e-mail exit
extern QStringList DestinatariosElegidos; // addresses picked at once, from index 1

class FrmEnviar : public QDialog {
    Q_OBJECT
public:
    explicit FrmEnviar(QWidget *parent = nullptr);
    ~FrmEnviar() override;

    // The window object shared by the program (created on first use).
    static FrmEnviar &instancia();

    // ---- parameter block ----
    QString IdEvento;
    bool desdeTablero = false;
    QString nroOt;
    bool seEnvio = false;
    bool MostrarAntes = false;
    QString ArchivoWeb;
    QString TC;
    QString IdComprobante;
    QString Cuenta;
    bool EnvioManual = false;
    QString archAdjunto;
    QString pTC;
    QString pIDCPTE;
    bool pSalir = false;
    bool pSilencioso = false;
    QVariant pAutomatico;

    // ---- controls ----
    QVector<QWidget *> txtfields; // 0 "De", 1 "Para", 2 "Asunto", 3 "Mensaje", 4 "RutaImagen"
    QLineEdit *txtAttach = nullptr;
    QLabel *lblinfo2 = nullptr;
    QGroupBox *frameWhatsapp = nullptr;
    QGroupBox *frmEspera = nullptr;
    QGroupBox *Frame3 = nullptr;
    QGroupBox *Frame4 = nullptr;
    QVector<QGroupBox *> Frame5;
    QVector<QRadioButton *> optMetodoEnvio;
    QLabel *Image1 = nullptr; // WhatsApp icon
    QLabel *Image2 = nullptr; // e-mail icon
    QCheckBox *ChkAutomatico = nullptr;
    UtilVex *UtilVex1 = nullptr;
    QTextBrowser *WebBrowser1 = nullptr;
    QPushButton *cmdSend = nullptr, *cmdExit = nullptr, *cmdEnviarWhatsapp = nullptr, *cmdSalir = nullptr,
                *cmdConsultarContacto = nullptr, *CmdConsultar = nullptr, *cmdBrowse = nullptr, *CmdAbrir = nullptr,
                *CmdCopiar = nullptr, *CmdBuscar = nullptr, *cmdPegar = nullptr, *cmdAbrirImg = nullptr;
    QLabel *lblProgress = nullptr;
    QListWidget *lstStatus = nullptr;
    QLineEdit *txtParaWhatsapp = nullptr;
    QPlainTextEdit *txtMensajeWhatsapp = nullptr;
    QLabel *imglogo = nullptr;
    QLabel *PicLogo = nullptr;
    QLabel *lblAviso = nullptr;
    QLineEdit *TxtNombre = nullptr, *TxtCargo = nullptr, *TxtTelefono = nullptr;

    // ---- compose boxes by field name (case ignored); reaching one loads the window ----
    QWidget *campo(const QString &dataField);
    QString texto(const QString &dataField) const;                 // line ends as CR LF
    void setTexto(const QString &dataField, const QString &valor); // CR LF or LF accepted

    // ---- life cycle ----
    bool cargada() const { return m_cargada; }
    // The load step, once until the next Unload. Another station holding
    // the database costs the load one short wait and the busy question;
    // Cancelar ends the load with nothing more read or shown
    // (cargaCancelada()), and Show() then does not open the window.
    void Load();
    bool cargaCancelada() const { return m_cargaCancelada; }
    void Unload(); // the unload step; closes the window
    int Show();    // loads when needed and shows modally (platform::execModal)
    void Form_KeyDown(int keyCode, int shift = 0);

    // ---- mail settings (loaded at every load) ----
    QString ServidorCorreo, UsuarioCorreo, ClaveCorreo, OtroServidor, CorreoRemitente, PuertoCorreo;
    QString CuerpoHtml;
    QString LinkPublicado; // link of the last published file, or the upload's error text
    QString GeneralinkPrespuesto;

    // ---- operations ----
    void CargarConfiguracionMail();
    void CargaMensaje();
    void VerificarContacto();
    void RegistrarEnvio(bool HayError, const QString &TextoError, const QString &CodigoActivador, bool esWhatsapp);
    void EnvioCorrecto();
    void EnvioFallido(const QString &detalle = QString());
    void InformarErrorEnvio(const QString &mensaje, const QString &detalle = QString());
    // The message went out whole but the server did not confirm it: the
    // operator is told it may have arrived, and the row says so.
    void EnvioSinConfirmar(const QString &motivo);
    bool EnviarPyMail();
    void EnviarDesdeOutLook();
    // Publishes a file (LinkPublicado: its link, or the failure's text);
    // a failed upload is shown (unless silent).
    QString uploadAdjuntoWeb(const QString &archivoOriginal, const QString &nombreArchivo, const QString &Ext,
                             bool MantenerNombre, bool EsContrato, bool EsPresupuesto);
    void ObtenerLink(const QString &Suc, const QString &Nro, const QString &Letra, bool CambiarLink, QString &Archivo,
                     QString &ArchivoAdjunto);
    void GrabarContacto(QString EMail, const QString &CuentaArg, const QString &NombreCuenta);
    qint32 ObtenerIdContacto(const QString &EMail);
    void ActualizaContestado(const QString &Usuario, const QString &UIDL, const QString &CuentaEmail);
    void EnviarMail_Especial(const QString &CuentaArg, const QString &Arch);
    void AbrirAdjunto(const QString &QueArchivo, bool MostrarVentana);
    void AsignarFoto(const QString &Imagen);
    QString GeneraThumb(QString &Tmp, const QString &id);

    // ---- commands ----
    sending::ResultadoEnvio cmdSend_Click();
    void CmdConsultar_Click();
    void cmdExit_Click();
    void cmdSalir_Click();
    void cmdEnviarWhatsapp_Click();
    void cmdConsultarContacto_Click();
    void cmdBrowse_Click();
    void CmdAbrir_Click();
    void CmdCopiar_Click();
    void CmdBuscar_Click();
    void cmdPegar_Click();
    void imglogo_DblClick();
    void Image1_Click();
    void Image2_Click();
    void optMetodoEnvio_Click(int Index);
    void UtilVex1_click(const QString &Caption);
    void txtfields_LostFocus(int Index);
    bool modoWhatsapp() const;

    // ---- program-wide switches (tests) ----
    static void setNombrePrograma(const QString &nombre); // the executable's name
    static QString nombrePrograma();
    static void setTiempoEsperaOutlook(int ms); // 60000 unless set
    static void setPausaCopiadoMs(int ms);      // 1000 unless set

    // What a send's peer answered (the mail server, the desktop's WhatsApp
    // link, the publishing page), kept on this station the moment it is
    // known: its register row, and the new contacts of a mail that went, in
    // files of the station's own that become the database's rows
    // (RegistroPendiente.h) even if the program ends at the next step. Only
    // guardarResultado() makes one, and every step after a peer's answer
    // that can ask, show or fail (the rows' write, the notices) takes one:
    // the record is kept before anything else happens.
    class ResultadoGuardado {
    public:
        bool ok() const { return m_ok; }

    private:
        friend class FrmEnviar;
        ResultadoGuardado() = default;
        QVariantList m_valores;  // the register row
        QString m_archivo;       // its file; empty when it could not be kept
        QString m_sinGuardar;    // why not
        QStringList m_contactos; // the new contacts' files
        QList<QPair<sending::ContactoNuevo, QString>> m_contactosSinGuardar; // none could be kept, and why
        QStringList m_emails;                                                // the new contacts' addresses
        bool m_ok = false;
        bool m_correoSalio = false;  // a mail the server took: the question says it left
        bool m_sinConfirmar = false; // a mail handed over whole, not confirmed
    };

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    // The Outlook companion program; none (told and registered) when it is missing.
    QString companionOutlook();
    // ---- building the window: each builder makes its box, fills the members
    // it names and returns the box for the window's column ----
    void construir(); // the column of boxes, then the connections and the keys
    void ordenDeTabulacion();
    QWidget *construirBarra();           // UtilVex1
    QGroupBox *construirMetodo();        // Image1, Image2, optMetodoEnvio, lblinfo2
    QGroupBox *construirComposicion();   // Frame3: txtfields, CmdConsultar, txtAttach, cmdBrowse, CmdAbrir, WebBrowser1
    QGroupBox *construirContacto();      // Frame4: TxtNombre, TxtCargo, TxtTelefono
    QGroupBox *construirBotonesCorreo(); // Frame5(0): cmdSend, cmdExit, ChkAutomatico
    QGroupBox *construirWhatsapp();      // frameWhatsapp and its boxes; takes over txtfields(4)
    QGroupBox *construirEspera();        // frmEspera
    QGroupBox *construirEstado();        // lblProgress, lstStatus
    void conectarComandos();             // toolbar, option and button signals; the boxes' event filter
    void conectarTeclas();               // F2, F5, Esc as window shortcuts

    // ---- the e-mail send (EnviarPyMail), step by step; a step that answers
    // false has told the operator why and nothing went out ----
    void guardarMensajePorDefecto(const QString &mensaje);
    sending::CuentaSmtp cuentaSmtpConfigurada(); // also sets PuertoCorreo
    bool adjuntosExisten(const QStringList &adjuntos);
    std::optional<sending::Destinatarios> destinatariosDelCorreo(const QString &para); // or refused
    bool cabecerasSinSaltos(const QString &de, const QString &deConfigurado);
    bool conectarCorreo(sending::PyEmail &correo, const sending::CuentaSmtp &cuenta);
    void mostrarEnvioEnCurso(); // send button off, status cleared, wait cursor
    void reactivarEnvio();      // wait cursor off, send button on
    bool crearCorreo(sending::PyEmail &correo);
    bool ponerRemitente(sending::PyEmail &correo, const QString &de, const QString &deConfigurado);
    bool ponerDestinatarios(sending::PyEmail &correo, const QStringList &destinatarios); // as written
    void ponerAsuntoYCuerpo(sending::PyEmail &correo); // may publish the attachments (link body)
    bool adjuntarArchivos(sending::PyEmail &correo, const QStringList &adjuntos);
    // The recipients no contact holds yet, looked up before the mail goes;
    // an address that could not be looked up is none.
    QList<sending::ContactoNuevo> contactosNuevos(const QStringList &direcciones);
    // send; the outcome and the new contacts kept; written; told; close
    void enviarCorreo(sending::PyEmail &correo, const QList<sending::ContactoNuevo> &contactos);
    void avisarOperador(const QString &texto, int icono = vb::vbCritical); // "Aviso al operador", unless silent

    // One row of the send register with the status given (RegistrarEnvio
    // works the status out): kept, then written.
    void registrarFila(const QString &status, bool ok, const QString &CodigoActivador, bool esWhatsapp);
    // Keeps the row (and the new contacts of a mail that went) on this
    // station: no database, no box.
    ResultadoGuardado guardarResultado(const QString &status, bool ok, const QString &CodigoActivador, bool esWhatsapp,
                                       const QList<sending::ContactoNuevo> &contactos = {});
    // Writes what was kept into the database: the window's task, its one
    // question saying what is done and what Cancelar leaves for later.
    void grabarResultado(const ResultadoGuardado &r);
    // The notices of a send, after its outcome was kept.
    void avisoEnvioCorrecto(const ResultadoGuardado &r);
    void avisoErrorEnvio(const ResultadoGuardado &r, const QString &mensaje, const QString &detalle);
    void avisoSinConfirmar(const ResultadoGuardado &r, const QString &motivo);
    // A failed upload of a WhatsApp piece or picture: its row kept and
    // written, then the upload's failure shown (unless silent).
    void registrarSubidaFallida(const QString &pieza);
    void avisarFalloSubida(); // the last upload's failure, unless silent
    // uploadAdjuntoWeb without showing the upload's failure: its caller
    // keeps the failure's row first (registrarSubidaFallida).
    void subirAdjuntoWeb(const QString &archivoOriginal, QString nombreArchivo, QString Ext, bool MantenerNombre,
                         bool EsContrato, bool EsPresupuesto);

    // The window's one trap for an unexpected failure (inside a catch):
    // shown unless silent, and logged, by the common error routine.
    void informarFalla(const QString &rutina);
    // The first row of a bound query (upper-case column names, read with
    // data::campo); empty when none.
    QVariantMap primeraFila(const QString &sql, const QVariantList &params);
    // The same, std::nullopt when the query could not be read (the data
    // layer told why or asked), for a caller that writes after it.
    std::optional<QVariantMap> filaLeida(const QString &sql, const QVariantList &params);
    // The contact of the address (0 when none); std::nullopt when not read.
    std::optional<qint32> idContactoLeido(const QString &EMail);

    void Form_Load();
    void Form_Unload();
    void prepararBarra();
    // Shows one mode's boxes, hides the other's and sets the window's height.
    void mostrarModo(std::initializer_list<QWidget *> mostrar, std::initializer_list<QWidget *> ocultar);
    void ajustarAlto();
    void cierreEnvio();
    void manejarErrorCorreo(long numero, const QString &descripcion);
    bool publicarAdjuntosCorreo();
    void publicarImagen(); // the picture shown: saved, thumbnail made and published, link appended
    void ponerPrompt(QLineEdit *box, const QString &prompt);
    void ponerValor(QLineEdit *box, const QString &valor);
    QString numeroWhatsapp(const QString &escrito) const;
    void agregarEstado(const QString &t);
    void rechazarEnvio(const QString &texto, QWidget *caja); // a send refused before anything went out
    void limpiarComposicion();                               // every box back to empty (unload)
    // the PDF's visible name; none without a folder for it (*error says why)
    std::optional<QString> nombreAdjuntoReporte(const QString &reporte, QString *error) const;
    bool m_cargada = false;
    bool m_salidaWhatsapp = false;
    bool m_cargaCancelada = false; // the operator cancelled the load at the busy question
    bool m_ultimaSubidaOk = false;
    sending::SendSettings m_ajustes;
    QString m_ultimoRechazo;         // why the send under way did not go out
    QString m_falloSubida;           // what the last upload's failure says (shown by its caller)
    sending::ResultadoEnvio m_envio; // the send under way
    QImage m_imagen;
};
