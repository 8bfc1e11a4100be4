// Receipt rows on the demo database: the station's auxiliary rows in ID
// order and the twelve formulas of collection receipts and payment orders,
// compared with data/<case>.txt (RP_ACTUALIZAR_ESPERADOS=1 rewrites them);
// two stations, the one-transaction rule and the confidential views.
#include "AuxiliarRecibos.h"
#include "BaseDemo.h"
#include "DbProvider.h"
#include "FilasAuxiliares.h"
#include "ProgramFolder.h"
#include "Esperados.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>

using recibos::GeneraAuxiliarRecibo_PagoCobranza;
using recibos::ResultadoRecibo;

namespace {

class Recibos : public BaseDemo {
protected:
    // The station's rows in ID order, one line each: every column but ID,
    // Usuario and Preparacion (it holds the process id) that holds a value.
    static QStringList volcado(const QString &clave = impresion::ClaveEstacionImpresion())
    {
        QStringList r;
        QSqlQuery q = DB_Dll::Main().OpenQuery(QStringLiteral("SELECT * FROM AUX_MV_CPTE WHERE ")
                                                   + impresion::CondicionEstacion() + QStringLiteral(" ORDER BY ID"),
                                               {clave}, nullptr);
        while (q.next()) {
            const QSqlRecord rec = q.record();
            QStringList partes;
            for (int i = 0; i < rec.count(); ++i) {
                const QString nombre = rec.fieldName(i);
                if (nombre.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0
                    || nombre.compare(QLatin1String("Usuario"), Qt::CaseInsensitive) == 0
                    || nombre.compare(QLatin1String("Preparacion"), Qt::CaseInsensitive) == 0 || rec.isNull(i))
                    continue;
                partes << nombre + QLatin1Char('=') + rec.value(i).toString();
            }
            r << partes.join(QStringLiteral(" | "));
        }
        return r;
    }

    // A dollar invoice of the customer (U$S 120,99 at 1.005) that CB
    // 0009-00000003-X settles in part with 100.000 pesos at `cotizacion`.
    static void facturaEnDolares(const QString &cotizacion)
    {
        EXPECT_TRUE(sql(QStringLiteral(
            "INSERT INTO MV_CPTE (ID, TC, IdComprobante, IdComplemento, FECHA, CUENTA, UNEGOCIO, IdMoneda, COTIZACION, "
            "TOTAL, ANULADO) SELECT (SELECT MAX(ID) + 1 FROM MV_CPTE), 'FC', '000900000207A', 0, '2024-12-10', CUENTA, "
            "'   1', '   2', 1005, "
            "120.99, 0 FROM MV_CPTE WHERE TC = 'FC' AND IdComprobante = '000900000204A'")));
        EXPECT_TRUE(
            sql(QStringLiteral("INSERT INTO MV_APLICACION (TC, SUCURSAL, NUMERO, LETRA, CUENTA, FECHA, TC_ORIGEN, "
                               "SUCURSAL_ORIGEN, NUMERO_ORIGEN, LETRA_ORIGEN, IMPORTE, COTIZACION, TC_PRINT, "
                               "IDCOMPROBANTE_PRINT) SELECT 'CB', '0009', '00000003', 'X', CUENTA, '2024-12-17', 'FC', "
                               "'0009', '00000207', 'A', 100000, %1, "
                               "'CB', '000900000003X' FROM MV_CPTE WHERE TC = 'FC' AND IdComprobante = '000900000207A'")
                    .arg(cotizacion)));
    }
    static ResultadoRecibo preparar(const char *tc, const char *numero, const char *cuenta, int copias, int items,
                                    QStringList &formulas)
    {
        return GeneraAuxiliarRecibo_PagoCobranza(QString::fromLatin1(tc), QStringLiteral("0009"),
                                                 QString::fromLatin1(numero), QStringLiteral("X"),
                                                 QString::fromLatin1(cuenta), formulas, copias, items, true);
    }
};

// Compares with data/<nombre>.txt; RP_ACTUALIZAR_ESPERADOS=1 writes it.
void compararConArchivo(const QString &nombre, const QStringList &lineas)
{
    testsupport::compararConArchivo(QStringLiteral(RP_TEST_DATA_DIR "/") + nombre + QStringLiteral(".txt"), lineas);
}

} // namespace

