#include "TiposAfip.h"

namespace impresion {

qint16 TipoComprobanteAFIP(const QString &, const QString &, bool)
{
    return 0;
}

qint16 TipoDocumentoAFIP(const QString &)
{
    return 0;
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
