// The statistics procedures rebuild VT_Corvax and VT_Corvax_grupos from the
// sales movements; checked against GROUP BY queries of the plain sqlite3
// library over the documents.
#include "FixtureDb.h"
#include "ProcedureCall.h"
#include "SqliteTestFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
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
const std::string kLines =
    "(SELECT c.FECHA AS FECHA, c.CUENTA AS CUENTA, i.IDARTICULO AS IDARTICULO, "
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
        ASSERT_TRUE(testsupport::installFixtureDatabase(m_folder.path())) << "fixture database missing";
        m_path = m_folder.file(QStringLiteral("db/CORVIX_DEMO.sqlite"));
        // Start from empty statistics, so the rows come from the procedures.
        SqliteTestFile db(m_path);
        ASSERT_TRUE(db.exec("DELETE FROM QM_CORVAX_DIA; DELETE FROM QM_CORVAX_MES;")) << db.lastError();
    }
    void rebuild(const char *procedure)
    {
        std::string error;
        ASSERT_TRUE(execProcedure(m_folder.path(), procedure, {"V"}, &error)) << procedure << ": " << error;
    }
    void rebuildBoth()
    {
        rebuild(kDaily);
        rebuild(kMonthly);
    }

    testsupport::TempProgramFolder m_folder{false};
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
    // The article's currency and its exchange rate.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM VT_Corvax v JOIN MA_ARTICULOS a ON a.IdArticulo = v.IDARTICULO "
                         "JOIN TA_MONEDAS m ON m.IdMoneda = a.IdMoneda "
                         "WHERE v.ArtMoneda <> a.IdMoneda OR v.ArtCotizacion <> m.COTIZACION"),
              0);
    EXPECT_GT(db.integer("SELECT COUNT(*) FROM VT_Corvax WHERE ArtCotizacion > 1"), 0);
    // A document in dollars is valued at its exchange rate.
    const auto row = db.rows("SELECT c.FECHA, c.CUENTA, i.IDARTICULO, i.CANTIDAD * i.PRECIO * c.COTIZACION "
                             "FROM MV_CPTE c JOIN MV_CPTE_ITEMS i ON i.IdCpte = c.ID "
                             "WHERE c.TC = 'FC' AND c.ANULADO = 0 AND c.COTIZACION > 1 AND NOT EXISTS ("
                             " SELECT 1 FROM MV_CPTE c2 JOIN MV_CPTE_ITEMS i2 ON i2.IdCpte = c2.ID "
                             " WHERE c2.FECHA = c.FECHA AND c2.CUENTA = c.CUENTA AND i2.IDARTICULO = i.IDARTICULO "
                             " AND i2.ID <> i.ID) LIMIT 1");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_NEAR(db.number("SELECT SUM(ValorVenta) FROM VT_Corvax WHERE FECHA = '" + row[0][0] + "' AND CUENTA = '" +
                          row[0][1] + "' AND IDARTICULO = '" + row[0][2] + "'"),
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
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM VT_Corvax WHERE TIPOREG <> '" + c.expectedKind + "' AND (" + c.where +
                             ")"),
                  0)
            << c.name;
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM VT_Corvax_grupos WHERE TIPOREG <> '" + c.expectedKind + "' AND (" +
                             c.where + ")"),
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
    for (const ConditionCase &c : programCases) {
        for (const char *view : {"VT_Corvax", "VT_Corvax_grupos"}) {
            std::vector<std::vector<std::string>> rows;
            std::string error;
            ASSERT_TRUE(runThroughProgram(m_folder.path(),
                                          QString::fromStdString("SELECT SUM(CASE WHEN TIPOREG = '" + c.expectedKind +
                                                                 "' THEN 1 ELSE 0 END), COUNT(*) FROM " + view +
                                                                 " WHERE " + c.where),
                                          &error, &rows))
                << c.name << ": " << error;
            ASSERT_EQ(rows.size(), 1u) << c.name;
            EXPECT_EQ(rows[0][0], rows[0][1]) << c.name << " " << view;
            EXPECT_NE(rows[0][1], "0") << c.name << " " << view;
        }
    }
    // A March range selects exactly the March days.
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM VT_Corvax WHERE date(FECHA) >= '2024-03-01' AND date(FECHA) <= '2024-03-31'"),
              db.integer("SELECT COUNT(*) FROM QM_CORVAX_DIA WHERE FECHA BETWEEN '2024-03-01' AND '2024-03-31'"));
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM VT_Corvax WHERE FECHA = '3/2024'"),
              db.integer("SELECT COUNT(*) FROM QM_CORVAX_MES WHERE FECHA = '3/2024'"));
}

TEST_F(StatisticsTest, GroupedViewFollowsTheDepositGroupKeysWhenQueried)
{
    rebuildBoth();
    SqliteTestFile db(m_path);
    const std::string byDeposits = "SELECT TOTAL(ValorVenta) FROM VT_Corvax WHERE TIPOREG = 'D' AND trim(IDDEPOSITO) IN ";
    const std::string group1 = "SELECT TOTAL(ValorVenta1) FROM VT_Corvax_grupos WHERE TIPOREG = 'D'";
    EXPECT_NEAR(db.number(group1), db.number(byDeposits + "('1', '2')"), 1e-3);
    EXPECT_NEAR(db.number("SELECT TOTAL(Consumo3) FROM VT_Corvax_grupos WHERE TIPOREG = 'M'"),
                db.number("SELECT TOTAL(Consumo) FROM VT_Corvax WHERE TIPOREG = 'M' AND trim(IDDEPOSITO) IN ('1', '3')"),
                1e-6);
    // The program's connection reads the same groups.
    std::vector<std::vector<std::string>> rows;
    std::string error;
    ASSERT_TRUE(runThroughProgram(m_folder.path(), QString::fromStdString(group1), &error, &rows)) << error;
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
    EXPECT_FALSE(execProcedure(m_folder.path(), kDaily, {"V"}, &error));
    EXPECT_NE(error.find("TA_MONEDAS"), std::string::npos) << error;
    SqliteTestFile db(m_path, true);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_CORVAX_DIA"), before);
}

TEST_F(StatisticsTest, UnknownKindIsRefusedAndChangesNothing)
{
    rebuildBoth();
    std::string error;
    EXPECT_FALSE(execProcedure(m_folder.path(), kMonthly, {"X"}, &error));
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
    ASSERT_TRUE(execProcedure(m_folder.path(), "sp1_getCfg", {"nombre                    "}, &error, &rows)) << error;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"CORVIX DEMO S.A.", ""}));
    rows.clear();
    ASSERT_TRUE(execProcedure(m_folder.path(), "sp1_getCfg", {"NO_EXISTE"}, &error, &rows)) << error;
    EXPECT_TRUE(rows.empty());
}

} // namespace