// The receipts and payment orders of the demo database and the cases that
// matter, each as its rows, its formulas and the row count.
TEST_F(Recibos, FilasYFormulasPorCaso)
{
    struct Caso {
        const char *nombre;
        std::function<void()> preparacion; // data and settings changes
        const char *tc, *numero, *cuenta;
        int copias, items;
    };
    const auto nada = [] {};
    const std::vector<Caso> casos = {
        // Journal lines lead: cash, a third-party cheque with the drawer's
        // CUIT, a card in three instalments, a transfer, four kinds of
        // withholding and a discount; filler rows up to ten.
        {"cobranza_todos_los_medios", nada, "CB", "00000001", "", 1, 10},
        {"cobranza_sin_cuit_librador",
         [] { configuracion(QStringLiteral("IncluirCuitLibrador"), QStringLiteral("NO")); }, "CB", "00000001", "", 1,
         -1},
        // Applications lead (three documents, two lines); an earlier credit
        // note applied under the same print is one more payment.
        {"cobranza_mas_aplicaciones_que_lineas", nada, "CB", "00000002", "", 1, -1},
        // Dollars: amount in the foreign currency and the quotation.
        {"cobranza_moneda_extranjera", nada, "CB", "00000003", "", 1, -1},
        {"cobranza_cotizacion_cero",
         [] {
             sql(QStringLiteral(
                 "UPDATE MV_ASIENTOS SET COTIZACION = 0 WHERE CUENTA = '1.1.1.11' AND NUMERO = '00000003'"));
         },
         "CB", "00000003", "", 1, -1},
        {"cobranza_cotizacion_nula",
         [] {
             sql(QStringLiteral(
                 "UPDATE MV_ASIENTOS SET COTIZACION = NULL WHERE CUENTA = '1.1.1.11' AND NUMERO = '00000003'"));
         },
         "CB", "00000003", "", 1, -1},
        // An applied document only in the journal (date of the sub-journal,
        // amount of the header) and without a balance row ("0").
        {"cobranza_documento_solo_en_asientos",
         [] {
             sql(QStringLiteral(
                 "INSERT INTO MV_APLICACION (TC, SUCURSAL, NUMERO, LETRA, CUENTA, TC_ORIGEN, SUCURSAL_ORIGEN, "
                 "NUMERO_ORIGEN, LETRA_ORIGEN, IMPORTE, TC_PRINT, IDCOMPROBANTE_PRINT) VALUES ('CB', '0009', "
                 "'00000003', 'X', 'C00049', 'ND', '0009', '00000300', 'A', 1000, 'CB', '000900000003X')"));
             sql(QStringLiteral(
                 "INSERT INTO MV_ASIENTOS (NROASIENTO, FECHA, RENGLON, CUENTA, TC, SUCURSAL, NUMERO, LETRA, "
                 "FECHASUBDIARIO, DEBE, CABIMPORTE) VALUES (900, '2024-12-01', 1, 'C00049', 'ND', "
                 "'0009', '00000300', 'A', '2024-12-02', 1000, 1000)"));
         },
         "CB", "00000003", "", 1, -1},
        // A dollar invoice beside the peso one: its amount and balance in
        // pesos at the rate of the application, its own figures in Columna14.
        {"cobranza_documento_en_otra_moneda", [] { facturaEnDolares(QStringLiteral("1010")); }, "CB", "00000003", "", 1,
         -1},
        // The application without a rate of its own: the invoice's rate.
        {"cobranza_otra_moneda_cotizacion_del_documento", [] { facturaEnDolares(QStringLiteral("NULL")); }, "CB",
         "00000003", "", 1, -1},
        // Withholdings and discount of the document itself (no lines).
        {"cobranza_sin_lineas_retenciones_del_documento", nada, "CB", "00000006", "", 1, -1},
        // No tax-account row: the discount is the granted-discount account.
        {"cobranza_sin_cuentas_de_retencion", [] { sql(QStringLiteral("DELETE FROM TA_CUENTASIVA")); }, "CB",
         "00000001", "", 1, -1},
        // A concept holding an apostrophe, quoted in its formula.
        {"cobranza_concepto_con_apostrofo",
         [] {
             sql(QStringLiteral("UPDATE MV_ASIENTOS SET DETALLE = ? WHERE NUMERO = '00000002' AND RENGLON = 1"),
                 {QStringLiteral("Cobranza D'Angelo\r\nsaldo")});
         },
         "CB", "00000002", "", 1, -1},
        // Payment order, lines lead: own cheque, transfer, cash and the
        // withholdings made; two copies per page of ten rows each.
        {"orden_de_pago_dos_copias", nada, "OPG", "00000004", "P00001", 2, 10},
        // Three copies: the third copies the originals only.
        {"cobranza_tres_copias", nada, "CB", "00000002", "", 3, 5},
        // Payment on account: no applications, the advance.
        {"orden_de_pago_anticipo", nada, "OPG", "00000005", "P00001", 1, -1},
        // A cash line on the debit side of a payment order counts against
        // the payment whichever list leads.
        {"orden_de_pago_efectivo_al_debe",
         [] {
             sql(QStringLiteral(
                 "INSERT INTO MV_ASIENTOS (NROASIENTO, FECHA, RENGLON, CUENTA, TC, SUCURSAL, NUMERO, LETRA, "
                 "DEBE, MONEDA, COTIZACION) VALUES (901, '2024-12-19', 3, '1.1.1.10', "
                 "'OPG', '0009', '00000005', 'X', 500, '   1', 1)"));
         },
         "OPG", "00000005", "P00001", 1, -1},
        // Equal counts: applications lead; purchase invoices read from the
        // purchase documents; a Null balance reads as zero.
        {"pago_aplicaciones_lideran_saldo_nulo",
         [] { sql(QStringLiteral("UPDATE C_MV_CPTE SET IMPORTE = NULL WHERE IDCOMPROBANTE = '000100004610A'")); }, "PG",
         "00000007", "P00001", 1, 4},
        // A withholding certificate lists its own applications, not its
        // journal lines, as further payments.
        {"certificado_ibr",
         [] {
             sql(QStringLiteral(
                 "INSERT INTO MV_ASIENTOS (NROASIENTO, FECHA, RENGLON, CUENTA, TC, SUCURSAL, NUMERO, LETRA, "
                 "DEBE, HABER, DETALLE) VALUES (902, '2024-12-18', 1, 'P00001', 'IBR', '0009', "
                 "'00000008', 'X', 750, 0, 'Retencion IIBB'), (902, '2024-12-18', 2, '2.1.4.03', 'IBR', "
                 "'0009', '00000008', 'X', 0, 750, NULL)"));
             sql(QStringLiteral(
                 "INSERT INTO MV_APLICACION (TC, SUCURSAL, NUMERO, LETRA, CUENTA, TC_ORIGEN, SUCURSAL_ORIGEN, "
                 "NUMERO_ORIGEN, LETRA_ORIGEN, IMPORTE, TC_PRINT, IDCOMPROBANTE_PRINT) VALUES ('OPG', '0009', "
                 "'00000004', 'X', 'P00001', 'FCC', '0001', '00004567', 'A', 750, 'IBR', '000900000008X')"));
         },
         "IBR", "00000008", "P00001", 1, -1},
        // Neither applications nor lines: no rows and no formulas.
        {"sin_aplicaciones_ni_lineas", nada, "CB", "00000099", "", 2, 10},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_NO_FATAL_FAILURE(empezarDeNuevo());
        c.preparacion();
        // Rows another document left at this station are replaced.
        sql(QStringLiteral("INSERT INTO AUX_MV_CPTE (Usuario, TC, IdComprobante, Tipo, Columna1) VALUES (?, 'FC', "
                           "'000500000101A', 'IN', 'anterior')"),
            {impresion::ClaveEstacionImpresion()});
        QStringList formulas{QStringLiteral("Previa = 'x'")};
        const ResultadoRecibo r = preparar(c.tc, c.numero, c.cuenta, c.copias, c.items, formulas);
        EXPECT_TRUE(r.ok) << r.text.toStdString();
        EXPECT_EQ(m_mensajes.count(), 0);
        QStringList lineas{QStringLiteral("# filas: %1").arg(r.filas)};
        lineas << volcado() << QStringLiteral("# formulas") << formulas;
        compararConArchivo(QString::fromLatin1(c.nombre), lineas);
    }
}

