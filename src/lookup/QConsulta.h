#pragma once
// The per-table lookup dialog: the description, code and further columns of
// a table by a fixed chain of names, and the lookup dialog over them.
#include <QString>

namespace lookup {

// Applies the definition chain (sets the three columns; a few names change
// Tabla). Answers whether a rule matched.
bool DefinicionQConsulta(QString &Tabla, QString &CampoDesc, QString &CampoCodigo, QString &CampoExtra);

// Definitions mode when "consultas.qmf" exists in the program folder; else,
// with ConsultarSinDefinicion, the direct mode (otherwise no dialog runs and
// CampoCodigo and CampoExtra come back empty). On return CampoCodigo holds
// the chosen code (empty when nothing was chosen) and, in definitions mode,
// CampoExtra the further column's value.
void QConsulta(QString &Tabla, QString &CampoDesc, QString &CampoCodigo, QString &CampoExtra,
               bool ConsultarSinDefinicion, const QString &SqlFiltro);

} // namespace lookup
