#include "Rp_Corvix.h"

#include "ConfigFormulario.h"
#include "Configuracion.h"
#include "DB_Dll.h"
#include "DateText.h"
#include "DialogoConsulta.h"
#include "Dll_Display.h"
#include "Estilo.h"
#include "FormState.h"
#include "FrmEsperaRpts.h"
#include "GruposDepositos.h"
#include "Inicio.h"
#include "KeyFilter.h"
#include "LineEditLimit.h"
#include "ModErrores.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "NivelesFamilia.h"
#include "ProgramFolder.h"
#include "PropertyStore.h"
#include "ReportControl.h"
#include "RevisionBase.h"
#include "RegistroPendiente.h"
#include "ServiciosRanking.h"
#include "TBarRep.h"
#include "TextUtil.h"
#include "TextoParametros.h"
#include "Utility.h"
#include "UtilidadesDatos.h"

#include "BusquedaCodigo.h"
#include "FechaTecleada.h"
#include "QConsulta.h"

#include <QApplication>
#include <stdexcept>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <deque>
#include <type_traits>

using namespace ranking;

namespace {

Rp_Corvix::FabricaControl &fabricaControl()
{
    static Rp_Corvix::FabricaControl f;
    return f;
}
Rp_Corvix::EnvioReporte &envioReporte()
{
    static Rp_Corvix::EnvioReporte e;
    return e;
}
Rp_Corvix::GrillaArticulos &grillaArticulos()
{
    static Rp_Corvix::GrillaArticulos g;
    return g;
}
bool g_busquedaAlEscribir = true;

std::function<void()> &finPrograma()
{
    static std::function<void()> f;
    return f;
}

const QString kAviso = QStringLiteral("Aviso al Operador");

struct DisenoCaja {
    const char *dataField;
    const char *tag;
    int maxLength;
};
// The 24 filter and option boxes, in index order.
const DisenoCaja kCajas[24] = {
    {"ARTICULO_DESDE", "V_MA_ARTICULOS", 10000},
    {"ARTICULO_Hasta", "V_MA_ARTICULOS", 25},
    {"FECHA_DESDE", "FECHA", 10},
    {"FECHA_Hasta", "FECHA", 10},
    {"RUBRO_DESDE", "V_TA_RUBROS", 4},
    {"RUBRO_Hasta", "V_TA_RUBROS", 4},
    {"CLIENTE_DESDE", "VT_CLIENTES", 0},
    {"PROVEEDOR_DESDE", "VT_PROVEEDORES", 0},
    {"FLIA_DESDE", "V_TA_FAMILIAS", 0},
    {"FLIA_HASTA", "V_TA_FAMILIAS", 15},
    {"VDOR_DESDE", "V_TA_VENDEDORES", 0},
    {"CpraVta_DESDE", "V_TA_Cpra_Vta", 4},
    {"CpraVta_HASTA", "V_TA_Cpra_Vta", 4},
    {"PCIA_DESDE", "ta_estados", 4},
    {"PCIA_HASTA", "ta_estados", 4},
    {"ZONA_DESDE", "ZONA", 10000},
    {"ZONA_HASTA", "ZONA", 15},
    {"MARCA_DESDE", "V_TA_TipoArticulo", 4},
    {"CATEGORIA_DESDE", "V_TA_CATEGORIA", 250},
    {"UnidadEquiv", "V_TA_UNIDAD", 4},
    {"NivelFamilia", "", 15},
    {"Titulo", "", 300},
    {"TOP", "", 10},
    {"NivelDeFamilia", "", 15},
};

const char *kTituloNivel =
    "Ingrese aqui el nivel de agrupamiento de familias. Esto depende de la configuracion de los digitos de cada nivel.";

const char *kCaptionsLbl[20] = {"Articulo", "Hasta",      "Hasta",   "Fecha", "Marca:",    "Categoria", "Hasta",
                                "Rubro",    "Proveedor",  "Familia", "Hasta", "Cliente/s", "Vendedor",  "",
                                "Hasta",    "Cond. Vta.", "Hasta",   "Pcia.", "Hasta",     "Zona"};

QString nombreArray(const char *nombre, int i)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(nombre)).arg(i);
}

QCheckBox *nuevoCheck(QWidget *padre, const char *nombre, const QString &caption)
{
    auto *c = new QCheckBox(caption, padre);
    c->setObjectName(QLatin1String(nombre));
    return c;
}

QColor colorVB(qint32 c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

} // namespace

// Keys that come while the window opens a search wait and then go, in their
// order, where the focus is: opening the first search may let queued events
// through (its connection opens then), and a key delivered in the middle
// would land before the ones typed earlier.
class Rp_Corvix::RetenTeclas : public QObject {
public:
    explicit RetenTeclas(QWidget *ventana) : m_ventana(ventana) {}
    void empezar()
    {
        if (m_nivel++ == 0)
            qApp->installEventFilter(this);
    }
    void terminar()
    {
        if (m_nivel == 1)
            soltar();
        if (--m_nivel == 0)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        // a key sent on by the window's own handling while the held ones go passes
        if (event == m_reenviada || (m_soltando && !event->spontaneous()))
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || w->window() != m_ventana)
            return false;
        m_cola.emplace_back(static_cast<QKeyEvent *>(event)->clone());
        return true;
    }

private:
    void soltar()
    {
        m_soltando = true;
        while (!m_cola.empty()) {
            std::unique_ptr<QKeyEvent> ev = std::move(m_cola.front());
            m_cola.pop_front();
            QWidget *destino = QApplication::focusWidget();
            if (!destino)
                destino = m_ventana;
            m_reenviada = ev.get();
            QApplication::sendEvent(destino, ev.get());
            m_reenviada = nullptr;
        }
        m_soltando = false;
    }

    QWidget *m_ventana;
    int m_nivel = 0;
    bool m_soltando = false;
    QEvent *m_reenviada = nullptr;
    std::deque<std::unique_ptr<QKeyEvent>> m_cola;
};

Rp_Corvix::FabricaControl &Rp_Corvix::fabricaControlActual()
{
    return fabricaControl();
}

Rp_Corvix::EnvioReporte &Rp_Corvix::envioActual()
{
    return envioReporte();
}

void Rp_Corvix::setFabricaControl(FabricaControl fabrica)
{
    fabricaControl() = std::move(fabrica);
}
void Rp_Corvix::setEnvioReporte(EnvioReporte envio)
{
    envioReporte() = std::move(envio);
}
void Rp_Corvix::setGrillaArticulos(GrillaArticulos grilla)
{
    grillaArticulos() = std::move(grilla);
}
void Rp_Corvix::setBusquedaAlEscribir(bool activa)
{
    g_busquedaAlEscribir = activa;
}

void Rp_Corvix::setFinPrograma(std::function<void()> fin)
{
    finPrograma() = std::move(fin);
}

Rp_Corvix::Rp_Corvix(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Rp_Corvix"));
    setWindowTitle(QStringLiteral("Ranking de Ventas"));
    m_formulasCampos = ranking::FormulasCampos();
    m_retenTeclas = std::make_unique<RetenTeclas>(this);
    construir();
    conectar();
    // Opens at the size its controls ask for, within the screen it is on,
    // frame and task bar included; on a smaller screen (1024 x 768) the
    // controls scroll under the toolbar.
    const QRect libre = screen() ? screen()->availableGeometry() : QRect(0, 0, 1366, 768);
    const QSize cuerpo = m_area->widget()->sizeHint().expandedTo(m_area->widget()->minimumSizeHint());
    const int barra = qMax(TBarRep1->sizeHint().height(), TBarRep1->minimumHeight());
    const QSize deseado(qMax(cuerpo.width() + 8, 1240), cuerpo.height() + barra + layout()->spacing() + 12);
    resize(qMin(deseado.width(), libre.width() - 16), qMin(deseado.height(), libre.height() - 40));
}

Rp_Corvix::~Rp_Corvix()
{
    cerrarEspera();
}

// ---------------------------------------------------------------- layout

namespace {

// The report commands from the keyboard.
const struct {
    const char *clave;
    Qt::Key tecla;
    const char *ayuda;
} kAtajosDeInforme[] = {
    {"PANTALLA", Qt::Key_F7, "Enviar a pantalla"},
    {"IMPRESORA", Qt::Key_F8, "Imprimir"},
    {"COMPARTIR", Qt::Key_F9, "Mensaje"},
};

bool esAtajoDeInforme(int tecla)
{
    for (const auto &a : kAtajosDeInforme)
        if (a.tecla == tecla)
            return true;
    return false;
}

} // namespace

