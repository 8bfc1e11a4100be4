#include "AuxiliarRecibos.h"

#include "Configuracion.h"
#include "CuentasMedioPago.h"
#include "DB_Dll.h"
#include "FilasAuxiliares.h"
#include "ImporteEnLetras.h"
#include "MsgBox.h"
#include "TextUtil.h"
#include "Utilidades.h"

#include <QDate>
#include <QRegularExpression>
#include <array>
#include <optional>

namespace recibos {
namespace {

using impresion::cifra;
using impresion::decimal;
using impresion::FalloSentencia;
using impresion::importe;
using impresion::ListaCampos;
using impresion::moneda;
using platform::Currency;
using platform::Decimal;
using platform::nz;

constexpr int kColumnas = 14;
const QString kMonedaLocal = QStringLiteral("   1");

// The other documents a receipt's print lists after its paired rows, each as
// a payment medium of its own: the documents the receipt applies under the
// same print that settle part of it instead of money changing hands.
// Collections: the customer's credit notes and his other receipts.
const QStringList kOtrosComprobantesCobranza{QStringLiteral("NC"), QStringLiteral("CB"), QStringLiteral("CBCT"),
                                             QStringLiteral("CBFP")};
// Payment orders: the supplier's credit notes (NCCP, a purchase credit note
// of its own kind, is listed beside NCC on purpose), debit notes and
// invoices, other payments and payment orders, and the cash (CJA) and
// current-account (CC, RC) movements the payment system applies as payment
// documents.
const QStringList kOtrosComprobantesPago{QStringLiteral("NCC"), QStringLiteral("NCCP"), QStringLiteral("ND"),
                                         QStringLiteral("FC"),  QStringLiteral("PG"),   QStringLiteral("OPG"),
                                         QStringLiteral("CJA"), QStringLiteral("CC"),   QStringLiteral("RC")};

QVariant campo(const QVariantMap &fila, const char *nombre)
{
    return data::campo(fila, QString::fromLatin1(nombre));
}
QString texto(const QVariantMap &fila, const char *nombre)
{
    return nz(campo(fila, nombre));
}

// Dates as the program shows them (dd/mm/yyyy); the embedded database
// keeps them as ISO text.
QString fecha(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
        if (iso.match(s).hasMatch()) {
            const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
            if (d.isValid())
                return nz(QVariant(d));
        }
    }
    return nz(v);
}

// Every amount a receipt prints is rounded once, to the cent, ties away
// from zero (impresion::cifra), as the documents' figures: the payment
// media's pattern "########0.00" (cifraTexto), the formulas with thousands
// separators (cifraTexto with them). A total is the exact sum of the stored
// values it adds, rounded once where it is printed, never a sum of rows
// already rounded.
// A rate as stored: two decimals at least, up to its own (at most six, as
// the documents print theirs).
QString textoCotizacion(const Decimal &c)
{
    return c.toText(2, 6, true);
}
// Formulas: two decimals with thousands separators.
QString monedaFormula(const Decimal &c)
{
    return impresion::cifraTexto(c, true);
}

QString primeraMayuscula(const QString &s)
{
    QString r = s.toLower();
    bool inicio = true;
    for (QChar &c : r) {
        if (inicio && c.isLetter())
            c = c.toUpper();
        inicio = c.isSpace();
    }
    return r;
}

// The concept as one line: line breaks, tabs and runs of blanks become one
// blank.
QString limpiarConcepto(const QString &s)
{
    return s.simplified();
}

// A text formula value, apostrophes doubled.
QString formula(const QString &nombre, const QString &valor)
{
    return nombre + QStringLiteral(" = '") + QString(valor).replace(QLatin1Char('\''), QStringLiteral("''"))
        + QLatin1Char('\'');
}

// One printed row: COLUMNA1..13 (an invalid QVariant is a column not written).
struct Fila {
    std::array<QVariant, kColumnas + 1> col;
    QVariant &operator[](int i) { return col[size_t(i)]; }
    QString texto(int i) const { return nz(col[size_t(i)]); }
};

// The running totals, exact: each adds the stored values of what the rows
// show (an amount in another currency at its rate, worked exactly).
struct Totales {
    Decimal comprobantes, aplicado, saldos, mediosPago, retIVA, retOtras, retIB, retGan, retSUSS, descuento;
    // The other payment documents applied under the same print.
    Decimal otrosComprobantes;
    // What the document's own journal lines on the customer's (supplier's)
    // account hold for him: a collection's credits less its debits, a
    // payment order's debits less its credits. Empty when the journal holds
    // no line of that account.
    std::optional<Decimal> cuentaPropia;
};

// An applied document's figures in the receipt's currency, exact: its own
// amount, what this receipt applies and its open balance.
struct FigurasAplicado {
    Decimal importe, aplicado, saldo;
};

class Preparacion {
public:
    Preparacion(DB_Dll &db, const QString &tc, const QString &sucursal, const QString &numero, const QString &letra,
                const QString &cuenta)
        : m_db(db), m_sql(db), m_estacion(impresion::ClaveEstacionImpresion()), m_tc(tc.trimmed()),
          m_tipo(platform::codeWidth(tc.trimmed(), 4)), m_id(sucursal + numero + letra), m_sucursal(sucursal),
          m_numero(numero), m_letra(letra), m_cuenta(cuenta.trimmed())
    {}

