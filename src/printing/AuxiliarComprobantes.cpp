#include "AuxiliarComprobantes.h"

#include "Configuracion.h"
#include "DB_Dll.h"
#include "DocumentoReceptor.h"
#include "FilasAuxiliares.h"
#include "ImporteEnLetras.h"
#include "ModGlobal.h"
#include "ModErrores.h"
#include "MsgBox.h"
#include "ProgramFolder.h"
#include "QrAfip.h"
#include "SeriesLotes.h"
#include "TextUtil.h"
#include "TextoRtf.h"
#include "TiposAfip.h"
#include "Utilidades.h"
#include "UtilidadesDatos.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace impresion {
namespace {

using platform::Currency;
using platform::Decimal;
using platform::nz;

constexpr int kAnchoSeccion = 250; // AUX_MV_CPTE.Seccion
constexpr int kAnchoFormaDePago = 250;
const QString kInicioArcaPorDefecto = QStringLiteral("01/12/2024");

bool esSi(const QString &valor)
{
    return platform::sameText(valor.trimmed(), "SI");
}
// A field as the program shows it: numbers under the regional settings
// without grouping, texts as they are, Null as an empty text.
QString textoCampo(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        QLocale l;
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l.toString(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    }
    default: return v.toString();
    }
}

// A number as stored, with all its decimals (a text under the regional
// settings, to four).
double numeroDe(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && v.typeId() != QMetaType::QString ? d : importe(v).toDouble();
}

using impresion::moneda;
// A field's amount as the rows show it, rounded once from every decimal it
// has.
QString moneda(const QVariant &v)
{
    return moneda(decimal(v));
}

// Codes of a "|" list joined by one blank.
QString codigosUnidos(const QString &lista)
{
    QStringList entradas;
    const int n = Cuenta_Series_Y_Lotes(QString(lista).remove(QChar(0xFF)), entradas);
    return entradas.mid(0, n).join(QLatin1Char(' ')).simplified();
}

// A part of the document's id (its branch, its number) as the agency's
// integer: ASCII digits only. A letter, a point or a sign is no digit of
// it: read by what is left, the QR would name another document, or none.
std::optional<qint32> enteroDelId(const QString &parte)
{
    if (parte.isEmpty() || parte.size() > 9)
        return std::nullopt;
    for (const QChar c : parte)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return qint32(parte.toInt());
}

QString sinSeparadores(const QString &texto)
{
    return platform::removeChars(texto, QLatin1Char('-'), QLatin1Char(' '), QLatin1Char('/'));
}

// Values read once per call.
struct Configuracion {
    bool entregadoMostrador = false;
    bool noMostrarImportesEnOT = false;
    bool retail = false;
    bool ignoraImportesCeroEnOC = false;
    bool robaIvaProforma = false;
    bool maderera = false;
    QString cuit;            // the company's CUIT, its digits (the QR's issuer)
    QString cuitConfigurada; // as the configuration holds it
    QDate inicioArca;
    QString logo; // path of the company logo, empty when there is none
    QString logoFC, logoProforma, logoOtros, logoIzquierda;
};

Configuracion leerConfiguracion()
{
    Configuracion c;
    c.entregadoMostrador = esSi(Cfg(QStringLiteral("entregado_mostrador")));
    c.noMostrarImportesEnOT = esSi(Cfg(QStringLiteral("NoMostrarImportesEnOT")));
    c.retail = esSi(Cfg(QStringLiteral("RETAIL")));
    c.ignoraImportesCeroEnOC = esSi(Cfg(QStringLiteral("IgnoraImportesCeroEnOC")));
    c.robaIvaProforma = esSi(Cfg(QStringLiteral("RobaIvaProforma")));
    c.maderera = ModGlobal::MADERERA;
    c.cuitConfigurada = Cfg(QStringLiteral("CUIT")).trimmed();
    c.cuit = sinSeparadores(c.cuitConfigurada);
    c.logoFC = Cfg(QStringLiteral("PrintLogo_FC_NC_ND"));
    c.logoProforma = Cfg(QStringLiteral("PrintLogo_Proforma"));
    c.logoOtros = Cfg(QStringLiteral("PrintLogo_Otros"));
    c.logoIzquierda = Cfg(QStringLiteral("FORMULARIOS_LOGO_IZQUIERDA"));

    QString inicio = Cfg(QStringLiteral("cfgFechaInicioeFacARCA")).trimmed();
    if (inicio.isEmpty()) {
        inicio = kInicioArcaPorDefecto;
        GrabaDfg(QStringLiteral("cfgFechaInicioeFacARCA"), inicio);
    }
    c.inicioArca = QDate::fromString(inicio, QStringLiteral("dd/MM/yyyy"));
    if (!c.inicioArca.isValid())
        c.inicioArca = QDate::fromString(kInicioArcaPorDefecto, QStringLiteral("dd/MM/yyyy"));

    const QString carpeta = Cfg(QStringLiteral("RutaImagenes")).trimmed();
    const QString base = carpeta.isEmpty() ? platform::programFolder() : ModGlobal::RutaCompleta(carpeta);
    const QString logo =
        platform::findNoCase(base.isEmpty() ? platform::programFolder() : base, QStringLiteral("logo.jpg"));
    if (ModGlobal::ExisteArchivo(logo))
        c.logo = logo;
    return c;
}

QString posicionLogo(const Configuracion &c, const QString &tc)
{
    const QString t = tc.trimmed();
    const QString &clave = platform::isOneOf(t, {"FC", "NC", "ND", "FCE"}) ? c.logoFC
        : platform::isOneOf(t, {"FP", "NCFP"})                             ? c.logoProforma
                                                                           : c.logoOtros;
    if (!esSi(clave))
        return QStringLiteral("NO");
    return esSi(c.logoIzquierda) ? QStringLiteral("IZ") : QStringLiteral("CE");
}

