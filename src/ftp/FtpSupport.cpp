/*
 * Connection-free helpers of the FTP client: listing text becomes RemoteEntry records, tellApart
 * marks names that decode alike, and RemoteNames keeps each listed entry's exact bytes keyed by
 * its resolved absolute path. When a command needs a path, rawPath turns the operator's path back
 * into server bytes segment by segment, and fileUrl or folderUrl wrap those bytes in a
 * percent-encoded ftp URL. Failures travel as numeric codes: codeForCurlResult maps libcurl
 * results, replyCode reads server replies, and messageForCode with errorText build the message.
 * The ASCII converters keep one flag between chunks, so one object must see a whole transfer in
 * order.
 */
#include "FtpSupport.h"

#include "TextCodec1252.h"
#include "Wildcard.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>
#include <QTimeZone>
#include <curl/curl.h>

namespace ftpsupport {

namespace {

struct CodeText {
    int code;
    const char *text;
};

// Our own message table (the internet library's texts in the system's
// language). A code not in the table has no text.
const CodeText kCodeTexts[] = {
    {kErrFileNotFound, "El sistema no puede encontrar el archivo especificado."},
    {kErrAccessDenied, "Acceso denegado."},
    {kErrDiskFull, "No hay espacio suficiente en el disco."},
    {kErrInvalidName, "El nombre de archivo, directorio o volumen no es válido."},
    {kErrTimeout, "Se agotó el tiempo de espera de la operación."},
    {kErrInternal, "Se produjo un error interno."},
    {kErrInvalidUrl, "La dirección del servidor no es válida."},
    {kErrNameNotResolved, "No se pudo resolver el nombre o la dirección del servidor."},
    {kErrLoginFailure, "No se pudo iniciar la sesión en el servidor FTP."},
    {kErrCannotConnect, "No se pudo establecer una conexión con el servidor."},
    {kErrConnectionAborted, "La conexión con el servidor se interrumpió."},
    {kErrTransferInProgress, "Ya hay una operación en curso en esta sesión FTP."},
};

} // namespace

// Linear scan of the table; codes it lacks, such as kErrInvalidHandle, kErrNoMoreFiles,
// kErrEndOfFile and kErrExtended, give an empty text.
QString messageForCode(int code)
{
    for (const CodeText &c : kCodeTexts)
        if (c.code == code)
            return QString::fromUtf8(c.text);
    return QString();
}

QString errorText(const QString &context, int code, const QString &message)
{
    return context + QStringLiteral(" error code: ") + QString::number(code) + QStringLiteral(" Message: ") + message;
}

QString ambiguousNameText(const QString &name)
{
    return QStringLiteral("El nombre %1 corresponde a más de un elemento del servidor; use el nombre que muestra la "
                          "lista.")
        .arg(name);
}

QString partialUploadText(const QString &name, qint64 remoteSize, qint64 localSize)
{
    // An unknown remote size is tested first, so the local size is never shown then; a known
    // remote size with an unknown local size omits the total.
    if (remoteSize < 0)
        return QStringLiteral("El archivo %1 puede haber quedado incompleto en el servidor.").arg(name);
    if (localSize < 0)
        return QStringLiteral("El archivo %1 quedó en el servidor con %2 bytes.").arg(name).arg(remoteSize);
    return QStringLiteral("El archivo %1 quedó en el servidor con %2 de %3 bytes.")
        .arg(name)
        .arg(remoteSize)
        .arg(localSize);
}

int codeForCurlResult(int curlResult)
{
    // Any result not listed, CURLE_OK included, maps to kErrInternal.
    switch (curlResult) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return kErrInvalidUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return kErrNameNotResolved;
    case CURLE_COULDNT_CONNECT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_PORT_FAILED: return kErrCannotConnect;
    case CURLE_OPERATION_TIMEDOUT: return kErrTimeout;
    case CURLE_LOGIN_DENIED: return kErrLoginFailure;
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT: return kErrConnectionAborted;
    case CURLE_READ_ERROR: return kErrAccessDenied;
    case CURLE_WRITE_ERROR: return kErrAccessDenied;
    default: return kErrInternal;
    }
}