    // Settings and accounts, read before the transaction.
    bool leerConfiguracion()
    {
        m_incluirCuit = platform::sameText(Cfg(QStringLiteral("IncluirCuitLibrador")).trimmed(), "SI");
        const bool cobranza = platform::isOneOf(m_tc, {"CB", "CBFP", "CBCT"});
        return CuentaIVADF(m_ctaRetIVA, m_ctaRetIB, m_ctaRetGan, m_ctaDescuento, cobranza);
    }

    // The station's rows no other preparation needs go; this call's rows get a key of their own.
    qint64 borrarFilasEstacion()
    {
        impresion::BorrarPreparacionesVencidas(m_sql, m_estacion);
        m_clave = impresion::NuevaPreparacion();
        return m_clave;
    }

    // The rows of the receipt; false when it has neither applications nor
    // journal lines (nothing is written).
    bool filas()
    {
        m_aplicaciones =
            leer(QStringLiteral(
                     "SELECT CUENTA,TCO_ORIGEN, IDCOMPROBANTE_ORIGEN, SUM(IMPORTE) AS IMPORTE, "
                     "SUM(IMPORTE / NULLIF(COTIZACION, 0)) AS IMPORTE_COTIZADO, "
                     "SUM(CASE WHEN ISNULL(COTIZACION, 0) = 0 THEN IMPORTE ELSE 0 END) AS IMPORTE_SIN_COTIZACION, "
                     "SUM(CASE WHEN ISNULL(COTIZACION, 0) = 0 THEN 1 ELSE 0 END) AS SIN_COTIZACION, "
                     "MIN(NULLIF(COTIZACION, 0)) AS COTIZACION_MENOR, MAX(NULLIF(COTIZACION, 0)) AS COTIZACION_MAYOR, "
                     "TC_PRINT, IDCOMPROBANTE_PRINT, SUCURSAL_ORIGEN, NUMERO_ORIGEN, LETRA_ORIGEN "
                     "From MV_APLICACION WHERE TC_PRINT = ? AND IDCOMPROBANTE_PRINT = ? "
                     "GROUP BY CUENTA, TCO_ORIGEN, IDCOMPROBANTE_ORIGEN, TC_PRINT, "
                     "IDCOMPROBANTE_PRINT, SUCURSAL_ORIGEN, NUMERO_ORIGEN, LETRA_ORIGEN "
                     "ORDER BY TCO_ORIGEN, IDCOMPROBANTE_ORIGEN"),
                 {m_tipo, m_id});
        m_lineas =
            leer(QStringLiteral("SELECT * FROM MV_ASIENTOS WHERE TC = ? AND SUCURSAL = ? AND NUMERO = ? AND LETRA = ?"),
                 {m_tipo, m_sucursal, m_numero, m_letra});
        if (m_aplicaciones.isEmpty() && m_lineas.isEmpty())
            return false;
        lineasDeLaCuenta();
        m_aplicacionesLideran = m_aplicaciones.size() >= m_lineas.size();
        // The two lists side by side, one row per step; the longer one (the
        // applications on a tie) leads, and decides how an applied document
        // is looked up. The rows past the end of the shorter one carry one
        // side. A step passes over the journal lines that are no payment
        // medium (the account's own line, an exchange difference), so the
        // journal can run out before the applications although it was the
        // longer list: the walk then goes on with the documents still
        // waiting, each on a row of its own, until both lists are done.
        while (m_ia < m_aplicaciones.size() || m_il < m_lineas.size()) {
            Fila f;
            const bool conDocumento = m_ia < m_aplicaciones.size();
            if (conDocumento) {
                const FigurasAplicado d = documentoAplicado(f, m_aplicaciones[m_ia]);
                m_totales.comprobantes += d.importe;
                m_totales.aplicado += d.aplicado;
                m_totales.saldos += d.saldo;
            }
            if (m_il < m_lineas.size())
                cargarMedioDePago(f, conDocumento ? texto(m_aplicaciones[m_ia], "CUENTA") : QString());
            insertarFila(f);
            if (m_ia < m_aplicaciones.size())
                ++m_ia;
            if (m_il < m_lineas.size())
                ++m_il;
        }
        return true;
    }

