// The statistics procedures rebuild VT_Corvax and VT_Corvax_grupos from the
// sales movements; checked against GROUP BY queries of the plain sqlite3
// library over the documents.
#include "DB_Dll.h"
#include "DbProvider.h"
#include "EntornoDemo.h"
#include "FixtureDb.h"
#include "ProcRunner.h"
#include "ProcedureCall.h"
#include "SqliteGroups.h"
#include "SqliteTestFile.h"
#include "SqlDialect.h"
#include "StatisticsBuild.h"
#include "MsgBox.h"
#include "TestSupport.h"
#include <QFile>
#include <QThread>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

const char kDaily[] = "QM_RECONS_ESTADISTICAS_PASO1";
const char kMonthly[] = "QM_RECONS_ESTADISTICAS_MES_PASO1";

using Totals = std::map<std::string, std::vector<double>>;

// key columns first, then the numbers.
Totals totals(SqliteTestFile &db, const std::string &sql, int keyColumns)
{
    Totals t;
    for (const auto &row : db.rows(sql)) {
        std::string key;
        for (int i = 0; i < keyColumns; ++i)
            key += row[size_t(i)] + "|";
        std::vector<double> values;
        for (size_t i = size_t(keyColumns); i < row.size(); ++i)
            values.push_back(std::stod(row[i]));
        t[key] = values;
    }
    return t;
}

void expectSameTotals(const Totals &actual, const Totals &expected, const std::string &what)
{
    ASSERT_FALSE(expected.empty()) << what;
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (const auto &[key, values] : expected) {
        const auto it = actual.find(key);
        ASSERT_NE(it, actual.end()) << what << ": no row for " << key;
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_NEAR(it->second[i], values[i], 1e-6 * std::max(1.0, std::fabs(values[i])))
                << what << " " << key << " value " << i;
    }
}

// The sales lines with their signed quantity and values, computed from the
// documents alone: an invoice takes goods out (negative), a credit note
// brings them back; values in local currency.
const std::string kLines = "(SELECT c.FECHA AS FECHA, c.CUENTA AS CUENTA, i.IDARTICULO AS IDARTICULO, "
                           " CAST(strftime('%m', c.FECHA) AS INTEGER) || '/' || strftime('%Y', c.FECHA) AS MES, "
                           " CASE c.TC WHEN 'NC' THEN 1.0 ELSE -1.0 END * i.CANTIDAD AS Q, "
                           " CASE c.TC WHEN 'NC' THEN 1.0 ELSE -1.0 END * i.CANTIDAD * i.COSTO AS C, "
                           " CASE c.TC WHEN 'NC' THEN 1.0 ELSE -1.0 END * i.CANTIDAD * i.PRECIO * c.COTIZACION AS V "
                           " FROM MV_CPTE c JOIN MV_CPTE_ITEMS i ON i.IdCpte = c.ID "
                           " WHERE c.TC IN ('FC', 'NC') AND c.ANULADO = 0)";

class StatisticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_entorno.preparado()) << "fixture database missing";
        m_path = m_entorno.archivo(QStringLiteral("db/CORVIX_DEMO.sqlite"));
        // Start from empty statistics not yet built, so the rows come from
        // the procedures' full rebuild.
        SqliteTestFile db(m_path);
        ASSERT_TRUE(db.exec("DELETE FROM QM_CORVAX_DIA; DELETE FROM QM_CORVAX_MES; "
                            "DELETE FROM QM_ESTADISTICAS_ESTADO;"))
            << db.lastError();
    }
    void rebuild(const char *procedure)
    {
        std::string error;
        ASSERT_TRUE(execProcedure(procedure, {"V"}, &error)) << procedure << ": " << error;
    }
    void rebuildBoth()
    {
        rebuild(kDaily);
        rebuild(kMonthly);
    }

    // the demo database; each run through the program opens the main
    // connection on it
    testsupport::EntornoDemo m_entorno{false, QStringLiteral("db_"), false};
    QString m_path;
};

struct TotalsCase {
    const char *name;
    std::string statistics;
    std::string independent;
    int keys;
};

TEST_F(StatisticsTest, TotalsEqualAnIndependentGroupBy)
{
    rebuildBoth();
    SqliteTestFile db(m_path, true);
    // Daily rows are those whose FECHA is a date, monthly rows those whose
    // FECHA is a month text.
    const std::string daily = " FROM VT_Corvax WHERE date(FECHA) IS NOT NULL ";
    const std::string monthly = " FROM VT_Corvax WHERE FECHA LIKE '%/%' ";
    const std::vector<TotalsCase> cases = {
        {"daily per article",
         "SELECT IDARTICULO, SUM(Consumo), SUM(ValorCosto), SUM(ValorVenta)" + daily + "GROUP BY IDARTICULO",
         "SELECT IDARTICULO, SUM(Q), SUM(C), SUM(V) FROM " + kLines + " GROUP BY IDARTICULO", 1},
        {"daily per customer",
         "SELECT CUENTA, SUM(Consumo), SUM(ValorCosto), SUM(ValorVenta)" + daily + "GROUP BY CUENTA",
         "SELECT CUENTA, SUM(Q), SUM(C), SUM(V) FROM " + kLines + " GROUP BY CUENTA", 1},
        {"daily per day, customer and article",
         "SELECT FECHA, CUENTA, IDARTICULO, SUM(Consumo), SUM(ValorVenta)" + daily + "GROUP BY 1, 2, 3",
         "SELECT FECHA, CUENTA, IDARTICULO, SUM(Q), SUM(V) FROM " + kLines + " GROUP BY 1, 2, 3", 3},
        {"monthly per article",
         "SELECT FECHA, IDARTICULO, SUM(Consumo), SUM(ValorCosto), SUM(ValorVenta)" + monthly + "GROUP BY 1, 2",
         "SELECT MES, IDARTICULO, SUM(Q), SUM(C), SUM(V) FROM " + kLines + " GROUP BY 1, 2", 2},
        {"monthly per customer",
         "SELECT FECHA, CUENTA, SUM(Consumo), SUM(ValorCosto), SUM(ValorVenta)" + monthly + "GROUP BY 1, 2",
         "SELECT MES, CUENTA, SUM(Q), SUM(C), SUM(V) FROM " + kLines + " GROUP BY 1, 2", 2},
    };
    for (const TotalsCase &c : cases)
        expectSameTotals(totals(db, c.statistics, c.keys), totals(db, c.independent, c.keys), c.name);
}

TEST_F(StatisticsTest, SignsAndCurrencyFollowTheConventions)
{
    rebuildBoth();
    SqliteTestFile db(m_path, true);
    // Sales dominate: quantities and values are negative overall, and rows
    // made only of returned goods are positive.
    EXPECT_LT(db.number("SELECT SUM(Consumo) FROM VT_Corvax"), 0);
    EXPECT_LT(db.number("SELECT SUM(ValorVenta) FROM VT_Corvax"), 0);
    EXPECT_LT(db.number("SELECT SUM(ValorCosto) FROM VT_Corvax"), 0);
    EXPECT_GT(db.integer("SELECT COUNT(*) FROM VT_Corvax WHERE Consumo > 0"), 0);
    // The article's currency and the rate of each sale: 1 for the local
    // currency, else the day's rate (the demo's documents in dollars carry
    // the day's rate too), never today's rate for older sales.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM VT_Corvax v JOIN MA_ARTICULOS a ON a.IdArticulo = v.IDARTICULO "
                         "JOIN TA_MONEDAS m ON m.IdMoneda = a.IdMoneda "
                         "WHERE v.ArtMoneda <> a.IdMoneda OR (m.LOCAL = 1 AND v.ArtCotizacion <> 1)"),
              0);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_CORVAX_DIA d JOIN TA_MONEDAS m ON m.IdMoneda = d.ArtMoneda "
                         "JOIN TA_COTIZACIONES k ON k.IdMoneda = d.ArtMoneda AND k.FECHA = d.FECHA "
                         "WHERE m.LOCAL = 0 AND abs(d.ArtCotizacion - k.COTIZACION) > 1e-9"),
              0);
    EXPECT_GT(db.integer("SELECT COUNT(DISTINCT ArtCotizacion) FROM QM_CORVAX_DIA WHERE ArtCotizacion > 1"), 100);
    // A document in dollars is valued at its exchange rate.
    const auto row = db.rows("SELECT c.FECHA, c.CUENTA, i.IDARTICULO, i.CANTIDAD * i.PRECIO * c.COTIZACION "
                             "FROM MV_CPTE c JOIN MV_CPTE_ITEMS i ON i.IdCpte = c.ID "
                             "WHERE c.TC = 'FC' AND c.ANULADO = 0 AND c.COTIZACION > 1 AND NOT EXISTS ("
                             " SELECT 1 FROM MV_CPTE c2 JOIN MV_CPTE_ITEMS i2 ON i2.IdCpte = c2.ID "
                             " WHERE c2.FECHA = c.FECHA AND c2.CUENTA = c.CUENTA AND i2.IDARTICULO = i.IDARTICULO "
                             " AND i2.ID <> i.ID) LIMIT 1");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_NEAR(db.number("SELECT SUM(ValorVenta) FROM VT_Corvax WHERE FECHA = '" + row[0][0] + "' AND CUENTA = '"
                          + row[0][1] + "' AND IDARTICULO = '" + row[0][2] + "'"),
                -std::stod(row[0][3]), 1e-6);
    // Cancelled documents count for nothing.
    EXPECT_GT(db.integer("SELECT COUNT(*) FROM MV_CPTE WHERE ANULADO = 1"), 0);
}

