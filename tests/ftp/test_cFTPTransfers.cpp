// Transfers against real servers on 127.0.0.1: uploads whose last bytes end
// the transfer inside a block, what a failed upload leaves, the loop's waits
// in block transfers, sizes asked for by name, IPv6 addresses, and which
// local or remote failure a download reports.
#include "FtpTestServer.h"
#include "TestSupport.h"
#include "VsftpdTestServer.h"

#include "MsgBox.h"
#include "cFTP.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sys/stat.h>

#include <vector>

namespace {

QByteArray randomBytes(qint64 size)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator gen(11);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char(gen.generate() & 0xFF);
    return b;
}

bool connectTo(cFTP &ftp, const FtpTestServer &server, const QString &host = QStringLiteral("127.0.0.1"))
{
    ftp.SetTransferBinary();
    return ftp.OpenConnection(host, QString::fromLatin1(FtpTestServer::kUser),
                              QString::fromLatin1(FtpTestServer::kPassword), server.port());
}

class FtpModes : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start()) << "the FTP server did not start";
        GetParam() ? ftp.SetModePassive() : ftp.SetModeActive();
        ftp.OcultarMsg = true;
        ASSERT_TRUE(connectTo(ftp, server)) << ftp.GetLastErrorMessage().toStdString();
    }
    QString local(const QString &name) const { return dir.filePath(name); }

    FtpTestServer server;
    QTemporaryDir dir;
    platform::ScriptedMessages msgs;
    cFTP ftp;
};

// A server that lists oldest first.
class FtpListedOldestFirst : public FtpModes {
protected:
    void SetUp() override
    {
        server.setOldestFirst(true);
        FtpModes::SetUp();
    }
};

// The relay of tests/peers/ftp_corte_control.py in front of a server: it
// drops the control connection where the answer to the first upload should
// come.
class ControlCut {
public:
    explicit ControlCut(int serverPort)
    {
        m_process.start(testsupport::systemPython(),
                        {QStringLiteral(RP_SOURCE_DIR "/tests/peers/ftp_corte_control.py"), QString::number(serverPort),
                         m_state.filePath(QStringLiteral("cortes"))});
        QByteArray out;
        while (!out.contains("READY") && m_process.waitForReadyRead(60000))
            out += m_process.readAllStandardOutput();
        m_output = QString::fromUtf8(out + m_process.readAllStandardError());
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("PORT (\\d+)")).match(m_output);
        m_port = m.hasMatch() ? m.captured(1).toInt() : 0;
    }
    ~ControlCut()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    bool ready() const { return m_port > 0; }
    int port() const { return m_port; }
    QString output() const { return m_output; }
    QStringList cutCommands() const
    {
        return QString::fromLatin1(testsupport::readAll(m_state.filePath(QStringLiteral("cortes"))))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_state;
    QProcess m_process;
    QString m_output;
    int m_port = 0;
};

std::string modeName(const ::testing::TestParamInfo<bool> &info)
{
    return info.param ? "Passive" : "Active";
}

// ---- a complete upload is reported complete ----

// The sizes at which the transfer of a known size ends inside the push that
// hands libcurl its last bytes (the blocks are staged 256 KiB at a time):
// 262,144 to 262,395 bytes and k * 262,395 - 251 to k * 262,395 for k = 2, 3,
// 4 and 10, each with its neighbours outside. The first range whole, the
// others at their ends and middle.
std::vector<qint64> uploadSizes()
{
    std::vector<qint64> sizes;
    for (qint64 n = 262143; n <= 262396; ++n)
        sizes.push_back(n);
    for (const qint64 k : {2, 3, 4, 10}) {
        const qint64 top = k * 262395;
        for (const qint64 n : {top - 252, top - 251, top - 250, top - 125, top - 1, top, top + 1})
            sizes.push_back(n);
    }
    return sizes;
}

class FtpUploadSizes : public FtpModes {};

