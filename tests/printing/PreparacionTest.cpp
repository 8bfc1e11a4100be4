// Print preparation on the demo database: the auxiliary rows of every kind
// of document (row dumps in ID order against the files of data/filas/), the
// selection forms, two stations, the transaction and the reported problems.
#include "AuxiliarComprobantes.h"
#include "BaseImpresion.h"
#include "DB_Dll.h"
#include "DbProvider.h"
#include "FilasAuxiliares.h"
#include "FixtureDb.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "ProgramFolder.h"
#include "QrAfip.h"
#include "Esperados.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

QString decodificarQr(const QByteArray &png); // QrAfipTest.cpp

using namespace impresion;

namespace {

// Fixture for the print-preparation tests. It adds helpers that read rows through the program's
// main connection, set configuration keys, prepare one document and dump the station's rows as
// text lines. m_mensajes collects the message boxes the program shows, so tests can count and
// inspect them.
class Impresion : public impresiontest::BaseImpresion {
protected:
    // Runs a query with bound values on DB_Dll::Main() through Sentencias and returns each row as
    // a map. The tests read exactly what the program's own connection sees.
    static QList<QVariantMap> filas(const QString &consulta, const QVariantList &valores = {})
    {
        Sentencias s(DB_Dll::Main());
        return s.filas(consulta, valores);
    }
    static void configuracion(const QString &clave, const QString &valor)
    {
        // Deletes before inserting so a key ends up with one row holding the new value, whether or
        // not the demo database already had it. Rows are always written in group DATOS with an
        // empty ValorAux.
        sql(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = ?"), {clave});
        sql(QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, ValorAux) VALUES ('DATOS', ?, ?, '')"),
            {clave, valor});
    }

    static ResultadoPreparacion preparar(const QString &tc, const QString &id)
    {
        // PrepararComprobante takes the type by reference and may rewrite it, so a copy is passed
        // and the caller's value stays untouched.
        QString t = tc;
        return PrepararComprobante(t, id, true);
    }

    // The station's rows in ID order, one line each: every column but ID and
    // Usuario that holds a value.
    static QStringList volcado(const QString &clave = ClaveEstacionImpresion())
    {
        // Builds one text line per station row, for comparison with the expected files. ID,
        // Usuario, Preparacion, IDARTICULO and null columns are left out, so the lines depend only
        // on what the preparation wrote.
        QStringList r;
        // CondicionEstacion supplies the WHERE clause for the station key bound in clave. Ordering
        // by ID keeps the lines in insertion order.
        QSqlQuery q = DB_Dll::Main().OpenQuery(QStringLiteral("SELECT * FROM AUX_MV_CPTE WHERE ") + CondicionEstacion()
                                                   + QStringLiteral(" ORDER BY ID"),
                                               {clave}, nullptr);
        while (q.next()) {
            const QSqlRecord rec = q.record();
            QStringList partes;
            for (int i = 0; i < rec.count(); ++i) {
                const QString nombre = rec.fieldName(i);
                // IDARTICULO is computed by the database from Tipo and Columna1;
                // Preparacion holds the process id.
                if (nombre.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0
                    || nombre.compare(QLatin1String("Usuario"), Qt::CaseInsensitive) == 0
                    || nombre.compare(QLatin1String("Preparacion"), Qt::CaseInsensitive) == 0
                    || nombre.compare(QLatin1String("IDARTICULO"), Qt::CaseInsensitive) == 0 || rec.isNull(i))
                    continue;
                QString v = rec.value(i).toString();
                // A CRLF inside a value would split the line in the expected file, so it is
                // written as the literal characters \r\n.
                v.replace(QLatin1String("\r\n"), QLatin1String("\\r\\n"));
                partes << nombre + QLatin1Char('=') + v;
            }
            r << partes.join(QStringLiteral(" | "));
        }
        return r;
    }

    // The station's image rows: type, id, logo position, what the QR says,
    // which agency picture and whether the logo is there.
    QStringList volcadoQr(const QString &clave = ClaveEstacionImpresion()) const
    {
        // Each image row becomes "TC id logo=… img=… logoEmpresa=… qr=…". The stored agency
        // picture is compared byte for byte with AFIP.PNG and ARCA.PNG from the program folder;
        // anything else shows as "?" and an empty one as "-".
        QStringList r;
        const QByteArray afip = testsupport::readAll(archivo(QStringLiteral("AFIP.PNG")));
        const QByteArray arca = testsupport::readAll(archivo(QStringLiteral("ARCA.PNG")));
        for (const QVariantMap &f : filas(QStringLiteral("SELECT * FROM AUX_MV_CPTEQR WHERE ") + CondicionEstacion()
                                              + QStringLiteral(" ORDER BY IdComprobante"),
                                          {clave})) {
            const QByteArray qr = campo(f, QStringLiteral("QR_AFIP")).toByteArray();
            const QByteArray img = campo(f, QStringLiteral("IMG_AFIP")).toByteArray();
            // An empty QR shows as "-". Otherwise the PNG is decoded back to its text, so the dump
            // shows what a reader would scan.
            QString textoQr = qr.isEmpty() ? QStringLiteral("-") : decodificarQr(qr);
            // When the QR text begins with kDireccionQrAfip, the rest is base64. It is decoded so
            // the line shows the payload, with fields such as ptoVta, nroCmp and cuit that later
            // tests look for.
            if (textoQr.startsWith(QLatin1String(kDireccionQrAfip)))
                textoQr =
                    QString::fromUtf8(QByteArray::fromBase64(textoQr.mid(int(strlen(kDireccionQrAfip))).toLatin1()));
            r << QStringLiteral("%1 %2 logo=%3 img=%4 logoEmpresa=%5 qr=%6")
                     .arg(campo(f, QStringLiteral("TC")).toString(),
                          campo(f, QStringLiteral("IdComprobante")).toString(),
                          campo(f, QStringLiteral("muestra_logo")).toString(),
                          img.isEmpty()     ? QStringLiteral("-")
                              : img == afip ? QStringLiteral("AFIP.PNG")
                              : img == arca ? QStringLiteral("ARCA.PNG")
                                            : QStringLiteral("?"),
                          campo(f, QStringLiteral("LOGO_EMPRESA")).isNull() ? QStringLiteral("no")
                                                                            : QStringLiteral("si"),
                          textoQr);
        }
        return r;
    }

