#include "FormulaSeleccion.h"

#include "DateText.h"
#include "TextUtil.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ranking {

QString literal(const QString &text)
{
    return QLatin1Char('\'') + platform::formulaText(text) + QLatin1Char('\'');
}

QStringList piezasLista(const QString &text)
{
    if (text.isEmpty())
        return {};
    QStringList piezas = text.split(QLatin1Char(','));
    if (piezas.last().isEmpty())
        piezas.removeLast();
    return piezas;
}

namespace {

bool esTipoNumero(int t)
{
    return t == tipo::Entero2 || t == tipo::Simple || t == tipo::Doble || t == tipo::Moneda || t == tipo::Entero8;
}

// A number bound: digits with an optional sign and, for the decimal kinds,
// a "." and decimals (report formulas always use "."), within the kind's range.
bool leerNumero(const QString &texto, int t, double *valor)
{
    static const QRegularExpression entero(QStringLiteral("^[+-]?\\d+$"));
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const bool esEntero = t == tipo::Entero2 || t == tipo::Entero8;
    if (!(esEntero ? entero : decimal).match(texto).hasMatch())
        return false;
    bool ok = false;
    const double v = texto.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    double limite = std::numeric_limits<double>::max();
    if (t == tipo::Entero2)
        limite = 32767;
    else if (t == tipo::Entero8)
        limite = 2147483647;
    else if (t == tipo::Simple)
        limite = std::numeric_limits<float>::max();
    else if (t == tipo::Moneda)
        limite = 922337203685477.5807;
    if (v > limite || v < -limite - (esEntero ? 1 : 0))
        return false;
    *valor = v;
    return true;
}

// The bounds of one item: as held (written into text literals) and trimmed
// (tested for emptiness, read as dates and numbers).
struct Cotas {
    QString desde, hasta;       // trimmed
    QString desdeTal, hastaTal; // as held
};

QString sinBlancosFinales(const QString &t)
{
    int n = t.size();
    while (n > 0 && t.at(n - 1).isSpace())
        --n;
    return t.left(n);
}

// Checks the bounds of one item; returns the refusal text or an empty text.
QString revisarRango(const FiltroSeleccion &it, const Cotas &c)
{
    const QString &desde = c.desde;
    const QString &hasta = c.hasta;
    if (it.TipoDato == tipo::Fecha) {
        const QDate d = platform::parseDate(desde);
        const QDate h = platform::parseDate(hasta);
        if ((!desde.isEmpty() && !d.isValid()) || (!hasta.isEmpty() && !h.isValid()))
            return textos::FechaIncorrecta + it.Campo;
        if (d.isValid() && h.isValid() && h < d)
            return textos::FechaMayor + it.Campo;
        return {};
    }
    if (esTipoNumero(it.TipoDato)) {
        double vd = 0, vh = 0;
        const bool patronD = desde.contains(QLatin1Char('*'));
        const bool patronH = hasta.contains(QLatin1Char('*'));
        const bool okD = desde.isEmpty() || patronD || leerNumero(desde, it.TipoDato, &vd);
        const bool okH = hasta.isEmpty() || patronH || leerNumero(hasta, it.TipoDato, &vh);
        if (!okD || !okH)
            return textos::ValorIncorrecto + it.Campo;
        if (!desde.isEmpty() && !hasta.isEmpty() && !patronD && !patronH && vd > vh)
            return textos::DesdeMayor + it.Campo;
        return {};
    }
    // Text codes are compared with their leading blanks, so codes right-aligned
    // with blanks ("   9", "  10") keep their order.
    if (!desde.isEmpty() && !hasta.isEmpty()
        && sinBlancosFinales(c.desdeTal).compare(sinBlancosFinales(c.hastaTal), Qt::CaseInsensitive) > 0)
        return textos::DesdeMayor + it.Campo;
    return {};
}

// The condition text of one item (already checked).
QString pieza(const FiltroSeleccion &it, const Cotas &c)
{
    const QString &desde = c.desde;
    const QString &hasta = c.hasta;
    const int t = it.TipoDato;
    const bool esTexto = t != tipo::Fecha && !esTipoNumero(t);
    QString campo = it.Campo;
    if (t == tipo::Doble)
        campo = QStringLiteral("tonumber(") + it.Campo + QLatin1Char(')');
    else if (esTexto && it.NoRecortar == 0)
        campo = QStringLiteral("TrimLeft(TrimRight(") + it.Campo + QStringLiteral("))");
    // v: the trimmed bound; tal: the bound as held.
    auto cota = [&](const QString &v, const QString &tal) {
        if (t == tipo::Fecha)
            return platform::formulaDate(v);
        if (esTexto)
            return literal(tal);
        return v;
    };
    auto comparacion = [&](const char *op, const QString &v, const QString &tal) {
        return campo + QLatin1String(op) + cota(v, tal) + QLatin1Char(' ');
    };
    auto como = [&](const QString &tal) { return campo + QStringLiteral(" LIKE ") + literal(tal) + QLatin1Char(' '); };

    if (t == tipo::Fecha)
        return CondicionFechas(platform::parseDate(desde), platform::parseDate(hasta), campo);
    QString p;
    if (t == tipo::Doble) {
        if (!desde.isEmpty())
            p = comparacion(" >= ", desde, c.desdeTal);
        if (!hasta.isEmpty())
            p += (p.isEmpty() ? QString() : QStringLiteral(" AND ")) + comparacion(" <= ", hasta, c.hastaTal);
        return p;
    }
    const bool patronD = desde.contains(QLatin1Char('*'));
    if (patronD)
        p = QStringLiteral(" (") + como(c.desdeTal);
    else if (!desde.isEmpty())
        p = comparacion(" >= ", desde, c.desdeTal);
    if (hasta.contains(QLatin1Char('*')))
        p += (p.isEmpty() ? QString() : patronD ? QStringLiteral(" OR ") : QStringLiteral(" AND ")) + como(c.hastaTal);
    else if (!hasta.isEmpty())
        p += (p.isEmpty() ? QString() : QStringLiteral(" AND ")) + comparacion(" <= ", hasta, c.hastaTal);
    if (patronD)
        p += QLatin1Char(')');
    return p;
}

} // namespace

