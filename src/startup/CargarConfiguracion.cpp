/*
 * Reads the configuration table into ModGlobal's shared variables at startup, one key after
 * another, through small readers that turn a key's text into a flag, a trimmed string, a rounded
 * integer or an amount. Every key goes through Cfg, and the two security switches also query the
 * table directly so that duplicate rows of a key are noticed. The order of the steps matters:
 * UsaFacturaProforma is set from its key before leerUsuario may narrow it by the user's row, and
 * UNegocio is settled before leerCondicionIva asks for the business unit's data.
 * ConfiguracionLeida becomes true before the colours and the remaining keys are read.
 */
#include "CargarConfiguracion.h"

#include "Configuracion.h"
#include "Currency.h"
#include "DataServices.h"
#include "ModErrores.h"
#include "ModGlobal.h"
#include "Principal.h"
#include "ServiciosInicio.h"
#include "TextUtil.h"
#include "Utilidades.h"

#include <cmath>
#include <stdexcept>

using namespace ModGlobal;

namespace {

QString leer(const char *clave)
{
    return Cfg(QString::fromLatin1(clave));
}
bool flagSI(const char *clave)
{
    // Only the word SI, in any case, counts; blanks around it make the flag false, which is where
    // flagSIRecortado differs.
    return leer(clave).compare(QStringLiteral("SI"), Qt::CaseInsensitive) == 0;
}
bool flagSIRecortado(const char *clave)
{
    return leer(clave).trimmed().compare(QStringLiteral("SI"), Qt::CaseInsensitive) == 0;
}
bool noBlancoNiNO(const char *clave)
{
    const QString v = leer(clave).trimmed();
    // A blank or missing key is off, and so is NO in any case; any other text, such as "S", "1" or
    // "X", turns the flag on.
    return !v.isEmpty() && v.compare(QStringLiteral("NO"), Qt::CaseInsensitive) != 0;
}
// A switch that keeps a door closed (the confidential views, part of the
// code typed before the article lookup lists) is read however it is written: "SI", "S", "Sí", "1",
// "TRUE" and the like, with blanks around, are on; "NO", "N", "0" and the
// like, blank or missing, off. A value that reads as neither, or rows of
// the key that disagree, give the safe reading (on) and a line in the error
// log.
bool interruptorDeSeguridad(const char *clave)
{
    const QString nombre = QString::fromLatin1(clave);
    // The value Cfg gives is the starting list; it is replaced by every row of the key only when
    // the query succeeds and finds more than one row.
    QStringList valores{leer(clave)};
    QList<QSqlRecord> filas;
    if (Principal::consultarSinDialogo(QStringLiteral("SELECT VALOR FROM ") + TablaConfiguracion
                                           + QStringLiteral(" with(nolock)  WHERE CLAVE = ?"),
                                       {nombre}, &filas)
        && filas.size() > 1) {
        valores.clear();
        for (const QSqlRecord &r : std::as_const(filas))
            valores << platform::nz(r.value(0));
    }
    bool encendido = false, dudoso = false;
    for (const QString &v : std::as_const(valores)) {
        bool legible = false;
        const bool si = platform::truthWord(v, &legible);
        // A non-blank value that truthWord cannot read counts as on, and with several rows a
        // single on row is enough. For example, rows "NO" and "xyz" give on plus a log line.
        encendido = encendido || si || (!legible && !v.trimmed().isEmpty());
        dudoso = dudoso || (!legible && !v.trimmed().isEmpty());
    }
    // The line is written whenever any value was unreadable or the key has several rows, even rows
    // that agree.
    if (dudoso || valores.size() > 1)
        AgregarLineaLog(QStringLiteral(" - CargarConfiguracion"),
                        QStringLiteral("La clave %1 de la configuración tiene %2 (valores: \"%3\"): vale la lectura "
                                       "más segura, %4")
                            .arg(nombre,
                                 valores.size() > 1 ? QStringLiteral("%1 filas").arg(valores.size())
                                                    : QStringLiteral("un valor que no se lee como SI ni NO"),
                                 valores.join(QStringLiteral("\", \"")),
                                 encendido ? QStringLiteral("SI") : QStringLiteral("NO")),
                        0);
    return encendido;
}
QString recortado(const char *clave)
{
    return leer(clave).trimmed();
}
qint64 redondeado(double v)
{
    // std::nearbyint rounds in the current rounding mode, which by default is to nearest with
    // halves to even, so 2.5 becomes 2 and 3.5 becomes 4.
    return qint64(std::nearbyint(v));
}
qint16 entero16(double v)
{
    const qint64 r = redondeado(v);
    // A value outside the 16-bit range gives 0 rather than a wrapped number; 40000 becomes 0.
    return (r < -32768 || r > 32767) ? qint16(0) : qint16(r);
}
qint32 color(const char *clave)
{
    const double v = platform::Currency::fromText(leer(clave)).toDouble();
    return qint32(redondeado(v));
}
double moneda(const char *clave)
{
    return platform::Currency::fromText(leer(clave).trimmed()).toDouble();
}

// Accepts 0, 1 and -1 and the English or Spanish words for false and true, in any case and with
// blanks ignored. Any other text sets *ok to false so the caller keeps its own value.
bool valorBooleano(const QVariant &v, bool *ok)
{
    *ok = true;
    const QString t = platform::nz(v).trimmed();
    if (t == QLatin1String("0") || t.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0
        || t.compare(QStringLiteral("falso"), Qt::CaseInsensitive) == 0)
        return false;
    if (t == QLatin1String("1") || t == QLatin1String("-1")
        || t.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0
        || t.compare(QStringLiteral("verdadero"), Qt::CaseInsensitive) == 0)
        return true;
    *ok = false;
    return false;
}

// The logged user's row: business unit, pro-forma right and price classes.
void leerUsuario()
{
    QList<QSqlRecord> usuario;
    if (Principal::consultar(QStringLiteral("Select * from ta_usuarios  with(nolock)  where Nombre = ?"),
                             {UsuarioLogeado}, &usuario)
        && !usuario.isEmpty()) {
        const QSqlRecord &r = usuario.first();
        if (r.indexOf(QStringLiteral("UNegocio")) >= 0)
            UNegocio = platform::nz(r.value(QStringLiteral("UNegocio")));
        // The user's row can only narrow the pro-forma right: it is read only while the
        // configuration allows it, and an unreadable value leaves the right on.
        if (UsaFacturaProforma && r.indexOf(QStringLiteral("verproforma")) >= 0) {
            bool ok = false;
            const bool v = valorBooleano(r.value(QStringLiteral("verproforma")), &ok);
            if (ok)
                UsaFacturaProforma = v;
        }
        if (r.indexOf(QStringLiteral("clasepusa")) >= 0)
            clasepusa = platform::nz(r.value(QStringLiteral("clasepusa"))).trimmed().remove(QLatin1Char(','));
    }
    // No user row, a failed query or a blank column all leave this default business unit.
    if (UNegocio.isEmpty())
        UNegocio = QStringLiteral("   1");
}

// The window colours, mended when they cannot be read apart.
void leerColores()
{
    ColorFondo = color("CFondo");
    ColorLetra = color("CLetra");
    // Both keys are rewritten when the colours match; in memory only the background changes, and
    // ColorLetra keeps the value it was read with.
    if (ColorFondo == ColorLetra) {
        GrabaDfg(QStringLiteral("CFondo"), 16774118);
        ColorFondo = 16774118;
        GrabaDfg(QStringLiteral("CLetra"), 0);
    }
    // These two background values are replaced in memory only; nothing is written back.
    if (ColorFondo == 16776960)
        ColorFondo = 16774118;
    if (ColorFondo == 0)
        ColorFondo = 15072511;
}

// The company's VAT condition: the business unit's when it has one, else the
// configured one, never 0.
void leerCondicionIva()
{
    // The configured value is set first, so it stands if the unit lookup fails or gives no usable
    // number.
    CONDIVAEMPRESA = entero16(ValorNumerico(leer("CONDIVAEMPRESA")));
    if (ServiciosConsultas *s = ServiciosInicio::serviciosConsultas()) {
        QString unidad = UNegocio;
        QString razon, cuit, inicio, brutos, condicion, pdv, domicilio;
        try {
            s->DatosEmpresaUnidadNegocio(unidad, razon, cuit, inicio, brutos, condicion, pdv, domicilio);
        } catch (const std::runtime_error &) {
            // the unit's VAT condition is no whole number: the configured one stays (below)
        } catch (...) {
            // the business unit's data could not be read: told, and the configured VAT condition stays
            InformarFalla(QStringLiteral("CargarConfiguracion"), QStringLiteral("DatosEmpresaUnidadNegocio"));
        }
    }
    bool ok = false;
    // The text replaces the configured condition only when it reads as a whole number within 16
    // bits: "7" gives 7, while "" or "A" keep the configured one. This check runs even when no
    // query services are available.
    const int condicion = CondicionIvaTexto.trimmed().toInt(&ok);
    if (ok && condicion >= -32768 && condicion <= 32767)
        CONDIVAEMPRESA = qint16(condicion);
    // 0 is never kept: a missing or zero condition becomes 1.
    if (CONDIVAEMPRESA == 0)
        CONDIVAEMPRESA = 1;
}

} // namespace

