#pragma once
// Account lookup and the legal data of the company or of a business unit.
#include "Ado.h"

#include <QString>

namespace lookup {

// Finds an account of MA_CUENTAS by its code or by its optional code (the
// other column is tried when the first finds nothing). On success Codigo
// becomes the account's Codigo (except after a miss by optional code and a
// hit by code) and PorCodigoOpcional true when it was found by its optional
// code after a miss by its code. The code is a bound value.
bool ExisteCuenta(QString &Codigo, ado::Recordset &RsCuenta, bool SoloLectura, bool &PorCodigoOpcional);

// The legal data heading a business document: from the business unit's row
// and keys when the unit has a tax id, every item still empty from the
// company's keys. Leaves the VAT condition in ModGlobal::CondicionIvaTexto
// and its whole number in CONDIVAEMPRESA; throws std::runtime_error (after
// setting everything) when the VAT condition is not a whole number.
void DatosEmpresaUnidadNegocio(QString &UnidadNegocio, QString &RazonSocial, QString &Cuit, QString &InicioActividades,
                               QString &IngresosBrutos, QString &CondicionIva, QString &PuntoDeVenta,
                               QString &Domicilio);

// Registers the lookup dialog and start-up's lookup services.
void registrar();

} // namespace lookup
