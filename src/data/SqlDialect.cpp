#include "SqlDialect.h"

#include "SqlExpression.h"
#include "SqliteFunctions.h"

#include <QDate>
#include <cmath>
#include <QRegularExpression>
#include <QSet>
#include <QTime>
#include <QVariant>

namespace sqldialect {

bool Token::is(const char *word) const
{
    return kind == TokKind::Word && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

static bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'#';
}
static bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$' || c == u'@';
}

// The index after the closing character of a quoted run starting at i (a
// doubled closing character stays inside); the end of the text when unclosed.
static int quotedEnd(const QString &s, int i, QChar close)
{
    const int n = s.size();
    while (i < n) {
        if (s[i] == close) {
            if (i + 1 < n && s[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return n;
}

QVector<Token> tokenize(const QString &s)
{
    QVector<Token> out;
    const int n = s.size();
    int i = 0;
    auto push = [&](TokKind k, int from, int to) { out.append(Token{k, s.mid(from, to - from)}); };
    while (i < n) {
        const QChar c = s[i];
        const int start = i;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            push(TokKind::Space, start, i);
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
            push(TokKind::Comment, start, i);
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            int e = s.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? n : e + 2;
            push(TokKind::Comment, start, i);
        } else if (c == u'\'' || ((c == u'N' || c == u'n') && i + 1 < n && s[i + 1] == u'\'')) {
            i = quotedEnd(s, i + ((c == u'\'') ? 1 : 2), u'\'');
            push(TokKind::String, start, i);
        } else if (c == u'[') {
            i = quotedEnd(s, i + 1, u']');
            push(TokKind::Bracketed, start, i);
        } else if (c == u'"') {
            ++i;
            while (i < n && s[i] != u'"')
                ++i;
            if (i < n)
                ++i;
            push(TokKind::Quoted, start, i);
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            while (i < n && (s[i].isDigit() || s[i] == u'.'))
                ++i;
            if (i < n && (s[i] == u'e' || s[i] == u'E') && i + 1 < n
                && (s[i + 1].isDigit()
                    || ((s[i + 1] == u'+' || s[i + 1] == u'-') && i + 2 < n && s[i + 2].isDigit()))) {
                i += 2;
                while (i < n && s[i].isDigit())
                    ++i;
            }
            push(TokKind::Number, start, i);
        } else if (c == u'?') {
            ++i;
            while (i < n && s[i].isDigit())
                ++i;
            push(TokKind::Param, start, i);
        } else if (c == u'@' && i + 1 < n && s[i + 1] == u'@') {
            i += 2;
            while (i < n && isWordChar(s[i]))
                ++i;
            push(TokKind::Word, start, i);
        } else if ((c == u'@' || c == u':') && i + 1 < n && isWordStart(s[i + 1])) {
            ++i;
            while (i < n && isWordChar(s[i]))
                ++i;
            push(TokKind::Param, start, i);
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(s[i]))
                ++i;
            push(TokKind::Word, start, i);
        } else if (c == u'(') {
            ++i;
            push(TokKind::Open, start, i);
        } else if (c == u')') {
            ++i;
            push(TokKind::Close, start, i);
        } else if (c == u',') {
            ++i;
            push(TokKind::Comma, start, i);
        } else if (c == u';') {
            ++i;
            push(TokKind::Semicolon, start, i);
        } else if (c == u'.') {
            ++i;
            push(TokKind::Dot, start, i);
        } else {
            static const char *two[] = {"<>", "<=", ">=", "!=", "||", "==", "!<", "!>"};
            bool done = false;
            for (const char *t : two) {
                if (s.mid(i, 2) == QLatin1String(t)) {
                    i += 2;
                    push(TokKind::Op, start, i);
                    done = true;
                    break;
                }
            }
            if (!done) {
                ++i;
                push(TokKind::Op, start, i);
            }
        }
    }
    return out;
}

QString join(const QVector<Token> &tokens)
{
    QString r;
    for (const Token &t : tokens)
        r += t.text;
    return r;
}

static bool significant(const Token &t)
{
    return t.kind != TokKind::Space && t.kind != TokKind::Comment;
}

// Index of the next significant token at or after i, or -1.
static int nextSig(const QVector<Token> &t, int i)
{
    for (; i < t.size(); ++i)
        if (significant(t[i]))
            return i;
    return -1;
}
static int prevSig(const QVector<Token> &t, int i)
{
    for (; i >= 0; --i)
        if (significant(t[i]))
            return i;
    return -1;
}
// Index of the Close matching the Open at i (or t.size()).
static int matchClose(const QVector<Token> &t, int i)
{
    int depth = 0;
    for (int k = i; k < t.size(); ++k) {
        if (t[k].kind == TokKind::Open)
            ++depth;
        else if (t[k].kind == TokKind::Close && --depth == 0)
            return k;
    }
    return t.size();
}

// How deep parentheses and CASE blocks may nest in a statement.
static const int kMaxNesting = 128;

// ---------------------------------------------------------------- schema

// A table named by the statement being rewritten, with its alias.
struct TableRef {
    QString name, alias; // unquoted, as written
};

// What the rewriting of one statement knows beyond its text: the schema it
// may ask, and the tables the statement names.
struct RewriteContext {
    SchemaInfo *schema = nullptr;
    QVector<TableRef> tables;
};
static thread_local RewriteContext *g_ctx = nullptr;

namespace {
class ContextGuard {
public:
    explicit ContextGuard(SchemaInfo *schema) : m_prev(g_ctx)
    {
        m_ctx.schema = schema;
        g_ctx = &m_ctx;
    }
    ~ContextGuard() { g_ctx = m_prev; }
    ContextGuard(const ContextGuard &) = delete;
    ContextGuard &operator=(const ContextGuard &) = delete;

private:
    RewriteContext m_ctx;
    RewriteContext *m_prev;
};
} // namespace

// A name token's text without its brackets or quotes.
static QString nameOf(const Token &k)
{
    if (k.kind == TokKind::Bracketed)
        return k.text.mid(1, k.text.size() - 2).replace(QLatin1String("]]"), QLatin1String("]"));
    if (k.kind == TokKind::Quoted)
        return k.text.mid(1, k.text.size() - 2);
    return k.text;
}

static bool isNameToken(const Token &k)
{
    return k.kind == TokKind::Word || k.kind == TokKind::Bracketed || k.kind == TokKind::Quoted;
}

// Words that end a table reference (no alias).
static bool isClauseWord(const Token &k)
{
    static const QSet<QString> s = {"WHERE",   "JOIN",    "INNER",  "LEFT",   "RIGHT",   "OUTER",     "CROSS",  "FULL",
                                    "ON",      "ORDER",   "GROUP",  "HAVING", "UNION",   "SET",       "FROM",   "LIMIT",
                                    "WITH",    "AS",      "VALUES", "SELECT", "EXCEPT",  "INTERSECT", "OPTION", "USING",
                                    "NATURAL", "DEFAULT", "OUTPUT", "WHEN",   "THEN",    "ELSE",      "END",    "AND",
                                    "OR",      "NOT",     "IN",     "IS",     "BETWEEN", "LIKE",      "INTO"};
    return k.kind == TokKind::Word && s.contains(k.text.toUpper());
}

// The last part of the dotted name that starts at i ("a", "a.b", "a.b.c").
static int dottedNameEnd(const QVector<Token> &t, int i)
{
    int last = i;
    for (;;) {
        const int d = nextSig(t, last + 1);
        const int n = d >= 0 ? nextSig(t, d + 1) : -1;
        if (d < 0 || t[d].kind != TokKind::Dot || n < 0 || !isNameToken(t[n]))
            return last;
        last = n;
    }
}

// The table reference starting at i (a name, possibly owner.name): its name,
// its alias and the index after it. False when no name starts there.
static bool tableRefAt(const QVector<Token> &t, int i, TableRef *ref, int *after)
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
static QVector<TableRef> collectTables(const QVector<Token> &t)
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

// A column name that reads as a date where no table can tell (an empty
// table, a derived table's column).
static bool dateLikeName(const QString &column)
{
    static const QRegularExpression re(QStringLiteral("fecha|date|^fec|^dia$|^hora$"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(column).hasMatch();
}

// Whether the column (qualifier may be empty) holds dates, as the schema
// tells for the tables of the statement.
static bool dateColumn(const QString &qualifier, const QString &column)
{
    SchemaInfo *schema = g_ctx ? g_ctx->schema : nullptr;
    if (!schema)
        return true;
    QStringList candidates;
    bool qualifierKnown = false;
    for (const TableRef &r : g_ctx->tables) {
        if (!qualifier.isEmpty()) {
            const bool byAlias = r.alias.compare(qualifier, Qt::CaseInsensitive) == 0;
            const bool byName = r.alias.isEmpty() && r.name.compare(qualifier, Qt::CaseInsensitive) == 0;
            if (!byAlias && !byName && r.name.compare(qualifier, Qt::CaseInsensitive) != 0)
                continue;
            qualifierKnown = true;
        }
        if (!candidates.contains(r.name, Qt::CaseInsensitive))
            candidates.append(r.name);
    }
    if (!qualifier.isEmpty() && !qualifierKnown && schema->hasTable(qualifier))
        candidates = {qualifier};
    bool other = false;
    for (const QString &table : candidates) {
        const SchemaInfo::Kind k = schema->columnKind(table, column);
        if (k == SchemaInfo::Kind::Date)
            return true;
        if (k == SchemaInfo::Kind::Other)
            other = true;
    }
    return !other && dateLikeName(column);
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

static void eraseRange(QVector<Token> &t, int from, int to) // [from, to]
{
    t.remove(from, to - from + 1);
}

static void removeLockHints(QVector<Token> &t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].is("WITH")) {
            int o = nextSig(t, i + 1);
            if (o < 0 || t[o].kind != TokKind::Open)
                continue;
            int c = matchClose(t, o);
            if (c >= t.size() || !isHintGroup(t, o, c))
                continue;
            eraseRange(t, i, c);
            t.insert(i, Token{TokKind::Space, QStringLiteral(" ")});
        } else if (t[i].kind == TokKind::Open) {
            int p = prevSig(t, i - 1);
            if (p < 0 || (t[p].kind != TokKind::Word && t[p].kind != TokKind::Bracketed))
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

static void removeOwner(QVector<Token> &t)
{
    for (int i = 0; i < t.size(); ++i) {
        const bool isDbo = t[i].is("dbo")
            || (t[i].kind == TokKind::Bracketed && t[i].text.compare(QLatin1String("[dbo]"), Qt::CaseInsensitive) == 0);
        if (!isDbo || i + 1 >= t.size() || t[i + 1].kind != TokKind::Dot)
            continue;
        int from = i;
        // database.dbo.name: drop the database part too
        if (i >= 2 && t[i - 1].kind == TokKind::Dot
            && (t[i - 2].kind == TokKind::Word || t[i - 2].kind == TokKind::Bracketed))
            from = i - 2;
        else if (i >= 1 && t[i - 1].kind == TokKind::Dot) // "..dbo" unusual
            from = i - 1;
        eraseRange(t, from, i + 1);
        i = from - 1;
    }
}

// A text as a SQL literal: every quote inside it doubled, so it never ends the literal.
static QString quoted(const QString &v)
{
    QString q = v;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Quotes the first argument of a function (DATEADD(day, ...)) when it is a word.
static void quoteFirstArg(QVector<Token> &t, int open)
{
    int a = nextSig(t, open + 1);
    if (a >= 0 && t[a].kind == TokKind::Word) {
        t[a].kind = TokKind::String;
        t[a].text = quoted(t[a].text);
    }
}

static QVector<Token> trimmed(const QVector<Token> &t);
static int topLevelWord(const QVector<Token> &t, int from, int to, const char *word);

static void rewriteFunctions(QVector<Token> &t)
{
    for (int i = 0; i < t.size(); ++i) {
        Token &k = t[i];
        if (k.kind == TokKind::String && (k.text.startsWith(u'N') || k.text.startsWith(u'n'))) {
            k.text.remove(0, 1);
            continue;
        }
        if (k.kind != TokKind::Word)
            continue;
        if (k.text.compare(QLatin1String("@@IDENTITY"), Qt::CaseInsensitive) == 0) {
            k.text = QStringLiteral("last_insert_rowid()");
            continue;
        }
        int o = nextSig(t, i + 1);
        const bool call = o >= 0 && t[o].kind == TokKind::Open;
        if (!call)
            continue;
        const QString u = k.text.toUpper();
        if (u == QLatin1String("ISNULL"))
            k.text = QStringLiteral("IFNULL");
        else if (u == QLatin1String("LEFT"))
            k.text = QStringLiteral("rp_left");
        else if (u == QLatin1String("RIGHT"))
            k.text = QStringLiteral("rp_right");
        else if (u == QLatin1String("SCOPE_IDENTITY"))
            k.text = QStringLiteral("last_insert_rowid");
        else if (u == QLatin1String("DATEADD") || u == QLatin1String("DATEDIFF") || u == QLatin1String("DATEPART")
                 || u == QLatin1String("DATENAME"))
            quoteFirstArg(t, o);
        else if (u == QLatin1String("CONVERT") || u == QLatin1String("TRY_CONVERT")) {
            // CONVERT(type[(n)], x[, style]) -> rp_convert('type', x[, style]); TRY_CONVERT keeps its name
            int c = matchClose(t, o);
            int depth = 0, comma = -1;
            for (int j = o + 1; j < c; ++j) {
                if (t[j].kind == TokKind::Open)
                    ++depth;
                else if (t[j].kind == TokKind::Close)
                    --depth;
                else if (t[j].kind == TokKind::Comma && depth == 0) {
                    comma = j;
                    break;
                }
            }
            if (comma < 0)
                continue;
            QString type;
            for (int j = o + 1; j < comma; ++j)
                if (significant(t[j]))
                    type += t[j].text;
            if (u == QLatin1String("CONVERT"))
                k.text = QStringLiteral("rp_convert");
            eraseRange(t, o + 1, comma - 1);
            t.insert(o + 1, Token{TokKind::String, quoted(type.toLower())});
        } else if (u == QLatin1String("TRY_CAST")) {
            // TRY_CAST(x AS type) -> TRY_CONVERT('type', x)
            const int c = matchClose(t, o);
            const int as = topLevelWord(t, o + 1, c, "AS");
            if (as < 0 || c >= t.size())
                continue;
            QString type;
            for (int j = as + 1; j < c; ++j)
                if (significant(t[j]))
                    type += t[j].text;
            QVector<Token> ins = {Token{TokKind::String, quoted(type.toLower())},
                                  Token{TokKind::Comma, QStringLiteral(", ")}};
            ins += trimmed(t.mid(o + 1, as - o - 1));
            eraseRange(t, o + 1, c - 1);
            for (int j = 0; j < ins.size(); ++j)
                t.insert(o + 1 + j, ins[j]);
            k.text = QStringLiteral("TRY_CONVERT");
        } else if (u == QLatin1String("CAST")) {
            // CAST(x AS date-type) -> rp_convert('type', x)
            int c = matchClose(t, o);
            int depth = 0, as = -1;
            for (int j = o + 1; j < c; ++j) {
                if (t[j].kind == TokKind::Open)
                    ++depth;
                else if (t[j].kind == TokKind::Close)
                    --depth;
                else if (depth == 0 && t[j].is("AS"))
                    as = j;
            }
            if (as < 0)
                continue;
            QString type;
            for (int j = as + 1; j < c; ++j)
                if (significant(t[j]))
                    type += t[j].text;
            const QString lt = type.toLower();
            if (!lt.startsWith(QLatin1String("date")) && !lt.startsWith(QLatin1String("smalldatetime")))
                continue;
            QVector<Token> expr = t.mid(o + 1, as - o - 1);
            eraseRange(t, o + 1, c - 1);
            QVector<Token> ins;
            ins.append(Token{TokKind::String, quoted(lt)});
            ins.append(Token{TokKind::Comma, QStringLiteral(",")});
            ins += expr;
            for (int j = 0; j < ins.size(); ++j)
                t.insert(o + 1 + j, ins[j]);
            k.text = QStringLiteral("rp_convert");
        }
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

static QVector<QVector<Token>> commaItems(const QVector<Token> &t, int from, int to);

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
                              + QStringLiteral(") / 100.0) AS INTEGER) FROM (SELECT "));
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

static QVector<Token> trimmed(const QVector<Token> &t)
{
    int b = 0, e = t.size();
    while (b < e && !significant(t[b]))
        ++b;
    while (e > b && !significant(t[e - 1]))
        --e;
    return t.mid(b, e - b);
}

static int numberParams(QVector<Token> &t, int next)
{
    for (Token &k : t)
        if (k.kind == TokKind::Param && k.text == QLatin1String("?"))
            k.text = QLatin1Char('?') + QString::number(next++);
    return next;
}

static bool isComparison(const Token &t)
{
    static const QSet<QString> cmp = {"=", "<>", "<", ">", "<=", ">=", "!=", "!<", "!>", "=="};
    return t.kind == TokKind::Op && cmp.contains(t.text);
}

// A text literal or parameter compared as a whole operand gets the SQL
// Server comparison (case, accents and trailing blanks ignored) even when the
// other side is an expression without a collation (LTRIM(col), a + b, ...).
static void addTextCollation(QVector<Token> &t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].kind != TokKind::String && !(t[i].kind == TokKind::Param && t[i].text.startsWith(u'?')))
            continue;
        const int p = prevSig(t, i - 1);
        const int n = nextSig(t, i + 1);
        const bool prevCmp = p >= 0 && isComparison(t[p]);
        const bool nextCmp = n >= 0 && isComparison(t[n]);
        const bool prevOp = p >= 0 && t[p].kind == TokKind::Op && !prevCmp;
        const bool nextOp = n >= 0 && ((t[n].kind == TokKind::Op && !nextCmp) || t[n].is("COLLATE"));
        if ((prevCmp && !nextOp) || (nextCmp && !prevOp)) {
            t.insert(i + 1, Token{TokKind::Word, QStringLiteral(" COLLATE NOCASE")});
            ++i;
        }
    }
}

// ---------------------------------------------------------------- dates
//
// The stored form: a date is the text 'yyyy-mm-dd', a date and time
// 'yyyy-mm-dd hh:mm:ss'; a date-time at midnight may be stored either way.
// Under that form ISO texts compare as the dates they hold, except that 'D'
// and 'D 00:00:00' are the same moment. So a date value compared with
// anything is written, by operator, in the form that gives the server's
// answer for both: ">=" and "<" take 'D', ">" and "<=" take 'D 00:00:00', "="
// becomes BETWEEN 'D' AND 'D 00:00:00' (a value with a time of day is one
// text). Everything stays a built-in comparison an index serves.

static QString rewriteTokens(QVector<Token> t, const QVariantList *params);

static bool isoStyle(int style)
{
    return sqlitefn::isIsoDateStyle(style);
}

static bool parseDateLiteral(const QString &in, int style, QDate *date, QTime *time)
{
    return sqlitefn::parseSqlServerDate(in, style, date, time);
}

static QString fullDateText(const QDate &d, const QTime &t)
{
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
        + t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

static QString unquoted(const Token &k)
{
    QString s = k.text;
    if (s.startsWith(u'N') || s.startsWith(u'n'))
        s.remove(0, 1);
    s = s.mid(1, s.size() - 2);
    s.replace(QLatin1String("''"), QLatin1String("'"));
    return s;
}

static Token exprToken(const QString &text, int dateType = 0, const QString &value = QString())
{
    Token k(TokKind::Expr, text);
    k.dateType = dateType;
    k.dateValue = value;
    return k;
}

// A known date as a literal of the given type (1 date, 2 date and time).
static Token dateLiteral(const QDate &d, const QTime &t, int type)
{
    const QString v = type == 1 ? d.toString(QStringLiteral("yyyy-MM-dd")) : fullDateText(d, t);
    return exprToken(quoted(v), type, v);
}

// The arguments of the call whose group opens at `open`, split at top-level commas.
static QVector<QVector<Token>> commaItems(const QVector<Token> &t, int from, int to);

static QVector<QVector<Token>> callArgs(const QVector<Token> &t, int open, int close)
{
    QVector<QVector<Token>> out = commaItems(t, open + 1, close);
    if (out.size() == 1 && out[0].isEmpty()) // no argument
        out.clear();
    return out;
}

// The known date an argument holds: a folded date expression, or a text
// literal read with the style.
static bool knownNumber(const QVector<Token> &a, qint64 *n);

static bool knownDate(const QVector<Token> &a, int style, QDate *d, QTime *t, int *type = nullptr)
{
    // a number is the server's day count from 1900-01-01 (0 is that day)
    qint64 days = 0;
    if (!a.isEmpty() && knownNumber(a, &days)) {
        *d = QDate(1900, 1, 1).addDays(days);
        *t = QTime(0, 0);
        if (type)
            *type = 2;
        return true;
    }
    if (a.size() != 1)
        return false;
    if (a[0].kind == TokKind::Expr && !a[0].dateValue.isEmpty()) {
        if (type)
            *type = a[0].dateType;
        return parseDateLiteral(a[0].dateValue, 0, d, t);
    }
    if (a[0].kind == TokKind::String && parseDateLiteral(unquoted(a[0]), style, d, t)) {
        if (type)
            *type = 2; // a text converted by the server is a datetime
        return true;
    }
    return false;
}

// A whole-number constant argument ("7", "-7").
static bool knownNumber(const QVector<Token> &a, qint64 *n)
{
    QString text;
    for (const Token &k : a) {
        if (!significant(k))
            continue;
        if (k.kind != TokKind::Number
            && !(k.kind == TokKind::Op && (k.text == QLatin1String("-") || k.text == QLatin1String("+"))))
            return false;
        text += k.text;
    }
    bool ok = false;
    *n = text.toLongLong(&ok);
    return ok;
}

static QString argText(const QVector<Token> &a, const QVariantList *params)
{
    return rewriteTokens(a, params).trimmed();
}

static bool hasParam(const QVector<Token> &a)
{
    for (const Token &k : a)
        if (k.kind == TokKind::Param)
            return true;
    return false;
}

// The SQL of a date argument: a known date as its literal, else the rewritten text.
static QString dateArgText(const QVector<Token> &a, const QVariantList *params)
{
    QDate d;
    QTime t;
    int type = 2;
    if (knownDate(a, 0, &d, &t, &type))
        return quoted(type == 1 ? d.toString(QStringLiteral("yyyy-MM-dd")) : fullDateText(d, t));
    // a count of days (DATEDIFF's, arithmetic on it): the server's day 0 is 1900-01-01
    const QVector<Token> x = trimmed(a);
    bool number = !x.isEmpty();
    for (const Token &k : x)
        if (significant(k) && !(k.kind == TokKind::Expr && k.dateType < 0) && k.kind != TokKind::Number
            && !(k.kind == TokKind::Op && QStringLiteral("+-*/").contains(k.text)) && k.kind != TokKind::Open
            && k.kind != TokKind::Close)
            number = false;
    if (number)
        return QStringLiteral("datetime('1900-01-01 00:00:00', (") + argText(a, params)
            + QStringLiteral(") || ' days')");
    return argText(a, params);
}

// The text forms of CONVERT's date styles: SQLite's strftime format and Qt's.
struct DateStyle {
    int style;
    const char *strftime;
    const char *qt;
};
static const DateStyle *dateStyle(int style)
{
    static const DateStyle styles[] = {
        {103, "%d/%m/%Y", "dd/MM/yyyy"},
        {3, "%d/%m/%y", "dd/MM/yy"},
        {101, "%m/%d/%Y", "MM/dd/yyyy"},
        {1, "%m/%d/%y", "MM/dd/yy"},
        {104, "%d.%m.%Y", "dd.MM.yyyy"},
        {105, "%d-%m-%Y", "dd-MM-yyyy"},
        {108, "%H:%M:%S", "HH:mm:ss"},
        {111, "%Y/%m/%d", "yyyy/MM/dd"},
        {112, "%Y%m%d", "yyyyMMdd"},
        {23, "%Y-%m-%d", "yyyy-MM-dd"},
        {20, "%Y-%m-%d %H:%M:%S", "yyyy-MM-dd HH:mm:ss"},
        {120, "%Y-%m-%d %H:%M:%S", "yyyy-MM-dd HH:mm:ss"},
        {21, "%Y-%m-%d %H:%M:%f", "yyyy-MM-dd HH:mm:ss.zzz"},
        {121, "%Y-%m-%d %H:%M:%f", "yyyy-MM-dd HH:mm:ss.zzz"},
        {126, "%Y-%m-%dT%H:%M:%f", "yyyy-MM-ddTHH:mm:ss.zzz"},
    };
    for (const DateStyle &d : styles)
        if (d.style == style)
            return &d;
    return nullptr;
}

// CONVERT(type, x[, style]) and CAST(x AS type) as one token (false: leave the call).
static bool convertCall(const QString &typeIn, const QVector<Token> &x, int style, bool styleGiven, bool isCast,
                        const QVariantList *params, Token *out)
{
    const QString type = typeIn.toLower();
    const QString base = type.section(QLatin1Char('('), 0, 0).trimmed();
    const int dateType = (base == QLatin1String("date")) ? 1
        : (base == QLatin1String("datetime") || base == QLatin1String("smalldatetime")
           || base == QLatin1String("datetime2"))
        ? 2
        : 0;
    QDate d;
    QTime t;
    if (dateType) {
        if (knownDate(x, style, &d, &t)) {
            *out = dateLiteral(d, dateType == 1 ? QTime(0, 0) : t, dateType);
            return true;
        }
        const QString xs = argText(x, params);
        if (x.size() == 1 && x[0].kind == TokKind::String) {
            if (unquoted(x[0]).trimmed().isEmpty()) { // '' is day 0
                *out = dateLiteral(QDate(1900, 1, 1), QTime(0, 0), dateType);
                return true;
            }
            *out = exprToken(QStringLiteral("rp_convert(") + quoted(base) + QStringLiteral(", ") + xs
                                 + (styleGiven ? QStringLiteral(", ") + QString::number(style) : QString())
                                 + QLatin1Char(')'),
                             dateType);
            return true;
        }
        if (x.size() == 1 && x[0].kind == TokKind::Expr && x[0].dateType == dateType) {
            *out = exprToken(xs, dateType);
        } else if (hasParam(x)) {
            // a value known only when bound: converted once per statement
            *out = exprToken(QStringLiteral("rp_convert(") + quoted(base) + QStringLiteral(", ") + xs
                                 + (styleGiven ? QStringLiteral(", ") + QString::number(style) : QString())
                                 + QLatin1Char(')'),
                             dateType);
        } else if (styleGiven && !isoStyle(style)) {
            // a column: its stored form is read by the built-in; a text in the
            // style's order (a day-first text column) by the provider's conversion
            const QString builtIn =
                (dateType == 1 ? QStringLiteral("date(") : QStringLiteral("datetime(")) + xs + QLatin1Char(')');
            *out = exprToken(QStringLiteral("COALESCE(") + builtIn + QStringLiteral(", rp_convert(") + quoted(base)
                                 + QStringLiteral(", ") + xs + QStringLiteral(", ") + QString::number(style)
                                 + QStringLiteral("))"),
                             dateType);
        } else {
            *out = exprToken((dateType == 1 ? QStringLiteral("date(") : QStringLiteral("datetime(")) + xs
                                 + QLatin1Char(')'),
                             dateType);
        }
        return true;
    }
    static const QSet<QString> exact = {"int",     "integer", "bigint", "smallint", "tinyint",   "bit",
                                        "decimal", "numeric", "dec",    "money",    "smallmoney"};
    const bool literalArg = x.size() == 1 && (x[0].kind == TokKind::String || x[0].kind == TokKind::Param);
    if (isCast && !exact.contains(base)
        && !(literalArg && (base == QLatin1String("float") || base == QLatin1String("real"))))
        return false; // texts, and floats of columns, are SQLite's own casts
    const bool text =
        base.contains(QLatin1String("char")) || base == QLatin1String("text") || base == QLatin1String("ntext");
    const int length = type.contains(QLatin1Char('('))
        ? type.section(QLatin1Char('('), 1).remove(QLatin1Char(')')).trimmed().toInt()
        : -1;
    const DateStyle *ds = dateStyle(style);
    if (text && styleGiven && ds) {
        const QString qt = QString::fromLatin1(ds->qt);
        qint64 number = 0;
        if (!knownNumber(x, &number) && knownDate(x, 0, &d, &t)) {
            QString v = QDateTime(d, t).toString(qt);
            if (length > 0)
                v = v.left(length);
            *out = Token(TokKind::String, quoted(v));
            return true;
        }
        QString e = QStringLiteral("strftime('") + QLatin1String(ds->strftime) + QStringLiteral("', ")
            + dateArgText(x, params) + QLatin1Char(')');
        if (length > 0 && length < qt.size())
            e = QStringLiteral("substr(") + e + QStringLiteral(", 1, ") + QString::number(length) + QLatin1Char(')');
        *out = exprToken(e);
        return true;
    }
    // numbers, and texts without a date style: the provider's conversion
    *out = exprToken(QStringLiteral("rp_convert(") + quoted(type) + QStringLiteral(", ") + argText(x, params)
                     + (styleGiven ? QStringLiteral(", ") + QString::number(style) : QString()) + QLatin1Char(')'));
    return true;
}

// The date part a DATEADD/DATEDIFF/DATEPART names, in its full name; empty
// for anything else (the call is then left as written).
static QString partOf(const QVector<Token> &a)
{
    static const QSet<QString> parts = {"day",    "month", "year",    "hour",      "minute",
                                        "second", "week",  "weekday", "dayofyear", "quarter"};
    if (a.size() != 1)
        return QString();
    QString part;
    if (a[0].kind == TokKind::Word)
        part = sqlitefn::canonicalDatePart(a[0].text);
    else if (a[0].kind == TokKind::String)
        part = sqlitefn::canonicalDatePart(unquoted(a[0]));
    return parts.contains(part) ? part : QString();
}

static QString intOf(const QString &e)
{
    return QStringLiteral("CAST(") + e + QStringLiteral(" AS INTEGER)");
}

// DATEPART(part, x), YEAR(x), MONTH(x), DAY(x).
static bool datePartCall(const QString &part, const QVector<Token> &x, const QVariantList *params, Token *out)
{
    QDate d;
    QTime t;
    if (knownDate(x, 0, &d, &t)) {
        *out = Token(TokKind::Number, QString::number(sqlitefn::datePart(part, QDateTime(d, t))));
        return true;
    }
    const QString xs = dateArgText(x, params);
    auto f = [&](const char *fmt) {
        return intOf(QStringLiteral("strftime('") + QLatin1String(fmt) + QStringLiteral("', ") + xs + QLatin1Char(')'));
    };
    QString e;
    if (part == QLatin1String("year"))
        e = f("%Y");
    else if (part == QLatin1String("month"))
        e = f("%m");
    else if (part == QLatin1String("day"))
        e = f("%d");
    else if (part == QLatin1String("hour"))
        e = f("%H");
    else if (part == QLatin1String("minute"))
        e = f("%M");
    else if (part == QLatin1String("second"))
        e = f("%S");
    else if (part == QLatin1String("dayofyear"))
        e = f("%j");
    else if (part == QLatin1String("weekday"))
        e = QLatin1Char('(') + f("%w") + QStringLiteral(" + 1)");
    else if (part == QLatin1String("quarter"))
        e = QStringLiteral("((") + f("%m") + QStringLiteral(" + 2) / 3)");
    else
        e = QStringLiteral("DATEPART(") + quoted(part) + QStringLiteral(", ") + xs + QLatin1Char(')');
    *out = exprToken(e);
    return true;
}

static bool dateAddCall(const QVector<QVector<Token>> &a, const QVariantList *params, Token *out)
{
    if (a.size() != 3)
        return false;
    const QString part = partOf(a[0]);
    if (part.isEmpty())
        return false;
    QDate d;
    QTime t;
    int type = 2;
    qint64 n = 0;
    const bool knownN = knownNumber(a[1], &n);
    const bool known = knownDate(a[2], 0, &d, &t, &type);
    if (knownN && known) {
        const QDateTime r = sqlitefn::dateAdd(part, n, QDateTime(d, t));
        *out = dateLiteral(r.date(), r.time(), type);
        return true;
    }
    if (a[2].size() == 1 && a[2][0].kind == TokKind::Expr && a[2][0].dateType > 0)
        type = a[2][0].dateType;
    const QString xs = dateArgText(a[2], params);
    const QString ns = knownN ? QString::number(n) : argText(a[1], params);
    QString unit;
    QString count = ns;
    if (part == QLatin1String("day") || part == QLatin1String("dayofyear") || part == QLatin1String("weekday"))
        unit = QStringLiteral(" days");
    else if (part == QLatin1String("week")) {
        unit = QStringLiteral(" days");
        count = knownN ? QString::number(7 * n) : QStringLiteral("7 * (") + ns + QLatin1Char(')');
    } else if (part == QLatin1String("hour"))
        unit = QStringLiteral(" hours");
    else if (part == QLatin1String("minute"))
        unit = QStringLiteral(" minutes");
    else if (part == QLatin1String("second"))
        unit = QStringLiteral(" seconds");
    if (unit.isEmpty()) { // months and years keep the month's last day (the 31st plus a month)
        *out = exprToken(QStringLiteral("DATEADD(") + quoted(part) + QStringLiteral(", ") + ns + QStringLiteral(", ")
                             + xs + QLatin1Char(')'),
                         2);
        return true;
    }
    const QString modifier = knownN
        ? quoted((n >= 0 && count.at(0) != u'-' ? QStringLiteral("+") : QString()) + count + unit)
        : QLatin1Char('(') + count + QStringLiteral(") || '") + unit + QLatin1Char('\'');
    const bool dateOnly = type == 1 && unit == QLatin1String(" days");
    *out = exprToken((dateOnly ? QStringLiteral("date(") : QStringLiteral("datetime(")) + xs + QStringLiteral(", ")
                         + modifier + QLatin1Char(')'),
                     dateOnly ? 1 : 2);
    return true;
}

static bool dateDiffCall(const QVector<QVector<Token>> &a, const QVariantList *params, Token *out)
{
    if (a.size() != 3)
        return false;
    const QString part = partOf(a[0]);
    if (part.isEmpty())
        return false;
    QDate d1, d2;
    QTime t1, t2;
    if (knownDate(a[1], 0, &d1, &t1) && knownDate(a[2], 0, &d2, &t2)) {
        *out = Token(TokKind::Number, QString::number(sqlitefn::dateDiff(part, QDateTime(d1, t1), QDateTime(d2, t2))));
        return true;
    }
    const QString x = dateArgText(a[1], params), y = dateArgText(a[2], params);
    auto f = [](const char *fmt, const QString &v) {
        return intOf(QStringLiteral("strftime('") + QLatin1String(fmt) + QStringLiteral("', ") + v + QLatin1Char(')'));
    };
    auto span = [&](const char *fmt, int per) {
        return intOf(QStringLiteral("round((julianday(strftime('") + QLatin1String(fmt) + QStringLiteral("', ") + y
                     + QStringLiteral(")) - julianday(strftime('") + QLatin1String(fmt) + QStringLiteral("', ") + x
                     + QStringLiteral("))) * ") + QString::number(per) + QLatin1Char(')'));
    };
    QString e;
    if (part == QLatin1String("day") || part == QLatin1String("dayofyear") || part == QLatin1String("weekday"))
        e = intOf(QStringLiteral("julianday(date(") + y + QStringLiteral(")) - julianday(date(") + x
                  + QStringLiteral("))"));
    else if (part == QLatin1String("month"))
        e = QStringLiteral("((") + f("%Y", y) + QStringLiteral(" - ") + f("%Y", x) + QStringLiteral(") * 12 + ")
            + f("%m", y) + QStringLiteral(" - ") + f("%m", x) + QLatin1Char(')');
    else if (part == QLatin1String("year"))
        e = QLatin1Char('(') + f("%Y", y) + QStringLiteral(" - ") + f("%Y", x) + QLatin1Char(')');
    else if (part == QLatin1String("hour"))
        e = span("%Y-%m-%d %H:00:00", 24);
    else if (part == QLatin1String("minute"))
        e = span("%Y-%m-%d %H:%M:00", 1440);
    else if (part == QLatin1String("second"))
        e = span("%Y-%m-%d %H:%M:%S", 86400);
    else
        e = QStringLiteral("DATEDIFF(") + quoted(part) + QStringLiteral(", ") + x + QStringLiteral(", ") + y
            + QLatin1Char(')');
    *out = exprToken(e, -1); // a number
    return true;
}

// One date call (its name at i, its group from open to close) as one token.
static bool dateCall(const QVector<Token> &t, int i, int open, int close, const QVariantList *params, Token *out)
{
    const QString u = t[i].text.toUpper();
    const QVector<QVector<Token>> a = callArgs(t, open, close);
    if (u == QLatin1String("GETDATE") || u == QLatin1String("SYSDATETIME") || u == QLatin1String("GETUTCDATE")) {
        if (!a.isEmpty())
            return false;
        *out = exprToken(u == QLatin1String("GETUTCDATE") ? QStringLiteral("datetime('now')")
                                                          : QStringLiteral("datetime('now', 'localtime')"),
                         2);
        return true;
    }
    if (u == QLatin1String("CONVERT")) {
        if (a.size() < 2 || a.size() > 3)
            return false;
        QString type;
        for (const Token &k : a[0])
            type += k.text;
        qint64 style = 0;
        if (a.size() == 3 && !knownNumber(a[2], &style))
            return false;
        return convertCall(type.simplified().remove(QLatin1Char(' ')), a[1], int(style), a.size() == 3, false, params,
                           out);
    }
    if (u == QLatin1String("CAST")) {
        if (a.size() != 1)
            return false;
        const QVector<Token> &inner = a[0];
        int depth = 0, as = -1;
        for (int j = 0; j < inner.size(); ++j) {
            if (inner[j].kind == TokKind::Open)
                ++depth;
            else if (inner[j].kind == TokKind::Close)
                --depth;
            else if (depth == 0 && inner[j].is("AS"))
                as = j;
        }
        if (as < 0)
            return false;
        QString type;
        for (int j = as + 1; j < inner.size(); ++j)
            if (significant(inner[j]))
                type += inner[j].text;
        return convertCall(type, trimmed(inner.mid(0, as)), 0, false, true, params, out);
    }
    if (u == QLatin1String("DATEADD"))
        return dateAddCall(a, params, out);
    if (u == QLatin1String("DATEDIFF"))
        return dateDiffCall(a, params, out);
    if (u == QLatin1String("DATEPART")) {
        if (a.size() != 2 || partOf(a[0]).isEmpty())
            return false;
        return datePartCall(partOf(a[0]), a[1], params, out);
    }
    if (u == QLatin1String("YEAR") || u == QLatin1String("MONTH") || u == QLatin1String("DAY")) {
        if (a.size() != 1)
            return false;
        return datePartCall(u.toLower(), a[0], params, out);
    }
    if (u == QLatin1String("EOMONTH")) {
        if (a.isEmpty() || a.size() > 2)
            return false;
        qint64 months = 0;
        const bool knownMonths = a.size() == 1 || knownNumber(a[1], &months);
        QDate d;
        QTime tm;
        if (knownMonths && knownDate(a[0], 0, &d, &tm)) {
            d = d.addMonths(int(months));
            *out = dateLiteral(QDate(d.year(), d.month(), d.daysInMonth()), QTime(0, 0), 1);
            return true;
        }
        const QString count = knownMonths
            ? quoted(QStringLiteral("%1%2 months").arg(months + 1 >= 0 ? "+" : "").arg(months + 1))
            : QStringLiteral("((") + argText(a[1], params) + QStringLiteral(") + 1) || ' months'");
        *out = exprToken(QStringLiteral("date(") + dateArgText(a[0], params) + QStringLiteral(", 'start of month', ")
                             + count + QStringLiteral(", '-1 day')"),
                         1);
        return true;
    }
    if (u == QLatin1String("FN_SOLO_FECHA")) {
        if (a.size() != 1)
            return false;
        QDate d;
        QTime tm;
        if (knownDate(a[0], 0, &d, &tm))
            *out = dateLiteral(d, QTime(0, 0), 1);
        else
            *out = exprToken(QStringLiteral("date(") + dateArgText(a[0], params) + QLatin1Char(')'), 1);
        return true;
    }
    return false;
}

// Every date call becomes one token, innermost first (a call that starts
// later holds no unrewritten call).
static void rewriteDates(QVector<Token> &t, const QVariantList *params)
{
    static const QSet<QString> names = {"GETDATE",  "CONVERT",     "CAST",      "DATEADD", "DATEDIFF",
                                        "DATEPART", "YEAR",        "MONTH",     "DAY",     "FN_SOLO_FECHA",
                                        "EOMONTH",  "SYSDATETIME", "GETUTCDATE"};
    for (int i = t.size() - 1; i >= 0; --i) {
        if (t[i].kind == TokKind::Word
            && t[i].text.compare(QLatin1String("CURRENT_TIMESTAMP"), Qt::CaseInsensitive) == 0) {
            t[i] = exprToken(QStringLiteral("datetime('now', 'localtime')"), 2);
            continue;
        }
        if (t[i].kind != TokKind::Word || !names.contains(t[i].text.toUpper()))
            continue;
        const int o = nextSig(t, i + 1);
        if (o < 0 || t[o].kind != TokKind::Open)
            continue;
        const int c = matchClose(t, o);
        if (c >= t.size())
            continue;
        Token out;
        if (!dateCall(t, i, o, c, params, &out))
            continue;
        eraseRange(t, i, c);
        t.insert(i, out);
    }
    // a date plus or minus a number of days (the server's date arithmetic)
    auto isOp = [](const Token &k, std::initializer_list<const char *> ops) {
        if (k.kind != TokKind::Op)
            return false;
        for (const char *o : ops)
            if (k.text == QLatin1String(o))
                return true;
        return false;
    };
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].kind != TokKind::Expr || t[i].dateType <= 0)
            continue;
        const int op = nextSig(t, i + 1);
        const int n = op >= 0 ? nextSig(t, op + 1) : -1;
        if (n < 0 || !isOp(t[op], {"+", "-"}) || t[n].kind != TokKind::Number)
            continue;
        const int after = nextSig(t, n + 1), before = prevSig(t, i - 1);
        if ((after >= 0 && (isOp(t[after], {"*", "/", "%"}) || t[after].kind == TokKind::Open))
            || (before >= 0 && isOp(t[before], {"*", "/", "%", "-"})))
            continue;
        const double days = t[n].text.toDouble() * (t[op].text == QLatin1String("-") ? -1.0 : 1.0);
        const bool whole = days == std::floor(days);
        const int type = t[i].dateType == 1 && whole ? 1 : 2;
        QDate d;
        QTime tm;
        Token out;
        if (!t[i].dateValue.isEmpty() && parseDateLiteral(t[i].dateValue, 0, &d, &tm)) {
            const QDateTime r = QDateTime(d, tm).addMSecs(qint64(std::llround(days * 86400000.0)));
            out = dateLiteral(r.date(), r.time(), type);
        } else {
            out = exprToken((type == 1 ? QStringLiteral("date(") : QStringLiteral("datetime(")) + t[i].text
                                + QStringLiteral(", '") + (days >= 0 ? QStringLiteral("+") : QString())
                                + QString::number(days, 'g', 12) + QStringLiteral(" days')"),
                            type);
        }
        eraseRange(t, i, n);
        t.insert(i, out);
        --i; // GETDATE() - 7 + 1
    }
}

// ---- comparisons: dates by operator, texts with the server's collation

static bool isArithmetic(const Token &k)
{
    if (k.kind == TokKind::Dot)
        return true;
    if (k.kind != TokKind::Op)
        return false;
    return k.text == QLatin1String("+") || k.text == QLatin1String("-") || k.text == QLatin1String("*")
        || k.text == QLatin1String("/") || k.text == QLatin1String("%") || k.text == QLatin1String("||");
}

// A date value that is a whole operand at i: its date-only and date-time forms.
struct DateOperand {
    QString shortForm, fullForm; // SQL texts
    QString original;            // an unseparated 'yyyymmdd' literal: the text also means itself
};

static bool dateOperand(const QVector<Token> &t, int i, const QVariantList *params, DateOperand *out)
{
    if (i < 0 || i >= t.size())
        return false;
    const int p = prevSig(t, i - 1), n = nextSig(t, i + 1);
    if ((p >= 0 && (isArithmetic(t[p]) || t[p].is("COLLATE")))
        || (n >= 0 && (isArithmetic(t[n]) || t[n].is("COLLATE") || t[n].kind == TokKind::Open)))
        return false; // part of a larger expression
    const Token &k = t[i];
    QDate d;
    QTime tm;
    bool known = false;
    if (k.kind == TokKind::Expr && !k.dateValue.isEmpty())
        known = parseDateLiteral(k.dateValue, 0, &d, &tm);
    else if (k.kind == TokKind::String) {
        known = parseDateLiteral(unquoted(k), 0, &d, &tm);
        if (!known)
            return false;
        static const QRegularExpression flat(QStringLiteral("^'\\d{8}'$"));
        if (flat.match(k.text).hasMatch())
            out->original = k.text;
    }
    if (known) {
        out->fullForm = quoted(fullDateText(d, tm));
        out->shortForm = tm == QTime(0, 0) ? quoted(d.toString(QStringLiteral("yyyy-MM-dd"))) : out->fullForm;
        return true;
    }
    int type = 0;
    if (k.kind == TokKind::Expr)
        type = k.dateType;
    else if (k.kind == TokKind::Param && params) {
        const int idx = k.text.mid(1).toInt();
        if (idx >= 1 && idx <= params->size()) {
            const int id = params->at(idx - 1).typeId();
            type = id == QMetaType::QDate ? 1 : id == QMetaType::QDateTime ? 2 : 0;
        }
    }
    if (type == 1) {
        out->shortForm = k.text;
        out->fullForm = QLatin1Char('(') + k.text + QStringLiteral(" || ' 00:00:00')");
        return true;
    }
    if (type == 2) {
        out->fullForm = k.text;
        out->shortForm = QStringLiteral("replace(") + k.text + QStringLiteral(", ' 00:00:00', '')");
        return true;
    }
    return false;
}

static QString mirrored(const QString &op)
{
    if (op == QLatin1String("<"))
        return QStringLiteral(">");
    if (op == QLatin1String(">"))
        return QStringLiteral("<");
    if (op == QLatin1String("<=") || op == QLatin1String("!>"))
        return QStringLiteral(">=");
    if (op == QLatin1String(">=") || op == QLatin1String("!<"))
        return QStringLiteral("<=");
    return op;
}

// "op value" written for a date value (see the stored form above).
static QString dateComparison(const QString &op, const DateOperand &v)
{
    if (op == QLatin1String(">=") || op == QLatin1String("!<") || op == QLatin1String("<"))
        return op + QLatin1Char(' ') + v.shortForm;
    if (op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String("!>"))
        return op + QLatin1Char(' ') + v.fullForm;
    const bool equal = op == QLatin1String("=") || op == QLatin1String("==");
    if (!v.original.isEmpty())
        return (equal ? QStringLiteral("IN (") : QStringLiteral("NOT IN (")) + v.original + QStringLiteral(", ")
            + v.shortForm + QStringLiteral(", ") + v.fullForm + QLatin1Char(')');
    if (v.shortForm == v.fullForm)
        return op + QLatin1Char(' ') + v.fullForm;
    return (equal ? QStringLiteral("BETWEEN ") : QStringLiteral("NOT BETWEEN ")) + v.shortForm + QStringLiteral(" AND ")
        + v.fullForm;
}

static int caseEnd(const QVector<Token> &t, int i);

// The end (exclusive) of the operand that starts at i.
static int operandEnd(const QVector<Token> &t, int i)
{
    int k = i;
    for (; k < t.size(); ++k) {
        const Token &x = t[k];
        if (x.kind == TokKind::Open) {
            k = matchClose(t, k);
            continue;
        }
        if (x.is("CASE")) {
            k = caseEnd(t, k);
            continue;
        }
        if (x.kind == TokKind::Close || x.kind == TokKind::Semicolon || x.kind == TokKind::Comma || isComparison(x))
            break;
        if (x.kind == TokKind::Word && clauseWords().contains(x.text.toUpper()))
            break;
    }
    k = qMin(k, int(t.size())); // an unclosed group runs to the end
    while (k > i && !significant(t[k - 1]))
        --k;
    return k;
}

static void replaceRange(QVector<Token> &t, int from, int to, const QString &text, int dateType) // [from, to]
{
    eraseRange(t, from, to);
    t.insert(from, exprToken(text, dateType));
}

// Whether the "=" at i assigns a column of an UPDATE's SET list.
static bool isAssignment(const QVector<Token> &t, int i)
{
    int depth = 0;
    for (int k = i - 1; k >= 0; --k) {
        const Token &x = t[k];
        if (x.kind == TokKind::Close)
            ++depth;
        else if (x.kind == TokKind::Open && --depth < 0)
            return false;
        if (depth > 0 || x.kind != TokKind::Word)
            continue;
        if (x.is("SET"))
            return true;
        if (clauseWords().contains(x.text.toUpper()))
            return false;
    }
    return false;
}

// Whether the operand that ends at i (backward) or starts at i (forward) is a
// date: a date expression or parameter, a date column, or MAX/MIN/ISNULL/
// COALESCE of one. Without a schema every operand is (the literal decides).
static bool operandIsDate(const QVector<Token> &t, int i, bool backward, const QVariantList *params)
{
    if (!g_ctx || !g_ctx->schema)
        return true;
    if (i < 0 || i >= t.size())
        return false;
    const Token &k = t[i];
    if (k.kind == TokKind::Expr)
        return k.dateType > 0;
    if (k.kind == TokKind::Param) {
        if (!params)
            return false;
        const int idx = k.text.mid(1).toInt();
        if (idx < 1 || idx > params->size())
            return false;
        const int id = params->at(idx - 1).typeId();
        return id == QMetaType::QDate || id == QMetaType::QDateTime;
    }
    auto column = [&](int last) {
        QString qualifier;
        const int d = prevSig(t, last - 1);
        if (d >= 0 && t[d].kind == TokKind::Dot) {
            const int q = prevSig(t, d - 1);
            if (q >= 0 && isNameToken(t[q]))
                qualifier = nameOf(t[q]);
        }
        return dateColumn(qualifier, nameOf(t[last]));
    };
    // a call whose group is [open, close]: a date when it passes a date column through
    auto call = [&](int open, int close) {
        const int f = prevSig(t, open - 1);
        if (f < 0 || t[f].kind != TokKind::Word)
            return false;
        static const QSet<QString> passing = {"MAX", "MIN", "ISNULL", "IFNULL", "COALESCE", "NULLIF"};
        if (!passing.contains(t[f].text.toUpper()))
            return false;
        int a = nextSig(t, open + 1), e = a;
        // the first argument: a column, possibly qualified
        while (e >= 0 && e < close) {
            const int n = nextSig(t, e + 1);
            if (n < 0 || n >= close || t[n].kind == TokKind::Comma)
                break;
            e = n;
        }
        return a >= 0 && e >= 0 && isNameToken(t[e]) && operandIsDate(t, e, true, params);
    };
    if (backward) {
        if (isNameToken(k) && !isClauseWord(k))
            return column(i);
        if (k.kind == TokKind::Close) {
            int depth = 0, open = -1;
            for (int j = i; j >= 0; --j) {
                if (t[j].kind == TokKind::Close)
                    ++depth;
                else if (t[j].kind == TokKind::Open && --depth == 0) {
                    open = j;
                    break;
                }
            }
            return open >= 0 && call(open, i);
        }
        return false;
    }
    if (isNameToken(k) && !isClauseWord(k)) {
        const int last = dottedNameEnd(t, i);
        const int o = nextSig(t, last + 1);
        if (o >= 0 && t[o].kind == TokKind::Open)
            return call(o, matchClose(t, o));
        return column(last);
    }
    return false;
}

static void normaliseComparisons(QVector<Token> &t, const QVariantList *params)
{
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].kind == TokKind::Op && t[i].text == QLatin1String("=") && isAssignment(t, i)) {
            // a date literal assigned is written in the stored form
            const int r = nextSig(t, i + 1);
            DateOperand v;
            if (r >= 0 && t[r].kind == TokKind::String && operandIsDate(t, prevSig(t, i - 1), true, params)
                && dateOperand(t, r, params, &v))
                t[r] = exprToken(v.shortForm, 2);
            continue;
        }
        if (isComparison(t[i])) {
            const int r = nextSig(t, i + 1), l = prevSig(t, i - 1);
            DateOperand v;
            // a text literal is a date only against a date; any other side compares it as a text
            const bool literalRight = r >= 0 && t[r].kind == TokKind::String;
            const bool literalLeft = l >= 0 && t[l].kind == TokKind::String;
            if (literalRight && !literalLeft && !operandIsDate(t, l, true, params))
                continue;
            if (literalLeft && !literalRight && !operandIsDate(t, r, false, params))
                continue;
            if (dateOperand(t, r, params, &v)) {
                // a date-only value on the left (date(x)) needs no second form
                if (l >= 0 && t[l].kind == TokKind::Expr && t[l].dateType == 1) {
                    v.fullForm = v.shortForm;
                    v.original.clear();
                }
                // the comparison is a truth value, no date a further comparison reads again
                replaceRange(t, i, r, dateComparison(t[i].text, v), 0);
            } else if (l >= 0 && r >= 0 && dateOperand(t, l, params, &v)) {
                // date op X -> X mirrored-op date
                const int e = operandEnd(t, r);
                QString x;
                for (int k = r; k < e; ++k)
                    x += t[k].text;
                const QString op = mirrored(t[i].text);
                eraseRange(t, l, e - 1);
                t.insert(l, exprToken(x + QLatin1Char(' ') + dateComparison(op, v), 0));
                i = l;
            }
            continue;
        }
        if (t[i].is("BETWEEN")) {
            const int a = nextSig(t, i + 1);
            const int andAt = a >= 0 ? nextSig(t, a + 1) : -1;
            const int b = andAt >= 0 ? nextSig(t, andAt + 1) : -1;
            if (b < 0 || !t[andAt].is("AND"))
                continue;
            DateOperand lo, hi;
            int left = prevSig(t, i - 1);
            if (left >= 0 && t[left].is("NOT"))
                left = prevSig(t, left - 1);
            const bool textOnly =
                (t[a].kind == TokKind::String || t[b].kind == TokKind::String) && !operandIsDate(t, left, true, params);
            const bool dlo = !textOnly && dateOperand(t, a, params, &lo);
            const bool dhi = !textOnly && dateOperand(t, b, params, &hi);
            if (dlo || dhi) {
                if (dhi)
                    t[b] = exprToken(hi.fullForm, 2);
                if (dlo)
                    t[a] = exprToken(lo.shortForm, 2);
            } else if (t[a].kind == TokKind::String && t[b].kind == TokKind::String) {
                // texts between two texts: the server's comparison on any column
                t.insert(b + 1, Token(TokKind::Word, QStringLiteral(" COLLATE NOCASE")));
                t.insert(a + 1, Token(TokKind::Word, QStringLiteral(" COLLATE NOCASE")));
            }
            continue;
        }
        if (t[i].is("IN")) {
            // a list of texts compares as the server does on any column
            const int o = nextSig(t, i + 1);
            if (o < 0 || t[o].kind != TokKind::Open)
                continue;
            const int c = matchClose(t, o);
            const int first = nextSig(t, o + 1);
            if (c >= t.size() || first < 0 || t[first].is("SELECT"))
                continue;
            bool texts = false;
            int depth = 0;
            for (int k = o + 1; k < c; ++k) {
                if (t[k].kind == TokKind::Open)
                    ++depth;
                else if (t[k].kind == TokKind::Close)
                    --depth;
                else if (depth == 0 && (t[k].kind == TokKind::String || t[k].kind == TokKind::Param))
                    texts = true;
            }
            int at = prevSig(t, i - 1);
            if (at >= 0 && t[at].is("NOT"))
                at = prevSig(t, at - 1);
            if (texts && at >= 0 && g_ctx && g_ctx->schema && operandIsDate(t, at, true, params)) {
                // a date column: each date of the list in both stored forms of its day
                for (int k = c - 1; k > o; --k) {
                    DateOperand v;
                    if (t[k].kind == TokKind::String && dateOperand(t, k, params, &v))
                        t[k] = exprToken(v.shortForm == v.fullForm ? v.fullForm
                                                                   : v.shortForm + QStringLiteral(", ") + v.fullForm,
                                         2);
                }
                continue;
            }
            if (!texts || at < 0 || t[at].text.contains(QLatin1String("COLLATE"), Qt::CaseInsensitive))
                continue;
            t.insert(at + 1, Token(TokKind::Word, QStringLiteral(" COLLATE NOCASE")));
            ++i;
        }
    }
}

