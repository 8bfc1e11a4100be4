// The session's SET options and the statements the server does not have,
// through the data layer (DB_Dll::Main(), as the program's callers run
// statements) on the demo database: SET ROWCOUNT limits the rows the
// following statements return or change until SET ROWCOUNT 0; the options
// that change nothing here pass and every other one is refused before any
// statement of its batch runs; SQLite's own statements (ATTACH, PRAGMA,
// VACUUM, INSERT OR REPLACE, RETURNING, ...) are refused at the door. Each
// case checks the rows changed, what the table holds afterwards and its
// storage type (typeof), or the refusal and that nothing changed. Each case
// runs in a transaction of its own that is rolled back, and the session's
// ROWCOUNT is set back to 0 after it.
#include "CasosSqlServer.h"
#include "SqlDialect.h"
#include "DB_Dll.h"
#include "DataTestSupport.h"
#include "EntornoDemo.h"
#include "MsgBox.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using datatest::Caso;

class OpcionesDemo : public ::testing::Test {
protected:
    testsupport::EntornoDemo entorno;
    platform::ScriptedMessages msgs;
    // Every case, read-back and direct call in this fixture goes through this one reference, so
    // session state such as SET ROWCOUNT carries from one call to the next unless it is set back.
    DB_Dll &db = DB_Dll::Main();

    // One case, then the session's ROWCOUNT back to none for the next.
    void correr(const Caso &c)
    {
        // Runs the batch, then compares the rows a query returns, the rows changed, a read-back
        // query's rows and any refusal number and message, as the Caso lists them.
        datatest::correr(db, c);
        // Without this reset, a case that set ROWCOUNT would limit the next case's statements,
        // because the limit lasts for the session. A failed ASSERT in a helper only ends the
        // helper, so the calling loop goes on to its next case.
        ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("SET ROWCOUNT 0"))) << c.nombre;
    }
    // A read-back (how a value is stored, typeof: the program's own statement).
    QStringList filas(const QString &sql)
    {
        const sqldialect::ProgramValueFunctions own;
        ado::Recordset rs;
        // EXPECT rather than ASSERT: a failed read-back still returns whatever rs holds, and the
        // caller's comparison then reports the mismatch.
        EXPECT_TRUE(db.EjecutaConsultaSQL(sql, nullptr, &rs)) << sql.toStdString();
        // Each row becomes one string with its values joined by '|'. A NULL shows as an empty
        // field, as the "|2.5|real" expected below shows.
        return datatest::rowsOf(rs);
    }
};

// The two stock rows of article 100001 and how they are read back.
#define STOCK_100001 " FROM MA_STOCK WHERE IdArticulo = '100001'"
// Every changed row gets the same marker 7777.5, so COUNT(*) equals the rows a statement changed.
// MIN(typeof) being "real" shows the value was stored as a number, not as text.
#define STOCK_MARCADO "SELECT COUNT(*), MIN(Stock), MIN(typeof(Stock)) FROM MA_STOCK WHERE Stock = 7777.5"

// Every refusal message is this prefix, then the refused construct, then a period.
const char *const kRefusedNote = "La base de datos local no admite ";

