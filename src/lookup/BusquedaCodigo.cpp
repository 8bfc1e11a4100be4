#include "BusquedaCodigo.h"

#include "ConsultasQmf.h"
#include "DB_Dll.h"
#include "ModErrores.h"
#include "ProgramFolder.h"
#include "FechaTecleada.h"
#include "LineEditLimit.h"
#include "ReglasTablas.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "TextUtil.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDate>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QStyle>
#include <QToolButton>

#include <functional>

namespace lookup {

using reglas::es;
using reglas::esUno;
using reglas::idDe;

namespace {

const QString kAviso = QStringLiteral("Aviso al operador");
const QString kCaracterIncompleto =
    QStringLiteral("el texto tiene un carácter incompleto. Bórrelo y escríbalo de nuevo.");
const QString kErrorAlta = QStringLiteral("ERROR EN EL ALTA DIRECTA, UTILICE LA OPCION DEL MENÚ CORRESPONDIENTE.");
constexpr int kBlancos = 50;
// The lists come in Spanish order, as the search compares (case and accents
// ignored, "ñ" after "n"), whatever the column's own collation: the 100 rows
// shown are the first ones in that order.
const QString kOrdenEspanol = QStringLiteral(" COLLATE Modern_Spanish_CI_AI");
constexpr int kTwips = 15; // twips per pixel
// The calendar frame of the date mode, in twips.
constexpr int kTopMarcoTw = 240;
constexpr int kAnchoMarcoTw = 2775;
constexpr int kAltoMarcoTw = 3255;
// Twips to pixels.
int px(int twips)
{
    return qRound(twips / double(kTwips));
}

struct Alta {
    const char *tabla;
    const char *tarea;
    int largo;
};
const Alta kAltas[] = {
    {"TA_ESTADOS", "D010301", 4},         {"TA_CCOSTO", "D010301", 4},
    {"TA_CLASIFICACIONES", "D010301", 4}, {"TA_TIPOVEHICULO", "D010301", 4},
    {"TA_MARCAVEHICULO", "D010301", 4},   {"TA_PAISES", "D010301", 4},
    {"TA_TIPICOS", "D010301", 4},         {"TA_TIPODOCUMENTO", "D010301", 4},
    {"V_TA_Bancos", "D010301", 4},        {"V_Ta_Cajas", "D010301", 4},
    {"V_TA_Categoria", "D010301", 4},     {"V_TA_DEPOSITO", "D010301", 4},
    {"V_TA_DESTINO", "D010301", 4},       {"V_TA_MotivoStock", "D010301", 4},
    {"V_TA_Origen", "D010301", 4},        {"V_TA_Rubros", "D010301", 4},
    {"V_TA_STATUS", "D010301", 4},        {"V_TA_Tecnicos", "D010301", 4},
    {"V_TA_TIPOACEITES", "D010301", 4},   {"V_TA_TipoArticulo", "D010301", 4},
    {"V_TA_Unidad", "D010301", 4},        {"V_TA_UnidadNegocio", "D010301", 4},
    {"V_TA_Cpra_Vta", "D010301", 4},      {"V_TA_MotivoVta", "D010301", 4},
    {"V_TA_MotivoCpra", "D010301", 4},    {"V_MA_MANTENIMIENTOS", "D010180", 25},
    {"V_TA_VENDEDORES", "D010160", 4},
};

const char *const kColumnasInput[] = {
    "Repuestos",    "Servicios",     "Otros",         "V_DFI_CTAVTA",    "V_DFI_IMPINT",
    "V_DFI_PERCIB", "V_DFI_PERCIVA", "V_DFI_PERCGAN", "V_DFI_DESCUENTO", "C_CFI_CTACPRA",
    "C_CFI_IMPINT", "C_CFI_PERCIB",  "C_CFI_PERCIVA", "C_CFI_PERCGAN",   "C_CFI_DESCUENTO",
    "PG_DESCUENTO", "PG_RETGAN",     "PG_RETIB",      "PG_RETIVA",       "PG_ANTICIPOS",
    "CB_DESCUENTO", "CB_RETGAN",     "CB_RETIB",      "CB_RETIVA",       "CB_ANTICIPOS"};
const char *const kFinCompras[] = {"CFI_IVARI", "CFI_IVARNI", "C_CFI_IMPITC", "CFI_IVARI1", "CFI_IVARI2"};
const char *const kFinVentas[] = {"DFI_IVARI", "DFI_IVARNI", "COSTO_MERCADERIA", "V_DFI_IMPITC"};

// The customers' zones: the table and column ConsultaZonas lists.
const QString kTablaZonas = QStringLiteral("MA_CUENTASADIC");
const QString kCampoZona = QStringLiteral("ZONA");

// The boxes whose "Tag" names a source the control never searches.
bool sinBusqueda(const QString &tag)
{
    return esUno(tag.trimmed(), {"TA_CODIGOSPOSTALES", "ZONA"})
        || esUno(tag,
                 {"V_MA_PRECIOSCAB", "CLASEPR", "VT_MAPINFO_CALLES", "MAPINFO_LOCALIDADES", "MAPINFO_LOCALIDADESCP",
                  "AP_COMPROBANTES", "NROPRCOSTO", "REC", "OT_E", "MA_CUENTASSUC"});
}

// Sees every event of the application while the control is shown and hands
// the mouse presses to it.
class VigiaClics : public QObject {
public:
    VigiaClics(QObject *padre, std::function<void(QObject *, QEvent *)> alClic)
        : QObject(padre), m_alClic(std::move(alClic))
    {}

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override
    {
        if (ev->type() == QEvent::MouseButtonPress)
            m_alClic(obj, ev);
        return false;
    }

private:
    std::function<void(QObject *, QEvent *)> m_alClic;
};

} // namespace

BusquedaCodigo::BusquedaCodigo(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BusquedaCodigo"));
    m_txt = new QLineEdit(this);
    m_txt->setObjectName(QStringLiteral("TxtBusqueda"));
    m_txt->setFont(QFont(QStringLiteral("Arial Rounded MT Bold"), 8));
    m_lst = new QListWidget(this);
    m_lst->setObjectName(QStringLiteral("LstBusqueda"));
    m_aviso = new QLabel(this);
    m_aviso->setObjectName(QStringLiteral("LblAvisoBusqueda"));
    m_aviso->setWordWrap(true);
    m_aviso->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_aviso->setAutoFillBackground(true);
    m_aviso->hide();
    auto boton = [this](const char *nombre, const char *texto) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(nombre));
        b->setText(QLatin1String(texto));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    m_ok = boton("IMGOK", "✓");
    m_mas = boton("imgMas", "+");
    m_x = boton("ImgX", "✕");
    // pictures from the style: the marks' glyphs are missing from many fonts
    m_ok->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    m_x->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    m_mas->hide();
    m_marcoCalendario = new QFrame(this);
    m_marcoCalendario->setObjectName(QStringLiteral("Calendar"));
    m_calendario = new QCalendarWidget(m_marcoCalendario);
    m_calendario->setObjectName(QStringLiteral("Calendario"));
    // Spanish month and day names, Sunday first; the seven day columns fit
    // the day grid without week numbers.
    m_calendario->setLocale(QLocale(QLocale::Spanish, QLocale::Argentina));
    m_calendario->setFirstDayOfWeek(Qt::Sunday);
    m_calendario->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendario->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    // The frame: white, at left 0, top 240 of the control, 2775 by 3255 twips.
    // The month calendar takes the place of the month and year boxes, the
    // weekday heads and the six rows of day cells.
    m_marcoCalendario->setAutoFillBackground(true);
    {
        QPalette p = m_marcoCalendario->palette();
        p.setColor(QPalette::Window, Qt::white);
        m_marcoCalendario->setPalette(p);
    }
    m_marcoCalendario->setGeometry(0, px(kTopMarcoTw), px(kAnchoMarcoTw), px(kAltoMarcoTw));
    // The month calendar spans the frame's width (seven day columns of the
    // system's type need it), from the month boxes' top to the day grid's bottom.
    m_calendario->setGeometry(0, px(240), px(kAnchoMarcoTw), px(960 + 6 * 360 - 240));
    m_marcoCalendario->hide();
    m_txt->raise(); // the frame's top passes under the text box

