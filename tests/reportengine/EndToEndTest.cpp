// Requests built by the ranking formulas code, run by the engine on the demo
// database, read back from the PDF and compared with independent SQL.
#include "EngineTestSupport.h"
#include "DB_Dll.h"
#include "EntornoDemo.h"
#include "FixtureDb.h"
#include "MsgBox.h"
#include "PrintObject.h"
#include "RankingFormulas.h"
#include "QueryRows.h"
#include "RankingRequest.h"
#include "ReportEngine.h"
#include "ReportPreview.h"
#include "SqliteTestConnection.h"
#include "TestSupport.h"

#include <QSqlRecord>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QDir>
#include <QSqlError>
#include <gtest/gtest.h>

using namespace reportengine;
using namespace enginetest;

namespace {

// The logon text the control passes to the data layer. The provider double records it, and one
// test compares the recorded text with this exact value.
const QString kLogon = QStringLiteral("DSN=CORVIX_DEMO; UID=ADMIN; PWD=admin");

// Each test runs a ranking request through ReportEngineControl into a file on the demo database.
// It then checks the extracted text against sums that are queried separately on the "check"
// connection.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Report connections come from the data layer, as in the program:
        // the environment opens the main connection.
        ASSERT_TRUE(entorno.preparado());
        // The SQLite file of the demo database. useProviderDouble opens it for the recording
        // double.
        dbFile = entorno.carpeta() + QStringLiteral("/db/CORVIX_DEMO.sqlite");
        // Opens the connection named "check" that rows() and the tests' own UPDATE and INSERT
        // statements use. The assertion stops the test if it cannot open.
        ASSERT_TRUE(testsupport::fixtureConnection(QStringLiteral("check"), entorno.carpeta(),
                                                   testsupport::EntornoDemo::nombreBase())
                        .isOpen());
    }
    void TearDown() override
    {
        // Drops the double first, then removes the "check" connection, so the next test can
        // register that name again.
        provider.reset();
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }

    // Report connections from a stand-in that records the logon texts and
    // can refuse them.
    void useProviderDouble() { provider = std::make_unique<SqliteProvider>(dbFile); }

    // Every test starts from the period 01/01/2024 to 15/03/2024, which the independent queries
    // write as '2024-01-01' to '2024-03-15'. The title is set so it can be found in the output.
    static ranking::RankingState state(int tab, int option)
    {
        ranking::RankingState s =
            enginetest::rankingState(tab, option, QStringLiteral("01/01/2024"), QStringLiteral("15/03/2024"));
        s.setCampo(QStringLiteral("Titulo"), QStringLiteral("Informe de prueba"));
        return s;
    }

    // Loads the request onto the control as the window does and runs it.
    bool run(const ranking::ResultadoReporte &r, const QString &file, int type, ReportEngineControl *c = nullptr)
    {
        // Uses a local control when the caller passes none, so it is destroyed when run returns.
        ReportEngineControl local;
        ReportEngineControl &ctl = c ? *c : local;
        // The state must produce a report, not a warning. Otherwise the warning text is printed.
        EXPECT_EQ(r.fin, ranking::Fin::Reporte) << r.aviso.texto.toStdString();
        loadRankingRequest(ctl, r, entorno.carpeta(), kLogon);
        // Destination 2 together with PrintFileName and PrintFileType writes the report to the
        // named file.
        ctl.setDestination(2);
        ctl.setPropertyByName(QStringLiteral("PrintFileName"), file);
        ctl.setPropertyByName(QStringLiteral("PrintFileType"), type);
        const bool ok = ctl.run();
        // Keeps the control's error text after the control is gone, so callers can print it.
        lastError = ctl.lastErrorText();
        return ok;
    }

    // Builds the request from the state, writes it as a PDF (file type 31) and returns the PDF's
    // text. When asked, it also returns the definition file the request chose.
    QString runToText(const ranking::RankingState &s, QString *reportFile = nullptr)
    {
        const ranking::ResultadoReporte r = ranking::ArmarReporte(s);
        if (reportFile)
            *reportFile = r.archivoReporte;
        const QString pdf = entorno.archivo(QStringLiteral("r.pdf"));
        EXPECT_TRUE(run(r, pdf, 31)) << lastError.toStdString();
        return pdfText(pdf);
    }

    // Rows of an independent query: label, then numbers.
    QVector<QVariantList> rows(const QString &sql) { return queryRows(QStringLiteral("check"), sql); }

    // Formats with the default locale and two decimals. For example, 12.5 becomes "12.50" with
    // that locale's separators, so the expected values match the number format in the PDF text.
    static QString money(double v) { return QLocale().toString(v, 'f', 2); }

    // The line of the text holding `label` followed by the numbers, in order.
    static bool hasLine(const QString &text, const QString &label, const QVector<double> &values)
    {
        // Builds "label.*\s+v1\s+v2…" with every part escaped. For example, label "C00001" with
        // values {3, 10.5} gives "C00001.*\s+3\.00\s+10\.50". "." does not match a newline here,
        // so the label and all the numbers must be on the same line.
        QString pattern = QRegularExpression::escape(label) + QStringLiteral(".*");
        for (double v : values)
            pattern += QStringLiteral("\\s+") + QRegularExpression::escape(money(v));
        return text.contains(QRegularExpression(pattern));
    }

    // The demo program folder and database shared by every test of the fixture.
    testsupport::EntornoDemo entorno;
    QString dbFile;
    // Stays null unless useProviderDouble is called, so tests that never dereference it get the
    // ordinary connections.
    std::unique_ptr<SqliteProvider> provider;
    QString lastError;
};

