// Throughput and latency of the FTP client against a local pyftpdlib server,
// beside the curl command line doing the same transfers in the same run.
//   bench_ftp [MiB for the one-call transfers, default 200] [MiB for the block transfers, default 16]
//             [Google Benchmark options]
// Both sides are timed the same two ways (medians of 5):
//   transfer: the data transfer only (ours on an open session; curl's
//             time_total less its time_pretransfer, which holds its login);
//   whole:    the whole operation including connection and login (ours
//             OpenConnection + transfer + CloseConnection; curl's time_total).
// Target: the one-call transfers reach at least 90 % of curl's throughput on both.
// Written files are removed and the page cache written back before each timed
// run, for both sides.
// Then the latency of each operation in passive and active mode (medians of
// 5 repetitions of 3; what an operation needs first, such as the file it
// downloads, is done outside the timing), with the event loop's blind
// waits. RP_BENCH_FTP_SERVER=host:port:user:password runs the latency
// cases against another server too.
#include "BenchTargets.h"
#include "FtpTestServer.h"

#include "cFTP.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <deque>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

// A block transfer of 1 MiB in passive mode takes at most this many times the
// same transfer in active mode (a wait on libcurl's timer costs about 200 ms
// a transfer, several times the 20 to 40 ms of the blocks themselves).
constexpr double kPassiveOverActive = 2.0;
// The size of a file asked for on an open session, whatever its folder holds.
constexpr double kSizeInCrowdedFolderMs = 20.0;

bool writeFile(const QString &path, qint64 mib)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator gen(42);
    for (qint64 i = 0; i < mib; ++i) {
        for (int j = 0; j < block.size(); j += 4) {
            const quint32 v = gen.generate();
            memcpy(block.data() + j, &v, 4);
        }
        if (f.write(block) != block.size())
            return false;
    }
    return true;
}

// 20,000 files of one byte each (f00000.bin to f19999.bin).
bool crowdedFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int i = 0; i < 20000; ++i) {
        QFile f(folder + QStringLiteral("/f%1.bin").arg(i, 5, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly) || f.write("1") != 1)
            return false;
    }
    return true;
}

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// Before each timed run (untimed): the files a run writes are removed and the
// page cache written back, so no run pays for the writeback of another.
void settle(const QStringList &written)
{
    for (const QString &f : written)
        QFile::remove(f);
    ::sync();
}

// curl's own figures: time_pretransfer and time_total.
bool curl(const QStringList &args, double *transfer, double *whole)
{
    QProcess p;
    p.start(QStringLiteral("curl"),
            QStringList{QStringLiteral("-s"), QStringLiteral("-w"), QStringLiteral("%{time_pretransfer} %{time_total}")}
                + args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
    if (f.size() != 2)
        return false;
    *whole = f[1].toDouble();
    *transfer = *whole - f[0].toDouble();
    return true;
}

struct Server {
    QString host;
    int port = 0;
    QString user;
    QString password;
};

bool connectTo(cFTP &ftp, const Server &s, bool passive = true)
{
    ftp.SetTransferBinary();
    passive ? ftp.SetModePassive() : ftp.SetModeActive();
    return ftp.OpenConnection(s.host, s.user, s.password, s.port);
}

// One transfer: what it moves, the files it writes (removed before each run).
struct Transfer {
    qint64 mib = 0;
    QStringList written;
    std::function<bool(cFTP &)> ours;
    QStringList curlArgs; // empty: no curl counterpart
};

void countBytes(benchmark::State &state, qint64 mib)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * mib * 1024 * 1024);
}

// Ours, the data transfer only, on a session opened before the timing.
void OursTransfer(benchmark::State &state, const Server &s, const Transfer &t)
{
    cFTP open;
    if (!connectTo(open, s))
        state.SkipWithError("no connection");
    for (auto _ : state) {
        settle(t.written);
        QElapsedTimer clock;
        clock.start();
        if (!t.ours(open))
            state.SkipWithError(qPrintable(open.GetLastErrorMessage()));
        state.SetIterationTime(seconds(clock));
    }
    countBytes(state, t.mib);
}

