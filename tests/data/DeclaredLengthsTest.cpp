// A column keeps the length (and the scale) its type declares on every road
// that makes it, as the server's does: CREATE TABLE, ALTER TABLE ... ADD and
// SELECT ... INTO from a column of a length, from a CAST or CONVERT (a text
// without a length is 30 long there), from a literal, a concatenation or a
// UNION, into a #table or a table of the file; a varchar declared without a
// length is one character long. The column made then refuses a text too
// long for it with 8152 on INSERT and on UPDATE, and stores what fits.
//
// Each case makes its table on a fresh database through the data layer
// (EjecutaConsultaSQL, as the program's callers run it), then writes to it
// in batches of their own.
#include "DataTestSupport.h"

#include <gtest/gtest.h>

using datatest::FakeServices;
using datatest::TempDatabase;

namespace {

const char kEsquema[] = "CREATE TABLE T8 (id INTEGER PRIMARY KEY, cod VARCHAR(3) COLLATE NOCASE, fijo CHAR(4) COLLATE "
                        "NOCASE, nac NVARCHAR(3) COLLATE NOCASE, imp NUMERIC(10,2), largo VARCHAR(40) COLLATE NOCASE);"
                        "INSERT INTO T8 VALUES (1, 'abc', 'ab  ', 'ñu', 1.5, 'un texto de cuarenta caracteres de "
                        "largo.');";

const char kTruncados[] = "Los datos de cadena o binarios se truncarían.";

struct Caso {
    const char *nombre;
    const char *hace;                // the batch that makes table #A (or `tabla`) with its column c
    const char *cabe;                // a value that fits, as written in SQL
    QStringList filas;               // the table's rows once it is written
    const char *largo;               // a value the column refuses
    long error = 8152;               // with this error
    const char *tabla = "#A";        // the table made
    const char *declarado = nullptr; // a table of the file: the type its column c is declared with
};

QString treinta(char c, int n)
{
    return QString(n, QLatin1Char(c));
}

class LargoDeclarado : public ::testing::Test {
protected:
    FakeServices services;

    static void correr(const Caso &c)
    {
        TempDatabase tdb(QString::fromUtf8(kEsquema));
        DB_Dll &db = tdb.openMain();
        const QString tabla = QString::fromUtf8(c.tabla);
        datatest::esperarRespuesta(db, {c.hace}, c.nombre);
        const QByteArray insertaLargo =
            QStringLiteral("INSERT INTO %1 (c) VALUES (%2)").arg(tabla, QString::fromUtf8(c.largo)).toUtf8();
        const QByteArray inserta =
            QStringLiteral("INSERT INTO %1 (c) VALUES (%2)").arg(tabla, QString::fromUtf8(c.cabe)).toUtf8();
        const QByteArray cambia =
            QStringLiteral("UPDATE %1 SET c = %2").arg(tabla, QString::fromUtf8(c.largo)).toUtf8();
        const char *const texto = c.error == 8152 ? kTruncados : nullptr;
        datatest::esperarRespuesta(db, {insertaLargo.constData(), c.error, texto}, c.nombre);
        datatest::esperarRespuesta(db, {inserta.constData()}, c.nombre);
        datatest::esperarRespuesta(db, {cambia.constData(), c.error, texto}, c.nombre);
        ado::Recordset rs;
        EXPECT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("SELECT c FROM %1 ORDER BY c").arg(tabla), nullptr, &rs))
            << c.nombre;
        EXPECT_EQ(datatest::rowsOf(rs), c.filas) << c.nombre;
        rs.Close();
        if (c.declarado) {
            EXPECT_EQ(
                datatest::sqliteValue(
                    tdb.file(), QStringLiteral("SELECT type FROM pragma_table_info('%1') WHERE name = 'c'").arg(tabla)),
                QString::fromUtf8(c.declarado))
                << c.nombre;
        }
        db.gCnn.Close();
    }
};