// Two stations preparing the same receipt in turn: filler rows and copies
// count and copy only the station's own rows; a station's next receipt
// replaces only its own rows.
TEST_F(Recibos, DosEstacionesEnTurno)
{
    QStringList fa, fb;
    ASSERT_TRUE(preparar("CB", "00000002", "", 2, 6, fa).ok);
    const QStringList a = volcado();
    estacion("pc-deposito", "luis");
    ASSERT_TRUE(preparar("CB", "00000002", "", 3, 6, fb).ok);
    const QStringList b = volcado();
    EXPECT_EQ(a.size(), 12);
    EXPECT_EQ(b.size(), 18);
    EXPECT_EQ(b.mid(0, 12), a);
    EXPECT_EQ(fa, fb);
    // The first station's next receipt leaves the second station's rows.
    estacion("pc-caja1", "ana");
    QStringList f;
    ASSERT_TRUE(preparar("OPG", "00000005", "P00001", 1, -1, f).ok);
    EXPECT_EQ(volcado().size(), 1);
    EXPECT_EQ(volcado(QStringLiteral("PC-DEPOSITO|LUIS")), b);
}

// The stations' waits: far beyond what either needs, within the test's own
// time-out (the children start a program each and may share the machine
// with much else).
constexpr int kEsperaOcupada = 200000; // ms a station waits for the other's transaction
constexpr int kEsperaHijas = 280000;   // ms the test waits for both stations