TEST_F(StatisticsTest, SecondRunGivesTheSameRows)
{
    rebuildBoth();
    const std::string all = "SELECT * FROM VT_Corvax ORDER BY TIPOREG, FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, "
                            "IDVENDEDOR, IDARTICULO";
    std::vector<std::vector<std::string>> first;
    {
        SqliteTestFile db(m_path, true);
        first = db.rows(all);
    }
    ASSERT_FALSE(first.empty());
    rebuildBoth();
    SqliteTestFile db(m_path, true);
    EXPECT_EQ(db.rows(all), first);
}

struct ConditionCase {
    const char *name;
    std::string where;
    std::string expectedKind; // the only TIPOREG the condition may select
};

TEST_F(StatisticsTest, DateConditionsNeverSelectMonthlyRowsNorMonthListsDailyRows)
{
    rebuildBoth();
    SqliteTestFile db(m_path, true);
    const std::vector<ConditionCase> cases = {
        {"both bounds", "date(FECHA) >= '2024-03-01' AND date(FECHA) <= '2024-03-31'", "D"},
        {"lower bound only", "date(FECHA) >= '2024-03-01'", "D"},
        {"upper bound only", "date(FECHA) <= '2025-12-31'", "D"},
        {"range across centuries", "date(FECHA) >= '1980-01-01' AND date(FECHA) <= '2099-12-31'", "D"},
        {"one month list", "(FECHA = '3/2024' )", "M"},
        {"month list", "(FECHA = '1/2024' or FECHA = '2/2024' or FECHA = '12/2025' )", "M"},
    };
    for (const ConditionCase &c : cases) {
        EXPECT_GT(db.integer("SELECT COUNT(*) FROM VT_Corvax WHERE " + c.where), 0) << c.name;
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM VT_Corvax WHERE TIPOREG <> '" + c.expectedKind + "' AND (" + c.where
                             + ")"),
                  0)
            << c.name;
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM VT_Corvax_grupos WHERE TIPOREG <> '" + c.expectedKind + "' AND ("
                             + c.where + ")"),
                  0)
            << c.name;
    }
    // The same through the program's connection (its functions and
    // collations registered, its dialect rewriting applied).
    const std::vector<ConditionCase> programCases = {
        {"lower bound only", "date(FECHA) >= '2024-03-01'", "D"},
        {"range across centuries", "date(FECHA) >= '1980-01-01' AND date(FECHA) <= '2099-12-31'", "D"},
        {"month list", "(FECHA = '1/2024' or FECHA = '12/2025' )", "M"},
    };
    // the conditions as the report engine writes them, SQLite's date included
    const sqldialect::ProgramValueFunctions own;
    for (const ConditionCase &c : programCases) {
        for (const char *view : {"VT_Corvax", "VT_Corvax_grupos"}) {
            std::vector<std::vector<std::string>> rows;
            std::string error;
            ASSERT_TRUE(runThroughProgram(QString::fromStdString("SELECT SUM(CASE WHEN TIPOREG = '" + c.expectedKind
                                                                 + "' THEN 1 ELSE 0 END), COUNT(*) FROM " + view
                                                                 + " WHERE " + c.where),
                                          &error, &rows))
                << c.name << ": " << error;
            ASSERT_EQ(rows.size(), 1u) << c.name;
            EXPECT_EQ(rows[0][0], rows[0][1]) << c.name << " " << view;
            EXPECT_NE(rows[0][1], "0") << c.name << " " << view;
        }
    }
    // A March range selects exactly the March days.
    EXPECT_EQ(
        db.integer("SELECT COUNT(*) FROM VT_Corvax WHERE date(FECHA) >= '2024-03-01' AND date(FECHA) <= '2024-03-31'"),
        db.integer("SELECT COUNT(*) FROM QM_CORVAX_DIA WHERE FECHA BETWEEN '2024-03-01' AND '2024-03-31'"));
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM VT_Corvax WHERE FECHA = '3/2024'"),
              db.integer("SELECT COUNT(*) FROM QM_CORVAX_MES WHERE FECHA = '2024-03-01'"));
}

