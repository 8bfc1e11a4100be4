// The types of values in a statement, as the server gives them. Every write
// path goes through typeAssignments: a value an UPDATE ... SET (also the
// rewritten UPDATE ... FROM), an INSERT ... VALUES or an INSERT ... SELECT
// (its * expanded to the columns first) gives a column, and a column's
// DEFAULT, goes through rp_assign with the column's declared type, which
// converts it as the server converts it or refuses it with the server's error
// (SqliteConversions.cpp); a SELECT ... INTO gives each new column the kind
// of its expression's server type, and the branches of a UNION take the
// union's column type first. The types themselves are exprType's
// (SqlDialectExprTypes.cpp). The expressions that feed the writes take the
// server's type (ISNULL the first argument's, CASE and COALESCE the branch
// type of highest precedence, a number converted to text the text of its
// type, 'True' and 'False' compared with a whole-number column 1 and 0, SUM
// and AVG of a text refused, SUM of an int an int). Also the literal forms
// the server reads that SQLite does not: money ($12.50), binary (0x41) and
// the ODBC escapes ({d '...'}, {ts '...'}, {t '...'}, {fn ...}, {oj ...}).
#include "SqlDialectInternal.h"

#include "SqliteFunctionsInternal.h"

#include <QPair>
#include <QRegularExpression>
#include <QSet>

