// Throughput and latency of the FTP client against a local pyftpdlib server,
// beside the curl command line doing the same transfers in the same run.
//   bench_ftp [MiB for the one-call transfers, default 200] [MiB for the block transfers, default 16]
// Both sides are timed the same two ways:
//   transfer: the data transfer only (ours on an open session; curl's
//             time_total less its time_pretransfer, which holds its login);
//   whole:    the whole operation including connection and login (ours
//             OpenConnection + transfer + CloseConnection; curl's time_total).
// Target: the one-call transfers reach at least 90 % of curl's throughput on both.
// Written files are removed and the page cache written back before each timed
// run, for both sides.
// Then the latency of each operation in passive and active mode (median of
// 15 runs). RP_BENCH_FTP_SERVER=host:port:user:password runs the latency
// table against another server too.
#include "FtpTestServer.h"

#include "cFTP.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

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

struct Timing {
    double transfer = -1; // seconds, best of the runs; negative when a run failed
    double whole = -1;
    void keep(double t, double w)
    {
        transfer = transfer < 0 ? t : std::min(transfer, t);
        whole = whole < 0 ? w : std::min(whole, w);
    }
};

double seconds(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e9;
}

// Before each timed run (untimed): the files a run writes are removed and the
// page cache written back, so no run pays for the writeback of another.
QStringList g_written;
void settle()
{
    for (const QString &f : std::as_const(g_written))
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

bool connectTo(cFTP &ftp, const Server &s)
{
    return ftp.OpenConnection(s.host, s.user, s.password, s.port);
}

// Ours: `runs` times the transfer on an open session and the whole operation.
Timing ours(const Server &s, int runs, const std::function<bool(cFTP &)> &transfer)
{
    Timing t;
    cFTP open;
    open.SetTransferBinary();
    open.SetModePassive();
    if (!connectTo(open, s))
        return t;
    for (int i = 0; i < runs; ++i) {
        settle();
        QElapsedTimer a;
        a.start();
        if (!transfer(open))
            return Timing();
        const double transferOnly = seconds(a);
        settle();
        QElapsedTimer b;
        b.start();
        cFTP fresh;
        fresh.SetTransferBinary();
        fresh.SetModePassive();
        if (!connectTo(fresh, s) || !transfer(fresh))
            return Timing();
        fresh.CloseConnection();
        t.keep(transferOnly, seconds(b));
    }
    return t;
}

Timing theirs(int runs, const QStringList &args)
{
    Timing t;
    for (int i = 0; i < runs; ++i) {
        double transfer = 0, whole = 0;
        settle();
        if (!curl(args, &transfer, &whole))
            return Timing();
        t.keep(transfer, whole);
    }
    return t;
}

void report(const char *what, double mib, const Timing &t)
{
    if (t.transfer < 0)
        std::printf("%-22s FAILED\n", what);
    else
        std::printf("%-22s transfer %8.1f MiB/s (%.3f s)   whole %8.1f MiB/s (%.3f s)\n", what, mib / t.transfer,
                    t.transfer, mib / t.whole, t.whole);
}

bool compare(const char *what, const Timing &mine, const Timing &curl)
{
    if (mine.transfer <= 0 || curl.transfer <= 0)
        return false;
    const double transfer = curl.transfer / mine.transfer;
    const double whole = curl.whole / mine.whole;
    std::printf("%s: %.0f %% of curl's throughput (transfer), %.0f %% (whole)\n", what, transfer * 100, whole * 100);
    return transfer >= 0.9 && whole >= 0.9;
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v[v.size() / 2];
}

// Latency of each operation on an open session, in milliseconds.
void latencyTable(const Server &s, const char *title)
{
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("uno.bin"));
    QFile f(local);
    if (!f.open(QIODevice::WriteOnly) || f.write("1") != 1)
        return;
    f.close();
    struct Op {
        const char *name;
        std::function<bool(cFTP &, int)> run;
    };
    const QVector<Op> ops = {
        {"subir 1 byte", [&](cFTP &c, int) { return c.SimpleFTPPutFile(local, QStringLiteral("lat_uno.bin")); }},
        {"listado", [](cFTP &c, int) { return bool(c.GetDirectoryListing(QStringLiteral("*.*"))); }},
        {"bajar 1 byte",
         [&](cFTP &c, int) { return c.SimpleFTPGetFile(local + QStringLiteral(".b"), QStringLiteral("lat_uno.bin")); }},
        {"crear carpeta", [](cFTP &c, int i) { return c.CreateFTPDirectory(QStringLiteral("lat_d%1").arg(i)); }},
        {"borrar carpeta", [](cFTP &c, int i) { return c.RemoveFTPDirectory(QStringLiteral("lat_d%1").arg(i)); }},
        {"fallido (550)", [](cFTP &c, int) { return !c.DeleteFTPFile(QStringLiteral("lat_no_existe")); }},
        {"borrar", [](cFTP &c, int) { return c.DeleteFTPFile(QStringLiteral("lat_uno.bin")); }},
    };
    std::printf("Latency on an open session, %s (median of 15, ms; idle wake-ups in total)\n", title);
    std::printf("  %-16s %10s %6s %10s %6s\n", "operation", "passive", "idle", "active", "idle");
    QVector<QVector<double>> times[2];
    quint64 idle[2][16] = {};
    for (int mode = 0; mode < 2; ++mode) {
        cFTP ftp;
        ftp.OcultarMsg = true;
        ftp.SetTransferBinary();
        mode == 0 ? ftp.SetModePassive() : ftp.SetModeActive();
        if (!connectTo(ftp, s)) {
            std::printf("  connect failed: %s\n", qPrintable(ftp.GetLastErrorMessage()));
            return;
        }
        times[mode].resize(ops.size());
        for (int i = 0; i < 15; ++i) {
            for (int o = 0; o < ops.size(); ++o) {
                ftp.resetLoopStats();
                QElapsedTimer t;
                t.start();
                if (!ops[o].run(ftp, i))
                    std::printf("  %s failed: %s\n", ops[o].name, qPrintable(ftp.GetLastErrorMessage()));
                times[mode][o].append(t.nsecsElapsed() / 1e6);
                idle[mode][o] += ftp.loopStats().idleWakeups;
            }
        }
        ftp.CloseConnection();
    }
    for (int o = 0; o < ops.size(); ++o)
        std::printf("  %-16s %10.2f %6llu %10.2f %6llu\n", ops[o].name, median(times[0][o]),
                    static_cast<unsigned long long>(idle[0][o]), median(times[1][o]),
                    static_cast<unsigned long long>(idle[1][o]));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 bigMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    const qint64 blockMiB = argc > 2 ? QByteArray(argv[2]).toLongLong() : 16;

    FtpTestServer server;
    if (!server.start()) {
        std::fprintf(stderr, "the FTP server did not start\n");
        return 1;
    }
    QTemporaryDir local;
    const QString big = server.path(QStringLiteral("grande.bin"));
    const QString small = server.path(QStringLiteral("bloques.bin"));
    if (!writeFile(big, bigMiB) || !writeFile(small, blockMiB)) {
        std::fprintf(stderr, "cannot write the test files\n");
        return 1;
    }
    const Server here{QStringLiteral("127.0.0.1"), server.port(), QString::fromLatin1(FtpTestServer::kUser),
                      QString::fromLatin1(FtpTestServer::kPassword)};
    const QString base = QStringLiteral("ftp://127.0.0.1:%1/").arg(server.port());
    const QString userPass = QStringLiteral("%1:%2").arg(FtpTestServer::kUser, FtpTestServer::kPassword);
    const QString localBig = local.path() + QStringLiteral("/grande.bin");
    const QString source = local.path() + QStringLiteral("/fuente.bin"); // what the uploads send
    if (!writeFile(source, bigMiB)) {
        std::fprintf(stderr, "cannot write the test files\n");
        return 1;
    }

    const int runs = 5;
    g_written = {localBig, local.path() + QStringLiteral("/curl.bin")};
    std::printf("One-call transfers of %lld MiB (best of %d), local server on port %d, passive mode\n", bigMiB, runs,
                server.port());
    const Timing getOurs =
        ours(here, runs, [&](cFTP &f) { return f.SimpleFTPGetFile(localBig, QStringLiteral("grande.bin")); });
    const Timing getCurl = theirs(runs,
                                  {QStringLiteral("--user"), userPass, QStringLiteral("-o"),
                                   local.path() + QStringLiteral("/curl.bin"), base + QStringLiteral("grande.bin")});
    g_written = {server.path(QStringLiteral("subido.bin")), server.path(QStringLiteral("subido_curl.bin"))};
    const Timing putOurs =
        ours(here, runs, [&](cFTP &f) { return f.SimpleFTPPutFile(source, QStringLiteral("subido.bin")); });
    const Timing putCurl = theirs(
        runs,
        {QStringLiteral("--user"), userPass, QStringLiteral("-T"), source, base + QStringLiteral("subido_curl.bin")});
    report("SimpleFTPGetFile", bigMiB, getOurs);
    report("curl download", bigMiB, getCurl);
    report("SimpleFTPPutFile", bigMiB, putOurs);
    report("curl upload", bigMiB, putCurl);
    bool met = compare("download", getOurs, getCurl);
    met = compare("upload  ", putOurs, putCurl) && met;
    std::printf("target (>= 90 %% of curl on both timings): %s\n", met ? "met" : "NOT met");

    g_written.clear();
    std::printf("Block transfers (255-byte blocks, one event and one yield each) of %lld MiB, no target\n", blockMiB);
    const QString localSmall = local.path() + QStringLiteral("/bloques.bin");
    report("FTPDownloadFile", blockMiB,
           ours(here, 1, [&](cFTP &f) { return f.FTPDownloadFile(localSmall, QStringLiteral("bloques.bin")); }));
    report("FTPUploadFile", blockMiB,
           ours(here, 1, [&](cFTP &f) { return f.FTPUploadFile(localSmall, QStringLiteral("bloques_subido.bin")); }));

    latencyTable(here, "local test server");
    const QList<QByteArray> other = qgetenv("RP_BENCH_FTP_SERVER").split(':');
    if (other.size() == 4)
        latencyTable(Server{QString::fromUtf8(other[0]), other[1].toInt(), QString::fromUtf8(other[2]),
                            QString::fromUtf8(other[3])},
                     qPrintable(QStringLiteral("%1:%2").arg(QString::fromUtf8(other[0]), QString::fromUtf8(other[1]))));
    return met ? 0 : 2;
}
