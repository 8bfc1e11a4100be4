#pragma once
// Series and batch lists of an item line: a code list and a parallel list
// of quantities, entries separated by "|".
#include <QLocale>
#include <QString>
#include <QStringList>

namespace impresion {

// Splits a "|" list (trimmed, one leading "|" dropped) into its trimmed
// entries, followed by one extra empty entry; returns the number of entries.
int Cuenta_Series_Y_Lotes(const QString &lista, QStringList &entradas);

// The codes whose quantity (read under `locale`) is greater than zero, each
// followed by one blank. Every character 255 is removed from `codigos`.
QString Cuenta_Series_Lotes(QString &codigos, const QString &cantidades, const QLocale &locale = QLocale());

} // namespace impresion
