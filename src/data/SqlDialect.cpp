// The entry points of the SQL Server -> SQLite rewriting (see SqlDialect.h)
// and what a batch is made of: a batch read whole first (a text that does not
// read, a construct the embedded database cannot run: one refusal), then split
// into statements at ";", GO and a statement word, BEGIN ... END blocks and
// IF ... ELSE gathered whole, the batch's variables declared, set and bound,
// and each statement handed to SqlDialectStatements.cpp, which rewrites it
// with the other parts. Procedure calls and procedure bodies are read here too.
#include "SqlDialectInternal.h"

#include "SqlExpression.h"
#include "SqliteFunctions.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTime>
#include <QVariant>
#include <cmath>

namespace sqldialect {

// How deep parentheses and CASE blocks may nest in a statement.
static const int kMaxNesting = 128;

constinit thread_local RewriteContext *g_ctx = nullptr;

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

static int numberParams(QVector<Token> &t, int next)
{
    for (Token &k : t)
        if (k.kind == TokKind::Param && k.text == QLatin1String("?"))
            k.text = QLatin1Char('?') + QString::number(next++);
    return next;
}

static QString unreadable(const QVector<Token> &t);

// A statement (as written) the server refuses when it compiles it: a name it
// does not have, a SELECT it does not compile; its number and text.
static bool refusedWhenCompiled(const QVector<Token> &t, long *native, QString *text)
{
    return serverNamesOnly(t, native, text) || compiledSelectsRefused(t, native, text) || strayEnd(t, native, text);
}
static QString sqliteNames(const QString &sqlite);
static QString refusalText(const QString &construct);

QString rewriteStatement(const QString &sql, const QVariantList *params, SchemaInfo *schema, int *maxRecursion,
                         QString *refusal, bool rowLimit)
{
    if (maxRecursion)
        *maxRecursion = -1;
    if (refusal)
        refusal->clear();
    ContextGuard guard(schema);
    QVector<Token> t = tokenize(sql);
    // a text that does not read is refused as a batch is (an unbalanced group
    // is left to the engine, which refuses it as it is)
    const QString bad = unreadable(t);
    if (!bad.isEmpty()) {
        if (refusal)
            *refusal = bad;
        return QString();
    }
    dropComments(t);
    // a statement of SQLite's own, or one whose rows a SET ROWCOUNT cannot limit
    QString own = sqliteOnlyStatement(t);
    if (own.isEmpty() && rowLimit)
        own = rowLimitRefusal(t);
    if (!own.isEmpty()) {
        if (refusal)
            *refusal = refusalText(own);
        return QString();
    }
    long native = 0;
    QString notServers;
    if (refusedWhenCompiled(t, &native, &notServers))
        return failingWith(native, notServers);
    compoundAssignments(t);
    numberParams(t, 1);
    const int limit = takeOption(t);
    if (maxRecursion)
        *maxRecursion = limit;
    const QString r = rewriteWhole(t, params, rowLimit);
    const QString failing = failingStatement();
    return failing.isNull() ? sqliteNames(r) : failing;
}

// ---------------------------------------------------------------- splitting

static const QSet<QString> &statementWords()
{
    static const QSet<QString> s = {"SELECT", "INSERT", "UPDATE",  "DELETE",    "CREATE", "DROP",
                                    "ALTER",  "BEGIN",  "COMMIT",  "ROLLBACK",  "EXEC",   "EXECUTE",
                                    "SET",    "IF",     "DECLARE", "TRUNCATE",  "PRINT",  "GO",
                                    "ELSE",   "WITH",   "REPLACE", "RAISERROR", "THROW",  "SAVE"};
    return s;
}

// The first of `words` at the top level of t (outside parentheses); null when none.
static const Token *firstTopLevelWord(const QVector<Token> &t, std::initializer_list<const char *> words)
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
                    return &x;
    }
    return nullptr;
}

// Whether one of the words occurs outside parentheses in the tokens.
static bool topLevelHas(const QVector<Token> &t, std::initializer_list<const char *> words)
{
    return firstTopLevelWord(t, words) != nullptr;
}

