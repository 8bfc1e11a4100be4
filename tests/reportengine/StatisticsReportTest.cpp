// Reports over the statistics tables checked against independent SQL over the
// sales documents and lines: amounts in each article's currency (converted at
// each sale's own rate, a total per currency, rankings per currency), a
// monthly summary over part of some months, and sales added, changed and
// deleted between two requests.
#include "DB_Dll.h"
#include "EngineTestSupport.h"
#include "EntornoDemo.h"
#include "FixtureDb.h"
#include "QueryRows.h"
#include "RankingFormulas.h"
#include "RankingRequest.h"
#include "RenderedReport.h"
#include "ReportBuilder.h"
#include "ReportData.h"
#include "ReportDefinition.h"
#include "ReportEngine.h"
#include "TestSupport.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

using namespace reportengine;

namespace {

const QString kLogon = QStringLiteral("DSN=CORVIX_DEMO; UID=ADMIN; PWD=admin");

// Signed sales lines in the article's currency: invoices positive (as the
// reports show them), each line at its own rate (the document's when the
// document is in the article's currency, else that day's rate).
const QString kOriginLines = QStringLiteral(
    "(SELECT c.FECHA AS FECHA, i.IDARTICULO AS IDARTICULO, a.IdMoneda AS MONEDA, "
    " CASE c.TC WHEN 'NC' THEN -1.0 ELSE 1.0 END * i.CANTIDAD AS Q, "
    " CASE c.TC WHEN 'NC' THEN -1.0 ELSE 1.0 END * i.CANTIDAD * i.PRECIO * c.COTIZACION / "
    "  (CASE WHEN m.LOCAL = 1 THEN 1.0 WHEN c.IdMoneda = a.IdMoneda THEN c.COTIZACION ELSE k.COTIZACION END) AS V "
    " FROM MV_CPTE c JOIN MV_CPTE_ITEMS i ON i.IdCpte = c.ID JOIN MA_ARTICULOS a ON a.IdArticulo = i.IDARTICULO "
    " JOIN TA_MONEDAS m ON m.IdMoneda = a.IdMoneda "
    " LEFT JOIN TA_COTIZACIONES k ON k.IdMoneda = a.IdMoneda AND k.FECHA = c.FECHA "
    " WHERE c.TC IN ('FC', 'NC') AND c.ANULADO = 0)");

struct YearlyCase;
struct LargeLine;
struct SummaryCase;

class StatisticsReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(entorno.preparado());
        check = testsupport::fixtureConnection(QStringLiteral("statistics_check"), entorno.carpeta(),
                                               testsupport::EntornoDemo::nombreBase());
        ASSERT_TRUE(check.isOpen());
    }
    void TearDown() override
    {
        check = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("statistics_check"));
    }

    static ranking::RankingState state(int tab, int option, const QString &from, const QString &to)
    {
        return enginetest::rankingState(tab, option, from, to);
    }

    // The window's request: its statistics step, then the report, read back
    // from the export file; with `selection`, the request's report over that
    // selection instead of the window's; with `reportFile`, that definition.
    RenderedReport request(const ranking::RankingState &s, const QString &selection = QString(),
                           const QString &reportFile = QString())
    {
        ranking::ResultadoReporte r = ranking::ArmarReporte(s);
        if (!selection.isEmpty())
            r.seleccion = selection;
        if (!reportFile.isEmpty())
            r.archivoReporte = reportFile;
        for (const auto &step : ranking::PlanEstadisticasDe(s).pasos)
            EXPECT_TRUE(DB_Dll::Main().EjecutaConsultaSQL(step.sql)) << step.sql.toStdString();
        RenderedReport out;
        QString error;
        EXPECT_TRUE(enginetest::exportedReport(r, entorno.carpeta(), kLogon, entorno.archivo(QStringLiteral("r.rpt")),
                                               &out, &error))
            << error.toStdString();
        return out;
    }

    QVector<QVariantList> rows(const QString &sql) { return enginetest::queryRows(check.connectionName(), sql); }
    void salesAroundTwoYears();
    void sameFiguresWithAndWithoutTheTotals(const std::vector<YearlyCase> &cases);
    void insertLines(const std::vector<LargeLine> &lines);
    QHash<QString, QVector<qint64>> linesInFifths(const QString &by, const QString &from, const QString &to);
    void everyFigureOfTheCases(const std::vector<SummaryCase> &cases, const QString &also = QString());
    QStringList salesFoundBy(const ranking::RankingState &s, qint64 units);
    void everyFigureIs(const RenderedReport &r, const QHash<QString, QVector<qint64>> &periods,
                       const QHash<QString, QVector<qint64>> &articles, const QHash<QString, QVector<qint64>> &all,
                       const char *name);

    static double cell(const ReportLine &line, int column) { return QLocale().toDouble(line.cells.value(column)); }
    static int column(const RenderedReport &r, const QString &title) { return int(r.columnTitles.indexOf(title)) + 1; }

    testsupport::EntornoDemo entorno;
    QSqlDatabase check;
    // The unit of the sums of the lines (linesInFifths), in hundred-thousandths:
    // 10 for ten-thousandths, whose 64 bits reach 9,2 * 10^14.
    qint64 m_unitFifths = 1;
};

// An amount of `units`, `perCent` of them a cent, as a report prints it:
// rounded to the cent, ties to the even cent, in the locale's format (its
// groups of three and sign written from the cents, past what a double holds).
QString amountIn(qint64 units, qint64 perCent)
{
    const qint64 magnitude = units < 0 ? -units : units;
    qint64 cents = magnitude / perCent;
    const qint64 rest = magnitude % perCent;
    if (rest * 2 > perCent || (rest * 2 == perCent && cents % 2 != 0))
        ++cents;
    const QString digits = QLocale().toString(cents / 100) + QLocale().decimalPoint()
        + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    return units < 0 && cents != 0 ? QLocale().negativeSign() + digits : digits;
}

// The line of `r` labelled `label` (trimmed), and the cell of its column
// `title`; empty when there is none.
QString cellOf(const RenderedReport &r, const QString &label, const QString &title)
{
    const int c = int(r.columnTitles.indexOf(title)) + 1;
    for (const ReportLine &line : r.lines)
        if (line.cells.value(0).trimmed() == label)
            return line.cells.value(c);
    return QString();
}

// In ten-thousandths.
QString amountOf(qint64 units)
{
    return amountIn(units, 100);
}

// "% Util." of a profit and a sale of `perCent` units a cent, exactly: the
// quotient in hundredths of a percent rounded half away from zero, in the
// locale's format; none for sales that print as zero or below (a sale
// returned in full, a margin over net returns), and where the quotient lies
// exactly on half a hundredth (a double of it may be either side): `tie` set.
QString percentIn(qint64 profit, qint64 sale, qint64 perCent, bool *tie)
{
    *tie = false;
    if (sale < perCent / 2)
        return QString();
    const __int128 n = static_cast<__int128>(profit) * 10000, d = sale;
    __int128 q = n / d, r = n % d;
    if (r < 0)
        r = -r;
    const __int128 half = (d < 0 ? -d : d);
    *tie = r * 2 == half;
    if (r * 2 >= half)
        q += (n < 0) != (d < 0) ? -1 : 1;
    const qint64 hundredths = static_cast<qint64>(q < 0 ? -q : q);
    const QString digits = QLocale().toString(hundredths / 100) + QLocale().decimalPoint()
        + QStringLiteral("%1").arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    return q < 0 ? QLocale().negativeSign() + digits : digits;
}

// Which of quantity, cost, sales and their difference (0 to 3; -1: none)
// each column of a report's lines shows, by its title (index 0: the label).
QVector<int> figuresByTitle(const RenderedReport &r)
{
    QVector<int> figureOf(r.columnTitles.size() + 1, -1);
    for (int c = 0; c < r.columnTitles.size(); ++c) {
        const QString title = r.columnTitles[c];
        figureOf[c + 1] = title.contains(QLatin1String("Cantidad")) ? 0
            : title.contains(QLatin1String("Costo"))                ? 1
            : title.contains(QLatin1String("Venta"))                ? 2
            : title == QLatin1String("Utilidad")                    ? 3
                                                                    : -1;
    }
    return figureOf;
}

