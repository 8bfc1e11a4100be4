#pragma once
// Print preparation of a collection receipt or a payment order: the
// station's auxiliary print rows in AUX_MV_CPTE (each row pairs a document
// the receipt applies to with one of its payment media; then the other
// payment documents applied under the same print, the filler rows and the
// further copies on the page) and the twelve report formulas with its
// totals, the amount in words and the concept.
//
// One call is one transaction: the station's earlier rows are deleted and
// the new ones written together; a statement the database refuses undoes
// all of it (the station's earlier rows stay), is reported, and the result
// says the receipt must not be printed or mailed. Every value reaches SQL
// bound; every read goes through the data layer (confidential views).
#include "ErrInfo.h"

#include <QString>
#include <QStringList>

namespace recibos {

// `ok`: the rows and formulas were prepared (false: nothing of the call was
// kept, `text` says why and the formulas were not touched).
struct ResultadoRecibo : platform::Result {
    // Rows written for the document at this station: paired rows, other
    // payment documents, filler rows and copies. 0 for a document without
    // applications and journal lines (no formulas are added then).
    int filas = 0;
    // The key the rows were written under (impresion::NuevaPreparacion).
    qint64 preparacion = 0;
    bool listoParaImprimir() const { return ok && filas > 0; }
};

// Prepares document TC (collection "CB", "CBCT", "CBFP"; payment order
// "PG", "PGFP", "OPG"; withholding certificates "IBR", "IVA", "GAN" as
// payment orders) with id Sucursal (4) + Numero (8) + Letra (1). Cuenta, when
// not blank, narrows the look-ups of the applied documents and of the other
// payment documents to that account (payment orders). The twelve formulas
// are appended to Formulas. CopiasPorPagina > 1 adds copies 2..n of the
// rows (Tipo "2", "3", ...); Items > 0 pads each copy to that many rows
// (-1: no filler rows). A refusal is shown (title "Aviso al Operador")
// unless `silencioso`; it is always in the result.
ResultadoRecibo GeneraAuxiliarRecibo_PagoCobranza(const QString &TC, const QString &Sucursal, const QString &Numero,
                                                  const QString &Letra, const QString &Cuenta, QStringList &Formulas,
                                                  int CopiasPorPagina, int Items, bool silencioso = false);

} // namespace recibos