// The statement a WITH's common table expressions lead to: its first word at
// the top level (SELECT, INSERT, UPDATE or DELETE; the expressions' own
// queries are in parentheses), or null while the expressions are still being
// written.
static const Token *withStatementWord(const QVector<Token> &t)
{
    return firstTopLevelWord(t, {"SELECT", "INSERT", "UPDATE", "DELETE"});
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
    if (prev && prev->kind == TokKind::Dot)
        return false; // a part of a name (dbo.ROLLBACK), never a statement of its own
    const QString u = kw.text.toUpper();
    if (u == QLatin1String("WITH")) {
        // WITH starts a statement only as a common table expression at the start
        int n = nextSig(all, k + 1);
        return n >= 0 && all[n].kind == TokKind::Word && !all[n].is("TIES") && !all[n].is("ROLLUP")
            && !all[n].is("CUBE") && !first.is("CREATE") && !first.is("BEGIN") && !prevIs("AS");
    }
    if (u == QLatin1String("SAVE")) { // SAVE TRAN[SACTION] name; a column named save is no statement
        const int n = nextSig(all, k + 1);
        return n >= 0 && (all[n].is("TRAN") || all[n].is("TRANSACTION"));
    }
    if (u == QLatin1String("REPLACE"))
        return false;
    // CREATE TABLE IF NOT EXISTS (SQLite's, refused whole) and DROP TABLE IF EXISTS: one statement
    if (u == QLatin1String("IF") && (first.is("CREATE") || first.is("DROP"))
        && (prevIs("TABLE") || prevIs("INDEX") || prevIs("VIEW") || prevIs("TRIGGER")))
        return false;
    // after WITH ...: the statement the expressions lead to, once it began
    const Token *lead = first.is("WITH") ? withStatementWord(cur) : &first;
    if (u == QLatin1String("SELECT")) {
        if (prevIs("UNION") || prevIs("ALL") || prevIs("EXCEPT") || prevIs("INTERSECT") || prevIs("AS"))
            return false;
        if (!lead) // WITH x AS (...) SELECT: the statement itself
            return false;
        if (lead->is("INSERT")) // INSERT ... SELECT: its rows, unless it has them already
            return topLevelHas(cur, {"SELECT", "VALUES"});
        // a view, procedure or function is alone in its batch: its text is its own
        if (first.is("CREATE"))
            return !topLevelHas(cur, {"VIEW", "PROCEDURE", "PROC", "FUNCTION"});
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
        if (lead && lead->is("UPDATE")) // an UPDATE has one SET clause: a second SET is a statement of its own
            return topLevelHas(cur, {"SET"});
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
                 && !t[j].is("ELSE") && !(prevSig(t, j - 1) >= 0 && t[prevSig(t, j - 1)].kind == TokKind::Dot))
            break; // (a part of a name, dbo.ROLLBACK, starts no statement)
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

// A value assigned to a variable, converted to the variable's declared type
// as the server converts it (CONVERT's rules: a number too long for a text
// is "*" or refused, never cut); as it is when the type is not known.
static QVector<Token> toVariableType(const QVector<Token> &value, const QString &type)
{
    if (type.trimmed().isEmpty())
        return value;
    QVector<Token> r = tokenize(QStringLiteral("CONVERT(") + type + QStringLiteral(", "));
    r += trimmed(value);
    r += tokenize(QStringLiteral(")"));
    return r;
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

// Functions of the server's that the embedded database does not have: a
// call is refused naming the function, not answered as a name the server
// would not know (195) or as a column (207).
bool serverOnlyFunction(const QString &u)
{
    static const QSet<QString> names = {"APP_NAME",
                                        "APPROX_COUNT_DISTINCT",
                                        "ATN2",
                                        "BINARY_CHECKSUM",
                                        "CHECKSUM",
                                        "CHECKSUM_AGG",
                                        "COL_LENGTH",
                                        "COL_NAME",
                                        "COLUMNPROPERTY",
                                        "COMPRESS",
                                        "CONCAT_WS",
                                        "COT",
                                        "COUNT_BIG",
                                        "DATABASEPROPERTYEX",
                                        "DATE_BUCKET",
                                        "DATEDIFF_BIG",
                                        "DATETIME2FROMPARTS",
                                        "DATETIMEFROMPARTS",
                                        "DATETIMEOFFSETFROMPARTS",
                                        "DATETRUNC",
                                        "DB_ID",
                                        "DB_NAME",
                                        "DECOMPRESS",
                                        "DIFFERENCE",
                                        "ERROR_LINE",
                                        "ERROR_MESSAGE",
                                        "ERROR_NUMBER",
                                        "ERROR_PROCEDURE",
                                        "ERROR_SEVERITY",
                                        "ERROR_STATE",
                                        "FORMATMESSAGE",
                                        "GREATEST",
                                        "HASHBYTES",
                                        "HOST_ID",
                                        "HOST_NAME",
                                        "IDENT_CURRENT",
                                        "IDENT_INCR",
                                        "IDENT_SEED",
                                        "ISJSON",
                                        "JSON_MODIFY",
                                        "JSON_QUERY",
                                        "JSON_VALUE",
                                        "LEAST",
                                        "NEWSEQUENTIALID",
                                        "OBJECT_NAME",
                                        "OBJECT_SCHEMA_NAME",
                                        "OPENJSON",
                                        "PARSE",
                                        "PERCENTILE_CONT",
                                        "PERCENTILE_DISC",
                                        "QUOTENAME",
                                        "RAND",
                                        "SCHEMA_ID",
                                        "SCHEMA_NAME",
                                        "SERVERPROPERTY",
                                        "SMALLDATETIMEFROMPARTS",
                                        "SQUARE",
                                        "STDEV",
                                        "STDEVP",
                                        "STRING_AGG",
                                        "STRING_ESCAPE",
                                        "STRING_SPLIT",
                                        "SUSER_ID",
                                        "SUSER_NAME",
                                        "SUSER_SID",
                                        "SUSER_SNAME",
                                        "SWITCHOFFSET",
                                        "SYSDATETIMEOFFSET",
                                        "SYSUTCDATETIME",
                                        "TIMEFROMPARTS",
                                        "TODATETIMEOFFSET",
                                        "TRANSLATE",
                                        "TRY_PARSE",
                                        "TYPE_ID",
                                        "TYPE_NAME",
                                        "USER_ID",
                                        "USER_NAME",
                                        "VAR",
                                        "VARP",
                                        "XACT_STATE"};
    return names.contains(u);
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
        const int p = prevSig(t, i - 1);
        if (u == QLatin1String("WHILE"))
            return QStringLiteral("los ciclos WHILE");
        if (u == QLatin1String("BEGIN") && (next == QLatin1String("TRY") || next == QLatin1String("CATCH")))
            return QStringLiteral("los bloques TRY/CATCH");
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
        if (u == QLatin1String("WITH") && next == QLatin1String("CUBE"))
            return QStringLiteral("GROUP BY … WITH CUBE");
        if (u == QLatin1String("CUBE") && call && p >= 0 && (t[p].is("BY") || t[p].kind == TokKind::Comma))
            return QStringLiteral("GROUP BY CUBE(…)");
        if (u == QLatin1String("ROLLUP") && call && p >= 0 && t[p].kind == TokKind::Comma)
            return QStringLiteral("GROUP BY … ROLLUP(…) después de otras expresiones");
        if (u == QLatin1String("GROUPING") && next == QLatin1String("SETS"))
            return QStringLiteral("GROUP BY GROUPING SETS");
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
        const bool qualified = p >= 0 && t[p].kind == TokKind::Dot;
        if (call && !qualified && serverOnlyFunction(u))
            return QStringLiteral("la función ") + u;
        if (!qualified
            && (u == QLatin1String("CURRENT_USER") || u == QLatin1String("SESSION_USER")
                || u == QLatin1String("SYSTEM_USER")))
            return u;
    }
    return QString();
}

// @@ROWCOUNT: the rows of the batch's last statement, which the provider
// keeps as the server counts them (rp_lastrows(); SQLite's changes() stays
// at the last INSERT, UPDATE or DELETE after a statement that changes no
// rows); @@ERROR: the number of the last statement's error, which the
// provider keeps (rp_lasterror(): a statement the server ends alone, such as
// a duplicate key, lets the batch go on).
static void rewriteSystemValues(QVector<Token> &t)
{
    for (Token &k : t) {
        if (k.is("@@ROWCOUNT"))
            k.text = QStringLiteral("rp_lastrows()");
        else if (k.is("@@ERROR"))
            k.text = QStringLiteral("rp_lasterror()");
    }
}

static SqliteStatement refused(const QString &message)
{
    SqliteStatement st;
    st.kind = SqliteStatement::Refused;
    st.sql = message;
    return st;
}

// The message for a text the rewriting cannot read (an unclosed literal or
// group, a group closed twice, nesting beyond any real statement); empty when
// it reads.
static QString malformed(const QVector<Token> &t)
{
    const QString bad = unreadable(t);
    if (!bad.isEmpty())
        return bad;
    int depth = 0;
    for (const Token &k : t) {
        if (k.kind == TokKind::Open)
            ++depth;
        else if (k.kind == TokKind::Close && --depth < 0)
            return QStringLiteral("Sintaxis incorrecta cerca de ')'.");
    }
    if (depth > 0)
        return QStringLiteral("Sintaxis incorrecta al final de la instrucción.");
    return QString();
}

// The message for a token the server cannot read (an unclosed literal, name
// or comment, a character it has no use for outside them) or for nesting
// beyond any real statement; empty when every token reads.
static QString unreadable(const QVector<Token> &t)
{
    for (const Token &k : t) {
        if (isUnclosedComment(k))
            return QStringLiteral("Falta la marca de fin de comentario '*/'.");
        if (k.kind == TokKind::Op && k.text == QLatin1String("`"))
            return QStringLiteral("Sintaxis incorrecta cerca de '`'.");
        // the engine reads a text only up to a NUL: what follows it would be
        // left out of the statement it runs
        if (k.kind == TokKind::Op && k.text.contains(QChar(0)))
            return QStringLiteral("Sintaxis incorrecta cerca de un carácter nulo.");
        const QString body = k.kind == TokKind::String && !k.text.startsWith(u'\'') ? k.text.mid(1) : k.text;
        const bool unclosed = (k.kind == TokKind::String && (body.size() < 2 || body.count(u'\'') % 2 != 0))
            || (k.kind == TokKind::Bracketed && (!body.endsWith(u']') || body.count(u']') % 2 == 0))
            || (k.kind == TokKind::Quoted && (body.size() < 2 || !body.endsWith(u'"')));
        if (unclosed && k.kind == TokKind::String)
            return QStringLiteral("Falta la comilla de cierre después de la cadena de caracteres '") + body.mid(1, 40)
                + QStringLiteral("'.");
        if (unclosed)
            return QStringLiteral("Sintaxis incorrecta cerca de '") + body.left(40) + QStringLiteral("'.");
    }
    if (nestingDepth(t) > kMaxNesting)
        return QStringLiteral("Alguna parte de la instrucción SQL está anidada a demasiada profundidad. Vuelva a "
                              "escribir la consulta o divídala en consultas más pequeñas.");
    return QString();
}

// A rewritten text with its [names] as SQLite reads them: SQLite ends a
// bracketed name at its first "]", so a name holding the server's escaped
// "]" ("]]") is written between double quotes instead.
static QString sqliteNames(const QString &sqlite)
{
    if (!sqlite.contains(QLatin1String("]]")))
        return sqlite;
    QVector<Token> t = tokenize(sqlite);
    for (Token &k : t)
        if (k.kind == TokKind::Bracketed && k.text.contains(QLatin1String("]]")))
            k.text = QLatin1Char('"') + nameOf(k).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    return join(t);
}

// Whether a rewritten text is one statement: no ";" outside its literals.
static bool oneStatement(const QString &sqlite)
{
    for (const Token &k : tokenize(sqlite))
        if (k.kind == TokKind::Semicolon)
            return false;
    return true;
}

// The caller's parameters, then a value of each variable's type.
static QVariantList typedParams(const QVariantList *params, const BatchVariables &vars)
{
    QVariantList r = params ? *params : QVariantList();
    while (r.size() < vars.base)
        r.append(QVariant());
    for (const QString &type : vars.types)
        r.append(typedPlaceholder(type));
    return r;
}

static QString undeclaredText(const QString &name)
{
    return QStringLiteral("Debe declarar la variable escalar \"") + name + QStringLiteral("\".");
}

// DECLARE @a type [= value], @b type ...: each one set (to NULL without a
// value) by an Assign statement added to *out. The refusal's message, or
// empty.
static QString declareVariables(const QVector<Token> &s, int f, const QVariantList *params, BatchVariables *vars,
                                QVector<SqliteStatement> *out)
{
    for (const QVector<Token> &item : commaItems(s, f + 1, s.size())) {
        if (item.isEmpty() || item[0].kind != TokKind::Param || !item[0].text.startsWith(u'@'))
            return refusalText(QStringLiteral("esta forma de DECLARE"));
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
        if (type.compare(QLatin1String("varchar"), Qt::CaseInsensitive) == 0
            || type.compare(QLatin1String("nvarchar"), Qt::CaseInsensitive) == 0)
            type += QStringLiteral("(1)"); // one character, as the server declares it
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
                return undeclaredText(undeclared);
            const QVariantList tp = typedParams(params, *vars);
            a.sql = QStringLiteral("SELECT ") + rewriteWhole(toVariableType(value, vars->types[idx]), &tp).trimmed();
        }
        out->append(a);
    }
    return QString();
}

