// What a caller's statement may name: the server's names only. The embedded
// database has names of its own that no server statement holds, and a
// statement that reached them would do what no caller may: a schema of
// SQLite's (temp., main., and rp_global., where the global temporary tables
// and their owners are), SQLite's own tables and table functions
// (sqlite_master, sqlite_sequence, pragma_table_info, dbstat), a function the
// program registered for its own use (every rp_... function: the statistics'
// full build, the batch's variables) or one of SQLite's that reaches beyond
// the statement's values (load_extension, fts3_tokenizer, sqlite_version,
// changes) or that the server has none of (randomblob, zeroblob, printf,
// typeof: a caller calls the server's functions only, serverFunction). A
// name in a database of the server's own (tempdb.dbo.T, master..T), or in
// another database than the open one (EMPRESA2.dbo.T), would be the
// business database's object of that name here. A temporary view, or a
// view over a temporary table, would be a permanent view of the business
// database here. Each is answered as the server answers the name (2760, 208,
// 3701, 4104, 195, 4103, 4508, 102; 2702 for an object made in a database the
// local one does not have; what the local database cannot do, another
// database's or server's name, a synonym, a name SQLite keeps for itself,
// with 50000 naming it), before anything of the batch runs.
//
// The statement is read as written (comments made blanks), before any pass
// rewrites it: what the rewriting writes itself (its rp_ functions, its reads
// of sqlite_master for the catalogue views, temp."#T") is never read here.
#include "SqlDialectInternal.h"

#include "SqlExpression.h"

#include <QSet>

#include <utility>

namespace sqldialect {

namespace {

// A ProgramValueFunctions lives on this thread: the statements read are the program's own.
constinit thread_local bool g_programValueFunctions = false;

// SQLite's names for the databases of a connection (the main file, the
// temporary objects, the shared database of the global temporary tables).
bool sqliteSchema(const QString &name)
{
    return name.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("rp_global"), Qt::CaseInsensitive) == 0;
}

// The server's own databases, which the local database does not have: a
// name in them (tempdb.dbo.T, master..T; tempdb's # tables aside) would
// reach or make the business database's object of that name.
bool serverDatabase(const QString &name)
{
    static const QStringList databases = {"tempdb", "master", "model", "msdb"};
    return databases.contains(name.toLower());
}

// SQLite's own tables and table functions: the catalogue, the counters, the
// pragmas read as tables, the pages' statistics.
bool sqliteTable(const QString &name)
{
    static const QStringList tables = {"dbstat", "json_each", "json_tree", "fts3tokenize", "fts4aux", "fts5vocab"};
    return name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)
        || name.startsWith(QLatin1String("pragma_"), Qt::CaseInsensitive) || tables.contains(name.toLower());
}

// The parts of the dotted name starting at i (an empty part for "db..name"),
// and the index of its last part.
QStringList dottedParts(const QVector<Token> &t, int i, int *last)
{
    QStringList parts{nameOf(t[i])};
    *last = i;
    for (;;) {
        int d = nextSig(t, *last + 1);
        if (d < 0 || t[d].kind != TokKind::Dot)
            return parts;
        int n = nextSig(t, d + 1);
        while (n >= 0 && t[n].kind == TokKind::Dot) { // db..name
            parts << QString();
            n = nextSig(t, n + 1);
        }
        if (n < 0 || !isNameToken(t[n]))
            return parts;
        parts << nameOf(t[n]);
        *last = n;
    }
}

// The commas of a statement that part the tables of a FROM clause, read in
// one pass: a comma belongs to the last clause word before it at its depth
// (FROM, SELECT, WHERE, SET, ON, GROUP BY, ...), none in a group that has none.
QVector<bool> fromListCommas(const QVector<Token> &t)
{
    static const QStringList clauses = {"FROM",  "SELECT", "WHERE",  "SET", "ON",  "GROUP",
                                        "ORDER", "HAVING", "VALUES", "BY",  "INTO"};
    QVector<bool> commas(t.size(), false);
    QVector<bool> fromClause{false}; // at each depth: the last clause word is FROM
    for (int k = 0; k < t.size(); ++k) {
        if (t[k].kind == TokKind::Open)
            fromClause.append(false);
        else if (t[k].kind == TokKind::Close && fromClause.size() > 1)
            fromClause.removeLast();
        else if (t[k].kind == TokKind::Comma)
            commas[k] = fromClause.last();
        else if (t[k].kind == TokKind::Word && clauses.contains(t[k].text.toUpper()))
            fromClause.last() = t[k].is("FROM");
    }
    return commas;
}

