// What the server runs and the embedded database ran otherwise, each
// statement on a database of its own made for it (the table it needs made
// through the data layer, as the program makes its tables), checked through
// DB_Dll as the program's callers run it: the server's rows, the rows
// changed and what the table holds afterwards, or the server's error:
//   - a ROLLUP beside a UNION rolls up its own branch only;
//   - a word is read where it stands: a column or alias named like a word of
//     SQLite's is a name, SQLite's clauses in their place are refused;
//   - SET col = DEFAULT, compound assignments, GROUPING_ID, an INSERT
//     without a column list into a table with an IDENTITY column and money
//     texts with a currency symbol and thousands commas run as the server's;
//   - temporary tables stay temporary however their names are quoted;
//   - a text compared with a number is read as that number; money made a
//     whole number is rounded;
//   - LOG, LOG10 and SQRT as the server's, its functions the local database
//     lacks refused by name, a ROLLUP without an aggregate one total row.
#include "CasosSqlServer.h"
#include "DB_Dll.h"
#include "DataTestSupport.h"
#include "SqlDialect.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using datatest::Caso;
using datatest::FakeServices;
using datatest::TempDatabase;

const char *const kRefused = "La base de datos local no admite ";

// A database of its own for each case: `preparar` (SQL Server SQL, run
// through the data layer) makes and fills its table, then the case runs.
void correrCadaUno(const char *preparar, std::initializer_list<Caso> casos)
{
    for (const Caso &c : casos) {
        FakeServices services;
        TempDatabase tdb(QStringLiteral("CREATE TABLE RP_VACIA (a int);"));
        DB_Dll &db = tdb.openMain();
        ASSERT_TRUE(db.gOpenFlag) << c.nombre;
        ASSERT_TRUE(db.EjecutaConsultaSQL(QString::fromUtf8(preparar))) << c.nombre;
        datatest::correr(db, c);
    }
}

QByteArray refusal(const char *construct)
{
    return QByteArray(kRefused) + construct + '.';
}

TEST(ServerForms, RollupBesideAUnionRollsUpItsOwnBranch)
{
    const char *const t8 = "CREATE TABLE T8 (id int, a varchar(5), b int)\r"
                           "INSERT INTO T8 VALUES (1, 'x', 10), (2, 'x', 5), (3, 'y', 7)";
    correrCadaUno(
        t8,
        {
            {"the union's second branch kept",
             "SELECT a, SUM(b) FROM T8 GROUP BY a WITH ROLLUP UNION ALL SELECT 'z', 0 ORDER BY 2 DESC, 1",
             {"|22", "x|15", "y|7", "z|0"}},
            {"with HAVING, the second branch once",
             "SELECT a, SUM(b) FROM T8 GROUP BY a WITH ROLLUP HAVING SUM(b) > 6 UNION ALL SELECT 'z', 0 ORDER BY 2 "
             "DESC, 1",
             {"|22", "x|15", "y|7", "z|0"}},
            {"as the second branch, two columns",
             "SELECT 'z', 0 UNION ALL SELECT a, SUM(b) FROM T8 GROUP BY a WITH ROLLUP ORDER BY 2 DESC, 1",
             {"|22", "x|15", "y|7", "z|0"}},
            {"UNION leaves out the row both give",
             "SELECT a, SUM(b) FROM T8 GROUP BY a WITH ROLLUP UNION SELECT 'x', 15 ORDER BY 1",
             {"|22", "x|15", "y|7"}},
            {"EXCEPT",
             "SELECT a, SUM(b) FROM T8 GROUP BY a WITH ROLLUP EXCEPT SELECT 'y', 7 ORDER BY 2",
             {"x|15", "|22"}},
            {"ROLLUP(...) with GROUPING, ordered by alias",
             "SELECT a, GROUPING(a) AS g, SUM(b) AS s FROM T8 GROUP BY ROLLUP(a) UNION ALL SELECT 'w', 0, 1 ORDER BY "
             "g, "
             "a",
             {"w|0|1", "x|0|15", "y|0|7", "|1|22"}},
            {"a ROLLUP in each branch",
             "SELECT a, SUM(b) FROM T8 GROUP BY a WITH ROLLUP UNION ALL SELECT a, COUNT(*) FROM T8 GROUP BY a WITH "
             "ROLLUP ORDER BY 1, 2",
             {"|3", "|22", "x|2", "x|15", "y|1", "y|7"}},
            {"no ORDER BY: each group, then the total, then the other branch",
             "SELECT a, SUM(b) FROM T8 GROUP BY a WITH ROLLUP UNION ALL SELECT 'z', 0",
             {"x|15", "y|7", "|22", "z|0"}},
            {"INTO: the whole union's rows",
             "SELECT a, SUM(b) AS s INTO #r FROM T8 GROUP BY a WITH ROLLUP UNION ALL SELECT 'z', 0",
             {},
             4,
             "SELECT a, s FROM #r ORDER BY s",
             {"z|0", "y|7", "x|15", "|22"}},
        });
}