TEST_F(EndToEnd, CustomerSummaryShowsTitleParametersAndTotalsOfTheDatabase)
{
    // The double must exist before the run so it can record the logon.
    useProviderDouble(); // records the logon text
    QString file;
    const QString text = runToText(state(0, 2), &file);
    EXPECT_EQ(file, QStringLiteral("RPTS_CORVAXIS/CorvaxG.RPT"));
    EXPECT_TRUE(text.contains(QStringLiteral("Distribuidora Demo")));
    EXPECT_TRUE(text.contains(QStringLiteral("Informe de prueba")));
    EXPECT_TRUE(text.contains(QStringLiteral("Parámetros: Fecha desde 01/01/2024")));
    EXPECT_TRUE(text.contains(QStringLiteral("Por Cliente")));
    // Exactly one connection was requested, carrying the logon text unchanged.
    EXPECT_EQ(provider->logons, QStringList{kLogon});
    // The demo stores sales as negative consumption, hence the sums of minus values. Only the
    // first three accounts in the main currency ('1') are checked.
    const auto expected = rows(
        QStringLiteral("SELECT CUENTA, SUM(-Consumo), SUM(-ValorCosto), SUM(-ValorVenta) FROM VT_Corvax "
                       "WHERE TIPOREG = 'D' AND FECHA BETWEEN '2024-01-01' AND '2024-03-15' AND trim(ArtMoneda) = '1' "
                       "GROUP BY CUENTA ORDER BY CUENTA LIMIT 3"));
    ASSERT_EQ(expected.size(), 3);
    for (const QVariantList &r : expected) {
        const double cant = r[1].toDouble(), costo = r[2].toDouble(), venta = r[3].toDouble();
        // The fourth number on each line is the margin, sales minus cost. For example, sales
        // 100.00 with cost 60.00 must be followed by 40.00.
        EXPECT_TRUE(hasLine(text, r[0].toString(), {cant, costo, venta, venta - costo}))
            << r[0].toString().toStdString() << "\n"
            << text.left(3000).toStdString();
    }
    // The grand total is computed without the currency filter that the per-account query uses.
    const auto total = rows(QStringLiteral("SELECT SUM(-Consumo), SUM(-ValorCosto), SUM(-ValorVenta) FROM VT_Corvax "
                                           "WHERE TIPOREG = 'D' AND FECHA BETWEEN '2024-01-01' AND '2024-03-15'"));
    EXPECT_TRUE(hasLine(text, QStringLiteral("Total General"),
                        {total[0][0].toDouble(), total[0][1].toDouble(), total[0][2].toDouble()}));
}

TEST_F(EndToEnd, DailySummaryShowsDatesUnderEachGroup)
{
    ranking::RankingState s = state(0, 1);
    // The daily flag makes the request choose the daily definition, which the next assertion
    // confirms.
    s.chkRMensual = 1;
    QString file;
    const QString text = runToText(s, &file);
    EXPECT_EQ(file, QStringLiteral("RPTS_CORVAXIS/CorvaxGRD.RPT"));
    EXPECT_TRUE(text.contains(QStringLiteral("Resumen Diario")));
    EXPECT_TRUE(text.contains(QStringLiteral("Fecha")));
    // Takes the quantity of 2 January 2024 for the smallest item group sold that day. That date
    // must print directly followed by this quantity.
    const auto day = rows(QStringLiteral(
        "SELECT SUM(-Consumo) FROM VT_Corvax WHERE TIPOREG = 'D' AND FECHA = '2024-01-02' AND trim(ArtMoneda) = '1' "
        "AND IdRubro = (SELECT MIN(IdRubro) FROM VT_Corvax WHERE TIPOREG = 'D' AND FECHA = '2024-01-02')"));
    EXPECT_TRUE(text.contains(
        QRegularExpression(QStringLiteral("02/01/2024\\s+") + QRegularExpression::escape(money(day[0][0].toDouble())))))
        << text.left(3000).toStdString();
}

// Quantities in the unit typed in "UnidadEquiv": the equivalence row that
// the selection keeps for each article gives the factor (1 article unit =
// FACTOR units when the article's unit is IDUNIDAD, the inverse when it is
// IDUNIDAD_EQUIV); articles with no equivalence to the unit are left out.
struct UnitRow {
    // One run of the daily summary with a typed unit. secondEquivalence adds a second equivalence
    // row between the same two units before the run.
    const char *name;
    const char *unit;       // typed in the box
    bool secondEquivalence; // adds the inverse row "   1" -> "   4" (1/12)
};

class UnitConversion : public EndToEnd, public ::testing::WithParamInterface<UnitRow> {};

