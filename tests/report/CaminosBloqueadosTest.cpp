// Every road of the ranking window while another station holds the demo
// database, each way it can hold it (an exclusive lock: no one reads; a
// writer's reserved lock: no one writes; a plain read transaction: no one
// commits), answered Cancelar and Reintentar (after the other station is
// done): the request by every button and key, the Enter rule's code check,
// F5 and every pick button, the templates. A road held back costs at most one
// wait, for the window's short limit (counted by the data layer's busy
// handler, never timed), and asks the busy question once; Cancelar leaves
// nothing run, nothing half-written, nothing more shown and no lock behind
// (yet another station locks the database at once); Reintentar runs the road
// to its end. A road that only reads is not held back by a writer or a reader.
#include "DB_Dll.h"
#include "DbProvider.h"
#include "MsgBox.h"
#include "Rp_Corvix.h"
#include "TBarRep.h"
#include "VentanaDePrueba.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

using reporttest::Ventana;
using T = testsupport::EntornoDemo::Tenencia;

const QString kPregunta = QStringLiteral("La base de datos está en uso por otro usuario o proceso.");

// What the window's roads may write.
struct Huella {
    int dia = 0, mes = 0, configuracion = 0, errores = 0, plantillas = 0;
    bool operator==(const Huella &) const = default;
};

Huella huella(Ventana &v)
{
    return {v.contar(QStringLiteral("SELECT COUNT(*) FROM QM_CORVAX_DIA")),
            v.contar(QStringLiteral("SELECT COUNT(*) FROM QM_CORVAX_MES")),
            v.contar(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION")),
            v.contar(QStringLiteral("SELECT COUNT(*) FROM AUX_ERR")),
            v.contar(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIG_FORM"))};
}

// The lookup dialog: the operator clicks its first row with a code and accepts.
struct PrimeraFila {
    int corridas = 0;
    static void elegir(QDialog *d)
    {
        auto *g = d->findChild<QTableWidget *>(QStringLiteral("Grilla"));
        for (int f = 0; g && f < g->rowCount(); ++f) {
            bool conCodigo = false;
            for (int c = 0; c < g->columnCount(); ++c)
                conCodigo = conCodigo || (g->item(f, c) && !g->item(f, c)->text().trimmed().isEmpty());
            if (!conCodigo)
                continue;
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(f, 0)).center());
            break;
        }
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("cmdAceptar")), Qt::LeftButton);
    }
    testsupport::Gancho<platform::ModalHandler> modal{&platform::setModalHandler, [this](QDialog *d) {
                                                          ++corridas;
                                                          d->show();
                                                          elegir(d);
                                                          return d->result();
                                                      }};
};

// A request with the statistics to bring up to date (they are written) and a
// typed article code (checked on the lookup control's connection).
void pedido(Ventana &v)
{
    v.escribir("FECHA_DESDE", QStringLiteral("01/03/2024"));
    v.escribir("FECHA_Hasta", QStringLiteral("31/03/2024"));
    v.escribir("ARTICULO_DESDE", QStringLiteral("100001"));
    v.ejecutar(QStringLiteral("DELETE FROM QM_CORVAX_DIA"));
    v.ejecutar(QStringLiteral("DELETE FROM QM_CORVAX_MES"));
}

bool corrio(Ventana &v)
{
    return v.control() && v.control()->runs.size() == 1;
}

void clave(Ventana &v, Qt::Key k)
{
    v.caja("ARTICULO_DESDE")->setFocus();
    QTest::keyClick(v.caja("ARTICULO_DESDE"), k);
}

void plantilla(Ventana &v, const char *accion)
{
    v.w->CboPlantilla->setCurrentText(QStringLiteral("Trimestral"));
    v.w->TbarPlantilla_ButtonMenuClick(QString::fromLatin1(accion));
}