TEST_F(OpcionesDemo, SetRowcountLimitsTheRowsOfTheFollowingStatements)
{
    // Stops the test before any case runs if the demo database is not ready.
    ASSERT_TRUE(entorno.preparado());
    // Each Caso lists: a name, the batch, the rows a query in it returns, the rows it changes, a
    // read-back query and its rows, then a refusal number and message. Fields left out take their
    // defaults, so the query-only cases stop after the third. A count of -1 appears where there is
    // none to compare. The numbers follow from the demo data: MA_STOCK holds 600 rows, two of them
    // for article 100001. So ROWCOUNT 5 marks 5 rows, and ROWCOUNT 1 deletes one of the two and
    // leaves 1.
    const Caso casos[] = {
        {"one duplicate deleted",
         "SET ROWCOUNT 1 DELETE" STOCK_100001,
         {},
         1,
         "SELECT COUNT(*), MIN(typeof(Stock))" STOCK_100001,
         {"1|real"}},
        {"five rows of 600 updated",
         "SET ROWCOUNT 5\rUPDATE MA_STOCK SET Stock = 7777.5",
         {},
         5,
         STOCK_MARCADO,
         {"5|7777.5|real"}},
        {"SET ROWCOUNT 0 ends it",
         "SET ROWCOUNT 5\rSET ROWCOUNT 0\rUPDATE MA_STOCK SET Stock = 7777.5",
         {},
         600,
         STOCK_MARCADO,
         {"600|7777.5|real"}},
        {"from a variable",
         "DECLARE @n int = 2\rSET ROWCOUNT @n\rUPDATE MA_STOCK SET Stock = 7777.5 WHERE IdDeposito = '   3'",
         {},
         2,
         STOCK_MARCADO,
         {"2|7777.5|real"}},
        {"the rows a query returns",
         "SET ROWCOUNT 3; SELECT IdArticulo FROM MA_ARTICULOS ORDER BY IdArticulo",
         {"100001", "100002", "100003"}},
        {"a smaller TOP of the query decides",
         "SET ROWCOUNT 3 SELECT TOP 2 IdArticulo FROM MA_ARTICULOS ORDER BY 1",
         {"100001", "100002"}},
        {"a larger TOP of the query does not",
         "SET ROWCOUNT 2 SELECT TOP (10) IdArticulo FROM MA_ARTICULOS ORDER BY 1",
         {"100001", "100002"}},
        {"an UPDATE's own TOP decides, as the server's",
         "SET ROWCOUNT 2 UPDATE TOP (4) MA_STOCK SET Stock = 7777.5",
         {},
         4,
         STOCK_MARCADO,
         {"4|7777.5|real"}},
        {"INSERT ... SELECT",
         "SET ROWCOUNT 4 INSERT INTO MA_STOCK (IdArticulo, IdDeposito, Stock) SELECT IdArticulo, '  97', 2.5 FROM "
         "MA_ARTICULOS",
         {},
         4,
         "SELECT COUNT(*), MIN(Stock), MIN(typeof(Stock)) FROM MA_STOCK WHERE IdDeposito = '  97'",
         {"4|2.5|real"}},
        {"INSERT ... VALUES of two rows",
         "SET ROWCOUNT 1 INSERT INTO MA_STOCK (IdArticulo, IdDeposito, Stock) VALUES ('100001', '  96', 1.5), "
         "('100002', '  96', 2.5)",
         {},
         1,
         "SELECT IdArticulo, Stock, typeof(Stock) FROM MA_STOCK WHERE IdDeposito = '  96'",
         {"100001|1.5|real"}},
        {"SELECT ... INTO",
         "SET ROWCOUNT 2 SELECT IdArticulo, COSTO INTO #pocos FROM MA_ARTICULOS ORDER BY IdArticulo",
         {},
         -1,
         "SELECT COUNT(*), MIN(typeof(COSTO)) FROM #pocos",
         {"2|real"}},
        {"UPDATE ... FROM a join",
         "SET ROWCOUNT 1 UPDATE s SET Stock = 7777.5 FROM MA_STOCK s JOIN MA_ARTICULOS a ON a.IdArticulo = "
         "s.IdArticulo WHERE a.IdArticulo = '100001'",
         {},
         1,
         STOCK_MARCADO,
         {"1|7777.5|real"}},
        {"UPDATE ... FROM a table it does not name there",
         "SET ROWCOUNT 1 UPDATE MA_STOCK SET Stock = 7777.5 FROM MA_ARTICULOS a WHERE a.IdArticulo = "
         "MA_STOCK.IdArticulo AND a.IdArticulo = '100001'",
         {},
         1,
         STOCK_MARCADO,
         {"1|7777.5|real"}},
        {"DELETE ... FROM a join",
         "SET ROWCOUNT 1 DELETE s FROM MA_STOCK s JOIN MA_ARTICULOS a ON a.IdArticulo = s.IdArticulo WHERE "
         "a.IdArticulo = '100001'",
         {},
         1,
         "SELECT COUNT(*)" STOCK_100001,
         {"1"}},
        {"the last row a SELECT assigns is the last one it reads",
         "SET ROWCOUNT 2 DECLARE @a varchar(10) SELECT @a = IdArticulo FROM MA_ARTICULOS ORDER BY IdArticulo "
         "SELECT @a",
         {"100002"}},
        {"inside a transaction and the part an IF runs",
         "BEGIN TRAN\rSET ROWCOUNT 1\rIF EXISTS (SELECT * FROM MA_STOCK WHERE IdArticulo = '100001') "
         "DELETE" STOCK_100001 "\rCOMMIT TRAN",
         {},
         1,
         "SELECT COUNT(*)" STOCK_100001,
         {"1"}},
        {"set inside the part an IF runs, then a statement after it",
         "IF 1 = 1 SET ROWCOUNT 1\rDELETE" STOCK_100001,
         {},
         1,
         "SELECT COUNT(*)" STOCK_100001,
         {"1"}},
        {"a negative count is refused",
         "SET ROWCOUNT -1",
         {},
         -1,
         nullptr,
         {},
         50000,
         "La base de datos local no admite SET ROWCOUNT -1."},
        {"a write through a view is refused: its rows have no number",
         "SET ROWCOUNT 1 DELETE FROM V_TA_Rubros",
         {},
         -1,
         "SELECT COUNT(*) FROM TA_RUBROS",
         {"12"},
         50000,
         "La base de datos local no admite DELETE con SET ROWCOUNT en 'V_TA_Rubros', una vista o tabla sin número de "
         "fila."},
        {"and a table WITHOUT ROWID",
         "SET ROWCOUNT 1 DELETE FROM QM_ESTADISTICAS_PENDIENTES",
         {},
         -1,
         nullptr,
         {},
         50000,
         "La base de datos local no admite DELETE con SET ROWCOUNT en 'QM_ESTADISTICAS_PENDIENTES', una vista o tabla "
         "sin número de fila."},
        {"without SET ROWCOUNT, a TOP on a view is refused too (it would change no row)",
         "UPDATE TOP (1) V_TA_Rubros SET DESCRIPCION = 'x'",
         {},
         -1,
         "SELECT COUNT(*) FROM TA_RUBROS WHERE DESCRIPCION = 'x'",
         {"0"},
         50000,
         "La base de datos local no admite UPDATE TOP en 'V_TA_Rubros', una vista o tabla sin número de fila."},
        {"and the FROM form with the view in its FROM clause",
         "UPDATE r SET DESCRIPCION = 'x' FROM V_TA_Rubros r JOIN TA_RUBROS t ON t.IDRubro = r.IDRubro",
         {},
         -1,
         "SELECT COUNT(*) FROM TA_RUBROS WHERE DESCRIPCION = 'x'",
         {"0"},
         50000,
         "La base de datos local no admite UPDATE con una cláusula FROM en 'V_TA_Rubros', una vista o tabla sin "
         "número de fila."},
        {"a procedure is refused: its body is the provider's own",
         "SET ROWCOUNT 1 EXEC sp1_getCfg 'x'",
         {},
         -1,
         nullptr,
         {},
         50000,
         "La base de datos local no admite EXEC de un procedimiento con SET ROWCOUNT en vigor."},
    };
    // For a SELECT, the smaller of ROWCOUNT and TOP wins: ROWCOUNT 3 with TOP 2 gives 2, and
    // ROWCOUNT 2 with TOP 10 gives 2. An UPDATE's own TOP replaces the limit: ROWCOUNT 2 with TOP
    // (4) changes 4. With ROWCOUNT 2 over ordered ids, the assigning SELECT stops after 100002, so
    // @a holds 100002.
    for (const Caso &c : casos)
        correr(c);
}