// The printed total must equal the database total after each article's quantity is converted into
// the typed unit.
TEST_P(UnitConversion, DailySummaryQuantitiesEqualTheDatabaseInTheTypedUnit)
{
    const UnitRow &row = GetParam();
    const QString unit = QString::fromLatin1(row.unit);
    if (row.secondEquivalence) {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("check")));
        // Adds the inverse row, so the pair of units now has two equivalence rows, and the result
        // must not change.
        ASSERT_TRUE(q.exec(QStringLiteral(
            "INSERT INTO S_TA_EQUIV (IDUNIDAD, IDUNIDAD_EQUIV, FACTOR) VALUES ('   1', '   4', 1.0 / 12)")));
    }
    ranking::RankingState s = state(0, 1);
    s.chkRMensual = 1;
    s.FrmCantidadVisible = true;
    s.CHKMuestraCantidades = 1;
    // The unit goes into the box with a leading blank. The heading check on the next line expects
    // it printed without the blank.
    s.setCampo(QStringLiteral("UnidadEquiv"), QStringLiteral(" ") + unit);
    const QString text = runToText(s);
    EXPECT_TRUE(text.contains(QStringLiteral("Cantidad (") + unit + QLatin1Char(')'))) << text.left(2000).toStdString();

    const QString period = QStringLiteral(" c.TIPOREG = 'D' AND c.FECHA BETWEEN '2024-01-01' AND '2024-03-15' ");
    // By the article's unit: the demo holds one box ("   4") = 12 units ("   1").
    const QString byUnit =
        QStringLiteral("SELECT SUM(-c.Consumo * CASE trim(a.IDUNIDAD) WHEN '%1' THEN 1.0 WHEN '%2' THEN %3 END) "
                       "FROM VT_Corvax c JOIN MA_ARTICULOS a ON a.IdArticulo = c.IDARTICULO "
                       "WHERE %4 AND trim(a.IDUNIDAD) IN ('1', '4')")
            .arg(unit, unit == QLatin1String("1") ? QStringLiteral("4") : QStringLiteral("1"),
                 unit == QLatin1String("1") ? QStringLiteral("12.0") : QStringLiteral("1.0 / 12"), period);
    const auto expected = rows(byUnit);
    ASSERT_EQ(expected.size(), 1);
    const double total = expected[0][0].toDouble();
    // A zero total would let the comparison pass without testing any conversion.
    ASSERT_GT(total, 0);
    EXPECT_TRUE(hasLine(text, QStringLiteral("Total General"), {total})) << money(total).toStdString() << "\n"
                                                                         << text.right(1500).toStdString();
    // The join is compared only when no row was added, because the inverse row gives articles a
    // second matching equivalence row.
    if (!row.secondEquivalence) {
        // Through the equivalence table itself (one row per article here).
        const auto joined =
            rows(QStringLiteral("SELECT SUM(-c.Consumo * CASE WHEN trim(e.IDUNIDAD_EQUIV) = '%1' THEN e.FACTOR ELSE "
                                "1.0 / e.FACTOR END) "
                                "FROM VT_Corvax c JOIN MA_ARTICULOS a ON a.IdArticulo = c.IDARTICULO "
                                "JOIN S_TA_EQUIV e ON (trim(e.IDUNIDAD) = '%1' AND e.IDUNIDAD_EQUIV = a.IDUNIDAD) "
                                "OR (trim(e.IDUNIDAD_EQUIV) = '%1' AND e.IDUNIDAD = a.IDUNIDAD) WHERE %2")
                     .arg(unit, period));
        // The two SQL routes use different arithmetic, so a small tolerance is allowed.
        EXPECT_NEAR(joined[0][0].toDouble(), total, 1e-6);
    }
    // The articles in kilograms and litres have no equivalence to the unit.
    const auto unconverted = rows(QStringLiteral("SELECT SUM(-c.Consumo) FROM VT_Corvax c WHERE ") + period);
    // The unconverted total includes articles that cannot be converted, so it must not be the
    // total printed.
    EXPECT_FALSE(hasLine(text, QStringLiteral("Total General"), {unconverted[0][0].toDouble()}));
}

// Both directions are run, each with one equivalence row and with two.
const UnitRow kUnits[] = {
    {"boxesToUnits", "1", false},
    {"unitsToBoxes", "4", false},
    {"unitsToBoxesWithTwoEquivalences", "4", true},
    {"boxesToUnitsWithTwoEquivalences", "1", true},
};

INSTANTIATE_TEST_SUITE_P(Table, UnitConversion, ::testing::ValuesIn(kUnits),
                         [](const auto &info) { return std::string(info.param.name); });

// With quantities shown but no unit typed, the total is the plain sum of every line and no
// "Cantidad (" heading is printed.
TEST_F(EndToEnd, QuantitiesWithoutUnitAreNotConverted)
{
    ranking::RankingState s = state(0, 1);
    s.chkRMensual = 1;
    s.FrmCantidadVisible = true;
    s.CHKMuestraCantidades = 1;
    const QString text = runToText(s);
    const auto total = rows(QStringLiteral(
        "SELECT SUM(-Consumo) FROM VT_Corvax WHERE TIPOREG = 'D' AND FECHA BETWEEN '2024-01-01' AND '2024-03-15'"));
    EXPECT_TRUE(hasLine(text, QStringLiteral("Total General"), {total[0][0].toDouble()}))
        << text.right(1500).toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Cantidad (")));
}

// Without a unit to convert to, the summaries count every article's sales,
// as the reports without a summary do: an article without a unit, or whose
// unit has no equivalence row of its own, included.
struct UnitlessRow {
    // A change to the demo data, made through the "check" connection, that leaves some articles
    // without a usable unit.
    const char *name;
    const char *change; // made to the database before the report
};

class UnitlessArticles : public EndToEnd, public ::testing::WithParamInterface<UnitlessRow> {};

TEST_P(UnitlessArticles, SummariesCountEveryArticle)
{
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("check")));
    // Changes the shared demo database before the run. The error text is printed if the statement
    // fails.
    ASSERT_TRUE(q.exec(QString::fromLatin1(GetParam().change))) << q.lastError().text().toStdString();
    const QString period = QStringLiteral("TIPOREG = 'D' AND FECHA BETWEEN '2024-01-01' AND '2024-03-15'");
    // Counts the lines in the period whose article has no unit or has unit '4'. A count of zero
    // would mean the change touched no sales and the test would prove nothing.
    const auto affected = rows(QStringLiteral("SELECT COUNT(*) FROM VT_Corvax c JOIN MA_ARTICULOS a ON a.IdArticulo = "
                                              "c.IDARTICULO WHERE (a.IDUNIDAD IS NULL OR trim(a.IDUNIDAD) = '4') AND ")
                               + period);
    ASSERT_GT(affected[0][0].toInt(), 0);
    // The total taken with no unit join, which every summary line must add up to.
    const auto total = rows(QStringLiteral("SELECT SUM(-Consumo) FROM VT_Corvax WHERE ") + period);
    // Quantities shown, no unit typed: the total quantity of every line.
    ranking::RankingState s = state(0, 1);
    s.chkRMensual = 1;
    s.FrmCantidadVisible = true;
    s.CHKMuestraCantidades = 1;
    const QString text = runToText(s);
    EXPECT_TRUE(hasLine(text, QStringLiteral("Total General"), {total[0][0].toDouble()}))
        << text.right(1500).toStdString();
}

