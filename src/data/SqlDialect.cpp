#include "SqlDialect.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QTime>
#include <QVariant>

namespace sqldialect {

bool Token::is(const char *word) const
{
    return kind == TokKind::Word && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

static bool isWordStart(QChar c) { return c.isLetter() || c == u'_' || c == u'#'; }
static bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$' || c == u'@'; }

// The index after the closing character of a quoted run starting at i (a
// doubled closing character stays inside); the end of the text when unclosed.
static int quotedEnd(const QString &s, int i, QChar close)
{
    const int n = s.size();
    while (i < n) {
        if (s[i] == close) {
            if (i + 1 < n && s[i + 1] == close) { i += 2; continue; }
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
            while (i < n && s[i].isSpace()) ++i;
            push(TokKind::Space, start, i);
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n') ++i;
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
            while (i < n && s[i] != u'"') ++i;
            if (i < n) ++i;
            push(TokKind::Quoted, start, i);
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            while (i < n && (s[i].isDigit() || s[i] == u'.')) ++i;
            if (i < n && (s[i] == u'e' || s[i] == u'E') && i + 1 < n
                && (s[i + 1].isDigit() || ((s[i + 1] == u'+' || s[i + 1] == u'-') && i + 2 < n && s[i + 2].isDigit()))) {
                i += 2;
                while (i < n && s[i].isDigit()) ++i;
            }
            push(TokKind::Number, start, i);
        } else if (c == u'?') {
            ++i;
            while (i < n && s[i].isDigit()) ++i;
            push(TokKind::Param, start, i);
        } else if (c == u'@' && i + 1 < n && s[i + 1] == u'@') {
            i += 2;
            while (i < n && isWordChar(s[i])) ++i;
            push(TokKind::Word, start, i);
        } else if ((c == u'@' || c == u':') && i + 1 < n && isWordStart(s[i + 1])) {
            ++i;
            while (i < n && isWordChar(s[i])) ++i;
            push(TokKind::Param, start, i);
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(s[i])) ++i;
            push(TokKind::Word, start, i);
        } else if (c == u'(') { ++i; push(TokKind::Open, start, i); }
        else if (c == u')') { ++i; push(TokKind::Close, start, i); }
        else if (c == u',') { ++i; push(TokKind::Comma, start, i); }
        else if (c == u';') { ++i; push(TokKind::Semicolon, start, i); }
        else if (c == u'.') { ++i; push(TokKind::Dot, start, i); }
        else {
            static const char *two[] = {"<>", "<=", ">=", "!=", "||", "==", "!<", "!>"};
            bool done = false;
            for (const char *t : two) {
                if (s.mid(i, 2) == QLatin1String(t)) { i += 2; push(TokKind::Op, start, i); done = true; break; }
            }
            if (!done) { ++i; push(TokKind::Op, start, i); }
        }
    }
    return out;
}

QString join(const QVector<Token> &tokens)
{
    QString r;
    for (const Token &t : tokens) r += t.text;
    return r;
}

static bool significant(const Token &t) { return t.kind != TokKind::Space && t.kind != TokKind::Comment; }

// Index of the next significant token at or after i, or -1.
static int nextSig(const QVector<Token> &t, int i)
{
    for (; i < t.size(); ++i)
        if (significant(t[i])) return i;
    return -1;
}
static int prevSig(const QVector<Token> &t, int i)
{
    for (; i >= 0; --i)
        if (significant(t[i])) return i;
    return -1;
}
// Index of the Close matching the Open at i (or t.size()).
static int matchClose(const QVector<Token> &t, int i)
{
    int depth = 0;
    for (int k = i; k < t.size(); ++k) {
        if (t[k].kind == TokKind::Open) ++depth;
        else if (t[k].kind == TokKind::Close && --depth == 0) return k;
    }
    return t.size();
}

// ---------------------------------------------------------------- rewriting

static const QSet<QString> &lockHints()
{
    static const QSet<QString> s = {"NOLOCK", "READUNCOMMITTED", "UPDLOCK", "ROWLOCK", "HOLDLOCK", "READPAST",
                                    "TABLOCK", "TABLOCKX", "PAGLOCK", "XLOCK", "NOWAIT", "SERIALIZABLE",
                                    "READCOMMITTED", "REPEATABLEREAD", "INDEX", "FORCESEEK", "NOEXPAND"};
    return s;
}

// True when the group opened at i holds only lock hints.
static bool isHintGroup(const QVector<Token> &t, int open, int close)
{
    bool any = false;
    for (int k = open + 1; k < close; ++k) {
        if (!significant(t[k]) || t[k].kind == TokKind::Comma) continue;
        if (t[k].kind == TokKind::Word) {
            if (!lockHints().contains(t[k].text.toUpper())) return false;
            any = true;
            if (t[k].is("INDEX")) { // INDEX(name) or INDEX = name
                int j = nextSig(t, k + 1);
                if (j >= 0 && t[j].kind == TokKind::Open) k = matchClose(t, j);
            }
            continue;
        }
        if (t[k].kind == TokKind::Op && t[k].text == QLatin1String("=")) continue;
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
            if (o < 0 || t[o].kind != TokKind::Open) continue;
            int c = matchClose(t, o);
            if (c >= t.size() || !isHintGroup(t, o, c)) continue;
            eraseRange(t, i, c);
            t.insert(i, Token{TokKind::Space, QStringLiteral(" ")});
        } else if (t[i].kind == TokKind::Open) {
            int p = prevSig(t, i - 1);
            if (p < 0 || (t[p].kind != TokKind::Word && t[p].kind != TokKind::Bracketed)) continue;
            int c = matchClose(t, i);
            if (c >= t.size() || !isHintGroup(t, i, c)) continue;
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
        const bool isDbo = t[i].is("dbo") || (t[i].kind == TokKind::Bracketed && t[i].text.compare(QLatin1String("[dbo]"), Qt::CaseInsensitive) == 0);
        if (!isDbo || i + 1 >= t.size() || t[i + 1].kind != TokKind::Dot) continue;
        int from = i;
        // database.dbo.name: drop the database part too
        if (i >= 2 && t[i - 1].kind == TokKind::Dot && (t[i - 2].kind == TokKind::Word || t[i - 2].kind == TokKind::Bracketed))
            from = i - 2;
        else if (i >= 1 && t[i - 1].kind == TokKind::Dot) // "..dbo" unusual
            from = i - 1;
        eraseRange(t, from, i + 1);
        i = from - 1;
    }
}

// Quotes the first argument of a function (DATEADD(day, ...)) when it is a word.
static void quoteFirstArg(QVector<Token> &t, int open)
{
    int a = nextSig(t, open + 1);
    if (a >= 0 && t[a].kind == TokKind::Word) {
        t[a].kind = TokKind::String;
        t[a].text = QLatin1Char('\'') + t[a].text + QLatin1Char('\'');
    }
}

static void rewriteFunctions(QVector<Token> &t)
{
    for (int i = 0; i < t.size(); ++i) {
        Token &k = t[i];
        if (k.kind == TokKind::String && (k.text.startsWith(u'N') || k.text.startsWith(u'n'))) {
            k.text.remove(0, 1);
            continue;
        }
        if (k.kind != TokKind::Word) continue;
        if (k.text.compare(QLatin1String("@@IDENTITY"), Qt::CaseInsensitive) == 0) {
            k.text = QStringLiteral("last_insert_rowid()");
            continue;
        }
        int o = nextSig(t, i + 1);
        const bool call = o >= 0 && t[o].kind == TokKind::Open;
        if (!call) continue;
        const QString u = k.text.toUpper();
        if (u == QLatin1String("ISNULL")) k.text = QStringLiteral("IFNULL");
        else if (u == QLatin1String("LEFT")) k.text = QStringLiteral("rp_left");
        else if (u == QLatin1String("RIGHT")) k.text = QStringLiteral("rp_right");
        else if (u == QLatin1String("SCOPE_IDENTITY")) k.text = QStringLiteral("last_insert_rowid");
        else if (u == QLatin1String("DATEADD") || u == QLatin1String("DATEDIFF") || u == QLatin1String("DATEPART")
                 || u == QLatin1String("DATENAME"))
            quoteFirstArg(t, o);
        else if (u == QLatin1String("CONVERT")) {
            // CONVERT(type[(n)], x[, style]) -> rp_convert('type', x[, style])
            int c = matchClose(t, o);
            int depth = 0, comma = -1;
            for (int j = o + 1; j < c; ++j) {
                if (t[j].kind == TokKind::Open) ++depth;
                else if (t[j].kind == TokKind::Close) --depth;
                else if (t[j].kind == TokKind::Comma && depth == 0) { comma = j; break; }
            }
            if (comma < 0) continue;
            QString type;
            for (int j = o + 1; j < comma; ++j)
                if (significant(t[j])) type += t[j].text;
            k.text = QStringLiteral("rp_convert");
            eraseRange(t, o + 1, comma - 1);
            t.insert(o + 1, Token{TokKind::String, QLatin1Char('\'') + type.toLower() + QLatin1Char('\'')});
        } else if (u == QLatin1String("CAST")) {
            // CAST(x AS date-type) -> rp_convert('type', x)
            int c = matchClose(t, o);
            int depth = 0, as = -1;
            for (int j = o + 1; j < c; ++j) {
                if (t[j].kind == TokKind::Open) ++depth;
                else if (t[j].kind == TokKind::Close) --depth;
                else if (depth == 0 && t[j].is("AS")) as = j;
            }
            if (as < 0) continue;
            QString type;
            for (int j = as + 1; j < c; ++j)
                if (significant(t[j])) type += t[j].text;
            const QString lt = type.toLower();
            if (!lt.startsWith(QLatin1String("date")) && !lt.startsWith(QLatin1String("smalldatetime")))
                continue;
            QVector<Token> expr = t.mid(o + 1, as - o - 1);
            eraseRange(t, o + 1, c - 1);
            QVector<Token> ins;
            ins.append(Token{TokKind::String, QLatin1Char('\'') + lt + QLatin1Char('\'')});
            ins.append(Token{TokKind::Comma, QStringLiteral(",")});
            ins += expr;
            for (int j = 0; j < ins.size(); ++j) t.insert(o + 1 + j, ins[j]);
            k.text = QStringLiteral("rp_convert");
        }
    }
}

// SELECT [DISTINCT] TOP n ... -> SELECT [DISTINCT] ... LIMIT n (at the end of
// the select's statement or parenthesis).
static void rewriteTop(QVector<Token> &t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (!t[i].is("SELECT")) continue;
        int j = nextSig(t, i + 1);
        if (j >= 0 && (t[j].is("DISTINCT") || t[j].is("ALL"))) j = nextSig(t, j + 1);
        if (j < 0 || !t[j].is("TOP")) continue;
        int n = nextSig(t, j + 1);
        if (n < 0) continue;
        QString count;
        int last = n;
        if (t[n].kind == TokKind::Open) {
            last = matchClose(t, n);
            for (int k = n + 1; k < last && k < t.size(); ++k) count += t[k].text;
            count = count.trimmed();
        } else {
            count = t[n].text;
        }
        int after = nextSig(t, last + 1);
        if (after >= 0 && t[after].is("PERCENT")) last = after; // not supported: drop the limit's meaning
        const bool percent = after >= 0 && t[after].is("PERCENT");
        // find the end of this select: the Close closing the enclosing group, or the end
        int depth = 0, end = t.size();
        for (int k = last + 1; k < t.size(); ++k) {
            if (t[k].kind == TokKind::Open) ++depth;
            else if (t[k].kind == TokKind::Close) {
                if (depth == 0) { end = k; break; }
                --depth;
            } else if (t[k].kind == TokKind::Semicolon && depth == 0) { end = k; break; }
        }
        // insert LIMIT first (after the range being removed, indexes stay valid)
        if (!percent) {
            // trailing blanks before `end` stay outside
            int ins = end;
            while (ins - 1 > last && t[ins - 1].kind == TokKind::Space) --ins;
            t.insert(ins, Token{TokKind::Word, QStringLiteral(" LIMIT ") + count});
        }
        eraseRange(t, j, last);
        t.insert(j, Token{TokKind::Space, QStringLiteral(" ")});
    }
}

