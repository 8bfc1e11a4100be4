// The ranking request against the bare sqlite3 aggregate, side by side in one
// run, medians of 5, on a generated database (never in the test run).
//
//   bench_reportengine FOLDER [--size bench|bench3m|bench10m|default] [--cases a,b,...]
//                      [Google Benchmark options, handed to every case]
//
// FOLDER/<size>/db/CORVIX_DEMO.sqlite is generated with rp_demodb when it is
// missing (keep FOLDER under /tmp). Each case runs in a child process of its
// own (this program again, with --benchmark_filter=^<Case>/), so that the
// peak memory printed (ru_maxrss) is its own:
//   request   Request/whole: the window's request: a day of new sales (added
//             outside the timing; a late day, of December 2025, a month in
//             the monthly rows; Request/today the same after a day of
//             sales after the last month, a figure), the statistics step
//             the window runs, then
//             the TOP-50 ranking of 2025 to PDF (targets: <= 0.15 s at 1 M
//             lines, 0.30 s at 10 M, the step alone <= 0.3 s at 10 M); held
//             against Request/bare, the bare TOP-50 GROUP BY over the sales
//             lines of 2025 (<= 2x), Request/stats, the same over the monthly
//             statistics (a figure), and Request/duckdb and Request/duckdb1,
//             DuckDB with 8 threads and with 1 over a copy of the same
//             documents and lines (the faster of the two the reference:
//             <= 2.5x at 1 M, <= 2x at 10 M; its library fetched by
//             setup_duckdb.sh); the requests after the first in the process
//             open no reader connection; one more run after the timed ones times the
//             report built and its PDF written apart (build_ms, pdf_ms). The
//             days earlier benchmarks added are removed, and the statistics
//             step run once, before the first timed run.
//   articulo  Articulo/pdf: "Por Artículo" of 2025 to PDF (<= 1.5 s, 150 MB)
//             against Articulo/bare, the bare GROUP BY per article of that
//             year's lines; Articulo/preview, the same report to the preview
//             (the window's click to its first page painted); both against
//             Articulo/statement, the report's own statement (as the data
//             layer writes it for SQLite, its values in place) run alone on
//             the benchmark's plain connection, its rows read to the end:
//             the preview <= 2x, the PDF <= 3x; Articulo/phases, one more
//             report with each phase timed (counters, ms: sql_ms, the plan,
//             the first stage grouped by the connection and the rows'
//             statement opened; rows_ms, reading the rows (waiting for them:
//             they are stepped ahead on a thread of their own); formulas_ms;
//             grouping_ms, the rest of
//             placing the rows in their groups and ordering them; lines_ms;
//             layout_ms; first_page_ms, the first page painted as the preview
//             shows it; pdf_ms, every page to PDF)
//   mensual   Mensual/pdf: "Resumen Mensual" by article of 2025 to PDF
//             (<= 3 s, 200 MB); Mensual/preview, Mensual/statement and
//             Mensual/phases as for "Por Artículo" (the preview <= 1.5x the
//             statement, the PDF <= 2x)
//   siglos    Siglos/pdf: the same over the longest period the date boxes
//             accept, 01/01/1753 to 31/12/9999 (99,000 months in the
//             selection's month list; <= 300 MB: at 1 M lines the
//             report holds every year of sales, twice 2025's lines)
//   largo     Largo/export, Largo/pdf: the monthly detail by article of 2024
//             and 2025 to the export file, then that file to a PDF
//             (<= 500 MB each; run with bench10m)
//   rebuild   Rebuild/full: the first full build (the step on empty
//             statistics, emptied outside the timing) against Rebuild/bare,
//             one INSERT ... SELECT ... GROUP BY of the daily totals over the
//             lines (target <= 1.5x), and Rebuild/bare_cache, the same
//             statement with the page cache the build reads with (<= 1.0x)
//   paso      Paso/after: the statistics step alone after a day of new sales
//             dated after the last month with sales (in the daily rows only
//             until a later month sells; target <= 0.15 s, 0.3 s at 10 M);
//             Paso/late: the same after a day of December 2025, a month
//             already in the monthly rows (a figure)
//   repair    Repair/total: the statistics repair (QM_RECONS_ESTADISTICAS_TOTAL
//             'V': every statistics row deleted and built again), its peak
//             memory (<= 350 MB; run with bench10m)
//   preview   (default size, 100,000 lines) Preview/<kind>: each kind of
//             ranking request, click to preview: report built and its preview
//             window laid out (target <= 0.15 s each)
//   pages     Pages/<kind>: the pages alone of a report built once (outside
//             the timing, through the export file): its layout, its first
//             page as the preview shows it, and its PDF by the engine's own
//             writer (counters layout_ms, preview_ms, pdf_ms, pages, and
//             layout_cpu, pdf_cpu: the main thread's processor time, ms); a
//             figure per kind, for the per-page cost
// Every case must stay under 500 MB. Each case prints its targets "met" or
// "NOT met" ("not measured" when the case was skipped), the first run in its fresh process and the load average (with
// a warning when it is above the number of processors); the wall time of
// each case with the process's processor time beside it (cpu_ms), and the
// peak memory of each case's own runs (peak_MiB: the kernel's high-water
// mark set back before them). The exit status is 0 when every target holds. RP_BENCH_REPEATS=1 runs each
// case once (a quick look, no median).
#include "BenchTargets.h"
#include "BenchDemoConnection.h"
#include "DbProvider.h"
#include "ReportData.h"
#include "MsgBox.h"
#include "ProcRunner.h"
#include "ProgramFolder.h"
#include "RankingFormulas.h"
#include "RankingRequest.h"
#include "ReportBuilder.h"
#include "ReportDefinition.h"
#include "ReportEngine.h"
#include "RenderedReport.h"

#include <thread>
#include <QApplication>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <dlfcn.h>
#include <functional>
#include <map>
#include <sqlite3.h>
#include <vector>