// SET ROWCOUNT is the session's: it holds for the statements of later calls
// and for every road a caller reads by, until SET ROWCOUNT 0.
TEST_F(OpcionesDemo, SetRowcountHoldsForTheSessionUntilSetToZero)
{
    // Stops the test before the session limit is set if the demo database is not ready.
    ASSERT_TRUE(entorno.preparado());
    // Set directly rather than through correr, so it stays in force for every read below until the
    // explicit reset further down.
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("SET ROWCOUNT 2")));
    const QString articulos = QStringLiteral("SELECT IdArticulo FROM MA_ARTICULOS ORDER BY IdArticulo");
    // First reading road: a statement with a recordset, read back through rowsOf. It sees only
    // 100001 and 100002.
    EXPECT_EQ(filas(articulos), (QStringList{QStringLiteral("100001"), QStringLiteral("100002")}));
    // Second road: the business read. Its row list holds 2 of the 300 articles.
    EXPECT_EQ(db.LeerFilas(articulos, {}).filas.size(), 2);
    ado::Recordset rs;
    // Third road: an opened recordset, closed again before the next road is tried.
    ASSERT_TRUE(db.AbrirRecordset(articulos, rs));
    EXPECT_EQ(rs.RecordCount(), 2);
    db.CierraRecordset(rs);
    QString error;
    // Fourth road: a query opened on the connection itself. Its rows are counted by stepping
    // through them, and error carries any failure text into the message below.
    QSqlQuery q = db.gCnn.OpenQuery(articulos, {}, &error);
    int leidas = 0;
    while (q.next())
        ++leidas;
    EXPECT_EQ(leidas, 2) << error.toStdString();
    // Assigning an empty query gives up this query's result, so it no longer holds its statement
    // while the grouping and the UPDATE below run.
    q = QSqlQuery();
    // a grouping of a report is refused rather than limited otherwise than the server would
    ado::GroupRequest g;
    g.sql = QStringLiteral("SELECT IdDeposito, Stock FROM MA_STOCK");
    g.keys = 1;
    g.sums = 1;
    g.table = QStringLiteral("rp_grupos_prueba");
    // Any result other than Done passes; the refusal is checked through the error text.
    EXPECT_NE(db.gCnn.GroupRows(g, &error), ado::GroupResult::Done);
    EXPECT_EQ(error,
              QString::fromUtf8(kRefusedNote)
                  + QStringLiteral("el agrupamiento de las filas de un informe con SET ROWCOUNT en vigor."));
    long n = 0;
    // n receives the rows changed. Of the 600 stock rows only 2 are changed under ROWCOUNT 2.
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("UPDATE MA_STOCK SET Stock = 7777.5"), &n));
    EXPECT_EQ(n, 2);
    // Ends the limit for the session. The next read returns all 300 articles.
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("SET ROWCOUNT 0")));
    EXPECT_EQ(filas(articulos).size(), 300);
    // Exactly the two rows changed under the limit carry the marker.
    EXPECT_EQ(filas(QStringLiteral(STOCK_MARCADO)), QStringList{QStringLiteral("2|7777.5|real")});
    // Moves those two rows off the marker value. n is again 2, the number the marker query just
    // found.
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("UPDATE MA_STOCK SET Stock = 1 WHERE Stock = 7777.5"), &n));
    EXPECT_EQ(n, 2);
}

