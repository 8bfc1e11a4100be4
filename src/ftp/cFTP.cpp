#include "cFTP.h"

#include "FileWrite.h"
#include "FrmMsg.h"
#include "MsgBox.h"
#include "Utility.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QFileInfo>
#include <cstdio>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <memory>
#include <curl/curl.h>

using namespace ftpsupport;

namespace {

constexpr qint64 kBlock = 255;               // block of the block transfers
constexpr qsizetype kStageHigh = 256 * 1024; // bytes staged between libcurl and the blocks
constexpr int kRuntimeFileAccess = 75;       // run-time error: path or file access

cFTP::ErrorRoutine &errorRoutine()
{
    static cFTP::ErrorRoutine routine;
    return routine;
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

CURLM *asMulti(void *p)
{
    return static_cast<CURLM *>(p);
}
CURL *asEasy(void *p)
{
    return static_cast<CURL *>(p);
}

// Runs one easy handle inside the connection's multi handle. Every wait ends
// on an event of one of libcurl's sockets or when libcurl's own timer is due.
// libcurl can end a run with work queued for the next one and neither a
// socket nor a timer for it (the data connection right after a passive
// reply), so it runs again until a run makes no progress before the loop
// waits. A transfer that the block loops paused (their buffer is full on a
// download, empty on an upload) is never waited on: libcurl watches no socket
// of a paused transfer, so such a wait could end only on libcurl's timer,
// and the blocks have work to do at once.
struct Runner {
    CURLM *multi;
    CURL *easy;
    cFTP::LoopStats *stats;
    const quint64 *activity; // grows with everything libcurl reports
    bool finished = false;
    bool paused = false; // a callback of the block loops paused the transfer
    CURLcode result = CURLE_OK;
    Runner(CURLM *m, CURL *e, cFTP::LoopStats *s, const quint64 *a) : multi(m), easy(e), stats(s), activity(a)
    {
        curl_multi_add_handle(multi, easy);
    }
    ~Runner() { curl_multi_remove_handle(multi, easy); }
    Runner(const Runner &) = delete;
    Runner &operator=(const Runner &) = delete;

    // Ceiling of a wait on sockets when libcurl's timer is further away; an
    // event on a socket ends the wait before it.
    static constexpr int kWaitCeilingMs = 1000;
    // Runs in a row while libcurl makes progress (data keeps coming).
    static constexpr int kMaxRuns = 16;
    // The last wait ran to its ceiling without a socket event.
    bool afterSilentWait = false;

    bool libcurlHasSockets() const
    {
        fd_set r, w, x;
        FD_ZERO(&r);
        FD_ZERO(&w);
        FD_ZERO(&x);
        int maxFd = -1;
        curl_multi_fdset(multi, &r, &w, &x, &maxFd);
        return maxFd >= 0;
    }
    void runOnce()
    {
        int running = 0;
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg *m = curl_multi_info_read(multi, &queued)) {
            if (m->msg == CURLMSG_DONE && m->easy_handle == easy) {
                finished = true;
                result = m->data.result;
            }
        }
    }
    // Runs libcurl and then, when mayWait and the transfer goes on, waits
    // for what libcurl waits for.
    void step(bool mayWait)
    {
        // After a wait that reached its ceiling, what libcurl does next was
        // either announced (a socket became ready or its timer fell due
        // just after the wait ended: a slow server or a busy machine) or
        // hidden from the wait, which makes that wait blind.
        bool announced = false;
        if (afterSilentWait) {
            int ready = 0;
            long due = -1;
            curl_multi_wait(multi, nullptr, 0, 0, &ready);
            curl_multi_timeout(multi, &due);
            announced = ready > 0 || due == 0;
        }
        for (int run = 0; run < kMaxRuns; ++run) {
            const quint64 before = *activity;
            runOnce();
            const bool progress = *activity != before;
            if (run == 0 && afterSilentWait && !announced && (progress || finished))
                ++stats->blindWaits;
            afterSilentWait = false;
            if (finished || !progress)
                break;
            ++stats->rounds;
        }
        if (finished || !mayWait || paused)
            return;
        long due = -1;
        curl_multi_timeout(multi, &due);
        if (due == 0)
            return;
        const bool ownTimer = due >= 0 && due < kWaitCeilingMs;
        const bool sockets = libcurlHasSockets();
        if (!ownTimer && !sockets) {
            // Nothing could wake the wait: run libcurl again instead.
            ++stats->rounds;
            return;
        }
        if (!sockets)
            ++stats->socketlessWaits;
        int events = 0;
        curl_multi_poll(multi, nullptr, 0, ownTimer ? int(due) : kWaitCeilingMs, &events);
        ++stats->waits;
        afterSilentWait = events == 0 && !ownTimer;
    }
    CURLcode runToEnd()
    {
        while (!finished)
            step(true);
        return result;
    }
};

// Bytes staged between libcurl and the 255-byte blocks of a block transfer.
struct Staging {
    QByteArray data;
    qsizetype pos = 0;
    qsizetype available() const { return data.size() - pos; }
    QByteArray take(qsizetype n)
    {
        const QByteArray out = data.mid(pos, n);
        pos += out.size();
        if (pos >= 64 * 1024 || pos == data.size()) {
            data.remove(0, pos);
            pos = 0;
        }
        return out;
    }
};

struct BlockDownload : Runner {
    Staging in;
    bool ascii = false;
    unsigned calls = 0;
    AsciiDecoder decoder;
    using Runner::Runner;
    static size_t write(char *ptr, size_t size, size_t count, void *self)
    {
        auto *t = static_cast<BlockDownload *>(self);
        if (t->in.available() >= kStageHigh) {
            t->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        const size_t n = size * count;
        if (t->ascii)
            t->in.data += t->decoder.feed(ptr, qsizetype(n));
        else
            t->in.data.append(ptr, qsizetype(n));
        return n;
    }
    // A paused transfer's socket is not polled until libcurl runs again, so
    // the step right after resuming must not wait.
    bool resume()
    {
        if (!paused || in.available() >= kStageHigh)
            return false;
        paused = false;
        curl_easy_pause(easy, CURLPAUSE_CONT);
        return true;
    }
    // Waits until `want` bytes are staged or the transfer has ended.
    bool fill(qsizetype want)
    {
        // Keep libcurl reading ahead while the blocks are consumed.
        if (!finished && in.available() < kStageHigh / 2 && (++calls % 32) == 0) {
            resume();
            step(false);
        }
        while (in.available() < want && !finished)
            step(!resume());
        if (finished && ascii)
            in.data += decoder.finish();
        return in.available() >= want;
    }
};

struct BlockUpload : Runner {
    Staging out;
    bool eof = false;
    using Runner::Runner;
    static size_t read(char *buffer, size_t size, size_t count, void *self)
    {
        auto *t = static_cast<BlockUpload *>(self);
        if (t->out.available() == 0) {
            if (t->eof)
                return 0;
            t->paused = true;
            return CURL_READFUNC_PAUSE;
        }
        const QByteArray chunk = t->out.take(qsizetype(size * count));
        memcpy(buffer, chunk.constData(), size_t(chunk.size()));
        return size_t(chunk.size());
    }
    bool resume()
    {
        if (!paused)
            return false;
        paused = false;
        curl_easy_pause(easy, CURLPAUSE_CONT);
        return true;
    }
    // Stages bytes; hands them to libcurl once enough are staged. False when
    // the transfer has failed. An upload of known size ends inside the push
    // that hands libcurl its last bytes: that is no failure, end() then
    // gives its result.
    bool push(const QByteArray &bytes)
    {
        out.data += bytes;
        while (out.available() >= kStageHigh && !finished)
            step(!resume());
        return !finished || result == CURLE_OK;
    }
    CURLcode end()
    {
        eof = true;
        while (!finished)
            step(!resume());
        return result;
    }
};

struct PutSource {
    QFile *file = nullptr;
    bool ascii = false;
    AsciiEncoder encoder;
    QByteArray pending;
    bool failed = false;
    static size_t read(char *buffer, size_t size, size_t count, void *self)
    {
        auto *s = static_cast<PutSource *>(self);
        const qint64 room = qint64(size * count);
        if (!s->ascii) {
            const qint64 n = s->file->read(buffer, room);
            if (n < 0) {
                s->failed = true;
                return CURL_READFUNC_ABORT;
            }
            return size_t(n);
        }
        while (s->pending.size() < room) {
            QByteArray raw(room, Qt::Uninitialized);
            const qint64 n = s->file->read(raw.data(), room);
            if (n < 0) {
                s->failed = true;
                return CURL_READFUNC_ABORT;
            }
            if (n == 0)
                break;
            s->pending += s->encoder.feed(raw.constData(), n);
        }
        const qint64 n = qMin<qint64>(room, s->pending.size());
        memcpy(buffer, s->pending.constData(), size_t(n));
        s->pending.remove(0, n);
        return size_t(n);
    }
};

// The local target of a download: written through the program's file writer
// (a new file with a short name of its own beside the target, locked while it
// grows, so even a target name near the system's limit works and what a killed
// transfer leaves is removed by the next write in that folder) and put in
// place only when complete, so a failed transfer leaves the target as it was.
// No wait for the disk at the end (as a plain write would not either): the
// transfer costs what the network and the write cost.
class LocalTarget {
public:
    explicit LocalTarget(const QString &path) : m_path(path) {}
    bool open()
    {
        m_writer = std::make_unique<platform::FileWriter>(m_path);
        m_writer->setSyncToDisk(false);
        if (keepError())
            return true;
        m_writer.reset();
        return false;
    }
    // The bytes written, or -1; after a failure the file is cut back to the
    // earlier blocks, so the same block can be written again.
    qint64 write(const QByteArray &bytes)
    {
        if (!m_writer)
            return -1;
        if (m_writer->write(bytes))
            return bytes.size();
        keepError();
        if (!m_writer->clearFailedWrite())
            m_writer.reset();
        return -1;
    }
    QString errorString() const { return m_error; }
    // The code of the latest failure: a full disk, else access denied.
    int errorCode() const
    {
        return m_errorNumber == ENOSPC || m_errorNumber == EDQUOT ? kErrDiskFull : kErrAccessDenied;
    }
    void cancelWriting() { m_writer.reset(); }
    bool commit()
    {
        if (!m_writer)
            return false;
        const bool ok = m_writer->commit();
        keepError();
        m_writer.reset();
        return ok;
    }

private:
    // Keeps the writer's failure; true when there is none.
    bool keepError()
    {
        m_error = m_writer->errorString();
        m_errorNumber = m_writer->errorNumber();
        return m_error.isEmpty();
    }
    QString m_path;
    std::unique_ptr<platform::FileWriter> m_writer;
    QString m_error;
    int m_errorNumber = 0;
};

struct GetSink {
    LocalTarget *file = nullptr;
    bool ascii = false;
    AsciiDecoder decoder;
    bool failed = false;
    static size_t write(char *ptr, size_t size, size_t count, void *self)
    {
        auto *s = static_cast<GetSink *>(self);
        const size_t n = size * count;
        const QByteArray bytes =
            s->ascii ? s->decoder.feed(ptr, qsizetype(n)) : QByteArray::fromRawData(ptr, qsizetype(n));
        if (s->file->write(bytes) != bytes.size()) {
            s->failed = true;
            return 0;
        }
        return n;
    }
};

size_t appendTo(char *ptr, size_t size, size_t count, void *target)
{
    static_cast<QByteArray *>(target)->append(ptr, qsizetype(size * count));
    return size * count;
}

int localErrorCode(const QString &path)
{
    return QFile::exists(path) ? kErrAccessDenied : kErrFileNotFound;
}

} // namespace

void cFTP::setErrorRoutine(ErrorRoutine routine)
{
    errorRoutine() = std::move(routine);
}

cFTP::cFTP(QObject *parent) : QObject(parent)
{
    static CurlGlobal global;
    m_multi = curl_multi_init();
    if (!m_multi)
        setError(QStringLiteral("InternetOpen"), kErrInternal, messageForCode(kErrInternal));
}

cFTP::~cFTP()
{
    closeHandles();
    if (m_multi)
        curl_multi_cleanup(asMulti(m_multi));
}

void cFTP::closeHandles()
{
    if (m_curl) {
        curl_easy_cleanup(asEasy(m_curl));
        m_curl = nullptr;
        // The pool holds the open control connection: a new pool closes it.
        if (m_multi)
            curl_multi_cleanup(asMulti(m_multi));
        m_multi = curl_multi_init();
    }
    freeCommandLists();
    m_password.fill(QLatin1Char(' '));
    m_password.clear();
}

cDirListPtr cFTP::Directory()
{
    if (!m_listing)
        m_listing = std::make_shared<cDirList>();
    return m_listing;
}

// ---- errors ----

void cFTP::setError(const QString &context, int code, const QString &message)
{
    if (m_quiet)
        return;
    m_lastError = errorText(context, code, message.isNull() ? messageForCode(code) : message);
}

void cFTP::setErrorFromCurl(const QString &context, int curlResult)
{
    if (m_quiet)
        return;
    if (isErrorReply(m_lastReply)) {
        m_lastError = decodeName(m_lastReply).trimmed();
        showReply(m_lastError);
        return;
    }
    setError(context, codeForCurlResult(curlResult));
}

void cFTP::showReply(const QString &reply)
{
    if (OcultarMsg)
        return;
    FrmMsg *w = FrmMsg::instance();
    w->Label1->setText(reply);
    w->repaint();
}

bool cFTP::refuseWhenBusy(const QString &context)
{
    if (!m_busy)
        return false;
    setError(context, kErrTransferInProgress);
    return true;
}

bool cFTP::requireConnection(const QString &context)
{
    if (refuseWhenBusy(context))
        return false;
    if (m_curl)
        return true;
    setError(context, kErrInvalidHandle);
    return false;
}

bool cFTP::checkName(const QString &context, const QString &name)
{
    if (!hasForbiddenChars(name))
        return true;
    setError(context, kErrInvalidName);
    return false;
}

bool cFTP::remotePath(const QString &context, const QString &name, QString *path)
{
    if (!checkName(context, name))
        return false;
    *path = resolvePath(m_cwd, name);
    if (!m_names.isAmbiguous(*path))
        return true;
    setError(context, kErrInvalidName, ambiguousNameText(name));
    return false;
}

int cFTP::runErrorRoutine(const QString &description)
{
    const platform::ErrInfo err{kRuntimeFileAccess, description, QStringLiteral("cFTP")};
    const QString routine = QStringLiteral("ftpdownloadfile");
    if (errorRoutine())
        return errorRoutine()(err, platform::kErrorDialogStyle, routine);
    return platform::utility().errorDialog(err, platform::kErrorDialogStyle, routine);
}

QProgressBar *cFTP::progressBar() const
{
    return OcultarMsg ? FrmNotificacionRecepcioon::instance()->pb : FrmMsg::instance()->pb;
}

// ---- libcurl plumbing ----

size_t cFTP::headerCallback(char *data, size_t size, size_t count, void *self)
{
    auto *ftp = static_cast<cFTP *>(self);
    const QByteArray line(data, qsizetype(size * count));
    ftp->m_replyLines += line;
    // The final line of a reply is "NNN text"; continuation lines are "NNN-text" or free text.
    if (line.size() >= 4 && std::isdigit(uchar(line[0])) && std::isdigit(uchar(line[1])) && std::isdigit(uchar(line[2]))
        && line[3] == ' ') {
        ftp->m_lastReply = ftp->m_replyLines;
        ftp->m_replyLines.clear();
        ftp->m_exchanges.append({ftp->m_lastCommand, ftp->m_lastReply});
        ftp->m_lastCommand.clear();
    }
    return size * count;
}

int cFTP::debugCallback(void *, int type, char *data, size_t size, void *self)
{
    auto *ftp = static_cast<cFTP *>(self);
    ++ftp->m_curlActivity;
    if (type != CURLINFO_HEADER_OUT)
        return 0;
    QByteArray line(data, qsizetype(size));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // The password is never kept.
    ftp->m_lastCommand = line.startsWith("PASS ") ? QByteArray("PASS") : line;
    return 0;
}

void cFTP::freeCommandLists()
{
    for (void *list : std::as_const(m_commandLists))
        curl_slist_free_all(static_cast<curl_slist *>(list));
    m_commandLists.clear();
}

void cFTP::setCommands(int curlOption, const QList<QByteArray> &commands)
{
    curl_slist *list = nullptr;
    for (const QByteArray &c : commands)
        list = curl_slist_append(list, ("*" + c).constData());
    m_commandLists.append(list);
    curl_easy_setopt(asEasy(m_curl), CURLoption(curlOption), list);
}

void cFTP::setTransferType()
{
    // libcurl is told nothing of ASCII: it would also turn a lone CR into LF.
    const bool ascii = m_transferType == 1;
    curl_easy_setopt(asEasy(m_curl), CURLOPT_TRANSFERTEXT, 0L);
    if (ascii || m_serverInAscii)
        setCommands(CURLOPT_PREQUOTE, {ascii ? QByteArray("TYPE A") : QByteArray("TYPE I")});
    // Servers refuse SIZE in ASCII mode; the size of a text transfer is
    // unknown anyway, so libcurl reads until the server ends it.
    if (ascii)
        curl_easy_setopt(asEasy(m_curl), CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    m_serverInAscii = ascii;
}

QByteArray cFTP::replyTo(const QByteArray &command) const
{
    for (const auto &e : m_exchanges)
        if (e.first == command)
            return e.second;
    return QByteArray();
}

QByteArray cFTP::fileUrlOf(const QString &absolutePath) const
{
    return fileUrl(m_host, m_port, rawPath(absolutePath));
}

QByteArray cFTP::folderUrlOf(const QString &absolutePath) const
{
    return folderUrl(m_host, m_port, rawPath(absolutePath));
}

void cFTP::prepare(const QByteArray &url)
{
    CURL *h = asEasy(m_curl);
    curl_easy_reset(h);
    freeCommandLists();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    const QByteArray user = m_user.toUtf8();
    const QByteArray pass = m_password.toUtf8();
    curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, pass.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
    curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, 30000L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 120L);
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &cFTP::headerCallback);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    // Outgoing command lines tell which reply answers which command.
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &cFTP::debugCallback);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    if (!m_passiveInUse)
        curl_easy_setopt(h, CURLOPT_FTPPORT, "-");
    m_replyLines.clear();
    m_lastReply.clear();
    m_lastCommand.clear();
    m_exchanges.clear();
}