    void otrosComprobantes()
    {
        const QStringList &tipos =
            platform::isOneOf(m_tc, {"CB", "CBCT", "CBFP"}) ? kOtrosComprobantesCobranza : kOtrosComprobantesPago;
        QString sql =
            QStringLiteral("SELECT * FROM MV_APLICACION WHERE TC_PRINT = ? AND IDCOMPROBANTE_PRINT = ? AND TC IN ('")
            + tipos.join(QStringLiteral("','")) + QStringLiteral("')");
        QVariantList valores{m_tipo, m_id};
        filtroCuenta(sql, valores);
        sql +=
            QStringLiteral(" AND NOT (TC = ? AND IDCOMPROBANTE = ?) ORDER BY IDCOMPROBANTE_PRINT, TC, IDCOMPROBANTE");
        valores << m_tc << m_id;
        for (const QVariantMap &a : leer(sql, valores)) {
            Fila f;
            f[4] = texto(a, "TC");
            f[6] = texto(a, "TC") + QLatin1Char(' ') + texto(a, "IDCOMPROBANTE");
            const QVariant monto = campo(a, "IMPORTE");
            const Decimal exacto = decimal(monto);
            f[8] = monto.isNull() ? QString() : moneda(exacto);
            f[10] = kMonedaLocal;
            m_totales.mediosPago += exacto;
            m_totales.otrosComprobantes += exacto;
            insertarFila(f);
        }
    }

    // Filler rows up to `items`, counted on this station's rows only.
    void relleno(int items)
    {
        if (items < 0)
            return;
        const int hay = contarFilas();
        for (int i = hay; hay > 0 && i < items; ++i) {
            ListaCampos l;
            l.agregar(QStringLiteral("TC"), m_tc);
            l.agregar(QStringLiteral("IdComprobante"), m_id);
            l.agregar(QStringLiteral("IdComplemento"), 0);
            l.agregar(QStringLiteral("Usuario"), m_estacion);
            l.agregar(QStringLiteral("Preparacion"), m_clave);
            l.agregar(QStringLiteral("Columna4"), QStringLiteral("  "));
            l.agregar(QStringLiteral("Tipo"), QStringLiteral("1"));
            m_sql.insertar(QStringLiteral("AUX_MV_CPTE"), l);
        }
    }

    // Copies 2..n of this station's original rows (Tipo "1"), the copy
    // number in Tipo, in the originals' order.
    void copias(int copiasPorPagina)
    {
        static const QString columnas = QStringLiteral(
            "TC, Usuario, Preparacion, %1, Seccion, IdComprobante, IdComplemento, Columna1, Columna2, Columna3, "
            "Columna4, Columna5, "
            "Columna6, Columna7, Columna8, Encabezado, PieDePagina, Columna9, Columna10, Columna11, Columna12, "
            "Columna13, Columna14");
        for (int k = 2; k <= copiasPorPagina; ++k)
            m_sql.ejecutar(
                QStringLiteral("INSERT INTO AUX_MV_CPTE (") + columnas.arg(QStringLiteral("Tipo"))
                    + QStringLiteral(") SELECT ") + columnas.arg(QStringLiteral("?"))
                    + QStringLiteral(" FROM AUX_MV_CPTE WHERE TC = ? AND IdComprobante = ? AND Tipo = '1' AND ")
                    + impresion::CondicionPreparacion() + QStringLiteral(" ORDER BY ID"),
                {QString::number(k), m_tc, m_id, m_estacion, m_clave});
    }

    // Withholdings and discount of the document itself when its journal
    // lines gave none.
    void retencionesDelComprobante()
    {
        Totales &t = m_totales;
        const bool sinLineas = (t.retGan + t.retIVA + t.retIB + t.descuento).sign() == 0 && m_lineas.isEmpty();
        if (!sinLineas && t.retSUSS.sign() != 0)
            return;
        const QList<QVariantMap> doc =
            leer(QStringLiteral("SELECT * From V_MV_CPTE WHERE TC = ? AND IDCOMPROBANTE = ?"), {m_tipo, m_id});
        if (doc.isEmpty())
            return;
        const QVariantMap &d = doc.first();
        if (sinLineas) {
            t.retGan = decimal(campo(d, "RetGan_Importe"));
            t.retIVA = decimal(campo(d, "RetIVA_importe"));
            t.retIB = decimal(campo(d, "RETIBR_Importe"));
            t.descuento = decimal(campo(d, "ImpDescuento1"));
            t.retSUSS = decimal(campo(d, "retsuss_importe"));
        }
        if (t.retSUSS.sign() == 0)
            t.retSUSS = decimal(campo(d, "retsuss_importe"));
    }