// The first change clears the unit of the lowest-numbered article sold in the period. The second
// deletes unit '4''s equivalence row to itself.
const UnitlessRow kUnitless[] = {
    {"articleWithoutUnit",
     "UPDATE MA_ARTICULOS SET IDUNIDAD = NULL WHERE IdArticulo = (SELECT MIN(IDARTICULO) FROM VT_Corvax WHERE TIPOREG "
     "= 'D' AND FECHA BETWEEN '2024-01-01' AND '2024-03-15')"},
    {"unitWithoutItsOwnEquivalence", "DELETE FROM S_TA_EQUIV WHERE trim(IDUNIDAD) = '4' AND IDUNIDAD = IDUNIDAD_EQUIV"},
};

INSTANTIATE_TEST_SUITE_P(Table, UnitlessArticles, ::testing::ValuesIn(kUnitless),
                         [](const auto &info) { return std::string(info.param.name); });

// Monthly summary by business unit with quantities: the heading (RUBRO) and
// supplier (PROVEEDOR) formulas print as a header band above their groups,
// the unit named, with no "Total" line of their own.
struct HeaderRow {
    // One header band to find in the output. header and inner are SQL expressions that rebuild the
    // band's text and the grouping's label for the independent query.
    const char *name;
    int option;
    const char *header; // SQL text of the header band for one article row
    const char *inner;  // SQL text of the grouping's label
};

class HeaderBands : public EndToEnd, public ::testing::WithParamInterface<HeaderRow> {};

TEST_P(HeaderBands, MonthlySummaryShowsTheHeaderBandAboveItsGroups)
{
    const HeaderRow &row = GetParam();
    ranking::RankingState s = state(0, row.option);
    // The monthly detail, quantities and business unit together print the band. The period is then
    // extended to the end of March.
    s.chkDetalleMensual = 1;
    s.FrmCantidadVisible = true;
    s.CHKMuestraCantidades = 1;
    s.ChkUnidadNegocio = 1;
    s.setCampo(QStringLiteral("FECHA_HASTA"), QStringLiteral("31/03/2024"));
    // simplified() reduces every run of whitespace to one blank, so the rebuilt labels can be
    // found regardless of the PDF's spacing.
    const QString text = runToText(s).simplified();

    // Monthly rows ('M') of January to March 2024, stored as "month/year" texts, for business unit
    // '1'.
    const QString from = QStringLiteral(
        " FROM VT_Corvax c JOIN MA_ARTICULOS a ON a.IdArticulo = c.IDARTICULO "
        "LEFT JOIN TA_RUBROS r ON r.IDRubro = a.IDRUBRO LEFT JOIN VT_PROVEEDORES p ON p.Codigo = a.CUENTAPROVEEDOR "
        "LEFT JOIN MA_CUENTAS m ON m.Codigo = a.CUENTAPROVEEDOR "
        "WHERE c.TIPOREG = 'M' AND c.FECHA IN ('1/2024', '2/2024', '3/2024') AND trim(c.UNEGOCIO) = '1' ");
    // Groups by band and label, then keeps the group whose band sorts first, with its quantity.
    const auto first =
        rows(QStringLiteral("SELECT %1, %2, SUM(-c.Consumo)").arg(QLatin1String(row.header), QLatin1String(row.inner))
             + from + QStringLiteral(" GROUP BY 1, 2 ORDER BY 1 LIMIT 1"));
    ASSERT_EQ(first.size(), 1);
    const QString header = first[0][0].toString().simplified();
    const QString subtotal = QStringLiteral("Total ") + first[0][1].toString().simplified();
    // Everything after this position is searched, so the group total must come below its band.
    const int at = text.indexOf(header);
    ASSERT_GE(at, 0) << header.toStdString() << "\n" << text.left(3000).toStdString();
    // Below the band: the grouping with its own total, equal to the database.
    const QRegularExpression total(QRegularExpression::escape(subtotal) + QStringLiteral(" ")
                                   + QRegularExpression::escape(money(first[0][2].toDouble())));
    const auto m = total.match(text, at);
    EXPECT_TRUE(m.hasMatch()) << subtotal.toStdString() << " " << money(first[0][2].toDouble()).toStdString();
    // The band itself has no total line, and neither does the business unit.
    EXPECT_FALSE(text.contains(QStringLiteral("Total ") + header));
    EXPECT_FALSE(text.contains(QStringLiteral("Total (")));
}

