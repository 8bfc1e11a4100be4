// Every text compares as the server compares it, whatever made it, and every
// value stored takes its column's type, through the data layer (DB_Dll, as
// the program's callers run statements), each case on a fresh database made
// by the program's own SQL Server statements: the rows the server answers,
// the rows it changes and what the tables hold afterwards, or its error.
#include "CasosSqlServer.h"
#include "DB_Dll.h"
#include "DataTestSupport.h"
#include "MsgBox.h"
#include "SqlDialect.h"
#include "SqliteFunctions.h"
#include "SqliteSchema.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <list>
#include <string>
#include <vector>

namespace {

using datatest::Caso;

// Customers whose names differ only in case, accents or trailing blanks,
// "Ñ" beside "N" and "O"; a stock row of the server's number types; a view
// of a computed text.
const char *const kTablas[] = {
    "CREATE TABLE CLIENTES (Id int PRIMARY KEY, Nombre varchar(30), Letra varchar(10), Nacional nvarchar(20))",
    "INSERT INTO CLIENTES (Id, Nombre, Letra, Nacional) VALUES (1, 'Pérez SA', 'x', N'Árbol'), (2, 'PEREZ SA', NULL, "
    "N'arbol'), (3, 'Ñandu', 'b', N'Ñu'), (4, 'Oso', 'B', N'oso'), (5, 'apple', 'a', N'zeta'), (6, 'Banana', 'A', "
    "N'Zeta '), (7, 'cherry', NULL, NULL), (8, 'Nube', 'c', N'nube'), (9, 'NUBE ', 'C', N'NUBE')",
    "CREATE TABLE STOCK (Id int, Stock float, Cantidad int, Precio money, Tasa decimal(10,2), Codigo varchar(10), "
    "Chico smallint, Marca bit)",
    "INSERT INTO STOCK VALUES (1, 5, 2, 10, 1.25, 'abc', 3, 1)",
    "CREATE VIEW V_NOMBRES AS SELECT Id, LTRIM(Nombre) AS Limpio, Nombre + '' AS Unido FROM CLIENTES",
};

// A gtest fixture whose helpers load kTablas into a fresh database through DB_Dll and run cases on
// it. It also keeps a store of SQL texts built at run time, because the cases those texts go into
// hold them as const char pointers.
class TextosYTipos : public ::testing::Test {
protected:
    // Each case on a database of its own, the tables above made first.
    void correrTodos(const std::vector<Caso> &casos)
    {
        // Wrapping each case in a vector of one gives it its own database, so one case's writes
        // never reach the next. Several cases create a table of the same name (D, F, I), which
        // would clash on a shared database.
        for (const Caso &c : casos)
            correrLecturas({c});
    }
    // Cases that only read, on one fresh database.
    void correrLecturas(const std::vector<Caso> &casos)
    {
        datatest::FakeServices services;
        platform::ScriptedMessages msgs;
        // The temporary database starts from a one-table script. kTablas is then run through the
        // data layer itself, so the customer and stock rows are stored by the same statement path
        // the cases exercise.
        datatest::TempDatabase tdb(QStringLiteral("CREATE TABLE VACIA (a int);"));
        // The returned reference belongs to tdb and is valid only while tdb is in scope, which is
        // the rest of this function.
        DB_Dll &db = tdb.openMain();
        // ASSERT_TRUE inside a void helper returns from this helper alone, so a failing table
        // statement skips this run's cases and correrTodos goes on with the next one. The streamed
        // sql names the statement that failed.
        for (const char *sql : kTablas)
            ASSERT_TRUE(db.EjecutaConsultaSQL(QString::fromUtf8(sql))) << sql;
        // All the cases here share one database in the order given, which is sound only while none
        // of them writes.
        for (const Caso &c : casos)
            datatest::correr(db, c);
        // The main connection is closed and the shared state reset before tdb, msgs and services
        // are destroyed in reverse order of declaration at the closing brace.
        db.gCnn.Close();
        DB_Dll::resetShared();
    }
    // Texts that outlive the cases built from them.
    const char *guardar(const std::string &s) { return m_textos.emplace_back(s).c_str(); }

private:
    // This is a std::list because adding an element never moves the others. A vector's growth
    // would move its strings, and short strings kept inline would change their c_str() address
    // under cases already built.
    std::list<std::string> m_textos;
};

// The statements as the server answers them.
TEST_F(TextosYTipos, TextsMadeByExpressionsCompareAsTheServer)
{
    // Traced against kTablas for the ROLLUP pair. Ids 1, 3, 5 and 7 have Letra x, b, a and NULL,
    // which becomes 'ZZ'. That gives four groups of one, plus the rollup total of 4, whose NULL
    // key prints empty and sorts first. Over all nine rows, a/A, b/B and c/C pair up while x
    // stands alone, and the two NULLs make ZZ 2. The total row is 9.
    correrTodos({
        {"GROUP BY LTRIM(RTRIM(name)) makes one group of both names",
         "SELECT COUNT(*) FROM CLIENTES WHERE Id IN (1, 2) GROUP BY LTRIM(RTRIM(Nombre))",
         {"2"}},
        {"ORDER BY ISNULL(name, '') puts Ñ before O",
         "SELECT Nombre FROM CLIENTES WHERE Id IN (3, 4) ORDER BY ISNULL(Nombre, '')",
         {"Ñandu", "Oso"}},
        {"MIN and MAX of LTRIM(name) ignore case",
         "SELECT MIN(LTRIM(Nombre)), MAX(LTRIM(Nombre)) FROM CLIENTES WHERE Id IN (5, 6, 7)",
         {"apple|cherry"}},
        {"DISTINCT RTRIM(name) over 'Nube' and 'NUBE '",
         "SELECT COUNT(*) FROM (SELECT DISTINCT RTRIM(Nombre) AS n FROM CLIENTES WHERE Id IN (8, 9)) q",
         {"1"}},
        {"DISTINCT of a text that shows one value",
         "SELECT DISTINCT UPPER(RTRIM(Nombre)) FROM CLIENTES WHERE Id IN (8, 9)",
         {"NUBE"}},
        {"ROW_NUMBER() OVER (ORDER BY LTRIM(name))",
         "SELECT Id, ROW_NUMBER() OVER (ORDER BY LTRIM(Nombre)) FROM CLIENTES WHERE Id IN (3, 4, 5, 6) ORDER BY 2",
         {"5|1", "6|2", "3|3", "4|4"}},
        {"expression = expression",
         "SELECT COUNT(*) FROM CLIENTES x JOIN CLIENTES y ON LTRIM(x.Nombre) = RTRIM(y.Nombre) WHERE x.Id = 8",
         {"2"}},
        {"a ROLLUP ordered on ISNULL(a, 'ZZ')",
         "SELECT ISNULL(Letra, 'ZZ') k, COUNT(*) n FROM CLIENTES WHERE Id IN (1, 3, 5, 7) GROUP BY ISNULL(Letra, 'ZZ') "
         "WITH ROLLUP ORDER BY ISNULL(Letra, 'ZZ')",
         {"|4", "a|1", "b|1", "x|1", "ZZ|1"}},
        {"and grouped on it",
         "SELECT COUNT(*) FROM CLIENTES GROUP BY ISNULL(Letra, 'ZZ') WITH ROLLUP ORDER BY ISNULL(Letra, 'ZZ')",
         {"9", "2", "2", "2", "1", "2"}},
    });
}

// Every function and form that makes a text, in every place where the
// collation decides: grouping, ordering, DISTINCT, MIN, a comparison, an IN
// list, BETWEEN, a window's partition, COUNT(DISTINCT), a simple CASE and a
// UNION. %1 is the name column, %2 the id.
TEST_F(TextosYTipos, EveryTextMakingExpressionInEveryPlace)
{
    // This pairs a text-making expression with the MIN it should yield over apple, Banana and
    // cherry. A case-sensitive ordering would pick Banana there, so apple shows that the collation
    // ignores case.
    struct Forma {
        const char *expresion;
        // Used only for a place whose filas is nullptr; see the choice made below.
        const char *minimo; // over apple, Banana, cherry
    };
    // %1 and %2 are QString::arg markers. They are filled with the Nombre and Id columns, prefixed
    // by the place's qualifier. Id is always positive here, so the CASE form always yields the
    // name.
    const Forma formas[] = {
        {"LTRIM(RTRIM(%1))", "apple"},
        {"UPPER(%1)", "APPLE"}, // UPPER keeps the column's collation on the server
        {"LOWER(%1)", "apple"},
        {"SUBSTRING(%1, 1, 20)", "apple"},
        {"LEFT(%1, 20)", "apple"},
        {"RIGHT(%1, 20)", "apple"},
        {"REPLACE(%1, 'zz', 'y')", "apple"},
        {"%1 + ''", "apple"},
        {"CONCAT(%1, '')", "apple"},
        {"CASE WHEN %2 > 0 THEN %1 ELSE 'x' END", "apple"},
        {"COALESCE(%1, '')", "apple"},
        {"ISNULL(%1, '')", "apple"},
        {"CAST(%1 AS varchar(30))", "apple"},
        {"CONVERT(varchar(30), %1)", "apple"},
    };
    // This is one place where the collation decides. It holds a statement template with %e
    // standing for the expression, and the expected rows joined by commas.
    struct Lugar {
        const char *sql; // %e: the expression
        const char *filas;
        // Plain places leave the columns unqualified. Only the self-join sets "x.", since both of
        // its sides read CLIENTES and a bare Nombre would name either one.
        const char *tabla = ""; // the qualifier of the expression's columns
    };
    // Traced for "> 'nz'": rows 1 to 4 qualify (the two Pérez, Ñandu and Oso), because Ñ sorts
    // after N as the ORDER BY places show. The IN list matches rows 1, 2, 8 and 9; row 9's
    // trailing blank does not count and neither does the accent. NOT IN therefore leaves 9 - 4 =
    // 5, as no name is NULL.
    const Lugar lugares[] = {
        {"SELECT COUNT(*) FROM CLIENTES WHERE Id IN (1, 2) GROUP BY %e", "2"},
        {"SELECT Nombre FROM CLIENTES WHERE Id IN (3, 4, 8) ORDER BY %e", "Nube,Ñandu,Oso"},
        {"SELECT Nombre FROM CLIENTES WHERE Id IN (3, 4, 8) ORDER BY %e DESC", "Oso,Ñandu,Nube"},
        {"SELECT COUNT(*) FROM (SELECT DISTINCT %e AS n FROM CLIENTES WHERE Id IN (1, 2)) q", "1"},
        {"SELECT MIN(%e) FROM CLIENTES WHERE Id IN (5, 6, 7)", nullptr},
        {"SELECT COUNT(*) FROM CLIENTES WHERE %e = 'perez sa'", "2"},
        {"SELECT COUNT(*) FROM CLIENTES WHERE 'PEREZ SA' = %e", "2"},
        {"SELECT COUNT(*) FROM CLIENTES WHERE %e > 'nz'", "4"},
        {"SELECT COUNT(*) FROM CLIENTES WHERE %e IN ('perez sa', 'NUBE')", "4"},
        {"SELECT COUNT(*) FROM CLIENTES WHERE %e NOT IN ('perez sa', 'NUBE')", "5"},
        {"SELECT COUNT(*) FROM CLIENTES WHERE %e BETWEEN 'pera' AND 'perf'", "2"},
        {"SELECT MAX(r) FROM (SELECT ROW_NUMBER() OVER (PARTITION BY %e ORDER BY Id) r FROM CLIENTES WHERE Id IN (1, "
         "2)) q",
         "2"},
        {"SELECT COUNT(DISTINCT %e) FROM CLIENTES WHERE Id IN (1, 2, 8, 9)", "2"},
        {"SELECT SUM(CASE %e WHEN 'perez sa' THEN 1 ELSE 0 END) FROM CLIENTES", "2"},
        {"SELECT SUM(CASE WHEN %e = 'perez sa' THEN 1 ELSE 0 END) FROM CLIENTES", "2"},
        {"SELECT COUNT(*) FROM (SELECT %e AS n FROM CLIENTES WHERE Id = 1 UNION SELECT 'PEREZ SA') q", "1"},
        {"SELECT COUNT(*) FROM CLIENTES x JOIN CLIENTES y ON %e = UPPER(y.Nombre) WHERE x.Id = 1", "2", "x."},
    };
    // There are 14 forms and 17 places, so this runs 14 databases with 17 read-only cases on each.
    for (const Forma &f : formas) {
        std::vector<Caso> casos;
        for (const Lugar &l : lugares) {
            const QString t = QString::fromUtf8(l.tabla);
            // arg with two strings replaces %1 with the qualified Nombre and %2 with the qualified
            // Id, for example "x.Nombre" and "x.Id" in the join.
            const QString e =
                QString::fromUtf8(f.expresion).arg(t + QStringLiteral("Nombre"), t + QStringLiteral("Id"));
            // The expression is built first and then spliced in for the literal %e, so the place's
            // template never goes through QString::arg.
            const QString sql = QString::fromUtf8(l.sql).replace(QStringLiteral("%e"), e);
            // A nullptr filas marks a place whose answer depends on the expression, namely the
            // MIN. Only there does the form's own minimum, such as APPLE for UPPER, become the
            // expected row.
            const QString filas = QString::fromUtf8(l.filas ? l.filas : f.minimo);
            // guardar keeps the built statement alive for the life of the fixture. The same
            // pointer serves as both the case's description and its SQL.
            const char *texto = guardar(sql.toStdString());
            // Splitting on ',' turns "Nube,Ñandu,Oso" into three expected rows, so an expected
            // value in a Lugar may not itself contain a comma.
            casos.push_back({texto, texto, filas.split(QLatin1Char(','))});
        }
        correrLecturas(casos); // one database for each expression: the cases only read
    }
}

// A subquery's, a view's, a derived table's and a common table
// expression's texts; a national text; a variable compared; writes that
// find their rows by a text, and what the table holds afterwards.
TEST_F(TextosYTipos, TextsFromEveryOtherSource)
{
    // Traced: the subquery yields 'Ñandu', which equals 'ñandu' for every row, so all 9 count.
    // Deleting by RTRIM IN ('nube') removes rows 8 and 9 and leaves 7. Nine names collapse to 7
    // distinct once Pérez/PEREZ and Nube/NUBE pair up, which explains the 7 in the INTO, CTE and
    // INSERT cases. The SELECT INTO itself stores all 9 rows. The variable case separates its two
    // statements with a carriage return rather than a semicolon.
    correrTodos({
        {"a subquery's text compared",
         "SELECT COUNT(*) FROM CLIENTES WHERE (SELECT c.Nombre FROM CLIENTES c WHERE c.Id = 3) = 'ñandu'",
         {"9"}},
        {"ordered by a subquery's text",
         "SELECT Id FROM CLIENTES WHERE Id IN (3, 4, 8) ORDER BY (SELECT c.Nombre FROM CLIENTES c WHERE c.Id = "
         "CLIENTES.Id)",
         {"8", "3", "4"}},
        {"a view's computed texts grouped", "SELECT COUNT(*) FROM V_NOMBRES WHERE Id IN (1, 2) GROUP BY Limpio", {"2"}},
        {"a view's computed texts ordered",
         "SELECT Unido FROM V_NOMBRES WHERE Id IN (3, 4, 8) ORDER BY Unido",
         {"Nube", "Ñandu", "Oso"}},
        {"a view's computed texts compared", "SELECT COUNT(*) FROM V_NOMBRES WHERE Limpio = 'perez sa'", {"2"}},
        {"DISTINCT of a view's computed text", "SELECT COUNT(DISTINCT Unido) FROM V_NOMBRES WHERE Id IN (8, 9)", {"1"}},
        {"a derived table's text grouped",
         "SELECT COUNT(*) FROM (SELECT RTRIM(Nombre) AS x FROM CLIENTES) d WHERE x LIKE 'n%' GROUP BY x",
         {"2"}},
        {"a derived table's text's MIN",
         "SELECT MIN(x) FROM (SELECT LTRIM(Nombre) AS x FROM CLIENTES WHERE Id IN (5, 6, 7)) d",
         {"apple"}},
        {"a common table expression's text",
         "WITH q AS (SELECT UPPER(Nombre) AS u FROM CLIENTES) SELECT MIN(u), COUNT(DISTINCT u) FROM q",
         {"APPLE|7"}},
        {"a national text",
         "SELECT Nacional FROM CLIENTES WHERE Id IN (1, 3, 4, 5) ORDER BY LTRIM(Nacional)",
         {"Árbol", "Ñu", "oso", "zeta"}},
        {"a variable compared with an expression",
         "DECLARE @v varchar(10) = 'NUBE'\rSELECT COUNT(*) FROM CLIENTES WHERE RTRIM(Nombre) = @v",
         {"2"}},
        {"EXCEPT", "SELECT RTRIM(Nombre) FROM CLIENTES WHERE Id = 8 EXCEPT SELECT 'NUBE'", {}},
        {"INTERSECT",
         "SELECT COUNT(*) FROM (SELECT RTRIM(Nombre) AS n FROM CLIENTES WHERE Id = 8 INTERSECT SELECT 'NUBE') q",
         {"1"}},
        {"NULLIF", "SELECT COUNT(NULLIF(RTRIM(Nombre), 'NUBE')) FROM CLIENTES WHERE Id = 8", {"0"}},
        {"HAVING on a text's MIN",
         "SELECT COUNT(*) FROM CLIENTES WHERE Id IN (5, 6, 7) HAVING MIN(LTRIM(Nombre)) = 'APPLE'",
         {"3"}},
        {"SELECT ... INTO of a computed text, then DISTINCT",
         "SELECT UPPER(Nombre) AS u INTO #t FROM CLIENTES; SELECT COUNT(DISTINCT u) FROM #t",
         {"7"},
         9},
        {"an UPDATE finds its rows by a computed text",
         "UPDATE CLIENTES SET Letra = 'z' WHERE LTRIM(Nombre) = 'perez sa'",
         {},
         2,
         "SELECT Id FROM CLIENTES WHERE Letra = 'z' ORDER BY Id",
         {"1", "2"}},
        {"a DELETE by an IN list of texts",
         "DELETE FROM CLIENTES WHERE RTRIM(Nombre) IN ('nube')",
         {},
         2,
         "SELECT COUNT(*) FROM CLIENTES",
         {"7"}},
        {"an INSERT of the distinct texts",
         "CREATE TABLE #u (n varchar(30)); INSERT INTO #u SELECT DISTINCT LTRIM(RTRIM(Nombre)) FROM CLIENTES; "
         "SELECT COUNT(*) FROM #u",
         {"7"},
         7},
    });
}

// Where the rewriting puts the collation, on the statement's text alone: a
// text an expression makes where it is ordered, grouped, told apart,
// compared or picked a MIN of; nothing on a plain column, a select list
// nothing orders, or the parameter bounds of a period (+d BETWEEN ?1 AND ?2,
// the statistics' reads).
TEST(ColacionDeExpresiones, WhereTheCollationGoes)
{
    // This pairs a server statement with the exact SQLite text that rewriteStatement gives it when
    // called with the statement alone. Blanks count, which is why the TOP 1 case keeps the spaces
    // where TOP 1 stood before LIMIT 1 was appended.
    struct Reescrita {
        const char *sql, *sqlite;
    };
    // In a comparison with a plain column, the collation goes on the literal side ('x' COLLATE
    // NOCASE), leaving the column bare. With an expression it goes on the expression, as with
    // IFNULL(d, '') COLLATE NOCASE. An IN list of numbers gets none. A NOT IN beside a parameter
    // puts it on the left-hand expression rather than on the list.
    const Reescrita casos[] = {
        {"SELECT a FROM T GROUP BY a ORDER BY a", "SELECT a FROM T GROUP BY a ORDER BY a"},
        {"SELECT LTRIM(a) FROM T GROUP BY LTRIM(a) ORDER BY LTRIM(a) DESC",
         "SELECT LTRIM(a) FROM T GROUP BY LTRIM(a) COLLATE NOCASE ORDER BY LTRIM(a) COLLATE NOCASE DESC"},
        {"SELECT DISTINCT LTRIM(a) + 'x' FROM T", "SELECT DISTINCT (rp_plus(LTRIM(a), 'x')) COLLATE NOCASE FROM T"},
        {"SELECT MIN(UPPER(a)), MAX(a) FROM T", "SELECT MIN(UPPER(a) COLLATE NOCASE), MAX(a) FROM T"},
        {"SELECT * FROM T WHERE +d BETWEEN ?1 AND ?2", "SELECT * FROM T WHERE +d BETWEEN ?1 AND ?2"},
        {"SELECT * FROM T WHERE a BETWEEN 'x' AND 'y'",
         "SELECT * FROM T WHERE a BETWEEN 'x' COLLATE NOCASE AND 'y' COLLATE NOCASE"},
        {"SELECT * FROM T WHERE a IN ('x', 'y') AND n IN (1, 2)",
         "SELECT * FROM T WHERE a IN ('x' COLLATE NOCASE, 'y' COLLATE NOCASE) AND n IN (1, 2)"},
        {"SELECT * FROM T WHERE LTRIM(a) NOT IN ('x', ?1)",
         "SELECT * FROM T WHERE LTRIM(a) COLLATE NOCASE NOT IN ('x', ?1)"},
        {"SELECT CASE LTRIM(a) WHEN 'x' THEN 1 END FROM T",
         "SELECT CASE LTRIM(a) COLLATE NOCASE WHEN 'x' THEN 1 END FROM T"},
        {"SELECT ROW_NUMBER() OVER (PARTITION BY LEFT(a, 2) ORDER BY a) FROM T",
         "SELECT ROW_NUMBER() OVER (PARTITION BY rp_left(a, 2) COLLATE NOCASE ORDER BY a) FROM T"},
        {"SELECT LTRIM(a) AS n, RTRIM(b) FROM T ORDER BY n, 2",
         "SELECT LTRIM(a) COLLATE NOCASE AS n, RTRIM(b) COLLATE NOCASE FROM T ORDER BY n, 2"},
        {"SELECT LTRIM(a) FROM T", "SELECT LTRIM(a) FROM T"},
        {"SELECT n FROM (SELECT LTRIM(a) AS n FROM T) q",
         "SELECT n FROM (SELECT LTRIM(a) COLLATE NOCASE AS n FROM T) q"},
        {"UPDATE T SET a = LTRIM(b) WHERE c = 'x' AND ISNULL(d, '') = e",
         "UPDATE T SET a = LTRIM(b) WHERE c = 'x' COLLATE NOCASE AND IFNULL(d, '') COLLATE NOCASE = e"},
        {"SELECT COUNT(DISTINCT RTRIM(a)) FROM T WHERE (SELECT TOP 1 b FROM U) = 'z'",
         "SELECT COUNT(DISTINCT RTRIM(a) COLLATE NOCASE) FROM T WHERE (SELECT   b FROM U LIMIT 1) = 'z' COLLATE "
         "NOCASE"},
        {"SELECT 'a' UNION SELECT LTRIM(b) FROM T",
         "SELECT 'a' COLLATE NOCASE UNION SELECT LTRIM(b) COLLATE NOCASE FROM T"},
    };
    // EXPECT_EQ rather than ASSERT lets every statement be checked in one run, and the streamed
    // source statement tells which one differs.
    for (const Reescrita &c : casos)
        EXPECT_EQ(sqldialect::rewriteStatement(QString::fromUtf8(c.sql)), QString::fromUtf8(c.sqlite)) << c.sql;
}

// The collation goes only where it decides: a plain column keeps its own,
// so an index on it still orders, groups and searches; a text compared with
// a column of numbers or dates takes none, so the column's index serves the
// comparison. The plans of statements rewritten on a file whose NOCASE is
// the provider's.
TEST(ColacionDeExpresiones, PlainColumnsAndTheirIndexesAreLeftAsTheyWere)
{
    // The plans come from a real SQLite file in a temporary folder rather than from a data-layer
    // connection, so only the rewrite and SQLite's own planner are involved.
    testsupport::TempProgramFolder folder(false);
    const QString file = folder.path() + QStringLiteral("/planes.sqlite");
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    // The program's SQL functions are registered before any statement is prepared.
    // sqlite3_prepare_v2 rejects a call to a function it does not know, and the rewritten text may
    // call them.
    ASSERT_TRUE(sqlitefn::registerAll(db));
    // c and x are declared NOCASE, so ix_c is built in NOCASE and can serve NOCASE grouping,
    // ordering and equality on c. n and d are numbers and dates, whose indexes serve a comparison
    // only if the rewrite adds no collation to it.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE T (c TEXT COLLATE NOCASE, n INTEGER, d DATETIME, x TEXT COLLATE NOCASE);"
                           "CREATE INDEX ix_c ON T (c); CREATE INDEX ix_n ON T (n); CREATE INDEX ix_d ON T (d);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The schema view of the same connection lets rewriteStatement look up each column's declared
    // type. That is how it tells c apart from n and d.
    ado::SqliteSchema schema(db);
    struct Plan {
        const char *sql;
        // This is matched against whole lines of the plan, so it must equal one detail line
        // exactly.
        const char *paso;              // a step of the plan
        // When set, this is searched as a substring of the whole plan, so any step that mentions
        // it fails the case.
        const char *ausente = nullptr; // a step the plan must not have
    };
    // A missing TEMP B-TREE means SQLite grouped, ordered or de-duplicated by walking ix_c instead
    // of sorting in a temporary tree. In the last plan, the unary plus on d stops d's index from
    // being considered, so the equality on c picks ix_c.
    const Plan planes[] = {
        {"SELECT c, COUNT(*) FROM T GROUP BY c", "SCAN T USING COVERING INDEX ix_c", "TEMP B-TREE"},
        {"SELECT c FROM T ORDER BY c", "SCAN T USING COVERING INDEX ix_c", "TEMP B-TREE"},
        {"SELECT DISTINCT c FROM T", "SCAN T USING COVERING INDEX ix_c", "TEMP B-TREE"},
        {"SELECT x FROM T WHERE c = ?", "SEARCH T USING INDEX ix_c (c=?)"},
        {"SELECT x FROM T WHERE c = LTRIM(?)", "SEARCH T USING INDEX ix_c (c=?)"},
        {"SELECT x FROM T WHERE c = 'a'", "SEARCH T USING INDEX ix_c (c=?)"},
        {"SELECT x FROM T WHERE c IN ('a', 'b')", "SEARCH T USING INDEX ix_c (c=?)"},
        {"SELECT x FROM T WHERE n = ?", "SEARCH T USING INDEX ix_n (n=?)"},
        {"SELECT x FROM T WHERE n IN (?, ?)", "SEARCH T USING INDEX ix_n (n=?)"},
        {"SELECT x FROM T WHERE d >= ? AND d < ?", "SEARCH T USING INDEX ix_d (d>? AND d<?)"},
        {"SELECT x FROM T WHERE d BETWEEN ? AND ?", "SEARCH T USING INDEX ix_d (d>? AND d<?)"},
        {"SELECT x FROM T WHERE d = LTRIM(?)", "SEARCH T USING INDEX ix_d (d=?)"},
        {"SELECT x FROM T WHERE +d BETWEEN ? AND ? AND c = ?", "SEARCH T USING INDEX ix_c (c=?)"},
    };
    // The same two text values are handed to the rewrite for every statement in the list.
    const QVariantList params = {QStringLiteral("2025-01-01"), QStringLiteral("2025-02-01")};
    for (const Plan &p : planes) {
        const QString sqlite = sqldialect::rewriteStatement(QString::fromUtf8(p.sql), &params, &schema);
        sqlite3_stmt *st = nullptr;
        // Prefixing EXPLAIN QUERY PLAN makes stepping the statement return one row per plan step,
        // without running the query. A prepare error streams the rewritten SQL that SQLite
        // refused.
        ASSERT_EQ(sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sqlite).toUtf8().constData(), -1, &st, nullptr),
                  SQLITE_OK)
            << sqlite.toStdString();
        QStringList plan;
        while (sqlite3_step(st) == SQLITE_ROW)
            plan << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3)));
        // The statement is finalized before the next plan is prepared, so that each loop pass
        // leaves no prepared statement open on db.
        sqlite3_finalize(st);
        // This message carries the rewritten SQL and every plan line, so either failure below
        // shows what the planner actually chose.
        const std::string shown = sqlite.toStdString() + "\n" + plan.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(plan.contains(QString::fromUtf8(p.paso))) << shown;
        if (p.ausente) {
            EXPECT_FALSE(plan.join(QLatin1Char('\n')).contains(QString::fromUtf8(p.ausente))) << shown;
        }
    }
    // sqlite3_close returns SQLITE_BUSY while any statement is unfinalized, which the finalize in
    // each pass avoids.
    sqlite3_close(db);
}

