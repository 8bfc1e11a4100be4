// The FTP connection class against a real FTP server on 127.0.0.1.
#include "FtpTestServer.h"
#include "TestSupport.h"

#include "FrmMsg.h"
#include "MsgBox.h"
#include "cFTP.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <vector>

namespace {

using Events = QVector<QPair<qint64, qint64>>;

QByteArray randomBytes(qint64 size, quint32 seed = 7)
{
    // A fixed seed makes the content the same on every run, and each byte takes the low 8 bits of
    // one draw.
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (qint64 i = 0; i < size; ++i)
        b[i] = char(gen.generate() & 0xFF);
    return b;
}

class FtpClientTest : public ::testing::Test {
protected:
    // Each test gets its own server started afresh, and ASSERT_TRUE in SetUp ends the test before
    // its body when the start fails.
    void SetUp() override { ASSERT_TRUE(server.start()) << "the FTP server did not start"; }
    bool connect(cFTP &ftp)
    {
        // The port is passed as text here, while other tests pass a number, so OpenConnection is
        // exercised with both forms.
        return ftp.OpenConnection(QStringLiteral("127.0.0.1"), QString::fromLatin1(FtpTestServer::kUser),
                                  QString::fromLatin1(FtpTestServer::kPassword), QString::number(server.port()));
    }
    QString local(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
    // Stops the server at the first progress report of a transfer on ftp.
    void stopServerOnFirstProgress(cFTP &ftp)
    {
        QObject::connect(&ftp, &cFTP::FileTransferProgress, [this](qint64, qint64) {
            if (!serverStopped) {
                serverStopped = true;
                server.stop();
            }
        });
    }

    FtpTestServer server;
    bool serverStopped = false;
    QTemporaryDir dir;
    // The message boxes the class raises are recorded here and answered by this object's script.
    platform::ScriptedMessages msgs;
};

// Each pair is taken as it is emitted: bytes done so far, then the total (the last event of a
// block transfer is the size twice).
struct EventLog {
    Events events;
    explicit EventLog(cFTP &ftp)
    {
        QObject::connect(&ftp, &cFTP::FileTransferProgress, [this](qint64 a, qint64 b) { events.append({a, b}); });
    }
};

TEST_F(FtpClientTest, ConnectsWithRightCredentialsOnAHighPortGivenAsText)
{
    // A port above 32767 does not fit a signed 16-bit integer, so the test checks that such ports
    // are accepted.
    EXPECT_GT(server.port(), 32767); // an ephemeral port
    cFTP ftp;
    ASSERT_TRUE(connect(ftp)) << ftp.GetLastErrorMessage().toStdString();
    EXPECT_TRUE(ftp.isConnected());
    EXPECT_EQ(ftp.GetFTPDirectory(), "/");
    EXPECT_TRUE(ftp.GetLastErrorMessage().isEmpty());
    EXPECT_TRUE(ftp.CloseConnection());
    EXPECT_FALSE(ftp.isConnected());
}

TEST_F(FtpClientTest, WrongPasswordFailsWithTheServerReplyShownOnTheStatusWindow)
{
    cFTP ftp;
    // The message text begins with the server's own 530 reply, and the class also copies it into
    // the status window's label without showing that window.
    EXPECT_FALSE(ftp.OpenConnection("127.0.0.1", FtpTestServer::kUser, "mala", server.port()));
    EXPECT_FALSE(ftp.isConnected());
    const QString err = ftp.GetLastErrorMessage();
    EXPECT_TRUE(err.startsWith("530")) << err.toStdString();
    EXPECT_EQ(FrmMsg::instance()->Label1->text(), err);
    EXPECT_FALSE(FrmMsg::instance()->isVisible());

    // With OcultarMsg the reply is kept only in the error text.
    FrmMsg::instance()->Label1->setText("...");
    ftp.OcultarMsg = true;
    // With OcultarMsg set, the failure fills only GetLastErrorMessage; the "..." placed in the
    // label stays.
    EXPECT_FALSE(ftp.OpenConnection("127.0.0.1", "nadie", "x", server.port()));
    EXPECT_TRUE(ftp.GetLastErrorMessage().startsWith("530"));
    EXPECT_EQ(FrmMsg::instance()->Label1->text(), "...");
}

TEST_F(FtpClientTest, ListsFilesAndFoldersIncludingNamesDifferingOnlyInCase)
{
    QDir(server.root()).mkdir("carpeta");
    testsupport::writeAll(server.path("a.txt"), QByteArray(1234, 'x'));
    testsupport::writeAll(server.path("A.TXT"), "abc");
    testsupport::writeAll(server.path("con espacio #1.txt"), "");
    cFTP ftp;
    ASSERT_TRUE(connect(ftp));
    cDirListPtr list = ftp.GetDirectoryListing("*.*");
    ASSERT_TRUE(list);
    // Four entries: the folder, the two names that differ only in case, and the name with a space
    // and a #.
    ASSERT_EQ(list->Count(), 4);
    // Directory() returns the very list the last listing produced.
    EXPECT_EQ(list, ftp.Directory());
    auto folder = list->Item("carpeta");
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->Directory);
    EXPECT_FALSE(folder->Normal);
    ASSERT_TRUE(list->Item("a.txt"));
    EXPECT_EQ(list->Item("a.txt")->FileSize, 1234);
    EXPECT_TRUE(list->Item("a.txt")->Normal);
    // The last write time is a day count from 1899-12-30; 40000 falls in 2009, so a file written
    // now must be above it.
    EXPECT_GT(list->Item("a.txt")->LastWriteTime, 40000.0);
    ASSERT_TRUE(list->Item("A.TXT"));
    EXPECT_EQ(list->Item("A.TXT")->FileSize, 3);
    ASSERT_TRUE(list->Item("con espacio #1.txt"));

