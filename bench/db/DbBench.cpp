// Generates the benchmark database (1,000,000 sales lines) in a temporary
// folder and times the full statistics rebuild (daily and monthly) against a single
// INSERT ... SELECT ... GROUP BY of the same daily totals on the same file.
// Prints times, the ratio (target: at most 3) and the peak memory.
//
//   bench_db [--keep DIR]   (--keep: generate into DIR and leave it there)
#include "DemoDb.h"
#include "ProcRunner.h"

#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

double seconds(const std::function<bool()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    if (!work())
        std::exit(1);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

bool check(bool ok, const std::string &what, const std::string &error)
{
    if (!ok)
        std::fprintf(stderr, "bench_db: %s: %s\n", what.c_str(), error.c_str());
    return ok;
}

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

} // namespace

int main(int argc, char **argv)
{
    std::string dir;
    bool keep = false;
    if (argc == 3 && std::string(argv[1]) == "--keep") {
        dir = argv[2];
        keep = true;
    } else {
        char pattern[] = "/tmp/rp_bench_db_XXXXXX";
        if (!mkdtemp(pattern))
            return 1;
        dir = pattern;
    }

    demodb::Options options;
    options.outDir = dir;
    options.size = demodb::Size::Bench;
    std::string error;
    const double generation = seconds([&] { return check(demodb::generate(options, &error), "generate", error); });
    std::printf("generation (1,000,000 lines, both statistics built): %.2f s, peak memory %ld MiB\n", generation,
                peakMiB());

    sqlite3 *db = nullptr;
    if (sqlite3_open((dir + "/CORVIX_DEMO.sqlite").c_str(), &db) != SQLITE_OK)
        return 1;
    demodb::execScript(db, "CREATE TABLE BENCH_DIA AS SELECT * FROM QM_CORVAX_DIA WHERE 0", &error);

    double best[3] = {1e9, 1e9, 1e9};
    for (int run = 0; run < 3; ++run) {
        const double daily = seconds([&] {
            return check(demodb::runProcedure(db, "QM_RECONS_ESTADISTICAS_TOTAL", {"V"}, &error), "full rebuild",
                         error);
        });
        const double monthly = seconds([&] {
            return check(demodb::runProcedure(db, "QM_RECONS_ESTADISTICAS_MES_PASO1", {"V"}, &error), "step", error);
        });
        const double single = seconds([&] {
            const bool ok = demodb::execScript(db, "DELETE FROM BENCH_DIA; BEGIN;", &error)
                && demodb::execScript(db, kSingleStatement, &error) && demodb::execScript(db, "COMMIT", &error);
            return check(ok, "single statement", error);
        });
        std::printf(
            "run %d: full rebuild %.2f s, step with nothing to do %.2f s, single INSERT...SELECT...GROUP BY %.2f s\n",
            run + 1, daily, monthly, single);
        best[0] = std::min(best[0], daily);
        best[1] = std::min(best[1], monthly);
        best[2] = std::min(best[2], single);
    }
    sqlite3_close(db);

    const double ratio = best[0] / best[2];
    std::printf("best: full rebuild %.2f s, step with nothing to do %.2f s, single statement %.2f s\n", best[0],
                best[1], best[2]);
    std::printf("full rebuild / single statement = %.2f (target <= 3): %s\n", ratio, ratio <= 3.0 ? "met" : "NOT met");
    std::printf("peak memory %ld MiB\n", peakMiB());
    if (!keep)
        std::filesystem::remove_all(dir);
    return ratio <= 3.0 ? 0 : 3;
}
