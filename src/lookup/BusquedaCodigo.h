#pragma once
// The lookup control: searches a table as the operator types (on a database
// connection of its own), lists up to 100 rows "description + 50 blanks +
// code" and hands the chosen code back through CodigoSeleccionado.
//
// The typed text reaches the statement as a bound value: "%", "_" and "["
// match themselves, blanks match any run of characters.
#include "Ado.h"
#include "DB_Dll.h"
#include "ErrInfo.h"
#include "ReintentoBusqueda.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QPointer>
#include <QWidget>
#include <memory>

#include <QLineEdit>
class QLabel;
class QListWidget;
class QListWidgetItem;
class QToolButton;
class QCalendarWidget;
class QFrame;

namespace lookup {

// What the check of one code found: it exists, it does not, or it could not
// be read (another station held the database and the operator answered
// Cancelar, no connection, a statement the database refused), never taken
// for either answer.
struct Comprobacion {
    enum class Resultado { Existe, NoExiste, SinLeer };
    Resultado resultado = Resultado::Existe;
    QString motivo; // SinLeer: why, in the data layer's words
    bool existe() const { return resultado == Resultado::Existe; }
    bool leida() const { return resultado != Resultado::SinLeer; }
    static Comprobacion sinLeer(const QString &motivo) { return {Resultado::SinLeer, motivo}; }
};

class BusquedaCodigo : public QWidget {
    Q_OBJECT
public:
    explicit BusquedaCodigo(QWidget *parent = nullptr);
    ~BusquedaCodigo() override;

    // ---- public variables ----
    QString Buscar;
    QString TextoIngresado;
    QString Codigo;
    QString CodigoNoConfirmado;
    QString CodigoAnt;
    QString idLista;
    QString Cuenta;
    QString Usuario;
    QString TablaEspecial, CampoEspecial, CodigoEspecial;
    bool DeshabilitarBCArticulos = false;
    bool DeshabilitarBCTodos = false;
    QString FechaCalendario;

    // ---- properties ----
    QString gConnString() const { return m_connString; }
    void setgConnString(const QString &s) { m_connString = s; }
    QString ConnString() const { return m_connString; }
    void setConnString(const QString &s) { m_connString = s; }
    QString Tabla() const { return m_tabla; }
    void setTabla(const QString &t) { m_tabla = t; }
    int SelStartInicial() const { return m_selStartInicial; }
    void setSelStartInicial(int v) { m_selStartInicial = v; }

    // ---- operations ----
    bool BusquedaDisponible(QString &NombreTabla);
    bool AltaDisponible();
    void AbrirConexion();
    void Busqueda();
    void ObtieneCodigo(bool DesdeTxt);
    int TratamientoErrores(const platform::ErrInfo &CodErr, int Botones = -1, const QString &Rutina = QString());
    static QString FmtLeerCodigo(const QString &Codigo, const QVariant &Largo = QVariant());
    static QString FieldVal(const QVariant &recFieldVal);
    QString sp_Cfg(const QString &Campo, QString &ValorAux);
    void CargarCalendario();
    // The date keys of a text box tagged "FECHA" (see FechaTecleada.h): a
    // digit or "/" goes into the date, any other character is refused, Enter
    // puts the date in order (dd/mm/yyyy). Returns true when it took the key.
    bool ClsDatosOk(QLineEdit *Textos, int KeyAscii);
    // Direct add of the typed description as a new row of Tabla.
    void imgMas_Click();

