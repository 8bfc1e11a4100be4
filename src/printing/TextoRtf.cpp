/*
 * Small RTF helpers: one detects a rich-text document by its header prefix, one replaces four
 * hexadecimal accent escapes with their letters, and one wraps a diary entry as an RTF group.
 */
#include "TextoRtf.h"

namespace impresion {

bool EsTextoRtf(const QString &texto)
{
    return texto.contains(QLatin1String("{\\rtf1\\ansi"), Qt::CaseInsensitive)
        || texto.contains(QLatin1String("{\\rtf1\\fbidis"), Qt::CaseInsensitive);
}

QString ConvierteAcentosRTF(const QString &texto)
{
    QString r = texto;
    const struct {
        const char *escape;
        QChar letra;
    } acentos[] = {{"\\'e1", QChar(0xE1)}, {"\\'e9", QChar(0xE9)}, {"\\'ed", QChar(0xED)}, {"\\'f3", QChar(0xF3)}};
    for (const auto &a : acentos)
        r.replace(QLatin1String(a.escape), QString(a.letra), Qt::CaseInsensitive);
    r.replace(QString(QChar(0xFA)), QStringLiteral("u"), Qt::CaseInsensitive);
    return r;
}

QString DiarioRtf(const QString &descripcion, const QString &observaciones)
{
    return QStringLiteral("{\\rtf1\\ansi ") + descripcion + QStringLiteral("\r\n ") + observaciones + QLatin1Char('}');
}

} // namespace impresion
