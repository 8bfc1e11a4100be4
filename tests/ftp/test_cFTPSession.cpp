// The FTP connection class against the test server: the loop that runs
// libcurl, names in the server's own bytes, refused commands on an open
// session and line ends of ASCII transfers.
#include "FtpTestServer.h"
#include "TestSupport.h"

#include "MsgBox.h"
#include "cFTP.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <functional>
#include <unistd.h>

namespace {

bool connectTo(cFTP &ftp, const FtpTestServer &server)
{
    return ftp.OpenConnection(QStringLiteral("127.0.0.1"), QString::fromLatin1(FtpTestServer::kUser),
                              QString::fromLatin1(FtpTestServer::kPassword), server.port());
}

// Files named by raw bytes (a name that is not UTF-8 has no QString form on disk).
QByteArray rawPathIn(const FtpTestServer &server, const QByteArray &rawName)
{
    return QFile::encodeName(server.root()) + '/' + rawName;
}
bool writeRaw(const FtpTestServer &server, const QByteArray &rawName, const QByteArray &content)
{
    const int fd = ::open(rawPathIn(server, rawName).constData(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    ::close(fd);
    return ok;
}
bool existsRaw(const FtpTestServer &server, const QByteArray &rawName)
{
    return ::access(rawPathIn(server, rawName).constData(), F_OK) == 0;
}
// Removes the server's files by their bytes (Qt cannot name a file that is not UTF-8).
struct RawCleanup {
    const FtpTestServer &server;
    ~RawCleanup()
    {
        std::error_code ec;
        std::filesystem::remove_all(QFile::encodeName(server.root()).toStdString(), ec);
    }
};

// ---- the loop: every wait ends on a socket event or libcurl's own timer ----

struct Operation {
    const char *name;
    std::function<bool(cFTP &, const QString &local, int round)> run;
};

class FtpLoopTest : public ::testing::TestWithParam<bool> {};

TEST_P(FtpLoopTest, NoOperationWaitsWithoutSomethingToWakeIt)
{
    const bool passive = GetParam();
    platform::ScriptedMessages msgs;
    FtpTestServer server;
    ASSERT_TRUE(server.start());
    QTemporaryDir dir;
    const QString local = dir.filePath("uno.bin");
    testsupport::writeAll(local, "1");
    testsupport::writeAll(server.path("uno.bin"), "1");
    cFTP ftp;
    ftp.SetTransferBinary();
    passive ? ftp.SetModePassive() : ftp.SetModeActive();
    ASSERT_TRUE(connectTo(ftp, server));
    ASSERT_EQ(ftp.isPassiveConnection(), passive);

    const QVector<Operation> ops = {
        {"listado", [](cFTP &f, const QString &, int) { return bool(f.GetDirectoryListing("*.*")); }},
        {"tamaño", [](cFTP &f, const QString &, int) { return f.GetFTPFileSize("uno.bin") == 1; }},
        {"bajar 1 byte", [](cFTP &f, const QString &l, int) { return f.SimpleFTPGetFile(l + ".b", "uno.bin"); }},
        {"subir 1 byte", [](cFTP &f, const QString &l, int r) { return f.SimpleFTPPutFile(l, QString("s%1").arg(r)); }},
        {"bajar por bloques", [](cFTP &f, const QString &l, int) { return f.FTPDownloadFile(l + ".c", "uno.bin"); }},
        {"subir por bloques",
         [](cFTP &f, const QString &l, int r) { return f.FTPUploadFile(l, QString("u%1").arg(r)); }},
        {"crear carpeta", [](cFTP &f, const QString &, int r) { return f.CreateFTPDirectory(QString("d%1").arg(r)); }},
        {"cambiar carpeta", [](cFTP &f, const QString &, int r) { return f.SetFTPDirectory(QString("/d%1").arg(r)); }},
        {"volver", [](cFTP &f, const QString &, int) { return f.SetFTPDirectory("/"); }},
        {"renombrar",
         [](cFTP &f, const QString &, int r) { return f.RenameFTPFile(QString("s%1").arg(r), QString("t%1").arg(r)); }},
        {"borrar", [](cFTP &f, const QString &, int r) { return f.DeleteFTPFile(QString("t%1").arg(r)); }},
        {"borrar carpeta", [](cFTP &f, const QString &, int r) { return f.RemoveFTPDirectory(QString("d%1").arg(r)); }},
        {"fallido (550)", [](cFTP &f, const QString &, int) { return !f.DeleteFTPFile("no-existe"); }},
    };
    // The wait that stalled passive transfers depends on when the server's
    // 229 arrives, so every operation runs several times.
    constexpr int kRounds = 8;
    quint64 allWaits = 0;
    std::printf("  %s mode          waits blind nosock rounds   best ms  worst ms\n", passive ? "passive" : "active ");
    for (const Operation &op : ops) {
        cFTP::LoopStats total;
        double best = 1e9, worst = 0;
        for (int round = 0; round < kRounds; ++round) {
            ftp.resetLoopStats();
            QElapsedTimer t;
            t.start();
            ASSERT_TRUE(op.run(ftp, local, round)) << op.name << ": " << ftp.GetLastErrorMessage().toStdString();
            const double ms = t.nsecsElapsed() / 1e6;
            best = std::min(best, ms);
            worst = std::max(worst, ms);
            total.waits += ftp.loopStats().waits;
            total.blindWaits += ftp.loopStats().blindWaits;
            total.socketlessWaits += ftp.loopStats().socketlessWaits;
            total.rounds += ftp.loopStats().rounds;
        }
        std::printf("  %-20s %6llu %4llu %6llu %6llu %9.2f %9.2f\n", op.name,
                    static_cast<unsigned long long>(total.waits), static_cast<unsigned long long>(total.blindWaits),
                    static_cast<unsigned long long>(total.socketlessWaits),
                    static_cast<unsigned long long>(total.rounds), best, worst);
        // No wait is blind to what libcurl waits for: an operation costs what
        // the network costs (a slow server only makes the waits longer).
        EXPECT_EQ(total.blindWaits, 0u) << op.name;
        // Nor does one wait on libcurl's timer alone.
        EXPECT_EQ(total.socketlessWaits, 0u) << op.name;
        allWaits += total.waits;
    }
    // The loop did wait on the network. Not counted per operation: when the
    // client runs slowly (a busy machine, the sanitizers) the server's
    // answers can all be there before an operation ever needs to wait.
    EXPECT_GT(allWaits, 0u);
    EXPECT_EQ(server.logins(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ftp, FtpLoopTest, ::testing::Values(true, false),
                         [](const auto &info) { return std::string(info.param ? "Passive" : "Active"); });

// ---- a refused command keeps the session ----

TEST(FtpSession, ARefusedCommandKeepsTheSessionForTheNextOperation)
{
    platform::ScriptedMessages msgs;
    FtpTestServer server;
    ASSERT_TRUE(server.start());
    QDir(server.root()).mkdir("existe");
    testsupport::writeAll(server.path("a.txt"), "abc");
    QTemporaryDir dir;
    cFTP ftp;
    ftp.OcultarMsg = true;
    ASSERT_TRUE(connectTo(ftp, server));
    ASSERT_EQ(server.logins(), 1);

    struct Refused {
        const char *name;
        std::function<bool()> run;
    };
    const QVector<Refused> refused = {
        {"MKD", [&] { return ftp.CreateFTPDirectory("existe"); }},
        {"DELE", [&] { return ftp.DeleteFTPFile("no-existe.txt"); }},
        {"RNFR", [&] { return ftp.RenameFTPFile("no-existe.txt", "otro.txt"); }},
        {"RNTO", [&] { return ftp.RenameFTPFile("a.txt", "no-existe/otro.txt"); }},
        {"CWD", [&] { return ftp.SetFTPDirectory("no-existe"); }},
        {"RMD", [&] { return ftp.RemoveFTPDirectory("no-existe"); }},
        {"RETR", [&] { return ftp.SimpleFTPGetFile(dir.filePath("x"), "no-existe.txt"); }},
    };
    for (const Refused &r : refused) {
        EXPECT_FALSE(r.run()) << r.name;
        EXPECT_TRUE(ftp.GetLastErrorMessage().startsWith("550"))
            << r.name << ": " << ftp.GetLastErrorMessage().toStdString();
        EXPECT_TRUE(ftp.isConnected()) << r.name;
        // The next operation runs on the same session.
        EXPECT_EQ(ftp.GetFTPFileSize("a.txt"), 3) << r.name;
        EXPECT_EQ(server.logins(), 1) << "a new login after " << r.name;
    }
    EXPECT_EQ(ftp.GetFTPDirectory(), "/");
    EXPECT_TRUE(ftp.SimpleFTPGetFile(dir.filePath("a.txt"), "a.txt"));
    EXPECT_EQ(testsupport::readAll(dir.filePath("a.txt")), "abc");
    // A folder tree whose first levels exist: the refused MKD of those levels
    // does not cost a login each.
    ftp.FtpCreaArbolDirectorios("existe/nueva/otra");
    EXPECT_TRUE(QDir(server.path("existe/nueva/otra")).exists());
    EXPECT_EQ(ftp.GetFTPDirectory(), "/existe/nueva/otra");
    EXPECT_EQ(server.logins(), 1);
}

// ---- names in the server's own bytes ----

TEST(FtpNames, ListedNamesGoBackAsTheServerListedThemAndTypedNamesInTheAnsiCodePage)
{
    platform::ScriptedMessages msgs;
    FtpTestServer server;
    server.setRawNames(true); // announces no UTF8
    ASSERT_TRUE(server.start());
    RawCleanup cleanup{server};
    const QByteArray ansi = "\xd1"
                            "and\xfa.txt";            // "Ñandú.txt" in Windows-1252
    const QByteArray utf8 = "a\xc3\xb1o.txt";         // "año.txt" in UTF-8 on the same server
    const QByteArray ansiFolder = "Informes \xe1rea"; // "Informes área"
    ASSERT_TRUE(writeRaw(server, ansi, "uno"));
    ASSERT_TRUE(writeRaw(server, utf8, "dos"));
    ASSERT_EQ(::mkdir(rawPathIn(server, ansiFolder).constData(), 0755), 0);
    ASSERT_TRUE(writeRaw(server, ansiFolder + "/dentro.txt", "tres"));
    QTemporaryDir dir;
    cFTP ftp;
    ftp.SetTransferBinary();
    ASSERT_TRUE(connectTo(ftp, server));
    EXPECT_FALSE(ftp.serverUsesUtf8());

    cDirListPtr list = ftp.GetDirectoryListing("*.*");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->Count(), 3);
    ASSERT_TRUE(list->Item(QStringLiteral("Ñandú.txt")));
    EXPECT_EQ(list->Item(QStringLiteral("Ñandú.txt"))->RawName, ansi);
    ASSERT_TRUE(list->Item(QStringLiteral("año.txt")));
    EXPECT_EQ(list->Item(QStringLiteral("año.txt"))->RawName, utf8);
    ASSERT_TRUE(list->Item(QStringLiteral("Informes área")));

    // Listed names: download, size, folder change, rename and delete.
    EXPECT_EQ(ftp.GetFTPFileSize(QStringLiteral("Ñandú.txt")), 3);
    ASSERT_TRUE(ftp.SimpleFTPGetFile(dir.filePath("1"), QStringLiteral("Ñandú.txt")))
        << ftp.GetLastErrorMessage().toStdString();
    EXPECT_EQ(testsupport::readAll(dir.filePath("1")), "uno");
    ASSERT_TRUE(ftp.FTPDownloadFile(dir.filePath("2"), QStringLiteral("año.txt")))
        << ftp.GetLastErrorMessage().toStdString();
    EXPECT_EQ(testsupport::readAll(dir.filePath("2")), "dos");
    ASSERT_TRUE(ftp.SetFTPDirectory(QStringLiteral("Informes área"))) << ftp.GetLastErrorMessage().toStdString();
    ASSERT_TRUE(ftp.SimpleFTPGetFile(dir.filePath("3"), "dentro.txt"));
    EXPECT_EQ(testsupport::readAll(dir.filePath("3")), "tres");
    ASSERT_TRUE(ftp.SetFTPDirectory(".."));
    // A typed new name goes in Windows-1252.
    ASSERT_TRUE(ftp.RenameFTPFile(QStringLiteral("Ñandú.txt"), QStringLiteral("café.txt")))
        << ftp.GetLastErrorMessage().toStdString();
    EXPECT_FALSE(existsRaw(server, ansi));
    EXPECT_TRUE(existsRaw(server, "caf\xe9.txt"));
    ASSERT_TRUE(ftp.DeleteFTPFile(QStringLiteral("año.txt"))) << ftp.GetLastErrorMessage().toStdString();
    EXPECT_FALSE(existsRaw(server, utf8));
    testsupport::writeAll(dir.filePath("local"), "cuatro");
    ASSERT_TRUE(ftp.SimpleFTPPutFile(dir.filePath("local"), QStringLiteral("señal.txt")));
    EXPECT_TRUE(existsRaw(server,
                          "se\xf1"
                          "al.txt"));
    ASSERT_TRUE(ftp.CreateFTPDirectory(QStringLiteral("Año 2024")));
    EXPECT_TRUE(existsRaw(server, "A\xf1o 2024"));
    // The names typed once come back from the listing as the same names.
    list = ftp.GetDirectoryListing("*.*");
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->Item(QStringLiteral("café.txt")));
    EXPECT_TRUE(list->Item(QStringLiteral("señal.txt")));
    EXPECT_TRUE(list->Item(QStringLiteral("Año 2024")));
}

TEST(FtpNames, AServerThatAnnouncesUtf8GetsUtf8Names)
{
    platform::ScriptedMessages msgs;
    FtpTestServer server;
    ASSERT_TRUE(server.start());
    QTemporaryDir dir;
    cFTP ftp;
    ftp.SetTransferBinary();
    ASSERT_TRUE(connectTo(ftp, server));
    EXPECT_TRUE(ftp.serverUsesUtf8());
    testsupport::writeAll(dir.filePath("local"), "cinco");
    ASSERT_TRUE(ftp.SimpleFTPPutFile(dir.filePath("local"), QStringLiteral("señal.txt")));
    EXPECT_TRUE(existsRaw(server,
                          "se\xc3\xb1"
                          "al.txt"));
    ASSERT_TRUE(ftp.CreateFTPDirectory(QStringLiteral("Año €")));
    EXPECT_TRUE(existsRaw(server, "A\xc3\xb1o \xe2\x82\xac"));
    cDirListPtr list = ftp.GetDirectoryListing("*.*");
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->Item(QStringLiteral("señal.txt")));
    EXPECT_EQ(list->Item(QStringLiteral("señal.txt"))->RawName,
              QByteArray("se\xc3\xb1"
                         "al.txt"));
    ASSERT_TRUE(ftp.RenameFTPFile(QStringLiteral("señal.txt"), QStringLiteral("café.txt")));
    EXPECT_TRUE(existsRaw(server, "caf\xc3\xa9.txt"));
    ASSERT_TRUE(ftp.FTPDownloadFile(dir.filePath("x"), QStringLiteral("café.txt")));
    EXPECT_EQ(testsupport::readAll(dir.filePath("x")), "cinco");
    ASSERT_TRUE(ftp.DeleteFTPFile(QStringLiteral("café.txt")));
    EXPECT_FALSE(existsRaw(server, "caf\xc3\xa9.txt"));
    ASSERT_TRUE(ftp.RemoveFTPDirectory(QStringLiteral("Año €")));
}

// ---- line ends of ASCII transfers ----

struct CrRow {
    const char *name;
    QByteArray onServer; // the server's file (a Unix server: its line end is LF)
    QByteArray local;    // what an ASCII download writes
};

class FtpAsciiRows : public ::testing::TestWithParam<CrRow> {};

TEST_P(FtpAsciiRows, OnlyCrLfBecomesLf)
{
    const CrRow row = GetParam();
    platform::ScriptedMessages msgs;
    FtpTestServer server;
    ASSERT_TRUE(server.start());
    testsupport::writeAll(server.path("t.txt"), row.onServer);
    testsupport::writeAll(server.path("b.bin"), row.onServer);
    QTemporaryDir dir;
    cFTP ftp;
    ftp.SetTransferASCII();
    ASSERT_TRUE(connectTo(ftp, server));
    ASSERT_TRUE(ftp.SimpleFTPGetFile(dir.filePath("simple"), "t.txt"));
    EXPECT_EQ(testsupport::readAll(dir.filePath("simple")), row.local);
    ASSERT_TRUE(ftp.FTPDownloadFile(dir.filePath("bloques"), "t.txt"));
    EXPECT_EQ(testsupport::readAll(dir.filePath("bloques")), row.local);
    // The same session in binary mode gets the bytes unchanged.
    ftp.SetTransferBinary();
    ASSERT_TRUE(ftp.SimpleFTPGetFile(dir.filePath("crudo"), "b.bin"));
    EXPECT_EQ(testsupport::readAll(dir.filePath("crudo")), row.onServer);
}

// The server sends CR LF for each of its LF line ends (an LF already after a
// CR stays as it is); the client turns only CR LF into LF.
INSTANTIATE_TEST_SUITE_P(Ftp, FtpAsciiRows,
                         ::testing::Values(CrRow{"LoneCr", "a\rb", "a\rb"}, CrRow{"LfLineEnds", "a\nb\n", "a\nb\n"},
                                           CrRow{"CrLfOnTheServer", "a\r\nb", "a\nb"},
                                           CrRow{"CrAtTheEnd", "a\r", "a\r"}, CrRow{"CrCrLf", "a\r\r\nb", "a\r\nb"},
                                           CrRow{"OnlyCrs", "\r\r\r", "\r\r\r"},
                                           CrRow{"CrLfAcrossTheServersChunks", QByteArray(65535, 'x') + "\r\ny\rz",
                                                 QByteArray(65535, 'x') + "\ny\rz"},
                                           CrRow{"LoneCrAcrossTheServersChunks", QByteArray(65535, 'x') + "\ry",
                                                 QByteArray(65535, 'x') + "\ry"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