    // The host box the control was placed over and the text it held before
    // the key that opened the control: Esc closes the control and gives that
    // box its text back.
    void fijarCajaAnfitriona(QLineEdit *caja, const QString &textoAntes);
    QLineEdit *CajaAnfitriona() const { return m_caja; }
    // Closes without choosing (as Esc does); `foco` gives the focus back to the host box.
    void cancelar(bool foco);
    // Hands back what the operator typed, as Enter does, and closes: a date
    // put in order, a code as typed. For the operator leaving the control
    // (the focus moving to another control of its window, a click outside it)
    // and for a host's command run while it is open. The focus stays where it
    // went; when it was still in the control it goes back to the host box.
    // Nothing happens while the control is hidden.
    void entregarTecleado();
    // During that hand-back (in the host's CodigoSeleccionado handler): the
    // focus is not to move back to the host box.
    bool EntregaAlSalir() const { return m_alSalir; }
    // Whether one code ("01*" a prefix) exists in the table searched (true
    // when no check applies: no code field). The code is compared trimmed and
    // whole, as the host hands it: a host that reads "03" as "3" hands "3",
    // and a host that reads a comma list hands each of its codes ("1, 3" is
    // one code that no row has). A code that could not be read is SinLeer:
    // another station's lock asks the window's busy question first
    // (Reintentar reads again), any other failure is handed back with its
    // reason, shown by the host.
    Comprobacion existeCodigo(const QString &codigo);
    // The same for the table a host box names (its "Tag", as
    // BusquedaDisponible takes it), whatever table the control is set up for;
    // the control's set-up stays as it was. "ZONA": the zones the customers
    // hold (ConsultaZonas). Existe for a date box and for a table the control
    // does not search.
    Comprobacion existeCodigoEn(const QString &tabla, const QString &codigo);

    // ---- for hosts and tests ----
    bool Conectado() const { return m_conectado; }
    ado::Connection &Conexion() { return m_conexion; }
    QLineEdit *TxtBusqueda() const { return m_txt; }
    QListWidget *LstBusqueda() const { return m_lst; }
    // In the list's place when the search could not run ("No se pudo buscar: ...").
    QLabel *AvisoBusqueda() const { return m_aviso; }
    QToolButton *imgMas() const { return m_mas; }
    QCalendarWidget *Calendar() const { return m_calendario; }
    // The calendar frame of the date mode (the month calendar sits inside it).
    QFrame *MarcoCalendario() const { return m_marcoCalendario; }
    bool calendarioVisible() const;
    // Campos: 0 code field, 1 secondary field, 2 description field.
    QString campo(int i) const { return m_campos[i]; }
    QString Filtro() const { return m_filtro; }
    int LargoCodigo() const { return m_largoCodigo; }
    // The last search's statement and bound values (empty when none ran).
    QString ultimaSentencia() const { return m_ultimaSentencia; }
    QVariantList ultimosValores() const { return m_ultimosValores; }
    // Code of a list line (the whole code, never cut).
    QString codigoDeLinea(int fila) const;

    // The search statement and its bound values for the current set-up and
    // text (empty statement when no search runs).
    void armarBusqueda(const QString &texto, QString *sentencia, QVariantList *valores) const;

    // A LIKE pattern bound as a value: "%", "_" and "[" literal, blanks "%".
    static QString patronBuscado(const QString &texto);

signals:
    void CodigoSeleccionado();

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;
    void resizeEvent(QResizeEvent *ev) override;
    void showEvent(QShowEvent *ev) override;
    void hideEvent(QHideEvent *ev) override;
    void keyPressEvent(QKeyEvent *ev) override;

private:
    // The steps of BusquedaDisponible.
    enum class CamposDeTabla { Conocida, Desconocida, Deshabilitada };
    CamposDeTabla fijarCamposDeTabla(QString &NombreTabla);
    bool fijarFiltro(const QString &n);
    void prepararCaja();
    void leerAlta();
    void alCambiarTexto(const QString &texto);
    void alCambiarFoco(QWidget *ahora);
    bool pegarFecha();
    void seguirFecha();
    void alElegirLinea(QListWidgetItem *item);
    void enterEnTexto();
    // Every road that ends typing hands the text back here: a date put in
    // order (as Enter puts it), a code as typed; the host accepts it or not.
    void devolverTecleado();
    // Tab (Shift+Tab with `atras`) in the control's box or calendar.
    void seguirConTab(bool atras);
    // A mouse press in the control's window outside the control: the
    // operator left it (an empty area, a tab bar, a button).
    bool clicFuera(QObject *obj, QEvent *ev);
    // The code field and table searched for `tabla` (empty field when none).
    bool tablaDeCodigos(const QString &tabla, QString *tablaReal, QString *campo);
    Comprobacion existeEnTabla(const QString &tabla, const QString &campo, const QString &codigo);
    // A step on the control's connection failed with `e` outside a key's
    // search: another station's lock is the window's one busy question, any
    // other failure the common error routine. True: run the step again.
    bool reintentarTrasFalla(const ado::Exception &e, const QString &rutina);
    void aplicarEstilo();
    void fijarCampos(const QString &desc, const QString &codigo, const QString &secundario);
    // The add in one transaction; false with the operator's text in *error
    // and the failure in *falla (rolled back).
    bool altaDirecta(const QString &descripcion, QString *codigoNuevo, QString *error, ado::Error *falla);
    // The steps of the add: the new code's number, the insert, the reason's input rows.
    qint64 siguienteNumero(const QString &T, const QString &C);
    QString sentenciaAlta(const QString &T, const QString &C, const QString &D, QVariantList *valores) const;
    void copiarInputMotivo(const QString &T, const QString &codigo);

