// What a write stores is what the server would store, through the data layer
// (DB_Dll::Main(), as the program's callers write) on the demo database and a
// table of the server's types made on it: every write path (INSERT ...
// VALUES, INSERT ... SELECT, UPDATE ... SET, UPDATE ... FROM, SELECT ...
// INTO, a variable) converts the value to the column's whole type or fails
// with the server's error and stores nothing; a number converted to a text
// never becomes a shorter number; the totals of a ROLLUP are labelled as
// totals; INSERT ... SELECT * runs. Each case checks the rows changed and
// what is stored, with its storage type (typeof), in a transaction of its own
// that is rolled back.
#include "CasosSqlServer.h"
#include "DB_Dll.h"
#include "DataTestSupport.h"
#include "EntornoDemo.h"
#include "MsgBox.h"
#include "SqlDialect.h"

#include <gtest/gtest.h>

namespace {

using datatest::Caso;
using datatest::correr;

class TiposGuardados : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(entorno.preparado());
        ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral(
            "CREATE TABLE TIPOS (Id int PRIMARY KEY, Entero int, Corto smallint, Byte tinyint, Grande bigint, "
            "Importe money, Decimal2 decimal(10,2), Decimal5 decimal(5,2), Marca bit, Momento datetime, "
            "MomentoCorto smalldatetime, Dia date, Hora time, Texto varchar(5), Texto3 varchar(3), Fijo char(5), "
            "Nacional nvarchar(3), Real8 float, Real4 real);\r"
            "INSERT INTO TIPOS (Id, Entero, Texto) VALUES (1, 7, 'uno')")));
    }
    testsupport::EntornoDemo entorno;
    platform::ScriptedMessages msgs;
    DB_Dll &db = DB_Dll::Main();
};

#define FILA " WHERE Id = 1"
#define NUEVA "INSERT INTO TIPOS (Id, "
#define LEIDA(columna) "SELECT " columna ", typeof(" columna ") FROM TIPOS WHERE Id = 2"
#define ART_FILA " WHERE IdArticulo = '100001'"

const char *const kSinFecha = "Error de conversión al convertir una fecha u hora a partir de una cadena de caracteres.";
const char *const kTruncados = "Los datos de cadena o binarios se truncarían.";

