#pragma once
// Printing a business document into files before it is mailed or published:
// the send folder, the attachment format, one print through document
// printing and the export of the printed report to PDF, plus the document
// and receipt preparation and the contacts' addresses by document type.
//
// Document printing and receipt preparation are reached only through the
// functions of the block "printing services" below.
#include "ErrInfo.h"

#include <QString>
#include <QStringList>

namespace sending {

// ---- send folder and attachment format ----

// The program's private data folder + "E-MAILS/ENVIOS/" + date (dd-MM-yyyy)
// + "/" + time (HH.mm.ss) + "/", created and kept after the run ("E-MAILS"
// open to its owner only). Empty when it cannot be created.
QString CarpetaEnvio();

// The attachment format of "eMail_formatoadjunto" (trimmed, "PDF" when
// blank) and its print type code. The report engine prints a document
// straight to PDF, so a PDF needs no export step afterwards.
struct FormatoAdjunto {
    QString formato; // as configured ("PDF" when blank); also the extension
    int tipo = 0;    // print type code: HTML/HTM 22, RTF 15, XLS 25, PDF 31, RPT 7; 0 any other
};
FormatoAdjunto formatoAdjunto(const QString &configurado);
FormatoAdjunto formatoAdjunto(); // from the configuration

// A name part that comes from the data (an account code, a type code) made
// safe to be part of a file name.
QString parteNombreArchivo(const QString &texto);

// ---- printing services ----

// A preparation or print step answers a platform::Result: `text` says why
// it failed.

// The station's print rows of one document (GeneraAuxiliarComprobante with
// the 13-character id, complement "0", sections of 3 rows, nothing kept).
platform::Result prepararComprobante(const QString &tc, const QString &idComprobante);

// The station's print rows and the receipt formulas of a collection receipt
// or payment order (GeneraAuxiliarRecibo_PagoCobranza); the formulas are
// appended to `formulas`.
platform::Result prepararRecibo(const QString &tc, const QString &idComprobante, const QString &cuenta,
                                QStringList &formulas, int copiasPorPagina, int items);

// One print of a prepared document (ImprimirComprobante): complement "0",
// this document only, one copy, not an accounting document; to the print
// object's destination and file settings as they stand.
struct Impresion {
    QString tc;
    QString idComprobante;
    QString claveReporte;
    QString seleccion;
    QStringList formulasExtra;
    QString modo;
    int destino = -1;
};
platform::Result imprimirComprobante(Impresion &p);

// The report file of a report key: the report table's, else the file of
// that name the print object finds (program folder, then RPTS_CORVAXIS).
QString archivoReporte(const QString &clave);

// The e-mail addresses of the account's contacts flagged for the document
// type, joined by ";" (ObtieneMailsContactos). A lookup that fails goes
// through the sending trap (shown unless silent, logged) and gives none.
QString mailsContactos(const QString &tc, const QString &cuenta, bool silencioso);

// ---- one document to one file ----

// Prints `p` to `carpeta` + base + "1." + format in the configured format.
// The result is the attachment path, or empty with *error set when nothing
// usable was written (a PDF must be a PDF, any other file not empty).
QString imprimirAArchivo(Impresion &p, const QString &carpeta, const QString &base, QString *error);

} // namespace sending