bool ArmarFormulaSeleccion(const QVector<FiltroSeleccion> &items, QString &formula, QString &error)
{
    QString resultado;
    bool primero = true;
    for (const FiltroSeleccion &it : items) {
        QString conector = it.Conector.trimmed();
        if (conector.isEmpty())
            conector = QStringLiteral("AND");
        if (conector.compare(QLatin1String("AND"), Qt::CaseInsensitive) != 0
            && conector.compare(QLatin1String("OR"), Qt::CaseInsensitive) != 0) {
            error = textos::OperadorIncorrecto;
            return false;
        }
        Cotas c{QString(), QString(), it.Desde, it.Hasta};
        if (it.TipoDato == tipo::Fecha) {
            c.desdeTal.remove(QChar(0));
            c.hastaTal.remove(QChar(0));
        }
        c.desde = c.desdeTal.trimmed();
        c.hasta = c.hastaTal.trimmed();
        const QString falla = revisarRango(it, c);
        if (!falla.isEmpty()) {
            error = falla;
            return false;
        }
        const QString p = pieza(it, c);
        if (p.trimmed().isEmpty())
            continue;
        resultado += primero ? p : QLatin1Char(' ') + conector + QLatin1Char(' ') + p;
        primero = false;
    }
    formula = resultado;
    return true;
}

QString CondicionFechas(const QDate &desde, const QDate &hasta, const QString &campo)
{
    QString p;
    if (desde.isValid())
        p = campo + QStringLiteral(" >= ") + platform::formulaDate(desde) + QLatin1Char(' ');
    if (hasta.isValid())
        p += (p.isEmpty() ? QString() : QStringLiteral(" AND ")) + campo + QStringLiteral(" <= ")
            + platform::formulaDate(hasta) + QLatin1Char(' ');
    return p;
}

bool RangosPeriodos(QString &desde, QString &hasta, const QString &tablaReporte, const QDate &finEjercicio,
                    const QDate &hoy, QString &resultado, QString &error)
{
    desde = platform::normalizeDateText(desde.trimmed());
    hasta = platform::normalizeDateText(hasta.trimmed());
    QDate d = platform::parseDate(desde);
    QDate h = platform::parseDate(hasta);
    if ((!desde.isEmpty() && !d.isValid()) || (!hasta.isEmpty() && !h.isValid())) {
        error = textos::FechaIncorrecta + QLatin1Char('{') + tablaReporte + QStringLiteral(".FECHA}");
        return false;
    }
    const bool ok = MesesDelPeriodo(d, h, tablaReporte, finEjercicio, hoy, resultado, error);
    desde = platform::formatDate(d);
    hasta = platform::formatDate(h);
    return ok;
}