// Options that change nothing here pass; the statement after them runs.
// Every other option, or value, is refused before anything of its batch
// runs: the row keeps its value.
TEST_F(OpcionesDemo, OptionsThatChangeAResultAreRefusedAndTheOthersPass)
{
    // Stops the test before any option is tried if the demo database is not ready.
    ASSERT_TRUE(entorno.preparado());
    // 'P' + NULL gives NULL under the options that pass. The read-back then shows an empty
    // PRESENTACION and COSTO as 2.5 stored as real.
    const char *const cambio = "UPDATE MA_ARTICULOS SET PRESENTACION = 'P' + NULL, COSTO = 2.5 WHERE IdArticulo = "
                               "'100001'";
    const char *const leido = "SELECT PRESENTACION, COSTO, typeof(COSTO) FROM MA_ARTICULOS WHERE IdArticulo = '100001'";
    // The row as it stands before any option runs. A refused batch must leave exactly this, which
    // shows its UPDATE never ran.
    const QString antes = filas(QString::fromUtf8(leido)).value(0);
    struct Opcion {
        // Also serves as the case name, so a failure reports the option that caused it.
        const char *set;
        const char *refusal; // nullptr: passes
    };
    // The first group passes, including the lower-case "set nocount on". In the second group the
    // expected refusal text is not always the whole SET. Both languages give "SET LANGUAGE", and
    // the list that turns two options off gives "SET ANSI_NULLS OFF".
    const Opcion opciones[] = {
        {"SET NOCOUNT ON", nullptr},
        {"SET NOCOUNT OFF", nullptr},
        {"SET ANSI_NULLS ON", nullptr},
        {"SET ANSI_WARNINGS ON", nullptr},
        {"SET ANSI_PADDING ON", nullptr},
        {"SET CONCAT_NULL_YIELDS_NULL ON", nullptr},
        {"SET QUOTED_IDENTIFIER ON", nullptr},
        {"SET ARITHABORT ON", nullptr},
        {"SET ARITHIGNORE OFF", nullptr},
        {"SET IMPLICIT_TRANSACTIONS OFF", nullptr},
        {"SET NUMERIC_ROUNDABORT OFF", nullptr},
        {"SET ANSI_NULL_DFLT_ON ON", nullptr},
        {"SET ANSI_NULLS, ANSI_PADDING, ANSI_WARNINGS, ARITHABORT, CONCAT_NULL_YIELDS_NULL, QUOTED_IDENTIFIER ON",
         nullptr},
        {"SET STATISTICS IO ON", nullptr},
        {"SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED", nullptr},
        {"SET TRANSACTION ISOLATION LEVEL SNAPSHOT", nullptr},
        {"SET LOCK_TIMEOUT 1000", nullptr},
        {"SET DEADLOCK_PRIORITY LOW", nullptr},
        {"SET DATEFORMAT dmy", nullptr},
        {"SET DATEFIRST 7", nullptr},
        {"set nocount on", nullptr},
        {"SET CONCAT_NULL_YIELDS_NULL OFF", "SET CONCAT_NULL_YIELDS_NULL OFF"},
        {"SET ANSI_NULLS OFF", "SET ANSI_NULLS OFF"},
        {"SET ANSI_WARNINGS OFF", "SET ANSI_WARNINGS OFF"},
        {"SET ANSI_PADDING OFF", "SET ANSI_PADDING OFF"},
        {"SET ARITHABORT OFF", "SET ARITHABORT OFF"},
        {"SET ARITHIGNORE ON", "SET ARITHIGNORE ON"},
        {"SET QUOTED_IDENTIFIER OFF", "SET QUOTED_IDENTIFIER OFF"},
        {"SET IMPLICIT_TRANSACTIONS ON", "SET IMPLICIT_TRANSACTIONS ON"},
        {"SET XACT_ABORT ON", "SET XACT_ABORT ON"},
        {"SET XACT_ABORT OFF", "SET XACT_ABORT OFF"},
        {"SET ANSI_DEFAULTS ON", "SET ANSI_DEFAULTS ON"},
        {"SET NUMERIC_ROUNDABORT ON", "SET NUMERIC_ROUNDABORT ON"},
        {"SET FMTONLY ON", "SET FMTONLY ON"},
        {"SET NOEXEC ON", "SET NOEXEC ON"},
        {"SET SHOWPLAN_TEXT ON", "SET SHOWPLAN_TEXT ON"},
        {"SET ANSI_NULLS, CONCAT_NULL_YIELDS_NULL OFF", "SET ANSI_NULLS OFF"},
        {"SET NOCOUNT ON, ANSI_NULLS OFF", "SET NOCOUNT ON, ANSI_NULLS OFF"},
        {"SET LANGUAGE us_english", "SET LANGUAGE"},
        {"SET LANGUAGE Español", "SET LANGUAGE"},
        {"SET DATEFORMAT mdy", "SET DATEFORMAT mdy"},
        {"SET DATEFORMAT ymd", "SET DATEFORMAT ymd"},
        {"SET DATEFORMAT ydm", "SET DATEFORMAT ydm"},
        {"SET DATEFORMAT myd", "SET DATEFORMAT myd"},
        {"SET DATEFORMAT dym", "SET DATEFORMAT dym"},
        {"SET DATEFIRST 1", "SET DATEFIRST 1"},
        {"SET TEXTSIZE 10", "SET TEXTSIZE"},
        {"SET CONTEXT_INFO 0x01", "SET CONTEXT_INFO"},
        {"SET FORCEPLAN", "SET FORCEPLAN"},
    };
    for (const Opcion &o : opciones) {
        // The option comes first and the change follows it after a line end, so a refusal of the
        // option must also keep the change from running.
        const QString batch = QString::fromUtf8(o.set) + QStringLiteral("\r") + QString::fromUtf8(cambio);
        // A refused case expects no count, the unchanged row, number 50000 and a message added
        // below. A passing case expects 1 changed row and the NULL-then-2.5 row.
        const Caso c = o.refusal ? Caso{o.set, nullptr, {}, -1, leido, {antes}, 50000, nullptr}
                                 : Caso{o.set, nullptr, {}, 1, leido, {QStringLiteral("|2.5|real")}};
        // A copy, because c holds no batch text; the copy is pointed at this iteration's batch.
        Caso conTexto = c;
        // The Caso keeps only a pointer into this buffer. The buffer lives until the end of the
        // iteration, which is after correr has used it.
        const QByteArray sql = batch.toUtf8();
        conTexto.sql = sql.constData();
        // Built for every option, for example "La base de datos local no admite SET ARITHABORT
        // OFF.", but only handed to the case when the option is refused.
        const QByteArray mensaje =
            (QString::fromUtf8(kRefusedNote) + QString::fromUtf8(o.refusal ? o.refusal : "") + QLatin1Char('.'))
                .toUtf8();
        if (o.refusal)
            conTexto.mensaje = mensaje.constData();
        correr(conTexto);
    }
}