// Ours, the whole operation: OpenConnection, the transfer, CloseConnection.
void OursWhole(benchmark::State &state, const Server &s, const Transfer &t)
{
    for (auto _ : state) {
        settle(t.written);
        QElapsedTimer clock;
        clock.start();
        cFTP fresh;
        if (!connectTo(fresh, s) || !t.ours(fresh))
            state.SkipWithError(qPrintable(fresh.GetLastErrorMessage()));
        fresh.CloseConnection();
        state.SetIterationTime(seconds(clock));
    }
    countBytes(state, t.mib);
}

// curl, timed by its own figures: the transfer (whole = false) or the whole run.
void Curl(benchmark::State &state, const Transfer &t, bool whole)
{
    for (auto _ : state) {
        settle(t.written);
        double transfer = 0, total = 0;
        if (!curl(t.curlArgs, &transfer, &total))
            state.SkipWithError("curl failed");
        state.SetIterationTime(whole ? total : transfer);
    }
    countBytes(state, t.mib);
}

// The latency cases: each operation on an open session, in milliseconds.
struct Operation {
    const char *name;
    std::function<void(cFTP &, int)> before; // untimed
    std::function<bool(cFTP &, int)> run;
};

// The sessions of the latency cases, one per server and mode, opened when
// first used and kept to the end.
std::map<QString, std::unique_ptr<cFTP>> g_sessions;

cFTP *session(const Server &s, bool passive)
{
    const QString key = QStringLiteral("%1:%2:%3").arg(s.host).arg(s.port).arg(passive);
    std::unique_ptr<cFTP> &ftp = g_sessions[key];
    if (!ftp) {
        ftp = std::make_unique<cFTP>();
        ftp->OcultarMsg = true;
        if (!connectTo(*ftp, s, passive)) {
            ftp.reset();
            return nullptr;
        }
    }
    return ftp.get();
}

void Latency(benchmark::State &state, const Server &s, bool passive, const Operation &op)
{
    cFTP *ftp = session(s, passive);
    if (!ftp) {
        state.SkipWithError("no connection");
        return;
    }
    int i = 0;
    quint64 blind = 0;
    for (auto _ : state) {
        if (op.before)
            op.before(*ftp, i);
        ftp->resetLoopStats();
        QElapsedTimer clock;
        clock.start();
        if (!op.run(*ftp, i))
            state.SkipWithError(qPrintable(ftp->GetLastErrorMessage()));
        state.SetIterationTime(seconds(clock));
        blind += ftp->loopStats().blindWaits;
        ++i;
    }
    state.counters["blind_waits"] = benchmark::Counter(double(blind), benchmark::Counter::kAvgIterations);
}

void registerLatency(const std::string &server, const Server &s, const QString &local)
{
    const QString uno = QStringLiteral("lat_uno.bin");
    const auto subir = [=](cFTP &c, int) { return c.SimpleFTPPutFile(local, uno); };
    const auto carpeta = [](int i) { return QStringLiteral("lat_d%1").arg(i); };
    // Kept to the end: the registered cases refer to them.
    static std::deque<Operation> all;
    const std::vector<Operation> ops = {
        {"subir_1_byte", nullptr, subir},
        {"listado", nullptr, [](cFTP &c, int) { return bool(c.GetDirectoryListing(QStringLiteral("*.*"))); }},
        {"bajar_1_byte", [=](cFTP &c, int i) { subir(c, i); },
         [=](cFTP &c, int) { return c.SimpleFTPGetFile(local + QStringLiteral(".b"), uno); }},
        {"crear_carpeta", [=](cFTP &c, int i) { c.RemoveFTPDirectory(carpeta(i)); },
         [=](cFTP &c, int i) { return c.CreateFTPDirectory(carpeta(i)); }},
        {"borrar_carpeta", [=](cFTP &c, int i) { c.CreateFTPDirectory(carpeta(i)); },
         [=](cFTP &c, int i) { return c.RemoveFTPDirectory(carpeta(i)); }},
        {"fallido_550", nullptr, [](cFTP &c, int) { return !c.DeleteFTPFile(QStringLiteral("lat_no_existe")); }},
        {"borrar", [=](cFTP &c, int i) { subir(c, i); }, [=](cFTP &c, int) { return c.DeleteFTPFile(uno); }},
    };
    for (const bool passive : {true, false})
        for (const Operation &each : ops) {
            const Operation *op = &all.emplace_back(each);
            benchmark::RegisterBenchmark(
                ("Latency/" + server + (passive ? "/passive/" : "/active/") + op->name).c_str(),
                [=](benchmark::State &state) { Latency(state, s, passive, *op); })
                ->Iterations(3)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Apply(rpbench::medianOfFive);
        }
}