static void rewriteDeleteFrom(QVector<Token> &t)
{
    int first = nextSig(t, 0);
    if (first < 0 || !t[first].is("DELETE")) return;
    int n = nextSig(t, first + 1);
    if (n < 0 || t[n].is("FROM")) return;
    t.insert(first + 1, Token{TokKind::Word, QStringLiteral(" FROM")});
}

// ---- "+" between operands -> rp_plus(a, b)

static const QSet<QString> &boundaryWords()
{
    static const QSet<QString> s = {
        "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "ON", "AS", "SET", "GROUP", "ORDER", "BY", "HAVING",
        "WHEN", "THEN", "ELSE", "IN", "IS", "LIKE", "BETWEEN", "JOIN", "INNER", "LEFT", "RIGHT", "OUTER",
        "CROSS", "FULL", "UNION", "ALL", "DISTINCT", "VALUES", "INTO", "UPDATE", "DELETE", "INSERT", "LIMIT",
        "OFFSET", "ESCAPE", "ASC", "DESC", "EXISTS", "COLLATE", "TOP", "WITH", "CREATE", "TABLE", "VIEW",
        "DROP", "ALTER", "ADD", "COLUMN", "CONSTRAINT", "DEFAULT", "PRIMARY", "KEY", "REFERENCES", "IF",
        "BEGIN", "END", "GLOB", "REGEXP", "MATCH", "USING", "RETURNING", "EXCEPT", "INTERSECT", "CASE",
        "TRIGGER", "INDEX", "UNIQUE", "CHECK", "FOREIGN", "NULLS", "FIRST", "LAST"};
    return s;
}