// A ROLLUP whose select list calls no aggregate: its grand total is one row,
// as each of its groups is.
TEST(ServerForms, RollupWithoutAnAggregateHasOneTotalRow)
{
    const char *const t8 = "CREATE TABLE T8 (id int, a varchar(5), b int)\r"
                           "INSERT INTO T8 VALUES (1, 'x', 10), (2, 'x', 5), (3, 'y', 7)";
    correrCadaUno(
        t8,
        {
            {"GROUPING alone", "SELECT GROUPING(a) FROM T8 GROUP BY a WITH ROLLUP", {"0", "0", "1"}},
            {"the group and its flag", "SELECT a, GROUPING(a) FROM T8 GROUP BY a WITH ROLLUP", {"x|0", "y|0", "|1"}},
            {"a label of the total",
             "SELECT ISNULL(a, 'TOTAL') FROM T8 GROUP BY a WITH ROLLUP ORDER BY 1",
             {"TOTAL", "x", "y"}},
        });
}

// The server's mathematics where SQLite's differ: LOG is the natural
// logarithm and takes its base second (SQLite's log() is base 10 and takes
// the base first); a value outside the domain of LOG, LOG10 or SQRT is the
// server's error 3623, not a NULL; a function of the server's the local
// database does not have is refused naming it, not answered as a name the
// server would not know (195) or a column (207).
TEST(ServerForms, ServerFunctionsRunOrAreRefusedByName)
{
    const char *const t8 = "CREATE TABLE T8 (id int, x float)\r"
                           "INSERT INTO T8 VALUES (1, 100), (2, -1)";
    const char *const invalid = "Se produjo una operación de punto flotante no válida.";
    const QByteArray countBig = refusal("la función COUNT_BIG"), checksum = refusal("la función CHECKSUM"),
                     datetrunc = refusal("la función DATETRUNC"), user = refusal("CURRENT_USER");
    correrCadaUno(
        t8,
        {
            {"LOG, natural", "SELECT ROUND(LOG(EXP(2)), 6), ROUND(LOG(10), 6)", {"2|2.302585"}},
            {"LOG with its base second",
             "SELECT ROUND(LOG(8, 2), 6), ROUND(LOG(x, 10), 6) FROM T8 WHERE id = 1",
             {"3|2"}},
            {"LOG10 and SQRT", "SELECT LOG10(x), SQRT(x) FROM T8 WHERE id = 1", {"2|10"}},
            {"NULL", "SELECT LOG(NULL), SQRT(NULL)", {"|"}},
            {"NCHAR, a call and a type",
             "SELECT NCHAR(241) + NCHAR(8364), CAST(NCHAR(65) AS nchar(2)) + '|', "
             "NCHAR(-1), NCHAR(NULL)",
             {"ñ€|A |||"}},
            {"NCHAR as a variable's type and in CONVERT",
             "DECLARE @n nchar(3) = NCHAR(241)\rSELECT @n + '|', CONVERT(nchar(2), NCHAR(66)) + '|'",
             {"ñ  ||B |"}},
            {"LOG of 0", "SELECT LOG(0)", {}, -1, nullptr, {}, 3623, invalid},
            {"LOG to base 1", "SELECT LOG(8, 1)", {}, -1, nullptr, {}, 3623, invalid},
            {"SQRT of a negative row", "SELECT SQRT(x) FROM T8", {}, -1, nullptr, {}, 3623, invalid},
            {"LOG10 of a negative", "SELECT LOG10(-1)", {}, -1, nullptr, {}, 3623, invalid},
            {"COUNT_BIG", "SELECT COUNT_BIG(*) FROM T8", {}, -1, nullptr, {}, 50000, countBig.constData()},
            {"CHECKSUM", "SELECT CHECKSUM(x) FROM T8", {}, -1, nullptr, {}, 50000, checksum.constData()},
            {"DATETRUNC", "SELECT DATETRUNC(month, '20250305')", {}, -1, nullptr, {}, 50000, datetrunc.constData()},
            {"CURRENT_USER", "SELECT CURRENT_USER", {}, -1, nullptr, {}, 50000, user.constData()},
        });
}