// The rows of SQLite SQL run on the program's own connection to the demo
// database (its handle, where the provider's own functions are registered),
// as the provider's own statements run there.
std::vector<std::vector<std::string>> functionOnTheProgramsConnection(const char *sql)
{
    std::vector<std::vector<std::string>> rows;
    DB_Dll::resetShared();
    EXPECT_TRUE(testsupport::EntornoDemo::abrirPrincipal());
    sqlite3 *handle = ado::sqliteHandle(DB_Dll::Main().gCnn.database());
    sqlite3_stmt *st = nullptr;
    if (handle && sqlite3_prepare_v2(handle, sql, -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.push_back({reinterpret_cast<const char *>(sqlite3_column_text(st, 0))});
    EXPECT_TRUE(st) << (handle ? sqlite3_errmsg(handle) : "no connection");
    sqlite3_finalize(st);
    DB_Dll::resetShared();
    return rows;
}

// Both statistics tables, key columns first (NULL as "<null>").
Totals statisticsRows(SqliteTestFile &db, const char *table)
{
    return totals(db,
                  std::string("SELECT FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, "
                              "printf('%.6f', ArtCotizacion), Consumo, ValorCosto, ValorVenta FROM ")
                      + table,
                  8);
}

// The yearly totals are the monthly rows of each year, article, currency and
// rate added up as the report adds them: each value read as the decimal of
// four places it stands for, in integer units of 1/10,000; one row per key,
// counting its monthly rows, every one exact on these sales.
void expectYearTotalsOfTheMonthlyRows(SqliteTestFile &db, const std::string &what)
{
    using Units = std::array<long long, 4>; // the three values, the monthly rows
    std::map<std::string, Units> expected, actual;
    const auto key = [](const std::vector<std::string> &row) {
        QString k;
        for (size_t i = 0; i < 4; ++i)
            k += QString::fromStdString(row[i]).toUpper() + QLatin1Char('|');
        return k.toStdString();
    };
    for (const auto &row : db.rows("SELECT substr(FECHA, 1, 4), IDARTICULO, ArtMoneda, printf('%.17g', "
                                   "ArtCotizacion), printf('%.17g', Consumo), printf('%.17g', ValorCosto), "
                                   "printf('%.17g', ValorVenta) FROM QM_CORVAX_MES")) {
        Units &u = expected[key(row)];
        for (size_t i = 0; i < 3; ++i)
            u[i] += std::llround(std::stod(row[4 + i]) * 1e4);
        ++u[3];
    }
    for (const auto &row : db.rows("SELECT substr(FECHA, 1, 4), IDARTICULO, ArtMoneda, printf('%.17g', "
                                   "ArtCotizacion), Consumo, ValorCosto, ValorVenta, Filas, Inexactos, FECHA FROM "
                                   "QM_CORVAX_ANIO")) {
        EXPECT_EQ(row[9].substr(4), "-01-01") << what;
        EXPECT_EQ(row[8], "0") << what << ": " << key(row);
        EXPECT_TRUE(actual
                        .emplace(key(row),
                                 Units{std::stoll(row[4]), std::stoll(row[5]), std::stoll(row[6]), std::stoll(row[7])})
                        .second)
            << what << ": two rows of " << key(row);
    }
    ASSERT_FALSE(expected.empty()) << what;
    EXPECT_EQ(actual.size(), expected.size()) << what;
    for (const auto &[k, units] : expected) {
        const auto it = actual.find(k);
        ASSERT_NE(it, actual.end()) << what << ": no yearly total of " << k;
        EXPECT_EQ(it->second, units) << what << ": " << k;
    }
}

// The monthly rows as every reader sees them: the monthly table's rows and,
// for the months not folded into it yet, the daily rows grouped by month
// (FECHA as the views write a month, 'm/yyyy').
const char kMonthlyAsRead[] = "(SELECT * FROM QM_CORVAX_FILAS WHERE TIPOREG = 'M')";

// A full rebuild (the repair) gives these daily rows and these monthly rows
// as read, every month in the monthly table: MES_DESDE is the month after
// the last one with sales.
void expectAFullRebuildGives(const QString &path, const Totals &daily, const Totals &monthly,
                             const std::string &monthsFrom)
{
    std::string error;
    ASSERT_TRUE(execProcedure("QM_RECONS_ESTADISTICAS_TOTAL", {"V"}, &error)) << error;
    SqliteTestFile db(path, true);
    EXPECT_EQ(db.text("SELECT MES_DESDE FROM QM_ESTADISTICAS_ESTADO"), monthsFrom);
    expectSameTotals(daily, statisticsRows(db, "QM_CORVAX_DIA"), "daily rows against a full rebuild");
    expectSameTotals(monthly, statisticsRows(db, kMonthlyAsRead), "monthly rows against a full rebuild");
    expectSameTotals(statisticsRows(db,
                                    "(SELECT 'M' AS TIPOREG, CAST(substr(FECHA, 6, 2) AS INTEGER) || '/' || "
                                    "substr(FECHA, 1, 4) AS FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, "
                                    "IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta "
                                    "FROM QM_CORVAX_MES)"),
                     monthly, "monthly table of a full rebuild");
    expectYearTotalsOfTheMonthlyRows(db, "yearly totals of a full rebuild");
}

TEST_F(StatisticsTest, IncrementalStepGivesTheRowsOfAFullRebuild)
{
    rebuildBoth();
    long long untouchedRowid = 0;
    {
        SqliteTestFile db(m_path);
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_ESTADISTICAS_PENDIENTES"), 0);
        untouchedRowid = db.integer("SELECT MIN(rowid) FROM QM_CORVAX_DIA WHERE FECHA = '2024-06-03'");
        // Sales added (an existing day, and a day and month with no sales
        // yet), changed (a quantity, a document moved to another month, a
        // document cancelled, an article to another currency, a day's rate)
        // and deleted (a line, a whole document).
        const std::string changes =
            "INSERT INTO MV_CPTE (ID, TC, IdComprobante, FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, IdMoneda, COTIZACION) "
            "VALUES (900001, 'FC', '0001X0000001A', '2024-03-14', 'C00001', '   1', '   1', '   1', 1), "
            "       (900002, 'FC', '0001X0000002A', '2026-02-02', 'C00002', '   2', '   2', '   2', 1500);"
            "INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
            "SELECT 900001, 1, IdArticulo, '   1', 7, 100, 60 FROM MA_ARTICULOS ORDER BY IdArticulo LIMIT 1;"
            "INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
            "SELECT 900002, 1, IdArticulo, '   3', 2, 10, 9000 FROM MA_ARTICULOS WHERE IdMoneda = '   2' LIMIT 1;"
            "UPDATE MV_CPTE_ITEMS SET CANTIDAD = CANTIDAD + 5 WHERE ID = (SELECT MIN(i.ID) FROM MV_CPTE_ITEMS i "
            " JOIN MV_CPTE c ON c.ID = i.IdCpte WHERE c.FECHA = '2024-05-10' AND c.ANULADO = 0);"
            "UPDATE MV_CPTE SET FECHA = '2025-01-02' WHERE ID = (SELECT MIN(ID) FROM MV_CPTE WHERE FECHA = "
            "'2024-12-30' "
            " AND ANULADO = 0);"
            "UPDATE MV_CPTE SET ANULADO = 1 WHERE ID = (SELECT MIN(ID) FROM MV_CPTE WHERE FECHA = '2025-07-15' "
            " AND ANULADO = 0);"
            "UPDATE MA_ARTICULOS SET IdMoneda = '   2' WHERE IdArticulo = (SELECT MIN(i.IDARTICULO) FROM MV_CPTE_ITEMS "
            " i JOIN MA_ARTICULOS a ON a.IdArticulo = i.IDARTICULO WHERE a.IdMoneda = '   1');"
            "UPDATE TA_COTIZACIONES SET COTIZACION = COTIZACION + 3 WHERE FECHA = '2025-03-03';"
            "DELETE FROM MV_CPTE_ITEMS WHERE ID = (SELECT MIN(i.ID) FROM MV_CPTE_ITEMS i "
            " JOIN MV_CPTE c ON c.ID = i.IdCpte WHERE c.FECHA = '2025-09-09');"
            "DELETE FROM MV_CPTE_ITEMS WHERE IdCpte = (SELECT MAX(ID) FROM MV_CPTE WHERE FECHA = '2025-10-20');"
            "DELETE FROM MV_CPTE WHERE ID = (SELECT MAX(ID) FROM MV_CPTE WHERE FECHA = '2025-10-20');";
        ASSERT_TRUE(db.exec(changes)) << db.lastError();
        EXPECT_GT(db.integer("SELECT COUNT(*) FROM QM_ESTADISTICAS_PENDIENTES"), 8);
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_ESTADISTICAS_PENDIENTES WHERE FECHA = '2024-06-03'"), 0);
    }
    // The report request's step: the daily procedure alone brings both
    // tables up to date; the monthly one then finds nothing to do.
    rebuild(kDaily);
    Totals daily, monthly;
    {
        SqliteTestFile db(m_path, true);
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_ESTADISTICAS_PENDIENTES"), 0);
        // An untouched day keeps its rows as they were.
        EXPECT_EQ(db.integer("SELECT MIN(rowid) FROM QM_CORVAX_DIA WHERE FECHA = '2024-06-03'"), untouchedRowid);
        // The sale of February 2026, a month after the last one with sales,
        // folds January (without sales) and stays in the daily rows; the
        // views show its monthly row.
        EXPECT_EQ(db.text("SELECT MES_DESDE FROM QM_ESTADISTICAS_ESTADO"), "2026-02-01");
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_CORVAX_MES WHERE FECHA = '2026-02-01'"), 0);
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM " + std::string(kMonthlyAsRead) + " WHERE FECHA = '2/2026'"), 1);
        daily = statisticsRows(db, "QM_CORVAX_DIA");
        monthly = statisticsRows(db, kMonthlyAsRead);
    }
    rebuild(kMonthly);
    {
        SqliteTestFile db(m_path, true);
        expectSameTotals(statisticsRows(db, kMonthlyAsRead), monthly, "monthly step after the daily one");
    }
    expectAFullRebuildGives(m_path, daily, monthly, "2026-03-01");
    SqliteTestFile db(m_path, true);
    // And both against the documents themselves.
    expectSameTotals(totals(db, "SELECT FECHA, SUM(Consumo), SUM(ValorVenta) FROM QM_CORVAX_DIA GROUP BY 1", 1),
                     totals(db, "SELECT FECHA, SUM(Q), SUM(V) FROM " + kLines + " GROUP BY 1", 1), "per day");
}

// The rows of the full build against the two grouping statements it stands
// for, both read through the program's connection (its NOCASE collation):
// the daily rows grouped from the sales lines, the monthly rows from the
// daily ones. Codes are compared without case or trailing blanks (which of
// two spellings a group shows is SQLite's choice), each value to 1e-9.
struct FullBuildCase {
    const char *name;
    std::string changes;
    // Built by the connection (else declined, the statements built them):
    // through the program's connection, and through a plain one (SQLite's
    // own NOCASE, which does not ignore trailing blanks).
    bool builtByTheProgram, builtOnAPlainConnection;
};

TEST_F(StatisticsTest, FullBuildGivesTheRowsOfTheGroupingStatements)
{
    const std::string keys = "FECHA, upper(rtrim(UNEGOCIO)), upper(rtrim(IDDEPOSITO)), upper(rtrim(CUENTA)), "
                             "upper(rtrim(IDVENDEDOR)), upper(rtrim(IDARTICULO)), upper(rtrim(ArtMoneda)), "
                             "printf('%.6f', ArtCotizacion)";
    const std::string sameMonthCustomer =
        "(SELECT c.ID FROM MV_CPTE c JOIN MV_CPTE d ON d.CUENTA = c.CUENTA AND d.ID > c.ID "
        " AND substr(d.FECHA, 1, 7) = substr(c.FECHA, 1, 7) WHERE c.ANULADO = 0 AND d.ANULADO = 0 "
        " AND c.TC = 'FC' AND d.TC = 'FC' ORDER BY c.ID LIMIT 1)";
    const std::string soldForeignArticle =
        "(SELECT a.IdArticulo FROM MA_ARTICULOS a WHERE a.IdMoneda = '   2' AND EXISTS "
        " (SELECT 1 FROM MV_CPTE_ITEMS i WHERE i.IDARTICULO = a.IdArticulo) ORDER BY a.IdArticulo LIMIT 1)";
    const std::vector<FullBuildCase> cases = {
        {"as generated", "", true, true},
        {"no salesman, an article without its master row",
         "UPDATE MV_CPTE SET IDVENDEDOR = NULL WHERE ID IN (SELECT ID FROM MV_CPTE ORDER BY ID LIMIT 40);"
         "INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
         "SELECT ID, 99, 'SIN-MAESTRO', '   1', 3, 10.5, 7.25 FROM MV_CPTE WHERE TC = 'FC' ORDER BY ID LIMIT 5;",
         true, true},
        {"one customer in two spellings in one month",
         "UPDATE MV_CPTE SET CUENTA = lower(CUENTA) WHERE ID = " + sameMonthCustomer + ";", false, false},
        {"a code with trailing blanks beside the same code in one month",
         "UPDATE MV_CPTE SET CUENTA = CUENTA || '  ' WHERE ID = " + sameMonthCustomer + ";", false, true},
        {"two spellings of a customer in different months",
         "UPDATE MV_CPTE SET CUENTA = lower(CUENTA) WHERE CUENTA = 'C00003' AND FECHA < '2024-07-01';", true, true},
        // The article's currency and rate, which the build looks up once per
        // article and once per rate instead of on every line.
        {"the foreign currency without daily rates", "DELETE FROM TA_COTIZACIONES WHERE IdMoneda = '   2';", true,
         true},
        {"daily rates only from the middle of the period", "DELETE FROM TA_COTIZACIONES WHERE FECHA < '2024-07-01';",
         true, true},
        {"articles of a currency missing from the currencies",
         "UPDATE MA_ARTICULOS SET IdMoneda = '   9' WHERE IdArticulo IN "
         "(SELECT IdArticulo FROM MA_ARTICULOS WHERE IdMoneda = '   2' ORDER BY IdArticulo LIMIT 10);",
         true, true},
        // Equal to the currency's code for the program's collation, not for
        // SQLite's own.
        {"the foreign currency spelled with a trailing blank on its articles",
         "UPDATE MA_ARTICULOS SET IdMoneda = '   2 ' WHERE IdMoneda = '   2';", true, true},
        {"a foreign article's code with a trailing blank on all its lines",
         "UPDATE MV_CPTE_ITEMS SET IDARTICULO = IDARTICULO || ' ' WHERE IDARTICULO = " + soldForeignArticle + ";", true,
         true},
        // Two master rows of one code for the program's collation (whose
        // join would repeat the lines): left to the statements there.
        {"an article twice for the program's collation",
         "INSERT INTO MA_ARTICULOS (IdArticulo, DESCRIPCION, IdMoneda) SELECT IdArticulo || ' ', DESCRIPCION, '   1' "
         "FROM MA_ARTICULOS WHERE IdArticulo = "
             + soldForeignArticle + ";",
         false, true},
    };
    const std::string dailyRows = "SELECT " + keys
        + ", Consumo, ValorCosto, ValorVenta, Filas FROM QM_CORVAX_DIA ORDER BY 1, 2, 3, 4, 5, 6, 7, 8";
    const std::string dailyGrouping = "SELECT " + keys
        + ", SUM(Consumo), SUM(ValorCosto), SUM(ValorVenta), 1 FROM QM_LINEAS_ESTADISTICA WHERE ESTADISTICA = 'V' "
          "GROUP BY FECHA, IDARTICULO, ArtMoneda, ArtCotizacion, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR "
          "ORDER BY 1, 2, 3, 4, 5, 6, 7, 8";
    const std::string monthlyRows = "SELECT " + keys
        + ", Consumo, ValorCosto, ValorVenta, Filas FROM QM_CORVAX_MES ORDER BY 1, 2, 3, 4, 5, 6, 7, 8";
    const std::string monthlyGrouping = "SELECT substr(FECHA, 1, 7) || '-01' AS FECHA, "
        + keys.substr(std::string("FECHA, ").size())
        + ", SUM(Consumo), SUM(ValorCosto), SUM(ValorVenta), COUNT(*) FROM QM_CORVAX_DIA "
          "GROUP BY substr(FECHA, 1, 7), IDARTICULO, CUENTA, ArtMoneda, ArtCotizacion, UNEGOCIO, IDDEPOSITO, "
          "IDVENDEDOR ORDER BY 1, 2, 3, 4, 5, 6, 7, 8";
    // The yearly totals, and the procedure's own statement for them (which
    // builds them when the connection leaves the tables to the statements).
    const std::string yearKeys =
        "FECHA, upper(rtrim(IDARTICULO)), upper(rtrim(ArtMoneda)), printf('%.6f', ArtCotizacion)";
    const std::string yearlyTotals = "SELECT " + yearKeys
        + ", Consumo, ValorCosto, ValorVenta, Filas, Inexactos FROM QM_CORVAX_ANIO ORDER BY 1, 2, 3, 4";
    const auto units = [](const char *c) { return "SUM(CAST(round(" + std::string(c) + " * 10000) AS BIGINT))"; };
    const std::string yearlyGrouping = "SELECT substr(FECHA, 1, 4) || '-01-01' AS FECHA, "
        + yearKeys.substr(std::string("FECHA, ").size()) + ", " + units("Consumo") + ", " + units("ValorCosto") + ", "
        + units("ValorVenta")
        + ", COUNT(*), 0 FROM QM_CORVAX_MES GROUP BY substr(FECHA, 1, 4), IDARTICULO, ArtMoneda, ArtCotizacion "
          "ORDER BY 1, 2, 3, 4";
    // Rows read through the program's connection, or through a plain one.
    const auto read = [this](bool program, const std::string &sql, const std::string &what) {
        std::vector<std::vector<std::string>> rows;
        std::string error;
        if (program) {
            const sqldialect::ProgramValueFunctions own; // the test's read-back, SQLite's printf included
            EXPECT_TRUE(runThroughProgram(QString::fromStdString(sql), &error, &rows)) << what << ": " << error;
        } else {
            // With the function a plain connection running the procedure has.
            SqliteTestFile db(m_path);
            statsbuild::registerFunction(db.handle(), statsbuild::asciiNocaseKey);
            rows = db.rows(sql);
            EXPECT_TRUE(db.lastError().empty()) << what << ": " << db.lastError();
        }
        return rows;
    };
    const auto expectSameRows = [](const std::vector<std::vector<std::string>> &actual,
                                   const std::vector<std::vector<std::string>> &expected, const std::string &what) {
        ASSERT_FALSE(expected.empty()) << what;
        ASSERT_EQ(actual.size(), expected.size()) << what;
        for (size_t r = 0; r < expected.size(); ++r) {
            for (size_t c = 0; c < 8; ++c)
                ASSERT_EQ(actual[r][c], expected[r][c]) << what << " row " << r << " column " << c;
            for (size_t c = 8; c < expected[r].size(); ++c) {
                const double a = std::stod(actual[r][c]), e = std::stod(expected[r][c]);
                ASSERT_NEAR(a, e, 1e-9 * std::max(1.0, std::fabs(e))) << what << " row " << r << " column " << c;
            }
        }
    };
    for (const FullBuildCase &c : cases) {
        for (const bool program : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (program ? ", program's connection" : ", plain connection"));
            ASSERT_TRUE(m_entorno.reponerBase());
            {
                SqliteTestFile db(m_path);
                ASSERT_TRUE(db.exec(c.changes + "DELETE FROM QM_ESTADISTICAS_ESTADO;")) << db.lastError();
                if (!program) {
                    std::string error;
                    ASSERT_TRUE(demodb::runProcedure(db.handle(), kDaily, {"V"}, &error)) << error;
                }
            }
            if (program)
                rebuild(kDaily);
            const auto daily = read(program, dailyRows, "daily rows");
            expectSameRows(daily, read(program, dailyGrouping, "daily grouping"), "daily rows");
            expectSameRows(read(program, monthlyRows, "monthly rows"),
                           read(program, monthlyGrouping, "monthly grouping"), "monthly rows");
            expectSameRows(read(program, yearlyTotals, "yearly totals"),
                           read(program, yearlyGrouping, "yearly grouping"), "yearly totals");
            // Built once more by the function alone: by the connection, or
            // left to the statements (then nothing is written). The function
            // is the program's own: a caller's statement never reaches it,
            // and the tables stay as they were.
            if (program) {
                std::string refused;
                EXPECT_FALSE(runThroughProgram(QStringLiteral("SELECT rp_estadisticas_completas('V') AS x"), &refused));
                EXPECT_EQ(refused, "'rp_estadisticas_completas' no es un nombre de función integrado reconocido.");
                EXPECT_EQ(read(program, dailyRows, "daily rows after the refusal"), daily);
            }
            const auto built = program ? functionOnTheProgramsConnection("SELECT rp_estadisticas_completas('V')")
                                       : read(program, "SELECT rp_estadisticas_completas('V')", "the function");
            ASSERT_EQ(built.size(), 1u);
            EXPECT_EQ(built[0][0], (program ? c.builtByTheProgram : c.builtOnAPlainConnection) ? "1" : "0");
            if (built[0][0] == "1") {
                EXPECT_EQ(read(program, dailyRows, "daily rows built again"), daily);
            } else {
                EXPECT_TRUE(read(program, dailyRows, "daily rows after declining").empty());
            }
            if (!program && &c == &cases.front()) {
                // Stray rows, more than the build deletes at a time, are all
                // gone; it reads with a larger page cache, and the
                // connection's own is back afterwards.
                {
                    SqliteTestFile db(m_path);
                    statsbuild::registerFunction(db.handle(), statsbuild::asciiNocaseKey);
                    const std::string stray = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                              "WHERE i < 150000) INSERT INTO %s (FECHA, IDARTICULO) "
                                              "SELECT '1999-01-01', 'SOBRANTE' FROM n;";
                    for (const char *table : {"QM_CORVAX_DIA", "QM_CORVAX_MES"}) {
                        std::string sql = stray;
                        sql.replace(sql.find("%s"), 2, table);
                        ASSERT_TRUE(db.exec(sql)) << db.lastError();
                    }
                    ASSERT_TRUE(db.exec("PRAGMA cache_size = -1000")) << db.lastError();
                    EXPECT_EQ(db.rows("SELECT rp_estadisticas_completas('V')"), built);
                    EXPECT_EQ(db.integer("PRAGMA cache_size"), -1000);
                }
                EXPECT_EQ(read(program, dailyRows, "daily rows after stray rows"), daily);
                expectSameRows(read(program, monthlyRows, "monthly rows after stray rows"),
                               read(program, monthlyGrouping, "monthly grouping after stray rows"),
                               "monthly rows after stray rows");
            }
        }
    }
}

// Sales changed between steps, one batch of changes before each step.
struct StepsCase {
    const char *name;
    std::vector<std::string> batches;
};

// A new document: customer C00003, salesman and unit 1, on `day`, with the
// first `lines` articles (quantity 2, price 50, cost 30).
std::string newDocument(int id, const std::string &day, int lines)
{
    const std::string n = std::to_string(id);
    return "INSERT INTO MV_CPTE (ID, TC, IdComprobante, FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, IdMoneda, COTIZACION) "
           "VALUES ("
        + n + ", 'FC', '0009X" + n + "', '" + day
        + "', 'C00003', '   1', '   1', '   1', 1);"
          "INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
          "SELECT "
        + n
        + ", row_number() OVER (ORDER BY IdArticulo), IdArticulo, '   1', 2, 50, 30 FROM "
          "(SELECT IdArticulo FROM MA_ARTICULOS ORDER BY IdArticulo LIMIT "
        + std::to_string(lines) + ");";
}

// A copy of the first invoice of `day` (same customer, salesman, articles
// and deposits): its lines add to daily rows that already exist.
std::string copyOfFirstInvoice(int id, const std::string &day)
{
    const std::string n = std::to_string(id);
    const std::string first =
        "(SELECT MIN(ID) FROM MV_CPTE WHERE FECHA = '" + day + "' AND TC = 'FC' AND ANULADO = 0 AND ID < 900000)";
    return "INSERT INTO MV_CPTE (ID, TC, IdComprobante, FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, IdMoneda, COTIZACION) "
           "SELECT "
        + n + ", TC, '0009X" + n
        + "', FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, IdMoneda, COTIZACION FROM MV_CPTE WHERE ID = " + first
        + ";"
          "INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
          "SELECT "
        + n + ", RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD + 1, PRECIO, COSTO FROM MV_CPTE_ITEMS WHERE IdCpte = "
        + first + ";";
}

TEST_F(StatisticsTest, StepsBetweenChangesGiveTheRowsOfAFullRebuild)
{
    const std::vector<StepsCase> cases = {
        {"new documents, then changed, then deleted",
         {newDocument(900101, "2024-04-10", 3) + copyOfFirstInvoice(900102, "2025-11-05"),
          "UPDATE MV_CPTE_ITEMS SET CANTIDAD = CANTIDAD * 2 WHERE IdCpte = 900101;"
          "DELETE FROM MV_CPTE_ITEMS WHERE IdCpte = 900102 AND RENGLON = (SELECT MIN(RENGLON) FROM MV_CPTE_ITEMS "
          " WHERE IdCpte = 900102);"
              + newDocument(900103, "2024-04-10", 1),
          "DELETE FROM MV_CPTE_ITEMS WHERE IdCpte IN (900101, 900103); DELETE FROM MV_CPTE WHERE ID IN (900101, "
          "900103);"
          "UPDATE MV_CPTE SET ANULADO = 1 WHERE ID = 900102;"}},
        {"a new document changed before the step",
         {newDocument(900201, "2025-02-03", 2)
          + "UPDATE MV_CPTE_ITEMS SET PRECIO = 75 WHERE IdCpte = 900201;"
            "UPDATE MV_CPTE SET FECHA = '2025-03-04' WHERE ID = 900201;"
          + copyOfFirstInvoice(900202, "2025-02-03") + "DELETE FROM MV_CPTE_ITEMS WHERE IdCpte = 900202;"
          + "DELETE FROM MV_CPTE WHERE ID = 900202;"}},
        {"lines added to a document of an earlier step",
         {newDocument(900301, "2024-09-09", 1),
          "INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
          "SELECT 900301, 2, IDARTICULO, IDDEPOSITO, 4, PRECIO, COSTO FROM MV_CPTE_ITEMS WHERE IdCpte = 900301;"}},
        {"a day and a month left without sales",
         {newDocument(900401, "2026-03-01", 2), "DELETE FROM MV_CPTE_ITEMS WHERE IdCpte = 900401 AND RENGLON = 1;",
          "UPDATE MV_CPTE SET ANULADO = 1 WHERE ID = 900401;"}},
    };
    rebuildBoth();
    for (const StepsCase &c : cases) {
        Totals daily, monthly;
        for (const std::string &batch : c.batches) {
            {
                SqliteTestFile db(m_path);
                ASSERT_TRUE(db.exec(batch)) << c.name << ": " << db.lastError();
            }
            {
                // The changes keep the statistics built: the step works on what
                // they recorded.
                SqliteTestFile db(m_path, true);
                EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_ESTADISTICAS_ESTADO"), 1) << c.name;
            }
            rebuild(kDaily);
            SqliteTestFile db(m_path, true);
            EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_ESTADISTICAS_PENDIENTES"), 0) << c.name;
            EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_ESTADISTICAS_DOCUMENTOS"), 0) << c.name;
            EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_ESTADISTICAS_NUEVAS"), 0) << c.name;
            EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_ESTADISTICAS_CAMBIOS"), 0) << c.name;
            EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_ESTADISTICAS_ANIOS"), 0) << c.name;
            expectYearTotalsOfTheMonthlyRows(db, c.name);
        }
        {
            SqliteTestFile db(m_path, true);
            daily = statisticsRows(db, "QM_CORVAX_DIA");
            monthly = statisticsRows(db, kMonthlyAsRead);
        }
        std::string error;
        ASSERT_TRUE(execProcedure("QM_RECONS_ESTADISTICAS_TOTAL", {"V"}, &error)) << error;
        SqliteTestFile db(m_path, true);
        expectSameTotals(daily, statisticsRows(db, "QM_CORVAX_DIA"), std::string(c.name) + ": daily rows");
        expectSameTotals(monthly, statisticsRows(db, kMonthlyAsRead), std::string(c.name) + ": monthly rows");
        // Each monthly row counts the daily rows it sums.
        EXPECT_EQ(
            db.integer("SELECT COUNT(*) FROM (SELECT FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, "
                       "ArtMoneda, ArtCotizacion, Filas FROM QM_CORVAX_MES EXCEPT "
                       "SELECT substr(FECHA, 1, 7) || '-01', UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, "
                       "ArtMoneda, ArtCotizacion, COUNT(*) FROM QM_CORVAX_DIA GROUP BY 1, 2, 3, 4, 5, 6, 7, 8)"),
            0)
            << c.name;
    }
    // The last case's day and month end without any row.
    SqliteTestFile db(m_path, true);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_CORVAX_DIA WHERE FECHA = '2026-03-01'"), 0);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_CORVAX_MES WHERE FECHA = '2026-03-01'"), 0);
}

