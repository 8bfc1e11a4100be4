#pragma once
// What start-up needs of the subsystems above it (the lookups), registered
// when the program starts, and what start-up registers with the data layer.
#include <QString>
#include <functional>

class ServiciosConsultas {
public:
    virtual ~ServiciosConsultas() = default;
    // Writes the default lookup definitions into the file the lookup dialog
    // object names (called only when no file exists there). May throw.
    virtual void CrearConsultasPredeterminadas() = 0;
    // Company data of a business unit; leaves the VAT condition in
    // ModGlobal::CondicionIvaTexto (and CONDIVAEMPRESA). May throw.
    virtual void DatosEmpresaUnidadNegocio(QString &Unidad, QString &RazonSocial, QString &Cuit,
                                           QString &InicioActividades, QString &IngresosBrutos, QString &CondicionIva,
                                           QString &PuntoDeVenta, QString &Domicilio) = 0;
};

namespace ServiciosInicio {

// The lookups' services (nullptr: none registered; the steps are skipped).
void setServiciosConsultas(ServiciosConsultas *s);
ServiciosConsultas *serviciosConsultas();

// Registers start-up's services with the data layer: the connection window,
// the AUX_ERR writer, the logged-in user and password, the confidentiality
// flag and the end of the program.
void registrarEnDatos();

// Ends the program (start-up could not reach a logged-in state, or the
// operator gave up on a lost connection). The standard handler closes what
// is open and leaves the process with `codigo` (platform::endProcess); tests
// install one that records the call.
void FinPrograma(int codigo);
void setFinPrograma(std::function<void(int)> handler);

} // namespace ServiciosInicio
