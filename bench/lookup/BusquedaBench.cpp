// Typing a six-letter description into the article lookup, one keystroke at a
// time: each keystroke's statement plus the list fill, against the bare
// statement on the same connection. Each keystroke is timed alone (the
// letters before it typed outside the timing); medians of 5 repetitions of 3.
// Target: at most 20 ms a keystroke.
//
//   bench_lookup [--size bench|default|small] [--folder DIR] [Google Benchmark options]
//
// The database is made by rp_demodb in a temporary folder, before the timing,
// or taken from DIR/db/CORVIX_DEMO.sqlite with --folder.
#include "BenchTargets.h"
#include "BusquedaCodigo.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// The lookup fed one more letter of `typed` (the others already there).
void Keystroke(benchmark::State &state, lookup::BusquedaCodigo &b, const QString &typed)
{
    for (auto _ : state) {
        b.TxtBusqueda()->setText(typed.chopped(1));
        QElapsedTimer t;
        t.start();
        b.TxtBusqueda()->setText(typed);
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    state.counters["rows"] = b.LstBusqueda()->count();
}

// The statement the lookup ran for `typed`, alone, its rows read to the end.
void Statement(benchmark::State &state, lookup::BusquedaCodigo &b, const QString &typed)
{
    b.TxtBusqueda()->setText(typed);
    const QString sql = b.ultimaSentencia();
    const QVariantList valores = b.ultimosValores();
    int rows = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        ado::Recordset rs = b.Conexion().Execute(sql, valores);
        for (rows = 0; !rs.Eof(); rs.MoveNext())
            ++rows;
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    state.counters["rows"] = rows;
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString tamano = QString::fromStdString(rpbench::option(argc, argv, "--size", "bench"));
    QString existente = QString::fromStdString(rpbench::option(argc, argv, "--folder", ""));
    QTemporaryDir carpeta;
    if (existente.isEmpty()) {
        const QString db = carpeta.path() + QStringLiteral("/db");
        QDir().mkpath(db);
        std::printf("making the %s database...\n", qPrintable(tamano));
        std::fflush(stdout);
        const int rc = QProcess::execute(QStringLiteral(RP_BINARY_DIR "/bin/rp_demodb"),
                                         {QStringLiteral("--out"), db, QStringLiteral("--name"),
                                          QStringLiteral("CORVIX_DEMO"), QStringLiteral("--size"), tamano});
        if (rc != 0) {
            std::fprintf(stderr, "rp_demodb failed (%d)\n", rc);
            return 2;
        }
        existente = carpeta.path();
    }
    platform::setProgramFolder(existente);

    lookup::BusquedaCodigo b;
    b.setgConnString(QStringLiteral("PROVIDER=SQLOLEDB;Server=LOCAL;Database =CORVIX_DEMO;UId=a;Pwd=a;"));
    QString tabla = QStringLiteral("V_MA_ARTICULOS");
    b.BusquedaDisponible(tabla);
    if (!b.Conectado()) {
        std::fprintf(stderr, "no connection\n");
        return 2;
    }
    ado::Recordset cuenta = b.Conexion().Execute(QStringLiteral("SELECT COUNT(*) AS N FROM V_MA_ARTICULOS"));
    const long articulos = cuenta.Fields(0).Value().toLongLong();
    // A description of the middle of the table: its first six letters are typed.
    ado::Recordset medio =
        b.Conexion().Execute(QStringLiteral("SELECT DESCRIPCION FROM V_MA_ARTICULOS ORDER BY IdArticulo "
                                            "LIMIT 1 OFFSET ?"),
                             {qlonglong(articulos / 2)});
    QString palabra;
    for (const QChar c : medio.Fields(0).Value().toString())
        if (c.isLetter() && palabra.size() < 6)
            palabra += c;
    std::printf("%ld articles; typing \"%s\"\n", articulos, qPrintable(palabra));
    std::fflush(stdout);

    std::vector<rpbench::Target> targets;
    for (int k = 1; k <= palabra.size(); ++k) {
        const QString typed = palabra.left(k);
        const std::string name = typed.toStdString();
        benchmark::RegisterBenchmark(("Lookup/" + name).c_str(), Keystroke, std::ref(b), typed)
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Apply(rpbench::medianOfFive);
        benchmark::RegisterBenchmark(("Statement/" + name).c_str(), Statement, std::ref(b), typed)
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Apply(rpbench::medianOfFive);
        targets.push_back(rpbench::timeAtMost("keystroke \"" + name + "\"", "Lookup/" + name, 20));
    }
    return rpbench::runAndCheck(targets);
}
