// However the operator ends typing in a box of the ranking window (a click
// elsewhere, a command, its key, Tab, Enter, another window, another tab),
// what was typed is accepted or refused the same way, and the search or
// calendar opened over the box closes and gives the box back. Real keys and
// clicks (QTest) into the real window on the demo database, the search as
// you type on, as shipped.
#include "BusquedaCodigo.h"
#include "MsgBox.h"
#include "ReportEngine.h"
#include "Rp_Corvix.h"
#include "TBarRep.h"
#include "VentanaDePrueba.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Ventana = reporttest::VentanaConBusqueda;

lookup::BusquedaCodigo *busqueda(const Ventana &v)
{
    return static_cast<lookup::BusquedaCodigo *>(v.busqueda());
}

// Back in the window, as after another window or the report's wait window.
void activar(Ventana &v)
{
    v.w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.w.get()));
}

// Clicks a point of the filter frame where nothing lies over it.
void clicEnVacio(Ventana &v)
{
    QWidget *marco = v.w->FrmParam;
    for (int y = marco->height() - 2; y > 0; y -= 3)
        for (int x = 2; x < marco->width(); x += 3)
            if (v.w->childAt(marco->mapTo(v.w.get(), QPoint(x, y))) == marco) {
                QTest::mouseClick(marco, Qt::LeftButton, {}, QPoint(x, y));
                return;
            }
    FAIL() << "no empty point in the filter frame";
}

// One way of ending the typing, and of asking for the report afterwards.
struct Fin {
    const char *nombre;
    std::function<void(Ventana &)> terminar;
};

void tecla(Ventana &, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), k, m);
}

const Fin kFines[] = {
    {"click on another box, F7",
     [](Ventana &v) {
         QTest::mouseClick(v.caja("PROVEEDOR_DESDE"), Qt::LeftButton);
         tecla(v, Qt::Key_F7);
     }},
    {"click on Pantalla", [](Ventana &v) { v.clicBarra(QStringLiteral("PANTALLA")); }},
    {"F7", [](Ventana &v) { tecla(v, Qt::Key_F7); }},
    {"F8", [](Ventana &v) { tecla(v, Qt::Key_F8); }},
    {"F9", [](Ventana &v) { tecla(v, Qt::Key_F9); }},
    {"Tab, F7",
     [](Ventana &v) {
         tecla(v, Qt::Key_Tab);
         tecla(v, Qt::Key_F7);
     }},
    {"Shift+Tab, F7",
     [](Ventana &v) {
         tecla(v, Qt::Key_Backtab, Qt::ShiftModifier);
         tecla(v, Qt::Key_F7);
     }},
    {"Enter, F7",
     [](Ventana &v) {
         tecla(v, Qt::Key_Return);
         tecla(v, Qt::Key_F7);
     }},
    {"another window and back, F7",
     [](Ventana &v) {
         QWidget otra;
         otra.resize(200, 100);
         otra.show();
         otra.activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(&otra));
         activar(v);
         tecla(v, Qt::Key_F7);
     }},
    {"a click on the tab bar, F7",
     [](Ventana &v) {
         QTabBar *bar = v.w->SSTab1->tabBar();
         QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(bar->currentIndex()).center());
         tecla(v, Qt::Key_F7);
     }},
    {"another tab and back, F7",
     [](Ventana &v) {
         v.pestana(2);
         v.pestana(0);
         v.tildar(v.w->chkRMensual); // cleared by the other tab
         tecla(v, Qt::Key_F7);
     }},
    {"a click on an empty area, F7",
     [](Ventana &v) {
         clicEnVacio(v);
         tecla(v, Qt::Key_F7);
     }},
};

// The refusals, as the operator reads them.
QString noExiste(const char *filtro, const char *codigo)
{
    return QString::fromUtf8(filtro) + QStringLiteral(": el código \"") + QString::fromLatin1(codigo)
        + QStringLiteral("\" no existe.\r\nElija uno de la lista o corrija el texto.");
}
QString unSoloCodigo(const char *filtro, const char *lista)
{
    return QString::fromUtf8(filtro) + QStringLiteral(": ingrese un solo código; \"") + QString::fromLatin1(lista)
        + QStringLiteral("\" es una lista.");
}

// A text typed over a box, of each kind of box (a range's bound, one code, a
// list, the zone, a date): it runs, read as the report reads it, or it is refused.
struct Codigo {
    const char *df, *hasta; // the box, its "Hasta" ("" none)
    const char *tecleado;
    const char *queda;                  // what the box then holds (nullptr: as typed)
    const char *enSeleccion;            // when it runs, what the record selection holds for it; nullptr: refused
    const char *hastaQueda;             // when it runs, what "Hasta" holds (nullptr: depends on how typing ended)
    QString aviso;                      // when refused, the refusal
    const char *enParametros = nullptr; // when it runs, what the "Parámetros" line says of it
};

