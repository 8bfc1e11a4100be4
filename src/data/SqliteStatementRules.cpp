// Rules the embedded provider applies to a statement already rewritten for
// SQLite (see SqliteStatementRules.h).
#include "SqliteStatementRules.h"

#include "SqlDialect.h"

#include <QRegularExpression>
#include <QSet>
#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace sqliterules {

using sqldialect::matchClose;
using sqldialect::nextSig;
using sqldialect::prevSig;
using sqldialect::significant;
using sqldialect::Token;
using sqldialect::TokKind;

namespace {

// Any token that can stand for a name: a bare word, or a name in brackets or double quotes.
// Keywords are words too, so callers that need a real name rule them out themselves (the AS test
// in splitCreateAs, isClauseWord for aliases).
bool isName(const Token &k)
{
    return k.kind == TokKind::Word || k.kind == TokKind::Bracketed || k.kind == TokKind::Quoted;
}

// Drops only the first and last character, and only from a bracketed or quoted token of at least
// two characters, so [Order] gives Order. Doubled quotes or brackets inside stay doubled, which is
// why globalTempTables undoes them itself.
QString unquoted(const Token &k)
{
    if ((k.kind == TokKind::Bracketed || k.kind == TokKind::Quoted) && k.text.size() >= 2)
        return k.text.mid(1, k.text.size() - 2);
    return k.text;
}

QString quoted(const QString &name)
{
    // Example: a"b becomes "a""b", which SQLite reads back as the name a"b.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Words that end a select list at its own level.
bool endsSelectList(const Token &k)
{
    static const QSet<QString> words = {QStringLiteral("FROM"),   QStringLiteral("WHERE"),     QStringLiteral("GROUP"),
                                        QStringLiteral("HAVING"), QStringLiteral("ORDER"),     QStringLiteral("UNION"),
                                        QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"), QStringLiteral("LIMIT"),
                                        QStringLiteral("INTO"),   QStringLiteral("WINDOW")};
    // Compared upper-cased, so from and From end the list as FROM does; a String or Bracketed
    // token never does, whatever its text.
    return k.kind == TokKind::Word && words.contains(k.text.toUpper());
}

// Words that cannot be an alias after a table's name.
bool isClauseWord(const Token &k)
{
    static const QSet<QString> words = {
        QStringLiteral("WHERE"), QStringLiteral("JOIN"),    QStringLiteral("INNER"),     QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"), QStringLiteral("OUTER"),   QStringLiteral("CROSS"),     QStringLiteral("FULL"),
        QStringLiteral("ON"),    QStringLiteral("ORDER"),   QStringLiteral("GROUP"),     QStringLiteral("HAVING"),
        QStringLiteral("UNION"), QStringLiteral("EXCEPT"),  QStringLiteral("INTERSECT"), QStringLiteral("LIMIT"),
        QStringLiteral("USING"), QStringLiteral("NATURAL"), QStringLiteral("WINDOW"),    QStringLiteral("AS")};
    return k.kind == TokKind::Word && words.contains(k.text.toUpper());
}

// The index after the last item of the select list that starts after the
// SELECT at `select` (where a column is added), or -1.
int selectListEnd(const QVector<Token> &t, int select, int end)
{
    // depth counts parentheses opened since SELECT. A Close that takes it below zero belongs to a
    // parenthesis around the whole select (a subquery), and ends the list there.
    int depth = 0;
    for (int k = select + 1; k < end; ++k) {
        if (t[k].kind == TokKind::Open)
            ++depth;
        else if (t[k].kind == TokKind::Close) {
            if (--depth < 0)
                return k;
        } else if (depth == 0 && (endsSelectList(t[k]) || t[k].kind == TokKind::Semicolon)) {
            // Steps back over whitespace and comments before the ending word. In "SELECT a, b
            // FROM t" the result is the index just after b, so a column added there lands before
            // the spaces.
            return prevSig(t, k - 1) + 1;
        }
    }
    // With no ending word at this level, the list runs to the last significant token before end.
    return prevSig(t, end - 1) + 1;
}

// The commas between the arguments of the call whose group is [open, close].
QVector<int> argumentCommas(const QVector<Token> &t, int open, int close)
{
    // Only commas at the call's own level count: f(a, g(b, c), d) gives the two commas around
    // g(...), not the one inside it.
    QVector<int> out;
    int depth = 0;
    for (int k = open + 1; k < close; ++k) {
        if (t[k].kind == TokKind::Open)
            ++depth;
        else if (t[k].kind == TokKind::Close)
            --depth;
        else if (depth == 0 && t[k].kind == TokKind::Comma)
            out.append(k);
    }
    return out;
}

// Half-open range [from, to) of the tokens' own text, whitespace and comments included, so joined
// pieces keep their spacing.
QString text(const QVector<Token> &t, int from, int to)
{
    QString s;
    for (int i = from; i < to; ++i)
        s += t[i].text;
    return s;
}

} // namespace

int takeMaxRecursion(QString *sql)
{
    // A text test before tokenizing, so statements without the word cost no parse; a match inside
    // a string or name only leads on to the full check below.
    if (!sql->contains(QLatin1String("OPTION"), Qt::CaseInsensitive))
        return kDefaultMaxRecursion;
    QVector<Token> t = sqldialect::tokenize(*sql);
    // The hint must close the statement: the last significant token, past any trailing semicolons,
    // has to be a Close.
    int last = prevSig(t, int(t.size()) - 1);
    while (last >= 0 && t[last].kind == TokKind::Semicolon)
        last = prevSig(t, last - 1);
    if (last < 0 || t[last].kind != TokKind::Close)
        return kDefaultMaxRecursion;
    int depth = 0, open = -1;
    // The Close at last counts one; each further Close adds one and each Open takes one away, so
    // the Open that brings the count to zero is its own.
    for (int k = last; k >= 0; --k) {
        if (t[k].kind == TokKind::Close)
            ++depth;
        else if (t[k].kind == TokKind::Open && --depth == 0) {
            open = k;
            break;
        }
    }
    // open must be past the first token for anything to stand before it. The word there has to be
    // OPTION, or the statement is left whole and the default returned.
    const int option = open > 0 ? prevSig(t, open - 1) : -1;
    if (option < 0 || !t[option].is("OPTION"))
        return kDefaultMaxRecursion;
    int levels = kDefaultMaxRecursion;
    // Every MAXRECURSION inside the group is read. The last valid one wins, and one followed by no
    // number or by a negative number keeps the value before it. Example: OPTION (MAXRECURSION 50)
    // gives 50; OPTION (FAST 10) gives kDefaultMaxRecursion but is still removed.
    for (int k = open + 1; k < last; ++k) {
        if (!t[k].is("MAXRECURSION"))
            continue;
        const int n = nextSig(t, k + 1);
        bool ok = false;
        const int v = n >= 0 && t[n].kind == TokKind::Number ? t[n].text.toInt(&ok) : -1;
        if (ok && v >= 0)
            levels = v;
    }
    // the hints are the server's: none of them means anything here
    t.remove(option, last - option + 1);
    *sql = sqldialect::join(t);
    // Semicolons after the group stay: "SELECT 1 OPTION (MAXRECURSION 0);" becomes "SELECT 1 ;"
    // and returns 0, since zero is accepted as a value.
    return levels;
}

QString collateTextColumns(const QString &sql)
{
    // Only CREATE [TEMP|TEMPORARY] TABLE name ( columns ) goes further; any other form comes back
    // unchanged.
    if (!sql.contains(QLatin1String("CREATE"), Qt::CaseInsensitive))
        return sql;
    QVector<Token> t = sqldialect::tokenize(sql);
    int k = nextSig(t, 0);
    if (k < 0 || !t[k].is("CREATE"))
        return sql;
    k = nextSig(t, k + 1);
    if (k >= 0 && (t[k].is("TEMP") || t[k].is("TEMPORARY")))
        k = nextSig(t, k + 1);
    if (k < 0 || !t[k].is("TABLE"))
        return sql;
    k = nextSig(t, k + 1);
    // Three hops from IF land on the token after EXISTS; the words in between are not checked.
    if (k >= 0 && t[k].is("IF")) // IF NOT EXISTS
        k = nextSig(t, nextSig(t, nextSig(t, k + 1) + 1) + 1);
    // the name, perhaps with its schema
    while (k >= 0 && isName(t[k])) {
        const int n = nextSig(t, k + 1);
        if (n < 0 || t[n].kind != TokKind::Dot) {
            k = n;
            break;
        }
        k = nextSig(t, n + 1);
    }
    // Only the column list may follow the name: CREATE TABLE t AS SELECT stops at AS and comes
    // back unchanged.
    if (k < 0 || t[k].kind != TokKind::Open)
        return sql;
    // The loop below also stops at the token count, in case the group is never closed.
    const int close = matchClose(t, k);
    static const QSet<QString> textTypes = {
        QStringLiteral("CHAR"), QStringLiteral("VARCHAR"), QStringLiteral("NCHAR"),   QStringLiteral("NVARCHAR"),
        QStringLiteral("TEXT"), QStringLiteral("NTEXT"),   QStringLiteral("SYSNAME"), QStringLiteral("CHARACTER")};
    static const QSet<QString> constraints = {QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                                              QStringLiteral("UNIQUE"), QStringLiteral("FOREIGN"),
                                              QStringLiteral("CHECK")};
    // Positions are collected first and inserted afterwards, since each insertion shifts every
    // later index.
    QVector<int> insertAt; // after these tokens
    int item = k + 1;
    int depth = 0;
    // The Close of the list is handled as one more separator (atEnd), so the last definition is
    // seen like the others. Commas inside a column's own parentheses, as in numeric(10, 2), are
    // passed over through depth.
    for (int i = k + 1; i <= close && i < t.size(); ++i) {
        const bool atEnd = i == close;
        if (!atEnd && t[i].kind == TokKind::Open)
            ++depth;
        else if (!atEnd && t[i].kind == TokKind::Close)
            --depth;
        if (!atEnd && !(depth == 0 && t[i].kind == TokKind::Comma))
            continue;
        // one column's definition: item .. i - 1
        const int name = nextSig(t, item);
        // The type is the token right after the name and must be a bare word in textTypes. A table
        // constraint has its keyword where a name would be and is skipped.
        const int type = name >= 0 && name < i ? nextSig(t, name + 1) : -1;
        item = i + 1;
        if (name < 0 || name >= i || !isName(t[name])
            || (t[name].kind == TokKind::Word && constraints.contains(t[name].text.toUpper())) || type < 0 || type >= i
            || t[type].kind != TokKind::Word || !textTypes.contains(t[type].text.toUpper()))
            continue;
        bool collated = false;
        // A COLLATE anywhere in the rest of the definition leaves the column as written.
        for (int c = type; c < i; ++c)
            collated = collated || t[c].is("COLLATE");
        if (collated)
            continue;
        int after = type;
        // With a length, the collation goes after its group: "name varchar(20) NOT NULL" becomes
        // "name varchar(20) COLLATE NOCASE NOT NULL", and "note text" becomes "note text COLLATE
        // NOCASE".
        const int length = nextSig(t, type + 1);
        if (length >= 0 && length < i && t[length].kind == TokKind::Open)
            after = matchClose(t, length);
        insertAt.append(after);
    }
    if (insertAt.isEmpty())
        return sql;
    // Highest index first, so each insertion leaves the positions still to come where they were.
    // The token's own leading space separates it from the type.
    std::sort(insertAt.begin(), insertAt.end(), std::greater<int>());
    for (const int a : insertAt)
        t.insert(a + 1, Token(TokKind::Word, QStringLiteral(" COLLATE NOCASE")));
    return sqldialect::join(t);
}

namespace {

// Whether the tokens [from, to] make a constant: literals, operators and the
// conversions the rewriting writes, no name, parameter or other call.
bool constantTokens(const QVector<Token> &t, int from, int to)
{
    // Allowed words are these conversion names, CAST, AS and NULL, plus any word right after AS
    // (the type in CAST(1 AS INTEGER)). Any other word, a parameter, a dot or a name in quotes
    // makes the range not constant.
    static const QSet<QString> words = {
        QStringLiteral("RP_ASSIGN"), QStringLiteral("RP_CONVERT"), QStringLiteral("RP_INT"),
        QStringLiteral("RP_PLUS"),   QStringLiteral("RP_XOR"),     QStringLiteral("ROUND"),
        QStringLiteral("CAST"),      QStringLiteral("AS"),         QStringLiteral("NULL")};
    for (int k = from; k <= to; ++k) {
        if (!significant(t[k]))
            continue;
        if (t[k].kind == TokKind::Word) {
            const int p = prevSig(t, k - 1);
            if (!words.contains(t[k].text.toUpper()) && !(p >= 0 && t[p].is("AS")))
                return false;
        } else if (t[k].kind != TokKind::String && t[k].kind != TokKind::Number && t[k].kind != TokKind::Op
                   && t[k].kind != TokKind::Open && t[k].kind != TokKind::Close && t[k].kind != TokKind::Comma) {
            return false;
        }
    }
    return true;
}

// The second argument of the call whose group is [open, close]: its text.
QString secondArgument(const QVector<Token> &t, int open, int close)
{
    // Gives the text between the first comma and the second, or the Close: rp_assign(x, 5) gives "
    // 5". A call with no comma gives a null text.
    const QVector<int> commas = argumentCommas(t, open, close);
    return commas.isEmpty() ? QString() : text(t, commas[0] + 1, commas.value(1, close));
}

} // namespace

QString foldDefaults(const QString &sql,
                     const std::function<bool(const QString &expression, QString *literal)> &evaluate)
{
    if (!sql.contains(QLatin1String("rp_assign"), Qt::CaseInsensitive))
        return sql;
    QVector<Token> t = sqldialect::tokenize(sql);
    const int f = nextSig(t, 0);
    if (f < 0 || !(t[f].is("CREATE") || t[f].is("ALTER")))
        return sql;
    const bool alter = t[f].is("ALTER");
    bool changed = false;
    // Walks from the end back, so a replacement at or after i never moves the tokens still to be
    // visited.
    for (int i = int(t.size()) - 1; i >= 0; --i) {
        // The pattern is DEFAULT ( rp_assign( ... ) ): the default in parentheses, with the call
        // right after the Open.
        const int o = t[i].is("DEFAULT") ? nextSig(t, i + 1) : -1;
        const int call = o >= 0 && t[o].kind == TokKind::Open ? nextSig(t, o + 1) : -1;
        const int args = call >= 0 && t[call].is("rp_assign") ? nextSig(t, call + 1) : -1;
        if (args < 0 || t[args].kind != TokKind::Open)
            continue;
        // The call has to be all that the parenthesis holds: the next significant token after the
        // call's Close must be the outer Close. c at or past the token count means the outer
        // parenthesis is never closed.
        const int c = matchClose(t, o), argsClose = matchClose(t, args);
        if (c >= t.size() || nextSig(t, argsClose + 1) != c)
            continue;
        QString literal;
        // Thanks to the short-circuit, evaluate is asked only when the call's tokens are constant.
        // It gets the text from rp_assign through its Close and, on success, writes the result as
        // a literal.
        if (!(constantTokens(t, call, argsClose) && evaluate(text(t, call, argsClose + 1), &literal))) {
            // In CREATE, a default that cannot be folded stays as written. In ALTER it becomes the
            // call's second argument in parentheses, so DEFAULT (rp_assign(x, y)) turns into
            // DEFAULT (y).
            if (!alter)
                continue;
            literal = QLatin1Char('(') + secondArgument(t, args, argsClose).trimmed() + QLatin1Char(')');
        }
        // The whole parenthesised default, from its Open to its Close, becomes one token. A folded
        // default therefore loses its outer parentheses: DEFAULT (rp_assign(...)) becomes DEFAULT
        // 5 when evaluate gives "5".
        t.remove(o, c - o + 1);
        t.insert(o, Token(TokKind::Word, literal));
        changed = true;
    }
    return changed ? sqldialect::join(t) : sql;
}

QString cutIsNullToFirstType(const QString &sql, int varBase, const QStringList &varTypes)
{
    if (!sql.contains(QLatin1String("IFNULL"), Qt::CaseInsensitive))
        return sql;
    QVector<Token> t = sqldialect::tokenize(sql);
    // Matches a char, varchar, nchar or nvarchar type with a length, in any case: varchar(10)
    // gives 10, while varchar(max) or a bare char gives no match and no cut.
    static const QRegularExpression textType(QStringLiteral("^n?(?:var)?char\\s*\\(\\s*(\\d+)\\s*\\)$"),
                                             QRegularExpression::CaseInsensitiveOption);
    struct Cut {
        int from, to, length;
    };
    QVector<Cut> cuts;
    for (int i = 0; i < t.size(); ++i) {
        if (!t[i].is("IFNULL"))
            continue;
        const int open = nextSig(t, i + 1);
        if (open < 0 || t[open].kind != TokKind::Open)
            continue;
        const int close = matchClose(t, open);
        // When the IFNULL has no comma, there is no first argument to measure: end is -1, last
        // then -1, and the call is passed over.
        const int end = argumentCommas(t, open, close).value(0, -1); // the first argument ends before it
        const int first = nextSig(t, open + 1), last = end > 0 ? prevSig(t, end - 1) : -1;
        if (first < 0 || last < first)
            continue;
        QString type;
        // For a single parameter, the number after its first character, less varBase and one,
        // indexes varTypes. Example: varBase 2 and ?5 give index 2, the third type.
        if (first == last && t[first].kind == TokKind::Param && t[first].text.size() > 1) {
            const int n = t[first].text.mid(1).toInt() - varBase - 1;
            if (n >= 0 && n < varTypes.size())
                type = varTypes.at(n);
        } else if (t[first].is("CAST")) {
            const int castOpen = nextSig(t, first + 1);
            // The CAST's group has to end at the first argument's last token, so the whole first
            // argument is the CAST. The type is the text after its last AS at the CAST's own
            // level.
            if (castOpen >= 0 && t[castOpen].kind == TokKind::Open && matchClose(t, castOpen) == last) {
                int as = -1, d = 0;
                for (int k = castOpen + 1; k < last; ++k) {
                    if (t[k].kind == TokKind::Open)
                        ++d;
                    else if (t[k].kind == TokKind::Close)
                        --d;
                    else if (d == 0 && t[k].is("AS"))
                        as = k;
                }
                if (as > 0)
                    type = text(t, as + 1, last).trimmed();
            }
        }
        const QRegularExpressionMatch m = textType.match(type);
        // Example: IFNULL(CAST(a AS varchar(5)), 'abcdefgh') becomes substr(IFNULL(CAST(a AS
        // varchar(5)), 'abcdefgh'), 1, 5), cutting the result to the first argument's length.
        if (m.hasMatch() && close < t.size())
            cuts.append(Cut{i, close, m.captured(1).toInt()});
    }
    if (cuts.isEmpty())
        return sql;
    // the insertions from the last position back, so each leaves the
    // positions before it as they were
    QVector<std::pair<int, QString>> inserts;
    // Each cut makes two insertions: the end of substr right after the IFNULL's Close, and its
    // head before IFNULL itself.
    for (const Cut &k : std::as_const(cuts)) {
        inserts.append({k.to + 1, QStringLiteral(", 1, %1)").arg(k.length)});
        inserts.append({k.from, QStringLiteral("substr(")});
    }
    // The sort is stable, so pieces meant for the same position keep the order they were added in;
    // an inner IFNULL's pieces fall between those of its outer one.
    std::stable_sort(inserts.begin(), inserts.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[at, piece] : std::as_const(inserts))
        t.insert(at, Token(TokKind::Word, piece));
    return sqldialect::join(t);
}

QString assignRowByRow(const QString &sql, const QVector<int> &targets)
{
    // An empty result means the statement is left alone: no leading SELECT, no list, an item count
    // other than targets' count, or no item that reads a target.
    QVector<Token> t = sqldialect::tokenize(sql);
    const int select = nextSig(t, 0);
    if (select < 0 || !t[select].is("SELECT"))
        return QString();
    int start = nextSig(t, select + 1);
    if (start >= 0 && (t[start].is("DISTINCT") || t[start].is("ALL")))
        start = nextSig(t, start + 1);
    if (start < 0)
        return QString();
    const int end = selectListEnd(t, select, int(t.size()));
    // the items' ranges
    QVector<std::pair<int, int>> items;
    // Items are split at commas of the list's own level; each range is half-open and holds its
    // trailing whitespace.
    int depth = 0, from = start;
    for (int k = start; k < end; ++k) {
        if (t[k].kind == TokKind::Open)
            ++depth;
        else if (t[k].kind == TokKind::Close)
            --depth;
        else if (depth == 0 && t[k].kind == TokKind::Comma) {
            items.append({from, k});
            from = k + 1;
        }
    }
    items.append({from, end});
    // targets gives, per item in order, the parameter number that item is assigned to, so the two
    // counts must agree.
    if (items.size() != targets.size())
        return QString();
    // A token counts only when it is a parameter written ?n with n among targets; any other
    // parameter is kept as it stands.
    const auto assigned = [&](const Token &k) {
        if (k.kind != TokKind::Param || k.text.size() < 2 || !k.text.startsWith(u'?'))
            return 0;
        const int n = k.text.mid(1).toInt();
        return targets.contains(n) ? n : 0;
    };
    bool reads = false;
    for (const auto &[a, b] : std::as_const(items))
        for (int k = a; k < b; ++k)
            reads = reads || assigned(t[k]) != 0;
    if (!reads)
        return QString();
    QString out = text(t, 0, start);
    // Example: targets {1, 2} and "SELECT ?2 + 1, ?1 FROM t" give, spacing aside, "SELECT
    // rp_set(1, rp_var(2) + 1), rp_set(2, rp_var(1)) FROM t".
    for (int i = 0; i < items.size(); ++i) {
        QString item;
        for (int k = items[i].first; k < items[i].second; ++k) {
            const int n = assigned(t[k]);
            item += n ? QStringLiteral("rp_var(%1)").arg(n) : t[k].text;
        }
        if (i > 0)
            out += QStringLiteral(", ");
        out += QStringLiteral("rp_set(%1, %2)").arg(targets[i]).arg(item.trimmed());
    }
    out += QLatin1Char(' ') + text(t, end, int(t.size()));
    return out;
}

// out is filled as the parse goes, so some fields can already be set when false is returned; only
// a true result means all of them hold.
bool identityNumbering(const QString &sql, IdentityNumbering *out)
{
    const QVector<Token> t = sqldialect::tokenize(sql);
    int k = nextSig(t, 0);
    if (k < 0 || !t[k].is("CREATE"))
        return false;
    k = nextSig(t, k + 1);
    out->temporary = k >= 0 && (t[k].is("TEMP") || t[k].is("TEMPORARY"));
    if (out->temporary)
        k = nextSig(t, k + 1);
    if (k < 0 || !t[k].is("TABLE"))
        return false;
    k = nextSig(t, k + 1);
    if (k >= 0 && t[k].is("IF"))
        k = nextSig(t, nextSig(t, nextSig(t, k + 1) + 1) + 1);
    if (k < 0 || !isName(t[k]))
        return false;
    int last = k;
    // Follows dotted parts to the last one: for main.t, k stays at main and last moves to t.
    for (int n = nextSig(t, k + 1); n >= 0 && t[n].kind == TokKind::Dot; n = nextSig(t, last + 1))
        last = nextSig(t, n + 1);
    if (last < 0)
        return false;
    // table is the name as written, schema and quotes included, and bare is its last part as
    // written. For "main"."T" that gives name T and schema main.
    out->table = text(t, k, last + 1).trimmed();
    out->name = unquoted(t[last]);
    out->bare = t[last].text;
    out->schema = out->temporary ? QStringLiteral("temp") : last > k ? unquoted(t[k]) : QStringLiteral("main");
    const int open = nextSig(t, last + 1);
    if (open < 0 || t[open].kind != TokKind::Open)
        return false;
    static const QRegularExpression note(QStringLiteral("^/\\*rp_identity (-?\\d+) (-?\\d+)\\*/$"));
    int item = open + 1, depth = 0;
    // Only definitions in the list's own parentheses are searched: a Close at depth zero ends the
    // search, and item follows the start of the definition the current token belongs to.
    for (int i = open + 1; i < t.size(); ++i) {
        if (t[i].kind == TokKind::Open)
            ++depth;
        else if (t[i].kind == TokKind::Close && --depth < 0)
            break;
        else if (depth == 0 && t[i].kind == TokKind::Comma)
            item = i + 1;
        if (t[i].kind != TokKind::Comment)
            continue;
        const QRegularExpressionMatch m = note.match(t[i].text);
        const int column = nextSig(t, item);
        if (!m.hasMatch() || column < 0 || !isName(t[column]))
            continue;
        out->column = t[column].text;
        out->seed = m.captured(1).toLongLong();
        out->step = m.captured(2).toLongLong();
        return true;
    }
    return false;
}

QString globalTempTables(const QString &sql, QString *created)
{
    if (!sql.contains(QLatin1String("##")))
        return sql;
    QVector<Token> t = sqldialect::tokenize(sql);
    const QString schema = QLatin1String(kGlobalSchema);
    bool changed = false;
    // the name as the server reads it, whatever its quotes ("##T", [##T])
    const auto nameOf = [](const Token &k) {
        // Brackets double a closing bracket and quotes double a quote, and each is undone by its
        // own rule: [##a]]b] gives ##a]b.
        return k.kind == TokKind::Bracketed ? unquoted(k).replace(QLatin1String("]]"), QLatin1String("]"))
                                            : unquoted(k).replace(QLatin1String("\"\""), QLatin1String("\""));
    };
    const auto global = [&](const Token &k) {
        // A bare word never counts, whatever its text; only quoted or bracketed names starting
        // with ## do.
        return (k.kind == TokKind::Quoted || k.kind == TokKind::Bracketed) && nameOf(k).startsWith(QLatin1String("##"));
    };
    for (int i = 0; i < t.size(); ++i) {
        if (global(t[i])) {
            const int before = prevSig(t, i - 1);
            if (before >= 0 && t[before].kind == TokKind::Dot)
                continue;
            // CREATE TEMP TABLE "##T": a table of the shared database
            if (before >= 0 && t[before].is("TABLE")) {
                // SQLite refuses a TEMP table whose name is qualified with another schema. TEMP is
                // therefore blanked, with an empty Space token that keeps every index, and the
                // table is made in the shared schema. created gets the name only when CREATE
                // stands right before.
                const int temp = prevSig(t, before - 1);
                if (temp >= 0 && (t[temp].is("TEMP") || t[temp].is("TEMPORARY"))) {
                    t[temp] = Token(TokKind::Space, QString());
                    const int create = prevSig(t, temp - 1);
                    if (created && create >= 0 && t[create].is("CREATE"))
                        *created = nameOf(t[i]);
                }
            }
            // Example: [##T] becomes kGlobalSchema."##T": the schema comes first and the name is
            // re-quoted in double quotes.
            t[i].text = schema + QLatin1Char('.') + quoted(nameOf(t[i]));
            changed = true;
            continue;
        }
        // OBJECT_ID('##T'): "... FROM sqlite_temp_master WHERE name = '##T'"
        if (t[i].is("sqlite_temp_master")) {
            // Only the exact sequence sqlite_temp_master WHERE name = '##...' is switched to the
            // shared schema's sqlite_master; any other query of sqlite_temp_master is left alone.
            const int where = nextSig(t, i + 1);
            const int name = where >= 0 ? nextSig(t, where + 1) : -1;
            const int eq = name >= 0 ? nextSig(t, name + 1) : -1;
            const int literal = eq >= 0 ? nextSig(t, eq + 1) : -1;
            if (literal >= 0 && t[where].is("WHERE") && t[name].is("name") && t[eq].text == QLatin1String("=")
                && t[literal].kind == TokKind::String && t[literal].text.startsWith(QLatin1String("'##"))) {
                t[i].text = schema + QStringLiteral(".sqlite_master");
                changed = true;
            }
        }
    }
    return changed ? sqldialect::join(t) : sql;
}

bool callerMay(int action, const char *object, const char *detail, const char *database,
               const std::function<bool(const QString &)> &rewriting)
{
    if (action == SQLITE_READ && !(database && qstricmp(database, kGlobalSchema) == 0))
        return true; // the common case, asked of every column a statement reads
    // ALTER TABLE names its database first, then its table
    const char *tableName = action == SQLITE_ALTER_TABLE ? detail : object;
    // A missing name reads as empty text, which starts with none of the prefixes tested below.
    const QString table = QString::fromUtf8(tableName ? tableName : "");
    if (action == SQLITE_ALTER_TABLE)
        database = object;
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
    case SQLITE_ANALYZE:
    // These actions are refused whatever their arguments.
    case SQLITE_CREATE_TEMP_VIEW: return false; // (SQLITE_REINDEX is asked of every CREATE INDEX)
    case SQLITE_FUNCTION: {
        const QString function = QString::fromUtf8(detail ? detail : "");
        // For SQLITE_FUNCTION, detail holds the function's name. A function that
        // sqldialect::unreachableFunction names is allowed only when rewriting allows that name.
        return !sqldialect::unreachableFunction(function) || rewriting(function);
    }
    // A view whose name begins with '#' is refused. Any other view is allowed without the
    // shared-schema test below.
    case SQLITE_CREATE_VIEW: return !table.startsWith(u'#');
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_CREATE_TABLE:
    case SQLITE_DROP_TABLE:
    case SQLITE_ALTER_TABLE:
        // Writing to or changing RP_PROCEDURES, in any case, is refused; reading it is not.
        if (table.compare(QLatin1String("RP_PROCEDURES"), Qt::CaseInsensitive) == 0)
            return false;
        break;
    default: break;
    }
    // the shared database of the global temporary tables: those tables (and
    // the catalogue SQLite keeps of them), never their owners
    const bool shared = database && qstricmp(database, kGlobalSchema) == 0;
    const bool onTable = action == SQLITE_READ || action == SQLITE_INSERT || action == SQLITE_UPDATE
        || action == SQLITE_DELETE || action == SQLITE_CREATE_TABLE || action == SQLITE_DROP_TABLE
        || action == SQLITE_ALTER_TABLE;
    return !(shared && onTable && !table.startsWith(QLatin1String("##"))
             && !table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive));
}

