// One statement's rewriting: rewriteTokens runs the passes of every part in
// their order (names and the catalogue, dates, functions, comparisons, then
// the arithmetic of SqlExpression.cpp), and this part does what changes the
// shape of a statement: lock hints and owners dropped, TOP, WITH TIES and
// OFFSET ... FETCH as LIMIT, UPDATE/DELETE ... FROM with the server's
// meaning, UPDATE/DELETE TOP, SELECT ... INTO, OPTION (...). The batch code
// of SqlDialect.cpp calls rewriteWhole for each statement it splits off.
#include "SqlDialectInternal.h"

#include "SqlExpression.h"

#include <QPair>
#include <QRegularExpression>
#include <QSet>

namespace sqldialect {

// The table reference starting at i (a name, possibly owner.name): its name,
// its alias and the index after it. False when no name starts there.
bool tableRefAt(const QVector<Token> &t, int i, TableRef *ref, int *after)
{
    if (i < 0 || i >= t.size() || !isNameToken(t[i]) || isClauseWord(t[i]))
        return false;
    int last = i;
    for (;;) {
        const int d = nextSig(t, last + 1);
        if (d < 0 || t[d].kind != TokKind::Dot)
            break;
        int n = nextSig(t, d + 1);
        while (n >= 0 && t[n].kind == TokKind::Dot) // db..name
            n = nextSig(t, n + 1);
        if (n < 0 || !isNameToken(t[n]))
            break;
        last = n;
    }
    ref->name = nameOf(t[last]);
    ref->alias.clear();
    int a = nextSig(t, last + 1);
    if (a >= 0 && t[a].kind == TokKind::Open) // a function (a table-valued one): no table
        return false;
    if (a >= 0 && t[a].is("AS"))
        a = nextSig(t, a + 1);
    if (a >= 0 && isNameToken(t[a]) && !isClauseWord(t[a])) {
        ref->alias = nameOf(t[a]);
        last = a;
    }
    *after = last + 1;
    return true;
}

// Every table the statement names after FROM, JOIN, UPDATE, INTO and in
// FROM lists, at any depth.
QVector<TableRef> collectTables(const QVector<Token> &t)
{
    QVector<TableRef> out;
    for (int i = 0; i < t.size(); ++i) {
        if (!(t[i].is("FROM") || t[i].is("JOIN") || t[i].is("UPDATE") || t[i].is("INTO")))
            continue;
        int j = nextSig(t, i + 1);
        TableRef ref;
        int after = 0;
        while (j >= 0 && tableRefAt(t, j, &ref, &after)) {
            out.append(ref);
            const int c = nextSig(t, after);
            if (c < 0 || t[c].kind != TokKind::Comma || !t[i].is("FROM"))
                break;
            j = nextSig(t, c + 1);
        }
    }
    return out;
}

// ---------------------------------------------------------------- rewriting

static const QSet<QString> &lockHints()
{
    static const QSet<QString> s = {"NOLOCK",    "READUNCOMMITTED", "UPDLOCK",       "ROWLOCK",        "HOLDLOCK",
                                    "READPAST",  "TABLOCK",         "TABLOCKX",      "PAGLOCK",        "XLOCK",
                                    "NOWAIT",    "SERIALIZABLE",    "READCOMMITTED", "REPEATABLEREAD", "INDEX",
                                    "FORCESEEK", "NOEXPAND"};
    return s;
}

// True when the group opened at i holds only lock hints.
static bool isHintGroup(const QVector<Token> &t, int open, int close)
{
    bool any = false;
    for (int k = open + 1; k < close; ++k) {
        if (!significant(t[k]) || t[k].kind == TokKind::Comma)
            continue;
        if (t[k].kind == TokKind::Word) {
            if (!lockHints().contains(t[k].text.toUpper()))
                return false;
            any = true;
            if (t[k].is("INDEX")) { // INDEX(name) or INDEX = name
                int j = nextSig(t, k + 1);
                if (j >= 0 && t[j].kind == TokKind::Open)
                    k = matchClose(t, j);
            }
            continue;
        }
        if (t[k].kind == TokKind::Op && t[k].text == QLatin1String("="))
            continue;
        return false;
    }
    return any;
}

// Whether the token before i is a table's name or alias, which a lock hint
// follows: a hint anywhere else is left for the engine to refuse, so that
// taking it out never leaves a statement the caller did not write (WITH
// (NOLOCK)END would otherwise read END, SQLite's COMMIT).
static bool afterTable(const QVector<Token> &t, int i)
{
    const int p = prevSig(t, i - 1);
    if (p < 0 || !isNameToken(t[p]))
        return false;
    if (t[p].kind != TokKind::Word)
        return true;
    static const QSet<QString> words = {"BEGIN",       "COMMIT", "ROLLBACK", "SAVE", "TRAN",
                                        "TRANSACTION", "WORK",   "GO",       "EXEC", "EXECUTE",
                                        "PRINT",       "RETURN", "DECLARE",  "IF",   "WHILE"};
    return !isClauseWord(t[p]) && !words.contains(t[p].text.toUpper());
}

static void removeLockHints(QVector<Token> &t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].is("WITH") && afterTable(t, i)) {
            int o = nextSig(t, i + 1);
            if (o < 0 || t[o].kind != TokKind::Open)
                continue;
            int c = matchClose(t, o);
            if (c >= t.size() || !isHintGroup(t, o, c))
                continue;
            eraseRange(t, i, c);
            t.insert(i, Token{TokKind::Space, QStringLiteral(" ")});
        } else if (t[i].kind == TokKind::Open) {
            if (!afterTable(t, i))
                continue;
            int c = matchClose(t, i);
            if (c >= t.size() || !isHintGroup(t, i, c))
                continue;
            // "name (NOLOCK)": only when the word before is no function name
            // used with hint-looking arguments (none exist), so remove.
            eraseRange(t, i, c);
            t.insert(i, Token{TokKind::Space, QStringLiteral(" ")});
        }
    }
}