// Every figure of a year's "Por Artículo" (quantity, cost, sales and their
// difference, each article) is the decimal sum of its sales lines, worked out
// here in whole ten-thousandths, printed rounded to the cent with ties to the
// even cent; the demo's year has figures of exactly half a cent.
TEST_F(StatisticsReports, EveryFigureByArticleIsTheDecimalSumOfItsLines)
{
    const QString lines = QStringLiteral(
        " FROM MV_CPTE c JOIN TA_COMPROBANTES t ON t.CODIGO = c.TC JOIN MV_CPTE_ITEMS i ON i.IdCpte = c.ID "
        " WHERE c.ANULADO = 0 AND t.ESTADISTICA = 'V' AND c.FECHA BETWEEN '2025-01-01' AND '2025-12-31'");
    // Whole quantities, prices, costs and rates of two decimals: each line's
    // amounts are whole ten-thousandths.
    ASSERT_EQ(rows(QStringLiteral("SELECT count(*)") + lines
                   + QStringLiteral(" AND (i.CANTIDAD <> CAST(i.CANTIDAD AS INTEGER) "
                                    " OR abs(i.PRECIO * 100 - round(i.PRECIO * 100)) > 1e-6 "
                                    " OR abs(i.COSTO * 100 - round(i.COSTO * 100)) > 1e-6 "
                                    " OR abs(c.COTIZACION * 100 - round(c.COTIZACION * 100)) > 1e-6)"))
                  .value(0)
                  .value(0)
                  .toLongLong(),
              0);
    const auto expected = rows(
        QStringLiteral("SELECT i.IDARTICULO, "
                       " SUM(t.SIGNO * CAST(i.CANTIDAD AS INTEGER) * 10000), "
                       " SUM(t.SIGNO * CAST(i.CANTIDAD AS INTEGER) * CAST(round(i.COSTO * 100) AS INTEGER) * 100), "
                       " SUM(t.SIGNO * CAST(i.CANTIDAD AS INTEGER) * CAST(round(i.PRECIO * 100) AS INTEGER) "
                       "     * CAST(round(c.COTIZACION * 100) AS INTEGER))")
        + lines + QStringLiteral(" GROUP BY i.IDARTICULO"));
    ASSERT_GT(expected.size(), 100);
    QHash<QString, QVector<qint64>> byArticle; // quantity, cost, sales, their difference
    for (const QVariantList &e : expected) {
        const qint64 q = e[1].toLongLong(), cost = e[2].toLongLong(), sales = e[3].toLongLong();
        byArticle.insert(e[0].toString().trimmed(), {q, cost, sales, sales - cost});
    }

    const int yearReports = ReportBuilder::yearTotalsReports();
    const RenderedReport r = request(state(0, 0, QStringLiteral("01/01/2025"), QStringLiteral("31/12/2025")));
    EXPECT_EQ(ReportBuilder::yearTotalsReports(), yearReports + 1) << "the year read from its yearly totals";
    const QVector<int> figureOf = figuresByTitle(r);
    for (int figure = 0; figure < 4; ++figure)
        ASSERT_TRUE(figureOf.contains(figure)) << figure << ": " << r.columnTitles.join(u'|').toStdString();
    int articles = 0, halfCents = 0, wrong = 0;
    for (const ReportLine &line : r.lines) {
        if (line.kind != ReportLine::Row)
            continue;
        const QString article = line.cells.first().section(u'-', 0, 0).trimmed();
        const auto it = byArticle.constFind(article);
        if (it == byArticle.constEnd()) {
            ADD_FAILURE() << "an article without sales lines: " << line.cells.first().toStdString();
            continue;
        }
        ++articles;
        for (int c = 1; c < figureOf.size(); ++c) {
            if (figureOf[c] < 0)
                continue;
            const qint64 units = (*it)[figureOf[c]];
            halfCents += (units < 0 ? -units : units) % 100 == 50;
            if (line.cells.value(c) != amountOf(units) && ++wrong <= 5)
                ADD_FAILURE() << article.toStdString() << ", " << r.columnTitles[c - 1].toStdString() << ": "
                              << line.cells.value(c).toStdString() << ", the decimal sum "
                              << amountOf(units).toStdString() << " (" << units << " ten-thousandths)";
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(articles, byArticle.size());
    EXPECT_GT(halfCents, 0) << "the year has no figure of half a cent";
}

// A year whose totals run past 10^10 and end on half a cent, each printed
// figure against the decimal sum of the lines worked out in integers: one
// invoice of 2022 (a year without sales) with an article of some ten
// thousand million and 149 articles of 1,0001 each, whose double sum, added
// row after row into the report's total, loses some 0,4 of a unit of its
// last place at each row (0,012 of a cent in all, past the tie's window):
// the exact total 12.135.833.648,095 is written ,10 (ties to the even cent),
// a double sum writes ,09; the sales 23.456.789.161,275 are ,28, not ,27.
// Read from the yearly totals, from the monthly rows, and in each article's
// currency (a group per currency, from the monthly rows).
TEST_F(StatisticsReports, TotalsPastTenThousandMillionAreTheDecimalSumOfTheLines)
{
    QSqlQuery q(check);
    for (const char *change :
         {"INSERT INTO MV_CPTE (ID, TC, IdComprobante, FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, IdMoneda, COTIZACION) "
          "VALUES (990301, 'FC', '0001X0000301A', '2022-06-15', 'C00001', '   1', '   1', '   1', 1)",
          "INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
          "SELECT 990301, n, IdArticulo, '   1', 1, "
          "       CASE n WHEN 1 THEN 23456789012.2601 ELSE 1.0001 END, "
          "       CASE n WHEN 1 THEN 12135833499.0801 ELSE 1.0001 END "
          "FROM (SELECT a.IdArticulo, row_number() OVER (ORDER BY a.IdArticulo) AS n FROM MA_ARTICULOS a "
          "      JOIN TA_MONEDAS m ON m.IdMoneda = a.IdMoneda WHERE m.LOCAL = 1) WHERE n <= 150"})
        ASSERT_TRUE(q.exec(QLatin1String(change))) << change << ": " << q.lastError().text().toStdString();
    // The year's figures in ten-thousandths, summed in integers over the lines.
    const auto exact = rows(QStringLiteral(
        "SELECT SUM(t.SIGNO * CAST(i.CANTIDAD AS INTEGER) * 10000), "
        " SUM(t.SIGNO * CAST(i.CANTIDAD AS INTEGER) * CAST(round(i.COSTO * 10000) AS INTEGER)), "
        " SUM(t.SIGNO * CAST(i.CANTIDAD AS INTEGER) * CAST(round(i.PRECIO * 10000) AS INTEGER)), count(*) "
        "FROM MV_CPTE c JOIN TA_COMPROBANTES t ON t.CODIGO = c.TC JOIN MV_CPTE_ITEMS i ON i.IdCpte = c.ID "
        "WHERE c.ANULADO = 0 AND t.ESTADISTICA = 'V' AND c.FECHA BETWEEN '2022-01-01' AND '2022-12-31'"));
    ASSERT_EQ(exact.size(), 1);
    ASSERT_EQ(exact[0][3].toInt(), 150);
    const qint64 quantity = exact[0][0].toLongLong(), cost = exact[0][1].toLongLong(), sales = exact[0][2].toLongLong();
    ASSERT_GT(cost, qint64(1e14)); // past 10^10
    ASSERT_EQ(cost % 100, 50);     // half a cent
    ASSERT_EQ(sales % 100, 50);    // half a cent
    ASSERT_EQ(amountOf(cost), QLocale().toString(12135833648.10, 'f', 2));
    const QHash<QString, QString> expected{{QStringLiteral("Cantidad"), amountOf(quantity)},
                                           {QStringLiteral("Valor Costo"), amountOf(cost)},
                                           {QStringLiteral("Valor Venta"), amountOf(sales)},
                                           {QStringLiteral("Utilidad"), amountOf(sales - cost)}};
    const struct {
        const char *name;
        bool originCurrency, yearly;
    } cases[] = {
        {"de los totales anuales", false, true},
        {"de las filas mensuales", false, false},
        {"en la moneda de cada artículo, un total por moneda", true, false},
    };
    for (const auto &c : cases) {
        ranking::RankingState s = state(0, 0, QStringLiteral("01/01/2022"), QStringLiteral("31/12/2022"));
        s.chkMuestraUtlPesos = s.ChkMuestraImportes = s.CHKMuestraCantidades = 1;
        s.ChkMonedaOrigen = c.originCurrency ? 1 : 0;
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE QM_CORVAX_ANIO SET Inexactos = %1").arg(c.yearly ? 0 : 1)));
        const int before = ReportBuilder::yearTotalsReports();
        const RenderedReport r = request(s);
        EXPECT_EQ(ReportBuilder::yearTotalsReports(), before + (c.yearly ? 1 : 0)) << c.name;
        QStringList totals;
        for (const ReportLine &line : r.lines) {
            if (line.kind != ReportLine::Total)
                continue;
            totals << line.cells.first().simplified();
            for (int col = 1; col < line.cells.size(); ++col) {
                const QString title = r.columnTitles.value(col - 1);
                if (expected.contains(title)) {
                    EXPECT_EQ(line.cells.at(col), expected.value(title)) << c.name << ", " << title.toStdString();
                }
            }
        }
        EXPECT_EQ(
            totals,
            QStringList{c.originCurrency ? QStringLiteral("Total General 1 PESOS") : QStringLiteral("Total General")})
            << c.name;
        for (const QString &title : expected.keys())
            EXPECT_TRUE(r.columnTitles.contains(title)) << c.name << ": " << title.toStdString();
    }
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE QM_CORVAX_ANIO SET Inexactos = 0")));
}

TEST_F(StatisticsReports, OriginCurrencyGivesATotalPerCurrencyAtEachSalesRate)
{
    ranking::RankingState s = state(0, 0, QStringLiteral("01/01/2025"), QStringLiteral("31/12/2025"));
    s.ChkMonedaOrigen = 1;
    const RenderedReport r = request(s);
    const int venta = column(r, QStringLiteral("Valor Venta"));
    ASSERT_GT(venta, 0);
    const auto expected =
        rows(QStringLiteral("SELECT trim(MONEDA) || ' ' || m.DESCRIPCION, SUM(Q), SUM(V) FROM ") + kOriginLines
             + QStringLiteral(" l JOIN TA_MONEDAS m ON m.IdMoneda = l.MONEDA "
                              "WHERE FECHA BETWEEN '2025-01-01' AND '2025-12-31' GROUP BY 1 ORDER BY 1"));
    ASSERT_EQ(expected.size(), 2);
    QStringList totals;
    for (const ReportLine &line : r.lines) {
        if (line.kind != ReportLine::Total)
            continue;
        totals << line.cells.first().simplified();
        for (const QVariantList &e : expected)
            if (totals.last() == QStringLiteral("Total General ") + e[0].toString()) {
                EXPECT_NEAR(cell(line, 1), e[1].toDouble(), 0.01) << line.cells.first().toStdString();
                EXPECT_NEAR(cell(line, venta), e[2].toDouble(), 0.01 + 1e-9 * e[2].toDouble())
                    << line.cells.first().toStdString();
            }
    }
    EXPECT_EQ(totals,
              (QStringList{QStringLiteral("Total General 1 PESOS"), QStringLiteral("Total General 2 DOLARES")}));
}

TEST_F(StatisticsReports, RankingInOriginCurrencyRanksEachCurrency)
{
    ranking::RankingState s = state(2, 8, QStringLiteral("01/01/2025"), QStringLiteral("31/12/2025"));
    s.setCampo(QStringLiteral("TOP"), QStringLiteral("5"));
    s.ChkMonedaOrigen = 1;
    const RenderedReport r = request(s);
    // The five articles with most units of each currency, dollars included.
    for (const char *currency : {"   1", "   2"}) {
        const auto top = rows(QStringLiteral("SELECT IDARTICULO FROM ") + kOriginLines
                              + QStringLiteral(" WHERE FECHA BETWEEN '2025-01-01' AND '2025-12-31' AND MONEDA = '%1' "
                                               "GROUP BY IDARTICULO ORDER BY SUM(Q) DESC, IDARTICULO LIMIT 5")
                                    .arg(QLatin1String(currency)));
        ASSERT_EQ(top.size(), 5);
        for (const QVariantList &article : top) {
            bool shown = false;
            for (const ReportLine &line : r.lines)
                shown = shown
                    || (line.kind == ReportLine::Row && line.cells.first().startsWith(article[0].toString() + '-'));
            EXPECT_TRUE(shown) << currency << " " << article[0].toString().toStdString();
        }
    }
    int rowsShown = 0;
    for (const ReportLine &line : r.lines)
        rowsShown += line.kind == ReportLine::Row;
    EXPECT_EQ(rowsShown, 10);
}

TEST_F(StatisticsReports, MonthlySummaryOfPartOfSomeMonthsSumsOnlyItsDays)
{
    ReportDefinition def;
    QString error;
    ASSERT_TRUE(loadReportDefinition(entorno.archivo(QStringLiteral("RPTS_CORVAXIS/CorvaxGMesRM.RPT")), &def, &error))
        << error.toStdString();
    ReportBuilder b(def);
    BuildError be;
    ASSERT_TRUE(b.setFormulas({QStringLiteral("Grupo=''"), QStringLiteral("GrupoPrincipal=''")}, &be)
                && b.setSelection(QStringLiteral("{VT_Corvax.FECHA} >= Date(2024,01,15) and "
                                                 "{VT_Corvax.FECHA} <= Date(2024,03,10)"),
                                  &be))
        << be.text.toStdString();
    std::unique_ptr<ReportConnection> connection = reportDataProvider()->open(kLogon, &error);
    ASSERT_TRUE(connection) << error.toStdString();
    RenderedReport r;
    ASSERT_TRUE(b.build(connection.get(), &r, &be)) << be.text.toStdString();
    const auto expected =
        rows(QStringLiteral("SELECT substr(FECHA, 1, 7), SUM(Q) FROM ") + kOriginLines
             + QStringLiteral(" WHERE FECHA BETWEEN '2024-01-15' AND '2024-03-10' GROUP BY 1 ORDER BY 1"));
    ASSERT_EQ(expected.size(), 3);
    QVector<QVariantList> shown;
    for (const ReportLine &line : r.lines)
        if (line.kind == ReportLine::Row)
            shown << QVariantList{line.cells.first(), cell(line, 1)};
    ASSERT_EQ(shown.size(), expected.size());
    // The months as the page writes them ("Enero 2024"), in date order.
    const QStringList names{QStringLiteral("Enero"), QStringLiteral("Febrero"), QStringLiteral("Marzo")};
    for (int i = 0; i < shown.size(); ++i) {
        const QString month = expected[i][0].toString();
        EXPECT_EQ(shown[i][0].toString(), names.value(month.mid(5, 2).toInt() - 1) + QLatin1Char(' ') + month.left(4));
        EXPECT_NEAR(shown[i][1].toDouble(), expected[i][1].toDouble(), 0.001)
            << expected[i][0].toString().toStdString();
    }
    // The builder lets the selection's tree go once planned; built again it
    // reads the selection anew and gives the same lines.
    RenderedReport again;
    ASSERT_TRUE(b.build(connection.get(), &again, &be)) << be.text.toStdString();
    ASSERT_EQ(again.lines.size(), r.lines.size());
    for (int i = 0; i < r.lines.size(); ++i)
        EXPECT_EQ(again.lines.at(i).cells, r.lines.at(i).cells) << i;
}

TEST_F(StatisticsReports, SalesChangedBetweenTwoRequestsShowInTheSecond)
{
    ranking::RankingState s = state(0, 0, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
    const auto total = [&](const RenderedReport &r) {
        for (const ReportLine &line : r.lines)
            if (line.kind == ReportLine::Total)
                return cell(line, 1);
        return -1.0;
    };
    const auto independent = [&] {
        return rows(QStringLiteral("SELECT SUM(Q) FROM ") + kOriginLines
                    + QStringLiteral(" WHERE FECHA BETWEEN '2024-03-01' AND '2024-03-31'"))
            .value(0)
            .value(0)
            .toDouble();
    };
    EXPECT_NEAR(total(request(s)), independent(), 0.001);
    // Added, changed and deleted between the two requests.
    QSqlQuery q(check);
    for (const char *change :
         {"INSERT INTO MV_CPTE (ID, TC, IdComprobante, FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, IdMoneda, COTIZACION) "
          "VALUES (990001, 'FC', '0001X0000009A', '2024-03-20', 'C00001', '   1', '   1', '   1', 1)",
          "INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
          "SELECT 990001, 1, MIN(IdArticulo), '   1', 1000, 10, 5 FROM MA_ARTICULOS",
          "UPDATE MV_CPTE_ITEMS SET CANTIDAD = CANTIDAD * 3 WHERE IdCpte = (SELECT MIN(ID) FROM MV_CPTE "
          " WHERE FECHA = '2024-03-05' AND ANULADO = 0)",
          "DELETE FROM MV_CPTE_ITEMS WHERE IdCpte = (SELECT MAX(ID) FROM MV_CPTE WHERE FECHA = '2024-03-12' AND ID < "
          "990000)",
          "UPDATE MV_CPTE SET FECHA = '2024-04-02' WHERE ID = (SELECT MIN(ID) FROM MV_CPTE WHERE FECHA = "
          "'2024-03-28')"})
        ASSERT_TRUE(q.exec(QLatin1String(change))) << change << ": " << q.lastError().text().toStdString();
    const double after = independent();
    EXPECT_NEAR(total(request(s)), after, 0.001);
    // A whole-month request reads the monthly rows: brought up to date too.
    s.chkDetalleMensual = 1;
    const RenderedReport monthly = request(s);
    EXPECT_NEAR(total(monthly), after, 0.001);
}

// Sales of January and February 2026, after the last month with sales: the
// step folds January into the monthly rows once February sells, and keeps
// February in the daily rows only. Monthly summaries of whole months read
// each month from where it is.
TEST_F(StatisticsReports, MonthsNotFoldedYetAreReadFromTheDailyRows)
{
    QSqlQuery q(check);
    for (const char *change :
         {"INSERT INTO MV_CPTE (ID, TC, IdComprobante, FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, IdMoneda, COTIZACION) "
          "VALUES (990101, 'FC', '0001X0000101A', '2026-01-12', 'C00001', '   1', '   1', '   1', 1), "
          "       (990102, 'FC', '0001X0000102A', '2026-02-03', 'C00002', '   2', '   2', '   1', 1), "
          "       (990103, 'NC', '0001X0000103A', '2026-02-04', 'C00001', '   1', '   1', '   1', 1)",
          "INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
          "SELECT 990101, 1, MIN(IdArticulo), '   1', 40, 10, 5 FROM MA_ARTICULOS",
          "INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
          "SELECT 990102, 1, MAX(IdArticulo), '   3', 7, 10, 5 FROM MA_ARTICULOS",
          "INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
          "SELECT 990102, 2, MIN(IdArticulo), '   3', 3, 12, 5 FROM MA_ARTICULOS",
          "INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
          "SELECT 990103, 1, MIN(IdArticulo), '   1', 2, 10, 5 FROM MA_ARTICULOS"})
        ASSERT_TRUE(q.exec(QLatin1String(change))) << change << ": " << q.lastError().text().toStdString();
    const auto total = [&](const RenderedReport &r) {
        for (const ReportLine &line : r.lines)
            if (line.kind == ReportLine::Total)
                return cell(line, 1);
        return -1.0;
    };
    const auto independent = [&](const char *from, const char *to) {
        return rows(QStringLiteral("SELECT SUM(Q) FROM ") + kOriginLines
                    + QStringLiteral(" WHERE FECHA BETWEEN '%1' AND '%2'").arg(QLatin1String(from), QLatin1String(to)))
            .value(0)
            .value(0)
            .toDouble();
    };
    const struct {
        const char *from, *to, *isoFrom, *isoTo;
    } periods[] = {
        {"01/01/2026", "28/02/2026", "2026-01-01", "2026-02-28"}, // a folded month and one that is not
        {"01/02/2026", "28/02/2026", "2026-02-01", "2026-02-28"}, // only the month not folded
        {"01/12/2025", "31/01/2026", "2025-12-01", "2026-01-31"}, // folded months only
        {"10/01/2026", "28/02/2026", "2026-01-10", "2026-02-28"}, // part of a folded month, one not folded
    };
    for (const auto &p : periods) {
        ranking::RankingState s = state(0, 0, QLatin1String(p.from), QLatin1String(p.to));
        s.chkDetalleMensual = 1;
        const double expected = independent(p.isoFrom, p.isoTo);
        EXPECT_GT(expected, 0.0) << p.from;
        EXPECT_NEAR(total(request(s)), expected, 0.001) << p.from << " - " << p.to;
        EXPECT_EQ(rows(QStringLiteral("SELECT MES_DESDE FROM QM_ESTADISTICAS_ESTADO")).value(0).value(0).toString(),
                  QStringLiteral("2026-02-01"));
    }
}

// Sales lines of 10^9 with a fifth decimal (1.000.000.000,12505 alone in its
// day and month), several in one day ending on half a cent, returns,
// quantities of 2 and 3, amounts of 10^12 with two and three decimals (in
// 2022), and of 10^9 with four decimals that end on half cents (in 2023).
struct LargeLine {
    const char *day;
    bool credit;
    int article; // of the four below
    int quantity;
    const char *price, *cost; // as typed
    int customer = -1;        // of the customers below; -1: one of its own
};
const LargeLine kLargeLines[] = {
    {"2022-01-10", false, 0, 1, "1000000000.12505", "500000000.00001"},
    {"2022-01-10", false, 1, 2, "4999999999.99995", "1.5"},
    {"2022-01-25", true, 0, 1, "999999999.99995", "1.00001"},
    {"2022-02-14", false, 0, 2, "1000000000.00245", "2.00005"}, // with the next, in one daily row:
    {"2022-02-14", false, 0, 2, "1000000000.00255", "2.00005"}, // 4.000.000.000,01 exactly
    {"2022-03-03", false, 0, 3, "1234567890.12345", "0.00001"},
    {"2022-04-01", false, 2, 1, "1000000000000.125", "1"},
    {"2022-04-02", false, 2, 3, "1000000000000.13", "1"},
    {"2022-05-20", true, 2, 1, "1000000000000.011", "1"},
    {"2022-06-15", false, 1, 1, "1000000000.00001", "0.00005"},
    {"2022-06-30", true, 1, 3, "1000000000.33335", "7"},
    {"2022-12-31", false, 0, 1, "1000000000.00005", "0"},
    {"2023-03-01", false, 3, 3, "1000000000.125", "999999999.0005"},
    {"2023-07-07", false, 3, 1, "999999999.005", "0.1"},
    {"2023-09-09", true, 3, 1, "0.005", "0"},
};

// A report of the table below, each of its printed figures checked against
// the decimal sums of its lines worked out in integers.
struct SummaryCase {
    const char *name, *from, *to;
    int summary; // 0 the period by article, 1 "Resumen Diario", 2 "Resumen Mensual"
    bool yearly; // read from the yearly totals
};

// A request of the table below: the window's state, and the selection it
// sends instead of the window's own, or a condition added to it.
struct YearlyCase {
    const char *name;
    std::function<void(ranking::RankingState &)> set;
    const char *selection; // instead of the window's (nullptr: the window's)
    const char *also;      // a condition added to the selection
    bool yearly;           // read from the yearly totals
};

ranking::RankingState everyFigure(int tab, int option, const char *from, const char *to)
{
    ranking::RankingState s = enginetest::rankingState(tab, option, QLatin1String(from), QLatin1String(to));
    s.chkMuestraUtlPorc = s.chkMuestraUtlPesos = s.ChkMuestraImportes = s.CHKMuestraCantidades = 1;
    return s;
}

// Lines of one article each to a customer of the article's number, their
// days and prices kept while the lines are read.
class TypedLines {
public:
    LargeLine operator()(const QString &day, bool credit, int article, const QByteArray &price, const char *cost)
    {
        m_typed.push_back(day.toLatin1());
        const char *d = m_typed.back().constData();
        m_typed.push_back(price);
        return LargeLine{d, credit, article, 1, m_typed.back().constData(), cost, article};
    }
    // the same to the customer `customer`
    LargeLine line(const QString &day, bool credit, int article, const QByteArray &price, const char *cost,
                   int customer)
    {
        LargeLine l = (*this)(day, credit, article, price, cost);
        l.customer = customer;
        return l;
    }
    // one line a day of `month` ("2022-07") from its first day to `last`
    void daily(std::vector<LargeLine> *out, const char *month, int last, bool credit, int article, const char *price,
               const char *cost)
    {
        for (int d = 1; d <= last; ++d)
            out->push_back((*this)(QStringLiteral("%1-%2").arg(QLatin1String(month)).arg(d, 2, 10, QLatin1Char('0')),
                                   credit, article, price, cost));
    }

private:
    std::deque<QByteArray> m_typed;
};

} // namespace

// Each request of `cases` once as it is and once with every yearly total
// marked not exact, which sends the planner back to the monthly and daily
// rows: the first reads the yearly totals exactly when the case says so, and
// every line the two print (each group's quantity, cost, sales, profit and
// its percentage, the totals) is the same.
void StatisticsReports::sameFiguresWithAndWithoutTheTotals(const std::vector<YearlyCase> &cases)
{
    QSqlQuery q(check);
    for (const YearlyCase &c : cases) {
        ranking::RankingState s;
        c.set(s);
        QString selection = c.selection ? QString::fromUtf8(c.selection) : QString();
        if (c.also)
            selection = QStringLiteral("(%1) and %2")
                            .arg(selection.isEmpty() ? ranking::ArmarReporte(s).seleccion : selection,
                                 QString::fromUtf8(c.also));
        const int before = ReportBuilder::yearTotalsReports();
        const RenderedReport yearly = request(s, selection);
        EXPECT_EQ(ReportBuilder::yearTotalsReports(), before + (c.yearly ? 1 : 0)) << c.name;
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE QM_CORVAX_ANIO SET Inexactos = 1"))) << c.name;
        const RenderedReport rows = request(s, selection);
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE QM_CORVAX_ANIO SET Inexactos = 0"))) << c.name;
        EXPECT_EQ(ReportBuilder::yearTotalsReports(), before + (c.yearly ? 1 : 0)) << c.name;
        int shown = 0;
        for (const ReportLine &line : rows.lines)
            shown += line.kind == ReportLine::Row;
        EXPECT_GT(shown, 3) << c.name;
        ASSERT_EQ(yearly.columnTitles, rows.columnTitles) << c.name;
        ASSERT_EQ(yearly.lines.size(), rows.lines.size()) << c.name;
        int differ = 0;
        for (int i = 0; i < rows.lines.size(); ++i)
            if (yearly.lines.at(i).cells != rows.lines.at(i).cells && ++differ <= 5)
                ADD_FAILURE() << c.name << ", line " << i << ": " << yearly.lines.at(i).cells.join(u'|').toStdString()
                              << " with the yearly totals, " << rows.lines.at(i).cells.join(u'|').toStdString()
                              << " without them";
        EXPECT_EQ(differ, 0) << c.name;
    }
}

// Sales of December 2023 (a month folded by the step) and of January 2026
// (not folded yet), with a return, give a period cut inside a month at both
// ends around two whole years.
void StatisticsReports::salesAroundTwoYears()
{
    QSqlQuery q(check);
    for (const char *change :
         {"INSERT INTO MV_CPTE (ID, TC, IdComprobante, FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, IdMoneda, COTIZACION) "
          "VALUES (990201, 'FC', '0001X0000201A', '2023-12-15', 'C00001', '   1', '   1', '   1', 1), "
          "       (990202, 'FC', '0001X0000202A', '2026-01-05', 'C00002', '   2', '   2', '   1', 1), "
          "       (990203, 'NC', '0001X0000203A', '2026-01-10', 'C00001', '   1', '   1', '   1', 1)",
          "INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
          "SELECT 990201, 1, MIN(IdArticulo), '   1', 40, 10.05, 5.25 FROM MA_ARTICULOS",
          "INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
          "SELECT 990202, 1, MAX(IdArticulo), '   3', 7, 10.15, 5 FROM MA_ARTICULOS",
          "INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
          "SELECT 990203, 1, MIN(IdArticulo), '   1', 3, 10.05, 5.25 FROM MA_ARTICULOS"})
        ASSERT_TRUE(q.exec(QLatin1String(change))) << change << ": " << q.lastError().text().toStdString();
}

// The window's requests over whole years that the yearly totals serve: each
// grouping whose every part reads of a row only the article, its currency
// and rate (its master, family, brand, supplier, heading), monthly reports
// and the daily "Por Familia" alike, whole years alone or with months and
// days around them.
TEST_F(StatisticsReports, FiguresFromTheYearlyTotalsAreThoseOfTheMonthlyRows)
{
    salesAroundTwoYears();
    const auto plain = [](int option, const char *from, const char *to) {
        return [=](ranking::RankingState &s) { s = everyFigure(0, option, from, to); };
    };
    sameFiguresWithAndWithoutTheTotals({
        {"por artículo, un año entero", plain(0, "01/01/2025", "31/12/2025"), nullptr, nullptr, true},
        {"por rubro, dos años enteros", plain(1, "01/01/2024", "31/12/2025"), nullptr, nullptr, true},
        {"por marca, días sueltos de un mes a cada lado", plain(5, "01/01/2024", "31/12/2025"),
         "{VT_Corvax.TIPOREG} = 'M' and {VT_Corvax.FECHA} >= Date(2023,12,10) and "
         "{VT_Corvax.FECHA} <= Date(2026,01,20)",
         nullptr, true},
        {"por proveedor, meses enteros antes del año", plain(3, "01/07/2024", "31/12/2025"), nullptr, nullptr, true},
        {"por familia, de las filas diarias", plain(7, "01/01/2024", "31/12/2025"), nullptr, nullptr, true},
        {"por familia, días de un mes antes de dos años", plain(7, "10/12/2023", "31/12/2025"), nullptr, nullptr, true},
        {"por familia y nivel", plain(9, "01/01/2025", "31/12/2025"), nullptr, nullptr, true},
        {"por artículo agrupado por familia",
         [](ranking::RankingState &s) {
             s = everyFigure(0, 0, "01/01/2024", "31/12/2025");
             s.chkFamilias = 1;
         },
         nullptr, nullptr, true},
        {"ranking de artículos, los primeros 20",
         [](ranking::RankingState &s) {
             s = everyFigure(2, 8, "01/01/2025", "31/12/2025");
             s.setCampo(QStringLiteral("TOP"), QStringLiteral("20"));
         },
         nullptr, nullptr, true},
        {"por artículo, una condición sobre el artículo", plain(0, "01/01/2024", "31/12/2025"), nullptr,
         "{V_MA_ARTICULOS.IDRUBRO} <> '   1'", true},
    });
}

// The neighbours of those requests that the yearly totals must not serve,
// each read from the monthly (or daily) rows with the same figures whether
// the totals are there or not: a condition on an amount (written as a
// summed column is, or through the request's formulas), and every grouping
// or option that reads of a row what the totals do not keep (customer,
// salesman, business unit, day, month, category, zone, deposit groups,
// amounts divided by a rate).
TEST_F(StatisticsReports, RequestsTheYearlyTotalsCannotTellReadTheMonthlyRows)
{
    salesAroundTwoYears();
    const auto plain = [](int option, const char *from, const char *to) {
        return [=](ranking::RankingState &s) { s = everyFigure(0, option, from, to); };
    };
    const char *const year[] = {"01/01/2025", "31/12/2025"};
    sameFiguresWithAndWithoutTheTotals({
        {"una condición sobre la cantidad", plain(0, year[0], year[1]), nullptr, "{VT_Corvax.Consumo} * -1 > 5", false},
        {"una condición sobre la utilidad de cada fila", plain(1, year[0], year[1]), nullptr,
         "{VT_Corvax.ValorVenta} - {VT_Corvax.ValorCosto} < -100", false},
        {"una condición sobre el importe por la fórmula de la columna", plain(5, year[0], year[1]), nullptr,
         "{@Col2} > 50", false},
        {"por cliente", plain(2, year[0], year[1]), nullptr, nullptr, false},
        {"por vendedor", plain(6, year[0], year[1]), nullptr, nullptr, false},
        {"por unidad de negocio y fecha", plain(10, "01/01/2025", "31/01/2025"), nullptr, nullptr, false},
        {"por categoría de cliente", plain(12, year[0], year[1]), nullptr, nullptr, false},
        {"por zona", plain(13, year[0], year[1]), nullptr, nullptr, false},
        {"resumen mensual por artículo",
         [&](ranking::RankingState &s) {
             s = everyFigure(0, 0, year[0], year[1]);
             s.chkDetalleMensual = 1;
             s.FrmCantidadVisible = true;
         },
         nullptr, nullptr, false},
        {"resumen diario por rubro",
         [&](ranking::RankingState &s) {
             s = everyFigure(0, 1, year[0], year[1]);
             s.chkRMensual = 1;
             s.FrmCantidadVisible = true;
         },
         nullptr, nullptr, false},
        {"análisis de rentabilidad por grupos de depósitos",
         [&](ranking::RankingState &s) { s = everyFigure(1, 4, year[0], year[1]); }, nullptr, nullptr, false},
        {"en la moneda de cada artículo, cocientes por fila",
         [](ranking::RankingState &s) {
             s = everyFigure(0, 0, "01/01/2024", "31/12/2025");
             s.ChkMonedaOrigen = 1;
         },
         nullptr, nullptr, false},
    });
}

// An amount as typed ("1000000000.12505") in hundred-thousandths.
qint64 fifthsOf(const char *typed)
{
    const QString t = QString::fromLatin1(typed);
    const bool negative = t.startsWith(u'-');
    const QString whole = t.section(u'.', 0, 0).remove(u'-'), fraction = t.section(u'.', 1);
    const qint64 v = whole.toLongLong() * 100000 + fraction.leftJustified(5, u'0').toLongLong();
    return negative ? -v : v;
}

// A day of 2022 as FECHA holds it.
QString dayOf2022(int month, int d)
{
    return QStringLiteral("2022-%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0'));
}

// The sales of each row the request's report shows with the condition that
// its sales are `units` ten-thousandths, typed with four decimals.
QStringList StatisticsReports::salesFoundBy(const ranking::RankingState &s, qint64 units)
{
    const QString amount = QStringLiteral("%1%2.%3")
                               .arg(QLatin1String(units < 0 ? "-" : ""))
                               .arg(std::abs(units) / 10000)
                               .arg(std::abs(units) % 10000, 4, 10, QLatin1Char('0'));
    const RenderedReport r =
        request(s, QStringLiteral("(%1) and {@Col2} = %2").arg(ranking::ArmarReporte(s).seleccion, amount));
    QStringList found;
    for (const ReportLine &l : r.lines)
        if (l.kind == ReportLine::Row)
            found << l.cells.value(column(r, QStringLiteral("Valor Venta")));
    return found;
}

// Lines as sales documents (the lines of one day and article one after the
// other in one document: one daily row; each other line to a customer of
// its own), and each line's amounts as typed in hundred-thousandths
// (LINEAS_TECLEADAS), which the figures are checked against.
void StatisticsReports::insertLines(const std::vector<LargeLine> &lines)
{
    QSqlQuery q(check);
    const auto articles =
        rows(QStringLiteral("SELECT a.IdArticulo FROM MA_ARTICULOS a JOIN TA_MONEDAS m ON "
                            "m.IdMoneda = a.IdMoneda WHERE m.LOCAL = 1 ORDER BY a.IdArticulo LIMIT 16"));
    const auto customers =
        rows(QStringLiteral("SELECT Codigo FROM MA_CUENTAS WHERE TipoCuenta = 'C' ORDER BY Codigo LIMIT 40"));
    ASSERT_EQ(articles.size(), 16);
    for (size_t i = 0; i < lines.size(); ++i)
        ASSERT_LT(lines[i].customer < 0 ? int(i) : lines[i].customer, customers.size());
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS LINEAS_TECLEADAS (IdCpte INTEGER, RENGLON INTEGER, "
                                      "PRECIO INTEGER, COSTO INTEGER)")))
        << q.lastError().text().toStdString();
    int document = 990400; // after the documents of an earlier call
    for (const QVariantList &r : rows(QStringLiteral("SELECT MAX(ID) FROM MV_CPTE WHERE ID > 990400")))
        document = qMax(document, r.value(0).toInt());
    for (size_t i = 0; i < lines.size(); ++i) {
        const LargeLine &l = lines[i];
        if (i == 0 || QLatin1String(l.day) != QLatin1String(lines[i - 1].day) || l.article != lines[i - 1].article
            || l.credit != lines[i - 1].credit) {
            ++document;
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO MV_CPTE (ID, TC, IdComprobante, FECHA, CUENTA, IDVENDEDOR, "
                                              "UNEGOCIO, IdMoneda, COTIZACION) VALUES (%1, '%2', '0001X%1A', '%3', "
                                              "'%4', '   1', '   1', '   1', 1)")
                                   .arg(document)
                                   .arg(QLatin1String(l.credit ? "NC" : "FC"), QLatin1String(l.day),
                                        customers[l.customer < 0 ? int(i) : l.customer][0].toString())))
                << q.lastError().text().toStdString();
        }
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, "
                                          "CANTIDAD, PRECIO, COSTO) VALUES (%1, %2, '%3', '   1', %4, %5, %6)")
                               .arg(document)
                               .arg(i + 1)
                               .arg(articles[l.article][0].toString())
                               .arg(l.quantity)
                               .arg(QLatin1String(l.price), QLatin1String(l.cost))))
            << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO LINEAS_TECLEADAS VALUES (%1, %2, %3, %4)")
                               .arg(document)
                               .arg(i + 1)
                               .arg(fifthsOf(l.price))
                               .arg(fifthsOf(l.cost))))
            << q.lastError().text().toStdString();
    }
}

