#include "PasswordCodec.h"

#include "TextCodec1252.h"

namespace platform {

namespace {
// A fixed key stream mixed with the position, so equal characters do not give
// equal pairs. This hides a password from a casual look; it is not a cipher.
quint8 keyAt(int i)
{
    static const quint8 key[] = {0x5A, 0x13, 0xC7, 0x2E, 0x91, 0x64, 0xB8, 0x0F, 0x3D, 0xE2, 0x76, 0xA9};
    return quint8(key[i % int(sizeof key)] ^ quint8(i * 29));
}
} // namespace

QString passwordEncode(const QString &clear)
{
    const QByteArray bytes = toWindows1252(clear);
    QByteArray out;
    out.reserve(bytes.size() * 2);
    quint8 prev = 0xA5;
    for (int i = 0; i < bytes.size(); ++i) {
        const quint8 c = quint8(bytes[i]) ^ keyAt(i) ^ prev;
        prev = c;
        out.append(QByteArray::number(c, 16).rightJustified(2, '0').toUpper());
    }
    return QString::fromLatin1(out);
}

QString passwordDecode(const QString &encoded)
{
    const QString e = encoded.trimmed();
    if (e.size() % 2 != 0)
        return QString();
    QByteArray bytes;
    quint8 prev = 0xA5;
    for (int i = 0; i < e.size() / 2; ++i) {
        bool ok = false;
        const uint v = e.mid(i * 2, 2).toUInt(&ok, 16);
        if (!ok)
            return QString();
        const quint8 c = quint8(v);
        bytes.append(char(c ^ keyAt(i) ^ prev));
        prev = c;
    }
    return fromWindows1252(bytes);
}

} // namespace platform
