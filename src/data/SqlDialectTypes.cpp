// The types of values in a statement, as the server gives them: a value
// assigned to a column (UPDATE ... SET, INSERT ... VALUES and INSERT ...
// SELECT) goes through rp_assign with the column's declared type, which
// converts it as the server converts it or refuses it with the server's
// error; the expressions that feed them take the server's type (ISNULL the
// first argument's, CASE and COALESCE the branch type of highest
// precedence, a number converted to text the text of its type, 'True' and
// 'False' compared with a whole-number column 1 and 0). Also the literal
// forms the server reads that SQLite does not: money ($12.50) and the ODBC
// escapes ({d '...'}, {ts '...'}, {t '...'}, {fn ...}, {oj ...}).
#include "SqlDialectInternal.h"

#include <QPair>

namespace sqldialect {

namespace {

using Range = QPair<int, int>; // [first, last] token indexes

// [from, to) split at top-level commas: each item's first and last
// significant index (items with no significant token are left out).
QVector<Range> itemRanges(const QVector<Token> &t, int from, int to)
{
    QVector<Range> out;
    int depth = 0, start = from;
    auto close = [&](int end) {
        const int a = nextSig(t, start);
        const int b = prevSig(t, end - 1);
        if (a >= 0 && a < end && b >= a)
            out.append({a, b});
    };
    for (int k = from; k < to; ++k) {
        if (t[k].kind == TokKind::Open)
            ++depth;
        else if (t[k].kind == TokKind::Close)
            --depth;
        else if (depth == 0 && t[k].kind == TokKind::Comma) {
            close(k);
            start = k + 1;
        }
    }
    close(to);
    return out;
}

// The precedence of a type among the numbers (0: no number type).
int numberRank(const QString &type)
{
    const QString base = type.section(QLatin1Char('('), 0, 0).trimmed();
    static const char *const order[] = {"bit",   "tinyint", "smallint", "int",  "integer", "bigint", "smallmoney",
                                        "money", "decimal", "numeric",  "real", "float",   "double"};
    static const int rank[] = {1, 2, 3, 4, 4, 5, 6, 7, 8, 8, 10, 10, 10};
    for (size_t k = 0; k < sizeof(rank) / sizeof(rank[0]); ++k)
        if (base == QLatin1String(order[k]) || (k == 12 && base.startsWith(QLatin1String("double"))))
            return rank[k];
    return 0;
}

bool isTextType(const QString &type)
{
    return type.contains(QLatin1String("char")) || type == QLatin1String("text") || type == QLatin1String("ntext");
}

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

// The type of the expression [b, e] when the statement tells it: a literal,
// a column, CAST/CONVERT, ISNULL, COUNT/LEN, SUM/MIN/MAX of a typed value.
QString exprType(const QVector<Token> &t, int b, int e)
{
    while (b >= 0 && b < e && t[b].kind == TokKind::Open && matchClose(t, b) == e) {
        b = nextSig(t, b + 1);
        e = prevSig(t, e - 1);
    }
    if (b < 0 || e < b)
        return QString();
    const Token &k = t[b];
    if (b == e) {
        if (k.kind == TokKind::String)
            return QStringLiteral("varchar");
        if (k.kind != TokKind::Number)
            return isNameToken(k) && !k.is("NULL") ? columnType(QString(), nameOf(k)) : QString();
        if (k.text.contains(u'e') || k.text.contains(u'E'))
            return QStringLiteral("float");
        const qsizetype dot = k.text.indexOf(u'.');
        if (dot >= 0)
            return QStringLiteral("decimal(%1,%2)")
                .arg(qMax<qsizetype>(1, k.text.size() - 1))
                .arg(k.text.size() - dot - 1);
        bool ok = false;
        return k.text.toLongLong(&ok) <= 2147483647LL && ok ? QStringLiteral("int") : QStringLiteral("decimal(38,0)");
    }
    if (isNameToken(k) && dottedNameEnd(t, b) == e) { // alias.column
        const int d = prevSig(t, e - 1);
        const int q = d >= 0 && t[d].kind == TokKind::Dot ? prevSig(t, d - 1) : -1;
        return q >= 0 ? columnType(nameOf(t[q]), nameOf(t[e])) : QString();
    }
    const int o = nextSig(t, b + 1);
    if (k.kind != TokKind::Word || o < 0 || t[o].kind != TokKind::Open || matchClose(t, o) != e)
        return QString();
    const QVector<Range> args = itemRanges(t, o + 1, e);
    if (args.isEmpty())
        return QString();
    if (k.is("CAST")) {
        const int as = topLevelWord(t, o + 1, e, "AS");
        return as < 0 ? QString() : tokensText(t, as + 1, e).toLower().remove(u' ');
    }
    if (k.is("CONVERT"))
        return tokensText(t, args[0].first, args[0].second + 1).toLower().remove(u' ');
    if (k.is("COUNT") || k.is("LEN") || k.is("DATALENGTH") || k.is("CHARINDEX"))
        return QStringLiteral("int");
    if (k.is("ISNULL") || k.is("SUM") || k.is("MIN") || k.is("MAX"))
        return exprType(t, args[0].first, args[0].second);
    return QString();
}

// A value needs no conversion: a number, NULL, or (where `names`) a column.
bool plainValue(const QVector<Token> &t, int b, int e, bool names)
{
    if (b == e && (t[b].kind == TokKind::Number || t[b].is("NULL")))
        return true;
    if (t[b].is("rp_assign"))
        return true;
    return names && isNameToken(t[b]) && dottedNameEnd(t, b) == e && nextSig(t, e + 1) != e + 1;
}

struct Wrap {
    int first, last;
    QString type;
};

// The wraps applied from the last to the first, so earlier indexes hold.
void applyWraps(QVector<Token> &t, QVector<Wrap> wraps, const char *function)
{
    std::sort(wraps.begin(), wraps.end(), [](const Wrap &a, const Wrap &b) { return a.first > b.first; });
    for (const Wrap &w : std::as_const(wraps)) {
        t.insert(w.last + 1, Token(TokKind::Close, QStringLiteral(")")));
        t.insert(w.first, Token(TokKind::Comma, QStringLiteral(", ")));
        t.insert(w.first, Token(TokKind::String, quoted(w.type)));
        t.insert(w.first, Token(TokKind::Open, QStringLiteral("(")));
        t.insert(w.first, Token(TokKind::Word, QString::fromLatin1(function)));
    }
}

// The values of INSERT ... VALUES (...) and of the select lists of INSERT ...
// SELECT for the columns `types` (in order).
void insertWraps(const QVector<Token> &t, int v, const QStringList &types, QVector<Wrap> *wraps)
{
    const int end = int(t.size());
    if (t[v].is("VALUES")) {
        for (int o = nextSig(t, v + 1); o >= 0 && t[o].kind == TokKind::Open;) {
            const int c = matchClose(t, o);
            if (c >= end)
                return;
            const QVector<Range> items = itemRanges(t, o + 1, c);
            for (int k = 0; k < items.size() && k < types.size(); ++k)
                if (numberRank(types[k]) && !plainValue(t, items[k].first, items[k].second, false))
                    wraps->append({items[k].first, items[k].second, types[k]});
            const int comma = nextSig(t, c + 1);
            o = comma >= 0 && t[comma].kind == TokKind::Comma ? nextSig(t, comma + 1) : -1;
        }
        return;
    }
    // every SELECT of the statement's top level (the branches of a UNION)
    for (int s = v; s >= 0 && s < end; s = topLevelWord(t, s + 1, end, "SELECT")) {
        int first = nextSig(t, s + 1);
        if (first >= 0 && (t[first].is("DISTINCT") || t[first].is("ALL")))
            first = nextSig(t, first + 1);
        if (first >= 0 && t[first].is("TOP")) {
            const int n = nextSig(t, first + 1);
            first = n >= 0 && t[n].kind == TokKind::Open ? nextSig(t, matchClose(t, n) + 1) : nextSig(t, n + 1);
        }
        if (first < 0)
            return;
        int stop = end;
        for (const char *w : {"FROM", "UNION", "EXCEPT", "INTERSECT", "WHERE", "GROUP", "ORDER"}) {
            const int at = topLevelWord(t, first, end, w);
            if (at >= 0)
                stop = qMin(stop, at);
        }
        const QVector<Range> items = itemRanges(t, first, stop);
        for (int k = 0; k < items.size() && k < types.size(); ++k)
            if (numberRank(types[k]) && !plainValue(t, items[k].first, items[k].second, true))
                wraps->append({items[k].first, items[k].second, types[k]});
    }
}

} // namespace

// UPDATE t SET col = value, ... and INSERT INTO t [(cols)] VALUES / SELECT:
// each value given to a number column goes through rp_assign('type', value).
void typeAssignments(QVector<Token> &t)
{
    SchemaInfo *schema = g_ctx ? g_ctx->schema : nullptr;
    const int f = nextSig(t, 0);
    if (!schema || f < 0 || !(t[f].is("UPDATE") || t[f].is("INSERT")))
        return;
    const int end = int(t.size());
    int n = nextSig(t, f + 1);
    if (n >= 0 && t[n].is("INTO"))
        n = nextSig(t, n + 1);
    if (n < 0 || !isNameToken(t[n]))
        return;
    const int last = dottedNameEnd(t, n);
    const QString table = nameOf(t[last]);
    QVector<Wrap> wraps;
    if (t[f].is("UPDATE")) {
        const int set = topLevelWord(t, last + 1, end, "SET");
        if (set < 0)
            return;
        int stop = end;
        for (const char *w : {"FROM", "WHERE"}) {
            const int at = topLevelWord(t, set + 1, end, w);
            if (at >= 0)
                stop = qMin(stop, at);
        }
        for (const Range &item : itemRanges(t, set + 1, stop)) {
            int eq = -1;
            for (int k = item.first; k <= item.second && eq < 0; ++k)
                if (t[k].kind == TokKind::Op && t[k].text == QLatin1String("="))
                    eq = k;
            const int col = eq > 0 ? prevSig(t, eq - 1) : -1;
            const int v = eq > 0 ? nextSig(t, eq + 1) : -1;
            if (col < 0 || v < 0 || v > item.second || !isNameToken(t[col]))
                continue;
            const QString type = schema->columnType(table, nameOf(t[col]));
            if (numberRank(type) && !plainValue(t, v, item.second, false))
                wraps.append({v, item.second, type});
        }
    } else {
        QStringList types;
        int v = nextSig(t, last + 1);
        if (v >= 0 && t[v].kind == TokKind::Open) {
            const int c = matchClose(t, v);
            if (c >= end)
                return;
            for (const Range &item : itemRanges(t, v + 1, c))
                types.append(schema->columnType(table, nameOf(t[item.second])));
            v = nextSig(t, c + 1);
        } else {
            types = schema->columnTypes(table);
        }
        if (v < 0 || !(t[v].is("VALUES") || t[v].is("SELECT")))
            return;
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

} // namespace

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
        } else if ((t[i].is("CONVERT") && args.size() >= 2) || t[i].is("CAST")) {
            const bool cast = t[i].is("CAST");
            const int as = cast ? topLevelWord(t, o + 1, c, "AS") : -1;
            if (cast && as < 0)
                continue;
            const QString target = cast ? tokensText(t, as + 1, c) : tokensText(t, args[0].first, args[0].second + 1);
            const Range value = cast ? Range{nextSig(t, o + 1), prevSig(t, as - 1)} : args[1];
            const QString source = exprType(t, value.first, value.second);
            if (!isTextType(target.toLower().section(u'(', 0, 0).trimmed()) || !numberRank(source))
                continue;
            QString call = QStringLiteral("rp_convert(") + quoted(target) + QStringLiteral(", ")
                + tokensText(t, value.first, value.second + 1) + QStringLiteral(", ")
                + (args.size() > 2 && !cast ? tokensText(t, args[2].first, args[2].second + 1) : QStringLiteral("NULL"))
                + QStringLiteral(", ") + quoted(source) + QLatin1Char(')');
            QVector<Token> repl = tokenize(call);
            t.remove(i, c - i + 1);
            for (int k = 0; k < repl.size(); ++k)
                t.insert(i + k, repl[k]);
        }
    }
}

