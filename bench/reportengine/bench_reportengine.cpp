// The ranking request against the bare sqlite3 aggregate, side by side in one
// run, medians of 5, on a generated database (never in the test run).
//
//   bench_reportengine FOLDER [--size bench|bench3m|bench10m|default] [--cases a,b,...]
//
// FOLDER/<size>/db/CORVIX_DEMO.sqlite is generated with rp_demodb when it is
// missing (keep FOLDER under /tmp). Each case runs in a child process of its
// own, so that the peak memory printed (ru_maxrss) is its own:
//   request   the window's request: a day of new sales, the statistics step
//             the window runs, then the TOP-50 ranking of 2025 to PDF; held
//             against the bare TOP-50 GROUP BY over the sales lines of 2025
//             (targets: <= 1 s at 1 M lines, 1.5 s at 3 M, 3 s at 10 M;
//             <= 2x the bare query)
//   articulo  "Por Artículo" of 2025 to PDF against the bare GROUP BY per
//             article of that year's lines (target <= 5 s)
//   rebuild   the first full build (the step on empty statistics) against
//             one INSERT ... SELECT ... GROUP BY of the daily totals over
//             the lines (target <= 1.5x)
//   preview   (default size, 100,000 lines) each kind of ranking request,
//             click to preview: report built and its preview window laid
//             out (target <= 0.3 s each)
// Every case must stay under 500 MB. Exit status 0 when every target holds.
#include "DemoConnection.h"
#include "MsgBox.h"
#include "ProcRunner.h"
#include "ProgramFolder.h"
#include "RankingFormulas.h"
#include "RankingRequest.h"
#include "ReportBuilder.h"
#include "ReportDefinition.h"
#include "ReportEngine.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <sys/resource.h>
#include <vector>

namespace {

const QString kLogon = QStringLiteral("DSN=CORVIX_DEMO; UID=ADMIN; PWD=admin");
constexpr int kRuns = 5;

long peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Median milliseconds of kRuns runs of `work` (false stops the benchmark).
double medianMs(const std::function<bool(int)> &work)
{
    std::vector<double> ms;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        if (!work(run))
            std::exit(2);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}

bool sql(sqlite3 *db, const char *text)
{
    char *message = nullptr;
    if (sqlite3_exec(db, text, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "sqlite3: %s\n", message ? message : "?");
    sqlite3_free(message);
    return false;
}

// The rows of a bare query, read to the end.
bool bareRows(sqlite3 *db, const char *text, int *rows)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, text, -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite3: %s\n", sqlite3_errmsg(db));
        return false;
    }
    *rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        ++*rows;
    sqlite3_finalize(stmt);
    return true;
}

const char kBareRanking[] =
    "SELECT i.IDARTICULO, SUM(i.CANTIDAD) AS q, SUM(i.CANTIDAD * i.COSTO), SUM(i.CANTIDAD * i.PRECIO * c.COTIZACION) "
    "FROM MV_CPTE c JOIN MV_CPTE_ITEMS i ON i.IdCpte = c.ID "
    "WHERE c.FECHA BETWEEN '2025-01-01' AND '2025-12-31' AND c.ANULADO = 0 GROUP BY i.IDARTICULO ORDER BY q DESC LIMIT "
    "50";
const char kBareArticles[] =
    "SELECT i.IDARTICULO, SUM(i.CANTIDAD), SUM(i.CANTIDAD * i.COSTO), SUM(i.CANTIDAD * i.PRECIO * c.COTIZACION) "
    "FROM MV_CPTE c JOIN MV_CPTE_ITEMS i ON i.IdCpte = c.ID "
    "WHERE c.FECHA BETWEEN '2025-01-01' AND '2025-12-31' AND c.ANULADO = 0 GROUP BY i.IDARTICULO";
const char kBareRebuild[] =
    "DELETE FROM BENCH_DIA; "
    "INSERT INTO BENCH_DIA (FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion, "
    "Consumo, ValorCosto, ValorVenta) SELECT c.FECHA, c.UNEGOCIO, i.IDDEPOSITO, c.CUENTA, c.IDVENDEDOR, i.IDARTICULO, "
    "a.IdMoneda, "
    "c.COTIZACION, -SUM(t.SIGNO * i.CANTIDAD), -SUM(t.SIGNO * i.CANTIDAD * i.COSTO), "
    "-SUM(t.SIGNO * i.CANTIDAD * i.PRECIO * c.COTIZACION) "
    "FROM MV_CPTE c JOIN TA_COMPROBANTES t ON t.CODIGO = c.TC JOIN MV_CPTE_ITEMS i ON i.IdCpte = c.ID "
    "LEFT JOIN MA_ARTICULOS a ON a.IdArticulo = i.IDARTICULO WHERE t.ESTADISTICA = 'V' AND c.ANULADO = 0 "
    "GROUP BY c.FECHA, c.UNEGOCIO, i.IDDEPOSITO, c.CUENTA, c.IDVENDEDOR, i.IDARTICULO, c.COTIZACION";

