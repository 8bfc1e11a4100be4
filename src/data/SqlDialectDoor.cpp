// The door: the statements and clauses of SQLite's own, which no statement of
// the server holds (ATTACH, PRAGMA, INSERT OR REPLACE, RETURNING, NULLS LAST,
// a bare VALUES, WITH RECURSIVE, ALTER TABLE ... RENAME, ...), refused before
// anything of a batch runs; and the names SQLite would read as its own words
// (a column called limit, an alias isnull) written in double quotes, so that
// SQLite reads them as the names the server reads.
//
// Both come from one reading of a statement's tokens (the tokenizer's, with
// the words the expression writer takes for clause words): each word by
// where it stands, never by its letters alone. The first word of a statement
// (of the batch's part, of a block, of what an IF or ELSE runs) is a
// statement's; after a complete operand (a name, a literal, a closing
// parenthesis) a word is an operator, the first word of a clause, or an
// alias; anywhere else a word is an operand: a name, or a function before
// "(". So `SELECT v replace INTO T8R FROM T8` holds an alias replace, `WHERE
// NOT Indexed = 1` a column, `JOIN T8 Conflict ON Conflict.id = a.id` a
// table's alias, as on the server, while `REPLACE INTO`, `FROM T NOT INDEXED`
// and `VALUES (1) ON CONFLICT` stand where SQLite's clauses stand and are
// refused. A word of SQLite's statements where an alias stands but a name,
// literal or parameter follows it, or where no alias can stand, is a
// statement joined to the one before (the batch runner joins statements with
// line ends) and is refused as one.
#include "SqlDialectInternal.h"

#include "SqlExpression.h"