// The business unit with its name, as the band reads it.
#define UNIT_NAMED                                                                                                     \
    "'(' || c.UNEGOCIO || ' ' || (SELECT u.DESCRIPCION FROM TA_UNIDADNEGOCIO u WHERE u.CODIGO = c.UNEGOCIO)"

// The band is the unit's code and name in parentheses, then the heading or supplier. For example,
// unit 1 named X with heading 5 named Y gives "(1 X) -5 - Y". A product without a supplier shows
// "Sin Proveedor Asociado".
const HeaderRow kHeaders[] = {
    {"heading", 1, UNIT_NAMED " || ') -' || a.IDRUBRO || ' - ' || r.DESCRIPCION", "a.IDRUBRO || '-' || r.DESCRIPCION"},
    {"supplier", 3,
     UNIT_NAMED " || ') -' || CASE WHEN a.CUENTAPROVEEDOR IS NULL THEN 'Sin Proveedor Asociado' "
                "ELSE a.CUENTAPROVEEDOR || '   ' || p.RAZON_SOCIAL END",
     "a.CUENTAPROVEEDOR || '  ' || m.Descripcion"},
};

INSTANTIATE_TEST_SUITE_P(Table, HeaderBands, ::testing::ValuesIn(kHeaders),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EndToEnd, MonthlySummaryShowsMonthsFromTheMonthlyStatistics)
{
    ranking::RankingState s = state(0, 2);
    s.chkDetalleMensual = 1;
    s.setCampo(QStringLiteral("FECHA_HASTA"), QStringLiteral("31/03/2024"));
    QString file;
    const QString text = runToText(s, &file);
    // The monthly detail chooses the monthly summary definition.
    EXPECT_EQ(file, QStringLiteral("RPTS_CORVAXIS/CorvaxGMesRM.RPT"));
    EXPECT_TRUE(text.contains(QStringLiteral("Resumen Mensual")));
    // Monthly rows are summed by their "month/year" FECHA, not by date range.
    const auto total = rows(QStringLiteral(
        "SELECT SUM(-Consumo) FROM VT_Corvax WHERE TIPOREG = 'M' AND FECHA IN ('1/2024', '2/2024', '3/2024')"));
    EXPECT_TRUE(hasLine(text, QStringLiteral("Total General"), {total[0][0].toDouble()}))
        << text.right(2000).toStdString();
    // Months are printed as words, not in ISO form.
    EXPECT_TRUE(text.contains(QStringLiteral("Marzo 2024"))); // months in words
    EXPECT_FALSE(text.contains(QStringLiteral("2024-03")));
}

TEST_F(EndToEnd, WholeMonthsUseMonthlyStatistics)
{
    // A period ending on 31/03 covers whole months, so the plain summary reads the monthly
    // definition.
    ranking::RankingState s = state(0, 0);
    s.setCampo(QStringLiteral("FECHA_HASTA"), QStringLiteral("31/03/2024"));
    QString file;
    const QString text = runToText(s, &file);
    EXPECT_EQ(file, QStringLiteral("RPTS_CORVAXIS/CorvaxGMes.RPT"));
    const auto total = rows(
        QStringLiteral("SELECT SUM(-Consumo), SUM(-ValorCosto), SUM(-ValorVenta) FROM VT_Corvax WHERE TIPOREG = 'M' "
                       "AND FECHA IN ('1/2024', '2/2024', '3/2024')"));
    EXPECT_TRUE(hasLine(text, QStringLiteral("Total General"),
                        {total[0][0].toDouble(), total[0][1].toDouble(), total[0][2].toDouble()}));
}

TEST_F(EndToEnd, DetailListsArticlesUnderEachGroup)
{
    ranking::RankingState s = state(0, 6);
    // Turning off the summarised view lists the articles under each group.
    s.chkResumido = 0;
    const QString text = runToText(s);
    EXPECT_TRUE(text.contains(QStringLiteral("Artículo")));
    const auto article =
        rows(QStringLiteral("SELECT trim(IDARTICULO) || '-' || trim(DescripcionArt) FROM VT_Corvax WHERE TIPOREG = 'D' "
                            "AND FECHA BETWEEN '2024-01-01' AND '2024-03-15' ORDER BY IDARTICULO LIMIT 1"));
    // Only the first 20 characters of the first article's "code-description" label must appear.
    EXPECT_TRUE(text.contains(article[0][0].toString().left(20)));
}

