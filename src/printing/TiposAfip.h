#pragma once
// The tax agency's codes carried by the electronic-invoice QR data, after its
// published tables of voucher types and identity document types.
#include <QString>

namespace impresion {

// The agency's voucher-type code of a document type ("FC", "ND", "NC") and
// letter (A, B, C, M, E): 1 FC A, 2 ND A, 3 NC A, 6 FC B, 7 ND B, 8 NC B,
// 11 FC C, 12 ND C, 13 NC C, 51-53 M, 19-21 E; an electronic credit invoice
// (`facturaDeCredito`) 201-203 A, 206-208 B, 211-213 C. 0 for a document the
// agency has no code for.
qint16 TipoComprobanteAFIP(const QString &tc, const QString &letra, bool facturaDeCredito);
// The agency's codes of electronic credit invoices (201-203, 206-208, 211-213).
bool EsFacturaDeCredito(qint64 codCpteAfip);

} // namespace impresion