int replyCode(const QByteArray &reply)
{
    // Trimming drops the final CR LF, so the last piece is the final line. Example:
    // "230-Hello\r\n230 Ready\r\n" gives "230 Ready" and code 230; an empty reply, or a final line
    // that does not start with three digits, gives 0.
    const QList<QByteArray> lines = reply.trimmed().split('\n');
    if (lines.isEmpty())
        return 0;
    const QByteArray last = lines.last().trimmed();
    if (last.size() < 3)
        return 0;
    bool ok = false;
    const int code = last.left(3).toInt(&ok);
    return ok ? code : 0;
}

bool isErrorReply(const QByteArray &reply)
{
    const int code = replyCode(reply);
    return code >= 400 && code < 600;
}

bool hasForbiddenChars(const QString &name)
{
    return name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n')) || name.contains(QChar(0));
}

QString resolvePath(const QString &currentFolder, const QString &name)
{
    QStringList parts;
    // Example: folder "/a/b" and name "../c/./d" join to "/a/b/../c/./d"; the segments fold to a,
    // c, d, giving "/a/c/d". A ".." at the root is dropped, so "/.." gives "/".
    const QString base = name.startsWith(QLatin1Char('/')) ? QString() : currentFolder;
    const QStringList all = (base + QLatin1Char('/') + name).split(QLatin1Char('/'));
    for (const QString &p : all) {
        if (p.isEmpty() || p == QLatin1String("."))
            continue;
        if (p == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(p);
    }
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

QString parentOf(const QString &absolutePath)
{
    const qsizetype slash = absolutePath.lastIndexOf(QLatin1Char('/'));
    // A slash at index 0 ("/x") or no slash at all gives "/", so the root is its own parent;
    // "/a/b" gives "/a".
    return slash <= 0 ? QStringLiteral("/") : absolutePath.left(slash);
}

QString leafOf(const QString &absolutePath)
{
    return absolutePath.mid(absolutePath.lastIndexOf(QLatin1Char('/')) + 1);
}

static QByteArray encodedPath(const QByteArray &rawAbsolutePath)
{
    // Starts with the escaped root and skips empty segments, so "/a b//c" becomes "%2Fa%20b/c" and
    // "/" stays "%2F"; toPercentEncoding escapes every byte except letters, digits and "-._~".
    QByteArray out = "%2F";
    const QList<QByteArray> parts = rawAbsolutePath.split('/');
    bool first = true;
    for (const QByteArray &part : parts) {
        if (part.isEmpty())
            continue;
        if (!first)
            out += '/';
        out += part.toPercentEncoding();
        first = false;
    }
    return out;
}

static QByteArray urlBase(const QString &host, int port)
{
    // An IPv6 address, with or without its brackets, goes between brackets
    // (a zone's "%" written as "%25"); a name goes in its ASCII form.
    QString bare = host;
    // A colon marks an IPv6 literal; stripping the brackets first keeps an already bracketed
    // address from being bracketed twice.
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    const QByteArray hostPart =
        bare.contains(QLatin1Char(':')) ? '[' + bare.toLatin1().replace("%", "%25") + ']' : QUrl::toAce(host);
    return "ftp://" + hostPart + ':' + QByteArray::number(port) + '/';
}

QByteArray fileUrl(const QString &host, int port, const QByteArray &rawAbsolutePath)
{
    return urlBase(host, port) + encodedPath(rawAbsolutePath);
}

QByteArray folderUrl(const QString &host, int port, const QByteArray &rawAbsolutePath)
{
    QByteArray path = encodedPath(rawAbsolutePath);
    if (path == "%2F")
        return urlBase(host, port) + "%2F/";
    return urlBase(host, port) + path + '/';
}

QByteArray RemoteNames::encode(const QString &name) const
{
    return m_utf8 ? name.toUtf8() : platform::toWindows1252(name);
}

void RemoteNames::remember(const QString &folder, const QString &name, const QByteArray &raw)
{
    // The key is the resolved path, the same form rawPath builds, so "x" remembered under "/a" is
    // found for "/a/x".
    m_raw.insert(resolvePath(folder, name), raw);
}

void RemoteNames::rememberListing(const QString &folder, const QVector<RemoteEntry> &entries)
{
    // Only direct children are cleared; the path != folder test is needed because parentOf("/") is
    // "/", which would otherwise drop the root's own entry.
    const auto inFolder = [&](const QString &path) { return path != folder && parentOf(path) == folder; };
    m_raw.removeIf([&](QHash<QString, QByteArray>::iterator it) { return inFolder(it.key()); });
    m_ambiguous.removeIf([&](const QString &path) { return inFolder(path); });
    for (const RemoteEntry &e : entries) {
        const QString path = resolvePath(folder, e.name);
        // name differs from decodedName only after tellApart added a suffix; the bare decoded text
        // then stands for two entries.
        if (e.name != e.decodedName)
            m_ambiguous.insert(resolvePath(folder, e.decodedName));
        const auto known = m_raw.constFind(path);
        // The same shown name listed twice with different bytes becomes ambiguous; m_raw keeps the
        // bytes of the later entry.
        if (known != m_raw.constEnd() && known.value() != e.rawName)
            m_ambiguous.insert(path);
        m_raw.insert(path, e.rawName);
    }
}

void RemoteNames::forget(const QString &absolutePath)
{
    // The trailing "/" keeps a sibling such as "/ab" when "/a" is forgotten, while "/a/x" below it
    // is removed.
    const QString below = absolutePath + QLatin1Char('/');
    const auto gone = [&](const QString &path) { return path == absolutePath || path.startsWith(below); };
    m_raw.removeIf([&](QHash<QString, QByteArray>::iterator it) { return gone(it.key()); });
    m_ambiguous.removeIf(gone);
}

bool RemoteNames::isAmbiguous(const QString &absolutePath) const
{
    if (m_ambiguous.isEmpty())
        return false;
    QString path;
    // Builds each prefix in turn ("/a", "/a/b", "/a/b/c"), so an ambiguous folder makes every path
    // below it ambiguous too.
    for (const QString &part : absolutePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        if (m_ambiguous.contains(path))
            return true;
    }
    return false;
}

QByteArray RemoteNames::rawPath(const QString &absolutePath) const
{
    QByteArray out;
    QString path;
    // Segments the server listed get their exact bytes, and the others are encoded: if "/dir" was
    // remembered and "/dir/new" was not, the result is the stored bytes of "dir" followed by the
    // encoding of "new".
    for (const QString &part : absolutePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        const auto it = m_raw.constFind(path);
        out += '/' + (it != m_raw.constEnd() ? it.value() : encode(part));
    }
    return out.isEmpty() ? QByteArray("/") : out;
}

// ---- line ends ----

QByteArray AsciiDecoder::feed(const char *data, qsizetype size)
{
    QByteArray out;
    out.reserve(size + 1);
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        // A CR held from the previous byte or chunk is written only if this byte is not LF: the
        // chunks "a\r" then "\nb" yield "a" and "\nb", while "a\r" then "x" yield "a" and "\rx".
        if (m_pendingCr) {
            m_pendingCr = false;
            if (c != '\n')
                out += '\r';
        }
        if (c == '\r')
            m_pendingCr = true;
        else
            out += c;
    }
    return out;
}

QByteArray AsciiDecoder::finish()
{
    // Must be called after the last feed, or a CR that ends the data is lost.
    if (!m_pendingCr)
        return QByteArray();
    m_pendingCr = false;
    return QByteArray("\r");
}

QByteArray AsciiEncoder::feed(const char *data, qsizetype size)
{
    QByteArray out;
    out.reserve(size + size / 16 + 1);
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\n' && !m_lastWasCr)
            out += '\r';
        out += c;
        // Kept across calls, so a CR that ends one chunk and an LF that starts the next remain a
        // single CR LF.
        m_lastWasCr = (c == '\r');
    }
    return out;
}

