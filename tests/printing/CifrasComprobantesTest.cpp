// The figures of every sales document of the demo database, printed to PDF
// and read back: net, VAT of each rate, exempt and untaxed amounts and other
// taxes add up to the total; letters other than A show the VAT each rate
// contains; a foreign-currency document its currency and rate; the QR on the
// page carries the agency's codes. Every expected figure comes from SQL over
// the documents' own tables, not from the print code.
#include "AuxiliarComprobantes.h"
#include "AuxiliarRecibos.h"
#include "BaseImpresion.h"
#include "FilasAuxiliares.h"
#include "ImprimirComprobante.h"
#include "ModErrores.h"
#include "MsgBox.h"
#include "PdfPorImpresion.h"
#include "SqlDialect.h"
#include "TestSupport.h"
#include "TextCodec1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <tuple>

QString decodificarQr(const QByteArray &png);                       // QrAfipTest.cpp
QString textoPdf(const QString &pdf);                               // DocumentosPdfTest.cpp
QByteArray imagenPagina(const QString &pdf, int dpi);               // DocumentosPdfTest.cpp
QString plano(const QString &t);                                    // DocumentosPdfTest.cpp
QString ejecutar(const QString &programa, const QStringList &args); // DocumentosPdfTest.cpp

using namespace impresion;

namespace {

// Cents, halves away from zero.
qint64 centavos(double v)
{
    return std::llround(v * 100.0);
}

__extension__ typedef __int128 Entero;

// n / d to the nearest whole number, ties away from zero (d > 0): the
// documents' stored totals were worked so, on the decimal value.
Entero redondeado128(Entero n, Entero d)
{
    const Entero q = n / d, r = n % d;
    if (2 * (r < 0 ? -r : r) >= d)
        return n < 0 ? q - 1 : q + 1;
    return q;
}
qint64 redondeado(qint64 n, qint64 d)
{
    return qint64(redondeado128(n, d));
}

// The cents of v x num / den, worked on the decimal v writes (its fifteen
// significant digits: 25,125, not the binary 25,12499...), rounded once,
// ties away from zero.
qint64 centavosDe(double v, qint64 num = 1, qint64 den = 1)
{
    const QString t = QString::number(v, 'e', 14); // "-2.51250000000000e+01"
    const qsizetype e = t.indexOf(QLatin1Char('e'));
    QString digitos = t.left(e);
    digitos.remove(QLatin1Char('.'));
    const bool negativo = digitos.startsWith(QLatin1Char('-'));
    digitos.remove(QLatin1Char('-'));
    // v = digitos x 10^(exponente - 14)
    int potencia = t.mid(e + 1).toInt() - 14 + 2; // cents
    Entero n = Entero(digitos.toLongLong()) * num, d = den;
    for (; potencia > 0; --potencia)
        n *= 10;
    for (; potencia < 0; ++potencia)
        d *= 10;
    return qint64(redondeado128(negativo ? -n : n, d));
}

// The cents of a x b (an amount at a rate), each on the decimal it writes,
// rounded once, ties away from zero.
qint64 centavosPor(double a, double b)
{
    const QString t = QString::number(b, 'e', 14);
    const qsizetype e = t.indexOf(QLatin1Char('e'));
    QString digitos = t.left(e).remove(QLatin1Char('.'));
    // b = digitos x 10^(exponente - 14): a x digitos, scaled
    qint64 escala = 1, b0 = digitos.toLongLong();
    for (int p = t.mid(e + 1).toInt() - 14; p != 0; p += p < 0 ? 1 : -1)
        (p < 0 ? escala : b0) *= 10;
    if (b0 % escala == 0)
        return centavosDe(a, b0 / escala, 1);
    // Reduced so that both fit in 64 bits.
    qint64 num = b0, den = escala;
    while (num % 10 == 0 && den % 10 == 0) {
        num /= 10;
        den /= 10;
    }
    return centavosDe(a, num, den);
}

// A stored value as the decimal it writes (its fifteen significant digits),
// in ten-billionths: amounts, rates and their products add up exactly.
constexpr Entero kExacto = 10000000000LL;
Entero exacto(double v)
{
    const QString t = QString::number(v, 'e', 14);
    const qsizetype e = t.indexOf(QLatin1Char('e'));
    QString digitos = t.left(e).remove(QLatin1Char('.'));
    const bool negativo = digitos.startsWith(QLatin1Char('-'));
    digitos.remove(QLatin1Char('-'));
    Entero n = digitos.toLongLong();
    for (int p = t.mid(e + 1).toInt() - 14 + 10; p != 0; p += p < 0 ? 1 : -1)
        n = p > 0 ? n * 10 : n / 10;
    return negativo ? -n : n;
}
// A product of two such values (an amount at a rate), exact while it has
// at most ten decimals.
Entero porExacto(Entero a, Entero b)
{
    return a * b / kExacto;
}
// Cents, rounded once, ties away from zero.
qint64 centavosExactos(Entero v)
{
    return qint64(redondeado128(v, kExacto / 100));
}

// A rate as the page prints it: as stored, two decimals at least, up to six.
QString cotizacionTexto(double v)
{
    qint64 u = std::llround(v * 1000000.0);
    int decimales = 6;
    while (decimales > 2 && u % 10 == 0) {
        u /= 10;
        --decimales;
    }
    return QLocale(QLocale::Spanish, QLocale::Argentina).toString(v, 'f', decimales);
}

QString dinero(qint64 c)
{
    return QLocale(QLocale::Spanish, QLocale::Argentina).toString(double(c) / 100.0, 'f', 2);
}

QString etiquetaAlicuota(double alicuota)
{
    return QLocale(QLocale::Spanish, QLocale::Argentina).toString(alicuota, 'g', 4) + QLatin1Char('%');
}

// What a document's tables say it is made of, each line to the cent.
struct Cifras {
    // Cents by rate: the lines whose prices are without VAT (their net) and
    // the lines whose prices hold it (their amount with VAT).
    QMap<double, qint64> neto, bruto;
    qint64 exento = 0, noGravado = 0, otros = 0;
    static qint64 decimas(double alicuota) { return std::llround(alicuota * 10); }
    QList<double> alicuotas() const
    {
        QList<double> r = neto.keys();
        for (const double a : bruto.keys())
            if (!r.contains(a))
                r << a;
        std::sort(r.begin(), r.end());
        return r;
    }
    // A rate's total with its VAT: the net with the VAT of the whole net (to
    // the cent, ties away from zero) and the amounts with VAT.
    qint64 totalDe(double a) const
    {
        const qint64 n = neto.value(a);
        return n + redondeado(n * decimas(a), 1000) + bruto.value(a);
    }
    // The VAT a rate's total holds, to the cent, ties away from zero.
    qint64 ivaDe(double a) const { return redondeado(totalDe(a) * decimas(a), 1000 + decimas(a)); }
    qint64 netoDe(double a) const { return totalDe(a) - ivaDe(a); }
    qint64 netoGravado() const
    {
        qint64 t = 0;
        for (const double a : alicuotas())
            t += netoDe(a);
        return t;
    }
    qint64 suma() const
    {
        qint64 t = exento + noGravado + otros;
        for (const double a : alicuotas())
            t += totalDe(a);
        return t;
    }
};

// The agency's code of a kind of document number: a code as it is, the
// names it knows; -1 for no kind or an unknown one.
int tipoDocRec(const QString &tipo)
{
    const QString t = tipo.trimmed().toUpper();
    bool numero = false;
    const int n = t.toInt(&numero);
    if (numero)
        return n >= 0 && n <= 99 ? n : -1;
    static const QMap<QString, int> nombres{{QStringLiteral("CUIT"), 80},
                                            {QStringLiteral("CUIL"), 86},
                                            {QStringLiteral("CDI"), 87},
                                            {QStringLiteral("PASAPORTE"), 94},
                                            {QStringLiteral("DNI"), 96},
                                            {QStringLiteral("LE"), 89},
                                            {QStringLiteral("LC"), 90},
                                            {QStringLiteral("CI EXTRANJERA"), 91},
                                            {QStringLiteral("CONSUMIDOR FINAL"), 99}};
    return nombres.value(t, -1);
}

// Whether 11 digits are a CUIT (or CUIL, CDI): the last one is 11 less the
// remainder by 11 of the first ten weighted 5 4 3 2 7 6 5 4 3 2 (11 is 0,
// 10 no digit at all).
bool cuitValida(const QString &d)
{
    if (d.size() != 11)
        return false;
    const int pesos[] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
    int suma = 0;
    for (int i = 0; i < 10; ++i)
        suma += d.at(i).digitValue() * pesos[i];
    const int resto = suma % 11;
    const int digito = resto == 0 ? 0 : 11 - resto;
    return digito != 10 && d.at(10).digitValue() == digito;
}

// The receiver the page prints and the QR carries, from what the document
// stored: its kind and number, its account's CUIT only when it stores
// neither; a number without a kind by its shape (on an A or M document only
// as a CUIT); no number (or only zeros), or the kind 99: the unidentified
// receiver 99 with 0 and nothing printed; a number that does not read as its
// kind (one with letters never does) printed as stored, the QR with 99 and 0
// and the operator told.
struct Receptor {
    int tipo = 99;
    QString numero = QStringLiteral("0");
    QString impreso; // "CUIT: 30-...", empty for none
    bool aviso = false;
};
Receptor receptorLeido(QString tipo, QString numero, QString cuitCuenta, const QString &letra)
{
    static const QMap<int, QString> etiquetas{{80, QStringLiteral("CUIT")},      {86, QStringLiteral("CUIL")},
                                              {87, QStringLiteral("CDI")},       {89, QStringLiteral("LE")},
                                              {90, QStringLiteral("LC")},        {91, QStringLiteral("CI Extranjera")},
                                              {94, QStringLiteral("Pasaporte")}, {96, QStringLiteral("DNI")}};
    const auto digitos = [](const QString &t) {
        return QString(t).remove(QRegularExpression(QStringLiteral("[^0-9]")));
    };
    const auto ninguno = [](const QString &d) { return d.count(QLatin1Char('0')) == d.size(); };
    tipo = tipo.trimmed();
    numero = numero.trimmed();
    cuitCuenta = cuitCuenta.trimmed();
    Receptor r;
    const auto leido = [&](int t, const QString &d, const QString &comoEsta) {
        r.tipo = t;
        r.numero = d;
        r.impreso = etiquetas.value(t, QStringLiteral("Documento")) + QStringLiteral(": ") + comoEsta;
    };
    const auto noLeido = [&](const QString &impreso) {
        r.impreso = impreso;
        r.aviso = true;
    };
    // Anything but the ASCII digits and the separators: letters, digits of
    // other scripts, dashes, symbols.
    const auto conLetras = [](const QString &t) {
        return t.contains(QRegularExpression(QStringLiteral("[^0-9 ./-]")));
    };
    const QString d = digitos(numero);
    const bool letras = conLetras(numero);
    if (tipo.isEmpty() && !letras && ninguno(d)) {
        const QString c = digitos(cuitCuenta);
        if (!conLetras(cuitCuenta) && ninguno(c))
            return r;
        if (!conLetras(cuitCuenta) && cuitValida(c))
            leido(80, c, cuitCuenta);
        else
            noLeido(QStringLiteral("CUIT: ") + cuitCuenta);
        return r;
    }
    if (tipo.isEmpty()) {
        static const QStringList personas{QStringLiteral("20"), QStringLiteral("23"), QStringLiteral("24"),
                                          QStringLiteral("27")};
        const bool inscripto = letra == QLatin1String("A") || letra == QLatin1String("M");
        if (!letras && cuitValida(d))
            leido(personas.contains(d.left(2)) && !inscripto ? 86 : 80, d, numero);
        else if (!letras && !inscripto && (d.size() == 7 || d.size() == 8))
            leido(96, d, numero);
        else
            noLeido(QStringLiteral("Documento: ") + numero);
        return r;
    }
    const int t = tipoDocRec(tipo);
    if (t == 99 || (!letras && ninguno(d)))
        return r;
    if (t < 0) {
        noLeido(tipo + QStringLiteral(": ") + numero);
        return r;
    }
    const bool bien = !letras
        && ((t == 80 || t == 86 || t == 87) ? cuitValida(d)
                : t == 96                   ? d.size() == 7 || d.size() == 8
                                            : d.size() <= 20);
    if (bien)
        leido(t, d, numero);
    else
        noLeido(etiquetas.value(t, QStringLiteral("Documento")) + QStringLiteral(": ") + numero);
    return r;
}

// An A or M document names its receiver by its CUIT: one that names no one
// is told.
Receptor receptorEsperado(const QString &tipo, const QString &numero, const QString &cuitCuenta, const QString &letra)
{
    Receptor r = receptorLeido(tipo, numero, cuitCuenta, letra);
    if ((letra == QLatin1String("A") || letra == QLatin1String("M")) && r.impreso.isEmpty())
        r.aviso = true;
    return r;
}

// The rate a net and its amount with VAT imply, to the tenth.
double alicuotaDe(double neto, double bruto)
{
    return std::round((bruto / neto - 1.0) * 1000.0) / 10.0;
}

// A quantity as the layouts print it: two decimals at least, up to four.
QString cantidadTexto(double cantidad)
{
    QString t = QLocale(QLocale::Spanish, QLocale::Argentina).toString(cantidad, 'f', 4);
    while (t.endsWith(QLatin1Char('0')) && t.indexOf(QLatin1Char(',')) < t.size() - 3)
        t.chop(1);
    return t;
}

// The row an item line prints, "CODE DESCRIPTION [dto%] QTY UM PRICE [rate]
// AMOUNT", its figures worked from the line: a line whose prices are stored
// without VAT shows them with it on every letter but A and M (the price and
// the amount each with its VAT, to the cent, ties away from zero); a note
// shows its lines as issued (stored negative: negated; a negative quantity
// beside an amount it prints positive: positive).
QRegularExpression filaEsperada(const QVariantMap &l, bool discrimina, bool nota, bool negadas)
{
    const auto numero = [&l](const char *c) { return campo(l, QString::fromLatin1(c)).toDouble(); };
    double precio = numero("Importe"), total = numero("Total"), cantidad = numero("Cantidad");
    const bool conIvaGuardado = precio != 0 && precio != numero("Importe_S_IVA");
    if (negadas) {
        precio = -precio;
        total = -total;
    }
    if (nota && total >= 0) {
        precio = std::abs(precio);
        cantidad = std::abs(cantidad);
    }
    const QVariant alicuota = campo(l, QStringLiteral("AlicIVA"));
    const qint64 decimas = std::llround(alicuota.toDouble() * 10);
    const bool sumaIva = !discrimina && !conIvaGuardado && !alicuota.isNull() && decimas > 0;
    // A page that discriminates VAT shows a line stored with its VAT without
    // it: its unit price over one plus the rate, rounded once; its amount as
    // its breakdown counts the rate: the amount to the cent less the VAT it
    // holds (to the cent, ties away from zero).
    const bool quitaIva = discrimina && conIvaGuardado && !alicuota.isNull() && decimas > 0;
    const auto sinIva = [decimas](qint64 c) { return c - redondeado(c * decimas, 1000 + decimas); };
    const qint64 precioImpreso = sumaIva ? centavosDe(precio, 1000 + decimas, 1000)
        : quitaIva                       ? centavosDe(precio, 1000, 1000 + decimas)
                                         : centavosDe(precio);
    const qint64 importeImpreso = sumaIva ? centavosDe(total, 1000 + decimas, 1000)
        : quitaIva                        ? sinIva(centavosDe(total))
                                          : centavosDe(total);
    const QLocale ar(QLocale::Spanish, QLocale::Argentina);
    const QString codigo = campo(l, QStringLiteral("IdArticulo")).toString().trimmed();
    const QString unidad = campo(l, QStringLiteral("IdUnidad")).toString().trimmed();
    QString patron = QStringLiteral("(?m)^ ?");
    if (!codigo.isEmpty())
        patron += QRegularExpression::escape(codigo) + QLatin1Char(' ');
    patron += QRegularExpression::escape(campo(l, QStringLiteral("Descripcion")).toString().simplified())
        + QStringLiteral(" (?:[\\d.,]+% )?") + QRegularExpression::escape(cantidadTexto(cantidad)) + QLatin1Char(' ');
    if (!unidad.isEmpty())
        patron += QRegularExpression::escape(unidad) + QLatin1Char(' ');
    patron += QRegularExpression::escape(dinero(precioImpreso));
    if (discrimina)
        patron += QLatin1Char(' ') + QRegularExpression::escape(ar.toString(alicuota.toDouble(), 'f', 2));
    return QRegularExpression(patron + QLatin1Char(' ') + QRegularExpression::escape(dinero(importeImpreso))
                              + QStringLiteral(" ?$"));
}

class CifrasComprobantes : public impresiontest::BaseImpresion {
protected:
    void SetUp() override
    {
        BaseImpresion::SetUp();
        if (HasFatalFailure())
            return;
        m_salida = std::make_unique<testsupport::PdfPorImpresion>(m_pdfs.path());
        m_cajas = std::make_unique<platform::ScriptedMessages>();
    }
    void TearDown() override
    {
        m_salida.reset();
        m_cajas.reset();
    }

    QList<QVariantMap> filas(const QString &sql, const QVariantList &valores = {})
    {
        Sentencias s(DB_Dll::Main());
        return s.filas(sql, valores);
    }
    QVariant valor(const QString &sql, const QVariantList &valores = {})
    {
        const QList<QVariantMap> f = filas(sql, valores);
        return f.isEmpty() ? QVariant() : f.first().first();
    }

    // The figures of a document from its item lines (its own or the sales
    // lines of the statistics, without VAT at 21%), tasks and other concepts.
    Cifras cifras(const QString &tc, const QString &id)
    {
        Cifras c;
        const QVariantList clave{tc, id};
        for (const QVariantMap &l : filas(QStringLiteral("SELECT AlicIVA, Importe, Importe_S_IVA, Total, Impuestos "
                                                         "FROM MV_CPTE_INSUMOS WHERE TC = ? AND IdComprobante = ?"),
                                          clave)) {
            const double importe = campo(l, QStringLiteral("Importe")).toDouble();
            const double sinIva = campo(l, QStringLiteral("Importe_S_IVA")).toDouble();
            const qint64 monto = centavosDe(campo(l, QStringLiteral("Total")).toDouble());
            const QVariant alicuota = campo(l, QStringLiteral("AlicIVA"));
            if (alicuota.isNull())
                c.noGravado += monto;
            else if (alicuota.toDouble() == 0)
                c.exento += monto;
            else if (importe == sinIva || importe == 0)
                c.neto[alicuota.toDouble()] += monto;
            else
                c.bruto[alicuota.toDouble()] += monto;
            c.otros += centavosDe(campo(l, QStringLiteral("Impuestos")).toDouble());
        }
        c.neto[21] +=
            valor(QStringLiteral("SELECT ISNULL(SUM(ROUND(i.CANTIDAD * i.PRECIO * 100, 0)), 0) FROM MV_CPTE m "
                                 "JOIN MV_CPTE_ITEMS i ON i.IdCpte = m.ID WHERE m.TC = ? AND "
                                 "m.IdComprobante = ?"),
                  clave)
                .toLongLong();
        if (c.neto.value(21) == 0)
            c.neto.remove(21);
        const auto porCociente = [&c](qint64 neto, qint64 bruto) {
            if (neto == 0 && bruto == 0)
                return;
            if (neto == bruto)
                c.noGravado += bruto;
            else
                c.neto[alicuotaDe(double(neto), double(bruto))] += neto;
        };
        for (const QVariantMap &t : filas(QStringLiteral("SELECT Horas, valorHora_S_Iva, Total FROM MV_CPTE_TAREAS "
                                                         "WHERE TC = ? AND IdComprobante = ?"),
                                          clave)) {
            // Its minutes at the hour's value: the value's cents x minutes / 60.
            const qint64 minutos = campo(t, QStringLiteral("Horas")).toLongLong();
            porCociente(centavosDe(campo(t, QStringLiteral("valorHora_S_Iva")).toDouble(), minutos, 60),
                        centavosDe(campo(t, QStringLiteral("Total")).toDouble()));
        }
        for (const QVariantMap &o : filas(QStringLiteral("SELECT Importe_S_IVA, Importe FROM MV_CPTE_OBSERV WHERE "
                                                         "Tipo_Obs = 'OC' AND TC = ? AND IdComprobante = ?"),
                                          clave))
            porCociente(centavosDe(campo(o, QStringLiteral("Importe_S_IVA")).toDouble()),
                        centavosDe(campo(o, QStringLiteral("Importe")).toDouble()));
        return c;
    }
    // Whether a note's lines are stored negative (it shows them as issued).
    bool negadasAlGuardar(const QString &tc, const QString &id) { return cifras(tc, id).suma() < 0; }

    // The lines of a document as its tables hold them: its own and the
    // statistics' sales lines (prices without VAT, at 21%).
    QList<QVariantMap> renglones(const QString &tc, const QString &id)
    {
        return filas(
            QStringLiteral("SELECT IdArticulo, Descripcion, IdUnidad, Cantidad, Importe, Importe_S_IVA, Total, "
                           "AlicIVA, PorcDto FROM MV_CPTE_INSUMOS WHERE TC = ? AND IdComprobante = ? UNION "
                           "ALL SELECT i.IDARTICULO, a.DESCRIPCION, ISNULL(a.IDUNIDAD, 'UN'), i.CANTIDAD, "
                           "i.PRECIO, i.PRECIO, i.CANTIDAD * i.PRECIO, 21.0, 0 FROM MV_CPTE m JOIN "
                           "MV_CPTE_ITEMS i ON i.IdCpte = m.ID LEFT JOIN MA_ARTICULOS a ON a.IdArticulo = "
                           "i.IDARTICULO WHERE m.TC = ? AND m.IdComprobante = ?"),
            {tc, id, tc, id});
    }

    // Each item, task and other-concept row of the page, its figures worked
    // from the tables: a line's price and amount (with VAT where the letter
    // shows it), a task's total, an other concept's amount.
    void comprobarRenglones(const QString &texto, const QString &tc, const QString &id, bool negadas)
    {
        const bool discrimina = id.endsWith(QLatin1Char('A')) || id.endsWith(QLatin1Char('M'));
        const bool nota = tc.startsWith(QLatin1String("NC")) || tc.startsWith(QLatin1String("ND"));
        for (const QVariantMap &l : renglones(tc, id)) {
            const QRegularExpression fila = filaEsperada(l, discrimina, nota, negadas);
            EXPECT_TRUE(texto.contains(fila)) << fila.pattern().toStdString() << "\n" << texto.toStdString();
        }
        for (const QVariantMap &t : filas(QStringLiteral("SELECT IDTAREA, Total FROM MV_CPTE_TAREAS WHERE TC = ? AND "
                                                         "IdComprobante = ?"),
                                          {tc, id})) {
            const QRegularExpression fila(
                QStringLiteral("(?m)^ ?%1 .* %2 ?$")
                    .arg(QRegularExpression::escape(campo(t, QStringLiteral("IDTAREA")).toString().trimmed()),
                         QRegularExpression::escape(dinero(centavosDe(campo(t, QStringLiteral("Total")).toDouble())))));
            EXPECT_TRUE(texto.contains(fila)) << fila.pattern().toStdString() << "\n" << texto.toStdString();
        }
        for (const QVariantMap &o :
             filas(QStringLiteral("SELECT Observacion, Importe, Importe_S_IVA FROM MV_CPTE_OBSERV "
                                  "WHERE Tipo_Obs = 'OC' AND TC = ? AND IdComprobante = ?"),
                   {tc, id})) {
            const double monto =
                campo(o, id.endsWith(QLatin1Char('A')) ? QStringLiteral("Importe_S_IVA") : QStringLiteral("Importe"))
                    .toDouble();
            const QRegularExpression fila(
                QStringLiteral("(?m)^ ?%1 %2 ?$")
                    .arg(QRegularExpression::escape(campo(o, QStringLiteral("Observacion")).toString().simplified()),
                         QRegularExpression::escape(dinero(centavosDe(negadas ? -monto : monto)))));
            EXPECT_TRUE(texto.contains(fila)) << fila.pattern().toStdString() << "\n" << texto.toStdString();
        }
    }

    static Cifras negadas(const Cifras &c)
    {
        Cifras n;
        for (auto it = c.neto.cbegin(); it != c.neto.cend(); ++it)
            n.neto.insert(it.key(), -it.value());
        for (auto it = c.bruto.cbegin(); it != c.bruto.cend(); ++it)
            n.bruto.insert(it.key(), -it.value());
        n.exento = -c.exento;
        n.noGravado = -c.noGravado;
        n.otros = -c.otros;
        return n;
    }

