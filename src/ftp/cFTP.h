#pragma once
// One FTP connection over libcurl: connect, list, change/create/remove
// folders, rename and delete files, and transfers either in one call or in
// blocks of 255 bytes with a progress event and a yield to the event loop
// after every block.
//
// Failures come back as results with a last-error text (see GetLastErrorMessage);
// the class shows nothing itself except the server's error reply on FrmMsg
// (unless OcultarMsg) and the error routine of a block download's local-file
// failures. Sizes are 64-bit. The password is kept in memory only while the
// connection is open.
#include "ErrInfo.h"
#include "FtpSupport.h"
#include "cDirList.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class cFTP : public QObject {
    Q_OBJECT
public:
    explicit cFTP(QObject *parent = nullptr);
    ~cFTP() override;

    QVariant pProxyName; // kept, no effect on the connection
    QVariant pProxyPass; // kept, no effect on the connection
    bool OcultarMsg = false;

    cDirListPtr Directory();
    QString GetLastErrorMessage() const { return m_lastError; }
    // Closes the connection; refused (false) while a block transfer runs.
    bool CloseConnection();
    bool SimpleFTPPutFile(const QString &sLocal, const QString &sRemote);
    bool RenameFTPFile(const QString &sExisting, const QString &sNewName);
    bool CreateFTPDirectory(const QString &sDirectory);
    bool RemoveFTPDirectory(const QString &sDirectory);
    bool DeleteFTPFile(const QString &sRemote);
    // sPort: a number or a text holding one (1..65535).
    bool OpenConnection(const QString &sServer, const QString &sUser, const QString &sPassword, const QVariant &sPort);
    bool FTPUploadFile(const QString &sLocal, const QString &sRemote);
    static QString MuestraMB(qint64 sum, qint64 size);
    bool FTPDownloadFile(const QString &sLocal, const QString &sRemote);
    bool SimpleFTPGetFile(const QString &sLocal, const QString &sRemote);
    QString GetFTPDirectory();
    bool SetFTPDirectory(const QString &sDir);
    void FtpCreaArbolDirectorios(const QString &sDir);
    // Size of a remote file; -1 when not found, -2 on another failure.
    qint64 GetFTPFileSize(const QString &sFile);
    cDirListPtr GetDirectoryListing(const QString &sFilter);
    void SetTransferASCII() { m_transferType = 1; }
    void SetTransferBinary() { m_transferType = 2; }
    void SetModeActive() { m_connectionFlags = 0; }
    void SetModePassive() { m_connectionFlags = kFlagPassive; }

    static constexpr quint32 kFlagPassive = 0x08000000;
    quint32 transferType() const { return m_transferType; }
    quint32 connectionFlags() const { return m_connectionFlags; }
    bool isConnected() const { return m_curl != nullptr; }
    bool isPassiveConnection() const { return m_passiveInUse; }
    bool isTransferring() const { return m_busy; }
    // True when the server announced UTF8 in its features: names typed by the
    // operator then go in UTF-8 instead of the ANSI code page.
    bool serverUsesUtf8() const { return m_names.utf8(); }

    // Counters of the loop that runs libcurl. A wait ends on an event of a
    // libcurl socket or when libcurl's own timer is due; an idle wake-up is a
    // wait that reached its ceiling with neither, which a healthy connection
    // never needs.
    struct LoopStats {
        quint64 waits = 0;
        // A wait that ran to its ceiling with no socket event although libcurl
        // had something to do at once afterwards: a wait blind to what it
        // should have watched. A wait that ends because the server is slow
        // (libcurl then has nothing to do either) is not counted.
        quint64 blindWaits = 0;
        quint64 rounds = 0; // libcurl ran again at once: its last run made progress or left nothing to wait on
        // Waits with no libcurl socket to watch, which only libcurl's timer
        // could end (what libcurl does with a paused transfer's socket).
        quint64 socketlessWaits = 0;
    };
    const LoopStats &loopStats() const { return m_loopStats; }
    void resetLoopStats() { m_loopStats = LoopStats(); }

    // The error routine of the block download (the common error routine of
    // the program; by default the utility object's error dialog, which gives
    // the same answers). Returns 4 retry, other answers end the download.
    using ErrorRoutine = std::function<int(const platform::ErrInfo &, int, const QString &)>;
    static void setErrorRoutine(ErrorRoutine routine);