// The months from MES_DESDE on live in the daily rows only, until a later
// month has sales: the step then folds them into monthly rows. Steps one
// after the other (the fixture sells until December 2025, so the full build
// leaves MES_DESDE at January 2026); after each, the monthly rows as read
// (the views) are the daily rows grouped by month, and the monthly table
// holds no row of a month not folded yet.
TEST_F(StatisticsTest, MonthsNotFoldedYetAreReadFromTheDailyRows)
{
    struct FoldStep {
        const char *name;
        std::string changes;
        const char *monthsFrom; // MES_DESDE after the step
    };
    const std::vector<FoldStep> steps = {
        {"sales after the last month with sales", newDocument(900601, "2026-01-05", 3), "2026-01-01"},
        {"a late entry on a folded day, and more sales after it",
         copyOfFirstInvoice(900602, "2025-12-10") + newDocument(900603, "2026-01-06", 2), "2026-01-01"},
        {"documents changed and deleted on either side",
         "UPDATE MV_CPTE_ITEMS SET CANTIDAD = CANTIDAD + 4 WHERE IdCpte = 900601;"
         "UPDATE MV_CPTE SET FECHA = '2026-01-09' WHERE ID = 900602;"
         "DELETE FROM MV_CPTE_ITEMS WHERE IdCpte = 900603 AND RENGLON = 1;"
         "DELETE FROM MV_CPTE_ITEMS WHERE IdCpte = (SELECT MAX(ID) FROM MV_CPTE WHERE FECHA = '2025-12-12' "
         " AND ID < 900000);",
         "2026-01-01"},
        {"a sale of a later month folds the months before it", newDocument(900604, "2026-03-02", 2), "2026-03-01"},
        {"late entries into the month just folded, one moved out of it",
         "UPDATE MV_CPTE SET FECHA = '2026-03-03' WHERE ID = 900601;" + newDocument(900605, "2026-01-20", 1)
             + "DELETE FROM MV_CPTE_ITEMS WHERE IdCpte = 900603; DELETE FROM MV_CPTE WHERE ID = 900603;",
         "2026-03-01"},
    };
    const std::string byMonth = "(SELECT 'M' AS TIPOREG, CAST(substr(FECHA, 6, 2) AS INTEGER) || '/' || "
                                "substr(FECHA, 1, 4) AS FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, "
                                "ArtMoneda, ArtCotizacion, SUM(Consumo) AS Consumo, SUM(ValorCosto) AS ValorCosto, "
                                "SUM(ValorVenta) AS ValorVenta FROM QM_CORVAX_DIA "
                                "GROUP BY 2, 3, 4, 5, 6, 7, 8, 9)";
    rebuildBoth();
    {
        SqliteTestFile db(m_path, true);
        EXPECT_EQ(db.text("SELECT MES_DESDE FROM QM_ESTADISTICAS_ESTADO"), "2026-01-01");
    }
    Totals daily, monthly;
    for (const FoldStep &step : steps) {
        {
            SqliteTestFile db(m_path);
            ASSERT_TRUE(db.exec(step.changes)) << step.name << ": " << db.lastError();
        }
        rebuild(kDaily);
        SqliteTestFile db(m_path, true);
        EXPECT_EQ(db.text("SELECT MES_DESDE FROM QM_ESTADISTICAS_ESTADO"), step.monthsFrom) << step.name;
        EXPECT_EQ(
            db.integer(std::string("SELECT COUNT(*) FROM QM_CORVAX_MES WHERE FECHA >= '") + step.monthsFrom + "'"), 0)
            << step.name;
        // The folded months' rows count the daily rows they sum.
        EXPECT_EQ(
            db.integer(std::string("SELECT COUNT(*) FROM (SELECT FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, "
                                   "IDARTICULO, ArtMoneda, ArtCotizacion, Filas FROM QM_CORVAX_MES EXCEPT "
                                   "SELECT substr(FECHA, 1, 7) || '-01', UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, "
                                   "IDARTICULO, ArtMoneda, ArtCotizacion, COUNT(*) FROM QM_CORVAX_DIA WHERE FECHA < '")
                       + step.monthsFrom + "' GROUP BY 1, 2, 3, 4, 5, 6, 7, 8)"),
            0)
            << step.name;
        daily = statisticsRows(db, "QM_CORVAX_DIA");
        monthly = statisticsRows(db, kMonthlyAsRead);
        expectSameTotals(monthly, statisticsRows(db, byMonth.c_str()), std::string(step.name) + ": monthly rows");
        expectYearTotalsOfTheMonthlyRows(db, step.name);
        expectSameTotals(totals(db, "SELECT FECHA, SUM(Consumo), SUM(ValorVenta) FROM QM_CORVAX_DIA GROUP BY 1", 1),
                         totals(db, "SELECT FECHA, SUM(Q), SUM(V) FROM " + kLines + " GROUP BY 1", 1),
                         std::string(step.name) + ": daily rows against the documents");
    }
    {
        SqliteTestFile db(m_path, true);
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_CORVAX_MES WHERE FECHA = '2026-01-01'"),
                  db.integer("SELECT COUNT(*) FROM " + std::string(kMonthlyAsRead) + " WHERE FECHA = '1/2026'"));
        EXPECT_GT(db.integer("SELECT COUNT(*) FROM QM_CORVAX_DIA WHERE FECHA >= '2026-03-01'"), 0);
    }
    expectAFullRebuildGives(m_path, daily, monthly, "2026-04-01");
}