// A megabyte moved block by block against the same megabyte in one call, in
// both modes, on the sessions of the latency cases: the block transfers cost
// their 4,112 blocks, events and yields, never a wait on a timer.
void registerMegabyte(const Server &s, const QString &localMib, std::vector<rpbench::Target> &targets)
{
    static std::deque<Operation> all;
    const QString copy = localMib + QStringLiteral(".copia");
    const std::vector<Operation> ops = {
        {"bajar_bloques", nullptr, [=](cFTP &c, int) { return c.FTPDownloadFile(copy, QStringLiteral("mib.bin")); }},
        {"bajar_una_llamada", nullptr,
         [=](cFTP &c, int) { return c.SimpleFTPGetFile(copy, QStringLiteral("mib.bin")); }},
        {"subir_bloques", nullptr,
         [=](cFTP &c, int) { return c.FTPUploadFile(localMib, QStringLiteral("mib_subido.bin")); }},
        {"subir_una_llamada", nullptr,
         [=](cFTP &c, int) { return c.SimpleFTPPutFile(localMib, QStringLiteral("mib_subido.bin")); }},
    };
    for (const bool passive : {true, false}) {
        const std::string mode = passive ? "passive" : "active";
        for (const Operation &each : ops) {
            const Operation *op = &all.emplace_back(each);
            benchmark::RegisterBenchmark(("MiB/" + mode + "/" + op->name).c_str(),
                                         [=](benchmark::State &state) { Latency(state, s, passive, *op); })
                ->Iterations(3)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Apply(rpbench::medianOfFive);
        }
        for (const std::string way : {"bajar", "subir"}) {
            const std::string blocks = "MiB/" + mode + "/" + way + "_bloques";
            const std::string oneCall = "MiB/" + mode + "/" + way + "_una_llamada";
            targets.push_back(rpbench::figure(
                "1 MiB " + way + ", " + mode + ": by blocks / in one call", {blocks, oneCall},
                [=](const rpbench::Medians &m) { return m.ms(blocks) / m.ms(oneCall); }, "x"));
        }
    }
    for (const std::string way : {"bajar", "subir"})
        targets.push_back(rpbench::ratioAtMost("1 MiB " + way + " by blocks: passive / active",
                                               "MiB/passive/" + way + "_bloques", "MiB/active/" + way + "_bloques",
                                               kPassiveOverActive));
}

// curl asking the size of one file (its SIZE), timed by its own time_total:
// connection and login included.
void CurlSize(benchmark::State &state, const QStringList &args)
{
    for (auto _ : state) {
        double transfer = 0, total = 0;
        if (!curl(args, &transfer, &total))
            state.SkipWithError("curl failed");
        state.SetIterationTime(total);
    }
}