TEST_F(LargoDeclarado, SelectIntoKeepsTheLength)
{
    const QByteArray t30 = ("'" + treinta('x', 30) + "'").toUtf8(), t31 = ("'" + treinta('x', 31) + "'").toUtf8();
    const Caso casos[] = {
        {"de una columna varchar(3)", "SELECT cod AS c INTO #A FROM T8 WHERE id = 0", "'abc'", {"abc"}, "'abcd'"},
        {"de un CAST a varchar(3)",
         "SELECT CAST(largo AS varchar(3)) AS c INTO #A FROM T8",
         "'xyz'",
         {"un ", "xyz"},
         "'abcd'"},
        {"de un CAST a varchar sin largo: 30",
         "SELECT CAST(largo AS varchar) AS c INTO #A FROM T8 WHERE id = 0",
         t30.constData(),
         {treinta('x', 30)},
         t31.constData()},
        {"de un CONVERT a varchar sin largo: 30",
         "SELECT CONVERT(varchar, largo) AS c INTO #A FROM T8 WHERE id = 0",
         t30.constData(),
         {treinta('x', 30)},
         t31.constData()},
        {"de una columna varchar sin largo de una #tabla",
         "CREATE TABLE #B (v varchar); INSERT INTO #B VALUES ('a'); SELECT v AS c INTO #A FROM #B",
         "'b'",
         {"a", "b"},
         "'ab'"},
        {"de una columna char(4)", "SELECT fijo AS c INTO #A FROM T8", "'z'", {"ab  ", "z   "}, "'abcde'"},
        {"de una columna nvarchar(3)", "SELECT nac AS c INTO #A FROM T8 WHERE id = 0", "N'año'", {"año"}, "N'años'"},
        {"de un CAST a nchar(2)", "SELECT CAST(nac AS nchar(2)) AS c INTO #A FROM T8", "'x'", {"ñu", "x "}, "'xyz'"},
        {"de un literal", "SELECT 'abc' AS c INTO #A", "'xy'", {"abc", "xy"}, "'abcd'"},
        {"de una concatenación",
         "SELECT cod + fijo AS c INTO #A FROM T8",
         "'1234567'",
         {"1234567", "abcab  "},
         "'12345678'"},
        {"de un UNION: el más largo",
         "SELECT cod AS c INTO #A FROM T8 UNION SELECT 'abcde'",
         "'vwxyz'",
         {"abc", "abcde", "vwxyz"},
         "'abcdef'"},
        {"a una tabla del archivo",
         "SELECT cod AS c INTO T9 FROM T8 WHERE id = 0",
         "'abc'",
         {"abc"},
         "'abcd'",
         8152,
         "T9",
         "varchar(3)"},
        {"de un CAST, a una tabla del archivo",
         "SELECT CAST(largo AS char(5)) AS c INTO T9 FROM T8",
         "'x'",
         {"un te", "x    "},
         "'abcdef'",
         8152,
         "T9",
         "char(5)"},
        {"de una columna numeric(10,2): su escala y su precisión",
         "SELECT imp AS c INTO #A FROM T8",
         "2.255",
         {"1.5", "2.26"},
         "123456789012",
         8115},
    };
    for (const Caso &c : casos)
        correr(c);
}

// The same length on the roads that already kept it, for comparison.
TEST_F(LargoDeclarado, CreateAndAlterTableKeepTheLength)
{
    const Caso casos[] = {
        {"CREATE TABLE", "CREATE TABLE #A (c varchar(3))", "'abc'", {"abc"}, "'abcd'"},
        {"CREATE TABLE con un varchar sin largo: 1", "CREATE TABLE #A (c varchar)", "'a'", {"a"}, "'ab'"},
        {"ALTER TABLE ... ADD",
         "CREATE TABLE #A (x int)\rALTER TABLE #A ADD c nvarchar(3)",
         "'abc'",
         {"abc"},
         "'abcd'"},
        {"CREATE TABLE de una tabla del archivo",
         "CREATE TABLE T9 (c varchar(3))",
         "'abc'",
         {"abc"},
         "'abcd'",
         8152,
         "T9",
         "varchar(3)"},
    };
    for (const Caso &c : casos)
        correr(c);
}

// Bytes of a length: the column SELECT ... INTO makes is declared as the
// one CREATE TABLE makes, and answers a write as that one does.
TEST_F(LargoDeclarado, BytesAsCreateTableDeclaresThem)
{
    const char *const hacen[] = {"CREATE TABLE T9 (c varbinary(3))",
                                 "SELECT CAST(cod AS varbinary(3)) AS c INTO T9 FROM T8 WHERE id = 0"};
    QStringList respuestas;
    for (const char *hace : hacen) {
        TempDatabase tdb(QString::fromUtf8(kEsquema));
        DB_Dll &db = tdb.openMain();
        datatest::esperarRespuesta(db, {hace}, hace);
        EXPECT_EQ(datatest::sqliteValue(tdb.file(), QStringLiteral("SELECT type FROM pragma_table_info('T9')")),
                  QStringLiteral("varbinary(3)"))
            << hace;
        const bool corrio = db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO T9 (c) VALUES (0x41424344)"));
        respuestas << QStringLiteral("%1 %2 %3")
                          .arg(corrio)
                          .arg(db.gCnn.Errors().Count() ? db.gCnn.Errors()[0].NativeError : 0)
                          .arg(datatest::sqliteValue(tdb.file(), QStringLiteral("SELECT hex(c) FROM T9")));
        db.gCnn.Close();
    }
    EXPECT_EQ(respuestas[0], respuestas[1]);
}

// A table a batch makes with SELECT ... INTO refuses a text too long in the
// same batch too, the statements before kept.
TEST_F(LargoDeclarado, InTheBatchThatMakesIt)
{
    TempDatabase tdb(QString::fromUtf8(kEsquema));
    DB_Dll &db = tdb.openMain();
    datatest::esperarRespuesta(
        db,
        {"SELECT cod AS c INTO T9 FROM T8; INSERT INTO T9 (c) VALUES ('abcd'); INSERT INTO T9 (c) VALUES ('xyz')", 8152,
         kTruncados},
        "en la misma tanda");
    EXPECT_EQ(datatest::sqliteValue(tdb.file(),
                                    QStringLiteral("SELECT group_concat(c, ',') FROM (SELECT c FROM T9 "
                                                   "ORDER BY c)")),
              QStringLiteral("abc,xyz"));
}

} // namespace