// The end (inclusive) of the primary that starts at i: a literal, a
// parameter, a (qualified) name, a call, a group, a CASE; a sign before it
// belongs to it.
static int primaryEnd(const QVector<Token> &t, int i)
{
    if (i < 0 || i >= t.size())
        return -1;
    if (t[i].kind == TokKind::Op && (t[i].text == QLatin1String("-") || t[i].text == QLatin1String("+")))
        return primaryEnd(t, nextSig(t, i + 1));
    if (t[i].kind == TokKind::Open)
        return matchClose(t, i) < t.size() ? matchClose(t, i) : -1;
    if (t[i].is("CASE"))
        return caseEnd(t, i);
    if (isNameToken(t[i])) {
        const int last = dottedNameEnd(t, i);
        const int o = nextSig(t, last + 1);
        if (o >= 0 && t[o].kind == TokKind::Open && !isClauseWord(t[last]))
            return matchClose(t, o) < t.size() ? matchClose(t, o) : -1;
        return last;
    }
    if (t[i].kind == TokKind::Number || t[i].kind == TokKind::String || t[i].kind == TokKind::Param
        || t[i].kind == TokKind::Expr)
        return i;
    return -1;
}

// "a / b" and "a % b": the server fails the statement on a zero divisor,
// SQLite gives NULL; every divisor that may be zero goes through rp_divisor.
static void guardDivisors(QVector<Token> &t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].kind != TokKind::Op || (t[i].text != QLatin1String("/") && t[i].text != QLatin1String("%")))
            continue;
        const int b = nextSig(t, i + 1);
        const int e = primaryEnd(t, b);
        if (e < 0)
            continue;
        if (b == e && t[b].kind == TokKind::Number && t[b].text.toDouble() != 0)
            continue; // a constant divisor
        if (t[b].is("NULLIF") || t[b].is("rp_divisor"))
            continue;
        t.insert(e + 1, Token(TokKind::Close, QStringLiteral(")")));
        t.insert(b, Token(TokKind::Open, QStringLiteral("(")));
        t.insert(b, Token(TokKind::Word, QStringLiteral("rp_divisor")));
        i = b + 1; // divisors inside this one are looked at too
    }
}