// A family typed bare: the box takes its "*" when it loses the focus.
const QString kFamiliaNoExiste = QStringLiteral("Familia: el código \"%1\" no existe.\r\nElija uno de la lista o "
                                                "corrija el texto.");

const Codigo kCodigos[] = {
    // a range: one code in each bound
    {"RUBRO_DESDE",
     "RUBRO_Hasta",
     "2",
     nullptr,
     "{V_MA_ARTICULOS.IdRUBRO} >= '   2'  AND {V_MA_ARTICULOS.IdRUBRO} <= '   2'",
     "2",
     {}},
    {"RUBRO_DESDE",
     "RUBRO_Hasta",
     "02",
     nullptr,
     "{V_MA_ARTICULOS.IdRUBRO} >= '   2'  AND {V_MA_ARTICULOS.IdRUBRO} <= '   2'",
     "02",
     {}},
    {"RUBRO_DESDE", "RUBRO_Hasta", "01/0", nullptr, nullptr, nullptr, noExiste("Rubro", "01/0")},
    {"RUBRO_DESDE", "RUBRO_Hasta", "4,5", nullptr, nullptr, nullptr, unSoloCodigo("Rubro", "4,5")},
    // one code
    {"MARCA_DESDE",
     "",
     "02",
     nullptr,
     "{V_MA_ARTICULOS.IdTipo} >= '   2'  AND {V_MA_ARTICULOS.IdTipo} <= '   2'",
     nullptr,
     {}},
    {"MARCA_DESDE", "", "99", nullptr, nullptr, nullptr, noExiste("Marca", "99")},
    {"MARCA_DESDE", "", "2,3", nullptr, nullptr, nullptr, unSoloCodigo("Marca", "2,3")},
    {"MARCA_DESDE", "", "2,", nullptr, nullptr, nullptr, unSoloCodigo("Marca", "2,")},
    {"PCIA_DESDE", "PCIA_HASTA", "1,2", nullptr, nullptr, nullptr, unSoloCodigo("Pcia.", "1,2")},
    {"UnidadEquiv", "", "04", nullptr, "{S_TA_EQUIV.IDUNIDAD}= '   4'", nullptr, {}},
    // lists: each code read and looked up; "Hasta" never takes a list
    {"VDOR_DESDE", "", "03", nullptr, "IDVENDEDOR}='   3'", nullptr, {}},
    {"VDOR_DESDE", "", "FERNX", nullptr, nullptr, nullptr, noExiste("Vendedor", "FERNX")},
    {"VDOR_DESDE", "", "1,3", nullptr, "IDVENDEDOR}='   1' or {VT_Corvax.IDVENDEDOR}='   3'", nullptr, {}},
    {"CLIENTE_DESDE", "", "C00055,C99999", nullptr, nullptr, nullptr, noExiste("Cliente", "C99999")},
    {"ARTICULO_DESDE",
     "ARTICULO_Hasta",
     "100001,100002",
     nullptr,
     "IDARTICULO}='100001' or {VT_Corvax.IDARTICULO}='100002'",
     "",
     {}},
    // a family: that family and those under it, at every level, however the typing ended
    {"FLIA_DESDE", "FLIA_HASTA", "01", nullptr, "{V_MA_ARTICULOS.IDFAMILIA} LIKE '01*'", nullptr, {}, "Familia 01*"},
    {"FLIA_DESDE",
     "FLIA_HASTA",
     "0101",
     nullptr,
     "{V_MA_ARTICULOS.IDFAMILIA} LIKE '0101*'",
     nullptr,
     {},
     "Familia 0101*"},
    {"FLIA_DESDE",
     "FLIA_HASTA",
     "010101",
     nullptr,
     "{V_MA_ARTICULOS.IDFAMILIA} LIKE '010101*'",
     nullptr,
     {},
     "Familia 010101*"},
    {"FLIA_DESDE", "FLIA_HASTA", "101", nullptr, nullptr, nullptr, kFamiliaNoExiste.arg(QStringLiteral("101"))},
    {"FLIA_DESDE", "FLIA_HASTA", "99", nullptr, nullptr, nullptr, kFamiliaNoExiste.arg(QStringLiteral("99"))},
    {"FLIA_DESDE",
     "FLIA_HASTA",
     "0101,0202",
     nullptr,
     "{V_MA_ARTICULOS.IDFAMILIA} LIKE '0101*' or {V_MA_ARTICULOS.IDFAMILIA} LIKE '0202*'",
     "",
     {},
     "Familia 0101*, 0202*"},
    {"FLIA_DESDE", "FLIA_HASTA", "0101,99", nullptr, nullptr, nullptr, kFamiliaNoExiste.arg(QStringLiteral("99"))},
    // the zone: the zones the customers hold (no search as you type)
    {"ZONA_DESDE", "ZONA_HASTA", "01", nullptr, "{ma_cuentasadic_1.ZONA} >= '   1'", nullptr, {}},
    {"ZONA_DESDE", "ZONA_HASTA", "07", nullptr, nullptr, nullptr, noExiste("Zona", "07")},
    {"ZONA_DESDE", "ZONA_HASTA", "1,07", nullptr, nullptr, nullptr, noExiste("Zona", "07")},
    // a date: put in order (a comma is no date key), its month's last day in "Hasta"
    {"FECHA_DESDE",
     "FECHA_Hasta",
     "1/3/2025",
     "01/03/2025",
     "{VT_Corvax.FECHA} >= Date(2025,03,01)  AND {VT_Corvax.FECHA} <= Date(2025,03,31)",
     "31/03/2025",
     {}},
    {"FECHA_DESDE",
     "FECHA_Hasta",
     "01,03,2025",
     "01/03/2025",
     "{VT_Corvax.FECHA} >= Date(2025,03,01)",
     "31/03/2025",
     {}},
    {"FECHA_DESDE", "FECHA_Hasta", "31/02/2025", nullptr, nullptr, nullptr,
     QStringLiteral("Fecha desde: \"31/02/2025\" no es una fecha válida.\r\nEscríbala como dd/mm/aaaa, por ejemplo "
                    "31/01/2024.")},
};