bool EsProgramaDeVentas(const QString &ejecutable)
{
    return platform::isOneOf(ejecutable,
                             {QStringLiteral("V_MV_SOLTEN"), QStringLiteral("FS_V_MV_SOLTEN"),
                              QStringLiteral("FS_V_MV_SOLTENH"), QStringLiteral("FS_V_MV_TREBOL"),
                              QStringLiteral("FS_V_MV_TREBOLH"), QStringLiteral("V_MV_SOLTENPDV"),
                              QStringLiteral("V_MV_QZ"), QStringLiteral("V_MV_JX"), QStringLiteral("RP_POSTRAL"),
                              QStringLiteral("v_Lotemisor")});
}

void CargarConfiguracion(const QString &CarpetaPrograma)
{
    // The object stays alive until the function returns, after the last key has been read.
    const CargaDeConfiguracion carga;
    // Temporary names and link ids draw on the system's random source, so
    // nothing is seeded here.
    TablaConfiguracion = QStringLiteral("ta_configuracion");
    MostrarStockenConsultas = leer("MostrarStockenConsultas").compare(QStringLiteral("SI"), Qt::CaseInsensitive) == 0;
    TituloClientes = recortado("TituloClientes");
    TituloProveedores = recortado("TituloProveedores");
    // The file name is appended directly, so the folder must already end in a separator.
    ArchivoTareas = CarpetaPrograma + QStringLiteral("QMDOCTareas.qmf");
    EXIGECLAVECONSULTALIKEARTICULOS = interruptorDeSeguridad("EXIGECLAVECONSULTALIKEARTICULOS");
    UsaConsultaLike = flagSI("UsaConsultaLike");
    CantidadDecimales = leer("CantidadDecimales");
    SS_CONFIDENCIALIDAD = interruptorDeSeguridad("SS_CONFIDENCIALIDAD");
    // CantidadDecimalesVentas overrides the general key only for sales programs, and only when it
    // holds a positive number; otherwise the general key stays.
    if (EsProgramaDeVentas(data::executableName()) && ValorNumerico(leer("CantidadDecimalesVentas")) > 0)
        CantidadDecimales = leer("CantidadDecimalesVentas");
    UsaMultilesMonedas = flagSI("UsaMultilesMonedas");
    UsaFacturaProforma = flagSI("UsaFacturaProforma");
    USACCOSTO = flagSI("USACCOSTO");
    USA_STK_STOCK_UDKG = flagSI("USA_STK_STOCK_UDKG");

    leerUsuario();

    UNIDADDEMEDIDA_M3 = recortado("UNIDADDEMEDIDA_M3");
    UNIDADDEMEDIDA_BL = recortado("UNIDADDEMEDIDA_BL");
    UNIDADDEMEDIDA_KG = recortado("UNIDADDEMEDIDA_KG");
    PERIODO = entero16(ValorNumerico(leer("PERIODO")));
    RazonSocialPorUneg = flagSIRecortado("RazonSocialPorUneg");
    VALIDACODIGOBARRA = flagSIRecortado("VALIDACODIGOBARRA");
    ConfiguracionLeida = true;

    leerColores();

    // Unlike noBlancoNiNO, a blank key leaves this module on; only NO turns it off.
    ModuloOrdenDeTrabajo = recortado("ModuloOrdenDeTrabajo").compare(QStringLiteral("NO"), Qt::CaseInsensitive) != 0;
    V_ModificaCPrecio = noBlancoNiNO("V_ModificaCPrecio");
    C_ModificaCPrecio = noBlancoNiNO("C_ModificaCPrecio");
    MADERERA = noBlancoNiNO("MADERERA");
    MAD_TIRAS = recortado("MAD_TIRAS");
    MAD_P2 = recortado("MAD_P2");
    MAD_ML = recortado("MAD_ML");
    MAD_M2 = recortado("MAD_M2");
    MAD_HOJAS = recortado("MAD_HOJAS");
    MAD_ML_P2 = recortado("MAD_ML_P2");
    MAD_M2_P2 = recortado("MAD_M2_P2");
    MAD_ML_M2 = recortado("MAD_ML_M2");
    CuentaCtroDist = recortado("CuentaCtroDist");
    MaxDto = moneda("MaxDto");
    MaxDtoProforma = moneda("MaxDtoProforma");
    PideClave_StockNeg = noBlancoNiNO("PideClave_StockNeg");
    PideClave_MarkUpBase = noBlancoNiNO("PideClave_MarkUpBase");
    PideClave_LimiteCredito = noBlancoNiNO("PideClave_LimiteCredito");
    SS_BloqueoActivo = flagSI("SS_BloqueoActivo");
    UTILIZARFECHADIA = flagSI("UTILIZARFECHADIA");
    AsignacionAutomaticaDeLoteING = flagSI("AsignacionAutomaticaDeLoteING");
    AsignacionAutomaticaDeLoteINGOP = flagSI("AsignacionAutomaticaDeLoteINGOP");

    leerCondicionIva();

    // A blank value falls back to 1000; any other text is kept as read, without trimming.
    Top_Default = leer("Top_Default");
    if (Top_Default.trimmed().isEmpty())
        Top_Default = QStringLiteral("1000");
}