int plantillasGuardadas(Ventana &v)
{
    return v.contar(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIG_FORM WHERE FORMULARIO LIKE '%@Trimestral'"));
}

// One road: made ready before the lock, walked under it; `hecho` tells
// whether it ran to its end; `escribe`: it writes (so a writer's or a
// reader's lock holds it back too).
struct Camino {
    const char *id; // the case's name
    const char *nombre;
    std::function<void(Ventana &)> preparar, andar;
    std::function<bool(Ventana &)> hecho;
    bool escribe;
};

const Camino kCaminos[] = {
    {"pantalla", "Pantalla", pedido, [](Ventana &v) { v.clicBarra(QStringLiteral("PANTALLA")); }, corrio, true},
    {"impresora", "Impresora", pedido, [](Ventana &v) { v.clicBarra(QStringLiteral("IMPRESORA")); }, corrio, true},
    {"mensaje", "Mensaje", pedido, [](Ventana &v) { v.clicBarra(QStringLiteral("COMPARTIR")); }, corrio, true},
    {"f7", "F7", pedido, [](Ventana &v) { clave(v, Qt::Key_F7); }, corrio, true},
    {"f8", "F8", pedido, [](Ventana &v) { clave(v, Qt::Key_F8); }, corrio, true},
    {"f9", "F9", pedido, [](Ventana &v) { clave(v, Qt::Key_F9); }, corrio, true},
    {"rentabilidad", "Pantalla, the profitability by groups of deposits (their keys rewritten)",
     [](Ventana &v) {
         pedido(v);
         v.pestana(1);
         v.tildar(v.w->OptTipoRep[4]);
     },
     [](Ventana &v) { v.clicBarra(QStringLiteral("PANTALLA")); }, corrio, true},
    {"enter_en_desde", "Enter in a from box: its code checked",
     [](Ventana &v) { v.escribir("ARTICULO_DESDE", QStringLiteral("100001")); },
     [](Ventana &v) { QTest::keyClick(v.caja("ARTICULO_DESDE"), Qt::Key_Return); },
     [](Ventana &v) { return v.caja("ARTICULO_Hasta")->text() == QStringLiteral("100001"); }, false},
    {"f5_en_rubro", "F5 in Rubro", [](Ventana &) {},
     [](Ventana &v) {
         v.entrar("RUBRO_DESDE");
         QTest::keyPress(v.caja("RUBRO_DESDE"), Qt::Key_F5);
     },
     [](Ventana &v) { return !v.caja("RUBRO_DESDE")->text().isEmpty(); }, false},
    {"boton_articulo", "... of Artículo", [](Ventana &) {}, [](Ventana &v) { v.w->cmdSelArt->click(); },
     [](Ventana &v) { return !v.caja("ARTICULO_DESDE")->text().isEmpty(); }, false},
    {"boton_familia", "... of Familia", [](Ventana &) {}, [](Ventana &v) { v.w->cmdSelFam->click(); },
     [](Ventana &v) { return !v.caja("FLIA_DESDE")->text().isEmpty(); }, false},
    {"boton_zona", "... of Zona", [](Ventana &v) { v.tildar(v.w->chkRMensual); },
     [](Ventana &v) { v.w->cmdSelZona->click(); }, [](Ventana &v) { return !v.caja("ZONA_DESDE")->text().isEmpty(); },
     false},
    {"plantilla_grabada", "template saved", [](Ventana &) {}, [](Ventana &v) { plantilla(v, "Grabar"); },
     [](Ventana &v) {
         return plantillasGuardadas(v) > 0 && !v.msgs.messages.isEmpty()
             && v.msgs.last().text == QStringLiteral("Plantilla \"Trimestral\" grabada.");
     },
     true},
    {"plantilla_aplicada", "template applied",
     [](Ventana &v) {
         v.caja("Titulo")->setText(QStringLiteral("De la plantilla"));
         plantilla(v, "Grabar");
         v.caja("Titulo")->setText(QStringLiteral("Otro"));
     },
     [](Ventana &v) { plantilla(v, "Aplicar"); },
     [](Ventana &v) { return v.caja("Titulo")->text() == QStringLiteral("De la plantilla"); }, false},
    {"plantilla_eliminada", "template deleted", [](Ventana &v) { plantilla(v, "Grabar"); },
     [](Ventana &v) { plantilla(v, "Eliminar"); }, [](Ventana &v) { return plantillasGuardadas(v) == 0; }, true},
};

// The window's own questions, answered as the operator goes on; the busy
// question answered `respuesta` (Reintentar once the other station is done).
void responder(Ventana &v, int respuesta)
{
    v.msgs.onShow = [&v, respuesta](const platform::RecordedMessage &m) {
        if (m.text.startsWith(QStringLiteral("¿Desea hacer una consulta selectiva?"))
            || m.text.startsWith(QStringLiteral("Seguro desea borrar la plantilla")))
            return int(vb::vbYes);
        if (!m.text.startsWith(kPregunta))
            return int(vb::vbOK);
        if (respuesta == vb::vbRetry)
            v.ejecutar(QStringLiteral("COMMIT"));
        return respuesta;
    };
}

int preguntas(const Ventana &v)
{
    int n = 0;
    for (const platform::RecordedMessage &m : v.msgs.messages)
        n += m.text.startsWith(kPregunta);
    return n;
}

void andarBajo(const Camino &c, T tenencia, int respuesta)
{
    SCOPED_TRACE(std::string(c.nombre) + ", " + testsupport::EntornoDemo::caso(tenencia, respuesta));
    Ventana v;
    lookup::registrar(); // the lookup dialog, as the program's main does
    v.abrir();
    v.w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.w.get()));
    PrimeraFila dialogo;
    c.preparar(v);
    const Huella antes = huella(v);
    ASSERT_TRUE(v.tomarBase(v.msgs, respuesta, tenencia));
    responder(v, respuesta);
    const size_t esperas = ado::sqliteBusyWaits();
    c.andar(v);
    const size_t hechas = ado::sqliteBusyWaits() - esperas;
    v.soltarBase();
    // the lock of the other station does not hold back what only reads under it
    const bool retenido = tenencia == T::Exclusiva || c.escribe;
    EXPECT_EQ(preguntas(v), retenido ? 1 : 0);
    EXPECT_LE(hechas, 1u);
    if (hechas > 0) {
        EXPECT_EQ(ado::sqliteLastBusyWaitMs(), data::kEsperaVentanaMs);
    }
    EXPECT_TRUE(v.otraEstacionEscribeAlInstante()) << "no lock left behind";
    if (retenido && respuesta == vb::vbCancel) {
        EXPECT_TRUE(v.msgs.last().text.startsWith(kPregunta))
            << "nothing more shown: " << v.msgs.last().text.toStdString();
        EXPECT_FALSE(c.hecho(v));
        EXPECT_TRUE(huella(v) == antes) << "nothing written";
        EXPECT_TRUE(v.control() == nullptr || v.control()->runs.isEmpty()) << "nothing run";
    } else {
        EXPECT_TRUE(c.hecho(v));
    }
    // the window is ready for the next road, its connections waiting as the program does
    EXPECT_TRUE(v.w->TBarRep1->ItemEnabled(QStringLiteral("PANTALLA")));
    EXPECT_EQ(DB_Dll::Main().gCnn.busyWaitMs(), -1);
    EXPECT_FALSE(DB_Dll::Main().gCnn.refusesCalls());
    EXPECT_FALSE(DB_Dll::enTareaDeVentana());
}

} // namespace