// A text compared with a number is read as that number, as the server
// converts the operand of lower precedence (SQLite takes a text and a number
// as unequal, or compares them as texts): a code of char(4) with an int, a
// literal text with an int column, IN lists and BETWEEN bounds; a text that
// reads as no number of that type is the server's 245.
TEST(ServerForms, TextsComparedWithNumbersAreReadAsNumbers)
{
    const char *const v = "CREATE TABLE V (id int, s varchar(3), n int, c char(4), x decimal(5,2))\r"
                          "INSERT INTO V VALUES (1, 'abc', 10, '   1', 1.25), (2, '9', NULL, '   2', 2), "
                          "(3, '10', 30, '0003', 3)";
    correrCadaUno(v,
                  {
                      {"a literal text and a number", "SELECT 1 WHERE '10' = 10", {"1"}},
                      {"a code of char(4) and an int", "SELECT id FROM V WHERE c = 1", {"1"}},
                      {"IN with numbers", "SELECT id FROM V WHERE c IN (2, 3) ORDER BY id", {"2", "3"}},
                      {"IN with texts", "SELECT id FROM V WHERE n IN ('10', '30') ORDER BY id", {"1", "3"}},
                      {"BETWEEN texts", "SELECT id FROM V WHERE n BETWEEN '5' AND '20'", {"1"}},
                      {"a text as the decimal's type", "SELECT id FROM V WHERE x = '1.251'", {"1"}},
                      {"compared as numbers, not as texts", "SELECT 1 WHERE '10' > 5", {"1"}},
                      {"a text that is no number",
                       "SELECT id FROM V WHERE s > 5",
                       {},
                       -1,
                       nullptr,
                       {},
                       245,
                       "Error de conversión al convertir el valor varchar 'abc' al tipo de datos int."},
                      {"a decimal text into an int", "SELECT id FROM V WHERE n = '1.5'", {}, -1, nullptr, {}, 245},
                      {"a simple CASE's values",
                       "SELECT CASE '10' WHEN 10 THEN 1 ELSE 0 END, CASE c WHEN 2 THEN 'b' END FROM V ORDER BY id",
                       {"1|", "1|b", "1|"}},
                      {"texts with texts stay texts", "SELECT id FROM V WHERE c = '   1'", {"1"}},
                  });
}

// Money made a whole number is rounded (half away from zero), any other
// number truncated, in a CAST or CONVERT and in a write, as the server
// converts them.
TEST(ServerForms, MoneyBecomesAWholeNumberRounded)
{
    const char *const m = "CREATE TABLE M (id int, m money, d decimal(6,2), f float, i int)\r"
                          "INSERT INTO M VALUES (1, 15.5, 15.5, 15.5, 0), (2, -2.5, -2.5, -2.5, 0), "
                          "(3, 2.4999, 2.49, 2.49, 0)";
    correrCadaUno(m,
                  {
                      {"CAST and CONVERT",
                       "SELECT CAST(m AS int), CONVERT(int, m), CAST(d AS int), CAST(f AS int), CAST(m * 2 AS "
                       "bigint) FROM M ORDER BY id",
                       {"16|16|15|15|31", "-3|-3|-2|-2|-5", "2|2|2|2|5"}},
                      {"a literal of money", "SELECT CAST($15.5 AS int)", {"16"}},
                      {"TRY_CAST and TRY_CONVERT",
                       "SELECT TRY_CAST(m AS int), TRY_CONVERT(int, m), TRY_CONVERT(int, d) FROM M ORDER BY id",
                       {"16|16|15", "-3|-3|-2", "2|2|2"}},
                      {"stored into an int column",
                       "UPDATE M SET i = m",
                       {},
                       3,
                       "SELECT i FROM M ORDER BY id",
                       {"16", "-3", "2"}},
                  });
}