TEST_F(EndToEnd, RankingTopRowsEqualTheDatabaseRanking)
{
    ranking::RankingState s = state(2, 8);
    // Keep the first 5, ranked by sales. The third flag of optTipoRanking selects that column.
    s.setCampo(QStringLiteral("TOP"), QStringLiteral("5"));
    s.optTipoRanking = {false, false, true, false, false}; // Ventas
    QString file;
    const QString text = runToText(s, &file);
    EXPECT_EQ(file, QStringLiteral("RPTS_CORVAXIS/CorvaxRealVentas.RPT"));
    EXPECT_TRUE(text.contains(QStringLiteral("Los primeros 5")));
    // Six rows are fetched so the sixth, the first one left out, can be checked as absent.
    const auto top =
        rows(QStringLiteral("SELECT trim(IDARTICULO), SUM(-Consumo), SUM(-ValorCosto), SUM(-ValorVenta) FROM VT_Corvax "
                            "WHERE TIPOREG = 'D' AND FECHA BETWEEN '2024-01-01' AND '2024-03-15' "
                            "GROUP BY IDARTICULO ORDER BY SUM(-ValorVenta) DESC LIMIT 6"));
    ASSERT_EQ(top.size(), 6);
    int previous = -1;
    for (int i = 0; i < 5; ++i) {
        const QString label = top[i][0].toString() + QLatin1Char('-');
        // A label must start a line, optionally after blanks. Otherwise a code that is a prefix of
        // another could match inside it.
        const int at = text.indexOf(QRegularExpression(QStringLiteral("\\n\\s*") + QRegularExpression::escape(label)));
        // Each article must come after the previous one, following the database's ranking order.
        EXPECT_GT(at, previous) << label.toStdString(); // in ranking order
        previous = at;
        EXPECT_TRUE(hasLine(text, label, {top[i][1].toDouble(), top[i][2].toDouble(), top[i][3].toDouble()}));
    }
    // The sixth article must not appear as a line of its own.
    EXPECT_FALSE(text.contains(QRegularExpression(
        QStringLiteral("\\n\\s*") + QRegularExpression::escape(top[5][0].toString() + QLatin1Char('-')))));
    // The grand total is the sum of the five shown rows only, not of every article.
    double c = 0, k = 0, v = 0;
    for (int i = 0; i < 5; ++i) {
        c += top[i][1].toDouble();
        k += top[i][2].toDouble();
        v += top[i][3].toDouble();
    }
    EXPECT_TRUE(hasLine(text, QStringLiteral("Total General"), {c, k, v}));
}

TEST_F(EndToEnd, ProfitabilityShowsTheFourDepositGroups)
{
    // Tab 1, option 4 selects the analysis over the four deposit groups.
    ranking::RankingState s = state(1, 4);
    QString file;
    const QString text = runToText(s, &file);
    EXPECT_EQ(file, QStringLiteral("RPTS_CORVAXIS/CorvaxAnalisisRentabilidad.RPT"));
    for (const char *title :
         {"Venta G1", "Venta G2", "Venta G3", "Venta G4", "% Util. G4", "Grupos de depósitos 1 a 4"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(title))) << title;
    // The second expected number is the margin percent of group 1. For example, sales 200 with
    // cost 150 give 100 × 50 / 200 = 25.00.
    const auto total = rows(QStringLiteral(
        "SELECT SUM(-ValorVenta1), 100.0 * (SUM(-ValorVenta1) - SUM(-ValorCosto1)) / SUM(-ValorVenta1), "
        "SUM(-ValorVenta2) FROM VT_Corvax_grupos WHERE TIPOREG = 'D' AND FECHA BETWEEN '2024-01-01' AND '2024-03-15'"));
    EXPECT_TRUE(hasLine(text, QStringLiteral("Total General"),
                        {total[0][0].toDouble(), total[0][1].toDouble(), total[0][2].toDouble()}))
        << text.right(1500).toStdString();
}

TEST_F(EndToEnd, ComparisonWithPreviousMonthAndYear)
{
    ranking::RankingState s = state(0, 1);
    // The comparison sets March 2025 against the month before and the same month a year earlier.
    s.ChkComparativo = 1;
    s.setCampo(QStringLiteral("FECHA_DESDE"), QStringLiteral("01/03/2025"));
    s.setCampo(QStringLiteral("FECHA_HASTA"), QStringLiteral("31/03/2025"));
    QString file;
    const QString text = runToText(s, &file);
    EXPECT_EQ(file, QStringLiteral("RPTS_CORVAXIS/CorvaxComparativo.RPT"));
    EXPECT_TRUE(text.contains(QStringLiteral("Período: 01/03/2025 al 31/03/2025")));
    // column titles may wrap at their blanks: every word is printed
    for (const char *title : {"Cant. Período", "Cant. Mes Ant.", "Cant. Año Ant."})
        for (const QString &word : QString::fromUtf8(title).split(QLatin1Char(' ')))
            EXPECT_TRUE(text.left(1500).contains(word)) << title << "\n" << text.left(1500).toStdString();
    // SQLite's TOTAL gives 0.0 rather than NULL when no row matches. February 2025 ends on the
    // 28th because 2025 is not a leap year.
    const auto total =
        rows(QStringLiteral("SELECT TOTAL(CASE WHEN FECHA BETWEEN '2025-03-01' AND '2025-03-31' THEN -Consumo END), "
                            "TOTAL(CASE WHEN FECHA BETWEEN '2025-02-01' AND '2025-02-28' THEN -Consumo END), "
                            "TOTAL(CASE WHEN FECHA BETWEEN '2024-03-01' AND '2024-03-31' THEN -Consumo END) "
                            "FROM VT_Corvax WHERE TIPOREG = 'D'"));
    EXPECT_TRUE(hasLine(text, QStringLiteral("Total General"),
                        {total[0][0].toDouble(), total[0][1].toDouble(), total[0][2].toDouble()}))
        << text.right(1500).toStdString();
}