static bool isBoundary(const Token &t)
{
    switch (t.kind) {
    case TokKind::Comma:
    case TokKind::Semicolon:
        return true;
    case TokKind::Op: {
        static const QSet<QString> cmp = {"=", "<>", "<", ">", "<=", ">=", "!=", "!<", "!>", "=="};
        return cmp.contains(t.text);
    }
    case TokKind::Word:
        return boundaryWords().contains(t.text.toUpper());
    default:
        return false;
    }
}

static QString plusLevel(const QVector<Token> &t, int from, int to);

// Text of [from, to) with inner groups and CASE blocks rewritten; `items`
// collects, per top-level item, its text and whether it is an operand end
// or a binary +/- candidate.
struct Item {
    QString text;
    enum Kind { Operand, Operator, Boundary, Blank } kind;
};

static QVector<Item> levelItems(const QVector<Token> &t, int from, int to)
{
    QVector<Item> items;
    for (int i = from; i < to; ++i) {
        const Token &k = t[i];
        if (k.kind == TokKind::Open) {
            int c = matchClose(t, i);
            int end = qMin(c, to);
            QString inner = plusLevel(t, i + 1, end);
            items.append(Item{QLatin1Char('(') + inner + (c < to ? QStringLiteral(")") : QString()), Item::Operand});
            i = end;
            continue;
        }
        if (k.is("CASE")) {
            int depth = 0, e = -1;
            for (int j = i; j < to; ++j) {
                if (t[j].is("CASE")) ++depth;
                else if (t[j].is("END") && --depth == 0) { e = j; break; }
            }
            if (e > 0) {
                items.append(Item{k.text + plusLevel(t, i + 1, e) + t[e].text, Item::Operand});
                i = e;
                continue;
            }
        }
        if (!significant(k)) { items.append(Item{k.text, Item::Blank}); continue; }
        if (isBoundary(k)) { items.append(Item{k.text, Item::Boundary}); continue; }
        if (k.kind == TokKind::Op && k.text != QLatin1String("*")) { items.append(Item{k.text, Item::Operator}); continue; }
        if (k.kind == TokKind::Dot) { items.append(Item{k.text, Item::Operator}); continue; }
        items.append(Item{k.text, Item::Operand});
    }
    return items;
}