    platform::ScriptedMessages m_mensajes;
};

// Compares with data/filas/<nombre>.txt; RP_ACTUALIZAR_ESPERADOS=1 writes it.
void compararConArchivo(const QString &nombre, const QStringList &lineas)
{
    // RP_TEST_DATA_DIR is a string literal joined at compile time with "/filas/"; the case name
    // gives the file name.
    testsupport::compararConArchivo(QStringLiteral(RP_TEST_DATA_DIR "/filas/") + nombre + QStringLiteral(".txt"),
                                    lineas);
}

} // namespace

// One fixture per kind of document and per case that matters: the rows of
// the station in ID order and its image rows.
TEST_F(Impresion, FilasPorDocumento)
{
    // Each case names its expected file and resets the database. It then applies its own settings,
    // runs the preparation and states how many notices (avisos) it should report.
    struct Caso {
        const char *nombre;
        std::function<void()> preparacion; // settings and data changes
        std::function<ResultadoPreparacion()> llamada;
        int avisos;
    };
    // Wraps a type and id into a deferred call to preparar. The call runs only after
    // empezarDeNuevo and the case's preparacion have changed the data.
    const auto uno = [](const char *tc, const char *id) {
        return [=] { return preparar(QString::fromLatin1(tc), QString::fromLatin1(id)); };
    };
    const auto tarea = [](const char *idTarea) {
        // Prepares work order 0005-00000107-X with three rows per section and the given task id.
        // This exercises the single-task path instead of the whole document.
        return [=] {
            QString tc = QStringLiteral("OT");
            return GeneraAuxiliarComprobantes(tc, QStringLiteral("0005"), QStringLiteral("00000107"),
                                              QStringLiteral("X"), QStringLiteral("0"), 3, {}, {}, {}, {}, {}, {},
                                              QString::fromLatin1(idTarea), false, true);
        };
    };
    const std::vector<Caso> casos = {
        {"factura_a_autorizada", [] {}, uno("FC", "000500000101A"), 0},
        {"factura_b_moneda_extranjera", [] {}, uno("FC", "000500000102B"), 0},
        {"nota_credito_a_lotes", [] {}, uno("NC", "000500000103A"), 0},
        {"nota_credito_b_sin_cae", [] {}, uno("NC", "000500000104B"), 0},
        {"pedido", [] {}, uno("NP", "000500000106X"), 0},
        {"remito_lotes_despachos_pendientes", [] {}, uno("RM", "000500000105R"), 0},
        {"remito_sin_retail", [] { configuracion(QStringLiteral("RETAIL"), QStringLiteral("NO")); },
         uno("RM", "000500000105R"), 0},
        {"orden_trabajo_tareas", [] {}, uno("OT", "000500000107X"), 0},
        {"orden_trabajo_una_tarea_sin_importes",
         [] { configuracion(QStringLiteral("NoMostrarImportesEnOT"), QStringLiteral("SI")); }, tarea("T2"), 0},
        {"orden_trabajo_diario", [] {}, tarea("T3"), 0},
        {"orden_trabajo_tarea_sin_diario", [] {}, tarea("T9"), 0},
        {"factura_entregado_mostrador_y_ceros_ignorados",
         [] {
             // Enables counter delivery and the ignoring of zero amounts. One line then gets a
             // delivered quantity of 2.5, so the dump shows that column filled.
             configuracion(QStringLiteral("entregado_mostrador"), QStringLiteral("SI"));
             configuracion(QStringLiteral("IgnoraImportesCeroEnOC"), QStringLiteral("SI"));
             sql(QStringLiteral(
                 "UPDATE MV_CPTE_INSUMOS SET EntregadoMOstrador = 2.5 WHERE TC = 'FC' AND IdComprobante = "
                 "'000500000101A' AND IdArticulo = 'CANO12'"));
         },
         uno("FC", "000500000101A"), 0},
        {"factura_maderera",
         [] {
             // A program-wide flag, set directly rather than through configuration; it is cleared
             // at the end of each loop pass.
             ModGlobal::MADERERA = true;
             sql(QStringLiteral("UPDATE MV_CPTE_INSUMOS SET Ud_Pr = 'P2', Importe_Ud = 12.75 WHERE TC = 'FC' AND "
                                "IdComprobante = '000500000102B'"));
         },
         uno("FC", "000500000102B"), 0},
        {"proforma_con_iva_robado",
         [] {
             configuracion(QStringLiteral("RobaIvaProforma"), QStringLiteral("SI"));
             configuracion(QStringLiteral("PrintLogo_Proforma"), QStringLiteral("SI"));
             // Turns credit note 103A into a proforma (FP) in the header, the lines and the
             // observations. All three tables are changed so the preparation still finds every
             // part of the document under the new type.
             sql(QStringLiteral(
                 "UPDATE MV_CPTE SET TC = 'FP', CondicionIva = '1' WHERE IdComprobante = '000500000103A'"));
             sql(QStringLiteral("UPDATE MV_CPTE_INSUMOS SET TC = 'FP', Importe = 250, Importe_S_IVA = 250 WHERE "
                                "IdComprobante = '000500000103A'"));
             sql(QStringLiteral("UPDATE MV_CPTE_OBSERV SET TC = 'FP' WHERE IdComprobante = '000500000103A'"));
         },
         uno("FP", "000500000103A"), 0},
        // Neither a rate of its own nor a quotation of its day.
        {"foranea_sin_cotizacion",
         [] {
             // With no quotations at all and the document's own rate set to zero, no rate is
             // available. The case expects exactly one notice.
             sql(QStringLiteral("DELETE FROM TA_COTIZACION"));
             sql(QStringLiteral(
                 "UPDATE MV_CPTE SET COTIZACION = 0 WHERE TC = 'FC' AND IdComprobante = '000500000102B'"));
         },
         uno("FC", "000500000102B"), 1},
        // Its own rate, on a day without quotations: the QR carries the document's rate.
        {"foranea_con_cotizacion_propia", [] { sql(QStringLiteral("DELETE FROM TA_COTIZACION")); },
         uno("FC", "000500000102B"), 0},
        {"autorizada_sin_qr",
         [] {
             // A CAE of 8000 digits is longer than even a numeric QR code can hold. The document
             // stays authorised, and the case expects one notice for the missing QR.
             sql(QStringLiteral("UPDATE MV_CPTE_ELECTRONICOS SET CAE = ? WHERE IDCOMPROBANTE = '000500000101A'"),
                 {QString(8000, QLatin1Char('7'))});
         },
         uno("FC", "000500000101A"), 1},
        {"importe_demasiado_grande",
         [] { sql(QStringLiteral("UPDATE MV_CPTE SET TOTAL = 1e13 WHERE IdComprobante = '000500000104B'")); },
         uno("NC", "000500000104B"), 1},
        {"resumen_de_lotes_largo",
         [] {
             // Seven lines, each with lots worth more than the 50 characters of a line's part.
             for (int n = 1; n <= 7; ++n) {
                 QString lotes, series;
                 for (int k = 0; k < 6; ++k) {
                     // Each lot reads like |LOTE-1-000: one bar, "LOTE-", the line number, a dash
                     // and k padded to three digits, so 11 characters. Six of them make 66
                     // characters per line, past the 50 the comment names.
                     lotes += QStringLiteral("|LOTE-%1-%2").arg(n).arg(k, 3, 10, QLatin1Char('0'));
                     series += QStringLiteral("|1");
                 }
                 sql(QStringLiteral(
                         "INSERT INTO MV_CPTE_INSUMOS (TC, IdComprobante, IdComplemento, IdArticulo, Descripcion, "
                         "Cantidad, Importe, Total, Importe_S_IVA, AlicIVA, Nro_Lote, Nro_Serie) "
                         "VALUES ('NC', '000500000104B', 0, 'VALV34', 'VALVULA', 6, 1, 6, 1, 0, ?, ?)"),
                     {lotes, series});
             }
         },
         uno("NC", "000500000104B"), 0},
        {"secciones_de_cinco_filas", [] {},
         [] {
             // Remito 105R with five rows per section, to compare against the default of three
             // used by the other cases.
             QString tc = QStringLiteral("RM");
             return GeneraAuxiliarComprobantes(tc, QStringLiteral("0005"), QStringLiteral("00000105"),
                                               QStringLiteral("R"), QStringLiteral("0"), 5, {}, {}, {}, {}, {}, {}, {},
                                               false, true);
         },
         0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Every case starts from the demo data, so settings and updates from earlier cases do not
        // leak. A fatal failure inside the reset stops the test.
        ASSERT_NO_FATAL_FAILURE(empezarDeNuevo());
        c.preparacion();
        const ResultadoPreparacion r = c.llamada();
        EXPECT_TRUE(r.ok) << r.text.toStdString();
        EXPECT_EQ(r.comprobantes, 1);
        // On a count mismatch, the notices are printed joined by newlines so the differing texts
        // are visible.
        EXPECT_EQ(r.avisos.size(), c.avisos) << r.avisos.join(QLatin1Char('\n')).toStdString();
        // Expected file layout: the row dump, a "--" line, the image rows, another "--", then the
        // notices. A change in any of the three shows up as a diff.
        compararConArchivo(QString::fromLatin1(c.nombre),
                           volcado() + QStringList{QStringLiteral("--")} + volcadoQr()
                               + QStringList{QStringLiteral("--")} + r.avisos);
        // Without this reset, factura_maderera would leave the flag set for every case after it,
        // since the case loop sets it directly.
        ModGlobal::MADERERA = false;
    }
}

namespace {

// Reduces a dump to the sequence of documents present. A run of consecutive lines of the same TC
// and IdComprobante becomes one "TC id" entry. For example, lines FC X, FC X, NC Y, FC X give FC
// X, NC Y, FC X.
QStringList tiposYDocumentos(const QStringList &volcado)
{
    QStringList r;
    for (const QString &l : volcado) {
        QString tc, id, tipo;
        for (const QString &p : l.split(QStringLiteral(" | "))) {
            if (p.startsWith(QLatin1String("TC=")))
                tc = p.mid(3);
            else if (p.startsWith(QLatin1String("IdComprobante=")))
                id = p.mid(14);
            else if (p.startsWith(QLatin1String("Tipo=")))
                tipo = p.mid(5);
        }
        const QString e = tc + QLatin1Char(' ') + id;
        if (r.isEmpty() || r.last() != e)
            r << e;
    }
    return r;
}

} // namespace

// Prepares one invoice with the third argument true. Expected result: the station holds only that
// invoice's rows, the type is not rewritten and no message box appears.
TEST_F(Impresion, LaVentanaDeEnvioPreparaSoloEseComprobante)
{
    // Earlier rows of the station, one of them written with other capitals.
    sql(QStringLiteral("INSERT INTO AUX_MV_CPTE (Usuario, TC, IdComprobante, IdComplemento, Tipo) VALUES (?, 'FC', "
                       "'VIEJO', 0, 'IN')"),
        {QStringLiteral("pc-caja1|ana")});
    QString tc = QStringLiteral("FC");
    const ResultadoPreparacion r = PrepararComprobante(tc, QStringLiteral("000500000101A"), true);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.listoParaImprimir());
    EXPECT_EQ(tc, QStringLiteral("FC"));
    EXPECT_EQ(tiposYDocumentos(volcado()), QStringList{QStringLiteral("FC 000500000101A")});
    EXPECT_EQ(ClaveEstacionImpresion(), QStringLiteral("PC-CAJA1|ANA"));
    EXPECT_EQ(filas(QStringLiteral("SELECT DISTINCT Usuario FROM AUX_MV_CPTE")).size(), 1);
    EXPECT_EQ(m_mensajes.count(), 0);
}

