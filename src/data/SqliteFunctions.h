#pragma once
// Functions and the text collation the SQLite provider registers on its
// connection so the SQL Server SQL of the program runs there.
#include <QDateTime>
#include <QString>
#include <string>

struct sqlite3;

namespace sqlitefn {
// Registers rp_plus, GETDATE, rp_left, rp_right, LEN, CHARINDEX, UPPER, LOWER,
// REPLICATE, SPACE, DATEADD, DATEDIFF, DATEPART, YEAR, MONTH, DAY, rp_convert,
// ISNUMERIC, FLOOR, CEILING, ROUND, STR, DATALENGTH, ASCII, CHAR, EOMONTH,
// rp_divisor (fails on zero), rp_assign (a value converted to a column's
// declared type as the server converts it on a write), rp_int (int overflow
// of constants), rp_mod (a remainder of decimals), rp_error (a server error
// the rewriting found), rp_xor (the server's ^), rp_diezmilesimos (an amount
// in ten-thousandths as a report's grouping reads it), like
// (SQL Server LIKE, case ignored beyond ASCII) and the NOCASE collation (case
// and trailing blanks ignored).
bool registerAll(sqlite3 *db);
// Whether registerAll registers a function of that name (any letter case):
// one the rewritten statements call.
bool rewritingFunction(const QString &name);
// SQL Server's LIKE (% _ [set] [^set]), case and accents ignored, "ñ" a
// letter of its own. Patterns "%word%" and "%word%word%...%" with ASCII words
// (the lookups' patterns) are searched for directly on the text's bytes.
bool likeMatch(const QString &pattern, const QString &text, QChar escape = QChar());
// The same through the general matcher only, without that shortcut (what the
// shortcut must agree with).
bool likeMatchGeneral(const QString &pattern, const QString &text, QChar escape = QChar());
// -1/0/1 with case and trailing blanks ignored.
int compareText(const QString &a, const QString &b);
// Appends to *key a form of the UTF-8 text s (n bytes) that is the same for
// two texts exactly when the NOCASE collation finds them equal (for grouping
// with a hash table).
void appendCollationKey(const unsigned char *s, int n, std::string *key);
// Whether appendCollationKey appends the text's own bytes (ASCII without
// capitals and without trailing blanks, such as a code of digits).
bool isOwnCollationKey(const unsigned char *s, int n);
// Appends to *key a form of the UTF-8 text s (n bytes) whose bytes compare
// (memcmp, the shorter first when one begins the other) as the NOCASE
// collation compares the texts (for sorting many texts). Four zero bytes at
// a character's place sort before any character.
void appendSortKey(const unsigned char *s, int n, std::string *key);
// "yyyy-MM-dd[ HH:mm:ss[.zzz]]", "yyyyMMdd", "dd/MM/yyyy".
QDateTime parseDate(const QString &text, bool *ok);
// The same without building a date-time (cheap for many rows).
bool parseDateParts(const QString &text, QDate *date, QTime *time, bool *hasTime);
// "yyyy-MM-dd HH:mm:ss"
QString dateText(const QDateTime &dt);
// A date text as SQL Server reads it with the Spanish date order, by CONVERT
// style: 0 any of ISO, "yyyymmdd" and day-first with two- or four-digit years;
// 103/3/104/105 day-first; 101/1 month-first; 112 unseparated; the ISO styles
// (20, 21, 23, 120, 121, 126, 127) ISO. Two-digit years below 50 are 20yy.
bool parseSqlServerDate(const QString &text, int style, QDate *date, QTime *time);
bool isIsoDateStyle(int style);
// A date in the text of a CONVERT style (0, 100, 106, 107, 109, 113 with the
// Spanish months' short names, as the server in Spanish writes them: "05 Mar
// 2025", "Mar  5 2025  2:07PM"; 1 to 14, 20 to 25, 101 to 114, 120, 121,
// 126, 127); a null text for any other style.
QString dateStyleText(const QDateTime &dt, int style);
// Whether the server reads the text as a datetime (ISDATE): a date or a time
// of day in a form it reads, within datetime's years 1753 to 9999.
bool isServerDateTime(const QString &text);
// SQL Server's date parts: "dd", "d" and "day" -> "day", "mm" -> "month", ...
QString canonicalDatePart(const QString &part);
// DATEADD, DATEDIFF and DATEPART of SQL Server on a canonical part (a month
// added to the 31st gives the month's last day; a difference counts the
// boundaries crossed; weekday 1 is Sunday).
QDateTime dateAdd(const QString &part, qint64 n, const QDateTime &dt);
qint64 dateDiff(const QString &part, const QDateTime &a, const QDateTime &b);
int datePart(const QString &part, const QDateTime &dt);
// ROUND of the server: halves away from zero (truncating when asked), on the
// value's 15 significant digits; negative digits round to tens, hundreds...
double roundHalfAway(double v, int digits, bool truncate = false);
// A failure a function reports as the server would (a division by zero, a
// conversion refused): "[native] Spanish text", read back by parseServerError.
QString serverErrorText(long native, const QString &text);
bool parseServerError(const QString &message, long *native, QString *text);
} // namespace sqlitefn