QByteArray leerArchivo(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One preparation call.
class Preparacion {
public:
    Preparacion(DB_Dll &db, const Configuracion &cfg, qint16 filasSeccion, const QString &idTarea)
        : m_sql(db), m_cfg(cfg), m_filasSeccion(filasSeccion), m_idTarea(idTarea.trimmed()),
          m_estacion(ClaveEstacionImpresion())
    {}

    // This call's key: a new one, or with the earlier rows kept the
    // process's last preparation (they print as one).
    qint64 clave(bool continuar)
    {
        m_clave = continuar && UltimaPreparacion() != 0 ? UltimaPreparacion() : NuevaPreparacion();
        return m_clave;
    }

    // The call's first statement writes, so that on an embedded database a
    // second station's call waits for this one instead of failing when its
    // read lock cannot be upgraded.
    void reservarEscritura()
    {
        m_sql.ejecutar(QStringLiteral("UPDATE AUX_MV_CPTE SET Tipo = Tipo WHERE ID = ?"), {-1});
    }

    void borrarFilasEstacion() { BorrarPreparacionesVencidas(m_sql, m_estacion); }

    QList<QVariantMap> seleccion(const QString &condicion, const QVariantList &valores)
    {
        return m_sql.filas(QStringLiteral("SELECT * FROM V_MV_CPTE ") + condicion + QStringLiteral(" ORDER BY ID"),
                           valores);
    }

    // The document's rows; `avisos` gets what keeps it from being printed,
    // `advertencias` what the operator must know of the page printed.
    void documento(const QVariantMap &fila, const QString &tc, QStringList &avisos, QStringList &advertencias)
    {
        m_doc = fila;
        m_tc = tc;
        leeDatosComprobante(avisos);
        const bool todo = m_idTarea.isEmpty();
        // A credit or debit note whose lines are stored negative shows them
        // (and its figures) as issued.
        m_lineasNegativas = todo && m_nota && desglose().total() < Currency();
        if (todo)
            generaFilaEncabezado();
        generaFilaQR(avisos, advertencias);
        generaFilasTareas();
        if (todo)
            generaFilasInsumos();
        if (platform::sameText(m_tc.trimmed(), "RM") && m_cfg.retail)
            generaFilasInsumosPendientes();
        if (todo) {
            generaFilasOtrosConceptos();
            generaFilasDesglose(advertencias);
            generaFilaPie();
        }
        // A total too large for its words is reported once, as such.
        if (m_importeGrande && !m_letras.isNull())
            avisos << QStringLiteral("El comprobante %1 tiene un importe demasiado grande para imprimirlo.")
                          .arg(m_mostrar);
        // The amount in words, the header text and the payment terms into
        // every row of the document, in one statement.
        QList<QPair<QString, QVariant>> columnas{{QStringLiteral("IMPORTEENLETRAS"), QLatin1Char(' ') + m_letras}};
        if (todo)
            columnas.append(
                {QStringLiteral("Encabezado"), observacion(QStringLiteral("EN")).value_or(QStringLiteral("."))});
        if (const QString forma = formaDePago(); !forma.isEmpty())
            columnas.append({QStringLiteral("FormaDePago"), forma});
        actualizar(columnas);
    }

private:
    // ---- per-document values ----
    void leeDatosComprobante(QStringList &avisos)
    {
        const QString id = nz(campo(m_doc, QStringLiteral("IdComprobante"))).trimmed();
        m_sucursal = id.left(4);
        m_numero = id.mid(4, 8);
        m_letra = id.mid(12, 1);
        m_id = m_sucursal + m_numero + m_letra;
        m_complemento = platform::textToLong(nz(campo(m_doc, QStringLiteral("IdComplemento"))));
        m_mostrar =
            m_tc.trimmed() + QLatin1Char(' ') + m_sucursal + QLatin1Char('-') + m_numero + QLatin1Char('-') + m_letra;

        m_cae.clear();
        m_importeGrande = !importeImprimible(cifra(decimal(campo(m_doc, QStringLiteral("Importe")))));
        if (platform::isOneOf(m_tc.trimmed(), {"FC", "NC", "ND"})) {
            const QList<QVariantMap> e = m_sql.filas(
                QStringLiteral(
                    "SELECT CAE FROM V_MV_CPTE_ELECTRONICOS WHERE TC = ? AND LTRIM(RTRIM(IDCOMPROBANTE)) = ?"),
                {m_tc.trimmed(), m_id});
            if (!e.isEmpty())
                m_cae = nz(campo(e.first(), QStringLiteral("CAE"))).trimmed();
        }
        m_facturaCredito = EsFacturaDeCredito(platform::textToLong(nz(campo(m_doc, QStringLiteral("CodCpteAfip")))));
        m_moneda = nz(campo(m_doc, QStringLiteral("Moneda"))).trimmed();
        if (m_moneda.isEmpty() || m_moneda == QLatin1String("0"))
            m_moneda = QStringLiteral("1");

        // Amount in words.
        QString palabraMoneda = QStringLiteral("Pesos");
        if (platform::textToAmount(m_moneda) > Currency::fromUnits(Currency::kScale)) {
            const QList<QVariantMap> m =
                m_sql.filas(QStringLiteral("SELECT Descripcion FROM ta_monedas WHERE LTRIM(RTRIM(Codigo)) = ?"),
                            {platform::codeWidth(m_moneda, 4).trimmed()});
            palabraMoneda = m.isEmpty() ? QString() : nz(campo(m.first(), QStringLiteral("Descripcion"))).trimmed();
        }
        OpcionesLetras o;
        o.moneda = palabraMoneda.isNull() ? QStringLiteral("") : palabraMoneda;
        o.centavosSiempre = true; // the figure is a number: whole amounts read "con 00/100"
        // A credit or debit note reads as issued: its amount without the sign it is stored with.
        m_nota = platform::isOneOf(m_tc.trimmed().left(2), {"NC", "ND"});
        Currency total = cifra(decimal(campo(m_doc, QStringLiteral("Importe"))));
        if (m_nota && total < Currency())
            total = -total;
        const std::optional<QString> letras = ImporteEnLetras(total, o);
        m_letras = letras ? *letras : QString(); // null when refused
        if (!letras)
            avisos << QStringLiteral("El importe del comprobante %1 es demasiado grande para escribirlo en letras.")
                          .arg(m_mostrar);
    }

    // ---- rows ----
    ListaCampos nuevaFila(const QString &tipo)
    {
        ListaCampos l;
        l.agregar(QStringLiteral("Usuario"), m_estacion);
        l.agregar(QStringLiteral("Preparacion"), m_clave);
        l.agregar(QStringLiteral("TC"), m_tc);
        l.agregar(QStringLiteral("IdComprobante"), m_id);
        l.agregar(QStringLiteral("IdComplemento"), m_complemento);
        l.agregar(QStringLiteral("Tipo"), tipo);
        return l;
    }

    void insertar(ListaCampos &fila) { m_sql.insertar(QStringLiteral("AUX_MV_CPTE"), fila); }

    QString condicionDocumento() const
    {
        return QStringLiteral(" WHERE TC = ? AND IDCOMPROBANTE = ? AND IDCOMPLEMENTO = ?");
    }
    QVariantList valoresDocumento() const { return {m_tc, m_id, m_complemento}; }

    void generaFilasSeccion(const QString &titulo)
    {
        const int mitad = m_filasSeccion / 2;
        int contador = 0;
        do {
            ListaCampos fila = nuevaFila(contador == mitad ? QStringLiteral("M") : QStringLiteral("3"));
            if (contador == mitad)
                fila.agregar(QStringLiteral("Seccion"), titulo);
            insertar(fila);
            ++contador;
        } while (contador < m_filasSeccion);
    }

    // The first observation of a kind, or nothing.
    std::optional<QString> observacion(const QString &tipo)
    {
        const QList<QVariantMap> o = m_sql.filas(QStringLiteral("SELECT * FROM V_MV_CPTE_Observ") + condicionDocumento()
                                                     + QStringLiteral(" AND Tipo_Obs = ? ORDER BY ID"),
                                                 valoresDocumento() << tipo);
        if (o.isEmpty())
            return std::nullopt;
        return nz(campo(o.first(), QStringLiteral("Observacion")));
    }

    void generaFilaEncabezado()
    {
        ListaCampos fila = nuevaFila(QString(""));
        fila.agregar(QStringLiteral("Encabezado"), observacion(QStringLiteral("EN")).value_or(QStringLiteral(".")));
        insertar(fila);
    }

    void generaFilaPie()
    {
        const std::optional<QString> pie = observacion(QStringLiteral("PP"));
        if (!pie)
            return;
        ListaCampos fila = nuevaFila(QString(""));
        fila.agregar(QStringLiteral("PieDePagina"), *pie);
        insertar(fila);
    }

    void actualizar(const QList<QPair<QString, QVariant>> &columnas)
    {
        QStringList asignaciones;
        QVariantList valores;
        for (const auto &[columna, valor] : columnas) {
            asignaciones << columna + QStringLiteral(" = ?");
            valores << valor;
        }
        m_sql.ejecutar(QStringLiteral("UPDATE AUX_MV_CPTE SET ") + asignaciones.join(QStringLiteral(", "))
                           + QStringLiteral(" WHERE ") + CondicionPreparacion()
                           + QStringLiteral(" AND TC = ? AND IDCOMPROBANTE = ? AND IDCOMPLEMENTO = ?"),
                       valores + QVariantList{m_estacion, m_clave} + valoresDocumento());
    }

    // The payment terms of the document's business unit (read once per unit
    // and call).
    QString formaDePago()
    {
        const QString unidad = nz(campo(m_doc, QStringLiteral("UNegocio"))).trimmed();
        if (unidad.isEmpty())
            return QString();
        if (!m_formasDePago.contains(unidad))
            m_formasDePago.insert(unidad,
                                  CfgAux(QStringLiteral("FormaDePago_UN_") + unidad).trimmed().left(kAnchoFormaDePago));
        return m_formasDePago.value(unidad);
    }

    // ---- QR and pictures ----
    void generaFilaQR(QStringList &avisos, QStringList &advertencias)
    {
        const QDate fecha = FechaDeValor(campo(m_doc, QStringLiteral("fecha"))).date();
        DatosQrAfip d;
        d.fecha = fecha.toString(QStringLiteral("yyyy-MM-dd"));
        d.cuit = m_cfg.cuit;
        const std::optional<qint32> ptoVta = enteroDelId(m_sucursal), nroCmp = enteroDelId(m_numero);
        d.ptoVta = ptoVta.value_or(0);
        // The document's own agency code when it carries one.
        const qint64 codigoAfip = platform::textToLong(nz(campo(m_doc, QStringLiteral("CodCpteAfip"))));
        d.tipoCmp = codigoAfip > 0 && codigoAfip < 1000 ? qint32(codigoAfip)
                                                        : TipoComprobanteAFIP(m_tc, m_letra, m_facturaCredito);
        d.nroCmp = nroCmp.value_or(0);
        // The amount as issued: a credit note stored negative is issued for
        // its absolute amount.
        Currency total = cifra(decimal(campo(m_doc, QStringLiteral("Importe"))));
        if (total < Currency())
            total = -total;
        d.importe = ModGlobal::FormatoNroAS400(total.toText(2), 13, 2);
        // The agency's code of the document's currency, from the currency
        // master; the rate the document was issued at (the day's last
        // quotation only when the document has none).
        const QString codigoMoneda = codigoMonedaAfip();
        if (!codigoMoneda.isEmpty())
            d.moneda = codigoMoneda;
        else if (m_moneda == QLatin1String("1"))
            d.moneda = QStringLiteral("PES");
        else if (!m_cae.isEmpty())
            avisos << QStringLiteral("La moneda %1 del comprobante %2 no tiene su código de la AFIP (TA_MONEDAS).")
                          .arg(m_moneda, m_mostrar);
        if (m_moneda != QLatin1String("1")) {
            // As stored, to the six decimals of the agency's field, rounded
            // as the page rounds the same figure.
            std::optional<Decimal> cotizacion;
            if (const Decimal propia = decimal(campo(m_doc, QStringLiteral("COTIZACION"))); propia.sign() > 0)
                cotizacion = propia;
            else
                cotizacion = cotizacionDelDia(fecha);
            if (cotizacion) {
                d.ctz = ModGlobal::FormatoNroAS400(cotizacion->toText(6, 6), 13, 6);
            } else
                avisos << QStringLiteral("No hay cotización del %1 para la moneda %2 del comprobante %3.")
                              .arg(fecha.toString(QStringLiteral("dd/MM/yyyy")), m_moneda, m_mostrar);
        }
        const platform::ReceptorDocumento receptor = receptorDelDocumento();
        d.tipoDocRec = qint16(receptor.codigo);
        d.nroDocRec = receptor.numero;
        d.tipoCodAut = QStringLiteral("E"); // the code is a CAE
        d.codAut = m_cae;

        // Only an authorised document carries the agency's QR and picture.
        QByteArray qr, imagenAfip;
        if (!m_cae.isEmpty()) {
            comprobarCuitEmpresa(advertencias);
            comprobarCuitUnidad(advertencias);
        }
        if (!m_cae.isEmpty() && !receptor.legible())
            advertir(QStringLiteral("El comprobante %1 %2; se imprime como está guardado y su código QR nombra al "
                                    "receptor no identificado (tipo 99, número 0).")
                         .arg(m_mostrar, receptor.problema),
                     advertencias);
        if (!m_cae.isEmpty() && (!ptoVta || !nroCmp)) {
            avisos << QStringLiteral("El comprobante %1 está autorizado (CAE %2) y su %3 no es un número: no se puede "
                                     "generar su código QR.")
                          .arg(m_mostrar, m_cae.left(20),
                               !ptoVta ? QStringLiteral("punto de venta, %1,").arg(m_sucursal)
                                       : QStringLiteral("número, %1,").arg(m_numero));
        } else if (!m_cae.isEmpty()) {
            qr = ImagenQrPng(TextoQrAfip(d));
            if (qr.isEmpty()) {
                avisos << QStringLiteral(
                              "El comprobante %1 está autorizado (CAE %2) y no se pudo generar su código QR.")
                              .arg(m_mostrar, m_cae.left(20));
            } else {
                const bool arca = fecha.isValid() && m_cfg.inicioArca <= fecha;
                imagenAfip =
                    leerArchivo(platform::programFile(arca ? QStringLiteral("ARCA.PNG") : QStringLiteral("AFIP.PNG")));
            }
        }

        m_sql.ejecutar(QStringLiteral("DELETE FROM AUX_MV_CPTEQR WHERE ") + CondicionPreparacion()
                           + QStringLiteral(" AND TC = ? AND IDCOMPROBANTE = ?"),
                       {m_estacion, m_clave, m_tc, m_id});
        const QString posicion = m_cfg.logo.isEmpty() ? QStringLiteral("NO") : posicionLogo(m_cfg, m_tc);
        ListaCampos fila;
        fila.agregar(QStringLiteral("Usuario"), m_estacion);
        fila.agregar(QStringLiteral("Preparacion"), m_clave);
        fila.agregar(QStringLiteral("TC"), m_tc);
        fila.agregar(QStringLiteral("IdComprobante"), m_id);
        fila.agregar(QStringLiteral("muestra_logo"), posicion);
        fila.agregar(QStringLiteral("QR_AFIP"), qr.isEmpty() ? QByteArray("") : qr);
        fila.agregar(QStringLiteral("IMG_AFIP"), imagenAfip.isEmpty() ? QByteArray("") : imagenAfip);
        if (posicion != QLatin1String("NO"))
            fila.agregar(QStringLiteral("LOGO_EMPRESA"), leerArchivo(m_cfg.logo));
        m_sql.insertar(QStringLiteral("AUX_MV_CPTEQR"), fila);
    }

    // The company's CUIT, the issuer every QR carries, is checked like a
    // receiver's: the operator is told once per call when it does not read
    // as a CUIT (the QR carries it as configured: it has no other).
    void comprobarCuitEmpresa(QStringList &advertencias)
    {
        if (m_cuitComprobada)
            return;
        m_cuitComprobada = true;
        if (!platform::esCuitValida(m_cfg.cuit))
            advertir(QStringLiteral("La CUIT de la empresa en la configuración, %1, no es un número de CUIT (11 "
                                    "dígitos con su dígito verificador); el código QR de los comprobantes la lleva "
                                    "como está.")
                         .arg(m_cfg.cuitConfigurada),
                     advertencias);
    }

    // A business unit with a CUIT of its own is the issuer its documents
    // print on their pages (their company data): that CUIT is checked like the
    // company's, once per unit and call, and the operator is told when the QR,
    // which carries the configured CUIT, names another issuer.
    void comprobarCuitUnidad(QStringList &advertencias)
    {
        const QString unidad = nz(campo(m_doc, QStringLiteral("UNegocio"))).trimmed();
        if (unidad.isEmpty() || m_unidadesComprobadas.contains(unidad))
            return;
        m_unidadesComprobadas.insert(unidad);
        const QList<QVariantMap> u = m_sql.filas(QStringLiteral("SELECT Cuit FROM v_ta_unidadNegocio WHERE codigo = ?"),
                                                 {platform::codeWidth(unidad, 4)});
        const QString cuit = u.isEmpty() ? QString() : nz(campo(u.first(), QStringLiteral("Cuit"))).trimmed();
        if (cuit.isEmpty() || cuit == m_cfg.cuitConfigurada)
            return;
        const QString digitos = sinSeparadores(cuit);
        if (!platform::esCuitValida(digitos))
            advertir(QStringLiteral("La CUIT de la unidad de negocio %1, %2, que imprimen sus comprobantes, no es un "
                                    "número de CUIT (11 dígitos con su dígito verificador).")
                         .arg(unidad, cuit),
                     advertencias);
        else if (digitos != m_cfg.cuit && platform::esCuitValida(m_cfg.cuit)) // an invalid one was told already
            advertir(QStringLiteral("Los comprobantes de la unidad de negocio %1 imprimen su CUIT, %2, y su código QR "
                                    "lleva la CUIT de la empresa en la configuración, %3.")
                         .arg(unidad, cuit, m_cfg.cuitConfigurada),
                     advertencias);
    }

    // The receiver the document stored, read by its kind and the document's
    // letter (the page prints the same, through the layouts' ReceptorTexto):
    // its account's CUIT only when it stores neither kind nor number.
    platform::ReceptorDocumento receptorDelDocumento()
    {
        return platform::leerReceptor(nz(campo(m_doc, QStringLiteral("documentotipo"))),
                                      nz(campo(m_doc, QStringLiteral("DOCUMENTONUMERO"))), cuitDeLaCuenta(), m_letra);
    }

    // What the operator must know of a page that prints: a line in the
    // error log and the same text in the preparation's warnings (shown in
    // one box before the document prints).
    static void advertir(const QString &texto, QStringList &advertencias)
    {
        AgregarLineaLog(QStringLiteral("GeneraAuxiliarComprobantes"), texto, 0);
        advertencias << texto;
    }

    // The CUIT of the document's account (empty when it has none).
    QString cuitDeLaCuenta()
    {
        const QList<QVariantMap> c = m_sql.filas(QStringLiteral("SELECT Cuit FROM MA_CUENTAS WHERE Codigo = ?"),
                                                 {campo(m_doc, QStringLiteral("CUENTA"))});
        return c.isEmpty() ? QString() : nz(campo(c.first(), QStringLiteral("Cuit"))).trimmed();
    }

    // The agency's code of the document's currency (empty when the master has none).
    QString codigoMonedaAfip()
    {
        const QList<QVariantMap> m =
            m_sql.filas(QStringLiteral("SELECT CodigoAfip FROM ta_monedas WHERE LTRIM(RTRIM(Codigo)) = ?"),
                        {platform::codeWidth(m_moneda, 4).trimmed()});
        return m.isEmpty() ? QString() : nz(campo(m.first(), QStringLiteral("CodigoAfip"))).trimmed();
    }

    // The last quotation of the document's day for its currency.
    std::optional<Decimal> cotizacionDelDia(const QDate &fecha)
    {
        static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,2}$"));
        if (!fecha.isValid() || !digitos.match(m_moneda).hasMatch())
            return std::nullopt;
        const QString columna = QStringLiteral("MONEDA") + QString::number(m_moneda.toInt());
        const QList<QVariantMap> c = m_sql.filas(
            QStringLiteral("SELECT * FROM TA_COTIZACION WHERE FECHA_HORA >= ? AND FECHA_HORA < ? ORDER BY ID DESC"),
            {fecha, fecha.addDays(1)});
        if (c.isEmpty())
            return std::nullopt;
        const Decimal v = decimal(campo(c.first(), columna));
        if (v.sign() <= 0)
            return std::nullopt;
        return v;
    }

    // ---- tasks ----
    QString tituloTareas() const
    {
        return platform::isOneOf(m_tc.trimmed(), {"PR", "OT"}) ? QStringLiteral("Detalles de Tareas a Realizar")
                                                               : QStringLiteral("Detalles de Tareas Realizadas");
    }

    QString horas(const QVariant &minutos) const
    {
        if (platform::sameText(m_tc, "OT") && m_cfg.noMostrarImportesEnOT)
            return QString(6, QLatin1Char(' '));
        qint32 h = 0, r = 0;
        return FormatoHorasMinutos(minutos, h, r, false);
    }

    void generaFilasTareas()
    {
        QString sql = QStringLiteral("SELECT * FROM V_MV_CPTETAREAS") + condicionDocumento();
        QVariantList valores = valoresDocumento();
        if (!m_idTarea.isEmpty()) {
            sql += QStringLiteral(" AND IDTAREA = ?");
            valores << m_idTarea;
        }
        const QList<QVariantMap> tareas = m_sql.filas(sql + QStringLiteral(" ORDER BY ID"), valores);
        if (tareas.isEmpty()) {
            generaFilasDiario();
            return;
        }
        generaFilasSeccion(tituloTareas());
        for (const QVariantMap &t : tareas) {
            const QString idTarea = nz(campo(t, QStringLiteral("IDTAREA"))).trimmed();
            ListaCampos fila = nuevaFila(QStringLiteral("TA"));
            fila.agregar(QStringLiteral("Columna1"), idTarea);
            fila.agregar(QStringLiteral("Columna2"), nz(campo(t, QStringLiteral("Descripcion"))).trimmed());
            fila.agregar(QStringLiteral("Columna3"), QStringLiteral(" "));
            fila.agregar(QStringLiteral("Columna4"), horas(campo(t, QStringLiteral("Horas"))));
            fila.agregar(QStringLiteral("Columna5"), moneda(campo(t, QStringLiteral("ValorHora"))));
            fila.agregar(QStringLiteral("Columna6"), moneda(campo(t, QStringLiteral("Total"))));
            fila.agregar(QStringLiteral("Columna7"), moneda(campo(t, QStringLiteral("valorHora_S_Iva"))));
            insertar(fila);
            const QVariant adicional = campo(t, QStringLiteral("descripcionadicional"));
            if (!EsTextoRtf(nz(adicional).trimmed()))
                continue;
            ListaCampos rtf = nuevaFila(QStringLiteral("TA"));
            rtf.agregar(QStringLiteral("COLUMNA1"), idTarea);
            rtf.agregar(QStringLiteral("COLUMNA2"), ConvierteAcentosRTF(adicional.toString()));
            rtf.agregar(QStringLiteral("COLUMNA3"), QString(""));
            for (const char *c : {"COLUMNA4", "COLUMNA5", "COLUMNA6", "COLUMNA7"})
                rtf.agregar(QLatin1String(c), QStringLiteral("0"));
            insertar(rtf);
        }
    }

    void generaFilasDiario()
    {
        if (m_idTarea.isEmpty())
            return;
        const QList<QVariantMap> entradas =
            m_sql.filas(QStringLiteral("SELECT * FROM V_MV_DIARIOS") + condicionDocumento()
                            + QStringLiteral(" AND IDTAREA = ? ORDER BY ID"),
                        valoresDocumento() << m_idTarea);
        generaFilasSeccion(tituloTareas());
        for (const QVariantMap &e : entradas) {
            const QString descripcion = nz(campo(e, QStringLiteral("Descripcion"))).trimmed();
            const QString observaciones = nz(campo(e, QStringLiteral("Observaciones")));
            ListaCampos fila = nuevaFila(QStringLiteral("TA"));
            fila.agregar(QStringLiteral("Columna1"), nz(campo(e, QStringLiteral("IDTAREA"))).trimmed());
            fila.agregar(QStringLiteral("Columna2"),
                         platform::cleanText(observaciones.trimmed()).isEmpty()
                             ? descripcion
                             : DiarioRtf(descripcion, observaciones));
            fila.agregar(QStringLiteral("Columna3"), QStringLiteral(" "));
            fila.agregar(QStringLiteral("Columna4"), horas(campo(e, QStringLiteral("Minutos"))));
            for (const char *c : {"Columna5", "Columna6", "Columna7"})
                fila.agregar(QLatin1String(c), QStringLiteral("0"));
            insertar(fila);
        }
    }

    // ---- items, lots and dispatches ----
    // Whether the line's stored prices are without VAT and shown with it.
    bool sumaIva(const QVariantMap &l) const
    {
        const QString tcLinea = nz(campo(l, QStringLiteral("TC")));
        const QString idLinea = nz(campo(l, QStringLiteral("IdComprobante"))).trimmed();
        const bool conIva = !preciosConIva(l) && importe(campo(l, QStringLiteral("AlicIVA"))) > Currency();
        if (m_cfg.robaIvaProforma && platform::isOneOf(tcLinea, {"FP", "NCFP"})
            && nz(campo(m_doc, QStringLiteral("CondicionIva"))).trimmed() == QLatin1String("1") && conIva)
            return true;
        // Every letter but A (and M) shows its prices with VAT.
        return !platform::isOneOf(idLinea.right(1), {"A", "M"}) && conIva;
    }

    // The rate (in tenths of a percent) whose VAT a line of a page that
    // discriminates it (letters A and M) leaves out of its price and amount:
    // a line stored with its VAT shows them without it, as its breakdown
    // counts it; 0 for any other line.
    int ivaQueSeQuita(const QVariantMap &l) const
    {
        const QString idLinea = nz(campo(l, QStringLiteral("IdComprobante"))).trimmed();
        const QVariant alicuota = campo(l, QStringLiteral("AlicIVA"));
        if (!platform::isOneOf(idLinea.right(1), {"A", "M"}) || !preciosConIva(l) || nz(alicuota).trimmed().isEmpty())
            return 0;
        return alicuotaCercana(importe(alicuota).toDouble());
    }

    // An amount with its VAT at `decimas` without it, as the breakdown works
    // a rate's net: the amount to the cent less the VAT it holds.
    static Decimal sinIvaContenido(const Decimal &conIva, int decimas)
    {
        const Currency c = cifra(conIva);
        return Decimal::fromCurrency(c - porcion(c, decimas, 1000 + decimas));
    }

    // A unit price with its VAT at `decimas` without it: the price over one
    // plus the rate, worked exactly and rounded once, to the cent (12,105 at
    // 21 % is 10,0041...: 10,00).
    static Decimal precioSinIva(const Decimal &conIva, int decimas)
    {
        return Decimal::fromCurrency((conIva * Decimal::fromInt(1000)).roundedHalfAway(2, 1000 + decimas));
    }

    // Whether the line's prices are stored with their VAT (the price without
    // VAT differs from the price): its amount is a VAT-inclusive total.
    static bool preciosConIva(const QVariantMap &l)
    {
        const Decimal imp = decimal(campo(l, QStringLiteral("Importe")));
        return imp.sign() != 0 && !(imp == decimal(campo(l, QStringLiteral("Importe_S_IVA"))));
    }

    // The amount with its VAT, exactly (`alicuota` a percentage): it is
    // rounded once, where it is printed.
    static Decimal masIva(const Decimal &c, const Decimal &alicuota)
    {
        return c * (Decimal::fromInt(100) + alicuota) * Decimal::fromDouble(0.01);
    }

    // The line's lot text (for Columna8 and the dispatch) and its summary part.
    struct Lote {
        QString texto;   // as printed in Columna8 (extended with the dispatch's data)
        QString desnudo; // the lot itself, the key of the dispatch
    };

    std::optional<QVariantMap> despacho(const QString &lote)
    {
        if (lote.trimmed().isEmpty())
            return std::nullopt;
        const QList<QVariantMap> d = m_sql.filas(
            QStringLiteral("SELECT * FROM stk_despachos WHERE LTRIM(RTRIM(NroLote)) = ?"), {lote.trimmed()});
        if (d.isEmpty())
            return std::nullopt;
        return d.first();
    }

    Lote textoLoteItem(const QVariantMap &l)
    {
        QString codigos = nz(campo(l, QStringLiteral("Nro_Lote")));
        const QString contados = Cuenta_Series_Lotes(codigos, nz(campo(l, QStringLiteral("Nro_Serie"))));
        Lote lote{contados, contados};
        QString parte = contados;
        if (platform::sameText(m_tc.trimmed(), "NC"))
            parte = codigosUnidos(nz(campo(l, QStringLiteral("Nro_Lote"))));
        if (parte.trimmed().size() > 50)
            parte = parte.trimmed().left(50);
        if (!lote.texto.trimmed().isEmpty()) {
            lote.desnudo = lote.texto.trimmed();
            if (const std::optional<QVariantMap> d = despacho(lote.desnudo)) {
                QString t = lote.desnudo;
                const QString controlado = nz(campo(*d, QStringLiteral("ControladoPor"))).trimmed();
                const QString origen = nz(campo(*d, QStringLiteral("Descripcion"))).trimmed();
                if (!controlado.isEmpty())
                    t += QStringLiteral(" /") + controlado;
                if (!origen.isEmpty())
                    t += QStringLiteral("/Orig.") + platform::singleLine(origen).trimmed();
                lote.texto = platform::cleanText(t);
            }
        } else {
            lote.texto = lote.desnudo = nz(campo(l, QStringLiteral("Nro_Lote")));
        }
        m_resumenLotes += QLatin1Char(' ') + parte.trimmed();
        return lote;
    }

    void generaFilaDespacho(const Lote &lote)
    {
        QString desnudo = lote.desnudo.trimmed();
        if (desnudo == QLatin1String("|"))
            return;
        const std::optional<QVariantMap> d = despacho(desnudo);
        if (!d)
            return;
        const QString controlado = platform::singleLine(nz(campo(*d, QStringLiteral("ControladoPor")))).trimmed();
        const QString origen = nz(campo(*d, QStringLiteral("Descripcion"))).trimmed();
        if (controlado.isEmpty() && origen.isEmpty())
            return; // nothing to show beyond the lot itself
        QString texto = desnudo;
        if (!controlado.isEmpty())
            texto += QStringLiteral(" - ") + controlado;
        if (!origen.isEmpty())
            texto += QStringLiteral(" Orig.") + origen;
        texto = platform::cleanText(texto).left(kAnchoSeccion);
        const QList<QVariantMap> existe = m_sql.filas(
            QStringLiteral("SELECT ID FROM AUX_MV_CPTE WHERE ") + CondicionPreparacion()
                + QStringLiteral(
                    " AND TC = ? AND IDCOMPROBANTE = ? AND IDCOMPLEMENTO = ? AND TIPO = 'XX' AND SECCION = ?"),
            QVariantList{m_estacion, m_clave} + valoresDocumento() << texto);
        if (!existe.isEmpty())
            return;
        ListaCampos fila = nuevaFila(QStringLiteral("XX"));
        fila.agregar(QStringLiteral("SECCION"), texto);
        insertar(fila);
    }

    void generaFilasInsumos()
    {
        m_resumenLotes.clear();
        const QList<QVariantMap> lineas = m_sql.filas(QStringLiteral("SELECT * FROM V_MV_CPTEINSUMOS")
                                                          + condicionDocumento() + QStringLiteral(" ORDER BY ID"),
                                                      valoresDocumento());
        if (lineas.isEmpty())
            return;
        generaFilasSeccion(platform::isOneOf(m_tc.trimmed(), {"PR", "OT"})
                               ? QStringLiteral("Insumos - Materiales a Utilizar - Productos")
                               : QStringLiteral("Insumos - Materiales Utilizados - Productos"));
        for (const QVariantMap &l : lineas) {
            const QString descripcion = nz(campo(l, QStringLiteral("Descripcion"))).trimmed();
            const QVariant entregado = campo(l, QStringLiteral("EntregadoMOstrador"));
            QString columna2 = descripcion;
            if (m_cfg.entregadoMostrador && importe(entregado) > Currency())
                columna2 += QStringLiteral(" *** ENTREGADO : ") + DB_Dll::SQLValue(nz(entregado), QStringLiteral("@"))
                    + QStringLiteral(" ***");
            Decimal imp = decimal(campo(l, QStringLiteral("Importe")));
            Decimal total = decimal(campo(l, QStringLiteral("Total")));
            Decimal sinIva = decimal(campo(l, QStringLiteral("Importe_S_IVA")));
            // A note stored negative shows its lines as issued.
            if (m_lineasNegativas) {
                imp = -imp;
                total = -total;
                sinIva = -sinIva;
            }
            // A note's line it prints positive shows its price positive too
            // (a line stored with quantity -1 and a positive price).
            if (m_nota && total.sign() >= 0) {
                imp = imp.sign() < 0 ? -imp : imp;
                sinIva = sinIva.sign() < 0 ? -sinIva : sinIva;
            }
            if (sumaIva(l)) {
                const Decimal alicuota = decimal(campo(l, QStringLiteral("AlicIVA")));
                imp = masIva(imp, alicuota);
                total = masIva(total, alicuota);
            } else if (const int decimas = ivaQueSeQuita(l); decimas > 0) {
                imp = precioSinIva(imp, decimas);
                total = sinIvaContenido(total, decimas);
            }
            m_importeGrande = m_importeGrande || !importeImprimible(cifra(imp)) || !importeImprimible(cifra(total));
            const Lote lote = textoLoteItem(l);

            ListaCampos fila = nuevaFila(QStringLiteral("IN"));
            fila.agregar(QStringLiteral("Columna1"), nz(campo(l, QStringLiteral("IdArticulo"))).trimmed());
            fila.agregar(QStringLiteral("Columna2"), columna2);
            fila.agregar(QStringLiteral("Columna3"), nz(campo(l, QStringLiteral("IdUnidad"))));
            fila.agregar(QStringLiteral("Columna4"),
                         cantidadImpresa(campo(l, QStringLiteral("Cantidad")), total.sign()));
            fila.agregar(QStringLiteral("Columna5"), moneda(imp));
            fila.agregar(QStringLiteral("Columna6"), moneda(total));
            fila.agregar(QStringLiteral("Columna7"), moneda(sinIva));
            fila.agregar(QStringLiteral("Columna8"), lote.texto.trimmed().left(50));
            agregarColumnasComunes(fila, l);
            if (m_cfg.maderera) {
                fila.agregar(QStringLiteral("COLUMNA16"), nz(campo(l, QStringLiteral("Ud_Pr"))));
                // As stored: the layout prints it through the one rounding.
                fila.agregar(QStringLiteral("COLUMNA17"), decimal(campo(l, QStringLiteral("Importe_Ud"))).toDouble());
            } else {
                fila.agregar(QStringLiteral("COLUMNA17"), decimal(campo(l, QStringLiteral("AlicIVA"))).toDouble());
                fila.agregar(QStringLiteral("Columna16"), descripcion.left(50));
                fila.agregar(QStringLiteral("PiedePagina"),
                             codigoProveedor(nz(campo(l, QStringLiteral("IdArticulo")))));
            }
            insertar(fila);
            generaFilaDespacho(lote);
        }
        const QString resumen = m_resumenLotes.trimmed();
        if (!resumen.isEmpty()) {
            ListaCampos fila = nuevaFila(QStringLiteral("ZZ"));
            fila.agregar(QStringLiteral("SECCION"), resumen.left(kAnchoSeccion).trimmed());
            insertar(fila);
        }
    }

    // A line's quantity as stored, with all its decimals; a note's line
    // stored with a negative quantity beside an amount it prints positive
    // shows the quantity positive, as the amounts are.
    QString cantidadImpresa(const QVariant &cantidad, int signoDelImporte) const
    {
        if (m_nota && signoDelImporte >= 0 && numeroDe(cantidad) < 0)
            return textoCampo(-numeroDe(cantidad));
        return textoCampo(cantidad);
    }

    // Columna9 to Columna15 and CANTIDAD_ORIGEN, shared by item and supply rows.
    static void agregarColumnasComunes(ListaCampos &fila, const QVariantMap &l,
                                       const QString &cantidadOrigen = QStringLiteral("CANTIDAD_ORIGEN"))
    {
        fila.agregar(QStringLiteral("Columna9"),
                     platform::cleanText(nz(campo(l, QStringLiteral("Nro_Serie"))).remove(QLatin1Char('|'))));
        fila.agregar(QStringLiteral("Columna10"), textoCampo(campo(l, QStringLiteral("PorcDto"))));
        fila.agregar(QStringLiteral("Columna11"), textoCampo(campo(l, QStringLiteral("Impuestos"))));
        fila.agregar(QStringLiteral("Columna12"), importe(campo(l, QStringLiteral("ControladoPor"))).toText());
        fila.agregar(QStringLiteral("Columna13"), textoCampo(campo(l, QStringLiteral("CantidadUD"))));
        fila.agregar(QStringLiteral("Columna14"), textoCampo(campo(l, QStringLiteral("IdUnidadBase"))));
        fila.agregar(QStringLiteral("Columna15"), textoCampo(campo(l, QStringLiteral("Equiv_UDBase"))));
        fila.agregar(QStringLiteral("CANTIDAD_ORIGEN"), importe(campo(l, cantidadOrigen)).toDouble());
    }

    QString codigoProveedor(const QString &articulo)
    {
        const QList<QVariantMap> a = m_sql.filas(
            QStringLiteral("SELECT CodigoArtProveedor FROM V_MA_ARTICULOS WHERE LTRIM(RTRIM(idarticulo)) = ?"),
            {articulo.trimmed()});
        return a.isEmpty() ? QString() : nz(campo(a.first(), QStringLiteral("CodigoArtProveedor"))).trimmed();
    }

    // ---- pending supplies of the originating order ----
    void generaFilasInsumosPendientes()
    {
        const QVariant origen = campo(m_doc, QStringLiteral("ComprobanteOrigen"));
        if (origen.isNull() || !origen.isValid())
            return;
        if (!platform::sameText(nz(campo(m_doc, QStringLiteral("TcOrigen"))), "NP"))
            return;
        const QList<QVariantMap> lineas = m_sql.filas(
            QStringLiteral("SELECT * FROM V_MV_CPTEINSUMOS WHERE TC = 'NP' AND IDCOMPROBANTE = ? ORDER BY ID"),
            {origen.toString()});
        if (lineas.isEmpty())
            return;
        generaFilasSeccion(QStringLiteral("Insumos - Materiales Utilizados - Productos (Sin Preparación)"));
        for (const QVariantMap &l : lineas) {
            const QList<QVariantMap> pendiente = m_sql.filas(
                QStringLiteral("SELECT TC FROM VT_V_MV_Insumos_NPPendiente WHERE TC = 'NP' AND IDCOMPROBANTE = ? AND "
                               "IDARTICULO = ?"),
                {nz(campo(l, QStringLiteral("IdComprobante"))), nz(campo(l, QStringLiteral("IdArticulo")))});
            if (pendiente.isEmpty())
                continue;
            ListaCampos fila = nuevaFila(QStringLiteral("IN"));
            fila.agregar(QStringLiteral("Columna1"), nz(campo(l, QStringLiteral("IdArticulo"))).trimmed());
            fila.agregar(QStringLiteral("Columna2"), nz(campo(l, QStringLiteral("Descripcion"))).trimmed());
            fila.agregar(QStringLiteral("Columna3"), nz(campo(l, QStringLiteral("IdUnidad"))));
            // The line's quantity still pending (its ordered quantity stays in CANTIDAD_ORIGEN).
            fila.agregar(QStringLiteral("Columna4"), textoCampo(campo(l, QStringLiteral("CantidadPendiente"))));
            fila.agregar(QStringLiteral("Columna5"), moneda(campo(l, QStringLiteral("Importe"))));
            fila.agregar(QStringLiteral("Columna6"), moneda(campo(l, QStringLiteral("Total"))));
            fila.agregar(QStringLiteral("Columna7"), moneda(campo(l, QStringLiteral("Importe_S_IVA"))));
            fila.agregar(QStringLiteral("Columna8"),
                         platform::cleanText(codigosUnidos(nz(campo(l, QStringLiteral("Nro_Lote"))))).trimmed());
            agregarColumnasComunes(fila, l, QStringLiteral("Cantidad"));
            insertar(fila);
        }
    }

    // ---- other concepts ----
    void generaFilasOtrosConceptos()
    {
        const QList<QVariantMap> obs =
            m_sql.filas(QStringLiteral("SELECT * FROM V_MV_CPTE_Observ") + condicionDocumento()
                            + QStringLiteral(" AND Tipo_Obs = 'OC' ORDER BY ID"),
                        valoresDocumento());
        if (obs.isEmpty())
            return;
        generaFilasSeccion(QStringLiteral("Otros Conceptos - Observaciones - Comentarios"));
        const auto columnaImporte = [this](const QVariant &v) -> QString {
            const Decimal c = m_lineasNegativas ? -decimal(v) : decimal(v);
            return m_cfg.ignoraImportesCeroEnOC && c.sign() == 0 ? QString("") : moneda(c);
        };
        for (const QVariantMap &o : obs) {
            const bool letraA = nz(campo(o, QStringLiteral("IdComprobante")))
                                    .trimmed()
                                    .right(1)
                                    .compare(QLatin1String("A"), Qt::CaseInsensitive)
                == 0;
            const QVariant fecha = campo(o, QStringLiteral("fechavj"));
            const QVariant viaje = campo(o, QStringLiteral("NroViaje"));
            ListaCampos fila = nuevaFila(QStringLiteral("OC"));
            fila.agregar(QStringLiteral("Columna1"), QString(""));
            fila.agregar(QStringLiteral("Columna2"), nz(campo(o, QStringLiteral("Observacion"))).trimmed());
            for (const char *c : {"Columna3", "Columna4", "Columna5"})
                fila.agregar(QLatin1String(c), QStringLiteral("0"));
            fila.agregar(
                QStringLiteral("Columna6"),
                columnaImporte(campo(o, letraA ? QStringLiteral("Importe_S_IVA") : QStringLiteral("Importe"))));
            fila.agregar(QStringLiteral("Columna7"), columnaImporte(campo(o, QStringLiteral("Importe_S_IVA"))));
            fila.agregar(QStringLiteral("Columna8"), QStringLiteral("0"));
            fila.agregar(QStringLiteral("Columna12"),
                         fecha.isNull() || !fecha.isValid() ? QVariant() : QVariant(fechaCorta(fecha)));
            fila.agregar(QStringLiteral("Columna13"),
                         viaje.isNull() || !viaje.isValid() ? QVariant() : QVariant(textoCampo(viaje)));
            insertar(fila);
        }
    }

    // ---- figures of the document: net, VAT per rate, exempt, untaxed, other taxes ----
    // Rates in tenths of a percent, highest first, each with its code in the
    // breakdown rows.
    struct Alicuota {
        int decimas;
        int codigo;
        const char *etiqueta;
    };
    static constexpr Alicuota kAlicuotas[] = {
        {270, 2, "27%"}, {210, 3, "21%"}, {105, 4, "10,5%"}, {50, 5, "5%"}, {25, 6, "2,5%"}};

    // c x decimas / divisor to the cent, rounded once (exact: a net too
    // large to print still gets its tax, and the amount is refused where it
    // is printed).
    static Currency porcion(Currency c, int decimas, int divisor)
    {
        return (Decimal::fromCurrency(c) * Decimal::fromInt(decimas)).roundedHalfAway(2, divisor);
    }

    // What the document is made of, each line rounded to the cent as it is
    // printed. By rate (in tenths of a percent): the net of the lines whose
    // prices are without VAT and the VAT-inclusive amount of the others. A
    // rate's figures are built so that they add up: its total with VAT is
    // its net with the VAT of the whole net plus its VAT-inclusive amounts,
    // its VAT is worked from that total (total x rate / (1 + rate), to the
    // cent, ties away from zero; on a net alone it is the VAT of the whole
    // net, as the stored totals were worked), and its net is the total less
    // its VAT.
    struct Desglose {
        QMap<int, Currency> neto, bruto;
        Currency exento, noGravado, otros;
        bool tiene(int decimas) const { return neto.contains(decimas) || bruto.contains(decimas); }
        QList<int> alicuotas() const
        {
            QList<int> r = neto.keys();
            for (const int a : bruto.keys())
                if (!r.contains(a))
                    r << a;
            return r;
        }
        Currency totalDe(int decimas) const
        {
            const Currency n = neto.value(decimas);
            return n + porcion(n, decimas, 1000) + bruto.value(decimas);
        }
        Currency ivaDe(int decimas) const { return porcion(totalDe(decimas), decimas, 1000 + decimas); }
        Currency netoDe(int decimas) const { return totalDe(decimas) - ivaDe(decimas); }
        Currency netoGravado() const
        {
            Currency t;
            for (const int a : alicuotas())
                t += netoDe(a);
            return t;
        }
        Currency total() const
        {
            Currency t = exento + noGravado + otros;
            for (const int a : alicuotas())
                t += totalDe(a);
            return t;
        }
        Desglose negado() const
        {
            Desglose n;
            for (auto it = neto.cbegin(); it != neto.cend(); ++it)
                n.neto.insert(it.key(), -it.value());
            for (auto it = bruto.cbegin(); it != bruto.cend(); ++it)
                n.bruto.insert(it.key(), -it.value());
            n.exento = -exento;
            n.noGravado = -noGravado;
            n.otros = -otros;
            return n;
        }
    };

    // The rate of the table nearest to a percentage (0 when below 1,25%).
    static int alicuotaCercana(double porcentaje)
    {
        if (porcentaje < 1.25)
            return 0;
        int mejor = kAlicuotas[0].decimas;
        for (const Alicuota &a : kAlicuotas)
            if (qAbs(porcentaje * 10 - a.decimas) < qAbs(porcentaje * 10 - mejor))
                mejor = a.decimas;
        return mejor;
    }

    // A line or concept of net `neto` and amount with VAT `bruto` (the rate
    // read from their ratio); equal amounts are untaxed.
    static void sumarPorCociente(Desglose &d, Currency neto, Currency bruto)
    {
        if (neto == Currency() && bruto == Currency())
            return;
        if (neto == bruto || neto == Currency()) {
            d.noGravado += bruto;
            return;
        }
        const int decimas = alicuotaCercana((bruto.toDouble() / neto.toDouble() - 1.0) * 100.0);
        if (decimas == 0)
            d.exento += neto;
        else
            d.neto[decimas] += neto;
    }

    Desglose desglose()
    {
        Desglose d;
        for (const QVariantMap &l : m_sql.filas(QStringLiteral("SELECT * FROM V_MV_CPTEINSUMOS") + condicionDocumento()
                                                    + QStringLiteral(" ORDER BY ID"),
                                                valoresDocumento())) {
            // The line as printed (its net, or its VAT-inclusive amount).
            const Currency monto = cifra(decimal(campo(l, QStringLiteral("Total"))));
            const QVariant alicuota = campo(l, QStringLiteral("AlicIVA"));
            if (alicuota.isNull() || !alicuota.isValid() || nz(alicuota).trimmed().isEmpty())
                d.noGravado += monto; // a line without a rate is not subject to VAT
            else if (const int decimas = alicuotaCercana(importe(alicuota).toDouble()); decimas == 0)
                d.exento += monto;
            else
                (preciosConIva(l) ? d.bruto : d.neto)[decimas] += monto;
            d.otros += cifra(decimal(campo(l, QStringLiteral("Impuestos"))));
        }
        for (const QVariantMap &t : m_sql.filas(QStringLiteral("SELECT * FROM V_MV_CPTETAREAS") + condicionDocumento()
                                                    + QStringLiteral(" ORDER BY ID"),
                                                valoresDocumento())) {
            // Its minutes at the hour's value without VAT.
            const Currency neto =
                (decimal(campo(t, QStringLiteral("Horas"))) * decimal(campo(t, QStringLiteral("valorHora_S_Iva"))))
                    .roundedHalfAway(2, 60);
            sumarPorCociente(d, neto, cifra(decimal(campo(t, QStringLiteral("Total")))));
        }
        for (const QVariantMap &o : m_sql.filas(QStringLiteral("SELECT * FROM V_MV_CPTE_Observ") + condicionDocumento()
                                                    + QStringLiteral(" AND Tipo_Obs = 'OC' ORDER BY ID"),
                                                valoresDocumento()))
            sumarPorCociente(d, cifra(decimal(campo(o, QStringLiteral("Importe_S_IVA")))),
                             cifra(decimal(campo(o, QStringLiteral("Importe")))));
        return d;
    }

    // The largest amount a document prints (twelve whole digits, as the
    // amount in words).
    static bool importeImprimible(Currency c)
    {
        static const Currency limite = Currency::fromUnits(Q_INT64_C(1000000000000) * Currency::kScale);
        return c < limite && -c < limite;
    }

    // The breakdown rows ("IV"): Columna1 the place of the line (1 to 9 above
    // the total, 11 and on below it), COLUMNA17 its code, Columna2 its label,
    // Columna6 its amount and Columna7 the net the VAT is worked out on.
    // Letter A shows the net, the VAT of each rate, the exempt and untaxed
    // amounts and other taxes; other letters the subtotal with VAT, other
    // taxes and the VAT contained in each rate.
    void generaFilasDesglose(QStringList &advertencias)
    {
        Desglose d = desglose();
        // A note stored negative shows its figures as issued.
        if (m_lineasNegativas)
            d = d.negado();
        // A document whose stored total is not what its lines add up to
        // prints its stored total over a subtotal (and its other taxes), so
        // that no figure of the page disagrees with it; it is logged and the
        // operator is told.
        const bool sumaSuTotal = cuadraConSuTotal(d, advertencias);
        const bool discrimina = sumaSuTotal && platform::isOneOf(m_letra, {"A", "M"});
        int lugar = 0, lugarContenido = 10;
        bool imprimible = importeImprimible(d.total());
        const auto fila = [&](int lugarFila, int codigo, const QString &etiqueta, Currency monto, Currency base) {
            imprimible = imprimible && importeImprimible(monto) && importeImprimible(base);
            ListaCampos f = nuevaFila(QStringLiteral("IV"));
            f.agregar(QStringLiteral("Columna1"), QString::number(lugarFila));
            f.agregar(QStringLiteral("Columna2"), etiqueta);
            f.agregar(QStringLiteral("Columna6"), moneda(monto));
            f.agregar(QStringLiteral("Columna7"), moneda(base));
            f.agregar(QStringLiteral("COLUMNA17"), double(codigo));
            insertar(f);
        };
        if (discrimina) {
            fila(++lugar, 1, QStringLiteral("Importe Neto Gravado"), d.netoGravado(), d.netoGravado());
            for (const Alicuota &a : kAlicuotas)
                if (d.tiene(a.decimas))
                    fila(++lugar, a.codigo, QStringLiteral("IVA ") + QLatin1String(a.etiqueta), d.ivaDe(a.decimas),
                         d.netoDe(a.decimas));
            if (d.exento != Currency())
                fila(++lugar, 7, QStringLiteral("Importe Exento"), d.exento, d.exento);
            if (d.noGravado != Currency())
                fila(++lugar, 8, QStringLiteral("Importe No Gravado"), d.noGravado, d.noGravado);
        } else {
            const Currency subtotal = (sumaSuTotal ? d.total() : totalImpreso()) - d.otros;
            fila(++lugar, 10, QStringLiteral("Subtotal"), subtotal, subtotal);
        }
        if (d.otros != Currency())
            fila(++lugar, 9, QStringLiteral("Otros Impuestos"), d.otros, d.otros);
        if (!discrimina && sumaSuTotal)
            for (const Alicuota &a : kAlicuotas)
                if (d.tiene(a.decimas) && d.ivaDe(a.decimas) != Currency())
                    fila(++lugarContenido, 10 + a.codigo, QStringLiteral("IVA Contenido ") + QLatin1String(a.etiqueta),
                         d.ivaDe(a.decimas), d.netoDe(a.decimas));
        m_importeGrande = m_importeGrande || !imprimible;
    }

    // The total the page prints: the stored one, a note without its sign.
    Currency totalImpreso() const
    {
        const Currency t = cifra(decimal(campo(m_doc, QStringLiteral("Importe"))));
        return m_nota && t < Currency() ? -t : t;
    }

    // Whether net, VAT of each rate, exempt, untaxed and other taxes add up
    // to the printed total to the cent; when not, a line in the error log and
    // a warning for the operator name the document and both figures. A
    // delivery note prints no total.
    bool cuadraConSuTotal(const Desglose &d, QStringList &advertencias) const
    {
        if (platform::sameText(m_tc.trimmed(), "RM") || d.total() == totalImpreso())
            return true;
        const QString texto =
            QStringLiteral("El comprobante %1 no suma su total: sus renglones dan %2 y su total es %3; "
                           "se imprime su total sin discriminar el IVA.")
                .arg(m_mostrar, d.total().toText(2, true), totalImpreso().toText(2, true));
        advertir(texto, advertencias);
        return false;
    }

    static QString fechaCorta(const QVariant &v)
    {
        const QDateTime f = FechaDeValor(v);
        if (!f.isValid())
            return v.toString();
        return f.time() == QTime(0, 0) ? f.toString(QStringLiteral("dd/MM/yyyy"))
                                       : f.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }

    Sentencias m_sql;
    const Configuracion &m_cfg;
    qint16 m_filasSeccion;
    QString m_idTarea;
    QString m_estacion;
    qint64 m_clave = 0;

    QVariantMap m_doc;
    QString m_tc, m_sucursal, m_numero, m_letra, m_id, m_mostrar, m_cae, m_moneda, m_letras;
    qint64 m_complemento = 0;
    bool m_facturaCredito = false;
    bool m_nota = false;            // a credit or debit note
    bool m_lineasNegativas = false; // a note whose lines are stored negative
    bool m_importeGrande = false;   // an amount the layout cannot show
    bool m_cuitComprobada = false;  // the company's CUIT was checked by this call
    QString m_resumenLotes;
    QHash<QString, QString> m_formasDePago; // by business unit
    QSet<QString> m_unidadesComprobadas;    // business units whose CUIT was checked by this call
};

