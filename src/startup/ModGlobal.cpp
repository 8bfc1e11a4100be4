/*
 * Defines every shared variable with its start value, and reiniciarEstado puts each one back to
 * that value. The two reference names are bound to UNegocio and CONDIVAEMPRESA, so they share that
 * storage and need no reset of their own.
 */
#include "ModGlobal.h"

namespace ModGlobal {

QString UsuarioLogeado;
QString ClaveUsuario;
QString ParametroAdicional;
QString Menu;
QString Caja;
QString ClaveEstacion;
// The start values set here (FlatToolbars 1, ColorFondo 16777215, ColorLetra 0, TiempoEsperaSQL
// 45, NumeroSkin 0) are written again in reiniciarEstado, so a change to one must be made in both
// places.
double FlatToolbars = 1;
QString CadenaDSN;
qint32 ColorFondo = 16777215;
qint32 ColorLetra = 0;
qint16 TiempoEsperaSQL = 45;
qint16 NumeroSkin = 0;
QString CarpetaPrograma;
QString ArchivoAyuda;

QString TablaConfiguracion;

bool MostrarStockenConsultas = false;
QString TituloClientes;
QString TituloProveedores;
QString ArchivoTareas;
bool EXIGECLAVECONSULTALIKEARTICULOS = false;
bool UsaConsultaLike = false;
QString CantidadDecimales;
bool SS_CONFIDENCIALIDAD = false;
bool UsaMultilesMonedas = false;
bool UsaFacturaProforma = false;
bool USACCOSTO = false;
bool USA_STK_STOCK_UDKG = false;
QString UNegocio;
// Bound at static initialisation, so a write through either name changes the same string, and
// clearing UNegocio in reiniciarEstado empties UnidadNegocioActual too.
QString &UnidadNegocioActual = UNegocio;
QString clasepusa;
QString UNIDADDEMEDIDA_M3;
QString UNIDADDEMEDIDA_BL;
QString UNIDADDEMEDIDA_KG;
qint16 PERIODO = 0;
bool RazonSocialPorUneg = false;
bool VALIDACODIGOBARRA = false;
bool ConfiguracionLeida = false;
bool ModuloOrdenDeTrabajo = false;
bool V_ModificaCPrecio = false;
bool C_ModificaCPrecio = false;
bool MADERERA = false;
QString MAD_TIRAS;
QString MAD_P2;
QString MAD_ML;
QString MAD_M2;
QString MAD_HOJAS;
QString MAD_ML_P2;
QString MAD_M2_P2;
QString MAD_ML_M2;
QString CuentaCtroDist;
double MaxDto = 0;
double MaxDtoProforma = 0;
bool PideClave_StockNeg = false;
bool PideClave_MarkUpBase = false;
bool PideClave_LimiteCredito = false;
bool SS_BloqueoActivo = false;
bool UTILIZARFECHADIA = false;
bool AsignacionAutomaticaDeLoteING = false;
bool AsignacionAutomaticaDeLoteINGOP = false;
qint16 CONDIVAEMPRESA = 0;
// An alias like UnidadNegocioActual: resetting CONDIVAEMPRESA also resets CondicionIvaNumero.
qint16 &CondicionIvaNumero = CONDIVAEMPRESA;
QString CondicionIvaTexto;
QString Top_Default;

// Each chained assignment below sets every name in its chain to false.
void reiniciarEstado()
{
    UsuarioLogeado.clear();
    ClaveUsuario.clear();
    ParametroAdicional.clear();
    Menu.clear();
    Caja.clear();
    ClaveEstacion.clear();
    FlatToolbars = 1;
    CadenaDSN.clear();
    ColorFondo = 16777215;
    ColorLetra = 0;
    TiempoEsperaSQL = 45;
    NumeroSkin = 0;
    CarpetaPrograma.clear();
    ArchivoAyuda.clear();
    TablaConfiguracion.clear();
    MostrarStockenConsultas = EXIGECLAVECONSULTALIKEARTICULOS = UsaConsultaLike = false;
    SS_CONFIDENCIALIDAD = UsaMultilesMonedas = UsaFacturaProforma = USACCOSTO = USA_STK_STOCK_UDKG = false;
    RazonSocialPorUneg = VALIDACODIGOBARRA = ConfiguracionLeida = ModuloOrdenDeTrabajo = false;
    V_ModificaCPrecio = C_ModificaCPrecio = MADERERA = false;
    PideClave_StockNeg = PideClave_MarkUpBase = PideClave_LimiteCredito = false;
    SS_BloqueoActivo = UTILIZARFECHADIA = AsignacionAutomaticaDeLoteING = AsignacionAutomaticaDeLoteINGOP = false;
    // The strings set by the configuration load are cleared through a list of their addresses. A
    // new QString variable must have its address added here, or it keeps its value across resets.
    for (QString *s : {&TituloClientes,
                       &TituloProveedores,
                       &ArchivoTareas,
                       &CantidadDecimales,
                       &UNegocio,
                       &clasepusa,
                       &UNIDADDEMEDIDA_M3,
                       &UNIDADDEMEDIDA_BL,
                       &UNIDADDEMEDIDA_KG,
                       &MAD_TIRAS,
                       &MAD_P2,
                       &MAD_ML,
                       &MAD_M2,
                       &MAD_HOJAS,
                       &MAD_ML_P2,
                       &MAD_M2_P2,
                       &MAD_ML_M2,
                       &CuentaCtroDist,
                       &CondicionIvaTexto,
                       &Top_Default})
        s->clear();
    // PERIODO, both discount limits and CONDIVAEMPRESA (and with it CondicionIvaNumero) return to
    // zero, their start values.
    PERIODO = 0;
    MaxDto = MaxDtoProforma = 0;
    CONDIVAEMPRESA = 0;
}

} // namespace ModGlobal