// The owner of a name (dbo.T, [dbo] . [T], "dbo"."T") taken out, with the
// database part before it (S7A.dbo.T, S7A..T): the names check has let
// through only the open database's (and tempdb's # tables, whose
// tempdb.. goes too). Blanks and comments around the dots go with them.
static void removeOwner(QVector<Token> &t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (!isNameToken(t[i]) || (prevSig(t, i - 1) >= 0 && t[prevSig(t, i - 1)].kind == TokKind::Dot))
            continue;
        // the parts of the dotted name at i: the first token of each, "" for db..name
        QVector<int> starts{i};
        QStringList parts{nameOf(t[i])};
        int k = i;
        for (;;) {
            const int d = nextSig(t, k + 1);
            if (d < 0 || t[d].kind != TokKind::Dot)
                break;
            const int n = nextSig(t, d + 1);
            if (n >= 0 && t[n].kind == TokKind::Dot) {
                starts << n;
                parts << QString();
                k = d;
                continue;
            }
            if (n < 0 || !isNameToken(t[n]))
                break;
            starts << n;
            parts << nameOf(t[n]);
            k = n;
        }
        // the owner: the first or second part of at least two, dbo or empty
        int owner = -1;
        for (int p = 0; p < 2 && p + 1 < parts.size() && owner < 0; ++p)
            if (parts[p].isEmpty() ? p == 1 : parts[p].compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0)
                owner = p;
        if (owner < 0) {
            i = starts.last();
            continue;
        }
        eraseRange(t, i, starts[owner + 1] - 1);
    }
}

static bool isSetOperator(const Token &k)
{
    return k.is("UNION") || k.is("EXCEPT") || k.is("INTERSECT");
}

static QVector<Token> tokensOf(const QString &sql)
{
    return tokenize(sql);
}

// TOP n WITH TIES: the limit is the number of rows ranked n or better by the
// ORDER BY of the select [from, to) (the select list from `from`), so the
// rows tied with the n-th come too. Empty when the select has no ORDER BY.
static QVector<Token> tiesLimit(const QVector<Token> &t, int from, int to, const QString &count)
{
    const int order = topLevelWord(t, from, to, "ORDER");
    const int by = order >= 0 ? nextSig(t, order + 1) : -1;
    const int fromAt = topLevelWord(t, from, order, "FROM");
    if (by < 0 || !t[by].is("BY") || fromAt < 0)
        return {};
    // the select list's expressions and aliases
    QVector<QVector<Token>> exprs;
    QStringList aliases;
    for (QVector<Token> item : commaItems(t, from, fromAt)) {
        QString alias;
        const int lastTok = prevSig(item, item.size() - 1);
        const int before = lastTok > 0 ? prevSig(item, lastTok - 1) : -1;
        if (lastTok > 0 && isNameToken(item[lastTok]) && before >= 0
            && (item[before].is("AS")
                || (item[before].kind != TokKind::Op && item[before].kind != TokKind::Dot
                    && item[before].kind != TokKind::Comma))) {
            alias = nameOf(item[lastTok]);
            item = trimmed(item.mid(0, item[before].is("AS") ? before : lastTok));
        }
        exprs.append(item);
        aliases.append(alias);
    }
    QVector<Token> keys;
    for (QVector<Token> key : commaItems(t, by + 1, to)) {
        QVector<Token> dir;
        const int lastTok = prevSig(key, key.size() - 1);
        if (lastTok > 0 && (key[lastTok].is("ASC") || key[lastTok].is("DESC"))) {
            dir = {Token(TokKind::Space, QStringLiteral(" ")), key[lastTok]};
            key = trimmed(key.mid(0, lastTok));
        }
        if (key.size() == 1 && isNameToken(key[0])) {
            const int a = int(aliases.indexOf(QRegularExpression(
                QStringLiteral("^") + QRegularExpression::escape(nameOf(key[0])) + QStringLiteral("$"),
                QRegularExpression::CaseInsensitiveOption)));
            if (a >= 0)
                key = exprs[a];
        } else if (key.size() == 1 && key[0].kind == TokKind::Number) {
            const int a = key[0].text.toInt() - 1;
            if (a >= 0 && a < exprs.size())
                key = exprs[a];
        }
        if (!keys.isEmpty())
            keys.append(Token(TokKind::Comma, QStringLiteral(", ")));
        keys += key;
        keys += dir;
    }
    QVector<Token> r = tokenize(QStringLiteral(" (SELECT count(*) FROM (SELECT RANK() OVER (ORDER BY "));
    r += keys;
    r += tokenize(QStringLiteral(") AS rp_rango "));
    r += t.mid(fromAt, order - fromAt);
    r += tokenize(QStringLiteral(") WHERE rp_rango <= (") + count + QStringLiteral("))"));
    return r;
}