// The catalogue views of the server as queries on SQLite's own catalogue.
static QString catalogueQuery(const QString &nameIn)
{
    const QString name = nameIn.toLower();
    const bool procedures = g_ctx && g_ctx->schema && g_ctx->schema->hasTable(QStringLiteral("RP_PROCEDURES"));
    const QString userObjects = QStringLiteral("substr(name, 1, 7) <> 'sqlite_'");
    const QString kind = QStringLiteral("CASE type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' WHEN 'trigger' THEN "
                                        "'TR' ELSE 'K' END");
    const QString objects = QStringLiteral("SELECT name, rowid AS id, %1 AS xtype FROM sqlite_master WHERE %2 "
                                           "UNION ALL SELECT name, -rowid, %1 FROM sqlite_temp_master WHERE %2")
                                .arg(kind, userObjects)
        + (procedures ? QStringLiteral(" UNION ALL SELECT NAME, 1000000000 + rowid, 'P' FROM RP_PROCEDURES")
                      : QString());
    const QString columns =
        QStringLiteral("SELECT p.name AS name, m.rowid AS id, p.cid + 1 AS colid, p.type AS type, "
                       "p.\"notnull\" AS \"notnull\", p.dflt_value AS dflt_value, m.name AS table_name "
                       "FROM sqlite_master m JOIN pragma_table_info(m.name) p WHERE m.type IN ('table', 'view') AND "
                       "substr(m.name, 1, 7) <> 'sqlite_' UNION ALL SELECT p.name, -m.rowid, p.cid + 1, p.type, "
                       "p.\"notnull\", p.dflt_value, m.name FROM sqlite_temp_master m JOIN "
                       "pragma_table_info(m.name, 'temp') p WHERE m.type IN ('table', 'view')");
    const QString dataType = QStringLiteral(
        "CASE WHEN upper(c.type) LIKE '%DATE%' OR upper(c.type) LIKE '%TIME%' THEN 'datetime' WHEN upper(c.type) LIKE "
        "'%INT%' THEN 'int' WHEN upper(c.type) LIKE '%REAL%' OR upper(c.type) LIKE '%FLOA%' OR upper(c.type) LIKE "
        "'%DOUB%' THEN 'float' WHEN upper(c.type) LIKE '%DEC%' OR upper(c.type) LIKE '%NUM%' THEN 'decimal' WHEN "
        "upper(c.type) LIKE '%BLOB%' OR upper(c.type) LIKE '%BINARY%' THEN 'varbinary' ELSE 'varchar' END");
    if (name == QLatin1String("sysobjects") || name == QLatin1String("sys.objects")
        || name == QLatin1String("sys.sysobjects") || name == QLatin1String("sys.all_objects"))
        return QStringLiteral(
                   "(SELECT name, id, id AS object_id, xtype, xtype AS type, 0 AS uid, 0 AS parent_obj, "
                   "1 AS schema_id, CASE xtype WHEN 'U' THEN 'USER_TABLE' WHEN 'V' THEN 'VIEW' WHEN 'P' THEN "
                   "'SQL_STORED_PROCEDURE' WHEN 'TR' THEN 'SQL_TRIGGER' ELSE 'OTHER' END AS type_desc FROM (")
            + objects + QStringLiteral("))");
    if (name == QLatin1String("sys.tables") || name == QLatin1String("sys.views")
        || name == QLatin1String("sys.procedures"))
        return QStringLiteral("(SELECT name, id AS object_id, xtype AS type, 1 AS schema_id FROM (") + objects
            + QStringLiteral(") WHERE xtype = '")
            + (name == QLatin1String("sys.tables")      ? QStringLiteral("U")
                   : name == QLatin1String("sys.views") ? QStringLiteral("V")
                                                        : QStringLiteral("P"))
            + QStringLiteral("')");
    if (name == QLatin1String("syscolumns") || name == QLatin1String("sys.columns")
        || name == QLatin1String("sys.syscolumns"))
        return QStringLiteral("(SELECT name, id, id AS object_id, colid, colid AS column_id, 1 - \"notnull\" AS "
                              "isnullable, 1 - \"notnull\" AS is_nullable FROM (")
            + columns + QStringLiteral("))");
    if (name == QLatin1String("information_schema.tables"))
        return QStringLiteral("(SELECT 'dbo' AS TABLE_SCHEMA, name AS TABLE_NAME, CASE xtype WHEN 'V' THEN 'VIEW' ELSE "
                              "'BASE TABLE' END AS TABLE_TYPE, NULL AS TABLE_CATALOG FROM (")
            + objects + QStringLiteral(") WHERE xtype IN ('U', 'V'))");
    if (name == QLatin1String("information_schema.views"))
        return QStringLiteral("(SELECT 'dbo' AS TABLE_SCHEMA, name AS TABLE_NAME, NULL AS TABLE_CATALOG FROM (")
            + objects + QStringLiteral(") WHERE xtype = 'V')");
    if (name == QLatin1String("information_schema.routines"))
        return QStringLiteral("(SELECT 'dbo' AS ROUTINE_SCHEMA, name AS ROUTINE_NAME, name AS SPECIFIC_NAME, "
                              "'PROCEDURE' AS ROUTINE_TYPE FROM (")
            + objects + QStringLiteral(") WHERE xtype = 'P')");
    if (name == QLatin1String("information_schema.columns"))
        return QStringLiteral("(SELECT 'dbo' AS TABLE_SCHEMA, c.table_name AS TABLE_NAME, c.name AS COLUMN_NAME, "
                              "c.colid AS ORDINAL_POSITION, c.dflt_value AS COLUMN_DEFAULT, CASE WHEN c.\"notnull\" "
                              "THEN 'NO' ELSE 'YES' END AS IS_NULLABLE, ")
            + dataType + QStringLiteral(" AS DATA_TYPE, NULL AS TABLE_CATALOG FROM (") + columns
            + QStringLiteral(") c)");
    return QString();
}

