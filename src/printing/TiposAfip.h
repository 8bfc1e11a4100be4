#pragma once
// The tax agency's codes carried by the electronic-invoice QR data.
#include <QString>

namespace impresion {

// The agency's voucher-type code of a document type and letter; no
// translation table is kept, so it is 0 for every document.
qint16 TipoComprobanteAFIP(const QString &tc, const QString &letra, bool facturaDeCredito);
// The agency's code of the receiver's identity document type; 0 likewise.
qint16 TipoDocumentoAFIP(const QString &documentoTipo);
// The agency's codes of electronic credit invoices (201-203, 206-208, 211-213).
bool EsFacturaDeCredito(qint64 codCpteAfip);

} // namespace impresion