// These are the message texts the cases expect beside the error numbers 8114, 8152 and 8115. Each
// is shared by several tests: the first two go with 8114, the truncation text with 8152 and the
// int overflow with 8115.
const char *const kFloat = "Error al convertir el tipo de datos varchar a float.";
const char *const kNumeric = "Error al convertir el tipo de datos varchar a numeric.";
const char *const kTruncados = "Los datos de cadena o binarios se truncarían.";
const char *const kIntDesborda = "Error de desbordamiento aritmético al convertir expression al tipo de datos int.";

// A column's DEFAULT is stored as a value of the column's type, as the
// server converts it when a row takes it (CREATE TABLE, ALTER TABLE ... ADD,
// INSERT of some columns, DEFAULT VALUES).
TEST_F(TextosYTipos, DefaultsTakeTheColumnsType)
{
    // the storage classes read back with SQLite's typeof: the program's own statements
    const sqldialect::ProgramValueFunctions own;
    // Traced: money DEFAULT '1.23456' is stored rounded to four places as 1.2346. int DEFAULT 2.7
    // and (1.9+1) = 2.9 both drop their fraction to 2 and are stored as SQLite integers.
    // decimal(5,2) 1.005 rounds to 1.01 and numeric(4,1) '2.25' to 2.3. smallmoney 1.99999 becomes
    // 2. varchar(3) DEFAULT 12345 stores '*' because the number has too many digits. smalldatetime
    // rounds 40 seconds up to the next minute. A refused default stores no row, so COUNT reads 0.
    // In the temporary-table case the first INSERT stays while the second fails on 'abc'.
    correrTodos({
        {"money DEFAULT '1.23456', int DEFAULT 2.7 and DEFAULT (1.9+1)",
         "CREATE TABLE D (Id int, m money DEFAULT '1.23456', i int DEFAULT 2.7, j int DEFAULT (1.9+1)); "
         "INSERT INTO D (Id) VALUES (1)",
         {},
         1,
         "SELECT m, i, j, typeof(i), typeof(j) FROM D",
         {"1.2346|2|2|integer|integer"}},
        {"varchar(5) DEFAULT 'abcdefgh': nothing is stored",
         "CREATE TABLE D (Id int, v varchar(5) DEFAULT 'abcdefgh'); INSERT INTO D (Id) VALUES (1)",
         {},
         -1,
         "SELECT COUNT(*) FROM D",
         {"0"},
         8152,
         kTruncados},
        {"varchar and nvarchar without a length DEFAULT 'abc': one character, nothing is stored",
         "CREATE TABLE D (Id int, v varchar NOT NULL DEFAULT 'abc', w nvarchar DEFAULT ('ab')); INSERT INTO D (Id) "
         "VALUES (1)",
         {},
         -1,
         "SELECT COUNT(*) FROM D",
         {"0"},
         8152,
         kTruncados},
        {"varchar without a length DEFAULT 'a'",
         "CREATE TABLE #D (Id int, v varchar DEFAULT 'a'); INSERT INTO #D (Id) VALUES (1)",
         {},
         1,
         "SELECT v FROM #D",
         {"a"}},
        {"a row that gives the column a value stores it",
         "CREATE TABLE D (Id int, v varchar(5) DEFAULT 'abcdefgh'); INSERT INTO D (Id, v) VALUES (1, 'ok')",
         {},
         1,
         "SELECT v FROM D",
         {"ok"}},
        {"tinyint DEFAULT 300",
         "CREATE TABLE D (Id int, a tinyint DEFAULT 300); INSERT INTO D (Id) VALUES (1)",
         {},
         -1,
         "SELECT COUNT(*) FROM D",
         {"0"},
         8115,
         "Error de desbordamiento aritmético al convertir expression al tipo de datos tinyint."},
        {"the other numbers",
         "CREATE TABLE D (Id int, b smallint DEFAULT '12', c bigint DEFAULT 2.9, e bit DEFAULT 'true', f decimal(5,2) "
         "DEFAULT 1.005, g numeric(4,1) DEFAULT '2.25', h float DEFAULT '1e3', s smallmoney DEFAULT 1.99999, r money "
         "DEFAULT $1.23456); INSERT INTO D (Id) VALUES (1)",
         {},
         1,
         "SELECT b, c, CAST(e AS int), f, g, h, s, r, typeof(b), typeof(h) FROM D",
         {"12|2|1|1.01|2.3|1000|2|1.2346|integer|real"}},
        {"dates and times",
         "CREATE TABLE D (Id int, j date DEFAULT '20250305', k datetime DEFAULT '05/03/2025', l smalldatetime DEFAULT "
         "'2025-03-05 10:00:40', t time DEFAULT '10:30'); INSERT INTO D (Id) VALUES (1)",
         {},
         1,
         "SELECT j, k, l, t FROM D",
         {"2025-03-05|2025-03-05 00:00:00|2025-03-05 10:01:00|10:30:00"}},
        {"today as a date",
         "CREATE TABLE D (Id int, u date DEFAULT GETDATE()); INSERT INTO D (Id) VALUES (1)",
         {},
         1,
         "SELECT COUNT(*) FROM D WHERE u = CAST(GETDATE() AS date) AND LEN(u) = 10",
         {"1"}},
        {"texts",
         "CREATE TABLE D (Id int, n char(4) DEFAULT 'ab', p varchar(10) DEFAULT 12, q varchar(3) DEFAULT 12345, o "
         "nvarchar(3) DEFAULT N'ñan'); INSERT INTO D (Id) VALUES (1)",
         {},
         1,
         "SELECT n + '|', p, q, o FROM D",
         {"ab  ||12|*|ñan"}},
        // a varchar or nvarchar without a length is one character long, a temporary table's too
        {"a bare varchar and nvarchar",
         "CREATE TABLE D (Id int, v varchar, n nvarchar); INSERT INTO D VALUES (1, 'a', N'ñ'); INSERT INTO D "
         "VALUES (2, 'ab', 'x')",
         {},
         -1,
         "SELECT Id, v, n FROM D",
         {"1|a|ñ"},
         8152,
         kTruncados},
        {"a bare nvarchar",
         "CREATE TABLE D (Id int, n nvarchar); INSERT INTO D VALUES (2, N'ñu')",
         {},
         -1,
         "SELECT COUNT(*) FROM D",
         {"0"},
         8152,
         kTruncados},
        {"a bare varchar of a temporary table",
         "CREATE TABLE #D (v varchar); INSERT INTO #D VALUES ('a'); INSERT INTO #D SELECT Codigo FROM STOCK",
         {},
         -1,
         "SELECT v FROM #D",
         {"a"},
         8152,
         kTruncados},
        {"varchar(max) has no length",
         "CREATE TABLE D (v varchar(max), n nvarchar(MAX)); INSERT INTO D VALUES (REPLICATE('a', 9000), 'ñandú')",
         {},
         1,
         "SELECT LEN(v), n FROM D",
         {"9000|ñandú"}},
        {"DEFAULT VALUES",
         "CREATE TABLE D (i int DEFAULT 2.7, m money DEFAULT '0.123456'); INSERT INTO D DEFAULT VALUES",
         {},
         1,
         "SELECT i, m FROM D",
         {"2|0.1235"}},
        {"a column added with a default",
         "CREATE TABLE D (Id int); ALTER TABLE D ADD m money DEFAULT '2.34567'; INSERT INTO D (Id) VALUES (1)",
         {},
         1,
         "SELECT m FROM D",
         {"2.3457"}},
    });
}