// Where a name at i stands for an object (a table, view, index or trigger),
// the index of the word that put it there (FROM, JOIN, INTO, UPDATE, TABLE,
// ...; a FROM for a list of tables); -1 where it stands in an expression (a
// column, a table's qualifier). `fromCommas`: fromListCommas(t).
int objectPlace(const QVector<Token> &t, const QVector<bool> &fromCommas, int i)
{
    const int p = prevSig(t, i - 1);
    if (p < 0)
        return -1;
    if (t[p].kind == TokKind::Comma)
        return fromCommas[p] ? p : -1;
    if (t[p].kind != TokKind::Word)
        return -1;
    static const QStringList places = {"FROM",  "JOIN",    "INTO",   "UPDATE", "TABLE",    "VIEW",
                                       "INDEX", "TRIGGER", "DELETE", "INSERT", "TRUNCATE", "REFERENCES"};
    if (places.contains(t[p].text.toUpper()))
        return p;
    // CREATE INDEX ix ON t (...), CREATE TRIGGER tr ... ON t: the first ON after the CREATE
    if (t[p].is("ON")) {
        for (int k = prevSig(t, p - 1); k >= 0; k = prevSig(t, k - 1)) {
            if (t[k].is("ON") || t[k].kind == TokKind::Open || t[k].kind == TokKind::Close)
                return -1;
            if (t[k].is("INDEX") || t[k].is("TRIGGER"))
                return p;
        }
    }
    return -1;
}

struct NameError {
    long native = 0;
    QString text;
};

// Whether the object placed by the word at `place` is made there (CREATE,
// SELECT ... INTO).
bool madeHere(const QVector<Token> &t, int place)
{
    const int before = prevSig(t, place - 1);
    return (before >= 0 && t[before].is("CREATE")) || (t[place].is("INTO") && !(before >= 0 && t[before].is("INSERT")));
}

// An object named where the server has none: made in a schema the server does
// not have (CREATE, SELECT ... INTO: 2760), dropped (3701), or used (208).
NameError objectError(const QVector<Token> &t, int place, const QString &written, const QString &schema)
{
    const int before = prevSig(t, place - 1);
    if (before >= 0 && t[before].is("DROP"))
        return {3701, QStringLiteral("No se puede quitar '%1' porque no existe o no tiene permiso.").arg(written)};
    if (madeHere(t, place) && !schema.isEmpty())
        return {2760,
                QStringLiteral("El nombre de esquema especificado \"%1\" no existe o no tiene permiso para "
                               "usarlo.")
                    .arg(schema)};
    return {208, QStringLiteral("El nombre de objeto '%1' no es válido.").arg(written)};
}

// The open database's name when the rewriting knows it (empty for a text
// rewritten alone).
QString openDatabase()
{
    return g_ctx && g_ctx->schema ? g_ctx->schema->databaseName() : QString();
}

// A database part naming another database than the open one (compared as
// the server compares names: without regard to case, the quotes already
// taken off): the local database has its own objects only, and the name
// without that part would be this database's object of that name.
bool otherDatabase(const QString &database, NameError *e)
{
    const QString open = openDatabase();
    if (database.isEmpty() || open.isEmpty() || database.compare(open, Qt::CaseInsensitive) == 0)
        return false;
    *e = {50000, QStringLiteral("La base de datos local no admite nombres de otra base de datos (%1).").arg(database)};
    return true;
}

