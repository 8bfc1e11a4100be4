// SQL Server statements whose answers depend on the server's finer rules,
// run through the data layer on the demo database: each with the server's
// answer (rows, rows changed, what the tables hold afterwards, or the error).
// Each case runs in a transaction of its own that is rolled back.
#include "CasosSqlServer.h"
#include "DB_Dll.h"
#include "DataTestSupport.h"
#include "EntornoDemo.h"
#include "MsgBox.h"
#include "SqliteFunctions.h"
#include "SqliteTextCollation.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using datatest::Caso;

// The error sources of these cases are not looked at.
void correrCaso(DB_Dll &db, const Caso &c)
{
    datatest::correr(db, c, false);
}

class SemanticaDemo : public ::testing::Test {
protected:
    testsupport::EntornoDemo entorno;
    platform::ScriptedMessages msgs;
    DB_Dll &db = DB_Dll::Main();
};

// Every text column of a new database compares, groups and sorts with the
// database's collation (dates kept as stored texts excepted): the upgrade of
// an earlier version's database has nothing left to do on it.
TEST_F(SemanticaDemo, EveryTextColumnHasTheDatabasesCollation)
{
    ASSERT_TRUE(entorno.preparado());
    sqlite3 *raw = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(QFile::encodeName(entorno.carpeta() + QStringLiteral("/db/CORVIX_DEMO.sqlite")).constData(),
                        &raw, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    ASSERT_TRUE(sqlitefn::registerAll(raw));
    EXPECT_EQ(ado::binaryTextColumns(raw), QStringList());
    sqlite3_close(raw);
}

TEST_F(SemanticaDemo, FunctionsGiveTheServersAnswers)
{
    ASSERT_TRUE(entorno.preparado());
    const Caso casos[] = {
        {"SUBSTRING from before the text", "SELECT SUBSTRING('ABCDEF', -1, 4)", {"AB"}},
        {"SUBSTRING inside and past the end",
         "SELECT SUBSTRING('ABCDEF', 2, 3), SUBSTRING('ABCDEF', 5, 10)",
         {"BCD|EF"}},
        {"SUBSTRING of a column",
         "SELECT SUBSTRING(IdArticulo, 0, 3) FROM MA_ARTICULOS WHERE IdArticulo = '100001'",
         {"10"}},
        {"LEFT with a negative length",
         "SELECT LEFT('abc', -1)",
         {},
         -1,
         nullptr,
         {},
         536,
         "Se pasó un parámetro de longitud no válido a la función LEFT."},
        {"RIGHT with a negative length", "SELECT RIGHT('abc', -2)", {}, -1, nullptr, {}, 536},
        {"SUBSTRING with a negative length", "SELECT SUBSTRING('abc', 1, -1)", {}, -1, nullptr, {}, 536},
        {"REPLACE ignores case and accents",
         "SELECT REPLACE('Banana', 'AN', 'x'), REPLACE('Canción', 'CION', 'ción')",
         {"Bxxa|Canción"}},
        {"REPLACE keeps what it does not find", "SELECT REPLACE('Peña', 'n', 'm')", {"Peña"}},
        {"a decimal text plus an int",
         "SELECT '1.5' + 1",
         {},
         -1,
         nullptr,
         {},
         245,
         "Error de conversión al convertir el valor varchar '1.5' al tipo de datos int."},
        {"a whole text plus an int, a decimal text plus a decimal", "SELECT '2' + 1, '1.5' + 1.0", {"3|2.5"}},
        {"AVG of whole numbers is whole", "SELECT AVG(x) FROM (SELECT 1 AS x UNION ALL SELECT 2) t", {"1"}},
        {"AVG of reals and of a negative quotient",
         "SELECT AVG(x * 1.0), (SELECT AVG(y) FROM (SELECT -1 AS y UNION ALL SELECT -2) u) FROM (SELECT 1 AS x "
         "UNION ALL SELECT 2) t",
         {"1.5|-1"}},
        {"AVG of a whole column of the demo",
         "SELECT AVG(SUSPENDIDO + 1), COUNT(*) FROM MA_ARTICULOS WHERE IdArticulo IN ('100001', '100002')",
         {"1|2"}},
        {"FORMAT of a date", "SELECT FORMAT(CAST('2025-03-07' AS DATETIME), 'dd/MM/yyyy')", {"07/03/2025"}},
        {"FORMAT of a date with its month's name",
         "SELECT FORMAT(CAST('2025-03-07' AS DATE), 'dd MMMM yyyy')",
         {"07 marzo 2025"}},
        {"FORMAT of numbers",
         "SELECT FORMAT(1234.5, 'N2'), FORMAT(42, '00000'), FORMAT(1234.567, '#,##0.00')",
         {"1.234,50|00042|1.234,57"}},
        {"ISDATE",
         "SELECT ISDATE('2025-02-28'), ISDATE('2025-02-30'), ISDATE('hola'), ISDATE('15/01/2025')",
         {"1|0|0|1"}},
        {"PATINDEX",
         "SELECT PATINDEX('%ana%', 'Banana'), PATINDEX('%[0-9]%', 'abc7d'), PATINDEX('%x%', 'abc')",
         {"2|4|0"}},
        {"CHOOSE", "SELECT CHOOSE(2, 'uno', 'dos', 'tres'), CHOOSE(4, 'uno', 'dos', 'tres')", {"dos|"}},
        {"DATEFROMPARTS", "SELECT DATEFROMPARTS(2025, 2, 28)", {"2025-02-28"}},
        {"DATEFROMPARTS of no date", "SELECT DATEFROMPARTS(2025, 2, 30)", {}, -1, nullptr, {}, 289},
        {"an update through a view is told in Spanish",
         "UPDATE V_TA_DEPOSITO SET Descripcion = 'x'",
         {},
         -1,
         nullptr,
         {},
         4406},
        {"an unknown function is told in Spanish",
         "SELECT NOEXISTE(1)",
         {},
         -1,
         nullptr,
         {},
         195,
         "'NOEXISTE' no es un nombre de función integrado reconocido."},
        {"an update that changes rows counts them",
         "UPDATE MA_ARTICULOS SET PRESENTACION = SUBSTRING(DESCRIPCION, 1, 3) WHERE IdArticulo IN ('100001', "
         "'100002')",
         {},
         2,
         "SELECT COUNT(*) FROM MA_ARTICULOS WHERE LEN(PRESENTACION) = 3",
         {"2"}},
    };
    for (const Caso &c : casos)
        correrCaso(db, c);
}

// Texts in the tables a batch makes (CREATE TABLE #t, SELECT ... INTO) and in
// derived tables of literals compare as the database's texts do: case and
// accents ignored, "ñ" a letter between "n" and "o", trailing blanks ignored.
TEST_F(SemanticaDemo, TablesTheBatchMakesCompareAsTheDatabase)
{
    ASSERT_TRUE(entorno.preparado());
    const Caso casos[] = {
        {"DISTINCT over a temporary table",
         "CREATE TABLE #t (c varchar(10), n int); INSERT INTO #t (c, n) VALUES ('abc', 1), ('ABC', 2), ('Abc ', 3); "
         "SELECT COUNT(DISTINCT c) FROM #t",
         {"1"}},
        {"a join of two temporary tables",
         "CREATE TABLE #a (n nvarchar(10)); CREATE TABLE #b (n varchar(10) NOT NULL); INSERT INTO #a VALUES "
         "('peña'); INSERT INTO #b VALUES ('PEÑA'); SELECT COUNT(*) FROM #a a JOIN #b b ON a.n = b.n",
         {"1"}},
        {"ORDER BY puts Ñ between N and O",
         "CREATE TABLE #t (c varchar(10)); INSERT INTO #t VALUES ('Zeta'), ('Ñu'), ('Oso'), ('nube'), ('Árbol'); "
         "SELECT c FROM #t ORDER BY c",
         {"Árbol", "nube", "Ñu", "Oso", "Zeta"}},
        {"a permanent table the batch makes",
         "CREATE TABLE T_PRUEBA (Id int, c char(5)); INSERT INTO T_PRUEBA VALUES (1, 'Peña'), (2, 'PENA'); "
         "SELECT COUNT(*) FROM T_PRUEBA WHERE c IN (SELECT c FROM T_PRUEBA WHERE Id = 1)",
         {"1"}},
        {"SELECT ... INTO from the demo's tables",
         "SELECT IdArticulo, UPPER(DESCRIPCION) AS D INTO #x FROM MA_ARTICULOS WHERE IdArticulo IN ('100001', "
         "'100002'); SELECT COUNT(*) FROM #x x JOIN MA_ARTICULOS a ON LOWER(a.DESCRIPCION) = x.D",
         {"2"},
         2},
        {"SELECT ... INTO counts the rows it fills",
         "SELECT IdArticulo INTO #y FROM MA_ARTICULOS WHERE IdArticulo < '100011'",
         {},
         10,
         "SELECT COUNT(*) FROM MA_ARTICULOS a JOIN #y y ON y.IdArticulo = a.IdArticulo",
         {"10"}},
        {"SELECT ... INTO of literals",
         "SELECT 'peña' AS n INTO #z; INSERT INTO #z VALUES ('PEÑA '); SELECT COUNT(DISTINCT n) FROM #z",
         {"1"}},
        {"MAX over a derived table of literals",
         "SELECT MAX(n), MIN(n) FROM (SELECT 'ñ' AS n UNION ALL SELECT 'z' UNION ALL SELECT 'N') t",
         {"z|N"}},
        {"DISTINCT over a union of literals",
         "SELECT COUNT(DISTINCT n) FROM (SELECT 'abc' n UNION ALL SELECT 'ABC' UNION ALL SELECT 'Abc ') t",
         {"1"}},
        {"a column already given its comparison keeps it",
         "CREATE TABLE #t (c varchar(10) COLLATE BINARY); INSERT INTO #t VALUES ('a'), ('A'); SELECT COUNT(DISTINCT "
         "c) FROM #t",
         {"2"}},
    };
    for (const Caso &c : casos)
        correrCaso(db, c);
}

// A recursive common table expression stops at 100 levels below its anchor
// with the server's error 530, unless OPTION (MAXRECURSION n) says otherwise
// (0: no limit). A runaway one ends at once with the error, having held at
// most the rows of 101 levels, instead of growing until the time-out.
TEST_F(SemanticaDemo, RecursionStopsAtItsLimit)
{
    ASSERT_TRUE(entorno.preparado());
    const char *agotada =
        "Se terminó la instrucción. Se agotó la recursividad máxima 100 antes de terminar la instrucción.";
    const Caso casos[] = {
        {"a runaway expression",
         "WITH c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT COUNT(*) FROM c",
         {},
         -1,
         nullptr,
         {},
         530,
         agotada},
        {"exactly 100 levels below the anchor",
         "WITH c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 101) SELECT COUNT(*), MAX(n) FROM c",
         {"101|101"}},
        {"one level more",
         "WITH c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 102) SELECT COUNT(*) FROM c",
         {},
         -1,
         nullptr,
         {},
         530,
         agotada},
        {"no column list, an alias in the recursive part",
         "WITH c AS (SELECT 1 AS n, 'a' AS t UNION ALL SELECT p.n + 1, p.t + 'a' FROM c AS p WHERE p.n < 5) SELECT "
         "MAX(n), MAX(LEN(t)) FROM c",
         {"5|5"}},
        {"a higher limit",
         "WITH c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 250) SELECT COUNT(*) FROM c "
         "OPTION (MAXRECURSION 300)",
         {"250"}},
        {"a lower limit",
         "WITH c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 20) SELECT COUNT(*) FROM c "
         "OPTION (MAXRECURSION 10)",
         {},
         -1,
         nullptr,
         {},
         530,
         "Se terminó la instrucción. Se agotó la recursividad máxima 10 antes de terminar la instrucción."},
        {"no limit",
         "WITH c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 5000) SELECT COUNT(*) FROM c "
         "OPTION (MAXRECURSION 0)",
         {"5000"}},
        {"a tree of the demo's families, two anchors and a join",
         "WITH f(id, nivel) AS (SELECT 1, 0 UNION ALL SELECT 2, 0 UNION ALL SELECT f.id * 10 + a.x, f.nivel + 1 FROM "
         "f JOIN (SELECT 1 AS x UNION ALL SELECT 2) a ON 1 = 1 WHERE f.nivel < 3) SELECT COUNT(*), MAX(nivel) FROM f",
         {"30|3"}},
    };
    for (const Caso &c : casos)
        correrCaso(db, c);
    // through a recordset too, with no time-out to stop it otherwise
    db.gCnn.setCommandTimeout(0);
    ado::Recordset rs;
    msgs.onShow = [](const platform::RecordedMessage &) { return vb::vbCancel; };
    EXPECT_FALSE(db.AbrirRecordset(
        QStringLiteral("WITH c(n, t) AS (SELECT 1, REPLICATE('x', 1000) UNION ALL SELECT n + 1, t FROM c) SELECT n, "
                       "t FROM c"),
        rs));
    ASSERT_GT(db.gCnn.Errors().Count(), 0);
    EXPECT_EQ(db.gCnn.Errors()[0].NativeError, 530);
}

// Variables that add up over the rows, ISNULL taking its first argument's
// type, and numbered columns with a seed and a step of their own.
TEST_F(SemanticaDemo, VariablesIsNullAndNumbering)
{
    ASSERT_TRUE(entorno.preparado());
    const Caso casos[] = {
        {"SELECT @s = @s + col adds every row",
         "DECLARE @s varchar(100) = ''; SELECT @s = @s + IdArticulo + ',' FROM MA_ARTICULOS WHERE IdArticulo < "
         "'100004' ORDER BY IdArticulo; SELECT @s",
         {"100001,100002,100003,"}},
        {"a sum and a count in one SELECT",
         "DECLARE @n int = 0, @t decimal(10,2) = 0; SELECT @n = @n + 1, @t = @t + PRECIO1 FROM MA_ARTICULOS WHERE "
         "IdArticulo IN ('100001', '100002'); SELECT @n, @t, (SELECT CAST(SUM(PRECIO1) AS decimal(10,2)) FROM "
         "MA_ARTICULOS WHERE IdArticulo IN ('100001', '100002'))",
         {"2|157.28|157.28"}},
        {"the declared length cuts the accumulated text",
         "DECLARE @s varchar(8) = ''; SELECT @s = @s + IdArticulo FROM MA_ARTICULOS WHERE IdArticulo < '100004'; "
         "SELECT @s",
         {"10000110"}},
        {"no row leaves the variable as it was",
         "DECLARE @s varchar(10) = 'x'; SELECT @s = @s + IdArticulo FROM MA_ARTICULOS WHERE 1 = 0; SELECT @s",
         {"x"}},
        {"a plain assignment still takes the last row",
         "DECLARE @a varchar(10); SELECT @a = IdArticulo FROM MA_ARTICULOS WHERE IdArticulo < '100004' ORDER BY "
         "IdArticulo; SELECT @a",
         {"100003"}},
        {"ISNULL of a CAST takes its length", "SELECT ISNULL(CAST(NULL AS varchar(2)), 'abcdef')", {"ab"}},
        {"ISNULL of a variable takes its length",
         "DECLARE @v varchar(3); SELECT ISNULL(@v, 'abcdef'), ISNULL(NULL, 'abcdef')",
         {"abc|abcdef"}},
        {"COALESCE is not cut", "SELECT COALESCE(CAST(NULL AS varchar(2)), 'abcdef')", {"abcdef"}},
        {"a variable declared varchar without a length holds one character",
         "DECLARE @v varchar = 'abc', @n nvarchar; SET @n = N'ñu'; SELECT @v, @n",
         {"a|ñ"}},
        {"IDENTITY with a seed and a step",
         "CREATE TABLE #t (id int IDENTITY(100,10) PRIMARY KEY, c varchar(10)); INSERT INTO #t (c) VALUES ('a'); "
         "INSERT INTO #t (c) VALUES ('b'), ('c'); SELECT id, c FROM #t ORDER BY id",
         {"100|a", "110|b", "120|c"}},
        {"@@IDENTITY gives the number the row took",
         "CREATE TABLE #t (id int IDENTITY(100,10), c varchar(10)); INSERT INTO #t (c) VALUES ('a'); INSERT INTO #t "
         "(c) VALUES ('b'); SELECT @@IDENTITY, SCOPE_IDENTITY()",
         {"110|110"}},
        {"IDENTITY with a seed alone",
         "CREATE TABLE #t (id bigint IDENTITY(5000, 1) NOT NULL, c varchar(10)); INSERT INTO #t (c) VALUES ('a'), "
         "('b'); SELECT id FROM #t ORDER BY id",
         {"5000", "5001"}},
        {"a permanent table with a step",
         "CREATE TABLE T_NUMERADA (Id int IDENTITY(1, 5) PRIMARY KEY, c varchar(10)); INSERT INTO T_NUMERADA (c) "
         "VALUES ('a'), ('b'), ('c'); SELECT Id FROM T_NUMERADA ORDER BY Id",
         {"1", "6", "11"}},
        {"a seed below the step",
         "CREATE TABLE #t (id int IDENTITY(3, 10), c varchar(10)); INSERT INTO #t (c) VALUES ('a'); SELECT "
         "@@IDENTITY; INSERT INTO #t (c) VALUES ('b'), ('c'); SELECT id FROM #t ORDER BY id",
         {"3", "13", "23"}},
        // a seed or a step below 1 numbers as the server's: 0, 1, 2; 10, 9, 8; -5, -3
        {"a seed of 0",
         "CREATE TABLE #t (id int IDENTITY(0,1), c varchar(10)); INSERT INTO #t (c) VALUES ('a'); SELECT @@IDENTITY; "
         "INSERT INTO #t (c) VALUES ('b'), ('c'); SELECT id, c FROM #t ORDER BY id",
         {"0|a", "1|b", "2|c"}},
        {"@@IDENTITY of a seed of 0",
         "CREATE TABLE #t (id int IDENTITY(0,1), c varchar(10)); INSERT INTO #t (c) VALUES ('a'); SELECT @@IDENTITY, "
         "SCOPE_IDENTITY()",
         {"0|0"}},
        {"a step down",
         "CREATE TABLE #t (id int IDENTITY(10,-1), c varchar(10)); INSERT INTO #t (c) VALUES ('a'); INSERT INTO #t "
         "(c) VALUES ('b'), ('c'); SELECT id, c FROM #t ORDER BY id DESC",
         {"10|a", "9|b", "8|c"}},
        {"@@IDENTITY of a step down",
         "CREATE TABLE #t (id int IDENTITY(10,-1), c varchar(10)); INSERT INTO #t (c) VALUES ('a'), ('b'); SELECT "
         "@@IDENTITY",
         {"9"}},
        {"a negative seed of a permanent table",
         "CREATE TABLE T_NUMERADA (Id int IDENTITY(-5, 2) PRIMARY KEY, c varchar(10)); INSERT INTO T_NUMERADA (c) "
         "VALUES ('a'), ('b'), ('c'); SELECT Id FROM T_NUMERADA ORDER BY Id",
         {"-5", "-3", "-1"}},
        {"@@IDENTITY after an ordinary table",
         "INSERT INTO AUX_ERR (Proceso) VALUES ('prueba'); SELECT COUNT(*) FROM AUX_ERR WHERE ID = @@IDENTITY AND "
         "Proceso = 'prueba'",
         {"1"}},
    };
    for (const Caso &c : casos)
        correrCaso(db, c);
}

} // namespace