// SELECT ... INTO makes each column of the type the server's rules give its
// expression, so the values stored into it later convert as there.
TEST_F(TextosYTipos, SelectIntoMakesTheServersTypes)
{
    // the storage classes read back with SQLite's typeof: the program's own statements
    const sqldialect::ProgramValueFunctions own;
    // This is the shared prefix of the SELECT INTO cases. Traced over the one STOCK row (Stock 5,
    // Cantidad 2, Precio 10, Tasa 1.25, Chico 3, Codigo 'abc'): h = 2/3 is integer division and
    // gives 0; f = 10/3 as money gives 3.3333; w = 1.25/2 gives 0.625; y = 2 + '1' converts the
    // text to int and gives 3; q = 'abcx'.
    const char *const hecha = "SELECT Stock * 2 AS a, CAST(Stock AS float) * 2 AS b, Stock + 0.5 AS c, Cantidad * 2 "
                              "AS e, Precio / 3 AS f, Tasa * 2 AS g, Cantidad / 3 AS h, Cantidad + 0.5 AS i, Precio "
                              "* Cantidad AS j, Chico * 2 AS l, Codigo + 'x' AS q, Tasa / Cantidad AS w, -Cantidad AS "
                              "x, Cantidad + '1' AS y INTO #T FROM STOCK; ";
    // Each case prepends the prefix to its own statements and keeps the result in the fixture's
    // store. Since each case runs on its own database, #T is made afresh every time.
    auto con = [&](const char *resto) { return guardar(std::string(hecha) + resto); };
    // Traced: money column f takes '5,5' as 55 and '1.23456' as 1.2346. With the original 3.3333,
    // all three exceed 1 and read back ordered 1.2346, 3.3333, 55. Column i at scale 1 rounds 2.25
    // and -2.25 away from zero to 2.3 and -2.3, beside the stored 2.5. Column g at scale 2 rounds
    // 1.005 to 1.01.
    correrTodos({
        {"the values",
         con("SELECT a, b, c, e, f, g, h, i, j, l, q, w, x, y FROM #T"),
         {"10|10|5.5|4|3.3333|2.5|0|2.5|20|6|abcx|0.625|-2|3"},
         1},
        {"Stock * 2 is a float",
         con("INSERT INTO #T (a) VALUES ('5,5')"),
         {},
         -1,
         "SELECT COUNT(*) FROM #T",
         {"1"},
         8114,
         kFloat},
        {"CAST(Stock AS float) * 2 too", con("INSERT INTO #T (b) VALUES ('5,5')"), {}, -1, nullptr, {}, 8114, kFloat},
        {"Stock + 0.5 too", con("INSERT INTO #T (c) VALUES ('5,5')"), {}, -1, nullptr, {}, 8114, kFloat},
        {"an int times an int is an int",
         con("INSERT INTO #T (e) VALUES ('1.5')"),
         {},
         -1,
         nullptr,
         {},
         245,
         "Error de conversión al convertir el valor varchar '1.5' al tipo de datos int."},
        // a money column takes a text with thousands commas, as the server's money does
        {"money / 3 is money",
         con("INSERT INTO #T (f) VALUES ('5,5'), ('1.23456')"),
         {},
         3,
         "SELECT f FROM #T WHERE f > 1 ORDER BY f",
         {"1.2346", "3.3333", "55"}},
        {"an int plus a decimal is a decimal",
         con("INSERT INTO #T (i) VALUES ('x')"),
         {},
         -1,
         nullptr,
         {},
         8114,
         kNumeric},
        {"an int plus a text is an int",
         con("INSERT INTO #T (y) VALUES ('x')"),
         {},
         -1,
         nullptr,
         {},
         245,
         "Error de conversión al convertir el valor varchar 'x' al tipo de datos int."},
        {"a text joined is a text",
         con("INSERT INTO #T (q) VALUES (12); SELECT q, typeof(q) FROM #T WHERE q = '12'"),
         {"12|text"},
         2},
        {"a number stored as it is",
         con("INSERT INTO #T (e, w) VALUES ('7', '0.5')"),
         {},
         2,
         "SELECT e, w, typeof(e) FROM #T WHERE e = 7",
         {"7|0.5|integer"}},
        {"a derived table's column",
         "SELECT x INTO #D FROM (SELECT Stock * 2 AS x FROM STOCK) d; INSERT INTO #D (x) VALUES ('5,5')",
         {},
         -1,
         "SELECT x FROM #D",
         {"10"},
         8114,
         kFloat},
        // the server's numeric(12,1): a value stored later is rounded to its scale
        {"an int plus a decimal keeps the decimal's scale",
         con("INSERT INTO #T (i) VALUES (2.25), (-2.25)"),
         {},
         3,
         "SELECT i FROM #T ORDER BY i",
         {"-2.3", "2.3", "2.5"}},
        {"an int times a decimal: numeric(13,1)",
         "SELECT Id * 1.5 AS x INTO T9S FROM STOCK; INSERT INTO T9S VALUES (2.25)",
         {},
         2,
         "SELECT x FROM T9S ORDER BY x",
         {"1.5", "2.3"}},
        {"a decimal times an int keeps the decimal's scale",
         con("INSERT INTO #T (g) VALUES (1.005)"),
         {},
         2,
         "SELECT g FROM #T ORDER BY g",
         {"1.01", "2.5"}},

    });
}