    QLineEdit *m_txt = nullptr;
    QListWidget *m_lst = nullptr;
    QLabel *m_aviso = nullptr;
    QToolButton *m_ok = nullptr;
    QToolButton *m_mas = nullptr;
    QToolButton *m_x = nullptr;
    QFrame *m_marcoCalendario = nullptr;
    QCalendarWidget *m_calendario = nullptr;
    QString m_connString;
    QString m_tabla;
    int m_selStartInicial = 0;
    bool m_conectado = false;
    bool m_omitirBusqueda = false;
    bool m_entregando = false;
    bool m_alSalir = false;
    QObject *m_vigia = nullptr;  // hands the application's mouse presses to clicFuera
    bool m_mirandoClics = false; // m_vigia installed (while shown)
    QPointer<QLineEdit> m_caja;
    QString m_textoAntes;
    ado::Connection m_conexion;
    DB_Dll::ConexionDeLaVentana m_deLaVentana{m_conexion}; // the window's tasks reach it
    QString m_campos[3];
    QString m_filtro;
    QVariantList m_filtroValores;
    int m_largoCodigo = 4;
    QString m_ultimaSentencia;
    QVariantList m_ultimosValores;
    QString m_ultimaFalla; // the last failure written to the log, until a search runs
    void avisarFallaBusqueda(const ado::Error &e);
    // "No se pudo buscar: " and the reason, in the list's place.
    void avisarBusqueda(const QString &motivo);
    // The configuration the control reads when its connection opens
    // (DeshabilitarBCArticulos, DeshabilitarBCTodos).
    void leerConfiguracion();
    // The customers' and suppliers' lists of the salesman of `Usuario`.
    void restringirAlVendedor();
    // A set-up step that failed: a database another station holds at a key
    // is told as a search's failure is (no box) and the step runs again with
    // the search; any other failure goes through TratamientoErrores (its
    // answer; 0 when no box).
    int fallaPreparacion(const ado::Exception &e, int Botones, const QString &Rutina);
    // Runs the set-up steps a lock left for later; false while one still
    // cannot run (no search runs without them).
    bool completarPreparacion();
    bool m_cfgPendiente = false;      // the configuration was not read under a lock
    bool m_vendedorPendiente = false; // the salesman's restriction was not read under a lock
    bool m_altaPendiente = false;     // the rights of the direct add were not read under a lock
    ReintentoBusqueda m_reintento{this, m_conexion, [this] { alCambiarTexto(m_txt->text()); }}; // under another's lock

    friend void MostrarBusquedaCodigo(BusquedaCodigo *, QWidget *, int, const QString &);
};

// The zones the customers hold, the list a zone box ("ZONA") offers; a zone
// code is checked against the same list (BusquedaCodigo::existeCodigoEn).
QString ConsultaZonas();

// The date keys of any box tagged "FECHA" (the host's date boxes take them
// as the control's own box does); false, leaving the key alone, for other boxes.
bool TeclaFecha(QLineEdit *Textos, int KeyAscii);

// Places and starts the control over a host text box (the box's "Tag"
// property names the table). Modo "0": the box's position carried into the
// window's coordinates; "1": the box's own position.
void MostrarBusquedaCodigo(BusquedaCodigo *Buscador, QWidget *CajaTexto, int KeyCode, const QString &Modo);

} // namespace lookup
