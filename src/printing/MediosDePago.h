#pragma once
// The payment media of a settled invoice (the footer of its print) and the
// e-mail addresses of an account's contacts for a document type.
#include <QString>

namespace impresion {

struct MediosDePago {
    double importeEfectivo = 0, importeTarjeta = 0, importeOtros = 0, importeCheque = 0;
    QString descEfectivo, descTarjeta, descOtros, descCheque;
};

// Sums, by medium (EF cash, TJ card, CH cheque, any other), the journal lines
// of every receipt ("CBFP" for "FP", else "CBCT") that settled the invoice.
// A group's text is the account name while its lines share it, else the
// generic word. Null amounts and names read as 0 and empty. Database errors
// raise FalloSentencia.
MediosDePago ObtieneMediosDePagoComprobante(const QString &tc, const QString &idComprobante);

// The addresses of the account's contacts for the document type, joined by
// ";": contacts with an address and the MAILPGCB flag (invoices, payments,
// collections and every other type), for "OT" also MAILOT, for "OC" also
// MAILOC; when none qualifies, the account's own address of MA_CUENTASADIC.
QString ObtieneMailsContactos(const QString &tc, const QString &codigoCuenta);

} // namespace impresion