// Asks for the pie, bar and line charts. Each title must be printed, and each of the last three
// pages must carry more than 200 coloured pixels.
TEST_F(EndToEnd, EachChartGetsAPageWithColour)
{
    ranking::RankingState s = state(0, 2);
    s.chkGTorta = 1;
    s.chkGBarras = 1;
    s.chkGLineas = 1;
    const ranking::ResultadoReporte r = ranking::ArmarReporte(s);
    const QString pdf = entorno.archivo(QStringLiteral("g.pdf"));
    ASSERT_TRUE(run(r, pdf, 31)) << lastError.toStdString();
    const QString text = pdfText(pdf);
    for (const char *title : {"Gráfico de Torta", "Gráfico de Barras", "Gráfico de Líneas"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(title))) << title << "\n" << text.right(1500).toStdString();
    const int pages = pdfPageCount(pdf);
    // Checks the page numbers from pdfPageCount minus 2 up to pdfPageCount, one page per chart.
    for (int page = pages - 2; page <= pages; ++page)
        EXPECT_GT(colouredPixels(pdfPageImage(pdf, page, entorno.carpeta())), 200) << page;
}

// One request is written directly as a PDF (type 31) and also as an export (type 7). The export is
// converted with exportReportToPdf, and both PDFs must give the same text.
TEST_F(EndToEnd, ExportFileConvertsToTheSamePdfText)
{
    const ranking::ResultadoReporte r = ranking::ArmarReporte(state(0, 1));
    const QString direct = entorno.archivo(QStringLiteral("d.pdf"));
    const QString exported = entorno.archivo(QStringLiteral("143005.RPT"));
    const QString converted = entorno.archivo(QStringLiteral("c.pdf"));
    ASSERT_TRUE(run(r, direct, 31)) << lastError.toStdString();
    ASSERT_TRUE(run(r, exported, 7)) << lastError.toStdString();
    QString error;
    ASSERT_TRUE(exportReportToPdf(exported, converted, &error)) << error.toStdString();
    // Removes "dd/mm/yyyy hh:mm" stamps before comparing, since the two runs can print different
    // times.
    static const QRegularExpression stamp(QStringLiteral("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d"));
    EXPECT_EQ(pdfText(converted).remove(stamp), pdfText(direct).remove(stamp));
}

TEST_F(EndToEnd, WindowDestinationShowsThePreview)
{
    const ranking::ResultadoReporte r = ranking::ArmarReporte(state(0, 1));
    int shown = 0;
    // Destination 0 opens a modal preview. The hook receives that dialog in place of showing it,
    // records its page count, and returns Accepted so run can finish.
    testsupport::Gancho modal(&platform::setModalHandler, [&](QDialog *dlg) {
        auto *preview = qobject_cast<ReportPreview *>(dlg);
        EXPECT_TRUE(preview);
        if (preview)
            shown = preview->pageCount();
        return int(QDialog::Accepted);
    });
    ReportEngineControl ctl;
    // Sets the control up directly from the request's file and selection, as a window would.
    ctl.setReportFileName(entorno.carpeta() + QLatin1Char('/') + r.archivoReporte);
    ctl.setProperty(platform::reportprop::Connect, kLogon);
    ctl.setSelectionFormula(r.seleccion);
    ctl.setDestination(0);
    EXPECT_TRUE(ctl.run()) << ctl.lastErrorText().toStdString();
    EXPECT_GT(shown, 0);
}

TEST_F(EndToEnd, QuotesInSelectionAreValuesNotSql)
{
    ReportEngineControl ctl;
    ctl.setReportFileName(entorno.archivo(QStringLiteral("RPTS_CORVAXIS/CorvaxG.RPT")));
    ctl.setProperty(platform::reportprop::Connect, kLogon);
    // The doubled quotes make the selection a single value, x' OR '1'='1, compared with CUENTA. No
    // account has it, so every total is zero.
    ctl.setSelectionFormula(QStringLiteral("{VT_Corvax.CUENTA} = 'x'' OR ''1''=''1'"));
    ctl.setDestination(2);
    ctl.setPropertyByName(QStringLiteral("PrintFileName"), entorno.archivo(QStringLiteral("q.pdf")));
    ctl.setPropertyByName(QStringLiteral("PrintFileType"), 31);
    ASSERT_TRUE(ctl.run()) << ctl.lastErrorText().toStdString();
    const QString text = pdfText(entorno.archivo(QStringLiteral("q.pdf")));
    EXPECT_TRUE(hasLine(text, QStringLiteral("Total General"), {0, 0, 0}));
}

// An export (type 7) or a PDF (type 31) to a disk that is full fails with the
// Spanish words of a full disk and leaves no file, never a short one.
TEST_F(EndToEnd, ExportToAFullDiskFailsAndLeavesNoFile)
{
    // A 64 KiB disk. The test is skipped with the reason when one cannot be made here.
    testsupport::DiscoPequeno disco(64 * 1024);
    if (!disco.ok())
        GTEST_SKIP() << disco.why().toStdString();
    // Fills the disk before either run.
    ASSERT_TRUE(disco.llenar());
    // Both output kinds must fail the same way.
    for (const int tipo : {7, 31}) {
        const QString archivo = disco.file(QStringLiteral("ranking.rpx"));
        ReportEngineControl ctl;
        ctl.setReportFileName(entorno.archivo(QStringLiteral("RPTS_CORVAXIS/CorvaxG.RPT")));
        ctl.setProperty(platform::reportprop::Connect, kLogon);
        ctl.setDestination(2);
        ctl.setPropertyByName(QStringLiteral("PrintFileName"), archivo);
        ctl.setPropertyByName(QStringLiteral("PrintFileType"), tipo);
        EXPECT_FALSE(ctl.run()) << tipo;
        // The full disk is reported as an output error, with a text naming the file.
        EXPECT_EQ(ctl.lastErrorNumber(), platform::reporterror::OutputError) << tipo;
        EXPECT_EQ(ctl.lastErrorText(),
                  QStringLiteral("No hay espacio en el disco para grabar el archivo %1.").arg(archivo))
            << tipo;
        // Only the filler file remains, including hidden files, so neither a partial nor an empty
        // output file is left behind.
        EXPECT_EQ(QDir(disco.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("relleno")})
            << tipo;
    }
}

