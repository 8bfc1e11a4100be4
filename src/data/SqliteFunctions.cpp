// The SQL Server functions, LIKE and text comparison the SQLite provider
// registers on its connection.
#include "SqliteFunctionsInternal.h"
#include "SqliteGroups.h"
#include "SqliteWaitPump.h"

#include "TextCodec1252.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>
#include <QThread>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string>
#include <utility>
#include <vector>

namespace sqlitefn {

QString argText(sqlite3_value *v)
{
    const unsigned char *t = sqlite3_value_text(v);
    return t ? QString::fromUtf8(reinterpret_cast<const char *>(t), sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

bool isNull(sqlite3_value *v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

static int digitsAt(const QString &s, int from, int count, bool *ok)
{
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        if (i >= s.size() || !s[i].isDigit()) {
            *ok = false;
            return 0;
        }
        v = v * 10 + s[i].digitValue();
    }
    return v;
}

QDateTime parseDate(const QString &text, bool *ok)
{
    QDate date;
    QTime time;
    const bool good = parseDateParts(text, &date, &time, nullptr);
    if (ok)
        *ok = good;
    return good ? QDateTime(date, time) : QDateTime();
}

// A date or date-time text in the forms the program and the database use:
// "yyyy-MM-dd[( |T)hh:mm[:ss[.zzz]]]", "yyyyMMdd", "dd/MM/yyyy[ hh:mm:ss]".
bool parseDateParts(const QString &text, QDate *outDate, QTime *outTime, bool *hasTime)
{
    const QString s = text.trimmed();
    bool good = true;
    QDate date;
    int rest = -1;
    if (s.size() >= 10 && s[4] == u'-' && s[7] == u'-') {
        date = QDate(digitsAt(s, 0, 4, &good), digitsAt(s, 5, 2, &good), digitsAt(s, 8, 2, &good));
        rest = 10;
    } else if (s.size() >= 10 && s[2] == u'/' && s[5] == u'/') {
        date = QDate(digitsAt(s, 6, 4, &good), digitsAt(s, 3, 2, &good), digitsAt(s, 0, 2, &good));
        rest = 10;
    } else if (s.size() >= 8 && (s.size() == 8 || s[8] == u' ')) {
        date = QDate(digitsAt(s, 0, 4, &good), digitsAt(s, 4, 2, &good), digitsAt(s, 6, 2, &good));
        rest = 8;
    }
    QTime time(0, 0);
    if (hasTime)
        *hasTime = false;
    if (good && date.isValid() && rest < s.size()) {
        if (hasTime)
            *hasTime = true;
        const QChar sep = s[rest];
        if ((sep == u' ' || sep == u'T') && s.size() >= rest + 6 && s[rest + 3] == u':') {
            int sec = 0, ms = 0;
            if (s.size() >= rest + 9 && s[rest + 6] == u':')
                sec = digitsAt(s, rest + 7, 2, &good);
            if (s.size() > rest + 9 && s[rest + 9] == u'.') {
                const QString frac = (s.mid(rest + 10, 3) + QStringLiteral("000")).left(3);
                ms = digitsAt(frac, 0, 3, &good);
            }
            time = QTime(digitsAt(s, rest + 1, 2, &good), digitsAt(s, rest + 4, 2, &good), sec, ms);
            good = good && time.isValid();
        } else {
            good = false;
        }
    }
    good = good && date.isValid();
    *outDate = date;
    *outTime = time;
    return good;
}

bool isIsoDateStyle(int style)
{
    return style == 20 || style == 21 || style == 23 || style == 120 || style == 121 || style == 126 || style == 127;
}

// A date literal as the server reads it with the Spanish date order (day
// first), by CONVERT style: 0 any of ISO, 'yyyymmdd' and day-first with two-
// or four-digit years; 103/3/104/105 day-first; 101/1 month-first; 112
// unseparated; ISO styles ISO. Two-digit years below 50 are 20yy.
bool parseSqlServerDate(const QString &in, int style, QDate *date, QTime *time)
{
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](.+))?$"));
    static const QRegularExpression flat(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?: (.+))?$"));
    static const QRegularExpression sep(QStringLiteral("^(\\d{1,2})([/.-])(\\d{1,2})\\2(\\d{4}|\\d{2})(?: (.+))?$"));
    static const QRegularExpression hms(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:[.:](\\d{1,3}))?)?$"));
    const QString s = in.trimmed();
    QRegularExpressionMatch m;
    QDate d;
    QString rest;
    const bool dayFirst = style == 0 || style == 103 || style == 3 || style == 104 || style == 105;
    const bool monthFirst = style == 101 || style == 1;
    if ((style == 0 || isIsoDateStyle(style)) && (m = iso.match(s)).hasMatch()) {
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        rest = m.captured(4);
    } else if ((style == 0 || style == 112) && (m = flat.match(s)).hasMatch()) {
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        rest = m.captured(4);
    } else if ((dayFirst || monthFirst) && (m = sep.match(s)).hasMatch()) {
        int y = m.captured(4).toInt();
        if (m.captured(4).size() == 2)
            y += y < 50 ? 2000 : 1900;
        const int a = m.captured(1).toInt(), b = m.captured(3).toInt();
        d = monthFirst ? QDate(y, a, b) : QDate(y, b, a);
        rest = m.captured(5);
    } else {
        return false;
    }
    if (!d.isValid())
        return false;
    QTime t(0, 0);
    if (!rest.isEmpty()) {
        const QRegularExpressionMatch tm = hms.match(rest.trimmed());
        if (!tm.hasMatch())
            return false;
        t = QTime(tm.captured(1).toInt(), tm.captured(2).toInt(), tm.captured(3).toInt(),
                  (tm.captured(4) + QStringLiteral("00")).left(3).toInt());
        if (!t.isValid())
            return false;
    }
    *date = d;
    *time = t;
    return true;
}

QString dateText(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool looksNumeric(const QString &s, double *out)
{
    bool ok = false;
    const double d = s.trimmed().toDouble(&ok);
    if (ok && out)
        *out = d;
    return ok && !s.trimmed().isEmpty();
}

// a + b: numbers add, texts join (SQL Server's "+"), a date plus a number adds days.
static void fnPlus(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *a = argv[0], *b = argv[1];
    if (isNull(a) || isNull(b)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
    const bool na = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT;
    const bool nb = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
    if (na && nb) {
        if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER)
            sqlite3_result_int64(ctx, sqlite3_value_int64(a) + sqlite3_value_int64(b));
        else
            sqlite3_result_double(ctx, sqlite3_value_double(a) + sqlite3_value_double(b));
        return;
    }
    if (!na && !nb) {
        resultText(ctx, argText(a) + argText(b));
        return;
    }
    // one text, one number
    sqlite3_value *tv = na ? b : a;
    sqlite3_value *nv = na ? a : b;
    const QString t = argText(tv);
    double d = 0;
    // the text goes to the number's type, a whole number's as the server
    // converts a text to int (bigint past int's range)
    static const ServerType intType = serverType(QStringLiteral("int"), false);
    static const ServerType bigintType = serverType(QStringLiteral("bigint"), false);
    const bool ints = sqlite3_value_type(nv) == SQLITE_INTEGER;
    const qint64 n = sqlite3_value_int64(nv);
    const ServerType &wholeType = n >= intType.low && n <= intType.high ? intType : bigintType;
    if (looksNumeric(t, &d)) {
        qint64 whole = 0;
        if (!ints)
            sqlite3_result_double(ctx, d + sqlite3_value_double(nv));
        else if (textToWhole(ctx, t, wholeType, &whole))
            sqlite3_result_int64(ctx, whole + n);
        return;
    }
    bool isDate = false;
    const QDateTime dt = parseDate(t, &isDate);
    if (isDate) {
        const double days = sqlite3_value_double(nv);
        resultText(ctx, dateText(dt.addMSecs(qint64(std::llround(days * 86400000.0)))));
        return;
    }
    if (t.trimmed().isEmpty()) { // '' is 0 in the number's type
        sqlite3_result_value(ctx, nv);
        return;
    }
    // the text is no number: refused as the server refuses it
    qint64 unused = 0;
    if (!ints)
        resultServerError(ctx, 8114, QStringLiteral("Error al convertir el tipo de datos varchar a float."));
    else
        textToWhole(ctx, t, wholeType, &unused);
}

static void fnGetDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, dateText(QDateTime::currentDateTime()));
}

// The server's error for a negative length given to LEFT, RIGHT or SUBSTRING.
static void resultBadLength(sqlite3_context *ctx, const char *function)
{
    resultServerError(
        ctx, 536,
        QStringLiteral("Se pasó un parámetro de longitud no válido a la función %1.").arg(QLatin1String(function)));
}

static void fnLeft(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0)
        return resultBadLength(ctx, "LEFT");
    resultText(ctx, argText(argv[0]).left(qsizetype(qMin<qint64>(n, 1 << 30))));
}

static void fnRight(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0)
        return resultBadLength(ctx, "RIGHT");
    resultText(ctx, argText(argv[0]).right(qsizetype(qMin<qint64>(n, 1 << 30))));
}