TEST_F(TiposGuardados, ANumberNeverBecomesAShorterNumber)
{
    const Caso casos[] = {
        {"an int too long for its text is *", "SELECT CAST(12345 AS varchar(3)), CAST(-12 AS varchar(2))", {"*|*"}},
        {"a tinyint and a smallint too",
         "SELECT CAST(CAST(255 AS tinyint) AS varchar(2)), CAST(CAST(32767 AS "
         "smallint) AS char(4)) + '|'",
         {"*|*   |"}},
        {"an int that fits",
         "SELECT CAST(123 AS varchar(3)), CAST(-5 AS varchar(2)), CAST(12 AS char(4)) + '|'",
         {"123|-5|12  |"}},
        {"a decimal too long is refused",
         "SELECT CAST(123.45 AS varchar(3))",
         {},
         -1,
         nullptr,
         {},
         8115,
         "Error de desbordamiento aritmético al convertir numeric al tipo de datos varchar."},
        {"a negative decimal too",
         "SELECT CONVERT(varchar(6), CAST(-1234.5 AS decimal(10,2)))",
         {},
         -1,
         nullptr,
         {},
         8115,
         "Error de desbordamiento aritmético al convertir numeric al tipo de datos varchar."},
        {"a decimal with its scale, when it fits",
         "SELECT CONVERT(varchar(7), CAST(1234.567 AS decimal(10,2))), CONVERT(varchar(10), 1234.5678)",
         {"1234.57|1234.5678"}},
        {"money too long is refused",
         "SELECT CONVERT(varchar(4), $12345.67)",
         {},
         -1,
         nullptr,
         {},
         234,
         "No hay espacio suficiente en el resultado para convertir un valor money en varchar."},
        {"money in its styles",
         "SELECT CONVERT(varchar(20), $1234.5), CONVERT(varchar(20), $1234.5, 1)",
         {"1234.50|1,234.50"}},
        {"an int to a national text too short is refused",
         "SELECT CAST(12345 AS nvarchar(3))",
         {},
         -1,
         nullptr,
         {},
         8115,
         "Error de desbordamiento aritmético al convertir expression al tipo de datos nvarchar."},
        {"a bigint has no *",
         "SELECT CAST(CAST(123 AS bigint) AS varchar(2))",
         {},
         -1,
         nullptr,
         {},
         8115,
         "Error de desbordamiento aritmético al convertir expression al tipo de datos varchar."},
        {"a float too long is refused", "SELECT CAST(CAST(1.5e10 AS float) AS varchar(5))", {}, -1, nullptr, {}, 232},
        {"a text is cut, a char padded, NULL stays NULL",
         "SELECT CAST('abcdef' AS varchar(3)), CAST('ab' AS char(4)) + '|', CAST(NULL AS varchar(1))",
         {"abc|ab  ||"}},
        {"bytes are read as text", "SELECT CAST(0x41 AS varchar(5)), CONVERT(varchar, 0x4142)", {"A|AB"}},
        {"an UPDATE whose text would shorten a decimal stores nothing",
         "UPDATE MA_ARTICULOS SET PRESENTACION = 'Total ' + CAST(126552.5 AS varchar(3))" ART_FILA,
         {},
         -1,
         "SELECT PRESENTACION FROM MA_ARTICULOS" ART_FILA,
         {"X 250 G"},
         8115},
        {"an UPDATE with an int too long stores *",
         "UPDATE TIPOS SET Texto = 'T ' + CAST(126552 AS varchar(3))" FILA,
         {},
         1,
         "SELECT Texto, typeof(Texto) FROM TIPOS" FILA,
         {"T *|text"}},
        {"a variable takes its type as the server converts it",
         "DECLARE @v varchar(3) = 12345\rDECLARE @w varchar(3)\rSET @w = 'abcdef'\rSELECT @v, @w",
         {"*|abc"}},
        {"a variable refuses a decimal too long",
         "DECLARE @v varchar(3)\rSET @v = 123.45\rSELECT @v",
         {},
         -1,
         nullptr,
         {},
         8115},
    };
    for (const Caso &c : casos)
        correr(db, c);
}

