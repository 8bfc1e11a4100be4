// The server's type of an expression, where the statement tells it: a
// literal, a column's declared type, a conversion, a function by what it
// returns, CASE and COALESCE by the precedence of their branches, a
// subquery by its column, and arithmetic by the server's rules (data type
// precedence: float above decimal above money above the whole numbers above
// the texts; the precision and scale of decimal results; "+" of two texts a
// text). Read in the statement as the server writes it and as the rewriting
// leaves it (IFNULL, rp_left, rp_convert('type', ...), rp_assign('type',
// ...)), so every part asks the same question the same way: the typed writes
// and SELECT ... INTO (SqlDialectTypes.cpp), the collation of texts
// (SqlDialectCollation.cpp) and the arithmetic's writing (SqlExpression.cpp).
#include "SqlDialectInternal.h"

#include "SqliteFunctionsInternal.h"

#include <QSet>

namespace sqldialect {

int numberRank(const QString &type)
{
    const QString base = type.section(QLatin1Char('('), 0, 0).trimmed();
    static const char *const order[] = {"bit",    "tinyint",    "smallint", "int",     "integer",
                                        "bigint", "smallmoney", "money",    "decimal", "numeric",
                                        "dec",    "num",        "real",     "float",   "double"};
    static const int rank[] = {1, 2, 3, 4, 4, 5, 6, 7, 8, 8, 8, 8, 9, 10, 10};
    for (size_t k = 0; k < sizeof(rank) / sizeof(rank[0]); ++k)
        if (base == QLatin1String(order[k]) || (k == 14 && base.startsWith(QLatin1String("double"))))
            return rank[k];
    return 0;
}

bool isTextType(const QString &type)
{
    const QString base = type.section(QLatin1Char('('), 0, 0).trimmed();
    return base.contains(QLatin1String("char")) || base == QLatin1String("text") || base == QLatin1String("ntext")
        || base == QLatin1String("sysname");
}

namespace {

bool isDateType(const QString &type)
{
    return sqlitefn::serverType(type, false).kind == sqlitefn::ServerType::Date;
}

// A date type's precedence (0: no date type).
int dateRank(const QString &type)
{
    const QString base = type.section(QLatin1Char('('), 0, 0).trimmed();
    static const char *const order[] = {"time", "date", "smalldatetime", "datetime", "datetime2"};
    for (int k = 0; k < 5; ++k)
        if (base == QLatin1String(order[k]))
            return k + 1;
    return 0;
}

// A text type's length (-1: none, the longest).
int textLength(const QString &type)
{
    return sqlitefn::serverType(type, false).length;
}

QString textType(bool national, int length)
{
    const QString base = national ? QStringLiteral("nvarchar") : QStringLiteral("varchar");
    return length < 0 ? base : base + QStringLiteral("(%1)").arg(qMin(length, national ? 4000 : 8000));
}

bool national(const QString &type)
{
    return sqlitefn::serverType(type, false).national;
}

// An exact number as decimal(p, s): whole numbers and money by the digits they hold.
bool asDecimal(const QString &type, int *p, int *s)
{
    const sqlitefn::ServerType st = sqlitefn::serverType(type, false);
    if (st.kind == sqlitefn::ServerType::Exact && st.scale >= 0) {
        *p = st.precision;
        *s = st.scale;
        return true;
    }
    static const QHash<QString, int> digits = {{QStringLiteral("bit"), 1},      {QStringLiteral("tinyint"), 3},
                                               {QStringLiteral("smallint"), 5}, {QStringLiteral("int"), 10},
                                               {QStringLiteral("integer"), 10}, {QStringLiteral("bigint"), 19}};
    const auto it = digits.constFind(st.name);
    if (it == digits.constEnd())
        return false;
    *p = *it;
    *s = 0;
    return true;
}

// decimal(p, s) within the server's 38 digits: the scale gives way to the
// whole part, down to 6 places.
QString decimalType(int p, int s)
{
    if (p > 38) {
        const int whole = p - s;
        s = whole < 32 ? qMin(s, 38 - whole) : qMin(s, 6);
        p = 38;
    }
    return QStringLiteral("decimal(%1,%2)").arg(qMax(p, 1)).arg(qMax(s, 0));
}

// Two decimals combined by an arithmetic operator, by the server's rules.
QString decimalResult(const QString &op, int p1, int s1, int p2, int s2)
{
    if (op == QLatin1String("*"))
        return decimalType(p1 + p2 + 1, s1 + s2);
    if (op == QLatin1String("/")) {
        const int s = qMax(6, s1 + p2 + 1);
        return decimalType(p1 - s1 + s2 + s, s);
    }
    if (op == QLatin1String("%")) {
        const int s = qMax(s1, s2);
        return decimalType(qMin(p1 - s1, p2 - s2) + s, s);
    }
    const int s = qMax(s1, s2);
    return decimalType(qMax(p1 - s1, p2 - s2) + s + 1, s);
}

// Two numbers combined by an arithmetic operator: the type of higher
// precedence, a decimal by the server's precision and scale.
QString numbersResult(const QString &op, const QString &a, const QString &b)
{
    const int ra = numberRank(a), rb = numberRank(b);
    const QString &high = ra >= rb ? a : b;
    const int top = qMax(ra, rb);
    if (top >= 9) // real, float
        return ra == 9 && rb == 9 ? QStringLiteral("real") : QStringLiteral("float");
    if (top == 8) { // decimal, numeric
        int p1 = 0, s1 = 0, p2 = 0, s2 = 0;
        if (!asDecimal(a, &p1, &s1) || !asDecimal(b, &p2, &s2))
            return QStringLiteral("num"); // a number of its own digits (a SELECT ... INTO column)
        return decimalResult(op, p1, s1, p2, s2);
    }
    return high.section(QLatin1Char('('), 0, 0).trimmed();
}

} // namespace

QString binaryType(const QString &op, const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return QString();
    if (op == QLatin1String("||"))
        return textType(national(a) || national(b), -1);
    const bool ta = isTextType(a), tb = isTextType(b);
    if (op == QLatin1String("&") || op == QLatin1String("|") || op == QLatin1String("^")) {
        const QString high = numberRank(a) >= numberRank(b) ? a : b;
        return numberRank(high) >= 1 && numberRank(high) <= 5 ? high : QStringLiteral("int");
    }
    if (ta && tb) {
        if (op != QLatin1String("+"))
            return QString();
        const int la = textLength(a), lb = textLength(b);
        return textType(national(a) || national(b), la < 0 || lb < 0 ? -1 : la + lb);
    }
    if (isDateType(a) || isDateType(b)) // a date and days
        return isDateType(a) ? a : b;
    if (ta || tb) // a text and a number: the number's type
        return numberRank(ta ? b : a) ? (ta ? b : a) : QString();
    if (!numberRank(a) || !numberRank(b))
        return QString();
    return numbersResult(op, a, b);
}

namespace {

// The type two values of a column take together (a UNION's, a CASE's): the
// date or number of higher precedence; decimals (and the numbers beside a
// decimal) widened to hold both, as the server widens them.
QString unionOf(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() ? b : a;
    if (dateRank(a) || dateRank(b))
        return dateRank(a) >= dateRank(b) ? a : b;
    const int ra = numberRank(a), rb = numberRank(b);
    if (qMax(ra, rb) == 8) {
        int p1 = 0, s1 = 0, p2 = 0, s2 = 0;
        if (!asDecimal(a, &p1, &s1) || !asDecimal(b, &p2, &s2))
            return QStringLiteral("num");
        const int s = qMax(s1, s2);
        return decimalType(qMax(p1 - s1, p2 - s2) + s, s);
    }
    return ra >= rb ? a : b;
}

} // namespace

QString precedenceType(const QStringList &types)
{
    QString best;
    bool text = false, anyNational = false, unlimited = false, allFixed = true;
    int length = 0;
    for (const QString &type : types) {
        if (type.isEmpty())
            continue;
        if (isTextType(type)) {
            text = true;
            anyNational = anyNational || national(type);
            allFixed = allFixed && sqlitefn::serverType(type, false).fixed;
            const int n = textLength(type);
            unlimited = unlimited || n < 0;
            length = qMax(length, n);
        } else {
            best = unionOf(best, type);
        }
    }
    if (!best.isEmpty())
        return best;
    if (text && allFixed && !unlimited) // char beside char: a char of the longest, as the server's
        return (anyNational ? QStringLiteral("nchar(%1)") : QStringLiteral("char(%1)")).arg(length);
    return text ? textType(anyNational, unlimited ? -1 : length) : QString();
}

namespace {

// A column's declared type: by its qualifier's table, else the first table
// of the statement that has it.
QString columnType(const QString &qualifier, const QString &column)
{
    if (!g_ctx || !g_ctx->schema)
        return QString();
    for (const TableRef &ref : std::as_const(g_ctx->tables)) {
        if (!qualifier.isEmpty() && ref.alias.compare(qualifier, Qt::CaseInsensitive) != 0
            && ref.name.compare(qualifier, Qt::CaseInsensitive) != 0)
            continue;
        const QString type = g_ctx->schema->columnType(ref.name, column); // empty: no such column there
        if (!type.isEmpty())
            return type;
    }
    return QString();
}

// A number literal's type: a whole number an int (a numeric past its
// range), one with a point decimal(p, s) of its digits, one with an
// exponent a float, 0x... bytes.
QString numberType(const QString &n)
{
    if (n.size() >= 2 && (n[1] == u'x' || n[1] == u'X'))
        return QStringLiteral("varbinary");
    if (n.contains(u'e') || n.contains(u'E'))
        return QStringLiteral("float");
    const qsizetype dot = n.indexOf(u'.');
    QString whole = dot >= 0 ? n.left(dot) : n;
    while (whole.startsWith(u'0'))
        whole.remove(0, 1);
    const int scale = dot >= 0 ? int(n.size() - dot - 1) : 0;
    if (dot >= 0)
        return QStringLiteral("decimal(%1,%2)").arg(qMax(1, int(whole.size()) + scale)).arg(scale);
    bool ok = false;
    return n.toLongLong(&ok) <= 2147483647LL && ok ? QStringLiteral("int")
                                                   : QStringLiteral("decimal(%1,0)").arg(qMin(38, int(whole.size())));
}

// The arguments [first, last] of a call whose group is [o, c], without a DISTINCT or ALL before the first.
QVector<Range> callArguments(const QVector<Token> &t, int o, int c)
{
    QVector<Range> args = itemRanges(t, o + 1, c);
    if (!args.isEmpty() && (t[args[0].first].is("DISTINCT") || t[args[0].first].is("ALL"))
        && args[0].first < args[0].second)
        args[0].first = nextSig(t, args[0].first + 1);
    return args;
}

QString argType(const QVector<Token> &t, const QVector<Range> &args, int k)
{
    return k < args.size() ? exprType(t, args[k].first, args[k].second) : QString();
}

// The type the first argument names: 'type' (the rewriting's functions) or the type as written (CONVERT).
QString namedType(const QVector<Token> &t, const Range &arg)
{
    if (arg.first == arg.second && t[arg.first].kind == TokKind::String)
        return unquoted(t[arg.first]).toLower().remove(u' ');
    return tokensText(t, arg.first, arg.second + 1).toLower().remove(u' ');
}

// A text function's type: its first argument's when that is a text, else a varchar.
QString sameText(const QVector<Token> &t, const QVector<Range> &args)
{
    const QString a = argType(t, args, 0);
    return isTextType(a) ? a : QStringLiteral("varchar");
}

// SUM and AVG of a number: int for the smaller whole numbers, a decimal of 38 digits.
QString aggregateType(bool sum, const QString &a)
{
    const int rank = numberRank(a);
    if (rank >= 1 && rank <= 4)
        return rank == 4 && a == QLatin1String("integer") ? a : QStringLiteral("int");
    int p = 0, s = 0;
    if (rank == 8 && asDecimal(a, &p, &s))
        return decimalType(38, sum ? s : qMax(s, 6));
    return rank ? a.section(QLatin1Char('('), 0, 0).trimmed() : QString();
}

QString functionByName(const QString &name, const QVector<Token> &t, const QVector<Range> &args)
{
    static const QSet<QString> sameTexts = {"ltrim",     "rtrim", "trim",  "upper",   "lower",   "reverse",
                                            "substring", "left",  "right", "rp_left", "rp_right"};
    static const QSet<QString> texts = {"replace", "stuff",  "concat", "concat_ws", "replicate", "space",
                                        "soundex", "substr", "str",    "char",      "strftime"};
    static const QSet<QString> nationals = {"nchar", "quotename", "format", "datename"};
    static const QSet<QString> ints = {"len",    "datalength", "charindex", "patindex", "ascii",    "unicode",
                                       "year",   "month",      "day",       "datepart", "datediff", "isnumeric",
                                       "isdate", "count",      "rp_int",    "rp_xor",   "grouping", "length"};
    static const QSet<QString> bigints = {"count_big", "row_number", "rank", "dense_rank", "ntile"};
    static const QSet<QString> floats = {"sqrt", "exp",    "log",  "log10",  "sin",      "cos",
                                         "tan",  "asin",   "acos", "atan",   "atn2",     "pi",
                                         "rand", "square", "cot",  "rp_log", "rp_log10", "rp_sqrt"};
    static const QSet<QString> passing = {"abs",   "ceiling",    "floor", "round", "sign",
                                          "power", "rp_divisor", "min",   "max",   "nullif"};
    if (sameTexts.contains(name))
        return sameText(t, args);
    if (texts.contains(name))
        return national(argType(t, args, 0)) ? QStringLiteral("nvarchar") : QStringLiteral("varchar");
    if (nationals.contains(name))
        return QStringLiteral("nvarchar");
    if (ints.contains(name))
        return QStringLiteral("int");
    if (bigints.contains(name))
        return QStringLiteral("bigint");
    if (floats.contains(name))
        return QStringLiteral("float");
    if (passing.contains(name))
        return argType(t, args, 0);
    if (name == QLatin1String("sum") || name == QLatin1String("avg"))
        return aggregateType(name == QLatin1String("sum"), argType(t, args, 0));
    if (name == QLatin1String("getdate") || name == QLatin1String("current_timestamp")
        || name == QLatin1String("getutcdate"))
        return QStringLiteral("datetime");
    if (name == QLatin1String("eomonth") || name == QLatin1String("datefromparts"))
        return QStringLiteral("date");
    if (name == QLatin1String("dateadd"))
        return argType(t, args, 2).isEmpty() ? QStringLiteral("datetime") : argType(t, args, 2);
    return QString();
}

// The type a CAST or CONVERT makes: a text or bytes without a length is 30
// long, as the server's conversions make them (a column declared so is
// another length: one character, or a VARCHAR(MAX)).
QString convertedType(const QString &type)
{
    if (type.contains(u'('))
        return type;
    const sqlitefn::ServerType st = sqlitefn::serverType(type, true);
    const bool bytes = type == QLatin1String("binary") || type == QLatin1String("varbinary");
    return bytes || (st.kind == sqlitefn::ServerType::Text && st.length == 30) ? type + QStringLiteral("(30)") : type;
}

// The type of the call name(args) whose group is [o, c].
QString callType(const QVector<Token> &t, int name, int o, int c)
{
    const QString f = t[name].text.toLower();
    const QVector<Range> args = callArguments(t, o, c);
    if (f == QLatin1String("cast") || f == QLatin1String("try_cast")) {
        const int as = topLevelWord(t, o + 1, c, "AS");
        return as < 0 ? QString() : convertedType(tokensText(t, as + 1, c).toLower().remove(u' '));
    }
    if (args.isEmpty())
        return functionByName(f, t, args);
    if (f == QLatin1String("rp_assign")) // a column's declared type
        return namedType(t, args[0]);
    if (f == QLatin1String("convert") || f == QLatin1String("try_convert") || f == QLatin1String("rp_convert")
        || f == QLatin1String("rp_tryconvert"))
        return convertedType(namedType(t, args[0]));
    if (f == QLatin1String("isnull") || f == QLatin1String("ifnull")) {
        const QString first = argType(t, args, 0);
        return first.isEmpty() ? argType(t, args, 1) : first;
    }
    if (f == QLatin1String("coalesce") || f == QLatin1String("choose") || f == QLatin1String("iif")) {
        QStringList types;
        for (int k = f == QLatin1String("coalesce") ? 0 : 1; k < args.size(); ++k)
            types << argType(t, args, k);
        return precedenceType(types);
    }
    return functionByName(f, t, args);
}

// The branches of the CASE at i ending at e: the types after each THEN and the ELSE.
QString caseType(const QVector<Token> &t, int i, int e)
{
    QStringList types;
    int start = -1;
    for (int k = nextSig(t, i + 1); k >= 0 && k <= e; k = nextSig(t, k + 1)) {
        const bool boundary = t[k].is("WHEN") || t[k].is("ELSE") || k == e;
        if (boundary && start >= 0) {
            const int last = prevSig(t, k - 1);
            if (last >= start)
                types << exprType(t, start, last);
            start = -1;
        }
        if (t[k].is("THEN") || t[k].is("ELSE"))
            start = nextSig(t, k + 1);
        if (t[k].kind == TokKind::Open)
            k = matchClose(t, k);
        else if (t[k].is("CASE") && k != i)
            k = caseEnd(t, k);
    }
    return precedenceType(types);
}

// The type of the k-th column of a select and the branches of its UNION.
QString listsColumnType(const QVector<Token> &t, const QVector<Range> &lists, int k)
{
    QStringList types;
    for (const Range &list : lists) {
        const QVector<Range> items = itemRanges(t, list.first, list.second);
        QString alias;
        if (k < items.size())
            types << exprType(t, items[k].first, itemExpression(t, items[k].first, items[k].second, &alias));
    }
    return precedenceType(types);
}

// The column `column` of the derived table or common table expression
// `qualifier` (any of the statement's when empty) that does not hold the
// token at `at`: the type of its select's item of that name.
QString derivedColumnType(const QVector<Token> &t, int at, const QString &qualifier, const QString &column)
{
    static thread_local int depth = 0; // a derived table's items read others': a bound on the chain
    if (depth > 16)
        return QString();
    ++depth;
    QString out;
    for (int o = 0; o < t.size() && out.isEmpty(); ++o) {
        const int s = t[o].kind == TokKind::Open ? nextSig(t, o + 1) : -1;
        if (s < 0 || !t[s].is("SELECT"))
            continue;
        const int c = matchClose(t, o);
        if (c >= t.size() || (at > o && at < c))
            continue;
        int name = nextSig(t, c + 1); // ( select ) [AS] name, or name [(columns)] AS ( select )
        if (name >= 0 && t[name].is("AS"))
            name = nextSig(t, name + 1);
        const int before = prevSig(t, o - 1);
        if (before >= 0 && t[before].is("AS") && prevSig(t, before - 1) >= 0 && isNameToken(t[prevSig(t, before - 1)]))
            name = prevSig(t, before - 1);
        if (name < 0 || !isNameToken(t[name]) || isClauseWord(t[name])
            || (!qualifier.isEmpty() && nameOf(t[name]).compare(qualifier, Qt::CaseInsensitive) != 0))
            continue;
        const QVector<Range> lists = compoundLists(t, s);
        const QVector<Range> items =
            lists.isEmpty() ? QVector<Range>() : itemRanges(t, lists[0].first, lists[0].second);
        for (int k = 0; k < items.size(); ++k) {
            QString alias;
            const int e = itemExpression(t, items[k].first, items[k].second, &alias);
            const QString named = !alias.isEmpty()  ? alias
                : plainColumn(t, items[k].first, e) ? nameOf(t[e])
                                                    : QString();
            if (named.compare(column, Qt::CaseInsensitive) == 0) {
                out = listsColumnType(t, lists, k);
                break;
            }
        }
    }
    --depth;
    return out;
}

} // namespace

QString declaredType(const QVector<Token> &t, int a, int e)
{
    if (!plainColumn(t, a, e))
        return QString();
    const int d = prevSig(t, e - 1);
    return columnType(d > a && t[d].kind == TokKind::Dot ? nameOf(t[prevSig(t, d - 1)]) : QString(), nameOf(t[e]));
}

namespace {

// A name's type: a column of a table the schema knows, else of a derived table.
QString nameType(const QVector<Token> &t, int at, const QString &qualifier, const QString &column)
{
    const QString type = columnType(qualifier, column);
    return type.isEmpty() ? derivedColumnType(t, at, qualifier, column) : type;
}

// A subquery's type: its first column's.
QString subqueryType(const QVector<Token> &t, int s, int e)
{
    const int first = selectListStart(t, s);
    if (first < 0 || first > e)
        return QString();
    const QVector<Range> items = itemRanges(t, first, selectListEnd(t, first, e + 1));
    if (items.isEmpty())
        return QString();
    QString alias;
    return exprType(t, items[0].first, itemExpression(t, items[0].first, items[0].second, &alias));
}

// The type of the primary [b, e]: a literal, a name, a call, a CASE block, a subquery.
QString primaryType(const QVector<Token> &t, int b, int e)
{
    const Token &k = t[b];
    if (k.kind == TokKind::Open)
        return matchClose(t, b) == e ? exprType(t, b, e) : QString();
    if (b == e) {
        switch (k.kind) {
        case TokKind::String:
            return textType(k.text.startsWith(u'N') || k.text.startsWith(u'n'), qMax<qsizetype>(1, unquoted(k).size()));
        case TokKind::Number: return numberType(k.text);
        case TokKind::Expr: {
            if (k.dateType)
                return k.dateType == 1 ? QStringLiteral("date")
                    : k.dateType == 2  ? QStringLiteral("datetime")
                                       : QStringLiteral("int"); // DATEDIFF and the date parts
            const QVector<Token> piece = tokenize(k.text);     // a conversion already written: rp_convert('money', 10)
            const int first = nextSig(piece, 0), last = prevSig(piece, int(piece.size()) - 1);
            return first >= 0 && last >= first ? exprType(piece, first, last) : QString();
        }
        default: return isNameToken(k) && !k.is("NULL") ? nameType(t, b, QString(), nameOf(k)) : QString();
        }
    }
    if (k.is("SELECT"))
        return subqueryType(t, b, e);
    if (k.is("CASE"))
        return caseEnd(t, b) == e ? caseType(t, b, e) : QString();
    if (isNameToken(k) && dottedNameEnd(t, b) == e) { // alias.column
        const int d = prevSig(t, e - 1);
        const int q = d >= 0 && t[d].kind == TokKind::Dot ? prevSig(t, d - 1) : -1;
        return q >= 0 ? nameType(t, b, nameOf(t[q]), nameOf(t[e])) : QString();
    }
    const int o = nextSig(t, b + 1);
    if (k.kind != TokKind::Word || o < 0 || t[o].kind != TokKind::Open)
        return QString();
    const int c = matchClose(t, o);
    const int over = c < e ? nextSig(t, c + 1) : -1; // a window function: SUM(x) OVER (...)
    int oo = 0, oc = 0;
    if (c != e && !(over >= 0 && t[over].is("OVER") && groupAfter(t, over, &oo, &oc) && oc == e))
        return QString();
    return callType(t, b, o, c);
}

bool isArithmetic(const Token &k)
{
    static const QSet<QString> ops = {"+", "-", "*", "/", "%", "&", "|", "^", "||"};
    return k.kind == TokKind::Op && ops.contains(k.text);
}

bool isCollationWord(const Token &k)
{
    return k.kind == TokKind::Word && k.text.trimmed().startsWith(QLatin1String("COLLATE"), Qt::CaseInsensitive);
}

// The end of the operand (signs, then a primary) that starts at i, within [i, e].
int operandLast(const QVector<Token> &t, int i, int e)
{
    while (i < e && t[i].kind == TokKind::Op
           && (t[i].text == QLatin1String("-") || t[i].text == QLatin1String("+") || t[i].text == QLatin1String("~")))
        i = nextSig(t, i + 1);
    if (i < 0 || i > e)
        return -1;
    int last = i;
    if (t[i].kind == TokKind::Open)
        last = matchClose(t, i);
    else if (t[i].is("CASE"))
        last = caseEnd(t, i);
    else if (isNameToken(t[i])) {
        last = dottedNameEnd(t, i);
        const int o = nextSig(t, last + 1);
        if (o >= 0 && o <= e && t[o].kind == TokKind::Open) {
            last = matchClose(t, o);
            const int over = nextSig(t, last + 1);
            int oo = 0, oc = 0;
            if (over >= 0 && over <= e && t[over].is("OVER") && groupAfter(t, over, &oo, &oc))
                last = oc;
        }
    }
    for (int n = nextSig(t, last + 1); n >= 0 && n <= e; n = nextSig(t, last + 1)) { // its collation
        if (isCollationWord(t[n]) && !t[n].is("COLLATE"))
            last = n;
        else if (t[n].is("COLLATE") && nextSig(t, n + 1) >= 0 && nextSig(t, n + 1) <= e)
            last = nextSig(t, n + 1);
        else
            break;
    }
    return last > e ? -1 : last;
}

// The type of an operand: its signs keep its type; a collation is no part of it.
QString operandType(const QVector<Token> &t, int b, int e)
{
    while (b < e && t[b].kind == TokKind::Op)
        b = nextSig(t, b + 1);
    for (;;) {
        const int p = e > b ? prevSig(t, e - 1) : -1;
        if (e > b && isCollationWord(t[e]) && !t[e].is("COLLATE"))
            e = p; // " COLLATE NOCASE"
        else if (p > b && t[p].is("COLLATE"))
            e = prevSig(t, p - 1); // COLLATE name
        else
            break;
    }
    return primaryType(t, b, e);
}

} // namespace

// Operands joined by the server's operators, folded left to right with its
// precedence (* / % above + - & | ^), without recursion along a long sum.
QString exprType(const QVector<Token> &t, int b, int e)
{
    while (b >= 0 && b < e && t[b].kind == TokKind::Open && matchClose(t, b) == e) {
        b = nextSig(t, b + 1);
        e = prevSig(t, e - 1);
    }
    if (b < 0 || e < b || e >= t.size())
        return QString();
    if (t[b].is("SELECT")) // (SELECT ...): a subquery
        return primaryType(t, b, e);
    int last = operandLast(t, b, e);
    if (last < 0)
        return QString();
    QString sum, term = operandType(t, b, last), sumOp;
    while (last < e) {
        const int op = nextSig(t, last + 1);
        const int r = op >= 0 && op < e ? nextSig(t, op + 1) : -1;
        if (r < 0 || !isArithmetic(t[op]))
            return QString(); // no arithmetic: a comparison, a word
        const int rl = operandLast(t, r, e);
        if (rl < 0)
            return QString();
        const QString right = operandType(t, r, rl);
        const QString o = t[op].text;
        if (o == QLatin1String("*") || o == QLatin1String("/") || o == QLatin1String("%")) {
            term = binaryType(o, term, right);
        } else {
            sum = sumOp.isEmpty() ? term : binaryType(sumOp, sum, term);
            sumOp = o;
            term = right;
        }
        last = rl;
    }
    return sumOp.isEmpty() ? term : binaryType(sumOp, sum, term);
}

} // namespace sqldialect