TEST_F(StatisticsTest, NewDocumentsRecordNoDayAndADayGroupedToTheSameRowsKeepsThem)
{
    rebuildBoth();
    const std::string dayRows = "SELECT rowid, * FROM QM_CORVAX_DIA WHERE FECHA = '2025-05-06' ORDER BY rowid";
    const std::string monthRows = "SELECT rowid, * FROM QM_CORVAX_MES WHERE FECHA = '2025-05-01' ORDER BY rowid";
    std::vector<std::vector<std::string>> dayBefore, monthBefore;
    {
        SqliteTestFile db(m_path);
        dayBefore = db.rows(dayRows);
        monthBefore = db.rows(monthRows);
        ASSERT_FALSE(dayBefore.empty());
        // A new document records itself, not its day; a line rewritten with
        // its own values records its day.
        ASSERT_TRUE(db.exec(newDocument(900501, "2025-05-07", 2))) << db.lastError();
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_ESTADISTICAS_PENDIENTES"), 0);
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_ESTADISTICAS_DOCUMENTOS"), 1);
        ASSERT_TRUE(db.exec("UPDATE MV_CPTE_ITEMS SET CANTIDAD = CANTIDAD WHERE IdCpte IN "
                            "(SELECT ID FROM MV_CPTE WHERE FECHA = '2025-05-06')"))
            << db.lastError();
        EXPECT_EQ(db.rows("SELECT FECHA FROM QM_ESTADISTICAS_PENDIENTES"),
                  (std::vector<std::vector<std::string>>{{"2025-05-06"}}));
    }
    rebuild(kDaily);
    SqliteTestFile db(m_path, true);
    // The day grouped again gives the rows it had: they stay as they were,
    // and so do the month's rows (the new document's keys aside).
    EXPECT_EQ(db.rows(dayRows), dayBefore);
    EXPECT_EQ(db.rows(monthRows + " LIMIT " + std::to_string(monthBefore.size())), monthBefore);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_CORVAX_DIA WHERE FECHA = '2025-05-07' AND CUENTA = 'C00003'"),
              db.integer("SELECT COUNT(DISTINCT i.IDARTICULO) FROM MV_CPTE c JOIN MV_CPTE_ITEMS i ON i.IdCpte = c.ID "
                         "WHERE c.FECHA = '2025-05-07' AND c.CUENTA = 'C00003' AND c.ANULADO = 0"));
}