TEST_F(TiposGuardados, InsertValuesTakeTheColumnsWholeType)
{
    // a batch that reads back how it stored a value (typeof): the program's own statements
    const sqldialect::ProgramValueFunctions own;
    const Caso casos[] = {
        {"int cuts decimals", NUEVA "Entero) VALUES (2, 1.5)", {}, 1, LEIDA("Entero"), {"1|integer"}},
        {"toward zero", NUEVA "Entero) VALUES (2, -1.5)", {}, 1, LEIDA("Entero"), {"-1|integer"}},
        {"int past its range",
         NUEVA "Entero) VALUES (2, 3000000000)",
         {},
         -1,
         "SELECT COUNT(*) FROM TIPOS",
         {"1"},
         8115,
         "Error de desbordamiento aritmético al convertir expression al tipo de datos int."},
        {"smallint past its range",
         NUEVA "Corto) VALUES (2, 32768)",
         {},
         -1,
         nullptr,
         {},
         8115,
         "Error de desbordamiento aritmético al convertir expression al tipo de datos smallint."},
        {"tinyint below its range",
         NUEVA "Byte) VALUES (2, -1)",
         {},
         -1,
         nullptr,
         {},
         8115,
         "Error de desbordamiento aritmético al convertir expression al tipo de datos tinyint."},
        {"the limits themselves",
         NUEVA "Corto, Byte, Grande) VALUES (2, -32768, 255, 9223372036854775807)",
         {},
         1,
         "SELECT Corto, Byte, Grande FROM TIPOS WHERE Id = 2",
         {"-32768|255|9223372036854775807"}},
        {"a text past int's range",
         NUEVA "Entero) VALUES (2, '3000000000')",
         {},
         -1,
         "SELECT COUNT(*) FROM TIPOS",
         {"1"},
         248,
         "La conversión del valor varchar '3000000000' desbordó una columna int."},
        {"a text past smallint's range",
         NUEVA "Corto) VALUES (2, '32768')",
         {},
         -1,
         nullptr,
         {},
         244,
         "La conversión del valor varchar '32768' desbordó una columna INT2. Use una columna de enteros mayor."},
        {"a text past tinyint's range",
         NUEVA "Byte) VALUES (2, '256')",
         {},
         -1,
         nullptr,
         {},
         244,
         "La conversión del valor varchar '256' desbordó una columna INT1. Use una columna de enteros mayor."},
        {"a text past bigint's range",
         NUEVA "Grande) VALUES (2, '-9223372036854775809')",
         {},
         -1,
         nullptr,
         {},
         8114,
         "Error al convertir el tipo de datos varchar a bigint."},
        {"the limits themselves as texts",
         NUEVA "Entero, Corto, Byte, Grande) VALUES (2, '-2147483648', ' 32767 ', '0', '-9223372036854775808')",
         {},
         1,
         "SELECT Entero, Corto, Byte, Grande FROM TIPOS WHERE Id = 2",
         {"-2147483648|32767|0|-9223372036854775808"}},
        {"a text with decimals into an int",
         NUEVA "Entero) VALUES (2, '1.5')",
         {},
         -1,
         nullptr,
         {},
         245,
         "Error de conversión al convertir el valor varchar '1.5' al tipo de datos int."},
        {"money rounds to 4 places", NUEVA "Importe) VALUES (2, 12.34567)", {}, 1, LEIDA("Importe"), {"12.3457|real"}},
        {"decimal rounds half away from zero",
         NUEVA "Decimal2) VALUES (2, 2.555)",
         {},
         1,
         LEIDA("Decimal2"),
         {"2.56|real"}},
        {"negative too", NUEVA "Decimal2) VALUES (2, -2.555)", {}, 1, LEIDA("Decimal2"), {"-2.56|real"}},
        {"decimal past its precision",
         NUEVA "Decimal5) VALUES (2, 1234.5)",
         {},
         -1,
         nullptr,
         {},
         8115,
         "Error de desbordamiento aritmético al convertir numeric al tipo de datos numeric."},
        {"a text past its precision",
         NUEVA "Decimal5) VALUES (2, '1234.5')",
         {},
         -1,
         nullptr,
         {},
         8115,
         "Error de desbordamiento aritmético al convertir varchar al tipo de datos numeric."},
        {"bit: any number not 0 is 1",
         NUEVA "Marca) VALUES (2, 2)",
         {},
         1,
         "SELECT CAST(Marca AS int), typeof(Marca) FROM TIPOS WHERE Id = 2",
         {"1|integer"}},
        {"a half too",
         NUEVA "Marca) VALUES (2, 0.5)",
         {},
         1,
         "SELECT CAST(Marca AS int), typeof(Marca) FROM TIPOS WHERE Id = 2",
         {"1|integer"}},
        {"a datetime refuses a word", NUEVA "Momento) VALUES (2, 'abc')", {}, -1, nullptr, {}, 241, kSinFecha},
        {"and a day that does not exist",
         NUEVA "Momento) VALUES (2, '2025-13-01')",
         {},
         -1,
         "SELECT COUNT(*) FROM TIPOS",
         {"1"},
         242,
         "La conversión del tipo de datos varchar en datetime produjo un valor fuera de intervalo."},
        {"February 30th", NUEVA "Momento) VALUES (2, '2025-02-30')", {}, -1, nullptr, {}, 242},
        {"before datetime's first year", NUEVA "Momento) VALUES (2, '1700-01-01')", {}, -1, nullptr, {}, 242},
        {"a date has no such day either", NUEVA "Dia) VALUES (2, '2025-13-01')", {}, -1, nullptr, {}, 241, kSinFecha},
        {"smalldatetime past its range",
         NUEVA "MomentoCorto) VALUES (2, '2080-01-01')",
         {},
         -1,
         nullptr,
         {},
         242,
         "La conversión del tipo de datos varchar en smalldatetime produjo un valor fuera de intervalo."},
        {"dates in the stored form",
         NUEVA "Momento, MomentoCorto, Dia, Hora) VALUES (2, '20250115', '2025-01-15 10:20:31', '15/01/2025 "
               "10:00', '10:30')",
         {},
         1,
         "SELECT CAST(Momento AS varchar(19)), CAST(MomentoCorto AS varchar(19)), CAST(Dia AS varchar(10)), Hora, "
         "typeof(Momento) FROM TIPOS WHERE Id = 2",
         {"2025-01-15 00:00:00|2025-01-15 10:21:00|2025-01-15|10:30:00|text"}},
        {"bytes into a text", NUEVA "Texto) VALUES (2, 0x41)", {}, 1, LEIDA("Texto"), {"A|text"}},
        {"a text too long", NUEVA "Texto) VALUES (2, 'abcdef')", {}, -1, nullptr, {}, 8152, kTruncados},
        {"trailing blanks are let go",
         NUEVA "Texto) VALUES (2, 'abc     ')",
         {},
         1,
         "SELECT Texto + '|', length(Texto) FROM TIPOS WHERE Id = 2",
         {"abc  ||5"}},
        {"char is padded",
         NUEVA "Fijo) VALUES (2, 'ab')",
         {},
         1,
         "SELECT Fijo + '|' FROM TIPOS WHERE Id = 2",
         {"ab   |"}},
        {"an int too long for the text column is *",
         NUEVA "Texto3) VALUES (2, 12345)",
         {},
         1,
         LEIDA("Texto3"),
         {"*|text"}},
        {"a decimal too long for it is refused", NUEVA "Texto3) VALUES (2, 123.45)", {}, -1, nullptr, {}, 8115},
        {"a national text refuses an int too long", NUEVA "Nacional) VALUES (2, 12345)", {}, -1, nullptr, {}, 8115},
        {"a decimal keeps its scale as text", NUEVA "Texto) VALUES (2, 2.50)", {}, 1, LEIDA("Texto"), {"2.50|text"}},
        {"float reads an exponent",
         NUEVA "Real8, Real4) VALUES (2, '1e3', ' 2.5 ')",
         {},
         1,
         "SELECT Real8, typeof(Real8), Real4 FROM TIPOS WHERE Id = 2",
         {"1000|real|2.5"}},
        {"float refuses a decimal comma",
         NUEVA "Real8) VALUES (2, '5,5')",
         {},
         -1,
         nullptr,
         {},
         8114,
         "Error al convertir el tipo de datos varchar a float."},
        {"NULL stays NULL",
         NUEVA "Entero, Importe, Momento, Texto) VALUES (2, NULL, NULL, NULL, NULL)",
         {},
         1,
         "SELECT typeof(Entero), typeof(Importe), typeof(Momento), typeof(Texto) FROM TIPOS WHERE Id = 2",
         {"null|null|null|null"}},
        {"a table the batch makes is typed too",
         "CREATE TABLE #N (n int, t varchar(2))\rINSERT INTO #N VALUES (2.9, 12345)\rSELECT n, typeof(n), t FROM #N",
         {"2|integer|*"}},
    };
    for (const Caso &c : casos)
        correr(db, c);
}