static QString rewriteSegment(const QVector<Item> &seg)
{
    // find binary + / - at this level
    QVector<int> ops;
    bool anyPlus = false;
    int prev = -1;
    for (int i = 0; i < seg.size(); ++i) {
        if (seg[i].kind == Item::Blank) continue;
        if (seg[i].kind == Item::Operator && (seg[i].text == QLatin1String("+") || seg[i].text == QLatin1String("-"))
            && prev >= 0 && seg[prev].kind == Item::Operand) {
            ops.append(i);
            if (seg[i].text == QLatin1String("+")) anyPlus = true;
        }
        prev = i;
    }
    QString all;
    for (const Item &it : seg) all += it.text;
    if (!anyPlus) return all;
    // leading and trailing blanks stay outside
    int b = 0, e = seg.size();
    while (b < e && seg[b].kind == Item::Blank) ++b;
    while (e > b && seg[e - 1].kind == Item::Blank) --e;
    QString lead, trail;
    for (int i = 0; i < b; ++i) lead += seg[i].text;
    for (int i = e; i < seg.size(); ++i) trail += seg[i].text;
    auto part = [&](int from, int to) {
        QString s;
        for (int i = from; i < to; ++i) s += seg[i].text;
        return s.trimmed();
    };
    QString acc = part(b, ops[0]);
    for (int k = 0; k < ops.size(); ++k) {
        const int to = k + 1 < ops.size() ? ops[k + 1] : e;
        const QString term = part(ops[k] + 1, to);
        if (seg[ops[k]].text == QLatin1String("+"))
            acc = QStringLiteral("rp_plus(") + acc + QStringLiteral(", ") + term + QLatin1Char(')');
        else
            acc = acc + QStringLiteral(" - ") + term;
    }
    return lead + acc + trail;
}

static QString plusLevel(const QVector<Token> &t, int from, int to)
{
    const QVector<Item> items = levelItems(t, from, to);
    QString out;
    QVector<Item> seg;
    for (const Item &it : items) {
        if (it.kind == Item::Boundary) {
            out += rewriteSegment(seg);
            seg.clear();
            out += it.text;
        } else {
            seg.append(it);
        }
    }
    out += rewriteSegment(seg);
    return out;
}