TEST_F(Impresion, FormasDeSeleccion)
{
    // The database IDs of invoice 101A and remito 105R, used to build the ID lists in the cases
    // below.
    const QString fc101 = filas(QStringLiteral("SELECT ID FROM MV_CPTE WHERE IdComprobante = '000500000101A'"))
                              .first()
                              .value(QStringLiteral("ID"))
                              .toString();
    const QString rm105 = filas(QStringLiteral("SELECT ID FROM MV_CPTE WHERE IdComprobante = '000500000105R'"))
                              .first()
                              .value(QStringLiteral("ID"))
                              .toString();
    struct Caso {
        const char *nombre;
        QString tc;
        QStringList desde, hasta; // branch, number, letter, complement
        QString listaId, listaIdComprobante;
        QString tcDespues;
        QStringList documentos;
    };
    // Four empty strings, so that desde[0..3] and hasta[0..3] can be indexed in the cases that
    // give no range.
    const QStringList vacio{QString(), QString(), QString(), QString()};
    const std::vector<Caso> casos = {
        {"todo con un id toma su tipo",
         QStringLiteral("todo"),
         vacio,
         vacio,
         rm105,
         {},
         QStringLiteral("RM"),
         {QStringLiteral("RM 000500000105R")}},
        {"todo con varios ids, cada uno con su tipo",
         QStringLiteral("TODO"),
         vacio,
         vacio,
         fc101 + QStringLiteral(", ") + rm105,
         {},
         QString(),
         {QStringLiteral("FC 000500000101A"), QStringLiteral("RM 000500000105R")}},
        {"lista de ids de un tipo deja fuera los de otro",
         QStringLiteral("FC"),
         vacio,
         vacio,
         fc101 + QLatin1Char(',') + rm105,
         {},
         QStringLiteral("FC"),
         {QStringLiteral("FC 000500000101A")}},
        {"dos ids de comprobante entre apostrofes",
         QStringLiteral("FC"),
         vacio,
         vacio,
         {},
         QStringLiteral("'000500000101A','000500000102B'"),
         QStringLiteral("FC"),
         {QStringLiteral("FC 000500000101A"), QStringLiteral("FC 000500000102B")}},
        {"rango de dos notas de credito",
         QStringLiteral("NC"),
         {"0005", "00000103", "A", "0"},
         {"0005", "00000104", "B", "0"},
         {},
         {},
         QStringLiteral("NC"),
         {QStringLiteral("NC 000500000103A"), QStringLiteral("NC 000500000104B")}},
        {"hasta vacio: solo el desde",
         QStringLiteral("NC"),
         {"0005", "00000104", "B", ""},
         vacio,
         {},
         {},
         QStringLiteral("NC"),
         {QStringLiteral("NC 000500000104B")}},
        {"complemento fuera del rango",
         QStringLiteral("NC"),
         {"0005", "00000104", "B", "1"},
         vacio,
         {},
         {},
         QStringLiteral("NC"),
         {}},
        {"ningun comprobante",
         QStringLiteral("FC"),
         {"9999", "00000001", "A", "0"},
         vacio,
         {},
         {},
         QStringLiteral("FC"),
         {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // A leftover row is planted before every case. An expected list without ANTERIOR shows
        // that a call with mantener false clears the station's earlier rows.
        sql(QStringLiteral("INSERT INTO AUX_MV_CPTE (Usuario, TC, IdComprobante, IdComplemento, Tipo) VALUES (?, 'XX', "
                           "'ANTERIOR', 0, '')"),
            {ClaveEstacionImpresion()});
        QString tc = c.tc;
        // Arguments: type; range start (branch, number, letter, complement); three rows per
        // section; range end; list of IDs; list of document ids; task id; mantener; and a last
        // flag that these tests pass as true except in the invalid-list checks.
        const ResultadoPreparacion r =
            GeneraAuxiliarComprobantes(tc, c.desde[0], c.desde[1], c.desde[2], c.desde[3], 3, c.hasta[0], c.hasta[1],
                                       c.hasta[2], c.hasta[3], c.listaId, c.listaIdComprobante, {}, false, true);
        EXPECT_TRUE(r.ok) << r.text.toStdString();
        EXPECT_EQ(tc, c.tcDespues);
        EXPECT_EQ(tiposYDocumentos(volcado()), c.documentos);
        // r.comprobantes must match the number of distinct documents in the dump. When nothing is
        // selected, that is zero and the call still succeeds.
        EXPECT_EQ(r.comprobantes, c.documentos.size());
    }
}

TEST_F(Impresion, MantenerFilasAgregaOtroComprobante)
{
    // Prepares an invoice, then adds credit note 104B with mantener true, so the second call
    // appends instead of replacing.
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000500000101A")).ok);
    const QStringList antes = volcado();
    QString tc = QStringLiteral("NC");
    ASSERT_TRUE(GeneraAuxiliarComprobantes(tc, QStringLiteral("0005"), QStringLiteral("00000104"), QStringLiteral("B"),
                                           QStringLiteral("0"), 3, {}, {}, {}, {}, {}, {}, {}, true, true)
                    .ok);
    const QStringList despues = volcado();
    // The invoice's lines must be unchanged and still come first, with the credit note's lines
    // after them.
    EXPECT_EQ(despues.mid(0, antes.size()), antes);
    EXPECT_EQ(tiposYDocumentos(despues),
              (QStringList{QStringLiteral("FC 000500000101A"), QStringLiteral("NC 000500000104B")}));
}

TEST_F(Impresion, DosEstacionesConservanSusFilas)
{
    // estacion sets the computer and user that make up ClaveEstacionImpresion. The second station
    // has its own key, so its rows and image rows are kept apart from the first.
    estacion("pc-caja1", "ana");
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000500000101A")).ok);
    const QString a = ClaveEstacionImpresion();
    const QStringList filasA = volcado(a);

    estacion("PC-Deposito", "Luis");
    const QString b = ClaveEstacionImpresion();
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000500000101A")).ok);
    QString tc = QStringLiteral("RM");
    ASSERT_TRUE(GeneraAuxiliarComprobantes(tc, QStringLiteral("0005"), QStringLiteral("00000105"), QStringLiteral("R"),
                                           QStringLiteral("0"), 3, {}, {}, {}, {}, {}, {}, {}, true, true)
                    .ok);
    // Station B preparing the same invoice and adding a remito leaves station A's rows exactly as
    // they were.
    EXPECT_EQ(volcado(a), filasA);
    EXPECT_EQ(volcado(b).mid(0, filasA.size()), filasA);
    EXPECT_EQ(tiposYDocumentos(volcado(b)),
              (QStringList{QStringLiteral("FC 000500000101A"), QStringLiteral("RM 000500000105R")}));

    // Each station keeps its own image row of the same document.
    EXPECT_EQ(volcadoQr(a).size(), 1);
    // B holds image rows for the invoice and the remito. Its first row, the invoice's, equals A's.
    EXPECT_EQ(volcadoQr(b).size(), 2);
    EXPECT_EQ(volcadoQr(a).first(), volcadoQr(b).first());

    // The first station prepares again: only its rows and its image rows
    // change (the earlier preparation's image row goes with its rows).
    estacion("PC-CAJA1", "ANA");
    // Preparing the credit note replaces all of A's rows and its image row. B's two documents and
    // two image rows stay.
    ASSERT_TRUE(preparar(QStringLiteral("NC"), QStringLiteral("000500000104B")).ok);
    EXPECT_EQ(tiposYDocumentos(volcado(a)), QStringList{QStringLiteral("NC 000500000104B")});
    EXPECT_EQ(tiposYDocumentos(volcado(b)),
              (QStringList{QStringLiteral("FC 000500000101A"), QStringLiteral("RM 000500000105R")}));
    ASSERT_EQ(volcadoQr(a).size(), 1);
    EXPECT_TRUE(volcadoQr(a).first().startsWith(QStringLiteral("NC 000500000104B")));
    EXPECT_EQ(volcadoQr(b).size(), 2);
}

TEST_F(Impresion, UnaSentenciaRechazadaNoDejaMedioComprobante)
{
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000500000101A")).ok);
    const QStringList antes = volcado();
    const QStringList qrAntes = volcadoQr();
    {
        // DDL through a plain connection of the test.
        QSqlQuery q(conexion());
        // The trigger aborts any insert of a row with Tipo 'OC', so the preparation of work order
        // 107X fails part way through its rows.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER TR_RECHAZO BEFORE INSERT ON AUX_MV_CPTE WHEN NEW.Tipo = 'OC' "
                                          "BEGIN SELECT RAISE(ABORT, 'fila de otros conceptos rechazada'); END")));
    }
    conexion().close();
    QString tc = QStringLiteral("OT");
    const ResultadoPreparacion r = PrepararComprobante(tc, QStringLiteral("000500000107X"));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.listoParaImprimir());
    // Rows and image rows equal to those before the call mean the rejected statement undid the
    // whole preparation, not just the failing row.
    EXPECT_EQ(volcado(), antes);
    EXPECT_EQ(volcadoQr(), qrAntes);
    ASSERT_EQ(m_mensajes.count(), 1);
    EXPECT_TRUE(
        m_mensajes.last().text.startsWith(QStringLiteral("No se pudo preparar la impresión del comprobante.\n")));
    EXPECT_TRUE(m_mensajes.last().text.contains(QStringLiteral("fila de otros conceptos rechazada")))
        << m_mensajes.last().text.toStdString();
    EXPECT_EQ(m_mensajes.last().title, QStringLiteral("Aviso al Operador"));
    // Only the icon bits of the message-box style, the 0x70 group of the VB constants, are
    // compared, so the button bits do not matter.
    EXPECT_EQ(m_mensajes.last().style & 0x70, vb::vbCritical);
    EXPECT_EQ(r.text, m_mensajes.last().text); // the result says what the operator was told
}

