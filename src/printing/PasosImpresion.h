#pragma once
// The error policy of the printing routines: a failing step goes to the
// common error routine with the routine's name; Retry runs the step again,
// Ignore goes on with the next step, any other answer leaves the routine
// (PasoAbandonado), whose caller then runs its closing steps.
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace data {
struct Filas;
}

namespace impresion {

// A step that failed for a reason of its own (not the database's).
struct FalloPaso {
    QString descripcion;
    long numero = 5; // "Invalid procedure call or argument"
};

// The operator left the routine from the error routine.
struct PasoAbandonado {};

// The rows of a business query read with DB_Dll::LeerFilas and
// AvisoFallo::Devolver. A refused query raises FalloSentencia with the
// database's text: a step's error routine shows it under the routine's name
// (Paso), a caller outside a step reports it its own way.
QList<QVariantMap> FilasLeidas(const data::Filas &filas);

// Runs one step under the policy; true when it ran to its end, false when it
// failed and the operator chose Ignore. Throws PasoAbandonado otherwise.
bool Paso(const QString &rutina, const std::function<void()> &paso);

} // namespace impresion