static QString rewritePlus(const QVector<Token> &t)
{
    bool anyPlus = false;
    for (const Token &k : t)
        if (k.kind == TokKind::Op && k.text == QLatin1String("+")) { anyPlus = true; break; }
    if (!anyPlus) return join(t);
    return plusLevel(t, 0, t.size());
}

static QVector<Token> trimmed(const QVector<Token> &t)
{
    int b = 0, e = t.size();
    while (b < e && !significant(t[b])) ++b;
    while (e > b && !significant(t[e - 1])) --e;
    return t.mid(b, e - b);
}

static int numberParams(QVector<Token> &t, int next)
{
    for (Token &k : t)
        if (k.kind == TokKind::Param && k.text == QLatin1String("?")) k.text = QLatin1Char('?') + QString::number(next++);
    return next;
}

static bool isComparison(const Token &t)
{
    static const QSet<QString> cmp = {"=", "<>", "<", ">", "<=", ">=", "!=", "!<", "!>", "=="};
    return t.kind == TokKind::Op && cmp.contains(t.text);
}

// A text literal or parameter compared as a whole operand gets the SQL
// Server comparison (case and trailing blanks ignored) even when the other
// side is an expression without a collation (LTRIM(col), a + b, ...).
// 'dd/mm/yyyy[ hh:mm[:ss]]' -> 'yyyy-mm-dd[ hh:mm:ss]' (SQL Server reads such a
// literal compared with a date as a day-first date; the database keeps ISO text).
static void isoDateLiteral(Token &k)
{
    static const QRegularExpression dmy(QStringLiteral("^'(\\d{1,2})/(\\d{1,2})/(\\d{4})(?: (\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?'$"));
    const QRegularExpressionMatch m = dmy.match(k.text);
    if (!m.hasMatch()) return;
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid()) return;
    QString iso = d.toString(QStringLiteral("yyyy-MM-dd"));
    if (!m.captured(4).isEmpty())
        iso += QLatin1Char(' ') + QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()).toString(QStringLiteral("HH:mm:ss"));
    k.text = QLatin1Char('\'') + iso + QLatin1Char('\'');
}

static void addTextCollation(QVector<Token> &t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].kind == TokKind::String) {
            const int p = prevSig(t, i - 1);
            const int n = nextSig(t, i + 1);
            const int pp = p >= 0 ? prevSig(t, p - 1) : -1;
            const bool between = p >= 0 && (t[p].is("BETWEEN") || (t[p].is("AND") && pp >= 0 && t[pp].kind == TokKind::String
                                                                  && prevSig(t, pp - 1) >= 0 && t[prevSig(t, pp - 1)].is("BETWEEN")));
            if ((p >= 0 && isComparison(t[p])) || (n >= 0 && isComparison(t[n])) || between) isoDateLiteral(t[i]);
        }
        if (t[i].kind != TokKind::String && !(t[i].kind == TokKind::Param && t[i].text.startsWith(u'?'))) continue;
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

static QString rewriteTokens(QVector<Token> t)
{
    removeLockHints(t);
    removeOwner(t);
    rewriteFunctions(t);
    rewriteTop(t);
    rewriteDeleteFrom(t);
    addTextCollation(t);
    return rewritePlus(t);
}

QString rewriteStatement(const QString &sql)
{
    QVector<Token> t = tokenize(sql);
    numberParams(t, 1);
    return rewriteTokens(t);
}

// ---------------------------------------------------------------- splitting

static const QSet<QString> &statementWords()
{
    static const QSet<QString> s = {"SELECT", "INSERT", "UPDATE", "DELETE", "CREATE", "DROP", "ALTER", "BEGIN",
                                    "COMMIT", "ROLLBACK", "EXEC", "EXECUTE", "SET", "IF", "DECLARE", "TRUNCATE",
                                    "PRINT", "GO", "ELSE", "WITH", "REPLACE"};
    return s;
}

// Whether one of the words occurs outside parentheses in the tokens.
static bool topLevelHas(const QVector<Token> &t, std::initializer_list<const char *> words)
{
    int depth = 0;
    for (const Token &x : t) {
        if (x.kind == TokKind::Open) ++depth;
        else if (x.kind == TokKind::Close) --depth;
        else if (depth == 0)
            for (const char *w : words)
                if (x.is(w)) return true;
    }
    return false;
}