// The sales lines from `from` to `to` (ISO days) summed by `by` (an
// expression of FECHA and ARTICULO) in integers of hundred-thousandths, from
// the amounts as typed (LINEAS_TECLEADAS): quantity, cost, sales and their
// difference.
QHash<QString, QVector<qint64>> StatisticsReports::linesInFifths(const QString &by, const QString &from,
                                                                 const QString &to)
{
    const QString lines = QStringLiteral(
        "SELECT c.FECHA AS FECHA, trim(i.IDARTICULO) AS ARTICULO, t.SIGNO * CAST(i.CANTIDAD AS INTEGER) * 100000 AS Q, "
        " t.SIGNO * CAST(i.CANTIDAD AS INTEGER) * u.COSTO AS C, t.SIGNO * CAST(i.CANTIDAD AS INTEGER) * u.PRECIO AS V "
        "FROM MV_CPTE c JOIN TA_COMPROBANTES t ON t.CODIGO = c.TC JOIN MV_CPTE_ITEMS i ON i.IdCpte = c.ID "
        "JOIN LINEAS_TECLEADAS u ON u.IdCpte = i.IdCpte AND u.RENGLON = i.RENGLON "
        "WHERE c.ANULADO = 0 AND t.ESTADISTICA = 'V' AND c.FECHA BETWEEN '%1' AND '%2'");
    // added here in 128 bits (a month of 9 * 10^14 is past 64 bits in
    // hundred-thousandths), then in m_unitFifths
    QHash<QString, std::array<__int128, 3>> sums;
    for (const QVariantList &e : rows(QStringLiteral("SELECT %1, Q, C, V FROM (%2)").arg(by, lines.arg(from, to)))) {
        std::array<__int128, 3> &sum = sums[e[0].toString()];
        for (int j = 0; j < 3; ++j)
            sum[size_t(j)] += e[j + 1].toLongLong();
    }
    QHash<QString, QVector<qint64>> out;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        QVector<qint64> v;
        for (const __int128 x : {it.value()[0], it.value()[1], it.value()[2], it.value()[2] - it.value()[1]}) {
            EXPECT_EQ(x % m_unitFifths, 0) << it.key().toStdString();
            v << qint64(x / m_unitFifths);
        }
        out.insert(it.key(), v);
    }
    return out;
}