class CaminosBloqueados : public ::testing::TestWithParam<const Camino *> {};

TEST_P(CaminosBloqueados, BajoCadaTenencia)
{
    for (const T tenencia : testsupport::EntornoDemo::kTenencias)
        for (const int respuesta : {vb::vbCancel, vb::vbRetry})
            andarBajo(*GetParam(), tenencia, respuesta);
}

namespace {
std::vector<const Camino *> caminos()
{
    std::vector<const Camino *> r;
    for (const Camino &c : kCaminos)
        r.push_back(&c);
    return r;
}
std::string nombreCamino(const ::testing::TestParamInfo<const Camino *> &i)
{
    return i.param->id;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Ventana, CaminosBloqueados, ::testing::ValuesIn(caminos()), nombreCamino);

// The program's start while another station holds the database: an
// exclusive lock is met by the file's check (its one question; Cancelar ends
// the start, Reintentar goes on); a writer's or a reader's lock only by the
// access row the start writes: one wait for the window's short limit and one
// question, Cancelar starting the window with the row unwritten and nothing
// more shown, Reintentar writing it. No lock is left behind either way.
TEST(ArranqueBloqueado, BajoCadaTenencia)
{
    for (const T tenencia : testsupport::EntornoDemo::kTenencias) {
        for (const int respuesta : {vb::vbCancel, vb::vbRetry}) {
            SCOPED_TRACE(testsupport::EntornoDemo::caso(tenencia, respuesta));
            Ventana v;
            const QString accesos = QStringLiteral("SELECT COUNT(*) FROM Control_Acceso");
            const int antes = v.contar(accesos);
            ASSERT_TRUE(v.tomarBase(v.msgs, respuesta, tenencia));
            responder(v, respuesta);
            const size_t esperas = ado::sqliteBusyWaits();
            v.w = std::make_unique<Rp_Corvix>();
            const bool cargada = v.w->Form_Load();
            const size_t hechas = ado::sqliteBusyWaits() - esperas;
            v.soltarBase();
            EXPECT_TRUE(v.otraEstacionEscribeAlInstante()) << "no lock left behind";
            ASSERT_EQ(v.msgs.count(), 1) << v.msgs.last().text.toStdString();
            EXPECT_TRUE(v.msgs.last().text.startsWith(kPregunta));
            EXPECT_LE(hechas, 1u);
            if (hechas > 0) {
                EXPECT_EQ(ado::sqliteLastBusyWaitMs(), data::kEsperaVentanaMs);
            }
            const bool termina = tenencia == T::Exclusiva && respuesta == vb::vbCancel;
            EXPECT_EQ(cargada, !termina);
            EXPECT_EQ(v.fines(), termina ? 1 : 0);
            if (tenencia != T::Exclusiva) {
                EXPECT_EQ(v.contar(accesos), antes + (respuesta == vb::vbRetry ? 1 : 0));
            }
            EXPECT_FALSE(DB_Dll::enTareaDeVentana());
        }
    }
}