namespace {

const QString kLogon = QStringLiteral("DSN=CORVIX_DEMO; UID=ADMIN; PWD=admin");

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
// The same TOP-50 over the program's own monthly statistics of 2025.
const char kStatsRanking[] =
    "SELECT IDARTICULO, SUM(Consumo) AS q, SUM(ValorCosto), SUM(ValorVenta) FROM QM_CORVAX_MES "
    "WHERE FECHA BETWEEN '2025-01-01' AND '2025-12-31' GROUP BY IDARTICULO ORDER BY q DESC LIMIT 50";
const char kBareArticles[] =
    "SELECT i.IDARTICULO, SUM(i.CANTIDAD), SUM(i.CANTIDAD * i.COSTO), SUM(i.CANTIDAD * i.PRECIO * c.COTIZACION) "
    "FROM MV_CPTE c JOIN MV_CPTE_ITEMS i ON i.IdCpte = c.ID "
    "WHERE c.FECHA BETWEEN '2025-01-01' AND '2025-12-31' AND c.ANULADO = 0 GROUP BY i.IDARTICULO";
const char kBareRebuild[] =
    "INSERT INTO BENCH_DIA (FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion, "
    "Consumo, ValorCosto, ValorVenta) SELECT c.FECHA, c.UNEGOCIO, i.IDDEPOSITO, c.CUENTA, c.IDVENDEDOR, i.IDARTICULO, "
    "a.IdMoneda, "
    "c.COTIZACION, -SUM(t.SIGNO * i.CANTIDAD), -SUM(t.SIGNO * i.CANTIDAD * i.COSTO), "
    "-SUM(t.SIGNO * i.CANTIDAD * i.PRECIO * c.COTIZACION) "
    "FROM MV_CPTE c JOIN TA_COMPROBANTES t ON t.CODIGO = c.TC JOIN MV_CPTE_ITEMS i ON i.IdCpte = c.ID "
    "LEFT JOIN MA_ARTICULOS a ON a.IdArticulo = i.IDARTICULO WHERE t.ESTADISTICA = 'V' AND c.ANULADO = 0 "
    "GROUP BY c.FECHA, c.UNEGOCIO, i.IDDEPOSITO, c.CUENTA, c.IDVENDEDOR, i.IDARTICULO, c.COTIZACION";

// The documents earlier benchmarks added (IdComplemento 1000000 and up)
// removed; the caller folds the removal into the statistics before it
// times anything.
bool undoEarlierDays(sqlite3 *db)
{
    return sql(db,
               "DELETE FROM MV_CPTE_ITEMS WHERE IdCpte IN (SELECT ID FROM MV_CPTE WHERE IdComplemento >= 1000000);"
               "DELETE FROM MV_CPTE WHERE IdComplemento >= 1000000;");
}

// A day of new sales: the documents of 22/12/2025 once more, dated
// 26/12/2025 (or `first`) for the first run, the day after for the second
// and so on, numbered after the last document (IdComplemento 1000000 and
// up, so that the next benchmark removes them first).
bool addDayOfSales(sqlite3 *db, int run, const QDate &first = QDate(2025, 12, 26))
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT MAX(ID) FROM MV_CPTE", -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    sqlite3_step(stmt);
    const QByteArray offset = QByteArray::number(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    const QByteArray day = "'" + first.addDays(run).toString(Qt::ISODate).toLatin1() + "'";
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
    } else if (kind == QLatin1String("mensual") || kind == QLatin1String("largo") || kind == QLatin1String("siglos")) {
        s.OptTipoRep[0] = true;
        s.chkDetalleMensual = 1;
        if (kind == QLatin1String("largo"))
            s.setCampo(QStringLiteral("FECHA_DESDE"), QStringLiteral("01/01/2024"));
        if (kind == QLatin1String("siglos")) {
            s.setCampo(QStringLiteral("FECHA_DESDE"), QStringLiteral("01/01/1753"));
            s.setCampo(QStringLiteral("FECHA_HASTA"), QStringLiteral("31/12/9999"));
        }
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
bool report(const QString &folder, const ranking::RankingState &s, int destination, int fileType = 31,
            const QString &file = QStringLiteral("bench.pdf"))
{
    const ranking::ResultadoReporte r = ranking::ArmarReporte(s);
    reportengine::ReportEngineControl ctl;
    enginetest::loadRankingRequest(ctl, r, folder, kLogon);
    ctl.setDestination(destination);
    ctl.setPropertyByName(QStringLiteral("PrintFileName"), folder + QLatin1Char('/') + file);
    ctl.setPropertyByName(QStringLiteral("PrintFileType"), fileType);
    if (!ctl.run()) {
        std::fprintf(stderr, "report: %s\n", qPrintable(ctl.lastErrorText()));
        return false;
    }
    return true;
}

// What a case's child works on: the program folder and its database.
QString g_folder;
sqlite3 *g_db = nullptr;

// The pages of a PDF the benchmark wrote (its page objects), read a block
// at a time (a long report's file is larger than the memory counted).
int pdfPages(const QString &file = QStringLiteral("bench.pdf"))
{
    QFile f(g_folder + QLatin1Char('/') + file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    int pages = 0;
    QByteArray carry;
    for (QByteArray block = f.read(1 << 20); !block.isEmpty(); block = f.read(1 << 20)) {
        const QString text = QString::fromLatin1(carry + block);
        // Matches wholly inside the last 32 characters wait for the next block.
        const qsizetype keep = qMin<qsizetype>(32, text.size());
        for (QRegularExpressionMatchIterator it = page.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedStart() < text.size() - keep)
                ++pages;
        }
        carry = text.right(keep).toLatin1();
    }
    for (QRegularExpressionMatchIterator it = page.globalMatch(QString::fromLatin1(carry)); it.hasNext(); it.next())
        ++pages;
    return pages;
}

// The machine's load average now (the 1-minute figure).
double loadAverage()
{
    double load[3] = {0, 0, 0};
    return getloadavg(load, 3) > 0 ? load[0] : -1;
}

// A warning when the machine's load is above its number of processors:
// the case's times are then those of a machine shared with other work, its
// targets not measured as they are meant.
void warnOfLoad()
{
    const double load = loadAverage();
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores > 0 && load > double(cores))
        std::printf("WARNING: load average %.2f above the %u processors: the times are not a quiet machine's\n", load,
                    cores);
}

// The time of the first run of a case in this process (a fresh process: the
// first request's cold caches counted), by case.
std::map<std::string, double> g_firstMs;
// The case being run (set by the registration's wrapper).
std::string g_case;

// The processor time of this process so far (every thread), in ms.
double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The peak resident memory of one phase: the kernel's high-water mark
// (VmHWM) set back to the memory resident now, after the heap's free pages
// went back to the system, so that an earlier phase of the same process
// (the export file before its PDF, the preview before the PDF) is not
// counted. False where the kernel does not allow it (the figure is then the
// process's peak so far).
bool resetPeakMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// VmHWM of /proc/self/status in MiB, or the process's peak (ru_maxrss).
double phasePeakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return rpbench::peakMemoryMb();
}