// The database and server parts of an object's name (db.dbo.T, db..T,
// srv.db.dbo.T): a server (the local database has no linked ones), a
// database of the server's own (tempdb, master, ...; tempdb's # tables
// aside) or another database.
bool databasePartError(const QVector<Token> &t, int place, const QStringList &parts, NameError *e)
{
    if (parts.size() >= 4 && !parts[parts.size() - 4].isEmpty()) {
        *e = {50000,
              QStringLiteral("La base de datos local no admite nombres de otro servidor (%1).")
                  .arg(parts[parts.size() - 4])};
        return true;
    }
    if (parts.size() < 3)
        return false;
    const QString database = parts[parts.size() - 3];
    if (!serverDatabase(database))
        return otherDatabase(database, e);
    if (parts.last().startsWith(u'#'))
        return false;
    *e = place >= 0
        ? objectError(t, place, parts.join(QLatin1Char('.')), QString())
        : NameError{
            2812, QStringLiteral("No se encontró el procedimiento almacenado '%1'.").arg(parts.join(QLatin1Char('.')))};
    if (e->native == 208 && place >= 0 && madeHere(t, place))
        *e = {2702, QStringLiteral("La base de datos '%1' no existe.").arg(database)};
    return true;
}

// A table of the provider's own (its rp_ virtual tables, rp_filas_estadistica,
// rp_grupos): a name with the program's prefix that is no table or view of
// the database (nor one its batch makes).
bool providerTable(const QString &name)
{
    return name.startsWith(QLatin1String("rp_"), Qt::CaseInsensitive) && g_ctx && g_ctx->schema
        && !g_ctx->schema->hasTable(name);
}

// The procedure's name of an EXEC (EXEC p, EXECUTE p, EXEC @r = p) at i.
bool procedureName(const QVector<Token> &t, int i)
{
    int p = prevSig(t, i - 1);
    if (p >= 1 && t[p].kind == TokKind::Op && t[p].text == QLatin1String("=")) {
        const int v = prevSig(t, p - 1);
        p = v >= 0 && t[v].kind == TokKind::Param ? prevSig(t, v - 1) : -1;
    }
    return p >= 0 && (t[p].is("EXEC") || t[p].is("EXECUTE"));
}

// A dotted name (or a plain one) at i: a schema of SQLite's where an object
// stands or three parts in an expression; SQLite's own table, one of the
// provider's; another database's name.
bool nameError(const QVector<Token> &t, const QVector<bool> &fromCommas, int i, int *last, NameError *e)
{
    const QStringList parts = dottedParts(t, i, last);
    const QString written = parts.join(QLatin1Char('.'));
    const int place = objectPlace(t, fromCommas, i);
    if (place >= 0) {
        if (parts.size() == 2 && sqliteSchema(parts[0])) {
            *e = objectError(t, place, written, parts[0]);
            return true;
        }
        if (databasePartError(t, place, parts, e))
            return true;
        if (sqliteTable(parts.last()) && madeHere(t, place)) {
            *e = {50000,
                  QStringLiteral("La base de datos local no admite el nombre de objeto '%1': lo reserva "
                                 "para sí.")
                      .arg(parts.last())};
            return true;
        }
        if (sqliteTable(parts.last()) || (providerTable(parts.last()) && !madeHere(t, place))) {
            *e = objectError(t, place, written, QString());
            return true;
        }
        return false;
    }
    if (procedureName(t, i))
        return databasePartError(t, -1, parts, e);
    // schema.table.column: the server binds no column through a schema of SQLite's
    if (parts.size() >= 3 && sqliteSchema(parts[0])) {
        *e = {4104,
              QStringLiteral("No se pudo enlazar el identificador formado por varias partes \"%1\".").arg(written)};
        return true;
    }
    // another database's column (db.dbo.T.c) or function (db.dbo.f(...))
    const int open = nextSig(t, *last + 1);
    const int database = int(parts.size()) - (open >= 0 && t[open].kind == TokKind::Open ? 3 : 4);
    return database >= 0 && otherDatabase(parts[database], e);
}

// SQLite's value functions the server has none of by any name: a blob of
// any size made on request, the planner's hints.
// Refused where a caller writes them; SQLite itself still calls them in the
// statements it runs for a statement (ALTER TABLE ... ADD rewrites its
// catalogue with printf).
bool sqliteValueFunction(const QString &name)
{
    static const QStringList functions = {"randomblob", "zeroblob", "likelihood", "likely", "unlikely"};
    return functions.contains(name.toLower());
}

