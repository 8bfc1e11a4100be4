// Values take the server's types through the data layer (DB_Dll::Main(), as
// the program's callers run statements) on the demo database: what an
// UPDATE or INSERT stores in a column and the storage type it has there
// afterwards (typeof), or the server's refusal; the types of ISNULL, CASE,
// COALESCE, CONVERT and CAST; and the statement forms of the server the
// callers use (window shares, ^, money literals, ODBC escapes, savepoints,
// FORMAT in another culture). Each case runs in a transaction of its own
// that is rolled back.
#include "CasosSqlServer.h"
#include "DB_Dll.h"
#include "DataTestSupport.h"
#include "EntornoDemo.h"
#include "MsgBox.h"

#include <gtest/gtest.h>

namespace {

using datatest::Caso;
using datatest::correr;

class TiposDemo : public ::testing::Test {
protected:
    testsupport::EntornoDemo entorno;
    platform::ScriptedMessages msgs;
    DB_Dll &db = DB_Dll::Main();
};

// The stock row the assignments change and how it is read back.
#define STOCK_FILA " WHERE IdArticulo = '100001' AND IdDeposito = '   3'"
#define STOCK_LEIDO "SELECT Stock, typeof(Stock) FROM MA_STOCK" STOCK_FILA
#define ART_FILA " WHERE IdArticulo = '100001'"

const char *const kFloat = "Error al convertir el tipo de datos varchar a float.";

TEST_F(TiposDemo, AnAssignmentConvertsToTheColumnsTypeOrIsRefused)
{
    ASSERT_TRUE(entorno.preparado());
    const Caso casos[] = {
        {"a decimal comma added to a float column",
         "UPDATE MA_STOCK SET Stock = Stock + '5,5'" STOCK_FILA,
         {},
         -1,
         STOCK_LEIDO,
         {"16|real"},
         8114,
         kFloat},
        {"a decimal comma assigned",
         "UPDATE MA_STOCK SET Stock = '5,5'" STOCK_FILA,
         {},
         -1,
         STOCK_LEIDO,
         {"16|real"},
         8114,
         kFloat},
        {"a word added",
         "UPDATE MA_STOCK SET Stock = Stock + 'abc'" STOCK_FILA,
         {},
         -1,
         STOCK_LEIDO,
         {"16|real"},
         8114,
         kFloat},
        {"a decimal point assigned", "UPDATE MA_STOCK SET Stock = '5.5'" STOCK_FILA, {}, 1, STOCK_LEIDO, {"5.5|real"}},
        {"blanks around a number", "UPDATE MA_STOCK SET Stock = ' 7 '" STOCK_FILA, {}, 1, STOCK_LEIDO, {"7|real"}},
        {"a number text added",
         "UPDATE MA_STOCK SET Stock = Stock + '5.5'" STOCK_FILA,
         {},
         1,
         STOCK_LEIDO,
         {"21.5|real"}},
        {"an empty text is 0 as float", "UPDATE MA_STOCK SET Stock = ''" STOCK_FILA, {}, 1, STOCK_LEIDO, {"0|real"}},
        {"an insert with a decimal comma",
         "INSERT INTO MA_STOCK (IdArticulo, IdDeposito, Stock) VALUES ('100001', '  99', '12,75')",
         {},
         -1,
         "SELECT COUNT(*) FROM MA_STOCK WHERE IdDeposito = '  99'",
         {"0"},
         8114,
         kFloat},
        {"an insert with a decimal point",
         "INSERT INTO MA_STOCK (IdArticulo, IdDeposito, Stock) VALUES ('100001', '  99', '12.75')",
         {},
         1,
         "SELECT Stock, typeof(Stock) FROM MA_STOCK WHERE IdDeposito = '  99'",
         {"12.75|real"}},
        {"an insert ... select of a text",
         "INSERT INTO MA_STOCK (IdArticulo, IdDeposito, Stock) SELECT IdArticulo, '  98', 'x' + '1' FROM "
         "MA_ARTICULOS" ART_FILA,
         {},
         -1,
         "SELECT COUNT(*) FROM MA_STOCK WHERE IdDeposito = '  98'",
         {"0"},
         8114,
         kFloat},
        {"a whole-number column takes 'True'",
         "UPDATE MA_ARTICULOS SET SUSPENDIDO = 'True'" ART_FILA,
         {},
         1,
         "SELECT SUSPENDIDO, typeof(SUSPENDIDO) FROM MA_ARTICULOS" ART_FILA,
         {"1|integer"}},
        {"and 'False'",
         "UPDATE MA_ARTICULOS SET SUSPENDIDO = 'false'" ART_FILA,
         {},
         1,
         "SELECT SUSPENDIDO, typeof(SUSPENDIDO) FROM MA_ARTICULOS" ART_FILA,
         {"0|integer"}},
        {"a whole-number column refuses a decimal text",
         "UPDATE MA_ARTICULOS SET SUSPENDIDO = '1.5'" ART_FILA,
         {},
         -1,
         "SELECT SUSPENDIDO FROM MA_ARTICULOS" ART_FILA,
         {"0"},
         245,
         "Error de conversión al convertir el valor varchar '1.5' al tipo de datos int."},
        {"ISNULL takes its first argument's type: '' is 0",
         "UPDATE MA_ARTICULOS SET Pesable = NULL" ART_FILA
         "; UPDATE MA_ARTICULOS SET COSTO = ISNULL(Pesable, '')" ART_FILA,
         {},
         -1,
         "SELECT COSTO, typeof(COSTO) FROM MA_ARTICULOS" ART_FILA,
         {"0|real"}},
        {"CASE takes the number branch's type",
         "UPDATE MA_ARTICULOS SET COSTO = CASE WHEN IdArticulo = '100001' "
         "THEN '2' ELSE 1 END + '3'" ART_FILA,
         {},
         1,
         "SELECT COSTO, typeof(COSTO) FROM MA_ARTICULOS" ART_FILA,
         {"5|real"}},
        {"COALESCE too",
         "UPDATE MA_ARTICULOS SET PRESENTACION = COALESCE(NULL, '4', 1) + '3'" ART_FILA,
         {},
         1,
         "SELECT PRESENTACION, typeof(PRESENTACION) FROM MA_ARTICULOS" ART_FILA,
         {"7|text"}},
        {"money in style 1 joined to a text",
         "UPDATE MA_ARTICULOS SET PRESENTACION = 'Importe ' + CONVERT(varchar(20), CAST(1234.5 AS money), 1)" ART_FILA,
         {},
         1,
         "SELECT PRESENTACION, typeof(PRESENTACION) FROM MA_ARTICULOS" ART_FILA,
         {"Importe 1,234.50|text"}},
        {"money of a column in styles 0 and 2",
         "UPDATE MA_ARTICULOS SET PRESENTACION = CONVERT(varchar(20), CAST(COSTO * 1000 AS money), 0) + ' ' + "
         "CONVERT(varchar(20), CAST(COSTO * 1000 AS money), 2)" ART_FILA,
         {},
         1,
         "SELECT PRESENTACION, COSTO FROM MA_ARTICULOS" ART_FILA,
         {"97050.00 97050.0000|97.05"}},
        {"a decimal keeps its scale",
         "UPDATE MA_ARTICULOS SET PRESENTACION = CONVERT(varchar(10), CAST(2.5 AS decimal(10,2)))" ART_FILA,
         {},
         1,
         "SELECT PRESENTACION, typeof(PRESENTACION) FROM MA_ARTICULOS" ART_FILA,
         {"2.50|text"}},
        {"CAST to varchar(n) cuts",
         "UPDATE MA_ARTICULOS SET PRESENTACION = CAST('abcdef' AS varchar(3))" ART_FILA,
         {},
         1,
         "SELECT PRESENTACION, typeof(PRESENTACION) FROM MA_ARTICULOS" ART_FILA,
         {"abc|text"}},
        {"REPLICATE with a negative count is NULL",
         "UPDATE MA_ARTICULOS SET PRESENTACION = REPLICATE('x', -1)" ART_FILA,
         {},
         1,
         "SELECT typeof(PRESENTACION) FROM MA_ARTICULOS" ART_FILA,
         {"null"}},
        {"int arithmetic past its range",
         "UPDATE MA_ARTICULOS SET COSTO = 2147483647 + 1" ART_FILA,
         {},
         -1,
         "SELECT COSTO FROM MA_ARTICULOS" ART_FILA,
         {"97.05"},
         8115,
         "Error de desbordamiento aritmético al convertir expression al tipo de datos int."},
        {"int arithmetic within it",
         "UPDATE MA_ARTICULOS SET COSTO = 2147483646 + 1" ART_FILA,
         {},
         1,
         "SELECT COSTO FROM MA_ARTICULOS" ART_FILA,
         {"2147483647"}},
    };
    for (const Caso &c : casos)
        correr(db, c);
}

TEST_F(TiposDemo, ExpressionsTakeTheServersTypes)
{
    ASSERT_TRUE(entorno.preparado());
    const Caso casos[] = {
        {"ISNULL, CASE and COALESCE",
         "SELECT ISNULL(CAST(NULL AS int), ''), CASE WHEN 1 = 1 THEN '2' ELSE 1 END + "
         "'3', COALESCE(NULL, '4', 1) + 1",
         {"0|5|5"}},
        {"a CASE whose text branch is no number",
         "SELECT CASE WHEN 1 = 1 THEN 'x' ELSE 1 END",
         {},
         -1,
         nullptr,
         {},
         245,
         "Error de conversión al convertir el valor varchar 'x' al tipo de datos int."},
        {"money and decimals as text",
         "SELECT CONVERT(varchar(20), CAST(1234.5 AS money)), CONVERT(varchar(20), CAST(-1234567.5 AS money), 1), "
         "CONVERT(varchar(20), CAST(1234.5 AS money), 2), CAST(CAST(2.5 AS decimal(10,2)) AS varchar(10))",
         {"1234.50|-1,234,567.50|1234.5000|2.50"}},
        {"a text type without a length is 30 long", "SELECT LEN(CONVERT(varchar, REPLICATE('a', 40)))", {"30"}},
        {"a word added to an int",
         "SELECT 1 + 'abc'",
         {},
         -1,
         nullptr,
         {},
         245,
         "Error de conversión al convertir el valor varchar 'abc' al tipo de datos int."},
        {"an empty text added is 0", "SELECT 1 + '', 2.5 + ''", {"1|2.5"}},
    };
    for (const Caso &c : casos)
        correr(db, c);
}

TEST_F(TiposDemo, ABitTextComparesAsItsNumber)
{
    ASSERT_TRUE(entorno.preparado());
    const Caso casos[] = {
        {"'False' finds the rows with 0", "SELECT COUNT(*) FROM MA_ARTICULOS WHERE SUSPENDIDO = 'False'", {"299"}},
        {"'True' on the left, qualified", "SELECT COUNT(*) FROM MA_ARTICULOS a WHERE 'TRUE' = a.SUSPENDIDO", {"1"}},
        {"<>", "SELECT COUNT(*) FROM MA_ARTICULOS WHERE SUSPENDIDO <> 'true'", {"299"}},
    };
    for (const Caso &c : casos)
        correr(db, c);
}

TEST_F(TiposDemo, StatementFormsTheCallersUse)
{
    ASSERT_TRUE(entorno.preparado());
    const Caso casos[] = {
        {"a share of the total",
         "SELECT ROUND(SUM(p), 6) FROM (SELECT Stock / SUM(Stock) OVER () AS p FROM MA_STOCK) x",
         {"1"}},
        {"a share of a count",
         "SELECT IdDeposito, COUNT(*) * 100 / SUM(COUNT(*)) OVER () FROM MA_STOCK GROUP BY "
         "IdDeposito ORDER BY IdDeposito",
         {"   1|50", "   3|50"}},
        {"a window of an aggregate", "SELECT TOP 1 SUM(COUNT(*)) OVER () FROM MA_STOCK GROUP BY IdDeposito", {"600"}},
        {"exclusive or", "SELECT 6 ^ 3, 12 ^ 10 + 1", {"5|7"}},
        {"a money literal", "SELECT $12.50 + 1, -$2", {"13.5|-2"}},
        {"ODBC dates",
         "SELECT COUNT(*) FROM MV_CPTE WHERE FECHA >= {d '2025-01-01'} AND FECHA < {ts '2025-02-01 "
         "00:00:00'}",
         {"241"}},
        {"an ODBC function", "SELECT {fn UCASE('abc')}, {fn LENGTH('abcd ')}", {"ABC|4"}},
        {"FORMAT in en-US",
         "SELECT FORMAT(1234.5, 'N2', 'en-US'), FORMAT(1234.5, 'C', 'en-US'), FORMAT(1234.5, '#,##0.00', 'en-US')",
         {"1,234.50|$1,234.50|1,234.50"}},
        {"FORMAT in es-AR", "SELECT FORMAT(1234.5, 'N2', 'es-AR'), FORMAT(1234.5, 'N2')", {"1.234,50|1.234,50"}},
        {"a savepoint rolled back to",
         "BEGIN TRAN\rUPDATE MA_ARTICULOS SET PRESENTACION = 'A'" ART_FILA "\rSAVE TRANSACTION antes\rUPDATE "
         "MA_ARTICULOS SET PRESENTACION = 'B'" ART_FILA "\rROLLBACK TRANSACTION antes\rCOMMIT TRAN",
         {},
         -1,
         "SELECT PRESENTACION FROM MA_ARTICULOS" ART_FILA,
         {"A"}},
        {"each deposit, then the total",
         "SELECT IdDeposito, SUM(Stock) FROM MA_STOCK GROUP BY IdDeposito WITH ROLLUP",
         {"   1|76241", "   3|29235", "|105476"}},
        {"CUBE is refused by name",
         "SELECT IdDeposito, SUM(Stock) FROM MA_STOCK GROUP BY IdDeposito WITH CUBE",
         {},
         -1,
         nullptr,
         {},
         50000,
         "La base de datos local no admite GROUP BY … WITH CUBE."},
    };
    for (const Caso &c : casos)
        correr(db, c);
}

TEST_F(TiposDemo, AKeyGivenUnderIdentityInsertIsStoredAsGiven)
{
    ASSERT_TRUE(entorno.preparado());
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("CREATE TABLE NUMERADA (Id INT IDENTITY(100,10) PRIMARY KEY, "
                                                     "Nombre VARCHAR(20))")));
    long n = 0;
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO NUMERADA (Nombre) VALUES ('a');\r"
                                                     "SET IDENTITY_INSERT NUMERADA ON;\r"
                                                     "INSERT INTO NUMERADA (Id, Nombre) VALUES (500, 'b')"),
                                      &n));
    ado::Recordset id;
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("SELECT @@IDENTITY"), nullptr, &id));
    EXPECT_EQ(datatest::rowsOf(id), QStringList{QStringLiteral("500")});
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("SET IDENTITY_INSERT NUMERADA OFF")));
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO NUMERADA (Nombre) VALUES ('c')")));
    ado::Recordset rs;
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("SELECT Id, Nombre FROM NUMERADA ORDER BY Id"), nullptr, &rs));
    EXPECT_EQ(datatest::rowsOf(rs),
              (QStringList{QStringLiteral("100|a"), QStringLiteral("500|b"), QStringLiteral("510|c")}));
    db.EjecutaConsultaSQL(QStringLiteral("DROP TABLE NUMERADA"));
}