// SELECT [TOP n] @a = x, @b = y FROM ...: the index of the first variable
// assigned (n: the token after SELECT), or -1 when the select assigns none.
static int selectAssignAt(const QVector<Token> &s, const QVector<Token> &original, int n)
{
    int k = n;
    if (k >= 0 && s[k].is("TOP")) {
        k = nextSig(s, k + 1);
        k = k >= 0 && s[k].kind == TokKind::Open ? nextSig(s, matchClose(s, k) + 1) : nextSig(s, k + 1);
    }
    const int eq = k >= 0 ? nextSig(s, k + 1) : -1;
    if (k >= 0 && original[k].kind == TokKind::Param && original[k].text.startsWith(u'@') && eq >= 0
        && s[eq].kind == TokKind::Op && s[eq].text == QLatin1String("="))
        return k;
    return -1;
}

// The select that assigns variables from `selectAssign` on: the query of
// their values, the last row's taken. The refusal's message, or empty.
static QString selectAssignment(const QVector<Token> &s, int selectAssign, const QVariantList &tp,
                                const BatchVariables &vars, bool rowLimit, SqliteStatement *st)
{
    const int fromAt = topLevelWord(s, selectAssign, s.size(), "FROM");
    const int listEnd = fromAt < 0 ? int(s.size()) : fromAt;
    QVector<Token> q = s.mid(0, selectAssign);
    bool first = true;
    for (const QVector<Token> &item : commaItems(s, selectAssign, listEnd)) {
        const int eq = nextSig(item, 1);
        if (item.isEmpty() || item[0].kind != TokKind::Param || eq < 0 || item[eq].kind != TokKind::Op
            || item[eq].text != QLatin1String("="))
            return refusalText(QStringLiteral("un SELECT que asigna variables y devuelve filas"));
        const int pnum = item[0].text.mid(1).toInt();
        st->assignTo.append(pnum - vars.base - 1);
        if (!first)
            q.append(Token(TokKind::Comma, QStringLiteral(",")));
        q.append(Token(TokKind::Space, QStringLiteral(" ")));
        q += toVariableType(item.mid(eq + 1), vars.types.value(pnum - vars.base - 1));
        first = false;
    }
    q.append(Token(TokKind::Space, QStringLiteral(" ")));
    q += s.mid(listEnd);
    st->kind = SqliteStatement::Assign;
    st->sql = rewriteWhole(q, &tp, rowLimit).trimmed();
    return QString();
}