// SET DATEFORMAT dmy is the provider's own reading (day first); another
// order, from a literal or a variable, is refused and stores nothing.
TEST_F(OpcionesDemo, DateformatDmyReadsTheDayFirstAndAnotherOrderIsRefused)
{
    // Stops the test before any case runs if the demo database is not ready.
    ASSERT_TRUE(entorno.preparado());
    // Reads every row of MV_TROPA. The refused cases expect none, which shows their INSERT stored
    // nothing.
    const char *const leido = "SELECT FechaDte, typeof(FechaDte) FROM MV_TROPA";
    // Under dmy, '01/02/2025' is day 1 of month 2, so 2025-02-01 is stored as text. When the order
    // comes from a variable, its value is only known as the batch runs. The message then names
    // that value, as mdy or DATEFIRST 1 show.
    const Caso casos[] = {
        {"dmy: the 1st of February",
         "SET DATEFORMAT dmy\rINSERT INTO MV_TROPA (id, FechaDte) VALUES (1, '01/02/2025')",
         {},
         1,
         leido,
         {"2025-02-01|text"}},
        {"dmy from a variable",
         "DECLARE @f varchar(3) = 'dmy'\rSET DATEFORMAT @f\rINSERT INTO MV_TROPA (id, FechaDte) VALUES (1, "
         "'01/02/2025')",
         {},
         1,
         leido,
         {"2025-02-01|text"}},
        {"mdy is refused",
         "SET DATEFORMAT mdy\rINSERT INTO MV_TROPA (id, FechaDte) VALUES (1, '01/02/2025')",
         {},
         -1,
         leido,
         {},
         50000,
         "La base de datos local no admite SET DATEFORMAT mdy."},
        {"mdy from a variable is refused when it runs",
         "DECLARE @f varchar(3) = 'mdy'\rSET DATEFORMAT @f\rINSERT INTO MV_TROPA (id, FechaDte) VALUES (1, "
         "'01/02/2025')",
         {},
         -1,
         leido,
         {},
         50000,
         "La base de datos local no admite SET DATEFORMAT mdy."},
        {"DATEFIRST other than 7 from a variable",
         "DECLARE @d int = 1\rSET DATEFIRST @d\rINSERT INTO MV_TROPA (id, FechaDte) VALUES (1, '01/02/2025')",
         {},
         -1,
         leido,
         {},
         50000,
         "La base de datos local no admite SET DATEFIRST 1."},
    };
    // Each case is followed by SET ROWCOUNT 0 through correr.
    for (const Caso &c : casos)
        correr(c);
}