QStringList createdTypes(const QString &select)
{
    static const QRegularExpression note(QStringLiteral("^\\s*/\\*rp_tipos ([^*]*)\\*/"));
    // The match is case-sensitive and covers the whole entry: numeric with up to two digits each,
    // money, smallmoney, or a char, binary or varchar form with up to four digits. An empty entry
    // also matches and stays empty.
    static const QRegularExpression exact(QStringLiteral(
        "^(?:numeric\\(\\d{1,2},\\d{1,2}\\)|money|smallmoney|(?:n?char|n?varchar|binary|varbinary)\\(\\d{1,4}\\))?$"));
    const QRegularExpressionMatch m = note.match(select);
    if (!m.hasMatch())
        return {};
    // There is one entry per '|' piece, kept in place even when cleared, so the list keeps its
    // length and order.
    QStringList types = m.captured(1).split(QLatin1Char('|'));
    for (QString &type : types)
        if (!exact.match(type).hasMatch())
            type.clear();
    return types;
}

bool splitCreateAs(const QString &sql, QString *createHead, QString *name, QString *select)
{
    const QVector<Token> t = sqldialect::tokenize(sql);
    int k = nextSig(t, 0);
    if (k < 0 || !t[k].is("CREATE"))
        return false;
    k = nextSig(t, k + 1);
    if (k >= 0 && (t[k].is("TEMP") || t[k].is("TEMPORARY")))
        k = nextSig(t, k + 1);
    if (k < 0 || !t[k].is("TABLE"))
        return false;
    k = nextSig(t, k + 1);
    const int nameAt = k;
    // The AS test stops the name loop, so CREATE TABLE AS SELECT leaves nameAt equal to k and
    // fails below. IF NOT EXISTS also fails, because its NOT ends the name without being AS.
    while (k >= 0 && isName(t[k]) && !t[k].is("AS")) {
        const int n = nextSig(t, k + 1);
        if (n < 0 || t[n].kind != TokKind::Dot) {
            k = n;
            break;
        }
        k = nextSig(t, n + 1);
    }
    if (k < 0 || nameAt < 0 || nameAt >= k || !t[k].is("AS"))
        return false;
    QString head, rest;
    // head is everything before AS: "CREATE TABLE dbo.t AS SELECT 1" gives createHead "CREATE
    // TABLE dbo.t", name "dbo.t" and select "SELECT 1".
    for (int i = 0; i < k; ++i)
        head += t[i].text;
    *name = text(t, nameAt, k).trimmed();
    for (int i = k + 1; i < t.size(); ++i)
        rest += t[i].text;
    *createHead = head.trimmed();
    *select = rest.trimmed();
    return true;
}

