// The pages of the window's requests written to PDF files, one per request,
// for comparing what two builds print (scripts/compare-report-pages reads
// them back with pdftotext):
//
//   report_pages FOLDER OUTDIR [--size default|bench]
//
// FOLDER/<size>/db/CORVIX_DEMO.sqlite is generated with rp_demodb when it
// is missing, as bench_reportengine does (at `bench`, 1 M sales lines; keep
// FOLDER apart from the benchmark's, whose requests add days of sales). At
// the default size every grouping of the window is written (summarised over
// 2025, the monthly and daily summaries, the details, the ranking, the
// profitability, the comparative, amounts in each article's currency, the
// families, the business units and the charts); at `bench` the two long
// reports, "Por Artículo" and "Resumen Mensual" by article of 2025. Each
// request runs the statistics step the window runs before its report.
#include "BenchDemoConnection.h"
#include "MsgBox.h"
#include "ProgramFolder.h"
#include "RankingFormulas.h"
#include "RankingRequest.h"
#include "ReportEngine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <cstdio>
#include <functional>

namespace {

const QString kLogon = QStringLiteral("DSN=CORVIX_DEMO; UID=ADMIN; PWD=admin");

using ranking::RankingState;

RankingState year2025(int option)
{
    return enginetest::rankingState(0, option, QStringLiteral("01/01/2025"), QStringLiteral("31/12/2025"));
}

// A daily (false) or monthly (true) summary with quantities and amounts shown.
RankingState summary(RankingState s, bool monthly)
{
    (monthly ? s.chkDetalleMensual : s.chkRMensual) = 1;
    s.FrmCantidadVisible = true;
    s.CHKMuestraCantidades = 1;
    s.ChkMuestraImportes = 1;
    return s;
}

RankingState march2025(int option)
{
    return enginetest::rankingState(0, option, QStringLiteral("01/03/2025"), QStringLiteral("31/03/2025"));
}

struct PageRequest {
    const char *name;
    std::function<RankingState()> state;
};

// The two long reports at 1 M lines, as the benchmark requests them.
const PageRequest kLong[] = {
    {"articulo", [] { return year2025(0); }},
    {"mensual",
     [] {
         RankingState s = year2025(0);
         s.chkDetalleMensual = 1;
         return s;
     }},
};

const PageRequest kEveryGrouping[] = {
    {"articulo", [] { return year2025(0); }},
    {"rubro", [] { return year2025(1); }},
    {"cliente", [] { return year2025(2); }},
    {"proveedor", [] { return year2025(3); }},
    {"rentabilidad", [] { return enginetest::rankingState(1, 4, "01/01/2025", "31/12/2025"); }},
    {"marca", [] { return year2025(5); }},
    {"vendedor", [] { return year2025(6); }},
    {"familia", [] { return year2025(7); }},
    {"corvexo", [] { return year2025(8); }},
    {"familia_nivel", [] { return year2025(9); }},
    {"unegocio_fecha", [] { return march2025(10); }},
    {"otros_mensual",
     [] {
         RankingState s = year2025(11);
         enginetest::groupByOtherField(s, QStringLiteral("Mensual"));
         return s;
     }},
    {"categoria", [] { return year2025(12); }},
    {"zona", [] { return year2025(13); }},
    {"mensual", [] { return summary(year2025(0), true); }},
    {"mensual_cliente", [] { return summary(year2025(2), true); }},
    {"mensual_marca", [] { return summary(year2025(5), true); }},
    {"diario_cliente", [] { return summary(march2025(2), false); }},
    {"diario_articulo", [] { return summary(march2025(0), false); }},
    {"detalle_rubro",
     [] {
         RankingState s = year2025(1);
         s.chkResumido = 0;
         return s;
     }},
    {"ranking_top50",
     [] {
         RankingState s = enginetest::rankingState(2, 8, "01/01/2025", "31/12/2025");
         s.setCampo(QStringLiteral("TOP"), QStringLiteral("50"));
         return s;
     }},
    {"comparativo_rubro",
     [] {
         RankingState s = enginetest::rankingState(0, 1, "01/04/2025", "30/04/2025");
         s.ChkComparativo = 1;
         return s;
     }},
    {"moneda_origen",
     [] {
         RankingState s = year2025(0);
         s.ChkMonedaOrigen = 1;
         return s;
     }},
    {"familias_articulo",
     [] {
         RankingState s = year2025(0);
         s.chkFamilias = 1;
         return s;
     }},
    {"unegocio_cliente",
     [] {
         RankingState s = year2025(2);
         s.ChkUnidadNegocio = 1;
         return s;
     }},
    {"graficos_rubro",
     [] {
         RankingState s = year2025(1);
         s.chkGTorta = 1;
         s.chkGBarras = 1;
         s.chkGLineas = 1;
         return s;
     }},
};

// The statistics step the window runs before the report, then the report
// to `pdf`.
bool writePages(const QString &folder, const RankingState &s, const QString &pdf)
{
    for (const auto &step : ranking::PlanEstadisticasDe(s).pasos)
        if (!DB_Dll::Main().EjecutaConsultaSQL(step.sql) || DB_Dll::Main().gCnn.Errors().Count() > 0) {
            std::fprintf(stderr, "%s failed\n", qPrintable(step.sql));
            return false;
        }
    const ranking::ResultadoReporte r = ranking::ArmarReporte(s);
    reportengine::ReportEngineControl ctl;
    enginetest::loadRankingRequest(ctl, r, folder, kLogon);
    ctl.setDestination(2);
    ctl.setPropertyByName(QStringLiteral("PrintFileName"), pdf);
    ctl.setPropertyByName(QStringLiteral("PrintFileType"), 31);
    if (!ctl.run()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(pdf), qPrintable(ctl.lastErrorText()));
        return false;
    }
    return true;
}