struct ErrorLista {
    QString lista;
};

QVariantList numerosDeLista(const QString &lista)
{
    QVariantList r;
    for (const QString &p : lista.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 n = p.trimmed().toLongLong(&ok);
        if (!ok)
            throw ErrorLista{lista};
        r << n;
    }
    if (r.isEmpty())
        throw ErrorLista{lista};
    return r;
}

QVariantList textosDeLista(const QString &lista)
{
    QVariantList r;
    for (QString p : lista.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        p = p.trimmed();
        if (p.size() >= 2 && p.startsWith(QLatin1Char('\'')) && p.endsWith(QLatin1Char('\'')))
            p = p.mid(1, p.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        if (!p.trimmed().isEmpty())
            r << p.trimmed();
    }
    if (r.isEmpty())
        throw ErrorLista{lista};
    return r;
}

QString marcas(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QLatin1Char(','));
}

void avisar(const QString &texto, bool silencioso)
{
    if (!silencioso)
        platform::MsgBox(texto, vb::vbCritical, QStringLiteral("Aviso al Operador"));
}

} // namespace

ResultadoPreparacion GeneraAuxiliarComprobantes(QString &TC, const QString &SucursalDesde, const QString &NumeroDesde,
                                                const QString &LetraDesde, const QString &ComplementoDesde,
                                                qint16 nFilasSeccion, const QString &SucursalHasta,
                                                const QString &NumeroHasta, const QString &LetraHasta,
                                                const QString &ComplementoHasta, const QString &ListaID,
                                                const QString &ListaIdComprobante, const QString &IdTarea,
                                                bool MantenerFilas, bool silencioso)
{
    DB_Dll &db = DB_Dll::Main();
    // A call that fails keeps nothing: the transaction (when open) is undone.
    const auto fallo = [&db, silencioso](const QString &texto, bool deshacer) {
        DeshacerYAvisar(db, deshacer, texto, silencioso);
        ResultadoPreparacion r;
        r.fail(texto);
        return r;
    };
    const QString noSePudo = QStringLiteral("No se pudo preparar la impresión del comprobante.\n");
    ResultadoPreparacion resultado;
    const Configuracion cfg = leerConfiguracion();
    const bool todo = TC.trimmed().compare(QStringLiteral("Todo"), Qt::CaseInsensitive) == 0;
    TC = platform::codeWidth(TC, 4);

    // The selection, every value bound.
    QString condicion;
    QVariantList valores;
    try {
        if (!ListaIdComprobante.trimmed().isEmpty()) {
            const QVariantList ids = textosDeLista(ListaIdComprobante);
            condicion = QStringLiteral(" WHERE TC = ? AND IdComprobante IN (") + marcas(ids.size()) + QLatin1Char(')');
            valores = QVariantList{TC} + ids;
        } else if (!ListaID.trimmed().isEmpty()) {
            const QVariantList ids = numerosDeLista(ListaID);
            condicion = QStringLiteral(" WHERE ID IN (") + marcas(ids.size()) + QLatin1Char(')');
            valores = ids;
            if (!todo) {
                condicion += QStringLiteral(" AND TC = ?");
                valores << TC;
            }
        } else {
            const QString desde = (SucursalDesde + NumeroDesde + LetraDesde).trimmed();
            const QString hasta = (SucursalHasta + NumeroHasta + LetraHasta).trimmed();
            const qint64 cDesde = platform::textToLong(ComplementoDesde);
            const qint64 cHasta = platform::textToLong(ComplementoHasta);
            condicion = QStringLiteral(" WHERE TC = ? AND (IDCOMPROBANTE >= ? AND IDCOMPLEMENTO >= ?)");
            valores = {TC, desde, cDesde};
            if (hasta.isEmpty() && !desde.isEmpty()) {
                condicion += QStringLiteral(" AND (IDCOMPROBANTE <= ? AND IDCOMPLEMENTO <= ?)");
                valores << desde << cDesde;
            } else if (!hasta.isEmpty()) {
                condicion += QStringLiteral(" AND IDCOMPROBANTE <= ? AND IDCOMPLEMENTO <= ?");
                valores << hasta << cHasta;
            }
        }
    } catch (const ErrorLista &e) {
        return fallo(QStringLiteral("La lista de comprobantes a imprimir no es válida: %1").arg(e.lista), false);
    }

    Preparacion p(db, cfg, nFilasSeccion, IdTarea);
    QStringList tipos;
    try {
        db.gCnn.BeginTrans();
    } catch (const ado::Exception &e) {
        return fallo(noSePudo + QString::fromUtf8(e.what()), false);
    }
    try {
        p.reservarEscritura();
        resultado.preparacion = p.clave(MantenerFilas);
        if (!MantenerFilas)
            p.borrarFilasEstacion();
        const QList<QVariantMap> documentos = p.seleccion(condicion, valores);
        for (const QVariantMap &d : documentos) {
            const QString tc = todo ? platform::codeWidth(nz(campo(d, QStringLiteral("TC"))), 4) : TC;
            if (!tipos.contains(tc))
                tipos << tc;
            p.documento(d, tc, resultado.avisos, resultado.advertencias);
            ++resultado.comprobantes;
        }
        db.gCnn.CommitTrans();
    } catch (const FalloSentencia &f) {
        return fallo(noSePudo + f.descripcion, true);
    } catch (const ado::Exception &e) {
        return fallo(noSePudo + QString::fromUtf8(e.what()), true);
    }
    if (todo)
        TC = tipos.size() == 1 ? tipos.first() : QString();
    if (!resultado.avisos.isEmpty())
        avisar(QStringLiteral("El comprobante no se puede imprimir:\n") + resultado.avisos.join(QLatin1Char('\n')),
               silencioso);
    // A document printed with its stored total in place of its breakdown:
    // the preparation is no plain success, the operator is told which and why.
    if (!resultado.advertencias.isEmpty()) {
        resultado.text = resultado.advertencias.join(QLatin1Char('\n'));
        avisar(resultado.text, silencioso);
    }
    return resultado;
}

ResultadoPreparacion PrepararComprobante(QString &TC, const QString &IdComprobante, bool silencioso)
{
    const QString id = IdComprobante.trimmed();
    return GeneraAuxiliarComprobantes(TC, id.left(4), id.mid(4, 8), id.mid(12, 1), QStringLiteral("0"), 3, QString(),
                                      QString(), QString(), QString(), QString(), QString(), QString(), false,
                                      silencioso);
}

} // namespace impresion