namespace {

// One part of a compound select: its tokens' range and the operator before it.
struct Part {
    int from, to; // [from, to)
    QString op;   // "" for the first part
};

// Whether the range holds the name as a table (a word equal to it, not after a dot).
bool names(const QVector<Token> &t, int from, int to, const QString &name)
{
    // Any name token equal to it counts, a column or alias of that name too, unless a dot stands
    // before it. The comparison is unquoted and case-insensitive.
    for (int i = from; i < to; ++i)
        if (isName(t[i]) && unquoted(t[i]).compare(name, Qt::CaseInsensitive) == 0) {
            const int p = prevSig(t, i - 1);
            if (p < 0 || t[p].kind != TokKind::Dot)
                return true;
        }
    return false;
}

// The bounded text of one recursive expression (its name at `nameAt`, its
// column list or -1, its body between the Open `open` and its Close), or a
// null text when its form is not one this can bound.
QString bounded(const QVector<Token> &t, int nameAt, int colsOpen, int open, int close, int maxLevels,
                const std::function<QStringList(const QString &)> &columnsOf)
{
    // Example: WITH r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) at 100 levels gives, spacing
    // aside, "rp_niveles_r"("n", rp_nivel) AS (SELECT 1, 0 UNION ALL SELECT n + 1,
    // rp_recursion("rp_niveles_r".rp_nivel, 100) FROM "rp_niveles_r"), r("n") AS (SELECT "n" FROM
    // "rp_niveles_r").
    const QString name = unquoted(t[nameAt]);
    // the body's parts at its own level
    QVector<Part> parts;
    int depth = 0, start = open + 1;
    QString op;
    // The body is split at UNION, EXCEPT and INTERSECT of its own level; a following ALL joins the
    // operator and its token is skipped.
    for (int i = open + 1; i < close; ++i) {
        if (t[i].kind == TokKind::Open)
            ++depth;
        else if (t[i].kind == TokKind::Close)
            --depth;
        else if (depth == 0 && (t[i].is("UNION") || t[i].is("EXCEPT") || t[i].is("INTERSECT"))) {
            parts.append(Part{start, i, op});
            op = t[i].text;
            int n = nextSig(t, i + 1);
            if (n >= 0 && t[n].is("ALL")) {
                op += QStringLiteral(" ALL");
                i = n;
            }
            start = i + 1;
        }
    }
    parts.append(Part{start, close, op});
    // At least two parts are needed, and the first must not read the name itself, since it gives
    // the rows the recursion starts from.
    if (parts.size() < 2 || names(t, parts[0].from, parts[0].to, name))
        return QString();
    QStringList columns;
    // Columns come from the written column list, or else from columnsOf given the first part's
    // text. With none, the expression is left alone.
    if (colsOpen >= 0) {
        for (int i = colsOpen + 1; i < matchClose(t, colsOpen); ++i)
            if (isName(t[i]))
                columns << unquoted(t[i]);
    } else {
        columns = columnsOf(text(t, parts[0].from, parts[0].to));
    }
    if (columns.isEmpty())
        return QString();
    const QString twin = quoted(QStringLiteral("rp_niveles_") + name);
    QString body;
    for (const Part &p : parts) {
        const int select = nextSig(t, p.from);
        if (select < 0 || select >= p.to || !t[select].is("SELECT"))
            return QString(); // VALUES or a parenthesis: left as it is
        const int listEnd = selectListEnd(t, select, p.to);
        // A part that does not read the name gets level 0. A part that does gets rp_recursion over
        // the rp_nivel of the row it reads, with maxLevels.
        QString level = QStringLiteral("0");
        QString partText;
        if (names(t, p.from, p.to, name)) {
            // the recursive part reads the twin; its rows are one level deeper
            QString qualifier = twin;
            for (int i = p.from; i < p.to; ++i) {
                if (!isName(t[i]) || unquoted(t[i]).compare(name, Qt::CaseInsensitive) != 0)
                    continue;
                const int before = prevSig(t, i - 1), after = nextSig(t, i + 1);
                if (before >= 0 && t[before].kind == TokKind::Dot)
                    continue;
                // An alias after the reference, with or without AS, qualifies rp_nivel. A clause
                // word after the name (WHERE, JOIN, ...) is no alias, and then the twin's name is
                // used. With several references, the last one decides.
                if (after >= 0 && after < p.to && t[after].kind != TokKind::Dot) {
                    int alias = after;
                    if (t[alias].is("AS"))
                        alias = nextSig(t, alias + 1);
                    if (alias >= 0 && alias < p.to && isName(t[alias]) && !isClauseWord(t[alias]))
                        qualifier = t[alias].text;
                }
            }
            level = QStringLiteral("rp_recursion(%1.rp_nivel, %2)").arg(qualifier).arg(maxLevels);
        }
        for (int i = p.from; i < p.to; ++i) {
            // The level becomes one more column at the end of the select list, before FROM or
            // whatever ends it; when nothing ends the list, it goes at the part's end.
            if (i == listEnd)
                partText += QStringLiteral(", ") + level + QLatin1Char(' ');
            const int before = prevSig(t, i - 1);
            // Every reference not after a dot is replaced with the twin's name, including one used
            // as a qualifier: r.n becomes "rp_niveles_r".n.
            if (isName(t[i]) && unquoted(t[i]).compare(name, Qt::CaseInsensitive) == 0
                && !(before >= 0 && t[before].kind == TokKind::Dot))
                partText += twin;
            else
                partText += t[i].text;
        }
        if (listEnd >= p.to)
            partText += QStringLiteral(", ") + level + QLatin1Char(' ');
        if (!p.op.isEmpty())
            body += p.op;
        body += partText;
    }
    QStringList quotedColumns;
    for (const QString &c : std::as_const(columns))
        quotedColumns << quoted(c);
    const QString list = quotedColumns.join(QStringLiteral(", "));
    // The replacement is two expressions. The twin carries the level column, and one under the
    // original name, as written, selects the columns back from it, so the rest of the statement
    // still reads that name.
    return QStringLiteral("%1(%2, rp_nivel) AS (%3), %4(%2) AS (SELECT %2 FROM %1)")
        .arg(twin, list, body, t[nameAt].text);
}

} // namespace