// A folder of 20,000 files: the size of one of them and the block download of
// another, against curl asking the same size.
void registerCrowdedFolder(const Server &s, const QString &localCopy, const QStringList &curlSize,
                           std::vector<rpbench::Target> &targets)
{
    static std::deque<Operation> all;
    const std::vector<Operation> ops = {
        {"tamaño", nullptr,
         [](cFTP &c, int i) {
             return c.GetFTPFileSize(QStringLiteral("/veinte_mil/f%1.bin").arg(10000 + i, 5, 10, QLatin1Char('0')))
                 == 1;
         }},
        {"bajar_bloques_1_byte", nullptr,
         [=](cFTP &c, int) { return c.FTPDownloadFile(localCopy, QStringLiteral("/veinte_mil/f12345.bin")); }},
    };
    for (const Operation &each : ops) {
        const Operation *op = &all.emplace_back(each);
        benchmark::RegisterBenchmark((std::string("Folder20000/passive/") + op->name).c_str(),
                                     [=](benchmark::State &state) { Latency(state, s, true, *op); })
            ->Iterations(3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Apply(rpbench::medianOfFive);
    }
    benchmark::RegisterBenchmark("Folder20000/curl_size", [=](benchmark::State &state) { CurlSize(state, curlSize); })
        ->Iterations(3)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Apply(rpbench::medianOfFive);
    targets.push_back(rpbench::timeAtMost("size of a file in a folder of 20,000 (ms)", "Folder20000/passive/tamaño",
                                          kSizeInCrowdedFolderMs));
    targets.push_back(rpbench::figure(
        "size in a folder of 20,000: ours on an open session / curl with its login", {"Folder20000/passive/tamaño"},
        [](const rpbench::Medians &m) { return m.ms("Folder20000/passive/tamaño") / m.ms("Folder20000/curl_size"); },
        "x"));
}

// Registers one transfer's timings, ours and (where it has a curl command)
// curl's, and the target that compares them.
void registerTransfer(const std::string &name, const Transfer *transfer, const Server &here,
                      std::vector<rpbench::Target> &targets)
{
    const auto timed = [](benchmark::internal::Benchmark *b) {
        b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Apply(rpbench::medianOfFive);
    };
    benchmark::RegisterBenchmark((name + "/ours_transfer").c_str(), [=](benchmark::State &st) {
        OursTransfer(st, here, *transfer);
    })->Apply(timed);
    if (transfer->curlArgs.isEmpty())
        return; // the block transfers: no whole-operation timing and no target
    benchmark::RegisterBenchmark((name + "/ours_whole").c_str(), [=](benchmark::State &st) {
        OursWhole(st, here, *transfer);
    })->Apply(timed);
    for (const bool whole : {false, true}) {
        const std::string how = whole ? "whole" : "transfer";
        benchmark::RegisterBenchmark((name + "/curl_" + how).c_str(), [=](benchmark::State &st) {
            Curl(st, *transfer, whole);
        })->Apply(timed);
        // curl's time over ours: at least 0.9 when ours reaches 90 % of curl's throughput.
        targets.push_back(rpbench::ratioAtLeast(name + " (" + how + "): curl time / ours", name + "/curl_" + how,
                                                name + "/ours_" + how, 0.9));
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 bigMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    const qint64 blockMiB = argc > 2 ? QByteArray(argv[2]).toLongLong() : 16;

    FtpTestServer server;
    if (!server.start()) {
        std::fprintf(stderr, "the FTP server did not start\n");
        return 2;
    }
    QTemporaryDir local;
    const QString source = local.path() + QStringLiteral("/fuente.bin"); // what the uploads send
    if (!writeFile(server.path(QStringLiteral("grande.bin")), bigMiB)
        || !writeFile(server.path(QStringLiteral("bloques.bin")), blockMiB) || !writeFile(source, bigMiB)) {
        std::fprintf(stderr, "cannot write the test files\n");
        return 2;
    }
    const QString uno = local.filePath(QStringLiteral("uno.bin"));
    QFile f(uno);
    if (!f.open(QIODevice::WriteOnly) || f.write("1") != 1)
        return 2;
    f.close();
    const Server here{QStringLiteral("127.0.0.1"), server.port(), QString::fromLatin1(FtpTestServer::kUser),
                      QString::fromLatin1(FtpTestServer::kPassword)};
    const QString base = QStringLiteral("ftp://127.0.0.1:%1/").arg(server.port());
    const QString userPass = QStringLiteral("%1:%2").arg(FtpTestServer::kUser, FtpTestServer::kPassword);
    const QString localBig = local.path() + QStringLiteral("/grande.bin");
    const QString localCurl = local.path() + QStringLiteral("/curl.bin");
    const QString localSmall = local.path() + QStringLiteral("/bloques.bin"); // what the block upload sends
    const QString localBlocks = local.path() + QStringLiteral("/bloques_bajado.bin");
    if (!writeFile(localSmall, blockMiB)) {
        std::fprintf(stderr, "cannot write the test files\n");
        return 2;
    }
    std::printf("One-call transfers of %lld MiB and block transfers (255-byte blocks, one event and one yield each) "
                "of %lld MiB, local server on port %d, passive mode\n",
                bigMiB, blockMiB, server.port());
    std::fflush(stdout);

    // The one-call transfers, ours and curl's, timed the two ways.
    static const std::vector<std::pair<std::string, Transfer>> transfers = {
        {"Download",
         {bigMiB,
          {localBig, localCurl},
          [=](cFTP &c) { return c.SimpleFTPGetFile(localBig, QStringLiteral("grande.bin")); },
          {QStringLiteral("--user"), userPass, QStringLiteral("-o"), localCurl, base + QStringLiteral("grande.bin")}}},
        {"Upload",
         {bigMiB,
          {server.path(QStringLiteral("subido.bin")), server.path(QStringLiteral("subido_curl.bin"))},
          [=](cFTP &c) { return c.SimpleFTPPutFile(source, QStringLiteral("subido.bin")); },
          {QStringLiteral("--user"), userPass, QStringLiteral("-T"), source,
           base + QStringLiteral("subido_curl.bin")}}},
        {"Blocks/FTPDownloadFile",
         {blockMiB,
          {localBlocks},
          [=](cFTP &c) { return c.FTPDownloadFile(localBlocks, QStringLiteral("bloques.bin")); },
          {}}},
        {"Blocks/FTPUploadFile",
         {blockMiB,
          {},
          [=](cFTP &c) { return c.FTPUploadFile(localSmall, QStringLiteral("bloques_subido.bin")); },
          {}}},
    };
    std::vector<rpbench::Target> targets;
    for (const auto &[name, t] : transfers)
        registerTransfer(name, &t, here, targets);

    registerLatency("local", here, uno);
    const QString localMib = local.filePath(QStringLiteral("mib.bin"));
    if (!writeFile(server.path(QStringLiteral("mib.bin")), 1) || !writeFile(localMib, 1)
        || !crowdedFolder(server.path(QStringLiteral("veinte_mil")))) {
        std::fprintf(stderr, "cannot write the test files\n");
        return 2;
    }
    registerMegabyte(here, localMib, targets);
    registerCrowdedFolder(here, local.filePath(QStringLiteral("f12345.bin")),
                          {QStringLiteral("--user"), userPass, QStringLiteral("-I"), QStringLiteral("-o"),
                           QStringLiteral("/dev/null"), base + QStringLiteral("veinte_mil/f10000.bin")},
                          targets);
    const QList<QByteArray> other = qgetenv("RP_BENCH_FTP_SERVER").split(':');
    if (other.size() == 4)
        registerLatency(other[0].toStdString() + ":" + other[1].toStdString(),
                        Server{QString::fromUtf8(other[0]), other[1].toInt(), QString::fromUtf8(other[2]),
                               QString::fromUtf8(other[3])},
                        uno);
    const int status = rpbench::runAndCheck(targets);
    g_sessions.clear();
    return status;
}