TEST_F(Impresion, ListasQueNoSonDeNumerosSeRechazan)
{
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000500000101A")).ok);
    const QStringList antes = volcado();
    // Lists of IDs that are not plain numbers separated by commas: SQL fragments, letters, and
    // only blanks and a comma. Each one must be refused with the message naming the list, and the
    // station rows must stay as they were.
    for (const char *lista : {"1) OR (1=1", "12;DELETE FROM AUX_MV_CPTE", "a,b", " , "}) {
        SCOPED_TRACE(lista);
        QString tc = QStringLiteral("Todo");
        const ResultadoPreparacion r = GeneraAuxiliarComprobantes(tc, {}, {}, {}, {}, 3, {}, {}, {}, {},
                                                                  QString::fromLatin1(lista), {}, {}, false, false);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(m_mensajes.last().text,
                  QStringLiteral("La lista de comprobantes a imprimir no es válida: ") + QString::fromLatin1(lista));
        EXPECT_EQ(volcado(), antes);
    }
    // A document id list is bound value by value: a quote in it selects nothing.
    QString tc = QStringLiteral("FC");
    // An injection-shaped document-id list is accepted. Since it is bound as a value, it matches
    // no document and r.comprobantes is zero.
    const ResultadoPreparacion r = GeneraAuxiliarComprobantes(tc, {}, {}, {}, {}, 3, {}, {}, {}, {}, {},
                                                              QStringLiteral("'X') OR ('1'='1"), {}, false, true);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.comprobantes, 0);
}