// OBJECT_ID('name'): the object's number in the catalogue above, NULL when
// there is none ('tempdb..#T' a temporary table, owners and brackets dropped).
static QString objectIdQuery(const QString &nameIn)
{
    QString name = nameIn.trimmed();
    name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.mid(dot + 1);
    const QString q = quoted(name);
    return QStringLiteral("(SELECT rowid FROM sqlite_master WHERE name = %1 COLLATE NOCASE UNION ALL SELECT -rowid "
                          "FROM sqlite_temp_master WHERE name = %1 COLLATE NOCASE LIMIT 1)")
        .arg(q);
}

// Temporary tables (#T, ##T, tempdb..#T), OBJECT_ID, the catalogue views
// (sysobjects, syscolumns, sys.*, INFORMATION_SCHEMA.*) and TRUNCATE TABLE.
static void rewriteTsqlNames(QVector<Token> &t)
{
    for (int i = 0; i < t.size(); ++i) {
        // tempdb..#T -> #T
        if (t[i].is("tempdb")) {
            int j = nextSig(t, i + 1);
            int dots = 0;
            while (j >= 0 && t[j].kind == TokKind::Dot) {
                ++dots;
                j = nextSig(t, j + 1);
            }
            if (dots > 0 && j >= 0 && t[j].kind == TokKind::Word && t[j].text.startsWith(u'#')) {
                eraseRange(t, i, j - 1);
                continue;
            }
        }
        if (t[i].kind == TokKind::Word && t[i].text.startsWith(u'#')) {
            t[i] = Token(TokKind::Quoted, QLatin1Char('"') + t[i].text + QLatin1Char('"'));
            const int p = prevSig(t, i - 1), pp = p >= 0 ? prevSig(t, p - 1) : -1;
            if (p >= 0 && t[p].is("TABLE") && pp >= 0 && t[pp].is("CREATE"))
                t.insert(p, Token(TokKind::Word, QStringLiteral("TEMP ")));
            continue;
        }
        if (t[i].is("TRUNCATE")) {
            const int n = nextSig(t, i + 1);
            if (n >= 0 && t[n].is("TABLE")) {
                t[i].text = QStringLiteral("DELETE");
                t[n].text = QStringLiteral("FROM");
            }
            continue;
        }
        if (t[i].is("OBJECTPROPERTY")) {
            // OBJECTPROPERTY(id, 'IsUserTable' | 'IsTable' | 'IsView' | 'IsProcedure' | 'IsTrigger')
            const int o = nextSig(t, i + 1);
            if (o < 0 || t[o].kind != TokKind::Open)
                continue;
            const int c = matchClose(t, o);
            const QVector<QVector<Token>> a = callArgs(t, o, c);
            if (c >= t.size() || a.size() != 2 || a[1].size() != 1 || a[1][0].kind != TokKind::String)
                continue;
            const QString property = unquoted(a[1][0]).toLower();
            const QString id = QLatin1Char('(') + join(a[0]) + QLatin1Char(')');
            QString type;
            if (property == QLatin1String("isusertable") || property == QLatin1String("istable"))
                type = QStringLiteral("table");
            else if (property == QLatin1String("isview"))
                type = QStringLiteral("view");
            else if (property == QLatin1String("istrigger"))
                type = QStringLiteral("trigger");
            QString q;
            if (!type.isEmpty())
                q = QStringLiteral("(%1 IN (SELECT rowid FROM sqlite_master WHERE type = '%2') OR -%1 IN (SELECT rowid "
                                   "FROM sqlite_temp_master WHERE type = '%2'))")
                        .arg(id, type);
            else if (property == QLatin1String("isprocedure"))
                q = g_ctx && g_ctx->schema && g_ctx->schema->hasTable(QStringLiteral("RP_PROCEDURES"))
                    ? QStringLiteral("(%1 - 1000000000 IN (SELECT rowid FROM RP_PROCEDURES))").arg(id)
                    : QStringLiteral("0");
            else
                continue;
            eraseRange(t, i, c);
            t.insert(i, exprToken(q));
            continue;
        }
        if (t[i].is("IDENTITY")) {
            // a column "type IDENTITY[(seed, step)]" of a CREATE TABLE: SQLite's own numbering
            const int o = nextSig(t, i + 1);
            const int e = o >= 0 && t[o].kind == TokKind::Open ? matchClose(t, o) : i;
            int typeAt = prevSig(t, i - 1);
            if (typeAt >= 0 && t[typeAt].kind == TokKind::Close) { // NUMERIC(18, 0)
                int depth = 0;
                for (int k = typeAt; k >= 0; --k) {
                    if (t[k].kind == TokKind::Close)
                        ++depth;
                    else if (t[k].kind == TokKind::Open && --depth == 0) {
                        typeAt = prevSig(t, k - 1);
                        break;
                    }
                }
            }
            if (typeAt < 0 || e >= t.size() || t[typeAt].kind != TokKind::Word)
                continue;
            // PRIMARY KEY and (NON)CLUSTERED of the same column go: the numbering is the key
            int depth = 0;
            for (int k = e + 1; k < t.size(); ++k) {
                if (t[k].kind == TokKind::Open)
                    ++depth;
                else if (t[k].kind == TokKind::Close && --depth < 0)
                    break;
                if (depth == 0 && t[k].kind == TokKind::Comma)
                    break;
                if (depth == 0 && t[k].is("PRIMARY")) {
                    const int key = nextSig(t, k + 1);
                    if (key >= 0 && t[key].is("KEY")) {
                        eraseRange(t, k, key);
                        --k;
                    }
                }
            }
            // a seed or step of its own goes on as a note the provider reads
            QString numbering;
            if (o >= 0 && e > o && t[o].kind == TokKind::Open) {
                const QVector<QVector<Token>> a = callArgs(t, o, e);
                bool seedOk = false, stepOk = false;
                const qint64 seed = a.size() == 2 ? join(a[0]).remove(QLatin1Char(' ')).toLongLong(&seedOk) : 1;
                const qint64 step = a.size() == 2 ? join(a[1]).remove(QLatin1Char(' ')).toLongLong(&stepOk) : 1;
                if (seedOk && stepOk && (seed != 1 || step != 1))
                    numbering = QStringLiteral(" /*rp_identity %1 %2*/").arg(seed).arg(step);
            }
            eraseRange(t, typeAt, e);
            t.insert(typeAt, exprToken(QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT") + numbering));
            i = typeAt;
            continue;
        }
        if (t[i].is("CLUSTERED") || t[i].is("NONCLUSTERED")) {
            t[i] = Token(TokKind::Space, QStringLiteral(" "));
            continue;
        }
        if (t[i].is("MAX") && i > 0) {
            // VARCHAR(MAX): a text without a length
            const int p = prevSig(t, i - 1), n = nextSig(t, i + 1);
            const int type = p >= 0 ? prevSig(t, p - 1) : -1;
            if (p >= 0 && t[p].kind == TokKind::Open && n >= 0 && t[n].kind == TokKind::Close && type >= 0
                && t[type].text.contains(QLatin1String("char"), Qt::CaseInsensitive)) {
                eraseRange(t, p, n);
                i = p - 1;
            }
            continue;
        }
        if (t[i].is("OBJECT_ID")) {
            const int o = nextSig(t, i + 1);
            if (o < 0 || t[o].kind != TokKind::Open)
                continue;
            const int c = matchClose(t, o);
            const int a = nextSig(t, o + 1);
            if (c >= t.size() || a < 0 || t[a].kind != TokKind::String)
                continue;
            const QString q = objectIdQuery(unquoted(t[a]));
            eraseRange(t, i, c);
            t.insert(i, exprToken(q));
            continue;
        }
        // catalogue views, where a table is named
        if (!isNameToken(t[i]))
            continue;
        const int p = prevSig(t, i - 1);
        if (p < 0 || !(t[p].is("FROM") || t[p].is("JOIN") || t[p].kind == TokKind::Comma))
            continue;
        QString name = nameOf(t[i]);
        int last = i;
        const int d = nextSig(t, i + 1);
        const int n = d >= 0 ? nextSig(t, d + 1) : -1;
        if (d >= 0 && t[d].kind == TokKind::Dot && n >= 0 && isNameToken(t[n])) {
            name += QLatin1Char('.') + nameOf(t[n]);
            last = n;
        }
        const QString q = catalogueQuery(name);
        if (q.isEmpty())
            continue;
        const int after = nextSig(t, last + 1);
        const bool aliased = after >= 0 && (t[after].is("AS") || (isNameToken(t[after]) && !isClauseWord(t[after])));
        const QString alias = nameOf(t[last]);
        eraseRange(t, i, last);
        t.insert(i, exprToken(q + (aliased ? QString() : QStringLiteral(" AS ") + alias)));
    }
}

// DEFAULT GETDATE() and other expressions of a column's default: SQLite
// takes an expression there only in parentheses.
static void parenthesiseDefaults(QVector<Token> &t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (!t[i].is("DEFAULT"))
            continue;
        const int n = nextSig(t, i + 1);
        if (n < 0)
            continue;
        int e = -1;
        if (t[n].kind == TokKind::Expr)
            e = n;
        else if (t[n].kind == TokKind::Word && !isClauseWord(t[n]) && !t[n].is("NULL")) {
            const int o = nextSig(t, n + 1);
            if (o >= 0 && t[o].kind == TokKind::Open)
                e = matchClose(t, o) < t.size() ? matchClose(t, o) : -1;
        }
        if (e < 0)
            continue;
        t.insert(e + 1, Token(TokKind::Close, QStringLiteral(")")));
        t.insert(n, Token(TokKind::Open, QStringLiteral("(")));
        i = e + 2;
    }
}

// The server's case- and accent-insensitive collations ("COLLATE
// Modern_Spanish_CI_AI", any "_CI_" name) are the provider's Spanish NOCASE.
static void rewriteServerCollations(QVector<Token> &t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (!t[i].is("COLLATE"))
            continue;
        const int n = nextSig(t, i + 1);
        if (n >= 0 && t[n].kind == TokKind::Word && t[n].text.contains(QLatin1String("_CI_"), Qt::CaseInsensitive))
            t[n].text = QStringLiteral("NOCASE");
    }
}