namespace sqldialect {

namespace {

bool isBinaryLiteral(const Token &k)
{
    return k.kind == TokKind::Number && k.text.size() >= 2 && (k.text[1] == u'x' || k.text[1] == u'X');
}

// A number literal [b, e], its sign included ("-5", "2.5"); false for anything else.
bool numberLiteral(const QVector<Token> &t, int b, int e, QString *text)
{
    QString sign;
    if (b < e && t[b].kind == TokKind::Op && (t[b].text == QLatin1String("-") || t[b].text == QLatin1String("+"))) {
        sign = t[b].text == QLatin1String("-") ? QStringLiteral("-") : QString();
        b = nextSig(t, b + 1);
    }
    if (b != e || t[b].kind != TokKind::Number || isBinaryLiteral(t[b]))
        return false;
    *text = sign + t[b].text;
    return true;
}

// Whether a number literal is already a value of the type as the server
// stores it (a whole number within its range, any number for a float).
bool literalFits(const QString &number, const sqlitefn::ServerType &to)
{
    bool whole = false;
    const qint64 n = number.toLongLong(&whole);
    switch (to.kind) {
    case sqlitefn::ServerType::Whole: return whole && n >= to.low && n <= to.high;
    case sqlitefn::ServerType::Bit: return whole && (n == 0 || n == 1);
    case sqlitefn::ServerType::Approximate: return true;
    case sqlitefn::ServerType::Exact: return whole && QString::number(n).remove(u'-').size() <= to.precision - to.scale;
    default: return false;
    }
}

// Whether every value of type `from` is stored unchanged in a column of type `to`.
bool storedAsItIs(const sqlitefn::ServerType &from, const sqlitefn::ServerType &to)
{
    using T = sqlitefn::ServerType;
    switch (to.kind) {
    case T::Text:
        return from.kind == T::Text
            && (to.length < 0
                || (from.length >= 0 && from.length <= to.length && (!to.fixed || from.length == to.length)));
    case T::Whole:
        return (from.kind == T::Whole && (to.lenient || (from.low >= to.low && from.high <= to.high)))
            || from.kind == T::Bit;
    case T::Bit: return from.kind == T::Bit;
    case T::Approximate: return from.kind == T::Approximate || from.kind == T::Whole || from.kind == T::Bit;
    case T::Exact:
        if (to.scale < 0) // a SELECT ... INTO column of numbers
            return from.kind == T::Exact || from.kind == T::Whole || from.kind == T::Bit;
        return from.kind == T::Exact && from.scale >= 0 && from.scale <= to.scale
            && from.precision - from.scale <= to.precision - to.scale;
    case T::Date: return from.kind == T::Date && from.name == to.name;
    default: return true;
    }
}

struct Wrap {
    Wrap(int f = 0, int l = 0, QString ty = {}, QString src = {}) : first(f), last(l), type(ty), source(src) {}
    int first, last;
    QString type, source; // the column's type; the value's when the statement tells it
    bool bytes = false;   // a binary literal, written as SQLite's blob
};

// Whether [b, e] is one operand (its sign and parentheses aside): no arithmetic joins it to another.
bool plainOperand(const QVector<Token> &t, int b, int e)
{
    while (b >= 0 && b < e && t[b].kind == TokKind::Open && matchClose(t, b) == e) {
        b = nextSig(t, b + 1);
        e = prevSig(t, e - 1);
    }
    for (int k = b >= 0 ? nextSig(t, b + 1) : -1; k >= 0 && k <= e; k = nextSig(t, k + 1)) {
        if (t[k].kind == TokKind::Open)
            k = matchClose(t, k);
        else if (t[k].is("CASE"))
            k = caseEnd(t, k);
        else if (t[k].kind == TokKind::Op)
            return false;
    }
    return true;
}

// Whether the value [b, e] given to a column of `type` goes through
// rp_assign (*w: the call to write): every value but NULL, DEFAULT, a literal
// of the type's own form and a value of a type stored as it is; a value
// whose type the statement does not tell goes too, except into a text
// column without a length (which takes it as SQLite does).
bool needsAssign(const QVector<Token> &t, int b, int e, const QString &type, Wrap *w)
{
    using T = sqlitefn::ServerType;
    const T to = sqlitefn::serverType(type, false);
    *w = Wrap(b, e, type);
    while (b < e && t[b].kind == TokKind::Open && matchClose(t, b) == e) { // (0): the literal's own form
        b = nextSig(t, b + 1);
        e = prevSig(t, e - 1);
    }
    if (b == e && isBinaryLiteral(t[b])) {
        w->bytes = true;
        return true;
    }
    if (to.kind == T::Other || to.kind == T::Binary || (b == e && (t[b].is("NULL") || t[b].is("DEFAULT")))
        || t[b].is("rp_assign"))
        return false;
    QString number;
    if (numberLiteral(t, b, e, &number)) {
        w->source = exprType(t, b, e); // 2.50 is a numeric(3,2): '2.50' as text
        return !literalFits(number, to);
    }
    if (b == e && t[b].kind == TokKind::String) {
        const qsizetype n = unquoted(t[b]).size();
        return to.kind != T::Text || (to.length >= 0 && (n > to.length || (to.fixed && n != to.length)));
    }
    w->source = exprType(t, b, e);
    const T from = sqlitefn::serverType(w->source, false);
    // whole numbers computed may fall outside the type's range: the server's int arithmetic fails there
    if (!w->source.isEmpty() && storedAsItIs(from, to) && !(from.kind == T::Whole && !plainOperand(t, b, e)))
        return false;
    if (to.kind == T::Text && to.length < 0) // numbers in the text of their type
        return from.kind != T::Other && from.kind != T::Text && from.kind != T::Date;
    return true;
}

// The wraps applied from the last to the first, so earlier indexes hold.
void applyWraps(QVector<Token> &t, QVector<Wrap> wraps, const char *function)
{
    std::sort(wraps.begin(), wraps.end(), [](const Wrap &a, const Wrap &b) { return a.first > b.first; });
    for (const Wrap &w : std::as_const(wraps)) {
        if (w.bytes) // 0x41 -> X'41'
            t[w.first] = exprToken(QStringLiteral("X'") + t[w.first].text.mid(2) + QLatin1Char('\''));
        if (sqlitefn::serverType(w.type, false).kind == sqlitefn::ServerType::Binary)
            continue; // bytes stored as they are
        t.insert(w.last + 1, Token(TokKind::Close, QStringLiteral(")")));
        if (!w.source.isEmpty()) {
            t.insert(w.last + 1, Token(TokKind::String, quoted(w.source)));
            t.insert(w.last + 1, Token(TokKind::Comma, QStringLiteral(", ")));
        }
        t.insert(w.first, Token(TokKind::Comma, QStringLiteral(", ")));
        t.insert(w.first, Token(TokKind::String, quoted(w.type)));
        t.insert(w.first, Token(TokKind::Open, QStringLiteral("(")));
        t.insert(w.first, Token(TokKind::Word, QString::fromLatin1(function)));
    }
}

} // namespace

int selectListStart(const QVector<Token> &t, int s)
{
    int first = nextSig(t, s + 1);
    if (first >= 0 && (t[first].is("DISTINCT") || t[first].is("ALL")))
        first = nextSig(t, first + 1);
    if (first >= 0 && t[first].is("TOP")) {
        const int n = nextSig(t, first + 1);
        first = n >= 0 && t[n].kind == TokKind::Open ? nextSig(t, matchClose(t, n) + 1) : nextSig(t, n + 1);
        if (first >= 0 && t[first].is("PERCENT"))
            first = nextSig(t, first + 1);
        if (first >= 0 && t[first].is("WITH") && nextSig(t, first + 1) >= 0 && t[nextSig(t, first + 1)].is("TIES"))
            first = nextSig(t, nextSig(t, first + 1) + 1);
    }
    return first;
}

int selectListEnd(const QVector<Token> &t, int first, int end)
{
    static const QSet<QString> stops = {"FROM",   "WHERE",     "GROUP", "HAVING", "ORDER",  "UNION",
                                        "EXCEPT", "INTERSECT", "INTO",  "LIMIT",  "WINDOW", "OPTION"};
    end = qMin(end, int(t.size()));
    int depth = 0;
    for (int k = first; k >= 0 && k < end; ++k) {
        if (t[k].kind == TokKind::Open) {
            ++depth;
        } else if (t[k].kind == TokKind::Close) {
            if (--depth < 0)
                return k;
        } else if (depth == 0 && t[k].is("CASE")) {
            k = caseEnd(t, k);
        } else if (depth == 0
                   && (t[k].kind == TokKind::Semicolon
                       || (t[k].kind == TokKind::Word && stops.contains(t[k].text.toUpper())))) {
            return k;
        }
    }
    return end;
}

QVector<Range> compoundLists(const QVector<Token> &t, int s)
{
    QVector<Range> out;
    const int end = int(t.size());
    while (s >= 0 && s < end && t[s].is("SELECT")) {
        const int first = selectListStart(t, s);
        if (first < 0)
            break;
        const int stop = selectListEnd(t, first, end);
        out.append({first, stop});
        int depth = 0, next = -1;
        for (int k = stop; k < end && next < 0 && depth >= 0; ++k) { // the next branch at this level
            if (t[k].kind == TokKind::Open)
                ++depth;
            else if (t[k].kind == TokKind::Close)
                --depth;
            else if (depth == 0 && t[k].kind == TokKind::Semicolon)
                depth = -1;
            else if (depth == 0 && (t[k].is("UNION") || t[k].is("EXCEPT") || t[k].is("INTERSECT")))
                next = k;
        }
        if (next < 0)
            break;
        s = nextSig(t, next + 1);
        if (s >= 0 && (t[s].is("ALL") || t[s].is("DISTINCT")))
            s = nextSig(t, s + 1);
    }
    return out;
}

namespace {

// The first index at or after `from` of one of the words at depth 0 (`end` when none).
int firstTopLevel(const QVector<Token> &t, int from, int end, std::initializer_list<const char *> words)
{
    int stop = end;
    for (const char *w : words) {
        const int at = topLevelWord(t, from, end, w);
        if (at >= 0)
            stop = qMin(stop, at);
    }
    return stop;
}

// The tables of the FROM clause that follows the select list ending at
// `stop`, each with the name its columns are qualified by; false when one is
// no table the schema knows (a derived table, a function).
bool fromTables(const QVector<Token> &t, int stop, QVector<QPair<TableRef, QString>> *out)
{
    const int end = int(t.size());
    if (stop >= end || !t[stop].is("FROM"))
        return false;
    const int clauseEnd = firstTopLevel(
        t, stop + 1, end, {"WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT", "OPTION"});
    bool allTables = true;
    for (const auto &[ref, n] : fromClauseTables(t, stop, clauseEnd, &allTables)) {
        if (g_ctx->schema->columns(ref.name).isEmpty())
            return false;
        out->append({ref, ref.alias.isEmpty() ? t[dottedNameEnd(t, n)].text : ref.alias});
    }
    return allTables && !out->isEmpty();
}

// The columns `*` (qualifier empty) or `q.*` stands for, written qualified.
bool starColumns(const QVector<QPair<TableRef, QString>> &tables, const QString &qualifier, QString *text)
{
    QStringList items;
    for (const auto &ref : tables) {
        if (!qualifier.isEmpty() && ref.first.alias.compare(qualifier, Qt::CaseInsensitive) != 0
            && !(ref.first.alias.isEmpty() && ref.first.name.compare(qualifier, Qt::CaseInsensitive) == 0))
            continue;
        for (const QString &c : g_ctx->schema->columns(ref.first.name))
            items << ref.second + QStringLiteral(".[") + QString(c).replace(u']', QStringLiteral("]]")) + u']';
    }
    *text = items.join(QStringLiteral(", "));
    return !items.isEmpty();
}

} // namespace

bool expandStars(QVector<Token> &t, int v)
{
    QVector<QPair<Range, QString>> stars;
    for (const Range &list : compoundLists(t, v)) {
        QVector<QPair<TableRef, QString>> tables;
        bool known = false, read = false;
        for (const Range &item : itemRanges(t, list.first, list.second)) {
            const bool star = t[item.second].kind == TokKind::Op && t[item.second].text == QLatin1String("*");
            if (!star)
                continue;
            if (!read) {
                known = fromTables(t, list.second, &tables);
                read = true;
            }
            const int dot = prevSig(t, item.second - 1);
            const QString qualifier =
                item.first < item.second && dot >= 0 && t[dot].kind == TokKind::Dot ? nameOf(t[item.first]) : QString();
            QString text;
            if (!known || !starColumns(tables, qualifier, &text))
                return false;
            stars.append({item, text});
        }
    }
    for (int k = int(stars.size()) - 1; k >= 0; --k) {
        eraseRange(t, stars[k].first.first, stars[k].first.second);
        const QVector<Token> columns = tokenize(stars[k].second);
        for (int j = int(columns.size()) - 1; j >= 0; --j)
            t.insert(stars[k].first.first, columns[j]);
    }
    return true;
}

namespace {

// INSERT INTO t [(columns)] select whose * stands for columns the schema
// does not know (a derived table): the select's rows named by their places,
// each value given its column's type.
void typeByPlace(QVector<Token> &t, int v, const QStringList &types)
{
    QStringList names, values;
    for (int k = 0; k < types.size(); ++k) {
        names << QStringLiteral("rp_%1").arg(k + 1);
        const sqlitefn::ServerType to = sqlitefn::serverType(types[k], false);
        values << (to.kind == sqlitefn::ServerType::Other || to.kind == sqlitefn::ServerType::Binary
                       ? names.last()
                       : QStringLiteral("rp_assign(") + quoted(types[k]) + QStringLiteral(", ") + names.last()
                           + QLatin1Char(')'));
    }
    QVector<Token> r =
        tokenize(QStringLiteral("WITH rp_filas(") + names.join(QStringLiteral(", ")) + QStringLiteral(") AS ("));
    r += trimmed(t.mid(v));
    r += tokenize(QStringLiteral(") SELECT ") + values.join(QStringLiteral(", ")) + QStringLiteral(" FROM rp_filas"));
    t = t.mid(0, v) + r;
}

// The values of INSERT ... VALUES (...) and of the select lists of INSERT ...
// SELECT for the columns `types` (in order).
void insertWraps(const QVector<Token> &t, int v, const QStringList &types, QVector<Wrap> *wraps)
{
    const int end = int(t.size());
    QVector<Range> rows;
    if (t[v].is("VALUES")) {
        for (int o = nextSig(t, v + 1); o >= 0 && t[o].kind == TokKind::Open;) {
            const int c = matchClose(t, o);
            if (c >= end)
                return;
            rows.append({o + 1, c});
            const int comma = nextSig(t, c + 1);
            o = comma >= 0 && t[comma].kind == TokKind::Comma ? nextSig(t, comma + 1) : -1;
        }
    } else {
        rows = compoundLists(t, v);
    }
    for (const Range &row : std::as_const(rows)) {
        const QVector<Range> items = itemRanges(t, row.first, row.second);
        for (int k = 0; k < items.size() && k < types.size(); ++k) {
            Wrap w;
            if (needsAssign(t, items[k].first, items[k].second, types[k], &w))
                wraps->append(w);
        }
    }
}

// The assignments of UPDATE ... SET col = value, ... to the table `table`.
void updateWraps(const QVector<Token> &t, int last, const QString &table, QVector<Wrap> *wraps)
{
    const int end = int(t.size());
    const int set = topLevelWord(t, last + 1, end, "SET");
    if (set < 0)
        return;
    for (const Range &item : itemRanges(t, set + 1, firstTopLevel(t, set + 1, end, {"FROM", "WHERE"}))) {
        int eq = -1;
        for (int k = item.first; k <= item.second && eq < 0; ++k)
            if (t[k].kind == TokKind::Op && t[k].text == QLatin1String("="))
                eq = k;
        const int col = eq > 0 ? prevSig(t, eq - 1) : -1;
        const int v = eq > 0 ? nextSig(t, eq + 1) : -1;
        if (col < 0 || v < 0 || v > item.second || !isNameToken(t[col]))
            continue;
        Wrap w;
        if (needsAssign(t, v, item.second, g_ctx->schema->columnType(table, nameOf(t[col])), &w))
            wraps->append(w);
    }
}

} // namespace

int itemExpression(const QVector<Token> &t, int a, int e, QString *alias)
{
    const int as = topLevelWord(t, a, e + 1, "AS");
    if (as > a) {
        *alias = nameOf(t[prevSig(t, e)]);
        return prevSig(t, as - 1);
    }
    const int p = e > a ? prevSig(t, e - 1) : -1;
    const bool operandEnds = p >= a
        && (isNameToken(t[p]) || t[p].kind == TokKind::Close || t[p].kind == TokKind::String
            || t[p].kind == TokKind::Number || t[p].kind == TokKind::Param || t[p].kind == TokKind::Expr);
    const bool clause = p >= a && t[p].kind == TokKind::Word && isClauseWord(t[p]) && !t[p].is("END"); // CASE ... END x
    if (operandEnds && !clause && isNameToken(t[e]) && !isClauseWord(t[e])) {
        *alias = nameOf(t[e]);
        return p;
    }
    alias->clear();
    return e;
}

bool plainColumn(const QVector<Token> &t, int a, int e)
{
    return isNameToken(t[a]) && dottedNameEnd(t, a) == e && !t[a].is("NULL");
}

namespace {

// The type SQLite's CREATE TABLE ... AS SELECT gives a column of the declared
// type `declared` (its affinity's name).
QString affinityName(const QString &declared)
{
    const QString d = declared.toUpper();
    if (d.contains(QLatin1String("INT")))
        return QStringLiteral("int");
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB")) || d.contains(QLatin1String("TEXT")))
        return QStringLiteral("text");
    if (d.isEmpty() || d.contains(QLatin1String("BLOB")))
        return QString();
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB")))
        return QStringLiteral("real");
    return QStringLiteral("num");
}

// The server's exact number type `type` as the embedded database declares
// a column of it ("numeric(13,1)", "money"), read from its parts: empty for
// any other type, and for one whose scale the statement does not tell.
QString exactType(const QString &type)
{
    const sqlitefn::ServerType st = sqlitefn::serverType(type, false);
    if (st.kind != sqlitefn::ServerType::Exact || st.scale < 0 || st.precision < 1)
        return QString();
    if (st.name == QLatin1String("money") || st.name == QLatin1String("smallmoney"))
        return st.name;
    return QStringLiteral("numeric(%1,%2)").arg(st.precision).arg(st.scale);
}

// The kind SQLite gives a column of the server's type `type` (its affinity's name).
QString kindOf(const QString &type)
{
    switch (sqlitefn::serverType(type, false).kind) {
    case sqlitefn::ServerType::Text: return QStringLiteral("text");
    case sqlitefn::ServerType::Whole:
    case sqlitefn::ServerType::Bit: return QStringLiteral("int");
    case sqlitefn::ServerType::Approximate: return QStringLiteral("real");
    case sqlitefn::ServerType::Exact: return QStringLiteral("num");
    default: return QString();
    }
}

// The k-th item of a select list [first, stop): its expression [*a, *e]; false when there is none.
bool listItem(const QVector<Token> &t, const Range &list, int k, int *a, int *e, QString *alias)
{
    const QVector<Range> items = itemRanges(t, list.first, list.second);
    if (k >= items.size())
        return false;
    *a = items[k].first;
    *e = itemExpression(t, *a, items[k].second, alias);
    return true;
}

// Whether a list of a compound holds a * (t.*): its columns are not the
// items as written, so no column of the compound is typed by its place.
bool listsHoldStar(const QVector<Token> &t, const QVector<Range> &lists)
{
    for (const Range &list : lists) {
        for (const Range &item : itemRanges(t, list.first, list.second)) {
            QString alias;
            const int e = itemExpression(t, item.first, item.second, &alias);
            if (t[e].kind == TokKind::Op && t[e].text == QLatin1String("*"))
                return true;
        }
    }
    return false;
}

// The server's type of the k-th column of a select and the branches of its
// UNION: the type of highest precedence among theirs.
QString columnOfLists(const QVector<Token> &t, const QVector<Range> &lists, int k)
{
    QStringList types;
    for (const Range &list : lists) {
        int a = 0, e = 0;
        QString alias;
        if (listItem(t, list, k, &a, &e, &alias))
            types << exprType(t, a, e);
    }
    return precedenceType(types);
}

// The server's type a column keeps where the embedded database's kind of it
// would lose something: an exact number of a known scale (numeric(13,1),
// money) and a text or bytes of a known length (varchar(3), char(4),
// nvarchar(30), varbinary(8)), in lower case; empty for any other.
QString keptType(const QString &type)
{
    const QString exact = exactType(type);
    if (!exact.isEmpty())
        return exact;
    static const QRegularExpression sized(QStringLiteral("^(n?char|n?varchar|binary|varbinary)\\((\\d{1,4})\\)$"));
    const QRegularExpressionMatch m = sized.match(type.toLower().remove(u' '));
    return m.hasMatch() && m.captured(2).toInt() > 0 ? m.captured(1) + u'(' + m.captured(2) + u')' : QString();
}

// The type the k-th column a SELECT ... INTO makes has on the embedded
// database: the server's type where it keeps more than its kind (keptType:
// a plain column's declared type when it is a column of a select alone,
// otherwise the server's type of the column, the branches of a UNION by
// precedence), else its kind: a table's column's own (by its affinity), or
// the kind of the server's type of the column, its values written CAST(...
// AS <it>), which keeps them as they are and gives the column its kind: a
// column made of '5,5' is a text column, one of Stock * 2 (a float) a REAL
// one, as on the server; none for a column whose type the statement does not
// tell.
QString createdType(const QVector<Token> &t, const QVector<Range> &lists, int k)
{
    int a = 0, e = 0;
    QString alias;
    if (!listItem(t, lists[0], k, &a, &e, &alias))
        return QString();
    const QString declared = lists.size() == 1 ? declaredType(t, a, e) : QString();
    const QString server = declared.isEmpty() ? columnOfLists(t, lists, k) : declared;
    if (!keptType(server).isEmpty())
        return keptType(server);
    return declared.isEmpty() ? kindOf(server) : affinityName(declared);
}

// CREATE TABLE t AS SELECT ... (a SELECT ... INTO): each expression of the
// select list whose kind the statement tells written CAST(... AS kind),
// SQLite's cast to the kind's affinity (TEXT, INT, REAL, NUM), which keeps
// the values as they are and gives the new column that kind. A column of an
// exact number of the server's (numeric(13,1), money) takes its values
// converted to it (rp_convert: rounded to its scale, as the server stores
// them). The type of a column that keeps more than its kind (keptType: that
// exact number, a text or bytes of a length) is noted for the provider,
// which declares the new column so (the note /*rp_tipos t1|t2|...*/ after
// AS, one type a column, empty for the others), as a CREATE TABLE declares
// it: a value later written to it is rounded so, or refused when too long
// (8152). A table's column keeps its values as they are (they are of its
// type already).
void typeCreatedColumns(QVector<Token> &t, int f)
{
    const int as = topLevelWord(t, f + 1, int(t.size()), "AS");
    const int v = as >= 0 ? nextSig(t, as + 1) : -1;
    if (v < 0 || !t[v].is("SELECT"))
        return;
    const QVector<Range> lists = compoundLists(t, v);
    if (lists.isEmpty() || listsHoldStar(t, lists))
        return;
    const int columns = int(itemRanges(t, lists[0].first, lists[0].second).size());
    QStringList kept(columns);
    for (int k = columns - 1; k >= 0; --k) {
        int a = 0, e = 0;
        QString alias;
        listItem(t, lists[0], k, &a, &e, &alias);
        const QString type = createdType(t, lists, k);
        kept[k] = keptType(type);
        const bool converted = !type.isEmpty() && type == exactType(type);
        const QString kind = converted ? type : kindOf(type); // bytes: none, SQLite's CAST would read them as a number
        if (kind.isEmpty() || !(lists.size() == 1 ? declaredType(t, a, e) : QString()).isEmpty())
            continue; // a table's column: SQLite makes the new one of its kind
        // SQLite's own CAST, kept whole: no later pass reads it as the server's; a column keeps its name
        const QString named = alias.isEmpty() && plainColumn(t, a, e)
            ? QStringLiteral(" AS \"") + nameOf(t[e]).replace(u'"', QStringLiteral("\"\"")) + u'"'
            : QString();
        t.insert(e + 1, exprToken(QStringLiteral(" AS ") + kind.toUpper() + QLatin1Char(')') + named));
        if (converted) {
            t.insert(e + 1, Token(TokKind::Close, QStringLiteral(")")));
            t.insert(a, Token(TokKind::Comma, QStringLiteral(", ")));
            t.insert(a, Token(TokKind::String, quoted(type)));
            t.insert(a, Token(TokKind::Open, QStringLiteral("(")));
            t.insert(a, Token(TokKind::Word, QStringLiteral("rp_convert")));
        }
        t.insert(a, Token(TokKind::Open, QStringLiteral("(")));
        t.insert(a, Token(TokKind::Word, QStringLiteral("CAST")));
    }
    if (!kept.join(QString()).isEmpty())
        t.insert(as + 1,
                 Token(TokKind::Comment,
                       QStringLiteral(" /*rp_tipos ") + kept.join(QLatin1Char('|')) + QStringLiteral("*/")));
}

// The branches of every UNION (EXCEPT, INTERSECT) take the union's column
// types: where a column holds numbers, each text becomes the union's number
// (the type of highest precedence, a decimal widened to hold them all), as
// the server converts it (SELECT '1e2' UNION SELECT 5 fails with 245). A
// number of another type is left as it is: its value is the same, and the
// branches of the statistics' unions (whole units beside reals) call nothing
// per row. Compounds are read from the last SELECT
// back, so an inner one is typed before the one that holds it.
void typeUnions(QVector<Token> &t)
{
    for (int s = int(t.size()) - 1; s >= 0; --s) {
        if (!t[s].is("SELECT"))
            continue;
        const int p = prevSig(t, s - 1);
        const int q = p >= 0 && (t[p].is("ALL") || t[p].is("DISTINCT")) ? prevSig(t, p - 1) : p;
        if (q >= 0 && (t[q].is("UNION") || t[q].is("EXCEPT") || t[q].is("INTERSECT")))
            continue; // a later branch: typed with the first
        const QVector<Range> lists = compoundLists(t, s);
        if (lists.size() < 2 || listsHoldStar(t, lists))
            continue;
        QVector<Wrap> wraps;
        const int columns = int(itemRanges(t, lists[0].first, lists[0].second).size());
        for (int k = 0; k < columns; ++k) {
            const QString type = columnOfLists(t, lists, k);
            if (!numberRank(type))
                continue;
            for (const Range &list : lists) {
                int a = 0, e = 0;
                QString alias;
                if (listItem(t, list, k, &a, &e, &alias) && isTextType(exprType(t, a, e)))
                    wraps.append(Wrap(a, e, type));
            }
        }
        applyWraps(t, wraps, "rp_convert");
    }
}

// Whether a definition of a CREATE TABLE's list starts with a table constraint.
bool tableConstraint(const Token &k)
{
    return k.is("CONSTRAINT") || k.is("PRIMARY") || k.is("UNIQUE") || k.is("FOREIGN") || k.is("CHECK") || k.is("INDEX");
}

// The column definitions [from, to) of a CREATE TABLE or of an ALTER TABLE
// ... ADD: a type written in brackets ([varchar](10)) is written bare, and
// each DEFAULT value goes through rp_assign with its column's type, as the
// server stores a default (the provider computes a constant one once,
// sqliterules::foldDefaults).
void defaultWraps(QVector<Token> &t, int from, int to, QVector<Wrap> *wraps)
{
    for (const Range &item : itemRanges(t, from, to)) {
        const int type = nextSig(t, item.first + 1);
        if (type >= 0 && type <= item.second && t[type].kind == TokKind::Bracketed && !tableConstraint(t[item.first]))
            t[type] = Token(TokKind::Word, nameOf(t[type])); // [varchar](10): SQLite reads varchar(10) only bare
        const int d = topLevelWord(t, item.first, item.second + 1, "DEFAULT");
        int v = d >= 0 ? nextSig(t, d + 1) : -1;
        if (type < 0 || type > item.second || v < 0 || v > item.second || t[type].kind != TokKind::Word)
            continue;
        int typeEnd = type, o = 0, c = 0;
        if (groupAfter(t, type, &o, &c) && c <= item.second)
            typeEnd = c;
        int e = v;
        if (t[v].kind == TokKind::Op && nextSig(t, v + 1) >= 0) // a signed number
            e = nextSig(t, v + 1);
        else if (t[v].kind == TokKind::Open)
            e = matchClose(t, v);
        else if (t[v].kind == TokKind::Word && groupAfter(t, v, &o, &c)) // GETDATE()
            e = c;
        Wrap w;
        if (e <= item.second && needsAssign(t, v, e, tokensText(t, type, typeEnd + 1).toLower().remove(u' '), &w))
            wraps->append(w);
    }
}

// A column declared varchar or nvarchar without a length is one character
// long, as the server reads it (a length the provider reads from the declared
// type; a bare VARCHAR in a file is the VARCHAR(MAX) it was written for).
void sizeBareTexts(QVector<Token> &t, int from, int to)
{
    const QVector<Range> items = itemRanges(t, from, to);
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        const int type = nextSig(t, item->first + 1);
        if (type < 0 || type > item->second || tableConstraint(t[item->first])
            || !(t[type].is("varchar") || t[type].is("nvarchar")))
            continue;
        const int after = nextSig(t, type + 1);
        if (after >= 0 && t[after].kind == TokKind::Open)
            continue;
        t.insert(type + 1, Token(TokKind::Close, QStringLiteral(")")));
        t.insert(type + 1, Token(TokKind::Number, QStringLiteral("1")));
        t.insert(type + 1, Token(TokKind::Open, QStringLiteral("(")));
    }
}

// The column definitions [*from, *to) of the CREATE TABLE or ALTER TABLE ...
// ADD at f; false when it has none (a CREATE TABLE ... AS).
bool columnDefinitions(const QVector<Token> &t, int f, int *from, int *to)
{
    if (t[f].is("CREATE")) {
        int open = -1;
        for (int k = f; k >= 0 && k < t.size() && open < 0; k = nextSig(t, k + 1))
            if (t[k].kind == TokKind::Open)
                open = k;
        const int close = open >= 0 ? matchClose(t, open) : -1;
        if (close < 0 || close >= t.size() || topLevelWord(t, f, open, "AS") >= 0)
            return false;
        *from = open + 1;
        *to = close;
        return true;
    }
    int add = topLevelWord(t, f, int(t.size()), "ADD");
    if (add < 0)
        return false;
    if (nextSig(t, add + 1) >= 0 && t[nextSig(t, add + 1)].is("COLUMN"))
        add = nextSig(t, add + 1);
    *from = add + 1;
    *to = int(t.size());
    return true;
}

void typeDefaults(QVector<Token> &t, int f)
{
    int from = 0, to = 0;
    if (!columnDefinitions(t, f, &from, &to))
        return;
    sizeBareTexts(t, from, to); // first: a default is stored as its column's type, one character long
    QVector<Wrap> wraps;
    if (columnDefinitions(t, f, &from, &to)) // the definitions as the sizes left them
        defaultWraps(t, from, to, &wraps);
    applyWraps(t, wraps, "rp_assign");
}

} // namespace