TEST_F(Impresion, ProblemasQueImpidenImprimirSeInforman)
{
    // Same data as foranea_sin_cotizacion. Here the preparation succeeds but is not ready to
    // print, and the operator gets exactly one message naming the date, the currency and the
    // document.
    sql(QStringLiteral("DELETE FROM TA_COTIZACION"));
    sql(QStringLiteral("UPDATE MV_CPTE SET COTIZACION = 0 WHERE TC = 'FC' AND IdComprobante = '000500000102B'"));
    QString tc = QStringLiteral("FC");
    const ResultadoPreparacion r = PrepararComprobante(tc, QStringLiteral("000500000102B"));
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.listoParaImprimir());
    ASSERT_EQ(m_mensajes.count(), 1);
    EXPECT_EQ(m_mensajes.last().text,
              QStringLiteral("El comprobante no se puede imprimir:\nNo hay cotización del 11/12/2024 "
                             "para la moneda 2 del comprobante FC 0005-00000102-B."));
    EXPECT_EQ(m_mensajes.last().title, QStringLiteral("Aviso al Operador"));
}

// The QR carries the branch and the number of the document's id as the
// agency's integers: an authorised document whose id holds a letter, a
// point or a sign in them is refused, never carried as another number.
TEST_F(Impresion, IdConLetrasNoLlevaOtroNumeroAlQr)
{
    struct Caso {
        const char *id;
        const char *aviso; // "" = printed, with the QR below
    };
    // In every refused id, the branch is the first four characters and the number the next eight.
    // The message quotes whichever of the two is not all digits, for example "000O0101" or "
    // 0000101".
    const Caso casos[] = {
        {"000500000101A", ""},
        {"00A500000101A",
         "El comprobante FC 00A5-00000101-A está autorizado (CAE 74123456789012) y su punto de "
         "venta, 00A5, no es un número: no se puede generar su código QR."},
        {"0005000O0101A",
         "El comprobante FC 0005-000O0101-A está autorizado (CAE 74123456789012) y su número, "
         "000O0101, no es un número: no se puede generar su código QR."},
        {"00050000.101A",
         "El comprobante FC 0005-0000.101-A está autorizado (CAE 74123456789012) y su número, "
         "0000.101, no es un número: no se puede generar su código QR."},
        {"00050000101-A",
         "El comprobante FC 0005-0000101--A está autorizado (CAE 74123456789012) y su número, "
         "0000101-, no es un número: no se puede generar su código QR."},
        {"0005 0000101A",
         "El comprobante FC 0005- 0000101-A está autorizado (CAE 74123456789012) y su número, "
         " 0000101, no es un número: no se puede generar su código QR."},
    };
    const QString original = QStringLiteral("000500000101A");
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.id);
        ASSERT_NO_FATAL_FAILURE(empezarDeNuevo());
        const QString id = QString::fromLatin1(c.id);
        // The id is renamed in all four document tables at once, so the preparation finds header,
        // electronic data, observations and lines under the new id.
        for (const char *tabla : {"MV_CPTE", "MV_CPTE_ELECTRONICOS", "MV_CPTE_OBSERV", "MV_CPTE_INSUMOS"})
            sql(QStringLiteral("UPDATE %1 SET IdComprobante = ? WHERE IdComprobante = ?").arg(QLatin1String(tabla)),
                {id, original});
        sql(QStringLiteral("UPDATE MV_CPTE_ELECTRONICOS SET CAE = '74123456789012' WHERE IdComprobante = ?"), {id});
        const ResultadoPreparacion r = preparar(QStringLiteral("FC"), id);
        const QString aviso = QString::fromUtf8(c.aviso);
        if (aviso.isEmpty()) {
            EXPECT_TRUE(r.avisos.isEmpty()) << r.avisos.join(QLatin1Char('\n')).toStdString();
            const QStringList qr = volcadoQr();
            ASSERT_EQ(qr.size(), 1);
            // For the valid id, the branch "0005" and number "00000101" must reach the QR as the
            // integers 5 and 101. The trailing comma in each check keeps 5 from matching a longer
            // number.
            EXPECT_TRUE(qr.first().contains(QLatin1String("\"ptoVta\":5,"))
                        && qr.first().contains(QLatin1String("\"nroCmp\":101,")))
                << qr.first().toStdString();
        } else {
            EXPECT_EQ(r.avisos.join(QLatin1Char('\n')).toStdString(), aviso.toStdString());
            EXPECT_FALSE(r.listoParaImprimir());
            // For a refused id, every image row must have no QR, so no other number is printed in
            // its place.
            for (const QString &fila : volcadoQr())
                EXPECT_TRUE(fila.endsWith(QLatin1String(" qr=-"))) << fila.toStdString();
        }
    }
}