    // The receiver of a document (a row of MV_CPTE), from its tables.
    Receptor receptorDe(const QVariantMap &d)
    {
        return receptorEsperado(
            campo(d, QStringLiteral("DocumentoTipo")).toString(),
            campo(d, QStringLiteral("DocumentoNumero")).toString(),
            valor(QStringLiteral("SELECT Cuit FROM MA_CUENTAS WHERE Codigo = ?"), {campo(d, QStringLiteral("CUENTA"))})
                .toString(),
            campo(d, QStringLiteral("IdComprobante")).toString().trimmed().right(1).toUpper());
    }

    // A prepared document printed (its first copy): its pages as text (the
    // PDF stays in m_salida).
    QString imprimirPreparado(const QString &tc, const QString &id)
    {
        m_salida->pdfs.clear();
        ParametrosImpresion p;
        p.tc = tc;
        p.idComprobante = id;
        p.claveReporte = tc;
        p.destino = platform::printdest::Printer;
        ImprimirComprobante(p);
        EXPECT_FALSE(m_salida->pdfs.isEmpty()) << m_salida->errores.join(QLatin1Char('\n')).toStdString();
        return m_salida->pdfs.isEmpty() ? QString() : plano(textoPdf(m_salida->pdfs.first()));
    }
    // The QR a printed page carries, decoded from the page (200 dpi) back to its data.
    static QJsonObject qrDeLaPagina(const QString &pdf)
    {
        const QString qr = decodificarQr(imagenPagina(pdf, 200));
        EXPECT_TRUE(qr.startsWith(QStringLiteral("https://www.afip.gob.ar/fe/qr/?p="))) << qr.toStdString();
        return QJsonDocument::fromJson(QByteArray::fromBase64(qr.mid(qr.indexOf(QLatin1Char('=')) + 1).toLatin1()))
            .object();
    }

    // The agency's QR data the document must carry, from its tables.
    QByteArray qrEsperado(const QVariantMap &d)
    {
        const QString id = campo(d, QStringLiteral("IdComprobante")).toString();
        const QString fecha = campo(d, QStringLiteral("FECHA")).toString().left(10);
        const QString cuit = valor(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'CUIT'"))
                                 .toString()
                                 .remove(QRegularExpression(QStringLiteral("[^0-9]")));
        const QString moneda = campo(d, QStringLiteral("IdMoneda")).toString().trimmed();
        QString ctz = QStringLiteral("1");
        if (moneda != QLatin1String("1")) {
            // The document's own rate; the day's last quotation only without one.
            double cotizacion = campo(d, QStringLiteral("COTIZACION")).toDouble();
            if (cotizacion <= 0)
                cotizacion =
                    valor(QStringLiteral("SELECT MONEDA%1 FROM TA_COTIZACION WHERE SUBSTRING(FECHA_HORA, 1, 10) = ? "
                                         "ORDER BY ID DESC LIMIT 1")
                              .arg(moneda),
                          {fecha})
                        .toDouble();
            ctz = QString::number(cotizacion, 'f', 6).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
        }
        const QString codigoMoneda = valor(QStringLiteral("SELECT CodigoAfip FROM TA_MONEDAS WHERE IdMoneda = ?"),
                                           {campo(d, QStringLiteral("IdMoneda"))})
                                         .toString();
        const QString importe =
            QString::number(double(std::abs(centavosDe(campo(d, QStringLiteral("TOTAL")).toDouble()))) / 100.0, 'f', 2)
                .remove(QRegularExpression(QStringLiteral("\\.?0+$")));
        const Receptor receptor = receptorDe(d);
        const QString tipoDoc = QString::number(receptor.tipo), nroDoc = receptor.numero;
        // The document's own agency code, or the agency's code of its type and letter.
        static const QMap<QString, int> codigos{
            {QStringLiteral("FCA"), 1},  {QStringLiteral("NDA"), 2},  {QStringLiteral("NCA"), 3},
            {QStringLiteral("FCB"), 6},  {QStringLiteral("NDB"), 7},  {QStringLiteral("NCB"), 8},
            {QStringLiteral("FCC"), 11}, {QStringLiteral("NDC"), 12}, {QStringLiteral("NCC"), 13}};
        const QString tipoCmp = campo(d, QStringLiteral("CodCpteAfip")).isNull()
            ? QString::number(codigos.value(campo(d, QStringLiteral("TC")).toString() + id.right(1)))
            : campo(d, QStringLiteral("CodCpteAfip")).toString();
        return QStringLiteral("{\"ver\":1,\"fecha\":\"%1\",\"cuit\":%2,\"ptoVta\":%3,\"tipoCmp\":%4,\"nroCmp\":%5,"
                              "\"importe\":%6,\"moneda\":\"%7\",\"ctz\":%8,\"tipoDocRec\":%9,\"nroDocRec\":%10,"
                              "\"tipoCodAut\":\"E\",\"codAut\":%11}")
            .arg(fecha, cuit, QString::number(id.left(4).toInt()), tipoCmp, QString::number(id.mid(4, 8).toInt()),
                 importe, codigoMoneda, ctz, tipoDoc, nroDoc, campo(d, QStringLiteral("CAE")).toString())
            .toUtf8();
    }

    // Prints one document (first copy) and checks its page against its tables.
    void comprobar(const QString &tc, const QString &id)
    {
        SCOPED_TRACE((tc + QLatin1Char(' ') + id).toStdString());
        m_qr = QJsonObject();
        m_texto.clear();
        const QList<QVariantMap> doc =
            filas(QStringLiteral("SELECT c.*, e.CAE FROM MV_CPTE c LEFT JOIN MV_CPTE_ELECTRONICOS e ON e.TC = c.TC AND "
                                 "e.IDCOMPROBANTE = c.IdComprobante WHERE c.TC = ? AND c.IdComprobante = ?"),
                  {tc, id});
        ASSERT_EQ(doc.size(), 1);
        const QVariantMap &d = doc.first();
        Cifras c = cifras(tc, id);
        qint64 total = centavosDe(campo(d, QStringLiteral("TOTAL")).toDouble());
        // A credit or debit note stored negative reads as issued.
        const bool nota = tc.startsWith(QLatin1String("NC")) || tc.startsWith(QLatin1String("ND"));
        if (nota && total < 0)
            total = -total;
        if (nota && c.suma() < 0)
            c = negadas(c);
        EXPECT_EQ(c.suma(), total) << "the document contradicts its lines";

        m_salida->pdfs.clear();
        QString t = tc;
        const ResultadoPreparacion r = PrepararComprobante(t, id, true);
        ASSERT_TRUE(r.listoParaImprimir()) << r.text.toStdString() << r.avisos.join(QLatin1Char('\n')).toStdString();
        // Its stored figures agree: printed with its breakdown, nothing to
        // warn of but a receiver whose number does not read as its kind on a
        // page with the QR (the operator is told that one, once).
        m_advertencias = r.advertencias;
        if (receptorDe(d).aviso && !campo(d, QStringLiteral("CAE")).isNull()) {
            ASSERT_EQ(r.advertencias.size(), 1) << r.text.toStdString();
            EXPECT_TRUE(r.advertencias.first().startsWith(
                QStringLiteral("El comprobante %1 %2-%3-%4 ").arg(tc, id.left(4), id.mid(4, 8), id.right(1))))
                << r.text.toStdString();
        } else {
            EXPECT_TRUE(r.sinAdvertencias()) << r.text.toStdString();
        }
        const QString texto = imprimirPreparado(tc, id);
        ASSERT_FALSE(m_salida->pdfs.isEmpty());
        const QString pdf = m_salida->pdfs.first();
        // RP_PDF_MUESTRAS=<folder> keeps each document's first copy.
        if (const QString muestras = qEnvironmentVariable("RP_PDF_MUESTRAS"); !muestras.isEmpty())
            QFile::copy(pdf, QStringLiteral("%1/%2_%3.pdf").arg(muestras, tc, id));
        EXPECT_FALSE(texto.contains(QRegularExpression(QStringLiteral("\\d\u2026|\u2026\\d"))))
            << "a figure cut short\n"
            << texto.toStdString();

        const QString moneda = campo(d, QStringLiteral("IdMoneda")).toString().trimmed();
        const QString simbolo = moneda == QLatin1String("1")
            ? QStringLiteral("$")
            : valor(QStringLiteral("SELECT SIMBOLO FROM TA_MONEDAS WHERE IdMoneda = ?"),
                    {campo(d, QStringLiteral("IdMoneda"))})
                  .toString();
        EXPECT_TRUE(texto.contains(QStringLiteral("TOTAL: ") + simbolo + QLatin1Char(' ') + dinero(total)))
            << texto.toStdString();
        if (moneda != QLatin1String("1")) {
            const QString linea =
                QStringLiteral("Moneda: %1 (%2) Cotización: $ %3")
                    .arg(valor(QStringLiteral("SELECT DESCRIPCION FROM TA_MONEDAS WHERE IdMoneda = ?"),
                               {campo(d, QStringLiteral("IdMoneda"))})
                             .toString(),
                         simbolo, cotizacionTexto(campo(d, QStringLiteral("COTIZACION")).toDouble()));
            EXPECT_TRUE(texto.contains(linea)) << linea.toStdString() << "\n" << texto.toStdString();
            EXPECT_FALSE(texto.contains(QStringLiteral("Precios en pesos")));
        }

        // The lines the page shows, each with its expected amount.
        QStringList lineas;
        const bool discrimina = id.endsWith(QLatin1Char('A')) || id.endsWith(QLatin1Char('M'));
        if (discrimina) {
            lineas << QStringLiteral("Importe Neto Gravado: ") + dinero(c.netoGravado());
            for (const double a : c.alicuotas())
                lineas << QStringLiteral("IVA ") + etiquetaAlicuota(a) + QStringLiteral(": ") + dinero(c.ivaDe(a));
            if (c.exento)
                lineas << QStringLiteral("Importe Exento: ") + dinero(c.exento);
            if (c.noGravado)
                lineas << QStringLiteral("Importe No Gravado: ") + dinero(c.noGravado);
        } else {
            lineas << QStringLiteral("Subtotal: ") + dinero(total - c.otros);
            for (const double a : c.alicuotas())
                lineas << QStringLiteral("IVA Contenido ") + etiquetaAlicuota(a) + QStringLiteral(": ")
                        + dinero(c.ivaDe(a));
        }
        if (c.otros)
            lineas << QStringLiteral("Otros Impuestos: ") + dinero(c.otros);
        for (const QString &l : lineas)
            EXPECT_TRUE(texto.contains(l)) << l.toStdString() << "\n" << texto.toStdString();

        // The page's own arithmetic: the figures above the total add up to it.
        static const QRegularExpression cifra(
            QStringLiteral("(Importe Neto Gravado|IVA \\d+(?:,\\d+)?%|Importe Exento|Importe No Gravado|Otros "
                           "Impuestos|Subtotal): (-?[\\d.]+,\\d\\d)"));
        qint64 suma = 0;
        for (auto m = cifra.globalMatch(texto); m.hasNext();) {
            const QRegularExpressionMatch x = m.next();
            suma += centavos(QLocale(QLocale::Spanish, QLocale::Argentina).toDouble(x.captured(2)));
        }
        EXPECT_EQ(dinero(suma), dinero(total)) << texto.toStdString();
        if (!discrimina) {
            EXPECT_FALSE(texto.contains(QStringLiteral("IVA 21%:")));
        }
        // Every row's figures, and the cents of the amount in words.
        comprobarRenglones(texto, tc, id, nota && negadasAlGuardar(tc, id));
        EXPECT_TRUE(texto.contains(
            QRegularExpression(QStringLiteral("Son: .* con %1/100").arg(total % 100, 2, 10, QLatin1Char('0')))))
            << texto.toStdString();

        // The QR on the page, with the agency's codes.
        if (!campo(d, QStringLiteral("CAE")).isNull()) {
            // Field by field, each from the document's tables.
            const QJsonObject leido = qrDeLaPagina(pdf);
            const QJsonObject esperado = QJsonDocument::fromJson(qrEsperado(d)).object();
            ASSERT_FALSE(esperado.isEmpty()) << qrEsperado(d).toStdString();
            EXPECT_EQ(leido.keys(), esperado.keys());
            for (auto it = esperado.constBegin(); it != esperado.constEnd(); ++it)
                EXPECT_EQ(leido.value(it.key()), it.value()) << it.key().toStdString();
            m_qr = leido;
        }
        // The receiver the page prints: what the document stored (its
        // account's CUIT only when it stores neither kind nor number), as it
        // stored it; nothing for an unidentified one.
        const Receptor receptor = receptorDe(d);
        if (!receptor.impreso.isEmpty()) {
            EXPECT_TRUE(texto.contains(receptor.impreso)) << receptor.impreso.toStdString() << "\n"
                                                          << texto.toStdString();
        } else {
            EXPECT_FALSE(texto.contains(QRegularExpression(QStringLiteral("(CUIT|CUIL|DNI|Documento): "))))
                << texto.toStdString();
        }
        m_texto = texto;
    }

    // A new sales document like FC 0006-00000201-A (same customer), in
    // currency `moneda` at `cotizacion`; authorised when `cae` is given.
    void nuevoDocumento(const QString &tc, const QString &id, const QString &fecha, const QString &moneda,
                        double cotizacion, int codigoAfip, const char *cae = nullptr)
    {
        ASSERT_TRUE(sql(
            QStringLiteral("INSERT INTO MV_CPTE (ID, TC, IdComprobante, IdComplemento, FECHA, CUENTA, IDVENDEDOR, "
                           "UNEGOCIO, IDCOND_CPRA_VTA, IdMoneda, COTIZACION, TOTAL, ANULADO, CodCpteAfip, "
                           "DocumentoTipo, DocumentoNumero, CondicionIva) SELECT (SELECT MAX(ID) + 1 FROM MV_CPTE), ?, "
                           "?, 0, ?, CUENTA, IDVENDEDOR, UNEGOCIO, IDCOND_CPRA_VTA, ?, ?, 0, 0, ?, DocumentoTipo, "
                           "DocumentoNumero, CondicionIva FROM MV_CPTE WHERE TC = 'FC' AND IdComprobante = "
                           "'000600000201A'"),
            {tc, id, fecha, moneda, cotizacion, codigoAfip}));
        if (cae) {
            ASSERT_TRUE(sql(QStringLiteral("INSERT INTO MV_CPTE_ELECTRONICOS (TC, IDCOMPROBANTE, CAE, VTOCAE) VALUES "
                                           "(?, ?, ?, '2025-12-31')"),
                            {tc, id, QString::fromLatin1(cae)}));
        }
    }
    // A line whose prices are stored without VAT: `cantidad` x `precio` less
    // the discount `dto` %; a Null rate is not subject to VAT.
    void linea(const QString &tc, const QString &id, const QString &descripcion, double cantidad, double precio,
               const QVariant &alicuota, double impuestos = 0, double dto = 0)
    {
        const double total = cantidad * precio * (1.0 - dto / 100.0);
        ASSERT_TRUE(sql(QStringLiteral("INSERT INTO MV_CPTE_INSUMOS (TC, IdComprobante, IdComplemento, IdArticulo, "
                                       "Descripcion, IdUnidad, Cantidad, Importe, Total, Importe_S_IVA, AlicIVA, "
                                       "Impuestos, PorcDto) VALUES (?, ?, 0, 'ART', ?, 'UN', ?, ?, ?, ?, ?, ?, ?)"),
                        {tc, id, descripcion, cantidad, precio, total, precio, alicuota, impuestos, dto}));
    }
    // The document's total: what its lines add up to.
    void totalDeSusLineas(const QString &tc, const QString &id)
    {
        ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE SET TOTAL = ? WHERE TC = ? AND IdComprobante = ?"),
                        {double(cifras(tc, id).suma()) / 100.0, tc, id}));
    }

    // The collection receipt CB 0009-<numero>-X prepared and printed: its
    // pages as text (RP_PDF_MUESTRAS=<folder> keeps the PDF).
    void imprimirRecibo(const QString &numero, QString *texto)
    {
        imprimirRecibo(QStringLiteral("CB"), numero, QString(), 1, texto);
    }
    // The same of a receipt or payment order `tc` 0009-<numero>-X (`cuenta`:
    // a payment order's account), `copias` copies on each page.
    void imprimirRecibo(const QString &tc, const QString &numero, const QString &cuenta, int copias, QString *texto)
    {
        QStringList formulas;
        ASSERT_TRUE(recibos::GeneraAuxiliarRecibo_PagoCobranza(tc, QStringLiteral("0009"), numero, QStringLiteral("X"),
                                                               cuenta, formulas, copias, 10, true)
                        .listoParaImprimir());
        m_salida->pdfs.clear();
        ParametrosImpresion p;
        p.tc = tc;
        p.idComprobante = QStringLiteral("0009") + numero + QLatin1Char('X');
        p.claveReporte = p.tc;
        p.formulasExtra = formulas;
        p.destino = platform::printdest::Printer;
        ImprimirComprobante(p);
        ASSERT_FALSE(m_salida->pdfs.isEmpty()) << m_salida->errores.join(QLatin1Char('\n')).toStdString();
        if (const QString muestras = qEnvironmentVariable("RP_PDF_MUESTRAS"); !muestras.isEmpty())
            QFile::copy(m_salida->pdfs.first(),
                        muestras + QLatin1Char('/') + tc + QLatin1Char('_') + p.idComprobante + QStringLiteral(".pdf"));
        *texto = plano(textoPdf(m_salida->pdfs.first()));
    }

    // A batch of documents of one type and letter, prepared in one call (by
    // their ids) and printed in one engine run: the preparation's result, the
    // PDF, and each document's pages as text with the first of them, by the
    // number they print.
    struct Lote {
        ResultadoPreparacion preparacion;
        QString pdf;
        QMap<QString, QString> textos;
        QMap<QString, int> primeraPagina;
    };
    void imprimirLote(const QString &tc, const QStringList &ids, Lote *lote)
    {
        QStringList citados;
        for (const QString &id : ids)
            citados << QLatin1Char('\'') + id + QLatin1Char('\'');
        QString tipo = tc;
        lote->preparacion = GeneraAuxiliarComprobantes(tipo, QString(), QString(), QString(), QString(), 3, QString(),
                                                       QString(), QString(), QString(), QString(),
                                                       citados.join(QLatin1Char(',')), QString(), false, true);
        ASSERT_TRUE(lote->preparacion.ok) << lote->preparacion.text.toStdString();
        ASSERT_EQ(lote->preparacion.comprobantes, ids.size());
        m_salida->pdfs.clear();
        ParametrosImpresion p;
        p.tc = tipo;
        p.idComprobante = ids.first();
        p.claveReporte = tipo;
        p.sinIdComprobante = true;
        p.copiaUnica = true;
        p.preparacion = lote->preparacion.preparacion;
        p.seleccion = QStringLiteral("{Aux_MV_CPte.USUARIO} = '%1' AND {AUX_MV_CPTE.Preparacion} = %2")
                          .arg(ClaveEstacionImpresion())
                          .arg(lote->preparacion.preparacion);
        p.destino = platform::printdest::Printer;
        ImprimirComprobante(p);
        ASSERT_FALSE(m_salida->pdfs.isEmpty()) << m_salida->errores.join(QLatin1Char('\n')).toStdString();
        lote->pdf = m_salida->pdfs.first();
        static const QRegularExpression numero(QStringLiteral("Punto de Venta: (\\d{4}) Comp\\. Nro: (\\d{8})"));
        const QStringList paginas = plano(textoPdf(lote->pdf)).split(QLatin1Char('\f'));
        for (int i = 0; i < paginas.size(); ++i) {
            const QRegularExpressionMatch m = numero.match(paginas.at(i));
            if (!m.hasMatch())
                continue;
            const QString id = m.captured(1) + m.captured(2) + ids.first().right(1);
            lote->textos[id] += paginas.at(i);
            lote->primeraPagina.insert(id, qMin(lote->primeraPagina.value(id, i + 1), i + 1));
        }
    }

    // The demo database as the program's generator makes it (its default
    // size, 21.395 statistics documents), in place of the tests' small
    // fixture, and the main connection opened on it as start-up does.
    void baseDeDemostracion()
    {
        DB_Dll::resetShared();
        ModGlobal::reiniciarEstado();
        cerrarConexionesPropias();
        const QString db = carpeta() + QStringLiteral("/db");
        for (const QString &f : QDir(db).entryList({QStringLiteral("*.sqlite*")}, QDir::Files))
            ASSERT_TRUE(QFile::remove(db + QLatin1Char('/') + f)) << f.toStdString();
        QProcess generador;
        generador.start(QCoreApplication::applicationDirPath() + QStringLiteral("/rp_demodb"),
                        {QStringLiteral("--out"), db, QStringLiteral("--name"), nombreBase()});
        ASSERT_TRUE(generador.waitForFinished(600000)) << generador.errorString().toStdString();
        ASSERT_EQ(generador.exitCode(), 0) << generador.readAllStandardError().toStdString();
        ASSERT_TRUE(abrirComoInicio());
        estacion("pc-caja1", "ana");
    }

    // A dollar invoice FC 0009-<factura>-A of `dolares` at `cotizacion`, of
    // the customer of FC 0009-00000205-A (whose account it returns).
    QString facturaEnDolares(const QString &factura, double dolares, double cotizacion)
    {
        const QString cuenta =
            valor(QStringLiteral("SELECT CUENTA FROM MV_CPTE WHERE TC = 'FC' AND IdComprobante = '000900000205A'"))
                .toString();
        EXPECT_TRUE(
            sql(QStringLiteral("INSERT INTO MV_CPTE (ID, TC, IdComprobante, IdComplemento, FECHA, CUENTA, "
                               "UNEGOCIO, IdMoneda, COTIZACION, TOTAL, ANULADO) VALUES ((SELECT MAX(ID) + 1 FROM "
                               "MV_CPTE), 'FC', ?, 0, '2024-12-10', ?, '   1', '   2', ?, ?, 0)"),
                {QStringLiteral("0009") + factura + QLatin1Char('A'), cuenta, cotizacion, dolares}));
        return cuenta;
    }
    // A collection receipt CB 0009-<numero>-X of `pesos` in cash, applied to
    // FC 0009-<factura>-A at `cotizacion` (Null: the application has none).
    void cobranza(const QString &numero, const QString &factura, const QString &cuenta, double pesos,
                  const QVariant &cotizacion)
    {
        const QString id = QStringLiteral("0009") + numero + QLatin1Char('X');
        ASSERT_TRUE(
            sql(QStringLiteral("INSERT INTO MV_CPTE (ID, TC, IdComprobante, IdComplemento, FECHA, CUENTA, "
                               "UNEGOCIO, IdMoneda, COTIZACION, TOTAL, ANULADO) VALUES ((SELECT MAX(ID) + 1 FROM "
                               "MV_CPTE), 'CB', ?, 0, '2024-12-27', ?, '   1', '   1', 1, ?, 0)"),
                {id, cuenta, pesos}));
        ASSERT_TRUE(sql(QStringLiteral("INSERT INTO MV_APLICACION (TC, SUCURSAL, NUMERO, LETRA, CUENTA, FECHA, "
                                       "TC_ORIGEN, SUCURSAL_ORIGEN, NUMERO_ORIGEN, LETRA_ORIGEN, IMPORTE, COTIZACION, "
                                       "TC_PRINT, IDCOMPROBANTE_PRINT) VALUES ('CB', '0009', ?, 'X', ?, '2024-12-27', "
                                       "'FC', '0009', ?, 'A', ?, ?, 'CB', ?)"),
                        {numero, cuenta, factura, pesos, cotizacion, id}));
        ASSERT_TRUE(sql(
            QStringLiteral("INSERT INTO MV_ASIENTOS (NROASIENTO, FECHA, RENGLON, CUENTA, DEBE, HABER, LEYENDA, "
                           "CONFIDENCIAL, TC, SUCURSAL, NUMERO, LETRA, FECHASUBDIARIO, CABIMPORTE, DETALLE, MONEDA, "
                           "COTIZACION) SELECT MAX(NROASIENTO) + 1, '2024-12-27', r, c, d, h, '', 0, 'CB', '0009', ?, "
                           "'X', '2024-12-27', ?, t, '   1', 1 FROM MV_ASIENTOS, (SELECT 1 AS r, ? AS c, 0 AS d, ? AS "
                           "h, 'Cobranza en dólares' AS t UNION ALL SELECT 2, '1.1.1.10', ?, 0, NULL) GROUP BY r ORDER "
                           "BY r"),
            {numero, pesos, cuenta, pesos, pesos}));
    }
    // The row of FC 0009-<factura>-A on the printed receipt: its amount,
    // applied amount and balance in cents, and the text under it.
    struct FilaRecibo {
        qint64 importe = 0, aplicado = 0, saldo = 0;
        QString propia;
    };
    static FilaRecibo filaDelRecibo(const QString &texto, const QString &factura)
    {
        const QRegularExpressionMatch m =
            QRegularExpression(
                QStringLiteral("FC-0009%1A ([\\d.]+,\\d\\d) ([\\d.]+,\\d\\d) ([\\d.]+,\\d\\d)[^\n]*\n(.*)\n")
                    .arg(factura))
                .match(texto);
        EXPECT_TRUE(m.hasMatch()) << texto.toStdString();
        const QLocale ar(QLocale::Spanish, QLocale::Argentina);
        const auto c = [&](int i) { return std::llround(ar.toDouble(m.captured(i)) * 100); };
        return {c(1), c(2), c(3), m.captured(4).trimmed()};
    }