void selectIntoColumns(const QVector<Token> &statement, int select, QStringList *names, QStringList *types)
{
    QVector<Token> t = statement;
    if (!g_ctx || !g_ctx->schema || !expandStars(t, select))
        return;
    const QVector<TableRef> saved = g_ctx->tables;
    g_ctx->tables = collectTables(t);
    const QVector<Range> lists = compoundLists(t, select);
    const int columns = lists.isEmpty() ? 0 : int(itemRanges(t, lists[0].first, lists[0].second).size());
    for (int k = 0; k < columns; ++k) {
        int a = 0, e = 0;
        QString alias;
        listItem(t, lists[0], k, &a, &e, &alias);
        *names << (alias.isEmpty() && plainColumn(t, a, e) ? nameOf(t[e]) : alias);
        *types << createdType(t, lists, k);
    }
    g_ctx->tables = saved;
}

// UPDATE t SET col = value, ... and INSERT INTO t [(cols)] VALUES / SELECT:
// each value goes through rp_assign('type', value[, 'its type']) with its
// column's declared type (a * of the select expanded to its columns first);
// CREATE TABLE t AS SELECT (a SELECT ... INTO): each column takes its
// value's kind.
void typeAssignments(QVector<Token> &t)
{
    SchemaInfo *schema = g_ctx ? g_ctx->schema : nullptr;
    typeUnions(t);
    int f = nextSig(t, 0);
    if (f >= 0 && t[f].is("WITH")) { // WITH c AS (...) INSERT / UPDATE: the write after the expressions
        const int write =
            qMax(topLevelWord(t, f, int(t.size()), "INSERT"), topLevelWord(t, f, int(t.size()), "UPDATE"));
        f = write >= 0 ? write : f;
    }
    const int made = f >= 0 && (t[f].is("CREATE") || t[f].is("ALTER")) ? nextSig(t, f + 1) : -1;
    const bool makesTable = made >= 0
        && (t[made].is("TABLE")
            || (t[made].is("TEMP") && nextSig(t, made + 1) >= 0 && t[nextSig(t, made + 1)].is("TABLE")));
    if (makesTable)
        typeDefaults(t, f);
    if (schema && makesTable && t[f].is("CREATE"))
        typeCreatedColumns(t, f);
    if (!schema || f < 0 || !(t[f].is("UPDATE") || t[f].is("INSERT")))
        return;
    int n = nextSig(t, f + 1);
    if (n >= 0 && t[n].is("INTO"))
        n = nextSig(t, n + 1);
    if (n < 0 || !isNameToken(t[n]))
        return;
    const int last = dottedNameEnd(t, n);
    const QString table = nameOf(t[last]);
    QVector<Wrap> wraps;
    if (t[f].is("UPDATE")) {
        updateWraps(t, last, table, &wraps);
    } else {
        QStringList types;
        int v = nextSig(t, last + 1);
        if (v >= 0 && t[v].kind == TokKind::Open) {
            const int c = matchClose(t, v);
            if (c >= t.size())
                return;
            for (const Range &item : itemRanges(t, v + 1, c))
                types.append(schema->columnType(table, nameOf(t[item.second])));
            v = nextSig(t, c + 1);
        } else {
            types = schema->columnTypes(table);
        }
        if (v < 0 || !(t[v].is("VALUES") || t[v].is("SELECT")))
            return;
        if (t[v].is("SELECT") && !expandStars(t, v)) {
            typeByPlace(t, v, types);
            return;
        }
        insertWraps(t, v, types, &wraps);
    }
    applyWraps(t, wraps, "rp_assign");
}