// The report commands from the keyboard: each key, shown in its item's tooltip.
void Rp_Corvix::atajosDeInforme()
{
    for (const auto &a : kAtajosDeInforme) {
        const QString clave = QLatin1String(a.clave);
        const QKeySequence tecla(a.tecla);
        TBarRep1->SetItemToolTip(clave,
                                 QString::fromUtf8(a.ayuda) + QStringLiteral(" (")
                                     + tecla.toString(QKeySequence::NativeText) + QLatin1Char(')'));
        auto *atajo = new QShortcut(tecla, this);
        atajo->setObjectName(QStringLiteral("atajo") + clave);
        connect(atajo, &QShortcut::activated, this, [this, clave] {
            // as a click on the item: only while it is shown and enabled
            if (TBarRep1->ItemDisponible(clave))
                TBarRep1_click(clave == QLatin1String("COMPARTIR") ? QStringLiteral("MENSAJE") : clave);
        });
    }
}

void Rp_Corvix::construir()
{
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);
    TBarRep1 = new TBarRep(this, false);
    TBarRep1->setObjectName(QStringLiteral("TBarRep1"));
    TBarRep1->UserControl_ReadProperties(toolbar::almacenTBarRep1Ranking());
    TBarRep1->setMinimumHeight(56);
    // A click on the bar leaves the focus in the box the operator was in.
    TBarRep1->setFocusPolicy(Qt::NoFocus);
    raiz->addWidget(TBarRep1);
    atajosDeInforme();

    // Three columns, so the window fits a 1366 x 768 screen: the filters;
    // the tabs with the title and the presentation boxes; the value columns,
    // business units and templates.
    // On a screen narrower or lower than they need, the columns scroll; the
    // toolbar stays in view.
    auto *contenido = new QWidget;
    auto *cuerpo = new QHBoxLayout(contenido);
    cuerpo->setContentsMargins(0, 0, 0, 0);
    cuerpo->addWidget(construirFiltros(), 3);
    auto *centro = new QVBoxLayout;
    centro->addWidget(construirPestanas());
    QWidget *opciones = construirOpciones();
    centro->addWidget(opciones);
    centro->addStretch();
    cuerpo->addLayout(centro, 4);
    cuerpo->addWidget(m_columnaDerecha, 3);
    m_area = new QScrollArea(this);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    m_area->setWidget(contenido);
    m_area->viewport()->setBackgroundRole(QPalette::Window);
    contenido->setBackgroundRole(QPalette::Window);
    m_area->setFocusPolicy(Qt::NoFocus);
    raiz->addWidget(m_area, 1);

    auto *busqueda = new lookup::BusquedaCodigo(this);
    connect(busqueda, &lookup::BusquedaCodigo::CodigoSeleccionado, this,
            [this] { BusquedaCodigo1_CodigoSeleccionado(); });
    BusquedaCodigo1 = busqueda;
    BusquedaCodigo1->setObjectName(QStringLiteral("BusquedaCodigo1"));
    BusquedaCodigo1->installEventFilter(this);
    BusquedaCodigo1->hide();
}

QWidget *Rp_Corvix::construirFiltros()
{
    FrmParam = new QGroupBox(QStringLiteral("Filtros"), this);
    FrmParam->setObjectName(QStringLiteral("FrmParam"));
    for (int i = 0; i < 24; ++i) {
        auto *t = new QLineEdit(this);
        t->setObjectName(nombreArray("txtfields", i));
        t->setProperty("DataField", QString::fromLatin1(kCajas[i].dataField));
        t->setProperty("Tag", QString::fromLatin1(kCajas[i].tag));
        if (kCajas[i].maxLength > 0)
            platform::limitLength(t, kCajas[i].maxLength); // in whole characters
        if (i < 19)
            t->setMinimumWidth(96);
        t->installEventFilter(this);
        txtfields.append(t);
    }
    txtfields[20]->setToolTip(QString::fromLatin1(kTituloNivel));
    txtfields[23]->setToolTip(QString::fromLatin1(kTituloNivel));
    for (int i = 0; i < 20; ++i) {
        auto *l = new QLabel(QString::fromUtf8(kCaptionsLbl[i]), this);
        l->setObjectName(nombreArray("lblTitulos", i));
        if (i == 13)
            l->hide();
        lblTitulos.append(l);
    }
    auto boton = [this](const char *nombre) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(nombre));
        b->setText(QStringLiteral("..."));
        return b;
    };
    cmdSelArt = boton("cmdSelArt");
    cmdSelFam = boton("cmdSelFam");
    cmdSelZona = boton("cmdSelZona");

    auto *g = new QGridLayout(FrmParam);
    int fila = 0;
    auto par = [&](int lblDesde, int cajaDesde, int lblHasta, int cajaHasta, QToolButton *b) {
        g->addWidget(lblTitulos[lblDesde], fila, 0);
        g->addWidget(txtfields[cajaDesde], fila, 1);
        if (lblHasta >= 0) {
            g->addWidget(lblTitulos[lblHasta], fila, 2);
            g->addWidget(txtfields[cajaHasta], fila, 3);
        }
        if (b)
            g->addWidget(b, fila, 4);
        ++fila;
    };
    par(0, 0, 1, 1, cmdSelArt);
    par(3, 2, 2, 3, nullptr);
    par(7, 4, 6, 5, nullptr);
    par(11, 6, -1, -1, nullptr);
    par(8, 7, -1, -1, nullptr);
    par(9, 8, 10, 9, cmdSelFam);
    par(12, 10, -1, -1, nullptr);
    par(15, 11, 14, 12, nullptr);
    // No report reads the sale condition (the statistics do not carry it):
    // its boxes take nothing.
    for (QWidget *w : {static_cast<QWidget *>(txtfields[11]), static_cast<QWidget *>(txtfields[12]),
                       static_cast<QWidget *>(lblTitulos[15]), static_cast<QWidget *>(lblTitulos[14])})
        w->setEnabled(false);
    par(17, 13, 18, 14, nullptr);
    par(19, 15, 16, 16, cmdSelZona);
    par(4, 17, -1, -1, nullptr);
    par(5, 18, -1, -1, nullptr);
    Label3 = new QLabel(
        QStringLiteral("Para mayor velocidad y optimización de recursos, aplique por lo menos 2 filtros."), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    g->addWidget(Label3, fila++, 0, 1, 5);
    g->setRowStretch(fila, 1);
    return FrmParam;
}

void Rp_Corvix::crearOpcionesPestanas()
{
    grupoOpciones = new QButtonGroup(this);
    grupoOpciones->setExclusive(true);
    for (int i = 0; i < kCantidadOpciones; ++i) {
        auto *o = new QRadioButton(OptTipoRepCaption(i), this);
        o->setObjectName(nombreArray("OptTipoRep", i));
        o->setProperty("Tag", OptTipoRepTag(i));
        grupoOpciones->addButton(o, i);
        OptTipoRep.append(o);
    }
    OptTipoRep[4]->setToolTip(QStringLiteral("Analisis de rentabilidad Resumido"));
    OptTipoRep[8]->setToolTip(QStringLiteral("Corvexo"));
    chkFamilias = nuevoCheck(this, "chkFamilias", QStringLiteral("Agrupar por Familia"));
    chkDetalleMensual = nuevoCheck(this, "chkDetalleMensual", QStringLiteral("&Resumen Mensual"));
    chkRMensual = nuevoCheck(this, "chkRMensual", QStringLiteral("&Resumen Diario"));
    ChkMuestraImportes = nuevoCheck(this, "ChkMuestraImportes", QStringLiteral("Importes"));
    CHKMuestraCantidades = nuevoCheck(this, "CHKMuestraCantidades", QStringLiteral("Cantidades"));
    chkMuestraUtlPorc = nuevoCheck(this, "chkMuestraUtlPorc", QStringLiteral("Utilidad %"));
    chkMuestraUtlPesos = nuevoCheck(this, "chkMuestraUtlPesos", QStringLiteral("Utilidad $"));
    // A summary shows quantities and amounts until the operator says otherwise.
    ChkMuestraImportes->setChecked(true);
    CHKMuestraCantidades->setChecked(true);
}