// The words of the server's language that a "(" may follow (IN (, EXISTS
// (, VALUES (, KEY (a), OVER (, TOP (n), ...): its reserved words, and the
// few others its statements write so. Upper case.
bool languageWord(const QString &u)
{
    static const QSet<QString> words = {
        "ADD",         "ALL",         "ALTER",        "AND",       "ANY",        "AS",          "ASC",
        "BEGIN",       "BETWEEN",     "BREAK",        "BY",        "CASCADE",    "CASE",        "CHECK",
        "CLUSTERED",   "COALESCE",    "COLLATE",      "COLUMN",    "COMMIT",     "CONSTRAINT",  "CONTAINS",
        "CONTINUE",    "CONVERT",     "CREATE",       "CROSS",     "CURRENT",    "CURSOR",      "DECLARE",
        "DEFAULT",     "DELETE",      "DESC",         "DISTINCT",  "DROP",       "ELSE",        "END",
        "ESCAPE",      "EXCEPT",      "EXEC",         "EXECUTE",   "EXISTS",     "FETCH",       "FOR",
        "FOREIGN",     "FROM",        "FULL",         "FUNCTION",  "GOTO",       "GROUP",       "HAVING",
        "HOLDLOCK",    "IDENTITY",    "IF",           "IN",        "INDEX",      "INNER",       "INSERT",
        "INTERSECT",   "INTO",        "IS",           "JOIN",      "KEY",        "LEFT",        "LIKE",
        "MERGE",       "NOCHECK",     "NONCLUSTERED", "NOT",       "NULL",       "NULLIF",      "OF",
        "OFF",         "ON",          "OPEN",         "OPENQUERY", "OPENROWSET", "OPENXML",     "OPENDATASOURCE",
        "OPTION",      "OR",          "ORDER",        "OUTER",     "OVER",       "PERCENT",     "PIVOT",
        "PRIMARY",     "PRINT",       "PROC",         "PROCEDURE", "RAISERROR",  "REFERENCES",  "RETURN",
        "RIGHT",       "ROLLBACK",    "SAVE",         "SELECT",    "SET",        "SOME",        "TABLE",
        "TABLESAMPLE", "THEN",        "TO",           "TOP",       "TRAN",       "TRANSACTION", "TRIGGER",
        "TRUNCATE",    "TRY_CONVERT", "UNION",        "UNIQUE",    "UNPIVOT",    "UPDATE",      "USE",
        "VALUES",      "VIEW",        "WAITFOR",      "WHEN",      "WHERE",      "WHILE",       "WITH",
        "WITHIN",      "INCLUDE",     "ROLLUP",       "CUBE",      "SETS",       "FORCESEEK",   "PARTITION",
        "ROWS",        "RANGE",       "OUTPUT",       "THROW",     "CALL",       "FN",          "OFFSET",
        "NEXT"};
    return words.contains(u);
}

// The server's types, which a size in parentheses may follow where a type
// stands (CAST(x AS varchar(10)), DECLARE @v decimal(10, 2), a column's type).
bool serverType(const QString &u)
{
    static const QSet<QString> types = {"BIGINT",
                                        "INT",
                                        "INTEGER",
                                        "SMALLINT",
                                        "TINYINT",
                                        "BIT",
                                        "DECIMAL",
                                        "NUMERIC",
                                        "DEC",
                                        "MONEY",
                                        "SMALLMONEY",
                                        "FLOAT",
                                        "REAL",
                                        "DATE",
                                        "DATETIME",
                                        "DATETIME2",
                                        "TIME",
                                        "DATETIMEOFFSET",
                                        "SMALLDATETIME",
                                        "CHAR",
                                        "VARCHAR",
                                        "TEXT",
                                        "NCHAR",
                                        "NVARCHAR",
                                        "NTEXT",
                                        "BINARY",
                                        "VARBINARY",
                                        "IMAGE",
                                        "SYSNAME",
                                        "CHARACTER",
                                        "UNIQUEIDENTIFIER",
                                        "SQL_VARIANT",
                                        "XML",
                                        "TIMESTAMP",
                                        "ROWVERSION"};
    return types.contains(u);
}

