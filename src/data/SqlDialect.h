#pragma once
// SQL text handling: a tokenizer of SQL Server SQL (string literals,
// comments, [bracketed] and "quoted" names kept whole) and the rewriting of
// SQL Server SQL into SQLite SQL, statement by statement. Comments end where
// the server ends them ("--" at a carriage return or a line feed, block
// comments nested) and are left out of the rewritten text.
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace sqldialect {

// Expr: a piece already rewritten (a date expression), kept whole.
enum class TokKind {
    Word,
    Bracketed,
    Quoted,
    String,
    Number,
    Param,
    Op,
    Open,
    Close,
    Comma,
    Semicolon,
    Dot,
    Space,
    Comment,
    Expr
};

struct Token {
    Token() = default;
    Token(TokKind k, QString t) : kind(k), text(std::move(t)) {}
    TokKind kind = TokKind::Space;
    QString text;
    int dateType = 0;                // a date value: 1 date, 2 date and time
    QString dateValue;               // its value when known while rewriting ('yyyy-mm-dd[ hh:mm:ss]')
    bool is(const char *word) const; // a Word equal to `word` without regard to case
};

// Every character of the text belongs to exactly one token; joining the
// tokens' texts gives the text back.
QVector<Token> tokenize(const QString &sql);
QString join(const QVector<Token> &tokens);
// Not a space or a comment.
bool significant(const Token &t);
// Index of the next significant token at or after i, or -1.
int nextSig(const QVector<Token> &t, int i);
// Index of the last significant token at or before i, or -1.
int prevSig(const QVector<Token> &t, int i);
// Index of the Close matching the Open at i (or t.size()).
int matchClose(const QVector<Token> &t, int i);
// The group in parentheses right after token i (a call's arguments): its
// Open at *open and the Close matching it at *close; false when the next
// significant token opens none or the group is not closed.
bool groupAfter(const QVector<Token> &t, int i, int *open, int *close);

// What the rewriting may ask of the database it rewrites for: whether a
// column holds dates (a text literal compared with it or assigned to it is
// then read as a date; compared with any other column it stays a text).
class SchemaInfo {
public:
    enum class Kind { Unknown, Date, Other };
    virtual ~SchemaInfo() = default;
    // The kind of a column of a table or view; Unknown when the table or the
    // column is not known, or the column's values cannot tell.
    virtual Kind columnKind(const QString &table, const QString &column) = 0;
    // Whether a table or view of that name exists (temporary ones included).
    virtual bool hasTable(const QString &table) = 0;
    // The columns of a table or view in their order (empty when unknown).
    virtual QStringList columns(const QString &table) = 0;
    // A column's declared type in lower case ("real", "integer", "bit",
    // "decimal(10,2)", "text"); empty when the table or the column is not
    // known or the column has no declared type.
    virtual QString columnType(const QString &table, const QString &column)
    {
        Q_UNUSED(table);
        Q_UNUSED(column);
        return QString();
    }
    // The declared types of a table's columns in their order (empty when unknown).
    virtual QStringList columnTypes(const QString &table)
    {
        Q_UNUSED(table);
        return {};
    }
    // Whether the rows of a table can be named by their row number (rowid): a
    // table of the file or a temporary one; not a view, whose row numbers are
    // all NULL (a write that names its rows by number would change none), nor
    // a table WITHOUT ROWID. True when the table is not known.
    virtual bool rowNumbered(const QString &table)
    {
        Q_UNUSED(table);
        return true;
    }
    // The table's IDENTITY column (the embedded database's AUTOINCREMENT
    // one); empty when it has none or the table is not known.
    virtual QString identityColumn(const QString &table)
    {
        Q_UNUSED(table);
        return QString();
    }
    // The open database's name, as the server names it (a three-part name's
    // first part); empty when not known (a text rewritten alone).
    virtual QString databaseName() { return QString(); }
};

// The variables of a batch (DECLARE @name type): the k-th one (from 0) is
// bound as the parameter ?(base + k + 1), after the caller's own. Shared by
// the statements of one batch and the parts an IF runs.
struct BatchVariables {
    // The session's SET ROWCOUNT is not 0 when the batch is rewritten (the
    // provider's state, set before each batch and each part an IF runs): its
    // statements that return or change rows are written with the limit the
    // connection gives when they run (rp_rowcount). A SET ROWCOUNT of the
    // batch does the same for the statements after it.
    bool rowLimit = false;
    int base = 0;        // the caller's parameter count
    QStringList names;   // without "@", lower case
    QStringList types;   // declared type, lower case ("datetime", "varchar(10)", "decimal(10,2)")
    QVariantList values; // current values (null until set)
    int indexOf(const QString &name) const;
    // The caller's parameters followed by the variables' values.
    QVariantList bound(const QVariantList &params) const;
    // A value converted to a variable's declared type, as SET does.
    static QVariant converted(const QVariant &value, const QString &type);
};

// One statement of a script, rewritten for SQLite.
struct SqliteStatement {
    // Begin: BEGIN TRAN[SACTION] [name] (sql: the name as written, empty without one); Save: SAVE TRANSACTION
    // (sql: the savepoint's name); RollbackTo: ROLLBACK TRANSACTION name (sql: the name, a savepoint's or the
    // transaction's own); IdentityInsert: SET IDENTITY_INSERT t ON|OFF (sql: the table's name, body: "ON" or
    // "OFF"); SetOption: a SET option the provider keeps or checks when it runs (body: "ROWCOUNT", "DATEFORMAT"
    // or "DATEFIRST"; sql: the query of its value, a variable's or the statement's own); Refused: the message
    // (body: "RAISERROR" or "THROW" for the statement's own error, raised when its turn comes; empty for the
    // refusal of the whole text, the one statement toSqlite then gives)
    enum Kind {
        Plain,
        Begin,
        Commit,
        Rollback,
        Exec,
        IfExists,
        Skip,
        Assign,
        Refused,
        Save,
        RollbackTo,
        IdentityInsert,
        SetOption
    };
    Kind kind = Plain;
    QString sql;           // SQLite text (Plain, Assign), the procedure call (Exec), the condition query (IfExists),
                           // the operator's message (Refused)
    QString body;          // IfExists: the guarded statement (or block), SQL Server text
    QString elseBody;      // IfExists: the ELSE part, SQL Server text
    int paramCount = 0;    // "?" placeholders of this statement (bound in order)
    QVector<int> assignTo; // Assign: the variables that take the columns of the query's last row
    int maxRecursion = -1; // OPTION (MAXRECURSION n) of the statement: n (0: no limit); -1 when not given.
                           // The clause itself is taken out of `sql`; the provider applies the limit.
};

// Splits a SQL Server batch into statements (";", "GO" lines, and the start
// of a new statement keyword at the top level) and rewrites each one:
// lock hints removed, TOP n -> LIMIT n, DELETE without FROM, dbo. prefixes,
// ISNULL -> IFNULL, left(/right( -> rp_left/rp_right, CONVERT(type, x[, style])
// -> rp_convert('type', x, style), DATEADD/DATEDIFF/DATEPART with the part as
// text, @@IDENTITY and SCOPE_IDENTITY() -> last_insert_rowid(), N'..'
// literals, "+" -> rp_plus(a, b) (adds numbers, joins texts at run time),
// ALTER TABLE ... ADD -> ADD COLUMN, BEGIN/COMMIT/ROLLBACK TRAN[SACTION],
// SET options honoured (ROWCOUNT), passed over where they change nothing
// here (NOCOUNT, the isolation level, ...) or refused (see docs/data.md),
// "?" -> "?N" numbered.
//
// Dates keep their stored form ('yyyy-mm-dd', 'yyyy-mm-dd hh:mm:ss'): the SQL
// Server date forms (CONVERT/CAST to a date type, date literals compared,
// DATEADD, DATEDIFF, DATEPART, YEAR/MONTH/DAY, GETDATE) become SQLite's own
// date functions or literals normalised here, and a comparison with a date
// value is written so that a date-only text and a date-time at midnight
// compare equal (see docs/data.md). `params`, when given, are the values the
// "?" placeholders will take: a QDate or QDateTime one is compared as a date.
//
// With `schema`, a text literal becomes a date only where the other side is
// a date column or a date value; without it (tests of the text alone) every
// date-looking literal compared is read as a date. `vars` carries the
// batch's variables (DECLARE, SET @x, SELECT @x = ...); without it a batch
// with variables is refused. Constructs the embedded database cannot run
// (WHILE, cursors, TRY/CATCH, MERGE, ...) come back as one Refused statement
// naming the construct, and so does a text that does not read (an unclosed
// literal or parenthesis) or whose rewriting would hold more than one
// statement: no statement of a refused batch runs.
QVector<SqliteStatement> toSqlite(const QString &sqlServerBatch, const QVariantList *params = nullptr,
                                  SchemaInfo *schema = nullptr, BatchVariables *vars = nullptr);
// One statement's rewrite only (no splitting); used by tests and OpenQuery.
// `maxRecursion`, when given, takes the statement's OPTION (MAXRECURSION n)
// as SqliteStatement::maxRecursion does (the clause is always taken out).
// A text that does not read (an unclosed literal, name or comment, nesting
// beyond any real statement) or a statement the server does not have is
// refused as toSqlite refuses it: a null text, the message in *refusal when
// given. `rowLimit`: the session's SET ROWCOUNT is not 0 (as
// BatchVariables::rowLimit).
QString rewriteStatement(const QString &sqlServerStatement, const QVariantList *params = nullptr,
                         SchemaInfo *schema = nullptr, int *maxRecursion = nullptr, QString *refusal = nullptr,
                         bool rowLimit = false);

// The words SQLite reads as its own where the server reads a name (a column
// called limit, an alias isnull): written in double quotes where they stand
// as names. Upper case.
const QStringList &sqliteNameWords();
// The first words of SQLite's own statements (PRAGMA, ATTACH, ...), refused
// where they start a statement and names elsewhere. Upper case.
const QStringList &sqliteStatementWords();

// A function no caller's statement may call: one the program registered for
// its own use (every rp_... function) or one of SQLite's that reaches beyond
// the statement's values (load_extension, fts3_tokenizer, sqlite_version,
// changes, ...). The server answers 195: no such function.
bool unreachableFunction(const QString &name);

// While one lives on a thread, the statements read there are the program's
// own: they may call the value functions the program writes into them
// (rp_diezmilesimos, the report engine's reading of an amount as the
// grouping reads it; rp_suma_exacta, rp_unidades_suma and rp_escala, its
// fold of daily rows into a month's exact sums) and SQLite's own functions of the statement's values
// (typeof, quote, json, a function registered on the connection), which a
// caller's statement may not (the server has none of them: 195). Every
// other rp_... function, and SQLite's that reach beyond the values, stay
// refused. The report engine's connection holds one around each statement
// it runs; a caller's road never does.
class ProgramValueFunctions {
public:
    ProgramValueFunctions();
    ~ProgramValueFunctions();
    ProgramValueFunctions(const ProgramValueFunctions &) = delete;
    ProgramValueFunctions &operator=(const ProgramValueFunctions &) = delete;

private:
    bool m_was;
};

// The calls of SQLite's text: each called name as written, with its number
// of arguments (a table's column list, a type's size and a common table
// expression's columns are no call; a word of SQLite's language before "("
// may be among them).
QVector<QPair<QString, int>> calledFunctions(const QString &sqliteText);

// Splits SQLite SQL at top-level ";" (procedure bodies).
QStringList splitSemicolons(const QString &sql);
// "@Name" parameters of a body -> "?N" by the position of Name in `names`
// (case ignored); unknown names stay.
QString numberNamedParams(const QString &sql, const QStringList &names);

// "EXEC name a, b" / "EXECUTE name @p = a" / "{call name(a, b)}": the name and the
// argument values (literals read: 'x' -> text, numbers -> numbers, NULL -> null).
// False when the text is no procedure call.
struct ProcCall {
    QString name;
    QVector<QString> argNames; // "@p" for named arguments, else empty
    QVariantList args;
};
bool parseProcCall(const QString &sql, ProcCall *call);

} // namespace sqldialect

// Oracle rewriting as text functions (the data layer's dialect for Oracle).
namespace oracle {
// The SQL Server query turned into Oracle text (row limit, LEN, brackets,
// date literals, CHARINDEX, CONVERT, empty-text tests, style 103, SUBSTRING,
// ISNULL). Not checking whether the connection is Oracle.
QString dicc(const QString &sql);
// The older, smaller rewrite of the shared module (TOP of a "select top n *").
QString adaptarSqlMotor(const QString &sql);
// One piece of a script, as the script runner runs it.
struct Piece {
    enum Kind { Begin, Commit, Rollback, Statement, Dropped };
    Kind kind;
    QString text;      // Statement: the Oracle text to execute; Dropped: the original piece
    QString remainder; // the normalised script from this piece on (what is left when it fails)
};
// Splits and normalises a SQL Server script into pieces (see docs/data.md):
// a piece "IF [NOT] EXIST..." is dropped together with the statement it
// guards; a text without any script keyword is one Statement (a query or a
// procedure call), never skipped.
QVector<Piece> scriptPieces(const QString &script);
} // namespace oracle
