#pragma once
// Dates as the operator types and reads them: "dd/mm/yyyy" under the pinned
// regional settings; and the report formula's date form Date(yyyy,mm,dd).
#include <QDate>
#include <QDateTime>
#include <QString>

namespace platform {

// Reads a date typed day first: "d/m/yyyy", "dd/mm/yy" (00-29 -> 20xx,
// 30-99 -> 19xx), "-" or "." as separators, blanks and NUL characters around
// it ignored; an optional time after a blank is ignored; the ISO form
// "yyyy-mm-dd" (as the database writes it) is read too. Invalid -> null QDate.
QDate parseDate(const QString &text);
// "dd/MM/yyyy"; empty for a null date.
QString formatDate(const QDate &date);
// The date text in "dd/MM/yyyy" when it reads as a date, else the text unchanged.
QString normalizeDateText(const QString &text);
// "Date(yyyy,mm,dd)" (month and day with two digits); empty when the text is
// no date.
QString formulaDate(const QString &dateText);
QString formulaDate(const QDate &date);

} // namespace platform