TEST(ServerForms, AWordIsReadWhereItStands)
{
    const char *const t8 = "CREATE TABLE T8 (id int, v int, Indexed int)\r"
                           "INSERT INTO T8 VALUES (1, 10, 0), (2, 20, 1)";
    const QByteArray nullsLast = refusal("NULLS LAST"), values = refusal("VALUES fuera de un INSERT"),
                     recursive = refusal("WITH RECURSIVE"), rename = refusal("ALTER TABLE … RENAME");
    correrCadaUno(t8,
                  {
                      {"an alias replace before INTO",
                       "SELECT v replace INTO T8R FROM T8",
                       {},
                       2,
                       "SELECT replace FROM T8R ORDER BY 1",
                       {"10", "20"}},
                      {"a column Indexed after NOT", "SELECT id FROM T8 WHERE NOT Indexed = 1", {"1"}},
                      {"a table's alias Conflict",
                       "SELECT a.id FROM T8 a JOIN T8 Conflict ON Conflict.id = a.id ORDER BY 1",
                       {"1", "2"}},
                      {"AS autoincrement", "SELECT v AS autoincrement FROM T8 ORDER BY autoincrement", {"10", "20"}},
                      {"NULLS LAST",
                       "SELECT id AS n FROM T8 ORDER BY n NULLS LAST",
                       {},
                       -1,
                       nullptr,
                       {},
                       50000,
                       nullsLast.constData()},
                      {"a bare VALUES", "VALUES (1), (2)", {}, -1, nullptr, {}, 50000, values.constData()},
                      {"WITH RECURSIVE",
                       "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 3) SELECT n FROM c",
                       {},
                       -1,
                       nullptr,
                       {},
                       50000,
                       recursive.constData()},
                      {"the server's recursive common table expression",
                       "WITH c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 3) SELECT n FROM c",
                       {"1", "2", "3"}},
                      {"ALTER TABLE ... RENAME COLUMN",
                       "ALTER TABLE T8 RENAME COLUMN v TO w",
                       {},
                       -1,
                       "SELECT SUM(v) FROM T8",
                       {"30"},
                       50000,
                       rename.constData()},
                      {"ALTER TABLE ... RENAME TO",
                       "ALTER TABLE T8 RENAME TO T9",
                       {},
                       -1,
                       "SELECT COUNT(*) FROM T8",
                       {"2"},
                       50000,
                       rename.constData()},
                  });
}

// Words of SQLite's as the names of a table's columns, as aliases and as a
// table's alias: names wherever the server reads names.
// Every word of the door's lists (SQLite's words the server reads as names,
// and the first words of SQLite's statements), and CONFLICT, as a column, an
// alias, a table's alias and a derived table's.
TEST(ServerForms, WordsOfSqliteAsNames)
{
    QStringList words = sqldialect::sqliteNameWords() + sqldialect::sqliteStatementWords();
    words << QStringLiteral("CONFLICT");
    for (QString &w : words)
        w = w.toLower();
    QStringList columns, values, doubled, aliases, ones, sets, joins, joined, renamed;
    for (int i = 0; i < words.size(); ++i) {
        const QString &w = words[i];
        columns << w + QStringLiteral(" int");
        values << QString::number(i + 2);
        doubled << QString::number(2 * (i + 2));
        aliases << QStringLiteral("id ") + w;
        ones << QStringLiteral("1");
        sets << QStringLiteral("%1 = %1 * 2").arg(w);
        joins << QStringLiteral("JOIN W %1 ON %1.%2 = x.%2").arg(w, words[(i + 1) % words.size()]);
        joined << w + QStringLiteral(".id");
        renamed << QStringLiteral("%1 AS %2").arg(words[(i + 1) % words.size()], w);
    }
    const QByteArray preparar = QStringLiteral("CREATE TABLE W (id int, %1)\rINSERT INTO W (id, %2) VALUES (1, %3)")
                                    .arg(columns.join(QStringLiteral(", ")), words.join(QStringLiteral(", ")),
                                         values.join(QStringLiteral(", ")))
                                    .toUtf8();
    const QByteArray list = words.join(QStringLiteral(", ")).toUtf8();
    const QByteArray select = "SELECT " + list + " FROM W";
    const QByteArray withAliases = "SELECT " + aliases.join(QStringLiteral(", ")).toUtf8() + " FROM W";
    const QByteArray update = "UPDATE W SET " + sets.join(QStringLiteral(", ")).toUtf8() + " WHERE NOT "
        + words.first().toUtf8() + " = 0 AND " + words.last().toUtf8() + " = " + values.last().toUtf8();
    const QByteArray tableAliases = "SELECT " + joined.join(QStringLiteral(", ")).toUtf8() + " FROM W AS x "
        + joins.join(QLatin1Char(' ')).toUtf8();
    const QByteArray derived = "SELECT " + list + " FROM (SELECT " + renamed.join(QStringLiteral(", ")).toUtf8()
        + " FROM W) " + words.last().toUtf8() + " ORDER BY " + words.first().toUtf8();
    QStringList shifted = values.mid(1);
    shifted << values.first();
    correrCadaUno(preparar.constData(),
                  {
                      {"columns in a select list", select.constData(), {values.join(QLatin1Char('|'))}},
                      {"aliases without AS", withAliases.constData(), {ones.join(QLatin1Char('|'))}},
                      {"an UPDATE's columns, a condition's",
                       update.constData(),
                       {},
                       1,
                       select.constData(),
                       {doubled.join(QLatin1Char('|'))}},
                      {"tables' aliases", tableAliases.constData(), {ones.join(QLatin1Char('|'))}},
                      {"in a derived table, ordered", derived.constData(), {shifted.join(QLatin1Char('|'))}},
                  });
}