// IF <condition> <statement> [ELSE <statement>] (the IF at f): the condition
// as a query, the guarded part and the ELSE part as SQL Server text, run as
// batches of their own.
static void ifStatement(const QVector<Token> &s, const QVector<Token> &original, int f, const QVariantList &tp,
                        SqliteStatement *st)
{
    st->kind = SqliteStatement::IfExists;
    const int j = ifConditionEnd(s, f + 1);
    QVector<Token> cond = s.mid(f + 1, j - f - 1);
    st->sql =
        QStringLiteral("SELECT CASE WHEN ") + rewriteWhole(cond, &tp).trimmed() + QStringLiteral(" THEN 1 ELSE 0 END");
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
    st->body = blockBody(original, j, elseAt < 0 ? original.size() : elseAt);
    if (elseAt >= 0)
        st->elseBody = blockBody(original, elseAt + 1, original.size());
}

// ---------------------------------------------------------------- SET options

// The options set ON or OFF and the values that pass here: those that change
// nothing, the provider doing so already (docs/data.md says why of each);
// an option listed without a value never passes. Any other value, and any
// option not listed, is refused.
static const QHash<QString, QString> &onOffPasses()
{
    static const QHash<QString, QString> passes = {
        {"NOCOUNT", "ON OFF"},
        {"ANSI_NULLS", "ON"},
        {"ANSI_PADDING", "ON"},
        {"ANSI_WARNINGS", "ON"},
        {"ANSI_NULL_DFLT_ON", "ON"},
        {"ANSI_NULL_DFLT_OFF", "OFF"},
        {"ARITHABORT", "ON"},
        {"ARITHIGNORE", "OFF"},
        {"CONCAT_NULL_YIELDS_NULL", "ON"},
        {"QUOTED_IDENTIFIER", "ON"},
        {"IMPLICIT_TRANSACTIONS", "OFF"},
        {"NUMERIC_ROUNDABORT", "OFF"},
        {"CURSOR_CLOSE_ON_COMMIT", "ON OFF"},
        {"FORCEPLAN", "ON OFF"},
        {"NOEXEC", "OFF"},
        {"PARSEONLY", "OFF"},
        {"FMTONLY", "OFF"},
        {"SHOWPLAN_TEXT", "OFF"},
        {"SHOWPLAN_ALL", "OFF"},
        {"SHOWPLAN_XML", "OFF"},
        {"STATISTICS IO", "ON OFF"},
        {"STATISTICS TIME", "ON OFF"},
        {"STATISTICS PROFILE", "OFF"},
        {"STATISTICS XML", "OFF"},
        {"XACT_ABORT", ""},
        {"ANSI_DEFAULTS", ""},
    };
    return passes;
}