// Each iteration one run: `before()` outside the timing, then `work()`
// timed (wall time; the process's processor time beside it, counter
// cpu_ms). False from either stops the case as failed. peak_MiB is the
// peak of this case's runs alone.
void timedRuns(benchmark::State &state, const std::function<bool()> &work,
               const std::function<bool()> &before = nullptr)
{
    const std::string name = g_case;
    const bool ownPeak = resetPeakMemory();
    double cpuMs = 0;
    for (auto _ : state) {
        if (before && !before()) {
            state.SkipWithError("the preparation failed");
            break;
        }
        QElapsedTimer t;
        t.start();
        const double cpu0 = processCpuMs();
        if (!work()) {
            state.SkipWithError("the run failed");
            break;
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        cpuMs += processCpuMs() - cpu0;
        g_firstMs.try_emplace(name, double(t.nsecsElapsed()) / 1e6);
    }
    state.counters["peak_MiB"] = ownPeak ? phasePeakMb() : rpbench::peakMemoryMb();
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    state.counters["load"] = loadAverage();
}

// A request's report built as the control builds it, not sent anywhere
// (with `phases`, the build's phases timed into them).
bool builtReport(const ranking::RankingState &s, reportengine::RenderedReport *out,
                 reportengine::BuildPhases *phases = nullptr)
{
    const ranking::ResultadoReporte r = ranking::ArmarReporte(s);
    reportengine::ReportEngineControl ctl;
    enginetest::loadRankingRequest(ctl, r, g_folder, kLogon);
    int number = 0;
    QString error;
    if (reportengine::produceReport(ctl.request(), out, &number, &error, phases))
        return true;
    std::fprintf(stderr, "report: %s\n", qPrintable(error));
    return false;
}

// The report part of a request in its two stages, timed apart in one more
// run after the timed ones: the report built (the rows read and grouped, the
// lines written) and its pages written to PDF.
bool reportStages(const ranking::RankingState &s, double *buildMs, double *pdfMs)
{
    reportengine::RenderedReport report;
    QString error;
    QElapsedTimer t;
    t.start();
    if (!builtReport(s, &report))
        return false;
    *buildMs = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    if (!reportengine::writeReportPdf(report, g_folder + QStringLiteral("/stages.pdf"), &error)) {
        std::fprintf(stderr, "PDF: %s\n", qPrintable(error));
        return false;
    }
    *pdfMs = double(t.nsecsElapsed()) / 1e6;
    return true;
}

// Before the first timed run of a case that adds days of sales: the
// earlier benchmarks' days removed and that removal folded into the
// statistics (a step of its own, outside the timing), so that the first
// timed request finds one new day as every later one does.
bool undoEarlierRuns(const ranking::RankingState &s)
{
    static bool undone = false;
    if (undone)
        return true;
    undone = undoEarlierDays(g_db) && statisticsStep(s);
    return undone;
}

// The window's request after a day of new sales dated `first` on (one more
// day each run): Request/whole, days of December 2025, a month already in
// the monthly rows (a late day: the step changes monthly rows and yearly
// totals of the year the report reads); Request/today, days after the last
// month with sales (today's sales: the daily rows only).
void RequestAfterADay(benchmark::State &state, const QDate &first, int &run)
{
    const ranking::RankingState s = stateFor(QStringLiteral("ranking"));
    if (!undoEarlierRuns(s)) {
        state.SkipWithError("the earlier runs could not be undone");
        for (auto _ : state) {
        }
        return;
    }
    double stepMs = 0, reportMs = 0;
    // The reader connections the requests after the first in this process
    // opened, so far (those of the first are kept with the program's
    // connection); the repetitions count on.
    static size_t readersBefore = 0, requests = 0;
    const int yearlyBefore = reportengine::ReportBuilder::yearTotalsReports();
    int runs = 0;
    timedRuns(
        state,
        [&] {
            if (requests++ == 1)
                readersBefore = ado::sqliteReadersOpened();
            QElapsedTimer t;
            t.start();
            if (!statisticsStep(s))
                return false;
            const double step = double(t.nsecsElapsed()) / 1e6;
            ++runs;
            const bool ok = report(g_folder, s, 2);
            stepMs += step;
            reportMs += double(t.nsecsElapsed()) / 1e6 - step;
            return ok;
        },
        [&] { return addDayOfSales(g_db, run++, first); });
    state.counters["readers_later"] = requests > 1 ? double(ado::sqliteReadersOpened() - readersBefore) : 0.0;
    state.counters["step_ms"] = benchmark::Counter(stepMs, benchmark::Counter::kAvgIterations);
    // The share of the timed reports that read the year from the yearly totals.
    state.counters["yearly"] =
        runs > 0 ? double(reportengine::ReportBuilder::yearTotalsReports() - yearlyBefore) / runs : 0.0;
    state.counters["report_ms"] = benchmark::Counter(reportMs, benchmark::Counter::kAvgIterations);
    state.counters["pages"] = pdfPages();
    double buildMs = 0, pdfMs = 0;
    if (reportStages(s, &buildMs, &pdfMs)) {
        state.counters["build_ms"] = buildMs;
        state.counters["pdf_ms"] = pdfMs;
    }
}

// The statistics step alone after a day of new sales dated `first` on:
// Paso/after, days after the last month with sales (the daily rows only),
// Paso/late, days of December 2025, a month already in the monthly rows.
void StepAfterADay(benchmark::State &state, const QDate &first)
{
    static int run = 0; // one more day each run
    const ranking::RankingState s = stateFor(QStringLiteral("ranking"));
    if (!undoEarlierRuns(s)) {
        state.SkipWithError("the earlier runs could not be undone");
        for (auto _ : state) {
        }
        return;
    }
    timedRuns(
        state, [&] { return statisticsStep(s); }, [&] { return addDayOfSales(g_db, run++, first); });
}

// A bare query read to the end, its rows counted.
void Bare(benchmark::State &state, const char *query)
{
    int rows = 0;
    timedRuns(state, [&] { return bareRows(g_db, query, &rows); });
    state.counters["rows"] = rows;
}

// A request's report to the preview (0: the window's click to its first
// page painted) or to PDF (2).
void ReportTo(benchmark::State &state, const char *kind, int destination)
{
    const ranking::RankingState s = stateFor(QLatin1String(kind));
    timedRuns(state, [&] { return report(g_folder, s, destination); });
    if (destination == 2)
        state.counters["pages"] = pdfPages();
}

// The statement a request's report runs, as it plans it on the program's
// connection (the period's tables and the yearly totals chosen as the build
// chooses them): the one statement that groups in the database.
bool ownStatement(const QString &kind, QString *sql, QVariantList *params)
{
    const ranking::ResultadoReporte r = ranking::ArmarReporte(stateFor(kind));
    reportengine::ReportDefinition def;
    QString error;
    if (!reportengine::loadReportDefinition(g_folder + QLatin1Char('/') + r.archivoReporte, &def, &error))
        return false;
    const std::unique_ptr<reportengine::ReportConnection> connection =
        reportengine::reportDataProvider()->open(kLogon, &error);
    reportengine::ReportBuilder b(def);
    reportengine::BuildError be;
    return connection && b.setFormulas(r.titulos + r.formulas, &be) && b.setParameters(r.parametros, &be)
        && b.setSelection(r.seleccion, &be) && b.prepareQuery(sql, params, &be, connection.get());
}

// A statement as the data layer writes it for SQLite and binds it, with its
// values in place (the text the sqlite3 shell runs): prepared on the
// program's connection, the one road of a statement run alone; empty with
// *e on failure.
QByteArray sqliteText(const QString &sql, const QVariantList &params, ado::Error *e)
{
    sqlite3_stmt *st = ado::prepareSqliteStatement(ado::sqliteHandle(DB_Dll::Main().gCnn.database()), sql, params, e);
    if (!st)
        return QByteArray();
    char *expanded = sqlite3_expanded_sql(st);
    const QByteArray text(expanded ? expanded : "");
    sqlite3_free(expanded);
    sqlite3_finalize(st);
    return text;
}

// The statement a request's report runs (--case DIR sql KIND), as the report
// plans it on the program's connection: its file, selection and formulas,
// the statement with its bound values, and the same written for SQLite with
// the values in place, to run in the sqlite3 shell.
int printStatement(const QString &kind)
{
    QString sql;
    QVariantList params;
    if (!ownStatement(kind, &sql, &params))
        return 2;
    const ranking::ResultadoReporte r = ranking::ArmarReporte(stateFor(kind));
    std::printf("%s\n%s\n", qPrintable(r.archivoReporte), qPrintable(r.seleccion));
    for (const QString &f : r.formulas)
        if (!f.trimmed().isEmpty())
            std::printf("  %s\n", qPrintable(f));
    std::printf("%s\n", qPrintable(sql));
    for (const QVariant &p : params)
        std::printf("  ? %s\n", qPrintable(p.toString()));
    ado::Error e;
    const QByteArray text = sqliteText(sql, params, &e);
    if (text.isEmpty())
        return 2;
    std::printf("-- SQLite:\n%s;\n", text.constData());
    return 0;
}

// The report's own statement alone through SQLite: written for SQLite and
// bound as the data layer does (its values in place), run on the
// benchmark's plain connection (no function of the program), its rows read
// to the end and each of their values taken.
void Statement(benchmark::State &state, const char *kind)
{
    QString sql;
    QVariantList params;
    if (!ownStatement(QLatin1String(kind), &sql, &params)) {
        state.SkipWithError("the report's statement could not be planned");
        for (auto _ : state) {
        }
        return;
    }
    ado::Error e;
    const QByteArray text = sqliteText(sql, params, &e);
    if (text.isEmpty())
        std::fprintf(stderr, "statement: %s\n", qPrintable(e.Description));
    int rows = 0;
    timedRuns(state, [&] {
        sqlite3_stmt *st = nullptr;
        if (text.isEmpty() || sqlite3_prepare_v2(g_db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "statement: %s\n", sqlite3_errmsg(g_db));
            sqlite3_finalize(st);
            return false;
        }
        rows = 0;
        int rc = SQLITE_ROW;
        const int columns = sqlite3_column_count(st);
        size_t bytes = 0;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            ++rows;
            // Each value taken as a client takes it: a text's bytes, a number.
            for (int c = 0; c < columns; ++c)
                if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    bytes += size_t(sqlite3_column_bytes(st, c)) + (sqlite3_column_text(st, c) != nullptr);
                else
                    bytes += size_t(sqlite3_column_double(st, c) != 0);
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(bytes);
        return rc == SQLITE_DONE;
    });
    state.counters["rows"] = rows;
}

// The pages of a built report timed: its layout, its first page painted
// as the preview shows it (a landscape page at 75 %, a portrait one at
// 100 %) and every page to PDF by the engine's own writer; wall time, and
// the main thread's processor time (the pages' compression runs beside
// it), added up over the runs.
struct PageTimes {
    double layoutMs = 0, firstPageMs = 0, pdfMs = 0, layoutCpu = 0, pdfCpu = 0;
    int pages = 0;
};

bool timePages(const reportengine::RenderedReport &built, const QString &pdf, PageTimes *times)
{
    const auto cpuMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    };
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuMs();
    const reportengine::ReportLayout layout(built);
    const double laid = double(t.nsecsElapsed()) / 1e6, cpu1 = cpuMs();
    const QImage first = reportengine::pageImage(layout, 0, 96.0 * (layout.landscape() ? 75 : 100) / 100.0);
    const double painted = double(t.nsecsElapsed()) / 1e6, cpu2 = cpuMs();
    QString error;
    const bool ok = reportengine::writeReportPdf(layout, g_folder + QLatin1Char('/') + pdf, &error);
    times->layoutMs += laid;
    times->firstPageMs += painted - laid;
    times->pdfMs += double(t.nsecsElapsed()) / 1e6 - painted;
    times->layoutCpu += cpu1 - cpu0;
    times->pdfCpu += cpuMs() - cpu2;
    times->pages = layout.pageCount();
    if (!ok)
        std::fprintf(stderr, "PDF: %s\n", qPrintable(error));
    return ok && !first.isNull();
}

