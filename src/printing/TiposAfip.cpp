/*
 * Maps a document type and letter to the agency's voucher code by adding a class offset (FC 0, ND
 * 1, NC 2) to a base chosen by letter, and recognises the credit-invoice codes.
 */
#include "TiposAfip.h"

namespace impresion {

qint16 TipoComprobanteAFIP(const QString &tc, const QString &letra, bool facturaDeCredito)
{
    const QString t = tc.trimmed().toUpper();
    // Example: "nc " with letter "b" becomes NC, class 2, base 6, giving code 8.
    const int clase = t == QLatin1String("FC") || t == QLatin1String("FCE") ? 0
        : t == QLatin1String("ND") || t == QLatin1String("NDE")             ? 1
        : t == QLatin1String("NC") || t == QLatin1String("NCE")             ? 2
                                                                            : -1;
    if (clase < 0)
        return 0;
    const QString l = letra.trimmed().toUpper();
    // A type ending in E (FCE, NDE, NCE) takes the credit-invoice bases even when the flag is
    // false. Only A, B and C have a base there, so M or E gives 0.
    if (facturaDeCredito || t.endsWith(QLatin1Char('E'))) {
        const int base = l == QLatin1String("A") ? 201
            : l == QLatin1String("B")            ? 206
            : l == QLatin1String("C")            ? 211
                                                 : 0;
        return base == 0 ? qint16(0) : qint16(base + clase);
    }
    const int base = l == QLatin1String("A") ? 1
        : l == QLatin1String("B")            ? 6
        : l == QLatin1String("C")            ? 11
        : l == QLatin1String("M")            ? 51
        : l == QLatin1String("E")            ? 19
                                             : 0;
    return base == 0 ? qint16(0) : qint16(base + clase);
}

bool EsFacturaDeCredito(qint64 codCpteAfip)
{
    switch (codCpteAfip) {
    case 201:
    case 202:
    case 203:
    case 206:
    case 207:
    case 208:
    case 211:
    case 212:
    case 213: return true;
    default: return false;
    }
}

} // namespace impresion
