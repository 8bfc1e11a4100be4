// What a caller's statement may name: the server's names only. The embedded
// database has names of its own that no server statement holds, and a
// statement that reached them would do what no caller may: a schema of
// SQLite's (temp., main., and rp_global., where the global temporary tables
// and their owners are), SQLite's own tables and table functions
// (sqlite_master, sqlite_sequence, pragma_table_info, dbstat), a function the
// program registered for its own use (every rp_... function: the statistics'
// full build, the batch's variables) or one of SQLite's that reaches beyond
// the statement's values (load_extension, fts3_tokenizer, sqlite_version,
// changes) or that the server has none of (randomblob, zeroblob). A
// name in a database of the server's own (tempdb.dbo.T, master..T) would be
// the business database's object of that name here. A temporary view, or a
// view over a temporary table, would be a permanent view of the business
// database here. Each is answered as the server answers the name (2760, 208,
// 3701, 4104, 195, 4103, 4508; 2702 for an object made in a database the
// local one does not have), before anything of the batch runs.
//
// The statement is read as written (comments made blanks), before any pass
// rewrites it: what the rewriting writes itself (its rp_ functions, its reads
// of sqlite_master for the catalogue views, temp."#T") is never read here.
#include "SqlDialectInternal.h"

#include "SqlExpression.h"

#include <utility>

namespace sqldialect {

namespace {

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

// A dotted name (or a plain one) at i: a schema of SQLite's where an object
// stands or three parts in an expression; SQLite's own table.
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
        if (parts.size() == 3 && serverDatabase(parts[0]) && !parts.last().startsWith(u'#')) {
            *e = objectError(t, place, written, QString());
            if (e->native == 208 && madeHere(t, place))
                *e = {2702, QStringLiteral("La base de datos '%1' no existe.").arg(parts[0])};
            return true;
        }
        if (sqliteTable(parts.last())) {
            *e = objectError(t, place, written, QString());
            return true;
        }
        return false;
    }
    // schema.table.column: the server binds no column through a schema of SQLite's
    if (parts.size() >= 3 && sqliteSchema(parts[0])) {
        *e = {4104,
              QStringLiteral("No se pudo enlazar el identificador formado por varias partes \"%1\".").arg(written)};
        return true;
    }
    return false;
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

// The name of the function called at i (a name, plain or dotted, before "(")
// when the program keeps it for itself or it is one of SQLite's that reach
// beyond the values; empty otherwise. A table's column list (INSERT INTO t
// (...), CREATE TABLE t (...)) and a common table expression's (WITH c (...))
// are no call.
QString unreachableCall(const QVector<Token> &t, const QVector<bool> &fromCommas, int i, int last)
{
    const int open = nextSig(t, last + 1);
    if (open < 0 || t[open].kind != TokKind::Open || objectPlace(t, fromCommas, i) >= 0)
        return QString();
    const int p = prevSig(t, i - 1);
    if (p >= 0 && t[p].is("WITH"))
        return QString();
    const QString name = nameOf(t[last]);
    return unreachableFunction(name) || sqliteValueFunction(name) ? name : QString();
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

namespace {
constinit thread_local bool g_programValueFunctions = false;
} // namespace

ProgramValueFunctions::ProgramValueFunctions() : m_was(std::exchange(g_programValueFunctions, true)) {}

ProgramValueFunctions::~ProgramValueFunctions()
{
    g_programValueFunctions = m_was;
}

bool unreachableFunction(const QString &name)
{
    if (g_programValueFunctions && name.compare(QLatin1String("rp_diezmilesimos"), Qt::CaseInsensitive) == 0)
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
    bool found = viewError(t, &e);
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
