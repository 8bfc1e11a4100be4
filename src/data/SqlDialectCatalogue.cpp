// Names the server knows and SQLite does not: temporary tables (#T, ##T,
// tempdb..#T), OBJECT_ID and OBJECTPROPERTY, the catalogue views (sysobjects,
// syscolumns, sys.*, INFORMATION_SCHEMA.*) as queries on SQLite's own
// catalogue, TRUNCATE TABLE, and what a CREATE TABLE writes otherwise
// (IDENTITY columns, CLUSTERED, VARCHAR(MAX), defaults, the server's
// collations). In the order of rewriteTokens (SqlDialectStatements.cpp) the
// names are rewritten before the dates and comparisons read a statement's
// tables and columns, and the defaults after the dates, whose calls they then
// find as one token.
#include "SqlDialectInternal.h"

namespace sqldialect {

// The database's own objects in SQLite's catalogue (`prefix` the
// catalogue's alias): not SQLite's (sqlite_sequence, its automatic indexes)
// nor the provider's numbering triggers (rp_identidad_...), which the server
// does not have. The session's # tables are in SQLite's temporary catalogue,
// which the views do not read: on the server they are tempdb's.
static QString ownObjects(const QString &prefix)
{
    return QStringLiteral("substr(%1name, 1, 7) <> 'sqlite_' AND substr(%1name, 1, 13) <> 'rp_identidad_'").arg(prefix);
}

// The catalogue views of the server as queries on SQLite's own catalogue.
static QString catalogueQuery(const QString &nameIn)
{
    const QString name = nameIn.toLower();
    const bool procedures = g_ctx && g_ctx->schema && g_ctx->schema->hasTable(QStringLiteral("RP_PROCEDURES"));
    const QString userObjects = ownObjects(QString());
    const QString kind = QStringLiteral("CASE type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' WHEN 'trigger' THEN "
                                        "'TR' ELSE 'K' END");
    const QString objects =
        QStringLiteral("SELECT name, rowid AS id, %1 AS xtype FROM sqlite_master WHERE %2").arg(kind, userObjects)
        + (procedures ? QStringLiteral(" UNION ALL SELECT NAME, 1000000000 + rowid, 'P' FROM RP_PROCEDURES")
                      : QString());
    const QString columns =
        QStringLiteral("SELECT p.name AS name, m.rowid AS id, p.cid + 1 AS colid, p.type AS type, "
                       "p.\"notnull\" AS \"notnull\", p.dflt_value AS dflt_value, m.name AS table_name "
                       "FROM sqlite_master m JOIN pragma_table_info(m.name) p WHERE m.type IN ('table', 'view') AND ")
        + ownObjects(QStringLiteral("m."));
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

// The parts of a name written in a text ('S7A.dbo.T', '[dbo].[T]',
// 'tempdb..#T'; "" for an empty one), as the server reads them; none when
// the text is no name.
static QStringList textNameParts(const QString &text)
{
    const QVector<Token> t = tokenize(text);
    QStringList parts{QString()};
    bool named = false;
    for (const Token &k : t) {
        if (!significant(k))
            continue;
        if (k.kind == TokKind::Dot && parts.size() < 5) {
            parts << QString();
            named = false;
        } else if (isNameToken(k) && !named && parts.last().isEmpty()) {
            parts.last() = nameOf(k);
            named = true;
        } else if (k.kind == TokKind::Param && !named && k.text.startsWith(u'#')) {
            parts.last() = k.text;
            named = true;
        } else {
            return {};
        }
    }
    return named ? parts : QStringList();
}

// OBJECT_ID('name'[, 'type']): the object's number in the catalogue above,
// NULL when the database has none of that name (and type: 'U' a table, 'V'
// a view, 'TR' a trigger, 'P' a procedure of RP_PROCEDURES; any other type
// names nothing here). Read as the server reads the name: its owner dbo (or
// none), its database the open one; tempdb..#T, or #T, a temporary table
// (##T the shared database's); temp., main. and the like are no owner of the
// server's, and SQLite's own tables none of the database's. Another
// database's name fails the statement, as a name of it does anywhere.
static QString objectIdQuery(const QString &text, const QString &type)
{
    static const QString none = QStringLiteral("(SELECT NULL)");
    const QStringList parts = textNameParts(text);
    if (parts.isEmpty() || parts.size() > 3)
        return none;
    const QString name = parts.last();
    const QString owner = parts.size() >= 2 ? parts[parts.size() - 2] : QString();
    const QString database = parts.size() == 3 ? parts[0] : QString();
    const QString open = g_ctx && g_ctx->schema ? g_ctx->schema->databaseName() : QString();
    const bool temporary = name.startsWith(u'#');
    const bool tempdb = database.compare(QLatin1String("tempdb"), Qt::CaseInsensitive) == 0;
    const bool system = QStringList{"master", "model", "msdb"}.contains(database.toLower());
    const bool own = database.isEmpty() || open.isEmpty() || database.compare(open, Qt::CaseInsensitive) == 0;
    if (!tempdb && !system && !own) {
        if (g_ctx && !g_ctx->failure) {
            g_ctx->failure = 50000;
            g_ctx->failureText =
                QStringLiteral("La base de datos local no admite nombres de otra base de datos (%1).").arg(database);
        }
        return none;
    }
    // a # table is tempdb's; the open database has its own objects, and master's, model's and msdb's are none here
    const bool found = tempdb ? temporary : !system && (database.isEmpty() || !temporary);
    if (!found || (!owner.isEmpty() && owner.compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0)
        || name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        return none;
    const QString q = quoted(name);
    const QString kinds = QStringLiteral("CASE type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' ELSE 'TR' END");
    QString objects;
    if (temporary) // the shape the provider reads for a ## table: FROM sqlite_temp_master WHERE name = '##T'
        objects = QStringLiteral("SELECT -rowid AS id, %1 AS xtype FROM sqlite_temp_master WHERE name = %2 COLLATE "
                                 "NOCASE AND type IN ('table', 'view')")
                      .arg(kinds, q);
    else {
        objects = QStringLiteral("SELECT rowid AS id, %1 AS xtype FROM sqlite_master WHERE name = %2 COLLATE NOCASE "
                                 "AND type IN ('table', 'view', 'trigger') AND %3")
                      .arg(kinds, q, ownObjects(QString()));
        if (g_ctx && g_ctx->schema && g_ctx->schema->hasTable(QStringLiteral("RP_PROCEDURES")))
            objects += QStringLiteral(" UNION ALL SELECT 1000000000 + rowid, 'P' FROM RP_PROCEDURES WHERE NAME = %1 "
                                      "COLLATE NOCASE")
                           .arg(q);
    }
    return QStringLiteral("(SELECT id FROM (%1) WHERE %2 LIMIT 1)")
        .arg(objects, type.isNull() ? QStringLiteral("1") : QStringLiteral("xtype = upper(rtrim(%1))").arg(type));
}

// A temporary table's name however it is quoted (#T, [#T], "#T"): the
// server reads the name, not its quotes.
static bool temporaryName(const Token &k)
{
    return isNameToken(k) && nameOf(k).startsWith(u'#');
}

// tempdb..#T -> #T: true when the name at i was one.
static bool dropTempdb(QVector<Token> &t, int i)
{
    int j = nextSig(t, i + 1);
    int dots = 0;
    while (j >= 0 && t[j].kind == TokKind::Dot) {
        ++dots;
        j = nextSig(t, j + 1);
    }
    if (dots > 0 && j >= 0 && temporaryName(t[j])) {
        eraseRange(t, i, j - 1);
        return true;
    }
    return false;
}

// #T (the name at i, #T, [#T] or "#T") as one quoted name; CREATE TABLE #T
// makes a temporary table.
static void quoteTempTable(QVector<Token> &t, int i)
{
    t[i] = Token(TokKind::Quoted,
                 QLatin1Char('"') + nameOf(t[i]).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'));
    const int p = prevSig(t, i - 1), pp = p >= 0 ? prevSig(t, p - 1) : -1;
    if (p >= 0 && t[p].is("TABLE") && pp >= 0 && t[pp].is("CREATE"))
        t.insert(p, Token(TokKind::Word, QStringLiteral("TEMP ")));
}

// OBJECTPROPERTY(id, 'IsUserTable' | 'IsTable' | 'IsView' | 'IsProcedure' | 'IsTrigger')
// at i, as a query on the catalogue.
static void objectProperty(QVector<Token> &t, int i)
{
    int o = 0, c = 0;
    if (!groupAfter(t, i, &o, &c))
        return;
    const QVector<QVector<Token>> a = callArgs(t, o, c);
    if (a.size() != 2 || a[1].size() != 1 || a[1][0].kind != TokKind::String)
        return;
    const QString property = unquoted(a[1][0]).toLower();
    QVector<Token> idArg = a[0];
    rewriteTsqlNames(idArg); // OBJECTPROPERTY(OBJECT_ID('T'), ...)
    const QString id = QLatin1Char('(') + join(idArg) + QLatin1Char(')');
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
        q = QStringLiteral("NULL"); // a property the server has and the local database does not know
    eraseRange(t, i, c);
    t.insert(i, exprToken(q));
}

// A column "type IDENTITY[(seed, step)]" of a CREATE TABLE (IDENTITY at i):
// SQLite's own numbering. The index the scan goes on from.
static int identityColumn(QVector<Token> &t, int i)
{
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
        return i;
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
    return typeAt;
}

// VARCHAR(MAX) (MAX at i): a text without a length. The index the scan goes on from.
static int unlimitedText(QVector<Token> &t, int i)
{
    const int p = prevSig(t, i - 1), n = nextSig(t, i + 1);
    const int type = p >= 0 ? prevSig(t, p - 1) : -1;
    if (p >= 0 && t[p].kind == TokKind::Open && n >= 0 && t[n].kind == TokKind::Close && type >= 0
        && t[type].text.contains(QLatin1String("char"), Qt::CaseInsensitive)) {
        eraseRange(t, p, n);
        return p - 1;
    }
    return i;
}

// OBJECT_ID('name') at i, as a query on the catalogue.
static void objectId(QVector<Token> &t, int i)
{
    int o = 0, c = 0;
    if (!groupAfter(t, i, &o, &c))
        return;
    const QVector<QVector<Token>> a = callArgs(t, o, c);
    const QVector<Token> name = a.isEmpty() ? QVector<Token>() : trimmed(a[0]);
    if (a.size() > 2 || name.size() != 1 || name[0].kind != TokKind::String)
        return;
    QVector<Token> type = a.size() == 2 ? trimmed(a[1]) : QVector<Token>();
    if (type.size() == 1 && type[0].kind == TokKind::String) // N'U' as SQLite reads a text
        type[0] = Token(TokKind::String, quoted(unquoted(type[0])));
    rewriteTsqlNames(type);
    const QString q = objectIdQuery(unquoted(name[0]), a.size() == 2 ? join(type) : QString());
    eraseRange(t, i, c);
    t.insert(i, exprToken(q));
}

// A catalogue view where a table is named (the name at i), as its query.
static void catalogueView(QVector<Token> &t, int i)
{
    if (!isNameToken(t[i]))
        return;
    const int p = prevSig(t, i - 1);
    if (p < 0 || !(t[p].is("FROM") || t[p].is("JOIN") || t[p].kind == TokKind::Comma))
        return;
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
        return;
    const int after = nextSig(t, last + 1);
    const bool aliased = after >= 0 && (t[after].is("AS") || (isNameToken(t[after]) && !isClauseWord(t[after])));
    const QString alias = nameOf(t[last]);
    eraseRange(t, i, last);
    t.insert(i, exprToken(q + (aliased ? QString() : QStringLiteral(" AS ") + alias)));
}

// Temporary tables (#T, ##T, tempdb..#T), OBJECT_ID, the catalogue views
// (sysobjects, syscolumns, sys.*, INFORMATION_SCHEMA.*) and TRUNCATE TABLE.
void rewriteTsqlNames(QVector<Token> &t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].is("tempdb") && dropTempdb(t, i)) {
            --i; // the #T now at i is read next, as written alone
            continue;
        }
        if (temporaryName(t[i])) {
            quoteTempTable(t, i);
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
        if (t[i].is("OBJECTPROPERTY"))
            objectProperty(t, i);
        else if (t[i].is("IDENTITY"))
            i = identityColumn(t, i);
        else if (t[i].is("CLUSTERED") || t[i].is("NONCLUSTERED"))
            t[i] = Token(TokKind::Space, QStringLiteral(" "));
        else if (t[i].is("MAX") && i > 0)
            i = unlimitedText(t, i);
        else if (t[i].is("OBJECT_ID"))
            objectId(t, i);
        else
            catalogueView(t, i); // where a table is named
    }
}

// DEFAULT GETDATE() and other expressions of a column's default: SQLite
// takes an expression there only in parentheses.
void parenthesiseDefaults(QVector<Token> &t)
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
void rewriteServerCollations(QVector<Token> &t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (!t[i].is("COLLATE"))
            continue;
        const int n = nextSig(t, i + 1);
        if (n >= 0 && t[n].kind == TokKind::Word && t[n].text.contains(QLatin1String("_CI_"), Qt::CaseInsensitive))
            t[n].text = QStringLiteral("NOCASE");
    }
}

} // namespace sqldialect
