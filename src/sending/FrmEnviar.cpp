#include "FrmEnviar.h"
#include "RegistroPendiente.h"

#include "ImpresionEnvio.h"

#include "FileWrite.h"
#include "ImageFile.h"
#include "Configuracion.h"
#include "DB_Dll.h"
#include "DialogoConsulta.h"
#include "DocumentoWeb.h"
#include "FileOpenDialog.h"
#include "FallaEnvio.h"
#include "FrmImgNew.h"
#include "FrmMsgBox.h"
#include "IniFile.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "PasswordCodec.h"
#include "ProgramFolder.h"
#include "PropertyStore.h"
#include "PyEmail.h"
#include "ReglasEnvio.h"
#include "RenderedReport.h"
#include "Rt_ImgThumbs.h"
#include "SubidaHttps.h"
#include "SysInfo.h"
#include "TextCodec1252.h"
#include "UtilVex.h"
#include "Utilidades.h"
#include "UtilidadesDatos.h"
#include "Utility.h"
#include "eMailAux.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <QRegularExpression>
#include <functional>
#include <optional>
#include <stdexcept>

// Set to 1 or 0 by cmdSend_Click from the ENVIO AUTOMATICO box, and to 2 by cmdExit_Click.
int EstadoEnvioAutomatico = 0;
// Always starts with one empty entry ahead of the addresses picked in the lookup, so its size
// minus one is the number picked; load and every clear reset it to that single empty entry.
QStringList DestinatariosElegidos{QString()};

using namespace sending;
using ModGlobal::UsuarioLogeado;