// The server's functions the rewriting gives the server's meaning (by
// another name, a registered function of the server's name, SQLite's own
// where it is the server's), and the suite's dbo.FN_SOLO_FECHA. Upper case.
bool serverFunction(const QString &u)
{
    static const QSet<QString> functions = {"ABS",
                                            "ACOS",
                                            "ASIN",
                                            "ATAN",
                                            "ASCII",
                                            "AVG",
                                            "CAST",
                                            "CEILING",
                                            "CHAR",
                                            "CHARINDEX",
                                            "CHOOSE",
                                            "CONCAT",
                                            "COS",
                                            "COUNT",
                                            "CUME_DIST",
                                            "DATALENGTH",
                                            "DATEADD",
                                            "DATEDIFF",
                                            "DATEFROMPARTS",
                                            "DATENAME",
                                            "DATEPART",
                                            "DAY",
                                            "DEGREES",
                                            "DENSE_RANK",
                                            "EOMONTH",
                                            "EXP",
                                            "FIRST_VALUE",
                                            "FLOOR",
                                            "FORMAT",
                                            "GETDATE",
                                            "GETUTCDATE",
                                            "GROUPING",
                                            "GROUPING_ID",
                                            "IIF",
                                            "ISDATE",
                                            "ISNULL",
                                            "ISNUMERIC",
                                            "LAG",
                                            "LAST_VALUE",
                                            "LEAD",
                                            "LEN",
                                            "LOG",
                                            "LOG10",
                                            "LOWER",
                                            "LTRIM",
                                            "MAX",
                                            "MIN",
                                            "MONTH",
                                            "NCHAR",
                                            "NEWID",
                                            "NTILE",
                                            "OBJECT_ID",
                                            "OBJECTPROPERTY",
                                            "PATINDEX",
                                            "PERCENT_RANK",
                                            "PI",
                                            "POWER",
                                            "RADIANS",
                                            "RANK",
                                            "REPLACE",
                                            "REPLICATE",
                                            "REVERSE",
                                            "ROUND",
                                            "ROW_NUMBER",
                                            "RTRIM",
                                            "SCOPE_IDENTITY",
                                            "SIGN",
                                            "SIN",
                                            "SOUNDEX",
                                            "SPACE",
                                            "SQRT",
                                            "STR",
                                            "STUFF",
                                            "SUBSTRING",
                                            "SUM",
                                            "SYSDATETIME",
                                            "TAN",
                                            "TRIM",
                                            "TRY_CAST",
                                            "UNICODE",
                                            "UPPER",
                                            "YEAR",
                                            "FN_SOLO_FECHA"};
    return functions.contains(u);
}

// Whether the name at i, before a "(", stands where a type does: after AS,
// a variable or a column's name, or first in CONVERT(, TRY_CONVERT( and
// IDENTITY( (a SELECT ... INTO's numbering).
bool typePlace(const QVector<Token> &t, int i)
{
    const int p = prevSig(t, i - 1);
    if (p < 0 || !serverType(nameOf(t[i]).toUpper()))
        return false;
    if (t[p].is("AS") || t[p].kind == TokKind::Param)
        return true;
    if (t[p].kind == TokKind::Open) {
        const int f = prevSig(t, p - 1);
        return f >= 0 && (t[f].is("CONVERT") || t[f].is("TRY_CONVERT") || t[f].is("IDENTITY"));
    }
    return isNameToken(t[p]) && !(t[p].kind == TokKind::Word && languageWord(t[p].text.toUpper()));
}

