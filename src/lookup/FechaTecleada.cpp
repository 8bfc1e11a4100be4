#include "FechaTecleada.h"

#include <QRegularExpression>

namespace lookup {

namespace {

constexpr int kLargo = 10; // dd/mm/yyyy

bool esSeparador(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.');
}

// Digits and slashes only ("-" and "." become "/"); false for anything else.
bool limpiar(const QString &entrada, QString *r)
{
    r->clear();
    for (const QChar c : entrada) {
        if (c.isDigit() && c.unicode() < 0x80)
            *r += c;
        else if (esSeparador(c))
            *r += QLatin1Char('/');
        else
            return false;
    }
    return true;
}

} // namespace

QString ordenarFecha(const QString &texto)
{
    const QString t = texto.trimmed();
    static const QRegularExpression ocho(QStringLiteral("^(\\d{2})(\\d{2})(\\d{4})$"));
    static const QRegularExpression partes(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4})$"));
    QRegularExpressionMatch m = ocho.match(t);
    if (!m.hasMatch())
        m = partes.match(t);
    if (!m.hasMatch())
        return texto;
    return m.captured(1).rightJustified(2, QLatin1Char('0')) + QLatin1Char('/')
        + m.captured(2).rightJustified(2, QLatin1Char('0')) + QLatin1Char('/') + m.captured(3);
}

QString fechaTecleadaEntera(const QString &tecleado)
{
    // only digits and separators count; anything else typed was refused
    QString limpio;
    for (const QChar c : tecleado)
        if ((c.isDigit() && c.unicode() < 0x80) || esSeparador(c))
            limpio += esSeparador(c) ? QLatin1Char('/') : c;
    static const QRegularExpression conBarras(QStringLiteral("^\\d{1,2}/\\d{1,2}/\\d{4}$"));
    QString fecha;
    if (limpio.size() >= 8 && !limpio.right(8).contains(QLatin1Char('/')))
        fecha = limpio.right(8); // the last eight digits typed
    else if (conBarras.match(limpio).hasMatch())
        fecha = limpio;
    if (fecha.isEmpty())
        return QString();
    const QString ordenada = ordenarFecha(fecha);
    return ordenada.size() == kLargo ? ordenada : QString();
}

QString fechaInicial(const QString &texto)
{
    QString t = texto;
    t.remove(QLatin1Char(' '));
    QString limpio;
    if (!limpiar(t, &limpio))
        return QString();
    return ordenarFecha(limpio).left(kLargo);
}

bool editarFecha(const QString &texto, int cursor, int selInicio, int selLargo, const QString &entrada, EdicionFecha *r)
{
    QString in;
    if (entrada.isEmpty() || !limpiar(entrada, &in))
        return false;
    QString t = texto;
    int c = qBound(0, cursor, int(t.size()));
    if (selLargo > 0 && selInicio >= 0 && selInicio < t.size()) {
        t.remove(selInicio, selLargo);
        c = selInicio;
    }
    if (in.size() > 1) {
        // a pasted text: read as one date
        QString n = t.left(c) + in + t.mid(c);
        const bool alFinal = c == t.size();
        n = ordenarFecha(n);
        if (n.size() > kLargo)
            return false;
        r->texto = n;
        r->cursor = alFinal ? int(n.size()) : qMin(int(n.size()), c + int(in.size()));
        return true;
    }
    const QChar k = in.at(0);
    const int barras = int(t.count(QLatin1Char('/')));
    const QString ultimo = t.mid(t.lastIndexOf(QLatin1Char('/')) + 1); // the field typed last
    const bool alFinal = c == t.size();
    if (k == QLatin1Char('/')) {
        if (!alFinal) {
            if (t.at(c) == QLatin1Char('/'))
                ++c; // over the slash that is already there
            else if (t.size() < kLargo && barras < 2)
                t.insert(c++, k);
        } else if (barras < 2 && !ultimo.isEmpty()) {
            t += k;
            c = int(t.size());
        }
        r->texto = t;
        r->cursor = c;
        return true;
    }
    // a digit
    if (alFinal) {
        if (barras >= 2 && ultimo.size() >= 4)
            return false; // the year is complete
        if (t.size() >= kLargo)
            return false;
        if (barras < 2 && ultimo.size() >= 2)
            t += QLatin1Char('/'); // a day or month of two digits ends its field
        t += k;
        const QString campo = t.mid(t.lastIndexOf(QLatin1Char('/')) + 1);
        if (t.count(QLatin1Char('/')) < 2 && campo.size() == 2)
            t += QLatin1Char('/');
        c = int(t.size());
    } else if (t.size() >= kLargo) {
        // a full date: the digit takes the place at the caret
        if (t.at(c) == QLatin1Char('/'))
            ++c;
        if (c >= t.size())
            return false;
        t[c] = k;
        ++c;
        if (c < t.size() && t.at(c) == QLatin1Char('/'))
            ++c;
    } else {
        t.insert(c++, k);
    }
    r->texto = t;
    r->cursor = c;
    return true;
}

} // namespace lookup