// The branches of a UNION take the union's column type (the type of highest
// precedence among theirs) before anything else reads them.
TEST_F(TextosYTipos, UnionBranchesTakeTheUnionsType)
{
    // Traced: '1e2' UNION 5 takes int, the higher of varchar and int, so '1e2' must convert to int
    // and fails with 245, inserting nothing. Beside 5e0 the union is float, so 100 and 5 are
    // stored. Beside 5.5 it is numeric, and '1e2' fails with 8114. '1' UNION 2 converts '1' to int
    // and returns 1 and 2. The SELECT INTO of 1 and 2.5 makes a numeric column that refuses 'x'.
    correrTodos({
        {"'1e2' UNION 5 into a float column",
         "CREATE TABLE F (x float); INSERT INTO F SELECT '1e2' UNION SELECT 5",
         {},
         -1,
         "SELECT COUNT(*) FROM F",
         {"0"},
         245,
         "Error de conversión al convertir el valor varchar '1e2' al tipo de datos int."},
        {"and beside a float, a float",
         "CREATE TABLE F (x float); INSERT INTO F SELECT '1e2' UNION SELECT 5e0",
         {},
         2,
         "SELECT x FROM F ORDER BY x",
         {"5", "100"}},
        {"beside a decimal, a decimal",
         "CREATE TABLE F (x float); INSERT INTO F SELECT '1e2' UNION ALL SELECT 5.5",
         {},
         -1,
         "SELECT COUNT(*) FROM F",
         {"0"},
         8114,
         kNumeric},
        {"a text that holds a number", "SELECT '1' UNION SELECT 2", {"1", "2"}},
        {"a text that holds none",
         "SELECT 'a' UNION SELECT 2",
         {},
         -1,
         nullptr,
         {},
         245,
         "Error de conversión al convertir el valor varchar 'a' al tipo de datos int."},
        {"a column of texts",
         "SELECT Codigo FROM STOCK UNION ALL SELECT 1",
         {},
         -1,
         nullptr,
         {},
         245,
         "Error de conversión al convertir el valor varchar 'abc' al tipo de datos int."},
        {"SELECT ... INTO of a union",
         "SELECT 1 AS n INTO #u UNION ALL SELECT 2.5; INSERT INTO #u VALUES ('x')",
         {},
         -1,
         nullptr,
         {},
         8114,
         kNumeric},
    });
}

