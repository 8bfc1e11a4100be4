// The period a ranking request carries as a value: the plan of a statistics
// source reads its days from it when the selection states the same days,
// with the statement and the figures the selection alone gives; a selection
// that states other days holds as written, and a request without a period
// plans as it always did.
#include "DB_Dll.h"
#include "EntornoDemo.h"
#include "RankingFormulas.h"
#include "RankingRequest.h"
#include "RenderedReport.h"
#include "ReportBuilder.h"
#include "ReportDefinition.h"
#include "ReportEngine.h"
#include "TestSupport.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

using namespace reportengine;

namespace {

const QString kLogon = QStringLiteral("DSN=CORVIX_DEMO; UID=ADMIN; PWD=admin");

struct Request {
    const char *name;
    int tab, option;
    const char *from, *to;
    // Whether the days come from the request's period: not where the
    // definition leaves the selection's terms on FECHA out for its own.
    bool fromPeriod = true;
    std::function<void(ranking::RankingState &)> more = {};
};

void PrintTo(const Request &r, std::ostream *os)
{
    *os << r.name;
}

const Request kRequests[] = {
    {"byArticleMarch", 0, 0, "01/03/2024", "31/03/2024"},
    {"byCustomerOpenStart", 0, 2, "", "31/03/2024"},
    {"byArticleOpenEnd", 0, 0, "01/03/2024", ""},
    {"monthsPartMonth", 0, 0, "15/01/2024", "10/03/2024", true,
     [](ranking::RankingState &s) { s.chkDetalleMensual = 1; }},
    {"monthsOpenStart", 0, 1, "", "31/03/2024", true, [](ranking::RankingState &s) { s.chkDetalleMensual = 1; }},
    {"dailySummary", 0, 2, "01/02/2024", "29/02/2024", true, [](ranking::RankingState &s) { s.chkRMensual = 1; }},
    {"comparative", 0, 0, "01/03/2025", "31/03/2025", false, [](ranking::RankingState &s) { s.ChkComparativo = 1; }},
    {"profitability", 1, 4, "01/01/2024", "31/03/2024"},
    {"rankingTop", 2, 8, "01/01/2024", "31/12/2024"},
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

// One plan of the request's report: the statement, its parameters and the
// first stage's rows, with the period given (or none when both days are null).
struct Planned {
    QString sql, rowsSql, groupedSql;
    QVariantList params, rowsParams, groupedParams;
    bool fromRequest = false;
};

Planned planned(const ranking::ResultadoReporte &r, const QDate &from, const QDate &to)
{
    Planned p;
    ReportDefinition def;
    QString error;
    EXPECT_TRUE(loadReportDefinition(QStringLiteral(RP_SOURCE_DIR "/resources/") + r.archivoReporte, &def, &error))
        << error.toStdString();
    ReportBuilder b(def);
    BuildError be;
    EXPECT_TRUE(b.setFormulas(r.titulos + r.formulas, &be) && b.setParameters(r.parametros, &be)
                && b.setSelection(r.seleccion, &be))
        << be.text.toStdString();
    b.setPeriod(from, to);
    EXPECT_TRUE(b.prepareQuery(&p.sql, &p.params, &be)) << be.text.toStdString();
    p.fromRequest = b.periodFromRequest();
    EXPECT_TRUE(b.prepareStagedQuery(&p.rowsSql, &p.rowsParams, &p.groupedSql, &p.groupedParams, &be))
        << be.text.toStdString();
    return p;
}

void expectSameStatement(const Planned &a, const Planned &b)
{
    EXPECT_EQ(a.sql, b.sql);
    EXPECT_EQ(a.params, b.params);
    EXPECT_EQ(a.rowsSql, b.rowsSql);
    EXPECT_EQ(a.rowsParams, b.rowsParams);
    EXPECT_EQ(a.groupedSql, b.groupedSql);
    EXPECT_EQ(a.groupedParams, b.groupedParams);
}

class GivenPeriod : public ::testing::TestWithParam<Request> {};

TEST_P(GivenPeriod, SameStatementAsTheSelectionAlone)
{
    const ranking::ResultadoReporte r = requestOf(GetParam());
    ASSERT_EQ(r.fin, ranking::Fin::Reporte) << r.aviso.texto.toStdString();
    const Planned tree = planned(r, {}, {});
    const Planned given = planned(r, r.periodo.desde, r.periodo.hasta);
    EXPECT_FALSE(tree.fromRequest);
    EXPECT_EQ(given.fromRequest, GetParam().fromPeriod) << r.seleccion.toStdString();
    expectSameStatement(given, tree);
    static const QRegularExpression range(QStringLiteral("FECHA\\]? BETWEEN \\? AND \\?"));
    EXPECT_TRUE(range.match(tree.sql).hasMatch()) << tree.sql.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, GivenPeriod, ::testing::ValuesIn(kRequests),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GivenPeriodDisagrees, TheSelectionHolds)
{
    const ranking::ResultadoReporte march = requestOf(kRequests[0]);
    ASSERT_EQ(march.fin, ranking::Fin::Reporte);
    const Planned tree = planned(march, {}, {});
    ASSERT_TRUE(tree.params.contains(QStringLiteral("2024-03-01"))) << tree.sql.toStdString();
    // Other days, one open end more, or one day off: the selection's March.
    const QPair<QDate, QDate> others[] = {{QDate(2024, 1, 1), QDate(2024, 1, 31)},
                                          {QDate(), QDate(2024, 3, 31)},
                                          {QDate(2024, 3, 1), QDate(2024, 3, 30)}};
    for (const auto &[from, to] : others) {
        SCOPED_TRACE(from.toString(Qt::ISODate).toStdString() + " " + to.toString(Qt::ISODate).toStdString());
        const Planned given = planned(march, from, to);
        EXPECT_FALSE(given.fromRequest);
        expectSameStatement(given, tree);
        EXPECT_FALSE(given.params.contains(QStringLiteral("2024-01-01")));
        EXPECT_FALSE(given.params.contains(QStringLiteral("2024-03-30")));
    }

    // A selection that states no period keeps reading every day.
    const ranking::ResultadoReporte none = requestOf({"noDates", 0, 0, "", ""});
    ASSERT_EQ(none.fin, ranking::Fin::Reporte);
    ASSERT_EQ(none.periodo, ranking::Periodo{});
    const Planned all = planned(none, {}, {});
    const Planned stated = planned(none, QDate(2024, 3, 1), QDate(2024, 3, 31));
    EXPECT_FALSE(stated.fromRequest);
    expectSameStatement(stated, all);
    EXPECT_FALSE(all.sql.contains(QLatin1String("[FECHA] BETWEEN"))) << all.sql.toStdString();
}

// The figures the engine gives through the report control with and without
// the period, over the demo database with its statistics brought up to date.
class GivenPeriodFigures : public ::testing::Test {
protected:
    QStringList lines(const ranking::ResultadoReporte &r, bool withPeriod)
    {
        ReportEngineControl ctl;
        enginetest::loadRankingRequest(ctl, r, entorno.carpeta(), kLogon);
        if (!withPeriod)
            ctl.setPeriod({}, {});
        EXPECT_EQ(ctl.request().periodFrom, withPeriod ? r.periodo.desde : QDate());
        const QString file = entorno.archivo(QStringLiteral("periodo.rpt"));
        ctl.setDestination(2);
        ctl.setPropertyByName(QStringLiteral("PrintFileName"), file);
        ctl.setPropertyByName(QStringLiteral("PrintFileType"), 7);
        EXPECT_TRUE(ctl.run()) << ctl.lastErrorText().toStdString();
        RenderedReport out;
        QString error;
        EXPECT_TRUE(readExportFile(file, &out, &error)) << error.toStdString();
        QStringList l;
        for (const ReportLine &x : out.lines)
            l << QStringLiteral("%1 %2 | ").arg(int(x.kind)).arg(x.level) + x.cells.join(QStringLiteral(" | "));
        return l;
    }

    testsupport::EntornoDemo entorno;
};

TEST_F(GivenPeriodFigures, SameLines)
{
    ASSERT_TRUE(entorno.preparado());
    for (const Request &q : {kRequests[0], kRequests[3], kRequests[6]}) {
        SCOPED_TRACE(q.name);
        ranking::RankingState s =
            enginetest::rankingState(q.tab, q.option, QString::fromLatin1(q.from), QString::fromLatin1(q.to));
        if (q.more)
            q.more(s);
        ranking::NormalizarFechas(s);
        for (const auto &step : ranking::PlanEstadisticasDe(s).pasos)
            ASSERT_TRUE(DB_Dll::Main().EjecutaConsultaSQL(step.sql)) << step.sql.toStdString();
        const ranking::ResultadoReporte r = ranking::ArmarReporte(s);
        ASSERT_EQ(r.fin, ranking::Fin::Reporte) << r.aviso.texto.toStdString();
        const QStringList given = lines(r, true), tree = lines(r, false);
        EXPECT_GT(given.size(), 3);
        EXPECT_EQ(given, tree);
    }
}

} // namespace