    // A document a receipt applies: its type and id (13 characters), the
    // amount the receipt applies to it and the rate of the application
    // (Null: none).
    struct Aplicado {
        const char *tc, *id;
        double importe;
        QVariant cotizacion = QVariant();
    };
    // A journal line of a receipt: its account, debit and credit, currency
    // and rate.
    struct Renglon {
        QString cuenta;
        double debe, haber;
        const char *moneda = "   1";
        double cotizacion = 1;
    };
    // A receipt or payment order `tc` 0009-<numero>-X of `cuenta` as the
    // shop stores it: its document, its applications and its journal lines
    // in that order.
    void reciboGuardado(const QString &tc, const QString &numero, const QString &cuenta,
                        const QList<Aplicado> &aplicados, const QList<Renglon> &renglones)
    {
        const QString id = QStringLiteral("0009") + numero + QLatin1Char('X');
        ASSERT_TRUE(
            sql(QStringLiteral("INSERT INTO MV_CPTE (ID, TC, IdComprobante, IdComplemento, FECHA, CUENTA, UNEGOCIO, "
                               "IdMoneda, COTIZACION, TOTAL, ANULADO) VALUES ((SELECT MAX(ID) + 1 FROM MV_CPTE), ?, ?, "
                               "0, '2024-12-27', ?, '   1', '   1', 1, 0, 0)"),
                {tc, id, cuenta}));
        for (const Aplicado &a : aplicados) {
            const QString origen = QString::fromLatin1(a.id);
            ASSERT_TRUE(
                sql(QStringLiteral(
                        "INSERT INTO MV_APLICACION (TC, SUCURSAL, NUMERO, LETRA, CUENTA, FECHA, TC_ORIGEN, "
                        "SUCURSAL_ORIGEN, NUMERO_ORIGEN, LETRA_ORIGEN, IMPORTE, COTIZACION, TC_PRINT, "
                        "IDCOMPROBANTE_PRINT) VALUES (?, '0009', ?, 'X', ?, '2024-12-27', ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {tc, numero, cuenta, QString::fromLatin1(a.tc), origen.left(4), origen.mid(4, 8), origen.right(1),
                     a.importe, a.cotizacion, tc, id}));
        }
        const qint64 asiento = valor(QStringLiteral("SELECT MAX(NROASIENTO) + 1 FROM MV_ASIENTOS")).toLongLong();
        for (int i = 0; i < renglones.size(); ++i) {
            const Renglon &r = renglones.at(i);
            ASSERT_TRUE(
                sql(QStringLiteral(
                        "INSERT INTO MV_ASIENTOS (NROASIENTO, FECHA, RENGLON, CUENTA, DEBE, HABER, LEYENDA, "
                        "CONFIDENCIAL, TC, SUCURSAL, NUMERO, LETRA, FECHASUBDIARIO, CABIMPORTE, DETALLE, MONEDA, "
                        "COTIZACION) VALUES (?, '2024-12-27', ?, ?, ?, ?, '', 0, ?, '0009', ?, 'X', "
                        "'2024-12-27', 0, ?, ?, ?)"),
                    {asiento, i + 1, r.cuenta, r.debe, r.haber, tc, numero,
                     i == 0 ? QVariant(QStringLiteral("Recibo de prueba")) : QVariant(), QString::fromLatin1(r.moneda),
                     r.cotizacion}));
        }
    }
    // A sales invoice FC 0009-<numero>-A of the account of FC
    // 0009-00000205-A for `total` in `moneda` at `cotizacion`.
    void facturaDeVenta(const QString &numero, double total, const char *moneda = "   1", double cotizacion = 1)
    {
        ASSERT_TRUE(
            sql(QStringLiteral("INSERT INTO MV_CPTE (ID, TC, IdComprobante, IdComplemento, FECHA, CUENTA, UNEGOCIO, "
                               "IdMoneda, COTIZACION, TOTAL, ANULADO) SELECT (SELECT MAX(ID) + 1 FROM MV_CPTE), 'FC', "
                               "?, 0, '2024-12-10', CUENTA, '   1', ?, ?, ?, 0 FROM MV_CPTE WHERE TC = 'FC' AND "
                               "IdComprobante = '000900000205A'"),
                {QStringLiteral("0009") + numero + QLatin1Char('A'), QString::fromLatin1(moneda), cotizacion, total}));
    }
    QString cuentaDelCliente()
    {
        return valor(QStringLiteral("SELECT CUENTA FROM MV_CPTE WHERE TC = 'FC' AND IdComprobante = '000900000205A'"))
            .toString();
    }

    // A receipt or payment order printed, `copias` copies on its page, and
    // read back against the tables: each document it applies on a row of
    // each copy, once, with its date, its amount (in the receipt's
    // currency: a document in another currency at the application's rate),
    // what the receipt applies and its balance; each payment medium of the
    // journal once per copy with its amount; and the totals, each the exact
    // sum of the stored values rounded once ("A cuenta" or "Anticipo": what
    // the document's own lines on the account hold less what the document
    // itself applies). Every expected figure is worked here from the stored
    // rows, in exact decimals.
    void comprobarRecibo(const QString &tc, const QString &numero, const QString &cuenta, int copias)
    {
        SCOPED_TRACE((tc + QLatin1Char(' ') + numero).toStdString());
        const QString id = QStringLiteral("0009") + numero + QLatin1Char('X');
        const bool cobranza = tc.startsWith(QLatin1String("CB"));
        // The applications, by origin document, in the order the page lists them.
        QMap<QString, QList<QVariantMap>> porOrigen;
        for (const QVariantMap &a : filas(QStringLiteral("SELECT TC_ORIGEN || '-' || SUCURSAL_ORIGEN || "
                                                         "NUMERO_ORIGEN || LETRA_ORIGEN AS DOC, * FROM MV_APLICACION "
                                                         "WHERE TC_PRINT = ? AND IDCOMPROBANTE_PRINT = ?"),
                                          {tc, id}))
            porOrigen[campo(a, QStringLiteral("DOC")).toString()] << a;
        Entero importes = 0, aplicados = 0, saldos = 0;
        QString texto;
        ASSERT_NO_FATAL_FAILURE(imprimirRecibo(tc, numero, cuenta, copias, &texto));
        for (auto it = porOrigen.cbegin(); it != porOrigen.cend(); ++it) {
            const QVariantMap &a = it.value().first();
            const QString tco = campo(a, QStringLiteral("TC_ORIGEN")).toString();
            const QString ido = it.key().mid(tco.size() + 1);
            QList<QVariantMap> doc = filas(QStringLiteral("SELECT FECHA, TOTAL AS IMPORTE, TRIM(IdMoneda) AS MONEDA "
                                                          "FROM MV_CPTE WHERE TC = ? AND IdComprobante = ?"),
                                           {tco, ido});
            if (doc.isEmpty())
                doc = filas(QStringLiteral("SELECT FECHA, IMPORTE, '1' AS MONEDA FROM C_MV_CPTE WHERE TC = ? AND "
                                           "IDCOMPROBANTE = ?"),
                            {tco, ido});
            ASSERT_EQ(doc.size(), 1) << it.key().toStdString();
            Entero aplicado = 0;
            for (const QVariantMap &x : it.value())
                aplicado += exacto(campo(x, QStringLiteral("IMPORTE")).toDouble());
            Entero todo = 0; // every application of the document, by any receipt
            for (const QVariantMap &x :
                 filas(QStringLiteral("SELECT IMPORTE FROM MV_APLICACION WHERE TC_ORIGEN || '-' || SUCURSAL_ORIGEN || "
                                      "NUMERO_ORIGEN || LETRA_ORIGEN = ?"),
                       {it.key()}))
                todo += exacto(campo(x, QStringLiteral("IMPORTE")).toDouble());
            const Entero total = exacto(campo(doc.first(), QStringLiteral("IMPORTE")).toDouble());
            Entero importe = total, saldo = total - todo;
            qint64 saldoImpreso = centavosExactos(saldo);
            if (campo(doc.first(), QStringLiteral("MONEDA")).toString() != QLatin1String("1")) {
                // This receipt alone pays it, at the application's rate.
                EXPECT_EQ(todo, aplicado);
                importe = porExacto(total, exacto(campo(a, QStringLiteral("COTIZACION")).toDouble()));
                saldo = importe - aplicado;
                saldoImpreso = centavosExactos(importe) - centavosExactos(aplicado);
            }
            importes += importe;
            aplicados += aplicado;
            saldos += saldo;
            const QString fecha =
                QDate::fromString(campo(doc.first(), QStringLiteral("FECHA")).toString().left(10), Qt::ISODate)
                    .toString(QStringLiteral("dd/MM/yyyy"));
            const QRegularExpression fila(QStringLiteral("(?m)^ ?%1 %2 %3 %4 %5( |$)")
                                              .arg(QRegularExpression::escape(fecha),
                                                   QRegularExpression::escape(it.key()),
                                                   QRegularExpression::escape(dinero(centavosExactos(importe))),
                                                   QRegularExpression::escape(dinero(centavosExactos(aplicado))),
                                                   QRegularExpression::escape(dinero(saldoImpreso))));
            EXPECT_EQ(texto.count(fila), copias) << fila.pattern().toStdString() << "\n" << texto.toStdString();
            EXPECT_EQ(texto.count(it.key()), copias) << it.key().toStdString();
        }
        // The payment media of the journal, each once per copy.
        Entero medios = 0;
        for (const QVariantMap &l :
             filas(QStringLiteral("SELECT c.Descripcion, a.DEBE, a.HABER FROM MV_ASIENTOS a JOIN MA_CUENTAS c ON "
                                  "c.Codigo = a.CUENTA WHERE a.TC = ? AND a.SUCURSAL = '0009' AND a.NUMERO = ? AND "
                                  "a.LETRA = 'X' AND UPPER(TRIM(c.MEDIODEPAGO)) IN ('EF', 'CH', 'TJ', 'DB', 'DC')"),
                   {tc, numero})) {
            const Entero debe = exacto(campo(l, QStringLiteral("DEBE")).toDouble());
            const Entero haber = exacto(campo(l, QStringLiteral("HABER")).toDouble());
            const Entero monto = cobranza ? debe - haber : haber - debe;
            medios += monto;
            const QRegularExpression medio(
                QStringLiteral("(?m)%1 .*%2(?: |$)")
                    .arg(QRegularExpression::escape(campo(l, QStringLiteral("Descripcion")).toString().trimmed()),
                         QRegularExpression::escape(dinero(centavosExactos(monto)))));
            EXPECT_EQ(texto.count(medio), copias) << medio.pattern().toStdString() << "\n" << texto.toStdString();
        }
        // The account's own lines: what a collection credits to the customer,
        // what a payment order debits to the supplier.
        Entero propias = 0;
        bool conLineaPropia = false;
        for (const QVariantMap &l :
             filas(QStringLiteral("SELECT a.DEBE, a.HABER FROM MV_ASIENTOS a JOIN MV_CPTE c ON c.TC = a.TC AND "
                                  "c.IdComprobante = a.SUCURSAL || a.NUMERO || a.LETRA AND c.CUENTA = a.CUENTA "
                                  "WHERE a.TC = ? AND a.SUCURSAL = '0009' AND a.NUMERO = ? AND a.LETRA = 'X'"),
                   {tc, numero})) {
            const Entero debe = exacto(campo(l, QStringLiteral("DEBE")).toDouble());
            const Entero haber = exacto(campo(l, QStringLiteral("HABER")).toDouble());
            propias += cobranza ? haber - debe : debe - haber;
            conLineaPropia = true;
        }
        Entero propiasAplicadas = 0; // what the document itself applies
        for (const QVariantMap &x :
             filas(QStringLiteral("SELECT IMPORTE FROM MV_APLICACION WHERE TC = ? AND SUCURSAL = '0009' AND NUMERO = ? "
                                  "AND LETRA = 'X'"),
                   {tc, numero}))
            propiasAplicadas += exacto(campo(x, QStringLiteral("IMPORTE")).toDouble());
        const Entero diferencia = conLineaPropia ? propias - propiasAplicadas : medios - aplicados;
        const qint64 anticipo = centavosExactos(diferencia);
        const QStringList totales{
            QStringLiteral("Total comprobantes: ") + dinero(centavosExactos(importes)),
            QStringLiteral("Total aplicado: ") + dinero(centavosExactos(aplicados)),
            QStringLiteral("Saldo de los comprobantes: ") + dinero(centavosExactos(saldos)),
            QStringLiteral("TOTAL VALORES: $ ") + dinero(centavosExactos(medios)),
            cobranza           ? QStringLiteral("A cuenta: ") + dinero(anticipo)
                : anticipo > 0 ? QStringLiteral("Anticipo: ") + dinero(anticipo)
                               : QStringLiteral("Anticipo: 0"),
        };
        for (const QString &t : totales) {
            const QRegularExpression total(QStringLiteral("(?m)") + QRegularExpression::escape(t)
                                           + QStringLiteral("(?: |$)"));
            EXPECT_EQ(texto.count(total), copias) << t.toStdString() << "\n" << texto.toStdString();
        }
        m_texto = texto;
    }

    QTemporaryDir m_pdfs;
    QJsonObject m_qr;           // the last document's QR as read from its page
    QString m_texto;            // the last document's page as text
    QStringList m_advertencias; // what the last document's preparation warned of
    std::unique_ptr<testsupport::PdfPorImpresion> m_salida;
    std::unique_ptr<platform::ScriptedMessages> m_cajas;
};

} // namespace

// Every printable sales document of the demo database, and a sample of the
// statistics' invoices and credit notes (letters A and B, pesos and dollars).
TEST_F(CifrasComprobantes, CadaComprobanteDeVentaSumaSuTotal)
{
    QList<QPair<QString, QString>> documentos;
    for (const QVariantMap &d :
         filas(QStringLiteral("SELECT TC, IdComprobante FROM MV_CPTE WHERE TC IN ('FC', 'NC', 'ND', 'NP', 'OT', 'PR') "
                              "AND NOT EXISTS (SELECT 1 FROM MV_CPTE_ITEMS i WHERE i.IdCpte = MV_CPTE.ID) "
                              "UNION ALL SELECT * FROM (SELECT TC, MIN(IdComprobante) FROM MV_CPTE c WHERE EXISTS "
                              "(SELECT 1 FROM MV_CPTE_ITEMS i WHERE i.IdCpte = c.ID) GROUP BY TC, "
                              "SUBSTRING(IdComprobante, 13, 1), IdMoneda)")))
        documentos << qMakePair(campo(d, QStringLiteral("TC")).toString(),
                                campo(d, QStringLiteral("IdComprobante")).toString());
    ASSERT_GE(documentos.size(), 16);
    for (const char *esperado :
         {"FC 000500000101A", "FC 000500000102B", "NC 000500000103A", "NC 000500000104B", "NP 000500000106X",
          "OT 000500000107X", "FC 000600000201A", "FC 000600000202B", "FC 000900000205A", "FC 000100000001A"})
        EXPECT_TRUE(std::any_of(documentos.cbegin(), documentos.cend(), [&](const auto &d) {
            return d.first + QLatin1Char(' ') + d.second == QLatin1String(esperado);
        })) << esperado;
    for (const auto &[tc, id] : documentos)
        comprobar(tc, id);
}

// Every statistics document of the demo database, printed in batches of one
// type and letter (one preparation and one engine run each): on each
// document's pages the figures above the total add up to the TOTAL printed,
// which is the stored one; net and VAT (or the subtotal and the VAT
// contained) are the ones SQL works out from the sales lines, the VAT of the
// rate rounded as the stored totals were (halves away from zero). The first
// document of each batch is authorised, and the importe of the QR on its page
// is the page's TOTAL. The batches are shared out among the parts of the
// case (batch n in part n modulo kPartes), so that each part is a short run of
// its own and the parts run side by side.
namespace {
constexpr int kPartes = 24;
class CifrasDeEstadistica : public CifrasComprobantes, public ::testing::WithParamInterface<int> {};
} // namespace

TEST_P(CifrasDeEstadistica, CadaComprobanteDeEstadisticaSumaSuTotal)
{
    ASSERT_NO_FATAL_FAILURE(baseDeDemostracion());
    // Each document's figures from the sales lines (prices without VAT, 21%).
    struct Esperado {
        QString tc, id;
        qint64 neto, total;
        QString simbolo;
    };
    QMap<QString, QList<Esperado>> lotes; // by type and letter
    int documentos = 0;
    for (const QVariantMap &d : filas(QStringLiteral(
             "SELECT m.TC, m.IdComprobante, m.ID, m.TOTAL, COALESCE(NULLIF(TRIM(mo.SIMBOLO), ''), '$') AS SIMBOLO, "
             "(SELECT SUM(ROUND(i.CANTIDAD * i.PRECIO * 100, 0)) FROM MV_CPTE_ITEMS i WHERE i.IdCpte = m.ID) AS NETO "
             "FROM MV_CPTE m LEFT JOIN TA_MONEDAS mo ON mo.IdMoneda = m.IdMoneda AND TRIM(m.IdMoneda) <> '1' WHERE "
             "EXISTS (SELECT 1 FROM MV_CPTE_ITEMS i WHERE i.IdCpte = m.ID) ORDER BY m.ID"))) {
        const QString tc = campo(d, QStringLiteral("TC")).toString();
        const QString id = campo(d, QStringLiteral("IdComprobante")).toString();
        lotes[tc + QLatin1Char('-') + id.right(1)] << Esperado{tc, id, campo(d, QStringLiteral("NETO")).toLongLong(),
                                                               centavos(campo(d, QStringLiteral("TOTAL")).toDouble()),
                                                               campo(d, QStringLiteral("SIMBOLO")).toString()};
        ++documentos;
    }
    ASSERT_GE(documentos, 20000);
    ASSERT_TRUE(std::any_of(lotes.value(QStringLiteral("FC-A")).cbegin(), lotes.value(QStringLiteral("FC-A")).cend(),
                            [](const Esperado &e) { return e.id == QLatin1String("000100000405A"); }));

    static const QRegularExpression cifra(
        QStringLiteral("(Importe Neto Gravado|IVA \\d+(?:,\\d+)?%|Importe Exento|Importe No Gravado|Otros "
                       "Impuestos|Subtotal): (-?[\\d.]+,\\d\\d)"));
    const QLocale ar(QLocale::Spanish, QLocale::Argentina);
    constexpr int kLote = 500;
    int impresos = 0, conQr = 0, deEstaParte = 0, lotesDeEstaParte = 0, numeroDeLote = 0;
    bool visto405 = false, espera405 = false;
    for (auto l = lotes.cbegin(); l != lotes.cend(); ++l) {
        for (qsizetype desde = 0; desde < l.value().size(); desde += kLote) {
            if (numeroDeLote++ % kPartes != GetParam())
                continue;
            const QList<Esperado> lote = l.value().mid(desde, kLote);
            deEstaParte += int(lote.size());
            ++lotesDeEstaParte;
            espera405 = espera405 || std::any_of(lote.cbegin(), lote.cend(), [](const Esperado &e) {
                            return e.tc == QLatin1String("FC") && e.id == QLatin1String("000100000405A");
                        });
            SCOPED_TRACE((l.key() + QStringLiteral(" desde ") + QString::number(desde)).toStdString());
            // The batch's first document is authorised: its page carries the QR.
            const Esperado &autorizado = lote.first();
            ASSERT_TRUE(sql(QStringLiteral("INSERT INTO MV_CPTE_ELECTRONICOS (TC, IDCOMPROBANTE, CAE, VTOCAE) "
                                           "VALUES (?, ?, '74511234500111', '2030-12-31')"),
                            {autorizado.tc, autorizado.id}));
            QStringList ids;
            for (const Esperado &e : lote)
                ids << e.id;
            Lote impreso;
            ASSERT_NO_FATAL_FAILURE(imprimirLote(autorizado.tc, ids, &impreso));
            // Their stored totals were worked by the printing's own rule: none
            // goes to the fallback of a document that does not add up.
            EXPECT_TRUE(impreso.preparacion.sinAdvertencias()) << impreso.preparacion.text.toStdString();
            // Each document's lines, from the sales tables.
            QHash<QString, QList<QVariantMap>> lineas;
            for (const QVariantMap &x :
                 filas(QStringLiteral(
                           "SELECT m.IdComprobante AS Cpte, i.IDARTICULO AS IdArticulo, a.DESCRIPCION AS "
                           "Descripcion, ISNULL(a.IDUNIDAD, 'UN') AS IdUnidad, i.CANTIDAD AS Cantidad, i.PRECIO "
                           "AS Importe, i.PRECIO AS Importe_S_IVA, i.CANTIDAD * i.PRECIO AS Total, 21.0 AS "
                           "AlicIVA FROM MV_CPTE m JOIN MV_CPTE_ITEMS i ON i.IdCpte = m.ID LEFT JOIN "
                           "MA_ARTICULOS a ON a.IdArticulo = i.IDARTICULO WHERE m.TC = ? AND m.IdComprobante "
                           "IN (%1)")
                           .arg(QStringLiteral("?,").repeated(ids.size()).chopped(1)),
                       QVariantList{autorizado.tc} + QVariant(ids).toList()))
                lineas[campo(x, QStringLiteral("Cpte")).toString()] << x;
            const QString pdf = impreso.pdf;
            const QMap<QString, QString> &textos = impreso.textos;
            const QMap<QString, int> &primeraPagina = impreso.primeraPagina;
            for (const Esperado &e : lote) {
                SCOPED_TRACE((e.tc + QLatin1Char(' ') + e.id).toStdString());
                const QString texto = textos.value(e.id);
                ASSERT_FALSE(texto.isEmpty()) << "not printed";
                const bool nota = e.tc == QLatin1String("NC");
                const qint64 total = nota ? std::abs(e.total) : e.total;
                const qint64 neto = nota && e.total < 0 ? -e.neto : e.neto;
                const qint64 iva = redondeado(neto * 21, 100);
                EXPECT_EQ(neto + iva, total) << "the document contradicts its lines";
                const QString lineaTotal = QStringLiteral("TOTAL: ") + e.simbolo + QLatin1Char(' ') + dinero(total);
                EXPECT_TRUE(texto.contains(lineaTotal)) << lineaTotal.toStdString() << "\n" << texto.toStdString();
                qint64 suma = 0;
                for (auto m = cifra.globalMatch(texto); m.hasNext();)
                    suma += centavos(ar.toDouble(m.next().captured(2)));
                EXPECT_EQ(dinero(suma), dinero(total)) << texto.toStdString();
                // An A page has its VAT rows; a B page the VAT its total holds
                // (worked from the total, the VAT of the whole net).
                const bool letraA = e.id.endsWith(QLatin1Char('A'));
                if (!letraA) {
                    EXPECT_EQ(redondeado(total * 210, 1210), iva);
                }
                const QStringList desglose = letraA
                    ? QStringList{QStringLiteral("Importe Neto Gravado: ") + dinero(neto),
                                  QStringLiteral("IVA 21%: ") + dinero(iva)}
                    : QStringList{QStringLiteral("Subtotal: ") + dinero(total),
                                  QStringLiteral("IVA Contenido 21%: ") + dinero(iva)};
                for (const QString &x : desglose)
                    EXPECT_TRUE(texto.contains(x)) << x.toStdString() << "\n" << texto.toStdString();
                // Every row's price and amount, and the cents in words.
                const QList<QVariantMap> renglonesDelDocumento = lineas.value(e.id);
                EXPECT_FALSE(renglonesDelDocumento.isEmpty());
                for (const QVariantMap &x : renglonesDelDocumento) {
                    const QRegularExpression fila = filaEsperada(x, letraA, nota, nota && e.neto < 0);
                    EXPECT_TRUE(texto.contains(fila)) << fila.pattern().toStdString() << "\n" << texto.toStdString();
                }
                EXPECT_TRUE(texto.contains(QStringLiteral(" con %1/100").arg(total % 100, 2, 10, QLatin1Char('0'))))
                    << texto.toStdString();
                if (e.id == QLatin1String("000100000405A") && e.tc == QLatin1String("FC")) {
                    visto405 = true;
                    EXPECT_TRUE(texto.contains(QStringLiteral("Importe Neto Gravado: 4.730,50")));
                    EXPECT_TRUE(texto.contains(QStringLiteral("IVA 21%: 993,41")));
                    EXPECT_TRUE(texto.contains(QStringLiteral("TOTAL: $ 5.723,91")));
                }
                ++impresos;
            }

            // The QR on the authorised document's first page: its importe is the page's TOTAL.
            const int pagina = primeraPagina.value(autorizado.id);
            ASSERT_GT(pagina, 0);
            QTemporaryDir dir;
            ::ejecutar(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-f"),
                        QString::number(pagina), QStringLiteral("-l"), QString::number(pagina),
                        QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("p"))});
            // The agency's QR among whatever else zbarimg reads on the page
            // (it may take a run of the page's figures for a linear code).
            QString qr;
            for (const QString &s :
                 decodificarQr(testsupport::readAll(dir.filePath(QStringLiteral("p.png")))).split(QLatin1Char('\n')))
                if (s.startsWith(QStringLiteral("https://")))
                    qr = s;
            ASSERT_TRUE(qr.startsWith(QStringLiteral("https://www.afip.gob.ar/fe/qr/?p="))) << qr.toStdString();
            const QJsonObject j =
                QJsonDocument::fromJson(QByteArray::fromBase64(qr.mid(qr.indexOf(QLatin1Char('=')) + 1).toLatin1()))
                    .object();
            const QString texto = textos.value(autorizado.id);
            const QRegularExpressionMatch t =
                QRegularExpression(QStringLiteral("TOTAL: \\S+ ([\\d.]+,\\d\\d)")).match(texto);
            ASSERT_TRUE(t.hasMatch()) << texto.toStdString();
            EXPECT_EQ(std::llround(j.value(QStringLiteral("importe")).toDouble() * 100),
                      centavos(ar.toDouble(t.captured(1))));
            ++conQr;
        }
    }
    ASSERT_GT(lotesDeEstaParte, 0) << "a part without batches: fewer batches than parts";
    EXPECT_EQ(impresos, deEstaParte);
    EXPECT_EQ(visto405, espera405);
    EXPECT_EQ(conQr, lotesDeEstaParte);
}