// SELECT [DISTINCT] TOP n ... -> SELECT [DISTINCT] ... LIMIT n at the end of
// that select (its statement or parenthesis). A select that is a branch of a
// UNION (EXCEPT, INTERSECT) keeps its limit to itself:
// SELECT * FROM (SELECT ... LIMIT n). TOP n PERCENT limits to the rounded-up
// share of the select's rows. Selects are taken from the last one back, so an
// inner select is done before the text of an outer one is copied.
static void rewriteTop(QVector<Token> &t)
{
    for (int i = t.size() - 1; i >= 0; --i) {
        if (!t[i].is("SELECT"))
            continue;
        int j = nextSig(t, i + 1);
        int distinct = -1;
        if (j >= 0 && (t[j].is("DISTINCT") || t[j].is("ALL"))) {
            distinct = j;
            j = nextSig(t, j + 1);
        }
        if (j < 0 || !t[j].is("TOP"))
            continue;
        int n = nextSig(t, j + 1);
        if (n < 0)
            continue;
        QString count;
        int last = n;
        if (t[n].kind == TokKind::Open) {
            last = matchClose(t, n);
            for (int k = n + 1; k < last && k < t.size(); ++k)
                count += t[k].text;
            count = count.trimmed();
        } else {
            count = t[n].text;
        }
        int after = nextSig(t, last + 1);
        const bool percent = after >= 0 && t[after].is("PERCENT");
        if (percent)
            last = after;
        after = nextSig(t, last + 1);
        bool withTies = false;
        if (after >= 0 && t[after].is("WITH")) {
            const int ties = nextSig(t, after + 1);
            if (ties >= 0 && t[ties].is("TIES")) {
                last = ties;
                withTies = true;
            }
        }
        const int before = prevSig(t, i - 1);
        bool branch = before >= 0
            && (isSetOperator(t[before])
                || (t[before].is("ALL") && prevSig(t, before - 1) >= 0 && isSetOperator(t[prevSig(t, before - 1)])));
        // the end of this select: the group's close, a ";", the next branch, or
        // (for a branch) the ORDER BY of the whole union
        int depth = 0, end = t.size();
        for (int k = last + 1; k < t.size(); ++k) {
            if (t[k].kind == TokKind::Open)
                ++depth;
            else if (t[k].kind == TokKind::Close) {
                if (depth == 0) {
                    end = k;
                    break;
                }
                --depth;
            } else if (depth == 0 && (t[k].kind == TokKind::Semicolon || isSetOperator(t[k]))) {
                if (isSetOperator(t[k]))
                    branch = true;
                end = k;
                break;
            } else if (depth == 0 && branch && t[k].is("ORDER")) {
                end = k;
                break;
            }
        }
        int ins = end; // trailing blanks stay outside
        while (ins - 1 > last && !significant(t[ins - 1]))
            --ins;
        QVector<Token> limit = tokensOf(QStringLiteral(" LIMIT "));
        if (percent) {
            // the share of the rows the same select gives without its limit
            limit += tokensOf(QStringLiteral("(SELECT CAST(ceil(COUNT(*) * (") + count
                              + QStringLiteral(") / 100e0) AS INTEGER) FROM (SELECT "));
            if (distinct >= 0)
                limit += tokensOf(t[distinct].text + QLatin1Char(' '));
            limit += t.mid(last + 1, ins - last - 1);
            limit += tokensOf(QStringLiteral("))"));
        } else if (withTies && !tiesLimit(t, last + 1, ins, count).isEmpty()) {
            limit += tiesLimit(t, last + 1, ins, count);
        } else {
            limit += tokensOf(count);
        }
        if (branch)
            limit += tokensOf(QStringLiteral(")"));
        for (int k = limit.size() - 1; k >= 0; --k)
            t.insert(ins, limit[k]);
        eraseRange(t, j, last);
        t.insert(j, Token(TokKind::Space, QStringLiteral(" ")));
        if (branch) {
            const QVector<Token> head = tokensOf(QStringLiteral("SELECT * FROM ("));
            for (int k = head.size() - 1; k >= 0; --k)
                t.insert(i, head[k]);
        }
    }
}

static void rewriteDeleteFrom(QVector<Token> &t)
{
    int first = nextSig(t, 0);
    if (first < 0 || !t[first].is("DELETE"))
        return;
    int n = nextSig(t, first + 1);
    if (n < 0 || t[n].is("FROM"))
        return;
    t.insert(first + 1, Token{TokKind::Word, QStringLiteral(" FROM")});
}

static void rewriteOffsetFetch(QVector<Token> &t);

QString rewriteTokens(QVector<Token> t, const QVariantList *params)
{
    removeLockHints(t);
    rewriteOffsetFetch(t);
    rewriteServerCollations(t);
    removeOwner(t);
    rewriteTsqlNames(t);
    typeExpressions(t);
    rewriteDates(t, params);
    parenthesiseDefaults(t);
    guardDivisors(t);
    rewriteFunctions(t);
    rewriteTop(t);
    rewriteDeleteFrom(t);
    normaliseComparisons(t, params);
    convertComparedTexts(t);
    collateTexts(t);
    return writeArithmetic(t, exprType);
}

// The table references of a FROM clause [from, to) at its top level, each
// with the token its name starts at; *allTables false when a reference is no
// table name (a derived table, a function).
QVector<QPair<TableRef, int>> fromClauseTables(const QVector<Token> &t, int from, int to, bool *allTables)
{
    QVector<QPair<TableRef, int>> out;
    int depth = 0;
    if (allTables)
        *allTables = true;
    for (int k = from; k < to; ++k) {
        if (t[k].kind == TokKind::Open)
            ++depth;
        else if (t[k].kind == TokKind::Close)
            --depth;
        if (depth != 0 || !(t[k].is("FROM") || t[k].is("JOIN") || t[k].kind == TokKind::Comma))
            continue;
        TableRef ref;
        int after = 0;
        const int n = nextSig(t, k + 1);
        if (n >= 0 && n < to && tableRefAt(t, n, &ref, &after))
            out.append({ref, n});
        else if (allTables)
            *allTables = false;
    }
    return out;
}

