// Generates the benchmark database (1,000,000 sales lines) in a temporary
// folder, outside the timing, and times the full statistics rebuild (daily
// and monthly) and the step with nothing to do against a single
// INSERT ... SELECT ... GROUP BY of the same daily totals on the same file.
// Medians of 5; target: full rebuild / single statement at most 3.
//
//   bench_db [--size bench|default|small] [--keep DIR] [Google Benchmark options]
//   (--keep: generate into DIR and leave it there)
#include "BenchTargets.h"
#include "DemoDb.h"
#include "ProcRunner.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

sqlite3 *g_db = nullptr;

// The daily totals as one statement, into a table of the statistics' shape.
const char kSingleStatement[] =
    "INSERT INTO BENCH_DIA (FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion, "
    "Consumo, ValorCosto, ValorVenta) "
    "SELECT c.FECHA, c.UNEGOCIO, i.IDDEPOSITO, c.CUENTA, c.IDVENDEDOR, i.IDARTICULO, a.IdMoneda, "
    "COALESCE(m.COTIZACION, 1), "
    "-SUM(t.SIGNO * i.CANTIDAD), -SUM(t.SIGNO * i.CANTIDAD * i.COSTO), -SUM(t.SIGNO * i.CANTIDAD * i.PRECIO * "
    "c.COTIZACION) "
    "FROM MV_CPTE c JOIN TA_COMPROBANTES t ON t.CODIGO = c.TC JOIN MV_CPTE_ITEMS i ON i.IdCpte = c.ID "
    "LEFT JOIN MA_ARTICULOS a ON a.IdArticulo = i.IDARTICULO LEFT JOIN TA_MONEDAS m ON m.IdMoneda = a.IdMoneda "
    "WHERE t.ESTADISTICA = 'V' AND c.ANULADO = 0 "
    "GROUP BY c.FECHA, c.UNEGOCIO, i.IDDEPOSITO, c.CUENTA, c.IDVENDEDOR, i.IDARTICULO";

// One run of a statistics procedure.
void Procedure(benchmark::State &state, const char *procedure)
{
    std::string error;
    for (auto _ : state)
        if (!demodb::runProcedure(g_db, procedure, {"V"}, &error))
            state.SkipWithError(error.c_str());
    rpbench::countPeakMemory(state);
}
BENCHMARK_CAPTURE(Procedure, FullRebuild, "QM_RECONS_ESTADISTICAS_TOTAL")->Apply(rpbench::oneCallRuns);
BENCHMARK_CAPTURE(Procedure, StepWithNothingToDo, "QM_RECONS_ESTADISTICAS_MES_PASO1")->Apply(rpbench::oneCallRuns);

void SingleStatement(benchmark::State &state)
{
    std::string error;
    for (auto _ : state) {
        const bool ok = demodb::execScript(g_db, "DELETE FROM BENCH_DIA; BEGIN;", &error)
            && demodb::execScript(g_db, kSingleStatement, &error) && demodb::execScript(g_db, "COMMIT", &error);
        if (!ok)
            state.SkipWithError(error.c_str());
    }
    rpbench::countPeakMemory(state);
}
BENCHMARK(SingleStatement)->Apply(rpbench::oneCallRuns);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    const std::string keep = rpbench::option(argc, argv, "--keep", "");
    demodb::Options options;
    options.size = demodb::Size::Bench;
    const std::string size = rpbench::option(argc, argv, "--size", "bench");
    if (!demodb::parseSize(size, &options.size)) {
        std::fprintf(stderr, "bench_db: unknown size %s\n", size.c_str());
        return 2;
    }
    std::string dir = keep;
    if (dir.empty()) {
        char pattern[] = "/tmp/rp_bench_db_XXXXXX";
        if (!mkdtemp(pattern))
            return 2;
        dir = pattern;
    }
    options.outDir = dir;

    std::string error;
    const auto start = std::chrono::steady_clock::now();
    if (!demodb::generate(options, &error)) {
        std::fprintf(stderr, "bench_db: generate: %s\n", error.c_str());
        return 2;
    }
    std::printf("generation (%d lines, both statistics built): %.2f s, peak memory %.0f MiB\n",
                demodb::sizeSpec(options.size).lines,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                rpbench::peakMemoryMb());
    if (sqlite3_open((dir + "/CORVIX_DEMO.sqlite").c_str(), &g_db) != SQLITE_OK)
        return 2;
    demodb::execScript(g_db, "CREATE TABLE BENCH_DIA AS SELECT * FROM QM_CORVAX_DIA WHERE 0", &error);

    const int status = rpbench::runAndCheck({
        rpbench::ratioAtMost("full rebuild / single statement", "Procedure/FullRebuild", "SingleStatement", 3),
        rpbench::figure(
            "peak memory", {}, [](const rpbench::Medians &) { return rpbench::peakMemoryMb(); }, "MiB"),
    });
    sqlite3_close(g_db);
    if (keep.empty())
        std::filesystem::remove_all(dir);
    return status;
}