INSTANTIATE_TEST_SUITE_P(Partes, CifrasDeEstadistica, ::testing::Range(0, kPartes));

// Lines the demo documents do not have, each in a document that must still add
// up: 27%, exempt, untaxed, other taxes, and amounts of nine and ten digits.
TEST_F(CifrasComprobantes, AlicuotasExentoNoGravadoEImportesGrandes)
{
    const QString linea = QStringLiteral(
        "INSERT INTO MV_CPTE_INSUMOS (TC, IdComprobante, IdComplemento, IdArticulo, Descripcion, IdUnidad, Cantidad, "
        "Importe, Total, Importe_S_IVA, AlicIVA, Impuestos) VALUES (?, ?, 0, ?, ?, 'UN', ?, ?, ?, ?, ?, ?)");
    const struct {
        const char *caso, *tc, *id;
        QVariantList lineas; // article, description, quantity, unit price, rate, other taxes
        QStringList vistos;
    } casos[] = {
        {"27%, exento, no gravado e impuestos en una factura A",
         "FC",
         "000500000101A",
         {QStringLiteral("GAS"), QStringLiteral("SERVICIO DE GAS"), 2, 500.0, 27.0, 150.0, QStringLiteral("LIB"),
          QStringLiteral("LIBRO TECNICO"), 1, 500.0, 0.0, 0.0, QStringLiteral("SEL"), QStringLiteral("SELLADO"), 1,
          200.0, QVariant(), 0.0},
         {QStringLiteral("IVA 27%: 270,00"), QStringLiteral("Importe Exento: 500,00"),
          QStringLiteral("Importe No Gravado: 200,00"), QStringLiteral("Otros Impuestos: 150,00")}},
        {"27% y exento en una factura B",
         "FC",
         "000600000202B",
         {QStringLiteral("GAS"), QStringLiteral("SERVICIO DE GAS"), 1, 1000.0, 27.0, 0.0, QStringLiteral("LIB"),
          QStringLiteral("LIBRO TECNICO"), 1, 800.0, 0.0, 0.0},
         {QStringLiteral("IVA Contenido 27%: 270,00"), QStringLiteral("IVA Contenido 21%: 5.145,00"),
          QStringLiteral("1.270,00")}},
        {"precio unitario de nueve cifras y total de diez",
         "FC",
         "000600000201A",
         {QStringLiteral("GRU"), QStringLiteral("GRUA TORRE"), 12, 642791551.25, 10.5, 0.0},
         {QStringLiteral("642.791.551,25"), QStringLiteral("7.713.498.615,00")}},
        {"total de doce cifras en una factura B",
         "FC",
         "000600000202B",
         {QStringLiteral("EDI"), QStringLiteral("EDIFICIO"), 1, 816243240000.0, 21.0, 0.0},
         {QStringLiteral("987.654.320.400,00")}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.caso);
        empezarDeNuevo();
        const QString tc = QString::fromLatin1(caso.tc), id = QString::fromLatin1(caso.id);
        for (qsizetype i = 0; i + 5 < caso.lineas.size(); i += 6) {
            const double cantidad = caso.lineas.at(i + 2).toDouble(), precio = caso.lineas.at(i + 3).toDouble();
            ASSERT_TRUE(sql(linea,
                            {tc, id, caso.lineas.at(i), caso.lineas.at(i + 1), cantidad, precio, cantidad * precio,
                             precio, caso.lineas.at(i + 4), caso.lineas.at(i + 5)}));
        }
        // The document's total is what its lines now add up to.
        ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE SET TOTAL = ? WHERE TC = ? AND IdComprobante = ?"),
                        {double(cifras(tc, id).suma()) / 100.0, tc, id}));
        comprobar(tc, id);
        const QString texto = plano(textoPdf(m_salida->pdfs.value(0)));
        for (const QString &v : caso.vistos)
            EXPECT_TRUE(texto.contains(v)) << v.toStdString() << "\n" << texto.toStdString();
    }
}

// An amount no field can show whole is refused before printing, like an
// amount too large for its words.
TEST_F(CifrasComprobantes, ImporteQueNoCabeSeRechazaAntesDeImprimir)
{
    ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE_INSUMOS SET Importe = 1500000000000, Importe_S_IVA = 1500000000000, "
                                   "Total = 15000000000000 WHERE TC = 'FC' AND IdComprobante = '000600000201A' AND "
                                   "IdArticulo = '100003'")));
    QString tc = QStringLiteral("FC");
    const ResultadoPreparacion r = PrepararComprobante(tc, QStringLiteral("000600000201A"), true);
    EXPECT_FALSE(r.listoParaImprimir());
    EXPECT_TRUE(r.avisos.contains(
        QStringLiteral("El comprobante FC 0006-00000201-A tiene un importe demasiado grande para imprimirlo.")))
        << r.avisos.join(QLatin1Char('\n')).toStdString();
}

// A credit note stored with a negative total carries the amount it was issued
// for; the agency's codes come from the document.
TEST_F(CifrasComprobantes, QrDeNotaDeCreditoGuardadaEnNegativo)
{
    ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE SET TOTAL = -3630.5, DocumentoTipo = 'CUIT', DocumentoNumero = "
                                   "'30.60888155.3' WHERE TC = 'NC' AND IdComprobante = '000600000203A'")));
    QString tc = QStringLiteral("NC");
    ASSERT_TRUE(PrepararComprobante(tc, QStringLiteral("000600000203A"), true).ok);
    const sqldialect::ProgramValueFunctions own; // SQLite's hex: the test's own statement
    const QString qr = decodificarQr(QByteArray::fromHex(
        valor(QStringLiteral("SELECT hex(QR_AFIP) FROM AUX_MV_CPTEQR WHERE TC = 'NC' AND IdComprobante = "
                             "'000600000203A'"))
            .toString()
            .toLatin1()));
    const QJsonObject j =
        QJsonDocument::fromJson(QByteArray::fromBase64(qr.mid(qr.indexOf(QLatin1Char('=')) + 1).toLatin1())).object();
    EXPECT_EQ(j.value(QStringLiteral("importe")).toDouble(), 3630.5);
    EXPECT_EQ(j.value(QStringLiteral("tipoCmp")).toInt(), 3);
    EXPECT_EQ(j.value(QStringLiteral("tipoDocRec")).toInt(), 80);
    EXPECT_TRUE(j.value(QStringLiteral("nroDocRec")).isDouble());
    EXPECT_EQ(j.value(QStringLiteral("nroDocRec")).toDouble(), 30608881553.0);
    EXPECT_EQ(j.value(QStringLiteral("tipoCodAut")).toString(), QStringLiteral("E"));
}

// Every breakdown row the preparation can write has its place on an A and a
// B invoice: five rates, exempt, untaxed and other taxes (nine places above
// the total on A; the subtotal, other taxes and five rates contained on B).
TEST_F(CifrasComprobantes, TodasLasAlicuotasYOtrosImpuestosEnAyB)
{
    for (const char *idLatin : {"000600000220A", "000600000221B"}) {
        const QString id = QString::fromLatin1(idLatin);
        SCOPED_TRACE(idLatin);
        ASSERT_NO_FATAL_FAILURE(nuevoDocumento(QStringLiteral("FC"), id, QStringLiteral("2024-12-16"),
                                               QStringLiteral("   1"), 1, id.endsWith(QLatin1Char('A')) ? 1 : 6,
                                               "74511234500099"));
        ASSERT_NO_FATAL_FAILURE(linea(QStringLiteral("FC"), id, QStringLiteral("GAS"), 1, 1000, 27.0));
        ASSERT_NO_FATAL_FAILURE(linea(QStringLiteral("FC"), id, QStringLiteral("CINTA"), 1, 1000, 21.0, 50));
        ASSERT_NO_FATAL_FAILURE(linea(QStringLiteral("FC"), id, QStringLiteral("PAN"), 1, 500, 10.5));
        ASSERT_NO_FATAL_FAILURE(linea(QStringLiteral("FC"), id, QStringLiteral("DIARIO"), 1, 400, 5.0));
        ASSERT_NO_FATAL_FAILURE(linea(QStringLiteral("FC"), id, QStringLiteral("LIBRO"), 1, 300.2, 2.5));
        ASSERT_NO_FATAL_FAILURE(linea(QStringLiteral("FC"), id, QStringLiteral("MEDICAMENTO"), 1, 200, 0.0));
        ASSERT_NO_FATAL_FAILURE(linea(QStringLiteral("FC"), id, QStringLiteral("SELLADO"), 1, 100, QVariant()));
        ASSERT_NO_FATAL_FAILURE(totalDeSusLineas(QStringLiteral("FC"), id));
        comprobar(QStringLiteral("FC"), id);
        const Cifras c = cifras(QStringLiteral("FC"), id);
        EXPECT_EQ(c.otros, 5000);
        EXPECT_EQ(c.neto.size(), 5);
        QStringList vistos{QStringLiteral("Otros Impuestos: 50,00")};
        for (auto it = c.neto.cbegin(); it != c.neto.cend(); ++it)
            vistos << (id.endsWith(QLatin1Char('A')) ? QStringLiteral("IVA ") : QStringLiteral("IVA Contenido "))
                    + etiquetaAlicuota(it.key()) + QStringLiteral(": ") + dinero(c.ivaDe(it.key()));
        for (const QString &v : vistos)
            EXPECT_TRUE(m_texto.contains(v)) << v.toStdString() << "\n" << m_texto.toStdString();
    }
}

// A layout that shows the breakdown has a place for each row the preparation
// can write (1 to 9 above the total, 11 to 15 below it): a layout that drops
// one prints a breakdown that does not add up to its total.
TEST_F(CifrasComprobantes, CadaFormularioConDesgloseTieneTodosLosLugares)
{
    const QDir carpeta(platform::programFolder() + QStringLiteral("/RPTS_CORVAXIS"));
    const auto leer = [&carpeta](const QString &nombre) {
        QFile f(carpeta.filePath(nombre));
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    };
    int conDesglose = 0;
    for (const QString &nombre : carpeta.entryList({QStringLiteral("*.RPT")}, QDir::Files)) {
        // The layout as printed: its include chain, items hidden on the way left out.
        QStringList ocultos;
        QJsonObject definicion = leer(nombre);
        for (int i = 0; i < 10 && definicion.contains(QStringLiteral("include")); ++i) {
            for (const QJsonValue &h : definicion.value(QStringLiteral("hide")).toArray())
                ocultos << h.toString();
            definicion = leer(definicion.value(QStringLiteral("include")).toString());
        }
        const QString texto = QString::fromUtf8(QJsonDocument(definicion).toJson(QJsonDocument::Compact));
        if (!texto.contains(QStringLiteral("{AUX_MV_CPTE.Tipo} = 'IV'")))
            continue;
        SCOPED_TRACE(nombre.toStdString());
        ++conDesglose;
        QSet<QString> sumas;
        for (const QJsonValue &t : definicion.value(QStringLiteral("totals")).toArray())
            sumas << t.toObject().value(QStringLiteral("when")).toString().simplified();
        QStringList itemsVisibles;
        const QJsonObject bandas = definicion.value(QStringLiteral("bands")).toObject();
        for (auto b = bandas.constBegin(); b != bandas.constEnd(); ++b)
            for (const QJsonValue &item : b.value().toObject().value(QStringLiteral("items")).toArray())
                if (!ocultos.contains(item.toObject().value(QStringLiteral("id")).toString()))
                    itemsVisibles << item.toObject().value(QStringLiteral("value")).toString();
        for (int lugar : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15}) {
            EXPECT_TRUE(sumas.contains(
                QStringLiteral("{AUX_MV_CPTE.Tipo} = 'IV' and Trim({AUX_MV_CPTE.Columna1}) = '%1'").arg(lugar)))
                << "no total reads place " << lugar;
            EXPECT_TRUE(
                std::any_of(itemsVisibles.cbegin(), itemsVisibles.cend(),
                            [lugar](const QString &v) { return v.contains(QStringLiteral("{@Monto%1}").arg(lugar)); }))
                << "place " << lugar << " is not printed";
        }
    }
    EXPECT_GE(conDesglose, 30); // every invoice and note layout, plain and electronic
}

// A dollar and a euro invoice dated a day without quotations: each prints
// with its own rate (as stored, every decimal), and its QR carries that rate
// and the agency's code of its currency.
TEST_F(CifrasComprobantes, MonedaExtranjeraEnUnDiaSinCotizacion)
{
    ASSERT_TRUE(sql(QStringLiteral("INSERT INTO TA_MONEDAS (IdMoneda, DESCRIPCION, SIMBOLO, COTIZACION, LOCAL, "
                                   "CodigoAfip) VALUES ('   3', 'EUROS', 'EUR', 1100, 0, '060')")));
    EXPECT_EQ(
        valor(QStringLiteral("SELECT COUNT(*) FROM TA_COTIZACION WHERE SUBSTRING(FECHA_HORA, 1, 10) = '2023-06-01'"))
            .toInt(),
        0);
    const struct {
        const char *id, *moneda, *codigo;
        double cotizacion;
    } casos[] = {{"000600000222A", "   3", "060", 1234.5678}, {"000600000223B", "   2", "DOL", 1008.66}};
    for (const auto &caso : casos) {
        const QString id = QString::fromLatin1(caso.id);
        SCOPED_TRACE(caso.id);
        ASSERT_NO_FATAL_FAILURE(nuevoDocumento(QStringLiteral("FC"), id, QStringLiteral("2023-06-01"),
                                               QString::fromLatin1(caso.moneda), caso.cotizacion,
                                               id.endsWith(QLatin1Char('A')) ? 1 : 6, "74511234500098"));
        ASSERT_NO_FATAL_FAILURE(
            linea(QStringLiteral("FC"), id, QStringLiteral("SERVICIO DE CONSULTORIA"), 1, 100, 21.0));
        ASSERT_NO_FATAL_FAILURE(totalDeSusLineas(QStringLiteral("FC"), id));
        comprobar(QStringLiteral("FC"), id);
        EXPECT_EQ(m_qr.value(QStringLiteral("moneda")).toString(), QString::fromLatin1(caso.codigo));
        EXPECT_EQ(m_qr.value(QStringLiteral("ctz")).toDouble(), caso.cotizacion);
        EXPECT_TRUE(m_texto.contains(QStringLiteral("Cotización: $ ") + cotizacionTexto(caso.cotizacion)))
            << m_texto.toStdString();
    }
    EXPECT_TRUE(m_texto.contains(QStringLiteral("Cotización: $ 1.008,66"))) << m_texto.toStdString();
}

// A line with a discount shows it beside its price and amount.
TEST_F(CifrasComprobantes, DescuentoDeLaLinea)
{
    const QString id = QStringLiteral("000600000224A");
    ASSERT_NO_FATAL_FAILURE(
        nuevoDocumento(QStringLiteral("FC"), id, QStringLiteral("2024-12-16"), QStringLiteral("   1"), 1, 1));
    ASSERT_NO_FATAL_FAILURE(
        linea(QStringLiteral("FC"), id, QStringLiteral("BOMBA CON DESCUENTO"), 2, 500, 21.0, 0, 10));
    ASSERT_NO_FATAL_FAILURE(totalDeSusLineas(QStringLiteral("FC"), id));
    comprobar(QStringLiteral("FC"), id);
    const double dto =
        valor(QStringLiteral("SELECT PorcDto FROM MV_CPTE_INSUMOS WHERE TC = 'FC' AND IdComprobante = ?"), {id})
            .toDouble();
    const QString porcentaje = QLocale(QLocale::Spanish, QLocale::Argentina).toString(dto, 'f', 2) + QLatin1Char('%');
    EXPECT_TRUE(m_texto.contains(QRegularExpression(QStringLiteral("BOMBA CON DESCUENTO ") + porcentaje
                                                    + QStringLiteral(" 2,00 UN 500,00 .*900,00"))))
        << m_texto.toStdString();
}

// Every letter the suite issues prints from a layout with no box on the way;
// a document with no possible layout is refused once, naming it.
TEST_F(CifrasComprobantes, LetrasCEyMSinAvisos)
{
    const struct {
        const char *id;
        int codigo;
        const char *cae;
        QVariant alicuota;
    } casos[] = {{"000600000225C", 11, nullptr, 21.0},
                 {"000600000226M", 51, "74511234500097", 21.0},
                 {"000600000227E", 19, "74511234500096", 0.0}};
    for (const auto &caso : casos) {
        const QString id = QString::fromLatin1(caso.id);
        SCOPED_TRACE(caso.id);
        ASSERT_NO_FATAL_FAILURE(nuevoDocumento(QStringLiteral("FC"), id, QStringLiteral("2024-12-16"),
                                               QStringLiteral("   1"), 1, caso.codigo, caso.cae));
        ASSERT_NO_FATAL_FAILURE(
            linea(QStringLiteral("FC"), id, QStringLiteral("SERVICIO TECNICO"), 3, 1210, caso.alicuota));
        ASSERT_NO_FATAL_FAILURE(totalDeSusLineas(QStringLiteral("FC"), id));
        m_cajas->messages.clear();
        comprobar(QStringLiteral("FC"), id);
        EXPECT_EQ(m_cajas->count(), 0) << m_cajas->last().text.toStdString();
        EXPECT_TRUE(m_texto.contains(QStringLiteral("FACTURA"))) << m_texto.toStdString();
        if (caso.cae) {
            EXPECT_EQ(m_qr.value(QStringLiteral("tipoCmp")).toInt(), caso.codigo);
        }
    }

    const QString id = QStringLiteral("000600000228Z");
    ASSERT_NO_FATAL_FAILURE(
        nuevoDocumento(QStringLiteral("FC"), id, QStringLiteral("2024-12-16"), QStringLiteral("   1"), 1, 0));
    ASSERT_NO_FATAL_FAILURE(linea(QStringLiteral("FC"), id, QStringLiteral("SERVICIO TECNICO"), 1, 100, 21.0));
    ASSERT_NO_FATAL_FAILURE(totalDeSusLineas(QStringLiteral("FC"), id));
    ASSERT_TRUE(sql(QStringLiteral("INSERT INTO TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO, impresora, CantCopias, "
                                   "CantLineas, DestinoDefault) VALUES ('FC', 'Z', NULL, 'Oficina | LPT1', '3', '0', "
                                   "'Pantalla')")));
    m_cajas->messages.clear();
    m_salida->pdfs.clear();
    QString tc = QStringLiteral("FC");
    ASSERT_TRUE(PrepararComprobante(tc, id, true).listoParaImprimir());
    ParametrosImpresion p;
    p.tc = QStringLiteral("FC");
    p.idComprobante = id;
    p.claveReporte = QStringLiteral("FC");
    p.destino = platform::printdest::Printer;
    ImprimirComprobante(p);
    EXPECT_TRUE(m_salida->pdfs.isEmpty());
    ASSERT_EQ(m_cajas->count(), 1);
    EXPECT_EQ(m_cajas->last().text,
              QStringLiteral("El comprobante FC 0006-00000228-Z no se puede imprimir: no se encuentra el formulario "
                             "FC-Z.rpt."));
    EXPECT_EQ(m_cajas->last().title, QStringLiteral("Aviso al Operador"));
}

// A credit note stored negative (total and lines) prints as the agency and
// the customer read it: positive figures, positive words, and the kind of
// number its QR carries.
TEST_F(CifrasComprobantes, NotaDeCreditoNegativaSeImprimeComoSeEmitio)
{
    const QString id = QStringLiteral("000600000203A");
    ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE SET TOTAL = -TOTAL WHERE TC = 'NC' AND IdComprobante = ?"), {id}));
    ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE_INSUMOS SET Importe = -Importe, Total = -Total, Importe_S_IVA = "
                                   "-Importe_S_IVA WHERE TC = 'NC' AND IdComprobante = ?"),
                    {id}));
    const double total =
        valor(QStringLiteral("SELECT TOTAL FROM MV_CPTE WHERE TC = 'NC' AND IdComprobante = ?"), {id}).toDouble();
    ASSERT_LT(total, 0);
    comprobar(QStringLiteral("NC"), id);
    EXPECT_TRUE(m_texto.contains(QStringLiteral("TOTAL: $ ") + dinero(-centavos(total)))) << m_texto.toStdString();
    EXPECT_FALSE(m_texto.contains(QStringLiteral("menos"))) << m_texto.toStdString();
    EXPECT_FALSE(m_texto.contains(QRegularExpression(QStringLiteral(" -[\\d.]+,\\d\\d")))) << m_texto.toStdString();
    EXPECT_EQ(m_qr.value(QStringLiteral("importe")).toDouble(), -total);
}

// A number without a kind is read by its shape on a B invoice: 20-12345678-6
// has the check digit of a CUIL (a person's prefix). On an A invoice the
// receiver is a registered taxpayer: the same number is its CUIT.
TEST_F(CifrasComprobantes, NumeroSinTipoDeDocumento)
{
    const struct {
        const char *id;
        int tipoDocRec;
        const char *impreso;
    } casos[] = {{"000600000202B", 86, "CUIL: 20-12345678-6"}, {"000600000201A", 80, "CUIT: 20-12345678-6"}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.id);
        ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE SET DocumentoTipo = NULL, DocumentoNumero = '20-12345678-6' "
                                       "WHERE TC = 'FC' AND IdComprobante = ?"),
                        {QString::fromLatin1(caso.id)}));
        comprobar(QStringLiteral("FC"), QString::fromLatin1(caso.id));
        EXPECT_EQ(m_qr.value(QStringLiteral("tipoDocRec")).toInt(), caso.tipoDocRec);
        EXPECT_EQ(m_qr.value(QStringLiteral("nroDocRec")).toDouble(), 20123456786.0);
        EXPECT_TRUE(m_texto.contains(QString::fromLatin1(caso.impreso))) << m_texto.toStdString();
        EXPECT_TRUE(m_advertencias.isEmpty()) << m_advertencias.join(QLatin1Char('\n')).toStdString();
    }
}

// One rounding on the page, the one the stored totals were worked with: 38,50
// at 21% is 46,585 (a tie, although its binary double lies below it), away
// from zero on the line and in the VAT contained (8,085).
TEST_F(CifrasComprobantes, UnSoloRedondeoEnUnaFacturaB)
{
    const QString id = QStringLiteral("000600000229B");
    ASSERT_NO_FATAL_FAILURE(
        nuevoDocumento(QStringLiteral("FC"), id, QStringLiteral("2024-12-16"), QStringLiteral("   1"), 1, 6));
    ASSERT_NO_FATAL_FAILURE(linea(QStringLiteral("FC"), id, QStringLiteral("ARANDELA"), 1, 38.5, 21.0));
    ASSERT_NO_FATAL_FAILURE(totalDeSusLineas(QStringLiteral("FC"), id));
    comprobar(QStringLiteral("FC"), id);
    // 3850 cents x 1,21 = 4658,5 cents; 3850 x 0,21 = 808,5 cents: both ties, both away from zero.
    const qint64 conIva = redondeado(3850 * 121, 100), iva = redondeado(3850 * 21, 100);
    EXPECT_EQ(conIva, 4659);
    EXPECT_EQ(iva, 809);
    EXPECT_TRUE(m_texto.contains(QRegularExpression(QStringLiteral("ARANDELA .*1,00 UN +") + dinero(conIva)
                                                    + QStringLiteral(" +") + dinero(conIva))))
        << m_texto.toStdString();
    EXPECT_TRUE(m_texto.contains(QStringLiteral("IVA Contenido 21%: ") + dinero(iva))) << m_texto.toStdString();
    EXPECT_FALSE(m_texto.contains(QStringLiteral("46,58")));
}