static void rewriteOffsetFetch(QVector<Token> &t);

static QString rewriteTokens(QVector<Token> t, const QVariantList *params)
{
    removeLockHints(t);
    rewriteOffsetFetch(t);
    rewriteServerCollations(t);
    removeOwner(t);
    rewriteTsqlNames(t);
    rewriteDates(t, params);
    parenthesiseDefaults(t);
    guardDivisors(t);
    rewriteFunctions(t);
    rewriteTop(t);
    rewriteDeleteFrom(t);
    normaliseComparisons(t, params);
    addTextCollation(t);
    return writeArithmetic(t);
}

// The first index at or after `from` (and before `to`) of a word at depth 0.
static int topLevelWord(const QVector<Token> &t, int from, int to, const char *word)
{
    int depth = 0;
    for (int k = from; k < to && k < t.size(); ++k) {
        if (t[k].kind == TokKind::Open)
            ++depth;
        else if (t[k].kind == TokKind::Close)
            --depth;
        else if (t[k].is("CASE"))
            k = caseEnd(t, k);
        else if (depth == 0 && t[k].is(word))
            return k;
    }
    return -1;
}

static QString tokensText(const QVector<Token> &t, int from, int to) // [from, to)
{
    QString r;
    for (int k = qMax(0, from); k < to && k < t.size(); ++k)
        r += t[k].text;
    return r.trimmed();
}