// SUBSTRING(text, start, length): the characters from start to start +
// length - 1 that lie in the text (a start before 1 counts the positions
// before the text); a negative length is the server's error 536.
static void fnSubstring(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 start = sqlite3_value_int64(argv[1]), length = sqlite3_value_int64(argv[2]);
    if (length < 0)
        return resultBadLength(ctx, "SUBSTRING");
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) {
        const QByteArray b(static_cast<const char *>(sqlite3_value_blob(argv[0])), sqlite3_value_bytes(argv[0]));
        const qint64 from = qMax<qint64>(start, 1), to = qMin<qint64>(start + length - 1, b.size());
        const QByteArray part = to >= from ? b.mid(qsizetype(from - 1), qsizetype(to - from + 1)) : QByteArray();
        sqlite3_result_blob(ctx, part.constData(), int(part.size()), SQLITE_TRANSIENT);
        return;
    }
    const QString t = argText(argv[0]);
    const qint64 from = qMax<qint64>(start, 1), to = qMin<qint64>(start + length - 1, t.size());
    resultText(ctx, to >= from ? t.mid(qsizetype(from - 1), qsizetype(to - from + 1)) : QString());
}

static QString rtrimBlanks(QString s)
{
    int n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    s.truncate(n);
    return s;
}

static void fnLen(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int(ctx, int(rtrimBlanks(argText(argv[0])).size()));
}

static void fnCharIndex(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    int from = argc > 2 ? qMax(1, sqlite3_value_int(argv[2])) : 1;
    const int at = argText(argv[1]).indexOf(argText(argv[0]), from - 1, Qt::CaseInsensitive);
    sqlite3_result_int(ctx, at + 1);
}

static void fnUpper(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, argText(argv[0]).toUpper());
}

static void fnLower(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, argText(argv[0]).toLower());
}

static void fnReplicate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 count = sqlite3_value_int64(argv[1]);
    if (count < 0) { // the server's REPLICATE gives NULL for a negative count
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, argText(argv[0]).repeated(int(qMin<qint64>(count, 100000))));
}

static void fnSpace(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, QString(qBound(0, sqlite3_value_int(argv[0]), 100000), u' '));
}

bool dateArg(sqlite3_value *v, QDateTime *dt)
{
    if (isNull(v))
        return false;
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) { // days since 1900-01-01
        *dt = QDateTime(QDate(1900, 1, 1), QTime(0, 0))
                  .addMSecs(qint64(std::llround(sqlite3_value_double(v) * 86400000.0)));
        return true;
    }
    bool ok = false;
    *dt = parseDate(argText(v), &ok);
    return ok;
}

QString canonicalDatePart(const QString &part)
{
    const QString p = part.trimmed().toLower();
    if (p == QLatin1String("dd") || p == QLatin1String("d") || p == QLatin1String("day"))
        return QStringLiteral("day");
    if (p == QLatin1String("mm") || p == QLatin1String("m") || p == QLatin1String("month"))
        return QStringLiteral("month");
    if (p == QLatin1String("yy") || p == QLatin1String("yyyy") || p == QLatin1String("year"))
        return QStringLiteral("year");
    if (p == QLatin1String("hh") || p == QLatin1String("hour"))
        return QStringLiteral("hour");
    if (p == QLatin1String("mi") || p == QLatin1String("n") || p == QLatin1String("minute"))
        return QStringLiteral("minute");
    if (p == QLatin1String("ss") || p == QLatin1String("s") || p == QLatin1String("second"))
        return QStringLiteral("second");
    if (p == QLatin1String("wk") || p == QLatin1String("ww") || p == QLatin1String("week"))
        return QStringLiteral("week");
    if (p == QLatin1String("dw") || p == QLatin1String("weekday"))
        return QStringLiteral("weekday");
    if (p == QLatin1String("dy") || p == QLatin1String("y") || p == QLatin1String("dayofyear"))
        return QStringLiteral("dayofyear");
    if (p == QLatin1String("qq") || p == QLatin1String("q") || p == QLatin1String("quarter"))
        return QStringLiteral("quarter");
    return p;
}

static QString partName(sqlite3_value *v)
{
    return canonicalDatePart(argText(v));
}

QDateTime dateAdd(const QString &p, qint64 n, const QDateTime &from)
{
    QDateTime dt = from;
    if (p == QLatin1String("day") || p == QLatin1String("dayofyear") || p == QLatin1String("weekday"))
        dt = dt.addDays(n);
    else if (p == QLatin1String("week"))
        dt = dt.addDays(7 * n);
    else if (p == QLatin1String("month"))
        dt = dt.addMonths(int(n));
    else if (p == QLatin1String("quarter"))
        dt = dt.addMonths(int(3 * n));
    else if (p == QLatin1String("year"))
        dt = dt.addYears(int(n));
    else if (p == QLatin1String("hour"))
        dt = dt.addSecs(3600 * n);
    else if (p == QLatin1String("minute"))
        dt = dt.addSecs(60 * n);
    else if (p == QLatin1String("second"))
        dt = dt.addSecs(n);
    return dt;
}

static void fnDateAdd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime dt;
    if (isNull(argv[1]) || !dateArg(argv[2], &dt)) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, dateText(dateAdd(partName(argv[0]), sqlite3_value_int64(argv[1]), dt)));
}

// SQL Server's DATEDIFF counts the boundaries of the part crossed between the
// two moments (23:59:59 to 00:00:01 is one hour and one day); weeks start on
// Sunday whatever the first day of the week is set to.
qint64 dateDiff(const QString &p, const QDateTime &a, const QDateTime &b)
{
    const qint64 da = a.date().toJulianDay(), db = b.date().toJulianDay();
    auto floorDiv = [](qint64 x, qint64 y) { return x >= 0 ? x / y : -((-x + y - 1) / y); };
    auto secs = [](const QDateTime &dt, qint64 day) { return day * 86400 + dt.time().msecsSinceStartOfDay() / 1000; };
    if (p == QLatin1String("day") || p == QLatin1String("dayofyear") || p == QLatin1String("weekday"))
        return db - da;
    if (p == QLatin1String("week")) // Julian day 0 is a Monday: day + 1 counts from a Sunday
        return floorDiv(db + 1, 7) - floorDiv(da + 1, 7);
    if (p == QLatin1String("month"))
        return (b.date().year() - a.date().year()) * 12 + b.date().month() - a.date().month();
    if (p == QLatin1String("quarter"))
        return (b.date().year() - a.date().year()) * 4 + (b.date().month() - 1) / 3 - (a.date().month() - 1) / 3;
    if (p == QLatin1String("year"))
        return b.date().year() - a.date().year();
    if (p == QLatin1String("hour"))
        return floorDiv(secs(b, db), 3600) - floorDiv(secs(a, da), 3600);
    if (p == QLatin1String("minute"))
        return floorDiv(secs(b, db), 60) - floorDiv(secs(a, da), 60);
    return secs(b, db) - secs(a, da);
}

static void fnDateDiff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime a, b;
    if (!dateArg(argv[1], &a) || !dateArg(argv[2], &b)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, dateDiff(partName(argv[0]), a, b));
}

int datePart(const QString &p, const QDateTime &dt)
{
    if (p == QLatin1String("day"))
        return dt.date().day();
    if (p == QLatin1String("month"))
        return dt.date().month();
    if (p == QLatin1String("year"))
        return dt.date().year();
    if (p == QLatin1String("hour"))
        return dt.time().hour();
    if (p == QLatin1String("minute"))
        return dt.time().minute();
    if (p == QLatin1String("second"))
        return dt.time().second();
    if (p == QLatin1String("weekday"))
        return dt.date().dayOfWeek() % 7 + 1; // Sunday 1
    if (p == QLatin1String("dayofyear"))
        return dt.date().dayOfYear();
    if (p == QLatin1String("quarter"))
        return (dt.date().month() - 1) / 3 + 1;
    if (p == QLatin1String("week"))
        return dt.date().weekNumber();
    return 0;
}

static void fnDatePart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime dt;
    if (!dateArg(argv[1], &dt)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int(ctx, datePart(partName(argv[0]), dt));
}

template <int Part>
static void fnYmd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime dt;
    if (!dateArg(argv[0], &dt)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int(ctx, Part == 0 ? dt.date().year() : Part == 1 ? dt.date().month() : dt.date().day());
}

QString serverErrorText(long native, const QString &text)
{
    return QLatin1Char('[') + QString::number(native) + QStringLiteral("] ") + text;
}

bool parseServerError(const QString &message, long *native, QString *text)
{
    static const QRegularExpression re(QStringLiteral("^\\[(\\d+)\\] (.+)$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(message);
    if (!m.hasMatch())
        return false;
    *native = m.captured(1).toLong();
    *text = m.captured(2);
    return true;
}

void resultServerError(sqlite3_context *ctx, long native, const QString &text)
{
    const QByteArray b = serverErrorText(native, text).toUtf8();
    sqlite3_result_error(ctx, b.constData(), int(b.size()));
}

double roundHalfAway(double v, int digits, bool truncate)
{
    if (!std::isfinite(v))
        return v;
    digits = qBound(-308, digits, 308);
    // the value as its 15 significant digits, so 2.675 rounds as the literal
    // it was written as, not as the binary fraction just below it
    const double scale = std::pow(10.0, std::abs(digits));
    const double scaled = QString::number(digits >= 0 ? v * scale : v / scale, 'g', 15).toDouble();
    const double whole = truncate ? std::trunc(scaled) : std::round(scaled); // halves away from zero
    const double r = digits >= 0 ? whole / scale : whole * scale;
    return QString::number(r, 'g', 15).toDouble();
}

// A text as a whole number the way the server converts it: blanks around, an
// optional sign, digits; "" is 0.
bool wholeNumberText(const QString &in, qint64 *out, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    const QString s = in.trimmed();
    if (s.isEmpty()) {
        *out = 0;
        return true;
    }
    static const QRegularExpression re(QStringLiteral("^[+-]?\\d+$"));
    if (!re.match(s).hasMatch())
        return false;
    bool ok = false;
    *out = s.toLongLong(&ok);
    if (!ok && tooLarge) // digits past the 64-bit range
        *tooLarge = true;
    return ok;
}

// rp_error(native, text): the statement fails with the server's error (one
// the rewriting finds in the statement itself, such as SUM of a text).
static void fnError(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    resultServerError(ctx, long(sqlite3_value_int64(argv[0])), argText(argv[1]));
}

// rp_int(x): a sum, difference or product of two int constants, which the
// server computes as int: outside its range the statement fails (8115).
static void fnInt(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    if (isNull(v)) {
        sqlite3_result_null(ctx);
        return;
    }
    const double d = sqlite3_value_double(v);
    if (sqlite3_value_type(v) != SQLITE_INTEGER || d < -2147483648.0 || d > 2147483647.0) {
        resultServerError(ctx, 8115,
                          QStringLiteral("Error de desbordamiento aritmético al convertir expression al tipo de "
                                         "datos int."));
        return;
    }
    sqlite3_result_value(ctx, v);
}

// rp_mod(a, b): the server's "%" of decimals (SQLite's "%" takes whole
// numbers only): the remainder with the dividend's sign, 5.5 % 2 is 1.5. A
// divisor of 0 has failed in rp_divisor before.
static void fnMod(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER && b != 0
        && b != -1) {
        sqlite3_result_int64(ctx, a % b);
        return;
    }
    sqlite3_result_double(ctx, std::fmod(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1])));
}