// A stored total with half a cent prints as every figure of the document is
// worked: the layout's own TOTAL goes through the one rounding (ties away
// from zero, on the decimal the total writes: 0,995 stored as a REAL is
// 0,995, not the 0,99499... of its double), so TOTAL, the breakdown, the
// words and the QR's importe say the same. A B invoice of 0,995, a B credit
// note of -2,675 and an A invoice of 121,005, each with lines that add up
// to its total, and the A invoice again with lines that do not (its stored
// total printed over a subtotal).
TEST_F(CifrasComprobantes, TotalConMedioCentavoPorElUnicoRedondeo)
{
    const struct {
        const char *caso, *tc, *id;
        int codigoAfip;
        double total;
        QList<QPair<double, QVariant>> lineas; // amount without VAT, rate (Null: not subject to VAT)
        const char *totalImpreso, *enLetras, *desglose;
        double importeQr;
    } casos[] = {
        {"factura B de 0,995",
         "FC",
         "000600000231B",
         6,
         0.995,
         {{0.995, QVariant()}},
         "1,00",
         "con 00/100",
         "Subtotal: 1,00",
         1.0},
        {"nota de crédito B de -2,675",
         "NC",
         "000600000232B",
         8,
         -2.675,
         {{-2.675, QVariant()}},
         "2,68",
         "con 68/100",
         "Subtotal: 2,68",
         2.68},
        {"factura A de 121,005",
         "FC",
         "000600000233A",
         1,
         121.005,
         {{100.0, 21.0}, {0.005, QVariant()}},
         "121,01",
         "con 01/100",
         "Importe No Gravado: 0,01",
         121.01},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.caso);
        const QString tc = QString::fromLatin1(caso.tc), id = QString::fromLatin1(caso.id);
        ASSERT_NO_FATAL_FAILURE(nuevoDocumento(tc, id, QStringLiteral("2024-12-16"), QStringLiteral("   1"), 1,
                                               caso.codigoAfip, "75000000000001"));
        for (const auto &[monto, alicuota] : caso.lineas)
            ASSERT_NO_FATAL_FAILURE(linea(tc, id, QStringLiteral("TORNILLO"), 1, monto, alicuota));
        ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE SET TOTAL = ? WHERE TC = ? AND IdComprobante = ?"),
                        {caso.total, tc, id}));
        // Every figure against the tables, the QR included.
        comprobar(tc, id);
        EXPECT_TRUE(m_texto.contains(QStringLiteral("TOTAL: $ ") + QString::fromLatin1(caso.totalImpreso)))
            << m_texto.toStdString();
        EXPECT_TRUE(m_texto.contains(QString::fromUtf8(caso.desglose))) << m_texto.toStdString();
        EXPECT_TRUE(m_texto.contains(QString::fromLatin1(caso.enLetras))) << m_texto.toStdString();
        EXPECT_EQ(m_qr.value(QStringLiteral("importe")).toDouble(), caso.importeQr);
    }
    // 121,005 whose lines give 121,00: printed with its stored total, which
    // is the subtotal's, the words' and the QR's (it was "TOTAL $ 121,00"
    // under "Subtotal 121,01").
    const QString id = QStringLiteral("000600000234A");
    ASSERT_NO_FATAL_FAILURE(nuevoDocumento(QStringLiteral("FC"), id, QStringLiteral("2024-12-16"),
                                           QStringLiteral("   1"), 1, 1, "75000000000002"));
    ASSERT_NO_FATAL_FAILURE(linea(QStringLiteral("FC"), id, QStringLiteral("TORNILLO"), 1, 100.004, 21.0));
    ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE SET TOTAL = 121.005 WHERE TC = 'FC' AND IdComprobante = ?"), {id}));
    QString tc = QStringLiteral("FC");
    const ResultadoPreparacion r = PrepararComprobante(tc, id, true);
    ASSERT_TRUE(r.listoParaImprimir());
    EXPECT_EQ(r.advertencias.size(), 1) << "its lines do not add up to its total";
    const QString texto = imprimirPreparado(tc, id);
    ASSERT_FALSE(m_salida->pdfs.isEmpty());
    EXPECT_TRUE(texto.contains(QStringLiteral("Subtotal: 121,01"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("TOTAL: $ 121,01"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("con 01/100"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("121,00"))) << texto.toStdString();
    EXPECT_EQ(qrDeLaPagina(m_salida->pdfs.first()).value(QStringLiteral("importe")).toDouble(), 121.01);
}

// With the timber trade's settings an item row holds the price unit
// (COLUMNA16, "12 TIRAS") and the amount per price unit (COLUMNA17) where it
// otherwise holds the description and the VAT rate: an A page heads that
// column "Imp. Ud." (it headed it "% IVA" and printed 14,73 there on a 21 %
// line) and prints the amount through the one rounding (2,675 is 2,68), and
// every page prints the price unit under "Ud. Precio" (it was printed
// nowhere). Without the settings the A page prints the rate under "% IVA".
TEST_F(CifrasComprobantes, ImportePorUnidadDeMaderaPorElUnicoRedondeo)
{
    const struct {
        const char *caso, *id;
        int codigoAfip;
        bool maderera;
        QStringList vistos, noVistos;
    } casos[] = {
        {"A con la madera",
         "000600000235A",
         1,
         true,
         {QStringLiteral("Ud. Precio"), QStringLiteral("Imp. Ud."),
          QStringLiteral("TABLA PINO 12 TIRAS 1,00 UN 100,00 14,73 100,00"),
          QStringLiteral("LISTON PINO P2 2,00 UN 50,00 2,68 100,00")},
         {QStringLiteral("% IVA"), QStringLiteral("2,67 ")}},
        {"B con la madera",
         "000600000237B",
         6,
         true,
         {QStringLiteral("Ud. Precio"), QStringLiteral("TABLA PINO 12 TIRAS 1,00 UN 121,00 121,00"),
          QStringLiteral("LISTON PINO P2 2,00 UN 60,50 121,00")},
         {QStringLiteral("% IVA"), QStringLiteral("Imp. Ud."), QStringLiteral("14,73")}},
        {"A sin la madera",
         "000600000238A",
         1,
         false,
         {QStringLiteral("% IVA"), QStringLiteral("TABLA PINO 1,00 UN 100,00 21,00 100,00"),
          QStringLiteral("LISTON PINO 2,00 UN 50,00 21,00 100,00")},
         {QStringLiteral("Ud. Precio"), QStringLiteral("Imp. Ud."), QStringLiteral("12 TIRAS"),
          QStringLiteral("14,73")}},
    };
    testsupport::AlSalir restaurar([] { ModGlobal::MADERERA = false; });
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.caso);
        const QString id = QString::fromLatin1(caso.id);
        ASSERT_NO_FATAL_FAILURE(nuevoDocumento(QStringLiteral("FC"), id, QStringLiteral("2024-12-16"),
                                               QStringLiteral("   1"), 1, caso.codigoAfip));
        ASSERT_NO_FATAL_FAILURE(linea(QStringLiteral("FC"), id, QStringLiteral("TABLA PINO"), 1, 100.0, 21.0));
        ASSERT_NO_FATAL_FAILURE(linea(QStringLiteral("FC"), id, QStringLiteral("LISTON PINO"), 2, 50.0, 21.0));
        ASSERT_NO_FATAL_FAILURE(totalDeSusLineas(QStringLiteral("FC"), id));
        ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE_INSUMOS SET Ud_Pr = CASE WHEN Descripcion = 'TABLA PINO' THEN "
                                       "'12 TIRAS' ELSE 'P2' END, Importe_Ud = CASE WHEN Descripcion = 'TABLA PINO' "
                                       "THEN 14.73 ELSE 2.675 END WHERE TC = 'FC' AND IdComprobante = ?"),
                        {id}));
        ModGlobal::MADERERA = caso.maderera;
        QString tc = QStringLiteral("FC");
        ASSERT_TRUE(PrepararComprobante(tc, id, true).sinAdvertencias());
        const QString texto = imprimirPreparado(tc, id);
        for (const QString &v : caso.vistos)
            EXPECT_TRUE(texto.contains(v)) << v.toStdString() << "\n" << texto.toStdString();
        for (const QString &v : caso.noVistos)
            EXPECT_FALSE(texto.contains(v)) << v.toStdString() << "\n" << texto.toStdString();
    }
}

// An A invoice whose lines are stored with their VAT prints them without it,
// as its breakdown counts them: 2 x 121,00 with VAT at 21% is 2,00 UN
// 100,00 21,00 200,00 above "Importe Neto Gravado: 200,00" and "IVA 21%:
// 42,00" (it printed 121,00 and 242,00 there); its unit price is worked
// exactly and rounded once.
TEST_F(CifrasComprobantes, LineasConIvaEnUnaFacturaASinSuIva)
{
    const QString id = QStringLiteral("000600000236A");
    ASSERT_NO_FATAL_FAILURE(nuevoDocumento(QStringLiteral("FC"), id, QStringLiteral("2024-12-16"),
                                           QStringLiteral("   1"), 1, 1, "75000000000003"));
    for (const auto &[descripcion, cantidad, conIva] :
         {std::tuple{"BULON CON IVA", 2.0, 121.0}, std::tuple{"TUERCA CON IVA", 3.0, 10.05},
          std::tuple{"ARANDELA CON IVA", 3.0, 12.105}}) {
        ASSERT_TRUE(sql(QStringLiteral("INSERT INTO MV_CPTE_INSUMOS (TC, IdComprobante, IdComplemento, IdArticulo, "
                                       "Descripcion, IdUnidad, Cantidad, Importe, Total, Importe_S_IVA, AlicIVA, "
                                       "Impuestos, PorcDto) VALUES ('FC', ?, 0, 'ART', ?, 'UN', ?, ?, ?, ?, 21, 0, 0)"),
                        {id, QString::fromLatin1(descripcion), cantidad, conIva, cantidad * conIva,
                         std::round(conIva / 1.21 * 10000) / 10000}));
    }
    ASSERT_NO_FATAL_FAILURE(totalDeSusLineas(QStringLiteral("FC"), id));
    // Each line against its stored figures (the test's own rule), the breakdown and the QR.
    comprobar(QStringLiteral("FC"), id);
    EXPECT_TRUE(m_texto.contains(QRegularExpression(QStringLiteral("BULON CON IVA 2,00 UN 100,00 21,00 200,00"))))
        << m_texto.toStdString();
    // A price is rounded once: 12,105 / 1,21 = 10,0041 is 10,00 (rounded to
    // 12,11 before its VAT was taken out it printed 10,01); the amount, 36,315
    // with its VAT, is what the breakdown counts: 36,32 less its 6,30 of VAT.
    EXPECT_EQ(centavosDe(12.105, 1000, 1210), 1000);
    EXPECT_TRUE(m_texto.contains(QStringLiteral("ARANDELA CON IVA 3,00 UN 10,00 21,00 30,02")))
        << m_texto.toStdString();
    EXPECT_FALSE(m_texto.contains(QStringLiteral("10,01"))) << m_texto.toStdString();
    EXPECT_TRUE(m_texto.contains(QStringLiteral("IVA 21%: ")));
    EXPECT_FALSE(m_texto.contains(QStringLiteral("242,00"))) << m_texto.toStdString();
}

// A receipt that settles part of a dollar invoice and a peso invoice: every
// amount of a row and of the totals in the receipt's currency, the dollar
// invoice converted at the rate the application was made at, and its own
// currency and amounts stated beside it.
TEST_F(CifrasComprobantes, ReciboSobreDosMonedas)
{
    const QString cuenta =
        valor(QStringLiteral("SELECT CUENTA FROM MV_CPTE WHERE TC = 'FC' AND IdComprobante = '000900000205A'"))
            .toString();
    ASSERT_FALSE(cuenta.isEmpty());
    ASSERT_TRUE(
        sql(QStringLiteral("INSERT INTO MV_CPTE (ID, TC, IdComprobante, IdComplemento, FECHA, CUENTA, UNEGOCIO, "
                           "IdMoneda, COTIZACION, TOTAL, ANULADO) VALUES ((SELECT MAX(ID) + 1 FROM MV_CPTE), "
                           "'FC', '000900000207A', 0, '2024-12-10', ?, '   1', '   2', 1005, 120.99, 0), "
                           "((SELECT MAX(ID) + 2 FROM MV_CPTE), 'CB', '000900000010X', 0, '2024-12-27', ?, "
                           "'   1', '   1', 1, 101500, 0)"),
            {cuenta, cuenta}));
    // 100.000 pesos to the dollar invoice at 1.010, the rest of the peso invoice.
    ASSERT_TRUE(sql(QStringLiteral("INSERT INTO MV_APLICACION (TC, SUCURSAL, NUMERO, LETRA, CUENTA, FECHA, TC_ORIGEN, "
                                   "SUCURSAL_ORIGEN, NUMERO_ORIGEN, LETRA_ORIGEN, IMPORTE, COTIZACION, TC_PRINT, "
                                   "IDCOMPROBANTE_PRINT) VALUES ('CB', '0009', '00000010', 'X', ?, '2024-12-27', 'FC', "
                                   "'0009', '00000207', 'A', 100000, 1010, 'CB', '000900000010X'), ('CB', '0009', "
                                   "'00000010', 'X', ?, '2024-12-27', 'FC', '0009', '00000205', 'A', 1500, NULL, 'CB', "
                                   "'000900000010X')"),
                    {cuenta, cuenta}));
    ASSERT_TRUE(
        sql(QStringLiteral("INSERT INTO MV_ASIENTOS (NROASIENTO, FECHA, RENGLON, CUENTA, DEBE, HABER, LEYENDA, "
                           "CONFIDENCIAL, TC, SUCURSAL, NUMERO, LETRA, FECHASUBDIARIO, CABIMPORTE, DETALLE, "
                           "MONEDA, COTIZACION) SELECT MAX(NROASIENTO) + 1, '2024-12-27', r, c, d, h, '', 0, "
                           "'CB', '0009', '00000010', 'X', '2024-12-27', 101500, t, '   1', 1 FROM MV_ASIENTOS, "
                           "(SELECT 1 AS r, ? AS c, 0 AS d, 101500 AS h, 'Cobranza en dos monedas' AS t UNION "
                           "ALL SELECT 2, '1.1.1.10', 101500, 0, NULL) GROUP BY r ORDER BY r"),
            {cuenta}));

    // Each applied document in the receipt's currency, from the tables: its
    // amount and open balance (kept in its own currency) at the application's rate.
    struct Fila {
        QString documento;
        qint64 importe, aplicado, saldo;
        QString propia; // its own currency and amounts, where they differ
    };
    QList<Fila> esperadas;
    for (const QVariantMap &f : filas(QStringLiteral(
             "SELECT a.TC_ORIGEN || '-' || a.SUCURSAL_ORIGEN || a.NUMERO_ORIGEN || a.LETRA_ORIGEN AS DOC, "
             "c.TOTAL, SUM(a.IMPORTE) AS APLICADO, COALESCE(MAX(a.COTIZACION), 1) AS COT, TRIM(c.IdMoneda) AS MON, "
             "m.SIMBOLO, (SELECT SUM(x.IMPORTE / COALESCE(x.COTIZACION, 1)) FROM MV_APLICACION x WHERE "
             "x.TC_ORIGEN = a.TC_ORIGEN AND x.SUCURSAL_ORIGEN = a.SUCURSAL_ORIGEN AND x.NUMERO_ORIGEN = "
             "a.NUMERO_ORIGEN AND x.LETRA_ORIGEN = a.LETRA_ORIGEN) AS TODO_APLICADO FROM MV_APLICACION a JOIN "
             "MV_CPTE c ON c.TC = a.TC_ORIGEN AND c.IdComprobante = a.IDCOMPROBANTE_ORIGEN LEFT JOIN TA_MONEDAS m "
             "ON m.IdMoneda = c.IdMoneda WHERE a.TC_PRINT = 'CB' AND a.IDCOMPROBANTE_PRINT = '000900000010X' "
             "GROUP BY a.TC_ORIGEN, a.SUCURSAL_ORIGEN, a.NUMERO_ORIGEN, a.LETRA_ORIGEN, c.TOTAL, c.IdMoneda, "
             "m.SIMBOLO ORDER BY DOC"))) {
        const double cot = campo(f, QStringLiteral("COT")).toDouble();
        const double total = campo(f, QStringLiteral("TOTAL")).toDouble();
        const double saldoPropio = total - campo(f, QStringLiteral("TODO_APLICADO")).toDouble();
        Fila e{campo(f, QStringLiteral("DOC")).toString(), centavos(total * cot),
               centavos(campo(f, QStringLiteral("APLICADO")).toDouble()), centavos(saldoPropio * cot), QString()};
        if (campo(f, QStringLiteral("MON")).toString() != QLatin1String("1"))
            e.propia = QStringLiteral("%1 %2 - Saldo %1 %3 - Cotiz. $ %4")
                           .arg(campo(f, QStringLiteral("SIMBOLO")).toString(), dinero(centavos(total)),
                                dinero(centavos(saldoPropio)), cotizacionTexto(cot));
        esperadas << e;
    }
    ASSERT_EQ(esperadas.size(), 2);
    EXPECT_EQ(esperadas.at(1).documento, QStringLiteral("FC-000900000207A"));
    EXPECT_EQ(esperadas.at(1).importe, 12219990); // 120,99 x 1.010
    EXPECT_EQ(esperadas.at(1).saldo, 2219990);

    QString texto;
    ASSERT_NO_FATAL_FAILURE(imprimirRecibo(QStringLiteral("00000010"), &texto));

    qint64 importes = 0, aplicados = 0, saldos = 0;
    for (const Fila &e : esperadas) {
        const QString fila = e.documento + QLatin1Char(' ') + dinero(e.importe) + QLatin1Char(' ') + dinero(e.aplicado)
            + QLatin1Char(' ') + dinero(e.saldo);
        EXPECT_TRUE(texto.contains(fila)) << fila.toStdString() << "\n" << texto.toStdString();
        if (!e.propia.isEmpty()) {
            EXPECT_TRUE(texto.contains(e.propia)) << e.propia.toStdString() << "\n" << texto.toStdString();
        }
        importes += e.importe;
        aplicados += e.aplicado;
        saldos += e.saldo;
    }
    EXPECT_TRUE(texto.contains(QStringLiteral("Total comprobantes: ") + dinero(importes))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Total aplicado: ") + dinero(aplicados))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Saldo de los comprobantes: ") + dinero(saldos))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QRegularExpression(QStringLiteral(" -[\\d.]+,\\d\\d")))) << texto.toStdString();
}