    connect(m_txt, &QLineEdit::textChanged, this, &BusquedaCodigo::alCambiarTexto);
    connect(m_lst, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem *actual, QListWidgetItem *) { alElegirLinea(actual); });
    connect(m_lst, &QListWidget::itemClicked, this, &BusquedaCodigo::alElegirLinea);
    connect(m_lst, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *) { ObtieneCodigo(false); });
    connect(m_ok, &QToolButton::clicked, this, [this] {
        QListWidgetItem *it = m_lst->currentItem();
        if (it && !it->text().trimmed().isEmpty())
            ObtieneCodigo(false);
        else
            enterEnTexto();
    });
    connect(m_x, &QToolButton::clicked, this, [this] {
        m_txt->clear();
        ObtieneCodigo(true);
    });
    connect(m_mas, &QToolButton::clicked, this, &BusquedaCodigo::imgMas_Click);
    auto elegirDia = [this](QDate d) { m_txt->setText(d.toString(QStringLiteral("dd/MM/yyyy"))); };
    connect(m_calendario, &QCalendarWidget::clicked, this, elegirDia);
    connect(m_calendario, &QCalendarWidget::activated, this, [this, elegirDia](QDate d) {
        elegirDia(d);
        ObtieneCodigo(false);
    });
    m_txt->installEventFilter(this);
    m_lst->installEventFilter(this);
    for (QWidget *w : m_calendario->findChildren<QWidget *>())
        w->installEventFilter(this);
    // The focus moving out of the control (to another box of its window)
    // closes it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *ahora) { alCambiarFoco(ahora); });
    // So does a click elsewhere in its window, on a control that takes no
    // focus (an empty area, a tab bar, a toolbar): it never stays over the
    // boxes beneath once the operator went on.
    m_vigia = new VigiaClics(this, [this](QObject *obj, QEvent *ev) { clicFuera(obj, ev); });
    aplicarEstilo();
    resize(260, 200);
}

BusquedaCodigo::~BusquedaCodigo() = default;

bool BusquedaCodigo::calendarioVisible() const
{
    return !m_marcoCalendario->isHidden();
}

void BusquedaCodigo::showEvent(QShowEvent *ev)
{
    QWidget::showEvent(ev);
    if (!m_mirandoClics) {
        qApp->installEventFilter(m_vigia);
        m_mirandoClics = true;
    }
}

void BusquedaCodigo::hideEvent(QHideEvent *ev)
{
    QWidget::hideEvent(ev);
    if (m_mirandoClics) {
        qApp->removeEventFilter(m_vigia);
        m_mirandoClics = false;
    }
}

bool BusquedaCodigo::clicFuera(QObject *obj, QEvent *ev)
{
    if (ev->type() != QEvent::MouseButtonPress || !obj->isWidgetType() || isHidden())
        return false;
    auto *w = static_cast<QWidget *>(obj);
    // Its own parts, and popups and dialogs over the window (the calendar's
    // month menu, a message box of its own), are no way out.
    if (w == this || isAncestorOf(w) || w->window() != window())
        return false;
    entregarTecleado();
    return true;
}

void BusquedaCodigo::aplicarEstilo()
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    m_txt->setFrame(false);
    m_txt->setStyleSheet(QStringLiteral("background: white; color: black;"));
}

void BusquedaCodigo::resizeEvent(QResizeEvent *ev)
{
    QWidget::resizeEvent(ev);
    aplicarEstilo();
    // Measures in twips as designed, placed in pixels (15 twips each).
    const int anchoTw = width() * kTwips;
    const int altoTxtTw = 285;
    const bool fecha = es(m_txt->property("Tag").toString(), "Fecha");
    if (fecha) {
        // the text box plus the calendar frame
        const QSize medida(px(kAnchoMarcoTw), px(altoTxtTw) + px(kAltoMarcoTw));
        if (size() != medida)
            resize(medida);
        m_lst->hide();
        m_aviso->hide();
    } else {
        m_marcoCalendario->hide();
        m_lst->show();
    }
    const int txtTw = qMax(300, anchoTw - 200 - 195 - 195 - 100);
    m_txt->setGeometry(0, 0, px(txtTw), px(altoTxtTw));
    m_ok->setGeometry(px(txtTw + 10), px(10), px(200), px(200));
    m_mas->setGeometry(px(txtTw + 10 + 200 + 10), 0, px(195), px(195));
    m_x->setGeometry(px(txtTw + 10 + 200 + 10 + 195 + 10), px(10), px(195), px(195));
    m_lst->setGeometry(px(20), px(altoTxtTw + 20), qMax(10, px(anchoTw - 40)), qMax(10, height() - px(altoTxtTw + 20)));
    m_aviso->setGeometry(m_lst->geometry());
    m_marcoCalendario->setGeometry(0, px(kTopMarcoTw), px(kAnchoMarcoTw), px(kAltoMarcoTw));
}

int BusquedaCodigo::TratamientoErrores(const platform::ErrInfo &CodErr, int Botones, const QString &Rutina)
{
    if (CodErr.number == 0)
        return 0;
    const QString texto = QStringLiteral("Ha ocurrido el Siguiente Error (") + QString::number(CodErr.number)
        + QStringLiteral(") ") + CodErr.description.trimmed();
    QString titulo = CodErr.source;
    if (!Rutina.isEmpty())
        titulo += QStringLiteral(" - ") + Rutina;
    titulo += QStringLiteral(" Aviso al operador!!! ");
    return platform::MsgBox(texto, Botones < 0 ? 18 : Botones, titulo);
}

QString BusquedaCodigo::FmtLeerCodigo(const QString &Codigo, const QVariant &Largo)
{
    bool ok = false;
    const int largo = Largo.isValid() ? int(Largo.toString().trimmed().toDouble(&ok)) : 0;
    return platform::codeWidth(Codigo, ok && largo > 0 ? largo : Codigo.length());
}

QString BusquedaCodigo::FieldVal(const QVariant &recFieldVal)
{
    return recFieldVal.isNull() ? QString() : platform::nz(recFieldVal);
}

void BusquedaCodigo::AbrirConexion()
{
    if (m_connString.trimmed().isEmpty()) {
        m_conectado = false;
        return;
    }
    // Database name: from "database" to the next ";", what follows "=".
    QString db =
        m_connString.mid(qMax(0, int(m_connString.indexOf(QLatin1String("database"), 0, Qt::CaseInsensitive))));
    const int pc = db.indexOf(QLatin1Char(';'));
    db = pc < 0 ? QString() : db.left(pc);
    db = db.section(QLatin1Char('='), 1).trimmed();
    for (;;) {
        try {
            if (m_conexion.State() == ado::adStateOpen)
                m_conexion.Close();
            m_conexion.Open(m_connString);
            break;
        } catch (const ado::Exception &e) {
            if (m_reintento.ocupada(e))
                avisarFallaBusqueda(e.error()); // at a key: told in the list's place, opened by the retries
            else if (reintentarTrasFalla(e, QStringLiteral("AbrirConexion")))
                continue;
            m_conectado = false; // a connection that did not open is never taken as open
            return;
        }
    }
    m_conectado = true;
    if (!db.isEmpty())
        m_conexion.setDefaultDatabase(db);
    m_conexion.setCommandTimeout(60);
    leerConfiguracion();
}

void BusquedaCodigo::leerConfiguracion()
{
    m_cfgPendiente = false;
    QString aux;
    DeshabilitarBCArticulos = sp_Cfg(QStringLiteral("DeshabilitaBusquedaCodigoArt"), aux)
                                  .trimmed()
                                  .compare(QLatin1String("SI"), Qt::CaseInsensitive)
        == 0;
    aux.clear();
    DeshabilitarBCTodos = sp_Cfg(QStringLiteral("DeshabilitaBusquedaCodigo"), aux)
                              .trimmed()
                              .compare(QLatin1String("SI"), Qt::CaseInsensitive)
        == 0;
}

int BusquedaCodigo::fallaPreparacion(const ado::Exception &e, int Botones, const QString &Rutina)
{
    if (m_reintento.ocupada(e)) {
        avisarFallaBusqueda(e.error());
        return 0;
    }
    // Outside a key (a code checked, a window's task): the window's one busy
    // question, never the error box; Reintentar reads again.
    if (ado::isBusy(e.error()))
        return DB_Dll::Main().preguntaBaseOcupada(e.error(), Rutina) ? vb::vbRetry : 0;
    return TratamientoErrores(e.errInfo(), Botones, Rutina);
}

