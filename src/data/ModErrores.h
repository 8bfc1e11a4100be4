#pragma once
// The common error routine of the program and the SQL text builders, the
// batch runner and the file-into-field loaders.
#include "Ado.h"
#include "ErrInfo.h"
#include "MsgBox.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// The common error routine: shows "Ha ocurrido el Siguiente Error (n) text",
// titled source + " - " + Rutina + " Aviso al operador!!! - 2 ", appends the
// answered error to QMERR.LOG in the program's private log folder and returns
// the answer (4 retry, 5 go on, other: leave). Number 0: nothing, returns 0.
// Botones < 0: omitted (18). Rutina null: omitted.
int TratamientoErrores(const platform::ErrInfo &CodErr, int Botones = -1, const QString &Rutina = QString());
// A window's error trap (call it inside a catch block): the error being
// handled (platform::currentError), with the window's name as its source,
// through the common routine above (dialog and QMERR.LOG line); returns the
// answer. The window goes on.
int InformarFalla(const QString &Ventana, const QString &Rutina, int Botones = vb::vbOKOnly + vb::vbCritical);
// The error being handled written to QMERR.LOG without a dialog: for a
// failure the program goes on from by design (an optional database).
void RegistrarFalla(const QString &Origen, const QString &Rutina);
// The log the common routine writes (<private data folder>/QMERR.LOG).
QString ModuleErrorLogPath();

// One QMERR.LOG line (without CR LF) for the given moment.
QString errorLogLine(const QDateTime &when, const QString &rutinaText, const QString &message, int answer);
// Appends one line, stamped now, to the log `ruta` (QMERR.LOG when empty),
// whole or not at all. A log that cannot be written gets its line in the
// private QMERR.LOG instead, naming the log it was meant for; false when
// neither could be written.
bool AgregarLineaLog(const QString &rutinaText, const QString &message, int answer, const QString &ruta = QString());

// ---- SQL statement builders ----
// One (column, SQL value text) pair.
struct CampoSQL {
    QString nombre;
    QString valor;
};
using ListaCampos = QVector<CampoSQL>;

// The shared field list of the builders (also read as ListaCamposInsert).
ListaCampos &ListaCamposSQL();
ListaCampos &ListaCamposInsert();

// Adds (column, value) to the shared list (reset first when PrimerCampo).
// Tipo as SQLValue's ("'" text, "@" number, other bare); "NULL" in any case
// becomes Null. The value is quoted with apostrophes doubled; the caller's
// value is not changed.
void AgregarCampoSQL(const QString &Campo, const QString &Valor, const QString &Tipo, bool PrimerCampo);
// Appends an UPDATE (Actualiza) or INSERT of the list to Sentencias, then an
// empty entry. Condicion gets " WHERE " in front when it lacks the word.
// Throws std::out_of_range on an empty field list or statement list.
void ArmarSentenciaSQL(ListaCampos &Campos, QStringList &Sentencias, const QString &Tabla, bool Actualiza,
                       QString &Condicion, bool MantieneCampos);
// Appends "(cols) VALUES (vals)" of the list to Texto; clears the list when Limpia.
void ArmarValoresInsert(QString &Texto, ListaCampos &Campos, bool Limpia);
// Runs the statements as one transaction on the main instance; see docs/data.md.
void GActualizarDatoScript(const QStringList &Sentencias, bool &HayError, long &NumeroError, bool IgnoraDuplicados,
                           bool IgnoraReferencias, QString &TextoScript, QString &TextoError, bool MuestraMensaje);

// ---- file contents into a field ----
bool TieneComilla(const QString &texto);
// Both return whether the file was read and stored (a failure leaves the field as it was).
bool ArchivoACampo(ado::Field campo, const QString &ruta);
bool ArchivoACampoPorBloques(ado::Field campo, const QString &ruta);