// One report of a request with its phases timed: the build's (BuildPhases),
// then its pages' (timePages).
void Phases(benchmark::State &state, const char *kind)
{
    const ranking::RankingState s = stateFor(QLatin1String(kind));
    reportengine::BuildPhases phases;
    PageTimes pages;
    timedRuns(state, [&] {
        reportengine::RenderedReport built;
        return builtReport(s, &built, &phases) && timePages(built, QStringLiteral("phases.pdf"), &pages);
    });
    const auto average = [](double ms) { return benchmark::Counter(ms, benchmark::Counter::kAvgIterations); };
    const auto ms = [](qint64 ns) { return double(ns) / 1e6; };
    state.counters["sql_ms"] = average(ms(phases.statement));
    state.counters["rows_ms"] = average(ms(phases.rows));
    state.counters["formulas_ms"] = average(ms(phases.formulas));
    state.counters["grouping_ms"] = average(ms(phases.grouping));
    state.counters["lines_ms"] = average(ms(phases.lines));
    state.counters["layout_ms"] = average(pages.layoutMs);
    state.counters["first_page_ms"] = average(pages.firstPageMs);
    state.counters["pdf_ms"] = average(pages.pdfMs);
    state.counters["pages"] = pages.pages;
}

void RebuildFull(benchmark::State &state)
{
    std::string error;
    timedRuns(
        state,
        [&] {
            if (demodb::runProcedure(g_db, "QM_RECONS_ESTADISTICAS_PASO1", {"V"}, &error))
                return true;
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        },
        // A first run: the statistics tables empty.
        [] {
            return sql(g_db,
                       "DELETE FROM QM_ESTADISTICAS_ESTADO; DELETE FROM QM_CORVAX_DIA; DELETE FROM QM_CORVAX_MES; "
                       "DELETE FROM QM_CORVAX_ANIO;");
        });
}