// The name of the function called at i (a name, plain or dotted, before "(")
// that no caller may call: one the program keeps for itself, one of SQLite's
// that reach beyond the values, and any other the server does not have (no
// function of the server's that the rewriting gives its meaning, nor one the
// server has and the local database refuses naming it); empty otherwise. A
// word of the language before "(" (IN (, VALUES (, KEY (a)), a type's size,
// a table's column list (INSERT INTO t (...), CREATE TABLE t (...)), a
// common table expression's (WITH c (...) AS, , d (...) AS) and the ODBC
// escapes' names ({fn ...}, {call ...}) are no call.
QString unreachableCall(const QVector<Token> &t, const QVector<bool> &fromCommas, int i, int last)
{
    const int open = nextSig(t, last + 1);
    if (open < 0 || t[open].kind != TokKind::Open || objectPlace(t, fromCommas, i) >= 0)
        return QString();
    const int p = prevSig(t, i - 1);
    if (p >= 0 && (t[p].is("WITH") || t[p].is("FN") || t[p].is("CALL")))
        return QString();
    static const QSet<QString> hints = {"NOLOCK",   "READUNCOMMITTED", "UPDLOCK",       "ROWLOCK", "HOLDLOCK",
                                        "READPAST", "TABLOCK",         "TABLOCKX",      "PAGLOCK", "XLOCK",
                                        "NOWAIT",   "SERIALIZABLE",    "READCOMMITTED", "INDEX",   "FORCESEEK",
                                        "NOEXPAND", "REPEATABLEREAD"};
    const int inside = nextSig(t, open + 1);
    if (inside >= 0 && t[inside].kind == TokKind::Word && hints.contains(t[inside].text.toUpper()))
        return QString(); // an alias's lock hints: FROM T x (NOLOCK)
    const int close = matchClose(t, open);
    const int as = close < t.size() ? nextSig(t, close + 1) : -1;
    const int body = as >= 0 && t[as].is("AS") ? nextSig(t, as + 1) : -1;
    if (body >= 0 && t[body].kind == TokKind::Open && p >= 0 && t[p].kind == TokKind::Comma)
        return QString();
    const QString name = nameOf(t[last]);
    const QString u = name.toUpper();
    if (unreachableFunction(name) || sqliteValueFunction(name))
        return name;
    if (name.startsWith(QLatin1String("rp_"), Qt::CaseInsensitive) || g_programValueFunctions)
        return QString(); // the program's own statement (its value functions, SQLite's of the values)
    if ((i == last && t[i].kind == TokKind::Word && languageWord(u)) || typePlace(t, last))
        return QString();
    return serverFunction(u) || serverOnlyFunction(u) ? QString() : name;
}

// IN before a name (SQLite's "x IN table", "1 IN pragma_user_version"): the
// server reads a list or a subquery there only, and answers 102 near the name.
bool inBeforeName(const QVector<Token> &t, NameError *e)
{
    for (int i = 0; i < t.size(); ++i) {
        if (!t[i].is("IN"))
            continue;
        const int n = nextSig(t, i + 1);
        if (n >= 0 && t[n].kind != TokKind::Open) {
            *e = {102, QStringLiteral("Sintaxis incorrecta cerca de '%1'.").arg(t[n].text)};
            return true;
        }
    }
    return false;
}

// A synonym (CREATE SYNONYM, DROP SYNONYM): another name for an object,
// which the local database does not keep.
bool synonym(const QVector<Token> &t, NameError *e)
{
    const int f = nextSig(t, 0);
    const int s = f >= 0 ? nextSig(t, f + 1) : -1;
    if (s < 0 || !t[s].is("SYNONYM") || !(t[f].is("CREATE") || t[f].is("DROP")))
        return false;
    *e = {50000, QStringLiteral("La base de datos local no admite %1 SYNONYM.").arg(t[f].text.toUpper())};
    return true;
}