    EXPECT_EQ(ftp.GetFTPFileSize("a.txt"), 1234);
    EXPECT_EQ(ftp.GetFTPFileSize("A.TXT"), 3);
    // A missing file gives -1 and leaves the error text empty, while a call with no connection
    // gives -2.
    EXPECT_EQ(ftp.GetFTPFileSize("no-esta.txt"), -1);
    EXPECT_TRUE(ftp.GetLastErrorMessage().isEmpty());

    // An empty folder: no listing, no error, an empty Directory.
    ASSERT_TRUE(ftp.SetFTPDirectory("carpeta"));
    // An empty folder returns no list and sets no error, but Directory() still holds a list, and
    // that list is empty.
    EXPECT_EQ(ftp.GetDirectoryListing("*.*"), nullptr);
    EXPECT_TRUE(ftp.GetLastErrorMessage().isEmpty());
    EXPECT_EQ(ftp.Directory()->Count(), 0);
}

TEST(FtpNoServer, ConnectingWhereNothingListensFailsWithTheConnectCode)
{
    cFTP ftp;
    EXPECT_FALSE(ftp.OpenConnection("127.0.0.1", "u", "p", testsupport::freePort()));
    EXPECT_EQ(ftp.GetLastErrorMessage(),
              "InternetConnect error code: 12029 Message: No se pudo establecer una conexión con el servidor.");
    EXPECT_FALSE(ftp.isConnected());
}

TEST(FtpListOnlyServer, ListingFallsBackToListWhenMlsdIsRefused)
{
    // This server refuses MLSD, so the listing has to come from LIST, where the names with two
    // spaces and their case must survive the Unix-line parser.
    FtpTestServer server(true);
    ASSERT_TRUE(server.start());
    QDir(server.root()).mkdir("carpeta");
    testsupport::writeAll(server.path("dos  blancos.txt"), QByteArray(600, 'x'));
    testsupport::writeAll(server.path("Dos  Blancos.TXT"), "y");
    cFTP ftp;
    ASSERT_TRUE(ftp.OpenConnection("127.0.0.1", FtpTestServer::kUser, FtpTestServer::kPassword, server.port()));
    cDirListPtr list = ftp.GetDirectoryListing("*.*");
    ASSERT_TRUE(list) << ftp.GetLastErrorMessage().toStdString();
    ASSERT_EQ(list->Count(), 3);
    EXPECT_TRUE(list->Item("carpeta")->Directory);
    EXPECT_EQ(list->Item("dos  blancos.txt")->FileSize, 600);
    EXPECT_EQ(list->Item("Dos  Blancos.TXT")->FileSize, 1);
    EXPECT_EQ(ftp.GetFTPFileSize("dos  blancos.txt"), 600);
}

TEST_F(FtpClientTest, WithoutAConnectionEveryCallFailsWithTheInvalidHandleCode)
{
    cFTP ftp;
    // Every call made without a connection fails with code 6 under its own context name, and the
    // message part is empty.
    EXPECT_EQ(ftp.GetFTPFileSize("x"), -2);
    EXPECT_EQ(ftp.GetLastErrorMessage(), "FtpFindFirstFile error code: 6 Message: ");
    EXPECT_EQ(ftp.GetFTPDirectory(), "");
    EXPECT_EQ(ftp.GetLastErrorMessage(), "FtpGetCurrentDirectory error code: 6 Message: ");
    EXPECT_FALSE(ftp.RenameFTPFile("a", "b"));
    EXPECT_EQ(ftp.GetLastErrorMessage(), "RenameFTPFile error code: 6 Message: ");
}

TEST_F(FtpClientTest, PortsThatAreNotNumbersOrOutOfRangeAreRefused)
{
    cFTP ftp;
    // Both ports are refused before any connection: text gives code 13 (type mismatch), and 70000,
    // above 65535, gives code 6 (overflow).
    EXPECT_FALSE(ftp.OpenConnection("127.0.0.1", "u", "p", "abc"));
    EXPECT_EQ(ftp.GetLastErrorMessage(), "OpenConnection error code: 13 Message: No coinciden los tipos");
    EXPECT_FALSE(ftp.OpenConnection("127.0.0.1", "u", "p", 70000));
    EXPECT_EQ(ftp.GetLastErrorMessage(), "OpenConnection error code: 6 Message: Desbordamiento");
}

// block chooses FTPUploadFile/FTPDownloadFile over the Simple calls, and passive chooses the data
// connection mode.
struct RoundTripRow {
    const char *name;
    qint64 size;
    bool passive;
    bool block;
};

class FtpRoundTrip : public FtpClientTest, public ::testing::WithParamInterface<RoundTripRow> {};

TEST_P(FtpRoundTrip, UploadAndDownloadByteForByte)
{
    const RoundTripRow row = GetParam();
    const QByteArray content = randomBytes(row.size);
    ASSERT_TRUE(testsupport::writeAll(local("origen.bin"), content));
    cFTP ftp;
    // The mode is set before connecting because a change counts only from the next connection.
    if (row.passive)
        ftp.SetModePassive();
    else
        ftp.SetModeActive();
    ftp.SetTransferBinary();
    ASSERT_TRUE(connect(ftp));
    EXPECT_EQ(ftp.isPassiveConnection(), row.passive);
    EventLog log(ftp);
    const bool up = row.block ? ftp.FTPUploadFile(local("origen.bin"), "remoto.bin")
                              : ftp.SimpleFTPPutFile(local("origen.bin"), "remoto.bin");
    ASSERT_TRUE(up) << ftp.GetLastErrorMessage().toStdString();
    EXPECT_EQ(testsupport::readAll(server.path("remoto.bin")), content);
    // The block download refuses an empty remote file and writes nothing, so the Simple get makes
    // the empty local copy that is checked below.
    if (row.size == 0) {
        // A remote file of 0 bytes is not block-downloaded.
        EXPECT_FALSE(ftp.FTPDownloadFile(local("copia.bin"), "remoto.bin"));
        EXPECT_FALSE(QFile::exists(local("copia.bin")));
        ASSERT_TRUE(ftp.SimpleFTPGetFile(local("copia.bin"), "remoto.bin"));
    } else {
        const bool down = row.block ? ftp.FTPDownloadFile(local("copia.bin"), "remoto.bin")
                                    : ftp.SimpleFTPGetFile(local("copia.bin"), "remoto.bin");
        ASSERT_TRUE(down) << ftp.GetLastErrorMessage().toStdString();
    }
    EXPECT_TRUE(QFile::exists(local("copia.bin")));
    EXPECT_EQ(testsupport::readAll(local("copia.bin")), content);
    if (row.block && row.size > 0) {
        ASSERT_FALSE(log.events.isEmpty());
        EXPECT_EQ(log.events.last(), qMakePair(row.size, row.size));
        // Each block transfer reports once per whole 255-byte block and once at the end, which
        // makes size/255 + 1 events for the upload and as many for the download. For 600 bytes
        // that is 2 + 1 = 3 each, 6 in all.
        EXPECT_EQ(log.events.size(), 2 * (row.size / 255 + 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Ftp, FtpRoundTrip,
                         ::testing::Values(RoundTripRow{"EmptySimplePassive", 0, true, false},
                                           RoundTripRow{"EmptyBlockActive", 0, false, true},
                                           RoundTripRow{"SmallBlockPassive", 600, true, true},
                                           RoundTripRow{"SeveralMiBSimplePassive", 5 * 1024 * 1024 + 17, true, false},
                                           RoundTripRow{"SeveralMiBSimpleActive", 3 * 1024 * 1024 + 1, false, false},
                                           RoundTripRow{"SeveralMiBBlockPassive", 4 * 1024 * 1024 + 3, true, true},
                                           RoundTripRow{"OneMiBBlockActive", 1024 * 1024 + 100, false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// A download is written beside its target under a short name of its own:
// a local name near the system's limit of 255 bytes works both ways, and a
// new file that a killed transfer left in the folder (no writer holds it)
// is gone after the next download there; an operator's file named like one
// stays.
TEST_F(FtpClientTest, DownloadsToLongNamesAndClearsWhatAKilledTransferLeft)
{
    // About 300 KiB gives the download several blocks.
    const QByteArray content = randomBytes(300 * 1024 + 5);
    ASSERT_TRUE(testsupport::writeAll(server.path("remoto.bin"), content));
    // restoDeEscrituraInterrumpida leaves in the folder the kind of file a killed transfer leaves.
    // The ASSERT_NE makes sure it returned a name.
    const QString leftover = local(testsupport::restoDeEscrituraInterrumpida(dir.path()));
    ASSERT_NE(leftover, local(QString()));
    // an operator's file named as the new files of earlier versions stays
    const QString operators = local(QStringLiteral(".rp1abc2def3.tmp"));
    ASSERT_TRUE(testsupport::writeAll(operators, "the operator's"));
    cFTP ftp;
    ftp.SetModePassive();
    ftp.SetTransferBinary();
    ASSERT_TRUE(connect(ftp));
    // 250 characters plus any visible suffix would pass the 255-byte limit, so both downloads only
    // work if the file written beside the target has a short name of its own.
    const QString simple = local(QString(250, QLatin1Char('s')));
    const QString block = local(QString(250, QLatin1Char('b')));
    ASSERT_TRUE(ftp.SimpleFTPGetFile(simple, "remoto.bin")) << ftp.GetLastErrorMessage().toStdString();
    ASSERT_TRUE(ftp.FTPDownloadFile(block, "remoto.bin")) << ftp.GetLastErrorMessage().toStdString();
    EXPECT_EQ(testsupport::readAll(simple), content);
    EXPECT_EQ(testsupport::readAll(block), content);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    // Hidden files are listed too, so that any dot-named temporary file would show. After sorting,
    // the dot name comes before the "b…" and "s…" targets, and the leftover and all temporary
    // files are gone.
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(
        left,
        (QStringList{QStringLiteral(".rp1abc2def3.tmp"), QFileInfo(block).fileName(), QFileInfo(simple).fileName()}));
    EXPECT_EQ(testsupport::readAll(operators), QByteArray("the operator's"));
}

struct BlockRow {
    const char *name;
    qint64 size;
    Events expected;
};

class FtpBlockEvents : public FtpClientTest, public ::testing::WithParamInterface<BlockRow> {};

TEST_P(FtpBlockEvents, UploadRaisesOneEventPerBlockAndOneAtTheEnd)
{
    const BlockRow row = GetParam();
    testsupport::writeAll(local("f.bin"), randomBytes(row.size));
    // std::vector, not QVector: Qt 6.4 compares an emptied QVector with an empty one by
    // memcmp(data, nullptr, 0), which the undefined-behaviour checks stop on.
    std::vector<int> barValues;
    cFTP ftp;
    ASSERT_TRUE(connect(ftp));
    // The window outlives the test's objects: the connection lives as long as ftp.
    QObject::connect(FrmMsg::instance()->pb, &QProgressBar::valueChanged, &ftp, [&](int v) { barValues.push_back(v); });
    EventLog log(ftp);
    ASSERT_TRUE(ftp.FTPUploadFile(local("f.bin"), "f.bin"));
    EXPECT_EQ(log.events, row.expected);
    EXPECT_EQ(FrmMsg::instance()->pb->maximum(), row.size);
    std::erase(barValues, 0); // the start writes 0
    std::vector<int> expectedValues;
    for (qint64 d = 255; d <= row.size; d += 255)
        expectedValues.push_back(int(d));
    EXPECT_EQ(barValues, expectedValues);
    EXPECT_FALSE(FrmMsg::instance()->isVisible());
}

TEST_P(FtpBlockEvents, DownloadRaisesOneEventPerBlockAndOneAtTheEnd)
{
    const BlockRow row = GetParam();
    const QByteArray content = randomBytes(row.size);
    testsupport::writeAll(server.path("f.bin"), content);
    cFTP ftp;
    ASSERT_TRUE(connect(ftp));
    EventLog log(ftp);
    if (row.size == 0) {
        // A remote file of 0 bytes is not downloaded: no event, no local file.
        EXPECT_FALSE(ftp.FTPDownloadFile(local("f.bin"), "f.bin"));
        EXPECT_TRUE(log.events.isEmpty());
        EXPECT_FALSE(QFile::exists(local("f.bin")));
        return;
    }
    ASSERT_TRUE(ftp.FTPDownloadFile(local("f.bin"), "f.bin"));
    EXPECT_EQ(log.events, row.expected);
    EXPECT_EQ(testsupport::readAll(local("f.bin")), content);
}

INSTANTIATE_TEST_SUITE_P(Ftp, FtpBlockEvents,
                         ::testing::Values(BlockRow{"Empty", 0, {{0, 0}}},
                                           BlockRow{"SixHundred", 600, {{255, 600}, {510, 600}, {600, 600}}},
                                           BlockRow{"TwoWholeBlocks", 510, {{255, 510}, {510, 510}, {510, 510}}},
                                           BlockRow{"LessThanOneBlock", 10, {{10, 10}}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FtpClientTest, UploadThroughTheNotificationWindowShowsMegabytes)
{
    QLocale::setDefault(QLocale::c());
    testsupport::writeAll(local("f.bin"), randomBytes(600));
    cFTP ftp;
    // With OcultarMsg set, progress goes to the notification window and not to the status window.
    ftp.OcultarMsg = true;
    ASSERT_TRUE(connect(ftp));
    QStringList texts;
    auto *label = FrmNotificacionRecepcioon::instance()->LblProgreso;
    // The label's text is taken at each progress event, so the list shows the text the window held
    // when each event came.
    QObject::connect(&ftp, &cFTP::FileTransferProgress, [&](qint64, qint64) { texts.append(label->text()); });
    ASSERT_TRUE(ftp.FTPUploadFile(local("f.bin"), "f.bin"));
    EXPECT_EQ(texts.size(), 3);
    // Both counts are under 1 MiB: 255/1048576 and 600/1048576 each round to .00 in the C locale.
    EXPECT_EQ(texts.first(), ".00 de .00 MB"); // 255 of 600 bytes
    EXPECT_EQ(label->text(), ".00 de .00 MB");
    EXPECT_EQ(FrmNotificacionRecepcioon::instance()->pb->maximum(), 600);
    EXPECT_FALSE(FrmNotificacionRecepcioon::instance()->isVisible());
}

TEST_F(FtpClientTest, MissingOrEmptyRemoteFilesAreNotDownloaded)
{
    testsupport::writeAll(server.path("vacio.txt"), "");
    cFTP ftp;
    ASSERT_TRUE(connect(ftp));
    // Each says why, never with the text an earlier operation left.
    EXPECT_FALSE(ftp.RenameFTPFile("no-esta", "otro"));
    EXPECT_FALSE(ftp.FTPDownloadFile(local("x.txt"), "no-esta.txt"));
    // A missing remote file gives code 2 and names the file; an empty one gives code 38. Neither
    // creates x.txt.
    EXPECT_EQ(ftp.GetLastErrorMessage(),
              "FtpOpenFile:GetFile error code: 2 Message: El archivo no-esta.txt no está en el servidor.");
    EXPECT_FALSE(ftp.FTPDownloadFile(local("x.txt"), "vacio.txt"));
    EXPECT_EQ(ftp.GetLastErrorMessage(),
              "FtpOpenFile:GetFile error code: 38 Message: El archivo vacio.txt está vacío: no hay nada que bajar.");
    EXPECT_FALSE(QFile::exists(local("x.txt")));
    // A local or remote name of blanks only is refused.
    EXPECT_FALSE(ftp.FTPDownloadFile("  ", "vacio.txt"));
    EXPECT_FALSE(ftp.FTPUploadFile(local("x.txt"), "   "));
}

TEST_F(FtpClientTest, AsciiTransfersConvertLineEnds)
{
    testsupport::writeAll(server.path("texto.txt"), "uno\ndos\r\ntres\n");
    testsupport::writeAll(local("local.txt"), "a\nb\r\nc");
    cFTP ftp;
    ftp.SetTransferASCII();
    ASSERT_TRUE(connect(ftp));
    // The server sends CR LF for every line end; the local file gets LF.
    ASSERT_TRUE(ftp.SimpleFTPGetFile(local("simple.txt"), "texto.txt"));
    // The server's stored "dos\r\n" also arrives as a single LF, so no line end ends up with an
    // extra CR.
    EXPECT_EQ(testsupport::readAll(local("simple.txt")), "uno\ndos\ntres\n");
    ASSERT_TRUE(ftp.FTPDownloadFile(local("bloques.txt"), "texto.txt"));
    EXPECT_EQ(testsupport::readAll(local("bloques.txt")), "uno\ndos\ntres\n");
    // Uploads send CR LF for every line end; this Unix server stores LF.
    ASSERT_TRUE(ftp.SimpleFTPPutFile(local("local.txt"), "subido.txt"));
    EXPECT_EQ(testsupport::readAll(server.path("subido.txt")), "a\nb\nc");
    ASSERT_TRUE(ftp.FTPUploadFile(local("local.txt"), "subido2.txt"));
    EXPECT_EQ(testsupport::readAll(server.path("subido2.txt")), "a\nb\nc");
    // In binary mode the server's file arrives unchanged.
    ftp.SetTransferBinary();
    ASSERT_TRUE(ftp.SimpleFTPGetFile(local("crudo.txt"), "texto.txt"));
    // In binary mode the bytes are not converted in either direction: the stored CR LF comes down
    // as it is, and the local CR LF goes up as it is.
    EXPECT_EQ(testsupport::readAll(local("crudo.txt")), "uno\ndos\r\ntres\n");
    ASSERT_TRUE(ftp.SimpleFTPPutFile(local("local.txt"), "binario.txt"));
    EXPECT_EQ(testsupport::readAll(server.path("binario.txt")), "a\nb\r\nc");
}

TEST_F(FtpClientTest, RenamesDeletesAndManagesFolders)
{
    testsupport::writeAll(server.path("viejo.txt"), "hola");
    cFTP ftp;
    ASSERT_TRUE(connect(ftp));
    ASSERT_TRUE(ftp.RenameFTPFile("viejo.txt", "nuevo.txt")) << ftp.GetLastErrorMessage().toStdString();
    EXPECT_FALSE(QFile::exists(server.path("viejo.txt")));
    EXPECT_EQ(testsupport::readAll(server.path("nuevo.txt")), "hola");
    // Renaming a name that no longer exists fails with the server's 550 reply as the error text.
    EXPECT_FALSE(ftp.RenameFTPFile("viejo.txt", "otro.txt"));
    EXPECT_TRUE(ftp.GetLastErrorMessage().startsWith("550")) << ftp.GetLastErrorMessage().toStdString();

    ASSERT_TRUE(ftp.DeleteFTPFile("nuevo.txt"));
    EXPECT_FALSE(QFile::exists(server.path("nuevo.txt")));
    EXPECT_FALSE(ftp.DeleteFTPFile("nuevo.txt"));

    ASSERT_TRUE(ftp.CreateFTPDirectory("docs"));
    EXPECT_TRUE(QFileInfo(server.path("docs")).isDir());
    ASSERT_TRUE(ftp.SetFTPDirectory("docs"));
    EXPECT_EQ(ftp.GetFTPDirectory(), "/docs");
    // ".." is resolved against the current folder, so from /docs it goes back to "/".
    ASSERT_TRUE(ftp.SetFTPDirectory(".."));
    EXPECT_EQ(ftp.GetFTPDirectory(), "/");
    ASSERT_TRUE(ftp.RemoveFTPDirectory("docs"));
    EXPECT_FALSE(QFileInfo::exists(server.path("docs")));

    EXPECT_FALSE(ftp.SetFTPDirectory("no-existe"));
    EXPECT_TRUE(ftp.GetLastErrorMessage().startsWith("550"));
    // A failed change of folder leaves the current folder as it was.
    EXPECT_EQ(ftp.GetFTPDirectory(), "/");

    // Each missing level is created and the session is left in the last one. Empty segments from
    // leading, trailing or doubled slashes are skipped.
    ftp.FtpCreaArbolDirectorios("a/b");
    EXPECT_TRUE(QFileInfo(server.path("a/b")).isDir());
    EXPECT_EQ(ftp.GetFTPDirectory(), "/a/b");
    ftp.FtpCreaArbolDirectorios("/c//d/");
    EXPECT_TRUE(QFileInfo(server.path("c/d")).isDir());
    EXPECT_EQ(ftp.GetFTPDirectory(), "/c/d");
    // An existing tree is only walked.
    ftp.FtpCreaArbolDirectorios("a/b");
    EXPECT_EQ(ftp.GetFTPDirectory(), "/a/b");
    // Names relative to the current folder.
    testsupport::writeAll(local("x.bin"), "123");
    ASSERT_TRUE(ftp.SimpleFTPPutFile(local("x.bin"), "x.bin"));
    EXPECT_EQ(testsupport::readAll(server.path("a/b/x.bin")), "123");
    // An absolute name works no matter which folder the session is in.
    EXPECT_EQ(ftp.GetFTPFileSize("/a/b/x.bin"), 3);
}

TEST_F(FtpClientTest, NamesWithLineBreaksOrNulAreRefusedBeforeAnyCommand)
{
    testsupport::writeAll(server.path("y"), "y");
    cFTP ftp;
    ASSERT_TRUE(connect(ftp));
    // Had the CR LF reached the server, "DELE y" would have run as a command of its own. Code 123
    // is given before anything is sent, and y survives.
    EXPECT_FALSE(ftp.DeleteFTPFile("x\r\nDELE y"));
    EXPECT_EQ(ftp.GetLastErrorMessage(),
              "DeleteFTPFile error code: 123 Message: El nombre de archivo, directorio o volumen no es válido.");
    EXPECT_TRUE(QFile::exists(server.path("y")));
    EXPECT_FALSE(ftp.RenameFTPFile("y", QStringLiteral("z") + QChar(0)));
    EXPECT_FALSE(ftp.CreateFTPDirectory("a\nb"));
    EXPECT_TRUE(QFile::exists(server.path("y")));
}

TEST_F(FtpClientTest, NamesWithUrlCharactersTravelAsOneSegment)
{
    // %20 must stay literal, ? and # must not start a query or a fragment, and ";type=a" must not
    // be read as a transfer type.
    const QString name = QStringLiteral("año #1 %20?;type=a.txt");
    testsupport::writeAll(local("f"), "contenido");
    cFTP ftp;
    ftp.SetTransferBinary();
    ASSERT_TRUE(connect(ftp));
    ASSERT_TRUE(ftp.SimpleFTPPutFile(local("f"), name)) << ftp.GetLastErrorMessage().toStdString();
    EXPECT_EQ(testsupport::readAll(server.path(name)), "contenido");
    ASSERT_TRUE(ftp.FTPDownloadFile(local("g"), name));
    EXPECT_EQ(testsupport::readAll(local("g")), "contenido");
    ASSERT_TRUE(ftp.GetDirectoryListing("*.*"));
    EXPECT_TRUE(ftp.Directory()->Item(name));
}

TEST_F(FtpClientTest, AnUnreadableLocalFileFailsBeforeAnythingIsSent)
{
    cFTP ftp;
    ASSERT_TRUE(connect(ftp));
    // A missing local file fails with code 2 before anything is sent, and no r.bin appears on the
    // server.
    EXPECT_FALSE(ftp.FTPUploadFile(local("no-existe.bin"), "r.bin"));
    EXPECT_EQ(ftp.GetLastErrorMessage(),
              "FtpOpenFile:PutFile error code: 2 Message: El sistema no puede encontrar el archivo especificado.");
    EXPECT_FALSE(ftp.SimpleFTPPutFile(local("no-existe.bin"), "r.bin"));
    EXPECT_FALSE(QFile::exists(server.path("r.bin")));
    QDir(dir.path()).mkdir("carpeta");
    // A local folder is not a readable file either, so it also fails without creating r.bin.
    EXPECT_FALSE(ftp.SimpleFTPPutFile(local("carpeta"), "r.bin"));
    EXPECT_FALSE(QFile::exists(server.path("r.bin")));
}

TEST_F(FtpClientTest, ALocalFileThatCannotBeWrittenGoesToTheErrorRoutine)
{
    testsupport::writeAll(server.path("f.bin"), "datos");
    cFTP ftp;
    ASSERT_TRUE(connect(ftp));
    // The "falta" folder does not exist yet, so writing the target fails and the class's error
    // routine asks what to do.
    const QString target = local("falta/f.bin");
    // First answer Retry after making the folder: the step runs again and succeeds.
    msgs.onShow = [&](const platform::RecordedMessage &) {
        QDir(dir.path()).mkdir("falta");
        return vb::vbRetry;
    };
    ASSERT_TRUE(ftp.FTPDownloadFile(target, "f.bin"));
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_TRUE(msgs.last().text.startsWith("Ha ocurrido el Siguiente Error (75) "));
    EXPECT_TRUE(msgs.last().title.contains("ftpdownloadfile"));
    // 18 is the Visual Basic MsgBox style vbCritical (16) plus vbAbortRetryIgnore (2). The text
    // carries error 75, and the title contains the method's name in lower case.
    EXPECT_EQ(msgs.last().style, 18);
    EXPECT_EQ(testsupport::readAll(target), "datos");

    // Abort ends the download with False.
    msgs.onShow = nullptr;
    msgs.answers({vb::vbAbort});
    EXPECT_FALSE(ftp.FTPDownloadFile(local("otra/f.bin"), "f.bin"));
    EXPECT_EQ(msgs.count(), 2);
    // After Abort the result is false and the error text has code 5, with no file left at the
    // target.
    EXPECT_EQ(ftp.GetLastErrorMessage(), "FTPDownloadFile error code: 5 Message: Acceso denegado.");
    EXPECT_FALSE(QFile::exists(local("otra/f.bin")));
}

TEST_F(FtpClientTest, ServerStoppedDuringABlockDownloadLeavesTheTargetUntouched)
{
    // 8 MiB keeps the transfer running past the first progress event, where the server is stopped.
    testsupport::writeAll(server.path("grande.bin"), randomBytes(8 * 1024 * 1024));
    testsupport::writeAll(local("destino.bin"), "viejo");
    cFTP ftp;
    ASSERT_TRUE(connect(ftp));
    stopServerOnFirstProgress(ftp);
    EXPECT_FALSE(ftp.FTPDownloadFile(local("destino.bin"), "grande.bin"));
    EXPECT_TRUE(serverStopped);
    EXPECT_FALSE(ftp.GetLastErrorMessage().isEmpty());
    EXPECT_EQ(testsupport::readAll(local("destino.bin")), "viejo");
    // The partial data never replaces "viejo", and no temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"destino.bin"});
    EXPECT_FALSE(ftp.isTransferring());
}

TEST_F(FtpClientTest, ServerStoppedDuringABlockUploadIsAFailure)
{
    const QByteArray content = randomBytes(8 * 1024 * 1024);
    testsupport::writeAll(local("origen.bin"), content);
    cFTP ftp;
    ASSERT_TRUE(connect(ftp));
    stopServerOnFirstProgress(ftp);
    EXPECT_FALSE(ftp.FTPUploadFile(local("origen.bin"), "r.bin"));
    EXPECT_TRUE(serverStopped);
    EXPECT_FALSE(ftp.GetLastErrorMessage().isEmpty());
    // The source file is only read, so a failed upload leaves it byte for byte.
    EXPECT_EQ(testsupport::readAll(local("origen.bin")), content);
}

TEST_F(FtpClientTest, WhileABlockTransferRunsOtherCallsAreRefused)
{
    // 2000 bytes give seven block events and one end event; the handler acts only on the first of
    // them.
    testsupport::writeAll(server.path("f.bin"), randomBytes(2000));
    cFTP ftp;
    ASSERT_TRUE(connect(ftp));
    bool tried = false;
    bool closed = true, deleted = true, second = true;
    QString refusal;
    QObject::connect(&ftp, &cFTP::FileTransferProgress, [&](qint64, qint64) {
        if (tried)
            return;
        tried = true;
        EXPECT_TRUE(ftp.isTransferring());
        // Each call made while a block transfer runs is refused with code 12110, closing included,
        // and the running download still completes.
        closed = ftp.CloseConnection();
        refusal = ftp.GetLastErrorMessage();
        deleted = ftp.DeleteFTPFile("f.bin");
        second = ftp.FTPDownloadFile(local("otro.bin"), "f.bin");
    });
    ASSERT_TRUE(ftp.FTPDownloadFile(local("f.bin"), "f.bin"));
    EXPECT_FALSE(closed);
    EXPECT_FALSE(deleted);
    EXPECT_FALSE(second);
    EXPECT_EQ(refusal,
              "InternetCloseHandle error code: 12110 Message: Ya hay una operación en curso en esta sesión FTP.");
    EXPECT_TRUE(QFile::exists(server.path("f.bin")));
    EXPECT_TRUE(ftp.isConnected());
    EXPECT_FALSE(ftp.isTransferring());
}

TEST_F(FtpClientTest, ModeChangesCountFromTheNextConnection)
{
    cFTP ftp;
    ftp.SetModeActive();
    ASSERT_TRUE(connect(ftp));
    ftp.SetModePassive();
    // The connection made in active mode stays active, and connectionFlags reports the requested
    // passive flag at once. Calling OpenConnection again on the same object applies it.
    EXPECT_FALSE(ftp.isPassiveConnection());
    EXPECT_EQ(ftp.connectionFlags(), cFTP::kFlagPassive);
    ASSERT_TRUE(connect(ftp));
    EXPECT_TRUE(ftp.isPassiveConnection());
}

} // namespace