    // The twelve formulas; nullopt when the amount cannot be written in words.
    std::optional<QStringList> formulas() const
    {
        const Totales &t = m_totales;
        impresion::OpcionesLetras o;
        o.moneda = QStringLiteral("Pesos");
        o.centavosSiempre = true;
        const std::optional<QString> letras = impresion::ImporteEnLetras(cifra(t.mediosPago), o);
        if (!letras)
            return std::nullopt;
        // What the receipt leaves on the account beyond what it applies, of
        // the exact totals: the account's own lines (with the other payment
        // documents applied under the same print) less the applications. An
        // exchange difference, a rounding or any other account's line is no
        // advance. A journal without a line of the account: the payment
        // media, withholdings and discounts less the applications.
        const Decimal anticipo = t.cuentaPropia
            ? *t.cuentaPropia + t.otrosComprobantes - t.aplicado
            : t.mediosPago + t.descuento + t.retGan + t.retIB + t.retIVA + t.retOtras + t.retSUSS - t.aplicado;
        QStringList f;
        f << formula(QStringLiteral("Prm_ImporteCpte"), monedaFormula(t.comprobantes))
          << formula(QStringLiteral("Prm_ImporteAplicado"), monedaFormula(t.aplicado))
          << formula(QStringLiteral("Prm_ImporteSaldo"), monedaFormula(t.saldos))
          << formula(QStringLiteral("Prm_ImporteEnLetras"), primeraMayuscula(*letras))
          << formula(QStringLiteral("Prm_ImporteMP"), monedaFormula(t.mediosPago))
          << formula(QStringLiteral("Prm_RetGanancias"), monedaFormula(t.retGan))
          << formula(QStringLiteral("Prm_RetIVA"), monedaFormula(t.retIVA + t.retOtras))
          << formula(QStringLiteral("Prm_RetIBrtos"), monedaFormula(t.retIB))
          << formula(QStringLiteral("Prm_RetSUSS"), monedaFormula(t.retSUSS))
          << formula(QStringLiteral("Prm_DescuentosOtorgados"), monedaFormula(t.descuento))
          << formula(QStringLiteral("Prm_Concepto"), limpiarConcepto(m_concepto));
        if (m_tc.left(2).compare(QLatin1String("CB"), Qt::CaseInsensitive) == 0)
            f << QStringLiteral("TOTAL =  '") + monedaFormula(anticipo) + QLatin1Char('\'');
        else if (cifra(anticipo) > Currency())
            f << QStringLiteral("Anticipo =  '") + monedaFormula(anticipo) + QLatin1Char('\'');
        else
            f << QStringLiteral("Anticipo =  '0'");
        return f;
    }

    // Every row of the document at this station (copies included).
    int filasEscritas() { return contarFilas(); }

private:
    // The rows of a query; a refused one is shown in the data layer's error
    // box and then raised.
    QList<QVariantMap> leer(const QString &sql, const QVariantList &valores)
    {
        return m_sql.filas(sql, valores, DB_Dll::AvisoFallo::Mostrar);
    }

    // The customer's (supplier's) account: the one the caller names, else
    // the document's own, else the one its applications were made on.
    QString cuentaDelComprobante()
    {
        if (!m_cuenta.isEmpty())
            return m_cuenta;
        const QList<QVariantMap> doc =
            leer(QStringLiteral("SELECT CUENTA From V_MV_CPTE WHERE TC = ? AND IDCOMPROBANTE = ?"), {m_tipo, m_id});
        if (!doc.isEmpty() && !texto(doc.first(), "CUENTA").trimmed().isEmpty())
            return texto(doc.first(), "CUENTA").trimmed();
        for (const QVariantMap &a : m_aplicaciones)
            if (!texto(a, "CUENTA").trimmed().isEmpty())
                return texto(a, "CUENTA").trimmed();
        return QString();
    }

    // Adds up the document's journal lines on its account, each as stored:
    // what a collection credits to the customer, what a payment order debits
    // to the supplier, the other side subtracted.
    void lineasDeLaCuenta()
    {
        const QString cuenta = cuentaDelComprobante();
        if (cuenta.isEmpty())
            return;
        const bool cobranza = m_tc.left(2).compare(QLatin1String("CB"), Qt::CaseInsensitive) == 0;
        for (const QVariantMap &l : m_lineas) {
            if (texto(l, "CUENTA").trimmed().compare(cuenta, Qt::CaseInsensitive) != 0)
                continue;
            const Decimal debe = decimal(campo(l, "DEBE")), haber = decimal(campo(l, "HABER"));
            m_totales.cuentaPropia =
                m_totales.cuentaPropia.value_or(Decimal()) + (cobranza ? haber - debe : debe - haber);
        }
    }

    void filtroCuenta(QString &sql, QVariantList &valores) const
    {
        if (m_cuenta.isEmpty())
            return;
        sql += QStringLiteral(" AND CUENTA = ?");
        valores << m_cuenta;
    }

    int contarFilas()
    {
        const QList<QVariantMap> r =
            leer(QStringLiteral("SELECT COUNT(*) AS N FROM AUX_MV_CPTE WHERE TC = ? AND IDCOMPROBANTE = ? AND ")
                     + impresion::CondicionPreparacion(),
                 {m_tc, m_id, m_estacion, m_clave});
        return r.isEmpty() ? 0 : campo(r.first(), "N").toInt();
    }