// Every form of INSERT ... SELECT stores its values in the columns' types.
TEST_F(TextosYTipos, EveryInsertPathTakesTheColumnsType)
{
    // the storage classes read back with SQLite's typeof: the program's own statements
    const sqldialect::ProgramValueFunctions own;
    // Each case begins by creating this table, which has one column each of float, int, money and
    // varchar(3).
    const char *const tabla = "CREATE TABLE F (x float, i int, m money, v varchar(3)); ";
    auto con = [&](const char *resto) { return guardar(std::string(tabla) + resto); };
    // Traced: '5,5' into float fails, unlike the money column above. 2.7 and 3.9 lose their
    // fractions to 2 and 3 in the int column. 'abcd' is one character too long for varchar(3). The
    // join matches STOCK Id 1 with 'Pérez SA': SUM(2) * 1.5 = 3.0 is stored as 3, and LEFT keeps
    // 'Pér'. In the bracketed table, 'peña' and 'PEÑA' fall into one group of 2 beside the default
    // 1.2346.
    correrTodos({
        {"through a common table expression",
         con("WITH c AS (SELECT '5,5' AS y) INSERT INTO F (x) SELECT y FROM c"),
         {},
         -1,
         "SELECT COUNT(*) FROM F",
         {"0"},
         8114,
         kFloat},
        {"a decimal through it",
         con("WITH c AS (SELECT 2.7 AS y) INSERT INTO F (i) SELECT y FROM c"),
         {},
         1,
         "SELECT i, typeof(i) FROM F",
         {"2|integer"}},
        {"with TOP", con("INSERT INTO F (i) SELECT TOP 1 2.7"), {}, 1, "SELECT i FROM F", {"2"}},
        {"with DISTINCT",
         con("INSERT INTO F (i, m) SELECT DISTINCT 3.9, '1.23456'"),
         {},
         1,
         "SELECT i, m FROM F",
         {"3|1.2346"}},
        {"with ORDER BY",
         con("INSERT INTO F (v) SELECT 'abcd' ORDER BY 1"),
         {},
         -1,
         "SELECT COUNT(*) FROM F",
         {"0"},
         8152,
         kTruncados},
        {"from a derived table's star",
         con("INSERT INTO F (x, i) SELECT * FROM (SELECT '1e2' AS a, '7' AS b) d"),
         {},
         1,
         "SELECT x, i FROM F",
         {"100|7"}},
        {"from a join with GROUP BY",
         con("INSERT INTO F (i, v) SELECT SUM(s.Cantidad) * 1.5, LEFT(c.Nombre, 3) FROM STOCK s JOIN CLIENTES c ON "
             "c.Id = s.Id GROUP BY c.Nombre"),
         {},
         1,
         "SELECT i, v FROM F",
         {"3|Pér"}},
        {"a table scripted with brackets",
         "CREATE TABLE [dbo].[G] ([Id] [int] NOT NULL, [Importe] [money] NULL DEFAULT ('1.23456'), [Nombre] "
         "[varchar](10) NULL); INSERT INTO G (Id, Nombre) VALUES (1, 'peña'), (2, 'PEÑA'); SELECT Importe, COUNT(*) "
         "FROM G GROUP BY Importe, Nombre",
         {"1.2346|2"},
         2},
        {"its text too long",
         "CREATE TABLE [G] ([Nombre] [varchar](3) NULL); INSERT INTO G VALUES ('abcd')",
         {},
         -1,
         nullptr,
         {},
         8152,
         kTruncados},
    });
}