// SQLite's clauses where its clauses stand, refused before anything of the
// batch runs: the UPDATE before them changes nothing.
TEST(ServerForms, SqliteClausesInTheirPlaceAreRefused)
{
    struct Puerta {
        const char *sql;
        const char *construccion;
    };
    const Puerta puertas[] = {
        {"SELECT id FROM T8 WHERE t GLOB 'a*'", "el operador GLOB"},
        {"SELECT id FROM T8 WHERE t NOT REGEXP 'a'", "el operador REGEXP"},
        {"SELECT id FROM T8 WHERE t ISNULL", "el operador ISNULL"},
        {"SELECT id FROM T8 WHERE t NOT NULL", "el operador NOT NULL"},
        {"SELECT id FROM T8 INDEXED BY ix", "INDEXED BY"},
        {"SELECT id FROM T8 NOT INDEXED", "NOT INDEXED"},
        {"SELECT COUNT(*) FILTER (WHERE id > 1) FROM T8", "la cláusula FILTER"},
        {"SELECT SUM(id) OVER w FROM T8 WINDOW w AS (ORDER BY id)", "la cláusula WINDOW"},
        {"SELECT * FROM T8 NATURAL JOIN T8", "NATURAL JOIN"},
        {"SELECT * FROM T8 a JOIN T8 b USING (id)", "JOIN … USING"},
        {"SELECT id FROM T8 ORDER BY id DESC NULLS FIRST", "NULLS FIRST"},
        {"SELECT * FROM (VALUES (1), (2)) v(a)", "VALUES fuera de un INSERT"},
        {"SELECT 1 UNION ALL VALUES (2)", "VALUES fuera de un INSERT"},
        {"WITH c AS MATERIALIZED (SELECT 1 AS a) SELECT a FROM c", "MATERIALIZED"},
        {"INSERT INTO T8 (id) VALUES (3) RETURNING id", "la cláusula RETURNING"},
        {"INSERT INTO T8 (id) SELECT id FROM T8 WHERE 1 = 1 ON CONFLICT DO NOTHING", "la cláusula ON CONFLICT"},
        {"CREATE TABLE Z (a int PRIMARY KEY ON CONFLICT REPLACE)", "la cláusula ON CONFLICT"},
        {"CREATE TABLE Z (a int PRIMARY KEY AUTOINCREMENT)", "AUTOINCREMENT"},
        {"CREATE TABLE Z (a int) WITHOUT ROWID", "WITHOUT ROWID"},
        {"CREATE TABLE Z (a int) STRICT", "las tablas STRICT"},
        {"ALTER TABLE T8 ADD COLUMN w int", "ALTER TABLE … ADD COLUMN"},
        {"SELECT id FROM T8 WHERE id == 1", "el operador =="},
        {"SELECT RAISE(ABORT, 'x')", "la función RAISE"},
        {"SELECT id FROM T8 WHERE id = 1\rPRAGMA writable_schema = 1", "la instrucción PRAGMA"},
        {"UPDATE T8 SET id = 9 WHERE id = 9\rREPLACE INTO T8 (id) VALUES (5)", "la instrucción REPLACE INTO"},
        {"SELECT 1 attach 'x.db' AS y", "la instrucción ATTACH"},
        {"SELECT 1 vacuum INTO 'x.db'", "la instrucción VACUUM"},
        {"IF 1 = 0 SELECT 1 ELSE PRAGMA foreign_keys = OFF", "la instrucción PRAGMA"},
        {"IF 1 = 1 BEGIN SELECT 1 END ELSE BEGIN VACUUM END", "la instrucción VACUUM"},
        {"SELECT 1 /* ; */ PRAGMA writable_schema = 1", "la instrucción PRAGMA"},
    };
    for (const Puerta &p : puertas) {
        const QByteArray sql = QByteArray("UPDATE T8 SET t = 'cambiado'\r") + p.sql;
        const QByteArray mensaje = refusal(p.construccion);
        correrCadaUno(
            "CREATE TABLE T8 (id int, t varchar(10))\rINSERT INTO T8 VALUES (1, 'a'), (2, 'b')",
            {{p.sql, sql.constData(), {}, -1, "SELECT t FROM T8 ORDER BY id", {"a", "b"}, 50000, mensaje.constData()}});
    }
}