TEST_F(StatisticsTest, ChangeOfADocumentTypeRebuildsEverything)
{
    rebuildBoth();
    {
        SqliteTestFile db(m_path);
        ASSERT_TRUE(db.exec("UPDATE TA_COMPROBANTES SET ESTADISTICA = '' WHERE CODIGO = 'NC'")) << db.lastError();
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_ESTADISTICAS_ESTADO"), 0);
    }
    rebuild(kDaily);
    SqliteTestFile db(m_path, true);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_CORVAX_DIA WHERE Consumo > 0"), 0);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_ESTADISTICAS_ESTADO"), 1);
}

TEST_F(StatisticsTest, StatisticsDeletedByHandAreRebuiltByTheNextStep)
{
    rebuildBoth();
    long long daily = 0, monthly = 0;
    for (const char *table : {"QM_CORVAX_DIA", "QM_CORVAX_MES"}) {
        {
            SqliteTestFile db(m_path);
            daily = db.integer("SELECT COUNT(*) FROM QM_CORVAX_DIA");
            monthly = db.integer("SELECT COUNT(*) FROM QM_CORVAX_MES");
            ASSERT_TRUE(db.exec(std::string("DELETE FROM ") + table + " WHERE FECHA < '2025-01-01'")) << db.lastError();
            EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_ESTADISTICAS_ESTADO"), 0) << table;
        }
        rebuild(kMonthly);
        SqliteTestFile db(m_path, true);
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_CORVAX_DIA"), daily) << table;
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_CORVAX_MES"), monthly) << table;
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_ESTADISTICAS_ESTADO"), 1) << table;
    }
}