// ---- listings ----

// The bytes as UTF-8 text; nothing when they are not UTF-8.
static std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    // Stateless decodes these bytes on their own; any invalid sequence sets hasError, which
    // rejects the whole name.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

QString decodeName(const QByteArray &bytes)
{
    if (const auto text = strictUtf8(bytes))
        return *text;
    return platform::fromWindows1252(bytes);
}

std::optional<RemoteEntry> parseMlsdLine(const QByteArray &rawLine)
{
    QByteArray line = rawLine;
    while (line.endsWith('\r') || line.endsWith('\n'))
        line.chop(1);
    // Facts come before the first space and the name after it, so a name may itself contain spaces
    // or ';'.
    const qsizetype sp = line.indexOf(' ');
    if (sp < 0)
        return std::nullopt;
    RemoteEntry e;
    e.rawName = line.mid(sp + 1);
    e.name = e.decodedName = decodeName(e.rawName);
    bool typed = false;
    for (const QByteArray &fact : line.left(sp).split(';')) {
        const qsizetype eq = fact.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = fact.left(eq).toLower();
        const QByteArray value = fact.mid(eq + 1);
        if (key == "type") {
            const QByteArray t = value.toLower();
            // Entries for the listed folder itself and for its parent are dropped; a line without
            // a type fact is dropped below.
            if (t == "cdir" || t == "pdir")
                return std::nullopt;
            e.isDirectory = (t == "dir");
            typed = true;
        } else if (key == "size" || key == "sizd") {
            e.size = value.toLongLong();
        } else if (key == "modify") {
            // Only the first 14 characters are parsed, so fractional seconds such as ".123" are
            // ignored, and the time is taken as UTC.
            QDateTime t = QDateTime::fromString(QString::fromLatin1(value.left(14)), QStringLiteral("yyyyMMddHHmmss"));
            t.setTimeZone(QTimeZone::utc());
            e.modified = t;
        } else if (key == "perm") {
            // Read-only when the permission letters grant none of write, append or create.
            e.readOnly = !value.contains('w') && !value.contains('a') && !value.contains('c');
        }
    }
    if (!typed || e.name.isEmpty() || e.name == QLatin1String(".") || e.name == QLatin1String(".."))
        return std::nullopt;
    if (e.isDirectory)
        e.size = 0;
    return e;
}