// rp_diezmilesimos(x): the amount x in ten-thousandths as the grouping of a
// report's rows reads it (sqlitegroups::GroupingSums::read), so that a
// statement compares the decimal the report prints: a decimal of four
// places its whole units (7 * 1.1, 7.700000000000001, is 77000); one of up
// to nine places its units with their fraction, and any other value (a
// quotient) x * 10^4, as REAL; a whole number its units, REAL past 64 bits.
// rp_diezmilesimos(x, scale): an amount given over its scale, as a monthly
// statistics row keeps its exact sums (units over a scale of 10,000, or the
// value itself over 1): whole units over 10,000 are those units; any other
// x as x / scale is read.
static void fnTenThousandths(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const double scale = argc > 1 ? sqlite3_value_double(argv[1]) : 1.0;
    const bool whole = sqlite3_value_type(argv[0]) == SQLITE_INTEGER;
    if (whole && scale == sqlitegroups::GroupingSums::kUnitsPerOne) {
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        return;
    }
    if (whole && scale == 1) {
        std::int64_t units = 0;
        if (!__builtin_mul_overflow(sqlite3_value_int64(argv[0]), std::int64_t(10000), &units))
            sqlite3_result_int64(ctx, units);
        else
            sqlite3_result_double(ctx, double(sqlite3_value_int64(argv[0])) * 1e4);
        return;
    }
    const double x = sqlite3_value_double(argv[0]) / scale;
    const sqlitegroups::AmountReading r = sqlitegroups::GroupingSums::read(x);
    if (r.kind == sqlitegroups::AmountReading::Units)
        sqlite3_result_int64(ctx, r.units);
    else if (r.kind == sqlitegroups::AmountReading::Nanos)
        sqlite3_result_double(ctx, double(r.rest) / 1e5);
    else
        sqlite3_result_double(ctx, x * 1e4);
}

// rp_signo_suma(k1, x1, ..., kn, xn[, c]): the sign (-1, 0 or 1) of
// k1 * x1 + ... + kn * xn + c, as a condition on amounts in
// ten-thousandths compares it with 0. Of whole numbers it is exact: each
// product in 128 bits, the positive and the negative ones added apart with
// their carries (SQLite's own arithmetic turns a sum or product past 64 bits
// into a double, whose rounding could move a sum near 0 to the other side);
// with any other value (an amount read as a quotient) it is the sign of the
// sum in doubles. Null when any value is.
static void fnSignOfSum(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    bool whole = true;
    for (int i = 0; i < argc; ++i) {
        if (isNull(argv[i])) {
            sqlite3_result_null(ctx);
            return;
        }
        whole = whole && sqlite3_value_type(argv[i]) == SQLITE_INTEGER;
    }
    const auto magnitude = [](std::int64_t v) {
        return v < 0 ? static_cast<unsigned __int128>(-(v + 1)) + 1 : static_cast<unsigned __int128>(v);
    };
    if (whole) {
        // [0] the positive terms, [1] the negative ones: each a sum below
        // 2^128 and its carries
        unsigned __int128 low[2] = {0, 0};
        std::uint64_t carries[2] = {0, 0};
        const auto add = [&](std::int64_t k, std::int64_t x) {
            const unsigned __int128 m = magnitude(k) * magnitude(x); // each at most 2^63: at most 2^126
            const int side = m != 0 && ((k < 0) != (x < 0)) ? 1 : 0;
            if (__builtin_add_overflow(low[side], m, &low[side]))
                ++carries[side];
        };
        for (int i = 0; i + 1 < argc; i += 2)
            add(sqlite3_value_int64(argv[i]), sqlite3_value_int64(argv[i + 1]));
        if (argc % 2 != 0)
            add(1, sqlite3_value_int64(argv[argc - 1]));
        const bool above = carries[0] != carries[1] ? carries[0] > carries[1] : low[0] > low[1];
        const bool equal = carries[0] == carries[1] && low[0] == low[1];
        sqlite3_result_int(ctx, equal ? 0 : above ? 1 : -1);
        return;
    }
    long double sum = argc % 2 != 0 ? sqlite3_value_double(argv[argc - 1]) : 0.0L;
    for (int i = 0; i + 1 < argc; i += 2)
        sum += static_cast<long double>(sqlite3_value_double(argv[i])) * sqlite3_value_double(argv[i + 1]);
    sqlite3_result_int(ctx, sum > 0 ? 1 : sum < 0 ? -1 : 0);
}

// rp_xor(a, b): the server's "^", exclusive or of whole numbers.
static void fnXor(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]) ^ sqlite3_value_int64(argv[1]));
}

// A divisor: the server fails the statement on a division by zero.
static void fnDivisor(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    const int t = sqlite3_value_type(v);
    const bool zero = (t == SQLITE_INTEGER && sqlite3_value_int64(v) == 0)
        || (t == SQLITE_FLOAT && sqlite3_value_double(v) == 0.0) || (t == SQLITE_TEXT && [&] {
                          bool ok = false;
                          const double d = argText(v).trimmed().toDouble(&ok);
                          return ok && d == 0.0;
                      }());
    if (zero) {
        resultServerError(ctx, 8134, QStringLiteral("Error de división entre cero."));
        return;
    }
    sqlite3_result_value(ctx, v);
}

// ROUND(n, digits[, truncate]) of the server: halves away from zero, negative
// digits round to tens, hundreds...; a third argument other than 0 truncates.
static void fnRound(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const int digits = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    const bool truncate = argc > 2 && !isNull(argv[2]) && sqlite3_value_int(argv[2]) != 0;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        const qint64 n = sqlite3_value_int64(argv[0]);
        if (digits >= 0) {
            sqlite3_result_int64(ctx, n);
            return;
        }
        sqlite3_result_int64(ctx, qint64(roundHalfAway(double(n), digits, truncate)));
        return;
    }
    sqlite3_result_double(ctx, roundHalfAway(sqlite3_value_double(argv[0]), digits, truncate));
}

// STR(n[, length = 10[, decimals = 0]]): the number rounded and right-aligned
// in `length` characters; fewer decimals when it does not fit, asterisks when
// its whole part does not.
static void fnStr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1])) || (argc > 2 && isNull(argv[2]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const int length = argc > 1 ? sqlite3_value_int(argv[1]) : 10;
    int decimals = argc > 2 ? qBound(0, sqlite3_value_int(argv[2]), 16) : 0;
    if (length <= 0 || length > 8000) {
        sqlite3_result_null(ctx);
        return;
    }
    const double v = sqlite3_value_double(argv[0]);
    auto format = [&](int dec) { return QString::number(roundHalfAway(v, dec), 'f', dec); };
    QString out = format(decimals);
    if (out.size() > length) {
        const int whole = int(format(0).size());
        if (whole > length) {
            resultText(ctx, QString(length, u'*'));
            return;
        }
        decimals = qMax(0, length - whole - 1);
        out = format(decimals);
    }
    resultText(ctx, out.rightJustified(length, u' '));
}

// DATALENGTH: bytes of a value as the server stores it (a text one byte a
// character, an integer 4 or 8, a real 8).
static void fnDataLength(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: sqlite3_result_null(ctx); return;
    case SQLITE_INTEGER: {
        const qint64 n = sqlite3_value_int64(argv[0]);
        sqlite3_result_int(ctx, n >= -2147483648LL && n <= 2147483647LL ? 4 : 8);
        return;
    }
    case SQLITE_FLOAT: sqlite3_result_int(ctx, 8); return;
    case SQLITE_BLOB: sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0])); return;
    default: sqlite3_result_int(ctx, int(argText(argv[0]).size())); return;
    }
}

// ASCII: the code of the first character in the server's code page (Windows-1252).
static void fnAscii(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QString s = isNull(argv[0]) ? QString() : argText(argv[0]);
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int(ctx, static_cast<unsigned char>(platform::toWindows1252(s.left(1)).at(0)));
}

// CHAR: the character of a code of the server's code page (Windows-1252).
static void fnChar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 n = sqlite3_value_int64(argv[0]);
    if (n < 0 || n > 255) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, platform::fromWindows1252(QByteArray(1, char(n))));
}

