#include "Currency.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <limits>

namespace platform {

namespace {

// |value| = digits x 10^exponent; converted to ten-thousandths with ties to
// even. False on overflow.
bool unitsFromDigits(const QString &digits, int exponent, qint64 *units)
{
    int shift = exponent + 4;
    QString kept = digits;
    QString rest;
    if (shift >= 0) {
        kept += QString(shift, QLatin1Char('0'));
    } else {
        const int drop = -shift;
        if (drop >= kept.size()) {
            rest = QString(drop - kept.size(), QLatin1Char('0')) + kept;
            kept.clear();
        } else {
            rest = kept.right(drop);
            kept.chop(drop);
        }
    }
    while (kept.size() > 1 && kept.front() == QLatin1Char('0'))
        kept.remove(0, 1);
    quint64 v = 0;
    for (QChar c : kept) {
        const quint64 d = quint64(c.unicode() - '0');
        if (v > (quint64(std::numeric_limits<qint64>::max()) - d) / 10)
            return false;
        v = v * 10 + d;
    }
    if (!rest.isEmpty()) {
        const QChar first = rest.front();
        const bool moreAfter = rest.mid(1).contains(QRegularExpression(QStringLiteral("[1-9]")));
        const bool up = first > QLatin1Char('5') || (first == QLatin1Char('5') && (moreAfter || (v % 2) == 1));
        if (up) {
            if (v == quint64(std::numeric_limits<qint64>::max()))
                return false;
            ++v;
        }
    }
    *units = qint64(v);
    return true;
}

// Plain number "123", "-12.5", "1.5e-05" ("." decimal) to units.
bool unitsFromPlain(QString t, qint64 *units)
{
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    int exponent = 0;
    const qsizetype e = t.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    if (e >= 0) {
        bool ok = false;
        exponent = t.mid(e + 1).toInt(&ok);
        if (!ok || std::abs(exponent) > 40)
            return false;
        t.truncate(e);
    }
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? t : t.left(dot);
    QString fracPart = dot < 0 ? QString() : t.mid(dot + 1);
    if (intPart.isEmpty() && fracPart.isEmpty())
        return false;
    for (const QString &part : {intPart, fracPart})
        for (QChar c : part)
            if (!c.isDigit() || c.unicode() > 127)
                return false;
    qint64 v = 0;
    if (!unitsFromDigits(intPart + fracPart, exponent - int(fracPart.size()), &v))
        return false;
    *units = negative ? -v : v;
    return true;
}

QString formatUnits(qint64 units, int decimals, QChar point)
{
    const bool negative = units < 0;
    const quint64 a = negative ? quint64(-(units + 1)) + 1 : quint64(units);
    QString intPart = QString::number(a / quint64(Currency::kScale));
    QString frac = QStringLiteral("%1").arg(a % quint64(Currency::kScale), 4, 10, QLatin1Char('0'));
    if (decimals < 0) {
        while (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
    } else {
        frac = frac.left(decimals);
    }
    QString s = intPart;
    if (!frac.isEmpty())
        s += point + frac;
    if (negative && units != 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

} // namespace

Currency Currency::fromDouble(double value)
{
    if (!std::isfinite(value))
        return Currency();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value); // 15 significant digits
    qint64 units = 0;
    if (!unitsFromPlain(QString::fromLatin1(buf), &units))
        return Currency();
    return fromUnits(units);
}

Currency Currency::fromText(const QString &text, bool *ok)
{
    if (ok)
        *ok = true;
    QString t;
    for (QChar c : text)
        if (!c.isSpace() && c != QChar(0) && c != QLatin1Char('$'))
            t.append(c);
    if (t.isEmpty())
        return Currency();
    bool negative = false;
    if (t.size() > 2 && t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        negative = true;
        t = t.mid(1, t.size() - 2);
    }
    if (t.endsWith(QLatin1Char('-'))) {
        negative = !negative;
        t.chop(1);
    }
    const QLocale loc;
    const QString dec = loc.decimalPoint();
    const QString grp = loc.groupSeparator();
    // The other of "." and ",": a thousands separator unless it appears once
    // with other than three digits after it, in which case it is the decimal
    // point (a number typed the other way round).
    const QString other = dec == QLatin1String(",") ? QStringLiteral(".") : QStringLiteral(",");
    if (!t.contains(dec) && t.count(other) == 1 && t.size() - t.indexOf(other) - 1 != 3)
        t.replace(other, dec);
    QString intPart = t.section(dec, 0, 0);
    const QString fracPart = t.contains(dec) ? t.section(dec, 1) : QString();
    intPart.remove(grp);
    if (grp != other)
        intPart.remove(other);
    QString plain = intPart;
    if (t.contains(dec))
        plain += QLatin1Char('.') + fracPart;
    if (plain.startsWith(QLatin1Char('+')) || plain.startsWith(QLatin1Char('-'))) {
        negative = negative != plain.startsWith(QLatin1Char('-'));
        plain.remove(0, 1);
    }
    qint64 units = 0;
    if (plain.startsWith(QLatin1Char('-')) || plain.startsWith(QLatin1Char('+')) || !unitsFromPlain(plain, &units)) {
        if (ok)
            *ok = false;
        return Currency();
    }
    return fromUnits(negative ? -units : units);
}

Currency Currency::rounded(int decimals) const
{
    if (decimals >= 4)
        return *this;
    qint64 m = 1;
    for (int i = std::max(decimals, 0); i < 4; ++i)
        m *= 10;
    const bool negative = m_units < 0;
    const qint64 a = negative ? -m_units : m_units;
    qint64 q = a / m;
    const qint64 r = a % m;
    if (2 * r > m || (2 * r == m && (q % 2) == 1))
        ++q;
    return fromUnits(negative ? -q * m : q * m);
}

QString Currency::toFormulaText(int decimals) const
{
    return formatUnits(decimals < 0 ? m_units : rounded(decimals).m_units, decimals, QLatin1Char('.'));
}

QString Currency::toText(int decimals, bool thousands) const
{
    const QLocale loc;
    const QString dec = loc.decimalPoint();
    QString s = formatUnits(decimals < 0 ? m_units : rounded(decimals).m_units, decimals,
                            dec.isEmpty() ? QLatin1Char(',') : dec.front());
    if (!thousands)
        return s;
    const qsizetype sign = s.startsWith(QLatin1Char('-')) ? 1 : 0;
    qsizetype end = s.indexOf(dec.isEmpty() ? QStringLiteral(",") : dec);
    if (end < 0)
        end = s.size();
    for (qsizetype at = end - 3; at > sign; at -= 3)
        s.insert(at, loc.groupSeparator());
    return s;
}

double roundHalfEven(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::nearbyint(value * scale) / scale;
}

} // namespace platform