// The single statement, with the connection's page cache as it is or as
// large as the full build makes it for its pass.
void RebuildBare(benchmark::State &state, bool buildCache)
{
    sql(g_db, "DROP TABLE IF EXISTS BENCH_DIA; CREATE TABLE BENCH_DIA AS SELECT * FROM QM_CORVAX_DIA WHERE 0");
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(g_db, "PRAGMA cache_size", -1, &stmt, nullptr);
    sqlite3_step(stmt);
    const QByteArray restore = "PRAGMA cache_size = " + QByteArray::number(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    if (buildCache)
        sql(g_db, "PRAGMA cache_size = -65536");
    // Into an empty table, emptied outside the timing as the build's tables
    // are.
    timedRuns(
        state, [] { return sql(g_db, "BEGIN") && sql(g_db, kBareRebuild) && sql(g_db, "COMMIT"); },
        [] { return sql(g_db, "DELETE FROM BENCH_DIA"); });
    sql(g_db, "DROP TABLE BENCH_DIA");
    sql(g_db, restore.constData());
}

// The repair over full statistics tables, as the procedure runs it (on the
// benchmark's own connection, as Rebuild/full: the program's connection
// would interrupt it at its command timeout).
void RepairTotal(benchmark::State &state)
{
    std::string error;
    timedRuns(state, [&] {
        if (demodb::runProcedure(g_db, "QM_RECONS_ESTADISTICAS_TOTAL", {"V"}, &error))
            return true;
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    });
}

void Preview(benchmark::State &state, const char *kind)
{
    const ranking::RankingState s = stateFor(QLatin1String(kind));
    timedRuns(state, [&] { return statisticsStep(s) && report(g_folder, s, 0); });
}

// DuckDB, the column engine a user would compare with: its C library from
// the npm registry's package (bench/reportengine/setup_duckdb.sh), opened
// at run time, never linked. The few C functions used are declared here.
namespace duck {
using State = int; // DuckDBSuccess 0
struct Result {
    void *words[16] = {}; // duckdb_result (six words) with room to spare
};
struct Api {
    State (*open)(const char *, void **) = nullptr;
    State (*connect)(void *, void **) = nullptr;
    State (*query)(void *, const char *, Result *) = nullptr;
    void (*destroyResult)(Result *) = nullptr;
    const char *(*resultError)(Result *) = nullptr;
    uint64_t (*rowCount)(Result *) = nullptr;
    State (*appenderCreate)(void *, const char *, const char *, void **) = nullptr;
    State (*appendInt64)(void *, int64_t) = nullptr;
    State (*appendDouble)(void *, double) = nullptr;
    State (*appendVarcharLength)(void *, const char *, uint64_t) = nullptr;
    State (*appendNull)(void *) = nullptr;
    State (*endRow)(void *) = nullptr;
    State (*appenderDestroy)(void **) = nullptr;
    void *db = nullptr, *con = nullptr;
};
Api g;

// Where the setup script puts the library, or $RP_DUCKDB_LIB.
QString libraryPath()
{
    const QString env = qEnvironmentVariable("RP_DUCKDB_LIB");
    if (!env.isEmpty())
        return env;
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME", QDir::homePath() + QStringLiteral("/.cache"));
    return cache + QStringLiteral("/rp_bench/duckdb/libduckdb.so");
}

template <typename F>
bool bind(void *lib, const char *name, F *out)
{
    *out = reinterpret_cast<F>(dlsym(lib, name));
    return *out != nullptr;
}

bool exec(const char *text, uint64_t *rows = nullptr)
{
    Result r;
    const bool ok = g.query(g.con, text, &r) == 0;
    if (!ok)
        std::fprintf(stderr, "duckdb: %s\n", g.resultError(&r));
    else if (rows)
        *rows = g.rowCount(&r);
    g.destroyResult(&r);
    return ok;
}

// The columns the bare query reads, of every document and line, copied from
// the SQLite database into an in-memory DuckDB database (outside the timing).
bool copyTable(const char *select, const char *table, const char *types)
{
    void *app = nullptr;
    if (g.appenderCreate(g.con, nullptr, table, &app) != 0)
        return false;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(g_db, select, -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    bool ok = true;
    while (ok && sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; types[c]; ++c) {
            if (sqlite3_column_type(stmt, c) == SQLITE_NULL)
                ok = ok && g.appendNull(app) == 0;
            else if (types[c] == 'i')
                ok = ok && g.appendInt64(app, sqlite3_column_int64(stmt, c)) == 0;
            else if (types[c] == 'd')
                ok = ok && g.appendDouble(app, sqlite3_column_double(stmt, c)) == 0;
            else
                ok = ok
                    && g.appendVarcharLength(app, reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                             uint64_t(sqlite3_column_bytes(stmt, c)))
                        == 0;
        }
        ok = ok && g.endRow(app) == 0;
    }
    sqlite3_finalize(stmt);
    return g.appenderDestroy(&app) == 0 && ok;
}

bool load()
{
    if (g.con)
        return true;
    void *lib = dlopen(libraryPath().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "DuckDB no instalado (%s): bench/reportengine/setup_duckdb.sh\n",
                     qPrintable(libraryPath()));
        return false;
    }
    if (!bind(lib, "duckdb_open", &g.open) || !bind(lib, "duckdb_connect", &g.connect)
        || !bind(lib, "duckdb_query", &g.query) || !bind(lib, "duckdb_destroy_result", &g.destroyResult)
        || !bind(lib, "duckdb_result_error", &g.resultError) || !bind(lib, "duckdb_row_count", &g.rowCount)
        || !bind(lib, "duckdb_appender_create", &g.appenderCreate) || !bind(lib, "duckdb_append_int64", &g.appendInt64)
        || !bind(lib, "duckdb_append_double", &g.appendDouble)
        || !bind(lib, "duckdb_append_varchar_length", &g.appendVarcharLength)
        || !bind(lib, "duckdb_append_null", &g.appendNull) || !bind(lib, "duckdb_appender_end_row", &g.endRow)
        || !bind(lib, "duckdb_appender_destroy", &g.appenderDestroy))
        return false;
    if (g.open(nullptr, &g.db) != 0 || g.connect(g.db, &g.con) != 0)
        return false;
    return exec("CREATE TABLE MV_CPTE (ID BIGINT, FECHA VARCHAR, ANULADO INTEGER, COTIZACION DOUBLE)")
        && exec("CREATE TABLE MV_CPTE_ITEMS (IdCpte BIGINT, IDARTICULO VARCHAR, CANTIDAD DOUBLE, PRECIO DOUBLE, "
                "COSTO DOUBLE)")
        && copyTable("SELECT ID, FECHA, ANULADO, COTIZACION FROM MV_CPTE", "MV_CPTE", "isid")
        && copyTable("SELECT IdCpte, IDARTICULO, CANTIDAD, PRECIO, COSTO FROM MV_CPTE_ITEMS", "MV_CPTE_ITEMS", "isddd");
}
} // namespace duck

// The bare TOP-50 in DuckDB with `threads` threads over a copy of the same
// lines. The process's peak memory before DuckDB's copy of the lines was
// made: the program's own, which the memory target is about.
double g_peakBeforeDuck = -1;

void Duck(benchmark::State &state, const char *query, int threads)
{
    if (g_peakBeforeDuck < 0)
        g_peakBeforeDuck = rpbench::peakMemoryMb();
#ifdef __GLIBC__
    // DuckDB with glibc's own number of heaps, not the program's two.
    mallopt(M_ARENA_MAX, 8 * int(std::thread::hardware_concurrency()));
#endif
    if (!duck::load()) {
        state.SkipWithError("DuckDB is not installed or the copy failed");
        for (auto _ : state) {
        }
        return;
    }
    const QByteArray setThreads = "SET threads = " + QByteArray::number(threads);
    if (!duck::exec(setThreads.constData())) {
        state.SkipWithError("DuckDB refused its number of threads");
        for (auto _ : state) {
        }
        return;
    }
    uint64_t rows = 0;
    timedRuns(state, [&] { return duck::exec(query, &rows); });
    state.counters["rows"] = double(rows);
    state.counters["threads"] = threads;
}