// Words hidden in comments, literals, bracketed names and N'' texts are no
// words of the statement.
TEST(ServerForms, HiddenWordsAreNoWords)
{
    correrCadaUno(
        "CREATE TABLE T8 (id int, t varchar(20))\rINSERT INTO T8 VALUES (1, 'REPLACE INTO x')",
        {
            {"literals and brackets",
             "SELECT 'REPLACE INTO T8', N'PRAGMA x = 1', [replace], [pragma] FROM (SELECT 1 AS [replace], 2 AS "
             "[pragma]) z",
             {"REPLACE INTO T8|PRAGMA x = 1|1|2"}},
            {"comments", "SELECT id /* ATTACH 'x' AS y */ FROM T8 -- PRAGMA writable_schema = 1\rWHERE id = 1", {"1"}},
            {"nested parentheses", "SELECT ((SELECT t FROM T8 WHERE ((id = 1)))) AS [vacuum]", {"REPLACE INTO x"}},
            {"a value that holds the words",
             "UPDATE T8 SET t = 'NULLS LAST' WHERE t = 'REPLACE INTO x'",
             {},
             1,
             "SELECT t FROM T8",
             {"NULLS LAST"}},
        });
}

TEST(ServerForms, WhatTheServerRunsRuns)
{
    const char *const t6 = "CREATE TABLE T6 (id int IDENTITY(1,1), a int DEFAULT 7, m money, s varchar(5) DEFAULT "
                           "'x' NOT NULL, d decimal(10,2))\r"
                           "INSERT INTO T6 (a, m, s) VALUES (1, 2, 'y')";
    const char *const todo = "SELECT id, a, m, s FROM T6 ORDER BY id";
    correrCadaUno(
        t6,
        {
            {"SET col = DEFAULT", "UPDATE T6 SET a = DEFAULT, s = DEFAULT", {}, 1, todo, {"1|7|2|x"}},
            {"DEFAULT of a column without one", "UPDATE T6 SET m = DEFAULT", {}, 1, todo, {"1|1||y"}},
            {"DEFAULT through an alias", "UPDATE x SET a = DEFAULT FROM T6 x WHERE x.id = 1", {}, 1, todo, {"1|7|2|y"}},
            {"+=", "UPDATE T6 SET a += 5", {}, 1, todo, {"1|6|2|y"}},
            {"-= and *=", "UPDATE T6 SET a -= 3, m *= 2.5", {}, 1, todo, {"1|-2|5|y"}},
            {"/= and %= of an int", "UPDATE T6 SET a /= 2, m %= 2", {}, 1, todo, {"1|0|0|y"}},
            {"+= of a text", "UPDATE T6 SET s += 'z'", {}, 1, todo, {"1|1|2|yz"}},
            {"+= of an expression", "UPDATE T6 SET a += 2 * 3 WHERE id = 1", {}, 1, todo, {"1|7|2|y"}},
            {"a variable", "DECLARE @v int = 1\rSET @v += 2\rSELECT @v", {"3"}},
            {"a variable of a select", "DECLARE @w money = 10\rSELECT @w -= m FROM T6\rSELECT @w", {"8"}},
            {"VALUES (DEFAULT)", "INSERT INTO T6 (a, m) VALUES (DEFAULT, 3)", {}, 1, todo, {"1|1|2|y", "2|7|3|x"}},
            {"no column list: the columns but the IDENTITY",
             "INSERT INTO T6 VALUES (3, 4, 'z', 1.5)",
             {},
             1,
             todo,
             {"1|1|2|y", "2|3|4|z"}},
            {"no column list with DEFAULT",
             "INSERT INTO T6 VALUES (DEFAULT, 4, DEFAULT, NULL)",
             {},
             1,
             todo,
             {"1|1|2|y", "2|7|4|x"}},
            {"no column list, from a select",
             "INSERT INTO T6 SELECT a + 1, m, s, d FROM T6",
             {},
             1,
             todo,
             {"1|1|2|y", "2|2|2|y"}},
            {"no column list, a value too many",
             "INSERT INTO T6 VALUES (9, 3, 4, 'z', 1.5)",
             {},
             -1,
             todo,
             {"1|1|2|y"},
             213,
             "El nombre de columna o los valores especificados no corresponden a la definición de la tabla."},
            {"no column list, a star with the IDENTITY too",
             "INSERT INTO T6 SELECT * FROM T6",
             {},
             -1,
             todo,
             {"1|1|2|y"},
             213,
             "El nombre de columna o los valores especificados no corresponden a la definición de la tabla."},
            {"money with a currency symbol",
             "INSERT INTO T6 (a, m) VALUES (1, '$12.50')",
             {},
             1,
             "SELECT m FROM T6 WHERE id = 2",
             {"12.5"}},
            {"money with thousands", "UPDATE T6 SET m = '1,234.50'", {}, 1, "SELECT m FROM T6", {"1234.5"}},
            {"money, a sign and both", "SELECT CAST('-$1,234.567' AS money), CONVERT(money, ' € 5 ')", {"-1234.567|5"}},
            {"decimal takes neither",
             "UPDATE T6 SET d = '$1.00'",
             {},
             -1,
             "SELECT d FROM T6",
             {""},
             8114,
             "Error al convertir el tipo de datos varchar a numeric."},
            {"money takes no comma after the point",
             "SELECT CAST('1.2,5' AS money)",
             {},
             -1,
             nullptr,
             {},
             8114,
             "Error al convertir el tipo de datos varchar a numeric."},
            {"DEFAULT of a NOT NULL column without one",
             "CREATE TABLE T9 (n int NOT NULL)\rINSERT INTO T9 VALUES (1)\rUPDATE T9 SET n = DEFAULT",
             {},
             -1,
             "SELECT n FROM T9",
             {"1"},
             515,
             "No se puede insertar el valor NULL en la columna T9.n: la columna no admite valores NULL."},
            {"GROUPING_ID", "SELECT a, GROUPING_ID(a) FROM T6 GROUP BY a WITH ROLLUP", {"1|0", "|1"}},
            {"GROUPING and GROUPING_ID without ROLLUP",
             "SELECT a, GROUPING(a), GROUPING_ID(a, s) FROM T6 GROUP BY a, s",
             {"1|0|0"}},
            {"GROUPING_ID of two groups",
             "SELECT a, s, GROUPING_ID(a, s) AS g FROM T6 GROUP BY a, s WITH ROLLUP ORDER BY g",
             {"1|y|0", "1||1", "||3"}},
        });
}