namespace {

// The result branches of the CASE at i (after each THEN and the ELSE).
QVector<Range> caseBranches(const QVector<Token> &t, int i, int end)
{
    QVector<Range> out;
    int depth = 0, start = -1;
    for (int k = nextSig(t, i + 1); k >= 0 && k <= end; k = nextSig(t, k + 1)) {
        if (t[k].kind == TokKind::Open) {
            k = matchClose(t, k);
            continue;
        }
        if (t[k].is("CASE")) {
            k = caseEnd(t, k);
            continue;
        }
        const bool boundary = t[k].is("WHEN") || t[k].is("ELSE") || k == end;
        if (depth == 0 && boundary && start >= 0) {
            const int last = prevSig(t, k - 1);
            if (last >= start)
                out.append({start, last});
            start = -1;
        }
        if (t[k].is("THEN") || t[k].is("ELSE"))
            start = nextSig(t, k + 1);
    }
    return out;
}

// The number type of highest precedence among branches that mix numbers
// with texts (where the server converts the texts); empty otherwise.
QString mixedBranchesType(const QVector<Token> &t, const QVector<Range> &branches)
{
    QString best;
    bool text = false;
    for (const Range &r : branches) {
        const QString type = exprType(t, r.first, r.second);
        if (isTextType(type))
            text = true;
        else if (numberRank(type) > numberRank(best))
            best = type;
    }
    return text ? best : QString();
}

bool isTruthText(const Token &k)
{
    if (k.kind != TokKind::String)
        return false;
    const QString v = unquoted(k).trimmed();
    return v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

// The whole-number column the comparison operator at `op` compares with a
// 'True'/'False' literal: the literal's index, or -1.
int truthLiteral(const QVector<Token> &t, int op)
{
    const QString o = t[op].text;
    if (t[op].kind != TokKind::Op || !(o == QLatin1String("=") || o == QLatin1String("<>") || o == QLatin1String("!=")))
        return -1;
    const int l = prevSig(t, op - 1), r = nextSig(t, op + 1);
    if (l < 0 || r < 0)
        return -1;
    int lit = -1, colEnd = -1;
    if (isTruthText(t[r]))
        lit = r, colEnd = l;
    else if (isTruthText(t[l]))
        lit = l, colEnd = dottedNameEnd(t, r);
    if (lit < 0 || colEnd < 0)
        return -1;
    int colStart = colEnd; // the start of a dotted name ending at colEnd
    while (colStart >= 2 && t[colStart - 1].kind == TokKind::Dot && isNameToken(t[colStart - 2]))
        colStart -= 2;
    if (!isNameToken(t[colStart]))
        return -1;
    const QString type = exprType(t, colStart, colEnd);
    const int rank = numberRank(type);
    return rank >= 1 && rank <= 5 ? lit : -1;
}

// SUM(x) and AVG(x) of a text or a bit: the server refuses the statement
// (8117), whatever rows it reads. The type of x in *type.
void operandOfSum(const QVector<Token> &t, int call, Range arg, QString *type)
{
    if (t[arg.first].is("DISTINCT") || t[arg.first].is("ALL"))
        arg.first = nextSig(t, arg.first + 1);
    *type = arg.first >= 0 ? exprType(t, arg.first, arg.second).section(u'(', 0, 0).trimmed() : QString();
    if (!(isTextType(*type) || *type == QLatin1String("bit")) || g_ctx->failure)
        return;
    g_ctx->failure = 8117;
    g_ctx->failureText = QStringLiteral("El tipo de datos del operando ")
        + (*type == QLatin1String("text") ? QStringLiteral("varchar") : *type)
        + QStringLiteral(" no es válido para el operador ") + t[call].text.toLower() + QLatin1Char('.');
}

// SUM of an int, smallint or tinyint is an int: past its range the statement
// fails with 8115 as the server's (rp_int). The call at i closes at c (its
// OVER clause included).
void wholeSum(QVector<Token> &t, int i, int c, const QString &type)
{
    const int rank = numberRank(type);
    if (rank < 2 || rank > 4 || type == QLatin1String("integer"))
        return; // INTEGER, the embedded database's own whole number, has no range of its own
    const int over = nextSig(t, c + 1);
    int o = 0, oc = 0;
    if (over >= 0 && t[over].is("OVER") && groupAfter(t, over, &o, &oc))
        c = oc;
    t.insert(c + 1, Token(TokKind::Close, QStringLiteral(")")));
    t.insert(i, Token(TokKind::Open, QStringLiteral("(")));
    t.insert(i, Token(TokKind::Word, QStringLiteral("rp_int")));
}

// AVG of a decimal or money is of the server's scale (a decimal's at least
// 6 places, money's 4), its quotient cut there, however the values are
// stored (a decimal column keeps 2.00 as the whole number 2, whose AVG the
// provider's AVG would give as a whole number): ROUND(AVG(CAST(x AS REAL)),
// s, 1). The call at i closes at c (its OVER clause included).
void exactAverage(QVector<Token> &t, int i, int c, Range arg)
{
    if (t[arg.first].is("DISTINCT") || t[arg.first].is("ALL"))
        arg.first = nextSig(t, arg.first + 1);
    const QString type = arg.first >= 0 ? exprType(t, i, c) : QString();
    const int rank = numberRank(type);
    if (rank < 6 || rank > 8 || type == QLatin1String("num"))
        return;
    const int scale = rank < 8 ? 4 : type.section(u',', 1, 1).remove(u')').trimmed().toInt();
    const int over = nextSig(t, c + 1);
    int o = 0, oc = c;
    if (over >= 0 && t[over].is("OVER") && groupAfter(t, over, &o, &oc))
        c = oc;
    const auto insert = [&t](int at, const QString &sql) {
        const QVector<Token> piece = tokenize(sql);
        for (qsizetype k = piece.size() - 1; k >= 0; --k)
            t.insert(at, piece[k]);
    };
    insert(c + 1, QStringLiteral(", %1, 1)").arg(scale));
    insert(arg.second + 1, QStringLiteral(" AS REAL)"));
    insert(arg.first, QStringLiteral("CAST("));
    insert(i, QStringLiteral("ROUND("));
}

} // namespace

QString failingWith(long native, const QString &text)
{
    return QStringLiteral("SELECT rp_error(%1, %2)").arg(native).arg(quoted(text));
}

QString failingStatement()
{
    if (!g_ctx || !g_ctx->failure)
        return QString();
    const QString sql = failingWith(g_ctx->failure, g_ctx->failureText);
    g_ctx->failure = 0;
    g_ctx->failureText.clear();
    return sql;
}

// ISNULL(x, y) with y in x's type (a number's, or cut to a text's length); CASE and COALESCE mixing numbers and
// texts in the number type; CONVERT/CAST of a typed number to text with its
// type's text (money's styles 0, 1, 2; a decimal's scale); 'True'/'False'
// compared with a whole-number column as 1/0.
void typeExpressions(QVector<Token> &t)
{
    if (!g_ctx || !g_ctx->schema)
        return;
    for (int i = int(t.size()) - 1; i >= 0; --i) {
        const int lit = truthLiteral(t, i);
        if (lit >= 0) {
            t[lit] = Token(TokKind::Number,
                           unquoted(t[lit]).trimmed().size() == 4 ? QStringLiteral("1") : QStringLiteral("0"));
            continue;
        }
        if (t[i].is("CASE")) {
            const int e = caseEnd(t, i);
            const QString type =
                e < t.size() && t[e].is("END") ? mixedBranchesType(t, caseBranches(t, i, e)) : QString();
            if (!type.isEmpty())
                applyWraps(t, {{i, e, type}}, "rp_assign");
            continue;
        }
        if (t[i].kind != TokKind::Word)
            continue;
        int o = 0, c = 0;
        if (!groupAfter(t, i, &o, &c))
            continue;
        const QVector<Range> args = itemRanges(t, o + 1, c);
        if ((t[i].is("SUM") || t[i].is("AVG")) && args.size() == 1) {
            QString type;
            operandOfSum(t, i, args[0], &type);
            if (t[i].is("SUM"))
                wholeSum(t, i, c, type);
            else
                exactAverage(t, i, c, args[0]);
            continue;
        }
        if (t[i].is("COALESCE")) {
            const QString type = mixedBranchesType(t, args);
            if (!type.isEmpty())
                applyWraps(t, {{i, c, type}}, "rp_assign");
        } else if (t[i].is("ISNULL") && args.size() == 2) {
            const QString type = exprType(t, args[0].first, args[0].second);
            if (isTextType(type.section(u'(', 0, 0)) && type.contains(u'(')) { // cut to x's length
                applyWraps(t, {{args[1].first, args[1].second, type}}, "rp_convert");
                continue;
            }
            if (numberRank(type) && exprType(t, args[1].first, args[1].second) != type
                && !(args[1].first == args[1].second && t[args[1].first].kind == TokKind::Number))
                applyWraps(t, {{args[1].first, args[1].second, type}}, "rp_assign");
        } else if (((t[i].is("CONVERT") || t[i].is("TRY_CONVERT")) && args.size() >= 2) || t[i].is("CAST")
                   || t[i].is("TRY_CAST")) {
            const bool attempt = t[i].is("TRY_CONVERT") || t[i].is("TRY_CAST");
            const bool cast = t[i].is("CAST") || t[i].is("TRY_CAST");
            const int as = cast ? topLevelWord(t, o + 1, c, "AS") : -1;
            if (cast && as < 0)
                continue;
            const QString target = cast ? tokensText(t, as + 1, c) : tokensText(t, args[0].first, args[0].second + 1);
            const Range value = cast ? Range{nextSig(t, o + 1), prevSig(t, as - 1)} : args[1];
            const QString source = exprType(t, value.first, value.second);
            const bool bytes = value.first == value.second && isBinaryLiteral(t[value.first]);
            const QString targetBase = target.toLower().section(u'(', 0, 0).trimmed();
            const bool moneyToWhole = (source == QLatin1String("money") || source == QLatin1String("smallmoney"))
                && numberRank(targetBase) >= 2 && numberRank(targetBase) <= 5; // rounded, not truncated
            if (!moneyToWhole && (attempt || !isTextType(targetBase) || !(numberRank(source) || bytes)))
                continue;
            QString call = (attempt ? QStringLiteral("rp_tryconvert(") : QStringLiteral("rp_convert(")) + quoted(target)
                + QStringLiteral(", ")
                + (bytes ? QStringLiteral("X'") + t[value.first].text.mid(2) + QLatin1Char('\'')
                         : tokensText(t, value.first, value.second + 1))
                + QStringLiteral(", ")
                + (args.size() > 2 && !cast ? tokensText(t, args[2].first, args[2].second + 1) : QStringLiteral("NULL"))
                + QStringLiteral(", ") + quoted(source) + QLatin1Char(')');
            QVector<Token> repl = tokenize(call);
            t.remove(i, c - i + 1);
            for (int k = 0; k < repl.size(); ++k)
                t.insert(i + k, repl[k]);
        }
    }
}

// $12.50 -> CAST(12.50 AS money); {d '...'} and {ts '...'} -> a date-time literal
// the date rewriting reads; {t '...'} -> the text; {fn f(...)} -> the
// server's function of that name; {oj ...} -> the join.
void literalForms(QVector<Token> &t)
{
    for (int i = int(t.size()) - 1; i >= 0; --i) {
        const Token &k = t[i];
        if (k.kind == TokKind::Op && k.text == QLatin1String("$") && i + 1 < t.size()
            && t[i + 1].kind == TokKind::Number) { // money: its type kept for its text and its conversions
            const QVector<Token> money =
                tokenize(QStringLiteral("CAST(") + t[i + 1].text + QStringLiteral(" AS money)"));
            t.remove(i, 2);
            for (int n = 0; n < money.size(); ++n)
                t.insert(i + n, money[n]);
            continue;
        }
        if (k.kind != TokKind::Op || k.text != QLatin1String("{"))
            continue;
        const int w = nextSig(t, i + 1);
        if (w < 0 || t[w].kind != TokKind::Word)
            continue;
        int close = -1, depth = 0;
        for (int j = w + 1; j < t.size() && close < 0; ++j) {
            if (t[j].kind == TokKind::Op && t[j].text == QLatin1String("{"))
                ++depth;
            else if (t[j].kind == TokKind::Op && t[j].text == QLatin1String("}") && depth-- == 0)
                close = j;
        }
        if (close < 0)
            continue;
        const int v = nextSig(t, w + 1);
        if ((t[w].is("d") || t[w].is("ts")) && v >= 0 && t[v].kind == TokKind::String && nextSig(t, v + 1) == close) {
            QVector<Token> repl = tokenize(QStringLiteral("CAST(") + t[v].text + QStringLiteral(" AS DATETIME)"));
            t.remove(i, close - i + 1);
            for (int n = 0; n < repl.size(); ++n)
                t.insert(i + n, repl[n]);
        } else if (t[w].is("t") && v >= 0 && t[v].kind == TokKind::String && nextSig(t, v + 1) == close) {
            const Token s = t[v];
            t.remove(i, close - i + 1);
            t.insert(i, s);
        } else if (t[w].is("fn") || t[w].is("oj")) {
            t.remove(close);
            if (t[w].is("fn") && v >= 0 && t[v].kind == TokKind::Word) {
                static const QHash<QString, QString> names = {
                    {"UCASE", "UPPER"}, {"LCASE", "LOWER"},      {"LENGTH", "LEN"},     {"IFNULL", "ISNULL"},
                    {"NOW", "GETDATE"}, {"LOCATE", "CHARINDEX"}, {"DAYOFMONTH", "DAY"}, {"CURDATE", "GETDATE"}};
                const QString to = names.value(t[v].text.toUpper());
                if (!to.isEmpty())
                    t[v].text = to;
            }
            t.remove(i, (v >= 0 ? v : w + 1) - i);
        }
    }
}

} // namespace sqldialect
