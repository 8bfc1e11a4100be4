/*
 * Reads dates typed day first or in ISO form into QDate and writes them back as "dd/MM/yyyy" or as
 * the formula form Date(yyyy,mm,dd). normalizeDateText and the text overload of formulaDate both
 * go through parseDate, so a text it rejects is kept as typed or gives an empty result.
 */
#include "DateText.h"

#include <QRegularExpression>

namespace platform {

QDate parseDate(const QString &text)
{
    QString t = text;
    // The patterns are anchored at both ends, so NUL characters and blanks must go first.
    t.remove(QChar(0));
    t = t.trimmed();
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2})([/.-])(\\d{1,2})\\2(\\d{2}|\\d{4})(?:\\s+\\d{1,2}:\\d{2}(?::\\d{2})?)?$"));
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[T ]\\d{1,2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?)?$"));
    const QRegularExpressionMatch mi = iso.match(t);
    // An impossible date such as month 13 still matches, and QDate then gives a null date.
    if (mi.hasMatch())
        return QDate(mi.captured(1).toInt(), mi.captured(2).toInt(), mi.captured(3).toInt());
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch())
        return QDate();
    int year = m.captured(4).toInt();
    // Two-digit years pivot at 30: "5/3/29" gives 2029, "5/3/30" gives 1930.
    if (m.captured(4).size() == 2)
        year += year < 30 ? 2000 : 1900;
    // Day first: "05/03/2024" is 5 March.
    return QDate(year, m.captured(3).toInt(), m.captured(1).toInt());
}

QString formatDate(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString normalizeDateText(const QString &text)
{
    const QDate d = parseDate(text);
    return d.isValid() ? formatDate(d) : text;
}

QString formulaDate(const QDate &date)
{
    if (!date.isValid())
        return QString();
    // Zero padding makes 5 March 2024 read "Date(2024,03,05)".
    return QStringLiteral("Date(%1,%2,%3)")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString formulaDate(const QString &dateText)
{
    return formulaDate(parseDate(dateText));
}

} // namespace platform