// NCHAR(n): the character of Unicode code point n; NULL outside them (a
// surrogate half included). The name is also a type's (NCHAR(10)), which
// the rewriting has written out of every CAST and CONVERT before SQLite reads
// it: only a call reaches this function.
static void fnNChar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const qint64 n = isNull(argv[0]) ? -1 : sqlite3_value_int64(argv[0]);
    if (n < 0 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) {
        sqlite3_result_null(ctx);
        return;
    }
    const char32_t c = char32_t(n);
    resultText(ctx, QString::fromUcs4(&c, 1));
}

// CONCAT: the texts joined, NULL taken as an empty text.
static void fnConcat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    QString out;
    for (int i = 0; i < argc; ++i)
        if (!isNull(argv[i]))
            out += sqlite3_value_type(argv[i]) == SQLITE_FLOAT ? QString::number(sqlite3_value_double(argv[i]), 'g', 15)
                                                               : argText(argv[i]);
    resultText(ctx, out);
}

// @@ROWCOUNT (rp_lastrows()) and @@ERROR (rp_lasterror()) on a connection
// that runs no batch (a grouping's reader): no statement before it, 0. The provider's own
// connection replaces it with the count it keeps.
static void fnNoRows(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int(ctx, 0);
}

static void fnNewId(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

// STUFF(text, start, length, insert): `length` characters from `start` replaced.
static void fnStuff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = argText(argv[0]);
    const int start = sqlite3_value_int(argv[1]), length = sqlite3_value_int(argv[2]);
    if (start < 1 || start > s.size() || length < 0) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, s.left(start - 1) + (isNull(argv[3]) ? QString() : argText(argv[3])) + s.mid(start - 1 + length));
}

static void fnReverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = argText(argv[0]);
    std::reverse(s.begin(), s.end());
    resultText(ctx, s);
}

// DATENAME(part, date) in the server's Spanish: month and weekday by name,
// any other part as its number.
static void fnDateName(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime dt;
    if (!dateArg(argv[1], &dt)) {
        sqlite3_result_null(ctx);
        return;
    }
    static const char *months[] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                   "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
    static const char *days[] = {"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"};
    const QString part = partName(argv[0]);
    if (part == QLatin1String("month"))
        resultText(ctx, QString::fromUtf8(months[dt.date().month() - 1]));
    else if (part == QLatin1String("weekday"))
        resultText(ctx, QString::fromUtf8(days[dt.date().dayOfWeek() - 1]));
    else
        resultText(ctx, QString::number(datePart(part, dt)));
}

// EOMONTH(date[, months]): the last day of the month.
static void fnEoMonth(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    QDateTime dt;
    if (!dateArg(argv[0], &dt) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    QDate d = dt.date();
    if (argc > 1)
        d = d.addMonths(sqlite3_value_int(argv[1]));
    d = QDate(d.year(), d.month(), d.daysInMonth());
    resultText(ctx, d.toString(QStringLiteral("yyyy-MM-dd")));
}

// The suite's date-only function: the date part of a date-time.
static void fnSoloFecha(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QDateTime dt;
    if (!dateArg(argv[0], &dt)) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, dt.date().toString(QStringLiteral("yyyy-MM-dd")));
}

static void fnIsNumeric(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    if (t == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    sqlite3_result_int(ctx, looksNumeric(argText(argv[0]), nullptr) ? 1 : 0);
}

static void fnFloor(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_double(ctx, std::floor(sqlite3_value_double(argv[0])));
}

static void fnCeiling(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_double(ctx, std::ceil(sqlite3_value_double(argv[0])));
}

// The server's LOG (natural, or to the base its second argument gives),
// LOG10 and SQRT: a value outside their domain is the server's error 3623,
// never NULL (SQLite's own log() is base 10 and takes the base first).
static void fnFloatMath(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    const auto which = reinterpret_cast<quintptr>(sqlite3_user_data(ctx));
    const double x = sqlite3_value_double(argv[0]);
    double r = std::numeric_limits<double>::quiet_NaN();
    if (which == 0 && x > 0) {
        const double base = argc > 1 ? sqlite3_value_double(argv[1]) : 0;
        r = argc > 1 ? (base > 0 && base != 1 ? std::log(x) / std::log(base) : r) : std::log(x);
    } else if (which == 1 && x > 0) {
        r = std::log10(x);
    } else if (which == 2 && x >= 0) {
        r = std::sqrt(x);
    }
    if (!std::isfinite(r)) {
        resultServerError(ctx, 3623, QStringLiteral("Se produjo una operación de punto flotante no válida."));
        return;
    }
    sqlite3_result_double(ctx, r);
}

// LIKE of SQL Server: % _ [set] [^set], case and accents ignored.
//
// The pattern is case-folded and compiled once (SQLite keeps the compiled
// form with the statement while the pattern stays the same, and the next row
// only reads its text); the text is read as UTF-8 bytes: ASCII letters fold
// through a table, other characters are decoded and folded only where they
// are met. The lookups' "%word%[word%...]" patterns with ASCII words are
// searched for directly on the bytes, falling back on the general match only
// for a text with letters beyond ASCII in which they were not found.
namespace {

struct LikeToken {
    enum Kind : unsigned char { Literal, One, Any, Set } kind;
    char32_t ch = 0; // Literal
    int set = -1;    // Set: index into LikePattern::sets
};

struct LikeSet {
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges; // single characters are ranges of one
};

struct LikePattern {
    std::vector<LikeToken> tokens;
    std::vector<LikeSet> sets;
    char32_t escape = 0;
    bool hasEscape = false;
    // "%word%" and "%word%word%...%" with ASCII words (the lookups' patterns):
    // the folded words, searched for in order directly on the bytes
    std::vector<std::string> words;
};

// ASCII letters to lower case; bytes of other characters (0x80 and over) to
// 0x80, which equals no byte of a folded ASCII pattern.
struct AsciiFold {
    unsigned char map[256];
    constexpr AsciiFold() : map()
    {
        for (int i = 0; i < 256; ++i)
            map[i] = static_cast<unsigned char>(i >= 0x80 ? 0x80 : i >= 'A' && i <= 'Z' ? i + 32 : i);
    }
};
constexpr AsciiFold kAsciiFold;

} // namespace

// Spanish folding of the server's case- and accent-insensitive collation: a
// letter with accents or diaeresis folds to its base letter in lower case
// ("Á" -> "a", "Ü" -> "u"), "Ñ" stays a letter of its own ("ñ"), anything else
// is case-folded. Weights order the folded characters: ASCII keeps the order
// of SQLite's own NOCASE (so an index written by either agrees on ASCII
// text), and "ñ" sorts after "n" and before "o".
namespace {

constexpr char32_t kFoldTableSize = 0x2000;

struct SpanishFold {
    std::vector<char32_t> fold;
    std::vector<quint32> weight;
    SpanishFold() : fold(kFoldTableSize), weight(kFoldTableSize)
    {
        for (char32_t c = 0; c < kFoldTableSize; ++c) {
            char32_t f = c;
            if (c >= 'A' && c <= 'Z')
                f = c + 32;
            else if (c >= 0x80) {
                char32_t base = c;
                // strip canonical decompositions down to the base letter
                for (int guard = 0; guard < 4; ++guard) {
                    if (QChar::decompositionTag(base) != QChar::Canonical)
                        break;
                    const QString d = QChar::decomposition(base);
                    if (d.isEmpty())
                        break;
                    base = d.at(0).unicode();
                }
                f = QChar::toCaseFolded(base);
                if (c == 0xD1 || c == 0xF1)
                    f = 0xF1; // Ñ ñ: a letter of its own
            }
            fold[c] = f;
            weight[c] = f == 0xF1 ? ((quint32('n') << 8) | 0x80) : (quint32(f) << 8);
        }
    }
};

const SpanishFold &spanishFold()
{
    static const SpanishFold table;
    return table;
}

inline char32_t foldChar(char32_t c)
{
    if (c < 0x80)
        return kAsciiFold.map[c];
    if (c < kFoldTableSize)
        return spanishFold().fold[c];
    return QChar::toCaseFolded(c);
}

// Combining accents (text written decomposed) weigh nothing.
inline bool isCombiningMark(char32_t c)
{
    return c >= 0x300 && c <= 0x36F;
}

inline quint32 collationWeight(char32_t c)
{
    if (c < kFoldTableSize)
        return spanishFold().weight[c];
    return quint32(QChar::toCaseFolded(c)) << 8;
}

// The code point at s[i] (n bytes in all) and its length in bytes; a byte that
// starts no valid sequence reads as U+FFFD, one byte long.
inline char32_t decodeUtf8(const unsigned char *s, int n, int i, int *len)
{
    const unsigned char b = s[i];
    if (b < 0x80) {
        *len = 1;
        return b;
    }
    int extra = 0;
    char32_t c = 0;
    if ((b & 0xE0) == 0xC0) {
        extra = 1;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        c = b & 0x07;
    } else {
        *len = 1;
        return 0xFFFD;
    }
    if (i + extra >= n) {
        *len = 1;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char cb = s[i + k];
        if ((cb & 0xC0) != 0x80) {
            *len = 1;
            return 0xFFFD;
        }
        c = (c << 6) | (cb & 0x3F);
    }
    *len = extra + 1;
    return c;
}

// Whether a combining accent (U+0300 to U+036F, bytes CC or CD and one more)
// may start at s[i].
inline bool markStartsAt(const unsigned char *s, int n, int i)
{
    return i + 1 < n && (s[i] == 0xCC || s[i] == 0xCD);
}

// The character at s[i] with the combining accents written after it (text
// written decomposed), as its composed form reads: "n" or "N" and a combining
// tilde are "ñ" or "Ñ", a letter of its own; any other accent is left out (the
// folding drops accents). *len covers the accents too.
inline char32_t letterAt(const unsigned char *s, int n, int i, int *len)
{
    char32_t c = s[i] < 0x80 ? char32_t(s[i]) : decodeUtf8(s, n, i, len);
    if (s[i] < 0x80)
        *len = 1;
    int k = i + *len;
    while (markStartsAt(s, n, k)) {
        int ml = 1;
        const char32_t m = decodeUtf8(s, n, k, &ml);
        if (!isCombiningMark(m))
            break;
        if (m == 0x303 && (c == U'n' || c == U'N'))
            c = c == U'n' ? char32_t(0xF1) : char32_t(0xD1);
        k += ml;
    }
    *len = k - i;
    return c;
}

inline char32_t foldedAt(const unsigned char *s, int n, int i, int *len)
{
    if (s[i] < 0x80 && !markStartsAt(s, n, i + 1)) {
        *len = 1;
        return kAsciiFold.map[s[i]];
    }
    return foldChar(letterAt(s, n, i, len));
}

std::u32string foldedCodePoints(const unsigned char *s, int n)
{
    std::u32string out;
    out.reserve(size_t(n));
    for (int i = 0; i < n;) {
        int len = 1;
        out.push_back(foldedAt(s, n, i, &len));
        i += len;
    }
    return out;
}

// Tokens of the pattern as SQL Server reads it: the escape character takes the
// next character literally, "[" without a closing "]" is a literal "[", and a
// set "[…]" holds characters and ranges "a-z", negated by a leading "^".
LikePattern compileLike(const unsigned char *pattern, int n, bool hasEscape, char32_t escape)
{
    const std::u32string p = foldedCodePoints(pattern, n);
    LikePattern out;
    out.hasEscape = hasEscape;
    out.escape = escape;
    const size_t size = p.size();
    for (size_t i = 0; i < size;) {
        const char32_t c = p[i];
        if (hasEscape && c == escape && i + 1 < size) {
            out.tokens.push_back({LikeToken::Literal, p[i + 1]});
            i += 2;
        } else if (c == U'%') {
            if (out.tokens.empty() || out.tokens.back().kind != LikeToken::Any)
                out.tokens.push_back({LikeToken::Any});
            ++i;
        } else if (c == U'_') {
            out.tokens.push_back({LikeToken::One});
            ++i;
        } else if (c == U'[' && p.find(U']', i + 2) != std::u32string::npos) {
            const size_t end = p.find(U']', i + 2);
            LikeSet set;
            size_t k = i + 1;
            if (p[k] == U'^') {
                set.negated = true;
                ++k;
            }
            for (; k < end; ++k) {
                if (k + 2 < end && p[k + 1] == U'-') {
                    set.ranges.push_back({p[k], p[k + 2]});
                    k += 2;
                } else {
                    set.ranges.push_back({p[k], p[k]});
                }
            }
            if (!set.negated && set.ranges.size() == 1 && set.ranges[0].first == set.ranges[0].second) {
                out.tokens.push_back({LikeToken::Literal, set.ranges[0].first}); // "[%]": one literal character
            } else {
                out.sets.push_back(std::move(set));
                out.tokens.push_back({LikeToken::Set, 0, int(out.sets.size()) - 1});
            }
            i = end + 1;
        } else {
            out.tokens.push_back({LikeToken::Literal, c});
            ++i;
        }
    }
    // "%" ASCII literals ["%" ASCII literals ...] "%"
    const size_t count = out.tokens.size();
    if (count >= 3 && out.tokens.front().kind == LikeToken::Any && out.tokens.back().kind == LikeToken::Any) {
        std::vector<std::string> words(1);
        bool plain = true;
        for (size_t k = 1; k < count && plain; ++k) {
            const LikeToken &t = out.tokens[k];
            if (t.kind == LikeToken::Any)
                words.emplace_back();
            else if (t.kind == LikeToken::Literal && t.ch < 0x80)
                words.back().push_back(char(t.ch));
            else
                plain = false;
        }
        words.pop_back(); // the empty word after the closing "%"
        if (plain)
            out.words = std::move(words);
    }
    return out;
}

// Whether a byte of the text is not ASCII (a letter that may fold to an
// ASCII one, "Í" -> "i"). Read 16, 8 or 4 bytes at a time, the last read
// ending at the text's end (overlapping the one before).
inline bool hasNonAscii(const unsigned char *s, int n)
{
#if defined(__SSE2__)
    if (n >= 16) {
        __m128i seen = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + n - 16));
        for (int i = 0; i + 16 < n; i += 16)
            seen = _mm_or_si128(seen, _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i)));
        return _mm_movemask_epi8(seen) != 0;
    }