// Every figure of a report by article (its rows a day or a month of each
// article, `periods`; or the articles themselves, `periods` empty) against
// the decimal sums in hundred-thousandths: each row, each article's and the
// currency's total and "Total General", and the profit's percentage of the
// sales ("% Util.") of each as the exact quotient of those sums.
void StatisticsReports::everyFigureIs(const RenderedReport &r, const QHash<QString, QVector<qint64>> &periods,
                                      const QHash<QString, QVector<qint64>> &articles,
                                      const QHash<QString, QVector<qint64>> &all, const char *name)
{
    const QVector<int> figureOf = figuresByTitle(r);
    for (int figure = 0; figure < 4; ++figure)
        ASSERT_TRUE(figureOf.contains(figure)) << name << ": " << r.columnTitles.join(u'|').toStdString();
    // the profit's percentage of the sales, where the report shows it
    const int percent = column(r, QStringLiteral("% Util."));
    QString article;
    int checked = 0, wrong = 0;
    const auto compare = [&](const ReportLine &line, const QHash<QString, QVector<qint64>> &sums, const QString &key) {
        const auto want = sums.constFind(key);
        if (want == sums.constEnd()) {
            ADD_FAILURE() << name << ": no lines for " << key.toStdString();
            return;
        }
        ++checked;
        for (int col = 1; col < figureOf.size(); ++col)
            if (figureOf[col] >= 0 && line.cells.value(col) != amountIn((*want)[figureOf[col]], 1000 / m_unitFifths)
                && ++wrong <= 8)
                ADD_FAILURE() << name << ", " << key.toStdString() << ", " << r.columnTitles[col - 1].toStdString()
                              << ": " << line.cells.value(col).toStdString() << ", the decimal sum "
                              << amountIn((*want)[figureOf[col]], 1000 / m_unitFifths).toStdString();
        bool tie = false;
        const QString exact = percentIn((*want)[3], (*want)[2], 1000 / m_unitFifths, &tie);
        if (percent > 0 && !tie && line.cells.value(percent).trimmed() != exact && ++wrong <= 8)
            ADD_FAILURE() << name << ", " << key.toStdString()
                          << ", % Util.: " << line.cells.value(percent).toStdString() << ", of the decimal sums "
                          << exact.toStdString();
    };
    const auto codeOf = [](QString label) {
        label = label.section(QStringLiteral(": "), -1);
        return (label.startsWith(QLatin1String("Total ")) ? label.mid(6) : label).section(u'-', 0, 0).trimmed();
    };
    for (const ReportLine &line : r.lines) {
        const QString label = line.cells.value(0).trimmed();
        // the currency's group holds every article: its total is the report's
        const bool anArticle = articles.contains(codeOf(label));
        if (line.kind == ReportLine::GroupHeader)
            article = codeOf(label);
        else if (line.kind == ReportLine::Total || (line.kind == ReportLine::Subtotal && !anArticle))
            compare(line, all, QStringLiteral("total"));
        else if (line.kind == ReportLine::Subtotal || (line.kind == ReportLine::Row && periods.isEmpty()))
            compare(line, articles, codeOf(label));
        else if (line.kind == ReportLine::Row)
            compare(line, periods, article + QLatin1Char('|') + label);
    }
    EXPECT_EQ(wrong, 0) << name;
    EXPECT_EQ(checked, periods.size() + articles.size() + 2) << name;
}

// Each case's report: every printed figure (each day's or month's, each
// article's, the total) against the decimal sum of its lines worked out in
// integers of hundred-thousandths from the amounts as typed; with `also`, a
// condition added to the window's selection.
void StatisticsReports::everyFigureOfTheCases(const std::vector<SummaryCase> &cases, const QString &also)
{
    QString month = QStringLiteral("CASE CAST(substr(FECHA, 6, 2) AS INTEGER)");
    int m = 0;
    for (const char *name : {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto", "Septiembre",
                             "Octubre", "Noviembre", "Diciembre"})
        month += QStringLiteral(" WHEN %1 THEN '%2'").arg(++m).arg(QLatin1String(name));
    month += QStringLiteral(" END || ' ' || substr(FECHA, 1, 4)");
    const QString day =
        QStringLiteral("substr(FECHA, 9, 2) || '/' || substr(FECHA, 6, 2) || '/' || substr(FECHA, 1, 4)");
    for (const SummaryCase &c : cases) {
        const QString from =
                          QDate::fromString(QLatin1String(c.from), QStringLiteral("dd/MM/yyyy")).toString(Qt::ISODate),
                      to = QDate::fromString(QLatin1String(c.to), QStringLiteral("dd/MM/yyyy")).toString(Qt::ISODate);
        ranking::RankingState s = everyFigure(0, 0, c.from, c.to);
        s.chkRMensual = c.summary == 1 ? 1 : 0;
        s.chkDetalleMensual = c.summary == 2 ? 1 : 0;
        s.FrmCantidadVisible = true;
        const int before = ReportBuilder::yearTotalsReports();
        const RenderedReport r = also.isEmpty()
            ? request(s)
            : request(s, QStringLiteral("(%1) and %2").arg(ranking::ArmarReporte(s).seleccion, also));
        EXPECT_EQ(ReportBuilder::yearTotalsReports(), before + (c.yearly ? 1 : 0)) << c.name;
        everyFigureIs(
            r,
            c.summary == 0
                ? QHash<QString, QVector<qint64>>()
                : linesInFifths(QStringLiteral("ARTICULO || '|' || ") + (c.summary == 1 ? day : month), from, to),
            linesInFifths(QStringLiteral("ARTICULO"), from, to), linesInFifths(QStringLiteral("'total'"), from, to),
            c.name);
    }
}

// Lines of 10^9 with a fifth decimal (and returns, quantities of 2 and 3,
// amounts of 10^12) through the window's "Resumen Diario", "Resumen Mensual"
// and the year by article. The yearly totals of 2022 are marked: a monthly
// value with a fifth decimal is no decimal of four places, so its year comes
// from the monthly rows; 2023's, of four places and ending on half cents,
// come from the totals.
TEST_F(StatisticsReports, FifthDecimalsAtAnySizeAreTheDecimalSumOfTheLines)
{
    insertLines(std::vector<LargeLine>(std::begin(kLargeLines), std::end(kLargeLines)));
    everyFigureOfTheCases({
        {"resumen diario de 2022", "01/01/2022", "31/12/2022", 1, false},
        {"resumen mensual de 2022", "01/01/2022", "31/12/2022", 2, false},
        {"el año 2022 por artículo", "01/01/2022", "31/12/2022", 0, false},
        {"el año 2023 por artículo, de los totales anuales", "01/01/2023", "31/12/2023", 0, true},
    });
    // the marks: every article of 2022 has a monthly value that is no
    // decimal of four places (a fifth decimal, or 10^12 and more); 2023's none
    EXPECT_EQ(rows(QStringLiteral("SELECT substr(FECHA, 1, 4), COUNT(*), SUM(Inexactos > 0) FROM QM_CORVAX_ANIO "
                                  "WHERE FECHA < '2024' GROUP BY 1 ORDER BY 1")),
              (QVector<QVariantList>{{QStringLiteral("2022"), 3, 3}, {QStringLiteral("2023"), 1, 0}}));
}

// Lines of 10^10 to 10^12 with three and four decimals, typed and times 2,
// 3 and 7 (products whose doubles lie a unit or two of their last place
// from the decimal: 3 * 3.333.333.333,335 is 10.000.000.000,005, a tie
// written ,00), returns, and ten months of 2023 of 95.000.000.000,0005,
// whose yearly total, 9,5 * 10^15 ten-thousandths, is past 2^53 and ends
// on half a cent. By day, by month, by article, and "Resumido" of 2023 from
// its yearly totals beside its "Resumen Mensual".
TEST_F(StatisticsReports, LinesOfTenThousandMillionAndMoreAreTheDecimalSumOfTheLines)
{
    std::vector<LargeLine> lines = {
        {"2022-03-10", false, 0, 3, "3333333333.335", "1111111111.1115"},
        {"2022-03-10", false, 0, 2, "12345678901.2345", "0.0005"},
        {"2022-03-11", false, 1, 3, "3333333333.665", "3333333333.3335"},
        {"2022-04-04", false, 1, 7, "33333333333.335", "10000000000.005"},
        {"2022-04-20", true, 1, 1, "33333333333.335", "0"},
        {"2022-05-02", false, 2, 1, "2500000000000.125", "1"},
        {"2022-05-03", false, 2, 1, "1234567890123.45", "1"},
        {"2022-05-20", true, 2, 1, "300000000000", "1"},
        {"2022-06-30", false, 3, 3, "300000000000.0055", "99999999999.9995"},
        {"2022-06-30", false, 3, 1, "98765432101.2345", "0.0001"},
    };
    for (const char *day : {"2023-01-15", "2023-02-15", "2023-03-15", "2023-04-15", "2023-05-15", "2023-06-15",
                            "2023-07-15", "2023-08-15", "2023-09-15", "2023-10-15"})
        lines.push_back({day, false, 0, 1, "95000000000.0005", "47500000000.0001"});
    insertLines(lines);
    const auto year = linesInFifths(QStringLiteral("substr(FECHA, 1, 4)"), QStringLiteral("2022-01-01"),
                                    QStringLiteral("2023-12-31"));
    ASSERT_EQ(year.value(QStringLiteral("2023")).value(2), 95000000000000500) << "ten-thousandths past 2^53";
    ASSERT_GT(year.value(QStringLiteral("2023")).value(2) / 10, qint64(1) << 53);
    everyFigureOfTheCases({
        {"resumen diario de 2022", "01/01/2022", "31/12/2022", 1, false},
        {"resumen mensual de 2022", "01/01/2022", "31/12/2022", 2, false},
        {"el año 2022 por artículo", "01/01/2022", "31/12/2022", 0, false},
        {"resumido de 2023, de los totales anuales", "01/01/2023", "31/12/2023", 0, true},
        {"resumen mensual de 2023", "01/01/2023", "31/12/2023", 2, false},
        {"los dos años por artículo", "01/01/2022", "31/12/2023", 0, true},
    });
    // 2023's total is exact: its ten monthly values are decimals of four places
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*), SUM(Inexactos > 0) FROM QM_CORVAX_ANIO "
                                  "WHERE FECHA = '2023-01-01'")),
              (QVector<QVariantList>{{1, 0}}));
    // by heading (its rows grouped again after the article's join) and by
    // brand, from the yearly totals too: the same total
    for (const int option : {1, 5}) {
        const int before = ReportBuilder::yearTotalsReports();
        const RenderedReport r = request(everyFigure(0, option, "01/01/2023", "31/12/2023"));
        EXPECT_EQ(ReportBuilder::yearTotalsReports(), before + 1) << option;
        EXPECT_EQ(cellOf(r, QStringLiteral("Total General"), QStringLiteral("Valor Venta")),
                  amountIn(year.value(QStringLiteral("2023")).value(2), 1000))
            << option;
    }
    // a condition on the amount finds the day's row of 3 * 3.333.333.333,665
    ranking::RankingState s = everyFigure(0, 0, "01/01/2022", "31/12/2022");
    s.chkRMensual = 1;
    const RenderedReport day =
        request(s, QStringLiteral("(%1) and {@Col2} = 10000000000.995").arg(ranking::ArmarReporte(s).seleccion));
    QStringList found;
    for (const ReportLine &line : day.lines)
        if (line.kind == ReportLine::Row)
            found << line.cells.value(0).trimmed() + u' '
                    + line.cells.value(column(day, QStringLiteral("Valor Venta")));
    EXPECT_EQ(found, QStringList{QStringLiteral("11/03/2022 ") + QLocale().toString(10000000001.0, 'f', 2)});
}

// Months built from days of up to 4,5 * 10^13, whose sums run from 10^12 to
// 9 * 10^14, where a double holds no cent (from about 7 * 10^13) or no fourth
// decimal (from 5,5 * 10^11) of them: thirty sales of two decimals in a month
// (19.259.532.238.880,35), twelve of 9.876.543.210.987,65, thirty of
// 29.999.999.999.999,97 (899.999.999.999.999,10), twenty of
// 45.000.000.000.000,01, thirty of four decimals (500.000.000.000,1234), ten
// of 100.000.000.000,01, a sale and a credit note that nearly cancel (a
// sale of 0,26 at no cost: "% Util." 100,00) and a month of credit notes
// alone. Each article's month sums one customer's days. "Resumen Diario",
// "Resumen Mensual" and the period by article print every figure as the
// decimal sum of the lines; a condition on a month's amount finds it; then
// days added to folded months and a document taken away, through the
// statistics step, and the same again.
TEST_F(StatisticsReports, MonthsOfUpToNineHundredMillionMillionAreTheExactSumsOfTheirDays)
{
    TypedLines line;
    std::vector<LargeLine> lines;
    for (int d = 1; d <= 30; ++d) {
        lines.push_back(line(
            QStringLiteral("2022-07-%1").arg(d, 2, 10, QLatin1Char('0')), false, 0,
            QByteArray::number(641984407879LL + 1111LL * d) + '.' + QByteArray::number(10 + (d * 37) % 90), "1.01"));
        lines.push_back(line(QStringLiteral("2022-09-%1").arg(d, 2, 10, QLatin1Char('0')), false, 2,
                             "29999999999999.97", "10000000000000.03"));
        lines.push_back(line(QStringLiteral("2022-10-%1").arg(d, 2, 10, QLatin1Char('0')), false, 3,
                             "500000000000.1234", "0.0001"));
    }
    for (int d = 1; d <= 12; ++d)
        lines.push_back(line(QStringLiteral("2022-08-%1").arg(d, 2, 10, QLatin1Char('0')), false, 1, "9876543210987.65",
                             "1234567890123.41"));
    for (int d = 1; d <= 10; ++d)
        lines.push_back(
            line(QStringLiteral("2022-08-%1").arg(d, 2, 10, QLatin1Char('0')), false, 8, "20000000000000.08", "1"));
    lines.push_back(line(QStringLiteral("2022-08-20"), false, 8, "0.02", "0"));
    for (int d = 1; d <= 20; ++d)
        lines.push_back(
            line(QStringLiteral("2022-12-%1").arg(d, 2, 10, QLatin1Char('0')), true, 6, "45000000000000.01", "0.01"));
    for (int d = 1; d <= 10; ++d)
        lines.push_back(
            line(QStringLiteral("2022-12-%1").arg(d, 2, 10, QLatin1Char('0')), false, 7, "100000000000.01", "0"));
    lines.push_back(line(QStringLiteral("2022-11-05"), false, 4, "50000000000000.25", "40000000000000"));
    lines.push_back(line(QStringLiteral("2022-11-20"), true, 4, "49999999999999.99", "40000000000000"));
    lines.push_back(line(QStringLiteral("2022-11-21"), true, 5, "123456789012.34", "5"));
    lines.push_back(line(QStringLiteral("2022-11-22"), true, 5, "1000000000000.05", "5"));
    insertLines(lines);
    m_unitFifths = 10; // the figures in ten-thousandths
    const auto byMonth = linesInFifths(QStringLiteral("substr(FECHA, 1, 7)"), QStringLiteral("2022-01-01"),
                                       QStringLiteral("2022-12-31"));
    ASSERT_EQ(byMonth.value(QStringLiteral("2022-09")).value(2), 8999999999999991000) << "9 * 10^14";
    const std::vector<SummaryCase> cases{
        {"resumen diario", "01/01/2022", "31/12/2022", 1, false},
        {"resumen mensual", "01/01/2022", "31/12/2022", 2, false},
        {"el año por artículo", "01/01/2022", "31/12/2022", 0, false},
        {"resumen mensual de parte de los meses", "15/07/2022", "10/12/2022", 2, false},
    };
    everyFigureOfTheCases(cases);
    // the months a double does not give back hold their units over their
    // scale (9 * 10^14, four decimals at 1,5 * 10^13, ,82 at 2 * 10^14); the
    // others (19.259.532.238.880,35) their double alone
    EXPECT_EQ(rows(QStringLiteral("SELECT substr(FECHA, 1, 7), UValorVenta FROM QM_CORVAX_MES WHERE FECHA IN "
                                  "('2022-07-01', '2022-08-01', '2022-09-01', '2022-10-01') AND ESCALA = 10000 "
                                  "ORDER BY 1, 2")),
              (QVector<QVariantList>{{QStringLiteral("2022-08"), qint64(-2000000000000008200)},
                                     {QStringLiteral("2022-09"), qint64(-8999999999999991000)},
                                     {QStringLiteral("2022-10"), qint64(-150000000000037020)}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM QM_CORVAX_MES WHERE FECHA = '2022-07-01' AND ESCALA = 1 "
                                  "AND UValorVenta IS NULL")),
              (QVector<QVariantList>{{1}}));
    // the sale and credit note that nearly cancel: 0,26 of profit on 0,26 of sales
    ranking::RankingState s = everyFigure(0, 0, "01/11/2022", "30/11/2022");
    s.chkRMensual = 1;
    for (const int summary : {0, 1, 2}) {
        s.chkRMensual = summary == 1 ? 1 : 0;
        s.chkDetalleMensual = summary == 2 ? 1 : 0;
        const RenderedReport r = request(s);
        const int percent = column(r, QStringLiteral("% Util.")), sold = column(r, QStringLiteral("Valor Venta"));
        ASSERT_GT(percent, 0);
        int seen = 0;
        for (const ReportLine &l : r.lines) {
            if (l.cells.value(sold) != QLocale().toString(0.26, 'f', 2))
                continue;
            ++seen;
            EXPECT_EQ(l.cells.value(percent), QLocale().toString(100.0, 'f', 2))
                << summary << " " << l.cells.value(0).toStdString();
        }
        EXPECT_GE(seen, 1) << summary;
    }
    // a condition on a month's amount finds that month: the number as
    // written, its cents past what a double holds (2 * 10^14 ,82, 9 * 10^14)
    s = everyFigure(0, 0, "01/01/2022", "31/12/2022");
    s.chkDetalleMensual = 1;
    for (const auto &[month, article] :
         {std::pair{"2022-07", 0}, {"2022-08", 1}, {"2022-11", 5}, {"2022-08", 8}, {"2022-09", 2}}) {
        qint64 units = 0;
        for (const LargeLine &l : lines)
            if (QLatin1String(l.day).startsWith(QLatin1String(month)) && l.article == article)
                units += fifthsOf(l.price) / 10 * (l.credit ? -1 : 1);
        EXPECT_EQ(salesFoundBy(s, units), QStringList{amountIn(units, 100)}) << month;
    }
    // days added to two folded months and a document of a third taken away:
    // the statistics step works those months out again from their days
    std::vector<LargeLine> more{
        line(QStringLiteral("2022-07-31"), false, 0, "641984407879.99", "1.01"),
        line(QStringLiteral("2022-12-25"), false, 6, "45000000000000.03", "0.01"),
    };
    insertLines(more);
    QSqlQuery q(check);
    ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM MV_CPTE WHERE FECHA = '2022-08-05' AND ID > 990400")))
        << q.lastError().text().toStdString();
    ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM LINEAS_TECLEADAS WHERE IdCpte NOT IN (SELECT ID FROM MV_CPTE)")))
        << q.lastError().text().toStdString();
    everyFigureOfTheCases(cases);
}