// Run only as a child process of DosEstacionesAlMismoTiempo: prepares the
// first receipt with two copies of six rows, over and over, in the program
// folder RP_RECIBOS_CARPETA.
TEST(RecibosHija, PreparaEnLaCarpetaDada)
{
    const QString carpeta = qEnvironmentVariable("RP_RECIBOS_CARPETA");
    if (carpeta.isEmpty())
        GTEST_SKIP() << "solo como proceso hijo";
    const testsupport::EntornoHijo entorno(carpeta);
    // Each station waits for the other's transaction as long as it lasts: on
    // a busy machine one preparation can hold the database longer than the
    // program's few seconds, and what is checked here is each station's rows.
    const testsupport::Gancho<int> espera{&ado::setSqliteBusyTimeoutMs, kEsperaOcupada, ado::sqliteBusyTimeoutMs()};
    ASSERT_TRUE(testsupport::EntornoDemo::abrirComoInicio());
    for (int vuelta = 0; vuelta < 15; ++vuelta) {
        QStringList formulas;
        const ResultadoRecibo r =
            GeneraAuxiliarRecibo_PagoCobranza(QStringLiteral("CB"), QStringLiteral("0009"), QStringLiteral("00000002"),
                                              QStringLiteral("X"), QString(), formulas, 2, 6, true);
        ASSERT_TRUE(r.ok) << r.text.toStdString();
        ASSERT_EQ(r.filas, 12);
    }
}

TEST_F(Recibos, DosEstacionesAlMismoTiempo)
{
    const auto hija = [this](const char *computadora, const char *usuario) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("COMPUTERNAME"), QString::fromLatin1(computadora));
        env.insert(QStringLiteral("USERNAME"), QString::fromLatin1(usuario));
        env.insert(QStringLiteral("RP_RECIBOS_CARPETA"), carpeta());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=RecibosHija.*")});
        return p;
    };
    auto a = hija("PC-CAJA1", "ana");
    auto b = hija("PC-DEPOSITO", "luis");
    for (QProcess *p : {a.get(), b.get()}) {
        ASSERT_TRUE(p->waitForFinished(kEsperaHijas));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
    const QStringList filasA = volcado(QStringLiteral("PC-CAJA1|ANA"));
    EXPECT_EQ(filasA.size(), 12);
    EXPECT_EQ(filasA, volcado(QStringLiteral("PC-DEPOSITO|LUIS")));
}

// A statement the database refuses (here a filler row) undoes the whole
// preparation: the station keeps its earlier rows, the formulas are not
// touched, the operator is told and the result says not to print.
TEST_F(Recibos, RechazoNoDejaNadaAMedias)
{
    QStringList formulas;
    ASSERT_TRUE(preparar("CB", "00000002", "", 1, -1, formulas).ok);
    const QStringList antes = volcado();
    {
        QSqlQuery q(conexion());
        ASSERT_TRUE(q.exec(
            QStringLiteral("CREATE TRIGGER rechaza_relleno BEFORE INSERT ON AUX_MV_CPTE WHEN NEW.Columna4 = '  ' "
                           "BEGIN SELECT RAISE(ABORT, 'fila rechazada'); END")));
    }
    QStringList otras{QStringLiteral("Previa = 'x'")};
    const ResultadoRecibo r =
        GeneraAuxiliarRecibo_PagoCobranza(QStringLiteral("CB"), QStringLiteral("0009"), QStringLiteral("00000001"),
                                          QStringLiteral("X"), QString(), otras, 2, 12, false);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.listoParaImprimir());
    EXPECT_TRUE(r.text.startsWith(QStringLiteral("No se pudo preparar la impresión del recibo.\n")));
    EXPECT_TRUE(r.text.contains(QStringLiteral("fila rechazada"))) << r.text.toStdString();
    EXPECT_EQ(otras, QStringList{QStringLiteral("Previa = 'x'")});
    EXPECT_EQ(volcado(), antes);
    ASSERT_EQ(m_mensajes.count(), 1);
    EXPECT_EQ(m_mensajes.last().title, QStringLiteral("Aviso al Operador"));
    EXPECT_EQ(m_mensajes.last().style, vb::vbCritical);
    EXPECT_EQ(m_mensajes.last().text, r.text);
}