TEST_P(FtpUploadSizes, EveryUploadTheServerHoldsWholeIsReportedComplete)
{
    const std::vector<qint64> sizes = uploadSizes();
    const QByteArray content = randomBytes(sizes.back());
    qint64 last = -1;
    QObject::connect(&ftp, &cFTP::FileTransferProgress,
                     [&](qint64 done, qint64 total) { last = done == total ? done : -1; });
    for (const qint64 size : sizes) {
        ASSERT_TRUE(testsupport::writeAll(local("origen.bin"), content.left(size)));
        last = -1;
        const bool ok = ftp.FTPUploadFile(local("origen.bin"), QStringLiteral("r.bin"));
        const QByteArray onServer = testsupport::readAll(server.path("r.bin"));
        EXPECT_EQ(onServer.size(), size);
        EXPECT_TRUE(onServer == content.left(size)) << size << " bytes: the server's bytes differ";
        ASSERT_TRUE(ok) << size << " bytes: " << ftp.GetLastErrorMessage().toStdString();
        EXPECT_EQ(last, size) << "the last event is (size, size)";
    }
}

INSTANTIATE_TEST_SUITE_P(Ftp, FtpUploadSizes, ::testing::Values(true, false), modeName);

// An upload that fails after the server began to store it says what it left
// under the target's name; one refused before anything was stored says
// nothing more.
TEST_P(FtpModes, AFailedUploadSaysWhatItLeftOnTheServer)
{
    const qint64 size = 2 * 1024 * 1024;
    ASSERT_TRUE(testsupport::writeAll(local("origen.bin"), randomBytes(size)));
    // The local file shrinks while it is sent: the upload stops at its new end.
    bool shrunk = false;
    QObject::connect(&ftp, &cFTP::FileTransferProgress, [&](qint64 done, qint64) {
        if (!shrunk && done > 600 * 1024) {
            shrunk = true;
            QFile::resize(local("origen.bin"), 700 * 1024);
        }
    });
    EXPECT_FALSE(ftp.FTPUploadFile(local("origen.bin"), QStringLiteral("r.bin")));
    const QString left = QString::number(QFileInfo(server.path("r.bin")).size());
    EXPECT_EQ(ftp.GetLastErrorMessage(),
              QStringLiteral("InternetWriteFile error code: 5 Message: Acceso denegado. El "
                             "archivo r.bin quedó en el servidor con %1 de %2 bytes.")
                  .arg(left)
                  .arg(size));
    // Refused before anything was stored: no such note.
    testsupport::writeAll(local("x.bin"), "x");
    EXPECT_FALSE(ftp.FTPUploadFile(local("x.bin"), QStringLiteral("no-existe/x.bin")));
    EXPECT_TRUE(ftp.GetLastErrorMessage().startsWith(QStringLiteral("550 ")))
        << ftp.GetLastErrorMessage().toStdString();
    EXPECT_FALSE(ftp.GetLastErrorMessage().contains(QStringLiteral("servidor con")));
}

TEST_P(FtpModes, AnUploadCutByTheServersEndMayHaveLeftAFile)
{
    ASSERT_TRUE(testsupport::writeAll(local("origen.bin"), randomBytes(8 * 1024 * 1024)));
    bool stopped = false;
    QObject::connect(&ftp, &cFTP::FileTransferProgress, [&](qint64 done, qint64) {
        if (!stopped && done > 600 * 1024) {
            stopped = true;
            server.stop();
        }
    });
    EXPECT_FALSE(ftp.FTPUploadFile(local("origen.bin"), QStringLiteral("r.bin")));
    EXPECT_TRUE(ftp.GetLastErrorMessage().endsWith(
        QStringLiteral(" El archivo r.bin puede haber quedado incompleto en el servidor.")))
        << ftp.GetLastErrorMessage().toStdString();
}

// ---- block transfers wait only on what libcurl watches ----

TEST_P(FtpModes, BlockTransfersNeverWaitWithoutASocketToWatch)
{
    const QByteArray content = randomBytes(1024 * 1024 + 17);
    ASSERT_TRUE(testsupport::writeAll(server.path("mib.bin"), content));
    ASSERT_TRUE(testsupport::writeAll(local("mib.bin"), content));
    for (int round = 0; round < 3; ++round) {
        ftp.resetLoopStats();
        ASSERT_TRUE(ftp.FTPDownloadFile(local("bajado.bin"), QStringLiteral("mib.bin")))
            << ftp.GetLastErrorMessage().toStdString();
        EXPECT_EQ(ftp.loopStats().socketlessWaits, 0u) << "download, round " << round;
        EXPECT_EQ(ftp.loopStats().blindWaits, 0u) << "download, round " << round;
        ftp.resetLoopStats();
        ASSERT_TRUE(ftp.FTPUploadFile(local("mib.bin"), QStringLiteral("subido.bin")))
            << ftp.GetLastErrorMessage().toStdString();
        EXPECT_EQ(ftp.loopStats().socketlessWaits, 0u) << "upload, round " << round;
        EXPECT_EQ(ftp.loopStats().blindWaits, 0u) << "upload, round " << round;
    }
    EXPECT_EQ(testsupport::readAll(local("bajado.bin")), content);
    EXPECT_EQ(testsupport::readAll(server.path("subido.bin")), content);
}

