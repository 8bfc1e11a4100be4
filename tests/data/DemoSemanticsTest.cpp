// SQL Server statements whose answers depend on the server's finer rules,
// run through the data layer on the demo database: each with the server's
// answer (rows, rows changed, what the tables hold afterwards, or the error).
// Each case runs in a transaction of its own that is rolled back.
#include "DB_Dll.h"
#include "DataTestSupport.h"
#include "EntornoDemo.h"
#include "MsgBox.h"

#include <gtest/gtest.h>

namespace {

struct Caso {
    const char *nombre;
    const char *sql;
    QStringList filas;             // rows of the result, columns joined by "|"
    long cambiadas = -1;           // rows the statement reports changed (-1: not looked at)
    const char *despues = nullptr; // a query run afterwards in the same transaction
    QStringList filasDespues = {}; // its rows
    long error = 0;                // the server's error number instead of rows
    const char *mensaje = nullptr; // and its text
};

void correr(DB_Dll &db, const Caso &c)
{
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("BEGIN TRANSACTION")));
    ado::Recordset rs;
    long n = 0;
    const bool ran = db.EjecutaConsultaSQL(QString::fromUtf8(c.sql), &n, &rs);
    const QString error = db.gCnn.Errors().Count() ? db.gCnn.Errors()[0].Description : QString();
    if (c.error) {
        EXPECT_FALSE(ran) << c.nombre;
        if (db.gCnn.Errors().Count()) {
            EXPECT_EQ(db.gCnn.Errors()[0].NativeError, c.error) << c.nombre << ": " << error.toStdString();
            if (c.mensaje) {
                EXPECT_EQ(error, QString::fromUtf8(c.mensaje)) << c.nombre;
            }
        } else {
            ADD_FAILURE() << c.nombre << ": no error in the collection";
        }
    } else {
        EXPECT_TRUE(ran) << c.nombre << ": " << error.toStdString();
        EXPECT_EQ(datatest::rowsOf(rs), c.filas) << c.nombre;
        if (c.cambiadas >= 0) {
            EXPECT_EQ(n, c.cambiadas) << c.nombre;
        }
    }
    if (c.despues) {
        ado::Recordset d;
        EXPECT_TRUE(db.EjecutaConsultaSQL(QString::fromUtf8(c.despues), nullptr, &d)) << c.nombre;
        EXPECT_EQ(datatest::rowsOf(d), c.filasDespues) << c.nombre << " (afterwards)";
    }
    db.EjecutaConsultaSQL(QStringLiteral("ROLLBACK TRANSACTION"));
}

class SemanticaDemo : public ::testing::Test {
protected:
    testsupport::EntornoDemo entorno;
    platform::ScriptedMessages msgs;
    DB_Dll &db = DB_Dll::Main();
};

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
        correr(db, c);
}

} // namespace