// The procedures' bodies are SQLite's SQL, run as written by EXEC: a
// statement may not write them, or the door's refusals would run from a
// procedure (ATTACH making a file, PRAGMA). Reading them stays.
TEST(ServerForms, ProceduresAreNotWrittenByStatements)
{
    FakeServices services;
    TempDatabase tdb;
    DB_Dll &db = tdb.openMain();
    const QString archivo = tdb.folder() + QStringLiteral("/otra.db");
    const QString cuerpo = QStringLiteral("SELECT BODY FROM RP_PROCEDURES WHERE NAME = 'SP_ALTA'");
    const QString antes = datatest::sqliteValue(tdb.file(), cuerpo);
    const QString escrituras[] = {
        QStringLiteral("UPDATE RP_PROCEDURES SET BODY = 'ATTACH ''%1'' AS x' WHERE NAME = 'SP_ALTA'\rEXEC SP_ALTA "
                       "'a', 1")
            .arg(archivo),
        QStringLiteral("INSERT INTO dbo.[rp_procedures] (NAME, PARAMS, BODY) VALUES ('SP_X', '', 'PRAGMA "
                       "writable_schema = 1')"),
        QStringLiteral("DELETE p FROM \"RP_Procedures\" p WHERE p.NAME = 'SP_ALTA'"),
        QStringLiteral("DROP TABLE RP_PROCEDURES"),
    };
    for (const QString &sql : escrituras) {
        EXPECT_FALSE(db.EjecutaConsultaSQL(sql)) << sql.toStdString();
        ASSERT_GT(db.gCnn.Errors().Count(), 0);
        EXPECT_EQ(db.gCnn.Errors()[0].Description,
                  QString::fromUtf8(kRefused)
                      + QStringLiteral("cambiar sus procedimientos (RP_PROCEDURES) desde una instrucción."));
    }
    EXPECT_EQ(datatest::sqliteValue(tdb.file(), cuerpo), antes);
    EXPECT_FALSE(QFileInfo::exists(archivo));
    ado::Recordset rs;
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("SELECT NAME FROM RP_PROCEDURES ORDER BY NAME"), nullptr, &rs));
    EXPECT_EQ(datatest::rowsOf(rs), QStringList({QStringLiteral("SP_ALTA"), QStringLiteral("SP_FALLA")}));
}