// SET option[, option ...] ON|OFF (the option's words from `from`): passed
// over when every option passes with that value; the refusal's message
// naming the first that does not, else empty.
static QString onOffOptions(const QVector<Token> &s, int from)
{
    const int last = prevSig(s, int(s.size()) - 1);
    if (last < from || !(s[last].is("ON") || s[last].is("OFF")))
        return refusalText(QStringLiteral("SET ") + tokensText(s, from, int(s.size())).toUpper());
    const QString value = s[last].text.toUpper();
    for (const QVector<Token> &item : commaItems(s, from, last)) {
        QStringList words;
        for (const Token &k : item)
            if (significant(k))
                words << k.text.toUpper();
        const QString option = words.join(QLatin1Char(' '));
        if (!onOffPasses().contains(option)) // not an option set ON or OFF: named as written
            return refusalText(QStringLiteral("SET ") + tokensText(s, from, int(s.size())).toUpper());
        if (!onOffPasses().value(option).split(QLatin1Char(' ')).contains(value))
            return refusalText(QStringLiteral("SET ") + option + QLatin1Char(' ') + value);
    }
    return QString();
}

// SET ROWCOUNT, DATEFORMAT and DATEFIRST (the option at `n`) with the value
// that follows: ROWCOUNT is kept by the provider (a SetOption statement with
// the query of its value); DATEFORMAT dmy and DATEFIRST 7 are the provider's
// own reading of dates and weekdays and pass, any other literal value is
// refused, and a variable's value is checked when the statement runs.
static QString valueOption(const QVector<Token> &s, int n, const QVariantList &tp, SqliteStatement *st)
{
    const QString option = s[n].text.toUpper();
    const int v = nextSig(s, n + 1);
    if (v < 0)
        return refusalText(QStringLiteral("SET ") + option + QStringLiteral(" sin un valor"));
    const bool variable = s[v].kind == TokKind::Param;
    if (option == QLatin1String("ROWCOUNT") || variable) {
        st->kind = SqliteStatement::SetOption;
        st->body = option;
        st->sql = QStringLiteral("SELECT ") + rewriteWhole(s.mid(v), &tp).trimmed();
        return QString();
    }
    const QString value = tokensText(s, v, int(s.size()));
    const QString plain = (s[v].kind == TokKind::String ? unquoted(s[v]) : s[v].text).trimmed().toLower();
    const bool passes = nextSig(s, v + 1) < 0
        && (option == QLatin1String("DATEFORMAT") ? plain == QLatin1String("dmy") : plain == QLatin1String("7"));
    if (!passes)
        return refusalText(QStringLiteral("SET ") + option + QLatin1Char(' ') + value);
    st->kind = SqliteStatement::Skip;
    return QString();
}

