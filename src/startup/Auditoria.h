#pragma once
// Audit rows: program and window access (Control_Acceso), document actions
// (V_MV_CPTEACCIONES) and failed SQL batches (AUX_ERR). Every value is bound;
// the routines ignore their own failures and report nothing.
#include <QString>

// Records that the user opened a program or window (empty: this program).
void RegistrarAccesoFormulario(const QString &NombreFormulario);
// Records an action on a document; an empty IdComplemento becomes "0".
void GrabarAccionComprobante(const QString &TC, const QString &IdComprobante, QString &IdComplemento, bool Alta,
                             bool Modificacion, const QString &Descripcion, const QString &Cuenta, bool EsError);
// Records a failed batch; an empty Proceso becomes the executable name.
void GrabarErrorAuxErr(const QString &Sentencia, QString &Proceso, qint32 NumeroError, const QString &Descripcion);

// How a program of the suite is recorded in Control_Acceso.
struct MapeoAcceso {
    enum Accion { Reemplazar, SinTarea, NoRegistrar, SinCambio } accion = SinCambio;
    QString nombre; // the name recorded
};
MapeoAcceso MapearPrograma(const QString &nombre);
// The suite's supervisor user (its logins also get the program as task).
QString UsuarioSupervisor();