TEST_F(TiposGuardados, EveryOtherWritePathTakesTheColumnsWholeType)
{
    // a batch that reads back how it stored a value (typeof): the program's own statements
    const sqldialect::ProgramValueFunctions own;
    const Caso casos[] = {
        {"UPDATE ... SET",
         "UPDATE TIPOS SET Entero = 2.9, Importe = 1.23456" FILA,
         {},
         1,
         "SELECT Entero, typeof(Entero), Importe FROM TIPOS" FILA,
         {"2|integer|1.2346"}},
        {"UPDATE ... SET of a text past int's range stores nothing",
         "UPDATE TIPOS SET Entero = '-2147483649'" FILA,
         {},
         -1,
         "SELECT Entero FROM TIPOS" FILA,
         {"7"},
         248,
         "La conversión del valor varchar '-2147483649' desbordó una columna int."},
        {"an UPDATE that fails stores nothing",
         "UPDATE TIPOS SET Entero = 8, Texto = 'abcdef'" FILA,
         {},
         -1,
         "SELECT Entero, Texto FROM TIPOS" FILA,
         {"7|uno"},
         8152,
         kTruncados},
        {"UPDATE ... FROM",
         "UPDATE t SET Entero = s.Stock / 7, Decimal2 = s.Stock / 7 FROM TIPOS t JOIN MA_STOCK s ON s.IdArticulo = "
         "'100001' AND s.IdDeposito = '   3' WHERE t.Id = 1",
         {},
         1,
         "SELECT Entero, typeof(Entero), Decimal2 FROM TIPOS" FILA,
         {"2|integer|2.29"}},
        {"INSERT ... SELECT",
         NUEVA "Entero, Decimal2, Texto) SELECT 2, Stock / 7, Stock / 7, IdDeposito FROM MA_STOCK" ART_FILA
               " AND IdDeposito = '   3'",
         {},
         1,
         "SELECT Entero, typeof(Entero), Decimal2, Texto FROM TIPOS WHERE Id = 2",
         {"2|integer|2.29|   3"}},
        {"INSERT ... SELECT of a word into an int",
         NUEVA "Entero) SELECT 2, DESCRIPCION FROM MA_ARTICULOS" ART_FILA,
         {},
         -1,
         "SELECT COUNT(*) FROM TIPOS",
         {"1"},
         245,
         "Error de conversión al convertir el valor varchar 'PAN LACTAL DELTA X 250 G' al tipo de datos int."},
        {"SELECT ... INTO: a column made of a text is a text column",
         "SELECT '5,5' AS x, 1.5 AS d, 7 AS n INTO #T\rSELECT x, typeof(x), d, typeof(d), n, typeof(n) FROM #T",
         {"5,5|text|1.5|real|7|integer"}},
        {"which SUM refuses, as the server",
         "SELECT '5,5' AS x INTO #T\rSELECT SUM(x) FROM #T",
         {},
         -1,
         nullptr,
         {},
         8117,
         "El tipo de datos del operando varchar no es válido para el operador sum."},
        {"and AVG",
         "SELECT AVG(DESCRIPCION) FROM MA_ARTICULOS",
         {},
         -1,
         nullptr,
         {},
         8117,
         "El tipo de datos del operando varchar no es válido para el operador avg."},
        {"a column made of a decimal refuses a word",
         "SELECT 1.5 AS d INTO #T\rINSERT INTO #T VALUES ('abc')",
         {},
         -1,
         nullptr,
         {},
         8114,
         "Error al convertir el tipo de datos varchar a numeric."},
    };
    for (const Caso &c : casos)
        correr(db, c);
}