bool MesesDelPeriodo(QDate &desde, QDate &hasta, const QString &tablaReporte, const QDate &finEjercicio,
                     const QDate &hoy, QString &resultado, QString &error)
{
    if (!desde.isValid())
        desde = QDate(1980, 1, 1);
    if (!hasta.isValid())
        hasta = finEjercicio.isValid() ? finEjercicio : hoy;
    const QDate d = desde, h = hasta;
    if (!h.isValid()) {
        error = textos::FechaIncorrecta + QLatin1Char('{') + tablaReporte + QStringLiteral(".FECHA}");
        return false;
    }
    if (h < d) {
        error = textos::FechaMayor + QLatin1Char('{') + tablaReporte + QStringLiteral(".FECHA}");
        return false;
    }
    // Every month the period touches, the last one also when it ends before
    // the from date's day (15/01 to 10/03 holds March).
    QString r = QStringLiteral("(");
    QDate c(d.year(), d.month(), 1);
    do {
        r += QLatin1Char('{') + tablaReporte + QStringLiteral(".Fecha} = '") + QString::number(c.month())
            + QLatin1Char('/') + QString::number(c.year()) + QStringLiteral("' or ");
        c = c.addMonths(1);
    } while (c <= h);
    r = r.trimmed();
    r.chop(2);
    resultado = r + QLatin1Char(')');
    return true;
}

bool FiltroFlia(const QString &fliaDesde, const QString &fliaHasta, QString &resultado, QString &error)
{
    const QString d = fliaDesde.trimmed();
    const QString h = fliaHasta.trimmed();
    const QString campo = textos::CampoFamilia;
    if (d.compare(h, Qt::CaseInsensitive) == 0) {
        resultado = QStringLiteral("( ") + campo + QStringLiteral(" LIKE ") + literal(d) + QLatin1Char(')');
        return true;
    }
    static const QRegularExpression codigo(QStringLiteral("^[0-9*]+$"));
    auto leer = [&](const QString &t, QString *digitos, int *valor) {
        if (!codigo.match(t).hasMatch())
            return false;
        *digitos = QString(t).remove(QLatin1Char('*')).trimmed();
        bool ok = false;
        *valor = digitos->toInt(&ok);
        return ok && !digitos->isEmpty() && *valor <= 32767;
    };
    QString digitosD, digitosH;
    int desde = 0, hasta = 0;
    if (!leer(d, &digitosD, &desde) || (!h.isEmpty() && !leer(h, &digitosH, &hasta))) {
        error = textos::FamiliaIncorrecta + campo;
        return false;
    }
    if (h.isEmpty())
        hasta = desde;
    if (hasta < desde) {
        error = textos::DesdeMayor + campo;
        return false;
    }
    // Every code k from `desde` to `hasta`, written with at least `ancho`
    // digits, is a prefix of the families it selects. The codes of one length
    // are one range of prefixes: one test per length (at most five), however
    // wide the range.
    const int ancho = int(digitosD.size());
    auto conCeros = [ancho](int k) { return QStringLiteral("%1").arg(k, ancho, 10, QLatin1Char('0')); };
    QStringList tests;
    for (int largo = int(conCeros(desde).size()); largo <= int(conCeros(hasta).size()); ++largo) {
        const int menor = largo == ancho ? 0 : int(std::pow(10, largo - 1));
        const int mayor = int(std::min<double>(std::pow(10, largo) - 1, 32767));
        const int a = std::max(desde, menor), b = std::min(hasta, mayor);
        if (a > b)
            continue;
        if (a == b) {
            tests << campo + QStringLiteral(" LIKE '") + conCeros(a) + QStringLiteral("*'");
            continue;
        }
        const QString prefijo =
            QStringLiteral("Left(") + campo + QStringLiteral(", ") + QString::number(largo) + QLatin1Char(')');
        tests << QStringLiteral("(") + prefijo + QStringLiteral(" >= '") + conCeros(a) + QStringLiteral("' and ")
                + prefijo + QStringLiteral(" <= '") + conCeros(b) + QStringLiteral("' and ") + campo
                + QStringLiteral(" LIKE '") + QString(largo, QLatin1Char('?')) + QStringLiteral("*')");
    }
    resultado = QStringLiteral("(") + tests.join(QStringLiteral(" or ")) + QLatin1Char(')');
    return true;
}

QString codigoTabla(const QString &codigo, int ancho)
{
    const QString t = codigo.trimmed();
    static const QRegularExpression numero(QStringLiteral("^[+-]?\\d+$"));
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (ancho <= 0 || !ok || !numero.match(t).hasMatch())
        return t;
    return QString::number(v).rightJustified(ancho, QLatin1Char(' '));
}

} // namespace ranking
