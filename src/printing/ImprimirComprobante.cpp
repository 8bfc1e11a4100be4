#include "ImprimirComprobante.h"

#include "Configuracion.h"
#include "DataServices.h"
#include "DatosEmpresa.h"
#include "DB_Dll.h"
#include "FilasAuxiliares.h"
#include "ImprimirAsiento.h"
#include "MediosDePago.h"
#include "ModGlobal.h"
#include "ModImprimeEnComandera.h"
#include "MsgBox.h"

#include <QFileInfo>
#include "NombreReporte.h"
#include "PasosImpresion.h"
#include "PrintObject.h"
#include "Currency.h"
#include "TextUtil.h"

#include <utility>

namespace impresion {

namespace {

const QString kRutina = QStringLiteral("ImprimirComprobante");

// A formula value between apostrophes: one line, apostrophes doubled.
QString f(const QString &valor)
{
    return platform::formulaText(valor);
}

QString cfg(const char *clave)
{
    return Cfg(QString::fromLatin1(clave));
}

QString codigo(const QString &tc)
{
    return platform::codeWidth(tc, 4);
}

void unir(QString &seleccion, const QString &condicion)
{
    seleccion = seleccion.trimmed().isEmpty() ? condicion : seleccion + QStringLiteral(" AND ") + condicion;
}

// Amounts of the payment footer: plain, at most four decimals, no trailing
// zeros, rounded as every figure of a document.
QString montoPie(double v)
{
    if (v == 0)
        return QString();
    return platform::Decimal::fromDouble(v).toText(0, 4);
}

void mensajeFaltaFormulario(const QString &archivo)
{
    platform::MsgBox(QStringLiteral("No se encuentra el Formulario ") + archivo, vb::vbInformation,
                     QStringLiteral("Atención"));
}

// A document whose layout cannot be found: nothing of it is printed.
void mensajeSinFormulario(const ParametrosImpresion &p, const QString &archivo)
{
    const QString id = p.idComprobante.trimmed();
    const QString documento = id.size() == 13 ? p.tc.trimmed() + QLatin1Char(' ') + id.left(4) + QLatin1Char('-')
            + id.mid(4, 8) + QLatin1Char('-') + id.right(1)
                                              : (p.tc.trimmed() + QLatin1Char(' ') + id).trimmed();
    platform::MsgBox(
        QStringLiteral("El comprobante %1 no se puede imprimir: no se encuentra el formulario %2.")
            .arg(documento, QFileInfo(archivo).fileName().isEmpty() ? archivo : QFileInfo(archivo).fileName()),
        vb::vbCritical, QStringLiteral("Aviso al Operador"));
}

bool existe(const QString &archivo)
{
    return !archivo.isEmpty() && ExisteArchivoReporte(archivo);
}

void fijarImpresora(const QString &texto)
{
    QString nombre, puerto;
    DividirImpresora(texto, &nombre, &puerto);
    platform::PrintObject &po = platform::printObject();
    po.setPrinterName(nombre);
    po.setPrinterDriver(nombre);
    po.setPrinterPort(puerto);
}

// One print; a failure of the engine goes to the error routine.
void imprimir(const QString &archivo, const QStringList &orden, const QString &seleccion, const QStringList &formulas,
              const QStringList &subreportes)
{
    platform::PrintObject &po = platform::printObject();
    const QStringList fm = formulas + QStringList(5 - formulas.size(), QString());
    const QStringList sr = subreportes + QStringList(3 - subreportes.size(), QString());
    if (!po.print(archivo, orden, seleccion, ModGlobal::CadenaDSN, fm[0], fm[1], fm[2], fm[3], fm[4], sr[0], sr[1],
                  sr[2]))
        throw FalloPaso{po.lastError(), 20545};
}

} // namespace

void DividirImpresora(const QString &texto, QString *nombre, QString *puerto)
{
    const QString t = texto.trimmed();
    const int barra = t.indexOf(QLatin1Char('|'));
    *nombre = (barra < 0 ? t : t.left(barra)).trimmed();
    *puerto = barra < 0 ? QString() : t.mid(barra + 1).trimmed();
}

QString FormulaPieDePago(const QString &tc, const QString &idComprobante)
{
    const MediosDePago m = ObtieneMediosDePagoComprobante(tc, idComprobante);
    QString prefijo =
        (m.descEfectivo.trimmed() + m.descTarjeta.trimmed() + m.descOtros.trimmed() + m.descCheque.trimmed()).isEmpty()
        ? QString()
        : QStringLiteral("Su pago: ");
    QString leyenda = cfg("LEYENDACOMPROBANTES").trimmed();
    // The company's legend speaks of local-currency prices: a document in a
    // foreign currency prints its currency and rate instead.
    const QList<QVariantMap> moneda = FilasLeidas(
        DB_Dll::Main().LeerFilas(QStringLiteral("SELECT Moneda FROM V_MV_CPTE WHERE TC = ? AND IDCOMPROBANTE = ?"),
                                 {tc.trimmed(), idComprobante.trimmed()}, DB_Dll::AvisoFallo::Devolver));
    if (!moneda.isEmpty()) {
        const QString codigo = platform::nz(campo(moneda.first(), QStringLiteral("Moneda"))).trimmed();
        if (!codigo.isEmpty() && codigo != QLatin1String("0") && codigo != QLatin1String("1"))
            leyenda.clear();
    }
    if (!leyenda.isEmpty()) {
        if (m.importeEfectivo + m.importeTarjeta + m.importeOtros + m.importeCheque != 0)
            leyenda = QStringLiteral("                      -> (") + leyenda + QLatin1Char(')');
        else
            prefijo.clear();
    }
    return QStringLiteral("PieDePagina = '")
        + f(prefijo + m.descEfectivo + QLatin1Char(' ') + montoPie(m.importeEfectivo) + QLatin1Char(' ') + m.descTarjeta
            + QLatin1Char(' ') + montoPie(m.importeTarjeta) + QLatin1Char(' ') + m.descOtros + QLatin1Char(' ')
            + montoPie(m.importeOtros) + m.descCheque + QLatin1Char(' ') + montoPie(m.importeCheque) + leyenda)
        + QLatin1Char('\'');
}

QString CondicionArea(const QString &tc, const QString &idComprobante, const QString &valorAux)
{
    const QString aux = valorAux.trimmed();
    const int barra = aux.indexOf(QLatin1Char('|'));
    if (aux.isEmpty() || barra < 0)
        return QString();
    // Heading and unit codes are bound values, not SQL text.
    QStringList rubros, unidades;
    for (const QString &r : aux.left(barra).split(QLatin1Char(',')))
        if (!r.trimmed().isEmpty())
            rubros << platform::codeWidth(r.trimmed(), 4);
    for (const QString &u : aux.mid(barra + 1).split(QLatin1Char(',')))
        if (!u.trimmed().isEmpty())
            unidades << platform::codeWidth(u.trimmed(), 4);
    if (rubros.isEmpty() && unidades.isEmpty())
        return QString();
    QString sql = QStringLiteral(
        "SELECT b.IDARTICULO FROM V_MV_Cpte a LEFT JOIN V_MV_CpteInsumos b ON a.TC = b.TC AND "
        "a.IDCOMPROBANTE = b.IDCOMPROBANTE AND a.IDCOMPLEMENTO = b.IDCOMPLEMENTO "
        "LEFT JOIN V_MA_ARTICULOS c ON b.IDARTICULO = c.IDARTICULO WHERE a.TC = ? AND a.IDCOMPROBANTE = ?");
    QVariantList valores{tc, idComprobante};
    const auto grupo = [&](const QStringList &codigos, const char *columna) {
        QStringList t;
        for (const QString &c : codigos) {
            t << QStringLiteral("%1 = ?").arg(QLatin1String(columna));
            valores << c;
        }
        sql += QStringLiteral(" AND (") + t.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    };
    if (!rubros.isEmpty())
        grupo(rubros, "c.idrubro");
    if (!unidades.isEmpty())
        grupo(unidades, "a.unegocio");
    sql += QStringLiteral(" ORDER BY b.ID");
    QStringList terminos;
    for (const QVariantMap &r : FilasLeidas(DB_Dll::Main().LeerFilas(sql, valores, DB_Dll::AvisoFallo::Devolver))) {
        const QString art = platform::nz(campo(r, QStringLiteral("IDARTICULO"))).trimmed();
        if (!art.isEmpty())
            terminos << QStringLiteral("{AUX_MV_CPTE.IDARTICULO} = '") + f(art) + QLatin1Char('\'');
    }
    terminos.removeDuplicates();
    return terminos.isEmpty() ? QString()
                              : QStringLiteral("(") + terminos.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

namespace {

// The choice of report by document type. Each family of documents prints from its own report files and views
// and needs its own selection formula and sort field; the first family that holds the type applies.

// Withholding certificates print from the report file of their key.
const std::initializer_list<const char *> kRetenciones{"RETIGAN", "RETIBR", "RETIVA", "RETSUSS"};

// The working values of one choice, shared by the families' steps.
struct Eleccion {
    ParametrosImpresion &p;
    const QString &destinoDefault;
    EleccionReporte e;
    QString id;       // the document id, trimmed
    QString clave;    // type, "-" and letter ("FC-A")
    QString estacion; // the station key of the auxiliary rows
    // The rows of this print's own preparation (another window of the station may have prepared since).
    QString propias;

    Eleccion(ParametrosImpresion &parametros, const QString &destino)
        : p(parametros), destinoDefault(destino), id(p.idComprobante.trimmed()),
          clave(p.tc + QLatin1Char('-') + p.idComprobante.mid(12, 1)), estacion(ClaveEstacionImpresion()),
          propias(p.preparacion == 0
                      ? QString()
                      : QStringLiteral(" AND {AUX_MV_CPTE.Preparacion} = ") + QString::number(p.preparacion))
    {
        e.referencia = p.claveReporte;
    }

    bool conId() const { return !p.sinIdComprobante; }
    void unirA(const QString &condicion) { unir(p.seleccion, condicion); }
    // The report files of key k; the main one becomes the report reference.
    void reporte(QString k, const QString &estacionClave = QString(), const QString &idDocumento = QString())
    {
        e.referencia = NombreReporte(k, estacionClave, &e.archivos, idDocumento);
    }
    // The document, its complement and this station's and preparation's rows.
    QString condicionDocumento() const
    {
        return QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") + f(id)
            + QStringLiteral("' AND {V_MV_CPTE.IDCOMPLEMENTO} = ") + p.idComplemento
            + QStringLiteral(" AND {Aux_MV_CPte.USUARIO} = '") + f(estacion) + QLatin1Char('\'') + propias;
    }
    QString condicionStock() const
    {
        return QStringLiteral("{V_MV_STOCK.IDCOMPROBANTE} = '") + f(id) + QStringLiteral("' ");
    }
    // A restaurant order, and no other document.
    QString condicionPedido() const
    {
        return QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") + f(id) + QStringLiteral("' AND {V_MV_CPTE.TC} = 'PE'");
    }
};

// A stock document reads the stock view and prints the "STK5" report, before its family is chosen.
void pasoDeStock(Eleccion &x)
{
    x.unirA(QStringLiteral(" {V_MV_STOCK.TC} = '") + f(x.p.tc) + QLatin1Char('\''));
    if (x.conId())
        x.unirA(x.condicionStock());
    x.p.orden[0].clear();
    x.reporte(QStringLiteral("STK5"));
}

// The "OT2" variant of a report file: its last four characters (".rpt") become "2.rpt".
QString variante2(const QString &archivo)
{
    if (archivo.size() < 4)
        throw FalloPaso{QStringLiteral("Nombre de formulario no válido: ") + archivo};
    return archivo.left(archivo.size() - 4) + QStringLiteral("2.rpt");
}

void documento(Eleccion &x)
{
    x.unirA(QStringLiteral(" {V_MV_CPTE.TC} = '") + f(codigo(x.p.tc)) + QLatin1Char('\''));
    if (x.conId())
        x.unirA(x.condicionDocumento());
    x.reporte(x.clave, QString(), x.id);
    if (platform::sameText(x.p.claveReporte.trimmed(), "OT2")) {
        x.e.referencia = variante2(x.e.referencia);
        for (QString &a : x.e.archivos)
            a = variante2(a);
    }
}

void tipoOP(Eleccion &x)
{
    x.unirA(QStringLiteral(" {V_MV_CPTE.TC} = '") + f(codigo(x.p.tc)) + QLatin1Char('\''));
    if (x.conId())
        x.unirA(QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") + f(x.id) + QStringLiteral("' "));
    x.p.orden[0] = QStringLiteral("+{V_Mv_CpteInsumos.Id}");
    x.reporte(x.clave);
}

// A restaurant order printed as a consumption slip: the order itself only (without a condition every
// document with lines would print as a slip).
void parteDeConsumo(Eleccion &x)
{
    x.unirA(x.condicionPedido());
    x.p.orden[0].clear();
    x.reporte(QStringLiteral("ParteConsumoPE"));
}

void tipoIR(Eleccion &x)
{
    x.unirA(QStringLiteral(" {V_MV_STOCK.TC} = 'IR'"));
    if (x.conId())
        x.unirA(x.condicionStock());
    x.p.orden[0].clear();
    x.reporte(QStringLiteral("IR-OC"));
}

// "PEC" settles its destination here: the printer when its printer row says so, else the window.
void destinoDeComanda(Eleccion &x)
{
    platform::PrintObject &po = platform::printObject();
    if (platform::sameText(x.destinoDefault, "Impresora")) {
        x.p.destino = po.printerDestination();
        po.setDestination(x.p.destino);
    } else {
        po.setDestination(po.windowDestination());
    }
}

// The order tickets of the room, the kitchen and the bar.
void comanda(Eleccion &x, const QString &tipo)
{
    if (platform::sameText(tipo, "PEC"))
        destinoDeComanda(x);
    x.unirA(x.condicionPedido());
    x.reporte(platform::sameText(tipo, "PEC")        ? QStringLiteral("COMANDA")
                  : platform::sameText(tipo, "PECO") ? QStringLiteral("COMANDA_COCINA")
                  : platform::sameText(tipo, "PEBA") ? QStringLiteral("COMANDA_BAR")
                                                     : QStringLiteral("COMANDA_BAR2"));
}

void tipoT3(Eleccion &x)
{
    if (x.conId())
        x.p.seleccion = QStringLiteral("({v_mv_cpte.tc} = 'OT') and (")
            + QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") + f(x.id) + QStringLiteral("' ") + QLatin1Char(')');
    x.reporte(QStringLiteral("RP_MV_3ros"), x.estacion);
}

void tipoLQ(Eleccion &x)
{
    x.p.seleccion =
        QStringLiteral("{V_MV_CPTE.IDCOMPROBANTE} = '") + f(x.id) + QStringLiteral("' AND {V_MV_CPTE.TC} = 'OT'");
    x.reporte(QStringLiteral("RP_Liq_Com"), x.estacion);
}

void listadoDeStock(Eleccion &x)
{
    if (!platform::sameText(x.e.referencia, "STK5CLIENTE"))
        x.reporte(x.clave);
}

// A withholding certificate of a payment prints from the report file of its key (for "OPG" as for "PG":
// without one nothing would print).
void certificadoDeRetencion(Eleccion &x)
{
    x.p.seleccion = QStringLiteral("{V_MV_CPTE.TC} = '") + f(codigo(x.p.tc)) + QLatin1Char('\'');
    if (x.conId())
        x.unirA(QStringLiteral(" {V_MV_CPTE.IDCOMPROBANTE} = '") + f(x.id) + QLatin1Char('\''));
    x.reporte(x.e.referencia);
}

void ordenDePago(Eleccion &x)
{
    if (platform::isOneOf(x.e.referencia, kRetenciones)) {
        certificadoDeRetencion(x);
        return;
    }
    x.p.seleccion = QStringLiteral("{V_MV_CPTE.TC} = '") + f(codigo(x.p.tc)) + QLatin1Char('\'');
    x.reporte(x.clave);
    if (x.conId())
        x.unirA(QStringLiteral(" {V_MV_CPTE.IDCOMPROBANTE} = '") + f(x.id)
                + QStringLiteral("' and {AUX_MV_CPTE.USUARIO} = '") + f(x.estacion) + QLatin1Char('\'') + x.propias);
}

void pago(Eleccion &x)
{
    if (platform::isOneOf(x.e.referencia, kRetenciones)) {
        certificadoDeRetencion(x);
        return;
    }
    x.p.seleccion = QStringLiteral("{AUX_MV_CPTE.TC} = '") + f(codigo(x.p.tc)) + QLatin1Char('\'');
    x.unirA(QStringLiteral("{AUX_MV_CPTE.USUARIO} = '") + f(x.estacion) + QLatin1Char('\'') + x.propias);
    if (x.conId())
        x.unirA(QStringLiteral(" {AUX_MV_CPTE.IDCOMPROBANTE} = '") + f(x.id)
                + QStringLiteral("' AND {AUX_MV_CPTE.IDCOMPLEMENTO} = ") + x.p.idComplemento);
    x.reporte(QStringLiteral("LiqOPG"));
}

// Receipts print the station's auxiliary rows, whatever the caller's sort fields were.
void cobranza(Eleccion &x)
{
    x.unirA(QStringLiteral(" {AUX_MV_CPTE.TC} = '") + f(codigo(x.p.tc)) + QLatin1Char('\''));
    x.unirA(QStringLiteral(" {AUX_MV_CPTE.IDCOMPROBANTE} = '") + f(x.id)
            + QStringLiteral("' AND {AUX_MV_CPTE.IDCOMPLEMENTO} = ") + x.p.idComplemento);
    x.unirA(QStringLiteral(" {AUX_MV_CPTE.USUARIO} = '") + f(x.estacion) + QLatin1Char('\'') + x.propias);
    x.p.orden = QStringList{QString()};
    x.reporte(x.clave);
}

// One report file for every copy.
void tipoAutOt(Eleccion &x)
{
    x.unirA(QStringLiteral(" {V_MV_CPTE.TC} = '") + f(codigo(QStringLiteral("OT"))) + QLatin1Char('\''));
    if (x.conId())
        x.unirA(x.condicionDocumento());
    x.p.orden[0] = QStringLiteral("+{Aux_Mv_Cpte.ID}");
    x.reporte(QStringLiteral("AutOT"));
    x.e.archivos = QStringList{x.e.referencia, x.e.referencia, x.e.referencia, x.e.referencia};
}

// Purchase documents read the purchase view, always by document.
void compra(Eleccion &x)
{
    x.unirA(QStringLiteral("{C_MV_CPTE.IDCOMPROBANTE} = '") + f(x.id) + QStringLiteral("' AND {C_MV_CPTE.TC} = '")
            + f(x.p.tc.trimmed()) + QLatin1Char('\''));
    x.reporte(x.clave);
}

} // namespace

EleccionReporte SeleccionPorTipo(ParametrosImpresion &p, bool esStock, const QString &destinoDefault)
{
    Eleccion x(p, destinoDefault);
    if (esStock)
        pasoDeStock(x);
    const QString t = p.tc.trimmed();
    if (platform::isOneOf(t,
                          {"OT", "PR", "RM", "FC", "FCE", "NC", "NCFP", "ND", "FP", "NP", "GF", "TK", "TKFC", "REC",
                           "EEFC", "EENC", "EEND"}))
        documento(x);
    else if (platform::sameText(t, "OP"))
        tipoOP(x);
    else if (platform::sameText(t, "PE"))
        parteDeConsumo(x);
    else if (platform::sameText(t, "IR"))
        tipoIR(x);
    else if (platform::isOneOf(t, {"PEC", "PECO", "PEBA", "PEBR"}))
        comanda(x, t);
    else if (platform::sameText(t, "T3"))
        tipoT3(x);
    else if (platform::sameText(t, "LQ"))
        tipoLQ(x);
    else if (platform::isOneOf(t, {"STK5", "STK7"}))
        listadoDeStock(x);
    else if (platform::sameText(t, "OPG"))
        ordenDePago(x);
    else if (platform::isOneOf(t, {"PG", "PGFP"}))
        pago(x);
    else if (platform::isOneOf(t, {"CB", "CBCT", "CBFP"}))
        cobranza(x);
    else if (platform::sameText(t, "AutOt"))
        tipoAutOt(x);
    else if (platform::isOneOf(t, {"RMC", "OC", "FCC", "NCC", "LNCC", "NCCP", "NDC", "LNDC", "FPC", "LQCO"}))
        compra(x);
    return x.e;
}

namespace {

// The purchase documents' sub-reports (serial numbers, observations).
const QStringList kSubreportesCompra{QStringLiteral("RP_CPTESER"), QString(), QStringLiteral("RP_CpteObs")};

// The copies and one report file named by the caller (`modo`) do not print alike: the purchase type "NCCP"
// gets the purchase sub-reports, and the withholding key "RETSUSS" prints from the report reference, only as
// copies. Report files set up for a named print are made for what that print hands them, so the two prints
// keep their own lists rather than one list for both.
const std::initializer_list<const char *> kComprasConSubreportes{"RMC",  "OC",  "FCC",  "NCCP", "NCC",
                                                                 "LNCC", "NDC", "LNDC", "FPC"};
const std::initializer_list<const char *> kComprasConSubreportesArchivoUnico{"RMC",  "OC",   "FCC", "NCC",
                                                                             "LNCC", "LNDC", "NDC", "FPC"};
// The copies compare the caller's key; the single report compares the report reference.
const std::initializer_list<const char *> kClavesDeLaReferencia{"RETIGAN", "RETIBR", "RETIVA", "RETSUSS",
                                                                "STK5CLIENTE"};
const std::initializer_list<const char *> kClavesDeLaReferenciaArchivoUnico{"RETIGAN", "RETIBR", "RETIVA",
                                                                            "STK5CLIENTE"};

// The company data of the document's business unit.
struct Empresa {
    QString unidad, nombre, cuit, inicio, ingresos, condicion, pdv, domicilio;
};

// The working values of one print, shared by its steps.
struct Impresion {
    explicit Impresion(ParametrosImpresion &parametros) : p(parametros), po(platform::printObject()) {}

    ParametrosImpresion &p;
    platform::PrintObject &po;
    bool esStock = false;
    Empresa empresa;
    QString direccion;      // the configured address text
    QStringList formulas;   // the formula list the print object receives
    QStringList formulasT3; // the formulas of the "T3" and "LQ" prints
    QString impresora;      // the printer row's printer text ("name|port")
    QString destinoDefault; // the printer row's default destination
    int copias = 0;
    bool electronico = false;
    EleccionReporte eleccion;
};

// Accounting types print their journal entries instead of a document; stock types read the stock views.
void leerSistema(Impresion &x)
{
    Paso(kRutina, [&] {
        const auto sistema = [&](const char *s) {
            return !FilasLeidas(
                        DB_Dll::Main().LeerFilas(
                            QStringLiteral("SELECT TOP 1 CODIGO FROM V_TA_CPTE WHERE CODIGO = ? AND SISTEMA = ?"),
                            {x.p.tc, QString::fromLatin1(s)}, DB_Dll::AvisoFallo::Devolver))
                        .isEmpty();
        };
        if (sistema("CONTABLE") || platform::isOneOf(x.p.tc, {"NCPE", "RN"}))
            x.p.esContable = true;
        x.esStock = sistema("STOCK");
    });
}

void imprimirAsientos(const ParametrosImpresion &p)
{
    Paso(kRutina, [&] {
        ImprimeAsientosComprobante(p.tc, p.idComprobante, p.fecha,
                                   platform::sameText(p.modo.trimmed(), "Asientos con Centro de Costo"));
    });
}

// The company data of the document's business unit (the company's own for types without one).
void leerEmpresa(Impresion &x)
{
    Empresa &e = x.empresa;
    Paso(kRutina, [&] {
        if (platform::isOneOf(x.p.tc,
                              {"OT", "PR", "RM", "FC", "FCE", "NC", "NCFP", "ND", "FP", "NP", "GF", "TK", "TKFC", "CB",
                               "CBFP", "CBCT", "OPG", "PG", "REC"})) {
            const QList<QVariantMap> u = FilasLeidas(DB_Dll::Main().LeerFilas(
                QStringLiteral("SELECT UNegocio FROM v_mv_cpte WHERE TC = ? AND IDCOMPROBANTE = ?"),
                {x.p.tc, x.p.idComprobante}, DB_Dll::AvisoFallo::Devolver));
            e.unidad = u.isEmpty() ? QString() : platform::nz(campo(u.first(), QStringLiteral("UNegocio")));
        }
        try {
            lookup::DatosEmpresaUnidadNegocio(e.unidad, e.nombre, e.cuit, e.inicio, e.ingresos, e.condicion, e.pdv,
                                              e.domicilio);
        } catch (const std::exception &ex) {
            throw FalloPaso{QString::fromLocal8Bit(ex.what()), 13};
        }
    });
}

// The address the documents print: the configured one, not the business unit's.
QString direccionConfigurada()
{
    return cfg("CALLE").trimmed() + QLatin1Char(' ') + cfg("NUMERO").trimmed() + QStringLiteral(" (")
        + cfg("CPOSTAL").trimmed() + QStringLiteral(") ") + cfg("Localidad").trimmed() + QStringLiteral(" - ")
        + cfg("PROVINCIA").trimmed() + QStringLiteral(" Tel:") + cfg("TELEFONO").trimmed();
}

// The company formulas, the VAT condition and CUIT, and the caller's own. Stock documents get none of them.
void armarFormulas(Impresion &x)
{
    const ParametrosImpresion &p = x.p;
    const QString fLocalidad = QStringLiteral("Localidad= '") + f(cfg("LOCALIDAD")) + QLatin1Char('\'');
    const QString fCodigoPostal = QStringLiteral("CodigoPostal= '") + f(cfg("CPOSTAL")) + QLatin1Char('\'');
    const QString fTelefono =
        QStringLiteral("Telefono= 'Teléfono: ") + f(cfg("TELEFONO").trimmed()) + QLatin1Char('\'');
    const QString fDireccion = QStringLiteral("Direccion = '") + f(x.direccion) + QLatin1Char('\'');
    if (!platform::sameText(p.tc, "IR") && !x.esStock)
        x.formulas << QStringLiteral("NombreEmpresa = '") + f(x.empresa.nombre) + QLatin1Char('\'') << fDireccion
                   << fLocalidad << fCodigoPostal << fTelefono;
    x.formulasT3 << QStringLiteral("Empresa='") + f(cfg("Nombre")) + QLatin1Char('\'');
    if (!x.esStock)
        x.formulasT3 << fDireccion << QStringLiteral(" ") + fLocalidad << fCodigoPostal << fTelefono;
    if (!platform::isOneOf(p.claveReporte.trimmed(), {"STK5", "STK7", "RMC", "STK5CLIENTE"})
        && !platform::isOneOf(p.tc, {"T3", "IR"}) && !x.esStock) {
        Paso(kRutina, [&] {
            const QList<QVariantMap> c = FilasLeidas(DB_Dll::Main().LeerFilas(
                QStringLiteral("SELECT TOP 1 DESCRIPCION FROM TA_CONDIVA WHERE LTRIM(RTRIM(Codigo)) = ?"),
                {x.empresa.condicion.trimmed()}, DB_Dll::AvisoFallo::Devolver));
            x.formulas << QStringLiteral("Condicion IVA= 'IVA:")
                    + f(c.isEmpty() ? QString() : platform::nz(campo(c.first(), QStringLiteral("DESCRIPCION"))))
                    + QLatin1Char('\'');
        });
        x.formulas << QStringLiteral("CUIT= 'CUIT:") + f(x.empresa.cuit) + QLatin1Char('\'');
    }
    // The timber trade's item rows hold the price unit and the amount per
    // price unit (COLUMNA16, COLUMNA17): the layouts head and print them so.
    if (ModGlobal::MADERERA && !x.esStock)
        x.formulas << QStringLiteral("Maderera = 'SI'");
    if (!x.esStock)
        x.formulas += p.formulasExtra;
}

// The printer row of the type, letter and station ("PEC" prints under the row of "PE").
void leerImpresora(Impresion &x)
{
    QString estacion;
    int lineas = 0;
    ObtieneImpresoraComprobante(platform::sameText(x.p.tc, "PEC") ? QStringLiteral("PE") : x.p.tc,
                                x.p.idComprobante.mid(12, 1), x.impresora, x.copias, lineas, x.destinoDefault,
                                estacion);
}

// An electronic document prints the copies configured for every electronic document.
void leerElectronico(Impresion &x)
{
    Paso(kRutina, [&] {
        x.electronico =
            !FilasLeidas(
                 DB_Dll::Main().LeerFilas(
                     QStringLiteral("SELECT TOP 1 TC FROM V_MV_CPTE_ELECTRONICOS WHERE TC = ? AND IDCOMPROBANTE = ?"),
                     {x.p.tc, x.p.idComprobante}, DB_Dll::AvisoFallo::Devolver))
                 .isEmpty();
    });
    if (x.electronico) {
        x.copias = int(platform::Currency::fromText(cfg("copias_efactura")).toDouble());
        if (x.copias == 0)
            x.copias = 1;
    }
}

// The caller's destination, or (-1) the default destination of the printer row; on the printer the
// printer row's printer is set.
void fijarDestino(Impresion &x)
{
    int &destino = x.p.destino;
    if (destino == -1) {
        const QString &d = x.destinoDefault;
        if (platform::sameText(d, "Pantalla") || platform::sameText(d, "Ninguno"))
            destino = x.po.windowDestination();
        else if (platform::sameText(d, "Impresora"))
            destino = x.po.printerDestination();
        else if (platform::sameText(d, "E-M@ail"))
            destino = x.po.mailDestination();
    }
    if (destino == -1)
        destino = 0;
    x.po.setDestination(destino);
    if (x.po.destination() == x.po.printerDestination())
        fijarImpresora(x.impresora);
}

// The default destinations the report engine does not print: true when the print ends here.
bool destinoEspecial(const Impresion &x)
{
    const QString &d = x.destinoDefault;
    if (platform::sameText(d, "Selectivo"))
        return true;
    // A fiscal controller is driven by the deferred printing program only.
    if (d.startsWith(QLatin1String("Controlador Fiscal:"), Qt::CaseInsensitive)
        && !platform::sameText(data::executableName(), "RP_POSTRAL"))
        return true;
    if (d.contains(QLatin1String("Comandera"), Qt::CaseInsensitive)) {
        const ParametrosImpresion &p = x.p;
        if (p.tc.left(2).compare(QLatin1String("PE"), Qt::CaseInsensitive) == 0)
            ImprimeEnComandera(QStringLiteral("PE"), p.idComprobante, d, platform::sameText(p.tc, "PECO"),
                               platform::isOneOf(p.tc, {"PEBA", "PEBR"}));
        else
            ImprimeEnComandera(p.tc, p.idComprobante, d, false, false);
        return true;
    }
    return false;
}

QString leyendaCopia(int n)
{
    return n == 1 ? QStringLiteral("ORIGINAL") : n == 2 ? QStringLiteral("DUPLICADO") : QStringLiteral("TRIPLICADO");
}

// The five formulas of an electronic document's print.
QStringList formulasElectronicas(const Impresion &x, const QString &leyenda)
{
    return QStringList{QStringLiteral("NombreEmpresa='") + f(x.empresa.nombre) + QLatin1Char('\''),
                       QStringLiteral("Localidad='Ingresos Brutos: ") + f(x.empresa.ingresos) + QLatin1Char('\''),
                       QStringLiteral("Direccion='Inicio de Actividades: ") + f(x.empresa.inicio) + QLatin1Char('\''),
                       QStringLiteral("Encabezado='") + f(x.direccion) + QLatin1Char('\''),
                       QStringLiteral("CodigoPostal='") + f(leyenda) + QStringLiteral("' ")};
}

// The copy's caption as the fourth formula of the print.
QStringList formulasLeyenda(const QString &leyenda)
{
    return QStringList{QString(), QString(), QString(), QStringLiteral("Encabezado = '") + leyenda + QLatin1Char('\'')};
}

// What every print starts with: a missing report file is told and not printed; "T3" and "LQ" print with the
// company's name and address formulas whatever their family. True when nothing else is to be done.
bool sinImpresionPorFamilia(const Impresion &x, const QString &archivo, bool *avisado = nullptr)
{
    const bool hay = existe(archivo);
    const bool t3 = platform::isOneOf(x.p.tc, {"T3", "LQ"});
    if (!hay && avisado) {
        // The document has no layout: said once for the whole print, naming the document.
        if (!*avisado)
            mensajeSinFormulario(x.p, archivo);
        *avisado = true;
    } else if (!hay) {
        mensajeFaltaFormulario(archivo);
    } else if (t3)
        Paso(kRutina, [&] { imprimir(archivo, x.p.orden, x.p.seleccion, x.formulasT3, {}); });
    return !hay || t3;
}

// One copy, by family.
void imprimirCopiaPorFamilia(const Impresion &x, const QString &archivo, const QString &leyenda)
{
    const ParametrosImpresion &p = x.p;
    if (platform::isOneOf(p.tc, kComprasConSubreportes))
        imprimir(archivo, p.orden, p.seleccion, {}, kSubreportesCompra);
    else if (platform::isOneOf(p.claveReporte, kClavesDeLaReferencia))
        imprimir(x.eleccion.referencia, p.orden, p.seleccion, {}, {});
    else if (platform::isOneOf(p.tc.trimmed(), {"OPG", "PG"}))
        imprimir(archivo, p.orden, p.seleccion, {},
                 platform::sameText(cfg("ImpresionPagosConSubReporte"), "SI") ? QStringList{QStringLiteral("OPGSR")}
                                                                              : QStringList());
    else if (!platform::sameText(p.tc, "OP") && x.electronico)
        imprimir(archivo, p.orden, p.seleccion, formulasElectronicas(x, leyenda), {});
    else if (!platform::sameText(p.tc, "OP"))
        imprimir(archivo, p.orden, p.seleccion, formulasLeyenda(leyenda), {});
    else
        imprimir(archivo, p.orden, p.seleccion, {}, {QStringLiteral("opSub")});
}

// The area prints of an order note: each configured area prints the copy again on its own printer, with
// only the articles of its headings and units.
void imprimirAreas(const Impresion &x, const QString &archivo, const QString &leyenda)
{
    const ParametrosImpresion &p = x.p;
    QList<QVariantMap> areas;
    Paso(kRutina, [&] {
        areas = FilasLeidas(DB_Dll::Main().LeerFilas(
            QStringLiteral("SELECT * FROM TA_CONFIGURACION WHERE CLAVE LIKE ? ESCAPE '\\' ORDER BY CLAVE"),
            {QStringLiteral("NPS\\_IMPRESION\\_%")}, DB_Dll::AvisoFallo::Devolver));
    });
    for (const QVariantMap &a : areas) {
        Paso(kRutina, [&] {
            const QString condicionArticulos =
                CondicionArea(p.tc, p.idComprobante, platform::nz(campo(a, QStringLiteral("ValorAux"))));
            if (condicionArticulos.isEmpty())
                return;
            fijarImpresora(platform::nz(campo(a, QStringLiteral("Valor"))));
            const QString seleccionArea = p.seleccion.trimmed().isEmpty()
                ? condicionArticulos
                : QLatin1Char('(') + p.seleccion + QStringLiteral(") AND ") + condicionArticulos;
            imprimir(archivo, p.orden, seleccionArea, formulasLeyenda(leyenda), {});
        });
    }
}

// Copy n prints the n-th report file (the fourth from then on) with its caption. A missing file is told and
// skipped; the window shows a file once, so a copy repeating the previous copy's file is not shown again.
void imprimirCopias(const Impresion &x)
{
    const ParametrosImpresion &p = x.p;
    QString ultimo;
    bool avisado = false;
    for (int n = 1; n <= x.copias; ++n) {
        if (x.po.destination() == x.po.printerDestination())
            fijarImpresora(x.impresora);
        const QString archivo = x.eleccion.archivos.value(qMin(n, 4) - 1);
        const QString anterior = std::exchange(ultimo, archivo);
        if (sinImpresionPorFamilia(x, archivo, &avisado))
            continue;
        if (x.po.destination() == x.po.windowDestination() && !anterior.isEmpty() && anterior == archivo)
            continue;
        const QString leyenda = leyendaCopia(n);
        Paso(kRutina, [&] { imprimirCopiaPorFamilia(x, archivo, leyenda); });
        if (platform::sameText(p.tc, "NP") && !x.electronico)
            imprimirAreas(x, archivo, leyenda);
    }
}

// One print of the report file the caller named.
void imprimirArchivoUnico(const Impresion &x)
{
    const ParametrosImpresion &p = x.p;
    const QString &archivo = p.modo;
    if (sinImpresionPorFamilia(x, archivo))
        return;
    Paso(kRutina, [&] {
        if (platform::isOneOf(p.tc, kComprasConSubreportesArchivoUnico))
            imprimir(archivo, p.orden, p.seleccion, {}, kSubreportesCompra);
        else if (platform::isOneOf(x.eleccion.referencia, kClavesDeLaReferenciaArchivoUnico))
            imprimir(x.eleccion.referencia, p.orden, p.seleccion, {}, {});
        else if (x.electronico)
            imprimir(archivo, p.orden, p.seleccion, formulasElectronicas(x, QString()), {});
        else
            imprimir(archivo, p.orden, p.seleccion, {}, {});
    });
}

void imprimirDocumento(Impresion &x)
{
    ParametrosImpresion &p = x.p;
    leerEmpresa(x);
    x.direccion = direccionConfigurada();
    armarFormulas(x);
    leerImpresora(x);
    leerElectronico(x);
    if (p.copiaUnica)
        x.copias = 1;
    Paso(kRutina, [&] { x.eleccion = SeleccionPorTipo(p, x.esStock, x.destinoDefault); });
    if (platform::isOneOf(p.tc, {"FC", "FP"}))
        Paso(kRutina, [&] { x.formulas << FormulaPieDePago(p.tc, p.idComprobante); });
    x.po.setFormulas(x.formulas + QStringList{QString()}, 0); // the list ends with an empty entry
    fijarDestino(x);
    if (x.copias == 0)
        x.copias = 1;
    if (destinoEspecial(x))
        return;
    if (p.modo.trimmed().isEmpty() || platform::sameText(p.modo.trimmed(), "Todos"))
        imprimirCopias(x);
    else
        imprimirArchivoUnico(x);
}

} // namespace

void ImprimirComprobante(ParametrosImpresion &p)
{
    // An id is read by position (branch, number, letter): one that starts
    // with a blank would name another branch, number and letter, and the
    // report file of no letter.
    if (!p.sinIdComprobante && !p.idComprobante.isEmpty() && p.idComprobante.at(0).isSpace()) {
        platform::MsgBox(QStringLiteral("El comprobante %1 «%2» no se puede imprimir: su identificador empieza con "
                                        "un espacio, y debe ser la sucursal (4 dígitos), el número (8) y la letra.")
                             .arg(p.tc.trimmed(), p.idComprobante),
                         vb::vbCritical, QStringLiteral("Aviso al Operador"));
        return;
    }
    if (p.preparacion == 0)
        p.preparacion = UltimaPreparacion();
    // No other preparation of the process deletes these rows before the last copy.
    const ImpresionEnCurso enCurso(p.preparacion);
    if (p.orden.isEmpty())
        p.orden << QString();
    Impresion x(p);
    try {
        leerSistema(x);
        if (p.esContable) {
            imprimirAsientos(p); // each entry closes its own print
            return;
        }
    } catch (const PasoAbandonado &) {
        // the step already told the operator why it stopped
        return;
    }
    try {
        imprimirDocumento(x);
    } catch (const PasoAbandonado &) {
        // The operator left from the error dialog; the closing call runs on every way out.
    }
    x.po.finish(30);
}

} // namespace impresion