// A condition typed with the exact sum of a row (a month, a month of its
// days when the period cuts it, a day, an article's year) from 10^12 to
// 9 * 10^14, of two and four decimals (and five, past what an amount holds),
// sales and credit notes, under each operator: the rows it finds are those
// whose exact sum the number as written satisfies, its row for "=" at the
// sum and none a unit of its last place away. A percentage condition and one
// whose products pass 64 bits likewise.
TEST_F(StatisticsReports, AConditionTypedWithARowsExactSumFindsThatRow)
{
    // each line a decimal its double gives back (of up to 16 digits); the
    // months past what a double holds
    TypedLines line;
    std::vector<LargeLine> lines;
    line.daily(&lines, "2022-01", 3, false, 0, "333333333333.47", "1"); // 1.000.000.000.000,41
    line.daily(&lines, "2022-02", 27, false, 1, "500000000000.0001", "0.0001");
    lines.push_back(line(QStringLiteral("2022-02-28"), false, 1, "500000000000.0007", "0")); // 14.000.000.000.000,0034
    line.daily(&lines, "2022-03", 10, false, 2, "20000000000000.08", "1");
    lines.push_back(line(QStringLiteral("2022-03-20"), false, 2, "0.02", "0"));           // 200.000.000.000.000,82
    line.daily(&lines, "2022-04", 30, false, 3, "29999999999999.96", "7499999999999.99"); // 899.999.999.999.998,80
    line.daily(&lines, "2022-09", 29, false, 9, "29999999999999.96", "7499999999999.99"); // the same, its cost
    lines.push_back(line(QStringLiteral("2022-09-30"), false, 9, "29999999999999.96", "7499999999999.98")); // ,01 less
    line.daily(&lines, "2022-05", 20, true, 4, "45000000000000.01", "1"); // -900.000.000.000.000,20
    line.daily(&lines, "2022-06", 3, true, 5, "333333333333.3337", "1");  // -1.000.000.000.000,0011
    // days of lines below 9,2 * 10^13 (the sums in hundred-thousandths
    // hold them), whose doubles the day's double sum keeps: 200.000.000.000.001,25,
    // 500.000.000.000,1234 and -899.999.999.999.998,5 (a number a unit of
    // the last place away is none: 200000000000001.24 as a double is ...,25)
    for (const char *price : {"50000000000000.25", "50000000000000.25", "50000000000000.25", "50000000000000.5"})
        lines.push_back(line(QStringLiteral("2022-07-10"), false, 6, price, "1"));
    lines.push_back(line(QStringLiteral("2022-07-11"), false, 7, "500000000000.1234", "1"));
    lines.push_back(line(QStringLiteral("2022-07-12"), true, 7, "100000000000.0001", "1"));
    for (int i = 0; i < 9; ++i)
        lines.push_back(line(QStringLiteral("2022-08-01"), true, 8, "89999999999999.875", "1"));
    lines.push_back(line(QStringLiteral("2022-08-01"), true, 8, "89999999999999.625", "1"));
    insertLines(lines);
    m_unitFifths = 10; // the sums in ten-thousandths
    struct Row {
        int article;
        const char *period; // the month or day; none in a report by article
        int places;         // of the number typed
    };
    const struct {
        const char *name, *from, *to;
        int summary; // 0 the period by article, 1 "Resumen Diario", 2 "Resumen Mensual"
        const char *by;
        std::vector<Row> rows;
    } reports[] = {
        {"resumen mensual",
         "01/01/2022",
         "31/12/2022",
         2,
         "ARTICULO || '|' || substr(FECHA, 1, 7)",
         {{0, "2022-01", 2},
          {1, "2022-02", 4},
          {2, "2022-03", 2},
          {3, "2022-04", 2},
          {4, "2022-05", 2},
          {5, "2022-06", 4},
          {3, "2022-04", 5}}},
        // the days of part of a month folded into it (their double sum
        // holds these, not a month's past 7 * 10^13 of cents)
        {"resumen mensual de parte de un mes",
         "01/07/2022",
         "11/07/2022",
         2,
         "ARTICULO || '|' || substr(FECHA, 1, 7)",
         {{6, "2022-07", 2}, {7, "2022-07", 4}}},
        {"resumen diario",
         "01/01/2022",
         "31/12/2022",
         1,
         "ARTICULO || '|' || FECHA",
         {{6, "2022-07-10", 2}, {7, "2022-07-11", 4}, {4, "2022-05-03", 2}, {8, "2022-08-01", 4}}},
        {"el año por artículo", "01/01/2022", "31/12/2022", 0, "ARTICULO", {{3, nullptr, 2}, {5, nullptr, 4}}},
    };
    // the articles' codes, as insertLines numbers them
    const auto articles =
        rows(QStringLiteral("SELECT trim(a.IdArticulo) FROM MA_ARTICULOS a JOIN TA_MONEDAS m ON "
                            "m.IdMoneda = a.IdMoneda WHERE m.LOCAL = 1 ORDER BY a.IdArticulo LIMIT 16"));
    // a number of `fifths` hundred-thousandths written with `places` decimals
    const auto typed = [](__int128 fifths, int places) {
        const __int128 magnitude = fifths < 0 ? -fifths : fifths;
        QString digits = QString::number(qint64(magnitude / 100000)) + QLatin1Char('.')
            + QStringLiteral("%1").arg(qint64(magnitude % 100000), 5, 10, QLatin1Char('0')).left(places);
        return (fifths < 0 ? QStringLiteral("-") : QString()) + digits;
    };
    const auto holds = [](__int128 a, const QString &op, __int128 b) {
        return op == QLatin1String("=") ? a == b
            : op == QLatin1String("<>") ? a != b
            : op == QLatin1String("<")  ? a < b
            : op == QLatin1String("<=") ? a <= b
            : op == QLatin1String(">")  ? a > b
                                        : a >= b;
    };
    const QStringList operators{QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("<"),
                                QStringLiteral("<="), QStringLiteral(">"),  QStringLiteral(">=")};
    // the rows a condition added to the request finds (their "Valor
    // Venta"), against those whose sums (cost, sale) satisfy `wanted`
    const auto finds = [&](const ranking::RankingState &s, const QHash<QString, QVector<qint64>> &sums,
                           const QString &condition, const std::function<bool(__int128, __int128)> &wanted) {
        QStringList found, expected;
        const RenderedReport r =
            request(s, QStringLiteral("(%1) and %2").arg(ranking::ArmarReporte(s).seleccion, condition));
        for (const ReportLine &l : r.lines)
            if (l.kind == ReportLine::Row)
                found << l.cells.value(column(r, QStringLiteral("Valor Venta")));
        for (const QVector<qint64> &v : sums)
            if (wanted(v.value(1), v.value(2)))
                expected << amountIn(v.value(2), 100);
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected) << condition.toStdString();
        return found.size();
    };
    for (const auto &report : reports) {
        ranking::RankingState s = everyFigure(0, 0, report.from, report.to);
        s.chkRMensual = report.summary == 1 ? 1 : 0;
        s.chkDetalleMensual = report.summary == 2 ? 1 : 0;
        const QString
            from = QDate::fromString(QLatin1String(report.from), QStringLiteral("dd/MM/yyyy")).toString(Qt::ISODate),
            to = QDate::fromString(QLatin1String(report.to), QStringLiteral("dd/MM/yyyy")).toString(Qt::ISODate);
        const QHash<QString, QVector<qint64>> sums = linesInFifths(QLatin1String(report.by), from, to);
        for (const Row &row : report.rows) {
            const QString key = articles.value(row.article).value(0).toString()
                + (row.period ? QLatin1Char('|') + QLatin1String(row.period) : QString());
            ASSERT_TRUE(sums.contains(key)) << report.name << " " << key.toStdString();
            const qint64 sale = sums.value(key).value(2);
            const int places = row.places;
            const __int128 step = places >= 5 ? 1 : places == 4 ? 10 : 1000; // its last place, in fifths
            for (const QString &op : operators)
                for (const int units : {0, -1, 1}) {
                    const __int128 number = __int128(sale) * 10 + units * step;
                    const qsizetype found =
                        finds(s, sums, QStringLiteral("{@Col2} %1 %2").arg(op, typed(number, places)),
                              [&](__int128, __int128 v) { return holds(v * 10, op, number); });
                    if (op == QLatin1String("=")) {
                        EXPECT_EQ(found > 0, units == 0) << report.name << " " << key.toStdString();
                    }
                }
        }
    }
    // April's cost is a quarter of its sales, 899.999.999.999.998,80, and
    // September's a cent less: a percentage, and sums of products past 64
    // bits in ten-thousandths (September's 8 * cost is 2 * sale - 0,08, two
    // products SQLite's own arithmetic rounds to one double: "{@Col1} * 8 =
    // {@Col2} * 2 - 0.08" found nothing there)
    ranking::RankingState s = everyFigure(0, 0, "01/01/2022", "31/12/2022");
    s.chkDetalleMensual = 1;
    const QHash<QString, QVector<qint64>> months =
        linesInFifths(QStringLiteral("ARTICULO || '|' || substr(FECHA, 1, 7)"), QStringLiteral("2022-01-01"),
                      QStringLiteral("2022-12-31"));
    const __int128 e16 = 10000000000000000;
    for (const QString &op : operators) {
        // cost / sale against 0,25 and a unit of its sixteenth decimal away
        for (const auto &[quarter, tenths] : {std::pair{"0.25", __int128(2500000000000000)},
                                              {"0.2499999999999999", __int128(2499999999999999)},
                                              {"0.2500000000000001", __int128(2500000000000001)}})
            finds(s, months, QStringLiteral("{@Col1} / {@Col2} %1 %2").arg(op, QLatin1String(quarter)),
                  [&](__int128 c, __int128 v) {
                      return v != 0 && holds(c * e16 * (v < 0 ? -1 : 1), op, tenths * (v < 0 ? -v : v));
                  });
        // 8 * cost against 2 * sale (April's tie, September's 0,08 apart)
        // and a unit of the fourth decimal away
        for (const auto &[typedUnits, units] :
             {std::pair{"0", 0}, {"-0.0001", -1}, {"0.0001", 1}, {"-0.08", -800}, {"-0.0799", -799}, {"-0.0801", -801}})
            finds(s, months, QStringLiteral("{@Col1} * 8 %1 {@Col2} * 2 + %2").arg(op, QLatin1String(typedUnits)),
                  [&](__int128 c, __int128 v) { return holds(8 * c, op, 2 * v + units); });
    }
    // the sale of April and September, 899.999.999.999.998,80 (and a
    // ten-thousandth more), written as a sign, sum, product or quotient of
    // numbers: each exact
    for (const auto &[written, units] : {std::pair{"-(-899999999999998.80)", qint64(8999999999999988000)},
                                         {"899999999999998 + 0.8", qint64(8999999999999988000)},
                                         {"(899999999999999 - 0.2) + 0.0001", qint64(8999999999999988001)},
                                         {"89999999999999.88 * 10", qint64(8999999999999988000)},
                                         {"8999999999999988001 / 10000", qint64(8999999999999988001)},
                                         {"-899999999999998.80 * -1", qint64(8999999999999988000)}})
        for (const QString &op : {QStringLiteral("="), QStringLiteral("<")})
            finds(s, months, QStringLiteral("{@Col2} %1 %2").arg(op, QLatin1String(written)),
                  [&](__int128, __int128 v) { return holds(v, op, units); });
}