// A long customer name wraps on up to three lines before its font is made
// smaller, instead of shrinking to a size no one reads: a name of 118
// characters takes two lines at its own size, one of 250 three; one of 400
// keeps three lines at six points (it drew at about three) and is cut with
// "…", its last words left out.
TEST_F(CifrasComprobantes, NombreLargoDelClienteEnHastaTresLineas)
{
    const QString corto = QStringLiteral(
        "COOPERATIVA DE PROVISION DE SERVICIOS ELECTRICOS Y OTROS SERVICIOS PUBLICOS DE VIVIENDA Y CREDITO DE "
        "VILLA GENERAL BELGRANO");
    QString largo = corto
        + QStringLiteral(" LIMITADA ASOCIACION MUTUAL DE TRABAJADORES RURALES Y URBANOS DEL VALLE "
                         "DE CALAMUCHITA SECCION SUDOESTE");
    while (largo.size() < 250)
        largo += QStringLiteral(" X");
    largo = largo.left(250);
    QString muyLargo = largo;
    for (int i = 1; muyLargo.size() < 393; ++i)
        muyLargo += QStringLiteral(" ANEXO%1").arg(i, 2, 10, QLatin1Char('0'));
    muyLargo = muyLargo.left(393) + QStringLiteral(" ULTIMA");
    const struct {
        QString nombre;
        int renglones;
        double altoMinimo; // points of the words' boxes (9 at its own size, about 7 at six points)
        bool cortado;
    } casos[] = {{corto, 2, 8.0, false}, {largo, 3, 6.0, false}, {muyLargo, 3, 6.5, true}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nombre.size());
        ASSERT_TRUE(sql(QStringLiteral("UPDATE MA_CUENTAS SET Razon_Social = ? WHERE Codigo = (SELECT CUENTA FROM "
                                       "MV_CPTE WHERE TC = 'FC' AND IdComprobante = '000600000201A')"),
                        {caso.nombre}));
        comprobar(QStringLiteral("FC"), QStringLiteral("000600000201A"));
        const QString cajas =
            ::ejecutar(QStringLiteral("pdftotext"),
                       {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                        QStringLiteral("1"), m_salida->pdfs.value(0), QStringLiteral("-")});
        static const QRegularExpression palabra(QStringLiteral(
            "<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
        // The words of the name on the page, in the customer's block (above
        // the rows; the payment footer below names "CREDITO" too).
        QStringList palabras;
        for (const QString &w : caso.nombre.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (w.size() >= 5)
                palabras << w;
        QSet<QString> vistas;
        QSet<double> renglones;
        double altoMenor = 100;
        bool conPuntos = false;
        for (auto m = palabra.globalMatch(cajas); m.hasNext();) {
            const QRegularExpressionMatch x = m.next();
            const double arriba = x.captured(1).toDouble();
            QString texto = x.captured(3);
            if (arriba > 300)
                continue;
            // The word cut with "…" (whatever is left of it) is the name's too.
            const bool cortada = texto.endsWith(QChar(0x2026));
            if (cortada)
                texto.chop(1);
            if (!palabras.contains(texto) && !cortada)
                continue;
            conPuntos = conPuntos || cortada;
            vistas.insert(texto);
            renglones.insert(std::round(arriba));
            altoMenor = std::min(altoMenor, x.captured(2).toDouble() - arriba);
        }
        EXPECT_GE(altoMenor, caso.altoMinimo);
        // The account's code follows the name whole, also when the name is cut.
        const QString cuenta =
            valor(
                QStringLiteral("SELECT TRIM(CUENTA) FROM MV_CPTE WHERE TC = 'FC' AND IdComprobante = '000600000201A'"))
                .toString();
        EXPECT_TRUE(cajas.contains(QStringLiteral(">(") + cuenta + QStringLiteral(")</word>"))) << cajas.toStdString();
        EXPECT_LE(renglones.size(), caso.renglones) << "the name takes at most its lines";
        EXPECT_GE(renglones.size(), caso.renglones);
        EXPECT_EQ(conPuntos, caso.cortado) << cajas.toStdString();
        if (caso.cortado) {
            // Its first words, up to the cut; not its last one.
            for (const QString &w : corto.split(QLatin1Char(' '))) {
                if (w.size() >= 5) {
                    EXPECT_TRUE(vistas.contains(w)) << w.toStdString();
                }
            }
            EXPECT_FALSE(vistas.contains(QStringLiteral("ULTIMA")));
        } else {
            EXPECT_EQ(vistas.size(), QSet<QString>(palabras.cbegin(), palabras.cend()).size()) << cajas.toStdString();
        }
    }
}

// FC 0001-00000405-A: 4.730,50 at 21% is 993,405, a tie. Its stored total
// (and the total authorised with its CAE) took 993,41; the page and its QR
// say the same: net + VAT = TOTAL = the QR's importe.
TEST_F(CifrasComprobantes, EmpateDelIvaComoSuTotalGuardado)
{
    ASSERT_NO_FATAL_FAILURE(baseDeDemostracion());
    const QString id = QStringLiteral("000100000405A");
    const QVariantMap d =
        filas(QStringLiteral("SELECT m.TOTAL, (SELECT SUM(ROUND(i.CANTIDAD * i.PRECIO * 100, 0)) FROM "
                             "MV_CPTE_ITEMS i WHERE i.IdCpte = m.ID) AS NETO FROM MV_CPTE m WHERE "
                             "m.TC = 'FC' AND m.IdComprobante = ?"),
              {id})
            .value(0);
    ASSERT_EQ(campo(d, QStringLiteral("NETO")).toLongLong(), 473050);
    ASSERT_EQ(centavos(campo(d, QStringLiteral("TOTAL")).toDouble()), 572391);
    ASSERT_TRUE(sql(QStringLiteral("INSERT INTO MV_CPTE_ELECTRONICOS (TC, IDCOMPROBANTE, CAE, VTOCAE) VALUES ('FC', ?, "
                                   "'74511234500405', '2030-12-31')"),
                    {id}));
    comprobar(QStringLiteral("FC"), id);
    for (const char *visto : {"Importe Neto Gravado: 4.730,50", "IVA 21%: 993,41", "TOTAL: $ 5.723,91"})
        EXPECT_TRUE(m_texto.contains(QString::fromUtf8(visto))) << visto << "\n" << m_texto.toStdString();
    EXPECT_EQ(m_qr.value(QStringLiteral("importe")).toDouble(), 5723.91);
}

// A stored document whose lines do not add up to its total prints its stored
// total over a subtotal (no VAT breakdown that contradicts it) and leaves a
// line in the error log.
TEST_F(CifrasComprobantes, DocumentoQueNoSumaSuTotalSeImprimeConSuTotalYQuedaEnElRegistro)
{
    const QString id = QStringLiteral("000600000201A");
    const double total =
        valor(QStringLiteral("SELECT TOTAL FROM MV_CPTE WHERE TC = 'FC' AND IdComprobante = ?"), {id}).toDouble()
        + 0.07;
    ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE SET TOTAL = ? WHERE TC = 'FC' AND IdComprobante = ?"), {total, id}));
    QFile::remove(ModuleErrorLogPath());
    m_salida->pdfs.clear();
    QString tc = QStringLiteral("FC");
    const qint64 lineas = cifras(tc, id).suma();
    const QString advertencia =
        QStringLiteral("El comprobante FC 0006-00000201-A no suma su total: sus renglones dan %1 y su total es %2; se "
                       "imprime su total sin discriminar el IVA.")
            .arg(dinero(lineas), dinero(centavosDe(total)));
    // The operator is told which document and why, on screen; the
    // preparation is no plain success, although the document prints.
    m_cajas->clear();
    const ResultadoPreparacion avisado = PrepararComprobante(tc, id);
    EXPECT_TRUE(avisado.listoParaImprimir());
    EXPECT_FALSE(avisado.sinAdvertencias());
    EXPECT_EQ(avisado.advertencias, QStringList{advertencia});
    EXPECT_EQ(avisado.text, advertencia);
    ASSERT_EQ(m_cajas->count(), 1);
    EXPECT_EQ(m_cajas->last().text, advertencia);
    EXPECT_EQ(m_cajas->last().title, QStringLiteral("Aviso al Operador"));
    m_cajas->clear();
    const ResultadoPreparacion r = PrepararComprobante(tc, id, true);
    ASSERT_TRUE(r.listoParaImprimir());
    EXPECT_EQ(r.advertencias, QStringList{advertencia});
    EXPECT_EQ(m_cajas->count(), 0) << "a silent preparation shows nothing";
    const QString texto = imprimirPreparado(tc, id);
    const qint64 otros = centavos(
        valor(QStringLiteral(
                  "SELECT ISNULL(SUM(Impuestos), 0) FROM MV_CPTE_INSUMOS WHERE TC = 'FC' AND IdComprobante = ?"),
              {id})
            .toDouble());
    EXPECT_TRUE(texto.contains(QStringLiteral("TOTAL: $ ") + dinero(centavos(total)))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Subtotal: ") + dinero(centavos(total) - otros))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("IVA 21%:"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("Importe Neto Gravado"))) << texto.toStdString();
    const QString registro = QString::fromLatin1(testsupport::readAll(ModuleErrorLogPath()));
    EXPECT_TRUE(registro.contains(QStringLiteral("FC 0006-00000201-A")) && registro.contains(dinero(centavos(total))))
        << registro.toStdString();
}

// A quantity prints with the decimals it has, so that quantity x price is
// the amount on the page: 0,755 kg at 121,00 is 91,36 (not "0,76").
TEST_F(CifrasComprobantes, CantidadConSusDecimales)
{
    const QString id = QStringLiteral("000600000230A");
    ASSERT_NO_FATAL_FAILURE(nuevoDocumento(QStringLiteral("FC"), id, QStringLiteral("2024-12-16"),
                                           QStringLiteral("   1"), 1, 1, "74511234500230"));
    ASSERT_TRUE(
        sql(QStringLiteral("INSERT INTO MV_CPTE_INSUMOS (TC, IdComprobante, IdComplemento, IdArticulo, "
                           "Descripcion, IdUnidad, Cantidad, Importe, Total, Importe_S_IVA, AlicIVA, Impuestos, "
                           "PorcDto) VALUES ('FC', ?, 0, 'QUE', 'QUESO DE MAQUINA', 'KG', 0.755, 121, 91.36, "
                           "121, 21, 0, 0), ('FC', ?, 0, 'JAM', 'JAMON COCIDO', 'KG', 1.5, 80, 120, 80, 21, "
                           "0, 0), ('FC', ?, 0, 'ACE', 'ACEITE', 'UN', 2, 10.5, 21, 10.5, 21, 0, 0)"),
            {id, id, id}));
    ASSERT_NO_FATAL_FAILURE(totalDeSusLineas(QStringLiteral("FC"), id));
    comprobar(QStringLiteral("FC"), id);
    const QLocale ar(QLocale::Spanish, QLocale::Argentina);
    for (const QVariantMap &l : filas(QStringLiteral("SELECT Descripcion, Cantidad, IdUnidad, Importe, Total FROM "
                                                     "MV_CPTE_INSUMOS WHERE TC = 'FC' AND IdComprobante = ?"),
                                      {id})) {
        const double cantidad = campo(l, QStringLiteral("Cantidad")).toDouble();
        const double precio = campo(l, QStringLiteral("Importe")).toDouble();
        const qint64 importe = centavos(campo(l, QStringLiteral("Total")).toDouble());
        // Two decimals at least, the quantity's own beyond them.
        QString cantidadTexto = ar.toString(cantidad, 'f', 4);
        while (cantidadTexto.endsWith(QLatin1Char('0'))
               && cantidadTexto.indexOf(QLatin1Char(',')) < cantidadTexto.size() - 3)
            cantidadTexto.chop(1);
        const QString fila = campo(l, QStringLiteral("Descripcion")).toString() + QStringLiteral(" ") + cantidadTexto
            + QLatin1Char(' ') + campo(l, QStringLiteral("IdUnidad")).toString() + QLatin1Char(' ')
            + dinero(centavos(precio)) + QStringLiteral(" 21,00 ") + dinero(importe);
        EXPECT_TRUE(m_texto.contains(fila)) << fila.toStdString() << "\n" << m_texto.toStdString();
        // What the page prints multiplies to what it prints as the amount.
        EXPECT_EQ(std::llround(ar.toDouble(cantidadTexto) * precio * 100), importe) << fila.toStdString();
    }
    EXPECT_TRUE(m_texto.contains(QStringLiteral(" 0,755 KG "))) << m_texto.toStdString();
    EXPECT_FALSE(m_texto.contains(QStringLiteral("0,76 KG")));
}

// A rate stored with five decimals prints as stored, and the QR carries the
// same value.
TEST_F(CifrasComprobantes, CotizacionComoSeGuardo)
{
    const QString id = QStringLiteral("000600000231A");
    ASSERT_NO_FATAL_FAILURE(nuevoDocumento(QStringLiteral("FC"), id, QStringLiteral("2024-12-16"),
                                           QStringLiteral("   2"), 1234.56789, 1, "74511234500231"));
    ASSERT_NO_FATAL_FAILURE(linea(QStringLiteral("FC"), id, QStringLiteral("SERVICIO TECNICO"), 2, 150, 21.0));
    ASSERT_NO_FATAL_FAILURE(totalDeSusLineas(QStringLiteral("FC"), id));
    comprobar(QStringLiteral("FC"), id);
    const double cotizacion =
        valor(QStringLiteral("SELECT COTIZACION FROM MV_CPTE WHERE TC = 'FC' AND IdComprobante = ?"), {id}).toDouble();
    EXPECT_TRUE(m_texto.contains(QStringLiteral("Cotización: $ ") + cotizacionTexto(cotizacion)))
        << m_texto.toStdString();
    EXPECT_TRUE(m_texto.contains(QStringLiteral("Cotización: $ 1.234,56789\n"))) << m_texto.toStdString();
    EXPECT_EQ(m_qr.value(QStringLiteral("ctz")).toDouble(), cotizacion);
}

// A credit note stored with quantity -1 and a positive price prints the
// quantity positive, as its amounts; whether its lines' totals are stored
// positive or negative.
TEST_F(CifrasComprobantes, NotaConCantidadNegativaSeImprimePositiva)
{
    const struct {
        const char *id;
        double total; // the line's stored total
    } casos[] = {{"000600000232A", 500}, {"000600000233A", -500}};
    for (const auto &caso : casos) {
        const QString id = QString::fromLatin1(caso.id);
        SCOPED_TRACE(caso.id);
        ASSERT_NO_FATAL_FAILURE(nuevoDocumento(QStringLiteral("NC"), id, QStringLiteral("2024-12-16"),
                                               QStringLiteral("   1"), 1, 3, nullptr));
        ASSERT_TRUE(sql(QStringLiteral("INSERT INTO MV_CPTE_INSUMOS (TC, IdComprobante, IdComplemento, IdArticulo, "
                                       "Descripcion, IdUnidad, Cantidad, Importe, Total, Importe_S_IVA, AlicIVA, "
                                       "Impuestos, PorcDto) VALUES ('NC', ?, 0, 'DEV', 'DEVOLUCION TALADRO', 'UN', -1, "
                                       "500, ?, 500, 21, 0, 0)"),
                        {id, caso.total}));
        ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE SET TOTAL = ? WHERE TC = 'NC' AND IdComprobante = ?"),
                        {caso.total * 1.21, id}));
        comprobar(QStringLiteral("NC"), id);
        const QVariantMap l = filas(QStringLiteral("SELECT ABS(Cantidad) AS C, ABS(Importe) AS P, ABS(Total) AS T FROM "
                                                   "MV_CPTE_INSUMOS WHERE TC = 'NC' AND IdComprobante = ?"),
                                    {id})
                                  .value(0);
        const QString fila = QStringLiteral("DEVOLUCION TALADRO %1 UN %2 21,00 %3")
                                 .arg(QLocale(QLocale::Spanish, QLocale::Argentina)
                                          .toString(campo(l, QStringLiteral("C")).toDouble(), 'f', 2),
                                      dinero(centavos(campo(l, QStringLiteral("P")).toDouble())),
                                      dinero(centavos(campo(l, QStringLiteral("T")).toDouble())));
        EXPECT_TRUE(m_texto.contains(fila)) << fila.toStdString() << "\n" << m_texto.toStdString();
        EXPECT_FALSE(m_texto.contains(QStringLiteral("-1,00"))) << m_texto.toStdString();
    }
}

// An A invoice without a document number of its own prints its account's
// CUIT, and its QR carries it.
TEST_F(CifrasComprobantes, SinNumeroDeDocumentoElCuitDeLaCuenta)
{
    // Neither kind nor number: the account's CUIT, on the page and in the QR.
    const QString id = QStringLiteral("000600000201A");
    ASSERT_TRUE(sql(QStringLiteral("UPDATE MA_CUENTAS SET Cuit = '30-71234567-1' WHERE Codigo = (SELECT CUENTA FROM "
                                   "MV_CPTE WHERE TC = 'FC' AND IdComprobante = ?)"),
                    {id}));
    ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE SET DocumentoTipo = '', DocumentoNumero = '' WHERE TC = 'FC' AND "
                                   "IdComprobante = ?"),
                    {id}));
    comprobar(QStringLiteral("FC"), id);
    EXPECT_TRUE(m_texto.contains(QStringLiteral("CUIT: 30-71234567-1"))) << m_texto.toStdString();
    EXPECT_EQ(m_qr.value(QStringLiteral("tipoDocRec")).toInt(), 80);
    EXPECT_EQ(m_qr.value(QStringLiteral("nroDocRec")).toDouble(), 30712345671.0);
}

// A receipt that pays a dollar invoice at two rates, with amounts of ten
// digits: each row adds up in the receipt's currency (Importe - Aplicado =
// Saldo, no rate cut to four decimals), its figures agree with SQL over the
// applications, and the three columns stay apart on the page.
TEST_F(CifrasComprobantes, ReciboDeUnaFacturaEnDolaresPagadaADosCotizaciones)
{
    const QString cuenta =
        valor(QStringLiteral("SELECT CUENTA FROM MV_CPTE WHERE TC = 'FC' AND IdComprobante = '000900000205A'"))
            .toString();
    ASSERT_FALSE(cuenta.isEmpty());
    ASSERT_TRUE(
        sql(QStringLiteral("INSERT INTO MV_CPTE (ID, TC, IdComprobante, IdComplemento, FECHA, CUENTA, UNEGOCIO, "
                           "IdMoneda, COTIZACION, TOTAL, ANULADO) VALUES ((SELECT MAX(ID) + 1 FROM MV_CPTE), "
                           "'FC', '000900000208A', 0, '2024-12-10', ?, '   1', '   2', 1005, 1192101.37, 0), "
                           "((SELECT MAX(ID) + 2 FROM MV_CPTE), 'CB', '000900000011X', 0, '2024-12-27', ?, "
                           "'   1', '   1', 1, 323717000, 0)"),
            {cuenta, cuenta}));
    ASSERT_TRUE(sql(QStringLiteral("INSERT INTO MV_APLICACION (TC, SUCURSAL, NUMERO, LETRA, CUENTA, FECHA, TC_ORIGEN, "
                                   "SUCURSAL_ORIGEN, NUMERO_ORIGEN, LETRA_ORIGEN, IMPORTE, COTIZACION, TC_PRINT, "
                                   "IDCOMPROBANTE_PRINT) VALUES ('CB', '0009', '00000011', 'X', ?, '2024-12-27', 'FC', "
                                   "'0009', '00000208', 'A', 200000000, 1010, 'CB', '000900000011X'), ('CB', '0009', "
                                   "'00000011', 'X', ?, '2024-12-27', 'FC', '0009', '00000208', 'A', 123717000, "
                                   "1025.37, 'CB', '000900000011X')"),
                    {cuenta, cuenta}));
    ASSERT_TRUE(
        sql(QStringLiteral("INSERT INTO MV_ASIENTOS (NROASIENTO, FECHA, RENGLON, CUENTA, DEBE, HABER, LEYENDA, "
                           "CONFIDENCIAL, TC, SUCURSAL, NUMERO, LETRA, FECHASUBDIARIO, CABIMPORTE, DETALLE, "
                           "MONEDA, COTIZACION) SELECT MAX(NROASIENTO) + 1, '2024-12-27', r, c, d, h, '', 0, "
                           "'CB', '0009', '00000011', 'X', '2024-12-27', 323717000, t, '   1', 1 FROM MV_ASIENTOS, "
                           "(SELECT 1 AS r, ? AS c, 0 AS d, 323717000 AS h, 'Cobranza a dos cotizaciones' AS t UNION "
                           "ALL SELECT 2, '1.1.1.10', 323717000, 0, NULL) GROUP BY r ORDER BY r"),
            {cuenta}));

    // From the tables: the pesos applied, the dollars they settle (each
    // application at its own rate) and the invoice's total and balance.
    const QVariantMap a =
        filas(
            QStringLiteral("SELECT MAX(c.TOTAL) AS TOTAL, SUM(a.IMPORTE) AS APLICADO, SUM(a.IMPORTE / a.COTIZACION) AS "
                           "DOLARES, COUNT(DISTINCT a.COTIZACION) AS COTIZACIONES FROM MV_APLICACION a JOIN "
                           "MV_CPTE c ON c.TC = a.TC_ORIGEN AND c.IdComprobante = a.IDCOMPROBANTE_ORIGEN "
                           "WHERE a.TC_PRINT = 'CB' AND a.IDCOMPROBANTE_PRINT = '000900000011X'"))
            .value(0);
    ASSERT_EQ(campo(a, QStringLiteral("COTIZACIONES")).toInt(), 2);
    const double total = campo(a, QStringLiteral("TOTAL")).toDouble();
    const qint64 aplicado = centavos(campo(a, QStringLiteral("APLICADO")).toDouble());
    const double dolares = campo(a, QStringLiteral("DOLARES")).toDouble();
    const double cotizacion = double(aplicado) / 100.0 / dolares; // pesos per dollar settled
    const qint64 importe = centavos(total * cotizacion);
    ASSERT_GE(importe, Q_INT64_C(100000000000)); // ten whole digits

    QString texto;
    ASSERT_NO_FATAL_FAILURE(imprimirRecibo(QStringLiteral("00000011"), &texto));

    // The row, its three amounts apart.
    const QRegularExpressionMatch fila =
        QRegularExpression(QStringLiteral("FC-000900000208A ([\\d.]+,\\d\\d) ([\\d.]+,\\d\\d) ([\\d.]+,\\d\\d)"))
            .match(texto);
    ASSERT_TRUE(fila.hasMatch()) << texto.toStdString();
    const QLocale ar(QLocale::Spanish, QLocale::Argentina);
    const qint64 impreso = centavos(ar.toDouble(fila.captured(1)));
    const qint64 aplicadoImpreso = centavos(ar.toDouble(fila.captured(2)));
    const qint64 saldoImpreso = centavos(ar.toDouble(fila.captured(3)));
    EXPECT_EQ(impreso - aplicadoImpreso, saldoImpreso) << fila.captured(0).toStdString();
    EXPECT_EQ(aplicadoImpreso, aplicado);
    EXPECT_EQ(impreso, importe);
    EXPECT_LE(std::abs(saldoImpreso - centavos((total - dolares) * cotizacion)), 1);
    EXPECT_TRUE(texto.contains(QStringLiteral("Total comprobantes: ") + dinero(impreso))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Total aplicado: ") + dinero(aplicado))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Saldo de los comprobantes: ") + dinero(saldoImpreso)))
        << texto.toStdString();
    // Its own figures: the dollars and their balance.
    EXPECT_TRUE(texto.contains(
        QStringLiteral("U$S %1 - Saldo U$S %2").arg(dinero(centavos(total)), dinero(centavos(total - dolares)))))
        << texto.toStdString();
}

namespace {

// A line of a document as a shop stores it: its price with or without VAT
// (`sinIva` equal to `precio`: without), its amount as worked (not rounded).
struct LineaGuardada {
    const char *descripcion, *unidad;
    double cantidad, precio, sinIva, total;
    double alicuota;
};

} // namespace

// A line whose amount falls on half a cent rounds like the stored totals,
// away from zero, wherever it is printed: 2,5 kg x 10,05 = 25,125 prints
// 25,13 and the page shows its net and VAT (25,13 + 5,28 = its stored 30,41);
// on a B page a line shown with its VAT (0,0005 x 1.210,00) and one stored
// with it (0,50 x 1,21) both print 0,61. A credit note stored negative and a
// dollar invoice print the same figures.
TEST_F(CifrasComprobantes, MedioCentavoDeUnaLineaComoElRestoDelDocumento)
{
    const struct {
        const char *caso, *tc, *id, *moneda;
        double cotizacion;
        int codigoAfip;
        QList<LineaGuardada> lineas;
        double total; // as the shop stored it
        QStringList vistos, noVistos;
    } casos[] = {
        {"factura A, 2,5 kg x 10,05",
         "FC",
         "000600000240A",
         "   1",
         1,
         1,
         {{"PINTURA AL AGUA", "KG", 2.5, 10.05, 10.05, 25.125, 21}},
         30.41,
         {QStringLiteral("PINTURA AL AGUA 2,50 KG 10,05 21,00 25,13"), QStringLiteral("Importe Neto Gravado: 25,13"),
          QStringLiteral("IVA 21%: 5,28"), QStringLiteral("TOTAL: $ 30,41")},
         {QStringLiteral("25,12"), QStringLiteral("Subtotal")}},
        {"factura B, dos medios centavos",
         "FC",
         "000600000241B",
         "   1",
         1,
         6,
         {{"PIGMENTO", "KG", 0.0005, 1000, 1000, 0.5, 21}, {"CINTA", "UN", 0.5, 1.21, 1, 0.605, 21}},
         1.22,
         {QStringLiteral("PIGMENTO 0,0005 KG 1.210,00 0,61"), QStringLiteral("CINTA 0,50 UN 1,21 0,61"),
          QStringLiteral("Subtotal: 1,22"), QStringLiteral("IVA Contenido 21%: 0,21"), QStringLiteral("TOTAL: $ 1,22")},
         {QStringLiteral("0,60")}},
        {"nota de crédito A guardada en negativo",
         "NC",
         "000600000242A",
         "   1",
         1,
         3,
         {{"PINTURA AL AGUA", "KG", 2.5, -10.05, -10.05, -25.125, 21}},
         -30.41,
         {QStringLiteral("PINTURA AL AGUA 2,50 KG 10,05 21,00 25,13"), QStringLiteral("Importe Neto Gravado: 25,13"),
          QStringLiteral("IVA 21%: 5,28"), QStringLiteral("TOTAL: $ 30,41")},
         {QStringLiteral("25,12"), QStringLiteral("-")}},
        {"factura A en dólares",
         "FC",
         "000600000243A",
         "   2",
         1050.5,
         1,
         {{"PINTURA AL AGUA", "KG", 2.5, 10.05, 10.05, 25.125, 21}},
         30.41,
         {QStringLiteral("PINTURA AL AGUA 2,50 KG 10,05 21,00 25,13"), QStringLiteral("IVA 21%: 5,28"),
          QStringLiteral("TOTAL: U$S 30,41")},
         {QStringLiteral("25,12")}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.caso);
        const QString tc = QString::fromLatin1(caso.tc), id = QString::fromLatin1(caso.id);
        ASSERT_NO_FATAL_FAILURE(nuevoDocumento(tc, id, QStringLiteral("2024-12-16"), QString::fromLatin1(caso.moneda),
                                               caso.cotizacion, caso.codigoAfip, "74511234500240"));
        for (const LineaGuardada &l : caso.lineas)
            ASSERT_TRUE(sql(QStringLiteral("INSERT INTO MV_CPTE_INSUMOS (TC, IdComprobante, IdComplemento, IdArticulo, "
                                           "Descripcion, IdUnidad, Cantidad, Importe, Total, Importe_S_IVA, AlicIVA, "
                                           "Impuestos, PorcDto) VALUES (?, ?, 0, 'ART', ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
                            {tc, id, QString::fromUtf8(l.descripcion), QString::fromLatin1(l.unidad), l.cantidad,
                             l.precio, l.total, l.sinIva, l.alicuota}));
        ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE SET TOTAL = ? WHERE TC = ? AND IdComprobante = ?"),
                        {caso.total, tc, id}));
        comprobar(tc, id);
        for (const QString &v : caso.vistos)
            EXPECT_TRUE(m_texto.contains(v)) << v.toStdString() << "\n" << m_texto.toStdString();
        const QString renglones =
            m_texto.section(QStringLiteral("Productos"), 1).section(QStringLiteral("TOTAL"), 0, 0);
        for (const QString &v : caso.noVistos)
            EXPECT_FALSE(renglones.contains(v)) << v.toStdString() << "\n" << m_texto.toStdString();
        EXPECT_EQ(m_qr.value(QStringLiteral("importe")).toDouble(), std::abs(caso.total));
    }
}