// CREATE VIEW #v, and a view over a # table: SQLite would keep either in the
// business database as a permanent view.
bool viewError(const QVector<Token> &t, NameError *e)
{
    const int f = nextSig(t, 0);
    const int v = f >= 0 ? nextSig(t, f + 1) : -1;
    if (f < 0 || v < 0 || !(t[f].is("CREATE") || t[f].is("ALTER")) || !t[v].is("VIEW"))
        return false;
    const int n = nextSig(t, v + 1);
    int last = n;
    if (n >= 0 && isNameToken(t[n])) {
        const QStringList parts = dottedParts(t, n, &last);
        if (parts.last().startsWith(u'#')) {
            *e = {4103, QStringLiteral("%1: no se permiten vistas temporales.").arg(parts.join(QLatin1Char('.')))};
            return true;
        }
    }
    // a # table where the view's body reads a table (a column or an alias [#a] is none)
    const QVector<bool> fromCommas = fromListCommas(t);
    for (int k = last + 1; k >= 0 && k < t.size(); ++k)
        if (isNameToken(t[k]) && objectPlace(t, fromCommas, k) >= 0
            && dottedParts(t, k, &last).last().startsWith(u'#')) {
            *e = {4508,
                  QStringLiteral("No se permiten vistas ni funciones en tablas temporales. Los nombres de tabla "
                                 "que comienzan con '#' indican tablas temporales.")};
            return true;
        }
    return false;
}

} // namespace

QVector<QPair<QString, int>> calledFunctions(const QString &text)
{
    const QVector<Token> t = tokenize(text);
    const QVector<bool> fromCommas = fromListCommas(t);
    QVector<QPair<QString, int>> calls;
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].kind != TokKind::Word && t[i].kind != TokKind::Quoted)
            continue;
        const int open = nextSig(t, i + 1), p = prevSig(t, i - 1);
        if (open < 0 || t[open].kind != TokKind::Open || objectPlace(t, fromCommas, i) >= 0)
            continue;
        if (p >= 0 && (t[p].kind == TokKind::Dot || t[p].is("AS") || t[p].is("WITH")))
            continue; // a qualified name, a type (CAST(x AS NUMERIC(10, 2))), a common table expression's columns
        if (p >= 0 && isNameToken(t[p]) && !(t[p].kind == TokKind::Word && clauseWords().contains(t[p].text.toUpper())))
            continue; // a column's type after its name (ALTER TABLE t ADD c varchar(10)), a hint after an alias
        const int close = matchClose(t, open);
        if (close >= t.size())
            continue;
        const int args = nextSig(t, open + 1) == close ? 0 : int(callArgs(t, open, close).size());
        calls.append({t[i].text, args});
    }
    return calls;
}

ProgramValueFunctions::ProgramValueFunctions() : m_was(std::exchange(g_programValueFunctions, true)) {}

ProgramValueFunctions::~ProgramValueFunctions()
{
    g_programValueFunctions = m_was;
}

bool unreachableFunction(const QString &name)
{
    static const QStringList programOwn = {"rp_diezmilesimos", "rp_signo_suma", "rp_suma_exacta", "rp_unidades_suma",
                                           "rp_escala"};
    if (g_programValueFunctions && programOwn.contains(name.toLower()))
        return false;
    static const QStringList sqliteOwn = {
        "load_extension",    "fts3_tokenizer", "fts5",       "fts5_source_id", "changes",   "total_changes",
        "last_insert_rowid", "sqlite_offset",  "highlight",  "snippet",        "bm25",      "matchinfo",
        "offsets",           "optimize",       "rtreecheck", "rtreedepth",     "rtreenode", "sqlite_log"};
    return name.startsWith(QLatin1String("rp_"), Qt::CaseInsensitive)
        || name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) || sqliteOwn.contains(name.toLower());
}

bool serverNamesOnly(const QVector<Token> &t, long *native, QString *text)
{
    NameError e;
    const QVector<bool> fromCommas = fromListCommas(t);
    bool found = synonym(t, &e) || viewError(t, &e) || inBeforeName(t, &e);
    for (int i = 0; i < t.size() && !found; ++i) {
        if (!isNameToken(t[i]) || (i > 0 && prevSig(t, i - 1) >= 0 && t[prevSig(t, i - 1)].kind == TokKind::Dot))
            continue;
        int last = i;
        found = nameError(t, fromCommas, i, &last, &e);
        if (found)
            break;
        const QString called = unreachableCall(t, fromCommas, i, last);
        if (!called.isEmpty()) {
            e = {195, QStringLiteral("'%1' no es un nombre de función integrado reconocido.").arg(called)};
            found = true;
        }
        i = last;
    }
    if (found) {
        *native = e.native;
        *text = e.text;
    }
    return found;
}

} // namespace sqldialect