// The CUIT a business unit's pages print is checked like the company's; the
// operator is told when it is no CUIT, or when the QR names another issuer.
TEST_F(Impresion, CuitDeLaUnidadDeNegocioSeCompruebaComoLaDeLaEmpresa)
{
    struct Caso {
        const char *cuit; // of the document's business unit
        const char *advertencia;
    };
    // An empty business-unit CUIT gives no warning, and neither does one equal to the company's.
    // The two CUITs ending in -4 and -5 differ only in their last digit: the first is reported as
    // no CUIT, while the second is valid but differs from the company's.
    const Caso casos[] = {
        {"", ""},
        {"30-71234569-8", ""},
        {"30-7099988A-5",
         "La CUIT de la unidad de negocio 1, 30-7099988A-5, que imprimen sus comprobantes, no es un "
         "número de CUIT (11 dígitos con su dígito verificador)."},
        {"30-70999888-4",
         "La CUIT de la unidad de negocio 1, 30-70999888-4, que imprimen sus comprobantes, no es un "
         "número de CUIT (11 dígitos con su dígito verificador)."},
        {"30-70999888-5",
         "Los comprobantes de la unidad de negocio 1 imprimen su CUIT, 30-70999888-5, y su código QR "
         "lleva la CUIT de la empresa en la configuración, 30-71234569-8."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.cuit);
        ASSERT_NO_FATAL_FAILURE(empezarDeNuevo());
        configuracion(QStringLiteral("CUIT"), QStringLiteral("30-71234569-8"));
        sql(QStringLiteral("UPDATE TA_UNIDADNEGOCIO SET Cuit = ? WHERE CODIGO = '   1'"),
            {QString::fromLatin1(c.cuit)});
        sql(QStringLiteral("UPDATE MV_CPTE_ELECTRONICOS SET CAE = '74123456789012' WHERE IdComprobante = ?"),
            {QStringLiteral("000500000101A")});
        const ResultadoPreparacion r = preparar(QStringLiteral("FC"), QStringLiteral("000500000101A"));
        // CUIT problems are warnings (advertencias), not notices. The document stays printable and
        // avisos stays empty in every case.
        EXPECT_TRUE(r.avisos.isEmpty()) << r.avisos.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(r.advertencias.join(QLatin1Char('\n')).toStdString(), std::string(c.advertencia));
        const QStringList qr = volcadoQr();
        ASSERT_EQ(qr.size(), 1);
        // Whatever the business unit holds, the QR carries the configured company CUIT as digits
        // without dashes: 30-71234569-8 becomes 30712345698.
        EXPECT_TRUE(qr.first().contains(QLatin1String("\"cuit\":30712345698,"))) << qr.first().toStdString();
    }
}