// The database of the size, generated when missing, and the program's
// report definitions beside it.
bool prepareFolder(const QString &folder, const QString &size)
{
    if (!QFile::exists(folder + QStringLiteral("/db/CORVIX_DEMO.sqlite"))) {
        QDir(folder).mkpath(QStringLiteral("db"));
        std::printf("Generando la base de prueba (rp_demodb --size %s)...\n", qPrintable(size));
        std::fflush(stdout);
        if (QProcess::execute(QStringLiteral(RP_BINARY_DIR "/bin/rp_demodb"),
                              {QStringLiteral("--out"), folder + QStringLiteral("/db"), QStringLiteral("--name"),
                               QStringLiteral("CORVIX_DEMO"), QStringLiteral("--size"), size})
            != 0)
            return false;
    }
    return QProcess::execute(QStringLiteral("cp"),
                             {QStringLiteral("-r"), QStringLiteral(RP_BINARY_DIR "/program/RPTS_CORVAXIS"), folder})
        == 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    reportengine::registerReportEngine(); // as the program's main does
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.at(1).startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: report_pages FOLDER OUTDIR [--size default|bench]\n");
        return 2;
    }
    const QString size = args.contains(QStringLiteral("--size"))
        ? args.value(args.indexOf(QStringLiteral("--size")) + 1)
        : QStringLiteral("default");
    const QString folder = args.at(1) + QLatin1Char('/') + size;
    const QString out = QDir(args.at(2)).absolutePath();
    if (!prepareFolder(folder, size) || !QDir().mkpath(out))
        return 2;
    platform::setProgramFolder(folder);
    if (!rpbench::openDemoMainConnection()) {
        std::fprintf(stderr, "no se pudo abrir la base de datos\n");
        return 2;
    }
    platform::setModalHandler([](QDialog *) { return 0; });
    const bool large = size != QLatin1String("default");
    int failures = 0;
    const auto write = [&](const PageRequest &r) {
        const QString pdf = out + QLatin1Char('/') + QLatin1String(r.name) + QStringLiteral(".pdf");
        failures += writePages(folder, r.state(), pdf) ? 0 : 1;
        std::printf("%s\n", qPrintable(pdf));
        std::fflush(stdout);
    };
    if (large)
        for (const PageRequest &r : kLong)
            write(r);
    else
        for (const PageRequest &r : kEveryGrouping)
            write(r);
    return failures == 0 ? 0 : 1;
}