    void insertarFila(Fila &f)
    {
        ListaCampos l;
        l.agregar(QStringLiteral("Usuario"), m_estacion);
        l.agregar(QStringLiteral("Preparacion"), m_clave);
        l.agregar(QStringLiteral("TC"), m_tc);
        l.agregar(QStringLiteral("IdComprobante"), m_id);
        l.agregar(QStringLiteral("IdComplemento"), 0);
        l.agregar(QStringLiteral("Tipo"), QStringLiteral("1"));
        for (int i = 1; i <= kColumnas; ++i)
            if (f[i].isValid())
                l.agregar(QStringLiteral("Columna%1").arg(i), f[i]);
        m_sql.insertar(QStringLiteral("AUX_MV_CPTE"), l);
    }

    // The applied document's columns: reference, date, own amount, applied
    // amount and open balance; its figures, exact, for the totals.
    FigurasAplicado documentoAplicado(Fila &f, const QVariantMap &a)
    {
        const QVariant tco = campo(a, "TCO_ORIGEN"), suc = campo(a, "SUCURSAL_ORIGEN"), num = campo(a, "NUMERO_ORIGEN"),
                       let = campo(a, "LETRA_ORIGEN");
        const bool conNulo = tco.isNull() || suc.isNull() || num.isNull() || let.isNull();
        f[2] = conNulo ? QVariant() : QVariant(nz(tco) + QLatin1Char('-') + nz(suc) + nz(num) + nz(let));
        const QString tipoOrigen = platform::codeWidth(nz(tco), 4);
        FigurasAplicado r;
        const QList<QVariantMap> doc = fechaEImporte(f, nz(tco), tipoOrigen, {nz(suc), nz(num), nz(let)}, &r.importe);
        r.aplicado = decimal(campo(a, "IMPORTE"));
        f[3] = moneda(r.aplicado);

        QString sql =
            QStringLiteral("SELECT SALDO FROM VE_SALDOAPLICACION WHERE TCO_ORIGEN = ? AND SUCURSAL_ORIGEN = ? "
                           "AND NUMERO_ORIGEN = ? AND LETRA_ORIGEN = ?");
        QVariantList v{tipoOrigen, nz(suc), nz(num), nz(let)};
        filtroCuenta(sql, v);
        const QList<QVariantMap> saldo = leer(sql, v);
        if (!saldo.isEmpty())
            r.saldo = decimal(campo(saldo.first(), "SALDO"));
        f[11] = saldo.isEmpty() ? QStringLiteral("0") : moneda(r.saldo);

        // A document in another currency: its amount and balance (kept in
        // its own currency) are shown in the receipt's, at the rate the
        // application was made at, and its own figures beside them.
        if (doc.isEmpty())
            return r;
        const QString monedaOrigen = texto(doc.first(), "Moneda").trimmed();
        if (monedaOrigen.isEmpty() || monedaOrigen == QLatin1String("0") || monedaOrigen == QLatin1String("1"))
            return r;
        const Decimal cotizacion = cotizacionAplicada(a, doc.first(), r.aplicado);
        if (cotizacion.sign() == 0)
            return r;
        // Converted at that rate and rounded once, where printed. The row adds
        // up in the receipt's currency: when this receipt is the only one
        // applied to the document its balance is the amount less what it
        // applies (the balance in the document's currency at the same rate,
        // exactly); else the balance in the document's currency at the rate.
        const Decimal total = decimal(campo(doc.first(), "IMPORTE"));
        const Decimal pendiente = saldo.isEmpty() ? Decimal() : decimal(campo(saldo.first(), "SALDO"));
        r.importe = total * cotizacion;
        const Currency importeRecibo = cifra(r.importe);
        f[9] = moneda(importeRecibo);
        if (!saldo.isEmpty()) {
            const bool soloEste = soloEsteRecibo(a);
            r.saldo = soloEste ? r.importe - r.aplicado : pendiente * cotizacion;
            f[11] = moneda(soloEste ? importeRecibo - cifra(r.aplicado) : cifra(r.saldo));
        }
        QString simbolo = m_db.DatosTabla(QStringLiteral("TA_MONEDAS"), monedaOrigen, QStringLiteral("SIMBOLO"),
                                          QStringLiteral("IdMoneda"), 8, QString(), true, false)
                              .toString()
                              .trimmed();
        if (simbolo.isEmpty())
            simbolo = monedaOrigen;
        f[14] = QStringLiteral("%1 %2 - Saldo %1 %3 - Cotiz. $ %4")
                    .arg(simbolo, monedaFormula(total), monedaFormula(pendiente), textoCotizacion(cotizacion));
        return r;
    }

