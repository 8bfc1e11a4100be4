// The period of a ranking request reaches the engine through its selection
// formula alone: the plan of a statistics source reads the stored rows of the
// days the selection states, whatever the request's kind, and the longest
// period the date boxes accept plans as one range of days.
#include "RankingFormulas.h"
#include "RankingRequest.h"
#include "ReportBuilder.h"
#include "ReportDefinition.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

using namespace reportengine;

namespace {

struct Request {
    const char *name;
    int tab, option;
    const char *from, *to;
    QStringList days; // the days the plan's parameters hold ("yyyy-mm-dd")
    std::function<void(ranking::RankingState &)> more = {};
};

void PrintTo(const Request &r, std::ostream *os)
{
    *os << r.name;
}

const Request kRequests[] = {
    {"byArticleMarch", 0, 0, "01/03/2024", "31/03/2024", {"2024-03-01", "2024-03-31"}},
    {"byCustomerOpenStart", 0, 2, "", "31/03/2024", {"2024-03-31"}},
    {"byArticleOpenEnd", 0, 0, "01/03/2024", "", {"2024-03-01"}},
    {"monthsPartMonth",
     0,
     0,
     "15/01/2024",
     "10/03/2024",
     {"2024-01-15", "2024-03-10"},
     [](ranking::RankingState &s) { s.chkDetalleMensual = 1; }},
    // Without a to date, the month list ends at the fiscal year's end.
    {"monthsOpenEnd",
     0,
     1,
     "01/12/2025",
     "",
     {"2025-12-01", "2025-12-31"},
     [](ranking::RankingState &s) {
         s.chkDetalleMensual = 1;
         s.finEjercicio = QDate(2025, 12, 31);
     }},
    {"dailySummary",
     0,
     2,
     "01/02/2024",
     "29/02/2024",
     {"2024-02-01", "2024-02-29"},
     [](ranking::RankingState &s) { s.chkRMensual = 1; }},
    {"comparative",
     0,
     0,
     "01/03/2025",
     "31/03/2025",
     {"2025-03-01", "2025-03-31"},
     [](ranking::RankingState &s) { s.ChkComparativo = 1; }},
    {"profitability", 1, 4, "01/01/2024", "31/03/2024", {"2024-01-01", "2024-03-31"}},
    {"rankingTop", 2, 8, "01/01/2024", "31/12/2024", {"2024-01-01", "2024-12-31"}},
};

ranking::ResultadoReporte requestOf(const Request &q)
{
    ranking::RankingState s =
        enginetest::rankingState(q.tab, q.option, QString::fromLatin1(q.from), QString::fromLatin1(q.to));
    if (q.more)
        q.more(s);
    ranking::NormalizarFechas(s);
    return ranking::ArmarReporte(s);
}

// The statement of the request's report, as planned without a connection.
bool planned(const ranking::ResultadoReporte &r, QString *sql, QVariantList *params)
{
    ReportDefinition def;
    QString error;
    EXPECT_TRUE(loadReportDefinition(QStringLiteral(RP_SOURCE_DIR "/resources/") + r.archivoReporte, &def, &error))
        << error.toStdString();
    ReportBuilder b(def);
    BuildError be;
    const bool ok = b.setFormulas(r.titulos + r.formulas, &be) && b.setParameters(r.parametros, &be)
        && b.setSelection(r.seleccion, &be) && b.prepareQuery(sql, params, &be);
    EXPECT_TRUE(ok) << be.text.toStdString();
    return ok;
}

class SelectionPeriod : public ::testing::TestWithParam<Request> {};

TEST_P(SelectionPeriod, ThePlanReadsTheDaysTheSelectionStates)
{
    const ranking::ResultadoReporte r = requestOf(GetParam());
    ASSERT_EQ(r.fin, ranking::Fin::Reporte) << r.aviso.texto.toStdString();
    QString sql;
    QVariantList params;
    ASSERT_TRUE(planned(r, &sql, &params));
    static const QRegularExpression range(QStringLiteral("FECHA\\]? BETWEEN \\? AND \\?"));
    EXPECT_TRUE(range.match(sql).hasMatch()) << sql.toStdString();
    for (const QString &day : GetParam().days)
        EXPECT_TRUE(params.contains(day)) << day.toStdString() << "\n" << sql.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, SelectionPeriod, ::testing::ValuesIn(kRequests),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SelectionPeriodNone, EveryDayIsRead)
{
    const ranking::ResultadoReporte none = requestOf({"noDates", 0, 0, "", "", {}});
    ASSERT_EQ(none.fin, ranking::Fin::Reporte);
    QString sql;
    QVariantList params;
    ASSERT_TRUE(planned(none, &sql, &params));
    EXPECT_FALSE(sql.contains(QLatin1String("[FECHA] BETWEEN"))) << sql.toStdString();
}

// "Resumen Mensual" over the longest period the boxes accept: 99,000 months
// in the selection's month list, planned as the one range of days they make.
TEST(SelectionPeriodLongest, AMonthListOfEveryMonthIsOneRange)
{
    const ranking::ResultadoReporte r = requestOf(
        {"centuries", 0, 0, "01/01/1753", "31/12/9999", {}, [](ranking::RankingState &s) { s.chkDetalleMensual = 1; }});
    ASSERT_EQ(r.fin, ranking::Fin::Reporte) << r.aviso.texto.toStdString();
    ASSERT_TRUE(r.seleccion.contains(QLatin1String("'12/9999'")));
    QString sql;
    QVariantList params;
    ASSERT_TRUE(planned(r, &sql, &params));
    EXPECT_EQ(sql.count(QLatin1String("BETWEEN")), 1) << sql.left(2000).toStdString();
    EXPECT_TRUE(params.contains(QStringLiteral("1753-01-01")));
    EXPECT_TRUE(params.contains(QStringLiteral("9999-12-31")));
}

} // namespace