// A B sale at VAT-inclusive prices keeps its VAT contained: worked from the
// rate's total with VAT, it adds up with the net by construction (three
// lines of 100,00: 52,07 of 300,00; their nets rounded one by one gave
// 247,92 + 52,06 = 299,98 and the page lost its VAT block). Then forty
// ordinary such sales, printed in one run: none goes to the fallback, each
// page shows its total, the VAT it holds and every line as stored.
TEST_F(CifrasComprobantes, VentaBConPreciosConIvaConservaSuIvaContenido)
{
    const QString id = QStringLiteral("000600000244B");
    ASSERT_NO_FATAL_FAILURE(nuevoDocumento(QStringLiteral("FC"), id, QStringLiteral("2024-12-16"),
                                           QStringLiteral("   1"), 1, 6, "74511234500244"));
    for (const char *articulo : {"MATE DE CALABAZA", "BOMBILLA DE ALPACA", "YERBA MATE X 1 KG"})
        ASSERT_TRUE(sql(QStringLiteral("INSERT INTO MV_CPTE_INSUMOS (TC, IdComprobante, IdComplemento, IdArticulo, "
                                       "Descripcion, IdUnidad, Cantidad, Importe, Total, Importe_S_IVA, AlicIVA, "
                                       "Impuestos, PorcDto) VALUES ('FC', ?, 0, 'MAT', ?, 'UN', 1, 100, 100, ?, 21, 0, "
                                       "0)"),
                        {id, QString::fromLatin1(articulo), 100 / 1.21}));
    ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE SET TOTAL = 300 WHERE TC = 'FC' AND IdComprobante = ?"), {id}));
    comprobar(QStringLiteral("FC"), id);
    for (const char *visto :
         {"MATE DE CALABAZA 1,00 UN 100,00 100,00", "Subtotal: 300,00", "TOTAL: $ 300,00", "IVA Contenido 21%: 52,07"})
        EXPECT_TRUE(m_texto.contains(QString::fromUtf8(visto))) << visto << "\n" << m_texto.toStdString();
    EXPECT_EQ(m_qr.value(QStringLiteral("importe")).toDouble(), 300.0);

    // Forty sales of one to four lines, at prices with VAT of every kind of cents.
    QStringList ids;
    QMap<QString, qint64> totales;
    int porRenglon = 0; // sales whose nets rounded line by line miss their total
    for (int k = 0; k < 40; ++k) {
        const QString venta = QStringLiteral("0006%1B").arg(300 + k, 8, 10, QLatin1Char('0'));
        ASSERT_NO_FATAL_FAILURE(
            nuevoDocumento(QStringLiteral("FC"), venta, QStringLiteral("2024-12-16"), QStringLiteral("   1"), 1, 6));
        qint64 total = 0, netos = 0;
        for (int i = 0; i <= k % 4; ++i) {
            const qint64 precio = 99 + (k * 7919 + i * 104729) % 250000; // cents, with VAT
            const int cantidad = 1 + (k + i) % 3;
            ASSERT_TRUE(
                sql(QStringLiteral("INSERT INTO MV_CPTE_INSUMOS (TC, IdComprobante, IdComplemento, "
                                   "IdArticulo, Descripcion, IdUnidad, Cantidad, Importe, Total, Importe_S_IVA, "
                                   "AlicIVA, Impuestos, PorcDto) VALUES ('FC', ?, 0, ?, ?, 'UN', ?, ?, ?, ?, "
                                   "21, 0, 0)"),
                    {venta, QStringLiteral("A%1").arg(i), QStringLiteral("ARTICULO %1-%2").arg(k).arg(i), cantidad,
                     double(precio) / 100, double(precio * cantidad) / 100, double(precio) / 121}));
            total += precio * cantidad;
            netos += redondeado(precio * cantidad * 100, 121);
        }
        ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE SET TOTAL = ? WHERE TC = 'FC' AND IdComprobante = ?"),
                        {double(total) / 100, venta}));
        porRenglon += netos + redondeado(netos * 21, 100) != total ? 1 : 0;
        ids << venta;
        totales.insert(venta, total);
    }
    EXPECT_GE(porRenglon, 10) << "the table holds the sales the line-by-line rule sent to the fallback";
    Lote lote;
    ASSERT_NO_FATAL_FAILURE(imprimirLote(QStringLiteral("FC"), ids, &lote));
    EXPECT_TRUE(lote.preparacion.sinAdvertencias()) << lote.preparacion.text.toStdString();
    for (const QString &venta : ids) {
        SCOPED_TRACE(venta.toStdString());
        const QString texto = lote.textos.value(venta);
        ASSERT_FALSE(texto.isEmpty()) << "not printed";
        const qint64 total = totales.value(venta);
        for (const QString &v :
             {QStringLiteral("Subtotal: ") + dinero(total), QStringLiteral("TOTAL: $ ") + dinero(total),
              QStringLiteral("IVA Contenido 21%: ") + dinero(redondeado(total * 21, 121))})
            EXPECT_TRUE(texto.contains(v)) << v.toStdString() << "\n" << texto.toStdString();
        for (const QVariantMap &l : renglones(QStringLiteral("FC"), venta)) {
            const QRegularExpression fila = filaEsperada(l, false, false, false);
            EXPECT_TRUE(texto.contains(fila)) << fila.pattern().toStdString() << "\n" << texto.toStdString();
        }
    }
}

// The receiver the QR names is one the document has: a document of kind DNI
// without a number, for an account without CUIT, is the agency's
// unidentified receiver (99 with number 0), as are a number of zeros and the
// kind of an unidentified receiver; a number of its own or its account's CUIT
// are named with their kind.
TEST_F(CifrasComprobantes, ElQrNoNombraUnDocumentoQueNoTiene)
{
    // The receiver is what the document stored: a kind with no number (or
    // only zeros, a buyer not identified) is the agency's unidentified
    // receiver, 99 with 0, and the page prints no number, whatever CUIT its
    // account holds; the account's CUIT only when the document stores
    // neither kind nor number. On this A invoice a receiver that names no
    // one is told (an A document names its receiver by its CUIT).
    const QString id = QStringLiteral("000600000201A");
    const struct {
        const char *caso;
        QVariant tipo, numero;
        const char *cuitCuenta;
        int tipoDocRec;
        double nroDocRec;
        const char *impreso; // what the page prints beside the customer ("" nothing)
    } casos[] = {
        {"DNI sin número, cuenta sin CUIT", QStringLiteral("DNI"), QStringLiteral(""), "", 99, 0, ""},
        {"DNI nulo, cuenta sin CUIT", QStringLiteral("DNI"), QVariant(), "", 99, 0, ""},
        {"DNI de ceros", QStringLiteral("DNI"), QStringLiteral("0"), "", 99, 0, ""},
        {"99 con \"0\", la cuenta con CUIT", QStringLiteral("99"), QStringLiteral("0"), "30-57019038-1", 99, 0, ""},
        {"96 con \"0\", la cuenta con CUIT", QStringLiteral("96"), QStringLiteral("0"), "30-57019038-1", 99, 0, ""},
        {"DNI sin número, la cuenta con CUIT", QStringLiteral("DNI"), QStringLiteral(""), "30-71234567-1", 99, 0, ""},
        {"tipo 99 con número", QStringLiteral("99"), QStringLiteral("20-12345678-6"), "", 99, 0, ""},
        {"sin tipo ni número, la CUIT de la cuenta", QVariant(), QStringLiteral("0"), "30-57019038-1", 80,
         30570190381.0, "CUIT: 30-57019038-1"},
        {"sin tipo, una CUIT por su forma", QStringLiteral(""), QStringLiteral("30-71234567-1"), "30-57019038-1", 80,
         30712345671.0, "CUIT: 30-71234567-1"},
        {"DNI con número", QStringLiteral("DNI"), QStringLiteral("28.456.789"), "", 96, 28456789, "DNI: 28.456.789"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.caso);
        ASSERT_TRUE(
            sql(QStringLiteral("UPDATE MA_CUENTAS SET Cuit = ? WHERE Codigo = (SELECT CUENTA FROM MV_CPTE WHERE "
                               "TC = 'FC' AND IdComprobante = ?)"),
                {QString::fromLatin1(caso.cuitCuenta), id}));
        ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE SET DocumentoTipo = ?, DocumentoNumero = ? WHERE TC = 'FC' AND "
                                       "IdComprobante = ?"),
                        {caso.tipo, caso.numero, id}));
        comprobar(QStringLiteral("FC"), id);
        EXPECT_EQ(m_qr.value(QStringLiteral("tipoDocRec")).toInt(), caso.tipoDocRec);
        EXPECT_EQ(m_qr.value(QStringLiteral("nroDocRec")).toDouble(), caso.nroDocRec);
        // An A invoice names its receiver by its CUIT: one that names no one is told.
        if (caso.tipoDocRec == 99) {
            ASSERT_EQ(m_advertencias.size(), 1);
            EXPECT_TRUE(m_advertencias.first().startsWith(QStringLiteral(
                "El comprobante FC 0006-00000201-A no tiene la CUIT de su receptor (tipo de documento ")))
                << m_advertencias.first().toStdString();
        } else {
            EXPECT_TRUE(m_advertencias.isEmpty()) << m_advertencias.join(QLatin1Char('\n')).toStdString();
        }
        const QString impreso = QString::fromUtf8(caso.impreso);
        if (impreso.isEmpty()) {
            EXPECT_FALSE(m_texto.contains(QRegularExpression(QStringLiteral("(DNI|CUIT|CUIL): "))))
                << m_texto.toStdString();
        } else {
            EXPECT_TRUE(m_texto.contains(impreso)) << m_texto.toStdString();
        }
    }
}

// A receiver's number is read by its kind: a CUIT or CUIL is 11 digits with
// its check digit, a DNI 7 or 8 digits. One that does not read so is
// printed as stored, never reaches the QR (the agency's unidentified
// receiver, 99 with 0: the agency's data must not carry a number that is
// not one of its kind) and the operator is told before the document prints,
// in the box of the preparation's warnings.
TEST_F(CifrasComprobantes, NumeroDelReceptorLeidoPorSuTipo)
{
    const QString id = QStringLiteral("000600000201A");
    const struct {
        const char *caso;
        const char *tipo, *numero;
        const char *aviso; // what the operator reads after the document's name
    } casos[] = {
        {"tres CUIT en un texto", "CUIT", "30-60888155-0 / 20-12345678-6 / 27-11111111-2",
         "tiene como receptor CUIT 30-60888155-0 / 20-12345678-6 / 27-11111111-2, que no es un número de CUIT (11 "
         "dígitos con su dígito verificador)"},
        {"CUIT con el dígito verificador equivocado", "80", "30-60888155-0",
         "tiene como receptor CUIT 30-60888155-0, que no es un número de CUIT (11 dígitos con su dígito verificador)"},
        {"CUIL con el dígito verificador equivocado", "CUIL", "20-12345678-7",
         "tiene como receptor CUIL 20-12345678-7, que no es un número de CUIL (11 dígitos con su dígito verificador)"},
        {"DNI de nueve dígitos", "DNI", "284.567.891",
         "tiene como receptor DNI 284.567.891, que no es un número de DNI (7 u 8 dígitos)"},
        {"sin tipo, un número que no es ninguno", "", "1234-5",
         "tiene como receptor el número 1234-5 sin tipo de documento, que no se lee como la CUIT (11 dígitos con su "
         "dígito verificador) que identifica al receptor de un comprobante A"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.caso);
        const QString numero = QString::fromUtf8(caso.numero);
        ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE SET DocumentoTipo = ?, DocumentoNumero = ? WHERE TC = 'FC' AND "
                                       "IdComprobante = ?"),
                        {QString::fromLatin1(caso.tipo), numero, id}));
        const QString advertencia = QStringLiteral("El comprobante FC 0006-00000201-A ") + QString::fromUtf8(caso.aviso)
            + QStringLiteral("; se imprime como está guardado y su código QR nombra al receptor no identificado (tipo "
                             "99, número 0).");
        // Told before it prints, in the warnings' box; silent, only in the result.
        m_cajas->clear();
        QString tc = QStringLiteral("FC");
        const ResultadoPreparacion avisado = PrepararComprobante(tc, id);
        EXPECT_TRUE(avisado.listoParaImprimir());
        EXPECT_EQ(avisado.advertencias, QStringList{advertencia});
        ASSERT_EQ(m_cajas->count(), 1);
        EXPECT_EQ(m_cajas->last().text, advertencia);
        EXPECT_EQ(m_cajas->last().title, QStringLiteral("Aviso al Operador"));
        // The page prints the number as stored, its QR the unidentified receiver.
        comprobar(QStringLiteral("FC"), id);
        EXPECT_EQ(m_advertencias, QStringList{advertencia});
        EXPECT_EQ(m_qr.value(QStringLiteral("tipoDocRec")).toInt(), 99);
        EXPECT_EQ(m_qr.value(QStringLiteral("nroDocRec")).toDouble(), 0.0);
        EXPECT_TRUE(m_texto.contains(numero)) << m_texto.toStdString();
    }
    const QString registro = QString::fromLatin1(testsupport::readAll(ModuleErrorLogPath()));
    EXPECT_TRUE(registro.contains(QStringLiteral("DNI 284.567.891"))) << registro.toStdString();
}

// A receipt that pays a dollar invoice in full converts it at the rate as
// stored (six decimals; five in the shop's case), never cut to four, and
// rounds once, at the figure printed: its amount is what it applies and its
// balance 0,00, on the row, in the totals and in the invoice's own figures
// under the row, whether the rate is the application's or the invoice's.
TEST_F(CifrasComprobantes, ReciboQuePagaEnteraUnaFacturaEnDolares)
{
    const struct {
        const char *caso, *factura, *recibo;
        double dolares, cotizacion;
        bool cotizacionEnLaAplicacion;
        const char *importe, *cotizacionImpresa;
    } casos[] = {
        {"USD 1.210.000 a seis decimales, en la aplicación", "00000211", "00000012", 1210000, 1234.567891, true,
         "1.493.827.148,11", "1.234,567891"},
        {"USD 1.210.000 a cinco decimales, la de la factura", "00000212", "00000013", 1210000, 1234.56789, false,
         "1.493.827.146,90", "1.234,56789"},
        {"USD 121 a seis decimales, la de la factura", "00000213", "00000014", 121, 1234.567891, false, "149.382,71",
         "1.234,567891"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.caso);
        const QString factura = QString::fromLatin1(caso.factura), recibo = QString::fromLatin1(caso.recibo);
        const QString cuenta = facturaEnDolares(factura, caso.dolares, caso.cotizacion);
        // The pesos that settle it: its dollars at its rate, to the cent.
        const qint64 pesos = centavosPor(caso.dolares, caso.cotizacion);
        EXPECT_EQ(dinero(pesos), QString::fromLatin1(caso.importe));
        ASSERT_NO_FATAL_FAILURE(cobranza(recibo, factura, cuenta, double(pesos) / 100,
                                         caso.cotizacionEnLaAplicacion ? QVariant(caso.cotizacion) : QVariant()));
        QString texto;
        ASSERT_NO_FATAL_FAILURE(imprimirRecibo(recibo, &texto));
        const FilaRecibo f = filaDelRecibo(texto, factura);
        EXPECT_EQ(f.importe, pesos);
        EXPECT_EQ(f.aplicado, pesos);
        EXPECT_EQ(f.saldo, 0);
        EXPECT_EQ(f.propia,
                  QStringLiteral("U$S %1 - Saldo U$S 0,00 - Cotiz. $ %2")
                      .arg(dinero(qint64(caso.dolares * 100)), QString::fromLatin1(caso.cotizacionImpresa)));
        for (const QString &v :
             {QStringLiteral("Total comprobantes: ") + dinero(pesos),
              QStringLiteral("Total aplicado: ") + dinero(pesos), QStringLiteral("Saldo de los comprobantes: 0,00")})
            EXPECT_TRUE(texto.contains(v)) << v.toStdString() << "\n" << texto.toStdString();
    }
}

// A receipt reprinted after a later one that paid the rest: its row shows the
// balance the invoice has now, 0,00, as the line under it says ("Saldo U$S
// 0,00"); printed while it was the only one, its row added up (Importe -
// Aplicado = Saldo), its amount at its rate rounded once (121 x 1.010,005 =
// 122.210,605 prints 122.210,61).
TEST_F(CifrasComprobantes, ReciboReimpresoDespuesDeOtro)
{
    const QString factura = QStringLiteral("00000214");
    const double dolares = 121, cotizacionA = 1010.005, cotizacionB = 1020.5;
    const QString cuenta = facturaEnDolares(factura, dolares, 1010);
    ASSERT_NO_FATAL_FAILURE(cobranza(QStringLiteral("00000015"), factura, cuenta, 100000, cotizacionA));
    const qint64 importeA = centavosPor(dolares, cotizacionA);
    EXPECT_EQ(importeA, 12221061);

    QString texto;
    ASSERT_NO_FATAL_FAILURE(imprimirRecibo(QStringLiteral("00000015"), &texto));
    FilaRecibo f = filaDelRecibo(texto, factura);
    EXPECT_EQ(f.importe, importeA);
    EXPECT_EQ(f.aplicado, 10000000);
    EXPECT_EQ(f.importe - f.aplicado, f.saldo);
    const double pendiente = dolares - 100000 / cotizacionA; // dollars still owed
    EXPECT_EQ(f.propia,
              QStringLiteral("U$S 121,00 - Saldo U$S %1 - Cotiz. $ 1.010,005").arg(dinero(centavosDe(pendiente))));

    // The rest, paid later at another rate.
    const qint64 pesosB = centavosPor(pendiente, cotizacionB);
    ASSERT_NO_FATAL_FAILURE(cobranza(QStringLiteral("00000016"), factura, cuenta, double(pesosB) / 100, cotizacionB));
    ASSERT_NO_FATAL_FAILURE(imprimirRecibo(QStringLiteral("00000016"), &texto));
    f = filaDelRecibo(texto, factura);
    EXPECT_EQ(f.importe, centavosPor(dolares, cotizacionB));
    EXPECT_EQ(f.aplicado, pesosB);
    EXPECT_EQ(f.saldo, 0);
    EXPECT_TRUE(f.propia.contains(QStringLiteral("Saldo U$S 0,00"))) << f.propia.toStdString();

    // The first one again: the invoice is paid.
    ASSERT_NO_FATAL_FAILURE(imprimirRecibo(QStringLiteral("00000015"), &texto));
    f = filaDelRecibo(texto, factura);
    EXPECT_EQ(f.importe, importeA);
    EXPECT_EQ(f.aplicado, 10000000);
    EXPECT_EQ(f.saldo, 0);
    EXPECT_EQ(f.propia, QStringLiteral("U$S 121,00 - Saldo U$S 0,00 - Cotiz. $ 1.010,005"));
    EXPECT_TRUE(texto.contains(QStringLiteral("Saldo de los comprobantes: 0,00"))) << texto.toStdString();
}

// A receiver's number is the text stored, letters and all, on every letter
// of invoice: one that holds letters (only letters, or letters beside
// digits; with a kind or without) is printed as stored, the operator is told
// before it prints (the box and the log line) and the QR carries the
// unidentified receiver, 99 with 0: it was read by the digits left once its
// letters were dropped (AB1234567 as the DNI 1234567, the passport AB123456
// as 123456), and one of letters only took the account's CUIT or printed
// nothing. On an A or M invoice a number without a kind is the receiver's
// CUIT; on B, C and E it is read by its shape. Every kind of the agency's
// table that a shop stores is read by its own rule.
TEST_F(CifrasComprobantes, NumeroDelReceptorComoEstaGuardadoEnCadaLetra)
{
    // An authorised invoice of each letter, of the customer of FC 0006-00000201-A.
    const struct {
        const char *id;
        int codigo;
        const char *cae;
    } facturas[] = {{"000600000250B", 6, "74511234500250"},
                    {"000600000251C", 11, "74511234500251"},
                    {"000600000252E", 19, "74511234500252"},
                    {"000600000253M", 51, "74511234500253"}};
    for (const auto &f : facturas) {
        const QString id = QString::fromLatin1(f.id);
        ASSERT_NO_FATAL_FAILURE(nuevoDocumento(QStringLiteral("FC"), id, QStringLiteral("2024-12-16"),
                                               QStringLiteral("   1"), 1, f.codigo, f.cae));
        ASSERT_NO_FATAL_FAILURE(
            linea(QStringLiteral("FC"), id, QStringLiteral("SERVICIO TECNICO"), 2, 1000, f.codigo == 19 ? 0.0 : 21.0));
        ASSERT_NO_FATAL_FAILURE(totalDeSusLineas(QStringLiteral("FC"), id));
    }
    const struct {
        const char *caso, *letra, *tipo, *numero;
        int tipoDocRec;
        double nroDocRec;
        const char *impreso; // beside the customer ("" nothing)
        const char *aviso;   // after the document's name ("" none)
    } casos[] = {
        {"solo letras, sin tipo, A", "A", "", "ABCDEF", 99, 0, "Documento: ABCDEF",
         "tiene como receptor el número ABCDEF sin tipo de documento, que lleva letras y no se lee como la CUIT (11 "
         "dígitos con su dígito verificador) que identifica al receptor de un comprobante A"},
        {"solo letras, sin tipo, B", "B", "", "ABCDEF", 99, 0, "Documento: ABCDEF",
         "tiene como receptor el número ABCDEF sin tipo de documento, que lleva letras y no se lee como CUIT, CUIL (11 "
         "dígitos con su dígito verificador) ni DNI (7 u 8 dígitos)"},
        {"letras y dígitos, sin tipo, C", "C", "", "AB1234567", 99, 0, "Documento: AB1234567",
         "tiene como receptor el número AB1234567 sin tipo de documento, que lleva letras y no se lee como CUIT, CUIL "
         "(11 dígitos con su dígito verificador) ni DNI (7 u 8 dígitos)"},
        {"letras y dígitos, sin tipo, M", "M", "", "AB1234567", 99, 0, "Documento: AB1234567",
         "tiene como receptor el número AB1234567 sin tipo de documento, que lleva letras y no se lee como la CUIT (11 "
         "dígitos con su dígito verificador) que identifica al receptor de un comprobante M"},
        {"pasaporte de letras y dígitos, E", "E", "94", "AB123456", 99, 0, "Pasaporte: AB123456",
         "tiene como receptor Pasaporte AB123456, que lleva letras y no es un número de Pasaporte (hasta 20 dígitos)"},
        {"pasaporte de letras, E", "E", "94", "ABCDEF", 99, 0, "Pasaporte: ABCDEF",
         "tiene como receptor Pasaporte ABCDEF, que lleva letras y no es un número de Pasaporte (hasta 20 dígitos)"},
        {"pasaporte de letras, B", "B", "Pasaporte", "ABCDEF", 99, 0, "Pasaporte: ABCDEF",
         "tiene como receptor Pasaporte ABCDEF, que lleva letras y no es un número de Pasaporte (hasta 20 dígitos)"},
        {"pasaporte de dígitos, E", "E", "94", "12345678", 94, 12345678, "Pasaporte: 12345678", ""},
        {"CUIT con una letra, A", "A", "80", "30-60888155-3 A", 99, 0, "CUIT: 30-60888155-3 A",
         "tiene como receptor CUIT 30-60888155-3 A, que lleva letras y no es un número de CUIT (11 dígitos con su "
         "dígito verificador)"},
        {"CUIT, M", "M", "80", "30-60888155-3", 80, 30608881553, "CUIT: 30-60888155-3", ""},
        {"CUIL, B", "B", "86", "20-12345678-6", 86, 20123456786, "CUIL: 20-12345678-6", ""},
        {"CDI, E", "E", "87", "20-12345678-6", 87, 20123456786, "CDI: 20-12345678-6", ""},
        {"LE, C", "C", "89", "4.567.890", 89, 4567890, "LE: 4.567.890", ""},
        {"LC con letras, C", "C", "90", "LC 4567890", 99, 0, "LC: LC 4567890",
         "tiene como receptor LC LC 4567890, que lleva letras y no es un número de LC (hasta 20 dígitos)"},
        {"CI extranjera, E", "E", "91", "1234567", 91, 1234567, "CI Extranjera: 1234567", ""},
        {"CI extranjera con letras, E", "E", "91", "UY1234567K", 99, 0, "CI Extranjera: UY1234567K",
         "tiene como receptor CI Extranjera UY1234567K, que lleva letras y no es un número de CI Extranjera (hasta "
         "20 dígitos)"},
        {"DNI con letras, B", "B", "96", "M28456789", 99, 0, "DNI: M28456789",
         "tiene como receptor DNI M28456789, que lleva letras y no es un número de DNI (7 u 8 dígitos)"},
        {"DNI, C", "C", "DNI", "28.456.789", 96, 28456789, "DNI: 28.456.789", ""},
        {"no identificado con letras, M", "M", "99", "AB1234567", 99, 0, "",
         "no tiene la CUIT de su receptor (tipo de documento 99 y número AB1234567), que identifica al receptor de un "
         "comprobante M"},
        {"no identificado con letras, B", "B", "99", "AB1234567", 99, 0, "", ""},
        // A number holding other signs than the ASCII digits and separators
        // is printed as stored and told, with a kind and without.
        {"dígitos de ancho completo, sin tipo, B", "B", "", "２８４５６７８９", 99, 0, "Documento: ２８４５６７８９",
         "tiene como receptor el número ２８４５６７８９ sin tipo de documento, que lleva signos que no son los "
         "dígitos 0 "
         "a 9 y no se lee como CUIT, CUIL (11 dígitos con su dígito verificador) ni DNI (7 u 8 dígitos)"},
        {"dígitos arábigo-índicos, sin tipo, C", "C", "", "٢٨٤٥٦٧٨٩", 99, 0, "Documento: ٢٨٤٥٦٧٨٩",
         "tiene como receptor el número ٢٨٤٥٦٧٨٩ sin tipo de documento, que lleva signos que no son los dígitos 0 a "
         "9 y no se lee como CUIT, CUIL (11 dígitos con su dígito verificador) ni DNI (7 u 8 dígitos)"},
        {"una raya, sin tipo, E", "E", "", "—", 99, 0, "Documento: —",
         "tiene como receptor el número — sin tipo de documento, que lleva signos que no son los dígitos 0 a 9 y no "
         "se lee como CUIT, CUIL (11 dígitos con su dígito verificador) ni DNI (7 u 8 dígitos)"},
        {"dígitos de ancho completo, DNI, B", "B", "96", "２８４５６７８９", 99, 0, "DNI: ２８４５６７８９",
         "tiene como receptor DNI ２８４５６７８９, que lleva signos que no son los dígitos 0 a 9 y no es un número de "
         "DNI (7 u 8 dígitos)"},
        {"dígitos arábigo-índicos, DNI, C", "C", "96", "٢٨٤٥٦٧٨٩", 99, 0, "DNI: ٢٨٤٥٦٧٨٩",
         "tiene como receptor DNI ٢٨٤٥٦٧٨٩, que lleva signos que no son los dígitos 0 a 9 y no es un número de DNI (7 "
         "u 8 dígitos)"},
        {"CUIT con rayas, M", "M", "80", "30–60888155–3", 99, 0, "CUIT: 30–60888155–3",
         "tiene como receptor CUIT 30–60888155–3, que lleva signos que no son los dígitos 0 a 9 y no es un número de "
         "CUIT (11 dígitos con su dígito verificador)"},
        {"un símbolo, sin tipo, M", "M", "", "30-60888155-3 ✓", 99, 0, "Documento: 30-60888155-3 ✓",
         "tiene como receptor el número 30-60888155-3 ✓ sin tipo de documento, que lleva signos que no son los dígitos "
         "0 a 9 y no se lee como la CUIT (11 dígitos con su dígito verificador) que identifica al receptor de un "
         "comprobante M"},
        // An A or M document whose receiver has no number is told.
        {"CUIT sin número, M", "M", "80", "", 99, 0, "",
         "no tiene la CUIT de su receptor (tipo de documento 80 sin número), que identifica al receptor de un "
         "comprobante M"},
        {"CUIT 0, M", "M", "80", "0", 99, 0, "",
         "no tiene la CUIT de su receptor (tipo de documento 80 y número 0), que identifica al receptor de un "
         "comprobante M"},
        {"CUIT sin número, A", "A", "80", "", 99, 0, "",
         "no tiene la CUIT de su receptor (tipo de documento 80 sin número), que identifica al receptor de un "
         "comprobante A"},
        {"CUIT 0, A", "A", "CUIT", "0", 99, 0, "",
         "no tiene la CUIT de su receptor (tipo de documento CUIT y número 0), que identifica al receptor de un "
         "comprobante A"},
        {"dígitos de ancho completo, sin tipo, A", "A", "", "３０６０８８８１５５３", 99, 0,
         "Documento: ３０６０８８８１５５３",
         "tiene como receptor el número ３０６０８８８１５５３ sin tipo de documento, que lleva signos que no son los "
         "dígitos 0 a 9 y no se lee como la CUIT (11 dígitos con su dígito verificador) que identifica al receptor de "
         "un comprobante A"},
        {"CUIT sin número, B", "B", "80", "", 99, 0, "", ""},
        {"sin tipo, CUIT de persona, A", "A", "", "20-12345678-6", 80, 20123456786, "CUIT: 20-12345678-6", ""},
        {"sin tipo, CUIT de persona, M", "M", "", "20-12345678-6", 80, 20123456786, "CUIT: 20-12345678-6", ""},
        {"sin tipo, CUIL, E", "E", "", "20-12345678-6", 86, 20123456786, "CUIL: 20-12345678-6", ""},
        {"sin tipo, DNI, B", "B", "", "28.456.789", 96, 28456789, "DNI: 28.456.789", ""},
        {"sin tipo, un DNI en una M", "M", "", "28.456.789", 99, 0, "Documento: 28.456.789",
         "tiene como receptor el número 28.456.789 sin tipo de documento, que no se lee como la CUIT (11 dígitos con "
         "su dígito verificador) que identifica al receptor de un comprobante M"},
    };
    const QStringList ids{QStringLiteral("000600000201A"), QStringLiteral("000600000250B"),
                          QStringLiteral("000600000251C"), QStringLiteral("000600000252E"),
                          QStringLiteral("000600000253M")};
    QStringList avisados;
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.caso);
        const QString id = *std::find_if(ids.cbegin(), ids.cend(),
                                         [&](const QString &i) { return i.endsWith(QLatin1String(caso.letra)); });
        const QString numero = QString::fromUtf8(caso.numero);
        ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE SET DocumentoTipo = ?, DocumentoNumero = ? WHERE TC = 'FC' AND "
                                       "IdComprobante = ?"),
                        {QString::fromLatin1(caso.tipo), numero, id}));
        const QString aviso = QString::fromUtf8(caso.aviso);
        const QString advertencia = aviso.isEmpty()
            ? QString()
            : QStringLiteral("El comprobante FC %1-%2-%3 ").arg(id.left(4), id.mid(4, 8), id.right(1)) + aviso
                + QStringLiteral("; se imprime como está guardado y su código QR nombra al receptor no identificado "
                                 "(tipo 99, número 0).");
        // Told before it prints, in the box of the warnings.
        m_cajas->clear();
        QString tc = QStringLiteral("FC");
        const ResultadoPreparacion r = PrepararComprobante(tc, id);
        EXPECT_TRUE(r.listoParaImprimir());
        if (advertencia.isEmpty()) {
            EXPECT_TRUE(r.advertencias.isEmpty()) << r.advertencias.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(m_cajas->count(), 0);
        } else {
            EXPECT_EQ(r.advertencias, QStringList{advertencia});
            ASSERT_EQ(m_cajas->count(), 1);
            EXPECT_EQ(m_cajas->last().text, advertencia);
            EXPECT_EQ(m_cajas->last().title, QStringLiteral("Aviso al Operador"));
            avisados << advertencia;
        }
        // The page and its QR, against the tables (the test's own rule) and
        // against the table above.
        comprobar(QStringLiteral("FC"), id);
        EXPECT_EQ(m_qr.value(QStringLiteral("tipoDocRec")).toInt(), caso.tipoDocRec);
        EXPECT_EQ(m_qr.value(QStringLiteral("nroDocRec")).toDouble(), caso.nroDocRec);
        const QString impreso = QString::fromUtf8(caso.impreso);
        if (impreso.isEmpty()) {
            EXPECT_FALSE(m_texto.contains(QRegularExpression(QStringLiteral("(CUIT|CUIL|DNI|Documento|Pasaporte): "))))
                << m_texto.toStdString();
        } else {
            EXPECT_TRUE(m_texto.contains(impreso)) << impreso.toStdString() << "\n" << m_texto.toStdString();
        }
    }
    // Each warning is in the error log too (a Windows-1252 file: a sign it
    // has no place for is written as it writes it).
    const QString registro = platform::fromWindows1252(testsupport::readAll(ModuleErrorLogPath()));
    for (const QString &a : avisados)
        EXPECT_TRUE(registro.contains(platform::fromWindows1252(platform::toWindows1252(a)))) << a.toStdString();
}