// A pie and bars of the sales by article of a year of thirteen articles:
// the ten largest plotted, then two that make the rest (2.500.000.000.000,125
// and 1.234.567.890.123,45: "Resto" 3.734.567.890.123,575, a tie written
// ,58 from the exact sums, never worked out from the printed total) and a
// return below zero, named apart. Every amount as the table writes it, on
// the chart's own page too.
TEST_F(StatisticsReports, ChartsWriteEveryAmountFromTheExactSums)
{
    std::vector<LargeLine> lines;
    static const char *const days[] = {"2022-02-01", "2022-02-02", "2022-02-03", "2022-02-04", "2022-02-05",
                                       "2022-02-06", "2022-02-07", "2022-02-08", "2022-02-09", "2022-02-10"};
    for (int a = 0; a < 10; ++a)
        lines.push_back({days[a], false, a, 3, "3333333333333.335", "1"});
    lines.push_back({"2022-03-01", false, 10, 1, "2500000000000.125", "1"});
    lines.push_back({"2022-03-02", false, 11, 1, "1234567890123.45", "1"});
    lines.push_back({"2022-03-03", true, 12, 1, "300000001000.245", "1"});
    insertLines(lines);
    ranking::RankingState s = everyFigure(0, 0, "01/01/2022", "31/12/2022");
    s.chkGTorta = s.chkGBarras = 1;
    const RenderedReport r = request(s);
    ASSERT_EQ(r.charts.size(), 2);
    const auto sales =
        linesInFifths(QStringLiteral("ARTICULO"), QStringLiteral("2022-01-01"), QStringLiteral("2022-12-31"));
    const auto articles =
        rows(QStringLiteral("SELECT trim(IdArticulo) FROM MA_ARTICULOS a JOIN TA_MONEDAS m ON "
                            "m.IdMoneda = a.IdMoneda WHERE m.LOCAL = 1 ORDER BY a.IdArticulo LIMIT 13"));
    ASSERT_EQ(articles.size(), 13);
    const QString venta = QStringLiteral("Valor Venta");
    for (const ReportChart &chart : r.charts) {
        ASSERT_EQ(chart.labels.size(), 10) << chart.title.toStdString();
        ASSERT_EQ(chart.texts.size(), 10) << chart.title.toStdString();
        for (int i = 0; i < chart.labels.size(); ++i)
            EXPECT_EQ(chart.texts.at(i), cellOf(r, chart.labels.at(i), venta)) << chart.labels.at(i).toStdString();
        ASSERT_TRUE(chart.leftOutGiven);
        ASSERT_EQ(chart.leftOut.size(), 2) << chart.title.toStdString();
        const qint64 rest =
            sales.value(articles[10][0].toString()).value(2) + sales.value(articles[11][0].toString()).value(2);
        EXPECT_EQ(chart.leftOut[0].label, QStringLiteral("Resto"));
        EXPECT_EQ(chart.leftOut[0].text, amountIn(rest, 1000));
        EXPECT_EQ(chart.leftOut[0].text, QLocale().toString(3734567890123.58, 'f', 2));
        EXPECT_TRUE(chart.leftOut[1].label.startsWith(articles[12][0].toString() + u'-'))
            << chart.leftOut[1].label.toStdString();
        EXPECT_EQ(chart.leftOut[1].text, cellOf(r, chart.leftOut[1].label, venta));
        EXPECT_EQ(chart.leftOut[1].text, amountIn(sales.value(articles[12][0].toString()).value(2), 1000));
    }
    const QString pdf = entorno.archivo(QStringLiteral("graficos.pdf"));
    QString error;
    ASSERT_TRUE(writeReportPdf(r, pdf, &error)) << error.toStdString();
    const QString text = enginetest::pdfText(pdf).simplified();
    const QString resto = QStringLiteral("Resto ") + QLocale().toString(3734567890123.58, 'f', 2);
    EXPECT_EQ(text.count(resto + QStringLiteral(" (no graficado)")), 1) << text.toStdString(); // under the bars
    EXPECT_EQ(text.count(resto + QStringLiteral(" (")), 2) << text.toStdString();              // and in the pie
    EXPECT_EQ(text.count(r.charts[0].leftOut[1].label + u' ' + r.charts[0].leftOut[1].text
                         + QStringLiteral(" (no graficado)")),
              2)
        << text.toStdString();
}

// A pie of the sales by article of a year with 230 articles at a loss (a
// credit note of each, 1.000,25 to 230.057,50) and 15 sold: the ten
// largest plotted, "Resto" the other five sales alone (drawn, in grey), the
// ten largest losses named "(no graficado)", the other 220 together as
// "Otras pérdidas (220)" with their sum; the legend says how many values
// below zero it leaves out and their sum. Read back from the PDF: its text
// and the grey slice's pixels.
TEST_F(StatisticsReports, ThePieRestHoldsOnlyWhatSoldAndTheLegendCountsTheLosses)
{
    QSqlQuery q(check);
    for (const char *change :
         {"INSERT INTO MV_CPTE (ID, TC, IdComprobante, FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, IdMoneda, COTIZACION) "
          "VALUES (990701, 'NC', '0001X0000701A', '2022-06-01', 'C00001', '   1', '   1', '   1', 1), "
          "       (990702, 'FC', '0001X0000702A', '2022-06-02', 'C00001', '   1', '   1', '   1', 1)",
          "INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
          "SELECT CASE WHEN n <= 230 THEN 990701 ELSE 990702 END, n, IdArticulo, '   1', 1, "
          "CASE WHEN n <= 230 THEN n * 1000.25 ELSE n * 100000.5 END, 1 "
          "FROM (SELECT a.IdArticulo, ROW_NUMBER() OVER (ORDER BY a.IdArticulo) AS n FROM MA_ARTICULOS a "
          "JOIN TA_MONEDAS m ON m.IdMoneda = a.IdMoneda WHERE m.LOCAL = 1) WHERE n <= 245"})
        ASSERT_TRUE(q.exec(QLatin1String(change))) << change << ": " << q.lastError().text().toStdString();
    ranking::RankingState s = everyFigure(0, 0, "01/01/2022", "31/12/2022");
    s.chkGTorta = 1;
    const RenderedReport r = request(s);
    ASSERT_EQ(r.charts.size(), 1);
    const ReportChart &pie = r.charts[0];
    ASSERT_EQ(pie.labels.size(), 10);
    QStringList leftOut;
    for (const ReportChart::Entry &e : pie.leftOut)
        leftOut << e.label + u' ' + e.text;
    ASSERT_EQ(pie.leftOut.size(), 12) << leftOut.join(u'|').toStdString();
    // the rest: the five smaller sales (231 to 235 times 100.000,5)
    EXPECT_EQ(pie.leftOut[0].label, QStringLiteral("Resto"));
    EXPECT_EQ(pie.leftOut[0].text, amountIn((231 + 232 + 233 + 234 + 235) * qint64(10000050), 1));
    // the ten largest losses by name, then the others together
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(pie.leftOut[i].text, amountIn(-(220 + i) * qint64(100025), 1)) << i;
    qint64 others = 0;
    for (int n = 1; n <= 220; ++n)
        others -= n * qint64(100025);
    EXPECT_EQ(pie.leftOut[11].label, QStringLiteral("Otras pérdidas (220)"));
    EXPECT_EQ(pie.leftOut[11].text, amountIn(others, 1));
    EXPECT_EQ(pie.losses, 230);
    EXPECT_EQ(pie.lossesText, amountIn(-115 * 231 * qint64(100025), 1));
    // read back from the PDF
    const QString pdf = entorno.archivo(QStringLiteral("perdidas.pdf"));
    QString error;
    ASSERT_TRUE(writeReportPdf(r, pdf, &error)) << error.toStdString();
    const QString text = enginetest::pdfText(pdf).simplified();
    EXPECT_EQ(text.count(QStringLiteral("Otras pérdidas (220) %1 (no graficado)").arg(amountIn(others, 1))), 1)
        << text.toStdString();
    EXPECT_EQ(
        text.count(
            QStringLiteral("negativos no graficados: 230, suma %1.").arg(amountIn(-115 * 231 * qint64(100025), 1))),
        1)
        << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Resto ") + pie.leftOut[0].text + QStringLiteral(" (")), 1)
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Resto ") + pie.leftOut[0].text + QStringLiteral(" (no graficado)")));
    // the rest's slice drawn, in grey
    int grey = 0;
    for (int page = 1; page <= 30; ++page) {
        const QImage image = enginetest::pdfPageImage(pdf, page, entorno.carpeta(), 72);
        if (image.isNull())
            break;
        int here = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                here += std::abs(c.red() - 200) < 6 && std::abs(c.green() - 200) < 6 && std::abs(c.blue() - 200) < 6;
            }
        grey = std::max(grey, here);
    }
    EXPECT_GT(grey, 20);
}

// A sale and a credit note of one customer in May for each magnitude from 5
// to 5 * 10^13, and ten of each of 4,5 * 10^13, and their costs, that nearly
// cancel: what is left of the month is 0,26 of sales and 0,07 of cost
// (0,2576 and 0,0123 with four decimals, up to 5 * 10^9; ten times that of
// the ten), a profit or, where the credit notes are the larger, a loss.
// Each day's, month's, article's and the total's "% Util.", by day, by month
// (whole and part of it) and by article, is the quotient of the decimal
// sums, as every other figure is their sum.
TEST_F(StatisticsReports, PercentagesOfSalesAndCreditNotesThatNearlyCancelAtEveryMagnitude)
{
    std::deque<QByteArray> typed; // the days, prices and costs of the lines, kept while they are read
    const auto kept = [&](const QByteArray &t) {
        typed.push_back(t);
        return typed.back().constData();
    };
    std::vector<LargeLine> lines;
    const auto day = [&](int d) {
        return kept(QStringLiteral("2022-05-%1").arg(d, 2, 10, QLatin1Char('0')).toLatin1());
    };
    // article k: a sale and a credit note of 5 * 10^k (k < 14), or ten of
    // each of 4,5 * 10^13 (9 * 10^14 of sales and credit notes in the month)
    qint64 magnitude = 5;
    for (int k = 0; k < 16; ++k, magnitude *= 10) {
        if (k >= 14)
            magnitude = 45000000000000;
        // four decimals where a line's double holds them (below about 5,5 * 10^11)
        const bool four = k % 2 == 1 && k < 11, loss = k % 3 == 2;
        const qint64 cost = magnitude / 5 * 4;
        const char *more = kept(QByteArray::number(magnitude) + (four ? ".2575" : ".25"));
        const char *less = kept(QByteArray::number(magnitude - 1) + (four ? ".9999" : ".99"));
        const char *costMore = kept(QByteArray::number(cost) + (four ? ".0123" : ".07"));
        const char *costLess = kept(QByteArray::number(cost));
        for (int i = 0; i < (k >= 14 ? 10 : 1); ++i) {
            lines.push_back(
                {day(k >= 14 ? i + 1 : k + 1), false, k, 1, loss ? less : more, loss ? costLess : costMore, k});
            lines.push_back(
                {day(k >= 14 ? i + 12 : k + 10), true, k, 1, loss ? more : less, loss ? costMore : costLess, k});
        }
    }
    insertLines(lines);
    m_unitFifths = 10; // the figures in ten-thousandths
    const auto month =
        linesInFifths(QStringLiteral("ARTICULO"), QStringLiteral("2022-05-01"), QStringLiteral("2022-05-31"));
    ASSERT_EQ(month.size(), 16);
    for (const QVector<qint64> &figures : month)
        ASSERT_TRUE(std::abs(figures[2]) == 2600 || std::abs(figures[2]) == 2576 || std::abs(figures[2]) == 26000
                    || std::abs(figures[2]) == 25760)
            << figures[2];
    everyFigureOfTheCases({
        {"resumen diario", "01/05/2022", "31/05/2022", 1, false},
        {"resumen mensual", "01/01/2022", "31/12/2022", 2, false},
        {"el año por artículo, de los totales anuales", "01/01/2022", "31/12/2022", 0, true},
        {"el mes por artículo", "01/05/2022", "31/05/2022", 0, false},
        {"resumen mensual de parte del mes", "03/05/2022", "28/05/2022", 2, false},
    });
}

// Months of 1,2 * 10^14 and 2 * 10^14 with cents and four decimals at 1,5 *
// 10^13 (the monthly rows that hold their units over their scale, or whose
// double reads back as the sum no more), a month of credit notes and a month
// a double holds, through every grouping of the ranking, summed (from the
// monthly rows: the period is no whole year), by day and by month: "Total
// General" prints the decimal sums of the lines and the percentage of their
// quotient.
TEST_F(StatisticsReports, EveryGroupingTotalsLargeMonthsAsTheirDays)
{
    std::deque<QByteArray> typed; // the days of the lines, kept while they are read
    const auto day = [&](const char *month, int d) {
        typed.push_back(QStringLiteral("%1-%2").arg(QLatin1String(month)).arg(d, 2, 10, QLatin1Char('0')).toLatin1());
        return typed.back().constData();
    };
    std::vector<LargeLine> lines;
    for (int d = 1; d <= 30; ++d) {
        const char *july = day("2022-07", d);
        typed.push_back(QByteArray::number(641984407879LL + 1111LL * d) + '.' + QByteArray::number(10 + (d * 37) % 90));
        lines.push_back({july, false, 0, 1, typed.back().constData(), "1.01", 4});
        lines.push_back({day("2022-10", d), false, 3, 1, "500000000000.1234", "0.0001", 3});
    }
    for (int d = 1; d <= 12; ++d)
        lines.push_back({day("2022-08", d), false, 1, 1, "9876543210987.65", "1234567890123.41", 1});
    for (int d = 1; d <= 10; ++d)
        lines.push_back({day("2022-08", d), false, 8, 1, "20000000000000.08", "1", 5});
    lines.push_back({"2022-08-20", false, 8, 1, "0.02", "0", 5});
    for (int d = 1; d <= 3; ++d)
        lines.push_back({day("2022-11", d), true, 5, 1, "45000000000000.01", "0.01", 6});
    insertLines(lines);
    m_unitFifths = 10; // the figures in ten-thousandths
    const QVector<qint64> total =
        linesInFifths(QStringLiteral("'total'"), QStringLiteral("2022-07-01"), QStringLiteral("2022-11-30"))
            .value(QStringLiteral("total"));
    ASSERT_EQ(total.size(), 4);
    int checked = 0;
    for (const int option : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 12, 13})
        for (const int summary : {0, 1, 2}) {
            ranking::RankingState s = everyFigure(0, option, "01/07/2022", "30/11/2022");
            s.chkRMensual = summary == 1 ? 1 : 0;
            s.chkDetalleMensual = summary == 2 ? 1 : 0;
            s.FrmCantidadVisible = true;
            const RenderedReport r = request(s);
            const QVector<int> figureOf = figuresByTitle(r);
            const int percent = column(r, QStringLiteral("% Util."));
            std::optional<ReportLine> last; // the lines are read one by one: a copy of it
            for (const ReportLine &l : r.lines)
                if (l.kind == ReportLine::Total)
                    last = l;
            ASSERT_TRUE(last) << option << " " << summary;
            for (int col = 1; col < figureOf.size(); ++col) {
                if (figureOf[col] < 0)
                    continue;
                ++checked;
                EXPECT_EQ(last->cells.value(col), amountIn(total[figureOf[col]], 100))
                    << option << " " << summary << " " << r.columnTitles[col - 1].toStdString();
            }
            bool tie = false;
            if (percent > 0) {
                EXPECT_EQ(last->cells.value(percent).trimmed(), percentIn(total[3], total[2], 100, &tie))
                    << option << " " << summary;
            }
        }
    EXPECT_GT(checked, 60);
}

// Two headings that sold less than was returned in the month fall after the
// ten plotted: one below zero in both currencies (4-LIMPIEZA), one below
// zero in pesos only, above it in all (9-CONGELADOS, the one row of the
// rest). The pie lists the first by name with its amount and "(no
// graficado)" and gives the second a slice by its own name, where it lumped
// both into «Resto ... (no graficado)»; the bars, which leave both out,
// name them under the chart.
TEST_F(StatisticsReports, ChartsNameTheHeadingsTheyLeaveOut)
{
    QSqlQuery q(check);
    for (const char *change :
         {"INSERT INTO MV_CPTE (ID, TC, IdComprobante, FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, IdMoneda, COTIZACION) "
          "VALUES (990601, 'NC', '0001X0000601A', '2025-12-20', 'C00001', '   1', '   1', '   1', 1)",
          "INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
          "SELECT 990601, 1, MIN(IdArticulo), '   1', 1, 90000000.125, 1 FROM MA_ARTICULOS WHERE IDRUBRO = '   4'",
          "INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
          "SELECT 990601, 2, MIN(IdArticulo), '   1', 1, 2500000.335, 1 FROM MA_ARTICULOS WHERE IDRUBRO = '   9'"})
        ASSERT_TRUE(q.exec(QLatin1String(change))) << change << ": " << q.lastError().text().toStdString();
    ranking::RankingState s = everyFigure(0, 1, "01/12/2025", "31/12/2025");
    s.chkGTorta = s.chkGBarras = 1;
    const RenderedReport r = request(s);
    ASSERT_EQ(r.charts.size(), 2);
    // a heading's amount in the chart is its rows' of both currencies
    const int venta = column(r, QStringLiteral("Valor Venta"));
    const auto centsOf = [&](const QString &heading) {
        qint64 cents = 0;
        for (const ReportLine &line : r.lines)
            if (line.kind == ReportLine::Row && line.cells.value(0).trimmed() == heading)
                cents += qRound64(cell(line, venta) * 100);
        return cents;
    };
    QStringList named;
    for (const ReportChart::Entry &e : r.charts[0].leftOut) {
        named << e.label.trimmed();
        EXPECT_EQ(e.text, amountIn(centsOf(e.label.trimmed()), 1)) << e.label.toStdString();
    }
    ASSERT_EQ(named, (QStringList{QStringLiteral("9-CONGELADOS"), QStringLiteral("4-LIMPIEZA")}));
    EXPECT_GT(r.charts[0].leftOut[0].value, 0);
    EXPECT_LT(r.charts[0].leftOut[1].value, 0);
    EXPECT_EQ(r.charts[1].leftOut.size(), 2);
    const QString pdf = entorno.archivo(QStringLiteral("rubros.pdf"));
    QString error;
    ASSERT_TRUE(writeReportPdf(r, pdf, &error)) << error.toStdString();
    const QString text = enginetest::pdfText(pdf).simplified();
    const auto line = [](const ReportChart::Entry &e) { return e.label.trimmed() + u' ' + e.text; };
    const ReportChart::Entry &rest = r.charts[0].leftOut[0], &loss = r.charts[0].leftOut[1];
    EXPECT_EQ(text.count(line(loss) + QStringLiteral(" (no graficado)")), 2) << text.toStdString(); // pie and bars
    EXPECT_EQ(text.count(line(rest) + QStringLiteral(" (no graficado)")), 1) << text.toStdString(); // the bars
    EXPECT_EQ(text.count(line(rest) + QStringLiteral(" (")), 2) << text.toStdString();              // its slice too
    EXPECT_FALSE(text.contains(QStringLiteral("Resto"))) << text.toStdString();
}

