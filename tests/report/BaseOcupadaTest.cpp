// The ranking request while another station holds the demo database (a
// connection of the test's own with BEGIN EXCLUSIVE): one short wait for the
// lock, the busy question once; Cancelar ends the request with nothing run
// (no statistics step, no report, no row written) and nothing more shown;
// Reintentar once the other station is done runs it to the end. The waits
// are counted by the data layer's busy handler, never timed.
#include "DB_Dll.h"
#include "DbProvider.h"
#include "MsgBox.h"
#include "RecordingReportControl.h"
#include "RegistroPendiente.h"
#include "Rp_Corvix.h"
#include "TBarRep.h"
#include "VentanaDePrueba.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using reporttest::Ventana;

const QString kPregunta = QStringLiteral("La base de datos está en uso por otro usuario o proceso.\r\n\r\nElija "
                                         "Reintentar para volver a intentarlo, o Cancelar para dejar la operación "
                                         "sin hacer.");

// What the request left in the database.
struct Rastro {
    int dia = 0, mes = 0, configuracion = 0, errores = 0;
    bool operator==(const Rastro &) const = default;
};

Rastro rastro(Ventana &v)
{
    return {v.contar(QStringLiteral("SELECT COUNT(*) FROM QM_CORVAX_DIA")),
            v.contar(QStringLiteral("SELECT COUNT(*) FROM QM_CORVAX_MES")),
            v.contar(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION")),
            v.contar(QStringLiteral("SELECT COUNT(*) FROM AUX_ERR"))};
}

} // namespace

TEST(VentanaBaseOcupada, PedidoUnaEsperaCortaUnaPreguntaCancelarTerminaYReintentarCorre)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    v.escribir("FECHA_DESDE", QStringLiteral("01/03/2024"));
    v.escribir("FECHA_Hasta", QStringLiteral("31/03/2024"));
    ASSERT_TRUE(v.ejecutar(QStringLiteral("DELETE FROM QM_CORVAX_DIA")));
    ASSERT_TRUE(v.ejecutar(QStringLiteral("DELETE FROM QM_CORVAX_MES")));
    const Rastro antes = rastro(v);

    for (const int respuesta : {vb::vbCancel, vb::vbRetry}) {
        SCOPED_TRACE(respuesta == vb::vbCancel ? "Cancelar" : "Reintentar");
        ASSERT_TRUE(v.tomarBase(v.msgs, respuesta));
        const size_t esperas = ado::sqliteBusyWaits();
        v.clicBarra(QStringLiteral("PANTALLA"));
        v.soltarBase();
        EXPECT_EQ(ado::sqliteBusyWaits() - esperas, 1u);
        EXPECT_EQ(ado::sqliteLastBusyWaitMs(), data::kEsperaVentanaMs);
        ASSERT_EQ(v.msgs.count(), 1); // the question, asked once, and no box after it
        EXPECT_EQ(v.msgs.last().text, kPregunta);
        EXPECT_EQ(v.msgs.last().style, vb::vbRetryCancel + vb::vbCritical);
        ASSERT_NE(v.control(), nullptr);
        if (respuesta == vb::vbCancel) {
            EXPECT_TRUE(v.control()->runs.isEmpty());
            EXPECT_TRUE(rastro(v) == antes);
        } else {
            ASSERT_EQ(v.control()->runs.size(), 1);
            EXPECT_GT(v.contar(QStringLiteral("SELECT COUNT(*) FROM QM_CORVAX_DIA")), 0);
        }
        // the window is ready for the next request, its connection waiting as the program does
        EXPECT_TRUE(w.TBarRep1->ItemEnabled(QStringLiteral("PANTALLA")));
        EXPECT_EQ(DB_Dll::Main().gCnn.busyWaitMs(), -1);
        EXPECT_FALSE(DB_Dll::Main().gCnn.refusesCalls());
    }
}

// A send register row kept on the station (another station held the
// database and the operator answered Cancelar, or the program was ended
// before it was written) goes in when the program starts.
TEST(VentanaBaseOcupada, AlIniciarSeGrabanLosRegistrosDeEnvioPendientes)
{
    Ventana v;
    DB_Dll &db = DB_Dll::Main();
    db.gServidor = QStringLiteral("LOCAL");
    db.gDBName = testsupport::EntornoDemo::nombreBase();
    const QString archivo = sending::guardarFilaRegistro(
        db,
        {QStringLiteral("ventas@corvix.test"), QStringLiteral("cliente@ejemplo.test"), QStringLiteral("Ranking"),
         QString(), QString(), QString(), QStringLiteral("2026-03-04 05:06:07"), QStringLiteral("ADMIN"), QString(),
         QString(), QStringLiteral("OK"), QString(), QStringLiteral("ventas@corvix.test"), QStringLiteral("E")});
    ASSERT_FALSE(archivo.isEmpty());
    const int antes = v.contar(QStringLiteral("SELECT COUNT(*) FROM v_ma_emailmov"));
    v.abrir();
    EXPECT_EQ(v.contar(QStringLiteral("SELECT COUNT(*) FROM v_ma_emailmov")), antes + 1);
    EXPECT_EQ(v.contar(QStringLiteral("SELECT COUNT(*) FROM v_ma_emailmov WHERE Asunto = 'Ranking' AND Status = 'OK' "
                                      "AND FechaHora = '2026-03-04 05:06:07'")),
              1);
    EXPECT_FALSE(QFile::exists(archivo));
    EXPECT_TRUE(sending::filasRegistroPendientes(db).isEmpty());
}