// CREATE TABLE [#t], "#t", [##g], [##g 7] and SELECT ... INTO [#t] make
// temporary tables: nothing of them is left in the business database, and
// the same batch runs again on the next connection.
TEST(ServerForms, TemporaryTablesHoweverQuoted)
{
    FakeServices services;
    TempDatabase tdb(QStringLiteral("CREATE TABLE RP_VACIA (a int);"));
    const QString catalogo = QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                                            "ORDER BY name)");
    const QString lote = QStringLiteral(
        "CREATE TABLE [#t7] (a INT)\rCREATE TABLE \"#q7\" (a int)\rCREATE TABLE [##g7] (a int)\r"
        "CREATE TABLE [##g 7] (a int)\rSELECT 1 AS a INTO [#s7]\rINSERT INTO [#t7] VALUES (1)\r"
        "INSERT INTO #t7 VALUES (2)\rINSERT INTO \"#q7\" SELECT a FROM #t7\rINSERT INTO [##g 7] VALUES (5)\r"
        "UPDATE [#t7] SET a = 3 WHERE a = 1\rDELETE FROM [#q7] WHERE a = 2");
    for (int vez = 1; vez <= 2; ++vez) {
        DB_Dll &db = tdb.openMain();
        const QString antes = datatest::sqliteValue(tdb.file(), catalogo);
        ASSERT_TRUE(db.EjecutaConsultaSQL(lote))
            << vez << ": " << (db.gCnn.Errors().Count() ? db.gCnn.Errors()[0].Description.toStdString() : "");
        EXPECT_EQ(datatest::sqliteValue(tdb.file(), catalogo), antes) << vez;
        const struct {
            const char *sql;
            QStringList filas;
        } lecturas[] = {
            {"SELECT x.a, [#t7].a FROM [#t7] JOIN #t7 x ON x.a = [#t7].a ORDER BY 1", {"2|2", "3|3"}},
            {"SELECT a FROM \"#q7\"", {"1"}},
            {"SELECT a FROM [#s7]", {"1"}},
            {"SELECT a FROM [##g 7]", {"5"}},
            {"SELECT CASE WHEN OBJECT_ID('tempdb..[#t7]') = OBJECT_ID('tempdb..#t7') AND OBJECT_ID('#t7') < 0 THEN "
             "'temporal' END",
             {"temporal"}},
            {"DROP TABLE [#t7]\rSELECT OBJECT_ID('tempdb..#t7')", {""}},
        };
        for (const auto &l : lecturas) {
            ado::Recordset rs;
            EXPECT_TRUE(db.EjecutaConsultaSQL(QString::fromUtf8(l.sql), nullptr, &rs)) << l.sql;
            EXPECT_EQ(datatest::rowsOf(rs), l.filas) << vez << ": " << l.sql;
        }
        EXPECT_EQ(datatest::sqliteValue(tdb.file(), catalogo), antes) << vez;
    }
}

} // namespace