#endif
    if (n >= 8) {
        std::uint64_t seen = 0, chunk = 0;
        for (int i = 0; i + 8 < n; i += 8) {
            std::memcpy(&chunk, s + i, 8);
            seen |= chunk;
        }
        std::memcpy(&chunk, s + n - 8, 8);
        return ((seen | chunk) & 0x8080808080808080ULL) != 0;
    }
    if (n >= 4) {
        std::uint32_t head = 0, tail = 0;
        std::memcpy(&head, s, 4);
        std::memcpy(&tail, s + n - 4, 4);
        return ((head | tail) & 0x80808080U) != 0;
    }
    unsigned seen = 0;
    for (int i = 0; i < n; ++i)
        seen |= s[i];
    return (seen & 0x80) != 0;
}

// Whether the folded ASCII word of m bytes is at s; its first byte is known
// to match.
inline bool asciiWordAt(const unsigned char *w, int m, const unsigned char *s)
{
    int k = 1;
    while (k < m && kAsciiFold.map[s[k]] == w[k])
        ++k;
    return k == m;
}

// A found word ends where a combining mark follows (text written decomposed):
// "n" and a combining tilde read "ñ", so only the general match can tell.
constexpr int kAsciiUnknown = -2;

inline int asciiFoundAt(int at, int m, const unsigned char *s, int n)
{
    return markStartsAt(s, n, at + m) ? kAsciiUnknown : at;
}

// Where a folded ASCII word first occurs in the text from `from` on; -1 when
// it does not, kAsciiUnknown when its first place is followed by a combining
// mark. Where SSE2 is at hand the places of the word's first letter in
// a text of 16 bytes or more are picked out 16 at a time (the last 16 bytes
// read end at the text's end), and only those places are compared.
inline int findAscii(const std::string &word, const unsigned char *s, int n, int from)
{
    const int m = int(word.size());
    const int last = n - m; // the last place the word fits
    const auto *w = reinterpret_cast<const unsigned char *>(word.data());
    const unsigned lower = w[0];
    const unsigned upper = lower >= 'a' && lower <= 'z' ? lower - 32 : lower;
#if defined(__SSE2__)
    if (n >= 16) {
        // (the letter spread over the register from an int: a byte stored and read back wider stalls)
        const __m128i lowers = _mm_set1_epi32(int(lower * 0x01010101u));
        const __m128i uppers = _mm_set1_epi32(int(upper * 0x01010101u));
        for (int base = from; base <= last;) {
            const int at0 = base + 16 <= n ? base : n - 16;
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + at0));
            unsigned hits =
                unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, lowers), _mm_cmpeq_epi8(chunk, uppers))));
            hits &= ~0u << (base - at0); // places before `base` were looked at already
            while (hits) {
                const int at = at0 + __builtin_ctz(hits);
                if (at > last)
                    return -1;
                if (asciiWordAt(w, m, s + at))
                    return asciiFoundAt(at, m, s, n);
                hits &= hits - 1;
            }
            base = at0 + 16;
        }
        return -1;
    }
#endif
    for (int i = from; i <= last; ++i)
        if ((s[i] == lower || s[i] == upper) && asciiWordAt(w, m, s + i))
            return asciiFoundAt(i, m, s, n);
    return -1;
}

// "%word%word%...%" on a text: 1 matches, 0 does not, -1 not known (not
// found on the ASCII bytes, but the text holds letters beyond ASCII, which may
// fold to the words'; or found with a combining mark after it: the general
// match decides). Each word is taken where it
// first occurs after the one before: a later place leaves less for the rest.
inline int containsAscii(const std::vector<std::string> &words, const unsigned char *s, int n)
{
    int at = 0;
    for (const std::string &word : words) {
        const int found = findAscii(word, s, n, at);
        if (found == kAsciiUnknown)
            return -1;
        if (found < 0)
            return hasNonAscii(s, n) ? -1 : 0;
        at = found + int(word.size());
    }
    return 1;
}

inline bool tokenMatches(const LikePattern &p, const LikeToken &t, char32_t c)
{
    switch (t.kind) {
    case LikeToken::Literal: return t.ch == c;
    case LikeToken::One: return true;
    case LikeToken::Set: {
        const LikeSet &s = p.sets[size_t(t.set)];
        bool in = false;
        for (const auto &r : s.ranges)
            if (c >= r.first && c <= r.second) {
                in = true;
                break;
            }
        return in != s.negated;
    }
    case LikeToken::Any: break;
    }
    return false;
}

