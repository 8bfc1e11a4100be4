// Oracle rewriting of the SQL Server SQL the program writes, as text functions.
#include "SqlDialect.h"

#include "TextUtil.h"

#include <QDate>
#include <QRegularExpression>

namespace oracle {

static QString ciReplace(QString s, const QString &from, const QString &to)
{
    return s.replace(from, to, Qt::CaseInsensitive);
}

// The date a quoted literal holds under the regional settings (day first).
static bool literalDate(const QString &text, QDate *out)
{
    const QString s = text.trimmed();
    static const QRegularExpression shape(QStringLiteral("^\\d{1,4}[/.-]\\d{1,2}[/.-]\\d{1,4}$"));
    if (!shape.match(s).hasMatch())
        return false;
    for (const char *f : {"d/M/yyyy", "d-M-yyyy", "d.M.yyyy", "d/M/yy", "yyyy-M-d", "yyyy/M/d"}) {
        QDate d = QDate::fromString(s, QLatin1String(f));
        if (d.isValid()) {
            if (QLatin1String(f).endsWith(QLatin1String("yy")) && !QLatin1String(f).endsWith(QLatin1String("yyyy"))
                && d.year() < 1950)
                d = d.addYears(100);
            *out = d;
            return true;
        }
    }
    return false;
}

static QString rowLimit(const QString &s)
{
    if (!s.contains(QLatin1String("top "), Qt::CaseInsensitive))
        return s;
    const int p = s.indexOf(QLatin1String("top"), 0, Qt::CaseInsensitive);
    const QString before = s.left(p);
    const QString after = s.mid(p + 3).trimmed();
    const int blank = after.indexOf(QLatin1Char(' '));
    const QString count = blank < 0 ? after : after.left(blank);
    QString rest = blank < 0 ? QString() : after.mid(blank + 1);
    QString group, order;
    const int g = s.indexOf(QLatin1String(" GROUP BY "), 0, Qt::CaseInsensitive);
    if (g >= 0)
        group = s.mid(g);
    else {
        const int o = s.indexOf(QLatin1String("ORDER BY "), 0, Qt::CaseInsensitive);
        if (o >= 0)
            order = s.mid(o);
    }
    if (!group.trimmed().isEmpty())
        rest.replace(group.trimmed(), QStringLiteral(" "), Qt::CaseInsensitive);
    if (!order.trimmed().isEmpty())
        rest.replace(order.trimmed(), QStringLiteral(" "), Qt::CaseInsensitive);
    const QString filter = s.contains(QLatin1String(" WHERE "), Qt::CaseInsensitive)
        ? QStringLiteral(" AND ROWNUM <= ") + count
        : QStringLiteral(" WHERE ROWNUM <= ") + count;
    return before + QLatin1Char(' ') + rest + QLatin1Char(' ') + filter + QLatin1Char(' ') + group + QLatin1Char(' ')
        + order;
}

static QString dateLiterals(const QString &s)
{
    if (s.count(QLatin1Char('\'')) % 2 != 0)
        return s; // unbalanced: left as it is
    QString copy = s;
    int from = 0;
    for (;;) {
        const int a = s.indexOf(QLatin1Char('\''), from);
        if (a < 0)
            break;
        const int b = s.indexOf(QLatin1Char('\''), a + 1);
        if (b < 0)
            break;
        const QString inner = s.mid(a + 1, b - a - 1);
        QDate d;
        if (literalDate(inner, &d))
            copy.replace(QLatin1Char('\'') + inner + QLatin1Char('\''),
                         QStringLiteral("TO_DATE('") + d.toString(QStringLiteral("dd/MM/yyyy"))
                             + QStringLiteral("','DD/MM/YYYY')"));
        from = b + 1;
    }
    while (copy.contains(QLatin1String("TO_DATE(TO_DATE("), Qt::CaseInsensitive)) {
        copy = ciReplace(copy, QStringLiteral("TO_DATE(TO_DATE("), QStringLiteral("TO_DATE("));
        copy = ciReplace(copy, QStringLiteral("'DD/MM/YYYY'),'DD/MM/YYYY')"), QStringLiteral("'DD/MM/YYYY')"));
    }
    return copy;
}

static QString style103(QString s)
{
    int from = 0;
    for (;;) {
        const int p = s.indexOf(QLatin1String("103"), from);
        if (p < 0)
            break;
        const int paren = s.lastIndexOf(QLatin1Char('('), p);
        if (paren >= 7 && s.mid(paren - 7, 8).compare(QLatin1String("TO_CHAR("), Qt::CaseInsensitive) == 0) {
            s.replace(p, 3, QStringLiteral("'DD/MM/YYYY'"));
            from = p + 12;
        } else {
            from = p + 3;
        }
    }
    return s;
}

QString dicc(const QString &sql)
{
    if (platform::wordCount(sql) < 2)
        return sql.trimmed().compare(QLatin1String("LEN"), Qt::CaseInsensitive) == 0 ? QStringLiteral("LENGTH") : sql;
    QString s = rowLimit(sql);
    for (const char *len : {" LEN(", " LEN (", " LEN  (", " LEN   (", " LEN    ("})
        s = ciReplace(s, QLatin1String(len), QStringLiteral(" LENGTH("));
    s.replace(QLatin1Char('['), QLatin1Char('"'));
    s.replace(QLatin1Char(']'), QLatin1Char('"'));
    s = dateLiterals(s);
    s = ciReplace(s, QStringLiteral("Charindex"), QStringLiteral("InStr"));
    s = ciReplace(s, QStringLiteral("CONVERT(NVARCHAR,"), QStringLiteral("TO_CHAR("));
    s = ciReplace(s, QStringLiteral("CONVERT(INT,"), QStringLiteral("TO_NUMBER("));
    const int w = s.indexOf(QLatin1String("WHERE "), 0, Qt::CaseInsensitive);
    if (w >= 0) {
        QString tail = s.mid(w);
        tail = ciReplace(tail, QStringLiteral("= ''"), QStringLiteral(" IS NULL "));
        tail = ciReplace(tail, QStringLiteral("=''"), QStringLiteral(" IS NULL "));
        s = s.left(w) + tail;
    }
    s = style103(s);
    s = ciReplace(s, QStringLiteral("SUBSTRING("), QStringLiteral("SUBSTR("));
    s = ciReplace(s, QStringLiteral("ISNULL("), QStringLiteral("NVL("));
    return s;
}

QString adaptarSqlMotor(const QString &sql)
{
    if (platform::wordCount(sql) < 2)
        return sql.trimmed().compare(QLatin1String("LEN"), Qt::CaseInsensitive) == 0 ? QStringLiteral("LENGTH") : sql;
    if (!sql.contains(QLatin1String("top "), Qt::CaseInsensitive))
        return sql;
    const int p = sql.indexOf(QLatin1String("top"), 0, Qt::CaseInsensitive);
    const int star = sql.indexOf(QLatin1Char('*'), p);
    if (star < 0)
        return sql;
    const QString count = sql.mid(p + 3, star - p - 3);
    return sql.left(p) + QStringLiteral(" * ") + sql.mid(star + 1) + QStringLiteral(" WHERE ROWNUM <= ") + count;
}

static const QStringList &scriptKeywords()
{
    static const QStringList k = {"INSERT ",         "DELETE ", "UPDATE ",  "CREATE ",      "DROP ",    "ALTER ",
                                  "SET TRANSACTION", "COMMIT",  "ROLLBACK", "IF NOT EXIST", "IF EXIST", "GRANT "};
    return k;
}

static QString normalise(QString s)
{
    s = ciReplace(s, QStringLiteral("SET NOCOUNT ON"), QString());
    s = ciReplace(s, QStringLiteral("SET NOCOUNT OFF"), QString());
    s = ciReplace(s, QStringLiteral(" GO "), QStringLiteral(" "));
    s = ciReplace(s, QStringLiteral("\r\nGO "), QStringLiteral(" "));
    s = ciReplace(s, QStringLiteral("\r\nGO\r\n"), QStringLiteral(" "));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s = ciReplace(s, QStringLiteral("BEGIN TRANSACTION"), QStringLiteral("SET TRANSACTION"));
    s = ciReplace(s, QStringLiteral("BEGIN TRANS"), QStringLiteral("SET TRANSACTION"));
    s = ciReplace(s, QStringLiteral("COMMIT TRANSACTION"), QStringLiteral("COMMIT"));
    s = ciReplace(s, QStringLiteral("COMMIT TRANS"), QStringLiteral("COMMIT"));
    s = ciReplace(s, QStringLiteral("ROLLBACK TRANSACTION"), QStringLiteral("ROLLBACK"));
    s = ciReplace(s, QStringLiteral("ROLLBACK TRANS"), QStringLiteral("ROLLBACK"));
    return s;
}

static int firstKeyword(const QString &s, int from)
{
    int best = -1;
    for (const QString &k : scriptKeywords()) {
        const int p = s.indexOf(k, from, Qt::CaseInsensitive);
        if (p >= 0 && (best < 0 || p < best))
            best = p;
    }
    return best;
}

// "EXEC name a, b" as an Oracle anonymous block.
static QString procedureBlock(const QString &text)
{
    sqldialect::ProcCall call;
    if (!sqldialect::parseProcCall(text, &call))
        return QString();
    QStringList args;
    for (const QVariant &a : call.args) {
        if (a.isNull())
            args.append(QStringLiteral("NULL"));
        else if (a.typeId() == QMetaType::QString)
            args.append(QLatin1Char('\'') + a.toString().replace(QLatin1String("'"), QLatin1String("''"))
                        + QLatin1Char('\''));
        else
            args.append(a.toString());
    }
    return QStringLiteral("BEGIN ") + call.name + QLatin1Char('(') + args.join(QStringLiteral(", "))
        + QStringLiteral("); END;");
}

QVector<Piece> scriptPieces(const QString &script)
{
    QVector<Piece> out;
    const QString s = normalise(script);
    int start = firstKeyword(s, 0);
    const QString lead = (start < 0 ? s : s.left(start)).trimmed();
    if (!lead.isEmpty()) {
        // a query or procedure call is run, never skipped
        const QString block = procedureBlock(lead);
        out.append(Piece{Piece::Statement, block.isEmpty() ? dicc(lead) : block, s});
    }
    bool dropNext = false;
    while (start >= 0) {
        int next = -1;
        for (const QString &k : scriptKeywords()) {
            const int p = s.indexOf(k, start + 1, Qt::CaseInsensitive);
            if (p >= 0 && (next < 0 || p < next))
                next = p;
        }
        const QString piece = (next < 0 ? s.mid(start) : s.mid(start, next - start)).trimmed();
        const QString remainder = s.mid(start);
        Piece p{Piece::Statement, QString(), remainder};
        if (piece.compare(QLatin1String("SET TRANSACTION"), Qt::CaseInsensitive) == 0)
            p.kind = Piece::Begin;
        else if (piece.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0)
            p.kind = Piece::Commit;
        else if (piece.compare(QLatin1String("ROLLBACK"), Qt::CaseInsensitive) == 0)
            p.kind = Piece::Rollback;
        else if (dropNext || piece.startsWith(QLatin1String("IF NOT EXIST"), Qt::CaseInsensitive)
                 || piece.startsWith(QLatin1String("IF EXIST"), Qt::CaseInsensitive)
                 || piece.contains(QLatin1String("SET NOCOUNT"), Qt::CaseInsensitive)) {
            // a guarded statement goes with its guard
            p.kind = Piece::Dropped;
            p.text = piece;
            dropNext = !dropNext && piece.startsWith(QLatin1String("IF "), Qt::CaseInsensitive);
            out.append(p);
            start = next;
            continue;
        } else {
            p.text = dicc(piece);
        }
        dropNext = false;
        out.append(p);
        start = next;
    }
    return out;
}

} // namespace oracle