TEST_F(Impresion, FechaDeInicioArcaSeCreaCuandoFalta)
{
    // The key is removed to show that preparation writes it back with a fixed value. The first
    // document then still gets the AFIP.PNG picture.
    sql(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'cfgFechaInicioeFacARCA'"));
    ASSERT_TRUE(preparar(QStringLiteral("NC"), QStringLiteral("000500000103A")).ok);
    const QList<QVariantMap> f =
        filas(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'cfgFechaInicioeFacARCA'"));
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(campo(f.first(), QStringLiteral("VALOR")).toString(), QStringLiteral("01/12/2024"));
    EXPECT_TRUE(volcadoQr().first().contains(QStringLiteral("img=AFIP.PNG")));
    // A later start date makes a December document still use the older picture.
    configuracion(QStringLiteral("cfgFechaInicioeFacARCA"), QStringLiteral("15/12/2024"));
    ASSERT_TRUE(preparar(QStringLiteral("FC"), QStringLiteral("000500000101A")).ok);
    EXPECT_TRUE(volcadoQr().first().contains(QStringLiteral("img=AFIP.PNG")));
}

TEST_F(Impresion, FilasDeSeccionSegunCantidad)
{
    const struct {
        qint16 n;
        const char *tipos;
    } casos[] = {{3, "3M3"}, {1, "M"}, {2, "3M"}, {4, "33M3"}, {5, "33M33"}, {0, "M"}, {-1, "M"}, {-2, "3"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.n);
        QString tc = QStringLiteral("NC");
        // mantener is false, so each call replaces the rows of the previous count. The query below
        // then sees only this call's rows, in ID order.
        ASSERT_TRUE(GeneraAuxiliarComprobantes(tc, QStringLiteral("0005"), QStringLiteral("00000104"),
                                               QStringLiteral("B"), QStringLiteral("0"), c.n, {}, {}, {}, {}, {}, {},
                                               {}, false, true)
                        .ok);
        QString tipos;
        for (const QVariantMap &f :
             filas(QStringLiteral("SELECT Tipo FROM AUX_MV_CPTE WHERE Tipo IN ('3', 'M') ORDER BY ID")))
            tipos += campo(f, QStringLiteral("Tipo")).toString();
        EXPECT_EQ(tipos, QString::fromLatin1(c.tipos));
    }
}

// The stations' waits: far beyond what either needs, within the test's own
// time-out (the children start a program each and may share the machine
// with much else).
constexpr int kEsperaOcupada = 200000; // ms a station waits for the other's transaction
// The parent's wait is longer than a station's busy wait, so a child blocked on the other's
// transaction can still finish before the parent gives up.
constexpr int kEsperaHijas = 280000;   // ms the test waits for both stations

// Run only as a child process of DosEstacionesAlMismoTiempo: prepares the
// documents named in RP_IMPRESION_DOCUMENTOS ("TC:id,TC:id") over and over
// in the program folder RP_IMPRESION_CARPETA.
TEST(ImpresionHija, PreparaEnLaCarpetaDada)
{
    // Without the folder variable this is an ordinary test run, and the test is skipped instead of
    // failing.
    const QString carpeta = qEnvironmentVariable("RP_IMPRESION_CARPETA");
    if (carpeta.isEmpty())
        GTEST_SKIP() << "solo como proceso hijo";
    const testsupport::EntornoHijo entorno(carpeta);
    // Each station waits for the other's transaction as long as it lasts: on
    // a busy machine one preparation can hold the database longer than the
    // program's few seconds, and what is checked here is each station's rows.
    const testsupport::Gancho<int> espera{&ado::setSqliteBusyTimeoutMs, kEsperaOcupada, ado::sqliteBusyTimeoutMs()};
    ASSERT_TRUE(testsupport::EntornoDemo::abrirComoInicio());
    const QStringList documentos = qEnvironmentVariable("RP_IMPRESION_DOCUMENTOS").split(QLatin1Char(','));
    // Fifteen rounds. In each, the first document replaces the station's rows (mantener false) and
    // the rest are appended, so the final rows hold the listed documents in order.
    for (int vuelta = 0; vuelta < 15; ++vuelta) {
        bool mantener = false;
        for (const QString &d : documentos) {
            QString tc = d.section(QLatin1Char(':'), 0, 0);
            const QString id = d.section(QLatin1Char(':'), 1, 1);
            const ResultadoPreparacion r =
                GeneraAuxiliarComprobantes(tc, id.left(4), id.mid(4, 8), id.mid(12, 1), QStringLiteral("0"), 3, {}, {},
                                           {}, {}, {}, {}, {}, mantener, true);
            ASSERT_TRUE(r.ok) << r.text.toStdString();
            mantener = true;
        }
    }
}

TEST_F(Impresion, DosEstacionesAlMismoTiempo)
{
    // Starts this same test binary, filtered to the child test. COMPUTERNAME and USERNAME give the
    // station, and the folder and documents are passed through the environment. Offscreen keeps
    // the child from needing a display.
    const auto hija = [this](const char *computadora, const char *usuario, const char *documentos) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("COMPUTERNAME"), QString::fromLatin1(computadora));
        env.insert(QStringLiteral("USERNAME"), QString::fromLatin1(usuario));
        env.insert(QStringLiteral("RP_IMPRESION_CARPETA"), carpeta());
        env.insert(QStringLiteral("RP_IMPRESION_DOCUMENTOS"), QString::fromLatin1(documentos));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ImpresionHija.*")});
        return p;
    };
    auto a = hija("PC-CAJA1", "ana", "FC:000500000101A,NC:000500000103A");
    // Both stations include invoice 101A, so they write rows of the same document concurrently
    // under different keys.
    auto b = hija("PC-DEPOSITO", "luis", "RM:000500000105R,FC:000500000101A");
    for (QProcess *p : {a.get(), b.get()}) {
        // The child's merged output is shown only when its exit code is not zero.
        ASSERT_TRUE(p->waitForFinished(kEsperaHijas));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
    // Keys are the uppercased computer and user joined by "|". Each station must end with exactly
    // its own documents in its own order.
    EXPECT_EQ(tiposYDocumentos(volcado(QStringLiteral("PC-CAJA1|ANA"))),
              (QStringList{QStringLiteral("FC 000500000101A"), QStringLiteral("NC 000500000103A")}));
    EXPECT_EQ(tiposYDocumentos(volcado(QStringLiteral("PC-DEPOSITO|LUIS"))),
              (QStringList{QStringLiteral("RM 000500000105R"), QStringLiteral("FC 000500000101A")}));
    // Each station's rows of the invoice are the same rows.
    const auto factura = [](const QStringList &v) {
        QStringList r;
        for (const QString &l : v)
            if (l.contains(QLatin1String("IdComprobante=000500000101A")))
                r << l;
        return r;
    };
    // Filtering each dump to the invoice's lines shows both stations produced identical rows for
    // it, despite running at the same time.
    EXPECT_EQ(factura(volcado(QStringLiteral("PC-CAJA1|ANA"))), factura(volcado(QStringLiteral("PC-DEPOSITO|LUIS"))));
    EXPECT_EQ(volcadoQr(QStringLiteral("PC-CAJA1|ANA")).size(), 2);
    EXPECT_EQ(volcadoQr(QStringLiteral("PC-DEPOSITO|LUIS")).size(), 2);
}