static int monthNumber(const QByteArray &m)
{
    static const char *names[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    const QByteArray low = m.toLower();
    for (int i = 0; i < 12; ++i)
        if (low == names[i])
            return i + 1;
    return 0;
}

// Splits off `count` blank-separated fields; returns the position where the rest begins.
static qsizetype splitFields(const QByteArray &line, int count, QList<QByteArray> &fields)
{
    // Returns -1 when the line ends before `count` fields; after the last field only one space is
    // skipped, so any further spaces stay part of the rest.
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (fields.size() < count) {
        while (i < n && line[i] == ' ')
            ++i;
        if (i >= n)
            return -1;
        const qsizetype start = i;
        while (i < n && line[i] != ' ')
            ++i;
        fields.append(line.mid(start, i - start));
    }
    if (i < n && line[i] == ' ')
        ++i;
    return i;
}

std::optional<RemoteEntry> parseListLine(const QByteArray &rawLine, const QDate &today)
{
    QByteArray line = rawLine;
    while (line.endsWith('\r') || line.endsWith('\n'))
        line.chop(1);
    if (line.isEmpty())
        return std::nullopt;
    RemoteEntry e;
    QList<QByteArray> f;
    const char kind = line[0];
    // A Unix line must be longer than its 10-character mode string; any other line must start with
    // a digit to be read as DOS form.
    if (QByteArray("-dlcbps").contains(kind) && line.size() > 10) {
        // Unix form: mode links owner group size month day time-or-year name
        const qsizetype rest = splitFields(line, 8, f);
        if (rest < 0 || rest >= line.size())
            return std::nullopt;
        QByteArray name = line.mid(rest);
        e.isDirectory = (kind == 'd');
        // f[0][2] is the owner's write position in a mode such as "-rw-r--r--".
        e.readOnly = f[0].size() > 2 && f[0][2] != 'w';
        if (kind == 'l') {
            const qsizetype arrow = name.indexOf(" -> ");
            if (arrow >= 0)
                name = name.left(arrow);
        }
        e.rawName = name;
        e.name = e.decodedName = decodeName(name);
        e.size = e.isDirectory ? 0 : f[4].toLongLong();
        const int month = monthNumber(f[5]);
        const int day = f[6].toInt();
        if (month > 0 && day > 0) {
            if (f[7].contains(':')) {
                const QTime t = QTime::fromString(QString::fromLatin1(f[7]), QStringLiteral("H:mm"));
                int year = today.year();
                // A line that shows a time has no year, so the current year is assumed unless that
                // date falls more than a day after today: in early January, "Dec 30 10:00" gets
                // the previous year.
                if (QDate(year, month, day) > today.addDays(1))
                    --year;
                e.modified = QDateTime(QDate(year, month, day), t, QTimeZone::utc());
            } else {
                e.modified = QDateTime(QDate(f[7].toInt(), month, day), QTime(0, 0), QTimeZone::utc());
            }
        }
    } else if (kind >= '0' && kind <= '9') {
        // DOS form: date time <DIR>|size name
        const qsizetype rest = splitFields(line, 3, f);
        if (rest < 0 || rest >= line.size())
            return std::nullopt;
        // Qt reads "yy" as 1900 to 1999, so years before 1970 move forward a century: "12-31-24"
        // becomes 2024, while "12-31-99" stays 1999.
        QDate d = QDate::fromString(QString::fromLatin1(f[0]), QStringLiteral("MM-dd-yy"));
        if (d.isValid() && d.year() < 1970)
            d = d.addYears(100);
        const QTime t = QTime::fromString(QString::fromLatin1(f[1]).toUpper(), QStringLiteral("hh:mmAP"));
        if (d.isValid())
            e.modified = QDateTime(d, t.isValid() ? t : QTime(0, 0), QTimeZone::utc());
        e.isDirectory = f[2].toUpper() == "<DIR>";
        e.size = e.isDirectory ? 0 : f[2].toLongLong();
        e.rawName = line.mid(rest).trimmed();
        e.name = e.decodedName = decodeName(e.rawName);
    } else {
        return std::nullopt;
    }
    if (e.name.isEmpty() || e.name == QLatin1String(".") || e.name == QLatin1String(".."))
        return std::nullopt;
    return e;
}

QVector<RemoteEntry> parseListing(const QByteArray &data, bool mlsd, const QDate &today)
{
    QVector<RemoteEntry> out;
    // Splitting on LF alone leaves a CR at each line end, which the line parsers strip; lines that
    // parse to nothing are skipped.
    for (const QByteArray &line : data.split('\n')) {
        const auto e = mlsd ? parseMlsdLine(line) : parseListLine(line, today);
        if (e)
            out.append(*e);
    }
    tellApart(out);
    return out;
}

void tellApart(QVector<RemoteEntry> &entries)
{
    QHash<QString, QByteArray> firstBytes; // decoded name -> the bytes of its first entry
    QSet<QString> twice;
    // First pass: a decoded name seen again with different bytes is recorded; the same bytes
    // listed twice are not.
    for (const RemoteEntry &e : std::as_const(entries)) {
        const auto first = firstBytes.constFind(e.decodedName);
        if (first == firstBytes.constEnd())
            firstBytes.insert(e.decodedName, e.rawName);
        else if (first.value() != e.rawName)
            twice.insert(e.decodedName);
    }
    if (twice.isEmpty())
        return;
    // Second pass: every entry with a recorded name gets a suffix chosen by whether its bytes are
    // valid UTF-8, so both members of a pair are renamed.
    for (RemoteEntry &e : entries)
        if (twice.contains(e.decodedName))
            e.name = e.decodedName
                + (strictUtf8(e.rawName) ? QStringLiteral(" (UTF-8)") : QStringLiteral(" (Windows-1252)"));
}

bool matchesPattern(const QString &name, const QString &pattern)
{
    // "*.*" is every name, with or without a dot, as on the suite's servers.
    if (pattern.isEmpty() || pattern == QLatin1String("*") || pattern == QLatin1String("*.*"))
        return true;
    return platform::wildcardMatch(name, pattern);
}

quint32 attributesOf(const RemoteEntry &entry)
{
    if (entry.isDirectory)
        return 0x10;
    return entry.readOnly ? 0x1 : 0x80;
}

quint64 toFileTime(const QDateTime &utc)
{
    static const QDateTime epoch(QDate(1601, 1, 1), QTime(0, 0), QTimeZone::utc());
    if (!utc.isValid())
        return 0;
    // Milliseconds since the 1601 epoch times 10,000 give 100-ns ticks, so one second after the
    // epoch gives 10,000,000; an invalid time gives 0.
    return quint64(epoch.msecsTo(utc)) * 10000ULL;
}

// ---- progress texts ----

QString megabyteText(qint64 sum, qint64 size)
{
    const QLocale loc;
    auto mb = [&](qint64 v) {
        // Example with '.' as the decimal point: 524,288 bytes is 0.50 MB, shown as ".50", and
        // 1,572,864 bytes gives "1.50", so the text is ".50 de 1.50 MB".
        QString s = loc.toString(double(v) / 1024.0 / 1024.0, 'f', 2);
        const QString zeroPoint = QStringLiteral("0") + loc.decimalPoint();
        if (s.startsWith(zeroPoint))
            s.remove(0, 1);
        else if (s.startsWith(loc.negativeSign() + zeroPoint))
            s.remove(loc.negativeSign().size(), 1);
        return s;
    };
    return mb(sum) + QStringLiteral(" de ") + mb(size) + QStringLiteral(" MB");
}

QString secondsText(double seconds)
{
    return QLocale().toString(seconds, 'f', 2);
}

} // namespace ftpsupport