// A day of new sales: the documents of 22/12/2025 once more, dated
// 26/12/2025 for the first run, 27/12/2025 for the second and so on,
// numbered after the last document (IdComplemento 1000000 and up, so that
// the next benchmark removes them first).
bool addDayOfSales(sqlite3 *db, int run)
{
    if (run == 0
        && !sql(db,
                "DELETE FROM MV_CPTE_ITEMS WHERE IdCpte IN (SELECT ID FROM MV_CPTE WHERE IdComplemento >= 1000000);"
                "DELETE FROM MV_CPTE WHERE IdComplemento >= 1000000;"))
        return false;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT MAX(ID) FROM MV_CPTE", -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    sqlite3_step(stmt);
    const QByteArray offset = QByteArray::number(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    const QByteArray day = "'2025-12-" + QByteArray::number(26 + run) + "'";
    const QByteArray text =
        "BEGIN;"
        "INSERT INTO MV_CPTE (ID, TC, IdComprobante, IdComplemento, FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, "
        " IDCOND_CPRA_VTA, IdMoneda, COTIZACION, TOTAL, ANULADO) "
        "SELECT ID + "
        + offset + ", TC, IdComprobante, 1000000 + ID + " + offset + ", " + day
        + ", CUENTA, "
          " IDVENDEDOR, UNEGOCIO, IDCOND_CPRA_VTA, IdMoneda, COTIZACION, TOTAL, ANULADO FROM MV_CPTE "
          " WHERE FECHA = '2025-12-22' AND IdComplemento < 1000000;"
          "INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
          "SELECT i.IdCpte + "
        + offset
        + ", i.RENGLON, i.IDARTICULO, i.IDDEPOSITO, i.CANTIDAD, i.PRECIO, i.COSTO "
          "FROM MV_CPTE_ITEMS i JOIN MV_CPTE c ON c.ID = i.IdCpte WHERE c.FECHA = '2025-12-22' AND c.IdComplemento < "
          "1000000;"
          "COMMIT;";
    return sql(db, text.constData());
}

ranking::RankingState stateFor(const QString &kind)
{
    ranking::RankingState s;
    s.OptTipoRep.fill(false);
    s.NOMBRE = QStringLiteral("Benchmark");
    s.chkResumido = 1;
    s.hoy = QDate(2026, 1, 15);
    s.setCampo(QStringLiteral("FECHA_DESDE"), QStringLiteral("01/01/2025"));
    s.setCampo(QStringLiteral("FECHA_HASTA"), QStringLiteral("31/12/2025"));
    if (kind == QLatin1String("ranking")) {
        s.SSTab1 = 2;
        s.OptTipoRep[8] = true;
        s.setCampo(QStringLiteral("TOP"), QStringLiteral("50"));
    } else if (kind == QLatin1String("articulo")) {
        s.OptTipoRep[0] = true;
    } else if (kind == QLatin1String("cliente")) {
        s.OptTipoRep[2] = true;
    } else if (kind == QLatin1String("diario")) {
        s.OptTipoRep[2] = true;
        s.chkRMensual = 1;
        s.setCampo(QStringLiteral("FECHA_DESDE"), QStringLiteral("01/03/2025"));
        s.setCampo(QStringLiteral("FECHA_HASTA"), QStringLiteral("31/03/2025"));
    } else if (kind == QLatin1String("mensual")) {
        s.OptTipoRep[0] = true;
        s.chkDetalleMensual = 1;
    } else if (kind == QLatin1String("rentabilidad")) {
        s.SSTab1 = 1;
        s.OptTipoRep[4] = true;
    }
    return s;
}

// The statistics step the window runs before the report.
bool statisticsStep(const ranking::RankingState &s)
{
    for (const auto &step : ranking::PlanEstadisticasDe(s).pasos)
        if (!DB_Dll::Main().EjecutaConsultaSQL(step.sql) || DB_Dll::Main().gCnn.Errors().Count() > 0) {
            std::fprintf(stderr, "%s failed\n", qPrintable(step.sql));
            return false;
        }
    return true;
}

// The report of a request to its destination (0 preview, 2 PDF).
bool report(const QString &folder, const ranking::RankingState &s, int destination)
{
    const ranking::ResultadoReporte r = ranking::ArmarReporte(s);
    reportengine::ReportEngineControl ctl;
    enginetest::loadRankingRequest(ctl, r, folder, kLogon);
    ctl.setDestination(destination);
    ctl.setPropertyByName(QStringLiteral("PrintFileName"), folder + QStringLiteral("/bench.pdf"));
    ctl.setPropertyByName(QStringLiteral("PrintFileType"), 31);
    if (!ctl.run()) {
        std::fprintf(stderr, "report: %s\n", qPrintable(ctl.lastErrorText()));
        return false;
    }
    return true;
}

bool within(const char *what, double value, double limit, const char *unit)
{
    const bool ok = value <= limit;
    std::printf("  %-44s %9.2f %s (target <= %.2f): %s\n", what, value, unit, limit, ok ? "met" : "NOT met");
    return ok;
}

// The statement a request's report runs (--case DIR sql KIND).
int printStatement(const QString &folder, const QString &kind)
{
    const ranking::ResultadoReporte r = ranking::ArmarReporte(stateFor(kind));
    reportengine::ReportDefinition def;
    QString error;
    if (!reportengine::loadReportDefinition(folder + QLatin1Char('/') + r.archivoReporte, &def, &error))
        return 2;
    reportengine::ReportBuilder b(def);
    reportengine::BuildError be;
    QString sql;
    QVariantList params;
    if (!b.setFormulas(r.titulos + r.formulas, &be) || !b.setParameters(r.parametros, &be)
        || !b.setSelection(r.seleccion, &be) || !b.prepareQuery(&sql, &params, &be))
        return 2;
    std::printf("%s\n%s\n%s\n", qPrintable(r.archivoReporte), qPrintable(r.seleccion), qPrintable(sql));
    for (const QString &f : r.formulas)
        if (!f.trimmed().isEmpty())
            std::printf("  %s\n", qPrintable(f));
    for (const QVariant &p : params)
        std::printf("  ? %s\n", qPrintable(p.toString()));
    return 0;
}

int runCase(const QString &folder, const QString &name, const QString &size)
{
    if (name == QLatin1String("sql"))
        return printStatement(folder, size);
    platform::setProgramFolder(folder);
    if (!enginetest::openDemoMainConnection()) {
        std::fprintf(stderr, "no se pudo abrir la base de datos\n");
        return 2;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open((folder + QStringLiteral("/db/CORVIX_DEMO.sqlite")).toUtf8().constData(), &db) != SQLITE_OK)
        return 2;
    int rows = 0;
    bool pass = true;
    std::printf("%s (%s):\n", qPrintable(name), qPrintable(size));
    if (name == QLatin1String("request")) {
        const ranking::RankingState s = stateFor(QStringLiteral("ranking"));
        std::vector<double> steps, reports, totals;
        for (int run = 0; run < kRuns; ++run) {
            if (!addDayOfSales(db, run))
                return 2;
            QElapsedTimer t;
            t.start();
            if (!statisticsStep(s))
                return 2;
            const double step = double(t.nsecsElapsed()) / 1e6;
            if (!report(folder, s, 2))
                return 2;
            const double total = double(t.nsecsElapsed()) / 1e6;
            steps.push_back(step);
            reports.push_back(total - step);
            totals.push_back(total);
        }
        const double bare = medianMs([&](int) { return bareRows(db, kBareRanking, &rows); });
        const double limit = size == QLatin1String("bench10m") ? 3000 : size == QLatin1String("bench3m") ? 1500 : 1000;
        std::printf("  statistics step after a day of new sales     %9.1f ms\n", median(steps));
        std::printf("  TOP-50 ranking of 2025 to PDF                %9.1f ms\n", median(reports));
        std::printf("  bare sqlite3 TOP-50 GROUP BY over the lines  %9.1f ms (%d rows)\n", bare, rows);
        pass = within("whole request", median(totals), limit, "ms") & pass;
        pass = within("whole request / bare query", median(totals) / bare, 2, "x") & pass;
    } else if (name == QLatin1String("articulo")) {
        const ranking::RankingState s = stateFor(name);
        platform::setModalHandler([](QDialog *) { return 0; });
        const double preview = medianMs([&](int) { return report(folder, s, 0); });
        const double ms = medianMs([&](int) { return report(folder, s, 2); });
        const double bare = medianMs([&](int) { return bareRows(db, kBareArticles, &rows); });
        std::printf("  bare sqlite3 GROUP BY per article            %9.1f ms (%d rows)\n", bare, rows);
        std::printf("  the same report to the preview (no pages)    %9.1f ms\n", preview);
        std::printf("  page writing (PDF less preview)              %9.1f ms\n", ms - preview);
        pass = within("\"Por Artículo\" of 2025 to PDF", ms, 5000, "ms") & pass;
    } else if (name == QLatin1String("rebuild")) {
        // A first run: the statistics tables empty (emptied outside the timing).
        std::string error;
        std::vector<double> fullMs;
        for (int run = 0; run < kRuns; ++run) {
            if (!sql(db, "DELETE FROM QM_ESTADISTICAS_ESTADO; DELETE FROM QM_CORVAX_DIA; DELETE FROM QM_CORVAX_MES;"))
                return 2;
            QElapsedTimer t;
            t.start();
            if (!demodb::runProcedure(db, "QM_RECONS_ESTADISTICAS_PASO1", {"V"}, &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 2;
            }
            fullMs.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        const double full = median(fullMs);
        sql(db, "DROP TABLE IF EXISTS BENCH_DIA; CREATE TABLE BENCH_DIA AS SELECT * FROM QM_CORVAX_DIA WHERE 0");
        const double bare =
            medianMs([&](int) { return sql(db, "BEGIN") && sql(db, kBareRebuild) && sql(db, "COMMIT"); });
        sql(db, "DROP TABLE BENCH_DIA");
        std::printf("  one INSERT ... SELECT ... GROUP BY            %9.1f ms\n", bare);
        std::printf("  first full build (daily and monthly)         %9.1f ms\n", full);
        pass = within("full rebuild / single statement", full / bare, 1.5, "x") & pass;
    } else if (name == QLatin1String("preview")) {
        platform::setModalHandler([](QDialog *) { return 0; });
        for (const char *kind : {"ranking", "articulo", "cliente", "diario", "mensual", "rentabilidad"}) {
            const ranking::RankingState s = stateFor(QLatin1String(kind));
            const double ms = medianMs([&](int) { return statisticsStep(s) && report(folder, s, 0); });
            pass = within(qPrintable(QStringLiteral("click to preview: %1").arg(QLatin1String(kind))), ms, 300, "ms")
                & pass;
        }
    }
    sqlite3_close(db);
    pass = within("peak memory", double(peakMb()), 500, "MB") & pass;
    return pass ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    const QStringList args = app.arguments();
    if (args.size() >= 5 && args.at(1) == QLatin1String("--case"))
        return runCase(args.at(2), args.at(3), args.at(4));
    if (args.size() < 2 || args.at(1).startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr,
                     "usage: bench_reportengine FOLDER [--size bench|bench3m|bench10m|default] [--cases a,b]\n");
        return 2;
    }
    const QString size = args.contains(QStringLiteral("--size"))
        ? args.value(args.indexOf(QStringLiteral("--size")) + 1)
        : QStringLiteral("bench");
    QStringList cases = size == QLatin1String("default") ? QStringList{QStringLiteral("preview")}
        : size == QLatin1String("bench")
        ? QStringList{QStringLiteral("request"), QStringLiteral("articulo"), QStringLiteral("rebuild")}
        : QStringList{QStringLiteral("request")};
    if (args.contains(QStringLiteral("--cases")))
        cases = args.value(args.indexOf(QStringLiteral("--cases")) + 1).split(QLatin1Char(','));
    const QString folder = args.at(1) + QLatin1Char('/') + size;
    if (!QFile::exists(folder + QStringLiteral("/db/CORVIX_DEMO.sqlite"))) {
        QDir(folder).mkpath(QStringLiteral("db"));
        std::printf("Generando la base de prueba (rp_demodb --size %s)...\n", qPrintable(size));
        std::fflush(stdout);
        const int rc =
            QProcess::execute(QStringLiteral(RP_BINARY_DIR "/bin/rp_demodb"),
                              {QStringLiteral("--out"), folder + QStringLiteral("/db"), QStringLiteral("--name"),
                               QStringLiteral("CORVIX_DEMO"), QStringLiteral("--size"), size});
        if (rc != 0)
            return 2;
    }
    // The shipped report definitions next to the database.
    QProcess::execute(QStringLiteral("cp"),
                      {QStringLiteral("-r"), QStringLiteral(RP_BINARY_DIR "/program/RPTS_CORVAXIS"), folder});
    int failures = 0;
    for (const QString &name : cases) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--case"), folder, name, size});
        child.waitForFinished(-1);
        failures += child.exitCode() == 0 ? 0 : 1;
    }
    std::printf("%s\n", failures == 0 ? "Todos los objetivos se cumplen" : "Hay objetivos sin cumplir");
    return failures == 0 ? 0 : 1;
}