// The company's CUIT is checked like a receiver's: the demo's carries its
// check digit; one that does not read as a CUIT is told at preparation, once
// for the call, in the box of the warnings and the log, and the QR carries
// it as configured (it names no other issuer).
TEST_F(CifrasComprobantes, CuitDeLaEmpresaSinSuDigitoVerificador)
{
    const QString configurada =
        valor(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'CUIT'")).toString().trimmed();
    EXPECT_TRUE(cuitValida(QString(configurada).remove(QLatin1Char('-')))) << configurada.toStdString();
    for (const QVariantMap &u : filas(QStringLiteral("SELECT Cuit FROM TA_UNIDADNEGOCIO")))
        EXPECT_TRUE(cuitValida(campo(u, QStringLiteral("Cuit")).toString().remove(QLatin1Char('-'))));
    comprobar(QStringLiteral("FC"), QStringLiteral("000600000201A"));
    EXPECT_TRUE(m_advertencias.isEmpty());

    ASSERT_TRUE(sql(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '30-71234567-9' WHERE CLAVE = 'CUIT'")));
    const QString advertencia = QStringLiteral(
        "La CUIT de la empresa en la configuración, 30-71234567-9, no es un número de CUIT (11 dígitos con su dígito "
        "verificador); el código QR de los comprobantes la lleva como está.");
    // Two authorised invoices in one call: told once.
    m_cajas->clear();
    QString tc = QStringLiteral("FC");
    const ResultadoPreparacion r = GeneraAuxiliarComprobantes(
        tc, QString(), QString(), QString(), QString(), 3, QString(), QString(), QString(), QString(), QString(),
        QStringLiteral("'000600000201A','000600000202B'"), QString(), false, false);
    ASSERT_TRUE(r.ok) << r.text.toStdString();
    EXPECT_EQ(r.comprobantes, 2);
    EXPECT_EQ(r.advertencias, QStringList{advertencia});
    ASSERT_EQ(m_cajas->count(), 1);
    EXPECT_EQ(m_cajas->last().text, advertencia);
    EXPECT_EQ(m_cajas->last().title, QStringLiteral("Aviso al Operador"));
    EXPECT_TRUE(platform::fromWindows1252(testsupport::readAll(ModuleErrorLogPath())).contains(advertencia));
    // A document without a QR does not carry it: nothing to tell.
    tc = QStringLiteral("NC");
    EXPECT_TRUE(PrepararComprobante(tc, QStringLiteral("000500000104B"), true).sinAdvertencias());
    // The page and the QR still print, the QR with the CUIT as configured.
    tc = QStringLiteral("FC");
    ASSERT_TRUE(PrepararComprobante(tc, QStringLiteral("000600000201A"), true).listoParaImprimir());
    imprimirPreparado(tc, QStringLiteral("000600000201A"));
    ASSERT_FALSE(m_salida->pdfs.isEmpty());
    EXPECT_EQ(qrDeLaPagina(m_salida->pdfs.first()).value(QStringLiteral("cuit")).toDouble(), 30712345679.0);
}

// A receipt's totals are the stored figures added exactly and rounded once,
// where printed, and "A cuenta" is what its media hold beyond what it
// applies, of the same exact figures: two dollar invoices of 10,00 paid in
// pesos at 1.050,12345 (10.501,2345 each, one cash line of 21.002,469) print
// "Total aplicado: 21.002,47" and "A cuenta: 0,00" beside "TOTAL VALORES: $
// 21.002,47" (the rows added as printed gave 21.002,46 and an advance of
// 0,01 the stored figures do not hold); 2 x 1,005 paid by 2,01 print 2,01 and
// 0,00 (2,02 and -0,01). Then a receipt in pesos and dollars at rates of
// five and six decimals that pays more than it applies.
TEST_F(CifrasComprobantes, TotalesDelReciboSonLosGuardadosRedondeadosUnaVez)
{
    const QString cuenta = cuentaDelCliente();
    ASSERT_FALSE(cuenta.isEmpty());
    // Two dollar invoices at a rate of five decimals.
    ASSERT_NO_FATAL_FAILURE(facturaDeVenta(QStringLiteral("00000301"), 10, "   2", 1050.12345));
    ASSERT_NO_FATAL_FAILURE(facturaDeVenta(QStringLiteral("00000302"), 10, "   2", 1050.12345));
    ASSERT_NO_FATAL_FAILURE(reciboGuardado(
        QStringLiteral("CB"), QStringLiteral("00000021"), cuenta,
        {{"FC", "000900000301A", 10501.2345, 1050.12345}, {"FC", "000900000302A", 10501.2345, 1050.12345}},
        {{cuenta, 0, 21002.469}, {QStringLiteral("1.1.1.10"), 21002.469, 0}}));
    ASSERT_NO_FATAL_FAILURE(comprobarRecibo(QStringLiteral("CB"), QStringLiteral("00000021"), QString(), 1));
    for (const char *visto : {"Total aplicado: 21.002,47", "A cuenta: 0,00", "TOTAL VALORES: $ 21.002,47",
                              "Total comprobantes: 21.002,47", "FC-000900000301A 10.501,23 10.501,23 0,00"})
        EXPECT_TRUE(m_texto.contains(QString::fromUtf8(visto))) << visto << "\n" << m_texto.toStdString();
    EXPECT_FALSE(m_texto.contains(QStringLiteral("21.002,46"))) << m_texto.toStdString();

    // Two peso invoices of 1,005 paid by 2,01.
    ASSERT_NO_FATAL_FAILURE(facturaDeVenta(QStringLiteral("00000303"), 1.005));
    ASSERT_NO_FATAL_FAILURE(facturaDeVenta(QStringLiteral("00000304"), 1.005));
    ASSERT_NO_FATAL_FAILURE(reciboGuardado(QStringLiteral("CB"), QStringLiteral("00000022"), cuenta,
                                           {{"FC", "000900000303A", 1.005}, {"FC", "000900000304A", 1.005}},
                                           {{cuenta, 0, 2.01}, {QStringLiteral("1.1.1.10"), 2.01, 0}}));
    ASSERT_NO_FATAL_FAILURE(comprobarRecibo(QStringLiteral("CB"), QStringLiteral("00000022"), QString(), 1));
    for (const char *visto : {"Total aplicado: 2,01", "A cuenta: 0,00", "TOTAL VALORES: $ 2,01"})
        EXPECT_TRUE(m_texto.contains(QString::fromUtf8(visto))) << visto << "\n" << m_texto.toStdString();
    EXPECT_FALSE(m_texto.contains(QStringLiteral("2,02"))) << m_texto.toStdString();

    // Pesos and dollars: a dollar invoice paid in full at 1.234,56789, one
    // paid in part at 1.010,123456, a peso invoice of 1.500,005; cash in
    // pesos and in dollars beyond what it applies.
    ASSERT_NO_FATAL_FAILURE(facturaDeVenta(QStringLiteral("00000305"), 123.45, "   2", 1000));
    ASSERT_NO_FATAL_FAILURE(facturaDeVenta(QStringLiteral("00000306"), 77.77, "   2", 1000));
    ASSERT_NO_FATAL_FAILURE(facturaDeVenta(QStringLiteral("00000307"), 1500.005));
    ASSERT_NO_FATAL_FAILURE(reciboGuardado(QStringLiteral("CB"), QStringLiteral("00000023"), cuenta,
                                           {{"FC", "000900000305A", 152407.406, 1234.56789},
                                            {"FC", "000900000306A", 50000, 1010.123456},
                                            {"FC", "000900000307A", 1500.005}},
                                           {{cuenta, 0, 205000},
                                            {QStringLiteral("1.1.1.10"), 100000, 0},
                                            {QStringLiteral("1.1.1.11"), 105000, 0, "   2", 1010.12345}}));
    ASSERT_NO_FATAL_FAILURE(comprobarRecibo(QStringLiteral("CB"), QStringLiteral("00000023"), QString(), 1));
    for (const char *visto :
         {"FC-000900000305A 152.407,41 152.407,41 0,00", "FC-000900000306A 78.557,30 50.000,00 28.557,30",
          "U$S 123,45 - Saldo U$S 0,00 - Cotiz. $ 1.234,56789", "Cotiz. $ 1.010,123456", "Total aplicado: 203.907,41",
          "A cuenta: 1.092,59", "TOTAL VALORES: $ 205.000,00"})
        EXPECT_TRUE(m_texto.contains(QString::fromUtf8(visto))) << visto << "\n" << m_texto.toStdString();
}

// A receipt prints every document it applies and every medium once, however
// its two lists compare in length: when the journal has more lines than the
// receipt has applications but its own lines (the customer's or supplier's,
// an exchange difference) come before the payment, the journal ran out first
// and the documents still waiting were never printed (three invoices of 100
// with a customer line each and one cash line of 300 printed one invoice,
// "Total aplicado 100,00" and "A cuenta: 200,00"); a payment order in that
// shape printed its purchase invoices without date or amount ("Total
// comprobantes: 0,00"). And the reverse, more applications than lines. Each
// with two copies on the page, every document and medium once per copy.
TEST_F(CifrasComprobantes, ReciboConTodosSusComprobantesYMediosUnaVezPorCopia)
{
    const QString cliente = cuentaDelCliente();
    ASSERT_FALSE(cliente.isEmpty());
    const QString proveedor = QStringLiteral("P00001");
    const QString cambio = QStringLiteral("4.3.1.01");
    ASSERT_TRUE(sql(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, CodigoOpcional, Descripcion, Razon_Social, "
                                   "TipoCuenta, MEDIODEPAGO, TIPOVISTA, CONFIDENCIAL) VALUES (?, NULL, 'DIFERENCIAS "
                                   "DE CAMBIO', 'DIFERENCIAS DE CAMBIO', 'R', NULL, NULL, 0)"),
                    {cambio}));
    const QString caja = QStringLiteral("1.1.1.10");
    for (const auto &[numero, total] :
         {std::pair{"00000308", 100.0}, std::pair{"00000309", 100.0}, std::pair{"00000310", 100.0},
          std::pair{"00000311", 10000.0}, std::pair{"00000312", 10000.0}, std::pair{"00000313", 200.0},
          std::pair{"00000314", 200.0}, std::pair{"00000315", 200.0}})
        ASSERT_NO_FATAL_FAILURE(facturaDeVenta(QString::fromLatin1(numero), total));
    // Purchase invoices without journal lines of their own.
    ASSERT_TRUE(sql(QStringLiteral("INSERT INTO C_MV_CPTE (TC, IDCOMPROBANTE, CUENTA, FECHA, IMPORTE) VALUES "
                                   "('FCC', '000100004701A', 'P00001', '2024-12-02', 5000), ('FCC', '000100004702A', "
                                   "'P00001', '2024-12-03', 7000), ('FCC', '000100004703A', 'P00001', '2024-12-04', "
                                   "1000), ('FCC', '000100004704A', 'P00001', '2024-12-05', 2000), ('FCC', "
                                   "'000100004705A', 'P00001', '2024-12-06', 3000)")));
    const struct {
        const char *caso, *tc, *numero;
        bool pago;
        QList<Aplicado> aplicados;
        QList<Renglon> renglones;
        const char *aplicado, *diferencia; // the two totals the walk got wrong
    } casos[] = {
        {"tres facturas, una línea del cliente por cada una y el efectivo",
         "CB",
         "00000024",
         false,
         {{"FC", "000900000308A", 100}, {"FC", "000900000309A", 100}, {"FC", "000900000310A", 100}},
         {{cliente, 0, 100}, {cliente, 0, 100}, {cliente, 0, 100}, {caja, 300, 0}},
         "Total aplicado: 300,00",
         "A cuenta: 0,00"},
        {"dos facturas, el cliente, una diferencia de cambio y el efectivo",
         "CB",
         "00000025",
         false,
         {{"FC", "000900000311A", 10000}, {"FC", "000900000312A", 10000}},
         {{cliente, 0, 20000}, {cambio, 0, 1000}, {caja, 21000, 0}},
         "Total aplicado: 20.000,00",
         "A cuenta: 0,00"},
        {"orden de pago, el proveedor y una diferencia de cambio primero",
         "PG",
         "00000031",
         true,
         {{"FCC", "000100004701A", 5000}, {"FCC", "000100004702A", 7000}},
         {{proveedor, 12000, 0}, {cambio, 500, 0}, {caja, 0, 12500}},
         "Total comprobantes: 12.000,00",
         "Anticipo: 0"},
        {"más aplicaciones que líneas",
         "CB",
         "00000026",
         false,
         {{"FC", "000900000313A", 200}, {"FC", "000900000314A", 200}, {"FC", "000900000315A", 200}},
         {{cliente, 0, 600}, {caja, 600, 0}},
         "Total aplicado: 600,00",
         "A cuenta: 0,00"},
        {"orden de pago con más aplicaciones que líneas",
         "PG",
         "00000032",
         true,
         {{"FCC", "000100004703A", 1000}, {"FCC", "000100004704A", 2000}, {"FCC", "000100004705A", 3000}},
         {{proveedor, 6000, 0}, {caja, 0, 6000}},
         "Total comprobantes: 6.000,00",
         "Anticipo: 0"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.caso);
        const QString tc = QString::fromLatin1(caso.tc), numero = QString::fromLatin1(caso.numero);
        const QString cuenta = caso.pago ? proveedor : cliente;
        ASSERT_NO_FATAL_FAILURE(reciboGuardado(tc, numero, cuenta, caso.aplicados, caso.renglones));
        ASSERT_NO_FATAL_FAILURE(comprobarRecibo(tc, numero, caso.pago ? proveedor : QString(), 2));
        for (const char *visto : {caso.aplicado, caso.diferencia})
            EXPECT_EQ(m_texto.count(QString::fromUtf8(visto)), 2) << visto << "\n" << m_texto.toStdString();
    }
}

// "A cuenta" and "Anticipo" are what the document's own lines on the
// customer's (supplier's) account hold less what it applies: an exchange
// difference, a rounding or an income or expense line of the same entry
// never becomes an advance, wherever it stands among the lines, whichever
// list leads. A collection of 20.000,00 whose customer line is 20.500,00, with
// 1.000,00 of exchange difference, 0,37 of rounding and 150,00 of bank
// expenses paid in cash, holds 500,00 on account (the media less the
// applications said 1.349,63).
TEST_F(CifrasComprobantes, AnticipoEsLoQueGuardaLaCuentaMenosLoAplicado)
{
    const QString cliente = cuentaDelCliente();
    ASSERT_FALSE(cliente.isEmpty());
    const QString proveedor = QStringLiteral("P00001");
    // (The exchange account may be there already: an earlier case of the suite added it.)
    ASSERT_TRUE(sql(QStringLiteral("DELETE FROM MA_CUENTAS WHERE Codigo IN ('4.3.1.01', '4.3.1.02', '5.1.1.01')")));
    ASSERT_TRUE(
        sql(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Descripcion, Razon_Social, TipoCuenta, MEDIODEPAGO) "
                           "VALUES ('4.3.1.01', 'DIFERENCIAS DE CAMBIO', 'DIFERENCIAS DE CAMBIO', 'R', NULL), "
                           "('4.3.1.02', 'REDONDEOS', 'REDONDEOS', 'R', NULL), ('5.1.1.01', 'GASTOS "
                           "BANCARIOS', 'GASTOS BANCARIOS', 'R', NULL)")));
    const QString caja = QStringLiteral("1.1.1.10");
    // The lines of a collection (the customer credited) and of a payment
    // order (the supplier debited): the account, an exchange difference, a
    // rounding, an expense (an income for the payment) and the cash.
    const QList<Renglon> cobranza{{cliente, 0, 20500},
                                  {QStringLiteral("4.3.1.01"), 0, 1000},
                                  {QStringLiteral("4.3.1.02"), 0.37, 0},
                                  {QStringLiteral("5.1.1.01"), 150, 0},
                                  {caja, 21349.63, 0}};
    const QList<Renglon> pago{{proveedor, 20500, 0},
                              {QStringLiteral("4.3.1.01"), 1000, 0},
                              {QStringLiteral("4.3.1.02"), 0, 0.37},
                              {QStringLiteral("5.1.1.01"), 0, 150},
                              {caja, 0, 21349.63}};
    // Each order of the lines: every rotation, forwards and backwards, so
    // every line stands in every position and after and before each other.
    QList<QList<int>> ordenes;
    for (int r = 0; r < 5; ++r) {
        QList<int> adelante, atras;
        for (int i = 0; i < 5; ++i) {
            adelante << (r + i) % 5;
            atras << (r + 5 - i) % 5;
        }
        ordenes << adelante << atras;
    }
    std::vector<QByteArray> ids; // the applied documents' ids, alive while the cases use them
    int siguiente = 400;
    for (const bool esPago : {false, true})
        for (const int documentos : {2, 6}) // 6 applications: they lead
            for (int o = 0; o < ordenes.size(); ++o) {
                if (documentos == 6 && o % 2 == 1)
                    continue;
                const QString tc = esPago ? QStringLiteral("PG") : QStringLiteral("CB");
                const QString numero = QStringLiteral("%1").arg(siguiente++, 8, 10, QLatin1Char('0'));
                SCOPED_TRACE((tc + QLatin1Char(' ') + numero).toStdString());
                // `documentos` documents of 20.000,00 in all, each applied whole.
                QList<Aplicado> aplicados;
                for (int d = 0; d < documentos; ++d) {
                    const double importe = d == 0 ? 20000.0 - 3000.0 * (documentos - 1) : 3000.0;
                    const QString n = QStringLiteral("%1").arg(siguiente++, 8, 10, QLatin1Char('0'));
                    if (esPago) {
                        ids.push_back((QStringLiteral("0002") + n + QLatin1Char('A')).toLatin1());
                        ASSERT_TRUE(sql(QStringLiteral("INSERT INTO C_MV_CPTE (TC, IDCOMPROBANTE, CUENTA, FECHA, "
                                                       "IMPORTE) VALUES ('FCC', ?, 'P00001', '2024-12-02', ?)"),
                                        {QString::fromLatin1(ids.back()), importe}));
                        aplicados << Aplicado{"FCC", ids.back().constData(), importe};
                    } else {
                        ASSERT_NO_FATAL_FAILURE(facturaDeVenta(n, importe));
                        ids.push_back((QStringLiteral("0009") + n + QLatin1Char('A')).toLatin1());
                        aplicados << Aplicado{"FC", ids.back().constData(), importe};
                    }
                }
                QList<Renglon> renglones;
                for (const int i : ordenes.at(o))
                    renglones << (esPago ? pago : cobranza).at(i);
                const QString cuenta = esPago ? proveedor : cliente;
                ASSERT_NO_FATAL_FAILURE(reciboGuardado(tc, numero, cuenta, aplicados, renglones));
                ASSERT_NO_FATAL_FAILURE(comprobarRecibo(tc, numero, esPago ? proveedor : QString(), 1));
                for (const QString &visto :
                     {QStringLiteral("Total aplicado: 20.000,00"), QStringLiteral("TOTAL VALORES: $ 21.349,63"),
                      esPago ? QStringLiteral("Anticipo: 500,00") : QStringLiteral("A cuenta: 500,00")})
                    EXPECT_EQ(m_texto.count(visto), 1) << visto.toStdString() << "\n" << m_texto.toStdString();
            }
}
