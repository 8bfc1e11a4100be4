#pragma once
// What the data layer needs of the subsystems above it. Start-up registers
// the real services when the program starts (setDataServices); tests
// register doubles. Until then a default answers with empty values, cancels
// the connection window and ends the process when asked to end the program.
#include <QString>

namespace data {

// The connection window's boxes as OpenServerADODB fills and reads them.
struct ConnectionWindowValues {
    QString TxtDbName;
    QString TxtServidor;
    QString TxtUserId;
    QString TxtUserPassword;
    int CboPlataformaDB = 0; // 0 SQL Server, 1 Oracle
    bool Aceptar = false;
};

class DataServices {
public:
    virtual ~DataServices() = default;
    // Shows frmAcceso modally with the values; returns with Aceptar and the boxes' texts.
    virtual void showConnectionWindow(ConnectionWindowValues &values) = 0;
    // Hides the connection window when it is still loaded (before a retry).
    virtual void hideConnectionWindow() {}
    // Records a failed SQL batch in AUX_ERR.
    virtual void GrabarErrorAuxErr(const QString &sentencia, const QString &proceso, long numeroError,
                                   const QString &descripcion) = 0;
    virtual QString UsuarioLogeado() const = 0;
    virtual QString ClaveUsuario() const = 0;
    virtual bool SS_CONFIDENCIALIDAD() const = 0;
    // Ends the program at once (the operator gave up on a lost connection).
    // The standard service closes what is open and ends the process with
    // status 1 (platform::endProcess); a test double records the call and
    // returns, and the data layer then returns as failed.
    virtual void endProgram() = 0;
};

// The services in use (never null). Not owned.
DataServices &services();
// nullptr restores the default.
void setDataServices(DataServices *s);

// The running program's executable name without extension ("Rp_Corvix").
QString executableName();

} // namespace data