namespace sqldialect {

const QStringList &sqliteNameWords()
{
    static const QStringList words = {"AUTOINCREMENT", "DEFERRABLE", "FILTER", "GLOB",         "INDEXED",
                                      "ISNULL",        "LIMIT",      "MATCH",  "MATERIALIZED", "NATURAL",
                                      "NOTHING",       "NOTNULL",    "NULLS",  "RAISE",        "RECURSIVE",
                                      "REGEXP",        "RETURNING",  "USING",  "WINDOW"};
    return words;
}

const QStringList &sqliteStatementWords()
{
    static const QStringList words = {"ATTACH",  "DETACH",  "PRAGMA",    "VACUUM",  "REINDEX",
                                      "ANALYZE", "EXPLAIN", "SAVEPOINT", "RELEASE", "REPLACE"};
    return words;
}

namespace {

bool oneOf(const Token &k, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (k.is(w))
            return true;
    return false;
}

// Whether the word k is one of `words` (upper case).
bool listed(const Token &k, const QStringList &words)
{
    return k.kind == TokKind::Word && words.contains(k.text.toUpper());
}

bool sqliteWord(const Token &k)
{
    return listed(k, sqliteNameWords());
}

bool sqliteStatementWord(const Token &k)
{
    return listed(k, sqliteStatementWords());
}

// The first words of the server's statements (and SQLite's): after an IF's
// condition, at its level, the statement the IF runs.
bool statementVerb(const Token &k)
{
    return sqliteStatementWord(k)
        || oneOf(k, {"SELECT",   "INSERT",  "UPDATE",    "DELETE", "SET",    "EXEC",  "EXECUTE",  "PRINT",
                     "IF",       "BEGIN",   "DECLARE",   "CREATE", "DROP",   "ALTER", "TRUNCATE", "COMMIT",
                     "ROLLBACK", "SAVE",    "RAISERROR", "THROW",  "RETURN", "WITH",  "MERGE",    "WHILE",
                     "GOTO",     "WAITFOR", "USE",       "END",    "VALUES"});
}

bool clauseWord(const Token &k)
{
    return k.kind == TokKind::Word && clauseWords().contains(k.text.toUpper());
}

// The word after index i names something (a name that is no clause word, a
// literal, a parameter): what follows PRAGMA, ATTACH, SAVEPOINT ... in
// SQLite's statements, and never a column or alias of that name.
bool namesSomething(const QVector<Token> &t, int i)
{
    const int n = nextSig(t, i + 1);
    if (n < 0)
        return false;
    const Token &k = t[n];
    if (k.kind == TokKind::String || k.kind == TokKind::Param || k.kind == TokKind::Bracketed
        || k.kind == TokKind::Quoted)
        return true;
    return k.kind == TokKind::Word && !clauseWords().contains(k.text.toUpper());
}

// Whether the token at n can start an operand: a literal, a name, a
// parameter, a group, a sign, or a word that opens an expression.
bool operandStart(const QVector<Token> &t, int n)
{
    if (n < 0)
        return false;
    const Token &k = t[n];
    switch (k.kind) {
    case TokKind::String:
    case TokKind::Number:
    case TokKind::Param:
    case TokKind::Open:
    case TokKind::Quoted:
    case TokKind::Bracketed:
    case TokKind::Expr: return true;
    case TokKind::Op:
        return k.text == QLatin1String("*") || k.text == QLatin1String("-") || k.text == QLatin1String("+")
            || k.text == QLatin1String("~");
    case TokKind::Word: return !clauseWord(k) || oneOf(k, {"CASE", "NOT", "EXISTS"});
    default: return false;
    }
}

// A statement of SQLite's own at the start of a statement, named for the
// operator; empty when the statement starts as the server's do.
QString sqliteOnlyStart(const QVector<Token> &t, int f)
{
    const int n = nextSig(t, f + 1);
    const QString w0 = t[f].text.toUpper();
    const QString w1 = n >= 0 ? t[n].text.toUpper() : QString();
    if (t[f].kind == TokKind::Word && sqliteStatementWord(t[f]))
        return QStringLiteral("la instrucción ") + w0
            + (t[f].is("REPLACE") && n >= 0 && t[n].is("INTO") ? QStringLiteral(" INTO") : QString());
    if (t[f].is("END"))
        return QStringLiteral("la instrucción END");
    if (t[f].is("VALUES"))
        return QStringLiteral("VALUES fuera de un INSERT");
    if (t[f].is("BEGIN")
        && (w1 == QLatin1String("DEFERRED") || w1 == QLatin1String("IMMEDIATE") || w1 == QLatin1String("EXCLUSIVE")))
        return QStringLiteral("BEGIN ") + w1;
    const int n2 = n >= 0 ? nextSig(t, n + 1) : -1;
    if (t[f].is("ROLLBACK") && (w1 == QLatin1String("TO") || (n2 >= 0 && t[n2].is("TO"))))
        return QStringLiteral("ROLLBACK TO");
    if (t[f].is("CREATE")
        && (w1 == QLatin1String("VIRTUAL") || w1 == QLatin1String("TEMP") || w1 == QLatin1String("TEMPORARY")))
        return QStringLiteral("CREATE ") + w1 + (n2 >= 0 ? QLatin1Char(' ') + t[n2].text.toUpper() : QString());
    if (t[f].is("CREATE")) { // CREATE [UNIQUE] TABLE|INDEX|VIEW|TRIGGER IF NOT EXISTS
        int k = n >= 0 && t[n].is("UNIQUE") ? nextSig(t, n + 1) : n;
        k = k >= 0 ? nextSig(t, k + 1) : -1;
        if (k >= 0 && t[k].is("IF"))
            return QStringLiteral("CREATE … IF NOT EXISTS");
    }
    if (t[f].is("ALTER") && n >= 0 && t[n].is("TABLE")) { // ALTER TABLE t RENAME ..., ADD COLUMN
        const int name = nextSig(t, n + 1);
        const int what = name >= 0 && isNameToken(t[name]) ? nextSig(t, dottedNameEnd(t, name) + 1) : -1;
        const int column = what >= 0 ? nextSig(t, what + 1) : -1;
        if (what >= 0 && t[what].is("RENAME"))
            return QStringLiteral("ALTER TABLE … RENAME");
        if (what >= 0 && t[what].is("ADD") && column >= 0 && t[column].is("COLUMN"))
            return QStringLiteral("ALTER TABLE … ADD COLUMN");
    }
    return QString();
}

// The reading of one statement (or of the statements of a block or an IF).
class Reading {
public:
    explicit Reading(const QVector<Token> &t) : m_t(t)
    {
        m_frames.append(Frame());
        for (int k = 0; k < t.size() && m_refusal.isEmpty(); ++k)
            if (significant(t[k])) {
                token(k);
                m_prev = k;
            }
    }
    // The first construct of SQLite's own, named for the operator; empty when none.
    QString refusal() const { return m_refusal; }
    // The words read as names that SQLite would read as its own words.
    const QVector<int> &names() const { return m_names; }
    // The first END that closes no CASE and no block (-1: none): SQLite
    // would read it as a table's alias, the server reads no statement there.
    int strayEnd() const { return m_strayEnd; }

private:
    // One level of the statement: the whole, a group in parentheses, a CASE
    // block or a BEGIN ... END block.
    struct Frame {
        enum class Kind { Group, Case, Block } kind = Kind::Group; // CASE and BEGIN blocks END closes
        QString clause;        // the clause being read (SELECT, FROM, WHERE, ...; COLUMNS: a CREATE TABLE's columns)
        int joins = 0;         // JOINs whose ON has not come
        bool topCount = false; // TOP (n): the select list follows the group
    };
    void token(int k);
    void word(int k);
    void startStatement(int k);
    void keyword(int k);
    void operatorWord(int k);
    void operandWord(int k);
    void alias(int k);
    void name(int k)
    {
        if (sqliteWord(m_t[k]))
            m_names.append(k);
        m_afterOperand = true;
    }
    void refuse(const QString &construct)
    {
        if (m_refusal.isEmpty())
            m_refusal = construct;
    }
    Frame &frame() { return m_frames.last(); }
    bool aliasAllowed() const
    {
        return m_frames.last().clause == QLatin1String("SELECT") || m_frames.last().clause == QLatin1String("FROM");
    }
    bool prevIs(TokKind kind) const { return m_prev >= 0 && m_t[m_prev].kind == kind; }
    int next(int k) const { return nextSig(m_t, k + 1); }
    bool nextIs(int k, const char *word) const { return next(k) >= 0 && m_t[next(k)].is(word); }
    // STRICT right after a CREATE TABLE's columns.
    bool strictTable() const { return m_prev >= 0 && m_prev == m_columnsClose; }
    // AUTOINCREMENT, DEFERRABLE in a column's or a table's constraint (not a column's name).
    bool inConstraint() const
    {
        return m_frames.last().clause == QLatin1String("COLUMNS") && !prevIs(TokKind::Open) && !prevIs(TokKind::Comma);
    }
    bool createTableColumns(int open) const;
    bool nameHere(int k) const;
    bool joinedStatement(int k) const;