// A SET statement other than SET @variable and SET IDENTITY_INSERT (the
// option's first word at `n`): honoured, passed over or refused (see
// docs/data.md). The refusal's message, or empty.
static QString setStatement(const QVector<Token> &s, int n, const QVariantList &tp, SqliteStatement *st)
{
    if (n < 0)
        return refusalText(QStringLiteral("esta forma de SET"));
    const QString w1 = s[n].text.toUpper();
    st->kind = SqliteStatement::Skip;
    if (s[n].kind != TokKind::Word)
        return refusalText(QStringLiteral("esta forma de SET"));
    if (w1 == QLatin1String("ROWCOUNT") || w1 == QLatin1String("DATEFORMAT") || w1 == QLatin1String("DATEFIRST"))
        return valueOption(s, n, tp, st);
    // the isolation level: every read sees the last committed state (and the
    // connection's own changes), an answer every level of the server may give;
    // the lock time-out and the deadlock priority change no statement's answer
    if (w1 == QLatin1String("TRANSACTION")) {
        const int i = nextSig(s, n + 1);
        const int l = i >= 0 ? nextSig(s, i + 1) : -1;
        if (i >= 0 && s[i].is("ISOLATION") && l >= 0 && s[l].is("LEVEL"))
            return QString();
        return refusalText(QStringLiteral("esta forma de SET TRANSACTION"));
    }
    if (w1 == QLatin1String("LOCK_TIMEOUT") || w1 == QLatin1String("DEADLOCK_PRIORITY"))
        return QString();
    static const QSet<QString> valued = {"LANGUAGE", "TEXTSIZE", "CONTEXT_INFO", "QUERY_GOVERNOR_COST_LIMIT",
                                         "OFFSETS"};
    if (valued.contains(w1))
        return refusalText(QStringLiteral("SET ") + w1);
    return onOffOptions(s, n);
}

// BEGIN TRAN[SACTION] [name] (the word after BEGIN at `tran`): the name, as
// written, in *st; any other form (a variable's name, WITH MARK) is refused.
static QString beginStatement(const QVector<Token> &s, int tran, SqliteStatement *st)
{
    st->kind = SqliteStatement::Begin;
    const bool named = tran >= 0 && (s[tran].is("TRAN") || s[tran].is("TRANSACTION"));
    const int name = tran >= 0 ? nextSig(s, tran + 1) : -1;
    if (name < 0)
        return QString();
    if (!named || !(s[name].kind == TokKind::Word || s[name].kind == TokKind::Bracketed) || nextSig(s, name + 1) >= 0)
        return refusalText(QStringLiteral("esta forma de BEGIN TRANSACTION"));
    st->sql = nameOf(s[name]);
    return QString();
}

// One statement of the batch other than a DECLARE, its variables bound (in
// `s`), as *st. The refusal's message, or empty.
// SAVE TRAN[SACTION] name and ROLLBACK TRAN[SACTION] name (the word after
// TRAN at `tran`): the savepoint's name, as written (a variable is refused).
static QString savepointStatement(const QVector<Token> &s, int tran, SqliteStatement::Kind kind, SqliteStatement *st)
{
    const int name = nextSig(s, tran + 1);
    if (name < 0 || !(s[name].kind == TokKind::Word || s[name].kind == TokKind::Bracketed)
        || nextSig(s, name + 1) >= 0) {
        if (kind == SqliteStatement::RollbackTo && name < 0) {
            st->kind = SqliteStatement::Rollback;
            return QString();
        }
        return refusalText(kind == SqliteStatement::Save ? QStringLiteral("esta forma de SAVE TRANSACTION")
                                                         : QStringLiteral("esta forma de ROLLBACK TRANSACTION"));
    }
    st->kind = kind;
    st->sql = nameOf(s[name]);
    return QString();
}

