/*
 * Looks up accounts in MA_CUENTAS by code or optional code, fills the company's data for a
 * business unit, and registers these services for startup. ExisteCuenta drives buscarCuenta, which
 * repeats or gives up according to the main connection's error routine. DatosEmpresaUnidadNegocio
 * reads the unit's row first and lets configuration keys fill whatever is still empty. registrar
 * hands one static Servicios, which forwards its two calls to this namespace, to ServiciosInicio.
 */
#include "DatosEmpresa.h"

#include "ConsultasQmf.h"
#include "Configuracion.h"
#include "DB_Dll.h"
#include "DialogoConsultaQt.h"
#include "ErrInfo.h"
#include "ModGlobal.h"
#include "ServiciosInicio.h"
#include "TextUtil.h"

#include <stdexcept>

namespace lookup {

namespace {

// Opens one search; answers whether it found a row. Failures go to the
// error dialog: 4 repeats, 5 counts as not found, anything else ends (-1). A
// search the data layer could not open (its busy question answered
// Cancelar, its error box) ends too: a read that failed is no "not found".
int buscarCuenta(const QString &columna, const QString &codigo, ado::Recordset &rs, bool soloLectura)
{
    const QString sql =
        QStringLiteral("SELECT * FROM MA_CUENTAS  with(nolock)  WHERE ") + columna + QStringLiteral(" = ?");
    for (;;) {
        try {
            // Each attempt, repeats included, starts from an empty recordset.
            rs = ado::Recordset();
            if (!DB_Dll::Main().AbrirRecordset(sql, {codigo}, rs,
                                               soloLectura ? ado::adOpenForwardOnly : ado::adOpenDynamic,
                                               soloLectura ? ado::adLockReadOnly : ado::adLockOptimistic))
                return -1;
            // Found only when the recordset is open and holds a row (neither BOF nor EOF).
            return (rs.State() == ado::adStateOpen && !rs.Bof() && !rs.Eof()) ? 1 : 0;
        } catch (const ado::Exception &e) {
            const int r = DB_Dll::Main().TratamientoErrores(e.errInfo(), -1, QStringLiteral("ExisteCuenta"));
            if (r == 4)
                continue;
            return r == 5 ? 0 : -1;
        }
    }
}

QString codigoDe(const ado::Recordset &rs)
{
    return platform::nz(rs.Fields(QStringLiteral("Codigo")).Value());
}

class Servicios : public ServiciosConsultas {
public:
    void CrearConsultasPredeterminadas() override { lookup::CrearConsultasPredeterminadas(); }
    void DatosEmpresaUnidadNegocio(QString &Unidad, QString &RazonSocial, QString &Cuit, QString &InicioActividades,
                                   QString &IngresosBrutos, QString &CondicionIva, QString &PuntoDeVenta,
                                   QString &Domicilio) override
    {
        lookup::DatosEmpresaUnidadNegocio(Unidad, RazonSocial, Cuit, InicioActividades, IngresosBrutos, CondicionIva,
                                          PuntoDeVenta, Domicilio);
    }
};

} // namespace

bool ExisteCuenta(QString &Codigo, ado::Recordset &RsCuenta, bool SoloLectura, bool &PorCodigoOpcional)
{
    // Search order: with PorCodigoOpcional false, Codigo then CodigoOpcional; with it true,
    // CodigoOpcional then Codigo. A failed read (-1) on the first search returns false without
    // trying the second.
    const QString primera = PorCodigoOpcional ? QStringLiteral("CodigoOpcional") : QStringLiteral("Codigo");
    int r = buscarCuenta(primera, Codigo, RsCuenta, SoloLectura);
    if (r < 0)
        return false;
    if (r == 1) {
        // A hit replaces Codigo with the row's Codigo, so an optional code comes back as the
        // account's code.
        Codigo = codigoDe(RsCuenta);
        return true;
    }
    if (PorCodigoOpcional)
        return buscarCuenta(QStringLiteral("Codigo"), Codigo, RsCuenta, SoloLectura) == 1;
    r = buscarCuenta(QStringLiteral("CodigoOpcional"), Codigo, RsCuenta, SoloLectura);
    if (r != 1)
        return false;
    // Tells the caller the match came through the optional code.
    PorCodigoOpcional = true;
    Codigo = codigoDe(RsCuenta);
    return true;
}

void DatosEmpresaUnidadNegocio(QString &UnidadNegocio, QString &RazonSocial, QString &Cuit, QString &InicioActividades,
                               QString &IngresosBrutos, QString &CondicionIva, QString &PuntoDeVenta,
                               QString &Domicilio)
{
    if (!UnidadNegocio.isEmpty()) {
        ado::Recordset rs;
        const QString codigo = platform::codeWidth(UnidadNegocio, 4);
        if (DB_Dll::Main().ExisteEnTabla(QStringLiteral("v_ta_unidadNegocio"), codigo, QStringLiteral("codigo"), &rs, 8,
                                         QString(), true)) {
            RazonSocial = platform::nz(rs.Fields(QStringLiteral("razon_social")).Value());
            Cuit = platform::nz(rs.Fields(QStringLiteral("Cuit")).Value());
            const QString u = UnidadNegocio.trimmed();
            // A unit row without Cuit clears its data so the company-wide keys below fill it; the
            // point of sale is still read from the row. Unit keys end in the trimmed unit: unit
            // "3" reads "CONDICIONIVA_UN_3".
            if (!Cuit.isEmpty()) {
                InicioActividades = Cfg(QStringLiteral("INICIO_ACTIVIDADES_UN_") + u).trimmed();
                IngresosBrutos = Cfg(QStringLiteral("INGRESOS_BRUTOS_UN_") + u).trimmed();
                CondicionIva = Cfg(QStringLiteral("CONDICIONIVA_UN_") + u).trimmed();
                Domicilio = Cfg(QStringLiteral("DOMICILIO_UN_") + u).trimmed();
            } else {
                RazonSocial.clear();
                InicioActividades.clear();
                IngresosBrutos.clear();
                CondicionIva.clear();
                Domicilio.clear();
            }
            PuntoDeVenta = platform::nz(rs.Fields(QStringLiteral("PDV")).Value()).trimmed();
        }
    }
    // Only empty fields fall back to company-wide keys; PuntoDeVenta has none. An empty
    // UnidadNegocio, or a unit not found, takes every field from here.
    if (RazonSocial.isEmpty())
        RazonSocial = Cfg(QStringLiteral("NOMBRE"));
    if (Cuit.isEmpty())
        Cuit = Cfg(QStringLiteral("cuit"));
    if (CondicionIva.isEmpty())
        CondicionIva = Cfg(QStringLiteral("CONDIVAEMPRESA"));
    if (InicioActividades.isEmpty())
        InicioActividades = Cfg(QStringLiteral("INICIOACTIVIDADES")).trimmed();
    if (IngresosBrutos.isEmpty())
        IngresosBrutos = Cfg(QStringLiteral("NROINGRESOSBRUTOS")).trimmed();
    // Not trimmed: CALLE "Mitre", NUMERO "120" and blank PISO and Departamento give "Mitre 120"
    // followed by three blanks.
    if (Domicilio.isEmpty())
        Domicilio = Cfg(QStringLiteral("CALLE")) + QLatin1Char(' ') + Cfg(QStringLiteral("NUMERO"))
            + QStringLiteral("  ") + Cfg(QStringLiteral("PISO")) + QLatin1Char(' ')
            + Cfg(QStringLiteral("Departamento"));
    ModGlobal::CondicionIvaTexto = CondicionIva;
    bool ok = false;
    // The text is stored before the check; a condition that is not a number (an empty one
    // included) or lies outside -32768.5 to 32767.5 throws, leaving CondicionIvaNumero as it was.
    const double n = CondicionIva.trimmed().toDouble(&ok);
    if (!ok || n < -32768.5 || n > 32767.5)
        throw std::runtime_error("Type mismatch: CondicionIva");
    ModGlobal::CondicionIvaNumero = qint16(qRound(n));
}

void registrar()
{
    // One instance for the program's life, so the pointer handed to ServiciosInicio stays valid.
    static Servicios servicios;
    registrarDialogoConsulta();
    ServiciosInicio::setServiciosConsultas(&servicios);
}

} // namespace lookup