// A report whose own condition reads an amount ("Importe > 2000,37") sees the
// rows the view defines: two invoices of 1.500 of one article to one
// customer in February 2026 (not folded into the monthly rows yet) are one
// monthly row of 3.000 for a monthly report, two daily rows of 1.500 for a
// daily one; over part of the month the monthly row holds only its days;
// once February is folded, the same from the monthly rows. The condition
// in the definition's own record condition or in the request's selection.
TEST_F(StatisticsReports, AnAmountConditionSeesTheRowsOfTheView)
{
    QSqlQuery q(check);
    for (const char *change :
         {"INSERT INTO MV_CPTE (ID, TC, IdComprobante, FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, IdMoneda, COTIZACION) "
          "VALUES (990501, 'FC', '0001X0000501A', '2026-02-10', 'C00001', '   1', '   1', '   1', 1), "
          "       (990502, 'FC', '0001X0000502A', '2026-02-12', 'C00001', '   1', '   1', '   1', 1)",
          "INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
          "SELECT ID, 1, (SELECT MIN(IdArticulo) FROM MA_ARTICULOS), '   1', 1, 1500, 1000 FROM MV_CPTE "
          "WHERE ID IN (990501, 990502)"})
        ASSERT_TRUE(q.exec(QLatin1String(change))) << change << ": " << q.lastError().text().toStdString();
    // the ranking's monthly and daily summaries with the condition in their own definition
    const QString folder = entorno.carpeta() + QStringLiteral("/RPTS_CORVAXIS/");
    for (const char *kind : {"M", "D"}) {
        QFile f(folder + QStringLiteral("CorvaxImporte%1.RPT").arg(QLatin1String(kind)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("{\"include\": \"plantillas/CorvaxG.json\", \"where\": \"{VT_Corvax.TIPOREG} = '%1' "
                               "and {VT_Corvax.ValorVenta} * -1 > 2000.37\", \"formulas\": {\"%2\": \"1\", "
                               "\"RESUMIDO\": \"1\"}}")
                    .arg(QLatin1String(kind), QLatin1String(*kind == 'M' ? "DetalleMensual" : "ResumenMensual"))
                    .toUtf8());
    }
    const auto sales = [&](const char *kind, bool own, const char *from, const char *to) {
        ranking::RankingState s = everyFigure(0, 0, from, to);
        s.chkDetalleMensual = *kind == 'M' ? 1 : 0;
        s.chkRMensual = *kind == 'D' ? 1 : 0;
        const RenderedReport out = own
            ? request(s, QString(), QStringLiteral("RPTS_CORVAXIS/CorvaxImporte%1.RPT").arg(QLatin1String(kind)))
            : request(s,
                      QStringLiteral("(%1) and {VT_Corvax.ValorVenta} * -1 > 2000.37")
                          .arg(ranking::ArmarReporte(s).seleccion));
        QStringList shown; // each row's sales
        const int sold = column(out, QStringLiteral("Valor Venta"));
        for (const ReportLine &line : out.lines)
            if (line.kind == ReportLine::Row)
                shown << line.cells.value(sold);
        return shown;
    };
    const QStringList month{QLocale().toString(3000.0, 'f', 2)};
    for (const bool own : {true, false}) {
        const char *where = own ? "own condition" : "selection";
        EXPECT_EQ(sales("M", own, "01/02/2026", "28/02/2026"), month) << where;
        EXPECT_EQ(sales("M", own, "05/02/2026", "20/02/2026"), month) << where << ", part of the month";
        EXPECT_EQ(sales("M", own, "11/02/2026", "28/02/2026"), QStringList()) << where << ", one invoice";
        EXPECT_EQ(sales("M", own, "01/12/2025", "28/02/2026").filter(QLocale().toString(3000.0, 'f', 2)), month)
            << where << ", with folded months";
        EXPECT_EQ(sales("D", own, "01/02/2026", "28/02/2026"), QStringList()) << where << ", daily rows";
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT MES_DESDE FROM QM_ESTADISTICAS_ESTADO")).value(0).value(0).toString(),
              QStringLiteral("2026-02-01"));
    // February folded by a sale of March: the monthly rows give the same
    ASSERT_TRUE(q.exec(QStringLiteral(
        "INSERT INTO MV_CPTE (ID, TC, IdComprobante, FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, IdMoneda, COTIZACION) "
        "VALUES (990503, 'FC', '0001X0000503A', '2026-03-02', 'C00002', '   1', '   1', '   1', 1)")));
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, "
                                      "PRECIO, COSTO) SELECT 990503, 1, MIN(IdArticulo), '   1', 1, 10, 5 FROM "
                                      "MA_ARTICULOS")));
    for (const bool own : {true, false}) {
        EXPECT_EQ(sales("M", own, "01/02/2026", "28/02/2026"), month) << own << ", folded";
        EXPECT_EQ(sales("M", own, "05/02/2026", "20/02/2026"), month) << own << ", folded, part of the month";
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT MES_DESDE FROM QM_ESTADISTICAS_ESTADO")).value(0).value(0).toString(),
              QStringLiteral("2026-03-01"));
}

// A condition on an amount compares the decimal the report prints it from,
// never the double its sums hold: sales of February 2026 whose monthly rows
// are sums a double does not hold exactly, each article its own row (7 *
// 1,10 is 7.700000000000001; 0,1 + 0,2 units 0.30000000000000004; a profit
// of 1.000,20 - 90,14, 910.0600000000001; one of 101,15 - 60,69 on 101,15,
// 40.00000000000001 %), under =, <, <=, >, >= of "Importe", "Cantidad",
// "Utilidad" and "% Utilidad" against the figure each prints, written as a
// column is and through the columns' formulas, month not folded yet (read
// from its daily rows) and folded: each shows the articles whose decimals
// pass, worked out here in whole numbers.
TEST_F(StatisticsReports, AnAmountConditionComparesTheDecimalItPrints)
{
    // quantity, cost and sales of each article, in ten-thousandths
    struct Sale {
        const char *quantity, *price, *cost;
    };
    const std::vector<std::vector<Sale>> sales = {
        {{"7", "1.10", "0.5"}},
        {{"0.1", "10", "4"}, {"0.2", "10", "4"}},
        {{"1", "1000.2", "90.14"}},
        {{"1", "101.15", "60.69"}},
    };
    const auto articles =
        rows(QStringLiteral("SELECT a.IdArticulo FROM MA_ARTICULOS a JOIN TA_MONEDAS m ON "
                            "m.IdMoneda = a.IdMoneda WHERE m.LOCAL = 1 ORDER BY a.IdArticulo LIMIT 4"));
    ASSERT_EQ(articles.size(), 4);
    QSqlQuery q(check);
    struct Figures {
        qint64 quantity = 0, cost = 0, sold = 0;
    };
    std::vector<Figures> figures(sales.size());
    for (size_t a = 0; a < sales.size(); ++a) {
        const int document = 990701 + int(a);
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO MV_CPTE (ID, TC, IdComprobante, FECHA, CUENTA, IDVENDEDOR, "
                                          "UNEGOCIO, IdMoneda, COTIZACION) VALUES (%1, 'FC', '0001X%1A', "
                                          "'2026-02-1%2', 'C00001', '   1', '   1', '   1', 1)")
                               .arg(document)
                               .arg(a)))
            << q.lastError().text().toStdString();
        for (size_t l = 0; l < sales[a].size(); ++l) {
            const Sale &sale = sales[a][l];
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, "
                                              "CANTIDAD, PRECIO, COSTO) VALUES (%1, %2, '%3', '   1', %4, %5, %6)")
                                   .arg(document)
                                   .arg(l + 1)
                                   .arg(articles[int(a)][0].toString(), QLatin1String(sale.quantity),
                                        QLatin1String(sale.price), QLatin1String(sale.cost))))
                << q.lastError().text().toStdString();
            const qint64 quantity = fifthsOf(sale.quantity) / 10;
            figures[a].quantity += quantity;
            figures[a].cost += quantity * (fifthsOf(sale.cost) / 10) / 10000;
            figures[a].sold += quantity * (fifthsOf(sale.price) / 10) / 10000;
        }
    }
    // a measure: its condition as a report writes it, the figure compared,
    // and whether an article's decimals pass
    enum Op { Eq, Lt, Le, Gt, Ge };
    const auto holds = [](qint64 left, Op op, qint64 right) {
        return op == Eq ? left == right
            : op == Lt  ? left < right
            : op == Le  ? left <= right
            : op == Gt  ? left > right
                        : left >= right;
    };
    const struct Measure {
        const char *name, *expression, *figure;
        std::function<bool(const Figures &, Op)> passes;
    } measures[] = {
        {"Importe", "{@Col2}", "7.70", [&](const Figures &f, Op op) { return holds(f.sold, op, 77000); }},
        {"Cantidad", "{VT_Corvax.Consumo} * -1", "0.3",
         [&](const Figures &f, Op op) { return holds(f.quantity, op, 3000); }},
        {"Utilidad", "{VT_Corvax.ValorVenta} * -1 - {VT_Corvax.ValorCosto} * -1", "910.06",
         [&](const Figures &f, Op op) { return holds(f.sold - f.cost, op, 9100600); }},
        {"% Utilidad", "({@Col2} - {@Col1}) / {@Col2} * 100", "40",
         [&](const Figures &f, Op op) { return holds((f.sold - f.cost) * 100, op, 40 * f.sold); }},
    };
    const char *const ops[] = {"=", "<", "<=", ">", ">="};
    const auto shown = [&](const QString &condition) {
        ranking::RankingState s = everyFigure(0, 0, "01/02/2026", "28/02/2026");
        s.chkDetalleMensual = 1;
        const RenderedReport r =
            request(s, QStringLiteral("(%1) and %2").arg(ranking::ArmarReporte(s).seleccion, condition));
        QStringList out; // the articles' headers (the currency's left out)
        for (const ReportLine &line : r.lines)
            if (line.kind == ReportLine::GroupHeader && line.cells.value(0).contains(u'-'))
                out << line.cells.value(0).section(QStringLiteral(": "), -1).section(u'-', 0, 0).trimmed();
        return out;
    };
    for (const bool folded : {false, true}) {
        if (folded) { // February folded by a sale of March
            ASSERT_TRUE(q.exec(QStringLiteral(
                "INSERT INTO MV_CPTE (ID, TC, IdComprobante, FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, IdMoneda, "
                "COTIZACION) VALUES (990710, 'FC', '0001X990710A', '2026-03-02', 'C00002', '   1', '   1', '   1', "
                "1)")));
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, "
                                              "CANTIDAD, PRECIO, COSTO) VALUES (990710, 1, '%1', '   1', 1, 10, 5)")
                                   .arg(articles[0][0].toString())));
        }
        for (const Measure &m : measures)
            for (int op = Eq; op <= Ge; ++op) {
                QStringList expected;
                for (size_t a = 0; a < figures.size(); ++a)
                    if (m.passes(figures[a], Op(op)))
                        expected << articles[int(a)][0].toString().trimmed();
                const QString condition =
                    QStringLiteral("%1 %2 %3")
                        .arg(QLatin1String(m.expression), QLatin1String(ops[op]), QLatin1String(m.figure));
                EXPECT_EQ(shown(condition), expected)
                    << m.name << " " << ops[op] << " " << m.figure << (folded ? ", folded" : ", daily rows");
            }
        EXPECT_EQ(rows(QStringLiteral("SELECT MES_DESDE FROM QM_ESTADISTICAS_ESTADO")).value(0).value(0).toString(),
                  QLatin1String(folded ? "2026-03-01" : "2026-02-01"));
    }
}

// The profitability's view folds the deposits of a day or month into one
// row per customer, salesman and article (VT_Corvax_grupos): a condition on
// its group's sales is worked out on those rows, where its tables hold a
// row per deposit. The totals against the view itself, queried with the
// same condition after the request wrote its deposit groups.
TEST_F(StatisticsReports, AnAmountConditionSeesTheDepositsTheProfitabilityFolds)
{
    const ranking::RankingState s = everyFigure(1, 4, "01/12/2025", "31/12/2025");
    const QString condition = QStringLiteral("{VT_Corvax_grupos.ValorVenta1} * -1 > 1500");
    const RenderedReport r =
        request(s, QStringLiteral("(%1) and %2").arg(ranking::ArmarReporte(s).seleccion, condition));
    const auto view = rows(QStringLiteral("SELECT SUM(-ValorVenta1), SUM(-ValorVenta2), COUNT(*) FROM VT_Corvax_grupos "
                                          "WHERE TIPOREG = 'M' AND FECHA = '12/2025' AND -ValorVenta1 > 1500"));
    // row by deposit the condition keeps other amounts: the folded rows are what it must see
    const auto deposits = rows(QStringLiteral(
        "SELECT SUM(-ValorVenta1) FROM QM_CORVAX_MES_GRUPOS WHERE FECHA = '2025-12-01' AND -ValorVenta1 > 1500"));
    ASSERT_GT(std::abs(view.value(0).value(0).toDouble() - deposits.value(0).value(0).toDouble()), 1.0);
    const int g1 = column(r, QStringLiteral("Venta G1")), g2 = column(r, QStringLiteral("Venta G2"));
    ASSERT_GT(g1, 0);
    ASSERT_GT(g2, 0);
    int totals = 0;
    for (const ReportLine &line : r.lines) {
        if (line.kind != ReportLine::Total)
            continue;
        ++totals;
        EXPECT_NEAR(cell(line, g1), view[0][0].toDouble(), 0.006) << line.cells.join(u'|').toStdString();
        EXPECT_NEAR(cell(line, g2), view[0][1].toDouble(), 0.006) << line.cells.join(u'|').toStdString();
    }
    EXPECT_EQ(totals, 1);
}

