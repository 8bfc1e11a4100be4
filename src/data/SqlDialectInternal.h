#pragma once
// What the parts of the SQL Server -> SQLite rewriting share, and only they
// (the rest of the program uses SqlDialect.h): the token helpers of
// SqlTokens.cpp, the context of the statement being rewritten, and each
// part's pass over a statement's tokens, run in the order rewriteTokens
// (SqlDialectStatements.cpp) gives them.
#include "SqlDialect.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QPair>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QVector>

namespace sqldialect {

// ---------------------------------------------------------------- tokens (SqlTokens.cpp)

// significant, nextSig, prevSig and matchClose: SqlDialect.h
// The END closing the CASE at i (the last index when unclosed).
int caseEnd(const QVector<Token> &t, int i);
// The first index at or after `from` (and before `to`) of a word at depth 0.
int topLevelWord(const QVector<Token> &t, int from, int to, const char *word);
// [first, last] token indexes.
using Range = QPair<int, int>;
// [from, to) split at top-level commas: each item's first and last
// significant index (items with no significant token are left out).
QVector<Range> itemRanges(const QVector<Token> &t, int from, int to);
// The top-level items of [from, to) split at commas.
QVector<QVector<Token>> commaItems(const QVector<Token> &t, int from, int to);
// The arguments of the call whose group is [open, close], split at top-level commas.
QVector<QVector<Token>> callArgs(const QVector<Token> &t, int open, int close);
// A block comment without its closing "*/" (block comments nest).
bool isUnclosedComment(const Token &k);
// Every comment made a blank: the text handed to SQLite holds none, so no
// comment can be read there otherwise than the server reads it (SQLite ends
// "--" at a line feed only and does not nest block comments).
void dropComments(QVector<Token> &t);
// The tokens without the blanks and comments at either end.
QVector<Token> trimmed(const QVector<Token> &t);
// The text of the tokens [from, to), trimmed.
QString tokensText(const QVector<Token> &t, int from, int to);
void eraseRange(QVector<Token> &t, int from, int to); // [from, to]

// A name token's text without its brackets or quotes.
QString nameOf(const Token &k);
bool isNameToken(const Token &k);
// Words that end a table reference (no alias).
bool isClauseWord(const Token &k);
// The last part of the dotted name that starts at i ("a", "a.b", "a.b.c").
int dottedNameEnd(const QVector<Token> &t, int i);

// A text as a SQL literal: every quote inside it doubled, so it never ends the literal.
QString quoted(const QString &v);
// A string literal's text (N'..' or '..') without its quotes.
QString unquoted(const Token &k);
// A piece already rewritten, kept whole (a date value when dateType > 0, a number when < 0).
Token exprToken(const QString &text, int dateType = 0, const QString &value = QString());

// ---------------------------------------------------------------- the statement being rewritten

// A table named by the statement being rewritten, with its alias.
struct TableRef {
    QString name, alias; // unquoted, as written
};

// What the rewriting of one statement knows beyond its text: the schema it
// may ask, and the tables the statement names.
struct RewriteContext {
    SchemaInfo *schema = nullptr;
    QVector<TableRef> tables;
    // A server error the statement holds whatever its rows (SUM of a text):
    // the statement is run as one that fails with it (failingStatement).
    long failure = 0;
    QString failureText;
};
// Set by the entry points for the rewriting they run (SqlDialect.cpp).
extern constinit thread_local RewriteContext *g_ctx;

// The table reference starting at i (a name, possibly owner.name): its name,
// its alias and the index after it. False when no name starts there (a
// derived table, a function).
bool tableRefAt(const QVector<Token> &t, int i, TableRef *ref, int *after);
// The table references of a FROM clause [from, to) at its top level, each
// with the token its name starts at; *allTables false when a reference is no
// table name (a derived table, a function).
QVector<QPair<TableRef, int>> fromClauseTables(const QVector<Token> &t, int from, int to, bool *allTables = nullptr);
// Every table the statement names after FROM, JOIN, UPDATE, INTO and in FROM
// lists, at any depth.
QVector<TableRef> collectTables(const QVector<Token> &t);

// The tables a batch makes, known to its later statements: the batch is
// rewritten whole before any of it runs, so a table a CREATE TABLE or a
// SELECT ... INTO of the batch makes does not exist yet when a later INSERT
// asks for its columns' types. Answers for those tables from the statements
// that make them (noted in turn), and asks `base` for every other.
class BatchSchema : public SchemaInfo {
public:
    explicit BatchSchema(SchemaInfo *base) : m_base(base) {}
    // A statement of the batch, once rewritten: CREATE TABLE, SELECT ... INTO,
    // ALTER TABLE ... ADD and DROP TABLE change the tables it answers for.
    void note(const QVector<Token> &statement);
    Kind columnKind(const QString &table, const QString &column) override;
    bool hasTable(const QString &table) override;
    QStringList columns(const QString &table) override;
    QString columnType(const QString &table, const QString &column) override;
    QStringList columnTypes(const QString &table) override;
    bool rowNumbered(const QString &table) override;
    QString identityColumn(const QString &table) override;
    QString databaseName() override { return m_base ? m_base->databaseName() : QString(); }

private:
    struct Table {
        QStringList names, types;
        QString identity; // the IDENTITY column's name, empty when none
    };
    void created(const QString &name, const Table &table);
    void added(const QVector<Token> &t, const QString &name, int after);
    static void columnDefinitions(const QVector<Token> &t, int from, int to, Table *table);
    const Table *made(const QString &table) const; // null when the batch did not make it
    bool dropped(const QString &table) const;
    SchemaInfo *m_base;
    QHash<QString, Table> m_tables; // by name in lower case
    QSet<QString> m_dropped;
};

// The statement the rewriting found an error in (g_ctx->failure), written as
// one that fails with it, the failure then cleared; a null text when none.
QString failingStatement();
// The statement that fails with the server's error `native`, `text`.
QString failingWith(long native, const QString &text);

// ---------------------------------------------------------------- statements (SqlDialectStatements.cpp)

// Every pass over one statement's tokens, in order; the SQLite text.
QString rewriteTokens(QVector<Token> t, const QVariantList *params);
// One whole statement: its shape, then the rewriting with its tables known.
// `rowLimit`: a SET ROWCOUNT may be in effect, so the rows the statement
// returns or changes are limited to the connection's rp_rowcount() when it
// runs (rowLimitRefusal first tells whether the statement can be).
QString rewriteWhole(const QVector<Token> &in, const QVariantList *params, bool rowLimit = false);
// OPTION (...) taken out of a statement: MAXRECURSION's number, or -1.
int takeOption(QVector<Token> &t);
// A statement the embedded database cannot run as the server does, named for
// the operator; empty when it can.
QString unsupportedStatement(const QVector<Token> &t);
// SqlDialectDoor.cpp: a statement or clause of SQLite's own that the server
// does not have (ATTACH, PRAGMA, VACUUM, INSERT OR REPLACE, RETURNING, NULLS
// LAST, ...), named for the operator; empty when there is none. `t` is one
// statement, comments made blanks. It only reads the tokens: a batch may be
// checked whole with it before any of its statements runs.
QString sqliteOnlyStatement(const QVector<Token> &t);
// SqlDialectNames.cpp: a statement (as written, comments made blanks) that
// names what the server does not have: a schema of SQLite's, SQLite's own
// tables and table functions, a function no caller may call
// (unreachableFunction), a temporary view or a view over a temporary table.
// True with the server's number and text of it.
bool serverNamesOnly(const QVector<Token> &t, long *native, QString *text);
// SqlDialect.cpp: a function of the server's that the embedded database does
// not have (CHECKSUM, STRING_AGG, ...; `u` upper case), refused naming it.
bool serverOnlyFunction(const QString &u);
// SqlDialectCompile.cpp: a SELECT of the statement (as written) that the
// server refuses when it compiles it and SQLite would run: a column neither
// grouped nor aggregated (8120, 8121, 8127), an ORDER BY of a SELECT DISTINCT
// outside its list (145). True with the server's number and text.
bool compiledSelectsRefused(const QVector<Token> &t, long *native, QString *text);

// An END that closes no CASE and no BEGIN block (SELECT * FROM T (NOLOCK)END):
// the server's 102 near it, where SQLite would read a table's alias.
bool strayEnd(const QVector<Token> &t, long *native, QString *text);
// The names SQLite would read as its own words (a column limit, an alias
// isnull), read where sqliteOnlyStatement reads them, in double quotes.
void quoteSqliteWords(QVector<Token> &t);
// SqlDialectAssignments.cpp: col += x (-=, *=, /=, %=, &=, |=, ^=) in an
// UPDATE's SET list, a SET @v or a SELECT @v list -> col = col + (x).
void compoundAssignments(QVector<Token> &t);
// DEFAULT as an UPDATE's or an INSERT's value -> the column's default when
// the statement runs (rp_default); an INSERT without a column list into a
// table with an IDENTITY column given the list of its other columns.
void defaultValues(QVector<Token> &t);
// Why a statement cannot run with a SET ROWCOUNT in effect (an UPDATE or
// DELETE of a view, one through a common table expression), named for the
// operator; empty when its rows can be limited.
QString rowLimitRefusal(const QVector<Token> &t);

// ---------------------------------------------------------------- the passes of the other parts

// SqlDialectFunctions.cpp
void rewriteFunctions(QVector<Token> &t);
void guardDivisors(QVector<Token> &t);
// SqlDialectDates.cpp
void rewriteDates(QVector<Token> &t, const QVariantList *params);
bool parseDateLiteral(const QString &in, int style, QDate *date, QTime *time);
QString fullDateText(const QDate &d, const QTime &t);
// SqlDialectComparisons.cpp
void normaliseComparisons(QVector<Token> &t, const QVariantList *params);
// Whether the "=" at i assigns a column of an UPDATE's SET list.
bool isAssignment(const QVector<Token> &t, int i);
bool isComparison(const Token &k);
// The end (exclusive) of the operand that starts at i.
int operandEnd(const QVector<Token> &t, int i);
void insertDates(QVector<Token> &t);
// SqlDialectExprTypes.cpp
// The server's type of the expression [b, e] when the statement tells it (a
// literal, a column, a conversion, a function, CASE and COALESCE, a
// subquery, arithmetic by the server's precedence and decimal rules), lower
// case ("int", "varchar(5)", "decimal(10,2)"); empty otherwise. Reads the
// statement as the server writes it and as the rewriting leaves it.
QString exprType(const QVector<Token> &t, int b, int e);
// The declared type of the plain column [a, e] in a table the schema knows; empty for anything else.
QString declaredType(const QVector<Token> &t, int a, int e);
// The type of `a op b` (op: + - * / % & | ^ ||) for the operands' types; empty when either is unknown.
QString binaryType(const QString &op, const QString &a, const QString &b);
// The type of highest precedence among `types` (the unknown ones left out):
// a date, else a number (decimals of one precedence combined), else a text
// as long as the longest; empty when none is known.
QString precedenceType(const QStringList &types);
// A number type's precedence among the numbers (0: none): bit, tinyint,
// smallint, int, bigint, smallmoney, money, decimal, real, float.
int numberRank(const QString &type);
bool isTextType(const QString &type);
// SqlDialectCollation.cpp
// Every text the statement orders, groups, compares, tells apart (DISTINCT,
// UNION) or picks a MIN/MAX of gets the database's Spanish collation
// (COLLATE NOCASE), whatever made it; see the file.
void collateTexts(QVector<Token> &t);
void convertComparedTexts(QVector<Token> &t);
// SqlDialectTypes.cpp
// The start of the select list of the SELECT at s (after DISTINCT, ALL and TOP n [PERCENT] [WITH TIES]).
int selectListStart(const QVector<Token> &t, int s);
// The end (exclusive) of the select list starting at `first`: its FROM,
// WHERE, GROUP, ..., UNION or INTO, the parenthesis closing its subquery,
// or `end`.
int selectListEnd(const QVector<Token> &t, int first, int end);
// The select lists [first, stop) of the SELECT at s and of the later
// branches of its UNION (EXCEPT, INTERSECT) at the same level.
QVector<Range> compoundLists(const QVector<Token> &t, int s);
// An item [a, e] of a select list: the last index of its expression, its
// alias (AS x, or a name after the expression) in *alias.
int itemExpression(const QVector<Token> &t, int a, int e, QString *alias);
// A column, perhaps qualified (a.b), and nothing else.
bool plainColumn(const QVector<Token> &t, int a, int e);
// Every * and x.* of the select lists from the SELECT at v on written as the
// columns they stand for; false when one stands for columns the schema does
// not know (a derived table), the tokens then unchanged.
bool expandStars(QVector<Token> &t, int v);
void typeAssignments(QVector<Token> &t);
// The names and types of the columns the SELECT ... INTO at `select` makes on
// the embedded database (none when a * stands for columns the schema does
// not know).
void selectIntoColumns(const QVector<Token> &t, int select, QStringList *names, QStringList *types);
void typeExpressions(QVector<Token> &t);
void literalForms(QVector<Token> &t);
// SqlDialectRollup.cpp: SELECT ... GROUP BY ... WITH ROLLUP as a union of its levels; false when the
// statement is no such SELECT.
bool rollupStatement(QVector<Token> &t);
// SqlDialectCatalogue.cpp
void rewriteTsqlNames(QVector<Token> &t);
void parenthesiseDefaults(QVector<Token> &t);
void rewriteServerCollations(QVector<Token> &t);

} // namespace sqldialect