int cFTP::perform()
{
    Runner r(asMulti(m_multi), asEasy(m_curl), &m_loopStats, &m_curlActivity);
    return r.runToEnd();
}

bool cFTP::runCommands(const QString &context, const QList<QByteArray> &commands)
{
    prepare(folderUrlOf(QStringLiteral("/")));
    setCommands(CURLOPT_QUOTE, commands);
    curl_easy_setopt(asEasy(m_curl), CURLOPT_NOBODY, 1L);
    const int rc = perform();
    if (rc != CURLE_OK) {
        setErrorFromCurl(context, rc);
        return false;
    }
    // Every command may fail without ending the session: the first refused
    // one (or one the server never answered) is the failure.
    for (const QByteArray &c : commands) {
        const QByteArray reply = replyTo(c);
        const int code = replyCode(reply);
        if (code >= 400 || code == 0) {
            m_lastReply = reply;
            setErrorFromCurl(context, CURLE_QUOTE_ERROR);
            return false;
        }
    }
    return true;
}

bool cFTP::listFolder(const QString &absFolder, QVector<RemoteEntry> *out, int *curlResult)
{
    for (;;) {
        QByteArray data;
        prepare(folderUrlOf(absFolder));
        curl_easy_setopt(asEasy(m_curl), CURLOPT_CUSTOMREQUEST, m_useList ? "LIST" : "MLSD");
        curl_easy_setopt(asEasy(m_curl), CURLOPT_TRANSFERTEXT, 1L);
        m_serverInAscii = false; // libcurl sends its own TYPE for the listing
        curl_easy_setopt(asEasy(m_curl), CURLOPT_WRITEFUNCTION, &appendTo);
        curl_easy_setopt(asEasy(m_curl), CURLOPT_WRITEDATA, &data);
        const int rc = perform();
        if (rc == CURLE_OK) {
            *out = parseListing(data, !m_useList, QDate::currentDate());
            m_names.rememberListing(absFolder, *out);
            return true;
        }
        const int code = replyCode(m_lastReply);
        if (!m_useList && code >= 500 && code <= 504) {
            m_useList = true; // the server does not know MLSD
            continue;
        }
        *curlResult = rc;
        return false;
    }
}