    const QVector<Token> &m_t;
    QVector<Frame> m_frames;
    QString m_refusal;
    QVector<int> m_names;
    int m_strayEnd = -1;
    int m_columnsClose = -1;     // the ")" that closed a CREATE TABLE's columns
    bool m_afterOperand = false; // the last significant token completed an operand
    bool m_start = true;         // the next word starts a statement
    int m_ifLevel = -1;          // reading an IF's condition at this level
    int m_prev = -1;             // the last significant token
};

// The words the expression writer takes for clause words that the server
// reads as names where an operand stands (INSERT INTO first VALUES ..., a
// column rows): keywords only after the words they follow.
bool Reading::nameHere(int k) const
{
    const Token &x = m_t[k];
    const Token none;
    const Token &before = m_prev >= 0 ? m_t[m_prev] : none;
    const int n = next(k);
    if (x.is("FIRST") || x.is("NEXT"))
        return !before.is("FETCH") && !before.is("NULLS");
    if (x.is("LAST"))
        return !before.is("NULLS");
    if (x.is("ONLY"))
        return !before.is("ROWS") && !before.is("ROW");
    if (x.is("TIES"))
        return !before.is("WITH");
    if (x.is("PARTITION"))
        return !(n >= 0 && m_t[n].is("BY"));
    if (x.is("ROWS"))
        return !(n >= 0 && oneOf(m_t[n], {"BETWEEN", "UNBOUNDED", "CURRENT"}));
    return oneOf(x, {"OFFSET", "GO", "THROW"});
}

// Whether the group opening at `open` is the column list of a CREATE TABLE.
bool Reading::createTableColumns(int open) const
{
    int p = prevSig(m_t, open - 1);
    if (p < 0 || !isNameToken(m_t[p]))
        return false;
    for (int d = prevSig(m_t, p - 1); d >= 0 && m_t[d].kind == TokKind::Dot; d = prevSig(m_t, p - 1)) {
        p = prevSig(m_t, d - 1);
        while (p >= 0 && m_t[p].kind == TokKind::Dot) // db..name
            p = prevSig(m_t, p - 1);
        if (p < 0 || !isNameToken(m_t[p]))
            return false;
    }
    const int table = prevSig(m_t, p - 1);
    int create = table >= 0 && m_t[table].is("TABLE") ? prevSig(m_t, table - 1) : -1;
    if (create >= 0 && (m_t[create].is("TEMP") || m_t[create].is("TEMPORARY")))
        create = prevSig(m_t, create - 1);
    return create >= 0 && m_t[create].is("CREATE");
}

void Reading::token(int k)
{
    const Token &x = m_t[k];
    if (x.kind != TokKind::Word)
        m_start = false;
    switch (x.kind) {
    case TokKind::Word: word(k); return;
    case TokKind::Open: {
        Frame f;
        f.clause = createTableColumns(k) ? QStringLiteral("COLUMNS") : QStringLiteral("(");
        f.topCount = m_prev >= 0 && m_t[m_prev].is("TOP");
        m_frames.append(f);
        m_afterOperand = false;
        return;
    }
    case TokKind::Close:
        while (m_frames.size() > 1 && m_frames.last().kind != Frame::Kind::Group) // a CASE left open inside
            m_frames.removeLast();
        m_afterOperand = !(m_frames.size() > 1 && m_frames.last().topCount);
        if (m_frames.size() > 1 && m_frames.last().clause == QLatin1String("COLUMNS"))
            m_columnsClose = k;
        if (m_frames.size() > 1)
            m_frames.removeLast();
        return;
    case TokKind::Semicolon:
        m_start = true;
        m_afterOperand = false;
        return;
    case TokKind::Op:
        if (x.text == QLatin1String("=="))
            refuse(QStringLiteral("el operador =="));
        m_afterOperand = x.text == QLatin1String("*") && !m_afterOperand && !prevIs(TokKind::Op); // SELECT *, COUNT(*)
        return;
    case TokKind::Comma:
    case TokKind::Dot: m_afterOperand = false; return;
    default: // a literal, a parameter, a quoted name, a piece already rewritten; TOP n: the select list follows
        m_afterOperand = !(m_prev >= 0 && m_t[m_prev].is("TOP"));
        return;
    }
}

void Reading::word(int k)
{
    if (m_start) {
        m_start = false;
        startStatement(k);
        return;
    }
    const int n = next(k);
    if (prevIs(TokKind::Dot) || (n >= 0 && m_t[n].kind == TokKind::Dot)) { // a part of a qualified name
        name(k);
        return;
    }
    if (m_ifLevel == int(m_frames.size()) && statementVerb(m_t[k])) { // the statement an IF runs
        m_ifLevel = -1;
        startStatement(k);
        return;
    }
    if (m_afterOperand)
        operatorWord(k);
    else
        operandWord(k);
}

void Reading::startStatement(int k)
{
    const Token &x = m_t[k];
    frame().joins = 0;
    m_afterOperand = false;
    m_ifLevel = -1;
    if (x.is("END") && frame().kind == Frame::Kind::Block) { // BEGIN ... ; END
        keyword(k);
        return;
    }
    const QString own = sqliteOnlyStart(m_t, k);
    if (!own.isEmpty()) {
        refuse(own);
        return;
    }
    // dbo.VACUUM, db.dbo.PRAGMA: the owner is taken out before SQLite reads
    // the statement, which would leave SQLite's own statement where the
    // caller wrote a procedure's name
    const int last = isNameToken(x) ? dottedNameEnd(m_t, k) : k;
    if (last != k && sqliteStatementWord(m_t[last])) {
        refuse(sqliteOnlyStart(m_t, last));
        return;
    }
    const int n = next(k);
    if (x.is("WITH") && n >= 0 && m_t[n].is("RECURSIVE")) { // WITH RECURSIVE c AS ...; a table named recursive
        const int after = next(n);
        if (after < 0 || !(m_t[after].is("AS") || m_t[after].kind == TokKind::Open))
            refuse(QStringLiteral("WITH RECURSIVE"));
    }
    if (x.is("IF"))
        m_ifLevel = int(m_frames.size());
    if (clauseWord(x))
        keyword(k);
    else
        name(k); // a procedure called without EXEC
    if (x.is("WITH"))
        frame().clause = QStringLiteral("WITH"); // the common table expressions (elsewhere a table's hints)
}

void Reading::keyword(int k)
{
    const Token &x = m_t[k];
    const QString w = x.text.toUpper();
    m_afterOperand = false;
    static const QSet<QString> clauses = {"SELECT", "FROM",   "WHERE", "HAVING", "GROUP",     "ORDER",
                                          "SET",    "VALUES", "INTO",  "UPDATE", "DELETE",    "INSERT",
                                          "CREATE", "ALTER",  "DROP",  "UNION",  "EXCEPT",    "INTERSECT",
                                          "WHEN",   "THEN",   "ON",    "OPTION", "RAISERROR", "THROW"};
    const QString clause = frame().clause;
    // a table's definition keeps its reading (ON DELETE, SET NULL of a foreign key are no clauses)
    if (clauses.contains(w) && clause != QLatin1String("COLUMNS") && clause != QLatin1String("ALTER"))
        frame().clause = w;
    if (x.is("JOIN")) {
        frame().clause = QStringLiteral("FROM");
        ++frame().joins;
    } else if (x.is("ON")) {
        if (frame().joins > 0)
            --frame().joins;                                                 // a join's condition
        else if (nextIs(k, "CONFLICT") && clause != QLatin1String("CREATE")) // CREATE INDEX ... ON a table
            refuse(QStringLiteral("la cláusula ON CONFLICT"));               // an upsert's or a constraint's
    } else if (x.is("CASE")) {
        Frame f;
        f.kind = Frame::Kind::Case;
        f.clause = w;
        m_frames.append(f);
    } else if (x.is("END")) {
        if (m_frames.size() > 1 && frame().kind != Frame::Kind::Group)
            m_frames.removeLast();
        else if (m_strayEnd < 0 && frame().clause != QLatin1String("WITH")) // WITH (NOLOCK)END: the hint's 102
            m_strayEnd = k;
        m_afterOperand = true;
    } else if ((x.is("ELSE") && frame().kind != Frame::Kind::Case) || x.is("GO")) {
        m_start = true; // what an IF runs otherwise; the next batch
    } else if (x.is("BEGIN") && next(k) >= 0
               && !oneOf(m_t[next(k)], {"TRAN", "TRANSACTION", "DISTRIBUTED", "DEFERRED", "IMMEDIATE", "EXCLUSIVE"})) {
        Frame f; // a block: its statements in turn
        f.kind = Frame::Kind::Block;
        f.clause = w;
        m_frames.append(f);
        m_start = true;
    } else if ((x.is("INSERT") || x.is("UPDATE")) && nextIs(k, "OR") && next(next(k)) >= 0
               && oneOf(m_t[next(next(k))], {"REPLACE", "IGNORE", "ABORT", "FAIL", "ROLLBACK"})) {
        refuse(w + QStringLiteral(" OR ") + m_t[next(next(k))].text.toUpper());
    } else if (x.is("AS") && frame().clause == QLatin1String("WITH")
               && (nextIs(k, "MATERIALIZED") || (nextIs(k, "NOT") && nextIs(next(k), "MATERIALIZED")))) {
        refuse(QStringLiteral("MATERIALIZED"));
    } else if (x.is("ASC") || x.is("DESC")) {
        m_afterOperand = true; // an ORDER BY term, complete
    }
}

// A word of SQLite's statements where an alias would stand, that begins a
// statement joined to the one before: where no alias can stand, or before
// what the statement names (PRAGMA name, ATTACH 'file', VACUUM INTO 'file',
// REPLACE INTO t VALUES ...).
bool Reading::joinedStatement(int k) const
{
    const Token &x = m_t[k];
    if (!sqliteStatementWord(x))
        return false;
    if (!aliasAllowed() || (!x.is("REPLACE") && namesSomething(m_t, k)))
        return true;
    const int into = next(k);
    if (into < 0 || !m_t[into].is("INTO"))
        return false;
    const int target = next(into);
    if (x.is("VACUUM"))
        return target >= 0 && m_t[target].kind == TokKind::String;
    const int after = target >= 0 && isNameToken(m_t[target]) ? next(dottedNameEnd(m_t, target)) : -1;
    return x.is("REPLACE") && after >= 0
        && (m_t[after].kind == TokKind::Open || oneOf(m_t[after], {"VALUES", "SELECT", "DEFAULT", "WITH"}));
}

// A name after an operand: an alias (a type in a column's definition), or
// the first word of a statement joined to this one.
void Reading::alias(int k)
{
    if (joinedStatement(k)) {
        refuse(QStringLiteral("la instrucción ") + m_t[k].text.toUpper()
               + (m_t[k].is("REPLACE") ? QStringLiteral(" INTO") : QString()));
        return;
    }
    name(k);
}

// A word after a complete operand: an operator, a clause's first word or an alias.
void Reading::operatorWord(int k)
{
    const Token &x = m_t[k];
    const QString w = x.text.toUpper();
    const int n = next(k);
    const Token none;
    const Token &after = n >= 0 ? m_t[n] : none;
    if (x.is("NOT")) {
        if (oneOf(after, {"GLOB", "REGEXP", "MATCH"}))
            refuse(QStringLiteral("el operador ") + after.text.toUpper());
        else if (after.is("INDEXED"))
            refuse(QStringLiteral("NOT INDEXED"));
        else if (after.is("NULL") && frame().clause != QLatin1String("COLUMNS")
                 && frame().clause != QLatin1String("ALTER")) // not a column's NOT NULL
            refuse(QStringLiteral("el operador NOT NULL"));
        keyword(k);
    } else if (oneOf(x, {"GLOB", "REGEXP", "MATCH"}) && operandStart(m_t, n)) {
        refuse(QStringLiteral("el operador ") + w);
    } else if (oneOf(x, {"ISNULL", "NOTNULL"}) && (!aliasAllowed() || operandStart(m_t, n))) {
        refuse(QStringLiteral("el operador ") + w);
    } else if (x.is("INDEXED") && after.is("BY")) {
        refuse(QStringLiteral("INDEXED BY"));
    } else if (x.is("NULLS") && oneOf(after, {"FIRST", "LAST"})) {
        refuse(QStringLiteral("NULLS ") + after.text.toUpper());
    } else if (x.is("FILTER") && after.kind == TokKind::Open) {
        refuse(QStringLiteral("la cláusula FILTER"));
    } else if (x.is("WINDOW") && isNameToken(after) && nextIs(n, "AS")) {
        refuse(QStringLiteral("la cláusula WINDOW"));
    } else if (x.is("RETURNING") && operandStart(m_t, n)) {
        refuse(QStringLiteral("la cláusula RETURNING"));
    } else if (x.is("WITHOUT") && after.is("ROWID")) {
        refuse(QStringLiteral("WITHOUT ROWID"));
    } else if (x.is("NATURAL") && oneOf(after, {"JOIN", "LEFT", "INNER", "CROSS", "RIGHT", "FULL"})) {
        refuse(QStringLiteral("NATURAL JOIN"));
    } else if (x.is("USING") && after.kind == TokKind::Open) {
        refuse(QStringLiteral("JOIN … USING"));
    } else if (x.is("STRICT") && strictTable()) {
        refuse(QStringLiteral("las tablas STRICT"));
    } else if (oneOf(x, {"AUTOINCREMENT", "DEFERRABLE"}) && inConstraint()) {
        refuse(w);
    } else if (x.is("LIMIT") && operandStart(m_t, n)) {
        keyword(k); // SQLite's LIMIT, which the report engine's own statements use
    } else if (sqliteWord(x) || !clauseWord(x)) {
        alias(k);
    } else {
        keyword(k);
    }
}

// A word where an operand stands: a name, a function, or a word opening an
// expression or a clause.
void Reading::operandWord(int k)
{
    const Token &x = m_t[k];
    const int n = next(k);
    const bool call = n >= 0 && m_t[n].kind == TokKind::Open;
    if (x.is("RAISE") && call)
        refuse(QStringLiteral("la función RAISE"));
    else if (x.is("STRICT") && strictTable())
        refuse(QStringLiteral("las tablas STRICT"));
    else if (oneOf(x, {"AUTOINCREMENT", "DEFERRABLE"}) && inConstraint())
        refuse(x.text.toUpper());
    else if (x.is("VALUES") && !(m_prev >= 0 && m_t[m_prev].is("DEFAULT")))
        refuse(QStringLiteral("VALUES fuera de un INSERT")); // a query of its own: (VALUES ...), UNION VALUES
    else if (call && (sqliteWord(x) || !clauseWord(x)))
        m_afterOperand = false; // a function: its arguments follow
    else if (sqliteWord(x) || !clauseWord(x) || nameHere(k))
        name(k);
    else if (x.is("NULL"))
        m_afterOperand = true;
    else
        keyword(k);
}

// Whether the name at i is the procedures' table, plain or of the server's
// schema (dbo.RP_PROCEDURES, db.dbo.RP_PROCEDURES: another schema is none
// of the server's, refused as such).
bool proceduresTable(const QVector<Token> &t, int i)
{
    if (i < 0 || !isNameToken(t[i]))
        return false;
    const int last = dottedNameEnd(t, i);
    const int dot = prevSig(t, last - 1);
    const int schema = last > i && dot >= 0 ? prevSig(t, dot - 1) : -1;
    return nameOf(t[last]).compare(QLatin1String("RP_PROCEDURES"), Qt::CaseInsensitive) == 0
        && (last == i || (schema >= 0 && nameOf(t[schema]).compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0));
}

// A statement that writes the table of the procedures (RP_PROCEDURES): their
// bodies are SQLite's SQL, run as written by EXEC, so a body written from a
// statement would run what the door refuses (the server makes procedures
// with CREATE PROCEDURE, refused here too). The database brings its
// procedures; a statement that names the table and any write is refused.
QString procedureTableWrite(const QVector<Token> &t)
{
    bool write = false, procedures = false;
    for (int k = 0; k < t.size(); ++k) {
        write = write
            || oneOf(t[k], {"INSERT", "UPDATE", "DELETE", "MERGE", "DROP", "ALTER", "TRUNCATE", "CREATE", "REPLACE"})
            || (t[k].is("INTO") && proceduresTable(t, nextSig(t, k + 1))); // SELECT ... INTO the table
        procedures = procedures
            || (isNameToken(t[k]) && nameOf(t[k]).compare(QLatin1String("RP_PROCEDURES"), Qt::CaseInsensitive) == 0);
    }
    return write && procedures ? QStringLiteral("cambiar sus procedimientos (RP_PROCEDURES) desde una instrucción")
                               : QString();
}

} // namespace

bool strayEnd(const QVector<Token> &t, long *native, QString *text)
{
    const Reading reading(t);
    if (!reading.refusal().isEmpty() || reading.strayEnd() < 0)
        return false;
    *native = 102;
    *text = QStringLiteral("Sintaxis incorrecta cerca de '%1'.").arg(t[reading.strayEnd()].text);
    return true;
}

QString sqliteOnlyStatement(const QVector<Token> &t)
{
    const QString own = Reading(t).refusal();
    return own.isEmpty() ? procedureTableWrite(t) : own;
}

void quoteSqliteWords(QVector<Token> &t)
{
    const Reading reading(t);
    for (int k : reading.names())
        t[k] = Token(TokKind::Quoted, QLatin1Char('"') + t[k].text + QLatin1Char('"'));
}

} // namespace sqldialect