// Whether the keyword at index k (depth 0) starts a new statement, given the
// tokens of the statement gathered so far.
static bool startsStatement(const QVector<Token> &cur, const Token &kw, const QVector<Token> &all, int k)
{
    const int f = nextSig(cur, 0);
    if (f < 0) return false;
    const Token &first = cur[f];
    const int p = prevSig(cur, cur.size() - 1);
    const Token *prev = p >= 0 ? &cur[p] : nullptr;
    auto prevIs = [&](const char *w) { return prev && prev->is(w); };
    const bool inTrigger = first.is("CREATE") && [&] {
        for (const Token &x : cur) if (x.is("TRIGGER")) return true;
        return false;
    }();
    if (inTrigger) return false;
    const QString u = kw.text.toUpper();
    if (u == QLatin1String("WITH")) {
        // WITH starts a statement only as a common table expression at the start
        int n = nextSig(all, k + 1);
        return n >= 0 && all[n].kind == TokKind::Word && !first.is("CREATE") && !prevIs("AS");
    }
    if (u == QLatin1String("REPLACE")) return false;
    if (u == QLatin1String("SELECT")) {
        if (prevIs("UNION") || prevIs("ALL") || prevIs("EXCEPT") || prevIs("INTERSECT") || prevIs("AS")) return false;
        if (first.is("INSERT")) return topLevelHas(cur, {"SELECT", "VALUES"});
        if (first.is("WITH")) return topLevelHas(cur, {"SELECT", "INSERT", "UPDATE", "DELETE"});
        if (first.is("CREATE")) return false;
        return true;
    }
    if (u == QLatin1String("UPDATE") || u == QLatin1String("DELETE") || u == QLatin1String("INSERT")) {
        if ((first.is("CREATE") || first.is("ALTER")) && (prevIs("ON") || prevIs("FOR") || prevIs("OF") || prevIs("AFTER")
                                                          || prevIs("BEFORE") || prevIs("INSTEAD") || prevIs("OR")))
            return false;
        // WITH x AS (...) UPDATE/DELETE/INSERT: part of the statement
        if (first.is("WITH")) return topLevelHas(cur, {"SELECT", "INSERT", "UPDATE", "DELETE"});
        return true;
    }
    if (u == QLatin1String("SET")) {
        if (first.is("UPDATE")) return false;
        if ((first.is("CREATE") || first.is("ALTER")) && (prevIs("ON") || prevIs("DELETE") || prevIs("UPDATE"))) return false;
        return !first.is("ALTER");
    }
    if (u == QLatin1String("DROP")) return !first.is("ALTER");
    if (u == QLatin1String("CREATE")) return true;
    return true;
}

static QString wordAt(const QVector<Token> &t, int i) { return (i >= 0 && i < t.size()) ? t[i].text.toUpper() : QString(); }

// A BEGIN ... END block starting at index b (the BEGIN); returns the END index.
static int blockEnd(const QVector<Token> &t, int b)
{
    int depth = 0;
    for (int k = b; k < t.size(); ++k) {
        if (t[k].is("BEGIN")) {
            int n = nextSig(t, k + 1);
            if (!(n >= 0 && (t[n].is("TRAN") || t[n].is("TRANSACTION")))) ++depth;
        } else if (t[k].is("CASE")) ++depth;
        else if (t[k].is("END") && --depth == 0) return k;
    }
    return t.size();
}