// One text typed over its box and ended by `fin`: what the box and its
// "Hasta" hold, and what ran or was refused.
void terminarYVer(Ventana &v, const Fin &fin, const Codigo &c)
{
    SCOPED_TRACE(std::string(c.df) + " " + c.tecleado);
    for (QLineEdit *b : v.w->txtfields)
        if (b != v.caja("Titulo"))
            b->clear();
    activar(v);
    v.msgs.clear();
    v.msgs.setDefaultAnswer(vb::vbNo); // no new salesman is added
    QLineEdit *t = v.caja(c.df);
    ASSERT_TRUE(t->isVisible() && t->isEnabled());
    v.entrar(c.df);
    v.teclear(QString::fromLatin1(c.tecleado));
    // the zone has no search as you type: the typing is the box's own
    const bool zona = QLatin1String(c.df) == QLatin1String("ZONA_DESDE");
    ASSERT_EQ(busqueda(v)->isVisible(), !zona);
    fin.terminar(v);
    EXPECT_FALSE(busqueda(v)->isVisible());
    const QString queda = QString::fromLatin1(c.queda ? c.queda : c.tecleado);
    // a family box takes its "*" when it loses the focus
    if (QLatin1String(c.df) != QLatin1String("FLIA_DESDE") || t->text() != queda + QLatin1Char('*')) {
        EXPECT_EQ(t->text(), queda);
    }
    QLineEdit *hasta = *c.hasta ? v.caja(c.hasta) : nullptr;
    if (c.enSeleccion) {
        for (const auto &m : v.msgs.messages)
            ADD_FAILURE() << m.text.toStdString();
        ASSERT_NE(v.control(), nullptr);
        ASSERT_EQ(v.control()->runs.size(), 1);
        const QString seleccion = v.control()->runs.first().selectionFormula;
        EXPECT_TRUE(seleccion.contains(QLatin1String(c.enSeleccion), Qt::CaseInsensitive)) << seleccion.toStdString();
        if (c.enParametros) {
            const QString parametros = v.control()->runs.first().formulas.value(4);
            EXPECT_TRUE(
                parametros.contains(QStringLiteral("'") + QLatin1String(c.enParametros) + QStringLiteral(", "))
                || parametros.contains(QStringLiteral(" ") + QLatin1String(c.enParametros) + QStringLiteral(",")))
                << parametros.toStdString();
        }
        if (hasta && c.hastaQueda) {
            EXPECT_EQ(hasta->text(), QString::fromLatin1(c.hastaQueda));
        }
        return;
    }
    ASSERT_GE(v.msgs.count(), 1);
    EXPECT_EQ(v.msgs.last().text, c.aviso);
    EXPECT_EQ(v.msgs.last().title, QStringLiteral("Aviso al Operador"));
    EXPECT_EQ(v.msgs.last().style, vb::vbCritical);
    EXPECT_TRUE(v.control() == nullptr || v.control()->runs.isEmpty()) << "nothing ran";
    EXPECT_TRUE(t->hasFocus()) << "the box is there to correct";
    if (hasta) {
        EXPECT_EQ(hasta->text(), QString()) << "a refused text fills no \"Hasta\"";
    }
}

} // namespace