TEST_F(TiposGuardados, RollupTotalsAreLabelledAsTotals)
{
    const Caso casos[] = {
        {"every expression over a rolled-up key sees NULL",
         "SELECT ISNULL(IDRUBRO, 'TOTAL'), COUNT(*) FROM MA_ARTICULOS WHERE IDRUBRO < '   3' GROUP BY IDRUBRO WITH "
         "ROLLUP",
         {"   1|27", "   2|26", "TOTAL|53"}},
        {"TOP applies once to the ordered rows",
         "SELECT TOP 3 IDRUBRO, COUNT(*) FROM MA_ARTICULOS GROUP BY IDRUBRO WITH ROLLUP ORDER BY IDRUBRO",
         {"|300", "   1|27", "   2|26"}},
        {"ordered by GROUPING()",
         "SELECT TOP 2 IDRUBRO, GROUPING(IDRUBRO) g, COUNT(*) n FROM MA_ARTICULOS GROUP BY IDRUBRO WITH ROLLUP "
         "ORDER BY GROUPING(IDRUBRO) DESC, n DESC",
         {"|1|300", "   5|0|33"}},
        {"GROUPING() labels the total",
         "SELECT CASE WHEN GROUPING(IDRUBRO) = 1 THEN 'Total general' ELSE 'Rubro ' + IDRUBRO END AS r, COUNT(*) "
         "FROM MA_ARTICULOS WHERE IDRUBRO < '   3' GROUP BY IDRUBRO WITH ROLLUP",
         {"Rubro    1|27", "Rubro    2|26", "Total general|53"}},
        {"two keys, qualified, with HAVING",
         "SELECT a.IDRUBRO, s.IdDeposito, COUNT(*) AS n FROM MA_ARTICULOS a JOIN MA_STOCK s ON s.IdArticulo = "
         "a.IdArticulo WHERE a.IDRUBRO IN ('   1', '   2') GROUP BY ROLLUP(a.IDRUBRO, s.IdDeposito) HAVING COUNT(*) > "
         "26",
         {"   1|   1|27", "   1|   3|27", "   1||54", "   2||52", "||106"}},
        {"into a table",
         "SELECT IDRUBRO, COUNT(*) n INTO #R FROM MA_ARTICULOS GROUP BY IDRUBRO WITH ROLLUP\rSELECT COUNT(*), SUM(n), "
         "COUNT(IDRUBRO) FROM #R",
         {"13|600|12"}},
    };
    for (const Caso &c : casos)
        correr(db, c);
}