// ---- connection ----

bool cFTP::OpenConnection(const QString &sServer, const QString &sUser, const QString &sPassword, const QVariant &sPort)
{
    const QString context = QStringLiteral("InternetConnect");
    if (refuseWhenBusy(context))
        return false;
    closeHandles();
    bool ok = false;
    const double portValue = sPort.toString().trimmed().toDouble(&ok);
    if (!ok) {
        setError(QStringLiteral("OpenConnection"), 13, QStringLiteral("No coinciden los tipos"));
        return false;
    }
    const double port = std::nearbyint(portValue);
    if (port < 1 || port > 65535) {
        setError(QStringLiteral("OpenConnection"), 6, QStringLiteral("Desbordamiento"));
        return false;
    }
    if (!checkName(context, sServer) || !checkName(context, sUser) || !checkName(context, sPassword))
        return false;
    m_curl = curl_easy_init();
    m_host = sServer.trimmed();
    m_port = int(port);
    m_user = sUser;
    m_password = sPassword;
    m_passiveInUse = (m_connectionFlags & kFlagPassive) != 0;
    m_useList = false;
    m_cwd = QStringLiteral("/");
    m_names.clear();
    m_names.setUtf8(false);
    m_serverInAscii = false;
    prepare(folderUrlOf(QStringLiteral("/")));
    setCommands(CURLOPT_QUOTE, {"FEAT"});
    curl_easy_setopt(asEasy(m_curl), CURLOPT_NOBODY, 1L);
    const int rc = perform();
    if (rc != CURLE_OK) {
        setErrorFromCurl(context, rc);
        closeHandles();
        return false;
    }
    char *entry = nullptr;
    if (curl_easy_getinfo(asEasy(m_curl), CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry) {
        // The starting folder's names go back as the server gave them.
        QString folder = QStringLiteral("/");
        for (const QByteArray &raw : QByteArray(entry).split('/')) {
            const QString name = decodeName(raw);
            if (!raw.isEmpty() && raw != "." && raw != "..")
                m_names.remember(folder, name, raw);
            folder = resolvePath(folder, name);
        }
        m_cwd = folder;
    }
    // A server that announces UTF8 takes names in UTF-8; some only after OPTS UTF8 ON.
    for (const QByteArray &line : replyTo("FEAT").split('\n')) {
        if (line.trimmed().toUpper() == "UTF8") {
            m_names.setUtf8(true);
            m_quiet = true;
            runCommands(context, {"OPTS UTF8 ON"});
            m_quiet = false;
            break;
        }
    }
    return true;
}

bool cFTP::CloseConnection()
{
    if (refuseWhenBusy(QStringLiteral("InternetCloseHandle")))
        return false;
    closeHandles();
    return true;
}

// ---- folders ----

QString cFTP::GetFTPDirectory()
{
    if (!requireConnection(QStringLiteral("FtpGetCurrentDirectory")))
        return QString();
    // The server's path: each folder's name as the server holds it, never
    // the label that tells two alike names apart in a listing.
    QString path;
    for (const QByteArray &raw : rawPath(m_cwd).split('/'))
        if (!raw.isEmpty())
            path += QLatin1Char('/') + decodeName(raw);
    return path.isEmpty() ? QStringLiteral("/") : path;
}

bool cFTP::SetFTPDirectory(const QString &sDir)
{
    const QString context = QStringLiteral("FtpSetCurrentDirectory");
    QString target;
    if (!requireConnection(context) || !remotePath(context, sDir, &target))
        return false;
    // The server's own CWD tells whether the folder is there (libcurl skips
    // its CWD when it believes it is already in the folder).
    const QByteArray cwd = "CWD " + rawPath(target);
    prepare(folderUrlOf(target));
    setCommands(CURLOPT_QUOTE, {cwd});
    curl_easy_setopt(asEasy(m_curl), CURLOPT_NOBODY, 1L);
    const int rc = perform();
    const QByteArray reply = replyTo(cwd);
    if (rc == CURLE_OK && isErrorReply(reply))
        m_lastReply = reply;
    if (rc != CURLE_OK || isErrorReply(reply)) {
        setErrorFromCurl(context, rc == CURLE_OK ? int(CURLE_QUOTE_ERROR) : rc);
        return false;
    }
    m_cwd = target;
    return true;
}

void cFTP::FtpCreaArbolDirectorios(const QString &sDir)
{
    m_quiet = true;
    const bool exists = SetFTPDirectory(sDir);
    m_quiet = false;
    QString path;
    for (const QString &raw : sDir.split(QLatin1Char('/'))) {
        const QString part = raw.trimmed();
        if (part.isEmpty())
            continue;
        path += QLatin1Char('/') + part;
        if (exists) {
            SetFTPDirectory(path);
        } else {
            SetFTPDirectory(path);
            CreateFTPDirectory(path);
            SetFTPDirectory(path);
        }
    }
}

bool cFTP::CreateFTPDirectory(const QString &sDirectory)
{
    const QString context = QStringLiteral("CreateFTPDirectory");
    QString path;
    if (!requireConnection(context) || !remotePath(context, sDirectory, &path))
        return false;
    return runCommands(context, {"MKD " + rawPath(path)});
}

bool cFTP::RemoveFTPDirectory(const QString &sDirectory)
{
    const QString context = QStringLiteral("RemoveFTPDirectory");
    QString path;
    if (!requireConnection(context) || !remotePath(context, sDirectory, &path))
        return false;
    if (!runCommands(context, {"RMD " + rawPath(path)}))
        return false;
    m_names.forget(path);
    return true;
}

bool cFTP::DeleteFTPFile(const QString &sRemote)
{
    const QString context = QStringLiteral("DeleteFTPFile");
    QString path;
    if (!requireConnection(context) || !remotePath(context, sRemote, &path))
        return false;
    if (!runCommands(context, {"DELE " + rawPath(path)}))
        return false;
    m_names.forget(path);
    return true;
}

bool cFTP::RenameFTPFile(const QString &sExisting, const QString &sNewName)
{
    const QString context = QStringLiteral("RenameFTPFile");
    QString from, to;
    if (!requireConnection(context) || !remotePath(context, sExisting, &from) || !remotePath(context, sNewName, &to))
        return false;
    if (!runCommands(context, {"RNFR " + rawPath(from), "RNTO " + rawPath(to)}))
        return false;
    m_names.forget(from);
    return true;
}

// ---- listings ----

qint64 cFTP::GetFTPFileSize(const QString &sFile)
{
    const QString context = QStringLiteral("FtpFindFirstFile");
    QString path;
    if (!requireConnection(context) || !remotePath(context, sFile, &path))
        return -2;
    const QString leaf = leafOf(path);
    const bool pattern = leaf.contains(QLatin1Char('*')) || leaf.contains(QLatin1Char('?'));
    if (!pattern)
        if (const std::optional<qint64> size = askSize(context, path))
            return *size;
    // A pattern, or a server that does not know SIZE: the folder's listing.
    QVector<RemoteEntry> entries;
    int rc = 0;
    if (!listFolder(parentOf(path), &entries, &rc)) {
        if (replyCode(m_lastReply) == 550)
            return -1; // the folder is not there: nothing matches
        setErrorFromCurl(context, rc);
        return -2;
    }
    // An entry of exactly the name given is that file, wherever the server
    // lists it: a name holding "*" or "?" is a pattern only when no entry
    // bears it.
    for (const RemoteEntry &e : entries)
        if (e.name == leaf)
            return e.size;
    if (pattern)
        for (const RemoteEntry &e : entries)
            if (matchesPattern(e.decodedName, leaf))
                return e.size;
    return -1;
}

std::optional<qint64> cFTP::askSize(const QString &context, const QString &path)
{
    // In binary mode every server gives the size of the stored bytes (some
    // refuse SIZE in ASCII mode).
    const QByteArray command = "SIZE " + rawPath(path);
    prepare(folderUrlOf(QStringLiteral("/")));
    setCommands(CURLOPT_QUOTE, {"TYPE I", command});
    curl_easy_setopt(asEasy(m_curl), CURLOPT_NOBODY, 1L);
    const int rc = perform();
    m_serverInAscii = false;
    if (rc != CURLE_OK) {
        setErrorFromCurl(context, rc);
        return -2;
    }
    const QByteArray reply = replyTo(command);
    const int code = replyCode(reply);
    if (code == 213) {
        bool ok = false;
        const qint64 size = reply.trimmed().split('\n').last().mid(4).trimmed().toLongLong(&ok);
        if (ok && size >= 0)
            return size;
    } else if (code == 550) {
        return -1; // no such file
    } else if (code >= 500 && code <= 504) {
        return std::nullopt; // the server does not know SIZE
    }
    m_lastReply = reply;
    setErrorFromCurl(context, CURLE_QUOTE_ERROR);
    return -2;
}

cDirListPtr cFTP::GetDirectoryListing(const QString &sFilter)
{
    const QString context = QStringLiteral("FtpFindFirstFile");
    m_listing.reset();
    QString folder;
    QString pattern = sFilter;
    const qsizetype slash = sFilter.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        pattern = sFilter.mid(slash + 1);
    if (!requireConnection(context) || !checkName(context, sFilter)
        || !remotePath(context, slash >= 0 ? sFilter.left(slash + 1) : m_cwd, &folder))
        return nullptr;
    QVector<RemoteEntry> entries;
    int rc = 0;
    if (!listFolder(folder, &entries, &rc)) {
        if (replyCode(m_lastReply) == 550)
            return nullptr;
        setErrorFromCurl(context, rc);
        return nullptr;
    }
    for (const RemoteEntry &e : entries) {
        if (!matchesPattern(e.decodedName, pattern))
            continue;
        if (!m_listing)
            m_listing = std::make_shared<cDirList>();
        const double t = e.modified.isValid() ? FileTimeToDate(toFileTime(e.modified)) : 0.0;
        m_listing->Add(attributesOf(e), t, t, t, e.size, e.name, e.rawName);
    }
    return m_listing;
}

// ---- one-call transfers ----

bool cFTP::SimpleFTPPutFile(const QString &sLocal, const QString &sRemote)
{
    const QString context = QStringLiteral("SimpleFtpPutFile");
    QString path;
    if (!requireConnection(context) || !remotePath(context, sRemote, &path))
        return false;
    QFile file(sLocal);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        setError(context, localErrorCode(sLocal));
        return false;
    }
    PutSource source;
    source.file = &file;
    source.ascii = m_transferType == 1;
    prepare(fileUrlOf(path));
    setTransferType();
    CURL *h = asEasy(m_curl);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &PutSource::read);
    curl_easy_setopt(h, CURLOPT_READDATA, &source);
    curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, 2L * 1024 * 1024);
    if (!source.ascii)
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    const int rc = perform();
    if (rc != CURLE_OK) {
        if (source.failed)
            setError(context, kErrAccessDenied);
        else
            setErrorFromCurl(context, rc);
        noteWhatTheUploadLeft(sRemote, path, source.ascii ? -1 : file.size());
        return false;
    }
    return true;
}