// Each way of ending the typing, for each kind of box (a range's bound, one
// code, a list, the zone, a date) and a code that exists, one typed with
// leading zeros, one that does not and a comma: what the report reads as the
// box's codes runs, read as the tables hold them, and fills its "Hasta" with
// one code, never a list; a code that does not exist, or a list in a box the
// report reads as one code, is refused with the same words on every road,
// stays in its box for correction, fills no "Hasta" and runs nothing.
TEST(TerminarTecleo, CadaFormaDeTerminarAceptaLoMismo)
{
    for (const Fin &fin : kFines) {
        SCOPED_TRACE(fin.nombre);
        Ventana v;
        // the unit, province and zone apply with a summary that shows quantities
        v.tildar(v.w->chkRMensual);
        v.tildar(v.w->CHKMuestraCantidades);
        for (const Codigo &c : kCodigos)
            terminarYVer(v, fin, c);
    }
}

// The calendar and the search close when the operator leaves them for a
// place that takes no focus: the boxes beneath are never covered, and a
// click aimed at a control under the calendar reaches that control.
TEST(TerminarTecleo, ElCalendarioYLaListaSeCierranAlSalir)
{
    struct Salida {
        const char *nombre;
        std::function<void(Ventana &)> salir;
    };
    const Salida salidas[] = {
        {"a click on an empty area", [](Ventana &v) { clicEnVacio(v); }},
        {"a click on the tab bar",
         [](Ventana &v) {
             QTabBar *bar = v.w->SSTab1->tabBar();
             QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(bar->currentIndex()).center());
         }},
        {"another tab", [](Ventana &v) { v.pestana(1); }},
        {"another tab by the keys", [](Ventana &v) { v.w->SSTab1->setCurrentIndex(2); }},
    };
    struct Caja {
        const char *df, *teclas, *queda;
    };
    const Caja cajas[] = {
        {"FECHA_DESDE", "01032024", "01/03/2024"},
        {"FECHA_DESDE", "1/3/2024", "01/03/2024"},
        {"RUBRO_DESDE", "BEB", "BEB"},
    };
    for (const Salida &s : salidas) {
        for (const Caja &c : cajas) {
            SCOPED_TRACE(std::string(s.nombre) + ", " + c.df + " " + c.teclas);
            Ventana v;
            v.entrar(c.df);
            v.teclear(QString::fromLatin1(c.teclas));
            ASSERT_TRUE(busqueda(v)->isVisible());
            s.salir(v);
            EXPECT_FALSE(busqueda(v)->isVisible());
            EXPECT_EQ(v.caja(c.df)->text(), QString::fromLatin1(c.queda));
            QWidget *foco = QApplication::focusWidget();
            EXPECT_FALSE(foco && busqueda(v)->isAncestorOf(foco));
        }
    }
}

// After the preview closes, the focus is back in the box the operator was
// in, whether the search was open over it or not.
TEST(TerminarTecleo, ElFocoVuelveALaCajaTrasLaVista)
{
    struct Caso {
        const char *df, *teclas;
        bool abierta; // the search is still open when the report is asked for
    };
    const Caso casos[] = {
        {"RUBRO_DESDE", "2", true},           {"VDOR_DESDE", "3", true},
        {"FECHA_Hasta", "31/12/2024", true},  {"RUBRO_DESDE", "2", false},
        {"FECHA_Hasta", "31/12/2024", false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.df) + (c.abierta ? " with the search open" : ""));
        Ventana v;
        v.fabrica.cambiar({}); // the report engine and its preview
        reportengine::registerReportEngine();
        // the operator looks at the preview, then closes it
        int vistas = 0;
        testsupport::Gancho<platform::ModalHandler> modal{&platform::setModalHandler, [&vistas](QDialog *d) {
                                                              vistas +=
                                                                  d->objectName() == QLatin1String("ReportPreview");
                                                              d->show();
                                                              d->activateWindow();
                                                              EXPECT_TRUE(QTest::qWaitForWindowActive(d));
                                                              d->close();
                                                              return int(QDialog::Rejected);
                                                          }};
        v.caja("FECHA_DESDE")->setText(QStringLiteral("01/12/2024"));
        v.caja("FECHA_Hasta")->setText(QStringLiteral("31/12/2024"));
        v.entrar(c.df);
        v.teclear(QString::fromLatin1(c.teclas));
        if (!c.abierta) {
            tecla(v, Qt::Key_Return);
            ASSERT_FALSE(busqueda(v)->isVisible());
        }
        ASSERT_TRUE(busqueda(v)->isVisible() == c.abierta);
        v.clicBarra(QStringLiteral("PANTALLA"));
        for (const auto &m : v.msgs.messages)
            ADD_FAILURE() << m.text.toStdString();
        EXPECT_EQ(vistas, 1);
        activar(v); // the window system gives the window back its focus
        EXPECT_EQ(QApplication::focusWidget(), v.caja(c.df));
    }
}