TEST_F(TiposGuardados, InsertSelectStarRuns)
{
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("CREATE TABLE #N (a int, b varchar(3))\r"
                                                     "CREATE TABLE #P (Id int, Entero int)\r"
                                                     "INSERT INTO #P SELECT Id, Entero FROM TIPOS\r"
                                                     "CREATE TABLE #M (Id int, Entero int, Extra decimal(5,1))")));
    const Caso casos[] = {
        {"every column of a table",
         "SELECT * INTO #S FROM MA_STOCK WHERE 1 = 0\rINSERT INTO #S SELECT * FROM MA_STOCK",
         {},
         600,
         "SELECT COUNT(*), SUM(Stock) FROM #S",
         {"600|105476"}},
        {"the columns of one table of a join",
         "SELECT * INTO #C FROM TIPOS WHERE 1 = 0\rINSERT INTO #C SELECT t.* FROM TIPOS t JOIN MA_ARTICULOS a ON "
         "a.IdArticulo = '100001'",
         {},
         1,
         "SELECT Id, Entero, Texto FROM #C",
         {"1|7|uno"}},
        {"a derived table's, each typed by its place",
         "INSERT INTO #N SELECT * FROM (SELECT 2.7 AS x, 12345 AS y) d",
         {},
         1,
         "SELECT a, typeof(a), b FROM #N",
         {"2|integer|*"}},
        {"a qualified star beside a value",
         "INSERT INTO #M SELECT p.*, 1.25 FROM #P p",
         {},
         1,
         "SELECT Id, Entero, Extra FROM #M",
         {"1|7|1.3"}},
    };
    for (const Caso &c : casos)
        correr(db, c);
}

} // namespace