bool cFTP::SimpleFTPGetFile(const QString &sLocal, const QString &sRemote)
{
    const QString context = QStringLiteral("SimpleFtpGetFile");
    QString path;
    if (!requireConnection(context) || !remotePath(context, sRemote, &path))
        return false;
    LocalTarget file(sLocal);
    if (!file.open()) {
        setError(context, file.errorCode());
        return false;
    }
    GetSink sink;
    sink.file = &file;
    sink.ascii = m_transferType == 1;
    prepare(fileUrlOf(path));
    setTransferType();
    CURL *h = asEasy(m_curl);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &GetSink::write);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 512L * 1024);
    const int rc = perform();
    if (rc != CURLE_OK) {
        file.cancelWriting();
        if (sink.failed)
            setError(context, file.errorCode());
        else
            setErrorFromCurl(context, rc);
        return false;
    }
    const QByteArray resto = sink.ascii ? sink.decoder.finish() : QByteArray();
    if (file.write(resto) != resto.size() || !file.commit()) {
        file.cancelWriting();
        setError(context, file.errorCode());
        return false;
    }
    return true;
}

// ---- block transfers ----

QString cFTP::MuestraMB(qint64 sum, qint64 size)
{
    return megabyteText(sum, size);
}

bool cFTP::FTPUploadFile(const QString &sLocal, const QString &sRemote)
{
    const QString local = sLocal.trimmed();
    const QString remote = sRemote.trimmed();
    if (local.isEmpty() || remote.isEmpty())
        return false;
    const QString context = QStringLiteral("FtpOpenFile:PutFile");
    QString path;
    if (!requireConnection(context) || !remotePath(context, remote, &path))
        return false;
    // The local file is opened first: an unreadable file fails before anything is sent.
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(context, localErrorCode(local));
        return false;
    }
    const qint64 size = file.size();
    QProgressBar *bar = progressBar();
    setBarRange(bar, size);
    setBarValue(bar, 0);

    prepare(fileUrlOf(path));
    setTransferType();
    const bool ascii = m_transferType == 1;
    AsciiEncoder encoder;
    m_busy = true;
    bool ok = false;
    qint64 done = 0;
    {
        BlockUpload t(asMulti(m_multi), asEasy(m_curl), &m_loopStats, &m_curlActivity);
        curl_easy_setopt(t.easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(t.easy, CURLOPT_READFUNCTION, &BlockUpload::read);
        curl_easy_setopt(t.easy, CURLOPT_READDATA, &t);
        if (!ascii)
            curl_easy_setopt(t.easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
        auto stage = [&](const QByteArray &raw) {
            return t.push(ascii ? encoder.feed(raw.constData(), raw.size()) : raw);
        };
        const qint64 blocks = size / kBlock;
        bool failed = false;
        for (qint64 i = 0; i < blocks; ++i) {
            const QByteArray raw = file.read(kBlock);
            if (raw.size() != kBlock || !stage(raw)) {
                if (raw.size() != kBlock)
                    setError(QStringLiteral("InternetWriteFile"), kErrAccessDenied);
                else
                    setErrorFromCurl(QStringLiteral("InternetWriteFile"), t.result);
                failed = true;
                break;
            }
            QCoreApplication::processEvents();
            done += kBlock;
            setBarValue(bar, done);
            if (OcultarMsg)
                FrmNotificacionRecepcioon::instance()->LblProgreso->setText(MuestraMB(done, size));
            emit FileTransferProgress(done, size);
        }
        if (!failed) {
            const QByteArray rest = file.read(size % kBlock);
            if (rest.size() != size % kBlock || !stage(rest) || t.end() != CURLE_OK) {
                if (rest.size() != size % kBlock)
                    setError(QStringLiteral("InternetWriteFile2"), kErrAccessDenied);
                else
                    setErrorFromCurl(QStringLiteral("InternetWriteFile2"), t.result);
            } else {
                done += rest.size();
                emit FileTransferProgress(done, done);
                ok = true;
            }
        }
    }
    m_busy = false;
    if (!ok)
        noteWhatTheUploadLeft(remote, path, ascii ? -1 : size);
    if (ok && OcultarMsg)
        FrmNotificacionRecepcioon::instance()->LblProgreso->setText(MuestraMB(done, done));
    return ok;
}

void cFTP::noteWhatTheUploadLeft(const QString &name, const QString &absolutePath, qint64 localSize)
{
    // Only a transfer the server may have begun to store leaves something:
    // one it answered with 1xx, or one sent and never answered (the control
    // connection dropped where the answer should come: the server may have
    // created or emptied the file before it went).
    const auto stores = [](const QByteArray &command) {
        return command.startsWith("STOR ") || command.startsWith("APPE ");
    };
    bool begun = stores(m_lastCommand) && m_replyLines.isEmpty();
    for (const auto &[command, reply] : std::as_const(m_exchanges))
        begun = begun || (stores(command) && replyCode(reply) / 100 == 1);
    if (!begun || m_quiet)
        return;
    const QString error = m_lastError;
    m_quiet = true;
    const qint64 left = askSize(QString(), absolutePath).value_or(-2);
    m_quiet = false;
    if (left != -1)
        m_lastError = error + QLatin1Char(' ') + partialUploadText(name, qMax<qint64>(left, -1), localSize);
}

qint64 cFTP::sizeToDownload(const QString &remote)
{
    // A file that is not there, or an empty one (which has no block to
    // read), ends the download, and is said as such: the size query leaves
    // no text for either, and an earlier operation's text would be read as
    // this one's reason.
    const qint64 size = GetFTPFileSize(remote);
    if (size == -1 || size == 0)
        setError(QStringLiteral("FtpOpenFile:GetFile"), size == 0 ? kErrEndOfFile : kErrFileNotFound,
                 size == 0 ? QStringLiteral("El archivo %1 está vacío: no hay nada que bajar.").arg(remote)
                           : QStringLiteral("El archivo %1 no está en el servidor.").arg(remote));
    return size;
}

bool cFTP::FTPDownloadFile(const QString &sLocal, const QString &sRemote)
{
    const QString local = sLocal.trimmed();
    const QString remote = sRemote.trimmed();
    if (local.isEmpty() || remote.isEmpty())
        return false;
    const qint64 size = sizeToDownload(remote);
    if (size < 1)
        return false;
    QProgressBar *bar = progressBar();
    setBarRange(bar, size);
    setBarValue(bar, 0);

    // The target is written to a temporary file and replaced only when complete.
    LocalTarget file(local);
    while (!file.open()) {
        if (runErrorRoutine(file.errorString()) != vb::vbRetry) {
            setError(QStringLiteral("FTPDownloadFile"), file.errorCode());
            return false;
        }
    }
    auto writeBlock = [&](const QByteArray &bytes) {
        while (file.write(bytes) != bytes.size()) {
            if (runErrorRoutine(file.errorString()) != vb::vbRetry) {
                setError(QStringLiteral("FTPDownloadFile"), file.errorCode());
                return false;
            }
        }
        return true;
    };

    prepare(fileUrlOf(resolvePath(m_cwd, remote)));
    setTransferType();
    const bool ascii = m_transferType == 1;
    m_busy = true;
    bool ok = false;
    qint64 done = 0;
    {
        BlockDownload t(asMulti(m_multi), asEasy(m_curl), &m_loopStats, &m_curlActivity);
        t.ascii = ascii;
        curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, &BlockDownload::write);
        curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(t.easy, CURLOPT_BUFFERSIZE, 128L * 1024);
        bool failed = false;
        // Binary: exactly the full blocks of the size; ASCII: as many as the
        // converted stream holds.
        while (ascii || done + kBlock <= size) {
            if (!t.fill(kBlock)) {
                if (ascii && t.finished && t.result == CURLE_OK)
                    break;
                if (t.result != CURLE_OK)
                    setErrorFromCurl(QStringLiteral("InternetReadFile"), t.result);
                else
                    setError(QStringLiteral("InternetReadFile"), kErrConnectionAborted);
                failed = true;
                break;
            }
            if (!writeBlock(t.in.take(kBlock))) {
                failed = true;
                break;
            }
            QCoreApplication::processEvents();
            done += kBlock;
            emit FileTransferProgress(done, size);
            setBarValue(bar, done);
        }
        if (!failed) {
            // The rest: what remains once the server has ended the transfer.
            while (!t.finished && t.in.available() < kStageHigh)
                t.step(!t.resume());
            if (t.finished && ascii)
                t.in.data += t.decoder.finish();
            const QByteArray rest = t.in.take(t.in.available());
            if (t.result != CURLE_OK || !t.finished) {
                setErrorFromCurl(QStringLiteral("InternetReadFile2"), t.finished ? t.result : CURLE_PARTIAL_FILE);
            } else if (!ascii && done + rest.size() != size) {
                setError(QStringLiteral("InternetReadFile2"), kErrConnectionAborted);
            } else if (writeBlock(rest)) {
                done += rest.size();
                emit FileTransferProgress(done, done);
                ok = true;
            }
        }
    }
    m_busy = false;
    if (!ok) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        runErrorRoutine(file.errorString());
        setError(QStringLiteral("FTPDownloadFile"), file.errorCode());
        return false;
    }
    return true;
}