// ---- a size is asked for by name ----

TEST_P(FtpModes, ASizeIsAskedForByNameWithoutListingTheFolder)
{
    QDir(server.root()).mkdir(QStringLiteral("carpeta"));
    for (int i = 0; i < 50; ++i)
        testsupport::writeAll(server.path(QStringLiteral("carpeta/f%1.bin").arg(i)), QByteArray(i, 'x'));
    const int before = server.commands().size();
    EXPECT_EQ(ftp.GetFTPFileSize(QStringLiteral("carpeta/f7.bin")), 7);
    EXPECT_EQ(ftp.GetFTPFileSize(QStringLiteral("/carpeta/f0.bin")), 0);
    EXPECT_EQ(ftp.GetFTPFileSize(QStringLiteral("carpeta/no-esta.bin")), -1);
    EXPECT_TRUE(ftp.GetLastErrorMessage().isEmpty());
    EXPECT_EQ(ftp.GetFTPFileSize(QStringLiteral("no-existe/f1.bin")), -1);
    ASSERT_TRUE(ftp.FTPDownloadFile(local("f9.bin"), QStringLiteral("carpeta/f9.bin")));
    EXPECT_EQ(testsupport::readAll(local("f9.bin")), QByteArray(9, 'x'));
    QStringList sent = server.commands().mid(before);
    EXPECT_FALSE(sent.contains(QStringLiteral("MLSD")) || sent.contains(QStringLiteral("LIST")))
        << sent.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("SIZE")));
    // In ASCII mode too (servers refuse SIZE in ASCII mode: it is asked in binary).
    ftp.SetTransferASCII();
    EXPECT_EQ(ftp.GetFTPFileSize(QStringLiteral("carpeta/f12.bin")), 12);
    // A pattern needs the folder's listing.
    testsupport::writeAll(server.path("carpeta/unico.txt"), "uno");
    EXPECT_EQ(ftp.GetFTPFileSize(QStringLiteral("carpeta/uni*.TXT")), 3);
    sent = server.commands().mid(before);
    EXPECT_TRUE(sent.contains(QStringLiteral("MLSD")));
}

TEST(FtpWithoutSize, AServerThatDoesNotKnowSizeIsAskedByItsListing)
{
    platform::ScriptedMessages msgs;
    FtpTestServer server;
    server.setWithoutSize(true);
    ASSERT_TRUE(server.start());
    testsupport::writeAll(server.path("f.bin"), "12345");
    cFTP ftp;
    ASSERT_TRUE(connectTo(ftp, server));
    EXPECT_EQ(ftp.GetFTPFileSize(QStringLiteral("f.bin")), 5);
    EXPECT_EQ(ftp.GetFTPFileSize(QStringLiteral("g.bin")), -1);
    EXPECT_TRUE(ftp.GetLastErrorMessage().isEmpty()) << ftp.GetLastErrorMessage().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(ftp.FTPDownloadFile(dir.filePath("f.bin"), QStringLiteral("f.bin")));
    EXPECT_EQ(testsupport::readAll(dir.filePath("f.bin")), "12345");
}

// ---- a name is the file of that name ----