TEST_F(EndToEnd, PrintObjectPrintsReportFilesThroughTheEngine)
{
    // Makes the engine the printer of report files for PrintObject. The guard removes it when the
    // test ends.
    registerReportEngine();
    testsupport::AlSalir sinMotor([] { platform::setReportFilePrinter(nullptr); });
    platform::PrintObject &po = platform::printObject();
    po.setProgramFolder(entorno.carpeta());
    po.setDestination(po.exportDestination());
    po.setFormulas({});
    po.setSetting(QStringLiteral("PrintFileName"), entorno.archivo(QStringLiteral("po.pdf")));
    po.setSetting(QStringLiteral("PrintFileType"), 31);
    // The report is named in lower case with "\" and no extension, and still resolves. The last
    // formula replaces the company name, which must then appear in the text.
    EXPECT_TRUE(po.print(QStringLiteral("rpts_corvaxis\\corvaxg"), {}, QStringLiteral("{VT_Corvax.CUENTA} = 'C00001'"),
                         kLogon, QStringLiteral("NombreEmpresa = 'Desde el objeto de impresión'")))
        << po.lastError().toStdString();
    const QString text = pdfText(entorno.archivo(QStringLiteral("po.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("Desde el objeto de impresión")));
    const auto total =
        rows(QStringLiteral("SELECT SUM(-Consumo) FROM VT_Corvax WHERE TIPOREG = 'D' AND CUENTA = 'C00001'"));
    EXPECT_TRUE(hasLine(text, QStringLiteral("Total General"), {total[0][0].toDouble()}));
}

// One run expected to fail, given as report file, selection, whether the double refuses the logon,
// output type, and the expected error number and text prefix.
struct FailingRun {
    const char *name;
    QString file;
    QString selection;
    bool logonFails;
    int printFileType;
    int number;
    QString textStart;
};

class EndToEndFailures : public EndToEnd, public ::testing::WithParamInterface<FailingRun> {};

TEST_P(EndToEndFailures, ReportedThroughTheControlsErrorPath)
{
    const FailingRun &f = GetParam();
    useProviderDouble();
    // An empty text lets the logon through. A non-empty one makes the double refuse it with that
    // text.
    provider->failWith = f.logonFails ? QStringLiteral("Login failed for user") : QString();
    ReportEngineControl ctl;
    ctl.setReportFileName(entorno.carpeta() + QLatin1Char('/') + f.file);
    ctl.setProperty(platform::reportprop::Connect, kLogon);
    ctl.setSelectionFormula(f.selection);
    ctl.setDestination(2);
    ctl.setPropertyByName(QStringLiteral("PrintFileName"), entorno.archivo(QStringLiteral("f.pdf")));
    ctl.setPropertyByName(QStringLiteral("PrintFileType"), f.printFileType);
    EXPECT_FALSE(ctl.run());
    EXPECT_EQ(ctl.lastErrorNumber(), f.number);
    EXPECT_TRUE(ctl.lastErrorText().startsWith(f.textStart)) << ctl.lastErrorText().toStdString();
    // A failed run must not leave the output file behind.
    EXPECT_FALSE(QFile::exists(entorno.archivo(QStringLiteral("f.pdf"))));
}

// In "{VT_Corvax.CUENTA} = = 'a'", the second "=" is at position 22, which the expected text
// reports. Type 22 is not a supported output type.
const FailingRun kFailing[] = {
    {"missingReport", "RPTS_CORVAXIS/NoExiste.RPT", "", false, 31, platform::reporterror::ReportNotFound,
     QStringLiteral("No se encontró el Reporte: ")},
    {"malformedSelection", "RPTS_CORVAXIS/CorvaxG.RPT", "{VT_Corvax.CUENTA} = = 'a'", false, 31,
     platform::reporterror::FormulaError, QStringLiteral("Error en la fórmula, posición 22 ('=')")},
    {"unknownTable", "RPTS_CORVAXIS/CorvaxG.RPT", "{OTRA.CUENTA} = 'a'", false, 31, platform::reporterror::FormulaError,
     QStringLiteral("Error en la fórmula, posición 1 ('{OTRA.CUENTA}')")},
    {"logonRefused", "RPTS_CORVAXIS/CorvaxG.RPT", "", true, 31, platform::reporterror::LogonError,
     QStringLiteral("Login failed for user")},
    {"unknownFileType", "RPTS_CORVAXIS/CorvaxG.RPT", "", false, 22, platform::reporterror::OutputError,
     QStringLiteral("Tipo de archivo de exportación no admitido: 22")},
};

// Prints only the row name in GoogleTest failure messages.
void PrintTo(const FailingRun &row, std::ostream *os)
{
    *os << row.name;
}

INSTANTIATE_TEST_SUITE_P(Table, EndToEndFailures, ::testing::ValuesIn(kFailing),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
