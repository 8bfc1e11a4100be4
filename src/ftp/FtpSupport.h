#pragma once
// Helpers of the FTP client that need no connection: the error-code table,
// remote path handling and URL building, line-end conversion of ASCII
// transfers, listing parsers (MLSD and LIST), name patterns and the
// megabyte progress text.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>
#include <optional>

namespace ftpsupport {

// ---- error codes and their texts ----
// Codes of the connection class's error texts (the internet library's numbers).
constexpr int kErrFileNotFound = 2;  // local file missing
constexpr int kErrAccessDenied = 5;  // local file unreadable / unwritable
constexpr int kErrDiskFull = 112;    // no room left on the local disk
constexpr int kErrInvalidHandle = 6; // no connection (no text, as the library has none)
constexpr int kErrNoMoreFiles = 18;  // nothing matches
constexpr int kErrEndOfFile = 38;    // an empty remote file: nothing to read
constexpr int kErrInvalidName = 123; // a name holding CR, LF or NUL
constexpr int kErrTimeout = 12002;
constexpr int kErrExtended = 12003; // the server answered with an error reply
constexpr int kErrInternal = 12004;
constexpr int kErrInvalidUrl = 12005;
constexpr int kErrNameNotResolved = 12007;
constexpr int kErrLoginFailure = 12015;
constexpr int kErrCannotConnect = 12029;
constexpr int kErrConnectionAborted = 12030;
constexpr int kErrTransferInProgress = 12110;

// The message text of a code (empty for a code without text).
QString messageForCode(int code);
// context + " error code: " + code + " Message: " + message.
QString errorText(const QString &context, int code, const QString &message);
// The refusal of a name that stands for more than one entry of its folder.
QString ambiguousNameText(const QString &name);
// What a failed upload left under the target's name: `remoteSize` bytes of
// `localSize` (remoteSize -1 when the server could not be asked, localSize -1
// when the local size does not count the bytes sent).
QString partialUploadText(const QString &name, qint64 remoteSize, qint64 localSize);
// The code a libcurl result stands for (libcurl's CURLcode as int).
int codeForCurlResult(int curlResult);
// True when the last reply (its final line) is an error reply (4xx or 5xx).
bool isErrorReply(const QByteArray &reply);
// The code of a reply's final line (0 when none).
int replyCode(const QByteArray &reply);

// ---- remote names and URLs ----
// True when the name holds CR, LF or NUL (refused before any command is sent).
bool hasForbiddenChars(const QString &name);
// Resolves a remote name against the current folder: absolute when it begins
// with "/"; "." and ".." and empty segments are folded. Result begins with
// "/" and has no trailing "/" (except the root itself).
QString resolvePath(const QString &currentFolder, const QString &name);
// The parent folder of an absolute path ("/" for top-level names).
QString parentOf(const QString &absolutePath);
// The last segment of an absolute path.
QString leafOf(const QString &absolutePath);
// "ftp://host:port/" followed by a path in the server's bytes ("/" and raw
// segments, as RemoteNames::rawPath gives it): every segment percent-encoded
// as one segment, the leading "/" written as "%2F" so the path counts from
// the server's root. A folder URL ends in "/".
QByteArray fileUrl(const QString &host, int port, const QByteArray &rawAbsolutePath);
QByteArray folderUrl(const QString &host, int port, const QByteArray &rawAbsolutePath);

// ---- line ends of ASCII transfers ----
// Network form (CR LF) to the local form (LF): only CR LF becomes LF, a lone
// CR stays. A CR at the end of one chunk is held until the next chunk shows
// whether LF follows.
class AsciiDecoder {
public:
    QByteArray feed(const char *data, qsizetype size);
    QByteArray finish();

private:
    bool m_pendingCr = false;
};
// Local form (LF) to the network form (CR LF); an LF already preceded by CR
// stays as it is.
class AsciiEncoder {
public:
    QByteArray feed(const char *data, qsizetype size);

private:
    bool m_lastWasCr = false;
};

// ---- listings ----
struct RemoteEntry {
    // The name the listing shows and the operator gives back for this entry:
    // the decoded name, or, where two entries of a folder decode to the same
    // name, that name followed by the encoding of its bytes (see tellApart).
    QString name;
    QString decodedName; // the name's bytes decoded (what name patterns match)
    QByteArray rawName;  // the name's bytes as listed
    bool isDirectory = false;
    bool readOnly = false;
    qint64 size = 0;
    QDateTime modified; // UTC; invalid when the listing gives no time
};
// One MLSD line ("type=file;size=12;modify=20240102030405; name").
std::optional<RemoteEntry> parseMlsdLine(const QByteArray &line);
// One LIST line (Unix "drwxr-xr-x ..." or DOS "12-31-24  01:02PM  <DIR>  name").
std::optional<RemoteEntry> parseListLine(const QByteArray &line, const QDate &today);
// A whole listing; "." and ".." and lines that are not entries are left out;
// entries whose names read alike are told apart.
QVector<RemoteEntry> parseListing(const QByteArray &data, bool mlsd, const QDate &today);
// Names in listings are UTF-8, else Windows-1252.
QString decodeName(const QByteArray &bytes);
// A folder can hold the same name twice, once in UTF-8 bytes and once in
// Windows-1252 ("café.txt" as 63 61 66 C3 A9 and as 63 61 66 E9): both decode
// to one text. Each such entry is shown as that text followed by the encoding
// of its bytes, "café.txt (UTF-8)" and "café.txt (Windows-1252)", so that the
// operator sees both and each name shown stands for one entry.
void tellApart(QVector<RemoteEntry> &entries);

// The bytes that stand for remote names on the wire. A name read from a
// listing goes back exactly as the server listed it; any other name (typed by
// the operator) goes in the system's ANSI code page (Windows-1252), or in
// UTF-8 when the server announced UTF8 in its features. A name that stands
// for more than one entry of its folder's latest listing is ambiguous: the
// connection refuses to act on it.
class RemoteNames {
public:
    void setUtf8(bool on) { m_utf8 = on; }
    bool utf8() const { return m_utf8; }
    QByteArray encode(const QString &name) const;
    // Remembers the listed bytes of the entry `name` of the absolute folder `folder`.
    void remember(const QString &folder, const QString &name, const QByteArray &raw);
    // Takes one listing of the absolute folder `folder` as what the folder
    // holds now: what an earlier listing said of its entries is dropped, each
    // name shown is remembered with its bytes, and a name that stands for two
    // entries (the text both entries told apart decode to, or a shown name
    // listed twice) becomes ambiguous.
    void rememberListing(const QString &folder, const QVector<RemoteEntry> &entries);
    // Forgets a path and everything below it (deleted or renamed on the server).
    void forget(const QString &absolutePath);
    void clear()
    {
        m_raw.clear();
        m_ambiguous.clear();
    }
    // True when a segment of the absolute path is ambiguous.
    bool isAmbiguous(const QString &absolutePath) const;
    // "/" and the bytes of each segment of an absolute path, joined by "/".
    QByteArray rawPath(const QString &absolutePath) const;

private:
    bool m_utf8 = false;
    QHash<QString, QByteArray> m_raw; // absolute path -> listed bytes of its last segment
    QSet<QString> m_ambiguous;        // absolute paths that stand for more than one entry
};
// Windows-style name pattern ("*.*" matches every name), case ignored.
bool matchesPattern(const QString &name, const QString &pattern);
// Windows attribute word of an entry: 0x10 folder, 0x1 read-only file, else 0x80.
quint32 attributesOf(const RemoteEntry &entry);
// FILETIME ticks (100 ns since 01/01/1601 UTC) of a UTC time.
quint64 toFileTime(const QDateTime &utc);

// ---- progress texts ----
// Megabyte text "sum de size MB" with two decimals and no digit before the
// decimal separator below 1 (regional separators of the default locale).
QString megabyteText(qint64 sum, qint64 size);
// A number as "###,##0.00" in the default locale.
QString secondsText(double seconds);

} // namespace ftpsupport