    // The applied document's date and amount (Columna1, Columna9; *importe
    // the amount, exact): the document itself, in its area's table (the
    // purchase documents for a purchase type, whichever list leads: a
    // payment order's purchase invoices are there only), else its journal
    // lines, as each variant of the walk reads them. The document's row (or
    // the journal's), empty when neither holds it.
    QList<QVariantMap> fechaEImporte(Fila &f, const QString &tco, const QString &tipoOrigen, const QStringList &partes,
                                     Decimal *importe)
    {
        const QString sistema = m_db.DatosTabla(QStringLiteral("V_TA_CPTE"), tco, QStringLiteral("SISTEMA"),
                                                QStringLiteral("Codigo"), 8, QString(), true, false)
                                    .toString()
                                    .trimmed();
        const QString tabla =
            platform::sameText(sistema, "COMPRAS") ? QStringLiteral("C_MV_CPTE") : QStringLiteral("V_MV_CPTE");
        QList<QVariantMap> doc = buscarDocumento(tabla, tipoOrigen, partes.join(QString()));
        const char *columnaImporte = "IMPORTE";
        const bool delDiario = doc.isEmpty();
        if (delDiario) {
            QString sql = m_aplicacionesLideran
                ? QStringLiteral("SELECT FECHA,IMPORTE FROM MV_ASIENTOS WHERE TC = ? AND SUCURSAL = ? AND NUMERO = ? "
                                 "AND LETRA = ?")
                : QStringLiteral("SELECT FECHA,CABIMPORTE, FECHASUBDIARIO FROM MV_ASIENTOS WHERE TC = ? AND "
                                 "SUCURSAL = ? AND NUMERO = ? AND LETRA = ?");
            QVariantList v{tipoOrigen, partes.value(0), partes.value(1), partes.value(2)};
            filtroCuenta(sql, v);
            doc = leer(sql, v);
            if (!m_aplicacionesLideran)
                columnaImporte = "CABIMPORTE";
        }
        if (doc.isEmpty())
            return doc;
        const QVariant sub = delDiario && !m_aplicacionesLideran ? campo(doc.first(), "FECHASUBDIARIO") : QVariant();
        f[1] = fecha(sub.isNull() ? campo(doc.first(), "FECHA") : sub);
        *importe = decimal(campo(doc.first(), columnaImporte));
        f[9] = moneda(*importe);
        return doc;
    }

    // The rate the receipt's applications to a document of another currency
    // were made at, as stored (MV_APLICACION.COTIZACION; without one, the
    // document's own COTIZACION). Applications at several rates: their
    // combined rate, the pesos applied over what they settle in the
    // document's currency. 0 when there is none.
    Decimal cotizacionAplicada(const QVariantMap &a, const QVariantMap &doc, const Decimal &aplicado) const
    {
        const Decimal propia = decimal(campo(doc, "COTIZACION"));
        const QVariant menor = campo(a, "COTIZACION_MENOR"), mayor = campo(a, "COTIZACION_MAYOR");
        const bool sinCotizacion = campo(a, "SIN_COTIZACION").toLongLong() > 0;
        if (menor.isNull())
            return propia;
        const Decimal una = decimal(menor);
        if (una == decimal(mayor) && (!sinCotizacion || una == propia))
            return una;
        const double cotizado = campo(a, "IMPORTE_COTIZADO").toDouble();
        const double sinCot = campo(a, "IMPORTE_SIN_COTIZACION").toDouble();
        const double enOrigen = cotizado + (sinCot != 0.0 && propia.sign() != 0 ? sinCot / propia.toDouble() : 0.0);
        return enOrigen != 0.0 ? Decimal::fromDouble(aplicado.toDouble() / enOrigen) : propia;
    }

    // Whether no document but this receipt applied anything to the
    // document of application `a`.
    bool soloEsteRecibo(const QVariantMap &a)
    {
        QString sql =
            QStringLiteral("SELECT COUNT(*) AS N FROM MV_APLICACION WHERE TCO_ORIGEN = ? AND SUCURSAL_ORIGEN = ? "
                           "AND NUMERO_ORIGEN = ? AND LETRA_ORIGEN = ? AND NOT (TC_PRINT = ? AND "
                           "IDCOMPROBANTE_PRINT = ?)");
        QVariantList v{campo(a, "TCO_ORIGEN"),
                       campo(a, "SUCURSAL_ORIGEN"),
                       campo(a, "NUMERO_ORIGEN"),
                       campo(a, "LETRA_ORIGEN"),
                       m_tipo,
                       m_id};
        filtroCuenta(sql, v);
        const QList<QVariantMap> r = leer(sql, v);
        return r.isEmpty() || campo(r.first(), "N").toLongLong() == 0;
    }

    QList<QVariantMap> buscarDocumento(const QString &tabla, const QString &tipo, const QString &id)
    {
        QString sql = QStringLiteral("SELECT * FROM ") + tabla + QStringLiteral(" WHERE TC = ? AND IDCOMPROBANTE = ?");
        QVariantList v{tipo, id};
        filtroCuenta(sql, v);
        return leer(sql, v);
    }