bool BusquedaCodigo::reintentarTrasFalla(const ado::Exception &e, const QString &rutina)
{
    if (ado::isBusy(e.error()))
        return DB_Dll::Main().preguntaBaseOcupada(e.error(), rutina);
    return TratamientoErrores(e.errInfo(), -1, rutina) == vb::vbRetry;
}

bool BusquedaCodigo::completarPreparacion()
{
    if (m_cfgPendiente)
        leerConfiguracion();
    if (m_altaPendiente)
        leerAlta();
    if (m_vendedorPendiente)
        restringirAlVendedor();
    return !m_cfgPendiente && !m_vendedorPendiente;
}

QString BusquedaCodigo::sp_Cfg(const QString &Campo, QString &ValorAux)
{
    if (!m_conectado)
        return QString();
    QCoreApplication::processEvents();
    QString resultado;
    for (;;) {
        try {
            ado::Recordset rs =
                m_conexion.Execute(QStringLiteral("EXEC sp1_getCfg ?"), {platform::fitWidth(Campo, 50)});
            if (rs.State() != ado::adStateOpen || rs.Eof()) {
                ValorAux.clear();
                return QStringLiteral(" ");
            }
            resultado = FieldVal(rs.Fields(QStringLiteral("Valor")).Value());
            ValorAux = FieldVal(rs.Fields(QStringLiteral("ValorAux")).Value());
            break;
        } catch (const ado::Exception &e) {
            if (ado::isBusy(e.error()))
                m_cfgPendiente = true; // not read under another station's lock: read again before the next search
            const int r = fallaPreparacion(e, -1, QStringLiteral("sp_Cfg"));
            if (r == vb::vbRetry && ado::isBusy(e.error()))
                continue; // Reintentar at the busy question
            if (r != vb::vbIgnore)
                return QString();
            ValorAux.clear();
            return QStringLiteral(" ");
        }
    }
    if (resultado.isEmpty() && !ValorAux.isEmpty()
        && esUno(Campo,
                 {"Mensaje_Respuesta", "Mensaje_Recibido", "Mensaje_Bienvenida", "Mensaje_FueraHorario",
                  "Mensaje_ContactosIgnorados"}))
        resultado = ValorAux;
    return resultado;
}

void BusquedaCodigo::fijarCampos(const QString &desc, const QString &codigo, const QString &secundario)
{
    m_campos[2] = desc;
    m_campos[0] = codigo;
    m_campos[1] = secundario;
}

bool BusquedaCodigo::BusquedaDisponible(QString &NombreTabla)
{
    m_txt->setProperty("Tag", NombreTabla);
    if (DeshabilitarBCTodos)
        return false;
    m_marcoCalendario->hide();
    m_tabla = NombreTabla.trimmed();
    const QString n = NombreTabla;
    const CamposDeTabla campos = fijarCamposDeTabla(NombreTabla);
    if (campos == CamposDeTabla::Deshabilitada)
        return false;
    const bool conFiltro = fijarFiltro(n);
    prepararCaja();
    return campos == CamposDeTabla::Conocida || conFiltro;
}