namespace {
// The prompts are also the text a contact box holds while empty; eventFilter, contactosNuevos and
// GrabarContacto compare a box with its prompt, case-insensitively, to tell a prompt from a typed
// value, so a value typed exactly like its prompt is stored as empty.
const QString kPromptNombre = QStringLiteral("Ingrese el Nombre");
const QString kPromptCargo = QStringLiteral("Ingrese el Cargo");
const QString kPromptCelular = QStringLiteral("Ingrese el Celular");
// Title of the boxes shown by avisarOperador.
const QString kAvisoOperador = QStringLiteral("Aviso al operador");
// What Reintentar and Cancelar do in the busy question of a publication.
const QString kEleccionPublicar =
    QStringLiteral("El documento todavía no se publicó.\r\nElija Reintentar para publicarlo ahora, o Cancelar para "
                   "dejarlo sin publicar: el mensaje queda sin su enlace.");
// Told and registered by EnvioFallido when the server gave no reason of its own, as after a
// nonzero exit code of the companion program.
const QString kFallaEnvio = QStringLiteral("No se pudo enviar el correo, verifique la configuracion de la cuenta");
// What Reintentar and Cancelar do in the busy question of a mail send
// before the mail went out.
const QString kEleccionEnviar = QStringLiteral(
    "El correo todavía no se envió.\r\nElija Reintentar para enviarlo ahora, o Cancelar para dejarlo sin enviar.");
// The status line left when the busy question of a send is answered Cancelar.
const QString kNoSeEnvio = QStringLiteral("No se envió el correo.");
// The register's state of a message the server received whole but never
// confirmed ("OK" and "ERROR AL ENVIAR: " are the others).
const QString kEstadoSinConfirmar = QStringLiteral("SIN CONFIRMAR: ");
// Sizes written in twips are divided by this: the window's 9600 wide becomes 640 pixels, the
// message box's 1260 or 2400 high becomes 84 or 160.
constexpr int kTwip = 15;
constexpr int kAltoVentana = 10635 / kTwip; // 709 px: with its title bar it fits a 768-pixel screen

// Empty means nombrePrograma falls back to the executable's own name.
QString g_nombrePrograma;
// Milliseconds esperarCompanion lets the companion program run before ending it;
// setTiempoEsperaOutlook keeps it positive.
int g_esperaOutlook = 60000;
// Milliseconds CmdCopiar keeps its COPIADO notice up; zero is allowed, and a negative value given
// to setPausaCopiadoMs resets it to 1000.
int g_pausaCopiado = 1000;

// Comparisons of captions, keys, prompts and program names in this file go through these two
// case-insensitive helpers.
bool igual(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
bool contiene(const QString &a, const QString &b)
{
    return a.contains(b, Qt::CaseInsensitive);
}

// Gives CRLF line ends: CRLF is first folded to LF so it is not doubled, e.g. "a\r\nb\nc" becomes
// "a\r\nb\r\nc"; texto uses it so the message box hands CRLF text to the register and the mail.
QString conCrLf(QString t)
{
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

// The reverse, for filling the plain-text boxes: CRLF and a lone CR both become LF, e.g.
// "a\r\nb\rc" becomes "a\nb\nc".
QString sinCr(QString t)
{
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

// Null-to-empty conversion applied to every column value read in this file.
QString nz(const QVariant &v)
{
    return platform::utility().nz(v);
}

// Runs a bound statement; failures go to the common error routine, whose
// Retry repeats the statement. Returns whether it ran.
bool ejecutar(const QString &sql, const QVariantList &params, const QString &rutina)
{
    DB_Dll &db = DB_Dll::Main();
    // Each pass runs the statement once; only an error that is neither a cancelled task nor
    // another station's lock reaches the common error routine, and only its Retry answer starts
    // another pass, so the loop ends on success, Cancelar, a lock or any other answer.
    for (;;) {
        bool ok = false;
        try {
            ok = db.EjecutaConsultaSQL(sql, params);
        } catch (...) {
            ok = false; // reported just below by the common error routine, which offers Retry
        }
        if (ok)
            return true;
        // Another station's lock: the operator answered the data layer's
        // question (Cancelar), nothing more is shown.
        if (db.tareaCancelada() || (db.gCnn.Errors().Count() && ado::isBusy(db.gCnn.Errors()[0])))
            return false;
        // The reported error has number -1 and the first connection error's description, or a
        // generic text when the connection lists none.
        platform::ErrInfo err;
        err.number = -1;
        err.description = db.gCnn.Errors().Count() ? db.gCnn.Errors()[0].Description
                                                   : QStringLiteral("No se pudo grabar en la base de datos");
        err.source = rutina;
        if (db.TratamientoErrores(err, -1, rutina) != vb::vbRetry)
            return false;
    }
}

// Values are bound, so an apostrophe in a name is stored as typed.
QVariant valorCampo(const QString &v)
{
    // "NULL" in any case becomes a database null, so a box holding that word stores no value;
    // anything else, the empty string included, is stored as text.
    return igual(v, QStringLiteral("NULL")) ? QVariant() : QVariant(v);
}

QLineEdit *nuevaCaja(QWidget *padre, const QString &nombre)
{
    auto *c = new QLineEdit(padre);
    c->setObjectName(nombre);
    return c;
}

// Buttons are never auto-default, so Enter in a box presses none of them; F2, F5 and Esc are the
// window's keys instead (conectarTeclas).
QPushButton *nuevoBoton(QWidget *padre, const QString &nombre, const QString &texto, const QString &tip = QString())
{
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    if (!tip.isEmpty())
        b->setToolTip(tip);
    b->setAutoDefault(false);
    return b;
}

QLabel *nuevaEtiqueta(QWidget *padre, const QString &texto, const QString &nombre = QString())
{
    auto *l = new QLabel(texto, padre);
    if (!nombre.isEmpty())
        l->setObjectName(nombre);
    return l;
}

QImage iconoMenu(const QString &clave)
{
    // Both the img_menu folder and the "<clave>.png" file are found without regard to case; a
    // missing one gives a null image, and the caller then leaves its label without a picture.
    const QString dir = platform::findNoCase(platform::programFolder(), QStringLiteral("img_menu"));
    const QString f = dir.isEmpty() ? QString() : platform::findNoCase(dir, clave + QStringLiteral(".png"));
    return f.isEmpty() ? QImage() : QImage(f);
}
} // namespace

// ---------------------------------------------------------------------------
// construction

FrmEnviar::FrmEnviar(QWidget *parent) : QDialog(parent)
{
    // All widgets, connections and shortcuts are made here once for the single window; per-request
    // state is set later by Load and cleared by limpiarComposicion.
    construir();
}

FrmEnviar::~FrmEnviar() = default;

FrmEnviar &FrmEnviar::instancia()
{
    // The one window is created on the first call and never deleted, so every request of the run
    // reuses it; limpiarComposicion is what keeps one request's text out of the next.
    static FrmEnviar *unica = new FrmEnviar;
    return *unica;
}

void FrmEnviar::setNombrePrograma(const QString &nombre)
{
    g_nombrePrograma = nombre;
}
QString FrmEnviar::nombrePrograma()
{
    // Without a name set, the executable's base name is used; Form_Load compares it with V_TRX,
    // and the default message key is built from it.
    return g_nombrePrograma.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                                      : g_nombrePrograma;
}
void FrmEnviar::setTiempoEsperaOutlook(int ms)
{
    // Zero or a negative wait restores the 60000 ms default.
    g_esperaOutlook = ms > 0 ? ms : 60000;
}
void FrmEnviar::setPausaCopiadoMs(int ms)
{
    // Zero means no pause at all; only a negative value restores the 1000 ms default.
    g_pausaCopiado = ms >= 0 ? ms : 1000;
}

void FrmEnviar::construir()
{
    setObjectName(QStringLiteral("FrmEnviar"));
    setWindowTitle(QStringLiteral("Formulario Envio de eMail"));
    // The boxes are stacked in screen order; only the compose box and the WhatsApp box take
    // stretch, and mostrarModo shows only one of them at a time.
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(6, 0, 6, 6);
    raiz->addWidget(construirBarra());
    raiz->addWidget(construirMetodo());
    raiz->addWidget(construirComposicion(), 1);
    raiz->addWidget(construirContacto());
    raiz->addWidget(construirBotonesCorreo());
    raiz->addWidget(construirWhatsapp(), 1);
    raiz->addWidget(construirEspera());
    raiz->addWidget(construirEstado());
    ordenDeTabulacion();
    conectarComandos();
    conectarTeclas();
    // Width 9600 twips gives 640 pixels; the height is kAltoVentana, which ajustarAlto later keeps
    // as the least height.
    resize(9600 / kTwip, kAltoVentana);
}

// Tab follows the screen, row by row, rather than the order the boxes were
// made in.
void FrmEnviar::ordenDeTabulacion()
{
    const QList<QWidget *> correo{txtfields[0], txtfields[1], CmdConsultar, txtfields[2], txtAttach,
                                  cmdBrowse,    CmdAbrir,     txtfields[3], TxtNombre,    TxtCargo,
                                  TxtTelefono,  cmdSend,      cmdExit,      ChkAutomatico};
    const QList<QWidget *> whatsapp{txtParaWhatsapp, txtMensajeWhatsapp, CmdCopiar,         CmdBuscar, cmdPegar,
                                    cmdAbrirImg,     txtfields[4],       cmdEnviarWhatsapp, cmdSalir};
    // Each chain is linked pair by pair, so Tab goes from each widget to the next of its own list;
    // the two lists are never linked to each other because only one mode is on screen.
    for (const QList<QWidget *> *cadena : {&correo, &whatsapp})
        for (qsizetype i = 1; i < cadena->size(); ++i)
            setTabOrder(cadena->at(i - 1), cadena->at(i));
}

QWidget *FrmEnviar::construirBarra()
{
    UtilVex1 = new UtilVex(this, false);
    UtilVex1->setObjectName(QStringLiteral("UtilVex1"));
    // The toolbar's properties come from the stored set kept for this window.
    UtilVex1->UserControl_ReadProperties(toolbar::almacenUtilVex1Enviar());
    // 600 twips is 40 pixels, plus 30 for the captions: at least 70 pixels high.
    UtilVex1->setMinimumHeight(600 / kTwip + 30);
    return UtilVex1;
}

QGroupBox *FrmEnviar::construirMetodo()
{
    auto *metodo = new QGroupBox(QStringLiteral("Método de envío"), this);
    metodo->setObjectName(QStringLiteral("FrameMetodo"));
    auto *lm = new QHBoxLayout(metodo);
    Image2 = nuevaEtiqueta(metodo, QString(), QStringLiteral("Image2"));
    Image2->setToolTip(QStringLiteral("Email"));
    Image1 = nuevaEtiqueta(metodo, QString(), QStringLiteral("Image1"));
    Image1->setToolTip(QStringLiteral("Whatsapp"));
    // Both pictures take the event filter so eventFilter can turn their mouse release into
    // Image2_Click or Image1_Click.
    for (QLabel *img : {Image2, Image1}) {
        const QImage ico = iconoMenu(img == Image2 ? QStringLiteral("EMAIL") : QStringLiteral("WHATSAPP"));
        if (!ico.isNull())
            img->setPixmap(QPixmap::fromImage(ico.scaled(28, 28, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        img->installEventFilter(this);
    }
    // Index 0 is e-mail and 1 WhatsApp; optMetodoEnvio_Click, Image1_Click and Image2_Click rely
    // on that order.
    optMetodoEnvio << new QRadioButton(QStringLiteral("Email"), metodo)
                   << new QRadioButton(QStringLiteral("Whatsapp"), metodo);
    optMetodoEnvio[0]->setObjectName(QStringLiteral("optMetodoEnvio(0)"));
    optMetodoEnvio[1]->setObjectName(QStringLiteral("optMetodoEnvio(1)"));
    optMetodoEnvio[0]->setChecked(true);
    lm->addWidget(Image2);
    lm->addWidget(optMetodoEnvio[0]);
    lm->addSpacing(20);
    lm->addWidget(Image1);
    lm->addWidget(optMetodoEnvio[1]);
    lm->addStretch();
    // Form_Load shows this notice only when eMail_Outlook is set.
    lblinfo2 = nuevaEtiqueta(metodo, QStringLiteral("USA OUTLOOK "), QStringLiteral("lblinfo2"));
    lblinfo2->setStyleSheet(QStringLiteral("color: #B00000; font-weight: bold"));
    lblinfo2->hide();
    lm->addWidget(lblinfo2);
    return metodo;
}

QGroupBox *FrmEnviar::construirComposicion()
{
    Frame3 = new QGroupBox(QStringLiteral("Datos del mensaje"), this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    auto *g = new QGridLayout(Frame3);
    // The DataField of each box is how campo, texto and setTexto find it, and the index order (0
    // De, 1 Para, 2 Asunto, 3 Mensaje, 4 RutaImagen) is what txtfields[n] means everywhere else in
    // the window.
    const QStringList campos{QStringLiteral("De"), QStringLiteral("Para"), QStringLiteral("Asunto"),
                             QStringLiteral("Mensaje"), QStringLiteral("RutaImagen")};
    for (int i = 0; i < campos.size(); ++i) {
        QWidget *w = nullptr;
        if (i == 3) {
            auto *p = new QPlainTextEdit(Frame3);
            // Tab leaves the message instead of writing a tab, so the Tab chain of
            // ordenDeTabulacion goes on through it.
            p->setTabChangesFocus(true);
            w = p;
        } else {
            // "RutaImagen" lives in the WhatsApp box (construirWhatsapp).
            w = new QLineEdit(i == 4 ? nullptr : Frame3);
        }
        w->setObjectName(QStringLiteral("txtfields(%1)").arg(i));
        w->setProperty("DataField", campos.at(i));
        // The RutaImagen box is added with no parent; construirWhatsapp reparents it into the
        // WhatsApp box, so it must run after this method.
        txtfields << w;
    }
    g->addWidget(nuevaEtiqueta(Frame3, QStringLiteral("De:")), 0, 0);
    g->addWidget(txtfields[0], 0, 1, 1, 3);
    g->addWidget(nuevaEtiqueta(Frame3, QStringLiteral("Para:")), 1, 0);
    g->addWidget(txtfields[1], 1, 1, 1, 2);
    CmdConsultar = nuevoBoton(Frame3, QStringLiteral("CmdConsultar"), QStringLiteral("[F5] Consultar"));
    g->addWidget(CmdConsultar, 1, 3);
    g->addWidget(nuevaEtiqueta(Frame3, QStringLiteral("Asunto:")), 2, 0);
    g->addWidget(txtfields[2], 2, 1, 1, 3);
    g->addWidget(nuevaEtiqueta(Frame3, QStringLiteral("Adjuntos:")), 3, 0);
    txtAttach = nuevaCaja(Frame3, QStringLiteral("txtAttach"));
    g->addWidget(txtAttach, 3, 1);
    cmdBrowse = nuevoBoton(Frame3, QStringLiteral("cmdBrowse"), QStringLiteral("Agregar"), QStringLiteral("Buscar"));
    CmdAbrir = nuevoBoton(Frame3, QStringLiteral("CmdAbrir"), QStringLiteral("Abrir"));
    g->addWidget(cmdBrowse, 3, 2);
    g->addWidget(CmdAbrir, 3, 3);
    g->addWidget(nuevaEtiqueta(Frame3, QStringLiteral("Mensaje:")), 4, 0, Qt::AlignTop);
    g->addWidget(txtfields[3], 4, 1, 1, 3);
    // Preview of ArchivoWeb, shown only by CargarConfiguracionMail; drops are refused so a dragged
    // file cannot replace the page.
    WebBrowser1 = new QTextBrowser(Frame3);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setAcceptDrops(false);
    WebBrowser1->hide();
    g->addWidget(WebBrowser1, 5, 0, 1, 4);
    txtfields[3]->setMinimumHeight(1260 / kTwip);
    return Frame3;
}

QGroupBox *FrmEnviar::construirContacto()
{
    Frame4 = new QGroupBox(QStringLiteral("Datos de email"), this);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    auto *lc = new QGridLayout(Frame4);
    TxtNombre = nuevaCaja(Frame4, QStringLiteral("TxtNombre"));
    TxtCargo = nuevaCaja(Frame4, QStringLiteral("TxtCargo"));
    TxtTelefono = nuevaCaja(Frame4, QStringLiteral("TxtTelefono"));
    lc->addWidget(nuevaEtiqueta(Frame4, QStringLiteral("Nombre del contacto")), 0, 0);
    lc->addWidget(nuevaEtiqueta(Frame4, QStringLiteral("Cargo")), 0, 1);
    lc->addWidget(nuevaEtiqueta(Frame4, QStringLiteral("Telefono")), 0, 2);
    lc->addWidget(TxtNombre, 1, 0);
    lc->addWidget(TxtCargo, 1, 1);
    lc->addWidget(TxtTelefono, 1, 2);
    return Frame4;
}

QGroupBox *FrmEnviar::construirBotonesCorreo()
{
    // Frame5 is a list holding one box; every use reads Frame5[0].
    Frame5 << new QGroupBox(this);
    Frame5[0]->setObjectName(QStringLiteral("Frame5(0)"));
    auto *lb = new QHBoxLayout(Frame5[0]);
    cmdSend = nuevoBoton(Frame5[0], QStringLiteral("cmdSend"), QStringLiteral("[F2] Enviar Email"));
    cmdExit = nuevoBoton(Frame5[0], QStringLiteral("cmdExit"), QStringLiteral("[ESC] Salir"));
    ChkAutomatico = new QCheckBox(QStringLiteral("ENVIO AUTOMATICO"), Frame5[0]);
    ChkAutomatico->setObjectName(QStringLiteral("ChkAutomatico"));
    ChkAutomatico->setToolTip(QStringLiteral("No pide confirmacion"));
    lb->addWidget(cmdSend);
    lb->addWidget(cmdExit);
    lb->addStretch();
    lb->addWidget(ChkAutomatico);
    return Frame5[0];
}

QGroupBox *FrmEnviar::construirWhatsapp()
{
    frameWhatsapp = new QGroupBox(QStringLiteral("Datos de Whatsapp"), this);
    frameWhatsapp->setObjectName(QStringLiteral("frameWhatsapp"));
    auto *lw = new QGridLayout(frameWhatsapp);
    txtParaWhatsapp = nuevaCaja(frameWhatsapp, QStringLiteral("txtParaWhatsapp"));
    txtMensajeWhatsapp = new QPlainTextEdit(frameWhatsapp);
    txtMensajeWhatsapp->setObjectName(QStringLiteral("txtMensajeWhatsapp"));
    cmdConsultarContacto =
        nuevoBoton(frameWhatsapp, QStringLiteral("cmdConsultarContacto"), QStringLiteral("[F5] Consultar"));
    lw->addWidget(nuevaEtiqueta(frameWhatsapp, QStringLiteral("Para:")), 0, 0);
    lw->addWidget(txtParaWhatsapp, 0, 1, 1, 2);
    lw->addWidget(cmdConsultarContacto, 0, 3);
    lw->addWidget(
        nuevaEtiqueta(
            frameWhatsapp,
            QStringLiteral("Mensaje : (Recuerde que tambien puede copiar el mensaje y pegarlo en un whatsapp)")),
        1, 0, 1, 4);
    lw->addWidget(txtMensajeWhatsapp, 2, 0, 1, 4);
    CmdCopiar = nuevoBoton(frameWhatsapp, QStringLiteral("CmdCopiar"), QStringLiteral("Copiar mensaje"),
                           QStringLiteral("copiar el mensaje a memoria"));
    // Shown for g_pausaCopiado milliseconds by CmdCopiar_Click.
    lblAviso = nuevaEtiqueta(frameWhatsapp, QStringLiteral("COPIADO"), QStringLiteral("lblAviso"));
    lblAviso->hide();
    lw->addWidget(CmdCopiar, 3, 0);
    lw->addWidget(lblAviso, 3, 1);
    lw->addWidget(nuevaEtiqueta(frameWhatsapp, QStringLiteral("Si lo desea, puede pegar una imagen.")), 4, 0, 1, 2);
    lw->addWidget(
        nuevaEtiqueta(frameWhatsapp,
                      QStringLiteral("Al pegar o buscar una imagen, se adjuntara automáticamente al mensaje.")),
        5, 0, 1, 4);
    // imglogo is never shown: it holds the full-size picture with its path as tooltip, while
    // PicLogo shows the scaled picture.
    imglogo = nuevaEtiqueta(frameWhatsapp, QString(), QStringLiteral("imglogo"));
    imglogo->hide();
    PicLogo = nuevaEtiqueta(frameWhatsapp, QString(), QStringLiteral("PicLogo"));
    PicLogo->setFixedSize(160, 110);
    PicLogo->setFrameShape(QFrame::Box);
    lw->addWidget(PicLogo, 6, 0, 3, 1);
    CmdBuscar = nuevoBoton(frameWhatsapp, QStringLiteral("CmdBuscar"), QStringLiteral("Buscar"));
    cmdPegar = nuevoBoton(frameWhatsapp, QStringLiteral("cmdPegar"), QStringLiteral("Pegar imagen"));
    cmdAbrirImg =
        nuevoBoton(frameWhatsapp, QStringLiteral("cmdAbrirImg"), QStringLiteral("Abrir"), QStringLiteral("Abrir URL"));
    lw->addWidget(CmdBuscar, 6, 1);
    lw->addWidget(cmdPegar, 7, 1);
    lw->addWidget(cmdAbrirImg, 8, 1);
    // The RutaImagen box made parentless by construirComposicion moves here.
    txtfields[4]->setParent(frameWhatsapp);
    lw->addWidget(txtfields[4], 9, 0, 1, 4);
    cmdEnviarWhatsapp =
        nuevoBoton(frameWhatsapp, QStringLiteral("cmdEnviarWhatsapp"), QStringLiteral("[F2] Enviar Mensaje"));
    cmdSalir = nuevoBoton(frameWhatsapp, QStringLiteral("cmdSalir"), QStringLiteral("[ESC] Salir"));
    lw->addWidget(cmdEnviarWhatsapp, 10, 0);
    lw->addWidget(cmdSalir, 10, 1);
    // Hidden at start: e-mail is the default mode, and modoWhatsapp reads exactly this box's
    // hidden state.
    frameWhatsapp->hide();
    return frameWhatsapp;
}

QGroupBox *FrmEnviar::construirEspera()
{
    // The upload notice, shown while GeneraThumb, cmdPegar_Click and optMetodoEnvio_Click publish.
    frmEspera = new QGroupBox(this);
    frmEspera->setObjectName(QStringLiteral("frmEspera"));
    auto *le = new QVBoxLayout(frmEspera);
    le->addWidget(nuevaEtiqueta(frmEspera, QStringLiteral("SUBIENDO ARCHIVO")));
    le->addWidget(nuevaEtiqueta(frmEspera, QStringLiteral("Aguarde por favor")));
    le->addWidget(nuevaEtiqueta(frmEspera,
                                QStringLiteral("Al enviar mensaje, el sistema pedirá que tenga abierto WhatsApp Web")));
    frmEspera->hide();
    return frmEspera;
}

QGroupBox *FrmEnviar::construirEstado()
{
    auto *estado = new QGroupBox(QStringLiteral("Estado"), this);
    estado->setObjectName(QStringLiteral("FrameEstado"));
    auto *ls = new QHBoxLayout(estado);
    lblProgress = nuevaEtiqueta(estado, QStringLiteral("%"), QStringLiteral("lblProgress"));
    lstStatus = new QListWidget(estado);
    lstStatus->setObjectName(QStringLiteral("lstStatus"));
    lstStatus->setMaximumHeight(44);
    ls->addWidget(lblProgress);
    ls->addWidget(lstStatus, 1);
    return estado;
}

void FrmEnviar::conectarComandos()
{
    // An exception from a toolbar command is trapped here and reported, or only logged when
    // silent, instead of leaving the event handler.
    connect(UtilVex1, &UtilVex::click, this, [this](const QString &c) {
        try {
            UtilVex1_click(c);
        } catch (...) {
            informarFalla(QStringLiteral("UtilVex1_click"));
        }
    });
    for (int i = 0; i < 2; ++i)
        connect(optMetodoEnvio[i], &QRadioButton::clicked, this, [this, i] { optMetodoEnvio_Click(i); });
    connect(cmdSend, &QPushButton::clicked, this, [this] { cmdSend_Click(); });
    connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    connect(CmdConsultar, &QPushButton::clicked, this, [this] { CmdConsultar_Click(); });
    connect(cmdBrowse, &QPushButton::clicked, this, [this] { cmdBrowse_Click(); });
    connect(CmdAbrir, &QPushButton::clicked, this, [this] { CmdAbrir_Click(); });
    connect(cmdEnviarWhatsapp, &QPushButton::clicked, this, [this] { cmdEnviarWhatsapp_Click(); });
    connect(cmdSalir, &QPushButton::clicked, this, [this] { cmdSalir_Click(); });
    connect(cmdConsultarContacto, &QPushButton::clicked, this, [this] { cmdConsultarContacto_Click(); });
    connect(CmdCopiar, &QPushButton::clicked, this, [this] { CmdCopiar_Click(); });
    connect(CmdBuscar, &QPushButton::clicked, this, [this] { CmdBuscar_Click(); });
    connect(cmdPegar, &QPushButton::clicked, this, [this] { cmdPegar_Click(); });
    // The Abrir button of the WhatsApp box opens the picture viewer, the same as a double click on
    // the picture.
    connect(cmdAbrirImg, &QPushButton::clicked, this, [this] { imglogo_DblClick(); });
    // Focus and mouse events of the boxes and pictures (eventFilter).
    for (QObject *o :
         std::initializer_list<QObject *>{Image2, Image1, txtfields[1], TxtNombre, TxtCargo, TxtTelefono, PicLogo})
        o->installEventFilter(this);
}

void FrmEnviar::conectarTeclas()
{
    // Window keys act before the controls.
    const QList<QPair<int, int>> teclas{{Qt::Key_F2, 113}, {Qt::Key_F5, 116}, {Qt::Key_Escape, 27}};
    for (const auto &t : teclas) {
        auto *s = new QShortcut(QKeySequence(t.first), this);
        // WindowShortcut makes the keys act from any box of the window, before that box sees them.
        s->setContext(Qt::WindowShortcut);
        // Each key is passed on as the numeric code Form_KeyDown compares: 113 for F2, 116 for F5,
        // 27 for Esc.
        const int codigo = t.second;
        connect(s, &QShortcut::activated, this, [this, codigo] { Form_KeyDown(codigo, 0); });
    }
}

// Reads one row of a parameterised query; an empty map when none or on
// failure (the database layer reports a query it cannot open; a row it
// cannot read goes through the window's trap).
std::optional<QVariantMap> FrmEnviar::filaLeida(const QString &sql, const QVariantList &params)
{
    try {
        const data::Filas f = filasSiHayBase(sql, params);
        // A query the database layer could not open gives nullopt, which callers read as "not
        // known"; an open query with no row gives an empty map, read as "not there"; the two must
        // not be confused, since contacts are added only on the second.
        if (!f.ok)
            return std::nullopt;
        return f.filas.isEmpty() ? QVariantMap() : f.filas.first();
    } catch (...) {
        informarFalla(QStringLiteral("primeraFila"));
        return std::nullopt;
    }
}

QVariantMap FrmEnviar::primeraFila(const QString &sql, const QVariantList &params)
{
    // Folds both cases into an empty map, for reads where an unreadable row and a missing one are
    // handled alike.
    return filaLeida(sql, params).value_or(QVariantMap());
}

void FrmEnviar::informarFalla(const QString &rutina)
{
    // pSilencioso decides whether the failure is shown or only logged.
    sending::informarFalla(objectName(), rutina, pSilencioso);
}

// ---------------------------------------------------------------------------
// compose boxes

QWidget *FrmEnviar::campo(const QString &dataField)
{
    // Asking for a box loads the window first, so a caller's setTexto before Show runs Form_Load;
    // texto, being const, does not load and reads whatever the boxes hold.
    if (!m_cargada)
        Load();
    for (QWidget *w : txtfields)
        if (igual(w->property("DataField").toString(), dataField))
            return w;
    return nullptr;
}

QString FrmEnviar::texto(const QString &dataField) const
{
    // An unknown DataField gives an empty string; the message box's text comes back with CRLF line
    // ends.
    for (QWidget *w : txtfields) {
        if (!igual(w->property("DataField").toString(), dataField))
            continue;
        if (auto *l = qobject_cast<QLineEdit *>(w))
            return l->text();
        if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            return conCrLf(p->toPlainText());
    }
    return QString();
}

void FrmEnviar::setTexto(const QString &dataField, const QString &valor)
{
    // An unknown DataField sets nothing; the message box gets LF line ends.
    QWidget *w = campo(dataField);
    if (auto *l = qobject_cast<QLineEdit *>(w))
        l->setText(valor);
    else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        p->setPlainText(sinCr(valor));
}

void FrmEnviar::agregarEstado(const QString &t)
{
    lstStatus->addItem(t);
    // The newest line is made current so the list scrolls to it, then unselected so it is not
    // highlighted.
    lstStatus->setCurrentRow(lstStatus->count() - 1);
    lstStatus->clearSelection();
}

// ---------------------------------------------------------------------------
// life cycle

void FrmEnviar::Load()
{
    // The flag makes a second Load do nothing until Unload or closeEvent clears it.
    if (m_cargada)
        return;
    m_cargada = true;
    m_salidaWhatsapp = false;
    // Form_Load runs as one window task: another station's lock costs one wait and one question,
    // and its Cancelar is kept in m_cargaCancelada for Show.
    const DB_Dll::TareaDeVentana tarea(DB_Dll::Main());
    Form_Load();
    m_cargaCancelada = tarea.cancelada();
}

int FrmEnviar::Show()
{
    Load();
    // A cancelled load unloads at once, clearing whatever Form_Load had set, and the window is
    // never shown.
    if (m_cargaCancelada) {
        Unload();
        return QDialog::Rejected;
    }
    // Returns the modal run's result, Rejected when Unload ends it.
    return platform::execModal(this);
}

void FrmEnviar::Form_Load()
{
    // A step that fails is reported and the load goes on with the next one.
    auto paso = [this](const std::function<void()> &f) {
        try {
            f();
        } catch (...) {
            informarFalla(QStringLiteral("Form_Load"));
        }
    };
    // The settings are read first because CargarConfiguracionMail, the sends and the uploads all
    // read m_ajustes.
    m_ajustes = loadSettings();
    paso([this] {
        if (pSilencioso)
            setWindowState(windowState() | Qt::WindowMinimized);
    });
    paso([this] {
        // Only an attachment naming a .RPT report is converted; the test is a case-insensitive
        // substring of the whole attachment text.
        if (!contiene(archAdjunto, QStringLiteral(".RPT")))
            return;
        QString error;
        const std::optional<QString> pdf = nombreAdjuntoReporte(archAdjunto, &error);
        const bool existe = QFileInfo(archAdjunto).isFile();
        // The export runs only when a PDF path was found, and 31 is passed to ExportarReporte as
        // it stands.
        const bool ok = pdf && ExportarReporte(archAdjunto, *pdf, 31, &error);
        if (pdf) { // without a folder for it the report stays as it is
            archAdjunto = *pdf;
            txtAttach->setText(*pdf);
        }
        // A failed conversion keeps a failed register row with the reason; the box appears only
        // when the report file existed and the window is not silent.
        if (!ok) {
            const QString texto = QStringLiteral("No se pudo convertir el reporte a PDF: ") + error;
            RegistrarEnvio(true, texto, QString(), false);
            if (existe && !pSilencioso)
                platform::MsgBox(texto, vb::vbCritical, QStringLiteral("Aviso al Operador"));
        }
    });
    // The Outlook notice label follows the eMail_Outlook setting.
    paso([this] { lblinfo2->setVisible(configuradoSi(Cfg(QStringLiteral("eMail_Outlook")))); });
    paso([this] { GeneralinkPrespuesto = Cfg(QStringLiteral("GeneralinkPrespuesto")); });
    paso([this] { CargarConfiguracionMail(); });
    paso([this] { CargaMensaje(); });
    // A "De" the caller left blank gets the sender CargarConfiguracionMail found.
    paso([this] {
        if (texto(QStringLiteral("De")).trimmed().isEmpty())
            qobject_cast<QLineEdit *>(txtfields[0])->setText(CorreoRemitente);
    });
    paso([this] { txtfields[3]->setVisible(true); });
    paso([this] { VerificarContacto(); });
    paso([this] {
        // Under V_TRX the WhatsApp mode cannot be chosen, by radio button or by picture, since
        // Image1_Click checks that button's enabled state.
        if (igual(nombrePrograma(), QStringLiteral("V_TRX"))) {
            optMetodoEnvio[1]->setChecked(false);
            optMetodoEnvio[1]->setEnabled(false);
            Image1->setEnabled(false);
        }
    });
    paso([this] { prepararBarra(); });
    paso([this] {
        // The load always ends in e-mail mode, which also sets the title and the window's height.
        optMetodoEnvio[0]->setChecked(true);
        optMetodoEnvio_Click(0);
    });
}

std::optional<QString> FrmEnviar::nombreAdjuntoReporte(const QString &reporte, QString *sinCarpeta) const
{
    // The attachment carries the report's name ("Ranking de Ventas.PDF"),
    // in a folder of its own so that name is free.
    reportengine::RenderedReport r;
    QString nombre, ilegible;
    // The name falls back from the report's title to the subject, then to "Reporte", and is then
    // made fit for a file name.
    if (reportengine::readExportFile(reporte, &r, &ilegible))
        nombre = r.title.trimmed();
    if (nombre.isEmpty())
        nombre = texto(QStringLiteral("Asunto")).trimmed();
    if (nombre.isEmpty())
        nombre = QStringLiteral("Reporte");
    nombre = nombreArchivoSeguro(nombre);
    // Kept after the run, where the documents' sends are kept: the register
    // names the file that was sent. A name already there (another report of
    // the same title in the same second) goes to a numbered folder inside,
    // so the mail still carries the report's name.
    QString carpeta = CarpetaEnvio();
    // With no send folder a temporary folder is made; when not even that can be had, nullopt goes
    // back with the reason in sinCarpeta and Form_Load leaves the report as it is.
    if (carpeta.isEmpty()) {
        const std::optional<QString> temporal =
            TempFilePath(QStringLiteral("envio"), QStringLiteral("dir"), {}, sinCarpeta);
        if (!temporal)
            return std::nullopt;
        carpeta = *temporal;
        QDir().mkpath(carpeta);
    }
    carpeta = platform::withTrailingSlash(carpeta);
    QString ruta = carpeta + nombre + QStringLiteral(".PDF");
    // If "<carpeta>Ventas.PDF" exists, "<carpeta>2/Ventas.PDF" is tried, then "3/" and so on, so
    // the attached file keeps the report's name.
    for (int n = 2; QFileInfo::exists(ruta); ++n) {
        const QString otra = carpeta + QString::number(n) + QLatin1Char('/');
        QDir().mkpath(otra);
        ruta = otra + nombre + QStringLiteral(".PDF");
    }
    return ruta;
}

void FrmEnviar::prepararBarra()
{
    // The toolbar keeps only Enviar, Consultar, Cerrar and the two mode items; the mode items are
    // added with the extra true argument, and Email starts checked.
    UtilVex1->setNuevoVisible(false);
    UtilVex1->setBorrarVisible(false);
    UtilVex1->setReporteVisible(false);
    UtilVex1->setCancelarVisible(false);
    UtilVex1->setGrabarVisible(false);
    UtilVex1->ClearItems();
    UtilVex1->LoadIconsFromFolder(platform::withTrailingSlash(platform::programFolder()) + QStringLiteral("img_menu/"));
    UtilVex1->AddItem(QStringLiteral("ENVIAR"), QStringLiteral("Enviar"), QStringLiteral("Enviar"));
    UtilVex1->AddItem(QStringLiteral("CONSULTAR_50"), QStringLiteral("Consultar"), QStringLiteral("Consultar"));
    UtilVex1->AddItem(QStringLiteral("SALIR_50"), QStringLiteral("Cerrar"), QStringLiteral("Cerrar"));
    UtilVex1->AddItem(QStringLiteral("Email"), QStringLiteral("Email"), QStringLiteral("Email"), true);
    UtilVex1->AddItem(QStringLiteral("Whatsapp"), QStringLiteral("Whatsapp"), QStringLiteral("Whatsapp"), true);
    UtilVex1->SetItemEnabled(QStringLiteral("ENVIAR"), true);
    UtilVex1->SetItemChecked(QStringLiteral("Email"), true);
    UtilVex1->setTopOffset(90);
    // The section key is the Windows user and database names joined by "_", upper-cased, with
    // "Styles" after, e.g. "USER_DB" gives "USER_DBStyles".
    const QString seccion =
        (platform::windowsUserName() + QLatin1Char('_') + DB_Dll::Main().gDBName).toUpper() + QStringLiteral("Styles");
    bool ok = false;
    const int estilo =
        platform::iniRead(QStringLiteral("tq300xm.ini"), seccion, QStringLiteral("Styles"), QStringLiteral("4"))
            .trimmed()
            .toInt(&ok);
    // The stored style is shifted by one: the default "4" sets style 5, and a value that is not a
    // number sets 1.
    UtilVex1->setEstilo((ok ? estilo : 0) + 1);
}

void FrmEnviar::Form_Unload()
{
    // EnvioManual survives only an exit through the WhatsApp Salir button (m_salidaWhatsapp, set
    // by cmdSalir_Click and cleared by Load).
    pSalir = true;
    if (!m_salidaWhatsapp)
        EnvioManual = false;
}

void FrmEnviar::limpiarComposicion()
{
    // One window object serves the whole run: what one request wrote (sender,
    // recipients, message, attachments, contact) must not reach the next.
    for (QWidget *w : txtfields) {
        if (auto *l = qobject_cast<QLineEdit *>(w))
            l->clear();
        else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            p->clear();
    }
    txtAttach->clear();
    // The contact boxes are cleared through ponerValor so they also lose the gray prompt colour
    // and the ConPrompt flag.
    for (QLineEdit *b : {TxtNombre, TxtCargo, TxtTelefono})
        ponerValor(b, QString());
    txtParaWhatsapp->clear();
    txtMensajeWhatsapp->clear();
    lstStatus->clear();
    m_imagen = QImage();
    imglogo->clear();
    PicLogo->clear();
    // Back to the single leading empty entry, as after a load.
    DestinatariosElegidos = QStringList{QString()};
}

void FrmEnviar::Unload()
{
    // A window not loaded has nothing to unload, so a second call does nothing.
    if (!m_cargada)
        return;
    Form_Unload();
    limpiarComposicion();
    m_cargada = false;
    // done ends a running modal loop so Show returns Rejected; hide also covers a window shown
    // without one, as EnviarMail_Especial does.
    if (isVisible())
        done(QDialog::Rejected);
    hide();
}

void FrmEnviar::closeEvent(QCloseEvent *e)
{
    // The close box does the same clean-up as Unload, once per load.
    if (m_cargada) {
        Form_Unload();
        limpiarComposicion();
        m_cargada = false;
    }
    QDialog::closeEvent(e);
}

void FrmEnviar::reject()
{
    // Esc is a window key (Form_KeyDown); the close box unloads.
    if (!m_cargada)
        QDialog::reject();
}

void FrmEnviar::Form_KeyDown(int keyCode, int)
{
    // In WhatsApp mode Esc is not handled here; that mode leaves through its Salir button or the
    // toolbar's Cerrar.
    if (!modoWhatsapp()) {
        if (keyCode == 113)
            cmdSend_Click();
        else if (keyCode == 116)
            CmdConsultar_Click();
        else if (keyCode == 27)
            cmdExit_Click();
    } else {
        if (keyCode == 113)
            cmdEnviarWhatsapp_Click();
        else if (keyCode == 116)
            cmdConsultarContacto_Click();
    }
}

bool FrmEnviar::modoWhatsapp() const
{
    // isHidden rather than isVisible, so the mode is known even while the window itself is hidden
    // or minimized.
    return !frameWhatsapp->isHidden();
}

void FrmEnviar::cmdExit_Click()
{
    // The automatic-send state is set to 2 here, unlike the 0 or 1 that cmdSend_Click sets.
    EstadoEnvioAutomatico = 2;
    EnvioManual = false;
    pSalir = true;
    Unload();
}

void FrmEnviar::cmdSalir_Click()
{
    pSalir = true;
    m_salidaWhatsapp = true;
    EnvioManual = false;
    Unload();
}

// ---------------------------------------------------------------------------
// mail settings, default message, contact boxes

void FrmEnviar::CargarConfiguracionMail()
{
    // All five account values are cleared first so nothing of the previous request survives in the
    // reused window.
    ServidorCorreo.clear();
    UsuarioCorreo.clear();
    ClaveCorreo.clear();
    OtroServidor.clear();
    CorreoRemitente.clear();
    const QVariantMap u = primeraFila(QStringLiteral("select * from ta_usuarios where nombre = ?"), {UsuarioLogeado});
    auto col = [&u](const char *n) { return nz(data::campo(u, QString::fromLatin1(n))); };
    // The logged user's ta_usuarios row comes first; each value still blank after it is taken from
    // its configuration key, one by one.
    if (!u.isEmpty()) {
        ServidorCorreo = col("eMail_Server");
        UsuarioCorreo = col("email_usuario");
        const QString clave = col("email_Password");
        // Stored passwords are decoded; an empty one stays empty rather than going to the decoder.
        ClaveCorreo = clave.isEmpty() ? QString() : platform::passwordDecode(clave);
        OtroServidor = col("email_ServerOtro");
        CorreoRemitente = col("email_de");
    }
    auto cfg = [](const char *clave) { return Cfg(QString::fromLatin1(clave)).trimmed(); };
    if (ServidorCorreo.trimmed().isEmpty())
        ServidorCorreo = cfg("email_server");
    if (UsuarioCorreo.trimmed().isEmpty())
        UsuarioCorreo = cfg("email_usuario");
    if (ClaveCorreo.trimmed().isEmpty()) {
        const QString c = cfg("email_password");
        ClaveCorreo = c.isEmpty() ? QString() : platform::passwordDecode(c);
    }
    if (OtroServidor.trimmed().isEmpty())
        OtroServidor = cfg("eMail_OtroServer");
    // With no user at all, the settings file's fallback account replaces server, password and
    // other server together, even ones found above, and the server becomes "Otro".
    if (UsuarioCorreo.trimmed().isEmpty()) {
        // The fallback account of the settings file (empty unless configured).
        UsuarioCorreo = m_ajustes.cuentaUsuario;
        ServidorCorreo = QStringLiteral("Otro");
        ClaveCorreo = m_ajustes.cuentaClave;
        OtroServidor = m_ajustes.cuentaServidor;
    }
    if (CorreoRemitente.trimmed().isEmpty())
        CorreoRemitente = cfg("eMail_De");
    platform::utility().formSetUp(this, 0);
    // A new load forgets the addresses picked in an earlier lookup.
    DestinatariosElegidos = QStringList{QString()};

    // The preview shows only with a web file, show-before requested and a send that is not manual;
    // the message box then gets 84 pixels, and 160 without the preview.
    const bool vista = !ArchivoWeb.isEmpty() && MostrarAntes && !EnvioManual;
    WebBrowser1->setVisible(vista);
    if (vista)
        WebBrowser1->setSource(QUrl::fromLocalFile(ArchivoWeb));
    txtfields[3]->setVisible(true);
    txtfields[3]->setMinimumHeight((vista ? 1260 : 2400) / kTwip);
}

void FrmEnviar::CargaMensaje()
{
    // Only an empty message takes the stored default; a default holding "http:" is dropped so an
    // old link is never sent again.
    if (texto(QStringLiteral("Mensaje")).trimmed().isEmpty()) {
        QString aux;
        const QString clave = claveMensajePorDefecto(UsuarioLogeado, nombrePrograma());
        if (!clave.isEmpty()) {
            Cfg(clave, &aux);
            if (contiene(aux, QStringLiteral("http:")))
                aux.clear();
        }
        setTexto(QStringLiteral("Mensaje"), aux.trimmed().isEmpty() ? QString() : aux);
    }
    // A message still empty once cleaned gets two blank lines and the configured "Nombre" as its
    // signature.
    if (platform::utility().cleanText(texto(QStringLiteral("Mensaje"))).trimmed().isEmpty())
        setTexto(QStringLiteral("Mensaje"), QStringLiteral("\r\n\r\n") + Cfg(QStringLiteral("Nombre")).trimmed());
}

void FrmEnviar::ponerPrompt(QLineEdit *box, const QString &prompt)
{
    // The box the operator is in (the check of "Para" runs after the click
    // that took them there) keeps what they type: its prompt comes when they
    // leave it empty.
    if (box->hasFocus())
        return;
    // The prompt is gray text, and the ConPrompt property marks that the box holds no value.
    box->setText(prompt);
    QPalette p = box->palette();
    p.setColor(QPalette::Text, QColor(0x6D, 0x6D, 0x6D));
    box->setPalette(p);
    box->setProperty("ConPrompt", true);
}

void FrmEnviar::ponerValor(QLineEdit *box, const QString &valor)
{
    box->setText(valor);
    box->setPalette(QPalette());
    box->setProperty("ConPrompt", false);
}

void FrmEnviar::VerificarContacto()
{
    const QString para = texto(QStringLiteral("Para"));
    QVariantMap fila;
    // An empty "Para" skips the lookup and is handled as a new address.
    if (!para.isEmpty()) {
        const std::optional<QVariantMap> leida = filaLeida(
            QStringLiteral(
                "select Contacto as Nombre_y_Apellido, Cargo, Telefono, email  from vt_e_mail where email = ?"),
            {para.trimmed()});
        // An address that could not be looked up is no new contact: the boxes stay as they are.
        if (!leida)
            return;
        fila = *leida;
    }
    if (!fila.isEmpty()) {
        // Each column fills its box, or puts that box's prompt back when blank, so a known contact
        // without a phone still shows the phone prompt.
        const QList<QPair<QString, QPair<QLineEdit *, QString>>> pares{
            {QStringLiteral("nombre_y_apellido"), {TxtNombre, kPromptNombre}},
            {QStringLiteral("cargo"), {TxtCargo, kPromptCargo}},
            {QStringLiteral("telefono"), {TxtTelefono, kPromptCelular}}};
        for (const auto &p : pares) {
            const QString v = nz(data::campo(fila, p.first));
            if (v.isEmpty())
                ponerPrompt(p.second.first, p.second.second);
            else
                ponerValor(p.second.first, v);
        }
    } else {
        // A new address: each box asks for its value by its prompt. The focus
        // stays where the operator put it, so what is typed next (the
        // message) never lands in the contact's name.
        ponerPrompt(TxtNombre, kPromptNombre);
        ponerPrompt(TxtCargo, kPromptCargo);
        ponerPrompt(TxtTelefono, kPromptCelular);
    }
    // With the extra parameter Email_Prueba, subject and message are replaced by a fixed test
    // text.
    if (igual(ModGlobal::ParametroAdicional, QStringLiteral("Email_Prueba"))) {
        setTexto(QStringLiteral("Asunto"), QStringLiteral("MENSAJE DE PRUEBA ORBE VEX"));
        setTexto(QStringLiteral("Mensaje"),
                 QStringLiteral("Este es un mensaje de prueba para ajustar el envio de e-mail, si lo recibe le "
                                "agradecira responder. \r\n"
                                "Muchas gracias\r\n\r\nDepartamento de Sistemas\r\nProgracion Orbe Vex"));
    }
}

// ---------------------------------------------------------------------------
// send register and results

void FrmEnviar::RegistrarEnvio(bool HayError, const QString &TextoError, const QString &CodigoActivador,
                               bool esWhatsapp)
{
    // With an error and a code such as "ERROR AL SUBIR: a.pdf", the state is that code alone; with
    // no code it is "ERROR AL ENVIAR: " followed by the text; without an error it is "OK".
    QString status;
    if (!HayError)
        status = QStringLiteral("OK");
    else
        status = CodigoActivador.isEmpty() ? QStringLiteral("ERROR AL ENVIAR: ") + TextoError : CodigoActivador;
    registrarFila(status, !HayError, CodigoActivador, esWhatsapp);
}

void FrmEnviar::registrarFila(const QString &estado, bool ok, const QString &CodigoActivador, bool esWhatsapp)
{
    // Keeping and writing in one call, for rows that no later step of the caller depends on.
    grabarResultado(guardarResultado(estado, ok, CodigoActivador, esWhatsapp));
}

namespace {
QString fechaHoraRegistro(const QDateTime &d)
{
    // Station and server times alike are written as "yyyy-MM-dd HH:mm:ss".
    return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

const QString kCuandoQuedeLibre =
    QStringLiteral(" cuando la base de datos quede libre (a más tardar, al volver a iniciar el programa).");

// What the register's question says is done and what is still to write:
// Reintentar writes it now, Cancelar leaves it kept for later.
QString eleccionRegistro(bool correoSalio, bool sinConfirmar, const QStringList &contactos)
{
    if (sinConfirmar)
        return QStringLiteral("El correo llegó completo al servidor, que no confirmó haberlo aceptado; falta grabar "
                              "su registro.\r\nElija Reintentar para grabarlo ahora, o Cancelar para grabarlo")
            + kCuandoQuedeLibre;
    if (!correoSalio)
        return QStringLiteral("Falta grabar el registro del envío.\r\nElija Reintentar para grabarlo ahora, o "
                              "Cancelar para grabarlo")
            + kCuandoQuedeLibre;
    if (contactos.isEmpty())
        return QStringLiteral("El correo ya se envió; falta grabar su registro.\r\nElija Reintentar para grabarlo "
                              "ahora, o Cancelar para grabarlo")
            + kCuandoQuedeLibre;
    // With one new contact the text says "el contacto nuevo" and its address; with more, "los
    // contactos nuevos" and the addresses joined by ", ".
    return QStringLiteral("El correo ya se envió; falta grabar su registro y ")
        + (contactos.size() == 1 ? QStringLiteral("el contacto nuevo ") : QStringLiteral("los contactos nuevos "))
        + contactos.join(QStringLiteral(", "))
        + QStringLiteral(".\r\nElija Reintentar para grabarlos ahora, o Cancelar para grabarlos") + kCuandoQuedeLibre;
}

// The same once the row is in: only the contacts are left.
QString eleccionContactos(const QStringList &contactos)
{
    // Singular and plural change both the noun and the pronoun (grabarlo or grabarlos).
    const bool uno = contactos.size() == 1;
    return QStringLiteral("El correo ya se envió y su registro está grabado; falta grabar ")
        + (uno ? QStringLiteral("el contacto nuevo ") : QStringLiteral("los contactos nuevos "))
        + contactos.join(QStringLiteral(", ")) + QStringLiteral(".\r\nElija Reintentar para ")
        + (uno ? QStringLiteral("grabarlo ahora, o Cancelar para grabarlo")
               : QStringLiteral("grabarlos ahora, o Cancelar para grabarlos"))
        + kCuandoQuedeLibre;
}
} // namespace

FrmEnviar::ResultadoGuardado FrmEnviar::guardarResultado(const QString &estado, bool ok, const QString &CodigoActivador,
                                                         bool esWhatsapp, const QList<ContactoNuevo> &contactos)
{
    QString para, de, asunto, mensaje, adjunto, cuentaEmail;
    // A WhatsApp row has the logged user as sender, the typed number without spaces, dashes or
    // slashes as recipient, the account "Whatsapp" and no attachment.
    if (esWhatsapp) {
        de = UsuarioLogeado;
        QString n = txtParaWhatsapp->text();
        n.remove(QLatin1Char(' ')).remove(QLatin1Char('-')).remove(QLatin1Char('/'));
        para = platform::utility().cleanText(n);
        asunto = QStringLiteral("Enviado Via Whatsapp");
        mensaje = conCrLf(txtMensajeWhatsapp->toPlainText());
        cuentaEmail = QStringLiteral("Whatsapp");
    } else {
        de = texto(QStringLiteral("De"));
        para = texto(QStringLiteral("Para"));
        asunto = texto(QStringLiteral("Asunto"));
        mensaje = texto(QStringLiteral("Mensaje"));
        adjunto = txtAttach->text();
        cuentaEmail = UsuarioCorreo;
    }
    // Only a mail's result is recorded in m_envio, which cmdSend_Click returns; a WhatsApp row
    // leaves it untouched.
    if (!esWhatsapp) {
        m_envio.registrado = true;
        m_envio.ok = ok;
    }
    // These fourteen values follow the parameter order of sentenciaRegistro; grabarResultado
    // replaces index 6, the date, with the server's clock, and the state is cut to 255 characters.
    ResultadoGuardado r;
    r.m_ok = ok;
    r.m_correoSalio = !esWhatsapp && ok;
    // A state beginning with the SIN CONFIRMAR prefix chooses the register question that says the
    // server has the whole mail.
    r.m_sinConfirmar = !esWhatsapp && estado.startsWith(kEstadoSinConfirmar);
    // The station's clock until the server's is read (a row kept unwritten keeps it).
    r.m_valores = {de,
                   para,
                   asunto,
                   mensaje,
                   adjunto,
                   CodigoActivador,
                   fechaHoraRegistro(QDateTime::currentDateTime()),
                   UsuarioLogeado,
                   TC,
                   IdComprobante,
                   estado.left(255),
                   Cuenta,
                   cuentaEmail,
                   QStringLiteral("E")};
    // The register is the proof of what left: the row is kept on this
    // station before anything can ask, show or end the program, and stays
    // until the database takes it; the mail's new contacts with it.
    DB_Dll &db = DB_Dll::Main();
    // When the row cannot be kept on the station, m_archivo is empty and m_sinGuardar holds the
    // reason; grabarResultado then writes it directly or tells that reason.
    r.m_archivo = sending::guardarFilaRegistro(db, r.m_valores, &r.m_sinGuardar);
    // Every new contact's address goes to m_emails for the question texts, whether it was kept as
    // a file or not.
    for (const ContactoNuevo &c : contactos) {
        QString sinGuardar;
        const QString archivo = sending::guardarContacto(db, c, &sinGuardar);
        if (archivo.isEmpty())
            r.m_contactosSinGuardar << qMakePair(c, sinGuardar); // written now, or said
        else
            r.m_contactos << archivo;
        r.m_emails << c.email;
    }
    return r;
}

void FrmEnviar::grabarResultado(const ResultadoGuardado &r)
{
    DB_Dll &db = DB_Dll::Main();
    QVariantList valores = r.m_valores;
    bool escrita = false;
    QStringList perdidos;
    {
        // One window's task: one short wait for another station's lock,
        // then the question, which says what is done and what Cancelar leaves.
        const DB_Dll::TareaDeVentana tarea(db, eleccionRegistro(r.m_correoSalio, r.m_sinConfirmar, r.m_emails));
        // The server's time is read inside the task; after Cancelar the station's time stays in
        // the values of a row that is not written.
        const QDateTime servidor = FechaServidor();
        if (!tarea.cancelada())
            valores[6] = fechaHoraRegistro(servidor);
        // A cancelled task writes nothing; a written row removes its kept file, and a row not
        // written keeps it for escribirRegistrosPendientes.
        escrita =
            !tarea.cancelada() && ejecutar(sending::sentenciaRegistro(), valores, QStringLiteral("RegistrarEnvio"));
        if (escrita && !r.m_archivo.isEmpty())
            QFile::remove(r.m_archivo);
        // The contacts' task gets the contacts question only when the row went in, and an empty
        // text otherwise.
        const DB_Dll::TareaDeVentana deLosContactos(db, escrita ? eleccionContactos(r.m_emails) : QString());
        auto grabar = [](const QString &sql, const QVariantList &v) {
            return ejecutar(sql, v, QStringLiteral("GrabarContacto"));
        };
        // Kept contact files are written in order; Cancelar stops the loop and leaves the rest as
        // files for later.
        for (const QString &archivo : r.m_contactos) {
            if (tarea.cancelada())
                break; // kept for later, as the question said
            sending::escribirFilaRegistro(db, archivo, grabar);
        }
        // one that could not be kept either is written now or said not to be
        for (const auto &[c, sinGuardar] : r.m_contactosSinGuardar)
            if (tarea.cancelada()
                || !grabar(sending::sentenciaContacto(), {c.nombre, c.cargo, c.celular, c.email, c.email}))
                perdidos << c.email + QStringLiteral(": ") + sinGuardar;
    }
    // Lost contacts are told once the tasks have ended, each as its address and the reason it
    // could not be kept.
    if (!perdidos.isEmpty())
        platform::MsgBox(QStringLiteral("No se pudo grabar el contacto nuevo ") + perdidos.join(QStringLiteral("\r\n")),
                         vb::vbCritical, QStringLiteral("Aviso al Operador"));
    if (escrita)
        sending::escribirRegistrosPendientes(db); // the database is free: what was kept earlier goes in too
    // A row neither written nor kept is the only register case told here; a kept row waits without
    // a box.
    if (!escrita && r.m_archivo.isEmpty() && !r.m_sinGuardar.isEmpty())
        platform::MsgBox(QStringLiteral("No se pudo grabar el registro del envío: ") + r.m_sinGuardar, vb::vbCritical,
                         QStringLiteral("Aviso al Operador"));
    // Anything still kept on the station, from this send or an earlier one, gets a later write
    // scheduled.
    if (sending::hayRegistrosPendientes(db))
        sending::programarRegistrosPendientes();
}

void FrmEnviar::EnvioCorrecto()
{
    // r stays empty only when guardarResultado itself threw; a throw from grabarResultado still
    // leaves r set, so the success notice follows.
    std::optional<ResultadoGuardado> r;
    try {
        r = guardarResultado(QStringLiteral("OK"), true, QString(), false);
        grabarResultado(*r);
    } catch (...) {
        informarFalla(QStringLiteral("EnvioCorrecto")); // the mail went out: its notice follows
    }
    if (r)
        avisoEnvioCorrecto(*r);
}

void FrmEnviar::avisoEnvioCorrecto(const ResultadoGuardado &)
{
    // A send for an event only hides the window, with no notice.
    if (!IdEvento.trimmed().isEmpty()) {
        lblProgress->clear();
        hide();
        return;
    }
    // DestinatariosElegidos holds a leading empty entry, so this means two or more addresses were
    // picked: no notice then.
    if (DestinatariosElegidos.size() - 1 >= 2) {
        lblProgress->clear();
        return;
    }
    // The notice closes itself; 2 is passed as its showing time.
    if (!pSilencioso)
        MsgBoxTemporal::MostrarMensajeTemporal(QStringLiteral("Mensaje Enviado correctamente"), vb::vbInformation,
                                               QStringLiteral("Aviso del mail"), 2);
    lblProgress->clear();
}

void FrmEnviar::EnvioFallido(const QString &detalle)
{
    // The server's reason (a refused recipient, sender or message) is what
    // the operator reads and what the register keeps; the account is blamed
    // only when nothing better is known.
    InformarErrorEnvio(detalle.isEmpty() ? kFallaEnvio : detalle, detalle);
}

void FrmEnviar::InformarErrorEnvio(const QString &mensaje, const QString &detalle)
{
    // The reason is kept first so cmdSend_Click can return it, and the row is kept before the send
    // button comes back and before any question or notice.
    m_ultimoRechazo = mensaje;
    const ResultadoGuardado r =
        guardarResultado(QStringLiteral("ERROR AL ENVIAR: ") + mensaje, false, QString(), false);
    reactivarEnvio();
    grabarResultado(r);
    avisoErrorEnvio(r, mensaje, detalle);
}

// Shown when the window was shown first or the server gave a reason, never in silent mode; the
// detail is appended only when it differs from the message, and goes to the status list.
void FrmEnviar::avisoErrorEnvio(const ResultadoGuardado &, const QString &mensaje, const QString &detalle)
{
    // A reason is shown even when the window was not (a send without
    // confirmation): only silent mode keeps it to the register.
    if ((MostrarAntes || !detalle.isEmpty()) && !pSilencioso)
        platform::MsgBox(QStringLiteral("El envío del Email falló por las posibles razones:: \r\n") + mensaje
                             + (detalle.isEmpty() || detalle == mensaje ? QString() : QStringLiteral("\r\n") + detalle),
                         vb::vbOKOnly);
    if (!detalle.isEmpty())
        agregarEstado(detalle);
    lblProgress->clear();
}

void FrmEnviar::EnvioSinConfirmar(const QString &motivo)
{
    // Not a failure: the server has the whole message and may have stored
    // it. A resend could duplicate it, so the operator is told what is known
    // and decides; the row has a state of its own.
    m_ultimoRechazo = motivo;
    // The state is the SIN CONFIRMAR prefix plus the reason, so guardarResultado marks the row as
    // unconfirmed.
    const ResultadoGuardado r = guardarResultado(kEstadoSinConfirmar + motivo, false, QString(), false);
    // m_envio.ok stays false; sinConfirmar tells cmdSend_Click's caller this case apart from a
    // plain failure.
    m_envio.sinConfirmar = true;
    reactivarEnvio();
    grabarResultado(r);
    avisoSinConfirmar(r, motivo);
}

void FrmEnviar::avisoSinConfirmar(const ResultadoGuardado &, const QString &motivo)
{
    if (!pSilencioso)
        platform::MsgBox(motivo, vb::vbOKOnly + vb::vbExclamation, QStringLiteral("Correo sin confirmar"));
    agregarEstado(motivo);
    lblProgress->clear();
}

// ---------------------------------------------------------------------------
// e-mail send

sending::ResultadoEnvio FrmEnviar::cmdSend_Click()
{
    // m_envio is reset on each click and becomes the return value, its text set to the last
    // rejection when the mail did not go.
    m_envio = {};
    m_envio.ok = false; // until the mail goes out
    m_ultimoRechazo.clear();
    EstadoEnvioAutomatico = ChkAutomatico->isChecked() ? 1 : 0;
    // A blank subject stops the send before any database work, with the subject box focused.
    if (texto(QStringLiteral("Asunto")).trimmed().isEmpty()) {
        m_ultimoRechazo = QStringLiteral("Debe informar el asunto del mensaje");
        platform::MsgBox(m_ultimoRechazo, vb::vbInformation, QStringLiteral("Aviso al operador!"));
        txtfields[2]->setFocus();
    } else {
        EnviarPyMail();
    }
    if (!m_envio.ok)
        m_envio.text = m_ultimoRechazo;
    return m_envio;
}

void FrmEnviar::manejarErrorCorreo(long numero, const QString &descripcion)
{
    // The send button and the cursor come back first, before the message box can wait on the
    // operator.
    reactivarEnvio();
    const AvisoCorreo aviso = avisoErrorCorreo(numero, descripcion);
    // In silent mode only m_ultimoRechazo keeps the text, for cmdSend_Click's result.
    m_ultimoRechazo = aviso.texto.trimmed();
    if (pSilencioso)
        return;
    platform::MsgBox(aviso.texto, vb::vbCritical, aviso.titulo);
}

namespace {
struct ErrorOutlook : std::runtime_error {
    // Keeps the QString description next to the std::string one; EnviarPyMail catches it and
    // reports it as error 0.
    explicit ErrorOutlook(const QString &d) : std::runtime_error(d.toStdString()), descripcion(d) {}
    QString descripcion;
};

// The error dialog of the Outlook send, with its number and description.
int dialogoOutlook(long numero, const QString &descripcion)
{
    // The error is reported from source Rp_Corvix in routine EnviarDesdeOutLook, and the
    // operator's answer (Retry, Ignore or Abort) is returned.
    platform::ErrInfo e;
    e.number = numero;
    e.description = descripcion;
    e.source = QStringLiteral("Rp_Corvix");
    return platform::utility().errorDialog(e, platform::kErrorDialogStyle, QStringLiteral("EnviarDesdeOutLook"));
}

// Waits for the companion, reading what it writes, and gives its exit code
// (-1 when it did not end by itself); past the wait it is ended and fails.
int esperarCompanion(QProcess &proc, const QString &log, QString *salida, QString *errores)
{
    QElapsedTimer reloj;
    reloj.start();
    auto leerSalida = [&] {
        *salida += QString::fromLocal8Bit(proc.readAllStandardOutput());
        *errores += QString::fromLocal8Bit(proc.readAllStandardError());
    };
    // Polls every 50 ms while running events so the window repaints; output is read on each pass
    // and once more after the end.
    while (proc.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents();
        leerSalida();
        // Past g_esperaOutlook milliseconds the child is killed, given up to 5 s to end, and the
        // send fails with an ErrorOutlook naming the log.
        if (reloj.elapsed() > g_esperaOutlook) {
            AppendLogFile(log, QStringLiteral("TIMEOUT esperando EXE. Se intenta taskkill."));
            proc.kill(); // only the child this program started
            proc.waitForFinished(5000);
            throw ErrorOutlook(
                QStringLiteral("Timeout esperando envío por Outlook. Revisá Outlook (alertas / modal). Log: ") + log);
        }
        proc.waitForFinished(50);
    }
    leerSalida();
    // A crash gives -1, which EnviarDesdeOutLook handles like any nonzero code.
    return proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
}

} // namespace

bool FrmEnviar::EnviarPyMail()
{
    m_ultimoRechazo.clear();
    // The send is the window's task: another station holding the database
    // costs it one short wait and the busy question, which says the mail has
    // not gone; Cancelar before the mail goes out ends the send with nothing
    // sent and no box more (the status line says it was not sent).
    const DB_Dll::TareaDeVentana tarea(DB_Dll::Main(), kEleccionEnviar);
    auto cancelado = [this, &tarea] {
        if (!tarea.cancelada())
            return false;
        m_ultimoRechazo =
            DB_Dll::Main().gCnn.Errors().Count() ? DB_Dll::Main().gCnn.Errors()[0].Description : QString();
        m_envio.cancelado = true;
        reactivarEnvio();
        agregarEstado(kNoSeEnvio);
        return true;
    };
    try {
        // The message is saved as the default before any check, so even a send that fails keeps
        // it.
        guardarMensajePorDefecto(texto(QStringLiteral("Mensaje")));
        const CuentaSmtp cuenta = cuentaSmtpConfigurada();
        // With eMail_Outlook set the companion program sends the mail, the SMTP steps below are
        // skipped, and cierreEnvio unloads.
        const bool outlook = configuradoSi(Cfg(QStringLiteral("eMail_Outlook")));
        // Cancelar is checked here and again after the contacts read, the two points where the
        // task may have met another station's lock.
        if (cancelado())
            return false;
        if (outlook) {
            EnviarDesdeOutLook();
            cierreEnvio();
            return false;
        }
        // No account, host or address is built in: without them nothing is sent.
        if (!cuenta.faltante.isEmpty())
            throw MailError(kErrFaltanDatos, textoFaltanDatos(cuenta.faltante));
        // Attachments are split into pieces first, and all must exist before anything connects.
        const QStringList adjuntos = piezasAdjuntos(txtAttach->text());
        if (!adjuntosExisten(adjuntos))
            return false;
        const std::optional<Destinatarios> destinatarios = destinatariosDelCorreo(texto(QStringLiteral("Para")));
        if (!destinatarios)
            return false;
        const QString de = texto(QStringLiteral("De"));
        const QString deConfigurado = Cfg(QStringLiteral("email_de")).trimmed();
        // read before the mail goes: once it went, nothing is read before its record is kept
        const QList<ContactoNuevo> contactos = contactosNuevos(destinatarios->validas);
        if (cancelado() || !cabecerasSinSaltos(de, deConfigurado))
            return false;

        // From here the order matters: connect, show the busy cursor, create, sender, recipients,
        // body, attachments, send; a false from any step ends the send after that step's own
        // notice.
        PyEmail correo;
        if (!conectarCorreo(correo, cuenta))
            return false;
        mostrarEnvioEnCurso();
        if (!crearCorreo(correo) || !ponerRemitente(correo, de, deConfigurado)
            || !ponerDestinatarios(correo, destinatarios->escritas))
            return false;
        ponerAsuntoYCuerpo(correo);
        if (!adjuntarArchivos(correo, adjuntos))
            return false;
        enviarCorreo(correo, contactos);
    } catch (const MailError &e) {
        // Mail errors from any step, and the companion's time-out, end here with the cursor
        // restored and the error told unless silent.
        manejarErrorCorreo(e.numero, e.descripcion);
    } catch (const ErrorOutlook &e) {
        manejarErrorCorreo(0, e.descripcion);
    }
    // Every path returns false; the outcome is in m_envio, which guardarResultado fills.
    return false;
}

void FrmEnviar::guardarMensajePorDefecto(const QString &mensaje)
{
    // Nothing is saved when there is no key for this user and program or the message is empty.
    const QString clave = claveMensajePorDefecto(UsuarioLogeado, nombrePrograma());
    if (!clave.isEmpty() && !mensaje.isEmpty())
        GrabaDfg(clave, QString(), mensaje, false, QStringLiteral("DATOS"));
}

CuentaSmtp FrmEnviar::cuentaSmtpConfigurada()
{
    // The port is read again on each send; elegirCuentaSmtp gets server, other server, user, port
    // and eMail_SSL, and lists anything missing in faltante.
    PuertoCorreo = Cfg(QStringLiteral("email_puerto")).trimmed();
    return elegirCuentaSmtp(
        {ServidorCorreo, OtroServidor, UsuarioCorreo, PuertoCorreo, Cfg(QStringLiteral("eMail_SSL"))}, m_ajustes);
}

bool FrmEnviar::adjuntosExisten(const QStringList &adjuntos)
{
    // Every attachment must exist before anything is sent.
    for (const QString &p : adjuntos) {
        // The first missing file ends the check, with its path in the notice.
        if (!QFileInfo(p).isFile()) {
            avisarOperador(QStringLiteral("No se ha podido Adjuntar al correo con los parametros indicados, "
                                          "verifiquelo y vuelva a intentarlo\r\n")
                           + p);
            return false;
        }
    }
    return true;
}

std::optional<Destinatarios> FrmEnviar::destinatariosDelCorreo(const QString &para)
{
    // Every address written is sent to, or nothing is sent.
    const Destinatarios destinatarios = separarDestinatarios(para);
    // One malformed address refuses the whole send, naming every bad one and focusing "Para".
    if (!destinatarios.invalidas.isEmpty()) {
        rechazarEnvio(QStringLiteral("Dirección de correo no válida: ")
                          + destinatarios.invalidas.join(QStringLiteral(", "))
                          + QStringLiteral("\r\nNo se envió el correo."),
                      txtfields[1]);
        return std::nullopt;
    }
    return destinatarios;
}

bool FrmEnviar::cabecerasSinSaltos(const QString &de, const QString &deConfigurado)
{
    // Line breaks in a header value would add headers or SMTP commands.
    const QString campo = campoConSaltoDeLinea(de, deConfigurado, UsuarioCorreo);
    if (campo.isEmpty())
        return true;
    rechazarEnvio(textoSaltoDeLinea(campo), campo == QStringLiteral("De") ? txtfields[0] : nullptr);
    return false;
}

bool FrmEnviar::conectarCorreo(PyEmail &correo, const CuentaSmtp &cuenta)
{
    // SSL, the CA file and the time-out come from the account and the settings.
    correo.usarSSL = cuenta.ssl;
    correo.certificadoCA = m_ajustes.certificadoCA;
    correo.tiempoEspera = m_ajustes.tiempoEsperaCorreo;
    int puerto = cuenta.puerto;
    // A mail that could not even connect is a failed send too: its row
    // keeps the reason (the error itself is told by EnviarPyMail's handler).
    try {
        if (correo.Conectar(cuenta.servidor, UsuarioCorreo, ClaveCorreo, puerto))
            return true;
    } catch (const MailError &e) {
        // A thrown error is registered here and thrown on to EnviarPyMail, which tells it; a plain
        // false is registered with the connection's last error and told here with the usual ports.
        RegistrarEnvio(true, e.descripcion, QString(), false);
        throw;
    }
    RegistrarEnvio(true, correo.lastError(), QString(), false);
    avisarOperador(
        QStringLiteral("No se ha podido autenticar en el server SMTP con los parametros indicados\r\n"
                       "Verifique los puertos habituales son: 587 465 25 verifique tambien usuario y contraseña\r\n"
                       "y vuelva a intentarlo"));
    return false;
}

void FrmEnviar::mostrarEnvioEnCurso()
{
    // The button stays disabled and the cursor busy until reactivarEnvio or cierreEnvio.
    cmdSend->setEnabled(false);
    lstStatus->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void FrmEnviar::reactivarEnvio()
{
    QApplication::restoreOverrideCursor();
    cmdSend->setEnabled(true);
}

bool FrmEnviar::crearCorreo(PyEmail &correo)
{
    if (correo.Crear())
        return true;
    avisarOperador(QStringLiteral("No se ha podido crear el correo con los parametros indicados, "
                                  "verifiquelo y vuelva a intentarlo"));
    // A mail that cannot be created ends like a finished send: cierreEnvio unloads the window.
    cierreEnvio();
    return false;
}

bool FrmEnviar::ponerRemitente(PyEmail &correo, const QString &de, const QString &deConfigurado)
{
    // The mail leaves from the account user; the typed "De", or the configured sender, becomes the
    // reply address, and with neither the send stops on "De".
    correo.Remitente = UsuarioCorreo;
    correo.ResponderA = elegirResponderA(de, deConfigurado);
    if (!correo.ResponderA.isEmpty())
        return true;
    reactivarEnvio();
    avisarOperador(QStringLiteral("Por favor escriba el Email De, y vuelva a intentar"), vb::vbInformation);
    txtfields[0]->setFocus();
    return false;
}

bool FrmEnviar::ponerDestinatarios(PyEmail &correo, const QStringList &destinatarios)
{
    bool agregados = !destinatarios.isEmpty();
    // The call comes before "&&", so every address is tried even after one fails; an empty list
    // counts as a failure.
    for (const QString &d : destinatarios)
        agregados = correo.AgregarDestinatario(d) && agregados;
    if (agregados)
        return true;
    reactivarEnvio();
    avisarOperador(QStringLiteral("No se ha podido agregar los destinatarios el correo con los "
                                  "parametros indicados, verifiquelo y vuelva a intentarlo"));
    return false;
}

void FrmEnviar::ponerAsuntoYCuerpo(PyEmail &correo)
{
    const QString mensaje = texto(QStringLiteral("Mensaje"));
    // The subject gets an upper-case first letter; CuerpoHtml, the message as HTML without
    // accents, is kept for the clean body.
    correo.Motivo = asuntoConMayusculaInicial(texto(QStringLiteral("Asunto")));
    CuerpoHtml = sinAcentos(TextoAHtml(mensaje));
    // elegirCuerpo picks the body from whether the message box is shown and the server setting; a
    // link body whose publication failed falls back to the clean message.
    CuerpoCorreo cuerpo = elegirCuerpo(!txtfields[3]->isHidden(), ServidorCorreo);
    if (cuerpo == CuerpoCorreo::EnlaceAdjuntos && !publicarAdjuntosCorreo())
        cuerpo = CuerpoCorreo::Limpio; // nothing published: the message itself goes
    switch (cuerpo) {
    case CuerpoCorreo::Escrito: correo.MensajeTexto = correo.MensajeHTML = mensaje; break;
    case CuerpoCorreo::EnlaceAdjuntos:
        // The link body replaces the whole message with the published link.
        correo.MensajeTexto = correo.MensajeHTML = QStringLiteral("Adjunto link con la informacion: ") + LinkPublicado;
        break;
    case CuerpoCorreo::Limpio:
        // The clean body passes both text and HTML through cleanText.
        correo.MensajeTexto = platform::utility().cleanText(mensaje);
        correo.MensajeHTML = platform::utility().cleanText(CuerpoHtml);
        break;
    }
}

bool FrmEnviar::adjuntarArchivos(PyEmail &correo, const QStringList &adjuntos)
{
    for (const QString &p : adjuntos) {
        // Like crearCorreo, a failed attachment unloads the window through cierreEnvio.
        if (!correo.Adjuntar(p)) {
            avisarOperador(QStringLiteral("No se ha podido Adjuntar al correo con los parametros indicados, "
                                          "verifiquelo y vuelva a intentarlo"));
            cierreEnvio();
            return false;
        }
    }
    return true;
}

void FrmEnviar::enviarCorreo(PyEmail &correo, const QList<ContactoNuevo> &contactos)
{
    // Only a sent mail passes its new contacts to guardarResultado; a refused or unconfirmed one
    // registers none.
    if (correo.Enviar()) {
        // The server took it: the row and the new contacts (only of addresses
        // a mail really went to) are kept first, then written, then told.
        std::optional<ResultadoGuardado> r;
        try {
            r = guardarResultado(QStringLiteral("OK"), true, QString(), false, contactos);
            grabarResultado(*r);
        } catch (...) {
            informarFalla(QStringLiteral("EnvioCorrecto")); // the mail went out: its notice follows
        }
        if (r)
            avisoEnvioCorrecto(*r);
    } else if (correo.sinConfirmar()) {
        EnvioSinConfirmar(correo.lastError());
    } else {
        EnvioFallido(correo.lastError());
    }
    // Every outcome ends in cierreEnvio, which unloads the window.
    cierreEnvio();
}

void FrmEnviar::avisarOperador(const QString &texto, int icono)
{
    // The text is kept for cmdSend_Click's result even when silent.
    m_ultimoRechazo = texto;
    if (!pSilencioso)
        platform::MsgBox(texto, icono, kAvisoOperador);
}

void FrmEnviar::rechazarEnvio(const QString &texto, QWidget *caja)
{
    m_ultimoRechazo = texto;
    reactivarEnvio();
    // Only the first line of the text goes to the status list.
    agregarEstado(texto.section(QStringLiteral("\r\n"), 0, 0));
    if (!pSilencioso)
        platform::MsgBox(texto, vb::vbCritical, QStringLiteral("Aviso al Operador"));
    if (caja)
        caja->setFocus();
}

QList<ContactoNuevo> FrmEnviar::contactosNuevos(const QStringList &direcciones)
{
    QList<ContactoNuevo> nuevos;
    const QString para = texto(QStringLiteral("Para")).trimmed();
    // A lookup of several addresses ("Seleccion Multiple") adds no contacts.
    if (igual(para, QStringLiteral("Seleccion Multiple")))
        return nuevos;
    // The contact boxes describe one recipient: with several, each unknown
    // address is kept without them.
    if (direcciones.size() == 1) {
        // Only one well-formed address becomes a contact: never an empty box,
        // "NULL", a malformed address or a list. What could not be read is
        // neither a new contact nor a known one.
        if (!direccionValida(para))
            return nuevos;
        // The single case looks up the whole "Para" text in the contacts view; a known address, or
        // one that could not be read, adds nothing.
        const std::optional<QVariantMap> conocido =
            filaLeida(QStringLiteral("select Contacto as Nombre_y_Apellido, Cargo, Telefono, "
                                     "email  from vt_e_mail where email = ?"),
                      {para});
        if (!conocido || !conocido->isEmpty())
            return nuevos;
        auto propio = [](QLineEdit *b, const QString &prompt) {
            // A box still showing its prompt counts as empty, and "NULL" becomes a database null
            // through valorCampo.
            return valorCampo(igual(b->text(), prompt) ? QString() : b->text());
        };
        nuevos << ContactoNuevo{propio(TxtNombre, kPromptNombre), propio(TxtCargo, kPromptCargo),
                                propio(TxtTelefono, kPromptCelular), para};
        return nuevos;
    }
    // With several addresses, each well-formed one whose read succeeded with no row in
    // MA_CONTACTOS becomes a contact holding only its address.
    for (const QString &d : direcciones) {
        if (!direccionValida(d))
            continue;
        const std::optional<QVariantMap> conocida =
            filaLeida(QStringLiteral("SELECT IdContacto FROM MA_CONTACTOS where email = ?"), {d});
        if (conocida && conocida->isEmpty())
            nuevos << ContactoNuevo{QVariant(), QVariant(), QVariant(), d};
    }
    return nuevos;
}

void FrmEnviar::registrarSubidaFallida(const QString &pieza)
{
    if (!LinkPublicado.startsWith(QStringLiteral("** Error")))
        return; // nothing was tried (no customer code, no upload program): told where it was found
    // The failure becomes a WhatsApp row whose state is the code "ERROR AL SUBIR: " plus the file
    // name; the kept upload error is then shown once.
    RegistrarEnvio(true, LinkPublicado, QStringLiteral("ERROR AL SUBIR: ") + QFileInfo(pieza).fileName(), true);
    avisarFalloSubida();
}

void FrmEnviar::avisarFalloSubida()
{
    // m_falloSubida is cleared whether shown or not, so a failure is told at most once.
    if (!m_falloSubida.isEmpty() && !pSilencioso)
        platform::MsgBox(m_falloSubida, vb::vbCritical, QStringLiteral("Error"));
    m_falloSubida.clear();
}

bool FrmEnviar::publicarAdjuntosCorreo()
{
    // Only a text with a second ";" piece publishes: the second keeps its name (text before its
    // first dot), the first is named for today; e.g. "a.pdf;b.pdf" publishes "b.pdf" and
    // "<yyyyMMdd>_<server stamp>.pdf".
    const QStringList piezas = txtAttach->text().trimmed().split(QLatin1Char(';'));
    if (piezas.size() < 2)
        return false; // no second piece: nothing is published
    QString carpeta, nombre, ext;
    platform::utility().splitPath(piezas.at(1), &carpeta, &nombre, &ext);
    uploadAdjuntoWeb(piezas.at(1), nombre.section(QLatin1Char('.'), 0, 0), ext, true, false, false);
    const QString primera = piezas.at(0);
    const int punto = primera.indexOf(QLatin1Char('.'));
    uploadAdjuntoWeb(primera, QDate::currentDate().toString(QStringLiteral("yyyyMMdd")),
                     punto >= 0 ? primera.mid(punto + 1) : QString(), false, false, false);
    // The result follows the last upload only, the first piece's.
    return m_ultimaSubidaOk && !LinkPublicado.trimmed().isEmpty();
}

void FrmEnviar::cierreEnvio()
{
    // Every send path ends here: manual mode off, button enabled, pSalir set, and the window
    // unloaded.
    EnvioManual = false;
    cmdSend->setEnabled(true);
    pSalir = true;
    const QString de = texto(QStringLiteral("De"));
    // When the window was shown first and "De" holds a sender, it is saved as email_de only if
    // none is configured yet, and not after the question's Cancelar.
    if (MostrarAntes && !de.trimmed().isEmpty()) {
        // after the send: its question says whether the mail went, and what Cancelar leaves
        const DB_Dll::TareaDeVentana tarea(
            DB_Dll::Main(),
            (m_envio.ok ? QStringLiteral("El correo ya se envió; falta") : QStringLiteral("Falta"))
                + QStringLiteral(" guardar el remitente en la configuración.\r\nElija Reintentar para guardarlo "
                                 "ahora, o Cancelar para dejarlo sin guardar."));
        if (Cfg(QStringLiteral("email_de")).trimmed().isEmpty() && !tarea.cancelada())
            GrabaDfg(QStringLiteral("email_de"), de, QString(), false, QStringLiteral("DATOS"));
    }
    Unload();
    QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------
// Outlook companion

// The Outlook companion program; none (told and registered) when it is missing.
QString FrmEnviar::companionOutlook()
{
    const QString carpeta = platform::withTrailingSlash(platform::programFolder());
    // The companion is looked for by its .exe name, then without an extension; the notice and the
    // register row name the .exe path in the program folder.
    QString companion = platform::programFile(QStringLiteral("enviar_pdf_outlook.exe"));
    if (companion.isEmpty() || !QFileInfo(companion).isFile())
        companion = platform::programFile(QStringLiteral("enviar_pdf_outlook"));
    if (companion.isEmpty() || !QFileInfo(companion).isFile()) {
        const QString ruta = carpeta + QStringLiteral("enviar_pdf_outlook.exe");
        RegistrarEnvio(true, QStringLiteral("NO SE ENCUENTRA EL ARCHIVO:") + ruta, QString(), false);
        MsgBoxTemporal::MostrarMensajeTemporal(QStringLiteral("NO SE ENCUENTRA EL ARCHIVO:\r\n") + ruta
                                                   + QStringLiteral("\r\nNECESARIO PARA EL ENVIO DE EMAIL POR OUTLOOK"),
                                               vb::vbCritical, QStringLiteral("AVISO AL OPERADOR"), 5);
        return QString();
    }
    return companion;
}

void FrmEnviar::EnviarDesdeOutLook()
{
    const QString companion = companionOutlook();
    if (companion.isEmpty())
        return;
    QString para;
    for (;;) {
        para = texto(QStringLiteral("Para")).trimmed();
        if (!para.isEmpty())
            break;
        // Retry asks again; Ignore and Abort end here: the companion is never
        // started without a recipient.
        if (dialogoOutlook(0x8004000AL, QStringLiteral("Destinatario vacío (--to).")) != vb::vbRetry)
            return;
    }
    // The body is written as a UTF-8 HTML file and passed by path; the log file goes to the send
    // log folder.
    const QString asunto = asuntoConMayusculaInicial(texto(QStringLiteral("Asunto"))).trimmed();
    const QString html = TextoAHtml(texto(QStringLiteral("Mensaje")));
    const QString adjuntos = txtAttach->text().trimmed();
    QString sinCarpeta;
    const std::optional<QString> archivoCuerpo =
        TempFilePath(QStringLiteral("orbenix_mail_body"), QStringLiteral("html"), {}, &sinCarpeta);
    const std::optional<QString> archivoLog =
        TempFilePath(QStringLiteral("orbenix_outlook_send"), QStringLiteral("log"), sendLogFolder(), &sinCarpeta);
    // Without either temporary file nothing is started and the reason is told.
    if (!archivoCuerpo || !archivoLog) {
        avisarOperador(sinCarpeta + QStringLiteral("\r\nNo se envió el correo."));
        return;
    }
    const QString cuerpo = *archivoCuerpo, log = *archivoLog;
    SaveUtf8(cuerpo, html);
    AppendLogFile(log, QStringLiteral("INICIO - bodyFile=") + cuerpo);
    // The arguments go to QProcess as a list; cmd is only the logged form of the same command
    // line.
    QStringList args{QStringLiteral("--to"),        para,   QStringLiteral("--subject"),  asunto,
                     QStringLiteral("--body-file"), cuerpo, QStringLiteral("--log-file"), log,
                     QStringLiteral("--html")};
    QString cmd = EntreComillas(companion) + QStringLiteral(" ") + QStringLiteral(" --to ") + EntreComillas(para)
        + QStringLiteral(" --subject ") + EntreComillas(asunto) + QStringLiteral(" --body-file ")
        + EntreComillas(cuerpo) + QStringLiteral(" --log-file ") + EntreComillas(log) + QStringLiteral(" --html");
    if (!adjuntos.isEmpty()) {
        // The whole attachment text, ";" separators included, goes as one --attach value.
        args << QStringLiteral("--attach") << adjuntos;
        cmd += QStringLiteral(" --attach ") + EntreComillas(adjuntos);
    }
    AppendLogFile(log, QStringLiteral("CMD=") + cmd);
    QProcess proc;
    proc.setProgram(companion);
    proc.setArguments(args);
    proc.start();
    // A companion that has not started within 10 s is logged and shown, with no register row.
    if (!proc.waitForStarted(10000)) {
        AppendLogFile(log, QStringLiteral("ERROR VB: -1 - ") + proc.errorString());
        dialogoOutlook(-1, proc.errorString());
        return;
    }
    QString salida, errores;
    const int codigo = esperarCompanion(proc, log, &salida, &errores);
    AppendLogFile(log, QStringLiteral("ExitCode=") + QString::number(codigo));
    if (!salida.isEmpty())
        AppendLogFile(log, QStringLiteral("STDOUT:\r\n") + conCrLf(salida));
    if (!errores.isEmpty())
        AppendLogFile(log, QStringLiteral("STDERR:\r\n") + conCrLf(errores));
    // A nonzero code registers the failure first (EnvioFallido without a reason records
    // kFallaEnvio); in the dialog Retry shows it again without restarting the companion, Abort
    // leaves, and Ignore registers a second row with the exit code and goes on to the end.
    if (codigo != 0) {
        EnvioFallido();
        const QString desc = QStringLiteral("EXE devolvió código ") + QString::number(codigo)
            + QStringLiteral("\r\nLog: ") + log + QStringLiteral("\r\n") + conCrLf(errores);
        int r = vb::vbRetry;
        while (r == vb::vbRetry) {
            AppendLogFile(log,
                          QStringLiteral("ERROR VB: ") + QString::number(0x80040003L) + QStringLiteral(" - ") + desc);
            r = dialogoOutlook(0x80040003L, desc);
        }
        if (r != vb::vbIgnore)
            return;
        RegistrarEnvio(true, QString(), QStringLiteral("EXE devolvió código ") + QString::number(codigo), false);
    } else {
        // One register row for a successful send.
        EnvioCorrecto();
    }
    // The body file is removed only on this path; the log file stays.
    AppendLogFile(log, QStringLiteral("OK - enviado."));
    QFile::remove(cuerpo);
}

// ---------------------------------------------------------------------------
// publishing

QString FrmEnviar::uploadAdjuntoWeb(const QString &archivoOriginal, const QString &nombreArchivo, const QString &Ext,
                                    bool MantenerNombre, bool EsContrato, bool EsPresupuesto)
{
    // For callers that want an upload's failure shown at once; the string returned is always
    // empty, and the link is left in LinkPublicado.
    subirAdjuntoWeb(archivoOriginal, nombreArchivo, Ext, MantenerNombre, EsContrato, EsPresupuesto);
    avisarFalloSubida();
    return QString();
}

void FrmEnviar::subirAdjuntoWeb(const QString &archivoOriginal, QString nombreArchivo, QString Ext, bool MantenerNombre,
                                bool EsContrato, bool EsPresupuesto)
{
    // Each upload starts as failed with no failure text; only a finished HTTPS upload sets
    // m_ultimaSubidaOk.
    m_ultimaSubidaOk = false;
    m_falloSubida.clear();
    // The publication is the window's task (the statistics database's
    // connection included): another station holding it costs one short wait
    // and the question, which says what Cancelar leaves.
    const DB_Dll::TareaDeVentana tarea(DB_Dll::Main(), kEleccionPublicar);
    // The customer code is read from FTP_CODIGOCTA, once more when the first read gave nothing and
    // the task was not cancelled.
    QString codigo = CfgQM(QStringLiteral("FTP_CODIGOCTA"));
    if (codigo.isEmpty() && !tarea.cancelada())
        codigo = CfgQM(QStringLiteral("FTP_CODIGOCTA"));
    // A contract always keeps its name.
    if (EsContrato)
        MantenerNombre = true;
    if (codigo.isEmpty()) {
        // Not read (the busy question answered Cancelar, or the read's own
        // failure shown): nothing is published, and the code is not called
        // missing. The failure is the link's, registered as any failed upload.
        const ado::Errors &errs = DB_Dll::Estadisticas().gCnn.Errors();
        LinkPublicado = QStringLiteral("** Error al subir el archivo ") + QFileInfo(archivoOriginal).fileName()
            + QStringLiteral(": no se pudo leer el código de cliente")
            + (errs.isEmpty() ? QString() : QStringLiteral(" (") + errs[0].Description.trimmed() + QLatin1Char(')'));
        return;
    }
    // A code of only spaces counts as read but blank: the operator is told to configure it and
    // LinkPublicado is not set.
    if (codigo.trimmed().isEmpty()) {
        if (!pSilencioso)
            platform::MsgBox(QStringLiteral("Debe configurar el codigo de cliente!\r\nComuniquese con Zentaro."),
                             vb::vbInformation, QStringLiteral("Aviso"));
        return;
    }
    // A file with no name is published as DOCUMENTO_TMP.
    if (nombreArchivo.isEmpty())
        nombreArchivo = QStringLiteral("DOCUMENTO_TMP");
    Ext.remove(QLatin1Char('.'));
    const QDateTime ahora = FechaServidor();
    // Name "DOCUMENTO_IMAGEN" with extension "bmp" gives "DOCUMENTO_IMAGEN_" plus the 14-digit
    // server stamp and ".bmp", or just "DOCUMENTO_IMAGEN.bmp" when the name is kept; dots were
    // removed from Ext, so ".pdf" and "pdf" give the same.
    QString publicado = MantenerNombre
        ? nombreArchivo + QLatin1Char('.') + Ext
        : nombreArchivo + QLatin1Char('_') + ahora.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('.') + Ext;
    // HTML and CSS files keep their own name and suffix whatever was asked.
    if (contiene(archivoOriginal, QStringLiteral(".html")) || contiene(archivoOriginal, QStringLiteral(".css"))) {
        publicado = QFileInfo(archivoOriginal).fileName();
        Ext = QFileInfo(archivoOriginal).suffix();
    }
    publicado = nombreArchivoSeguro(publicado);
    const QString carpetaProg = platform::withTrailingSlash(platform::programFolder());
    const QString copia = carpetaProg + publicado;
    // A copy in the program folder exists only for the upload's duration; it is removed at the end
    // whether the upload worked or not.
    if (QFileInfo(archivoOriginal).isFile()) {
        // a copy that cannot be written leaves none: the publication then fails and says so
        if (!platform::copyFile(archivoOriginal, copia))
            QFile::remove(copia);
    }
    const QString codigoSeguro = nombreArchivoSeguro(codigo.trimmed());
    QString remota;
    // Contracts go to CONTRATOS, proposals to PRESUPUESTOS, anything else to a folder of the
    // current year and month, all under the customer code made fit for a path.
    if (EsContrato)
        remota = QStringLiteral("/Clientes/") + codigoSeguro + QStringLiteral("/CONTRATOS/");
    else if (EsPresupuesto)
        remota = QStringLiteral("/Clientes/") + codigoSeguro + QStringLiteral("/PRESUPUESTOS/");
    else
        remota = QStringLiteral("/Clientes/") + codigoSeguro + QLatin1Char('/')
            + QDate::currentDate().toString(QStringLiteral("yyyyMM")) + QLatin1Char('/');
    remota += publicado;

    // When the settings demand the FTP client and qmftp.exe is not found, nothing is uploaded and
    // LinkPublicado keeps what it had.
    const bool sinCliente = m_ajustes.exigeClienteFtp && platform::programFile(QStringLiteral("qmftp.exe")).isEmpty();
    if (sinCliente) {
        if (!pSilencioso)
            platform::MsgBox(
                QStringLiteral("No se encuentra el cliente FTP QmFTP, comuniquelo a su proveedor de sistemas."),
                vb::vbInformation, QStringLiteral("Aviso"));
    } else {
        // The command file is removed and written again with the published name before each
        // upload.
        const QString comandos = carpetaProg + QStringLiteral("ComandosI.txt");
        QFile::remove(comandos);
        crearArchivo(comandos, publicado, false);
        QCoreApplication::processEvents();
        LinkPublicado.clear();
        OpcionesSubida o;
        o.certificadoCA =
            m_ajustes.certificadoCAPublicacion.isEmpty() ? m_ajustes.certificadoCA : m_ajustes.certificadoCAPublicacion;
        o.tiempoEspera = m_ajustes.tiempoEsperaSubida;
        o.codificacionRuta = m_ajustes.codificacionRuta;
        // the failure is shown once the caller kept its row (registrarSubidaFallida)
        o.silencioso = true;
        m_falloSubida.clear();
        // On success the link is the published host without trailing slashes plus the remote path
        // percent-encoded except "/", so a space becomes %20; on failure LinkPublicado starts with
        // "** Error", what registrarSubidaFallida looks for.
        if (SubirArchivoHTTPS(m_ajustes.paginaSubida, archivoOriginal, remota, o, &m_falloSubida)) {
            QString host = m_ajustes.hostPublicado;
            while (host.endsWith(QLatin1Char('/')))
                host.chop(1);
            LinkPublicado = host + QString::fromUtf8(QUrl::toPercentEncoding(remota, "/"));
            m_ultimaSubidaOk = true;
        } else {
            LinkPublicado = QStringLiteral("** Error al subir el archivo ") + publicado;
        }
        QCoreApplication::processEvents();
    }
    QFile::remove(copia);
}

void FrmEnviar::ObtenerLink(const QString &Suc, const QString &Nro, const QString &Letra, bool CambiarLink,
                            QString &Archivo, QString &ArchivoAdjunto)
{
    // With CambiarLink clear the document road (print, publish, record) builds the link instead.
    if (!CambiarLink) {
        ObtenerLinkDocumento(*this, Suc, Nro, Letra, Archivo, ArchivoAdjunto);
        return;
    }
    // Only a proposal with the proposal link turned on gets a link line.
    if (!propuestaConLink(*this))
        return;
    const QString id = QString::number(ObtenerIdContacto(texto(QStringLiteral("Para"))));
    QString msg = texto(QStringLiteral("Mensaje"));
    // The earlier link line is replaced, not repeated: from "<a href='" through "' </a>." (the 7
    // characters skipped by mid(q + 7)) becomes a line break, and the new line goes at the end.
    const int p = msg.indexOf(QStringLiteral("<a href='"), 0, Qt::CaseInsensitive);
    const int q = p >= 0 ? msg.indexOf(QStringLiteral("' </a>."), p + 1, Qt::CaseInsensitive) : -1;
    if (p >= 0 && q > p)
        msg = msg.left(p) + QStringLiteral("\r\n") + msg.mid(q + 7);
    // The link is built from the account and the contact id of "Para", which is 0 when unknown or
    // unreadable.
    setTexto(QStringLiteral("Mensaje"),
             msg + QStringLiteral("\r\n") + lineaLinkDocumento(ArmarLinkArchivoWeb(Cuenta, id), true));
}

// ---------------------------------------------------------------------------
// contacts

void FrmEnviar::GrabarContacto(QString EMail, const QString &CuentaArg, const QString &NombreCuenta)
{
    const QString para = texto(QStringLiteral("Para")).trimmed();
    if (igual(para, QStringLiteral("Seleccion Multiple")))
        return;
    // Only one well-formed address becomes a contact: never an empty box,
    // "NULL", a malformed address or a list.
    if (!direccionValida(EMail.trimmed().isEmpty() ? para : EMail))
        return;
    // What could not be read writes nothing: an address not looked up is
    // neither a new contact nor a known one to change.
    const std::optional<QVariantMap> conocido =
        filaLeida(QStringLiteral("select Contacto as Nombre_y_Apellido, Cargo, Telefono, "
                                 "email  from vt_e_mail where email = ? or email = ?"),
                  {para, EMail.trimmed()});
    if (!conocido)
        return;
    QString id;
    // A known address needs its id; an id that cannot be read stops without writing.
    if (!conocido->isEmpty()) {
        const std::optional<qint32> leido = idContactoLeido(EMail);
        if (!leido)
            return;
        id = QString::number(*leido);
    }
    // A known contact is updated only when the account's name is given; otherwise nothing is
    // written or linked.
    if (!id.isEmpty() && NombreCuenta.isEmpty())
        return;
    auto propio = [](QLineEdit *b, const QString &prompt) { return igual(b->text(), prompt) ? QString() : b->text(); };
    QString nombre = propio(TxtNombre, kPromptNombre);
    const QString celular = propio(TxtTelefono, kPromptCelular);
    const QString cargo = propio(TxtCargo, kPromptCargo);
    if (EMail.isEmpty())
        EMail = para;
    // A contact without a name takes the account's name.
    if (nombre.isEmpty())
        nombre = NombreCuenta;
    const QVariantList valores{valorCampo(nombre), valorCampo(cargo), valorCampo(celular), valorCampo(EMail)};
    // A new address is inserted; a known one has all four values written over its row, found by
    // id.
    if (id.isEmpty())
        ejecutar(QStringLiteral("INSERT INTO MA_CONTACTOS (Nombre_y_Apellido,Cargo,CELULAR,email) VALUES (?,?,?,?)"),
                 valores, QStringLiteral("GrabarContacto"));
    else
        ejecutar(
            QStringLiteral(
                "UPDATE MA_CONTACTOS SET Nombre_y_Apellido = ?,Cargo = ?,CELULAR = ?,email = ? WHERE idcontacto = ?"),
            valores + QVariantList{id.toLongLong()}, QStringLiteral("GrabarContacto"));
    if (CuentaArg.trimmed().isEmpty())
        return;
    // The account is linked to the contact read back, never to a contact 0
    // nor twice because the link could not be read.
    const std::optional<qint32> idc = idContactoLeido(EMail);
    if (!idc || *idc == 0)
        return;
    const std::optional<QVariantMap> enlace =
        filaLeida(QStringLiteral("SELECT * FROM MA_CONTACTOS_CUENTAS WHERE IDCONTACTO = ? AND CUENTA = ?"),
                  {*idc, CuentaArg.trimmed()});
    // The link is inserted only when its read succeeded and found none, so it is never written
    // twice.
    if (enlace && enlace->isEmpty())
        ejecutar(QStringLiteral("INSERT INTO MA_CONTACTOS_CUENTAS (IDCONTACTO,CUENTA) VALUES (?,?)"),
                 {*idc, CuentaArg.trimmed()}, QStringLiteral("GrabarContacto"));
}

std::optional<qint32> FrmEnviar::idContactoLeido(const QString &EMail)
{
    const std::optional<QVariantMap> f =
        filaLeida(QStringLiteral("SELECT TOP 1 IdContacto FROM MA_CONTACTOS where email = ? or email = ?"),
                  {texto(QStringLiteral("Para")).trimmed(), EMail.trimmed()});
    if (!f)
        return std::nullopt;
    // No row gives 0 and an unreadable one nullopt; the lookup matches "Para" or the given address
    // and takes the first row.
    return f->isEmpty() ? 0 : data::campo(*f, QStringLiteral("IdContacto")).toInt();
}

qint32 FrmEnviar::ObtenerIdContacto(const QString &EMail)
{
    // Both an unknown and an unreadable contact give 0.
    return idContactoLeido(EMail).value_or(0);
}

void FrmEnviar::ActualizaContestado(const QString &Usuario, const QString &UIDL, const QString &)
{
    // An empty UIDL updates nothing; otherwise that message's status becomes HTML with the user as
    // the one who answered.
    if (UIDL.trimmed().isEmpty())
        return;
    ejecutar(QStringLiteral("Update V_MA_EMAILMOV set STATUS='HTML',contestadopor=? where uidl=?"),
             {Usuario.trimmed(), UIDL}, QStringLiteral("ActualizaContestado"));
}

// ---------------------------------------------------------------------------
// small operations

void FrmEnviar::EnviarMail_Especial(const QString &CuentaArg, const QString &Arch)
{
    QString sinCarpeta;
    // A work folder is needed for the style sheet; without it the reason is told and nothing else
    // is set.
    const std::optional<QString> carpeta = platform::workFolder(&sinCarpeta);
    if (!carpeta) { // the style sheet has nowhere to go
        avisarOperador(sinCarpeta);
        return;
    }
    // Show-before and the web file are set; the recipient is the account's Mail in MA_CUENTASADIC,
    // the sender the user's email_usuario.
    MostrarAntes = true;
    ArchivoWeb = Arch;
    const QVariantMap cta =
        primeraFila(QStringLiteral("select Mail from MA_CUENTASADIC where CODIGO = ?"), {CuentaArg});
    const QString destinatario = nz(data::campo(cta, QStringLiteral("Mail")));
    const QVariantMap u = primeraFila(QStringLiteral("select * from ta_usuarios where nombre = ?"), {UsuarioLogeado});
    if (!u.isEmpty())
        setTexto(QStringLiteral("De"), nz(data::campo(u, QStringLiteral("email_usuario"))));
    // Without a file only the sender is set and the window is not shown.
    if (Arch.isEmpty())
        return;
    QFile f(Arch);
    QString unido;
    // The file is read as Windows-1252 with its line breaks removed, so the message is one line; a
    // file that cannot be opened leaves the message empty.
    if (f.open(QIODevice::ReadOnly))
        unido = platform::fromWindows1252(f.readAll()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    GenerarEstiloCSS(*carpeta);
    txtAttach->setText(Arch);
    setTexto(QStringLiteral("Mensaje"), unido);
    setTexto(QStringLiteral("Para"), destinatario);
    // Shown without a modal loop; Unload then hides it.
    show();
}

void FrmEnviar::AbrirAdjunto(const QString &QueArchivo, bool MostrarVentana)
{
    // The path goes as one argument to the desktop: no quoting is needed.
    platform::shellOpen(QueArchivo.trimmed(), MostrarVentana ? 6 : 0);
}

void FrmEnviar::CmdAbrir_Click()
{
    // Each ";" piece is opened on its own.
    for (const QString &p : piezasAdjuntos(txtAttach->text()))
        AbrirAdjunto(p, true);
}

void FrmEnviar::CmdCopiar_Click()
{
    // The clipboard gets the WhatsApp text; the notice stays g_pausaCopiado milliseconds while
    // events keep running, so the window still repaints.
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(txtMensajeWhatsapp->toPlainText());
    lblAviso->show();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < g_pausaCopiado)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    lblAviso->hide();
}

void FrmEnviar::cmdBrowse_Click()
{
    QFileDialog dlg(this, QStringLiteral("Select File Attachment(s)"));
    dlg.setObjectName(QStringLiteral("CommonDialog1"));
    // A cancelled choice is told as an error unless silent, and the box keeps what it had.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFiles);
    dlg.setNameFilters({QStringLiteral("All Files (*)"), QStringLiteral("HTML Files (*.htm *.html *.shtml)"),
                        QStringLiteral("Images (*.bmp *.jpg *.gif)")});
    if (platform::execModal(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) {
        if (!pSilencioso)
            platform::MsgBox(QStringLiteral("Se canceló la selección de archivos."), vb::vbCritical,
                             QStringLiteral("Error"));
        return;
    }
    // Each picked file is appended with ";", after whatever the box held.
    for (const QString &f : dlg.selectedFiles())
        txtAttach->setText(txtAttach->text().isEmpty() ? f : txtAttach->text() + QLatin1Char(';') + f);
}

// ---------------------------------------------------------------------------
// pictures

void FrmEnviar::AsignarFoto(const QString &Imagen)
{
    // An unreadable image clears the stored picture and both labels; a path with no file only
    // changes the tooltip and keeps the last picture.
    if (QFileInfo(Imagen).isFile()) {
        QImage img(Imagen);
        if (img.isNull()) {
            if (!pSilencioso)
                platform::MsgBox(QStringLiteral("Formato de imagen no válido: ") + Imagen, vb::vbCritical,
                                 QStringLiteral("Aviso al operador!!!"));
            m_imagen = QImage();
            imglogo->clear();
            PicLogo->clear();
            return;
        }
        m_imagen = img;
        imglogo->setPixmap(QPixmap::fromImage(img));
        imglogo->setToolTip(Imagen);
        Escalar_Imagen(m_imagen, PicLogo);
    } else {
        imglogo->setToolTip(QStringLiteral("No existe el archivo..."));
    }
    imglogo->update();
}

QString FrmEnviar::GeneraThumb(QString &Tmp, const QString &id)
{
    frmEspera->show();
    QString copia;
    // The thumbnail is made from the picture at up to 1100 by 950 under IMAGENES; success is
    // checked by the file IMAGENES/thumbs5/<id>.bmp existing.
    const bool ok = CrearThumbnail(QStringLiteral("IMAGENES/"), Tmp, id, 0, copia, 1100, 950);
    const QString carpeta = platform::withTrailingSlash(platform::programFolder());
    const QString thumb = carpeta + QStringLiteral("IMAGENES/thumbs5/") + id + QStringLiteral(".bmp");
    if (!ok || !QFileInfo(thumb).isFile()) {
        frmEspera->hide();
        platform::MsgBox(QStringLiteral("Error al subir la imagen. Intente nuevamente."), vb::vbInformation,
                         QStringLiteral("Aviso"));
        return QString();
    }
    // LinkPublicado is cleared so an earlier link is not taken for this one.
    LinkPublicado.clear();
    Tmp = thumb;
    subirAdjuntoWeb(Tmp, QStringLiteral("DOCUMENTO_IMAGEN"), QStringLiteral("bmp"), false, false, false);
    // A failed upload is registered as a failed WhatsApp row, as for the documents.
    if (!m_ultimaSubidaOk)
        registrarSubidaFallida(Tmp);
    // RutaImagen names the thumbnail whether or not the upload worked, so the viewer can still
    // show it.
    setTexto(QStringLiteral("RutaImagen"), Tmp);
    // The temporary JPG and the thumbnail routine's copy are removed; the string returned is
    // always empty.
    QFile::remove(carpeta + QStringLiteral("IMAGENES/TMP_") + id + QStringLiteral(".jpg"));
    QFile::remove(carpeta + copia);
    frmEspera->hide();
    return QString();
}

namespace {
// Stamp of a picture: the server's clock, zero-padded, day included, so two
// pictures never share a name.
QString sello()
{
    return FechaServidor().toString(QStringLiteral("yyyyMMddHHmmss"));
}
} // namespace

void FrmEnviar::CmdBuscar_Click()
{
    platform::FileOpenDialog dlg;
    dlg.setFilter(QStringLiteral("Archivos de Imagenes|*.Bmp;*.bmp;*.Wmf;*.Jpg;*.jpg;*.jpeg;*.png;*.Gif;*.gif;*.ico"));
    dlg.setTitle(QStringLiteral("Buscar Archivos"));
    dlg.showOpen();
    // A cancelled dialog gives an empty name and nothing happens.
    const QString nombre = dlg.fileName().trimmed();
    if (nombre.isEmpty())
        return;
    setTexto(QStringLiteral("RutaImagen"), nombre);
    AsignarFoto(nombre);
    // An unreadable image is shown as cleared and never published.
    if (m_imagen.isNull())
        return;
    publicarImagen();
    AsignarFoto(nombre);
}

void FrmEnviar::publicarImagen()
{
    // The picture is saved as IMAGENES/TMP_<stamp>.jpg, the stamp being the server's 14-digit
    // time; a failed save publishes nothing.
    const QString id = sello();
    const QString carpeta = platform::withTrailingSlash(platform::programFolder()) + QStringLiteral("IMAGENES/");
    QDir().mkpath(carpeta);
    QString tmp = carpeta + QStringLiteral("TMP_") + id + QStringLiteral(".jpg");
    if (!platform::saveImage(m_imagen, tmp, "JPG"))
        return;
    Escalar_Imagen(m_imagen, PicLogo);
    // Cleared before GeneraThumb so an earlier upload's result does not count.
    m_ultimaSubidaOk = false;
    GeneraThumb(tmp, id);
    // Only a successful publication goes into the message as a link.
    if (m_ultimaSubidaOk && !LinkPublicado.isEmpty())
        txtMensajeWhatsapp->setPlainText(txtMensajeWhatsapp->toPlainText() + QStringLiteral("\nLink del documento : ")
                                         + LinkPublicado);
}

void FrmEnviar::cmdPegar_Click()
{
    frmEspera->show();
    const QImage img = QApplication::clipboard()->image();
    // A clipboard with no image shows a notice, with no silent-mode check.
    if (img.isNull()) {
        frmEspera->hide();
        platform::MsgBox(QStringLiteral("Imagen no válida"), vb::vbCritical, QStringLiteral("Aviso"));
        return;
    }
    m_imagen = img;
    imglogo->setPixmap(QPixmap::fromImage(img));
    publicarImagen();
    frmEspera->hide();
}

void FrmEnviar::imglogo_DblClick()
{
    const QString ruta = texto(QStringLiteral("RutaImagen"));
    // Without a path the viewer is not opened.
    if (ruta.isEmpty())
        return;
    FrmImgNew visor(this);
    visor.pImagen = ruta;
    platform::execModal(&visor);
}

// ---------------------------------------------------------------------------
// lookups

void FrmEnviar::CmdConsultar_Click()
{
    platform::DialogoConsulta *d = platform::dialogoConsulta();
    // With no lookup dialog available, nothing happens.
    if (!d)
        return;
    d->MultiSeleccion = true;
    d->CampoClave = QStringLiteral("email");
    QStringList coleccion;
    d->EjecutarConsulta(QStringLiteral("Select * from vt_e_mail order by razonsocial"), &coleccion);
    // Nothing picked (the lookup cancelled, or not read: the busy question
    // answered Cancelar, its failure told): "Para" keeps what the operator wrote.
    const QStringList elegidos = d->ClavesElegidas.value_or(QStringList());
    if (elegidos.isEmpty())
        return;
    // DestinatariosElegidos gets the leading empty entry then the picks; "Para" gets the non-blank
    // picks trimmed and joined by "; ", e.g. two picks give "a; b".
    DestinatariosElegidos = QStringList{QString()} + elegidos;
    // Every picked address goes into the box, where the send reads it.
    QStringList lista;
    for (const QString &e : elegidos)
        if (!e.trimmed().isEmpty())
            lista << e.trimmed();
    setTexto(QStringLiteral("Para"), lista.join(QStringLiteral("; ")));
}

void FrmEnviar::cmdConsultarContacto_Click()
{
    platform::DialogoConsulta *d = platform::dialogoConsulta();
    if (!d)
        return;
    d->MultiSeleccion = false;
    // The key is the cellphone, and celular then telefono are asked back as well.
    d->CampoClave = QStringLiteral("celular");
    d->CamposRetorno = {QStringLiteral("celular"), QStringLiteral("telefono")};
    QStringList coleccion = d->CamposRetorno;
    QString cuenta = Cuenta;
    // An apostrophe in the account is doubled so the quoted literal holds the whole account.
    cuenta.replace(QLatin1Char('\''), QStringLiteral("''"));
    d->EjecutarConsulta(
        QStringLiteral("select nombre_y_apellido,celular,telefono From vt_ma_cuentas_contactos where cuenta='") + cuenta
            + QStringLiteral("' order by nombre_y_apellido "),
        &coleccion);
    // Nothing picked (cancelled, or not read): the number typed stays.
    if (d->ClaveElegida.isEmpty() && d->ValoresRetorno.isEmpty())
        return;
    QString numero = d->ClaveElegida;
    // A returned cellphone is used; a blank one falls back to the phone, and with no returned
    // values the chosen key itself is used.
    if (!d->ValoresRetorno.isEmpty()) {
        numero = d->ValoresRetorno.value(0);
        if (numero.trimmed().isEmpty())
            numero = d->ValoresRetorno.value(1);
    }
    txtParaWhatsapp->setText(numero);
}

// ---------------------------------------------------------------------------
// WhatsApp

QString FrmEnviar::numeroWhatsapp(const QString &escrito) const
{
    QString n = escrito;
    const bool internacional = n.trimmed().startsWith(QLatin1Char('+'));
    n.remove(QLatin1Char(' ')).remove(QLatin1Char('-')).remove(QLatin1Char('/')).remove(QLatin1Char('+'));
    n = platform::utility().cleanText(n);
    // "+54 11 4444-5555" becomes "+5491144445555" (the 9 put after 54), "11 4444-5555" also
    // becomes "+5491144445555", and a number already starting 549 only gets the "+".
    if (!n.startsWith(QStringLiteral("549"))) {
        if (internacional && n.startsWith(QStringLiteral("54")))
            n = QStringLiteral("549") + n.mid(2); // "+54" without the mobile "9" gets it after "54"
        else
            n = QStringLiteral("549") + n;
    }
    return QLatin1Char('+') + n;
}

void FrmEnviar::cmdEnviarWhatsapp_Click()
{
    const QString numero = txtParaWhatsapp->text();
    const QString mensaje = conCrLf(txtMensajeWhatsapp->toPlainText());
    // An empty number or message is told, and nothing is opened or registered.
    if (numero.trimmed().isEmpty()) {
        platform::MsgBox(QStringLiteral("Debe informar el número de contacto"), vb::vbInformation,
                         QStringLiteral("Aviso"));
        return;
    }
    if (mensaje.trimmed().isEmpty()) {
        platform::MsgBox(QStringLiteral("Debe informar el mensaje a enviar"), vb::vbInformation,
                         QStringLiteral("Aviso"));
        return;
    }
    // A number holding letters ("11 4444-5555 int 23", an O for a zero) is no
    // phone number: the send page would read the digits left, another person's.
    for (const QChar c : numero)
        if (c.isLetter()) {
            platform::MsgBox(QStringLiteral("El número de contacto %1 tiene letras y no es un número de teléfono: "
                                            "corríjalo antes de enviar.")
                                 .arg(numero.trimmed()),
                             vb::vbCritical, QStringLiteral("Aviso al Operador"));
            return;
        }
    QString host = m_ajustes.direccionWhatsapp;
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    // The page address is the configured WhatsApp address without trailing slashes, then
    // "/send?phone=" with the encoded number and "&text=" with the encoded message.
    const QString link = host + QStringLiteral("/send?phone=") + codificarTextoWhatsapp(numeroWhatsapp(numero))
        + QStringLiteral("&text=") + codificarTextoWhatsapp(mensaje);
    if (!platform::shellOpen(link, platform::kShowNormal)) {
        // The desktop could not open the send page: nothing was sent.
        const QString error = QStringLiteral("No se pudo abrir el enlace de envío: ") + host;
        RegistrarEnvio(true, error, QString(), true);
        platform::MsgBox(error, vb::vbCritical, QStringLiteral("Aviso al Operador"));
        return;
    }
    // Opening the page is registered as a successful WhatsApp row; the message itself goes out
    // from that page.
    RegistrarEnvio(false, QString(), QString(), true);
    pSalir = true;
}

void FrmEnviar::Image1_Click()
{
    // The picture does nothing while the WhatsApp button is disabled, as under V_TRX.
    if (!optMetodoEnvio[1]->isEnabled())
        return;
    optMetodoEnvio[1]->setChecked(true);
    optMetodoEnvio_Click(1);
}

void FrmEnviar::Image2_Click()
{
    optMetodoEnvio[0]->setChecked(true);
    optMetodoEnvio_Click(0);
}

void FrmEnviar::mostrarModo(std::initializer_list<QWidget *> mostrar, std::initializer_list<QWidget *> ocultar)
{
    // The other mode's boxes go first: were both shown at once for a moment,
    // the window would grow to hold them all and stay that tall.
    for (QWidget *w : ocultar)
        w->hide();
    for (QWidget *w : mostrar)
        w->show();
    ajustarAlto();
}

void FrmEnviar::ajustarAlto()
{
    // Every mode fits a 1366 x 768 screen: the window's own height, or what
    // its boxes need when that is more.
    layout()->activate();
    // With the 709-pixel height and boxes needing 760, the window becomes 760 tall; the width
    // stays.
    resize(width(), qMax(kAltoVentana, minimumSizeHint().height()));
}

void FrmEnviar::optMetodoEnvio_Click(int Index)
{
    // The toolbar's two mode items follow the chosen mode.
    UtilVex1->SetItemChecked(QStringLiteral("Email"), Index != 1);
    UtilVex1->SetItemChecked(QStringLiteral("Whatsapp"), Index == 1);
    if (Index != 1) {
        setWindowTitle(QStringLiteral("Formulario Envio de eMail"));
        mostrarModo({Frame5[0], Frame3, Frame4}, {frameWhatsapp});
        return;
    }
    // Entering WhatsApp mode drops any earlier link before publishing again.
    LinkPublicado.clear();
    mostrarModo({frameWhatsapp}, {Frame5[0], Frame3, Frame4});
    setWindowTitle(QStringLiteral("Formulario Envio de Whatsapp"));
    frmEspera->show();
    QCoreApplication::processEvents();
    // The attachment text is taken from the box only when no report attachment was set.
    if (archAdjunto.isEmpty())
        archAdjunto = txtAttach->text();
    QString lista;
    if (!archAdjunto.trimmed().isEmpty()) {
        const QStringList piezas = archAdjunto.split(QLatin1Char(';'));
        const QString hoy = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        // Every piece in one task: one wait, one question, and after Cancelar
        // no piece asks again.
        const DB_Dll::TareaDeVentana tarea(DB_Dll::Main(), kEleccionPublicar);
        bool fallida = false;
        auto publicar = [this, &tarea, &fallida](const QString &pieza, const QString &nombre, const QString &ext) {
            // After a Cancelar and one failed piece, the remaining pieces are skipped.
            if (tarea.cancelada() && fallida)
                return QString(); // the operator left the publication
            subirAdjuntoWeb(pieza, nombre, ext, false, false, false);
            fallida = fallida || !m_ultimaSubidaOk;
            if (!m_ultimaSubidaOk) {
                // A failed upload is never handed on as a link.
                registrarSubidaFallida(pieza);
                return QString();
            }
            return LinkPublicado;
        };
        // Each non-blank piece is published as "<yyyyMMdd>_<index>" with PDF; each new link goes
        // in front, so the list ends in reverse piece order, and CSS links are left out.
        if (piezas.size() >= 2) {
            for (int i = 0; i < piezas.size(); ++i) {
                if (piezas.at(i).trimmed().isEmpty())
                    continue;
                const QString link =
                    publicar(piezas.at(i), hoy + QLatin1Char('_') + QString::number(i), QStringLiteral("PDF"));
                if (!link.isEmpty() && !contiene(link, QStringLiteral(".css")))
                    lista = link + QStringLiteral("\r\n") + lista;
            }
            LinkPublicado = lista.isEmpty() ? QString() : QStringLiteral("\r\n") + lista + QStringLiteral("\r\n");
        } else if (!TC.isEmpty()) {
            // A single piece with a document type is named by type and voucher id.
            LinkPublicado = publicar(piezas.at(0), TC + IdComprobante, QStringLiteral("PDF"));
        } else {
            // Otherwise it is named for today, as PDF when the piece names a .pdf and as HTML
            // otherwise.
            const bool pdf = contiene(piezas.at(0).trimmed(), QStringLiteral(".pdf"));
            LinkPublicado = publicar(piezas.at(0), hoy, pdf ? QStringLiteral("PDF") : QStringLiteral("HTML"));
        }
    }
    frmEspera->hide();
    ajustarAlto();
    const QString msg = texto(QStringLiteral("mensaje"));
    QString w = msg.trimmed().isEmpty() ? QString() : msg + QStringLiteral("\r\n");
    // A message containing "SALDO CONSOLIDADO DE CAJA " is left out of the WhatsApp text entirely.
    if (contiene(w, QStringLiteral("SALDO CONSOLIDADO DE CAJA ")))
        w.clear();
    // The anchor markup is removed piece by piece: "<a href='L'> 'T' </a>." becomes "LT", and the
    // replace below moves the proposal phrase, when that is T, onto a line of its own.
    for (const QString &quitar : {QStringLiteral("<a href='"), QStringLiteral("'> '"), QStringLiteral("'>"),
                                  QStringLiteral("' </a>."), QStringLiteral("</a>.")})
        w.remove(quitar, Qt::CaseInsensitive);
    w.replace(QStringLiteral("LINK PARA VISUALIZAR Y FIRMAR NUESTRA PROPUESTA, AQUI"),
              QStringLiteral("\r\nLINK PARA VISUALIZAR Y FIRMAR NUESTRA PROPUESTA, AQUI"), Qt::CaseInsensitive);
    if (!w.trimmed().isEmpty())
        w += QStringLiteral(" \r\n");
    // Then the subject and, when something was published, the links; the line ends become LF for
    // the box.
    w += QStringLiteral("\r\n") + texto(QStringLiteral("Asunto")).trimmed();
    if (!LinkPublicado.isEmpty())
        w += QStringLiteral("\r\n\r\nLink del documento : ") + LinkPublicado.trimmed();
    w += QStringLiteral("\r\n");
    txtMensajeWhatsapp->setPlainText(sinCr(w));
}

// ---------------------------------------------------------------------------
// toolbar and focus events

void FrmEnviar::UtilVex1_click(const QString &Caption)
{
    // Enviar, Consultar and Cerrar act on the current mode, read once; EMAIL and Whatsapp switch
    // it, all captions compared case-insensitively.
    const bool wa = modoWhatsapp();
    if (igual(Caption, QStringLiteral("Enviar"))) {
        if (wa)
            cmdEnviarWhatsapp_Click();
        else
            cmdSend_Click(); // the window itself told the outcome
    } else if (igual(Caption, QStringLiteral("Consultar")))
        wa ? cmdConsultarContacto_Click() : CmdConsultar_Click();
    else if (igual(Caption, QStringLiteral("CERRAR")))
        wa ? cmdSalir_Click() : cmdExit_Click();
    if (igual(Caption, QStringLiteral("EMAIL"))) {
        UtilVex1->SetItemChecked(QStringLiteral("Whatsapp"), false);
        Image2_Click();
    } else if (igual(Caption, QStringLiteral("Whatsapp"))) {
        UtilVex1->SetItemChecked(QStringLiteral("EMAIL"), false);
        Image1_Click();
    }
}

void FrmEnviar::txtfields_LostFocus(int Index)
{
    // Only leaving "Para" (index 1) looks anything up.
    if (Index != 1)
        return;
    // What leaving "Para" reads is the window's task: another station's lock
    // costs one short wait and one question; Cancelar leaves the contact's
    // boxes and the message as they were.
    const DB_Dll::TareaDeVentana tarea(DB_Dll::Main());
    VerificarContacto();
    if (tarea.cancelada())
        return;
    QString a, b;
    // After the contact lookup the proposal link is refreshed (CambiarLink true); the two strings
    // are not used afterwards.
    ObtenerLink(QString(), QString(), QString(), true, a, b);
}

namespace {
// The operator left the box for another of the window (Tab, a click, a
// key): not a box of its own that took the focus from it (a question, a
// notice, a lookup's window), after which the focus comes back.
bool saleDeLaCaja(QEvent *ev)
{
    // ActiveWindowFocusReason and PopupFocusReason mean another window or popup took the focus,
    // after which it comes back.
    const Qt::FocusReason r = static_cast<QFocusEvent *>(ev)->reason();
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}
} // namespace

bool FrmEnviar::eventFilter(QObject *obj, QEvent *ev)
{
    auto *box = qobject_cast<QLineEdit *>(obj);
    // A prompt is found only for the three contact boxes; every other object goes to the later
    // branches.
    const QString prompt = box == TxtNombre ? kPromptNombre
        : box == TxtCargo                   ? kPromptCargo
        : box == TxtTelefono                ? kPromptCelular
                                            : QString();
    if (!prompt.isEmpty()) {
        // Entering a box showing its prompt empties it, leaving it empty brings the prompt back,
        // and Up moves to the box above.
        if (ev->type() == QEvent::FocusIn && igual(box->text(), prompt))
            ponerValor(box, QString());
        else if (ev->type() == QEvent::FocusOut && box->text().isEmpty())
            ponerPrompt(box, prompt);
        else if (ev->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(ev)->key() == Qt::Key_Up) {
            if (box == TxtCargo)
                TxtNombre->setFocus();
            else if (box == TxtTelefono)
                TxtCargo->setFocus();
        }
    } else if (obj == txtfields.value(1) && ev->type() == QEvent::FocusOut && saleDeLaCaja(ev)) {
        // Run after the event that moved the focus: the contact lookup reads
        // the database, which lets pending events run, and a mouse release
        // handled inside a button's press would lose that click. Never inside
        // a window's task the operator's next act began (F2, a click on
        // "[F2] Enviar Email"): its question's box runs the events, and the
        // lookup would ask again; it runs once the task ended, and not after
        // its Cancelar (the contact's boxes stay as they were, as after the
        // lookup's own Cancelar).
        QTimer::singleShot(0, this, [this] {
            DB_Dll::fueraDeLaTarea(this, [this](bool cancelada) {
                // m_cargada is checked because the window may have unloaded while the lookup
                // waited.
                if (m_cargada && !cancelada)
                    txtfields_LostFocus(1);
            });
        });
    } else if (ev->type() == QEvent::MouseButtonRelease) {
        if (obj == Image1)
            Image1_Click();
        else if (obj == Image2)
            Image2_Click();
    } else if (obj == PicLogo && ev->type() == QEvent::MouseButtonDblClick) {
        imglogo_DblClick();
    }
    // The filter never consumes an event; each one goes on to its widget.
    return QDialog::eventFilter(obj, ev);
}