// A listed name holding "*" or "?" is that file, never the first entry its
// pattern matches: on a server that lists oldest first, "xAyB.txt" (made
// first) comes before "x*y?.txt" and matches it as a pattern. A name that no
// entry bears is still a pattern.
TEST_P(FtpListedOldestFirst, AnExactNameWinsOverAPatternMatch)
{
    const QByteArray big = randomBytes(300000);
    ASSERT_TRUE(testsupport::writeAll(server.path("xAyB.txt"), QByteArray(777, 'a')));
    ASSERT_TRUE(testsupport::writeAll(server.path("x*y?.txt"), big));
    QFile older(server.path("xAyB.txt"));
    ASSERT_TRUE(older.open(QIODevice::ReadWrite));
    ASSERT_TRUE(older.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1), QFileDevice::FileModificationTime));
    older.close();
    ASSERT_TRUE(ftp.GetDirectoryListing(QStringLiteral("*.*"))) << ftp.GetLastErrorMessage().toStdString();
    ASSERT_EQ(ftp.Directory()->Count(), 2);
    EXPECT_EQ(ftp.Directory()->Item(1)->Filename, QStringLiteral("xAyB.txt")) << "the server lists oldest first";

    EXPECT_EQ(ftp.GetFTPFileSize(QStringLiteral("x*y?.txt")), 300000);
    EXPECT_EQ(ftp.GetFTPFileSize(QStringLiteral("xAyB.txt")), 777);
    EXPECT_EQ(ftp.GetFTPFileSize(QStringLiteral("x?y?.txt")), 777); // a pattern: the first entry it matches
    EXPECT_EQ(ftp.GetFTPFileSize(QStringLiteral("z*.txt")), -1);
    ASSERT_TRUE(ftp.FTPDownloadFile(local("bajado.txt"), QStringLiteral("x*y?.txt")))
        << ftp.GetLastErrorMessage().toStdString();
    EXPECT_TRUE(testsupport::readAll(local("bajado.txt")) == big);
}