// The fields of the name table: description, code and secondary field of
// each table the control knows (some names stand for another table).
BusquedaCodigo::CamposDeTabla BusquedaCodigo::fijarCamposDeTabla(QString &NombreTabla)
{
    const QString n = NombreTabla;
    const QString up6 = n.left(6).toUpper();
    if (es(n, "vt_clientes") || es(n, "vt_proveedores")) {
        fijarCampos(QStringLiteral("Razon_Social"), QStringLiteral("Codigo"), QString());
    } else if (es(n, "V_TA_Cpte") || es(n, "TA_COMPROBANTES")) {
        fijarCampos(QStringLiteral("Descripcion"), QStringLiteral("Codigo"), QString());
        NombreTabla = QStringLiteral("VT_TA_Cpte");
    } else if (es(n, "V_TA_PERCEPCION")) {
        fijarCampos(QStringLiteral("DESCRIPCION"), QStringLiteral("IDPERCEPCION"), QString());
    } else if (es(n, "V_TA_RETENCIONES")) {
        fijarCampos(QStringLiteral("DESCRIPCION"), QStringLiteral("IDRETENCION"), QString());
    } else if (es(n, "V_TA_UNIDADNEGOCIO")) {
        fijarCampos(QStringLiteral("DESCRIPCION"), QStringLiteral("CODIGO"), QString());
    } else if (es(n, "V_ta_PoliticaPrecios")) {
        fijarCampos(QStringLiteral("Descripcion"), QStringLiteral("codigo"), QString());
    } else if (es(n, "V_TA_CATEGORIAARTICULO")) {
        fijarCampos(QStringLiteral("DESCRIPCION"), QStringLiteral("idcategoria"), QString());
    } else if (QString d, k; reglas::camposDeLista(n, &d, &k)) {
        fijarCampos(d, k, QString());
    } else if (es(n, "P_SINDICATOS")) {
        fijarCampos(QStringLiteral("Descripcion"), QStringLiteral("IdSindicato"), QString());
    } else if (es(n, "P_TA_Funciones")) {
        fijarCampos(QStringLiteral("DESCRIPCION"), idDe(n, 5, false), QString());
    } else if (es(n, "P_MA_Clientes")) {
        fijarCampos(QStringLiteral("RAZON_SOCIAL"), QStringLiteral("IDCLIENTE"), QString());
    } else if (es(n, "TA_Cpte")) {
        fijarCampos(QStringLiteral("DESCRIPCION"), QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    } else if (es(n, "V_MA_MANTENIMIENTOS")) {
        fijarCampos(QStringLiteral("DESCRIPCION"), QStringLiteral("CODIGO"), QString());
    } else if (es(n, "V_TA_VENDEDORES")) {
        fijarCampos(QStringLiteral("NOMBRE"), QStringLiteral("idvendedor"), QStringLiteral("NOMBRE"));
    } else if (es(n, "V_MA_ARTICULOS")) {
        fijarCampos(QStringLiteral("DESCRIPCION"), idDe(n, 5), QStringLiteral("DESCRIPCION"));
        if (DeshabilitarBCArticulos)
            return CamposDeTabla::Deshabilitada;
    } else if (es(n, "V_MV_COTIZAR")) {
        fijarCampos(QStringLiteral("COT_OBSERVACIONES"), QStringLiteral("IDARTICULO"),
                    QStringLiteral("COT_OBSERVACIONES"));
    } else if (es(n, "MA_ARTICULOS")) {
        fijarCampos(QStringLiteral("DESCRIPCION"), idDe(n, 3), QStringLiteral("DESCRIPCION"));
    } else if (es(n, "MA_MODELOS")) {
        fijarCampos(QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"));
    } else if (es(n, "MA_CHOFERES")) {
        fijarCampos(QStringLiteral("APELLIDO"), QStringLiteral("CODIGO"), QStringLiteral("NOMBRES"));
    } else if (es(n, "MA_DESTINATARIOS")) {
        fijarCampos(QStringLiteral("NOMBRE"), QStringLiteral("CODIGO"), QStringLiteral("NOMBRE"));
    } else if (es(n, "MA_VEHICULOS")) {
        fijarCampos(QStringLiteral("PATENTE,TIPO_VEHICULO,MARCA,MODELO,TIPO"), QStringLiteral("PATENTE"),
                    QStringLiteral("MODELO"));
    } else if (es(n, "MV_EJERCICIOS")) {
        fijarCampos(QStringLiteral("DESCRIPCION"), QStringLiteral("PERIODO"), QStringLiteral("DESCRIPCION"));
    } else if (es(n, "TA_USUARIOS")) {
        fijarCampos(QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"), QString());
    } else if (n.mid(0, 3).compare(QLatin1String("TA_"), Qt::CaseInsensitive) == 0
               || n.mid(4, 3).compare(QLatin1String("TA_"), Qt::CaseInsensitive) == 0) {
        fijarCampos(QStringLiteral("DESCRIPCION"), QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
        if (n.startsWith(QLatin1String("FIS_"), Qt::CaseInsensitive)) {
            NombreTabla = n.mid(4);
            m_tabla = m_tabla.mid(4);
        }
        if (es(NombreTabla, "TA_COMPROBANTES_1")) {
            NombreTabla = QStringLiteral("TA_COMPROBANTES");
            m_tabla = NombreTabla;
        }
    } else if (n.startsWith(QLatin1String("MA_"), Qt::CaseInsensitive)) {
        QString d, k, x;
        reglas::camposDeMaestro(up6, &d, &k, &x);
        fijarCampos(d, k, x);
    } else if (n.startsWith(QLatin1String("[MA"), Qt::CaseInsensitive)) {
        if (up6 == QLatin1String("[MA_CA"))
            fijarCampos(QStringLiteral("nombre"), QStringLiteral("Codigo"), QStringLiteral("nombre"));
    } else if (n.startsWith(QLatin1String("MV_"), Qt::CaseInsensitive)) {
        if (up6 == QLatin1String("MV_PRO"))
            fijarCampos(QStringLiteral("ASUNTO"), QStringLiteral("ID"), QStringLiteral("ASUNTO"));
    } else if (es(n, "SERIE") || es(n, "MPAGO")) {
        fijarCampos(QStringLiteral("Descripcion"), QStringLiteral("CodigoOpcional"), QString());
        m_tabla = QStringLiteral("VT_MP_PAGOS");
    } else if (es(n, "TC")) {
        fijarCampos(QStringLiteral("DESCRIPCION"), QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
        NombreTabla = QStringLiteral("TA_COMPROBANTES");
        m_tabla = NombreTabla;
    } else if (es(n, "V_TA_MOTIVOS")) {
        fijarCampos(QStringLiteral("DESCRIPCION"), QStringLiteral("CODIGO"), QStringLiteral("DESCRIPCION"));
    } else if (es(n, "FECHA")) {
        CargarCalendario();
    } else {
        return CamposDeTabla::Desconocida;
    }
    return CamposDeTabla::Conocida;
}

// The filter of the table searched (and the tables that become searchable
// only through it); true when the table is searchable because of it.
bool BusquedaCodigo::fijarFiltro(const QString &n)
{
    bool disponible = false;
    m_filtro.clear();
    m_filtroValores.clear();
    m_vendedorPendiente = false;
    if (es(m_tabla, "MA_CUENTAS_CAJAYBANCO")) {
        m_tabla = QStringLiteral("MA_CUENTAS");
        m_filtro = QStringLiteral("and (MEDIODEPAGO='' or MEDIODEPAGO IS NULL) and titulo = 0 AND CAJAYBANCO = 1");
        disponible = true;
    } else if (es(m_tabla, "MA_CUENTAS")) {
        m_filtro = QStringLiteral(" and Dada_De_Baja = 0 ");
        disponible = true;
    } else if (es(m_tabla, "MA_CUENTAS/SOLOIMPUTABLES")) {
        m_tabla = QStringLiteral("MA_CUENTAS");
        m_filtro =
            QStringLiteral(" and (TIPOVISTA IS NULL OR TIPOVISTA = '') AND (MEDIODEPAGO IS NULL OR MEDIODEPAGO = '' "
                           "OR MEDIODEPAGO = 'RI' OR MEDIODEPAGO = 'RG' OR MEDIODEPAGO = 'RB')  AND TITULO = 0 "
                           "AND Dada_De_Baja = 0 ");
        disponible = true;
    } else if (es(m_tabla, "VT_PROVEEDORES") || es(m_tabla, "VT_CLIENTES")) {
        m_filtro = QStringLiteral("and Dada_De_Baja = 0");
        restringirAlVendedor();
    } else if (es(m_tabla, "V_MA_ARTICULOS") || es(m_tabla, "VT_MA_ARTICULOS")) {
        m_filtro = QStringLiteral("and SUSPENDIDO = 0");
        disponible = true;
    } else if (es(m_tabla, "MA_CONTACTOS")) {
        fijarCampos(QStringLiteral("Nombre_y_Apellido"), QStringLiteral("IdContacto"),
                    QStringLiteral("Nombre_y_Apellido"));
        disponible = true;
    } else if (es(m_tabla, "V_TA_FAMILIAS")) {
        m_campos[2] = QStringLiteral("DESCRIPCION");
        m_campos[0] = QStringLiteral("IDFAMILIA");
        m_tabla = n;
        disponible = true;
    }
    return disponible;
}

void BusquedaCodigo::restringirAlVendedor()
{
    m_vendedorPendiente = false;
    const QString usuario = platform::nz(Usuario).trimmed();
    if (usuario.isEmpty())
        return;
    if (!m_conectado)
        AbrirConexion();
    try {
        ado::Recordset rs =
            m_conexion.Execute(QStringLiteral("SELECT * FROM ta_USUARIOS where LTRIM(RTRIM(NOMBRE)) = ?"), {Usuario});
        if (rs.State() == ado::adStateOpen && !rs.Eof()) {
            const QString vendedor = FieldVal(rs.Fields(QStringLiteral("IdVendedor")).Value());
            if (!vendedor.isEmpty()) {
                m_filtro += QStringLiteral(" and IDVENDEDOR = ?");
                m_filtroValores << vendedor;
            }
        }
    } catch (const ado::Exception &e) {
        // Not read under another station's lock: no search runs without it
        // until it is read. Any other failure: the operator is told before searching.
        m_vendedorPendiente = e.error().NativeError == ado::kNativeBusy;
        fallaPreparacion(e, vb::vbOKOnly + vb::vbCritical, QStringLiteral("BusquedaDisponible"));
    }
}

// The direct-add button as the operator's rights are. Rights that could not
// be read under another station's lock are neither a right nor its lack: the
// button waits hidden and they are read again before the next search (the
// retries' included). Any other failure to read them offers no direct add.
void BusquedaCodigo::leerAlta()
{
    bool alta = false;
    m_altaPendiente = false;
    try {
        alta = AltaDisponible();
    } catch (const ado::Exception &e) {
        m_altaPendiente = ado::isBusy(e.error());
    }
    m_mas->setVisible(alta);
}

// The box ready for the table: the direct-add button when the operator may
// add rows, the length and menu of the text, the text the host handed over.
void BusquedaCodigo::prepararCaja()
{
    if (!m_conectado)
        AbrirConexion();
    leerAlta();
    const bool fecha = calendarioVisible();
    platform::limitLength(m_txt, fecha ? 10 : 50); // whole characters, never half an emoji
    // Only the date box offers no menu: its text is typed or pasted with the keys.
    m_txt->setContextMenuPolicy(fecha ? Qt::NoContextMenu : Qt::DefaultContextMenu);
    if (!fecha && !m_tabla.isEmpty() && !Buscar.isEmpty() && m_txt->text() != Buscar.trimmed())
        m_txt->setText(Buscar.trimmed());
}

QString BusquedaCodigo::patronBuscado(const QString &texto)
{
    QString r;
    r.reserve(texto.size() + 8);
    // Accents typed as separate marks ("n" and a combining tilde) search as
    // the composed letter ("ñ").
    for (const QChar c : texto.normalized(QString::NormalizationForm_C)) {
        if (c == QLatin1Char('[') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            r += QLatin1Char('[') + QString(c) + QLatin1Char(']');
        else if (c == QLatin1Char(' '))
            r += QLatin1Char('%');
        else
            r += c;
    }
    return QLatin1Char('%') + r + QLatin1Char('%');
}

void BusquedaCodigo::armarBusqueda(const QString &texto, QString *sentencia, QVariantList *valores) const
{
    sentencia->clear();
    valores->clear();
    if (texto.isEmpty() || m_tabla.isEmpty() || es(m_tabla, "FECHA"))
        return;
    const QString patron = patronBuscado(texto);
    if (!idLista.trimmed().isEmpty()) {
        *sentencia =
            QStringLiteral("select top 100 DESCRIPCION, v_ma_articulos.IDarticulo from v_ma_articulos inner join "
                           "v_ma_precios on v_ma_articulos.idarticulo = v_ma_precios.idarticulo and idlista = ?"
                           "   where (v_ma_articulos.idarticulo like ? or Descripcion like ?)  ")
            + m_filtro + QStringLiteral(" order by DESCRIPCION") + kOrdenEspanol;
        *valores << FmtLeerCodigo(idLista, 4) << patron << patron << m_filtroValores;
        return;
    }
    if (!esNombreSql(m_tabla))
        return; // a table name that is not a plain name is never searched
    if (es(m_tabla, "MA_MODELOS")) {
        *sentencia = QStringLiteral("select top 100 NOMBRE from MA_MODELOS where NOMBRE like ?  GROUP BY NOMBRE ");
        *valores << patron;
        return;
    }
    const QString &d = m_campos[2];
    const QString &c = m_campos[0];
    if (d.isEmpty() || c.isEmpty())
        return;
    *sentencia = QStringLiteral("select top 100 ") + d + QLatin1Char(',') + c + QStringLiteral(" from ") + m_tabla
        + QStringLiteral(" where (") + d + QStringLiteral(" like ? or ") + c + QStringLiteral(" like ? )  ") + m_filtro
        + QStringLiteral(" order by ") + d + kOrdenEspanol;
    *valores << patron << patron << m_filtroValores;
}

void BusquedaCodigo::Busqueda()
{
    if (calendarioVisible()) {
        // the calendar follows the box (an emptied box stays empty)
        TextoIngresado = m_txt->text();
        Buscar = TextoIngresado;
        seguirFecha();
        return;
    }
    if (m_omitirBusqueda) {
        m_omitirBusqueda = false;
        return;
    }
    m_lst->clear();
    m_aviso->hide();
    m_ultimaSentencia.clear();
    m_ultimosValores.clear();
    TextoIngresado = m_txt->text();
    if (es(m_tabla, "FECHA"))
        return;
    if (Buscar.isEmpty() || m_tabla.isEmpty()) {
        Buscar.clear();
        return;
    }
    if (!Buscar.isValidUtf16()) {
        // Half a character (a broken emoji) would go out as "?" and match
        // nothing: the operator is told instead of shown an empty list.
        avisarBusqueda(kCaracterIncompleto);
        Buscar.clear();
        return;
    }
    // The set-up a lock left for later and the search share the search's wait.
    const ReintentoBusqueda::Espera espera(m_reintento);
    if (!completarPreparacion()) { // still held: told in the list's place, retried
        Buscar.clear();
        return;
    }
    armarBusqueda(Buscar, &m_ultimaSentencia, &m_ultimosValores);
    Buscar.clear();
    if (m_ultimaSentencia.isEmpty())
        return;
    try {
        ado::Recordset rs = m_reintento.ejecutar(m_ultimaSentencia, m_ultimosValores);
        if (rs.State() != ado::adStateOpen)
            return;
        const bool modelos = es(m_tabla, "MA_MODELOS") && idLista.trimmed().isEmpty();
        const QString campoDesc = modelos ? QStringLiteral("NOMBRE") : m_campos[2];
        const QString campoCod = modelos ? QStringLiteral("NOMBRE") : m_campos[0];
        const QString blancos(kBlancos, QLatin1Char(' '));
        QSignalBlocker bloqueo(m_lst);
        while (!rs.Eof()) {
            const QString desc = rs.HasField(campoDesc) ? FieldVal(rs.Fields(campoDesc).Value()) : QString();
            const QString cod = rs.HasField(campoCod) ? FieldVal(rs.Fields(campoCod).Value()) : QString();
            auto *it = new QListWidgetItem(desc + blancos + cod, m_lst);
            it->setData(Qt::UserRole, cod);
            it->setData(Qt::UserRole + 1, desc);
            rs.MoveNext();
        }
        if (m_lst->count() > 0)
            m_lst->setVisible(true);
        m_ultimaFalla.clear();
    } catch (const ado::Exception &ex) {
        // Searched at every key: no dialog per key, but never an empty list
        // that reads as "nothing matches".
        avisarFallaBusqueda(ex.error());
    }
}

void BusquedaCodigo::avisarFallaBusqueda(const ado::Error &e)
{
    // A search that could not run (another station holding the database, a
    // statement the database refuses) says so in the list's place; the log
    // keeps it once, not at every key while it lasts.
    const QString motivo = e.Description.trimmed().isEmpty() ? e.NativeText.trimmed() : e.Description.trimmed();
    avisarBusqueda(motivo);
    const QString linea = e.NativeText.isEmpty() || e.NativeText == motivo
        ? motivo
        : motivo + QStringLiteral(" (") + e.NativeText + QLatin1Char(')');
    if (linea == m_ultimaFalla)
        return;
    m_ultimaFalla = linea;
    const QString archivo = DB_Dll::Main().ArchivoErrores();
    AgregarLineaLog(QStringLiteral(" - Busqueda"), linea, 0,
                    archivo.isEmpty() ? platform::programFolder() + QStringLiteral("/QMERR.LOG") : archivo);
}

void BusquedaCodigo::avisarBusqueda(const QString &motivo)
{
    m_aviso->setText(QStringLiteral("No se pudo buscar: ") + motivo);
    m_aviso->show();
    m_aviso->raise();
}

QString BusquedaCodigo::codigoDeLinea(int fila) const
{
    const QListWidgetItem *it = m_lst->item(fila);
    return it ? it->data(Qt::UserRole).toString().trimmed() : QString();
}

void BusquedaCodigo::ObtieneCodigo(bool DesdeTxt)
{
    if (DesdeTxt) {
        Codigo = m_txt->text().trimmed();
    } else if (calendarioVisible()) {
        Codigo = m_txt->text().trimmed();
        m_marcoCalendario->hide();
    } else {
        Codigo = codigoDeLinea(m_lst->currentRow());
    }
    // The host takes the code and may move the focus to its box: that is no
    // move away from the control.
    m_entregando = true;
    emit CodigoSeleccionado();
    m_entregando = false;
}

void BusquedaCodigo::fijarCajaAnfitriona(QLineEdit *caja, const QString &textoAntes)
{
    m_caja = caja;
    m_textoAntes = textoAntes;
}

void BusquedaCodigo::cancelar(bool foco)
{
    if (m_caja && m_caja->text() != m_textoAntes)
        m_caja->setText(m_textoAntes);
    hide();
    if (foco && m_caja)
        m_caja->setFocus();
}

void BusquedaCodigo::alCambiarFoco(QWidget *ahora)
{
    // Only a move to another widget of the same window closes it: a message
    // box of its own (the add question) or another application does not.
    if (m_entregando || !ahora || ahora == this || isAncestorOf(ahora) || !isVisible() || ahora->window() != window())
        return;
    if (ahora == m_caja)
        hide(); // back to its own box (the host taking a code): the box keeps what it got
    else
        entregarTecleado(); // what was typed is what the host's box holds
}

void BusquedaCodigo::entregarTecleado()
{
    if (isHidden())
        return;
    // The operator left with the focus still here (a command, a click on no
    // box): the host box takes it back once the control closes, never the
    // next control in the window's order.
    const bool focoAqui = isAncestorOf(QApplication::focusWidget());
    const QPointer<QLineEdit> caja = m_caja;
    m_alSalir = true;
    devolverTecleado();
    m_alSalir = false;
    if (focoAqui && caja && caja->isVisible() && caja->isEnabled())
        caja->setFocus(Qt::OtherFocusReason);
    m_marcoCalendario->hide();
    hide();
}

void BusquedaCodigo::devolverTecleado()
{
    ClsDatosOk(m_txt, 13); // a date in order, as Enter puts it; any other text as typed
    ObtieneCodigo(true);
}

Comprobacion BusquedaCodigo::existeCodigo(const QString &codigo)
{
    return existeEnTabla(m_tabla, m_campos[0], codigo);
}

QString ConsultaZonas()
{
    return QStringLiteral("select ") + kCampoZona + QStringLiteral(" from ") + kTablaZonas
        + QStringLiteral(" group by ") + kCampoZona;
}

Comprobacion BusquedaCodigo::existeCodigoEn(const QString &tabla, const QString &codigo)
{
    if (codigo.trimmed().isEmpty() || tabla.trimmed().isEmpty() || es(tabla.trimmed(), "FECHA"))
        return {};
    const bool zona = es(tabla.trimmed(), "ZONA");
    if (!zona && sinBusqueda(tabla))
        return {};
    if (!m_conectado)
        AbrirConexion();
    // The configuration a lock left unread is read first: it says whether the table is searched at all.
    if (m_conectado && m_cfgPendiente)
        leerConfiguracion();
    if (m_conectado && m_cfgPendiente)
        return Comprobacion::sinLeer(m_conexion.Errors().Count() ? m_conexion.Errors()[0].Description : QString());
    if (DeshabilitarBCTodos)
        return {};
    if (zona) // a zone no customer has selects no sale
        return existeEnTabla(kTablaZonas, kCampoZona, codigo);
    QString real, campo;
    if (!tablaDeCodigos(tabla, &real, &campo))
        return {};
    return existeEnTabla(real, campo, codigo);
}

bool BusquedaCodigo::tablaDeCodigos(const QString &tabla, QString *tablaReal, QString *campo)
{
    // The set-up BusquedaDisponible makes for the table, read and undone: the
    // control keeps the table it is showing.
    const QString tablaAntes = m_tabla, filtroAntes = m_filtro;
    const QString camposAntes[3] = {m_campos[0], m_campos[1], m_campos[2]};
    const QVariantList valoresAntes = m_filtroValores;
    const bool vendedorPendienteAntes = m_vendedorPendiente;
    m_tabla = tabla.trimmed();
    QString nombre = tabla;
    const CamposDeTabla campos = fijarCamposDeTabla(nombre);
    const bool conFiltro = campos != CamposDeTabla::Deshabilitada && fijarFiltro(tabla);
    *tablaReal = m_tabla;
    *campo = m_campos[0];
    m_tabla = tablaAntes;
    m_filtro = filtroAntes;
    m_filtroValores = valoresAntes;
    m_vendedorPendiente = vendedorPendienteAntes;
    fijarCampos(camposAntes[2], camposAntes[0], camposAntes[1]);
    return campos == CamposDeTabla::Conocida || conFiltro;
}

Comprobacion BusquedaCodigo::existeEnTabla(const QString &tabla, const QString &c, const QString &codigoTecleado)
{
    const QString codigo = codigoTecleado.trimmed();
    if (codigo.isEmpty() || c.isEmpty() || !esNombreSql(tabla) || !esNombreSql(c))
        return {};
    if (!m_conectado)
        return Comprobacion::sinLeer(QStringLiteral("No hay conexión con la base de datos."));
    // "01*": a family and those under it
    const bool prefijo = codigo.endsWith(QLatin1Char('*'));
    const QString sql = QStringLiteral("select count(*) from ") + tabla + QStringLiteral(" where ltrim(rtrim(") + c
        + (prefijo ? QStringLiteral(")) like ?") : QStringLiteral(")) = ?"));
    QVariant valor = codigo;
    if (prefijo)
        valor = patronBuscado(codigo.chopped(1)).mid(1); // literal, "%" at the end
    for (;;) {
        try {
            ado::Recordset rs = m_conexion.Execute(sql, {valor});
            if (rs.State() != ado::adStateOpen || rs.Eof())
                return Comprobacion::sinLeer(QStringLiteral("La consulta no devolvió resultado."));
            return rs.Fields(0).Value().toLongLong() == 0 ? Comprobacion{Comprobacion::Resultado::NoExiste, {}}
                                                          : Comprobacion{};
        } catch (const ado::Exception &e) {
            // Another station's lock: the window's one busy question; a code
            // that could not be read is never taken as typed.
            if (ado::isBusy(e.error()) && DB_Dll::Main().preguntaBaseOcupada(e.error(), QStringLiteral("existeCodigo")))
                continue;
            return Comprobacion::sinLeer(e.error().Description);
        }
    }
}

void BusquedaCodigo::alCambiarTexto(const QString &texto)
{
    Buscar = texto;
    CodigoNoConfirmado = texto;
    Busqueda();
}

void BusquedaCodigo::alElegirLinea(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString desc = item->data(Qt::UserRole + 1).toString().trimmed();
    // The description goes into the box without a search; the flag is cleared
    // at once, so an unchanged text does not swallow the next search.
    m_omitirBusqueda = true;
    m_txt->setText(desc);
    m_omitirBusqueda = false;
}

void BusquedaCodigo::enterEnTexto()
{
    if (m_mas->isHidden() || m_lst->count() > 0 || m_txt->text().trimmed().length() <= 4) {
        devolverTecleado();
        return;
    }
    QString nombre = m_tabla;
    for (const char *p : {"v_ta_", "v_ma_", "ta_", "ma_"})
        nombre.remove(QLatin1String(p), Qt::CaseInsensitive);
    const int r =
        platform::MsgBox(nombre + QStringLiteral("\r\nDesea dar de alta un registro nuevo?"), vb::vbYesNo, kAviso);
    if (r == vb::vbYes)
        imgMas_Click();
    else
        devolverTecleado();
}

bool BusquedaCodigo::eventFilter(QObject *obj, QEvent *ev)
{
    if (obj == m_txt && ev->type() == QEvent::FocusIn) {
        // caret at the end; in date mode where the host's box had it
        const int largo = m_txt->text().length();
        m_txt->setCursorPosition(calendarioVisible() && m_selStartInicial <= largo ? m_selStartInicial : largo);
        return false;
    }
    if (obj == m_txt && ev->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(ev);
        switch (k->key()) {
        case Qt::Key_Down:
            if (!calendarioVisible()) {
                m_lst->setFocus();
                if (m_lst->count() > 0)
                    m_lst->setCurrentRow(0);
            }
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ClsDatosOk(m_txt, 13);
            enterEnTexto();
            return true;
        case Qt::Key_Escape: cancelar(true); return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: seguirConTab(k->key() == Qt::Key_Backtab); return true;
        default:
            if (k->matches(QKeySequence::Paste))
                return pegarFecha();
            if (!k->text().isEmpty() && k->text().at(0).isPrint()
                && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
                return ClsDatosOk(m_txt, k->text().at(0).unicode());
            break;
        }
    } else if (ev->type() == QEvent::KeyPress && obj != m_txt && obj->isWidgetType()
               && m_marcoCalendario->isAncestorOf(static_cast<QWidget *>(obj))) {
        // Tab in the calendar: as in the date's box
        const int tecla = static_cast<QKeyEvent *>(ev)->key();
        if (tecla == Qt::Key_Tab || tecla == Qt::Key_Backtab) {
            seguirConTab(tecla == Qt::Key_Backtab);
            return true;
        }
    } else if (obj == m_lst && ev->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(ev);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            ObtieneCodigo(false);
            return true;
        }
    } else if (obj == m_lst && ev->type() == QEvent::KeyRelease) {
        auto *k = static_cast<QKeyEvent *>(ev);
        if (k->key() == Qt::Key_Backspace) {
            const QString t = m_txt->text().trimmed();
            if (!t.isEmpty())
                m_txt->setText(t.left(t.length() - 1));
            return true;
        }
    }
    return QWidget::eventFilter(obj, ev);
}

void BusquedaCodigo::seguirConTab(bool atras)
{
    // Tab keeps what was typed in the host's box (a date put in order, no add
    // question), closes the control and moves on from that box, as Tab does
    // in any box.
    QPointer<QLineEdit> caja = m_caja;
    devolverTecleado();
    hide();
    if (!caja)
        return;
    caja->setFocus(Qt::TabFocusReason);
    QKeyEvent tab(QEvent::KeyPress, atras ? Qt::Key_Backtab : Qt::Key_Tab, atras ? Qt::ShiftModifier : Qt::NoModifier);
    QApplication::sendEvent(caja, &tab);
}

void BusquedaCodigo::keyPressEvent(QKeyEvent *ev)
{
    if (ev->key() == Qt::Key_Escape) {
        cancelar(true);
        return;
    }
    QWidget::keyPressEvent(ev);
}

void BusquedaCodigo::CargarCalendario()
{
    // The box takes the date it starts from (put in order, nothing but a
    // date); the caret goes where the host's box had it. While the operator
    // types, the text is already the box's own and the caret stays. The date
    // is read before anything else: cutting an earlier search's text to the
    // date's length would run a search that overwrites `Buscar`.
    const QString texto = fechaInicial(Buscar);
    m_marcoCalendario->show();
    m_lst->hide();
    {
        QSignalBlocker b(m_txt);
        platform::limitLength(m_txt, 10);
    }
    if (m_txt->text() != texto) {
        QSignalBlocker b(m_txt);
        m_txt->setText(texto);
        m_txt->setCursorPosition(qMin(m_selStartInicial, int(texto.length())));
    }
    seguirFecha();
    m_txt->setFocus();
}

void BusquedaCodigo::seguirFecha()
{
    const QDate d = QDate::fromString(m_txt->text(), QStringLiteral("dd/MM/yyyy"));
    if (d.isValid())
        m_calendario->setSelectedDate(d);
    else if (!m_calendario->property("listo").toBool())
        m_calendario->setSelectedDate(QDate::currentDate());
    m_calendario->setProperty("listo", true);
}

bool BusquedaCodigo::ClsDatosOk(QLineEdit *Textos, int KeyAscii)
{
    return TeclaFecha(Textos, KeyAscii);
}

bool TeclaFecha(QLineEdit *Textos, int KeyAscii)
{
    if (!Textos || !es(Textos->property("Tag").toString(), "FECHA"))
        return false;
    if (KeyAscii == 13) {
        // Enter: the date in order; a day that does not exist stays as typed
        // for correction
        const QString ordenada = ordenarFecha(Textos->text());
        if (ordenada != Textos->text())
            Textos->setText(ordenada);
        return false;
    }
    if (KeyAscii < 32 || KeyAscii == 0x7f)
        return false; // Backspace, Delete and the other editing keys work as in any box
    // The keys typed one after another, also from the box into its calendar's
    // box (same text, same caret): once they make a whole date, the box holds
    // that date, wherever the caret stood in a filled box.
    static struct {
        QString tecleado, texto;
        int cursor = -1;
        bool desdeVacia = false; // the keys started in an empty box (or over all of it)
    } seguidas;
    if (Textos->text() != seguidas.texto || Textos->cursorPosition() != seguidas.cursor || Textos->hasSelectedText())
        seguidas.tecleado.clear();
    if (seguidas.tecleado.isEmpty())
        seguidas.desdeVacia = Textos->text().isEmpty() || Textos->selectedText() == Textos->text();
    seguidas.tecleado += QChar(KeyAscii);
    EdicionFecha r;
    if (!editarFecha(Textos->text(), Textos->cursorPosition(), Textos->selectionStart(),
                     int(Textos->selectedText().length()), QString(QChar(KeyAscii)), &r)) {
        r.texto = Textos->text();
        r.cursor = Textos->cursorPosition();
    }
    const QString anio = seguidas.desdeVacia ? anioPrimeroTecleado(seguidas.tecleado) : QString();
    const QString entera = fechaTecleadaEntera(seguidas.tecleado);
    if (!anio.isEmpty()) {
        // a year typed first: the date goes on as year, month and day
        r.texto = anio;
        r.cursor = int(anio.size());
    } else if (!entera.isEmpty()) {
        // the date typed, unless editing in place already gave it
        if (ordenarFecha(r.texto) != entera) {
            r.texto = entera;
            r.cursor = int(entera.size());
        }
        seguidas.tecleado.clear();
    }
    if (r.texto != Textos->text())
        Textos->setText(r.texto);
    Textos->setCursorPosition(r.cursor);
    seguidas.texto = r.texto;
    seguidas.cursor = r.cursor;
    return true; // the key itself is never inserted
}

bool BusquedaCodigo::pegarFecha()
{
    if (!es(m_txt->property("Tag").toString(), "FECHA"))
        return false;
    EdicionFecha r;
    const QString pegado = QApplication::clipboard()->text().trimmed();
    if (editarFecha(m_txt->text(), m_txt->cursorPosition(), m_txt->selectionStart(),
                    int(m_txt->selectedText().length()), pegado, &r)) {
        m_txt->setText(r.texto);
        m_txt->setCursorPosition(r.cursor);
    }
    return true;
}

bool BusquedaCodigo::AltaDisponible()
{
    m_largoCodigo = 4;
    QString tarea;
    for (const Alta &a : kAltas) {
        if (es(m_tabla, a.tabla)) {
            tarea = QLatin1String(a.tarea);
            m_largoCodigo = a.largo;
            break;
        }
    }
    if (tarea.isEmpty())
        return false;
    // The rights are those of the user the host names, else of the logged-in user.
    QString usuario = platform::nz(Usuario).trimmed().isEmpty() ? ModGlobal::UsuarioLogeado : Usuario;
    if (usuario.trimmed().isEmpty() || !m_conectado)
        return false;
    ado::Recordset rs = m_conexion.Execute(
        QStringLiteral("SELECT tarea FROM ta_tareas where tarea = ? and usuario = ?"), {tarea, usuario});
    return rs.State() == ado::adStateOpen && !rs.Eof();
}

// The next number of a code of the table: one past the highest numeric code.
qint64 BusquedaCodigo::siguienteNumero(const QString &T, const QString &C)
{
    ado::Recordset rs = m_conexion.Execute(QStringLiteral("SELECT MAX(") + C + QStringLiteral(") as ") + C
                                           + QStringLiteral(" FROM ") + T + QStringLiteral(" where (left(") + C
                                           + QStringLiteral(",1) = ' ' or left(") + C + QStringLiteral(",1) = '9') "));
    qint64 numero = 1;
    if (rs.State() == ado::adStateOpen && !rs.Eof() && !rs.Fields(C).isNull()) {
        const QString v = FieldVal(rs.Fields(C).Value()).trimmed();
        int i = 0;
        while (i < v.size() && v[i].isDigit())
            ++i;
        numero = v.left(i).toLongLong() + 1;
    }
    return numero;
}

// The statement that adds the row (its values after the code and the description).
QString BusquedaCodigo::sentenciaAlta(const QString &T, const QString &C, const QString &D, QVariantList *valores) const
{
    QString insercion;
    if (es(T, "V_TA_Cpra_Vta")) {
        insercion = QStringLiteral("INSERT INTO ") + T + QLatin1Char('(') + C + QLatin1Char(',') + D
            + QStringLiteral(",CantidadDias,HabilitadoPara,DtoMaximo,FechaHora_Grabacion) VALUES (?,?,1,'VC',100,?)");
        *valores << QDate::currentDate().toString(Qt::ISODate);
    } else if (es(T, "V_MA_MANTENIMIENTOS")) {
        insercion = QStringLiteral("INSERT INTO ") + T + QLatin1Char('(') + C + QLatin1Char(',') + D
            + QStringLiteral(", CUENTA) VALUES (?,?,?)");
        *valores << Cuenta.trimmed();
    } else {
        insercion = QStringLiteral("INSERT INTO ") + T + QLatin1Char('(') + C + QLatin1Char(',') + D
            + QStringLiteral(") VALUES (?,?)");
    }
    return insercion;
}

// A new sales or purchase reason gets the input rows of each VAT condition,
// copied from the first reason's.
void BusquedaCodigo::copiarInputMotivo(const QString &T, const QString &codigo)
{
    const bool ventas = es(T, "V_TA_MotivoVta");
    if (ventas || es(T, "V_TA_MotivoCpra")) {
        const QString tablaInput = ventas ? QStringLiteral("V_TA_Input_Ventas") : QStringLiteral("V_TA_Input_Compras");
        const QString clave = ventas ? QStringLiteral("IdMotivoVta") : QStringLiteral("IdMotivoCpra");
        ado::Recordset plantilla = m_conexion.Execute(QStringLiteral("SELECT top 1 * FROM ") + tablaInput
                                                      + QStringLiteral(" order by ") + clave + QStringLiteral(" asc"));
        if (plantilla.State() == ado::adStateOpen && !plantilla.Eof()) {
            QStringList columnas{clave, QStringLiteral("CondIva")};
            for (const char *c : kColumnasInput)
                columnas << QLatin1String(c);
            if (ventas)
                for (const char *c : kFinVentas)
                    columnas << QLatin1String(c);
            else
                for (const char *c : kFinCompras)
                    columnas << QLatin1String(c);
            QStringList marcas;
            for (int i = 0; i < columnas.size(); ++i)
                marcas << QStringLiteral("?");
            const QString sql = QStringLiteral("INSERT INTO ") + tablaInput + QStringLiteral(" ([")
                + columnas.join(QStringLiteral("],[")) + QStringLiteral("]) VALUES (") + marcas.join(QLatin1Char(','))
                + QLatin1Char(')');
            for (int iva = 1; iva <= 8; ++iva) {
                QVariantList v{codigo, QString::number(iva).rightJustified(4, QLatin1Char(' '))};
                for (int i = 2; i < columnas.size(); ++i)
                    v << FieldVal(plantilla.Fields(columnas[i]).Value());
                m_conexion.Execute(sql, v);
            }
        }
    }
}

bool BusquedaCodigo::altaDirecta(const QString &descripcion, QString *codigoNuevo, QString *error, ado::Error *falla)
{
    const QString T = m_tabla, C = m_campos[0], D = m_campos[2];
    QString insercion;
    // The description as it is stored (commas and apostrophes left out): the
    // duplicate check looks for that form.
    const QString desc =
        platform::removeChars(platform::fitWidth(descripcion, 50), QLatin1Char(','), QLatin1Char('\''));
    bool abierta = false;
    // Every way out ends the transaction: nothing of a refused or failed add stays, nor its lock.
    auto deshacer = [&] {
        if (!abierta)
            return;
        abierta = false;
        try {
            m_conexion.RollbackTrans();
        } catch (const ado::Exception &) {
            // the add is reported as failed; a failed rollback has nothing left to undo
        }
    };
    try {
        m_conexion.BeginTrans();
        abierta = true;
        ado::Recordset rs =
            m_conexion.Execute(QStringLiteral("SELECT ") + D + QStringLiteral(" FROM ") + T
                                   + QStringLiteral(" where ltrim(rtrim(") + D + QStringLiteral(")) = ? "),
                               {desc.trimmed()});
        if (rs.State() == ado::adStateOpen && !rs.Eof()) {
            deshacer();
            *error = QStringLiteral("El detalle ingresado ya existe, seleccionelo de la lista");
            return false;
        }
        const qint64 numero = siguienteNumero(T, C);
        const QString codigo = QString::number(numero).rightJustified(m_largoCodigo, QLatin1Char(' '));
        QVariantList valores{codigo, desc};
        insercion = sentenciaAlta(T, C, D, &valores);
        if (codigo.length() > m_largoCodigo) {
            // past the code's width: refused instead of writing a longer code
            deshacer();
            *error = kErrorAlta + QStringLiteral("\r\n") + T;
            return false;
        }
        long afectadas = 0;
        m_conexion.Execute(insercion, valores, &afectadas);
        if (afectadas <= 0) {
            // a view that takes inserts through a trigger may report no rows: read the row back
            ado::Recordset escrito = m_conexion.Execute(QStringLiteral("SELECT ") + C + QStringLiteral(" FROM ") + T
                                                            + QStringLiteral(" where ") + C + QStringLiteral(" = ?"),
                                                        {codigo});
            if (escrito.State() == ado::adStateOpen && !escrito.Eof())
                afectadas = 1;
        }
        if (afectadas <= 0) {
            deshacer();
            *error = kErrorAlta + QStringLiteral("\r\n") + T + QStringLiteral("\r\n") + insercion;
            return false;
        }
        copiarInputMotivo(T, codigo);
        m_conexion.CommitTrans();
        abierta = false;
        *codigoNuevo = codigo;
        return true;
    } catch (const ado::Exception &e) {
        deshacer();
        *falla = e.error();
        *error = kErrorAlta + QStringLiteral("\r\n") + T + insercion;
        return false;
    }
}

void BusquedaCodigo::imgMas_Click()
{
    const QString typed = m_txt->text().trimmed();
    if (typed.isEmpty() || m_tabla.trimmed().isEmpty() || !m_conectado)
        return;
    if (!esNombreSql(m_tabla) || !esNombreSql(m_campos[0]) || !esNombreSql(m_campos[2]))
        return;
    // The add is the window's task: another station's lock costs it one short
    // wait and the busy question; Reintentar runs the step again, Cancelar
    // leaves nothing written and shows nothing more.
    const DB_Dll::TareaDeVentana tarea(DB_Dll::Main());
    // The rights are checked again at the moment of writing; a check that
    // could not be read is asked about, never taken as "no right".
    bool permitido = false;
    for (;;) {
        try {
            permitido = AltaDisponible();
            break;
        } catch (const ado::Exception &e) {
            if (!reintentarTrasFalla(e, QStringLiteral("imgMas_Click")))
                return;
        }
    }
    if (!permitido)
        return;
    QString codigo, error;
    for (;;) {
        ado::Error falla;
        if (altaDirecta(typed, &codigo, &error, &falla))
            break;
        if (ado::isBusy(falla)) {
            if (DB_Dll::Main().preguntaBaseOcupada(falla, QStringLiteral("imgMas_Click")))
                continue;
            return;
        }
        platform::MsgBox(error, vb::vbOKOnly);
        return;
    }
    m_txt->setText(codigo);
    ObtieneCodigo(true);
}

void MostrarBusquedaCodigo(BusquedaCodigo *Buscador, QWidget *CajaTexto, int KeyCode, const QString &Modo)
{
    if (!Buscador || !CajaTexto)
        return;
    const ReintentoBusqueda::Espera espera(Buscador->m_reintento); // one short wait for the key
    const QString tag = CajaTexto->property("Tag").toString();
    if (sinBusqueda(tag))
        return;
    QString tabla = es(tag, "Vt_TA_Cpte") ? QStringLiteral("V_TA_Cpte") : tag;
    const bool teclaValida = KeyCode == 8 || KeyCode == 32 || KeyCode == 46 || (KeyCode >= 48 && KeyCode <= 57)
        || (KeyCode >= 65 && KeyCode <= 90) || (KeyCode >= 96 && KeyCode <= 122);
    auto *caja = qobject_cast<QLineEdit *>(CajaTexto);
    const QString texto = caja ? caja->text() : CajaTexto->property("text").toString();
    if (!teclaValida)
        return;
    // A box emptied with Backspace or Delete (select all, then Delete) opens no search.
    if ((KeyCode == 8 || KeyCode == 46) && texto.isEmpty())
        return;
    QString temporal = tabla;
    if (caja)
        Buscador->setSelStartInicial(caja->cursorPosition()); // the calendar's box starts with the host's caret
    if (!Buscador->BusquedaDisponible(temporal))
        return;
    if (caja && !Buscador->calendarioVisible()
        && platform::lengthLimit(caja) > platform::lengthLimit(Buscador->TxtBusqueda())) {
        // What is typed goes back to the host's box: a box that holds more (a
        // list of codes) is not cut to the search's own length.
        QSignalBlocker b(Buscador->TxtBusqueda());
        platform::limitLength(Buscador->TxtBusqueda(), platform::lengthLimit(caja));
    }
    if (KeyCode != 116 && Buscador->isVisible()) {
        Buscador->Buscar = texto;
        Buscador->Busqueda();
        return;
    }
    // Position: the box's place carried into its window's coordinates (mode
    // "0"), or the box's own place (mode "1"); 20 twips higher.
    QPoint pos(0, 0);
    if (Modo == QLatin1String("0") && Buscador->parentWidget())
        pos = CajaTexto->mapTo(CajaTexto->window(), QPoint(0, 0))
            - Buscador->parentWidget()->mapTo(CajaTexto->window(), QPoint(0, 0));
    else if (Modo == QLatin1String("1"))
        pos = CajaTexto->pos();
    if (Modo == QLatin1String("0") || Modo == QLatin1String("1"))
        pos.ry() -= 20 / kTwips;
    if (caja) {
        // a date put in order by the control (typed or pasted without its
        // slashes) is continued at its end
        const bool ordenada = Buscador->calendarioVisible() && fechaInicial(texto) != texto;
        Buscador->setSelStartInicial(ordenada ? int(fechaInicial(texto).length()) : caja->cursorPosition());
        Buscador->fijarCajaAnfitriona(caja, Buscador->CodigoAnt);
    }
    if (!Buscador->calendarioVisible() && Buscador->TxtBusqueda()->text() != texto) {
        // the box's own text, never the one of an earlier search (the search follows below)
        QSignalBlocker b(Buscador->TxtBusqueda());
        Buscador->TxtBusqueda()->setText(texto);
    }
    Buscador->move(pos);
    const int ancho =
        CajaTexto->width() * kTwips > 3900 ? CajaTexto->width() : (es(tag, "FECHA") ? 2295 : 3900) / kTwips;
    Buscador->CodigoAnt = texto;
    Buscador->CodigoNoConfirmado = texto;
    Buscador->resize(ancho, CajaTexto->height() * 10);
    Buscador->setVisible(true);
    Buscador->raise();
    Buscador->setFocus();
    Buscador->TxtBusqueda()->setFocus();
    if (Buscador->Tabla().isEmpty())
        Buscador->setTabla(tag.contains(QLatin1String("FIS_"), Qt::CaseInsensitive) ? tag.mid(4) : tag);
    Buscador->Buscar = Buscador->TxtBusqueda()->text(); // what the box shows is what is searched
    Buscador->Busqueda();
    if (tag.toUpper() != QLatin1String("FECHA") && caja)
        caja->setText(Buscador->CodigoAnt);
    Buscador->setVisible(true);
}

} // namespace lookup
