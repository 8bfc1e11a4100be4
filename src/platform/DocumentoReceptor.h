#pragma once
// The receiver of a business document as the tax agency names it: the kind
// of identity document (the agency's code table: 80 CUIT, 86 CUIL, 87 CDI,
// 89 LE, 90 LC, 91 CI extranjera, 94 pasaporte, 96 DNI, 99 unidentified) and
// its number, read from what the document stored. One rule for the page
// (the report engine's ReceptorTexto) and the electronic-invoice QR.
#include <QString>

namespace platform {

// The agency's code of a kind of identity document: a code of 0 to 99 as it
// is, the names above (any letter case); -1 for an empty or unknown kind.
int codigoTipoDocumento(const QString &tipo);
// The label the page prints beside a number of that kind ("CUIT", "DNI",
// ...; "Documento" for a code without one of its own).
QString etiquetaTipoDocumento(int codigo);
// Whether `digitos` (digits only) is a CUIT, CUIL or CDI: 11 digits whose
// last is the check digit of the first ten.
bool esCuitValida(const QString &digitos);

struct ReceptorDocumento {
    int codigo = 99;                      // the agency's kind (99: the unidentified receiver)
    QString numero = QStringLiteral("0"); // the digits the QR carries
    QString impreso;                      // what the page prints ("CUIT: 30-...", empty: nothing)
    QString problema;                     // why the stored number does not read as its kind
    bool legible() const { return problema.isEmpty(); }
};

// The receiver a document of letter `letra` names with its stored kind
// `tipo` and number `numero`, its account's CUIT `cuitCuenta` when it stores
// neither:
// - a kind and a number: the number read by its kind (CUIT, CUIL and CDI 11
//   digits with their check digit, DNI 7 or 8 digits, the other kinds at
//   most the 20 digits of the agency's field), printed as stored;
// - a kind without a number (none, or only zeros, as a DNI "0"), or the
//   kind of the unidentified receiver: 99 with number 0, nothing printed;
// - a number without a kind: read by its shape (11 digits with their check
//   digit: CUIL for the prefixes of persons 20, 23, 24 and 27, else CUIT; 7
//   or 8 digits: DNI); on an A or M document, whose receiver is a registered
//   taxpayer, only as a CUIT;
// - neither: the account's CUIT, as a CUIT; without one, 99 with 0.
// A number is the text stored, letters and all: one that holds anything but
// the ASCII digits and the separators " ", "-", ".", "/" (letters as
// "AB123456", digits of other scripts as "２８４５６７８９" or "٢٨٤٥٦٧٨٩", a
// dash "—", symbols) is no number of digits, whatever its kind, and is never
// read by the ASCII digits it keeps.
// On an A or M document a receiver that names no one (its kind without a
// number, the kind 99, neither and an account without a CUIT) is told too:
// such a document names its receiver by its CUIT.
// A number that does not read as its kind never reaches the QR (99 with 0);
// it is still printed as stored and `problema` says why, as the words that
// follow the document's name ("tiene como receptor DNI 123456789, que no
// es un número de DNI (7 u 8 dígitos)").
ReceptorDocumento leerReceptor(const QString &tipo, const QString &numero, const QString &cuitCuenta,
                               const QString &letra = QString());

} // namespace platform