// $12.50 (money) -> 12.50; {d '...'} and {ts '...'} -> a date-time literal
// the date rewriting reads; {t '...'} -> the text; {fn f(...)} -> the
// server's function of that name; {oj ...} -> the join.
void literalForms(QVector<Token> &t)
{
    for (int i = int(t.size()) - 1; i >= 0; --i) {
        const Token &k = t[i];
        if (k.kind == TokKind::Op && k.text == QLatin1String("$") && i + 1 < t.size()
            && t[i + 1].kind == TokKind::Number) {
            t.remove(i);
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

namespace {

// An item's text for comparing with a GROUP BY expression: its expression
// without an alias (put in *alias), lower case, without blanks.
QString itemKey(const QVector<Token> &t, int b, int e, QString *alias)
{
    const int as = topLevelWord(t, b, e + 1, "AS");
    if (as > b) {
        *alias = tokensText(t, as + 1, e + 1);
        e = prevSig(t, as - 1);
    } else if (e > b && isNameToken(t[e]) && !isClauseWord(t[e])) {
        const int p = prevSig(t, e - 1);
        if (p >= b && (isNameToken(t[p]) || t[p].kind == TokKind::Close) && t[p].kind != TokKind::Dot) {
            *alias = t[e].text; // "expression alias"
            e = p;
        }
    }
    QString key;
    for (int k = b; k <= e; ++k)
        if (significant(t[k]))
            key += t[k].text.toLower();
    return key;
}

} // namespace

// SELECT ... GROUP BY g1, ..., gn WITH ROLLUP (or GROUP BY ROLLUP(g1, ...,
// gn)) [HAVING ...] [ORDER BY ...]: the groups of every level, each a SELECT
// of the same rows grouped by the first k expressions, the others NULL (and
// GROUPING(g) 1 where g is rolled up), joined by UNION ALL; without an ORDER
// BY the rows come as the server gives them: each group's rows, then its
// total, the grand total last. False when the statement is no such SELECT.
bool rollupStatement(QVector<Token> &t)
{
    const int end = int(t.size());
    const int f = nextSig(t, 0);
    const int group = f >= 0 && t[f].is("SELECT") ? topLevelWord(t, f + 1, end, "GROUP") : -1;
    const int by = group >= 0 ? nextSig(t, group + 1) : -1;
    if (by < 0 || !t[by].is("BY"))
        return false;
    int listFrom = nextSig(t, by + 1), listTo = -1, after = -1;
    if (listFrom >= 0 && t[listFrom].is("ROLLUP")) {
        const int o = nextSig(t, listFrom + 1);
        if (o < 0 || t[o].kind != TokKind::Open || matchClose(t, o) >= end)
            return false;
        listTo = matchClose(t, o);
        after = listTo + 1;
        listFrom = o + 1;
    } else {
        const int with = topLevelWord(t, by + 1, end, "WITH");
        const int r = with >= 0 ? nextSig(t, with + 1) : -1;
        if (r < 0 || !t[r].is("ROLLUP"))
            return false;
        listTo = with;
        after = r + 1;
    }
    const QVector<Range> groups = itemRanges(t, listFrom, listTo);
    const int from = topLevelWord(t, f + 1, group, "FROM");
    int first = nextSig(t, f + 1);
    if (first >= 0 && t[first].is("DISTINCT"))
        first = nextSig(t, first + 1);
    if (groups.isEmpty() || from < 0 || first < 0 || first >= from)
        return false;
    const int having = topLevelWord(t, after, end, "HAVING");
    const int order = topLevelWord(t, after, end, "ORDER");
    const QString havingText = having >= 0 ? tokensText(t, having, order >= 0 ? order : end) : QString();
    const QString orderText = order >= 0 ? tokensText(t, order, end) : QString();
    QStringList groupKeys, groupTexts;
    for (const Range &g : groups) {
        QString unused;
        groupKeys << itemKey(t, g.first, g.second, &unused);
        groupTexts << tokensText(t, g.first, g.second + 1);
    }
    const QVector<Range> items = itemRanges(t, first, from);
    QVector<int> itemGroup; // the group expression each item is (-1: none)
    for (const Range &it : items) {
        QString alias;
        itemGroup << int(groupKeys.indexOf(itemKey(t, it.first, it.second, &alias)));
    }
    const QString head = tokensText(t, f, first);
    const QString body = tokensText(t, from, group);
    QString out;
    for (int level = int(groups.size()); level >= 0; --level) {
        QStringList cols;
        for (int k = 0; k < items.size(); ++k) {
            QString text = tokensText(t, items[k].first, items[k].second + 1);
            if (itemGroup[k] >= level) // rolled up here (the names are the first SELECT's)
                text = QStringLiteral("NULL");
            // GROUPING(g): 1 where g is rolled up at this level
            for (int g = 0; g < groups.size(); ++g)
                text.replace(QStringLiteral("GROUPING(") + groupTexts[g] + QLatin1Char(')'),
                             g >= level ? QStringLiteral("1") : QStringLiteral("0"), Qt::CaseInsensitive);
            cols << text;
        }
        if (!out.isEmpty())
            out += QStringLiteral(" UNION ALL ");
        out += head + QLatin1Char(' ') + cols.join(QStringLiteral(", ")) + QLatin1Char(' ') + body;
        if (level > 0)
            out += QStringLiteral(" GROUP BY ") + groupTexts.mid(0, level).join(QStringLiteral(", "));
        if (!havingText.isEmpty())
            out += QLatin1Char(' ') + havingText;
    }
    if (!orderText.isEmpty()) {
        out += QLatin1Char(' ') + orderText;
    } else {
        QStringList keys; // each group's rows, then its total
        for (int g = 0; g < groups.size(); ++g) {
            const int at = int(itemGroup.indexOf(g));
            if (at >= 0)
                keys << QString::number(at + 1) + QStringLiteral(" NULLS LAST");
        }
        if (!keys.isEmpty())
            out += QStringLiteral(" ORDER BY ") + keys.join(QStringLiteral(", "));
    }
    t = tokenize(out);
    return true;
}

} // namespace sqldialect