// A long report (a monthly detail) to the export file, then that file to a
// PDF as the sending window converts it.
void LongReport(benchmark::State &state, const char *kind, bool pdf)
{
    const ranking::RankingState s = stateFor(QLatin1String(kind));
    const QString exported = QStringLiteral("largo.rpt");
    if (!pdf) {
        timedRuns(state, [&] { return report(g_folder, s, 2, 7, exported); });
        state.counters["MB"] = double(QFileInfo(g_folder + QLatin1Char('/') + exported).size()) / 1e6;
        return;
    }
    if (!QFile::exists(g_folder + QLatin1Char('/') + exported) && !report(g_folder, s, 2, 7, exported)) {
        state.SkipWithError("the export file failed");
        return;
    }
    timedRuns(state, [&] {
        QString error;
        if (reportengine::exportReportToPdf(g_folder + QLatin1Char('/') + exported,
                                            g_folder + QStringLiteral("/largo.pdf"), &error))
            return true;
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    });
    state.counters["pages"] = pdfPages(QStringLiteral("largo.pdf"));
}

const char *const kPreviewKinds[] = {"ranking", "articulo", "cliente", "diario", "mensual", "rentabilidad"};

// The layout and the pages of a report built once, outside the timing: the
// export file holds its lines as the builder made them.
void Pages(benchmark::State &state, const char *kind)
{
    const ranking::RankingState s = stateFor(QLatin1String(kind));
    const QString exported = QStringLiteral("pages-%1.rpt").arg(QLatin1String(kind));
    reportengine::RenderedReport built;
    QString error;
    if (!(statisticsStep(s) && report(g_folder, s, 2, 7, exported))
        || !reportengine::readExportFile(g_folder + QLatin1Char('/') + exported, &built, &error)) {
        state.SkipWithError("the report failed");
        for (auto _ : state) {
        }
        return;
    }
    PageTimes times;
    timedRuns(state, [&] { return timePages(built, QStringLiteral("pages.pdf"), &times); });
    state.counters["layout_ms"] = benchmark::Counter(times.layoutMs, benchmark::Counter::kAvgIterations);
    state.counters["preview_ms"] = benchmark::Counter(times.firstPageMs, benchmark::Counter::kAvgIterations);
    state.counters["pdf_ms"] = benchmark::Counter(times.pdfMs, benchmark::Counter::kAvgIterations);
    state.counters["layout_cpu"] = benchmark::Counter(times.layoutCpu, benchmark::Counter::kAvgIterations);
    state.counters["pdf_cpu"] = benchmark::Counter(times.pdfCpu, benchmark::Counter::kAvgIterations);
    state.counters["pages"] = times.pages;
    state.counters["lines"] = built.lines.size();
}

// The cases, each run in a child of its own by the filter ^<Case>/.
void registerCases()
{
    const auto add = [](const std::string &name, std::function<void(benchmark::State &)> fn) {
        benchmark::RegisterBenchmark(name.c_str(),
                                     [name, fn](benchmark::State &state) {
                                         g_case = name;
                                         fn(state);
                                     })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Apply(rpbench::medianOfFive)
            // RP_BENCH_REPEATS=1: one run of each, for a quick look (no median).
            ->Repetitions(qEnvironmentVariableIntValue("RP_BENCH_REPEATS") > 0
                              ? qEnvironmentVariableIntValue("RP_BENCH_REPEATS")
                              : 5);
    };
    add("Request/whole", [](benchmark::State &st) {
        static int run = 0; // counts on across the repetitions: one more day each
        RequestAfterADay(st, QDate(2025, 12, 26), run);
    });
    add("Request/today", [](benchmark::State &st) {
        static int run = 0;
        RequestAfterADay(st, QDate(2026, 1, 5), run);
    });
    add("Request/bare", [](benchmark::State &st) { Bare(st, kBareRanking); });
    add("Request/stats", [](benchmark::State &st) { Bare(st, kStatsRanking); });
    add("Request/duckdb", [](benchmark::State &st) { Duck(st, kBareRanking, 8); });
    add("Request/duckdb1", [](benchmark::State &st) { Duck(st, kBareRanking, 1); });
    add("Articulo/statement", [](benchmark::State &st) { Statement(st, "articulo"); });
    add("Articulo/preview", [](benchmark::State &st) { ReportTo(st, "articulo", 0); });
    add("Articulo/pdf", [](benchmark::State &st) { ReportTo(st, "articulo", 2); });
    add("Articulo/phases", [](benchmark::State &st) { Phases(st, "articulo"); });
    add("Articulo/bare", [](benchmark::State &st) { Bare(st, kBareArticles); });
    add("Mensual/statement", [](benchmark::State &st) { Statement(st, "mensual"); });
    add("Mensual/preview", [](benchmark::State &st) { ReportTo(st, "mensual", 0); });
    add("Mensual/pdf", [](benchmark::State &st) { ReportTo(st, "mensual", 2); });
    add("Mensual/phases", [](benchmark::State &st) { Phases(st, "mensual"); });
    add("Siglos/pdf", [](benchmark::State &st) { ReportTo(st, "siglos", 2); });
    add("Largo/export", [](benchmark::State &st) { LongReport(st, "largo", false); });
    add("Largo/pdf", [](benchmark::State &st) { LongReport(st, "largo", true); });
    add("Rebuild/full", RebuildFull);
    add("Rebuild/bare", [](benchmark::State &st) { RebuildBare(st, false); });
    add("Rebuild/bare_cache", [](benchmark::State &st) { RebuildBare(st, true); });
    add("Repair/total", RepairTotal);
    add("Paso/after", [](benchmark::State &st) { StepAfterADay(st, QDate(2026, 1, 5)); });
    add("Paso/late", [](benchmark::State &st) { StepAfterADay(st, QDate(2025, 12, 26)); });
    for (const char *kind : kPreviewKinds)
        add(std::string("Preview/") + kind, [kind](benchmark::State &st) { Preview(st, kind); });
    for (const char *kind : kPreviewKinds)
        add(std::string("Pages/") + kind, [kind](benchmark::State &st) { Pages(st, kind); });
}

// A counter of a case's median run against a limit.
rpbench::Target counterAtMost(const std::string &what, const std::string &name, const std::string &counter,
                              double limit, const std::string &unit)
{
    return rpbench::Target{what,
                           {name},
                           [=](const rpbench::Medians &m) { return m.counter(name, counter); },
                           limit,
                           rpbench::Target::AtMost,
                           unit};
}

// The first run of a case in this process.
rpbench::Target firstRun(const std::string &what, const std::string &name)
{
    return rpbench::figure(
        what, {name},
        [name](const rpbench::Medians &) {
            const auto it = g_firstMs.find(name);
            return it == g_firstMs.end() ? std::nan("") : it->second;
        },
        "ms");
}

