// Throughput of the FTP client against a local pyftpdlib server, beside the
// curl command line doing the same transfers in the same run.
//   bench_ftp [MiB for the one-call transfers, default 200] [MiB for the block transfers, default 16]
// Target: the one-call transfers reach at least 90 % of curl's throughput.
#include "FtpTestServer.h"

#include "cFTP.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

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

// Best of `runs` timings in seconds; negative when a run failed.
double best(int runs, const std::function<bool()> &run)
{
    double bestSeconds = -1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        if (!run())
            return -1;
        const double s = t.nsecsElapsed() / 1e9;
        if (bestSeconds < 0 || s < bestSeconds)
            bestSeconds = s;
    }
    return bestSeconds;
}

bool curl(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("curl"), args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void report(const char *what, double mib, double seconds)
{
    if (seconds < 0)
        std::printf("%-34s FAILED\n", what);
    else
        std::printf("%-34s %8.1f MiB/s  (%.2f s)\n", what, mib / seconds, seconds);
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
    const QString base = QStringLiteral("ftp://127.0.0.1:%1/").arg(server.port());
    const QString userPass = QStringLiteral("%1:%2").arg(FtpTestServer::kUser, FtpTestServer::kPassword);
    const QString localBig = local.path() + QStringLiteral("/grande.bin");

    cFTP ftp;
    ftp.SetTransferBinary();
    ftp.SetModePassive();
    if (!ftp.OpenConnection(QStringLiteral("127.0.0.1"), FtpTestServer::kUser, FtpTestServer::kPassword, server.port())) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(ftp.GetLastErrorMessage()));
        return 1;
    }
    const int runs = 3;
    std::printf("One-call transfers of %lld MiB (best of %d), local server on port %d\n", bigMiB, runs, server.port());
    const double getOurs = best(runs, [&] { return ftp.SimpleFTPGetFile(localBig, QStringLiteral("grande.bin")); });
    const double getCurl = best(runs, [&] {
        return curl({QStringLiteral("-s"), QStringLiteral("--user"), userPass, QStringLiteral("-o"),
                     local.path() + QStringLiteral("/curl.bin"), base + QStringLiteral("grande.bin")});
    });
    const double putOurs = best(runs, [&] { return ftp.SimpleFTPPutFile(localBig, QStringLiteral("subido.bin")); });
    const double putCurl = best(runs, [&] {
        return curl({QStringLiteral("-s"), QStringLiteral("--user"), userPass, QStringLiteral("-T"), localBig,
                     base + QStringLiteral("subido_curl.bin")});
    });
    report("SimpleFTPGetFile", bigMiB, getOurs);
    report("curl download", bigMiB, getCurl);
    report("SimpleFTPPutFile", bigMiB, putOurs);
    report("curl upload", bigMiB, putCurl);
    bool met = true;
    if (getOurs > 0 && getCurl > 0) {
        const double ratio = getCurl / getOurs;
        met = met && ratio >= 0.9;
        std::printf("download: %.0f %% of curl's throughput\n", ratio * 100);
    }
    if (putOurs > 0 && putCurl > 0) {
        const double ratio = putCurl / putOurs;
        met = met && ratio >= 0.9;
        std::printf("upload:   %.0f %% of curl's throughput\n", ratio * 100);
    }
    std::printf("target (>= 90 %% of curl): %s\n", met ? "met" : "NOT met");

    std::printf("Block transfers (255-byte blocks, one event and one yield each) of %lld MiB, no target\n", blockMiB);
    const QString localSmall = local.path() + QStringLiteral("/bloques.bin");
    report("FTPDownloadFile", blockMiB, best(1, [&] { return ftp.FTPDownloadFile(localSmall, QStringLiteral("bloques.bin")); }));
    report("FTPUploadFile", blockMiB, best(1, [&] { return ftp.FTPUploadFile(localSmall, QStringLiteral("bloques_subido.bin")); }));
    ftp.CloseConnection();
    return 0;
}