// The instance of the target in the FROM clause: by alias first, then by name.
static int targetInstance(const QVector<QPair<TableRef, int>> &refs, const QString &target)
{
    for (int k = 0; k < refs.size(); ++k)
        if (refs[k].first.alias.compare(target, Qt::CaseInsensitive) == 0)
            return k;
    for (int k = 0; k < refs.size(); ++k)
        if (refs[k].first.name.compare(target, Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

// Whether a value needs no row of the FROM clause (constants only).
static bool constantValue(const QVector<Token> &t, int from, int to)
{
    for (int k = from; k < to; ++k)
        if (isNameToken(t[k]) || t[k].kind == TokKind::Param)
            return false;
    return true;
}

// SELECT ... INTO t (the SELECT at f) -> CREATE TABLE t AS SELECT ...
static QVector<Token> selectInto(const QVector<Token> &t, int f)
{
    const int end = t.size();
    const int into = topLevelWord(t, f + 1, end, "INTO");
    const int fromAt = topLevelWord(t, f + 1, end, "FROM");
    if (into < 0 || (fromAt >= 0 && fromAt < into))
        return t;
    const int name = nextSig(t, into + 1);
    TableRef ref;
    int after = 0;
    if (name < 0 || !tableRefAt(t, name, &ref, &after))
        return t;
    int nameEnd = name; // the name without an alias
    while (nameEnd + 1 < end && (t[nameEnd + 1].kind == TokKind::Dot || isNameToken(t[nameEnd + 1])))
        ++nameEnd;
    return tokenize(QStringLiteral("CREATE TABLE ") + tokensText(t, name, nameEnd + 1) + QStringLiteral(" AS ")
                    + tokensText(t, f, into) + QLatin1Char(' ') + tokensText(t, nameEnd + 1, end));
}

// An UPDATE's assignments: each column, without its qualifier, and its value.
using Assignments = QVector<QPair<QString, QVector<Token>>>;

// The assignments of the SET list [from, to); false when one is no "column = value".
static bool setAssignments(const QVector<Token> &t, int from, int to, Assignments *sets)
{
    for (const QVector<Token> &it : commaItems(t, from, to)) {
        int eq = -1;
        for (int k = 0; k < it.size() && eq < 0; ++k)
            if (it[k].kind == TokKind::Op && it[k].text == QLatin1String("="))
                eq = k;
        const int col = eq > 0 ? prevSig(it, eq - 1) : -1;
        if (col < 0)
            return false;
        sets->append({it[col].text, trimmed(it.mid(eq + 1))});
    }
    return true;
}

// The UPDATE or DELETE of the rows of the target's instance `ref` in the FROM
// clause that the join and the condition give.
// `limit`: " LIMIT rp_rowcount()" under SET ROWCOUNT, else empty.
static QVector<Token> instanceWrite(bool update, const TableRef &ref, const Assignments &sets, const QString &fromText,
                                    const QString &whereText, const QString &limit)
{
    const QString table = ref.name;
    const QString instName = ref.alias.isEmpty() ? ref.name : ref.alias;
    const QString quotedInst =
        QLatin1Char('"') + QString(instName).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    const QString quotedTable =
        QLatin1Char('"') + QString(table).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    const QString rows = QStringLiteral("(SELECT ") + quotedInst + QStringLiteral(".rowid FROM ") + fromText
        + (whereText.isEmpty() ? QString() : QStringLiteral(" WHERE ") + whereText) + limit + QLatin1Char(')');
    if (!update)
        return tokenize(QStringLiteral("DELETE FROM ") + quotedTable + QStringLiteral(" WHERE rowid IN ") + rows);
    QString r = QStringLiteral("UPDATE ") + quotedTable + QStringLiteral(" AS rp_destino SET ");
    for (int k = 0; k < sets.size(); ++k) {
        const QVector<Token> &v = sets[k].second;
        r += (k ? QStringLiteral(", ") : QString()) + sets[k].first + QStringLiteral(" = ");
        if (constantValue(v, 0, v.size()))
            r += join(v);
        else
            r += QStringLiteral("(SELECT ") + join(v) + QStringLiteral(" FROM ") + fromText + QStringLiteral(" WHERE ")
                + (whereText.isEmpty() ? QString() : QLatin1Char('(') + whereText + QStringLiteral(") AND "))
                + quotedInst + QStringLiteral(".rowid = rp_destino.rowid LIMIT 1)");
    }
    return tokenize(r + QStringLiteral(" WHERE rp_destino.rowid IN ") + rows);
}

// UPDATE ... SET ... FROM ... and DELETE x FROM ... with the server's
// meaning (the target is its instance in the FROM clause, and only the rows
// the join and the condition give change), and SELECT ... INTO t. With
// `rowLimit` (SET ROWCOUNT) the rows changed are the first rp_rowcount() of
// those.
static QVector<Token> reshapeStatement(const QVector<Token> &t, bool rowLimit)
{
    const int f = nextSig(t, 0);
    if (f < 0)
        return t;
    const int end = t.size();
    if (t[f].is("SELECT"))
        return selectInto(t, f);
    const bool update = t[f].is("UPDATE");
    if (!update && !t[f].is("DELETE"))
        return t;
    int targetAt = nextSig(t, f + 1);
    if (!update && targetAt >= 0 && t[targetAt].is("FROM"))
        targetAt = nextSig(t, targetAt + 1);
    if (targetAt < 0 || !isNameToken(t[targetAt]))
        return t;
    int targetEnd = targetAt;
    while (targetEnd + 2 < end && t[targetEnd + 1].kind == TokKind::Dot && isNameToken(t[targetEnd + 2]))
        targetEnd += 2;
    const QString target = nameOf(t[targetEnd]);
    int setAt = -1, fromAt;
    if (update) {
        setAt = topLevelWord(t, targetEnd + 1, end, "SET");
        if (setAt < 0)
            return t;
        fromAt = topLevelWord(t, setAt + 1, end, "FROM");
    } else {
        fromAt = nextSig(t, targetEnd + 1);
        if (fromAt < 0 || !t[fromAt].is("FROM"))
            return t; // DELETE [FROM] t WHERE ...: SQLite's own
    }
    Assignments sets;
    if (update) {
        const int setEnd = fromAt >= 0 ? fromAt : topLevelWord(t, setAt + 1, end, "WHERE");
        if (!setAssignments(t, setAt + 1, setEnd < 0 ? end : setEnd, &sets))
            return t;
    }
    const int whereAt = topLevelWord(t, (fromAt >= 0 ? fromAt : setAt) + 1, end, "WHERE");
    // "UPDATE t SET a = x, b = y" with the assigned columns bare
    const auto plainSets = [&]() {
        QString r = tokensText(t, 0, setAt + 1) + QLatin1Char(' ');
        for (int k = 0; k < sets.size(); ++k)
            r += (k ? QStringLiteral(", ") : QString()) + sets[k].first + QStringLiteral(" = ") + join(sets[k].second);
        return r;
    };
    if (fromAt < 0) {
        // no FROM: only the qualifiers of the assigned columns go (SQLite takes bare names)
        return tokenize(plainSets() + QLatin1Char(' ') + tokensText(t, whereAt < 0 ? end : whereAt, end));
    }
    const int fromEnd = whereAt >= 0 ? whereAt : end;
    const QVector<QPair<TableRef, int>> refs = fromClauseTables(t, fromAt, fromEnd);
    const int inst = targetInstance(refs, target);
    const QString fromText = tokensText(t, fromAt + 1, fromEnd);
    const QString whereText = whereAt >= 0 ? tokensText(t, whereAt + 1, end) : QString();
    const QString targetText = tokensText(t, targetAt, targetEnd + 1);
    const QString limit = rowLimit ? QStringLiteral(" LIMIT rp_rowcount()") : QString();
    if (inst < 0) {
        const QString where = whereText.isEmpty() ? QString() : QStringLiteral(" WHERE ") + whereText;
        if (update && !rowLimit) // the target is not in the FROM clause: SQLite's UPDATE ... FROM means the same
            return tokenize(plainSets() + QLatin1Char(' ') + tokensText(t, fromAt, end));
        if (update) // the first rows of the target the join gives, by their numbers
            return tokenize(
                plainSets() + QStringLiteral(" FROM ") + fromText + QStringLiteral(" WHERE ")
                + (whereText.isEmpty() ? QString() : QLatin1Char('(') + whereText + QStringLiteral(") AND "))
                + targetText + QStringLiteral(".rowid IN (SELECT ") + targetText + QStringLiteral(".rowid FROM ")
                + targetText + QStringLiteral(", ") + fromText + where + limit + QLatin1Char(')'));
        const QString exists = QStringLiteral("EXISTS (SELECT 1 FROM ") + fromText + where + QLatin1Char(')');
        if (!rowLimit)
            return tokenize(QStringLiteral("DELETE FROM ") + targetText + QStringLiteral(" WHERE ") + exists);
        return tokenize(QStringLiteral("DELETE FROM ") + targetText
                        + QStringLiteral(" WHERE rowid IN (SELECT rowid FROM ") + targetText + QStringLiteral(" WHERE ")
                        + exists + limit + QLatin1Char(')'));
    }
    return instanceWrite(update, refs[inst].first, sets, fromText, whereText, limit);
}

// ---------------------------------------------------------------- clauses written otherwise

// The index of ROWS or ROW at the depth of `from` (the end of an OFFSET or
// FETCH count), or -1.
static int rowsWord(const QVector<Token> &t, int from)
{
    int depth = 0;
    for (int k = from; k < t.size(); ++k) {
        if (t[k].kind == TokKind::Open)
            ++depth;
        else if (t[k].kind == TokKind::Close && --depth < 0)
            return -1;
        else if (depth == 0 && (t[k].is("ROWS") || t[k].is("ROW")))
            return k;
        else if (depth == 0 && t[k].kind == TokKind::Word && clauseWords().contains(t[k].text.toUpper()))
            return -1;
    }
    return -1;
}

// OFFSET n ROWS [FETCH FIRST|NEXT m ROWS|ROW ONLY] -> LIMIT m OFFSET n (LIMIT
// -1 without FETCH: every row after the first n).
static void rewriteOffsetFetch(QVector<Token> &t)
{
    for (int i = int(t.size()) - 1; i >= 0; --i) {
        if (!t[i].is("OFFSET"))
            continue;
        const int rows = rowsWord(t, i + 1);
        if (rows < 0)
            continue;
        QVector<Token> limit = tokenize(QStringLiteral("-1"));
        int last = rows;
        const int fetch = nextSig(t, rows + 1);
        const int which = fetch >= 0 && t[fetch].is("FETCH") ? nextSig(t, fetch + 1) : -1;
        if (which >= 0 && (t[which].is("FIRST") || t[which].is("NEXT"))) {
            const int rows2 = rowsWord(t, which + 1);
            const int only = rows2 >= 0 ? nextSig(t, rows2 + 1) : -1;
            if (only >= 0 && t[only].is("ONLY")) {
                limit = trimmed(t.mid(which + 1, rows2 - which - 1));
                last = only;
            }
        }
        QVector<Token> r = tokenize(QStringLiteral("LIMIT "));
        r += limit;
        r += tokenize(QStringLiteral(" OFFSET "));
        r += trimmed(t.mid(i + 1, rows - i - 1));
        eraseRange(t, i, last);
        for (int k = int(r.size()) - 1; k >= 0; --k)
            t.insert(i, r[k]);
    }
}

// UPDATE TOP (n) [PERCENT] t SET ... [WHERE c] and DELETE TOP (n) [PERCENT]
// [FROM] t [WHERE c]: the statement on n of the rows of t the condition
// gives (the server takes any n of them).
static QVector<Token> limitedWrite(const QVector<Token> &t)
{
    const int f = nextSig(t, 0);
    if (f < 0 || !(t[f].is("UPDATE") || t[f].is("DELETE")))
        return t;
    const bool update = t[f].is("UPDATE");
    const int top = nextSig(t, f + 1);
    const int o = top >= 0 && t[top].is("TOP") ? nextSig(t, top + 1) : -1;
    if (o < 0 || t[o].kind != TokKind::Open)
        return t;
    const int c = matchClose(t, o);
    if (c >= t.size())
        return t;
    int last = c;
    const int pc = nextSig(t, c + 1);
    const bool percent = pc >= 0 && t[pc].is("PERCENT");
    if (percent)
        last = pc;
    int name = nextSig(t, last + 1);
    if (!update && name >= 0 && t[name].is("FROM"))
        name = nextSig(t, name + 1);
    if (name < 0 || !isNameToken(t[name]) || isClauseWord(t[name]))
        return t;
    const int nameEnd = dottedNameEnd(t, name);
    const int whereAt = topLevelWord(t, nameEnd + 1, int(t.size()), "WHERE");
    const QVector<Token> count = trimmed(t.mid(o + 1, c - o - 1));
    const QVector<Token> table = t.mid(name, nameEnd - name + 1);
    QVector<Token> cond;
    if (whereAt >= 0) {
        cond = tokenize(QStringLiteral(" WHERE "));
        cond += trimmed(t.mid(whereAt + 1));
    }
    QVector<Token> r = tokenize(update ? QStringLiteral("UPDATE ") : QStringLiteral("DELETE FROM "));
    r += trimmed(t.mid(name, (whereAt >= 0 ? whereAt : int(t.size())) - name));
    r += tokenize(QStringLiteral(" WHERE rowid IN (SELECT rowid FROM "));
    r += table + cond;
    if (percent) {
        r += tokenize(QStringLiteral(" LIMIT (SELECT CAST(ceil(COUNT(*) * ("));
        r += count;
        r += tokenize(QStringLiteral(") / 100e0) AS INTEGER) FROM "));
        r += table + cond;
        r += tokenize(QStringLiteral(")"));
    } else {
        r += tokenize(QStringLiteral(" LIMIT "));
        r += count;
    }
    r += tokenize(QStringLiteral(")"));
    return r;
}

// ---------------------------------------------------------------- SET ROWCOUNT

// An UPDATE or DELETE as the rewriting sees its target: the index of the
// target's name (-1 when the statement is none), whether it has TOP and
// whether a FROM clause of its own joins the target (UPDATE t SET ... FROM,
// DELETE [FROM] t FROM ...), and the table it writes (the target's instance
// in that FROM clause when it is there).
struct WriteShape {
    int target = -1;
    bool update = false, top = false, joined = false;
    bool instance = false; // the target is an instance of the FROM clause
    QString table;
};

static WriteShape writeShape(const QVector<Token> &t)
{
    WriteShape w;
    const int f = nextSig(t, 0);
    if (f < 0 || !(t[f].is("UPDATE") || t[f].is("DELETE")))
        return w;
    w.update = t[f].is("UPDATE");
    int target = nextSig(t, f + 1);
    if (target >= 0 && t[target].is("TOP")) {
        w.top = true;
        const int o = nextSig(t, target + 1);
        target = o >= 0 && t[o].kind == TokKind::Open ? nextSig(t, matchClose(t, o) + 1) : -1;
        if (target >= 0 && t[target].is("PERCENT"))
            target = nextSig(t, target + 1);
    }
    if (!w.update && target >= 0 && t[target].is("FROM"))
        target = nextSig(t, target + 1);
    if (target < 0 || !isNameToken(t[target]) || isClauseWord(t[target]))
        return w;
    w.target = target;
    const int end = dottedNameEnd(t, target);
    w.table = nameOf(t[end]);
    int fromAt = -1;
    if (w.update) {
        const int set = topLevelWord(t, end + 1, int(t.size()), "SET");
        fromAt = set >= 0 ? topLevelWord(t, set + 1, int(t.size()), "FROM") : -1;
    } else {
        const int n = nextSig(t, end + 1);
        fromAt = n >= 0 && t[n].is("FROM") ? n : -1;
    }
    w.joined = fromAt >= 0;
    if (w.joined) {
        const int whereAt = topLevelWord(t, fromAt + 1, int(t.size()), "WHERE");
        const QVector<QPair<TableRef, int>> refs = fromClauseTables(t, fromAt, whereAt >= 0 ? whereAt : int(t.size()));
        const int inst = targetInstance(refs, w.table);
        w.instance = inst >= 0;
        if (w.instance)
            w.table = refs[inst].first.name;
    }
    return w;
}

// Whether the rewriting names the rows a write changes by their numbers:
// TOP, the target's instance in a FROM clause, or a SET ROWCOUNT.
static bool writesByRowNumber(const WriteShape &w, bool rowLimit)
{
    return w.target >= 0 && (w.top || rowLimit || w.instance);
}

// A write that names its rows by number on a view (whose numbers are all
// NULL: it would change none) or on a table WITHOUT ROWID, named for the
// operator; empty otherwise.
static QString unnumberedTarget(const QVector<Token> &t, bool rowLimit)
{
    const WriteShape w = writeShape(t);
    if (!writesByRowNumber(w, rowLimit) || !g_ctx || !g_ctx->schema || g_ctx->schema->rowNumbered(w.table))
        return QString();
    const QString verb = w.update ? QStringLiteral("UPDATE") : QStringLiteral("DELETE");
    const QString form = w.top  ? QStringLiteral(" TOP")
        : w.joined && !rowLimit ? QStringLiteral(" con una cláusula FROM")
                                : QStringLiteral(" con SET ROWCOUNT");
    return verb + form + QStringLiteral(" en '") + w.table + QStringLiteral("', una vista o tabla sin número de fila");
}

QString rowLimitRefusal(const QVector<Token> &t)
{
    const int f = nextSig(t, 0);
    if (f >= 0 && t[f].is("WITH"))
        for (int k = f + 1, depth = 0; k < t.size(); ++k) {
            if (t[k].kind == TokKind::Open)
                ++depth;
            else if (t[k].kind == TokKind::Close)
                --depth;
            else if (depth == 0 && (t[k].is("UPDATE") || t[k].is("DELETE")))
                return t[k].text.toUpper() + QStringLiteral(" con una expresión de tabla común (WITH) y SET ROWCOUNT");
        }
    return unnumberedTarget(t, true);
}

// UPDATE or DELETE under SET ROWCOUNT, without TOP (the server lets a TOP of
// the statement's own decide) and without a FROM clause of its own (which
// reshapeStatement limits): TOP (rp_rowcount()), which limitedWrite writes as
// a LIMIT over the rows' numbers (rp_rowcount() is -1, no limit, once the
// session's ROWCOUNT is 0 again).
static void rowCountTop(QVector<Token> &t)
{
    const WriteShape w = writeShape(t);
    if (w.target < 0 || w.top || w.joined)
        return;
    const QVector<Token> top = tokenize(QStringLiteral(" TOP (rp_rowcount())"));
    const int at = nextSig(t, 0) + 1;
    for (int k = int(top.size()) - 1; k >= 0; --k)
        t.insert(at, top[k]);
}

// The index of the first of `words` at depth 0 from `from` on, or -1.
static int topLevelAny(const QVector<Token> &t, int from, std::initializer_list<const char *> words)
{
    for (int k = from, depth = 0; k < t.size(); ++k) {
        if (t[k].kind == TokKind::Open)
            ++depth;
        else if (t[k].kind == TokKind::Close)
            --depth;
        else if (depth == 0)
            for (const char *w : words)
                if (t[k].is(w))
                    return k;
    }
    return -1;
}

// The select whose rows a statement returns or writes (SELECT, WITH ...
// SELECT, INSERT ... SELECT, CREATE TABLE ... AS SELECT, the rows of an
// INSERT ... VALUES): the index of its SELECT or VALUES, or -1.
static int rowsSelect(const QVector<Token> &t)
{
    const int f = nextSig(t, 0);
    if (f < 0)
        return -1;
    if (t[f].is("SELECT") || t[f].is("VALUES"))
        return f;
    if (t[f].is("CREATE")) {
        const int table = nextSig(t, f + 1);
        const int as = topLevelAny(t, f + 1, {"AS"});
        const int sel = as >= 0 ? nextSig(t, as + 1) : -1;
        return table >= 0 && (t[table].is("TABLE") || t[table].is("TEMP")) && sel >= 0 && t[sel].is("SELECT") ? sel
                                                                                                              : -1;
    }
    if (!t[f].is("WITH") && !t[f].is("INSERT"))
        return -1;
    const int verb = topLevelAny(t, f + 1, {"SELECT", "VALUES", "UPDATE", "DELETE", "DEFAULT"});
    return verb >= 0 && (t[verb].is("SELECT") || t[verb].is("VALUES")) ? verb : -1;
}

// A statement rewritten for SQLite with the rows it returns or inserts
// limited to the connection's rp_rowcount() (SET ROWCOUNT): its LIMIT n
// becomes LIMIT rp_rowcount(n) (the smaller of the two), a select without
// one gets LIMIT rp_rowcount(), and the rows of an INSERT ... VALUES of
// several rows are read from a select that can be limited. An UPDATE or
// DELETE was limited before it was rewritten; any other statement is left
// as it was.
static QString limitRows(const QString &sqlite)
{
    QVector<Token> t = tokenize(sqlite);
    const int sel = rowsSelect(t);
    if (sel < 0)
        return sqlite;
    if (t[sel].is("VALUES")) {
        const int open = nextSig(t, sel + 1);
        const int close = open >= 0 && t[open].kind == TokKind::Open ? matchClose(t, open) : -1;
        const int more = close >= 0 && close < t.size() ? nextSig(t, close + 1) : -1;
        if (more < 0 || t[more].kind != TokKind::Comma)
            return sqlite; // one row: no limit of one or more changes it
        return tokensText(t, 0, sel) + QStringLiteral(" SELECT * FROM (") + tokensText(t, sel, int(t.size()))
            + QStringLiteral(") LIMIT rp_rowcount()");
    }
    const int limit = topLevelAny(t, sel + 1, {"LIMIT"});
    if (limit < 0)
        return tokensText(t, 0, int(t.size())) + QStringLiteral(" LIMIT rp_rowcount()");
    int from = limit + 1;
    const int offset = topLevelAny(t, from, {"OFFSET"});
    int to = offset >= 0 ? offset : int(t.size());
    for (int k = from, depth = 0; k < to; ++k) { // LIMIT skip, count
        if (t[k].kind == TokKind::Open)
            ++depth;
        else if (t[k].kind == TokKind::Close)
            --depth;
        else if (depth == 0 && t[k].kind == TokKind::Comma)
            from = k + 1;
    }
    return tokensText(t, 0, from) + QStringLiteral(" rp_rowcount(") + tokensText(t, from, to) + QStringLiteral(") ")
        + tokensText(t, to, int(t.size()));
}

// SELECT IDENTITY(type[, seed, step]) AS n, ... INTO t: the rows numbered
// as the server numbers the new table's column.
static void selectIdentity(QVector<Token> &t)
{
    const int f = nextSig(t, 0);
    if (f < 0 || !t[f].is("SELECT"))
        return;
    const int end = topLevelWord(t, f + 1, int(t.size()), "FROM");
    for (int i = (end < 0 ? int(t.size()) : end) - 1; i > f; --i) {
        int o = 0, c = 0;
        if (!t[i].is("IDENTITY") || !groupAfter(t, i, &o, &c))
            continue;
        const QVector<QVector<Token>> a = callArgs(t, o, c);
        if (a.size() != 1 && a.size() != 3)
            continue;
        const QString seed = a.size() == 3 ? join(a[1]) : QStringLiteral("1");
        const QString step = a.size() == 3 ? join(a[2]) : QStringLiteral("1");
        const QVector<Token> numbered =
            tokenize(QStringLiteral("((") + seed + QStringLiteral(") + (ROW_NUMBER() OVER () - 1) * (") + step
                     + QStringLiteral("))"));
        eraseRange(t, i, c);
        for (int k = int(numbered.size()) - 1; k >= 0; --k)
            t.insert(i, numbered[k]);
    }
}

// OPTION (...) at the end of a statement: query hints SQLite has no use for,
// but for MAXRECURSION n, whose number is handed on; -1 without one.
int takeOption(QVector<Token> &t)
{
    int maxRecursion = -1;
    const int at = topLevelWord(t, nextSig(t, 0) + 1, int(t.size()), "OPTION"); // a statement's, not one alone
    int o = 0, c = 0;
    if (at < 0 || !groupAfter(t, at, &o, &c))
        return maxRecursion;
    for (int k = o + 1; k < c; ++k) {
        const int n = t[k].is("MAXRECURSION") ? nextSig(t, k + 1) : -1;
        if (n >= 0 && n < c && t[n].kind == TokKind::Number)
            maxRecursion = t[n].text.toInt();
    }
    eraseRange(t, at, c);
    return maxRecursion;
}

// The names a WITH clause defines (empty when the statement has none).
static QStringList commonTableNames(const QVector<Token> &t)
{
    QStringList names;
    int k = nextSig(t, 0);
    if (k < 0 || !t[k].is("WITH"))
        return names;
    k = nextSig(t, k + 1);
    while (k >= 0 && isNameToken(t[k])) {
        names.append(nameOf(t[k]));
        int as = nextSig(t, k + 1);
        if (as >= 0 && t[as].kind == TokKind::Open) // the column list
            as = nextSig(t, matchClose(t, as) + 1);
        const int o = as >= 0 && t[as].is("AS") ? nextSig(t, as + 1) : -1;
        if (o < 0 || t[o].kind != TokKind::Open)
            break;
        const int comma = nextSig(t, matchClose(t, o) + 1);
        if (comma < 0 || t[comma].kind != TokKind::Comma)
            break;
        k = nextSig(t, comma + 1);
    }
    return names;
}

// A statement the embedded database cannot run as the server does, named for
// the operator; empty when it can.
QString unsupportedStatement(const QVector<Token> &t)
{
    const int f = nextSig(t, 0);
    {
        const QString unnumbered = unnumberedTarget(t, false);
        if (!unnumbered.isEmpty())
            return unnumbered;
    }
    for (int k = 0, depth = 0; k < t.size(); ++k) { // ROLLUP runs as the GROUP BY of a whole SELECT only
        if (t[k].kind == TokKind::Open)
            ++depth;
        else if (t[k].kind == TokKind::Close)
            --depth;
        else if (t[k].is("ROLLUP") && (depth > 0 || f < 0 || !t[f].is("SELECT")))
            return QStringLiteral("GROUP BY … WITH ROLLUP dentro de otra instrucción");
    }
    const QStringList ctes = commonTableNames(t);
    int depth = 0;
    for (int k = 0; k < t.size(); ++k) {
        if (t[k].kind == TokKind::Open)
            ++depth;
        else if (t[k].kind == TokKind::Close)
            --depth;
        const bool update = t[k].is("UPDATE"), del = t[k].is("DELETE");
        if (depth != 0 || !(update || del))
            continue;
        int target = nextSig(t, k + 1);
        const bool top = target >= 0 && t[target].is("TOP");
        if (top) {
            const int o = nextSig(t, target + 1);
            target = o >= 0 && t[o].kind == TokKind::Open ? nextSig(t, matchClose(t, o) + 1) : -1;
            if (target >= 0 && t[target].is("PERCENT"))
                target = nextSig(t, target + 1);
        }
        if (del && target >= 0 && t[target].is("FROM"))
            target = nextSig(t, target + 1);
        const QString verb = update ? QStringLiteral("UPDATE") : QStringLiteral("DELETE");
        if (target >= 0 && isNameToken(t[target]) && ctes.contains(nameOf(t[target]), Qt::CaseInsensitive))
            return verb + QStringLiteral(" a través de una expresión de tabla común (WITH)");
        if (top && target >= 0) {
            const int from = topLevelWord(t, dottedNameEnd(t, target) + 1, int(t.size()), "FROM");
            if (from >= 0)
                return verb + QStringLiteral(" TOP con una cláusula FROM");
        }
        return QString();
    }
    return QString();
}

// One whole statement: its shape, then the rewriting with its tables known.
QString rewriteWhole(const QVector<Token> &in, const QVariantList *params, bool rowLimit)
{
    QVector<Token> t = in;
    removeOwner(t); // every pass reads a table's name as one name (SELECT ... INTO [dbo] . [T])
    quoteSqliteWords(t);
    defaultValues(t);
    literalForms(t);
    rollupStatement(t);
    if (rowLimit)
        rowCountTop(t);
    t = limitedWrite(t);
    selectIdentity(t);
    t = reshapeStatement(t, rowLimit);
    QString r;
    if (g_ctx) {
        const QVector<TableRef> saved = g_ctx->tables;
        g_ctx->tables = collectTables(t);
        insertDates(t);
        typeAssignments(t);
        r = rewriteTokens(t, params);
        g_ctx->tables = saved;
    } else {
        r = rewriteTokens(t, params);
    }
    return rowLimit ? limitRows(r) : r;
}

} // namespace sqldialect