// An upload whose STOR reached the server but was never answered (the
// control connection dropped where the 1xx should come) may have emptied or
// begun the file: the server's size is asked and said, as after a 1xx.
TEST_P(FtpModes, AnUploadNeverAnsweredSaysWhatItLeft)
{
    const qint64 size = 1024 * 1024;
    ASSERT_TRUE(testsupport::writeAll(local("origen.bin"), randomBytes(size)));
    for (const bool block : {true, false}) {
        SCOPED_TRACE(block ? "block upload" : "upload in one call");
        ASSERT_TRUE(testsupport::writeAll(server.path("r.bin"), QByteArray(5000, 'v')));
        ControlCut relay(server.port());
        ASSERT_TRUE(relay.ready()) << relay.output().toStdString();
        cFTP cut;
        GetParam() ? cut.SetModePassive() : cut.SetModeActive();
        cut.SetTransferBinary();
        cut.OcultarMsg = true;
        ASSERT_TRUE(cut.OpenConnection(QStringLiteral("127.0.0.1"), QString::fromLatin1(FtpTestServer::kUser),
                                       QString::fromLatin1(FtpTestServer::kPassword), relay.port()))
            << cut.GetLastErrorMessage().toStdString();
        EXPECT_FALSE(block ? cut.FTPUploadFile(local("origen.bin"), QStringLiteral("r.bin"))
                           : cut.SimpleFTPPutFile(local("origen.bin"), QStringLiteral("r.bin")));
        EXPECT_EQ(relay.cutCommands(), QStringList{QStringLiteral("STOR r.bin")});
        const qint64 left = QFileInfo(server.path("r.bin")).size();
        EXPECT_LT(left, size);
        EXPECT_TRUE(cut.GetLastErrorMessage().endsWith(
            QStringLiteral(" El archivo r.bin quedó en el servidor con %1 de %2 bytes.").arg(left).arg(size)))
            << cut.GetLastErrorMessage().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Ftp, FtpModes, ::testing::Values(true, false), modeName);
INSTANTIATE_TEST_SUITE_P(Ftp, FtpListedOldestFirst, ::testing::Values(true, false), modeName);

// ---- IPv6 addresses ----

class FtpIpv6 : public ::testing::TestWithParam<bool> {};

TEST_P(FtpIpv6, TheLoopbackIsReachedWithAndWithoutBrackets)
{
    platform::ScriptedMessages msgs;
    FtpTestServer server;
    server.setHost(QStringLiteral("::1"));
    if (!server.start())
        GTEST_SKIP() << "no FTP server on ::1 (this machine has no IPv6 loopback)";
    testsupport::writeAll(server.path("f.bin"), "seis 6");
    QTemporaryDir dir;
    for (const QString &host : {QStringLiteral("::1"), QStringLiteral("[::1]")}) {
        cFTP ftp;
        GetParam() ? ftp.SetModePassive() : ftp.SetModeActive();
        ASSERT_TRUE(connectTo(ftp, server, host))
            << host.toStdString() << ": " << ftp.GetLastErrorMessage().toStdString();
        ASSERT_TRUE(ftp.GetDirectoryListing(QStringLiteral("*.*"))) << ftp.GetLastErrorMessage().toStdString();
        ASSERT_TRUE(ftp.FTPDownloadFile(dir.filePath("f.bin"), QStringLiteral("f.bin")))
            << host.toStdString() << ": " << ftp.GetLastErrorMessage().toStdString();
        EXPECT_EQ(testsupport::readAll(dir.filePath("f.bin")), "seis 6");
        ASSERT_TRUE(ftp.SimpleFTPPutFile(dir.filePath("f.bin"), QStringLiteral("g.bin")));
        EXPECT_EQ(testsupport::readAll(server.path("g.bin")), "seis 6");
    }
}

INSTANTIATE_TEST_SUITE_P(Ftp, FtpIpv6, ::testing::Values(true, false), modeName);

// ---- which failure a download reports ----

TEST(FtpLocalDisk, AFullDiskIsReportedAsAFullDisk)
{
    testsupport::DiscoPequeno disk(256 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << disk.why().toStdString();
    platform::ScriptedMessages msgs;
    FtpTestServer server;
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(testsupport::writeAll(server.path("grande.bin"), randomBytes(1024 * 1024)));
    cFTP ftp;
    ftp.OcultarMsg = true;
    ASSERT_TRUE(connectTo(ftp, server));
    EXPECT_FALSE(ftp.SimpleFTPGetFile(disk.file("a.bin"), QStringLiteral("grande.bin")));
    EXPECT_EQ(ftp.GetLastErrorMessage(),
              QStringLiteral("SimpleFtpGetFile error code: 112 Message: No hay espacio suficiente en el disco."));
    msgs.answers({vb::vbAbort});
    EXPECT_FALSE(ftp.FTPDownloadFile(disk.file("b.bin"), QStringLiteral("grande.bin")));
    EXPECT_EQ(msgs.count(), 1); // the error routine, with the system's reason
    EXPECT_EQ(ftp.GetLastErrorMessage(),
              QStringLiteral("FTPDownloadFile error code: 112 Message: No hay espacio suficiente en el disco."));
    EXPECT_FALSE(QFile::exists(disk.file("a.bin")));
    EXPECT_FALSE(QFile::exists(disk.file("b.bin")));
}

TEST(FtpRefusedRetr, ARefusedDownloadShowsTheServersReply)
{
    platform::ScriptedMessages msgs;
    VsftpdTestServer server;
    ASSERT_TRUE(server.start()) << server.why().toStdString();
    ASSERT_TRUE(server.writeRaw("cerrado.bin", "no se lee"));
    ASSERT_EQ(::chmod(QFile::encodeName(server.pub() + QStringLiteral("/cerrado.bin")).constData(), 0), 0);
    QTemporaryDir dir;
    for (const bool passive : {true, false}) {
        cFTP ftp;
        ftp.OcultarMsg = true;
        ftp.SetTransferBinary();
        passive ? ftp.SetModePassive() : ftp.SetModeActive();
        ASSERT_TRUE(ftp.OpenConnection(QStringLiteral("127.0.0.1"), QString::fromLatin1(VsftpdTestServer::kUser),
                                       QString::fromLatin1(VsftpdTestServer::kPassword), server.port()));
        ASSERT_TRUE(ftp.SetFTPDirectory(QStringLiteral("pub")));
        EXPECT_FALSE(ftp.SimpleFTPGetFile(dir.filePath("a.bin"), QStringLiteral("cerrado.bin")));
        EXPECT_EQ(ftp.GetLastErrorMessage(), QStringLiteral("550 Failed to open file."));
        EXPECT_FALSE(ftp.FTPDownloadFile(dir.filePath("b.bin"), QStringLiteral("cerrado.bin")));
        EXPECT_EQ(ftp.GetLastErrorMessage(), QStringLiteral("550 Failed to open file."));
        EXPECT_EQ(msgs.count(), 0);
        EXPECT_FALSE(QFile::exists(dir.filePath("a.bin")));
        EXPECT_FALSE(QFile::exists(dir.filePath("b.bin")));
    }
}

} // namespace