QString boundRecursion(const QString &sql, int maxLevels,
                       const std::function<QStringList(const QString &select)> &columnsOf)
{
    // A limit of zero or less leaves the statement as written, as does a statement without WITH.
    if (maxLevels <= 0 || !sql.contains(QLatin1String("WITH"), Qt::CaseInsensitive))
        return sql;
    QVector<Token> t = sqldialect::tokenize(sql);
    struct Change {
        int from, to; // tokens replaced, [from, to]
        QString text;
    };
    QVector<Change> changes;
    // Every WITH is scanned, nested ones included, each with its list of named expressions.
    for (int w = 0; w < t.size(); ++w) {
        if (!t[w].is("WITH"))
            continue;
        int j = nextSig(t, w + 1);
        if (j >= 0 && t[j].is("RECURSIVE"))
            j = nextSig(t, j + 1);
        // Each entry has the form name [(columns)] AS [NOT] [MATERIALIZED] ( body ), separated by
        // commas; any other form ends this WITH's list.
        while (j >= 0 && isName(t[j])) {
            int k = nextSig(t, j + 1);
            int colsOpen = -1;
            if (k >= 0 && t[k].kind == TokKind::Open) {
                colsOpen = k;
                k = nextSig(t, matchClose(t, k) + 1);
            }
            if (k < 0 || !t[k].is("AS"))
                break;
            int open = nextSig(t, k + 1);
            if (open >= 0 && t[open].is("NOT"))
                open = nextSig(t, open + 1);
            if (open >= 0 && t[open].is("MATERIALIZED"))
                open = nextSig(t, open + 1);
            if (open < 0 || t[open].kind != TokKind::Open)
                break;
            const int close = matchClose(t, open);
            if (close >= t.size())
                break;
            // Only an expression whose body reads its own name is bounded. The change covers the
            // name through the body's Close, the column list included.
            if (names(t, open + 1, close, unquoted(t[j]))) {
                const QString b = bounded(t, j, colsOpen, open, close, maxLevels, columnsOf);
                if (!b.isNull())
                    changes.append(Change{j, close, b});
            }
            const int comma = nextSig(t, close + 1);
            if (comma < 0 || t[comma].kind != TokKind::Comma)
                break;
            j = nextSig(t, comma + 1);
        }
    }
    if (changes.isEmpty())
        return sql;
    // from the last: the earlier indexes stay valid (the ranges never overlap
    // but one inside another's body, which the outer change already holds)
    std::sort(changes.begin(), changes.end(), [](const Change &a, const Change &b) { return a.from > b.from; });
    // lowest is the first index of the last change applied; a later change whose range reaches it
    // is skipped.
    int lowest = int(t.size());
    for (const Change &c : changes) {
        if (c.to >= lowest)
            continue; // inside a range already replaced
        t.remove(c.from, c.to - c.from + 1);
        t.insert(c.from, Token(TokKind::Word, c.text));
        lowest = c.from;
    }
    return sqldialect::join(t);
}

} // namespace sqliterules