    // The payment medium of the current journal line, passing over lines
    // that are none; withholdings and discounts are only counted.
    void cargarMedioDePago(Fila &f, const QString &cuentaAplicada)
    {
        for (;;) {
            const QVariantMap &l = m_lineas[m_il];
            const QString cta = texto(l, "CUENTA");
            QString descEF;
            const bool efectivo = ValidarCuentaEF(QString(), descEF, cta);
            const bool esLineaDeCuenta = !m_cuenta.isEmpty() && m_cuenta.compare(cta, Qt::CaseInsensitive) == 0
                && (cta.compare(cuentaAplicada, Qt::CaseInsensitive) == 0 || efectivo);
            if (!esLineaDeCuenta && m_cuenta.compare(m_ctaDescuento, Qt::CaseInsensitive) == 0)
                m_ctaDescuento.clear();
            if (m_concepto.trimmed().isEmpty())
                m_concepto = texto(l, "DETALLE").trimmed();
            if (clasificar(f, l, cta, esLineaDeCuenta, efectivo, descEF))
                return;
            ++m_il;
            if (m_il >= m_lineas.size())
                return;
        }
    }

    // True when the line was used (shown or counted).
    bool clasificar(Fila &f, const QVariantMap &l, const QString &cta, bool esLineaDeCuenta, bool efectivo,
                    const QString &descEF)
    {
        if (cta.isEmpty())
            return false;
        // Each amount as stored: the totals add them exactly.
        const Decimal monto = decimal(campo(l, "IMPORTE"));
        if (CuentaRetencionOtra(cta) == cta) {
            if (platform::sameText(Cfg(QStringLiteral("CTA_RET_OTRA_") + cta).trimmed(), "SU"))
                m_totales.retSUSS += monto;
            else
                m_totales.retOtras += monto;
            return true;
        }
        if (CuentaRetencionIVA(cta) == cta) {
            m_totales.retIVA += monto;
            return true;
        }
        if (CuentaRetencionIIBB(cta) == cta) {
            m_totales.retIB += monto;
            return true;
        }
        if (CuentaRetencionGanancias(cta) == cta) {
            m_totales.retGan += monto;
            return true;
        }
        if (!m_ctaDescuento.isEmpty() && cta.compare(m_ctaDescuento, Qt::CaseInsensitive) == 0) {
            m_totales.descuento += monto;
            return true;
        }
        if (efectivo && !esLineaDeCuenta) {
            medioConMoneda(f, l, descEF);
            return true;
        }
        QString desc = descEF;
        QString codigo = cta;
        const bool ch = ValidarCuentaCH(QString(), desc, cta);
        const bool bc = ValidarCuentaBC(QString(), codigo, desc);
        codigo = cta;
        const bool db = ValidarCuentaDB(QString(), codigo, desc);
        if (ch || bc || (db && !esLineaDeCuenta)) {
            cheque(f, l, desc);
            return true;
        }
        if (ValidarCuentaTJ(QString(), desc, cta) && !esLineaDeCuenta) {
            tarjeta(f, l, desc);
            return true;
        }
        codigo = cta;
        if (ValidarCuentaDC(QString(), codigo, desc) && !esLineaDeCuenta) {
            medioConMoneda(f, l, desc);
            return true;
        }
        return false;
    }

    // The sign of a cash or DC amount follows the document: a payment order
    // pays on the credit side, a collection collects on the debit side.
    bool negar(const QVariantMap &l) const
    {
        const QVariant lado = campo(l, "DEBE-HABER");
        if (lado.isNull())
            return false;
        const QString dh = nz(lado);
        return (platform::isOneOf(m_tc, {"PGFP", "OPG", "PG"}) && platform::sameText(dh, "D"))
            || (platform::isOneOf(m_tc, {"CB", "CBFP"}) && platform::sameText(dh, "H"));
    }

    // Cash and DC media: signed amount, currency and quotation; when the
    // journal lines lead, the amount in the foreign currency.
    void medioConMoneda(Fila &f, const QVariantMap &l, const QString &desc)
    {
        f[4] = desc;
        Decimal monto = decimal(campo(l, "IMPORTE"));
        if (negar(l))
            monto = -monto;
        f[8] = impresion::cifraTexto(monto);
        m_totales.mediosPago += monto;
        f[10] = texto(l, "MONEDA");
        f[12] = texto(l, "COTIZACION");
        if (m_aplicacionesLideran)
            return;
        if (importe(campo(l, "MONEDA")) > Currency::fromUnits(Currency::kScale)) {
            const QVariant cot = campo(l, "COTIZACION");
            // The amount in the line's currency at its rate as stored, divided
            // exactly and rounded once, to the cent, and written with its two
            // decimals as every amount ("Cant: 2,00" beside "Cant: 1,92").
            const Decimal cotizacion = decimal(cot);
            QString cantidad;
            if (cotizacion.sign() != 0) {
                cantidad = decimal(campo(l, "IMPORTE")).dividedBy(cotizacion, 2).toText(2, 2);
                f[13] = cantidad;
            }
            f[6] = QStringLiteral("Cotiz: ") + nz(cot) + QStringLiteral(" Cant: ") + cantidad;
        } else {
            f[13] = texto(l, "IMPORTE");
        }
    }