// Months whose days are folded into them by the report itself: a condition
// on an amount is worked out on the view's rows, so the days of a month the
// period holds only in part (15 to 31 July, 1 to 10 December) become one
// row per month from the daily rows. Seventeen days of about 5 * 10^12
// with cents (8,5 * 10^13, past the cent a double holds), twelve of
// 500.000.000.000,1234 (four decimals at 6 * 10^12), ten credit notes of
// 45.000.000.000.000,01 and ten of 45.000.000.000.000,25, nine days of 90.000.000.000.000,0625 (8,1 * 10^14),
// a sale and a credit note that nearly cancel, and whole months of 10^14
// from the monthly rows. Every figure of "Resumen Mensual", "Resumen Diario"
// and the period by article, with a condition that keeps every row and
// without one, is the decimal sum of the lines; a condition on a part
// month's amount finds that month; then days added by the statistics step
// to a part month and to a whole one, and the same again; last, a condition
// on a month not folded yet finds it.
TEST_F(StatisticsReports, MonthsTheReportFoldsFromTheirDaysAreTheirExactSums)
{
    TypedLines typed;
    const auto line = [&](const QString &day, bool credit, int article, const QByteArray &price, const char *cost) {
        return typed.line(day, credit, article, price, cost, article);
    };
    std::vector<LargeLine> lines;
    for (int d = 1; d <= 31; ++d)
        lines.push_back(line(
            dayOf2022(7, d), false, 0,
            QByteArray::number(4987654321098LL + 1111LL * d) + '.' + QByteArray::number(10 + (d * 37) % 90), "1.01"));
    lines.push_back(line(dayOf2022(7, 16), false, 0, "0.68", "0")); // the part month's sum ends on ,25
    for (int d = 20; d <= 31; ++d)
        lines.push_back(line(dayOf2022(7, d), false, 1, "500000000000.1234", "0.0001"));
    for (int d = 1; d <= 10; ++d)
        lines.push_back(line(dayOf2022(12, d), true, 2, "45000000000000.01", "0.01"));
    for (int d = 1; d <= 10; ++d)
        lines.push_back(line(dayOf2022(12, d), true, 6, "45000000000000.25", "0.25"));
    for (int d = 1; d <= 9; ++d)
        lines.push_back(line(dayOf2022(12, d), false, 3, "90000000000000.0625", "3"));
    lines.push_back(line(dayOf2022(12, 5), false, 4, "50000000000000.25", "40000000000000"));
    lines.push_back(line(dayOf2022(12, 8), true, 4, "49999999999999.99", "40000000000000"));
    for (int d = 1; d <= 30; ++d)
        lines.push_back(line(dayOf2022(9, d), false, 5, "3333333333333.37", "1111111111111.13"));
    insertLines(lines);
    m_unitFifths = 10; // the figures in ten-thousandths
    const std::vector<SummaryCase> cases{
        {"resumen mensual de parte de los meses", "15/07/2022", "10/12/2022", 2, false},
        {"resumen diario de parte de los meses", "15/07/2022", "10/12/2022", 1, false},
        {"parte de los meses por artículo", "15/07/2022", "10/12/2022", 0, false},
    };
    const QString keepsEveryRow = QStringLiteral("{@Col2} <> 0.0001");
    everyFigureOfTheCases(cases, keepsEveryRow);
    everyFigureOfTheCases(cases);
    // a condition on a part month's amount finds that month alone (amounts
    // a condition's number holds as it is: 84.790.123.893.077,25,
    // -450.000.000.000.002,50 and 0,26)
    ranking::RankingState s = everyFigure(0, 0, "15/07/2022", "10/12/2022");
    s.chkDetalleMensual = 1;
    for (const int article : {0, 4, 6}) {
        qint64 units = 0;
        for (const LargeLine &l : lines)
            if (l.article == article && QLatin1String(l.day) >= QLatin1String("2022-07-15")
                && QLatin1String(l.day) <= QLatin1String("2022-12-10"))
                units += fifthsOf(l.price) / 10 * (l.credit ? -1 : 1);
        EXPECT_EQ(salesFoundBy(s, units), QStringList{amountIn(units, 100)}) << article;
    }
    // a day added to a part month and one to a whole month
    insertLines({line(dayOf2022(7, 31), false, 0, "4987654321098.99", "1.01"),
                 line(dayOf2022(9, 30), false, 5, "3333333333333.39", "1")});
    everyFigureOfTheCases(cases, keepsEveryRow);
    // twenty days of the month not folded yet (February 2026, the demo's
    // last), 99.753.086.444.295,25: the condition finds its one row
    std::vector<LargeLine> unfolded{line(QStringLiteral("2026-02-21"), false, 9, "0.95", "0")};
    for (int d = 1; d <= 20; ++d)
        unfolded.push_back(
            line(QStringLiteral("2026-02-%1").arg(d, 2, 10, QLatin1Char('0')), false, 9,
                 QByteArray::number(4987654321098LL + 1111LL * d) + '.' + QByteArray::number(10 + (d * 37) % 90), "1"));
    insertLines(unfolded);
    qint64 units = 0;
    for (const LargeLine &l : unfolded)
        units += fifthsOf(l.price) / 10;
    ASSERT_EQ(units % 2500, 0) << "a number a condition holds as it is";
    s = everyFigure(0, 0, "01/02/2026", "28/02/2026");
    s.chkDetalleMensual = 1;
    EXPECT_EQ(salesFoundBy(s, units), QStringList{amountIn(units, 100)});
    EXPECT_EQ(rows(QStringLiteral("SELECT MES_DESDE FROM QM_ESTADISTICAS_ESTADO")).value(0).value(0).toString(),
              QStringLiteral("2026-02-01"));
}

// The profitability's deposit groups (deposits 1 and 2 in group 1, 3 and 4
// in group 2, 1 and 3 in group 3, 2 and 4 in group 4): months of two
// deposits of 1,2 to 1,6 * 10^14 with cents each (a group's month their sum,
// 2,8 * 10^14), credit notes of 9.876.543.210.987,65 in one deposit and
// thirty sales of 500.000.000.000,1234 in another, a sale and a credit note
// that nearly cancel in two deposits of one group. Whole months (the
// monthly rows of each deposit, the engine adding them), part of them (the
// days of part months from the daily rows) and both with a condition on a
// group's amount (the deposits folded into the groups by the statement):
// each article's and the total's "Venta G1" ... "Venta G4" is the decimal
// sum of its lines in the group's deposits, and each "% Util." the
// percentage of those sums; with the price list "2" in "Venta", the
// group's quantity at the article's price.
TEST_F(StatisticsReports, TheProfitabilityGroupsAreTheExactSumsOfTheirDeposits)
{
    TypedLines typed;
    std::vector<LargeLine> lines;
    std::vector<int> deposits;
    const auto add = [&](int month, int d, bool credit, int article, int deposit, const QByteArray &price,
                         const char *cost) {
        lines.push_back(typed.line(dayOf2022(month, d), credit, article, price, cost, article * 4 + deposit));
        deposits.push_back(deposit);
    };
    for (int d = 1; d <= 31; ++d) {
        add(7, d, false, 0, 1,
            QByteArray::number(4987654321098LL + 1111LL * d) + '.' + QByteArray::number(10 + (d * 37) % 90),
            "1234567890123.45");
        add(7, d, false, 0, 2,
            QByteArray::number(3987654321098LL + 7LL * d) + '.' + QByteArray::number(10 + (d * 53) % 90),
            "987654321098.76");
    }
    for (int d = 1; d <= 12; ++d)
        add(8, d, true, 1, 3, "9876543210987.65", "1234567890123.41");
    for (int d = 1; d <= 30; ++d)
        add(8, d, false, 1, 4, "500000000000.1234", "100000000000.0001");
    add(9, 5, false, 2, 1, "50000000000000.25", "40000000000000");
    add(9, 8, true, 2, 2, "49999999999999.99", "40000000000000");
    insertLines(lines);
    QSqlQuery q(check);
    for (size_t i = 0; i < lines.size(); ++i)
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE MV_CPTE_ITEMS SET IDDEPOSITO = '   %1' WHERE IdCpte > 990400 AND "
                                          "RENGLON = %2")
                               .arg(deposits[i])
                               .arg(i + 1)))
            << q.lastError().text().toStdString();
    const auto articles =
        rows(QStringLiteral("SELECT trim(a.IdArticulo), a.PRECIO2 FROM MA_ARTICULOS a JOIN TA_MONEDAS m "
                            "ON m.IdMoneda = a.IdMoneda WHERE m.LOCAL = 1 ORDER BY a.IdArticulo LIMIT 3"));
    ASSERT_EQ(articles.size(), 3);
    const int groupOf[4][2] = {{1, 2}, {3, 4}, {1, 3}, {2, 4}};
    // sales, cost and the quantity at the price of the list "2" of an article
    // ("total": all) in group g from `from` to `to`, in ten-thousandths
    const auto sums = [&](const QString &article, int g, const char *from, const char *to) {
        std::array<qint64, 3> out{0, 0, 0};
        for (size_t i = 0; i < lines.size(); ++i) {
            const LargeLine &l = lines[i];
            if (QLatin1String(l.day) < QLatin1String(from) || QLatin1String(l.day) > QLatin1String(to)
                || (deposits[i] != groupOf[g][0] && deposits[i] != groupOf[g][1])
                || (article != QLatin1String("total") && articles[l.article][0].toString() != article))
                continue;
            const qint64 sign = l.credit ? -1 : 1;
            out[0] += sign * (fifthsOf(l.price) / 10);
            out[1] += sign * (fifthsOf(l.cost) / 10);
            out[2] += sign * (fifthsOf(articles[l.article][1].toString().toLatin1().constData()) / 10);
        }
        return out;
    };
    const struct Case {
        const char *name, *from, *to, *isoFrom, *isoTo;
        bool condition, priceList; // "Venta" the quantity at the price of the list "2"
    } cases[] = {
        {"meses enteros", "01/07/2022", "30/09/2022", "2022-07-01", "2022-09-30", false, false},
        {"parte de los meses", "15/07/2022", "10/09/2022", "2022-07-15", "2022-09-10", false, false},
        {"meses enteros, con una condición", "01/07/2022", "30/09/2022", "2022-07-01", "2022-09-30", true, false},
        {"parte de los meses, con una condición", "15/07/2022", "10/09/2022", "2022-07-15", "2022-09-10", true, false},
        {"meses enteros, a precio de lista", "01/07/2022", "30/09/2022", "2022-07-01", "2022-09-30", false, true},
        {"parte de los meses, a precio de lista, con una condición", "15/07/2022", "10/09/2022", "2022-07-15",
         "2022-09-10", true, true},
    };
    for (const Case &c : cases) {
        ranking::RankingState s = everyFigure(1, 4, c.from, c.to);
        s.cboCol2ListIndex = c.priceList ? 2 : 0;
        const RenderedReport r = c.condition
            ? request(s,
                      QStringLiteral("(%1) and {VT_Corvax_grupos.ValorVenta1} * -1 <> 0.0001")
                          .arg(ranking::ArmarReporte(s).seleccion))
            : request(s);
        int checked = 0;
        for (const ReportLine &line : r.lines) {
            if (line.kind != ReportLine::Row && line.kind != ReportLine::Total)
                continue;
            const QString article = line.kind == ReportLine::Total ? QStringLiteral("total")
                                                                   : line.cells.value(0).section(u'-', 0, 0).trimmed();
            ++checked;
            for (int g = 0; g < 4; ++g) {
                const auto [sold, cost, listed] = sums(article, g, c.isoFrom, c.isoTo);
                const QString where = QStringLiteral("%1, %2, G%3").arg(QLatin1String(c.name), article).arg(g + 1);
                EXPECT_EQ(line.cells.value(column(r, QStringLiteral("Venta G%1").arg(g + 1))),
                          amountIn(c.priceList ? listed : sold, 100))
                    << where.toStdString();
                if (c.priceList)
                    continue; // its percentage of a cost of 10^14 on a price of 10^2 aside
                const QString percent = line.cells.value(column(r, QStringLiteral("% Util. G%1").arg(g + 1)));
                // the percentage of a positive sale; none of a loss or no sale
                const long double share = (static_cast<long double>(sold) - cost) * 100 / sold;
                EXPECT_EQ(percent, sold > 0 ? QLocale().toString(double(share), 'f', 2) : QString())
                    << where.toStdString();
            }
        }
        EXPECT_EQ(checked, 4) << c.name;
    }
}

// Days of several lines of one customer and article (one daily row each) of
// 10^12 to 7 * 10^13 with two decimals, of 10^11 with four (where a line's
// double still holds them), with credit notes on the same days: ten sales of
// 20.000.000.000.000,08 on one day, whose doubles add up to ,78125 beside the
// day's 200.000.000.000.000,80 (past what a daily double holds to the cent,
// about 7 * 10^13: its double, ,8125, reads back as its ,80); five of
// 9.876.543.210.987,65 less two credit notes; a sale and a credit note that
// nearly cancel; the report's totals below 7 * 10^13. "Resumen Diario",
// "Resumen Mensual" and the year by article print every figure as the
// decimal sum of the lines; then lines added by the statistics step to days
// that have their rows, and a new day, in folded months, and the same again.
TEST_F(StatisticsReports, ADayOfSeveralLinesIsTheExactSumOfItsLines)
{
    TypedLines line;
    const auto repeated = [&line](std::vector<LargeLine> *to, int n, const QString &day, bool credit, int article,
                                  const QByteArray &price, const char *cost) {
        for (int i = 0; i < n; ++i)
            to->push_back(line(day, credit, article, price, cost));
    };
    std::vector<LargeLine> lines;
    repeated(&lines, 5, QStringLiteral("2021-03-11"), false, 1, "9876543210987.65", "1234567890123.41");
    repeated(&lines, 2, QStringLiteral("2021-03-11"), true, 1, "1234567890123.45", "1234567890123.41");
    repeated(&lines, 4, QStringLiteral("2021-04-05"), false, 2, "123456789012.3457", "0.01");
    repeated(&lines, 3, QStringLiteral("2021-04-05"), false, 2, "234567890123.4568", "0.03");
    repeated(&lines, 1, QStringLiteral("2021-04-05"), true, 2, "0.0001", "0");
    repeated(&lines, 1, QStringLiteral("2021-04-06"), false, 3, "50000000000000.25", "40000000000000");
    repeated(&lines, 1, QStringLiteral("2021-04-06"), true, 3, "49999999999999.99", "40000000000000");
    repeated(&lines, 3, QStringLiteral("2021-05-07"), false, 4, "1000000000000.10", "999999999999.99");
    repeated(&lines, 1, QStringLiteral("2021-05-07"), false, 4, "1000000000000.01", "0.01");
    repeated(&lines, 2, QStringLiteral("2021-05-07"), true, 4, "1000000000000.07", "0.07");
    repeated(&lines, 5, QStringLiteral("2021-05-08"), false, 5, "9999999999999.99", "6999999999999.99");
    repeated(&lines, 4, QStringLiteral("2021-05-09"), true, 6, "12500000000000.03", "0.03");
    insertLines(lines);
    m_unitFifths = 10; // the figures in ten-thousandths
    const auto byDay = linesInFifths(QStringLiteral("FECHA || '|' || ARTICULO"), QStringLiteral("2021-01-01"),
                                     QStringLiteral("2021-12-31"));
    ASSERT_EQ(byDay.size(), 6);
    const std::vector<SummaryCase> cases{
        {"resumen diario", "01/01/2021", "31/12/2021", 1, false},
        {"resumen mensual", "01/01/2021", "31/12/2021", 2, false},
        {"el año por artículo", "01/01/2021", "31/12/2021", 0, false},
    };
    everyFigureOfTheCases(cases);
    // lines added by the step to days that have their rows and a new day, in
    // months already folded
    std::vector<LargeLine> more;
    repeated(&more, 1, QStringLiteral("2021-03-11"), true, 1, "9876543210987.65", "1234567890123.41");
    repeated(&more, 3, QStringLiteral("2021-04-05"), true, 2, "123456789012.3457", "0.01");
    repeated(&more, 1, QStringLiteral("2021-05-08"), true, 5, "9999999999999.97", "6999999999999.99");
    repeated(&more, 3, QStringLiteral("2021-05-20"), false, 5, "3333333333333.33", "0.01");
    insertLines(more);
    ASSERT_EQ(rows(QStringLiteral("SELECT MES_DESDE > '2021-05-01' FROM QM_ESTADISTICAS_ESTADO")),
              (QVector<QVariantList>{{1}}));
    everyFigureOfTheCases(cases);
    // ten sales of 20.000.000.000.000,08 on one day: the day holds the double
    // nearest its 200.000.000.000.000,80 (,8125), not the sum of the lines'
    // doubles (,78125), and its row prints ,80
    std::vector<LargeLine> ten;
    repeated(&ten, 10, QStringLiteral("2021-06-10"), false, 0, "20000000000000.08", "1.01");
    insertLines(ten);
    ranking::RankingState s = everyFigure(0, 0, "01/06/2021", "30/06/2021");
    s.chkRMensual = 1;
    const RenderedReport r = request(s);
    EXPECT_EQ(cellOf(r, QStringLiteral("10/06/2021"), QStringLiteral("Valor Venta")),
              amountIn(2000000000000008000, 100));
    EXPECT_EQ(rows(QStringLiteral("SELECT ValorVenta = -200000000000000.8125 FROM QM_CORVAX_DIA "
                                  "WHERE FECHA = '2021-06-10'")),
              (QVector<QVariantList>{{1}}));
}