TEST_F(StatisticsTest, GroupedViewFollowsTheDepositGroupKeysWhenQueried)
{
    rebuildBoth();
    SqliteTestFile db(m_path);
    const std::string byDeposits =
        "SELECT TOTAL(ValorVenta) FROM VT_Corvax WHERE TIPOREG = 'D' AND trim(IDDEPOSITO) IN ";
    const std::string group1 = "SELECT TOTAL(ValorVenta1) FROM VT_Corvax_grupos WHERE TIPOREG = 'D'";
    EXPECT_NEAR(db.number(group1), db.number(byDeposits + "('1', '2')"), 1e-3);
    EXPECT_NEAR(
        db.number("SELECT TOTAL(Consumo3) FROM VT_Corvax_grupos WHERE TIPOREG = 'M'"),
        db.number("SELECT TOTAL(Consumo) FROM VT_Corvax WHERE TIPOREG = 'M' AND trim(IDDEPOSITO) IN ('1', '3')"), 1e-6);
    // The program's connection reads the same groups (the same statement, SQLite's TOTAL included).
    std::vector<std::vector<std::string>> rows;
    std::string error;
    const sqldialect::ProgramValueFunctions own;
    ASSERT_TRUE(runThroughProgram(QString::fromStdString(group1), &error, &rows)) << error;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NEAR(std::stod(rows[0][0]), db.number(group1), 1e-3);
    // The request rewrites the keys after the rebuild: the view follows.
    ASSERT_TRUE(db.exec("DELETE FROM TA_CONFIGURACION WHERE CLAVE LIKE 'STOCK_GRUPO1_DEPOSITOS_%';"
                        "INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, PoliticaNegocio) "
                        "VALUES ('DATOS', 'STOCK_GRUPO1_DEPOSITOS_0', '4', 0);"))
        << db.lastError();
    EXPECT_NEAR(db.number(group1), db.number(byDeposits + "('4')"), 1e-3);
    EXPECT_NE(db.number(group1), 0.0);
    // No key for a group: its values are zero.
    ASSERT_TRUE(db.exec("DELETE FROM TA_CONFIGURACION WHERE CLAVE LIKE 'STOCK_GRUPO2_DEPOSITOS_%'"));
    EXPECT_EQ(db.number("SELECT TOTAL(abs(ValorVenta2)) FROM VT_Corvax_grupos"), 0.0);
    // Every article, customer and day keeps its row whatever the groups.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM VT_Corvax_grupos WHERE TIPOREG = 'D'"),
              db.integer("SELECT COUNT(*) FROM (SELECT DISTINCT FECHA, UNEGOCIO, CUENTA, IDVENDEDOR, IDARTICULO "
                         "FROM QM_CORVAX_DIA)"));
}

TEST_F(StatisticsTest, FailingRebuildRollsBackAndReportsTheError)
{
    rebuildBoth();
    long long before;
    {
        SqliteTestFile db(m_path);
        before = db.integer("SELECT COUNT(*) FROM QM_CORVAX_DIA");
        // The last statement of the body fails after the DELETE has run.
        ASSERT_TRUE(db.exec("DROP TABLE TA_MONEDAS")) << db.lastError();
    }
    std::string error;
    EXPECT_FALSE(execProcedure(kDaily, {"V"}, &error));
    EXPECT_NE(error.find("TA_MONEDAS"), std::string::npos) << error;
    SqliteTestFile db(m_path, true);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_CORVAX_DIA"), before);
}

namespace {
// A function of the test's own for a trigger on the daily rows: the first
// time it sees each month (its first argument), among the first `months`
// months, it stands still `ms` milliseconds (its second); answers 1.
struct MonthWait {
    std::string last;
    int seen = 0, months = 0;
};
void waitAtEachMonth(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *w = static_cast<MonthWait *>(sqlite3_user_data(ctx));
    const auto *month = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    if (month && w->last != month && w->seen < w->months) {
        w->last = month;
        ++w->seen;
        QThread::msleep(static_cast<unsigned long>(sqlite3_value_int(argv[1])));
    }
    sqlite3_result_int(ctx, 1);
}
} // namespace

// The full build counts as moving for the program's command time-out while it
// goes (lines read, a month's rows written), as a report's parts do: months
// that each stand still 400 ms, 1.6 s in all, finish within a 1 s time-out. A
// month that stands still past it is stopped, and the operator reads why in
// Spanish, in the question and in the log (no "interrupted").
TEST_F(StatisticsTest, FullBuildMovesForTheCommandTimeOut)
{
    platform::ScriptedMessages msgs;
    msgs.setDefaultAnswer(vb::vbCancel);
    struct Case {
        const char *name;
        int ms, months;
        bool built;
    };
    for (const Case &c : {Case{"moving", 400, 4, true}, Case{"standing still", 2500, 1, false}}) {
        SCOPED_TRACE(c.name);
        {
            SqliteTestFile db(m_path);
            ASSERT_TRUE(db.exec("DELETE FROM QM_CORVAX_DIA; DELETE FROM QM_CORVAX_MES; "
                                "DELETE FROM QM_ESTADISTICAS_ESTADO;"))
                << db.lastError();
        }
        DB_Dll::resetShared();
        ASSERT_TRUE(testsupport::EntornoDemo::abrirPrincipal());
        DB_Dll &db = DB_Dll::Main();
        const QString log = m_entorno.archivo(QStringLiteral("tiempo.log"));
        QFile::remove(log);
        db.setArchivoErrores(log);
        sqlite3 *handle = ado::sqliteHandle(db.gCnn.database());
        ASSERT_NE(handle, nullptr);
        MonthWait wait{{}, 0, c.months};
        ASSERT_EQ(
            sqlite3_create_function(handle, "rp_prueba_mes", 2, SQLITE_UTF8, &wait, &waitAtEachMonth, nullptr, nullptr),
            SQLITE_OK);
        const std::string trigger = "CREATE TEMP TRIGGER rp_prueba_espera AFTER INSERT ON main.QM_CORVAX_DIA BEGIN "
                                    "SELECT rp_prueba_mes(substr(new.FECHA, 1, 7), "
            + std::to_string(c.ms) + "); END";
        ASSERT_EQ(sqlite3_exec(handle, trigger.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        db.gCnn.setCommandTimeout(1);
        const int before = msgs.count();
        EXPECT_EQ(db.EjecutaConsultaSQL(QStringLiteral("EXEC ") + QLatin1String(kDaily) + QStringLiteral(" 'V'")),
                  c.built);
        EXPECT_EQ(wait.seen, c.months);
        if (c.built) {
            EXPECT_EQ(msgs.count(), before);
        } else {
            ASSERT_GT(msgs.count(), before);
            EXPECT_TRUE(msgs.last().text.contains(QStringLiteral("superó el tiempo de espera")))
                << qPrintable(msgs.last().text);
            QFile f(log);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString written = QString::fromUtf8(f.readAll());
            EXPECT_TRUE(written.contains(QStringLiteral("tiempo de espera"))) << qPrintable(written);
            EXPECT_FALSE(written.contains(QStringLiteral("interrupted"))) << qPrintable(written);
        }
        sqlite3_exec(handle, "DROP TRIGGER temp.rp_prueba_espera", nullptr, nullptr, nullptr);
        DB_Dll::resetShared();
        SqliteTestFile check(m_path, true);
        EXPECT_EQ(check.integer("SELECT COUNT(*) FROM QM_CORVAX_DIA") > 0, c.built);
    }
}

TEST_F(StatisticsTest, UnknownKindIsRefusedAndChangesNothing)
{
    rebuildBoth();
    std::string error;
    EXPECT_FALSE(execProcedure(kMonthly, {"X"}, &error));
    EXPECT_NE(error.find("Tipo de estadistica incorrecto"), std::string::npos) << error;
    SqliteTestFile db(m_path, true);
    EXPECT_GT(db.integer("SELECT COUNT(*) FROM QM_CORVAX_MES"), 0);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_TIPO_ESTADISTICA"), 0);
}

TEST_F(StatisticsTest, GetCfgReturnsValueAndAuxiliaryValue)
{
    std::vector<std::vector<std::string>> rows;
    std::string error;
    // The argument is fixed-length text: trailing blanks do not matter.
    ASSERT_TRUE(execProcedure("sp1_getCfg", {"nombre                    "}, &error, &rows)) << error;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"CORVIX DEMO S.A.", ""}));
    rows.clear();
    ASSERT_TRUE(execProcedure("sp1_getCfg", {"NO_EXISTE"}, &error, &rows)) << error;
    EXPECT_TRUE(rows.empty());
}

} // namespace

// Days of several lines of one key at the largest figures: each daily value
// is the double nearest the exact decimal sum of its lines (a sum of the
// lines' doubles drifts: ten lines of 20,000,000,000,000.08 add up to
// ...0.78125, the double beside the sum's), in the full build, in the
// statements that build the rows when the full build declines, and in the
// step, whether it adds new documents to a day's rows or groups a changed
// day again; the month of such a day holds the same value, with its units.
struct ExactDayCase {
    const char *name;
    std::vector<std::string> lines; // signed amounts: a sale, or a credit note when negative
};

