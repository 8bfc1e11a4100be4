#pragma once
// The lookup dialog: shows the rows of a statement in a grid and lets the
// operator choose one row (or several with MultiSeleccion).
//
// Definitions mode: when the first argument of EjecutarConsulta is a table
// name, the SELECT is built from that lookup's columns in "CONSULTAS.QMF"
// (each checked against the table's columns), the key column and the return
// columns, with the filter argument as its condition; without a definition
// the statement argument is used. Column widths come from
// "CONSULTASLEN.QMF" (twips) and are written back when the operator changed
// them and accepted.
#include "DialogoConsulta.h"

#include <QVariant>
#include <QVector>

class QDialog;

namespace lookup {

class DialogoConsultaQt : public platform::DialogoConsulta {
public:
    void EjecutarConsulta(const QString &consulta, QStringList *coleccion = nullptr, const QString &texto3 = QString(),
                          const QString &texto4 = QString(), const QString &filtro = QString(),
                          const QString &sentencia = QString(), int valor = 0,
                          const QString &texto8 = QString()) override;

    // The statement a run would open for these arguments (definitions mode
    // resolved); empty when nothing can be shown.
    QString sentenciaDe(const QString &consulta, const QString &filtro, const QString &sentencia) const;
    // The last run's error text (a rejected statement), empty otherwise.
    QString ultimoError;
};

// The caption the grid shows over a column: "Razon_Social" reads
// "Razón Social", a key column such as "IDRUBRO" reads "Código".
QString tituloColumna(const QString &columna);

// Registers the dialog as the program's lookup dialog object.
void registrarDialogoConsulta();

} // namespace lookup
