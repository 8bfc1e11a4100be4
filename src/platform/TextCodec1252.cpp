#include "TextCodec1252.h"

#include <QStringDecoder>

#include <optional>

namespace platform {

namespace {
// 0x80..0x9F; 0 marks the five unassigned positions (kept as the C1 control).
const char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                            0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

QString fromWindows1252(const QByteArray &bytes)
{
    QString s;
    s.reserve(bytes.size());
    for (char ch : bytes) {
        const quint8 b = quint8(ch);
        if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80])
            s.append(QChar(kHigh[b - 0x80]));
        else
            s.append(QChar(b));
    }
    return s;
}

namespace {

// One piece of a legacy file: UTF-8 when it holds valid UTF-8 beyond ASCII
// (or follows a UTF-8 mark), Windows-1252 otherwise.
QString fromLegacyPiece(const QByteArray &bytes)
{
    bool ascii = true;
    for (char c : bytes)
        if (quint8(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? fromWindows1252(bytes) : text;
}

// The byte order of UTF-16 text saved without its mark: text of this system
// is mostly ASCII, so one byte of nearly every pair is zero, on the same side.
std::optional<QStringDecoder::Encoding> utf16WithoutMark(const QByteArray &bytes)
{
    if (bytes.size() < 2 || bytes.size() % 2 != 0)
        return std::nullopt;
    qsizetype zeroEven = 0, zeroOdd = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        zeroEven += bytes.at(i) == '\0';
        zeroOdd += bytes.at(i + 1) == '\0';
    }
    const qsizetype pairs = bytes.size() / 2;
    if (zeroOdd * 2 > pairs && zeroEven * 4 < zeroOdd)
        return QStringDecoder::Utf16LE;
    if (zeroEven * 2 > pairs && zeroOdd * 4 < zeroEven)
        return QStringDecoder::Utf16BE;
    return std::nullopt;
}

QString fromUtf16(const QByteArray &bytes, QStringDecoder::Encoding order)
{
    QStringDecoder decoder(order, QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace

QString fromLegacyText(const QByteArray &bytes)
{
    static const QByteArray mark("\xEF\xBB\xBF");
    if (bytes.startsWith("\xFF\xFE"))
        return fromUtf16(bytes.mid(2), QStringDecoder::Utf16LE).remove(QChar(0xFEFF));
    if (bytes.startsWith("\xFE\xFF"))
        return fromUtf16(bytes.mid(2), QStringDecoder::Utf16BE).remove(QChar(0xFEFF));
    if (const std::optional<QStringDecoder::Encoding> order = utf16WithoutMark(bytes))
        return fromUtf16(bytes, *order).remove(QChar(0xFEFF));
    // A file joined from marked files ("cat", "copy /b") holds a mark at each
    // join: each piece is read on its own, and no mark is text.
    QString text;
    qsizetype from = 0;
    while (from <= bytes.size()) {
        const qsizetype next = bytes.indexOf(mark, from);
        const qsizetype end = next < 0 ? bytes.size() : next;
        text += fromLegacyPiece(bytes.mid(from, end - from));
        if (next < 0)
            break;
        from = next + mark.size();
    }
    return text.remove(QChar(0xFEFF));
}

QByteArray toWindows1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF) || (u >= 0x80 && u <= 0x9F && !kHigh[u - 0x80])) {
            out.append(char(u));
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] == u) {
                mapped = char(0x80 + i);
                break;
            }
        out.append(mapped);
    }
    return out;
}

} // namespace platform

#include "FileWrite.h"

#include <QFile>

namespace platform {

QStringList readLines1252(const QString &path, bool *ok)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return {};
    }
    const QString text = fromLegacyText(f.readAll());
    if (ok)
        *ok = true;
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool writeLines1252(const QString &path, const QStringList &lines, bool crlf)
{
    const QByteArray eol = crlf ? QByteArray("\r\n") : QByteArray("\n");
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += toWindows1252(line) + eol;
    return writeFile(path, bytes);
}

bool appendLine1252(const QString &path, const QString &line)
{
    return appendFile(path, toWindows1252(line) + "\r\n");
}

} // namespace platform