    void cheque(Fila &f, const QVariantMap &l, const QString &desc)
    {
        const bool propio = campo(l, "CHPROPIO").toBool();
        f[4] = propio ? desc + QStringLiteral("(Propio)") : desc;
        const QString nro = texto(l, "NROCOMPROBANTEBANCARIO").toUpper();
        const QString librador = texto(l, "TJ_OBSERVACIONES").trimmed();
        f[5] = m_incluirCuit && !librador.isEmpty() ? nro + QStringLiteral(" (")
                + platform::removeChars(librador, QLatin1Char('-'), QLatin1Char('/')) + QLatin1Char(')')
                                                    : nro;
        const QString banco = texto(l, "IDBANCO");
        f[6] = banco + QLatin1Char('-')
            + m_db.DatosTabla(QStringLiteral("V_TA_BANCOS"), banco, QStringLiteral("DESCRIPCION"),
                              QStringLiteral("IDBANCO"), 8, QString(), true, false)
                  .toString()
                  .trimmed();
        f[7] = fecha(campo(l, "VENCIMIENTO"));
        medioEnPesos(f, l);
    }

    void tarjeta(Fila &f, const QVariantMap &l, const QString &desc)
    {
        f[4] = desc + QStringLiteral("(Propio)");
        f[5] = texto(l, "TJ_NROCUPON").toUpper();
        const QVariant socio = campo(l, "TJ_NROSOCIO");
        // A Null member number leaves the column Null.
        f[6] =
            socio.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QStringLiteral("Socio: ") + nz(socio));
        f[7] = QStringLiteral(" Nº Cuotas ") + texto(l, "TJ_CUOTAS");
        medioEnPesos(f, l);
    }

    // Cheques and cards: the amount as it stands, in local currency.
    void medioEnPesos(Fila &f, const QVariantMap &l)
    {
        const Decimal monto = decimal(campo(l, "IMPORTE"));
        f[8] = impresion::cifraTexto(monto);
        m_totales.mediosPago += monto;
        f[10] = kMonedaLocal;
    }

    DB_Dll &m_db;
    impresion::Sentencias m_sql;
    const QString m_estacion, m_tc, m_tipo, m_id, m_sucursal, m_numero, m_letra, m_cuenta;
    qint64 m_clave = 0;
    bool m_incluirCuit = false;
    QString m_ctaRetIVA, m_ctaRetIB, m_ctaRetGan, m_ctaDescuento;
    QList<QVariantMap> m_aplicaciones, m_lineas;
    qsizetype m_ia = 0, m_il = 0;
    bool m_aplicacionesLideran = true;
    Totales m_totales;
    QString m_concepto;
};

} // namespace

ResultadoRecibo GeneraAuxiliarRecibo_PagoCobranza(const QString &TC, const QString &Sucursal, const QString &Numero,
                                                  const QString &Letra, const QString &Cuenta, QStringList &Formulas,
                                                  int CopiasPorPagina, int Items, bool silencioso)
{
    DB_Dll &db = DB_Dll::Main();
    const QString noSePudo = QStringLiteral("No se pudo preparar la impresión del recibo.\n");
    bool enTransaccion = false;
    const auto fallo = [&](const QString &texto) {
        impresion::DeshacerYAvisar(db, enTransaccion, texto, silencioso);
        ResultadoRecibo r;
        r.fail(texto);
        return r;
    };

    Preparacion p(db, TC, Sucursal, Numero, Letra, Cuenta);
    if (!p.leerConfiguracion())
        return fallo(noSePudo + QStringLiteral("No se pudieron leer las cuentas de retenciones (TA_CUENTASIVA)."));
    ResultadoRecibo resultado;
    QStringList nuevas;
    try {
        db.gCnn.BeginTrans();
        enTransaccion = true;
        // The delete comes first: the station holds the write lock from the
        // start, so two stations preparing at once wait for each other.
        resultado.preparacion = p.borrarFilasEstacion();
        if (p.filas()) {
            p.otrosComprobantes();
            p.relleno(Items);
            p.copias(CopiasPorPagina);
            p.retencionesDelComprobante();
            const std::optional<QStringList> f = p.formulas();
            if (!f)
                return fallo(noSePudo + QStringLiteral("El importe no se puede escribir en letras."));
            nuevas = *f;
            resultado.filas = p.filasEscritas();
        }
        db.gCnn.CommitTrans();
    } catch (const FalloSentencia &f) {
        return fallo(noSePudo + f.descripcion);
    } catch (const ado::Exception &e) {
        return fallo(noSePudo + QString::fromUtf8(e.what()));
    }
    Formulas << nuevas;
    return resultado;
}

} // namespace recibos