// A decimal of up to four places in units of 10^-4.
std::int64_t unitsOfDecimal(const std::string &text)
{
    const bool negative = text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    const size_t point = digits.find('.');
    std::string places = point == std::string::npos ? "" : digits.substr(point + 1);
    places.resize(4, '0');
    const std::int64_t units = std::stoll(digits.substr(0, point)) * 10000 + std::stoll(places);
    return negative ? -units : units;
}

// The double nearest `units` of 10^-4, as the C library reads the decimal.
double nearestDouble(std::int64_t units)
{
    const std::int64_t whole = units / 10000, rest = units % 10000;
    char text[64];
    std::snprintf(text, sizeof text, "%s%lld.%04lld", units < 0 ? "-" : "", static_cast<long long>(std::llabs(whole)),
                  static_cast<long long>(std::llabs(rest)));
    return std::strtod(text, nullptr);
}

// The double of the first column of the statement's first row.
double storedDouble(SqliteTestFile &db, const std::string &sql)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &st, nullptr);
    const double d = st && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_double(st, 0) : -0.5;
    sqlite3_finalize(st);
    return d;
}

// Every daily row, its key as text and its values' doubles, in key order.
std::vector<std::pair<std::string, std::array<double, 3>>> exactRows(const QString &path)
{
    SqliteTestFile db(path);
    std::vector<std::pair<std::string, std::array<double, 3>>> out;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db.handle(),
                       "SELECT FECHA || '|' || ifnull(UNEGOCIO, '') || '|' || ifnull(IDDEPOSITO, '') || '|' || "
                       "ifnull(CUENTA, '') || '|' || ifnull(IDVENDEDOR, '') || '|' || ifnull(IDARTICULO, '') || '|' || "
                       "ifnull(ArtMoneda, '') || '|' || printf('%.6f', ArtCotizacion), Consumo, ValorCosto, ValorVenta "
                       "FROM QM_CORVAX_DIA ORDER BY 1",
                       -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        out.push_back({reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                       {sqlite3_column_double(st, 1), sqlite3_column_double(st, 2), sqlite3_column_double(st, 3)}});
    sqlite3_finalize(st);
    EXPECT_GT(out.size(), 1000u);
    return out;
}

TEST_F(StatisticsTest, ADayIsTheExactSumOfItsLines)
{
    const std::vector<ExactDayCase> cases = {
        {"ten sales of 2 * 10^13 with cents", std::vector<std::string>(10, "20000000000000.08")},
        {"sales near 10^13 and credit notes",
         {"9876543210987.65", "9876543210987.65", "-1234567890123.45", "9876543210987.65", "9876543210987.65",
          "-1234567890123.45", "9876543210987.65", "9876543210987.65", "9876543210987.65"}},
        {"a sale and a credit note that nearly cancel", {"50000000000000.25", "-49999999999999.99"}},
        {"up to 7 * 10^13 with cents", {"23333333333333.33", "23333333333333.33", "23333333333333.35", "0.01"}},
        {"four places below 5 * 10^11",
         {"123456789012.3457", "123456789012.3457", "123456789012.3457", "-0.0001", "234567890123.4568",
          "123456789012.3457", "123456789012.3457", "123456789012.3457", "123456789012.3457"}},
        {"10^12 with two places", {"1000000000000.10", "1000000000000.10", "1000000000000.10", "1000000000000.01"}},
        {"credit notes only", {"-30000000000000.07", "-30000000000000.07", "-10000000000000.03"}},
    };
    const std::string day = "2025-05-06";
    int nextId = 990000;
    // one document a line, of customer C00003, article GRANDE-<case>
    const auto documents = [&](size_t c, size_t from, size_t to) {
        std::string sql;
        for (size_t i = from; i < to; ++i) {
            const std::string &line = cases[c].lines[i];
            const bool credit = line[0] == '-';
            const std::string amount = credit ? line.substr(1) : line, id = std::to_string(++nextId);
            sql += "INSERT INTO MV_CPTE (ID, TC, IdComprobante, FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, IdMoneda, "
                   "COTIZACION) VALUES ("
                + id + ", '" + (credit ? "NC" : "FC") + "', '0009G" + id + "', '" + day
                + "', 'C00003', '   1', '   1', '   1', 1);"
                  "INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
                  "VALUES ("
                + id + ", 1, 'GRANDE-" + std::to_string(c) + "', '   1', 1, " + amount + ", " + amount + ");";
        }
        return sql;
    };
    // the stored figures against the exact sums of the lines given so far
    const auto expectExact = [&](const std::vector<size_t> &given, const std::string &what) {
        SqliteTestFile db(m_path);
        for (size_t c = 0; c < cases.size(); ++c) {
            std::int64_t units = 0;
            for (size_t i = 0; i < given[c]; ++i)
                units -= unitsOfDecimal(cases[c].lines[i]); // a sale is stored negative
            const double nearest = nearestDouble(units);
            const std::string key = "IDARTICULO = 'GRANDE-" + std::to_string(c) + "'";
            SCOPED_TRACE(std::string(cases[c].name) + ", " + what);
            EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_CORVAX_DIA WHERE " + key), 1);
            for (const char *column : {"ValorVenta", "ValorCosto"})
                EXPECT_EQ(storedDouble(db, "SELECT " + std::string(column) + " FROM QM_CORVAX_DIA WHERE " + key),
                          nearest)
                    << column;
            EXPECT_EQ(storedDouble(db, "SELECT ValorVenta FROM QM_CORVAX_MES WHERE " + key), nearest);
            // the month's units, kept when its double does not read back as them
            EXPECT_EQ(db.text("SELECT ifnull(UValorVenta, 'ninguna') FROM QM_CORVAX_MES WHERE " + key),
                      sqlitegroups::GroupingSums::read(nearest).units == units ? "ninguna" : std::to_string(units));
        }
    };
    const std::string sameMonthCustomer =
        "(SELECT c.ID FROM MV_CPTE c JOIN MV_CPTE d ON d.CUENTA = c.CUENTA AND d.ID > c.ID "
        " AND substr(d.FECHA, 1, 7) = substr(c.FECHA, 1, 7) WHERE c.ANULADO = 0 AND d.ANULADO = 0 "
        " AND c.TC = 'FC' AND d.TC = 'FC' AND c.FECHA LIKE '2024-%' ORDER BY c.ID LIMIT 1)";
    for (const bool declined : {false, true}) {
        SCOPED_TRACE(declined ? "built by the statements" : "built by the full build");
        ASSERT_TRUE(m_entorno.reponerBase());
        nextId = 990000;
        std::vector<size_t> half(cases.size()), all(cases.size());
        {
            SqliteTestFile db(m_path);
            std::string sql = declined
                ? "UPDATE MV_CPTE SET CUENTA = lower(CUENTA) WHERE ID = " + sameMonthCustomer + ";"
                : std::string();
            for (size_t c = 0; c < cases.size(); ++c) {
                half[c] = (cases[c].lines.size() + 1) / 2;
                all[c] = cases[c].lines.size();
                sql += documents(c, 0, half[c]);
            }
            ASSERT_TRUE(db.exec(sql + "DELETE FROM QM_ESTADISTICAS_ESTADO;")) << db.lastError();
        }
        if (declined) { // the full build leaves this month to the statements
            SqliteTestFile db(m_path);
            statsbuild::registerFunction(db.handle(), statsbuild::asciiNocaseKey);
            ASSERT_EQ(db.text("SELECT rp_estadisticas_completas('V')"), "0");
        }
        rebuild(kDaily);
        expectExact(half, "built");
        {
            // new documents added to the day's rows by the step
            SqliteTestFile db(m_path);
            std::string sql;
            for (size_t c = 0; c < cases.size(); ++c)
                sql += documents(c, half[c], all[c]);
            ASSERT_TRUE(db.exec(sql)) << db.lastError();
            ASSERT_EQ(db.integer("SELECT COUNT(*) FROM QM_ESTADISTICAS_PENDIENTES"), 0);
        }
        rebuild(kDaily);
        expectExact(all, "documents added by the step");
        const auto stepRows = exactRows(m_path);
        {
            // a line changed: its day grouped again by the step
            SqliteTestFile db(m_path);
            ASSERT_TRUE(db.exec("UPDATE MV_CPTE_ITEMS SET COSTO = COSTO WHERE IdCpte = 990001;")) << db.lastError();
            ASSERT_EQ(db.integer("SELECT COUNT(*) FROM QM_ESTADISTICAS_PENDIENTES"), 1);
        }
        rebuild(kDaily);
        expectExact(all, "the day grouped again by the step");
        // a full build gives the same rows
        {
            SqliteTestFile db(m_path);
            ASSERT_TRUE(db.exec("DELETE FROM QM_ESTADISTICAS_ESTADO;")) << db.lastError();
        }
        rebuild(kDaily);
        expectExact(all, "built again");
        EXPECT_EQ(exactRows(m_path), stepRows);
    }
}