// DuckDB's figures and the targets against it (the faster of its two runs
// the reference), and the reader connections of the later requests.
std::vector<rpbench::Target> duckTargets(bool large)
{
    using rpbench::Medians;
    return {
        rpbench::figure(
            "DuckDB (8 threads): wall time", {"Request/duckdb"},
            [](const Medians &m) { return m.ms("Request/duckdb"); }, "ms"),
        rpbench::figure(
            "  its processor time", {"Request/duckdb"},
            [](const Medians &m) { return m.counter("Request/duckdb", "cpu_ms"); }, "ms"),
        rpbench::figure(
            "DuckDB (1 thread): wall time", {"Request/duckdb1"},
            [](const Medians &m) { return m.ms("Request/duckdb1"); }, "ms"),
        rpbench::figure(
            "  its processor time", {"Request/duckdb1"},
            [](const Medians &m) { return m.counter("Request/duckdb1", "cpu_ms"); }, "ms"),
        rpbench::figure(
            "whole request / DuckDB (8 threads) over the lines", {"Request/whole", "Request/duckdb"},
            [](const Medians &m) { return m.ms("Request/whole") / m.ms("Request/duckdb"); }, "x"),
        rpbench::figure(
            "whole request / DuckDB (1 thread) over the lines", {"Request/whole", "Request/duckdb1"},
            [](const Medians &m) { return m.ms("Request/whole") / m.ms("Request/duckdb1"); }, "x"),
        rpbench::figure(
            "request after today's sales / the faster DuckDB", {"Request/today", "Request/duckdb", "Request/duckdb1"},
            [](const Medians &m) {
                return m.ms("Request/today") / std::min(m.ms("Request/duckdb"), m.ms("Request/duckdb1"));
            },
            "x"),
        // The faster of DuckDB's two runs is the reference.
        rpbench::Target{"whole request / the faster DuckDB (1 or 8 threads)",
                        {"Request/whole", "Request/duckdb", "Request/duckdb1"},
                        [](const Medians &m) {
                            return m.ms("Request/whole") / std::min(m.ms("Request/duckdb"), m.ms("Request/duckdb1"));
                        },
                        large ? 2.0 : 2.5,
                        rpbench::Target::AtMost,
                        "x"},
        counterAtMost("reader connections opened by the requests after the first", "Request/whole", "readers_later", 0,
                      ""),
        rpbench::figure(
            "\"Por Artículo\": load average (1 min)", {"Articulo/pdf"},
            [](const Medians &m) { return m.counter("Articulo/pdf", "load"); }, ""),
        rpbench::figure(
            "\"Resumen Mensual\": load average (1 min)", {"Mensual/pdf"},
            [](const Medians &m) { return m.counter("Mensual/pdf", "load"); }, ""),
    };
}

// A long report's first page and its PDF against the report's own statement
// run alone in the same process, with the phases of one more report beside
// them.
std::vector<rpbench::Target> againstOwnStatement(const std::string &report, const std::string &caption,
                                                 double previewLimit, double pdfLimit)
{
    using rpbench::Medians;
    const std::string statement = report + "/statement", preview = report + "/preview", phases = report + "/phases";
    std::vector<rpbench::Target> t = {
        rpbench::figure(
            caption + ": its own statement alone through SQLite", {statement},
            [=](const Medians &m) { return m.ms(statement); }, "ms"),
        rpbench::figure(
            "  click to the first page painted (the preview)", {preview},
            [=](const Medians &m) { return m.ms(preview); }, "ms"),
    };
    const std::pair<const char *, const char *> kPhases[] = {
        {"sql_ms", "  one more report, by phase: the plan, the first stage grouped, the rows' statement opened"},
        {"rows_ms", "    the rows read"},
        {"formulas_ms", "    the formulas on the rows"},
        {"grouping_ms", "    the rest of the grouping and the groups' order"},
        {"lines_ms", "    the lines written"},
        {"layout_ms", "    the layout"},
        {"first_page_ms", "    the first page painted"},
        {"pdf_ms", "    every page to PDF"},
    };
    for (const auto &[counter, what] : kPhases)
        t.push_back(rpbench::figure(
            what, {phases}, [=, c = std::string(counter)](const Medians &m) { return m.counter(phases, c); }, "ms"));
    t.push_back(
        rpbench::ratioAtMost(caption + ": click to the first page / its statement", preview, statement, previewLimit));
    t.push_back(rpbench::ratioAtMost(caption + " to PDF / its statement", report + "/pdf", statement, pdfLimit));
    return t;
}