// A read the database refuses half-way (the balances' view is gone): the data
// layer's error box first (here answered Abort), then the receipt's own
// message; nothing of the call is kept.
TEST_F(Recibos, LecturaRechazadaSeMuestraYSeDeshace)
{
    QStringList formulas;
    ASSERT_TRUE(preparar("CB", "00000002", "", 1, -1, formulas).ok);
    const QStringList antes = volcado();
    {
        QSqlQuery q(conexion());
        ASSERT_TRUE(q.exec(QStringLiteral("DROP VIEW VE_SALDOAPLICACION")));
    }
    m_mensajes.answers({vb::vbAbort});
    QStringList otras;
    const ResultadoRecibo r =
        GeneraAuxiliarRecibo_PagoCobranza(QStringLiteral("CB"), QStringLiteral("0009"), QStringLiteral("00000001"),
                                          QStringLiteral("X"), QString(), otras, 1, -1, false);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.text.startsWith(QStringLiteral("No se pudo preparar la impresión del recibo.\n")));
    EXPECT_TRUE(r.text.contains(QStringLiteral("VE_SALDOAPLICACION"))) << r.text.toStdString();
    EXPECT_TRUE(otras.isEmpty());
    EXPECT_EQ(volcado(), antes);
    ASSERT_EQ(m_mensajes.count(), 2);
    EXPECT_TRUE(m_mensajes.messages[0].title.contains(QStringLiteral("AbrirRecordset")))
        << m_mensajes.messages[0].title.toStdString();
    EXPECT_EQ(m_mensajes.messages[0].style, platform::kErrorDialogStyle);
    EXPECT_EQ(m_mensajes.last().title, QStringLiteral("Aviso al Operador"));
    EXPECT_EQ(m_mensajes.last().text, r.text);
}

// The preparations' reads (Sentencias::filas) go the data layer's way: a
// user who is not an administrator reads the confidential views, and a
// refused query is raised with the database's text, shown first only when
// asked (the preparations of documents tell it in their own words).
TEST_F(Recibos, SentenciasLeenPorLaCapaDeDatos)
{
    impresion::Sentencias s(DB_Dll::Main());
    const QString cuenta = QStringLiteral("SELECT Codigo FROM MA_CUENTAS WHERE Codigo = ?");
    EXPECT_EQ(s.filas(cuenta, {QStringLiteral("1.1.1.12")}).size(), 1);
    DB_Dll::Main().gEsAdmin = false;
    EXPECT_TRUE(s.filas(cuenta, {QStringLiteral("1.1.1.12")}).isEmpty());
    EXPECT_EQ(m_mensajes.count(), 0);

    for (const bool mostrar : {false, true}) {
        m_mensajes.clear();
        m_mensajes.answers({vb::vbAbort});
        QString texto;
        try {
            s.filas(QStringLiteral("SELECT * FROM NO_EXISTE"), {},
                    mostrar ? DB_Dll::AvisoFallo::Mostrar : DB_Dll::AvisoFallo::Devolver);
            ADD_FAILURE() << "no failure raised";
        } catch (const impresion::FalloSentencia &f) {
            texto = f.descripcion;
        }
        EXPECT_EQ(texto, QStringLiteral("El nombre de objeto 'NO_EXISTE' no es válido.")) << mostrar;
        EXPECT_EQ(m_mensajes.count(), mostrar ? 1 : 0);
    }
}

// A user who is not an administrator sees only the confidential views: a
// line on a confidential cash account is no payment medium for him.
TEST_F(Recibos, CuentaConfidencialSoloParaAdministradores)
{
    sql(QStringLiteral("UPDATE MV_ASIENTOS SET CUENTA = '1.1.1.12' WHERE NUMERO = '00000002' AND CUENTA = '1.1.1.10'"));
    QStringList admin, otro;
    ASSERT_TRUE(preparar("CB", "00000002", "", 1, -1, admin).ok);
    EXPECT_TRUE(volcado().first().contains(QStringLiteral("Columna4=CAJA GERENCIA")));
    DB_Dll::Main().gEsAdmin = false;
    ModGlobal::SS_CONFIDENCIALIDAD = true;
    ASSERT_TRUE(preparar("CB", "00000002", "", 1, -1, otro).ok);
    EXPECT_FALSE(volcado().first().contains(QStringLiteral("Columna4")));
    EXPECT_TRUE(admin.contains(QStringLiteral("Prm_ImporteMP = '14.680,00'")));
    EXPECT_TRUE(otro.contains(QStringLiteral("Prm_ImporteMP = '2.420,00'")));
}