// Where a "%" may end: from i on, the first place the token after it can match.
// An ASCII literal after the "%" is searched byte by byte (bytes of other
// characters are never ASCII, so the search stays on character starts).
inline int nextCandidate(const LikePattern &p, size_t ti, const unsigned char *s, int n, int i)
{
    if (ti < p.tokens.size() && p.tokens[ti].kind == LikeToken::Literal && p.tokens[ti].ch < 0x80) {
        const unsigned char want = static_cast<unsigned char>(p.tokens[ti].ch);
        while (i < n) {
            if (s[i] < 0x80) {
                if (kAsciiFold.map[s[i]] == want)
                    break;
                ++i;
                continue;
            }
            // a letter beyond ASCII may fold to the wanted one ("Í" -> "i")
            int len = 1;
            if (foldedAt(s, n, i, &len) == want)
                break;
            i += len;
        }
    }
    return i;
}

// SQL Server ignores the blanks that end the text being matched.
inline bool onlyBlanks(const unsigned char *s, int from, int n)
{
    for (int i = from; i < n; ++i)
        if (s[i] != ' ')
            return false;
    return true;
}

// The general match, character by character.
[[gnu::noinline]] bool likeMatchesGeneral(const LikePattern &p, const unsigned char *s, int n)
{
    const size_t count = p.tokens.size();
    size_t ti = 0;
    size_t starT = size_t(-1);
    int si = 0, starS = -1;
    while (si < n) {
        if (ti == count && onlyBlanks(s, si, n))
            return true;
        if (ti < count && p.tokens[ti].kind == LikeToken::Any) {
            starT = ++ti;
            if (starT == count)
                return true; // a trailing "%" takes the rest
            si = starS = nextCandidate(p, starT, s, n, si);
            continue;
        }
        if (ti < count) {
            int len = 1;
            const char32_t c = foldedAt(s, n, si, &len);
            if (tokenMatches(p, p.tokens[ti], c)) {
                ++ti;
                si += len;
                continue;
            }
        }
        if (starT != size_t(-1)) {
            int len = 1;
            foldedAt(s, n, starS, &len);
            starS = nextCandidate(p, starT, s, n, starS + len);
            si = starS;
            ti = starT;
            continue;
        }
        return false;
    }
    while (ti < count && p.tokens[ti].kind == LikeToken::Any)
        ++ti;
    return ti == count;
}

inline bool likeMatches(const LikePattern &p, const unsigned char *s, int n)
{
    if (!p.words.empty()) {
        const int found = containsAscii(p.words, s, n);
        if (found >= 0)
            return found == 1;
    }
    return likeMatchesGeneral(p, s, n);
}

void dropPattern(void *p)
{
    delete static_cast<LikePattern *>(p);
}

} // namespace

static bool likeMatchUtf8(const QString &pattern, const QString &text, QChar escape, bool shortcuts)
{
    const QByteArray p = pattern.toUtf8();
    const QByteArray t = text.toUtf8();
    LikePattern compiled = compileLike(reinterpret_cast<const unsigned char *>(p.constData()), int(p.size()),
                                       !escape.isNull(), foldChar(escape.unicode()));
    if (!shortcuts)
        compiled.words.clear();
    return likeMatches(compiled, reinterpret_cast<const unsigned char *>(t.constData()), int(t.size()));
}

bool likeMatch(const QString &pattern, const QString &text, QChar escape)
{
    return likeMatchUtf8(pattern, text, escape, true);
}

bool likeMatchGeneral(const QString &pattern, const QString &text, QChar escape)
{
    return likeMatchUtf8(pattern, text, escape, false);
}

// like(pattern, text[, escape]): the function behind "text LIKE pattern".
static void fnLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const auto *cached = static_cast<const LikePattern *>(sqlite3_get_auxdata(ctx, 0));
    if (cached && argc == 2) { // the same pattern on the next row: only the text to read
        if (const unsigned char *t = sqlite3_value_text(argv[1]))
            sqlite3_result_int(ctx, likeMatches(*cached, t, sqlite3_value_bytes(argv[1])) ? 1 : 0);
        else if (isNull(argv[1]))
            sqlite3_result_null(ctx);
        else
            sqlite3_result_error_nomem(ctx);
        return;
    }
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    bool hasEscape = false;
    char32_t escape = 0;
    if (argc > 2) {
        const auto *e = sqlite3_value_text(argv[2]);
        const int n = sqlite3_value_bytes(argv[2]);
        int len = 0;
        if (!e || n == 0 || (escape = decodeUtf8(e, n, 0, &len), len != n)) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        hasEscape = true;
        escape = foldChar(escape);
    }
    const auto *t = sqlite3_value_text(argv[1]);
    const int tn = sqlite3_value_bytes(argv[1]);
    if (cached && cached->hasEscape == hasEscape && cached->escape == escape) {
        sqlite3_result_int(ctx, likeMatches(*cached, t, tn) ? 1 : 0);
        return;
    }
    auto *compiled =
        new LikePattern(compileLike(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]), hasEscape, escape));
    sqlite3_result_int(ctx, likeMatches(*compiled, t, tn) ? 1 : 0);
    // kept with the statement while the pattern stays the same (SQLite may drop it at once)
    sqlite3_set_auxdata(ctx, 0, compiled, dropPattern);
}

// The comparison of the server's Spanish collation on UTF-8 texts: case and
// accents ignored, "ñ" after "n", trailing blanks ignored.
static int compareUtf8(const unsigned char *pa, int la, const unsigned char *pb, int lb)
{
    if (la == lb && std::memcmp(pa, pb, size_t(la)) == 0)
        return 0; // the same bytes (a join's code meeting its own)
    while (la > 0 && pa[la - 1] == ' ')
        --la;
    while (lb > 0 && pb[lb - 1] == ' ')
        --lb;
    int i = 0, j = 0;
    while (i < la && j < lb) {
        if (pa[i] < 0x80 && pb[j] < 0x80 && !markStartsAt(pa, la, i + 1)
            && !markStartsAt(pb, lb, j + 1)) { // ASCII: no decoding
            const unsigned char ca = kAsciiFold.map[pa[i]], cb = kAsciiFold.map[pb[j]];
            if (ca != cb)
                return ca < cb ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        int na = 1, nb = 1;
        const char32_t a = letterAt(pa, la, i, &na);
        const char32_t b = letterAt(pb, lb, j, &nb);
        if (isCombiningMark(a)) {
            i += na;
            continue;
        }
        if (isCombiningMark(b)) {
            j += nb;
            continue;
        }
        const quint32 wa = collationWeight(a), wb = collationWeight(b);
        if (wa != wb)
            return wa < wb ? -1 : 1;
        i += na;
        j += nb;
    }
    while (i < la) { // decomposed accents left over weigh nothing
        int na = 1;
        if (!isCombiningMark(decodeUtf8(pa, la, i, &na)))
            break;
        i += na;
    }
    while (j < lb) {
        int nb = 1;
        if (!isCombiningMark(decodeUtf8(pb, lb, j, &nb)))
            break;
        j += nb;
    }
    if (i < la)
        return 1;
    if (j < lb)
        return -1;
    return 0;
}

// Calls f with the collation weight of each character of the UTF-8 text s
// (n bytes) that the comparison weighs: trailing blanks and combining marks
// weigh nothing.
template <class F>
static void forEachWeight(const unsigned char *s, int n, F f)
{
    while (n > 0 && s[n - 1] == ' ')
        --n;
    for (int i = 0; i < n;) {
        if (s[i] < 0x80 && !markStartsAt(s, n, i + 1)) {
            f(quint32(kAsciiFold.map[s[i]]) << 8);
            ++i;
            continue;
        }
        int len = 1;
        const char32_t c = letterAt(s, n, i, &len);
        i += len;
        if (!isCombiningMark(c))
            f(collationWeight(c));
    }
}

void appendCollationKey(const unsigned char *s, int n, std::string *key)
{
    forEachWeight(s, n, [key](quint32 w) {
        // A weight of an ASCII letter is one byte below 0x80; any other is
        // 0xFF and its four bytes.
        if ((w & 0xFF) == 0 && (w >> 8) < 0x80) {
            key->push_back(char(w >> 8));
        } else {
            key->push_back(char(0xFF));
            for (int shift = 24; shift >= 0; shift -= 8)
                key->push_back(char((w >> shift) & 0xFF));
        }
    });
}

bool isOwnCollationKey(const unsigned char *s, int n)
{
    if (n > 0 && s[n - 1] == ' ')
        return false;
    for (int i = 0; i < n; ++i)
        if (s[i] >= 0x80 || kAsciiFold.map[s[i]] != s[i])
            return false;
    return true;
}

void appendSortKey(const unsigned char *s, int n, std::string *key)
{
    // The weights the comparison compares, one after the other, each plus one
    // in four bytes from the highest: bytes compare as the weights do, and
    // four zero bytes where a weight could be end a text before any weight.
    // A character weighs once at most: room for all of them made at once.
    const size_t start = key->size();
    key->resize(start + 4 * size_t(qMax(n, 0)));
    char *out = key->data() + start;
    forEachWeight(s, n, [&out](quint32 w) {
        ++w;
        for (int shift = 24; shift >= 0; shift -= 8)
            *out++ = char((w >> shift) & 0xFF);
    });
    key->resize(size_t(out - key->data()));
}

int compareText(const QString &a, const QString &b)
{
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return compareUtf8(reinterpret_cast<const unsigned char *>(ua.constData()), int(ua.size()),
                       reinterpret_cast<const unsigned char *>(ub.constData()), int(ub.size()));
}

static int collateSpanish(void *, int la, const void *a, int lb, const void *b)
{
    return compareUtf8(static_cast<const unsigned char *>(a), la, static_cast<const unsigned char *>(b), lb);
}

namespace {

std::function<void()> &waitPump()
{
    static std::function<void()> pump;
    return pump;
}

} // namespace

// Every few thousand steps of a statement: the wait pump, on the main thread
// only, never inside itself, at most every 50 ms. A statement stepped on
// another thread looks at nothing else of it.
int progressPump(void *)
{
    static bool inside = false;
    static QElapsedTimer last;
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread() || inside
        || !waitPump())
        return 0;
    if (last.isValid() && last.elapsed() < 50)
        return 0;
    inside = true;
    waitPump()();
    last.restart();
    inside = false;
    return 0;
}