QWidget *Rp_Corvix::construirPestanaVentas()
{
    auto *p0 = new QWidget;
    auto *g0 = new QGridLayout(p0);
    const int columnaIzq[] = {0, 1, 2, 3, 5, 6, 7};
    int f = 0;
    for (int i : columnaIzq)
        g0->addWidget(OptTipoRep[i], f++, 0);
    // The family level box sits beside its option, with its label.
    lblNivelFamilia = new QLabel(QStringLiteral("de agrupamiento"), this);
    lblNivelFamilia->setObjectName(QStringLiteral("lblNivelFamilia"));
    lblNivelFamilia->setBuddy(txtfields[23]);
    lblNivelFamilia->setToolTip(QString::fromLatin1(kTituloNivel));
    txtfields[23]->setFixedWidth(txtfields[23]->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
    txtfields[20]->hide();
    auto *filaNivel = new QHBoxLayout;
    filaNivel->setSpacing(4);
    filaNivel->addWidget(OptTipoRep[9]);
    filaNivel->addWidget(txtfields[23]);
    filaNivel->addWidget(lblNivelFamilia);
    filaNivel->addStretch();
    g0->addLayout(filaNivel, f++, 0);
    const int columnaDer[] = {10, 12, 13, 11};
    int fd = 0;
    for (int i : columnaDer)
        g0->addWidget(OptTipoRep[i], fd++, 1);
    LstCampos = new QListWidget(this);
    LstCampos->setObjectName(QStringLiteral("LstCampos"));
    LstCampos->setMaximumHeight(96);
    txtotro = new QLineEdit(this);
    txtotro->setObjectName(QStringLiteral("txtotro"));
    g0->addWidget(LstCampos, fd, 1, 4, 1);
    g0->addWidget(txtotro, fd + 4, 1);
    f = std::max(f, fd + 5);
    g0->addWidget(chkFamilias, f, 0);
    g0->addWidget(chkDetalleMensual, f + 1, 0);
    g0->addWidget(chkRMensual, f + 2, 0);
    FrmCantidad = new QGroupBox(this);
    FrmCantidad->setObjectName(QStringLiteral("FrmCantidad"));
    auto *gc = new QGridLayout(FrmCantidad);
    gc->addWidget(ChkMuestraImportes, 0, 0);
    gc->addWidget(CHKMuestraCantidades, 0, 1);
    gc->addWidget(chkMuestraUtlPorc, 1, 0);
    gc->addWidget(chkMuestraUtlPesos, 1, 1);
    frmUD = new QGroupBox(this);
    frmUD->setObjectName(QStringLiteral("frmUD"));
    auto *gu = new QHBoxLayout(frmUD);
    LblUnidad = new QLabel(QStringLiteral("Expresado en la unidad de  Medida"), this);
    LblUnidad->setObjectName(QStringLiteral("LblUnidad"));
    gu->addWidget(LblUnidad);
    gu->addWidget(txtfields[19]);
    gc->addWidget(frmUD, 2, 0, 1, 2);
    g0->addWidget(FrmCantidad, f, 1, 3, 1);
    // The quantity and unit frames keep their place while hidden: ticking a
    // summary shows them without moving or growing anything.
    for (QWidget *marco : {static_cast<QWidget *>(FrmCantidad), static_cast<QWidget *>(frmUD)}) {
        QSizePolicy sp = marco->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        marco->setSizePolicy(sp);
    }
    FrmCantidad->hide();
    frmUD->hide();
    return p0;
}

QWidget *Rp_Corvix::construirPestanaRanking()
{
    auto *p2 = new QWidget;
    auto *g2 = new QGridLayout(p2);
    g2->addWidget(OptTipoRep[8], 0, 0);
    Frame12 = new QGroupBox(QStringLiteral(" Ranking por: "), this);
    Frame12->setObjectName(QStringLiteral("Frame12"));
    auto *gr = new QVBoxLayout(Frame12);
    const char *rk[] = {"Cantidad", "Costos", "Ventas", "Utilidad", "% Utilidad"};
    auto *grupoRanking = new QButtonGroup(this);
    for (int i = 0; i < kCantidadRanking; ++i) {
        auto *o = new QRadioButton(QString::fromUtf8(rk[i]), this);
        o->setObjectName(nombreArray("optTipoRanking", i));
        o->setProperty("Tag", optTipoRankingTag(i));
        grupoRanking->addButton(o, i);
        gr->addWidget(o);
        optTipoRanking.append(o);
    }
    optTipoRanking[0]->setChecked(true);
    g2->addWidget(Frame12, 1, 0);
    Label1 = new QLabel(QStringLiteral("TOP:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    auto *ft = new QHBoxLayout;
    ft->addWidget(Label1);
    ft->addWidget(txtfields[22]);
    g2->addLayout(ft, 2, 0);
    g2->setRowStretch(3, 1);
    return p2;
}

QWidget *Rp_Corvix::construirPestanas()
{
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    crearOpcionesPestanas();

    // Tab 0: the sales groupings.
    SSTab1->addTab(construirPestanaVentas(), QStringLiteral("Estadística de Ventas"));

    // Tab 1: profitability.
    auto *p1 = new QWidget;
    auto *g1 = new QVBoxLayout(p1);
    g1->addWidget(OptTipoRep[4]);
    g1->addStretch();
    SSTab1->addTab(p1, QStringLiteral("Análisis de Rentabilidad"));

    // Tab 2: the consumption ranking.
    SSTab1->addTab(construirPestanaRanking(), QStringLiteral("Corvexo"));
    OptTipoRep[0]->setChecked(true);
    return SSTab1;
}

QWidget *Rp_Corvix::construirOpciones()
{
    auto *panel = new QWidget(this);
    auto *g = new QGridLayout(panel);
    g->setContentsMargins(0, 0, 0, 0);
    Label2 = new QLabel(QStringLiteral("Titulo del Reporte:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    g->addWidget(Label2, 0, 0);
    g->addWidget(txtfields[21], 0, 1, 1, 3);

    chkResumido = nuevoCheck(this, "chkResumido", QStringLiteral("&Resumido"));
    chkDescendente = nuevoCheck(this, "chkDescendente", QStringLiteral("&Orden Ascendente"));
    chkDescendente->setProperty("Tag", QString());
    ChkMonedaOrigen = nuevoCheck(this, "ChkMonedaOrigen", QStringLiteral("&En Moneda origen"));
    ChkIncluyeGrafico = nuevoCheck(this, "ChkIncluyeGrafico", QStringLiteral("&Incluye Gráfico"));
    ChkUnidadNegocio = nuevoCheck(this, "ChkUnidadNegocio", QStringLiteral("Agrupar por U.Negocio"));
    ChkComparativo = nuevoCheck(this, "ChkComparativo", QStringLiteral("Comparativo con Mes y Año Anterior"));
    chkGTorta = nuevoCheck(this, "chkGTorta", QStringLiteral("Gráfico de Torta"));
    chkGBarras = nuevoCheck(this, "chkGBarras", QStringLiteral("Gráfico de Barras"));
    chkGLineas = nuevoCheck(this, "chkGLineas", QStringLiteral("Gráfico de Líneas"));
    QCheckBox *columna1[] = {chkResumido, chkDescendente, ChkMonedaOrigen, ChkIncluyeGrafico, ChkUnidadNegocio};
    QCheckBox *columna2[] = {ChkComparativo, chkGTorta, chkGBarras, chkGLineas};
    for (int i = 0; i < 5; ++i)
        g->addWidget(columna1[i], 1 + i, 0, 1, 2);
    for (int i = 0; i < 4; ++i)
        g->addWidget(columna2[i], 1 + i, 2, 1, 2);

    // The right column: value columns, business units, templates.
    m_columnaDerecha = new QWidget(this);
    auto *d = new QGridLayout(m_columnaDerecha);
    d->setContentsMargins(0, 0, 0, 0);

    auto combo = [this](const char *nombre) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(nombre));
        c->installEventFilter(this);
        return c;
    };
    CboCol1 = combo("CboCol1");
    cboCol2 = combo("cboCol2");
    cboLista2 = combo("cboLista2");
    d->addWidget(new QLabel(QStringLiteral("Columna 1:"), this), 0, 0);
    d->addWidget(CboCol1, 0, 1, 1, 2);
    d->addWidget(new QLabel(QStringLiteral("Columna 2:"), this), 1, 0);
    d->addWidget(cboCol2, 1, 1, 1, 2);
    d->addWidget(cboLista2, 2, 1, 1, 2);

    LstUNeg = new QListWidget(this);
    LstUNeg->setObjectName(QStringLiteral("LstUNeg"));
    LstUNeg->setSelectionMode(QAbstractItemView::MultiSelection);
    LstUNeg->setMinimumHeight(60);
    cmdTodo = new QToolButton(this);
    cmdTodo->setObjectName(QStringLiteral("cmdTodo"));
    cmdTodo->setText(QStringLiteral("+ Marcar"));
    cmdTodo->setToolTip(QStringLiteral("Seleccionar Todo"));
    cmdNada = new QToolButton(this);
    cmdNada->setObjectName(QStringLiteral("cmdNada"));
    cmdNada->setText(QStringLiteral("- Desmarcar"));
    cmdNada->setToolTip(QStringLiteral("Deseleccionar Todo"));
    d->addWidget(LstUNeg, 3, 0, 3, 2);
    d->addWidget(cmdTodo, 3, 2);
    d->addWidget(cmdNada, 4, 2);
    d->setRowStretch(5, 1);

    FrmPlantilla = new QGroupBox(this);
    FrmPlantilla->setObjectName(QStringLiteral("FrmPlantilla"));
    auto *fp = new QHBoxLayout(FrmPlantilla);
    CboPlantilla = new QComboBox(this);
    CboPlantilla->setObjectName(QStringLiteral("CboPlantilla"));
    CboPlantilla->setEditable(true);
    CboPlantilla->setEditText(QStringLiteral("General"));
    TbarPlantilla = new QToolButton(this);
    TbarPlantilla->setObjectName(QStringLiteral("TbarPlantilla"));
    TbarPlantilla->setText(QStringLiteral("  Aplicar Plantilla   "));
    TbarPlantilla->setToolTip(QStringLiteral("Selector de Plantillas"));
    TbarPlantilla->setPopupMode(QToolButton::MenuButtonPopup);
    auto *menu = new QMenu(TbarPlantilla);
    menu->setObjectName(QStringLiteral("TbarPlantillaMenu"));
    for (const QString &item : {QStringLiteral("Aplicar"), QStringLiteral("Grabar"), QStringLiteral("Eliminar")}) {
        QAction *a = menu->addAction(item);
        a->setObjectName(item);
        connect(a, &QAction::triggered, this, [this, item] { TbarPlantilla_ButtonMenuClick(item); });
    }
    TbarPlantilla->setMenu(menu);
    fp->addWidget(CboPlantilla, 1);
    fp->addWidget(TbarPlantilla);
    d->addWidget(FrmPlantilla, 6, 0, 1, 3);
    return panel;
}

void Rp_Corvix::conectar()
{
    connect(TBarRep1, &BarraBase::click, this, [this](const QString &c) { TBarRep1_click(c); });
    for (int i = 0; i < OptTipoRep.size(); ++i)
        connect(OptTipoRep[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (!on)
                return;
            m_opcionDeTab[tabDeOpcion(i)] = i;
            OptTipoRep_Click(i);
        });
    // "Incluye Gráfico" and the chart kinds agree: ticking it alone asks for
    // bars, clearing it clears the kinds, and a kind ticks it.
    connect(ChkIncluyeGrafico, &QCheckBox::clicked, this, [this](bool on) {
        if (on && !chkGTorta->isChecked() && !chkGBarras->isChecked() && !chkGLineas->isChecked())
            chkGBarras->setChecked(true);
        if (!on)
            for (QCheckBox *c : {chkGTorta, chkGBarras, chkGLineas})
                c->setChecked(false);
    });
    for (QCheckBox *c : {chkGTorta, chkGBarras, chkGLineas})
        connect(c, &QCheckBox::toggled, this, [this] {
            ChkIncluyeGrafico->setChecked(chkGTorta->isChecked() || chkGBarras->isChecked() || chkGLineas->isChecked());
        });
    connect(SSTab1, &QTabWidget::currentChanged, this, [this] {
        // a tab switch (a click or the keys) ends the typing in an open search
        static_cast<lookup::BusquedaCodigo *>(BusquedaCodigo1)->entregarTecleado();
        SSTab1_Click();
    });
    connect(LstCampos, &QListWidget::itemChanged, this, [this](QListWidgetItem *it) {
        const int row = LstCampos->row(it);
        if ((it->checkState() == Qt::Checked) != m_camposOtros.estaTildado(row))
            LstCampos_ItemCheck(row);
    });
    connect(chkDescendente, &QCheckBox::toggled, this, [this] { chkDescendente_Click(); });
    connect(CHKMuestraCantidades, &QCheckBox::toggled, this, [this] { CHKMuestraCantidades_Click(); });
    connect(chkDetalleMensual, &QCheckBox::toggled, this, [this] { chkDetalleMensual_Click(); });
    connect(chkRMensual, &QCheckBox::toggled, this, [this] { chkRMensual_Click(); });
    connect(cboCol2, &QComboBox::currentIndexChanged, this, [this] { cboCol2_Click(); });
    connect(cmdSelArt, &QToolButton::clicked, this, [this] { cmdSelArt_Click(); });
    connect(cmdSelFam, &QToolButton::clicked, this, [this] { cmdSelFam_Click(); });
    connect(cmdSelZona, &QToolButton::clicked, this, [this] { cmdSelZona_Click(); });
    connect(cmdTodo, &QToolButton::clicked, this, [this] { cmdTodo_Click(); });
    connect(cmdNada, &QToolButton::clicked, this, [this] { cmdNada_Click(); });
    connect(TbarPlantilla, &QToolButton::clicked, this, [this] { TbarPlantilla_ButtonClick(); });
    const auto hijos = findChildren<QWidget *>();
    for (QWidget *w : hijos)
        if (!txtfields.contains(qobject_cast<QLineEdit *>(w)) && w != CboCol1 && w != cboCol2
            && w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(this);
}

QLineEdit *Rp_Corvix::caja(const QString &dataField) const
{
    return platform::keyFilter().box(dataField, txtfields);
}

// ---------------------------------------------------------------- load step

bool Rp_Corvix::ejecutarPasoCarga(const std::function<void()> &paso)
{
    for (;;) {
        try {
            paso();
            return true;
        } catch (...) {
            const int r = InformarFalla(objectName(), QStringLiteral("Form_Load"), platform::kErrorDialogStyle);
            if (r == vb::vbRetry)
                continue;
            return r == vb::vbIgnore;
        }
    }
}

bool Rp_Corvix::Form_Load()
{
    m_cargando = true;
    struct Fin {
        bool &b;
        ~Fin() { b = false; }
    } fin{m_cargando};
    TBarRep1->setConsultaEnabled(false);
    QString linea, cadena;
    if (!IniciarAplicacion(false, linea, cadena, 3))
        return false;
    const std::vector<std::function<void()>> pasos = {
        [] {
            // The send register's rows a lock or the program's end left kept
            // on this station go in now, or are tried again while it runs.
            DB_Dll &db = DB_Dll::Main();
            sending::escribirRegistrosPendientes(db);
            if (sending::hayRegistrosPendientes(db))
                sending::programarRegistrosPendientes();
        },
        [this] { BusquedaCodigo1->setVisible(false); },
        [this] { AplicarEstiloFormulario(this, true); },
        [this] { platform::utility().formSetUp(this, 0); },
        [this] { AsignarIconoFormulario(this); },
        [this] { m_tablaReporte = QStringLiteral("VT_Corvax"); },
        [this] {
            const bool permitir =
                Cfg(QStringLiteral("RkgVtas_SelectCols")).compare(QStringLiteral("SI"), Qt::CaseInsensitive) == 0;
            CboCol1->setEnabled(permitir);
            cboCol2->setEnabled(permitir);
        },
        [this] { CargarCombosColumnas(); },
        [this] { CargarUnidadesNegocio(); },
        [this] { CargarCampos(); },
        [this] {
            LstCampos->setEnabled(false);
            txtotro->setEnabled(false);
        },
        [this] {
            platform::utility().restoreFormState(this, QString());
            // The ticks of the custom grouping are not kept: the list of
            // ticked fields starts empty, as its text box does.
            const QSignalBlocker b(LstCampos);
            for (int i = 0; i < LstCampos->count(); ++i)
                LstCampos->item(i)->setCheckState(Qt::Unchecked);
            m_camposOtros.limpiar();
        },
        [this] {
            if (OptTipoRep[11]->isChecked()) {
                LstCampos->setEnabled(true);
                txtotro->setEnabled(true);
            }
        },
        [this] { txtotro->setText(QString()); },
        [] {
            ast::CargarNivelesFamilia();
            ast::CargarPosicionesFamilia();
        },
        [this] {
            if (!chkRMensual->isChecked() && !chkDetalleMensual->isChecked())
                MostrarFiltrosZona(0);
            // The quantity frame follows the restored summary boxes.
            const bool resumen = chkRMensual->isChecked() || chkDetalleMensual->isChecked();
            FrmCantidad->setVisible(resumen);
            frmUD->setVisible(resumen && CHKMuestraCantidades->isChecked());
        },
        [this] { OptTipoRep_Click(0); },
        [this] {
            // "Orden Ascendente" orders the ranking tab only: on any other tab
            // it is cleared and disabled, as a change of tab leaves it.
            const bool ranking = SSTab1->currentIndex() == 2;
            chkDescendente->setEnabled(ranking);
            if (!ranking)
                chkDescendente->setChecked(false);
        },
        [this] {
            // the title of the tab the window opens on (restored or not)
            if (QLineEdit *t = caja(QStringLiteral("titulo")))
                t->setText(SSTab1->tabText(qMax(0, SSTab1->currentIndex())));
        },
        [this] { CargarPlantillas(objectName(), this); },
        [this] { TBarRep1->setTopOffset(-50); },
    };
    for (const auto &paso : pasos) {
        if (!ejecutarPasoCarga(paso)) {
            // "Anular" on a failed step: the window never opens on what the
            // load could not read (the failure was shown and logged).
            AgregarLineaLog(QStringLiteral(" - Form_Load"),
                            QStringLiteral("Se anuló la carga de la ventana: el programa termina."), vb::vbAbort);
            return false;
        }
    }
    // nor on a file a step found damaged (told already, naming the file)
    return !revision::huboDanio();
}

void Rp_Corvix::CargarCampos()
{
    const QSignalBlocker b(LstCampos);
    LstCampos->clear();
    m_camposOtros.limpiar();
    const QStringList captions = LstCamposCaptions();
    for (const QString &c : captions) {
        auto *it = new QListWidgetItem(c, LstCampos);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
    m_formulasCampos = ranking::FormulasCampos();
}

void Rp_Corvix::CargarUnidadesNegocio()
{
    LstUNeg->clear();
    try {
        const data::Filas f =
            DB_Dll::Main().LeerFilas(QStringLiteral("SELECT * FROM V_TA_UNIDADNEGOCIO ORDER BY CODIGO"));
        // A list that could not be read is no empty list: a damaged file is
        // named (and the window stays closed), any other failure goes to the
        // load step's trap.
        if (!f.ok && !revision::informarSiDanada(DB_Dll::Main(), f.text))
            throw std::runtime_error(("No se pudo leer la lista de unidades de negocio: " + f.text).toStdString());
        for (const QVariantMap &fila : f.filas) {
            const QString codigo =
                platform::utility().codeWidth(platform::nz(data::campoExigido(fila, QStringLiteral("Codigo"))), 4);
            LstUNeg->addItem(codigo + QStringLiteral("     -   ")
                             + platform::nz(data::campoExigido(fila, QStringLiteral("Descripcion"))));
        }
        SSTab1->setTabEnabled(1, LstUNeg->count() > 0);
    } catch (...) {
        // the tab follows what was read; the load step's trap shows the failure
        SSTab1->setTabEnabled(1, LstUNeg->count() > 0);
        SSTab1->setCurrentIndex(0);
        throw;
    }
    SSTab1->setCurrentIndex(0);
}

void Rp_Corvix::CargarCombosColumnas()
{
    QStringList clases;
    for (int n = 1; n <= 8; ++n) {
        const QString nombre = Cfg(QStringLiteral("NOM_PCLASE%1").arg(n)).trimmed();
        clases << (nombre.isEmpty() ? QStringLiteral("PRECIO%1").arg(n) : nombre);
    }
    CboCol1->clear();
    CboCol1->addItem(QStringLiteral("Valor Costo"));
    CboCol1->addItems(clases);
    CboCol1->setCurrentIndex(0);
    cboCol2->clear();
    cboCol2->addItem(QStringLiteral("Valor Venta"));
    cboCol2->addItems(clases);
    cboCol2->setCurrentIndex(0);
    cboLista2->clear();
    cboLista2->addItem(QStringLiteral("LISTA BASE"));
    const data::Filas f = DB_Dll::Main().LeerFilas(
        QStringLiteral("SELECT NOMBRE FROM V_MA_PRECIOSCAB WHERE TIPOLISTA='V' ORDER BY NOMBRE "));
    for (const QVariantMap &fila : f.filas)
        cboLista2->addItem(platform::nz(data::campoExigido(fila, QStringLiteral("nombre"))));
    cboLista2->setCurrentIndex(0);
    HabilitarListaPrecios();
}

void Rp_Corvix::MarcarUnidadesNegocio(bool Marcar)
{
    const int actual = LstUNeg->currentRow();
    for (int i = 0; i < LstUNeg->count(); ++i)
        LstUNeg->item(i)->setSelected(Marcar);
    LstUNeg->setCurrentRow(actual, QItemSelectionModel::NoUpdate);
}

// ---------------------------------------------------------------- option handlers

void Rp_Corvix::ponerCheck(QCheckBox *c, int valor)
{
    c->setChecked(valor != 0);
}

void Rp_Corvix::aplicarCheck(QCheckBox *c, const CambioCheck &cambio)
{
    if (cambio.valor)
        ponerCheck(c, *cambio.valor);
    if (cambio.habilitado)
        c->setEnabled(*cambio.habilitado);
}

void Rp_Corvix::OptTipoRep_Click(int Index)
{
    const EstadoOpcion e = ranking::OptTipoRep_Click(Index);
    if (e.ocultarNivelFamilia) {
        if (QLineEdit *t = caja(QStringLiteral("nivelfamilia")))
            t->hide();
    }
    aplicarCheck(chkFamilias, e.chkFamilias);
    aplicarCheck(chkRMensual, e.chkRMensual);
    aplicarCheck(chkDetalleMensual, e.chkDetalleMensual);
    if (e.LstCamposEnabled)
        LstCampos->setEnabled(*e.LstCamposEnabled);
    if (e.txtotroEnabled)
        txtotro->setEnabled(*e.txtotroEnabled);
}

int Rp_Corvix::tabDeOpcion(int opcion)
{
    return opcion == 4 ? 1 : opcion == 8 ? 2 : 0;
}

void Rp_Corvix::asegurarAgrupamiento()
{
    // Every tab has its grouping selected: the one last chosen there, else
    // its first option.
    const int tab = SSTab1->currentIndex();
    if (tab < 0 || tab > 2)
        return;
    int opcion = m_opcionDeTab[tab];
    if (opcion < 0 || opcion >= OptTipoRep.size() || tabDeOpcion(opcion) != tab)
        opcion = tab == 0 ? 0 : tab == 1 ? 4 : 8;
    if (!OptTipoRep[opcion]->isChecked())
        OptTipoRep[opcion]->setChecked(true); // runs OptTipoRep_Click
    else
        OptTipoRep_Click(opcion);
}

void Rp_Corvix::SSTab1_Click()
{
    const int tab = SSTab1->currentIndex();
    if (tab >= 0 && tab <= 2) {
        asegurarAgrupamiento();
        auto fijar = [this](QCheckBox *c, bool habilitar) {
            c->setEnabled(habilitar);
            if (!habilitar)
                c->setChecked(false);
        };
        const bool op9 = OptTipoRep[9]->isChecked();
        ChkIncluyeGrafico->setEnabled(true);
        fijar(chkResumido, tab != 2);
        fijar(chkDescendente, tab == 2);
        fijar(ChkMonedaOrigen, tab != 1);
        if (tab == 0) {
            chkRMensual->setEnabled(!op9);
            chkDetalleMensual->setEnabled(!op9);
        } else {
            fijar(chkRMensual, false);
            fijar(chkDetalleMensual, false);
        }
        fijar(chkFamilias, tab == 0);
    }
    if (QLineEdit *t = caja(QStringLiteral("titulo")))
        t->setText(SSTab1->tabText(tab));
}

void Rp_Corvix::LstCampos_ItemCheck(int Item)
{
    QListWidgetItem *it = LstCampos->item(Item);
    if (!it)
        return;
    m_camposOtros.LstCampos_ItemCheck(Item, it->checkState() == Qt::Checked);
    txtotro->setText(m_camposOtros.txtotro());
}

void Rp_Corvix::chkDescendente_Click()
{
    QString tag;
    if (chkDescendente->isChecked())
        tag = SSTab1->currentIndex() == 2 ? QStringLiteral("Asc") : QStringLiteral("_desc_");
    chkDescendente->setProperty("Tag", tag);
}

void Rp_Corvix::CHKMuestraCantidades_Click()
{
    frmUD->setVisible(CHKMuestraCantidades->isChecked());
}

void Rp_Corvix::chkDetalleMensual_Click()
{
    if (chkDetalleMensual->isChecked())
        chkRMensual->setChecked(false);
    FrmCantidad->setVisible(chkDetalleMensual->isChecked() || chkRMensual->isChecked());
    MostrarFiltrosZona(chkDetalleMensual->isChecked() ? 1 : 0);
    chkResumido->setChecked(false);
    chkResumido->setEnabled(!chkDetalleMensual->isChecked());
    if (!chkDetalleMensual->isChecked())
        frmUD->hide();
    else if (CHKMuestraCantidades->isChecked())
        frmUD->show();
}

void Rp_Corvix::chkRMensual_Click()
{
    if (chkRMensual->isChecked())
        chkDetalleMensual->setChecked(false);
    FrmCantidad->setEnabled(true);
    FrmCantidad->setVisible(chkDetalleMensual->isChecked() || chkRMensual->isChecked());
    MostrarFiltrosZona(chkRMensual->isChecked() ? 1 : 0);
    chkResumido->setChecked(false);
    chkResumido->setEnabled(!chkRMensual->isChecked());
    chkFamilias->setChecked(false);
    chkFamilias->setEnabled(!chkRMensual->isChecked());
    if (!chkRMensual->isChecked())
        frmUD->hide();
    else if (CHKMuestraCantidades->isChecked())
        frmUD->show();
}

void Rp_Corvix::MostrarFiltrosZona(int Mostrar)
{
    const bool on = Mostrar != 0;
    for (const char *df : {"PCIA_DESDE", "PCIA_HASTA", "ZONA_DESDE", "ZONA_HASTA"})
        if (QLineEdit *t = caja(QLatin1String(df)))
            t->setEnabled(on);
    for (int i : {17, 19, 16, 18})
        lblTitulos[i]->setEnabled(on);
    // the zone's pick goes with its boxes: a disabled box takes no value
    cmdSelZona->setEnabled(on);
}

void Rp_Corvix::cboCol2_Click()
{
    HabilitarListaPrecios();
}

void Rp_Corvix::HabilitarListaPrecios()
{
    cboLista2->setEnabled(cboCol2->currentIndex() > 0);
}

// ---------------------------------------------------------------- pickers

void Rp_Corvix::multiSeleccion(const QString &campoClave, const QString &consulta, int desde, int hasta,
                               bool unCodigoEsRango)
{
    platform::DialogoConsulta *d = platform::dialogoConsulta();
    if (!d)
        return;
    d->CampoClave = campoClave;
    d->MultiSeleccion = true;
    QStringList coleccion;
    d->EjecutarConsulta(consulta, &coleccion);
    // A cancelled pick leaves both boxes as they were.
    if (!d->ClavesElegidas)
        return;
    QStringList codigos;
    for (const QString &k : *d->ClavesElegidas)
        codigos << k.trimmed();
    txtfields[desde]->setText(codigos.join(QStringLiteral(", ")));
    // One code picked is that code alone: the range from it to itself (a
    // lone from box would be every code from it on). A lone family is
    // already that family and those under it.
    txtfields[hasta]->setText(unCodigoEsRango && codigos.size() == 1 ? codigos.first() : QString());
}

void Rp_Corvix::cmdSelArt_Click()
{
    try {
        const int r = platform::MsgBox(QStringLiteral("¿Desea hacer una consulta selectiva?"),
                                       vb::vbYesNo + vb::vbInformation, QStringLiteral("Aviso"));
        if (r == vb::vbNo) {
            if (grillaArticulos()) {
                if (const auto ids = grillaArticulos()(this)) {
                    // one article marked is that article alone, as in the selective lookup
                    txtfields[1]->setText(ids->contains(QLatin1Char(',')) ? QString() : ids->trimmed());
                    txtfields[0]->setText(*ids);
                }
            }
            return;
        }
        multiSeleccion(QStringLiteral("IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"), 0, 1, true);
    } catch (...) {
        informarFalla(QStringLiteral("cmdSelArt_Click"));
    }
}

void Rp_Corvix::cmdSelFam_Click()
{
    try {
        multiSeleccion(QStringLiteral("IDFAMILIA"), QStringLiteral("SELECT IDFAMILIA,DESCRIPCION FROM V_TA_FAMILIAS"),
                       8, 9, false);
    } catch (...) {
        informarFalla(QStringLiteral("cmdSelFam_Click"));
    }
}

void Rp_Corvix::cmdSelZona_Click()
{
    try {
        multiSeleccion(QStringLiteral("ZONA"), lookup::ConsultaZonas(), 15, 16, true);
    } catch (...) {
        informarFalla(QStringLiteral("cmdSelZona_Click"));
    }
}

// ---------------------------------------------------------------- templates

namespace {
// The save's own answer when it gives one; a save that returns nothing and
// throws nothing was done.
template <class Grabar>
bool plantillaGrabada(Grabar &&grabar)
{
    if constexpr (std::is_same_v<std::invoke_result_t<Grabar>, bool>) {
        return grabar();
    } else {
        grabar();
        return true;
    }
}
} // namespace

void Rp_Corvix::TbarPlantilla_ButtonClick()
{
    try {
        if (!CboPlantilla->currentText().trimmed().isEmpty())
            AplicarPlantilla(objectName(), this);
    } catch (...) {
        informarFalla(QStringLiteral("TbarPlantilla_ButtonClick"));
    }
}

void Rp_Corvix::TbarPlantilla_ButtonMenuClick(const QString &item)
{
    try {
        if (CboPlantilla->currentText().trimmed().isEmpty()) {
            platform::MsgBox(QStringLiteral("Debe seleccionar una plantilla"), vb::vbInformation, kAviso);
            return;
        }
        if (item.compare(QStringLiteral("Aplicar"), Qt::CaseInsensitive) == 0) {
            AplicarPlantilla(objectName(), this);
        } else if (item.compare(QStringLiteral("Grabar"), Qt::CaseInsensitive) == 0) {
            const QString nombre = CboPlantilla->currentText().trimmed();
            if (plantillaGrabada([&] { return GrabarPlantilla(objectName(), this); }))
                platform::MsgBox(QStringLiteral("Plantilla \"%1\" grabada.").arg(nombre), vb::vbInformation, kAviso);
        } else if (item.compare(QStringLiteral("Eliminar"), Qt::CaseInsensitive) == 0) {
            if (platform::MsgBox(QStringLiteral("Seguro desea borrar la plantilla ") + CboPlantilla->currentText(),
                                 vb::vbYesNo + vb::vbDefaultButton2, kAviso)
                == vb::vbYes)
                EliminarPlantilla(objectName(), this);
        }
    } catch (...) {
        informarFalla(QStringLiteral("TbarPlantilla_ButtonMenuClick"));
    }
}

// ---------------------------------------------------------------- keys and boxes

bool Rp_Corvix::salidaConfirmada(int KeyCode)
{
    // Esc closes the program only when the operator says so: one Esc too many
    // (after closing a search, in an empty box) loses nothing.
    if (KeyCode != 27 || TBarRep1->ItemDisponible(QStringLiteral("CANCELAR"))
        || !TBarRep1->ItemDisponible(QStringLiteral("CERRAR")))
        return true;
    return platform::MsgBox(QStringLiteral("¿Desea salir del programa?"),
                            vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2, QStringLiteral("Aviso al Operador"))
        == vb::vbYes;
}

void Rp_Corvix::Form_KeyDown(int KeyCode, int Shift)
{
    Q_UNUSED(Shift);
    if (!BusquedaCodigo1->isVisible()) {
        if (salidaConfirmada(KeyCode))
            TBarRep1->KeyAnalisis(KeyCode);
    } else if (KeyCode == 116) {
        // F5 in the search: the text typed goes into the box the search lies
        // over, the box takes the focus back (hiding the search must not move
        // it to another box), the key goes on to the box's list, then the
        // search hides.
        auto *b = static_cast<lookup::BusquedaCodigo *>(BusquedaCodigo1);
        int idx = int(txtfields.indexOf(b->CajaAnfitriona()));
        if (idx < 0)
            idx = m_campoActual;
        if (idx >= 0 && idx < txtfields.size()) {
            m_campoActual = idx;
            // what the search's box shows now (a key still held back may not have searched yet)
            txtfields[idx]->setText(b->TxtBusqueda()->text());
            if (!txtfields[idx]->hasFocus())
                txtfields[idx]->setFocus(Qt::OtherFocusReason);
        }
        TBarRep1->KeyAnalisis(KeyCode);
        BusquedaCodigo1->setVisible(false);
    }
}

void Rp_Corvix::txtfields_GotFocus(int Index)
{
    m_campoActual = Index;
    QLineEdit *t = txtfields[Index];
    if (TBarRep1->ConsultaEnabled().toBool()) {
        t->setSelection(0, t->text().trimmed().size());
    }
    TBarRep1->setConsultaEnabled(!t->property("Tag").toString().trimmed().isEmpty());
    colorearCaja(t, colorVB(ModGlobal::ColorFondo), colorVB(ModGlobal::ColorLetra));
}

void Rp_Corvix::colorearCaja(QLineEdit *t, const QColor &fondo, const QColor &letra)
{
    // Only the colours of an enabled box: a box that is disabled later looks
    // disabled, whatever box had the focus before.
    QPalette pal = t->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(g, QPalette::Base, fondo);
        pal.setColor(g, QPalette::Text, letra);
    }
    t->setPalette(pal);
}

void Rp_Corvix::txtfields_LostFocus(int Index)
{
    QLineEdit *t = txtfields[Index];
    colorearCaja(t, Qt::white, Qt::black);
    const QString df = t->property("DataField").toString();
    if ((df.compare(QStringLiteral("FLIA_DESDE"), Qt::CaseInsensitive) == 0
         || df.compare(QStringLiteral("FLIA_HASTA"), Qt::CaseInsensitive) == 0)
        && !t->text().isEmpty() && !t->text().endsWith(QLatin1Char('*')))
        t->setText(t->text() + QLatin1Char('*'));
}

void Rp_Corvix::txtfields_KeyUp(int Index, int KeyCode)
{
    if (!g_busquedaAlEscribir)
        return;
    m_retenTeclas->empezar();
    struct Fin {
        RetenTeclas &r;
        ~Fin()
        {
            try {
                r.terminar();
            } catch (...) {
                // a key sent on failed: its handler already told the operator
            }
        }
    } fin{*m_retenTeclas};
    auto *b = static_cast<lookup::BusquedaCodigo *>(BusquedaCodigo1);
    b->setgConnString(DB_Dll::Main().gConnString);
    b->Buscar = txtfields[Index]->text();
    lookup::MostrarBusquedaCodigo(b, txtfields[Index], KeyCode, QStringLiteral("0"));
}

void Rp_Corvix::BusquedaCodigo1_CodigoSeleccionado()
{
    auto *b = static_cast<lookup::BusquedaCodigo *>(BusquedaCodigo1);
    // the box the search lies over (the focus may already be in another one)
    int idx = int(txtfields.indexOf(b->CajaAnfitriona()));
    if (idx < 0)
        idx = m_campoActual;
    if (idx < 0 || idx >= txtfields.size())
        return;
    QLineEdit *t = txtfields[idx];
    try {
        // Whatever ended the typing (Enter, Tab, a click elsewhere, a
        // command), the box takes the text and Enter's rule runs on it: a
        // code that does not exist stays for correction, fills no "Hasta" and
        // is refused by the next request (codigoAceptado).
        t->setText(b->Codigo.trimmed());
        if (!b->EntregaAlSalir())
            t->setFocus();
        int enter = 13;
        txtfields_KeyDown(idx, enter, 0);
        // A pick fills the range as the F5 lookup does (an empty "Hasta" takes the code).
        int confirma = 13;
        txtfields_KeyPress(idx, confirma);
    } catch (...) {
        informarFalla(QStringLiteral("BusquedaCodigo1_CodigoSeleccionado"));
    }
    BusquedaCodigo1->setVisible(false);
}

void Rp_Corvix::txtfields_KeyDown(int Index, int &KeyCode, int Shift)
{
    static_cast<lookup::BusquedaCodigo *>(BusquedaCodigo1)->CodigoAnt = txtfields[Index]->text();
    platform::keyFilter().keyDown(KeyCode, Shift);
    if (salidaConfirmada(KeyCode))
        TBarRep1->KeyAnalisis(KeyCode);
}

void Rp_Corvix::txtfields_KeyPress(int Index, int &KeyAscii)
{
    // Called from the window's key handling, whose trap shows a failure.
    platform::keyFilter().keyPress(txtfields[Index], KeyAscii);
    if (KeyAscii != 13)
        return;
    KeyAscii = 0;
    QLineEdit *desde = txtfields[Index];
    const QString df = desde->property("DataField").toString();
    if (!df.contains(QStringLiteral("_desde"), Qt::CaseInsensitive) || desde->text().trimmed().isEmpty())
        return;
    if (Index + 1 >= txtfields.size())
        return;
    QLineEdit *hasta = txtfields[Index + 1];
    QString esperado = df;
    esperado.replace(QStringLiteral("DESDE"), QStringLiteral("HASTA"), Qt::CaseInsensitive);
    if (hasta->property("DataField").toString().compare(esperado, Qt::CaseInsensitive) != 0)
        return;
    // a code that does not exist is no range, and a list is no bound: "Hasta"
    // takes only the one code the report reads in the from box
    if (!hasta->text().trimmed().isEmpty() || ranking::LeeLista(df, desde->text()) || !codigoAceptado(Index))
        return;
    if (df.compare(QStringLiteral("FECHA_DESDE"), Qt::CaseInsensitive) == 0) {
        // The last day of the from date's month, "dd/mm/yyyy".
        const QDate d = platform::parseDate(desde->text());
        if (!d.isValid())
            return;
        hasta->setText(platform::formatDate(QDate(d.year(), d.month(), d.daysInMonth())));
    } else {
        hasta->setText(desde->text());
    }
}

bool Rp_Corvix::tieneConsulta(int Index) const
{
    return Index >= 0 && Index < txtfields.size() && !txtfields[Index]->property("Tag").toString().trimmed().isEmpty();
}

void Rp_Corvix::ConsultarCampo()
{
    // The box the operator is in, taken before the search hides: hiding it
    // must not make the next box (its "Hasta") the one the pick goes into.
    const int enUso = m_campoActual;
    BusquedaCodigo1->setVisible(false);
    m_campoActual = enUso;
    if (m_campoActual < 0 || m_campoActual >= txtfields.size())
        return;
    QLineEdit *t = txtfields[m_campoActual];
    if (!t->isEnabled())
        return; // a box disabled since it was used takes nothing
    const QString tag = t->property("Tag").toString().trimmed();
    if (tag.isEmpty())
        return;
    auto es = [&tag](const char *n) { return tag.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    // The lookup is the window's task: under another station's lock one short
    // wait and the busy question; Cancelar ends it, the box as it was.
    std::optional<DB_Dll::TareaDeVentana> tarea(std::in_place, DB_Dll::Main());
    platform::DialogoConsulta *d = platform::dialogoConsulta();
    auto multi = [&](const QString &campo) {
        if (!d)
            return;
        d->CampoClave = campo;
        d->MultiSeleccion = true;
        QStringList coleccion;
        d->EjecutarConsulta(tag.toUpper(), &coleccion, QString(), QString(), QString(), QString(), 0, t->text());
        if (d->ClavesElegidas) {
            QStringList c;
            for (const QString &k : *d->ClavesElegidas)
                c << k.trimmed();
            t->setText(c.join(QStringLiteral(", ")));
        }
    };
    // Single picks; `vacio` writes also an empty answer (a cancelled pick
    // keeps the box as it was, whatever the row).
    auto simple = [&](const QString &campo, const QString &fuente, bool recortar, int bandera) {
        if (!d)
            return;
        d->CampoClave = campo;
        d->MultiSeleccion = false;
        d->EjecutarConsulta(fuente, nullptr, QString(), QString(), QString(), QString(), bandera, QString());
        const QString v = recortar ? d->ClaveElegida.trimmed() : d->ClaveElegida;
        if (!d->ClaveElegida.isEmpty())
            t->setText(v);
    };
    if (es("VT_CLIENTES") || es("VT_PROVEEDORES")) {
        multi(QStringLiteral("CODIGO"));
    } else if (es("FECHA")) {
        // the calendar opens on the box's date, put in order as Enter puts it
        // (today when the box holds no date), so Enter there keeps it
        QString fecha = lookup::ordenarFecha(t->text().trimmed());
        platform::utility().chooseDate(fecha);
        if (!fecha.isEmpty())
            t->setText(fecha);
    } else if (es("V_MA_ARTICULOS")) {
        simple(QStringLiteral("IDARTICULO"), QStringLiteral("V_MA_ARTICULOS"), true, 0);
    } else if (es("V_TA_CATEGORIA")) {
        multi(QStringLiteral("IDCATEGORIA"));
    } else if (es("V_TA_RUBROS")) {
        simple(QStringLiteral("IDRUBRO"), QStringLiteral("V_TA_RUBROS"), true, 0);
    } else if (es("V_TA_FAMILIAS")) {
        simple(QStringLiteral("IDFAMILIA"),
               QStringLiteral("SELECT IDFAMILIA,DESCRIPCION FROM V_TA_FAMILIAS ORDER BY IDFAMILIA"), true, 1);
    } else if (es("V_TA_VENDEDORES")) {
        multi(QStringLiteral("IDVENDEDOR"));
    } else if (es("V_ta_cpra_vta")) {
        simple(QStringLiteral("IDCond_Cpra_Vta"),
               QStringLiteral("select IDCond_Cpra_Vta, descripcion, CantidadDias, porcrecargo from V_ta_cpra_vta "
                              "order by porcrecargo desc"),
               false, 0);
    } else if (es("TA_ESTADOS")) {
        simple(QStringLiteral("CODIGO"),
               QStringLiteral("select CODIGO, descripcion from TA_ESTADOS WHERE CODIGO <>'CODI' order by CODIGO "),
               false, 0);
    } else if (es("ZONA")) {
        simple(QStringLiteral("ZONA"), lookup::ConsultaZonas(), true, 0);
    } else {
        // Any other table: the per-table lookup (its description and code columns).
        QString tabla = tag, desc, codigo, extra;
        lookup::QConsulta(tabla, desc, codigo, extra, false, QString());
        if (!codigo.trimmed().isEmpty()) // nothing chosen: the box keeps its text, as in the other rows
            t->setText(codigo.trimmed());
    }
    if (tarea->cancelada())
        return;
    tarea.reset();
    int enter = 13;
    txtfields_KeyPress(m_campoActual, enter);
}

// ---------------------------------------------------------------- events

// A key let go in a box: the box's search, unless it was a shortcut.
void Rp_Corvix::teclaSoltadaEnCaja(int idx, QEvent *event)
{
    // A report command's key coming up (in whichever box has the focus once the
    // report is shown) edits nothing: it opens no search over that box.
    if (idx >= 0 && !static_cast<QKeyEvent *>(event)->isAutoRepeat()
        && !esAtajoDeInforme(static_cast<QKeyEvent *>(event)->key())) {
        // a shortcut that left the box as it was (Ctrl+A, Ctrl+C) opens no search, also
        // when Ctrl comes up before the letter (the letter's release then has no Ctrl)
        const bool atajo = m_teclasConAtajo.remove(static_cast<QKeyEvent *>(event)->key())
            || (static_cast<QKeyEvent *>(event)->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (atajo && txtfields[idx]->text() == static_cast<lookup::BusquedaCodigo *>(BusquedaCodigo1)->CodigoAnt)
            return;
        const int k = static_cast<QKeyEvent *>(event)->key();
        int codigo = toolbar::codigoTeclaVB(k);
        if (codigo == 0 && k >= 0x20 && k < 0x7f)
            codigo = QChar(k).toUpper().unicode();
        txtfields_KeyUp(idx, codigo);
    }
}

// A click on a box makes it the one in use; true when the click was taken.
bool Rp_Corvix::clicEnCaja(int idx, QEvent *event)
{
    // a click on a disabled box does nothing: the box in use stays the one with the caret
    if (idx >= 0 && txtfields[idx]->isEnabled()) {
        // a click on another box hands the search's text to the box before
        if (idx != m_campoActual && BusquedaCodigo1->isVisible())
            static_cast<lookup::BusquedaCodigo *>(BusquedaCodigo1)->entregarTecleado();
        m_campoActual = idx;
        // A right click on a box with a lookup opens the lookup, and
        // only that (no edit menu after it); other boxes keep their menu.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton && tieneConsulta(idx)) {
            txtfields[idx]->setFocus(Qt::MouseFocusReason);
            ConsultarCampo();
            return true;
        }
    }
    return false;
}

// A key pressed in the window; no answer when the key goes on as usual.
std::optional<bool> Rp_Corvix::teclaPresionada(QWidget *w, int idx, QKeyEvent *k)
{
    // Keys in a list, a menu or a calendar that opened over the
    // window are theirs: Esc there closes it and nothing else.
    if (w && w->window() != window())
        return std::nullopt;
    if (idx >= 0 && (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        m_teclasConAtajo.insert(k->key());
    int codigo = toolbar::codigoTeclaVB(k->key());
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
        codigo = 13;
    const bool teclaBarra = codigo == 27 || (codigo >= 112 && codigo <= 123);
    if (codigo == 27 && w && BusquedaCodigo1->isAncestorOf(w))
        return std::nullopt; // the open search closes itself on Esc, the window stays
    if (idx >= 0) {
        if (BusquedaCodigo1->isVisible())
            Form_KeyDown(codigo, 0);
        else if (codigo != 0)
            txtfields_KeyDown(idx, codigo, 0);
        if (m_descargado)
            return true;
        const QString texto = k->text();
        // Delete (0x7F) edits as Backspace does: it is no character
        if (codigo == 13 || (!texto.isEmpty() && texto.at(0).unicode() >= 32 && texto.at(0).unicode() != 0x7f)) {
            int ascii = codigo == 13 ? 13 : texto.at(0).unicode();
            const int original = ascii;
            txtfields_KeyPress(idx, ascii);
            if (ascii == 0)
                return true;
            if (lookup::TeclaFecha(txtfields[idx], ascii))
                return true; // a date box takes the date as the calendar's box does
            if (ascii != original) {
                txtfields[idx]->insert(QString(QChar(ascii)));
                return true;
            }
        }
        return teclaBarra;
    }
    if (w == CboCol1 || w == cboCol2) {
        Form_KeyDown(codigo, 0);
        // The value-column combos change only with the mouse.
        return k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab;
    }
    if (teclaBarra) {
        // F5 opens the list of the box the operator is in: outside a box it opens none
        if (codigo != 116 || BusquedaCodigo1->isAncestorOf(w))
            Form_KeyDown(codigo, 0);
        return true;
    }
    return std::nullopt;
}

bool Rp_Corvix::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    const int idx = txtfields.indexOf(qobject_cast<QLineEdit *>(watched));
    try {
        switch (event->type()) {
        case QEvent::FocusIn:
            // a control reached with the keys scrolls into view on a small screen
            if (w && m_area && m_area->widget()->isAncestorOf(w))
                m_area->ensureWidgetVisible(w, 8, 8);
            if (idx >= 0)
                txtfields_GotFocus(idx);
            break;
        case QEvent::FocusOut:
            if (idx >= 0)
                txtfields_LostFocus(idx);
            else if (watched == BusquedaCodigo1 && !BusquedaCodigo1->isAncestorOf(QApplication::focusWidget()))
                BusquedaCodigo1->setVisible(false);
            break;
        case QEvent::KeyRelease: teclaSoltadaEnCaja(idx, event); break;
        case QEvent::MouseButtonPress:
            if (clicEnCaja(idx, event))
                return true;
            break;
        case QEvent::ContextMenu:
            if (idx >= 0 && tieneConsulta(idx))
                return true;
            break;
        case QEvent::KeyPress:
            if (const std::optional<bool> tomada = teclaPresionada(w, idx, static_cast<QKeyEvent *>(event)))
                return *tomada;
            break;
        default: break;
        }
    } catch (...) {
        informarFalla(QStringLiteral("Form_KeyDown"));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Rp_Corvix::keyPressEvent(QKeyEvent *event)
{
    try {
        const int codigo = toolbar::codigoTeclaVB(event->key());
        if (codigo != 116 || BusquedaCodigo1->isVisible()) // F5 outside a box opens no list
            Form_KeyDown(codigo, 0);
    } catch (...) {
        informarFalla(QStringLiteral("Form_KeyDown"));
    }
    event->accept();
}

void Rp_Corvix::closeEvent(QCloseEvent *event)
{
    if (!m_descargado)
        Form_Unload();
    event->accept();
}

void Rp_Corvix::informarFalla(const QString &rutina)
{
    // Called from a handler: the error being handled, shown once and written
    // to the error log by the common error routine; the window goes on.
    InformarFalla(objectName(), rutina);
}

// ---------------------------------------------------------------- closing

void Rp_Corvix::Form_Unload()
{
    m_descargado = true;
    try {
        // a store that could not be written keeps the state saved before: the
        // operator hears that this one is lost
        if (!platform::utility().saveFormState(this, QString()))
            platform::MsgBox(QStringLiteral("No se pudo grabar el estado de la ventana en \"%1\": el disco está lleno "
                                            "o no se puede escribir en él.\r\nLa próxima vez la ventana se abrirá "
                                            "con el estado grabado antes.")
                                 .arg(platform::formStateFile()),
                             vb::vbExclamation, QStringLiteral("Aviso al Operador"));
    } catch (...) {
        // the window closes in any case: a failure to keep its places is logged only
        RegistrarFalla(objectName(), QStringLiteral("Form_Unload"));
    }
    hide();
    if (finPrograma())
        finPrograma()();
    else
        QCoreApplication::exit(0);
}