signals:
    void FileTransferProgress(qint64 lCurrentBytes, qint64 lTotalBytes);

private:
    void setError(const QString &context, int code, const QString &message = QString());
    void setErrorFromCurl(const QString &context, int curlResult);
    bool refuseWhenBusy(const QString &context);
    bool requireConnection(const QString &context);
    bool checkName(const QString &context, const QString &name);
    // The absolute path of a remote name (resolved against the current
    // folder); false, with the error text, for a name holding CR, LF or NUL
    // and for one that stands for more than one entry of a listing.
    bool remotePath(const QString &context, const QString &name, QString *path);
    // The size the server gives for one file: -1 when it has no such file, -2
    // on another failure (with the error text), nothing when it does not know
    // the command.
    std::optional<qint64> askSize(const QString &context, const QString &path);
    // After a failed upload that the server had begun to store: adds to the
    // error text what is left under the target's name (localSize -1 when the
    // local size says nothing, in ASCII mode).
    void noteWhatTheUploadLeft(const QString &name, const QString &absolutePath, qint64 localSize);
    // The size of a file to download by blocks; a file not there (-1) or
    // empty (0) leaves its own error text.
    qint64 sizeToDownload(const QString &remote);
    void prepare(const QByteArray &url);
    // Commands sent before the request (QUOTE) or right before the transfer
    // (PREQUOTE); each may fail without ending the session.
    void setCommands(int curlOption, const QList<QByteArray> &commands);
    void freeCommandLists();
    // TYPE of a file transfer, sent by the class itself so that libcurl does
    // not convert line ends (the class converts only CR LF).
    void setTransferType();
    int perform();
    // Sends commands in one request; false with the error text of the first
    // refused one (the session stays open).
    bool runCommands(const QString &context, const QList<QByteArray> &commands);
    // The server's reply to a command sent in the latest request (empty when none came).
    QByteArray replyTo(const QByteArray &command) const;
    // Absolute path and its bytes on the wire.
    QByteArray rawPath(const QString &absolutePath) const { return m_names.rawPath(absolutePath); }
    QByteArray fileUrlOf(const QString &absolutePath) const;
    QByteArray folderUrlOf(const QString &absolutePath) const;
    // Reads the entries of a folder; false with the libcurl result on failure.
    bool listFolder(const QString &absFolder, QVector<ftpsupport::RemoteEntry> *out, int *curlResult);
    class QProgressBar *progressBar() const;
    void closeHandles();
    void showReply(const QString &reply);
    int runErrorRoutine(const QString &description);

    void *m_multi = nullptr; // CURLM: the connection pool ("internet handle")
    void *m_curl = nullptr;  // CURL easy handle of the connection
    QString m_host;
    int m_port = 21;
    QString m_user;
    QString m_password;
    QString m_cwd = QStringLiteral("/");
    bool m_passiveInUse = false;
    bool m_useList = false; // the server refused MLSD
    bool m_busy = false;
    quint32 m_transferType = 1;
    quint32 m_connectionFlags = 0;
    QString m_lastError;
    cDirListPtr m_listing;
    QByteArray m_replyLines;      // lines of the response being read
    QByteArray m_lastReply;       // the server's last complete response
    bool m_quiet = false;         // no error text and no reply shown
    bool m_serverInAscii = false; // the class sent TYPE A: the server is in ASCII without libcurl knowing
    ftpsupport::RemoteNames m_names;
    QList<void *> m_commandLists;                     // curl_slist of the request being prepared
    QByteArray m_lastCommand;                         // the command line sent last
    QList<QPair<QByteArray, QByteArray>> m_exchanges; // command, reply of the latest request
    LoopStats m_loopStats;
    quint64 m_curlActivity = 0; // every report of libcurl (debug callback) counts
    static size_t headerCallback(char *data, size_t size, size_t count, void *self);
    static int debugCallback(void *handle, int type, char *data, size_t size, void *self);
};