// Conversions and arithmetic at the server's lengths, precision and scale.
TEST_F(TextosYTipos, ConversionsAndArithmeticAsTheServer)
{
    // Traced: 2147483647 + 1 passes the int range and fails with 8115, while 2147483646 + 1 fits
    // exactly. A smallint SUM reaches 65534, beyond smallint, because the sum is an int. 1/3.0
    // keeps six places as 0.333333, so times 3 gives 0.999999. Money division is cut to four
    // places: 2/3 gives 0.6666. $18.4172 * $1.1562 = 21.29396664 rounds to 21.2940, shown as
    // 21.294. AVG over 1, 2, 2 gives 1.666666 for decimal, 1.6666 for money and 1 for int. -5.5 %
    // 2 keeps the sign of the dividend.
    correrTodos({
        {"CAST AS varchar is 30 long",
         "SELECT CAST('1234567890123456789012345678901234567890' AS varchar), LEN(CAST(REPLICATE('x', 40) AS varchar))",
         {"123456789012345678901234567890|30"}},
        {"CAST AS char is 30 long", "SELECT LEN(CAST('ab' AS char) + '|')", {"31"}},
        {"SUM of an int past its range",
         "CREATE TABLE I (n int); INSERT INTO I VALUES (2147483647), (1); SELECT SUM(n) FROM I",
         {},
         -1,
         nullptr,
         {},
         8115,
         kIntDesborda},
        {"within it",
         "CREATE TABLE I (n int); INSERT INTO I VALUES (2147483646), (1); SELECT SUM(n) FROM I",
         {"2147483647"},
         2},
        {"SUM of a smallint is an int",
         "CREATE TABLE I (n smallint); INSERT INTO I VALUES (32767), (32767); SELECT SUM(n) FROM I",
         {"65534"},
         2},
        {"SUM of a derived table's ints",
         "SELECT SUM(n) FROM (SELECT 2147483647 AS n UNION ALL SELECT 1) q",
         {},
         -1,
         nullptr,
         {},
         8115,
         kIntDesborda},
        {"SUM of a bigint",
         "CREATE TABLE I (n bigint); INSERT INTO I VALUES (2147483647), (1); SELECT SUM(n) FROM I",
         {"2147483648"},
         2},
        {"SUM of a bit is refused",
         "SELECT SUM(Marca) FROM STOCK",
         {},
         -1,
         nullptr,
         {},
         8117,
         "El tipo de datos del operando bit no es válido para el operador sum."},
        {"1/3.0*3", "SELECT 1/3.0*3, 2/3.0", {"0.999999|0.666666"}},
        {"money / 3 keeps 4 places, cut",
         "SELECT Precio / 3, CAST(2 AS money) / 3, $1 / $18.4172 FROM STOCK",
         {"3.3333|0.6666|0.0542"}},
        {"money * money rounds to 4 places", "SELECT $18.4172 * $1.1562", {"21.294"}},
        {"a decimal column divided", "SELECT Tasa / 4, Tasa / Cantidad FROM STOCK", {"0.3125|0.625"}},
        {"decimals added", "SELECT 0.1 + 0.2, Tasa + 0.1 FROM STOCK", {"0.3|1.35"}},
        {"AVG of decimals and money has their scale",
         "CREATE TABLE A (d decimal(10,2), m money, i int); INSERT INTO A VALUES (1, 1, 1), (2, 2, 2), (2, 2, 2); "
         "SELECT AVG(d), AVG(m), AVG(i) FROM A",
         {"1.666666|1.6666|1"},
         3},
        {"a remainder of decimals", "SELECT 5.5 % 2, -5.5 % 2, Tasa % 1, 7 % 3 FROM STOCK", {"1.5|-1.5|0.25|1"}},
        {"date style 106", "SELECT CONVERT(varchar(30), CAST('2025-03-05' AS datetime), 106)", {"05 Mar 2025"}},
        {"date style 110", "SELECT CONVERT(varchar(30), CAST('2025-03-05' AS datetime), 110)", {"03-05-2025"}},
        {"date style 0",
         "SELECT CONVERT(varchar(30), CAST('2025-01-05 14:07:00' AS datetime), 0)",
         {"Ene  5 2025  2:07PM"}},
        {"the other styles with months",
         "SELECT CONVERT(varchar(30), CAST('2025-12-25 09:05:03' AS datetime), 107), CONVERT(varchar(30), "
         "CAST('2025-12-25 09:05:03' AS datetime), 113)",
         {"Dic 25, 2025|25 Dic 2025 09:05:03:000"}},
        {"style 126 with its milliseconds when there are any",
         "SELECT CONVERT(varchar(30), CAST('2025-03-05 14:07:09.123' AS datetime), 126), CONVERT(varchar(30), "
         "CAST('2025-03-05 14:07:09' AS datetime), 126)",
         {"2025-03-05T14:07:09.123|2025-03-05T14:07:09"}},
        {"a stored date in style 110",
         "CREATE TABLE F (d datetime); INSERT INTO F VALUES ('2025-03-05'); SELECT CONVERT(varchar(10), d, 110), "
         "CONVERT(varchar(11), d, 106) FROM F",
         {"03-05-2025|05 Mar 2025"},
         1},
        {"ISDATE before 1753 and of a time",
         "SELECT ISDATE('01/01/1752'), ISDATE('12:30'), ISDATE('01/01/1753'), ISDATE('2025-02-30'), ISDATE('')",
         {"0|1|1|0|0"}},
    });
}

} // namespace
