#pragma once
// Shared state of the whole program, set by start-up and the configuration
// load, read everywhere else. One variable per value: where two parts of the
// suite use two names for the same value, the second name is a reference to
// the first (UnidadNegocioActual is UNegocio, CondicionIvaNumero is
// CONDIVAEMPRESA).
#include <QString>
#include <QtGlobal>

namespace ModGlobal {

// ---- set by IniciarAplicacion ----
extern QString UsuarioLogeado;     // the application user
extern QString ClaveUsuario;       // the user's password in clear, or "* *" (to be taken from TA_USUARIOS)
extern QString ParametroAdicional; // "@ParametroAdicional"
extern QString Menu;               // "@Menu"
extern QString Caja;               // "@Caja" ("1" when absent)
extern QString ClaveEstacion;      // COMPUTER|USER, upper case, at most 50 characters
extern double FlatToolbars;        // toolbar flat style from the INI file (default 1)
extern QString CadenaDSN;          // "DSN=db; UID=user; PWD=password"
extern qint32 ColorFondo;          // focused text box background (BGR colour number)
extern qint32 ColorLetra;          // focused text box text colour
extern qint16 TiempoEsperaSQL;     // main connection command time-out, seconds
extern qint16 NumeroSkin;          // skin number last read by AplicarEstiloFormulario
extern QString CarpetaPrograma;    // program folder with a trailing "/"
extern QString ArchivoAyuda;       // help file of the program

// ---- configuration store ----
extern QString TablaConfiguracion;

// ---- set by CargarConfiguracion ----
extern bool MostrarStockenConsultas;
extern QString TituloClientes;
extern QString TituloProveedores;
extern QString ArchivoTareas;
extern bool EXIGECLAVECONSULTALIKEARTICULOS;
extern bool UsaConsultaLike;
extern QString CantidadDecimales;
extern bool SS_CONFIDENCIALIDAD;
extern bool UsaMultilesMonedas;
extern bool UsaFacturaProforma;
extern bool USACCOSTO;
extern bool USA_STK_STOCK_UDKG;
extern QString UNegocio;
extern QString &UnidadNegocioActual; // the same variable as UNegocio
extern QString clasepusa;
extern QString UNIDADDEMEDIDA_M3;
extern QString UNIDADDEMEDIDA_BL;
extern QString UNIDADDEMEDIDA_KG;
extern qint16 PERIODO;
extern bool RazonSocialPorUneg;
extern bool VALIDACODIGOBARRA;
extern bool ConfiguracionLeida;
extern bool ModuloOrdenDeTrabajo;
extern bool V_ModificaCPrecio;
extern bool C_ModificaCPrecio;
extern bool MADERERA;
extern QString MAD_TIRAS;
extern QString MAD_P2;
extern QString MAD_ML;
extern QString MAD_M2;
extern QString MAD_HOJAS;
extern QString MAD_ML_P2;
extern QString MAD_M2_P2;
extern QString MAD_ML_M2;
extern QString CuentaCtroDist;
extern double MaxDto;         // Currency: four decimals
extern double MaxDtoProforma; // Currency: four decimals
extern bool PideClave_StockNeg;
extern bool PideClave_MarkUpBase;
extern bool PideClave_LimiteCredito;
extern bool SS_BloqueoActivo;
extern bool UTILIZARFECHADIA;
extern bool AsignacionAutomaticaDeLoteING;
extern bool AsignacionAutomaticaDeLoteINGOP;
extern qint16 CONDIVAEMPRESA;
extern qint16 &CondicionIvaNumero; // the same variable as CONDIVAEMPRESA
extern QString CondicionIvaTexto;  // VAT condition text left by DatosEmpresaUnidadNegocio
extern QString Top_Default;

// Puts every variable back to its value at program start (tests).
void reiniciarEstado();

} // namespace ModGlobal