static void splitInto(const QVector<Token> &all, QVector<QVector<Token>> *out)
{
    QVector<Token> cur;
    int depth = 0;
    auto flush = [&]() {
        QVector<Token> s = trimmed(cur);
        if (!s.isEmpty()) out->append(s);
        cur.clear();
    };
    for (int k = 0; k < all.size(); ++k) {
        const Token &tk = all[k];
        if (tk.kind == TokKind::Open) ++depth;
        else if (tk.kind == TokKind::Close) --depth;
        if (depth == 0 && tk.kind == TokKind::Semicolon) { flush(); continue; }
        if (depth == 0 && tk.is("GO")) { flush(); continue; }
        if (depth == 0 && tk.kind == TokKind::Word && statementWords().contains(tk.text.toUpper())
            && startsStatement(cur, tk, all, k))
            flush();
        // IF <condition> <statement> [ELSE <statement>]: gather whole
        if (depth == 0 && tk.is("IF") && trimmed(cur).isEmpty()) {
            int j = k + 1;
            int d = 0;
            // condition: up to the next statement keyword at depth 0
            for (; j < all.size(); ++j) {
                if (all[j].kind == TokKind::Open) ++d;
                else if (all[j].kind == TokKind::Close) --d;
                else if (d == 0 && all[j].kind == TokKind::Word && statementWords().contains(all[j].text.toUpper())
                         && !all[j].is("ELSE"))
                    break;
            }
            // guarded statement (or block), then an optional ELSE part
            auto statementEnd = [&](int s) {
                if (s >= all.size()) return s;
                if (all[s].is("BEGIN")) {
                    int n = nextSig(all, s + 1);
                    if (!(n >= 0 && (all[n].is("TRAN") || all[n].is("TRANSACTION")))) return blockEnd(all, s) + 1;
                }
                QVector<Token> c2;
                int dd = 0;
                int e = s;
                for (; e < all.size(); ++e) {
                    if (all[e].kind == TokKind::Open) ++dd;
                    else if (all[e].kind == TokKind::Close) --dd;
                    if (dd == 0 && (all[e].kind == TokKind::Semicolon || all[e].is("GO") || all[e].is("ELSE"))) break;
                    if (dd == 0 && e > s && all[e].kind == TokKind::Word && statementWords().contains(all[e].text.toUpper())
                        && startsStatement(c2, all[e], all, e))
                        break;
                    c2.append(all[e]);
                }
                return e;
            };
            int e = statementEnd(j);
            int n = nextSig(all, e);
            if (n >= 0 && all[n].is("ELSE")) e = statementEnd(nextSig(all, n + 1) < 0 ? all.size() : nextSig(all, n + 1));
            for (int x = k; x < e && x < all.size(); ++x) cur.append(all[x]);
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
    for (int i = from; i < to && i < t.size(); ++i) s += t[i].text;
    return s.trimmed();
}

static QString blockBody(const QVector<Token> &t, int from, int to)
{
    // strips BEGIN ... END around a block
    int b = nextSig(t, from);
    if (b >= 0 && b < to && t[b].is("BEGIN")) {
        int e = blockEnd(t, b);
        if (e < to) return textOf(t, b + 1, e);
    }
    return textOf(t, from, to);
}

QVector<SqliteStatement> toSqlite(const QString &batch)
{
    QVector<Token> all = tokenize(batch);
    numberParams(all, 1);
    QVector<QVector<Token>> parts;
    splitInto(all, &parts);
    QVector<SqliteStatement> out;
    for (QVector<Token> &s : parts) {
        SqliteStatement st;
        const int f = nextSig(s, 0);
        const int n = nextSig(s, f + 1);
        const QString w0 = wordAt(s, f), w1 = wordAt(s, n);
        const bool tranWord = w1 == QLatin1String("TRAN") || w1 == QLatin1String("TRANSACTION") || w1.isEmpty()
                              || w1 == QLatin1String("WORK");
        if (w0 == QLatin1String("BEGIN") && tranWord) st.kind = SqliteStatement::Begin;
        else if ((w0 == QLatin1String("COMMIT")) && tranWord) st.kind = SqliteStatement::Commit;
        else if ((w0 == QLatin1String("ROLLBACK")) && tranWord) st.kind = SqliteStatement::Rollback;
        else if (w0 == QLatin1String("SET") || w0 == QLatin1String("PRINT")) st.kind = SqliteStatement::Skip;
        else if (w0 == QLatin1String("EXEC") || w0 == QLatin1String("EXECUTE") || s[f].kind == TokKind::Op) {
            st.kind = SqliteStatement::Exec;
            st.sql = join(s);
        } else if (w0 == QLatin1String("IF")) {
            st.kind = SqliteStatement::IfExists;
            // condition up to the guarded statement
            int j = f + 1, d = 0;
            for (; j < s.size(); ++j) {
                if (s[j].kind == TokKind::Open) ++d;
                else if (s[j].kind == TokKind::Close) --d;
                else if (d == 0 && s[j].kind == TokKind::Word && statementWords().contains(s[j].text.toUpper())
                         && !s[j].is("ELSE"))
                    break;
            }
            QVector<Token> cond = s.mid(f + 1, j - f - 1);
            st.sql = QStringLiteral("SELECT CASE WHEN ") + rewriteTokens(cond).trimmed() + QStringLiteral(" THEN 1 ELSE 0 END");
            // guarded part and ELSE part
            int elseAt = -1;
            d = 0;
            for (int x = j; x < s.size(); ++x) {
                if (s[x].kind == TokKind::Open) ++d;
                else if (s[x].kind == TokKind::Close) --d;
                else if (s[x].is("BEGIN")) {
                    int nn = nextSig(s, x + 1);
                    if (!(nn >= 0 && (s[nn].is("TRAN") || s[nn].is("TRANSACTION")))) { x = blockEnd(s, x); continue; }
                } else if (d == 0 && s[x].is("ELSE")) { elseAt = x; break; }
            }
            st.body = blockBody(s, j, elseAt < 0 ? s.size() : elseAt);
            if (elseAt >= 0) st.elseBody = blockBody(s, elseAt + 1, s.size());
        } else {
            st.kind = SqliteStatement::Plain;
            st.sql = rewriteTokens(s).trimmed();
        }
        int count = 0;
        for (const Token &k : s) if (k.kind == TokKind::Param) ++count;
        st.paramCount = count;
        out.append(st);
    }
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
        if (k.kind == TokKind::Open) ++depth;
        else if (k.kind == TokKind::Close) --depth;
        else if (k.is("TRIGGER")) trigger = true;
        else if (trigger && k.is("BEGIN")) ++beginDepth;
        else if (trigger && k.is("END")) --beginDepth;
        if (k.kind == TokKind::Semicolon && depth == 0 && !(trigger && beginDepth > 0)) {
            if (!cur.trimmed().isEmpty()) out.append(cur.trimmed());
            cur.clear();
            trigger = false;
            continue;
        }
        cur += k.text;
    }
    if (!cur.trimmed().isEmpty()) out.append(cur.trimmed());
    return out;
}

QString numberNamedParams(const QString &sql, const QStringList &names)
{
    QVector<Token> t = tokenize(sql);
    for (Token &k : t) {
        if (k.kind != TokKind::Param || k.text.startsWith(u'?')) continue;
        const QString nm = k.text.mid(1);
        for (int i = 0; i < names.size(); ++i) {
            QString want = names[i].trimmed();
            if (want.startsWith(u'@') || want.startsWith(u':')) want = want.mid(1);
            if (want.compare(nm, Qt::CaseInsensitive) == 0) { k.text = QLatin1Char('?') + QString::number(i + 1); break; }
        }
    }
    return join(t);
}

static QVariant literalValue(const QVector<Token> &toks)
{
    // a literal, possibly with a sign
    QString sign;
    for (const Token &k : toks) {
        if (!significant(k)) continue;
        if (k.kind == TokKind::Op && (k.text == QLatin1String("-") || k.text == QLatin1String("+"))) { sign += k.text; continue; }
        if (k.kind == TokKind::String) {
            QString s = k.text;
            if (s.startsWith(u'N') || s.startsWith(u'n')) s.remove(0, 1);
            s = s.mid(1, s.size() - 2);
            s.replace(QLatin1String("''"), QLatin1String("'"));
            return s;
        }
        if (k.kind == TokKind::Number) {
            const QString txt = (sign == QLatin1String("-") ? QStringLiteral("-") : QString()) + k.text;
            bool ok = false;
            qlonglong v = txt.toLongLong(&ok);
            if (ok) return v;
            return txt.toDouble();
        }
        if (k.is("NULL")) return QVariant();
        return k.text;
    }
    return QVariant();
}

bool parseProcCall(const QString &sql, ProcCall *call)
{
    QVector<Token> t = trimmed(tokenize(sql));
    if (t.isEmpty()) return false;
    int i = 0;
    bool braces = false;
    if (t[0].kind == TokKind::Op && t[0].text == QLatin1String("{")) { braces = true; i = nextSig(t, 1); }
    if (i < 0 || i >= t.size()) return false;
    if (!(t[i].is("EXEC") || t[i].is("EXECUTE") || (braces && t[i].is("call")))) return false;
    int nm = nextSig(t, i + 1);
    if (nm < 0) return false;
    // name (owner prefixes dropped)
    QString name;
    int k = nm;
    for (; k < t.size(); ++k) {
        if (t[k].kind == TokKind::Word || t[k].kind == TokKind::Bracketed || t[k].kind == TokKind::Quoted) {
            QString part = t[k].text;
            if (t[k].kind != TokKind::Word) part = part.mid(1, part.size() - 2);
            name = part;
        } else if (t[k].kind != TokKind::Dot) break;
    }
    call->name = name;
    call->args.clear();
    call->argNames.clear();
    // arguments: rest, maybe in parentheses, until "}" ; split at top-level commas
    int end = t.size();
    if (braces) {
        for (int x = t.size() - 1; x >= k; --x)
            if (t[x].kind == TokKind::Op && t[x].text == QLatin1String("}")) { end = x; break; }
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
        if (at.isEmpty()) return;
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
        if (t[x].kind == TokKind::Open) ++depth;
        else if (t[x].kind == TokKind::Close) --depth;
        if (depth == 0 && t[x].kind == TokKind::Comma) { flushArg(); continue; }
        cur.append(t[x]);
    }
    flushArg();
    return !name.isEmpty();
}

} // namespace sqldialect
