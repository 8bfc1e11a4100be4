#pragma once
// Rules the embedded provider applies to a statement already rewritten for
// SQLite, where the server's answer depends on more than the statement's
// words: the comparison of the texts in tables a batch creates, the defaults
// of their columns computed once, and the depth of a recursive common table
// expression (the server's MAXRECURSION, 100 unless the statement says).
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace sqliterules {

// The server's recursion limit when the statement names none.
constexpr int kDefaultMaxRecursion = 100;

// Takes a trailing "OPTION (MAXRECURSION n)" off the statement and returns
// n (0: no limit); kDefaultMaxRecursion when the statement has none.
int takeMaxRecursion(QString *sql);

// Text columns of a CREATE TABLE (char, varchar, nchar, nvarchar, text,
// ntext, sysname) without a collation of their own get COLLATE NOCASE, the
// database's comparison; anything else comes back unchanged.
QString collateTextColumns(const QString &sql);

// DEFAULT (rp_assign('type', value[, 'its type'])) of a CREATE TABLE or an
// ALTER TABLE ... ADD (a default the rewriting gave its column's type): a
// constant value is computed once by `evaluate` (the SQLite literal of an
// expression; false when it fails) and written as that literal, so the
// schema names nothing but SQLite's own. A value that is no constant, or one
// that fails (a text too long for its column: 8152), stays in a CREATE TABLE,
// where each row that takes the default converts it, or fails, as the
// server's does; an ALTER TABLE, which takes only a constant, gets the value
// as written.
QString foldDefaults(const QString &sql,
                     const std::function<bool(const QString &expression, QString *literal)> &evaluate);

// ISNULL(a, b) (IFNULL once rewritten) takes the type of a: where a is a
// CAST to a text of n characters, or a variable declared so (`varTypes`: the
// declared types of the parameters from `varBase` + 1 on, lower case), the
// result is cut to n characters, as the server cuts it.
QString cutIsNullToFirstType(const QString &sql, int varBase = 0, const QStringList &varTypes = {});

// SELECT @a = x, @b = y FROM ... (rewritten: "SELECT x, y FROM ...", the
// k-th item assigned to the parameter number `targets[k]`): when an item
// reads a variable the statement assigns (@s = @s + col), every item becomes
// rp_set(n, item) and the variables it reads rp_var(n), so the values are
// assigned row by row as the server assigns them; a null text otherwise.
QString assignRowByRow(const QString &sql, const QVector<int> &targets);

// A CREATE TABLE whose numbered column (IDENTITY(seed, step), rewritten as
// INTEGER PRIMARY KEY AUTOINCREMENT) carries a seed or step of its own: the
// note the rewriting left, read back.
struct IdentityNumbering {
    QString table;  // as written ("\"#t\"", T)
    QString name;   // unquoted (#t, T): its row in sqlite_sequence
    QString bare;   // its last name as written, without the schema
    QString schema; // temp, main or the one written before it
    QString column; // as written
    bool temporary = false;
    qint64 seed = 1, step = 1;
};
bool identityNumbering(const QString &sql, IdentityNumbering *out);

// Global temporary tables (##T, named "##T" once rewritten) live in the
// database attached as kGlobalSchema, which every connection of the
// provider to databases of one folder shares: "##T" becomes
// rp_global."##T" (a CREATE of one is no TEMP table), and OBJECT_ID('##T')
// looks there. `created`, when given, gets the name a CREATE TABLE makes.
inline constexpr const char *kGlobalSchema = "rp_global";
QString globalTempTables(const QString &sql, QString *created = nullptr);

// Whether a caller's statement may do what SQLite's authorizer asks about
// (`action`, its SQLITE_* code, with the authorizer's arguments: the object,
// its column or function, the database it is in): never SQLite's own
// statements (ATTACH, DETACH, PRAGMA, a transaction's, a savepoint's, a
// virtual table's), nor a function of SQLite's that reaches beyond the
// values or one the program registered for its own use that the rewriting
// never writes (`rewriting`: the rewriting's functions), nor a write to
// SQLite's own tables or to the procedures' table, nor anything of the
// shared database of the global temporary tables but those tables, nor a
// temporary view. What the rewriting refused before (the server's names
// only) is asked here again of what SQLite reads, whatever the rewriting
// left.
bool callerMay(int action, const char *object, const char *detail, const char *database,
               const std::function<bool(const QString &)> &rewriting);

// "CREATE [TEMP] TABLE name AS select": the statement up to the name
// ("CREATE TEMP TABLE \"#t\""), the name ("\"#t\"") and the select; false
// for any other statement.
bool splitCreateAs(const QString &sql, QString *createHead, QString *name, QString *select);

// The server's types the columns a SELECT ... INTO makes keep, as the
// rewriting noted them at the start of its select (/*rp_tipos
// numeric(13,1)||money|varchar(3)*/: one a column, an exact number or a text
// or bytes of a length; empty for a column of another type); empty when it
// noted none.
QStringList createdTypes(const QString &select);

// Every recursive common table expression of the statement bounded to
// `maxLevels` levels below its anchor (0: unbounded, the text unchanged):
// the expression reads its rows from a twin that carries each row's level,
// and a row of the recursive part one level deeper than allowed fails the
// statement with the server's error 530 (rp_recursion). `columnsOf` gives the
// result columns of an anchor select, for an expression without a column
// list (empty when it cannot tell; that expression is then left as it was).
QString boundRecursion(const QString &sql, int maxLevels,
                       const std::function<QStringList(const QString &select)> &columnsOf);

} // namespace sqliterules
