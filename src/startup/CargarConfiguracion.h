#pragma once
#include <QString>

// Loads the configuration keys, the user's row and the window colours into
// the shared variables of ModGlobal (writing the colour defaults back when
// they are unusable). `CarpetaPrograma` ends in "/".
void CargarConfiguracion(const QString &CarpetaPrograma);

// The executable names of the sales programs (their decimals come from
// "CantidadDecimalesVentas").
bool EsProgramaDeVentas(const QString &ejecutable);