// The table references of a FROM clause [from, to) at its top level.
static QVector<QPair<TableRef, int>> fromClauseTables(const QVector<Token> &t, int from, int to)
{
    QVector<QPair<TableRef, int>> out;
    int depth = 0;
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

// UPDATE ... SET ... FROM ... and DELETE x FROM ... with the server's
// meaning (the target is its instance in the FROM clause, and only the rows
// the join and the condition give change), and SELECT ... INTO t.
static QVector<Token> reshapeStatement(const QVector<Token> &t)
{
    const int f = nextSig(t, 0);
    if (f < 0)
        return t;
    const int end = t.size();
    if (t[f].is("SELECT")) {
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
    // the assignments, their columns without the qualifier
    QVector<QPair<QString, QVector<Token>>> sets;
    if (update) {
        const int setEnd = fromAt >= 0 ? fromAt : topLevelWord(t, setAt + 1, end, "WHERE");
        for (const QVector<Token> &it : commaItems(t, setAt + 1, setEnd < 0 ? end : setEnd)) {
            int eq = -1;
            for (int k = 0; k < it.size() && eq < 0; ++k)
                if (it[k].kind == TokKind::Op && it[k].text == QLatin1String("="))
                    eq = k;
            const int col = eq > 0 ? prevSig(it, eq - 1) : -1;
            if (col < 0)
                return t;
            sets.append({it[col].text, trimmed(it.mid(eq + 1))});
        }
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
    if (inst < 0) {
        if (update) // the target is not in the FROM clause: SQLite's UPDATE ... FROM means the same
            return tokenize(plainSets() + QLatin1Char(' ') + tokensText(t, fromAt, end));
        return tokenize(QStringLiteral("DELETE FROM ") + targetText + QStringLiteral(" WHERE EXISTS (SELECT 1 FROM ")
                        + fromText + (whereText.isEmpty() ? QString() : QStringLiteral(" WHERE ") + whereText)
                        + QLatin1Char(')'));
    }
    const TableRef &ref = refs[inst].first;
    const QString table = ref.name;
    const QString instName = ref.alias.isEmpty() ? ref.name : ref.alias;
    const QString quotedInst =
        QLatin1Char('"') + QString(instName).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    const QString quotedTable =
        QLatin1Char('"') + QString(table).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    const QString rows = QStringLiteral("(SELECT ") + quotedInst + QStringLiteral(".rowid FROM ") + fromText
        + (whereText.isEmpty() ? QString() : QStringLiteral(" WHERE ") + whereText) + QLatin1Char(')');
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

// INSERT INTO t [(columns)] VALUES (...): a date literal given to a date
// column is stored in the stored form, as the server stores a date.
static void insertDates(QVector<Token> &t)
{
    SchemaInfo *schema = g_ctx ? g_ctx->schema : nullptr;
    const int f = nextSig(t, 0);
    if (!schema || f < 0 || !t[f].is("INSERT"))
        return;
    int n = nextSig(t, f + 1);
    if (n >= 0 && t[n].is("INTO"))
        n = nextSig(t, n + 1);
    if (n < 0 || !isNameToken(t[n]))
        return;
    int last = n; // owner.name: the name
    while (last + 2 < t.size() && t[last + 1].kind == TokKind::Dot && isNameToken(t[last + 2]))
        last += 2;
    TableRef ref;
    ref.name = nameOf(t[last]);
    QStringList columns;
    int v = nextSig(t, last + 1);
    if (v >= 0 && t[v].kind == TokKind::Open) {
        const int c = matchClose(t, v);
        for (const QVector<Token> &item : commaItems(t, v + 1, c))
            columns.append(item.isEmpty() ? QString() : nameOf(item.last()));
        v = nextSig(t, c + 1);
    } else {
        columns = schema->columns(ref.name);
    }
    if (v < 0 || !t[v].is("VALUES"))
        return;
    QVector<bool> dates;
    for (const QString &column : columns) {
        const SchemaInfo::Kind k = schema->columnKind(ref.name, column);
        dates.append(k == SchemaInfo::Kind::Date || (k == SchemaInfo::Kind::Unknown && dateLikeName(column)));
    }
    for (int o = nextSig(t, v + 1); o >= 0 && t[o].kind == TokKind::Open;) {
        const int c = matchClose(t, o);
        if (c >= t.size())
            return;
        int col = 0, depth = 0;
        for (int k = o + 1; k < c; ++k) {
            if (t[k].kind == TokKind::Open)
                ++depth;
            else if (t[k].kind == TokKind::Close)
                --depth;
            else if (depth == 0 && t[k].kind == TokKind::Comma)
                ++col;
            else if (depth == 0 && t[k].kind == TokKind::String && col < dates.size() && dates[col]) {
                const int p = prevSig(t, k - 1), q = nextSig(t, k + 1);
                QDate d;
                QTime tm;
                if (p >= 0 && (t[p].kind == TokKind::Open || t[p].kind == TokKind::Comma) && q >= 0
                    && (t[q].kind == TokKind::Comma || t[q].kind == TokKind::Close)
                    && parseDateLiteral(unquoted(t[k]), 0, &d, &tm))
                    t[k] = Token(
                        TokKind::String,
                        quoted(tm == QTime(0, 0) ? d.toString(QStringLiteral("yyyy-MM-dd")) : fullDateText(d, tm)));
            }
        }
        const int comma = nextSig(t, c + 1);
        o = comma >= 0 && t[comma].kind == TokKind::Comma ? nextSig(t, comma + 1) : -1;
    }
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
        r += tokenize(QStringLiteral(") / 100.0) AS INTEGER) FROM "));
        r += table + cond;
        r += tokenize(QStringLiteral(")"));
    } else {
        r += tokenize(QStringLiteral(" LIMIT "));
        r += count;
    }
    r += tokenize(QStringLiteral(")"));
    return r;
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
        const int o = t[i].is("IDENTITY") ? nextSig(t, i + 1) : -1;
        if (o < 0 || t[o].kind != TokKind::Open || matchClose(t, o) >= t.size())
            continue;
        const int c = matchClose(t, o);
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
static int takeOption(QVector<Token> &t)
{
    int maxRecursion = -1;
    const int at = topLevelWord(t, nextSig(t, 0) + 1, int(t.size()), "OPTION"); // a statement's, not one alone
    const int o = at >= 0 ? nextSig(t, at + 1) : -1;
    if (o < 0 || t[o].kind != TokKind::Open || matchClose(t, o) >= t.size())
        return maxRecursion;
    const int c = matchClose(t, o);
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
static QString unsupportedStatement(const QVector<Token> &t)
{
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
static QString rewriteWhole(const QVector<Token> &in, const QVariantList *params)
{
    QVector<Token> t = limitedWrite(in);
    selectIdentity(t);
    t = reshapeStatement(t);
    if (g_ctx) {
        const QVector<TableRef> saved = g_ctx->tables;
        g_ctx->tables = collectTables(t);
        insertDates(t);
        const QString r = rewriteTokens(t, params);
        g_ctx->tables = saved;
        return r;
    }
    return rewriteTokens(t, params);
}

QString rewriteStatement(const QString &sql, const QVariantList *params, SchemaInfo *schema, int *maxRecursion)
{
    if (maxRecursion)
        *maxRecursion = -1;
    ContextGuard guard(schema);
    QVector<Token> t = tokenize(sql);
    if (nestingDepth(t) > kMaxNesting)
        return sql; // the engine refuses it as it is
    numberParams(t, 1);
    const int limit = takeOption(t);
    if (maxRecursion)
        *maxRecursion = limit;
    return rewriteWhole(t, params);
}

// ---------------------------------------------------------------- splitting

static const QSet<QString> &statementWords()
{
    static const QSet<QString> s = {"SELECT", "INSERT", "UPDATE",  "DELETE",    "CREATE", "DROP",
                                    "ALTER",  "BEGIN",  "COMMIT",  "ROLLBACK",  "EXEC",   "EXECUTE",
                                    "SET",    "IF",     "DECLARE", "TRUNCATE",  "PRINT",  "GO",
                                    "ELSE",   "WITH",   "REPLACE", "RAISERROR", "THROW"};
    return s;
}

// Whether one of the words occurs outside parentheses in the tokens.
static bool topLevelHas(const QVector<Token> &t, std::initializer_list<const char *> words)
{
    int depth = 0;
    for (const Token &x : t) {
        if (x.kind == TokKind::Open)
            ++depth;
        else if (x.kind == TokKind::Close)
            --depth;
        else if (depth == 0)
            for (const char *w : words)
                if (x.is(w))
                    return true;
    }
    return false;
}

// Whether the keyword at index k (depth 0) starts a new statement, given the
// tokens of the statement gathered so far.
static bool startsStatement(const QVector<Token> &cur, const Token &kw, const QVector<Token> &all, int k)
{
    const int f = nextSig(cur, 0);
    if (f < 0)
        return false;
    const Token &first = cur[f];
    const int p = prevSig(cur, cur.size() - 1);
    const Token *prev = p >= 0 ? &cur[p] : nullptr;
    auto prevIs = [&](const char *w) { return prev && prev->is(w); };
    const bool inTrigger = first.is("CREATE") && [&] {
        for (const Token &x : cur)
            if (x.is("TRIGGER"))
                return true;
        return false;
    }();
    if (inTrigger || first.is("EXPLAIN"))
        return false;
    const QString u = kw.text.toUpper();
    if (u == QLatin1String("WITH")) {
        // WITH starts a statement only as a common table expression at the start
        int n = nextSig(all, k + 1);
        return n >= 0 && all[n].kind == TokKind::Word && !all[n].is("TIES") && !first.is("CREATE") && !prevIs("AS");
    }
    if (u == QLatin1String("REPLACE"))
        return false;
    if (u == QLatin1String("SELECT")) {
        if (prevIs("UNION") || prevIs("ALL") || prevIs("EXCEPT") || prevIs("INTERSECT") || prevIs("AS"))
            return false;
        if (first.is("INSERT"))
            return topLevelHas(cur, {"SELECT", "VALUES"});
        if (first.is("WITH"))
            return topLevelHas(cur, {"SELECT", "INSERT", "UPDATE", "DELETE"});
        if (first.is("CREATE"))
            return false;
        return true;
    }
    if (u == QLatin1String("UPDATE") || u == QLatin1String("DELETE") || u == QLatin1String("INSERT")) {
        if ((first.is("CREATE") || first.is("ALTER"))
            && (prevIs("ON") || prevIs("FOR") || prevIs("OF") || prevIs("AFTER") || prevIs("BEFORE")
                || prevIs("INSTEAD") || prevIs("OR")))
            return false;
        // WITH x AS (...) UPDATE/DELETE/INSERT: part of the statement
        if (first.is("WITH"))
            return topLevelHas(cur, {"SELECT", "INSERT", "UPDATE", "DELETE"});
        return true;
    }
    if (u == QLatin1String("SET")) {
        if (first.is("UPDATE"))
            return false;
        if ((first.is("CREATE") || first.is("ALTER")) && (prevIs("ON") || prevIs("DELETE") || prevIs("UPDATE")))
            return false;
        return !first.is("ALTER");
    }
    if (u == QLatin1String("DROP"))
        return !first.is("ALTER");
    if (u == QLatin1String("CREATE"))
        return true;
    return true;
}

static QString wordAt(const QVector<Token> &t, int i)
{
    return (i >= 0 && i < t.size()) ? t[i].text.toUpper() : QString();
}

// The END closing the CASE at i (the last index when unclosed).
static int caseEnd(const QVector<Token> &t, int i)
{
    int depth = 0;
    for (int k = i; k < t.size(); ++k) {
        if (t[k].is("CASE"))
            ++depth;
        else if (t[k].is("END") && --depth == 0)
            return k;
    }
    return t.size() - 1;
}

// Whether the BEGIN at b opens a block (BEGIN ... END), not a transaction.
static bool blockBegin(const QVector<Token> &t, int b)
{
    const int n = nextSig(t, b + 1);
    if (n < 0 || t[n].kind == TokKind::Semicolon)
        return false;
    return !(t[n].is("TRAN") || t[n].is("TRANSACTION") || t[n].is("WORK") || t[n].is("DISTRIBUTED")
             || t[n].is("DEFERRED") || t[n].is("IMMEDIATE") || t[n].is("EXCLUSIVE"));
}

// A BEGIN ... END block starting at index b (the BEGIN); returns the END index.
static int blockEnd(const QVector<Token> &t, int b)
{
    int depth = 0;
    for (int k = b; k < t.size(); ++k) {
        if (t[k].is("BEGIN")) {
            if (blockBegin(t, k))
                ++depth;
        } else if (t[k].is("CASE"))
            ++depth;
        else if (t[k].is("END") && --depth == 0)
            return k;
    }
    return t.size();
}

// The end of an IF's condition that starts at `from`: the first statement
// keyword at its depth (the guarded statement's), or the end of the tokens.
// The splitting and the IF statement itself read the condition alike.
static int ifConditionEnd(const QVector<Token> &t, int from)
{
    int depth = 0, j = from;
    for (; j < t.size(); ++j) {
        if (t[j].is("CASE")) {
            j = caseEnd(t, j);
            continue;
        }
        if (t[j].kind == TokKind::Open)
            ++depth;
        else if (t[j].kind == TokKind::Close)
            --depth;
        else if (depth == 0 && t[j].kind == TokKind::Word && statementWords().contains(t[j].text.toUpper())
                 && !t[j].is("ELSE"))
            break;
    }
    return j;
}

static void splitInto(const QVector<Token> &all, QVector<QVector<Token>> *out)
{
    QVector<Token> cur;
    int depth = 0;
    auto flush = [&]() {
        QVector<Token> s = trimmed(cur);
        if (!s.isEmpty())
            out->append(s);
        cur.clear();
    };
    for (int k = 0; k < all.size(); ++k) {
        const Token &tk = all[k];
        // CASE ... END is one expression: its ELSE and its words never split
        if (tk.is("CASE")) {
            const int e = caseEnd(all, k);
            for (int x = k; x <= e; ++x)
                cur.append(all[x]);
            k = e;
            continue;
        }
        if (tk.kind == TokKind::Open)
            ++depth;
        else if (tk.kind == TokKind::Close)
            --depth;
        if (depth == 0 && tk.kind == TokKind::Semicolon) {
            flush();
            continue;
        }
        if (depth == 0 && tk.is("GO")) {
            flush();
            continue;
        }
        if (depth == 0 && tk.kind == TokKind::Word && statementWords().contains(tk.text.toUpper())
            && startsStatement(cur, tk, all, k))
            flush();
        // BEGIN ... END: at the start, a block whose statements run in turn;
        // inside a statement (a trigger's body), part of it
        if (depth == 0 && tk.is("BEGIN") && blockBegin(all, k)) {
            const int e = qMin(blockEnd(all, k), int(all.size()) - 1);
            if (trimmed(cur).isEmpty()) {
                splitInto(all.mid(k + 1, e - k - (all[e].is("END") ? 1 : 0)), out);
            } else {
                for (int x = k; x <= e; ++x)
                    cur.append(all[x]);
            }
            k = e;
            continue;
        }
        // IF <condition> <statement> [ELSE <statement>]: gather whole
        if (depth == 0 && tk.is("IF") && trimmed(cur).isEmpty()) {
            const int j = ifConditionEnd(all, k + 1);
            // guarded statement (or block), then an optional ELSE part
            auto statementEnd = [&](int s) {
                if (s >= all.size())
                    return s;
                if (all[s].is("BEGIN") && blockBegin(all, s))
                    return blockEnd(all, s) + 1;
                QVector<Token> c2;
                int dd = 0;
                int e = s;
                for (; e < all.size(); ++e) {
                    if (all[e].is("CASE")) {
                        const int ce = caseEnd(all, e);
                        for (; e < ce; ++e)
                            c2.append(all[e]);
                        c2.append(all[e]);
                        continue;
                    }
                    if (all[e].kind == TokKind::Open)
                        ++dd;
                    else if (all[e].kind == TokKind::Close)
                        --dd;
                    if (dd == 0 && (all[e].kind == TokKind::Semicolon || all[e].is("GO") || all[e].is("ELSE")))
                        break;
                    if (dd == 0 && e > s && all[e].kind == TokKind::Word
                        && statementWords().contains(all[e].text.toUpper()) && startsStatement(c2, all[e], all, e))
                        break;
                    c2.append(all[e]);
                }
                return e;
            };
            int e = statementEnd(j);
            int n = nextSig(all, e);
            if (n >= 0 && all[n].is("ELSE"))
                e = statementEnd(nextSig(all, n + 1) < 0 ? all.size() : nextSig(all, n + 1));
            for (int x = k; x < e && x < all.size(); ++x)
                cur.append(all[x]);
            flush();
            k = e - 1;
            continue;
        }
        cur.append(tk);
    }
    flush();
}

static QString textOf(const QVector<Token> &t, int from, int to)
{
    QString s;
    for (int i = from; i < to && i < t.size(); ++i)
        s += t[i].text;
    return s.trimmed();
}

static QString blockBody(const QVector<Token> &t, int from, int to)
{
    // strips BEGIN ... END around a block
    int b = nextSig(t, from);
    if (b >= 0 && b < to && t[b].is("BEGIN")) {
        int e = blockEnd(t, b);
        if (e < to)
            return textOf(t, b + 1, e);
    }
    return textOf(t, from, to);
}

// ---------------------------------------------------------------- variables

int BatchVariables::indexOf(const QString &name) const
{
    return int(names.indexOf(name.toLower()));
}

QVariantList BatchVariables::bound(const QVariantList &params) const
{
    QVariantList r = params;
    while (r.size() < base)
        r.append(QVariant());
    r += values;
    return r;
}

QVariant BatchVariables::converted(const QVariant &value, const QString &typeIn)
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    const QString type = typeIn.toLower();
    const QString base = type.section(QLatin1Char('('), 0, 0).trimmed();
    const QString args = type.section(QLatin1Char('('), 1).remove(QLatin1Char(')'));
    if (base == QLatin1String("date") || base.contains(QLatin1String("datetime"))) {
        QDate d;
        QTime t;
        bool withTime = false;
        if (!sqlitefn::parseDateParts(value.toString(), &d, &t, &withTime)
            && !sqlitefn::parseSqlServerDate(value.toString(), 0, &d, &t))
            return value;
        return base == QLatin1String("date") ? QVariant(d) : QVariant(QDateTime(d, t));
    }
    if (base.contains(QLatin1String("int")))
        return value.typeId() == QMetaType::QString ? QVariant(value.toString().trimmed().toLongLong())
                                                    : QVariant(qlonglong(std::trunc(value.toDouble())));
    if (base == QLatin1String("bit"))
        return QVariant(qlonglong(value.toDouble() != 0 ? 1 : 0));
    if (base == QLatin1String("decimal") || base == QLatin1String("numeric") || base == QLatin1String("dec")) {
        const int scale = args.contains(QLatin1Char(',')) ? args.section(QLatin1Char(','), 1).trimmed().toInt() : 0;
        return QVariant(sqlitefn::roundHalfAway(value.toDouble(), scale));
    }
    if (base.contains(QLatin1String("money")))
        return QVariant(sqlitefn::roundHalfAway(value.toDouble(), 4));
    if (base == QLatin1String("float") || base == QLatin1String("real"))
        return QVariant(value.toDouble());
    if (base.contains(QLatin1String("char")) || base.contains(QLatin1String("text"))) {
        const QString text = value.toString();
        bool ok = false;
        const int length = args.trimmed().toInt(&ok);
        return QVariant(ok && length > 0                                             ? text.left(length)
                            : base.contains(QLatin1String("char")) && args.isEmpty() ? text.left(1)
                                                                                     : text);
    }
    return value;
}

// A value of the variable's type for the rewriting (dates are compared as dates).
static QVariant typedPlaceholder(const QString &type)
{
    const QString base = type.section(QLatin1Char('('), 0, 0).trimmed();
    if (base == QLatin1String("date"))
        return QVariant(QDate(2000, 1, 1));
    if (base.contains(QLatin1String("datetime")))
        return QVariant(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    return QVariant(QString());
}

// The variables' names in the tokens replaced by their numbered parameters;
// *undeclared takes the first name no DECLARE gave.
static void bindVariables(QVector<Token> &t, const BatchVariables &vars, QString *undeclared)
{
    for (Token &k : t) {
        if (k.kind != TokKind::Param || !k.text.startsWith(u'@'))
            continue;
        const int idx = vars.indexOf(k.text.mid(1));
        if (idx < 0) {
            if (undeclared && undeclared->isEmpty())
                *undeclared = k.text;
            continue;
        }
        k.text = QLatin1Char('?') + QString::number(vars.base + idx + 1);
    }
}

// ---------------------------------------------------------------- refused constructs

static QString refusalText(const QString &construct)
{
    return QStringLiteral("La base de datos local no admite ") + construct + QLatin1Char('.');
}

// The first construct of the batch the embedded database cannot run, named
// for the operator; empty when there is none.
static QString unsupportedConstruct(const QVector<Token> &t)
{
    for (int i = 0; i < t.size(); ++i) {
        const Token &k = t[i];
        if (k.kind != TokKind::Word)
            continue;
        const int n = nextSig(t, i + 1);
        const QString next = n >= 0 ? t[n].text.toUpper() : QString();
        const QString u = k.text.toUpper();
        const bool call = n >= 0 && t[n].kind == TokKind::Open;
        if (u == QLatin1String("WHILE"))
            return QStringLiteral("los ciclos WHILE");
        if (u == QLatin1String("BEGIN") && (next == QLatin1String("TRY") || next == QLatin1String("CATCH")))
            return QStringLiteral("los bloques TRY/CATCH");
        const int p = prevSig(t, i - 1);
        const bool pageFetch = u == QLatin1String("FETCH") && p >= 0 && (t[p].is("ROWS") || t[p].is("ROW"));
        if (u == QLatin1String("CURSOR") || (u == QLatin1String("FETCH") && !pageFetch)
            || u == QLatin1String("DEALLOCATE"))
            return QStringLiteral("los cursores (DECLARE ... CURSOR)");
        if (u == QLatin1String("MERGE") && i == nextSig(t, 0))
            return QStringLiteral("la instrucción MERGE");
        if ((u == QLatin1String("PIVOT") || u == QLatin1String("UNPIVOT")) && call)
            return u;
        if ((u == QLatin1String("CROSS") || u == QLatin1String("OUTER")) && next == QLatin1String("APPLY"))
            return u + QStringLiteral(" APPLY");
        if (u == QLatin1String("FOR") && (next == QLatin1String("XML") || next == QLatin1String("JSON")))
            return QStringLiteral("FOR ") + next;
        if (u == QLatin1String("WAITFOR") || u == QLatin1String("GOTO") || u == QLatin1String("BULK"))
            return u == QLatin1String("BULK") ? QStringLiteral("BULK INSERT") : u;
        if ((u == QLatin1String("OPENROWSET") || u == QLatin1String("OPENQUERY") || u == QLatin1String("OPENXML")
             || u == QLatin1String("OPENDATASOURCE"))
            && call)
            return u;
        if (u == QLatin1String("SP_EXECUTESQL")
            || ((u == QLatin1String("EXEC") || u == QLatin1String("EXECUTE")) && call))
            return QStringLiteral("el SQL dinámico (EXEC de un texto, sp_executesql)");
        if (u == QLatin1String("OUTPUT") && (next == QLatin1String("INSERTED") || next == QLatin1String("DELETED")))
            return QStringLiteral("la cláusula OUTPUT");
        if (u == QLatin1String("USE") && i == nextSig(t, 0))
            return QStringLiteral("el cambio de base de datos (USE)");
        if (u == QLatin1String("RETURN"))
            return QStringLiteral("RETURN fuera de un procedimiento");
        if ((u == QLatin1String("CREATE") || u == QLatin1String("ALTER"))
            && (next == QLatin1String("PROCEDURE") || next == QLatin1String("PROC")
                || next == QLatin1String("FUNCTION")))
            return u + QLatin1Char(' ') + next;
        if (u == QLatin1String("DECLARE") && n >= 0 && t[n].kind == TokKind::Param) {
            const int ty = nextSig(t, n + 1);
            const int ty2 = ty >= 0 && t[ty].is("AS") ? nextSig(t, ty + 1) : ty;
            if (ty2 >= 0 && t[ty2].is("TABLE"))
                return QStringLiteral("las variables de tabla (DECLARE @t TABLE)");
        }
        if (u.startsWith(QLatin1String("@@")) && u != QLatin1String("@@IDENTITY") && u != QLatin1String("@@ROWCOUNT")
            && u != QLatin1String("@@ERROR"))
            return u;
    }
    return QString();
}

// @@ROWCOUNT: the rows the last statement changed; @@ERROR: 0 (a failed
// statement ends the batch).
static void rewriteSystemValues(QVector<Token> &t)
{
    for (Token &k : t) {
        if (k.is("@@ROWCOUNT"))
            k.text = QStringLiteral("changes()");
        else if (k.is("@@ERROR"))
            k.text = QStringLiteral("0");
    }
}

static SqliteStatement refused(const QString &message)
{
    SqliteStatement st;
    st.kind = SqliteStatement::Refused;
    st.sql = message;
    return st;
}

// The top-level items of [from, to) split at commas.
static QVector<QVector<Token>> commaItems(const QVector<Token> &t, int from, int to)
{
    QVector<QVector<Token>> out;
    QVector<Token> cur;
    int depth = 0;
    for (int k = from; k < to; ++k) {
        if (t[k].kind == TokKind::Open)
            ++depth;
        else if (t[k].kind == TokKind::Close)
            --depth;
        if (depth == 0 && t[k].kind == TokKind::Comma) {
            out.append(trimmed(cur));
            cur.clear();
            continue;
        }
        cur.append(t[k]);
    }
    out.append(trimmed(cur));
    return out;
}

// The message for a text the rewriting cannot read (an unclosed literal or
// group, a group closed twice, nesting beyond any real statement); empty when
// it reads.
static QString malformed(const QVector<Token> &t)
{
    int depth = 0;
    for (const Token &k : t) {
        const QString body = k.kind == TokKind::String && !k.text.startsWith(u'\'') ? k.text.mid(1) : k.text;
        const bool unclosed = (k.kind == TokKind::String && (body.size() < 2 || body.count(u'\'') % 2 != 0))
            || (k.kind == TokKind::Bracketed && (!body.endsWith(u']') || body.count(u']') % 2 == 0))
            || (k.kind == TokKind::Quoted && (body.size() < 2 || !body.endsWith(u'"')));
        if (unclosed && k.kind == TokKind::String)
            return QStringLiteral("Falta la comilla de cierre después de la cadena de caracteres '") + body.mid(1, 40)
                + QStringLiteral("'.");
        if (unclosed)
            return QStringLiteral("Sintaxis incorrecta cerca de '") + body.left(40) + QStringLiteral("'.");
        if (k.kind == TokKind::Open)
            ++depth;
        else if (k.kind == TokKind::Close && --depth < 0)
            return QStringLiteral("Sintaxis incorrecta cerca de ')'.");
    }
    if (depth > 0)
        return QStringLiteral("Sintaxis incorrecta al final de la instrucción.");
    if (nestingDepth(t) > kMaxNesting)
        return QStringLiteral("Alguna parte de la instrucción SQL está anidada a demasiada profundidad. Vuelva a "
                              "escribir la consulta o divídala en consultas más pequeñas.");
    return QString();
}

// Whether a rewritten text is one statement: no ";" outside its literals.
static bool oneStatement(const QString &sqlite)
{
    for (const Token &k : tokenize(sqlite))
        if (k.kind == TokKind::Semicolon)
            return false;
    return true;
}

QVector<SqliteStatement> toSqlite(const QString &batch, const QVariantList *params, SchemaInfo *schema,
                                  BatchVariables *vars)
{
    {
        const QString bad = malformed(tokenize(batch));
        if (!bad.isEmpty())
            return {refused(bad)};
    }
    ContextGuard guard(schema);
    QVector<Token> all = tokenize(batch);
    numberParams(all, 1);
    const QString construct = unsupportedConstruct(all);
    if (!construct.isEmpty())
        return {refused(refusalText(construct))};
    rewriteSystemValues(all);
    BatchVariables localVars;
    if (!vars) {
        localVars.base = params ? int(params->size()) : 0;
        vars = &localVars;
    }
    // the caller's parameters, then a value of each variable's type
    auto typedParams = [&]() {
        QVariantList r = params ? *params : QVariantList();
        while (r.size() < vars->base)
            r.append(QVariant());
        for (const QString &type : vars->types)
            r.append(typedPlaceholder(type));
        return r;
    };
    QVector<QVector<Token>> parts;
    splitInto(all, &parts);
    QVector<SqliteStatement> out;
    for (QVector<Token> &s : parts) {
        SqliteStatement st;
        const QString unsupported = unsupportedStatement(s);
        if (!unsupported.isEmpty())
            return {refused(refusalText(unsupported))};
        st.maxRecursion = takeOption(s);
        const int f = nextSig(s, 0);
        const int n = nextSig(s, f + 1);
        const QString w0 = wordAt(s, f), w1 = wordAt(s, n);
        if (w0 == QLatin1String("DECLARE")) {
            // DECLARE @a type [= value], @b type ...: each one set (to NULL without a value)
            for (const QVector<Token> &item : commaItems(s, f + 1, s.size())) {
                if (item.isEmpty() || item[0].kind != TokKind::Param || !item[0].text.startsWith(u'@'))
                    return {refused(refusalText(QStringLiteral("esta forma de DECLARE")))};
                int eq = -1;
                QString type;
                for (int k = 1; k < item.size(); ++k) {
                    if (item[k].kind == TokKind::Op && item[k].text == QLatin1String("=")) {
                        eq = k;
                        break;
                    }
                    if (significant(item[k]) && !item[k].is("AS"))
                        type += item[k].text;
                }
                const QString name = item[0].text.mid(1).toLower();
                int idx = vars->indexOf(name);
                if (idx < 0) {
                    vars->names.append(name);
                    vars->types.append(type.toLower());
                    vars->values.append(QVariant());
                    idx = int(vars->names.size()) - 1;
                } else {
                    vars->types[idx] = type.toLower();
                }
                SqliteStatement a;
                a.kind = SqliteStatement::Assign;
                a.assignTo = {idx};
                if (eq < 0) {
                    a.sql = QStringLiteral("SELECT NULL");
                } else {
                    QVector<Token> value = item.mid(eq + 1);
                    QString undeclared;
                    bindVariables(value, *vars, &undeclared);
                    if (!undeclared.isEmpty())
                        return {refused(QStringLiteral("Debe declarar la variable escalar \"") + undeclared
                                        + QStringLiteral("\"."))};
                    const QVariantList tp = typedParams();
                    a.sql = QStringLiteral("SELECT ") + rewriteWhole(value, &tp).trimmed();
                }
                out.append(a);
            }
            continue;
        }
        const bool setVariable =
            w0 == QLatin1String("SET") && n >= 0 && s[n].kind == TokKind::Param && s[n].text.startsWith(u'@');
        QString undeclared;
        QVector<Token> original = s;
        if (w0 != QLatin1String("IF"))
            bindVariables(s, *vars, &undeclared);
        else
            bindVariables(s, *vars, nullptr);
        if (!undeclared.isEmpty() && w0 != QLatin1String("EXEC") && w0 != QLatin1String("EXECUTE"))
            return {
                refused(QStringLiteral("Debe declarar la variable escalar \"") + undeclared + QStringLiteral("\"."))};
        const QVariantList tp = typedParams();
        const bool tranWord = w1 == QLatin1String("TRAN") || w1 == QLatin1String("TRANSACTION") || w1.isEmpty()
            || w1 == QLatin1String("WORK");
        // SELECT [TOP n] @a = x, @b = y FROM ...: the last row's values
        int selectAssign = -1;
        if (w0 == QLatin1String("SELECT")) {
            int k = n;
            if (k >= 0 && s[k].is("TOP")) {
                k = nextSig(s, k + 1);
                k = k >= 0 && s[k].kind == TokKind::Open ? nextSig(s, matchClose(s, k) + 1) : nextSig(s, k + 1);
            }
            const int eq = k >= 0 ? nextSig(s, k + 1) : -1;
            if (k >= 0 && original[k].kind == TokKind::Param && original[k].text.startsWith(u'@') && eq >= 0
                && s[eq].kind == TokKind::Op && s[eq].text == QLatin1String("="))
                selectAssign = k;
        }
        if (setVariable) {
            const int idx = vars->indexOf(original[n].text.mid(1));
            const int eq = nextSig(s, n + 1);
            if (eq < 0 || s[eq].kind != TokKind::Op || s[eq].text != QLatin1String("="))
                return {refused(refusalText(QStringLiteral("esta forma de SET")))};
            st.kind = SqliteStatement::Assign;
            st.assignTo = {idx};
            st.sql = QStringLiteral("SELECT ") + rewriteWhole(s.mid(eq + 1), &tp).trimmed();
        } else if (selectAssign >= 0) {
            const int fromAt = topLevelWord(s, selectAssign, s.size(), "FROM");
            const int listEnd = fromAt < 0 ? int(s.size()) : fromAt;
            QVector<Token> q = s.mid(0, selectAssign);
            bool first = true;
            for (const QVector<Token> &item : commaItems(s, selectAssign, listEnd)) {
                const int eq = nextSig(item, 1);
                if (item.isEmpty() || item[0].kind != TokKind::Param || eq < 0 || item[eq].kind != TokKind::Op
                    || item[eq].text != QLatin1String("="))
                    return {refused(refusalText(QStringLiteral("un SELECT que asigna variables y devuelve filas")))};
                const int pnum = item[0].text.mid(1).toInt();
                st.assignTo.append(pnum - vars->base - 1);
                if (!first)
                    q.append(Token(TokKind::Comma, QStringLiteral(",")));
                q.append(Token(TokKind::Space, QStringLiteral(" ")));
                q += item.mid(eq + 1);
                first = false;
            }
            q.append(Token(TokKind::Space, QStringLiteral(" ")));
            q += s.mid(listEnd);
            st.kind = SqliteStatement::Assign;
            st.sql = rewriteWhole(q, &tp).trimmed();
        } else if (w0 == QLatin1String("RAISERROR") || w0 == QLatin1String("THROW")) {
            // the batch fails here with the statement's own message
            QString message = refusalText(w0);
            for (const Token &k : s)
                if (k.kind == TokKind::String) {
                    message = unquoted(k);
                    break;
                }
            st = refused(message);
        } else if (w0 == QLatin1String("BEGIN") && tranWord)
            st.kind = SqliteStatement::Begin;
        else if ((w0 == QLatin1String("COMMIT")) && tranWord)
            st.kind = SqliteStatement::Commit;
        else if ((w0 == QLatin1String("ROLLBACK")) && tranWord)
            st.kind = SqliteStatement::Rollback;
        else if (w0 == QLatin1String("SET") || w0 == QLatin1String("PRINT"))
            st.kind = SqliteStatement::Skip;
        else if (w0 == QLatin1String("EXEC") || w0 == QLatin1String("EXECUTE")
                 || (f >= 0 && s[f].kind == TokKind::Op)) {
            st.kind = SqliteStatement::Exec;
            st.sql = join(s);
        } else if (w0 == QLatin1String("IF")) {
            st.kind = SqliteStatement::IfExists;
            const int j = ifConditionEnd(s, f + 1);
            QVector<Token> cond = s.mid(f + 1, j - f - 1);
            st.sql = QStringLiteral("SELECT CASE WHEN ") + rewriteWhole(cond, &tp).trimmed()
                + QStringLiteral(" THEN 1 ELSE 0 END");
            // guarded part and ELSE part (SQL Server text: run as batches of their own)
            int elseAt = -1;
            int d = 0;
            for (int x = j; x < s.size(); ++x) {
                if (s[x].kind == TokKind::Open)
                    ++d;
                else if (s[x].kind == TokKind::Close)
                    --d;
                else if (s[x].is("CASE"))
                    x = caseEnd(s, x);
                else if (s[x].is("BEGIN") && blockBegin(s, x))
                    x = blockEnd(s, x);
                else if (d == 0 && s[x].is("ELSE")) {
                    elseAt = x;
                    break;
                }
            }
            st.body = blockBody(original, j, elseAt < 0 ? original.size() : elseAt);
            if (elseAt >= 0)
                st.elseBody = blockBody(original, elseAt + 1, original.size());
        } else {
            st.kind = SqliteStatement::Plain;
            st.sql = rewriteWhole(s, &tp).trimmed();
        }
        int count = 0;
        for (const Token &k : s)
            if (k.kind == TokKind::Param)
                ++count;
        st.paramCount = count;
        out.append(st);
    }
    // a ";" the caller wrote inside a group or a CASE never starts a statement
    for (const SqliteStatement &st : out)
        if ((st.kind == SqliteStatement::Plain || st.kind == SqliteStatement::Assign
             || st.kind == SqliteStatement::IfExists)
            && !oneStatement(st.sql))
            return {refused(QStringLiteral("Sintaxis incorrecta cerca de ';'."))};
    return out;
}

QStringList splitSemicolons(const QString &sql)
{
    QStringList out;
    const QVector<Token> t = tokenize(sql);
    QString cur;
    int depth = 0;
    bool trigger = false;
    int beginDepth = 0;
    for (const Token &k : t) {
        if (k.kind == TokKind::Open)
            ++depth;
        else if (k.kind == TokKind::Close)
            --depth;
        else if (k.is("TRIGGER"))
            trigger = true;
        else if (trigger && k.is("BEGIN"))
            ++beginDepth;
        else if (trigger && k.is("END"))
            --beginDepth;
        if (k.kind == TokKind::Semicolon && depth == 0 && !(trigger && beginDepth > 0)) {
            if (!cur.trimmed().isEmpty())
                out.append(cur.trimmed());
            cur.clear();
            trigger = false;
            continue;
        }
        cur += k.text;
    }
    if (!cur.trimmed().isEmpty())
        out.append(cur.trimmed());
    return out;
}

QString numberNamedParams(const QString &sql, const QStringList &names)
{
    QVector<Token> t = tokenize(sql);
    for (Token &k : t) {
        if (k.kind != TokKind::Param || k.text.startsWith(u'?'))
            continue;
        const QString nm = k.text.mid(1);
        for (int i = 0; i < names.size(); ++i) {
            QString want = names[i].trimmed();
            if (want.startsWith(u'@') || want.startsWith(u':'))
                want = want.mid(1);
            if (want.compare(nm, Qt::CaseInsensitive) == 0) {
                k.text = QLatin1Char('?') + QString::number(i + 1);
                break;
            }
        }
    }
    return join(t);
}

static QVariant literalValue(const QVector<Token> &toks)
{
    // a literal, possibly with a sign
    QString sign;
    for (const Token &k : toks) {
        if (!significant(k))
            continue;
        if (k.kind == TokKind::Op && (k.text == QLatin1String("-") || k.text == QLatin1String("+"))) {
            sign += k.text;
            continue;
        }
        if (k.kind == TokKind::String) {
            QString s = k.text;
            if (s.startsWith(u'N') || s.startsWith(u'n'))
                s.remove(0, 1);
            s = s.mid(1, s.size() - 2);
            s.replace(QLatin1String("''"), QLatin1String("'"));
            return s;
        }
        if (k.kind == TokKind::Number) {
            const QString txt = (sign == QLatin1String("-") ? QStringLiteral("-") : QString()) + k.text;
            bool ok = false;
            qlonglong v = txt.toLongLong(&ok);
            if (ok)
                return v;
            return txt.toDouble();
        }
        if (k.is("NULL"))
            return QVariant();
        return k.text;
    }
    return QVariant();
}

bool parseProcCall(const QString &sql, ProcCall *call)
{
    QVector<Token> t = trimmed(tokenize(sql));
    if (t.isEmpty())
        return false;
    int i = 0;
    bool braces = false;
    if (t[0].kind == TokKind::Op && t[0].text == QLatin1String("{")) {
        braces = true;
        i = nextSig(t, 1);
    }
    if (i < 0 || i >= t.size())
        return false;
    if (!(t[i].is("EXEC") || t[i].is("EXECUTE") || (braces && t[i].is("call"))))
        return false;
    int nm = nextSig(t, i + 1);
    if (nm < 0)
        return false;
    // name (owner prefixes dropped)
    QString name;
    int k = nm;
    for (; k < t.size(); ++k) {
        if (t[k].kind == TokKind::Word || t[k].kind == TokKind::Bracketed || t[k].kind == TokKind::Quoted) {
            QString part = t[k].text;
            if (t[k].kind != TokKind::Word)
                part = part.mid(1, part.size() - 2);
            name = part;
        } else if (t[k].kind != TokKind::Dot)
            break;
    }
    call->name = name;
    call->args.clear();
    call->argNames.clear();
    // arguments: rest, maybe in parentheses, until "}" ; split at top-level commas
    int end = t.size();
    if (braces) {
        for (int x = t.size() - 1; x >= k; --x)
            if (t[x].kind == TokKind::Op && t[x].text == QLatin1String("}")) {
                end = x;
                break;
            }
    }
    int a = nextSig(t, k);
    if (a >= 0 && a < end && t[a].kind == TokKind::Open) {
        int c = matchClose(t, a);
        k = a + 1;
        end = qMin(end, c);
    }
    QVector<Token> cur;
    int depth = 0;
    auto flushArg = [&]() {
        QVector<Token> at = trimmed(cur);
        cur.clear();
        if (at.isEmpty())
            return;
        QString argName;
        if (at.size() >= 2 && at[0].kind == TokKind::Param) {
            int eq = nextSig(at, 1);
            if (eq >= 0 && at[eq].kind == TokKind::Op && at[eq].text == QLatin1String("=")) {
                argName = at[0].text;
                at = at.mid(eq + 1);
            }
        }
        call->argNames.append(argName);
        call->args.append(literalValue(at));
    };
    for (int x = k; x < end; ++x) {
        if (t[x].kind == TokKind::Open)
            ++depth;
        else if (t[x].kind == TokKind::Close)
            --depth;
        if (depth == 0 && t[x].kind == TokKind::Comma) {
            flushArg();
            continue;
        }
        cur.append(t[x]);
    }
    flushArg();
    return !name.isEmpty();
}

} // namespace sqldialect