static QString batchStatement(QVector<Token> &s, const QVariantList *params, BatchVariables *vars, bool rowLimit,
                              SqliteStatement *st)
{
    const int f = nextSig(s, 0);
    const int n = nextSig(s, f + 1);
    const QString w0 = wordAt(s, f), w1 = wordAt(s, n);
    const bool setVariable =
        w0 == QLatin1String("SET") && n >= 0 && s[n].kind == TokKind::Param && s[n].text.startsWith(u'@');
    QString undeclared;
    // the parts an IF runs are kept as written: they are read again when they run
    QVector<Token> original = s;
    rewriteSystemValues(s);
    if (w0 != QLatin1String("IF"))
        bindVariables(s, *vars, &undeclared);
    else
        bindVariables(s, *vars, nullptr);
    if (!undeclared.isEmpty() && w0 != QLatin1String("EXEC") && w0 != QLatin1String("EXECUTE"))
        return undeclaredText(undeclared);
    const QVariantList tp = typedParams(params, *vars);
    const bool tranWord = w1 == QLatin1String("TRAN") || w1 == QLatin1String("TRANSACTION") || w1.isEmpty()
        || w1 == QLatin1String("WORK");
    const int selectAssign = w0 == QLatin1String("SELECT") ? selectAssignAt(s, original, n) : -1;
    if (setVariable) {
        const int idx = vars->indexOf(original[n].text.mid(1));
        const int eq = nextSig(s, n + 1);
        if (eq < 0 || s[eq].kind != TokKind::Op || s[eq].text != QLatin1String("="))
            return refusalText(QStringLiteral("esta forma de SET"));
        st->kind = SqliteStatement::Assign;
        st->assignTo = {idx};
        st->sql = QStringLiteral("SELECT ")
            + rewriteWhole(toVariableType(s.mid(eq + 1), vars->types.value(idx)), &tp).trimmed();
    } else if (selectAssign >= 0) {
        const QString limited = rowLimit ? rowLimitRefusal(s) : QString();
        return !limited.isEmpty() ? refusalText(limited) : selectAssignment(s, selectAssign, tp, *vars, rowLimit, st);
    } else if (w0 == QLatin1String("RAISERROR") || w0 == QLatin1String("THROW")) {
        // the batch fails here with the statement's own message
        QString message = refusalText(w0);
        for (const Token &k : s)
            if (k.kind == TokKind::String) {
                message = unquoted(k);
                break;
            }
        *st = refused(message);
        st->body = w0; // raised when its turn comes, unlike a refusal of the whole text
    } else if (w0 == QLatin1String("BEGIN") && tranWord)
        return beginStatement(s, n, st);
    else if ((w0 == QLatin1String("COMMIT")) && tranWord)
        st->kind = SqliteStatement::Commit;
    else if (w0 == QLatin1String("SAVE") && (w1 == QLatin1String("TRAN") || w1 == QLatin1String("TRANSACTION")))
        return savepointStatement(s, n, SqliteStatement::Save, st);
    else if ((w0 == QLatin1String("ROLLBACK")) && tranWord && nextSig(s, n + 1) >= 0 && !w1.isEmpty())
        return savepointStatement(s, n, SqliteStatement::RollbackTo, st);
    else if ((w0 == QLatin1String("ROLLBACK")) && tranWord)
        st->kind = SqliteStatement::Rollback;
    else if (w0 == QLatin1String("SET") && w1 == QLatin1String("IDENTITY_INSERT")) {
        const int name = nextSig(s, n + 1);
        const int last = name >= 0 && isNameToken(s[name]) ? dottedNameEnd(s, name) : -1;
        const int onOff = last >= 0 ? nextSig(s, last + 1) : -1;
        if (onOff < 0 || !(s[onOff].is("ON") || s[onOff].is("OFF")))
            return refusalText(QStringLiteral("esta forma de SET IDENTITY_INSERT"));
        st->kind = SqliteStatement::IdentityInsert;
        st->sql = nameOf(s[last]);
        st->body = s[onOff].text.toUpper();
    } else if (w0 == QLatin1String("SET"))
        return setStatement(s, n, tp, st);
    else if (w0 == QLatin1String("PRINT")) // a message, no rows
        st->kind = SqliteStatement::Skip;
    else if (w0 == QLatin1String("EXEC") || w0 == QLatin1String("EXECUTE") || (f >= 0 && s[f].kind == TokKind::Op)) {
        st->kind = SqliteStatement::Exec;
        st->sql = join(s);
    } else if (w0 == QLatin1String("IF")) {
        ifStatement(s, original, f, tp, st);
    } else {
        const QString limited = rowLimit ? rowLimitRefusal(s) : QString();
        if (!limited.isEmpty())
            return refusalText(limited);
        st->kind = SqliteStatement::Plain;
        st->sql = rewriteWhole(s, &tp, rowLimit).trimmed();
    }
    return QString();
}

