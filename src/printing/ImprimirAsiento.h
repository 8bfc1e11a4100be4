#pragma once
// Journal entries: one entry printed through the print object
// (ImprimirAsiento, report "Asientos", "Asientos_80mm" or "AsientoCCosto"),
// and the entries of an accounting document (ImprimeAsientosComprobante).
#include <QDate>
#include <QString>
#include <QVariant>

namespace impresion {

// The selection formula of one entry: by period 0, document and day (`fecha`,
// compared as a date; none: every day) when `periodo` is 0, else by period,
// document, operating month and entry number. Values are quoted (apostrophes
// doubled); month and entry number must be whole numbers. False (and *error)
// when they are not.
bool FormulaAsiento(const QString &tc, const QString &sucursal, const QString &numero, const QString &letra,
                    const QString &mesOperativo, const QString &numeroAsiento, const QVariant &periodo,
                    QString *formula, QString *error, const QDate &fecha = QDate());

// Prints one journal entry to a window (aPantalla) or the printer. False
// when the print object reported a failure (the error routine was shown).
bool ImprimirAsiento(const QString &tc, const QString &sucursal, const QString &numero, const QString &letra,
                     const QString &mesOperativo, const QString &numeroAsiento, const QVariant &periodo,
                     bool conCentroCosto, bool aPantalla, bool es80mm, const QDate &fecha = QDate());

// Prints, one report each, the distinct entries of the document on `fecha`
// (a date text: "yyyy-mm-dd" or "dd/mm/yyyy"; a date stored with its time is
// of its day), through the confidential views for a user who is not an
// administrator; the entries of period 0 of that day as one report. A date without
// entries prints nothing and is told to the operator. Database errors raise
// FalloSentencia.
void ImprimeAsientosComprobante(const QString &tc, const QString &idComprobante, const QString &fecha,
                                bool conCentroDeCosto);

} // namespace impresion