TEST_F(TiposDemo, ASavepointNeedsATransactionAndARollbackByTheTransactionsNameEndsIt)
{
    ASSERT_TRUE(entorno.preparado());
    EXPECT_FALSE(db.EjecutaConsultaSQL(QStringLiteral("SAVE TRANSACTION sp")));
    ASSERT_GT(db.gCnn.Errors().Count(), 0);
    EXPECT_EQ(db.gCnn.Errors()[0].NativeError, 628);
    EXPECT_EQ(db.gCnn.Errors()[0].Description,
              QStringLiteral("No se puede emitir SAVE TRANSACTION si no hay ninguna transacción activa."));

    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("BEGIN TRANSACTION t1")));
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("UPDATE MA_ARTICULOS SET PRESENTACION = 'Q'" ART_FILA)));
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("SAVE TRAN s1")));
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("ROLLBACK TRANSACTION t1")));
    ado::Recordset rs;
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS WHERE PRESENTACION = 'Q'"),
                                      nullptr, &rs));
    EXPECT_EQ(datatest::rowsOf(rs), QStringList{QStringLiteral("0")});
    // no transaction is left open: a COMMIT has none to end
    EXPECT_FALSE(db.EjecutaConsultaSQL(QStringLiteral("COMMIT TRANSACTION")));
}

} // namespace