// Whether a SET ROWCOUNT may be in effect after the statement `s` (the
// flag before it in `limit`): a SET ROWCOUNT of a number other than 0, of a
// variable, or inside the parts an IF runs leaves one in effect; SET
// ROWCOUNT 0 ends it.
static bool rowLimitAfter(const QVector<Token> &s, const SqliteStatement &st, bool limit)
{
    if (st.kind == SqliteStatement::SetOption && st.body == QLatin1String("ROWCOUNT"))
        return st.sql.trimmed() != QLatin1String("SELECT 0");
    if (st.kind == SqliteStatement::IfExists)
        for (int k = 0; k + 1 < s.size(); ++k)
            if (s[k].is("SET") && nextSig(s, k + 1) >= 0 && s[nextSig(s, k + 1)].is("ROWCOUNT"))
                return true;
    return limit;
}

QVector<SqliteStatement> toSqlite(const QString &batch, const QVariantList *params, SchemaInfo *schema,
                                  BatchVariables *vars)
{
    {
        const QString bad = malformed(tokenize(batch));
        if (!bad.isEmpty())
            return {refused(bad)};
    }
    BatchSchema made(schema);
    ContextGuard guard(schema ? &made : nullptr);
    QVector<Token> all = tokenize(batch);
    dropComments(all);
    numberParams(all, 1);
    const QString construct = unsupportedConstruct(all);
    if (!construct.isEmpty())
        return {refused(refusalText(construct))};
    BatchVariables localVars;
    if (!vars) {
        localVars.base = params ? int(params->size()) : 0;
        vars = &localVars;
    }
    QVector<QVector<Token>> parts;
    splitInto(all, &parts);
    QVector<SqliteStatement> out;
    bool rowLimit = vars->rowLimit;
    for (QVector<Token> &s : parts) {
        SqliteStatement st;
        QString unsupported = sqliteOnlyStatement(s);
        if (unsupported.isEmpty())
            unsupported = unsupportedStatement(s);
        if (!unsupported.isEmpty())
            return {refused(refusalText(unsupported))};
        long native = 0;
        QString notServers;
        if (refusedWhenCompiled(s, &native, &notServers)) { // told as the server tells it, before anything runs
            st.sql = failingWith(native, notServers);
            out.append(st);
            continue;
        }
        compoundAssignments(s);
        st.maxRecursion = takeOption(s);
        const int f = nextSig(s, 0);
        if (wordAt(s, f) == QLatin1String("DECLARE")) {
            rewriteSystemValues(s);
            const QString bad = declareVariables(s, f, params, vars, &out);
            if (!bad.isEmpty())
                return {refused(bad)};
            const QString failing = failingStatement(); // a value the server refuses when it compiles it
            if (!failing.isNull()) {
                st.sql = failing;
                out.append(st);
            }
            continue;
        }
        const QString bad = batchStatement(s, params, vars, rowLimit, &st);
        if (!bad.isEmpty())
            return {refused(bad)};
        rowLimit = rowLimitAfter(s, st, rowLimit);
        int count = 0;
        for (const Token &k : s)
            if (k.kind == TokKind::Param)
                ++count;
        st.paramCount = count;
        const QString failing = failingStatement();
        if (!failing.isNull()) { // the batch runs as far as the server's would, then fails as it does
            st = SqliteStatement();
            st.sql = failing;
        }
        if (schema)
            made.note(s);
        out.append(st);
    }
    // a ";" the caller wrote inside a group or a CASE never starts a statement
    for (SqliteStatement &st : out) {
        if (st.kind != SqliteStatement::Plain && st.kind != SqliteStatement::Assign
            && st.kind != SqliteStatement::IfExists && st.kind != SqliteStatement::SetOption)
            continue;
        st.sql = sqliteNames(st.sql);
        if (!oneStatement(st.sql))
            return {refused(QStringLiteral("Sintaxis incorrecta cerca de ';'."))};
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
        if (k.kind == TokKind::String)
            return unquoted(k);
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
    // name (owner and database dropped: the names check let the open database's only; blanks around the dots)
    QString name;
    int k = nm;
    while (k < t.size() && isNameToken(t[k])) {
        name = nameOf(t[k]);
        int d = nextSig(t, k + 1);
        if (d < 0 || t[d].kind != TokKind::Dot) {
            ++k;
            break;
        }
        while (d >= 0 && t[d].kind == TokKind::Dot) // db..name
            d = nextSig(t, d + 1);
        k = d < 0 ? int(t.size()) : d;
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