void setWaitPump(std::function<void()> pump)
{
    waitPump() = std::move(pump);
}

// A text as its characters folded as the collation folds them, one for one.
static std::u32string foldedChars(const QString &text)
{
    std::u32string out;
    for (const char32_t c : text.toUcs4())
        out.push_back(foldChar(c));
    return out;
}

// REPLACE(text, what, with): every occurrence of `what` found as the
// database's collation compares (case and accents ignored), as the server
// replaces under it.
static void fnReplace(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QList<uint> text = argText(argv[0]).toUcs4();
    const QString with = argText(argv[2]);
    const std::u32string hay = foldedChars(argText(argv[0])), needle = foldedChars(argText(argv[1]));
    if (needle.empty()) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    QString out;
    size_t i = 0;
    while (i < hay.size()) {
        if (hay.compare(i, needle.size(), needle) == 0) {
            out += with;
            i += needle.size();
            continue;
        }
        const char32_t c = char32_t(text[qsizetype(i)]);
        out += QString::fromUcs4(&c, 1);
        ++i;
    }
    resultText(ctx, out);
}

// PATINDEX('%pattern%', text): where the pattern (LIKE's) first matches, from
// 1; 0 when it does not.
static void fnPatIndex(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString pattern = argText(argv[0]), text = argText(argv[1]);
    if (!pattern.startsWith(u'%')) {
        sqlite3_result_int(ctx, likeMatch(pattern, text, QChar()) ? 1 : 0);
        return;
    }
    const QString rest = pattern.mid(1);
    for (qsizetype i = 0; i < text.size(); ++i)
        if (likeMatch(rest, text.mid(i), QChar())) {
            sqlite3_result_int64(ctx, i + 1);
            return;
        }
    sqlite3_result_int(ctx, 0);
}

// CHOOSE(n, a, b, ...): the n-th value, NULL outside them.
static void fnChoose(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc < 2 || isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    const qint64 n = sqlite3_value_int64(argv[0]);
    if (n < 1 || n >= argc) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_value(ctx, argv[n]);
}

// DATEFROMPARTS(year, month, day): the date in the stored form.
static void fnDateFromParts(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) {
        sqlite3_result_null(ctx);
        return;
    }
    const QDate d(int(sqlite3_value_int64(argv[0])), int(sqlite3_value_int64(argv[1])),
                  int(sqlite3_value_int64(argv[2])));
    if (!d.isValid() || d.year() < 1 || d.year() > 9999) {
        resultServerError(ctx, 289,
                          QStringLiteral("No se puede construir el tipo de datos date; algunos de los argumentos "
                                         "tienen valores no válidos."));
        return;
    }
    resultText(ctx, d.toString(QStringLiteral("yyyy-MM-dd")));
}

// ISDATE(x): 1 when the server reads the value (a number as its text) as a datetime, else 0.
static void fnIsDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    sqlite3_result_int(ctx, (type == SQLITE_TEXT || type == SQLITE_INTEGER) && isServerDateTime(argText(argv[0])));
}

// FORMAT(value, format[, culture]): a date by its pattern (dd, MM, MMMM,
// yyyy, HH, mm, ss, with the Spanish names of months and days), a number by
// N<d> / F<d> / D<n> / C<d> / P<d> or a pattern of 0, # and separators,
// in the Spanish culture (1.234,50); NULL for a format it cannot read, as the
// server gives.
// The culture FORMAT writes in: its decimal and group separators, its
// currency, its month names. The Spanish one unless the call names another
// ('en-US': 1,234.50 and $1,234.50); NULL-giving when the name is no culture.
struct FormatCulture {
    QLocale locale{QLocale::Spanish, QLocale::Spain};
    QChar decimal = u',', group = u'.';
    QString currencyBefore, currencyAfter = QStringLiteral(" €"), percent = QStringLiteral(" %");
};

static bool formatCulture(int argc, sqlite3_value **argv, FormatCulture *c)
{
    if (argc < 3 || isNull(argv[2]))
        return true;
    const QString name = argText(argv[2]).trimmed();
    if (name.startsWith(QLatin1String("es"), Qt::CaseInsensitive))
        return true;
    const QLocale l(QString(name).replace(u'-', u'_'));
    if (l.language() == QLocale::C || l.language() == QLocale::AnyLanguage)
        return name.isEmpty(); // '' is the invariant culture
    c->locale = l;
    c->decimal = l.decimalPoint().at(0);
    c->group = l.groupSeparator().isEmpty() ? u',' : l.groupSeparator().at(0);
    const QString symbol = l.currencySymbol();
    const QString sample = l.toCurrencyString(1.0);
    if (sample.startsWith(symbol))
        c->currencyBefore = symbol, c->currencyAfter.clear();
    else
        c->currencyBefore.clear(), c->currencyAfter = QLatin1Char(' ') + symbol;
    c->percent = l.language() == QLocale::English ? QStringLiteral("%") : QStringLiteral(" %");
    return true;
}

static void fnFormat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    FormatCulture culture;
    if (!formatCulture(argc, argv, &culture)) {
        sqlite3_result_null(ctx);
        return;
    }
    const QLocale &es = culture.locale;
    const QString f = argText(argv[1]);
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_TEXT) {
        bool ok = false;
        const QDateTime dt = parseDate(argText(argv[0]), &ok);
        if (!ok) {
            sqlite3_result_null(ctx);
            return;
        }
        QString qt = f;
        qt.replace(QLatin1String("tt"), QLatin1String("AP"));
        resultText(ctx, es.toString(dt, qt));
        return;
    }
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
        sqlite3_result_null(ctx);
        return;
    }
    const double v = sqlite3_value_double(argv[0]);
    static const QRegularExpression standard(QStringLiteral("^([NnFfDdCcPp])(\\d{0,2})$"));
    const QRegularExpressionMatch m = standard.match(f);
    if (m.hasMatch()) {
        const QChar kind = m.captured(1).at(0).toUpper();
        const bool given = !m.captured(2).isEmpty();
        const int digits = m.captured(2).toInt();
        if (kind == u'D') {
            if (type != SQLITE_INTEGER) {
                sqlite3_result_null(ctx);
                return;
            }
            const qint64 n = sqlite3_value_int64(argv[0]);
            const QString body = QString::number(qAbs(n)).rightJustified(digits, u'0');
            resultText(ctx, n < 0 ? QLatin1Char('-') + body : body);
            return;
        }
        const int places = given ? digits : 2;
        const double r = roundHalfAway(kind == u'P' ? v * 100 : v, places, false);
        QString body = QLocale::c().toString(r, 'f', places).replace(u'.', culture.decimal);
        if (kind != u'F') { // groups of thousands
            const qsizetype comma = body.indexOf(culture.decimal);
            const qsizetype first = body.startsWith(u'-') ? 1 : 0;
            for (qsizetype i = (comma < 0 ? body.size() : comma) - 3; i > first; i -= 3)
                body.insert(i, culture.group);
        }
        if (kind == u'F' || kind == u'N')
            resultText(ctx, body);
        else if (kind == u'C' && body.startsWith(u'-'))
            resultText(ctx, QLatin1Char('-') + culture.currencyBefore + body.mid(1) + culture.currencyAfter);
        else if (kind == u'C')
            resultText(ctx, culture.currencyBefore + body + culture.currencyAfter);
        else
            resultText(ctx, body + culture.percent);
        return;
    }
    // a pattern: zeros and hashes, "," for groups, "." for decimals
    static const QRegularExpression custom(QStringLiteral("^([#0,]*)(?:\\.([0#]*))?$"));
    const QRegularExpressionMatch c = custom.match(f);
    if (!c.hasMatch() || f.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString whole = c.captured(1), frac = c.captured(2);
    const int minPlaces = int(frac.count(u'0')), maxPlaces = int(frac.size());
    const int minWhole = int(whole.count(u'0'));
    const double r = roundHalfAway(v, maxPlaces, false);
    QString digitsText = QLocale::c().toString(std::fabs(r), 'f', maxPlaces);
    QString intPart = digitsText.section(u'.', 0, 0), fracPart = digitsText.section(u'.', 1);
    while (fracPart.size() > minPlaces && fracPart.endsWith(u'0'))
        fracPart.chop(1);
    if (intPart == QLatin1String("0") && minWhole == 0)
        intPart.clear();
    intPart = intPart.rightJustified(minWhole, u'0');
    if (whole.contains(u',')) {
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, culture.group);
    }
    QString out = intPart;
    if (!fracPart.isEmpty())
        out += culture.decimal + fracPart;
    if (r < 0 && !out.isEmpty())
        out.prepend(u'-');
    resultText(ctx, out);
}