std::vector<rpbench::Target> targets(const QString &size)
{
    using rpbench::Medians;
    const bool large = size == QLatin1String("bench10m");
    const double limit = large ? 300 : size == QLatin1String("bench3m") ? 225 : 150;
    std::vector<rpbench::Target> t = {
        rpbench::figure(
            "load average (1 min) at the end of the request", {"Request/whole"},
            [](const Medians &m) { return m.counter("Request/whole", "load"); }, ""),
        firstRun("first request in a fresh process", "Request/whole"),
        rpbench::figure(
            "statistics step after a day of new sales", {"Request/whole"},
            [](const Medians &m) { return m.counter("Request/whole", "step_ms"); }, "ms"),
        rpbench::figure(
            "TOP-50 ranking of 2025 to PDF", {"Request/whole"},
            [](const Medians &m) { return m.counter("Request/whole", "report_ms"); }, "ms"),
        rpbench::figure(
            "  of which the report built (rows read and grouped, lines)", {"Request/whole"},
            [](const Medians &m) { return m.counter("Request/whole", "build_ms"); }, "ms"),
        rpbench::figure(
            "  and its pages written to PDF", {"Request/whole"},
            [](const Medians &m) { return m.counter("Request/whole", "pdf_ms"); }, "ms"),
        rpbench::figure(
            "requests that read the year from the yearly totals", {"Request/whole"},
            [](const Medians &m) { return m.counter("Request/whole", "yearly"); }, ""),
        rpbench::timeAtMost("whole request (step + TOP-50 to PDF)", "Request/whole", limit),
        rpbench::figure(
            "whole request after today's sales (a day after the last month)", {"Request/today"},
            [](const Medians &m) { return m.ms("Request/today"); }, "ms"),
        rpbench::figure(
            "  its statistics step", {"Request/today"},
            [](const Medians &m) { return m.counter("Request/today", "step_ms"); }, "ms"),
        rpbench::figure(
            "  its TOP-50 ranking of 2025 to PDF", {"Request/today"},
            [](const Medians &m) { return m.counter("Request/today", "report_ms"); }, "ms"),
        rpbench::figure(
            "  its processor time (every thread)", {"Request/today"},
            [](const Medians &m) { return m.counter("Request/today", "cpu_ms"); }, "ms"),
        rpbench::ratioAtMost("whole request / bare query", "Request/whole", "Request/bare", 2),
        rpbench::figure(
            "whole request / same TOP-50 over the monthly statistics", {"Request/whole", "Request/stats"},
            [](const Medians &m) { return m.ms("Request/whole") / m.ms("Request/stats"); }, "x"),
        rpbench::figure(
            "  its processor time (every thread)", {"Request/whole"},
            [](const Medians &m) { return m.counter("Request/whole", "cpu_ms"); }, "ms"),
        firstRun("\"Por Artículo\": first run in the process", "Articulo/pdf"),
        rpbench::figure(
            "page writing (PDF less preview)", {"Articulo/pdf", "Articulo/preview"},
            [](const Medians &m) { return m.ms("Articulo/pdf") - m.ms("Articulo/preview"); }, "ms"),
        rpbench::figure(
            "  its processor time (every thread)", {"Articulo/pdf"},
            [](const Medians &m) { return m.counter("Articulo/pdf", "cpu_ms"); }, "ms"),
        rpbench::timeAtMost("\"Por Artículo\" of 2025 to PDF", "Articulo/pdf", 1500),
        counterAtMost("\"Por Artículo\" peak memory", "Articulo/pdf", "peak_MiB", 150, "MiB"),
        firstRun("\"Resumen Mensual\": first run in the process", "Mensual/pdf"),
        rpbench::figure(
            "  its processor time (every thread)", {"Mensual/pdf"},
            [](const Medians &m) { return m.counter("Mensual/pdf", "cpu_ms"); }, "ms"),
        rpbench::timeAtMost("\"Resumen Mensual\" by article of 2025 to PDF", "Mensual/pdf", 3000),
        counterAtMost("\"Resumen Mensual\" peak memory", "Mensual/pdf", "peak_MiB", 200, "MiB"),
        counterAtMost("\"Resumen Mensual\" of 1753 to 9999: peak memory", "Siglos/pdf", "peak_MiB", 300, "MiB"),
        rpbench::figure(
            "two-year monthly detail: export file", {"Largo/export"},
            [](const Medians &m) { return m.counter("Largo/export", "MB"); }, "MB"),
        counterAtMost("two-year monthly detail exported: peak memory", "Largo/export", "peak_MiB", 500, "MiB"),
        counterAtMost("  and its PDF conversion: peak memory", "Largo/pdf", "peak_MiB", 500, "MiB"),
        rpbench::ratioAtMost("full rebuild / single statement", "Rebuild/full", "Rebuild/bare", 1.5),
        rpbench::ratioAtMost("full rebuild / single statement with the build's page cache", "Rebuild/full",
                             "Rebuild/bare_cache", 1.0),
    };
    for (const auto &own : {againstOwnStatement("Articulo", "\"Por Artículo\"", 2, 3),
                            againstOwnStatement("Mensual", "\"Resumen Mensual\"", 1.5, 2)})
        t.insert(t.end(), own.begin(), own.end());
    const std::vector<rpbench::Target> duck = duckTargets(large);
    t.insert(t.end(), duck.begin(), duck.end());
    t.push_back(counterAtMost("statistics repair: peak memory", "Repair/total", "peak_MiB", 350, "MiB"));
    t.push_back(firstRun("statistics step, first in the process", "Paso/after"));
    t.push_back(rpbench::timeAtMost(large ? "statistics step after a day of sales after the last month (10 M)"
                                          : "statistics step after a day of sales after the last month",
                                    "Paso/after", large ? 300 : 150));
    t.push_back(rpbench::figure(
        "statistics step after a day of sales in a month already folded", {"Paso/late"},
        [](const Medians &m) { return m.ms("Paso/late"); }, "ms"));
    if (large)
        t.push_back(
            counterAtMost("statistics step after a day of new sales (10 M)", "Request/whole", "step_ms", 300, "ms"));
    for (const char *kind : kPreviewKinds)
        t.push_back(rpbench::timeAtMost(std::string("click to preview: ") + kind, std::string("Preview/") + kind, 150));
    // DuckDB's in-memory copy of the lines is the reference's, not the program's.
    t.push_back(rpbench::Target{
        "peak memory (the program; DuckDB's copy of the lines not counted)",
        {},
        [](const Medians &) { return g_peakBeforeDuck >= 0 ? g_peakBeforeDuck : rpbench::peakMemoryMb(); },
        500,
        rpbench::Target::AtMost,
        "MiB"});
    return t;
}

// A case's child: bench_reportengine --case FOLDER NAME SIZE --benchmark_filter=^<Case>/
int runCase(const QString &folder, const QString &name, const QString &size)
{
    platform::setProgramFolder(folder);
    if (!rpbench::openDemoMainConnection()) {
        std::fprintf(stderr, "no se pudo abrir la base de datos\n");
        return 2;
    }
    if (sqlite3_open((folder + QStringLiteral("/db/CORVIX_DEMO.sqlite")).toUtf8().constData(), &g_db) != SQLITE_OK)
        return 2;
    // The program's busy wait: the days of earlier runs are removed, and
    // days of sales added, while another connection may be reading.
    sqlite3_busy_timeout(g_db, ado::sqliteBusyTimeoutMs());
    g_folder = folder;
    if (name == QLatin1String("sql")) {
        const int status = printStatement(size);
        sqlite3_close(g_db);
        return status;
    }
    // The preview window is laid out, never waited on.
    platform::setModalHandler([](QDialog *) { return 0; });
    std::printf("%s (%s), load average %.2f:\n", qPrintable(name), qPrintable(size), loadAverage());
    warnOfLoad();
    std::fflush(stdout);
    registerCases();
    const int status = rpbench::runAndCheck(targets(size));
    warnOfLoad();
    sqlite3_close(g_db);
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    // The Google Benchmark options, handed on to each case but its filter.
    QStringList benchmarkOptions;
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]).startsWith("--benchmark_") && !QByteArray(argv[i]).startsWith("--benchmark_filter"))
            benchmarkOptions << QString::fromLocal8Bit(argv[i]);
    benchmark::Initialize(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    reportengine::registerReportEngine(); // as the program's main does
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
        ? QStringList{QStringLiteral("request"), QStringLiteral("articulo"), QStringLiteral("mensual"),
                      QStringLiteral("siglos"), QStringLiteral("rebuild")}
        : QStringList{QStringLiteral("request"), QStringLiteral("largo")};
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
    if (QProcess::execute(QStringLiteral("cp"),
                          {QStringLiteral("-r"), QStringLiteral(RP_BINARY_DIR "/program/RPTS_CORVAXIS"), folder})
        != 0) {
        std::printf("No se pudieron copiar los reportes de la carpeta del programa\n");
        return 2;
    }
    // The reference engine's library, fetched once (only the request compares with it).
    if (cases.contains(QStringLiteral("request")) && !QFile::exists(duck::libraryPath())
        && QProcess::execute(QStringLiteral(RP_BENCH_SOURCE_DIR "/setup_duckdb.sh"), {}) != 0)
        std::printf("No se pudo obtener DuckDB: su referencia queda sin medir\n");
    int failures = 0;
    for (const QString &name : cases) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        const QString filter = QStringLiteral("--benchmark_filter=^%1%2/").arg(name.left(1).toUpper(), name.mid(1));
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("--case"), folder, name, size, filter} + benchmarkOptions);
        child.waitForFinished(-1);
        failures += child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 ? 0 : 1;
    }
    std::printf("%s\n", failures == 0 ? "Todos los objetivos se cumplen" : "Hay objetivos sin cumplir");
    return failures == 0 ? 0 : 1;
}