// SQLite's own statements and clauses, which the server does not have, are
// refused before anything of their batch runs, however they are written.
TEST_F(OpcionesDemo, StatementsTheServerDoesNotHaveAreRefusedAtTheDoor)
{
    // Stops the test before any statement is tried if the demo database is not ready.
    ASSERT_TRUE(entorno.preparado());
    // VACUUM INTO writes a copy to this path and ATTACH opens it. Finding no file here after each
    // case shows that neither statement ran.
    const QString copia = entorno.carpeta() + QStringLiteral("/copia.sqlite");
    const QByteArray attach = (QStringLiteral("ATTACH DATABASE '") + copia + QStringLiteral("' AS otra")).toUtf8();
    const QByteArray vacuum = (QStringLiteral("VACUUM INTO '") + copia + QLatin1Char('\'')).toUtf8();
    // The same ATTACH in lower case, with comments, a tab and runs of blanks between its words.
    const QByteArray raro =
        (QStringLiteral("/* a */ attach\t/* b */ '") + copia + QStringLiteral("'   as   otra")).toUtf8();
    const char *const stock = "SELECT Stock, typeof(Stock) FROM MA_STOCK WHERE IdArticulo = '100001' ORDER BY 1";
    // The two stock rows of article 100001, stored as real, as they stand before any case.
    const QStringList sinCambio = {QStringLiteral("16|real"), QStringLiteral("213|real")};
    // Put before a refused statement in some batches. Finding sinCambio afterwards shows the
    // refusal came before anything of the batch ran.
    const char *const cambio = "UPDATE MA_STOCK SET Stock = 1 WHERE IdArticulo = '100001'";
    struct Puerta {
        const char *nombre;
        const char *sql;
        // The construct the refusal message names. Its wording varies: "la instrucción ATTACH" but
        // plain "INSERT OR REPLACE".
        const char *construccion;
    };
    const QByteArray cambioYPragma = QByteArray(cambio) + "\rPRAGMA writable_schema = 1";
    // Joined by ";\r\n", the other separator form the batches use.
    const QByteArray cambioYAttach = QByteArray(cambio) + ";\r\n" + attach;
    const Puerta puertas[] = {
        {"ATTACH", attach.constData(), "la instrucción ATTACH"},
        {"ATTACH in lower case, comments and blanks", raro.constData(), "la instrucción ATTACH"},
        {"ATTACH after a statement", cambioYAttach.constData(), "la instrucción ATTACH"},
        {"DETACH", "DETACH DATABASE rp_global", "la instrucción DETACH"},
        {"PRAGMA", "PRAGMA writable_schema = 1", "la instrucción PRAGMA"},
        {"PRAGMA after a statement joined by a line end", cambioYPragma.constData(), "la instrucción PRAGMA"},
        {"PRAGMA after a comment", "-- ajuste\rpragma foreign_keys = OFF", "la instrucción PRAGMA"},
        {"VACUUM INTO", vacuum.constData(), "la instrucción VACUUM"},
        {"VACUUM", "VACUUM", "la instrucción VACUUM"},
        {"REINDEX", "REINDEX NOCASE", "la instrucción REINDEX"},
        {"ANALYZE", "ANALYZE MA_STOCK", "la instrucción ANALYZE"},
        {"EXPLAIN", "EXPLAIN QUERY PLAN SELECT * FROM MA_STOCK", "la instrucción EXPLAIN"},
        {"INSERT OR REPLACE",
         "INSERT OR REPLACE INTO MA_STOCK (IdArticulo, IdDeposito, Stock) VALUES ('100001', '   3', 1)",
         "INSERT OR REPLACE"},
        {"INSERT OR IGNORE",
         "INSERT OR IGNORE INTO MA_STOCK (IdArticulo, IdDeposito, Stock) VALUES ('100001', '   3', 1)",
         "INSERT OR IGNORE"},
        {"REPLACE INTO", "REPLACE INTO MA_STOCK (IdArticulo, IdDeposito, Stock) VALUES ('100001', '   3', 1)",
         "la instrucción REPLACE INTO"},
        {"UPDATE OR REPLACE", "UPDATE OR REPLACE MA_STOCK SET Stock = 1 WHERE IdArticulo = '100001'",
         "UPDATE OR REPLACE"},
        {"an upsert's ON CONFLICT",
         "INSERT INTO MA_STOCK (IdArticulo, IdDeposito, Stock) VALUES ('100001', '   3', 1) ON CONFLICT (IdArticulo, "
         "IdDeposito) DO UPDATE SET Stock = 1",
         "la cláusula ON CONFLICT"},
        {"RETURNING", "DELETE FROM MA_STOCK WHERE IdArticulo = '100001' RETURNING *", "la cláusula RETURNING"},
        {"WITHOUT ROWID", "CREATE TABLE T61 (a int PRIMARY KEY) WITHOUT ROWID", "WITHOUT ROWID"},
        {"AUTOINCREMENT", "CREATE TABLE T61 (a INTEGER PRIMARY KEY AUTOINCREMENT)", "AUTOINCREMENT"},
        {"STRICT", "CREATE TABLE T61 (a int) STRICT", "las tablas STRICT"},
        {"CREATE VIRTUAL TABLE", "CREATE VIRTUAL TABLE T61 USING fts5(a)", "CREATE VIRTUAL TABLE"},
        {"CREATE TEMP TABLE", "CREATE TEMP TABLE T61 (a int)", "CREATE TEMP TABLE"},
        {"CREATE TABLE IF NOT EXISTS", "CREATE TABLE IF NOT EXISTS T61 (a int)", "CREATE … IF NOT EXISTS"},
        {"SAVEPOINT", "SAVEPOINT sp1", "la instrucción SAVEPOINT"},
        {"RELEASE", "RELEASE sp1", "la instrucción RELEASE"},
        {"BEGIN IMMEDIATE", "BEGIN IMMEDIATE", "BEGIN IMMEDIATE"},
        {"END TRANSACTION", "END TRANSACTION", "la instrucción END"},
        {"ROLLBACK TO", "ROLLBACK TO sp1", "ROLLBACK TO"},
        {"INDEXED BY", "SELECT * FROM MA_STOCK INDEXED BY sqlite_autoindex_MA_STOCK_1", "INDEXED BY"},
    };
    for (const Puerta &p : puertas) {
        const QByteArray mensaje =
            (QString::fromUtf8(kRefusedNote) + QString::fromUtf8(p.construccion) + QLatin1Char('.')).toUtf8();
        // Every refused case expects no count, the unchanged stock rows, number 50000 and this
        // message.
        const Caso c{p.nombre, p.sql, {}, -1, stock, sinCambio, 50000, mensaje.constData()};
        correr(c);
        // Checked after each case, not only at the end, so a failure names the statement that
        // created the file.
        EXPECT_FALSE(QFileInfo::exists(copia)) << p.nombre;
    }
    // the one-statement roads refuse them too: a query, a business read, a streamed query
    EXPECT_FALSE(db.LeerFilas(QStringLiteral("PRAGMA table_info(MA_STOCK)"), {}, DB_Dll::AvisoFallo::Devolver).ok);
    QString error;
    // The streamed road gives back an inactive query and puts the same refusal text in error.
    EXPECT_FALSE(db.gCnn.OpenQuery(QString::fromUtf8(attach), {}, &error).isActive());
    EXPECT_EQ(error, QString::fromUtf8(kRefusedNote) + QStringLiteral("la instrucción ATTACH."));
    EXPECT_FALSE(QFileInfo::exists(copia));
    // names that only look like them stay names
    EXPECT_EQ(filas(QStringLiteral("SELECT 1 AS pragma, 2 AS [attach], 3 AS \"vacuum\"")),
              QStringList{QStringLiteral("1|2|3")});
}

} // namespace
