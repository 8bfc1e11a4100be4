// The entry acted on is the entry listed: a server folder that holds one
// name twice, once in UTF-8 bytes and once in Windows-1252, against the
// tests' pyftpdlib (names as raw bytes, MLSD) and Debian's vsftpd (LIST), in
// passive and active mode.
#include "FtpTestServer.h"
#include "TestSupport.h"
#include "VsftpdTestServer.h"

#include "MsgBox.h"
#include "cFTP.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Either server, reached the same way: a folder "pub" below where the session
// starts, its files named by their bytes.
class Peer {
public:
    virtual ~Peer() = default;
    virtual bool start() = 0;
    virtual QString why() const = 0;
    virtual int port() const = 0;
    virtual QString user() const = 0;
    virtual QString password() const = 0;
    virtual bool writeRaw(const QByteArray &rawName, const QByteArray &content) const = 0;
    virtual bool mkdirRaw(const QByteArray &rawName) const = 0;
    virtual bool existsRaw(const QByteArray &rawName) const = 0;
    virtual QByteArray readRaw(const QByteArray &rawName) const = 0;
};

class PyftpdlibPeer : public Peer {
public:
    // Raw-name mode is switched on in the constructor, before start() runs the server.
    PyftpdlibPeer() { m_server.setRawNames(true); }
    // The server is stopped before its root is deleted. The error_code overload of remove_all
    // reports failure instead of throwing, which matters in a destructor.
    ~PyftpdlibPeer() override
    {
        m_server.stop();
        std::error_code ec;
        std::filesystem::remove_all(QFile::encodeName(m_server.root()).toStdString(), ec);
    }
    // The server root is created empty, so "pub" is made here. start() fails if that mkdir fails,
    // including when "pub" already exists.
    bool start() override { return m_server.start() && QDir(m_server.root()).mkdir(QStringLiteral("pub")); }
    QString why() const override { return QStringLiteral("the FTP server did not start"); }
    int port() const override { return m_server.port(); }
    QString user() const override { return QString::fromLatin1(FtpTestServer::kUser); }
    QString password() const override { return QString::fromLatin1(FtpTestServer::kPassword); }
    // Works on the server's folder directly through POSIX calls. The raw bytes become the path as
    // they stand, with no decoding.
    bool writeRaw(const QByteArray &rawName, const QByteArray &content) const override
    {
        // O_TRUNC makes a second write to the same name replace its content rather than extend it.
        const int fd = ::open(path(rawName).constData(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        if (fd < 0)
            return false;
        // A short write counts as failure, and the descriptor is closed in either case.
        const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
        ::close(fd);
        return ok;
    }
    // mkdir fails if an entry with those bytes already exists, so SetUp's two folder names must
    // differ in bytes.
    bool mkdirRaw(const QByteArray &rawName) const override { return ::mkdir(path(rawName).constData(), 0755) == 0; }
    // F_OK only checks that the entry exists, not whether it can be read.
    bool existsRaw(const QByteArray &rawName) const override { return ::access(path(rawName).constData(), F_OK) == 0; }
    QByteArray readRaw(const QByteArray &rawName) const override
    {
        // The QFile only wraps the descriptor opened from the raw bytes. The file read is the one
        // with exactly those bytes, even where decodeName could not turn them back into the same
        // path.
        QFile f(QFile::decodeName(path(rawName)));
        const int fd = ::open(path(rawName).constData(), O_RDONLY);
        // AutoCloseHandle hands the descriptor to QFile. On failure the result is an empty array,
        // which no expected content equals.
        if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return QByteArray();
        return f.readAll();
    }

private:
    // rawName is appended as bytes after the encoded "pub" path. A name like kAnoUtf8 +
    // "/dentro.txt" reaches into a subfolder.
    QByteArray path(const QByteArray &rawName) const { return QFile::encodeName(m_server.path("pub")) + '/' + rawName; }
    FtpTestServer m_server;
};

// Every call is forwarded to VsftpdTestServer, which holds the files itself. why() passes on its
// own explanation when start() fails.
class VsftpdPeer : public Peer {
public:
    bool start() override { return m_server.start(); }
    QString why() const override { return m_server.why(); }
    int port() const override { return m_server.port(); }
    QString user() const override { return QString::fromLatin1(VsftpdTestServer::kUser); }
    QString password() const override { return QString::fromLatin1(VsftpdTestServer::kPassword); }
    bool writeRaw(const QByteArray &rawName, const QByteArray &content) const override
    {
        return m_server.writeRaw(rawName, content);
    }
    bool mkdirRaw(const QByteArray &rawName) const override { return m_server.mkdirRaw(rawName); }
    bool existsRaw(const QByteArray &rawName) const override { return m_server.existsRaw(rawName); }
    QByteArray readRaw(const QByteArray &rawName) const override { return m_server.readRaw(rawName); }

private:
    VsftpdTestServer m_server;
};

// name labels the instance in test names and output, vsftpd picks the peer, and passive picks the
// transfer mode.
struct PeerRow {
    const char *name;
    bool vsftpd;
    bool passive;
};

// GoogleTest finds this overload by argument lookup and prints a row as its name instead of raw
// bytes.
void PrintTo(const PeerRow &r, std::ostream *os)
{
    *os << r.name;
}

// "café.txt" twice, and the folder "año" twice, each with a content of its own.
const QByteArray kCafeUtf8 = "caf\xc3\xa9.txt";
const QByteArray kCafeAnsi = "caf\xe9.txt";
const QByteArray kAnoUtf8 = "a\xc3\xb1o";
const QByteArray kAnoAnsi = "a\xf1o";
const QByteArray kUtf8Content = "utf-8 file";          // 10 bytes
const QByteArray kAnsiContent = "windows-1252 file\n"; // 18 bytes
// kCafe is the plain name, which reads the same for both entries. The next two are the labels the
// listing gives each entry to tell them apart.
const QString kCafe = QStringLiteral("café.txt");
const QString kCafeAsUtf8 = QStringLiteral("café.txt (UTF-8)");
const QString kCafeAsAnsi = QStringLiteral("café.txt (Windows-1252)");

// Builds the full text expected from GetLastErrorMessage, so the tests compare whole strings. For
// example, context "DeleteFTPFile" gives "DeleteFTPFile error code: 123 Message: El nombre
// café.txt …", and any change in wording must be matched here.
QString ambiguity(const char *context, const QString &name)
{
    return QStringLiteral("%1 error code: 123 Message: El nombre %2 corresponde a más de un elemento del servidor; use "
                          "el nombre que muestra la lista.")
        .arg(QLatin1String(context), name);
}

// Each test starts with a live session in "pub" and a fresh listing of it. The parameter decides
// which server and which transfer mode are used.
class FtpSameNameTwice : public ::testing::TestWithParam<PeerRow> {
protected:
    void SetUp() override
    {
        if (GetParam().vsftpd)
            peer = std::make_unique<VsftpdPeer>();
        else
            peer = std::make_unique<PyftpdlibPeer>();
        // A failed ASSERT in SetUp ends the test before its body runs, with the peer's reason
        // attached.
        ASSERT_TRUE(peer->start()) << peer->why().toStdString();
        ASSERT_TRUE(peer->writeRaw(kCafeUtf8, kUtf8Content));
        ASSERT_TRUE(peer->writeRaw(kCafeAnsi, kAnsiContent));
        ASSERT_TRUE(peer->mkdirRaw(kAnoUtf8));
        ASSERT_TRUE(peer->mkdirRaw(kAnoAnsi));
        // Each folder holds a file of the same name with different text, so a download shows which
        // folder was actually entered.
        ASSERT_TRUE(peer->writeRaw(kAnoUtf8 + "/dentro.txt", "in the UTF-8 folder"));
        ASSERT_TRUE(peer->writeRaw(kAnoAnsi + "/dentro.txt", "in the Windows-1252 folder"));
        // The mode is set before connecting so that every transfer in the test uses it.
        GetParam().passive ? ftp.SetModePassive() : ftp.SetModeActive();
        ftp.SetTransferBinary();
        ftp.OcultarMsg = true;
        ASSERT_TRUE(ftp.OpenConnection(QStringLiteral("127.0.0.1"), peer->user(), peer->password(), peer->port()))
            << ftp.GetLastErrorMessage().toStdString();
        ASSERT_TRUE(ftp.SetFTPDirectory(QStringLiteral("pub"))) << ftp.GetLastErrorMessage().toStdString();
        // This first listing is what gives the labels their meaning. The rename test shows that
        // the ambiguity checks go by the last listing, not the server's current state.
        ASSERT_TRUE(ftp.GetDirectoryListing(QStringLiteral("*.*"))) << ftp.GetLastErrorMessage().toStdString();
    }
    // Downloads and upload sources live in the temporary folder, which is removed with the
    // fixture.
    QString local(const QString &name) const { return dir.filePath(name); }
    // Both files of the server hold what they held.
    void expectBothUnchanged(const char *after)
    {
        EXPECT_EQ(peer->readRaw(kCafeUtf8), kUtf8Content) << after;
        EXPECT_EQ(peer->readRaw(kCafeAnsi), kAnsiContent) << after;
    }

    std::unique_ptr<Peer> peer;
    platform::ScriptedMessages msgs;
    QTemporaryDir dir;
    // Members are destroyed in reverse order, so ftp goes first and closes its session while the
    // peer's server is still running.
    cFTP ftp;
};

TEST_P(FtpSameNameTwice, TheListingShowsBothAndTellsWhichIsWhich)
{
    cDirListPtr list = ftp.Directory();
    // Four entries: the two files and the two folders.
    ASSERT_EQ(list->Count(), 4);
    const struct {
        QString name;
        QByteArray raw;
        bool folder;
        qint64 size;
    } expected[] = {
        {kCafeAsUtf8, kCafeUtf8, false, kUtf8Content.size()},
        {kCafeAsAnsi, kCafeAnsi, false, kAnsiContent.size()},
        {QStringLiteral("año (UTF-8)"), kAnoUtf8, true, 0},
        {QStringLiteral("año (Windows-1252)"), kAnoAnsi, true, 0},
    };
    for (const auto &e : expected) {
        const cDirItemPtr item = list->Item(e.name);
        ASSERT_TRUE(item) << e.name.toStdString();
        EXPECT_EQ(item->RawName, e.raw) << e.name.toStdString();
        EXPECT_EQ(item->Directory, e.folder) << e.name.toStdString();
        // Only files have their size checked. 10 and 18 bytes differ, so a swapped entry would
        // show.
        if (!e.folder) {
            EXPECT_EQ(item->FileSize, e.size) << e.name.toStdString();
        }
    }
    // A name pattern matches the names as they read.
    ASSERT_TRUE(ftp.GetDirectoryListing(QStringLiteral("caf*.txt")));
    EXPECT_EQ(ftp.Directory()->Count(), 2);
    // The sizes asked for by name are the sizes listed.
    EXPECT_EQ(ftp.GetFTPFileSize(kCafeAsUtf8), kUtf8Content.size());
    EXPECT_EQ(ftp.GetFTPFileSize(kCafeAsAnsi), kAnsiContent.size());
    // The plain name matches two entries, so the size lookup returns -2 and leaves the ambiguity
    // message naming FtpFindFirstFile.
    EXPECT_EQ(ftp.GetFTPFileSize(kCafe), -2);
    EXPECT_EQ(ftp.GetLastErrorMessage(), ambiguity("FtpFindFirstFile", kCafe));
}

TEST_P(FtpSameNameTwice, EachNameShownGetsItsOwnBytesAndTheNameOfBothIsRefused)
{
    // Both download paths run on one connection, each into its own local files.
    for (const bool block : {true, false}) {
        const auto get = [&](const QString &to, const QString &name) {
            return block ? ftp.FTPDownloadFile(to, name) : ftp.SimpleFTPGetFile(to, name);
        };
        const QString how = block ? QStringLiteral("block") : QStringLiteral("simple");
        ASSERT_TRUE(get(local(how + "-utf8"), kCafeAsUtf8)) << ftp.GetLastErrorMessage().toStdString();
        EXPECT_EQ(testsupport::readAll(local(how + "-utf8")), kUtf8Content);
        ASSERT_TRUE(get(local(how + "-ansi"), kCafeAsAnsi)) << ftp.GetLastErrorMessage().toStdString();
        EXPECT_EQ(testsupport::readAll(local(how + "-ansi")), kAnsiContent);
        EXPECT_FALSE(get(local(how + "-both"), kCafe));
        EXPECT_EQ(ftp.GetLastErrorMessage(), ambiguity(block ? "FtpFindFirstFile" : "SimpleFtpGetFile", kCafe));
        // A refused download leaves no local file behind, not even an empty one.
        EXPECT_FALSE(QFile::exists(local(how + "-both")));
    }
    // Folders: each one shown is entered; the name of both is refused.
    ASSERT_TRUE(ftp.SetFTPDirectory(QStringLiteral("año (Windows-1252)"))) << ftp.GetLastErrorMessage().toStdString();
    ASSERT_TRUE(ftp.SimpleFTPGetFile(local("dentro"), QStringLiteral("dentro.txt")));
    EXPECT_EQ(testsupport::readAll(local("dentro")), "in the Windows-1252 folder");
    ASSERT_TRUE(ftp.SetFTPDirectory(QStringLiteral("..")));
    // A label also works as one component of a longer path.
    ASSERT_TRUE(ftp.FTPDownloadFile(local("dentro2"), QStringLiteral("año (UTF-8)/dentro.txt")));
    EXPECT_EQ(testsupport::readAll(local("dentro2")), "in the UTF-8 folder");
    const QString before = ftp.GetFTPDirectory();
    EXPECT_FALSE(ftp.SetFTPDirectory(QStringLiteral("año")));
    EXPECT_EQ(ftp.GetLastErrorMessage(), ambiguity("FtpSetCurrentDirectory", QStringLiteral("año")));
    // A refused change of folder leaves the current folder where it was.
    EXPECT_EQ(ftp.GetFTPDirectory(), before);
    // The ambiguous folder name is refused inside a listing pattern and by remove as well, and
    // both folders survive.
    EXPECT_FALSE(ftp.GetDirectoryListing(QStringLiteral("año/*.*")));
    EXPECT_FALSE(ftp.RemoveFTPDirectory(QStringLiteral("año")));
    EXPECT_TRUE(peer->existsRaw(kAnoUtf8));
    EXPECT_TRUE(peer->existsRaw(kAnoAnsi));
}

// The current folder is the server's path (each folder's name as its bytes
// read), never the label that tells two alike names apart in the listing.
TEST_P(FtpSameNameTwice, TheCurrentFolderIsTheServersPath)
{
    EXPECT_EQ(ftp.GetFTPDirectory(), QStringLiteral("/pub"));
    for (const QString &label : {QStringLiteral("año (Windows-1252)"), QStringLiteral("año (UTF-8)")}) {
        ASSERT_TRUE(ftp.SetFTPDirectory(label)) << ftp.GetLastErrorMessage().toStdString();
        // Both labels give the same path string, so the path alone cannot tell the two folders
        // apart.
        EXPECT_EQ(ftp.GetFTPDirectory(), QStringLiteral("/pub/año")) << label.toStdString();
        // Going back to "pub" lets the next label be found in the listing taken there.
        ASSERT_TRUE(ftp.SetFTPDirectory(QStringLiteral("..")));
    }
}

TEST_P(FtpSameNameTwice, AnUploadReplacesTheEntryNamedAndNeverTheOther)
{
    testsupport::writeAll(local("nuevo"), "replaced by a block upload");
    testsupport::writeAll(local("otro"), "replaced in one call");
    // Uploads to the plain name are refused by both the block and the single-call path, and
    // neither server file changes.
    EXPECT_FALSE(ftp.FTPUploadFile(local("nuevo"), kCafe));
    EXPECT_EQ(ftp.GetLastErrorMessage(), ambiguity("FtpOpenFile:PutFile", kCafe));
    EXPECT_FALSE(ftp.SimpleFTPPutFile(local("nuevo"), kCafe));
    EXPECT_EQ(ftp.GetLastErrorMessage(), ambiguity("SimpleFtpPutFile", kCafe));
    expectBothUnchanged("a refused upload");

    // The block upload to the UTF-8 label replaces only that file. The later single-call upload to
    // the other label then leaves it as it was.
    ASSERT_TRUE(ftp.FTPUploadFile(local("nuevo"), kCafeAsUtf8)) << ftp.GetLastErrorMessage().toStdString();
    EXPECT_EQ(peer->readRaw(kCafeUtf8), "replaced by a block upload");
    EXPECT_EQ(peer->readRaw(kCafeAnsi), kAnsiContent);
    ASSERT_TRUE(ftp.SimpleFTPPutFile(local("otro"), kCafeAsAnsi)) << ftp.GetLastErrorMessage().toStdString();
    EXPECT_EQ(peer->readRaw(kCafeAnsi), "replaced in one call");
    EXPECT_EQ(peer->readRaw(kCafeUtf8), "replaced by a block upload");
}

TEST_P(FtpSameNameTwice, RenameAndDeleteReachTheEntryNamedOrAreRefused)
{
    // Delete and rename both refuse the plain name as their source.
    EXPECT_FALSE(ftp.DeleteFTPFile(kCafe));
    EXPECT_EQ(ftp.GetLastErrorMessage(), ambiguity("DeleteFTPFile", kCafe));
    EXPECT_FALSE(ftp.RenameFTPFile(kCafe, QStringLiteral("otro.txt")));
    EXPECT_EQ(ftp.GetLastErrorMessage(), ambiguity("RenameFTPFile", kCafe));
    testsupport::writeAll(local("x"), "x");
    // x.txt is uploaded first so the next rename has a real source, and the refusal comes only
    // from the target name.
    ASSERT_TRUE(ftp.SimpleFTPPutFile(local("x"), QStringLiteral("x.txt")));
    // Renaming onto the name of both would replace one of them.
    EXPECT_FALSE(ftp.RenameFTPFile(QStringLiteral("x.txt"), kCafe));
    EXPECT_EQ(ftp.GetLastErrorMessage(), ambiguity("RenameFTPFile", kCafe));
    expectBothUnchanged("the refusals");

    // Renaming by label moves only the Windows-1252 file, keeping its content under the new name.
    ASSERT_TRUE(ftp.RenameFTPFile(kCafeAsAnsi, QStringLiteral("antes ansi.txt")))
        << ftp.GetLastErrorMessage().toStdString();
    EXPECT_FALSE(peer->existsRaw(kCafeAnsi));
    EXPECT_EQ(peer->readRaw("antes ansi.txt"), kAnsiContent);
    EXPECT_EQ(peer->readRaw(kCafeUtf8), kUtf8Content);
    // Until the folder is listed again the name still stood for two entries.
    EXPECT_FALSE(ftp.DeleteFTPFile(kCafe));
    EXPECT_TRUE(peer->existsRaw(kCafeUtf8));
    // After relisting, the single remaining entry is shown under its plain name and its label no
    // longer resolves.
    cDirListPtr list = ftp.GetDirectoryListing(QStringLiteral("*.*"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->Item(kCafe)) << "one entry of that name left: shown as it reads";
    EXPECT_EQ(list->Item(kCafe)->RawName, kCafeUtf8);
    EXPECT_FALSE(list->Item(kCafeAsUtf8));
    // With one entry left, the plain name is unambiguous and deleting it removes only the UTF-8
    // file.
    ASSERT_TRUE(ftp.DeleteFTPFile(kCafe)) << ftp.GetLastErrorMessage().toStdString();
    EXPECT_FALSE(peer->existsRaw(kCafeUtf8));
    EXPECT_TRUE(peer->existsRaw("antes ansi.txt"));
}

TEST_P(FtpSameNameTwice, DeletingOneShownEntryLeavesTheOther)
{
    // Deleting by label removes just that entry. After relisting, the plain name stands for the
    // survivor, and its size is the Windows-1252 file's 18 bytes.
    ASSERT_TRUE(ftp.DeleteFTPFile(kCafeAsUtf8)) << ftp.GetLastErrorMessage().toStdString();
    EXPECT_FALSE(peer->existsRaw(kCafeUtf8));
    EXPECT_EQ(peer->readRaw(kCafeAnsi), kAnsiContent);
    ASSERT_TRUE(ftp.GetDirectoryListing(QStringLiteral("*.*")));
    ASSERT_TRUE(ftp.Directory()->Item(kCafe));
    EXPECT_EQ(ftp.Directory()->Item(kCafe)->RawName, kCafeAnsi);
    EXPECT_EQ(ftp.GetFTPFileSize(kCafe), kAnsiContent.size());
}

// Four rows cover each server in passive and active mode. The lambda turns each row's name into
// its test name suffix, such as FtpSameNameTwice.DeletingOneShownEntryLeavesTheOther/VsftpdActive.
INSTANTIATE_TEST_SUITE_P(Ftp, FtpSameNameTwice,
                         ::testing::Values(PeerRow{"PyftpdlibPassive", false, true},
                                           PeerRow{"PyftpdlibActive", false, false},
                                           PeerRow{"VsftpdPassive", true, true}, PeerRow{"VsftpdActive", true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