// rp_recursion(level, max): the level of a row of a recursive common table
// expression's recursive part (one below the row it came from); past `max`
// the statement ends with the server's error 530.
static void fnRecursion(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const qint64 level = sqlite3_value_int64(argv[0]) + 1, max = sqlite3_value_int64(argv[1]);
    if (max > 0 && level > max) {
        resultServerError(ctx, 530,
                          QStringLiteral("Se terminó la instrucción. Se agotó la recursividad máxima %1 antes de "
                                         "terminar la instrucción.")
                              .arg(max));
        return;
    }
    sqlite3_result_int64(ctx, level);
}

// AVG as the server averages: over whole numbers only, a whole number (the
// quotient cut toward zero), else a real; NULLs left out. Also a window
// function.
namespace {
struct Average {
    qint64 count = 0;
    qint64 wholeSum = 0;
    double realSum = 0;
    qint64 reals = 0; // values that are not whole numbers
    bool overflow = false;
};
} // namespace

static void averageStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *a = static_cast<Average *>(sqlite3_aggregate_context(ctx, sizeof(Average)));
    if (!a || isNull(argv[0]))
        return;
    ++a->count;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        const qint64 v = sqlite3_value_int64(argv[0]);
        a->overflow = a->overflow || __builtin_add_overflow(a->wholeSum, v, &a->wholeSum);
        a->realSum += double(v);
    } else {
        ++a->reals;
        a->realSum += sqlite3_value_double(argv[0]);
    }
}

static void averageInverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *a = static_cast<Average *>(sqlite3_aggregate_context(ctx, sizeof(Average)));
    if (!a || isNull(argv[0]))
        return;
    --a->count;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        const qint64 v = sqlite3_value_int64(argv[0]);
        a->overflow = a->overflow || __builtin_sub_overflow(a->wholeSum, v, &a->wholeSum);
        a->realSum -= double(v);
    } else {
        --a->reals;
        a->realSum -= sqlite3_value_double(argv[0]);
    }
}

static void averageValue(sqlite3_context *ctx)
{
    auto *a = static_cast<Average *>(sqlite3_aggregate_context(ctx, 0));
    if (!a || a->count <= 0) {
        sqlite3_result_null(ctx);
        return;
    }
    if (a->reals == 0 && !a->overflow)
        sqlite3_result_int64(ctx, a->wholeSum / a->count);
    else
        sqlite3_result_double(ctx, a->realSum / double(a->count));
}

// Also installs the progress handler that calls the wait pump.
// TRY_CONVERT('type', value[, style]): CONVERT's answer, or NULL where
// CONVERT refuses the value. The conversion runs as a statement of its own
// on the same connection, so that its refusal can be read.
static void fnTryConvert(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt *st = nullptr;
    const char *sql = argc > 3 ? "SELECT rp_convert(?1, ?2, ?3, ?4)"
        : argc > 2             ? "SELECT rp_convert(?1, ?2, ?3)"
                               : "SELECT rp_convert(?1, ?2)";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        return;
    }
    for (int i = 0; i < argc; ++i)
        sqlite3_bind_value(st, i + 1, argv[i]);
    if (sqlite3_step(st) == SQLITE_ROW)
        sqlite3_result_value(ctx, sqlite3_column_value(st, 0));
    else
        sqlite3_result_null(ctx);
    sqlite3_finalize(st);
}

// rp_default('table', 'column'): the column's default as its table declares
// it, NULL when it has none (UPDATE ... SET col = DEFAULT, INSERT ... VALUES
// (DEFAULT), which SQLite has only for a whole row). The default is the
// table's own constant expression, run as a statement of its own on the
// same connection.
static void fnDefault(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt *st = nullptr;
    QByteArray expression;
    if (sqlite3_prepare_v2(db, "SELECT dflt_value FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE", -1, &st,
                           nullptr)
        == SQLITE_OK) {
        sqlite3_bind_value(st, 1, argv[0]);
        sqlite3_bind_value(st, 2, argv[1]);
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
            expression = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    st = nullptr;
    if (expression.trimmed().isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray sql = "SELECT " + expression;
    const char *rest = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, &rest) != SQLITE_OK || !st
        || !QByteArray(rest).trimmed().isEmpty()) {
        sqlite3_finalize(st);
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        return;
    }
    if (sqlite3_step(st) == SQLITE_ROW)
        sqlite3_result_value(ctx, sqlite3_column_value(st, 0));
    else
        sqlite3_result_null(ctx);
    sqlite3_finalize(st);
}

namespace {

struct Fn {
    const char *name;
    int argc;
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
    bool deterministic;
};

// The functions of the rewritten statements, by name and number of arguments.
const std::vector<Fn> &functionTable()
{
    static const std::vector<Fn> fns = {
        {"rp_plus", 2, fnPlus, true},
        {"GETDATE", 0, fnGetDate, false},
        {"rp_left", 2, fnLeft, true},
        {"rp_right", 2, fnRight, true},
        {"LEN", 1, fnLen, true},
        {"CHARINDEX", 2, fnCharIndex, true},
        {"CHARINDEX", 3, fnCharIndex, true},
        {"UPPER", 1, fnUpper, true},
        {"LOWER", 1, fnLower, true},
        {"REPLICATE", 2, fnReplicate, true},
        {"SPACE", 1, fnSpace, true},
        {"DATEADD", 3, fnDateAdd, true},
        {"DATEDIFF", 3, fnDateDiff, true},
        {"DATEPART", 2, fnDatePart, true},
        {"YEAR", 1, fnYmd<0>, true},
        {"MONTH", 1, fnYmd<1>, true},
        {"DAY", 1, fnYmd<2>, true},
        {"rp_convert", 2, fnConvert, true},
        {"rp_convert", 3, fnConvert, true},
        {"rp_convert", 4, fnConvert, true},
        {"rp_assign", 2, fnAssign, true},
        {"rp_assign", 3, fnAssign, true},
        {"rp_int", 1, fnInt, true},
        {"rp_error", 2, fnError, true},
        {"rp_xor", 2, fnXor, true},
        {"rp_mod", 2, fnMod, true},
        {"rp_diezmilesimos", 1, fnTenThousandths, true},
        {"rp_diezmilesimos", 2, fnTenThousandths, true},
        {"rp_signo_suma", -1, fnSignOfSum, true},
        {"TRY_CONVERT", 2, fnTryConvert, true},
        {"TRY_CONVERT", 3, fnTryConvert, true},
        {"rp_tryconvert", 4, fnTryConvert, true}, // with the value's type: money to a whole number rounds
        {"ISNUMERIC", 1, fnIsNumeric, true},
        {"FLOOR", 1, fnFloor, true},
        {"CEILING", 1, fnCeiling, true},
        {"like", 2, fnLike, true},
        {"like", 3, fnLike, true},
        {"FN_SOLO_FECHA", 1, fnSoloFecha, true},
        {"rp_divisor", 1, fnDivisor, true},
        {"ROUND", 1, fnRound, true},
        {"ROUND", 2, fnRound, true},
        {"ROUND", 3, fnRound, true},
        {"STR", 1, fnStr, true},
        {"STR", 2, fnStr, true},
        {"STR", 3, fnStr, true},
        {"DATALENGTH", 1, fnDataLength, true},
        {"ASCII", 1, fnAscii, true},
        {"CHAR", 1, fnChar, true},
        {"NCHAR", 1, fnNChar, true},
        {"EOMONTH", 1, fnEoMonth, true},
        {"EOMONTH", 2, fnEoMonth, true},
        {"CONCAT", -1, fnConcat, true},
        {"NEWID", 0, fnNewId, false},
        {"STUFF", 4, fnStuff, true},
        {"REVERSE", 1, fnReverse, true},
        {"DATENAME", 2, fnDateName, true},
        {"SUBSTRING", 3, fnSubstring, true},
        {"REPLACE", 3, fnReplace, true},
        {"PATINDEX", 2, fnPatIndex, true},
        {"CHOOSE", -1, fnChoose, true},
        {"DATEFROMPARTS", 3, fnDateFromParts, true},
        {"ISDATE", 1, fnIsDate, true},
        {"FORMAT", 2, fnFormat, true},
        {"FORMAT", 3, fnFormat, true},
        {"rp_recursion", 2, fnRecursion, true},
        {"rp_lastrows", 0, fnNoRows, false},
        {"rp_lasterror", 0, fnNoRows, false},
        {"rp_default", 2, fnDefault, false},
    };
    return fns;
}

struct MathFn {
    const char *name;
    int argc;
    quintptr which;
};
constexpr MathFn kMath[] = {{"rp_log", 1, 0}, {"rp_log", 2, 0}, {"rp_log10", 1, 1}, {"rp_sqrt", 1, 2}};

} // namespace

bool rewritingFunction(const QString &name)
{
    for (const Fn &f : functionTable())
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return true;
    for (const MathFn &m : kMath)
        if (name.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool registerAll(sqlite3 *db)
{
    bool ok = true;
    for (const Fn &f : functionTable()) {
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        ok =
            sqlite3_create_function_v2(db, f.name, f.argc, flags, nullptr, f.fn, nullptr, nullptr, nullptr) == SQLITE_OK
            && ok;
    }
    for (const MathFn &m : kMath)
        ok = sqlite3_create_function_v2(db, m.name, m.argc, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                        reinterpret_cast<void *>(m.which), fnFloatMath, nullptr, nullptr, nullptr)
                == SQLITE_OK
            && ok;
    ok = sqlite3_create_window_function(db, "AVG", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, averageStep,
                                        averageValue, averageValue, averageInverse, nullptr)
            == SQLITE_OK
        && ok;
    ok = sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, collateSpanish, nullptr) == SQLITE_OK && ok;
    sqlite3_progress_handler(db, 4000, progressPump, nullptr);
    return ok;
}

} // namespace sqlitefn
