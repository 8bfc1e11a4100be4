#include "SqliteTextCollation.h"

#include "SqliteSchema.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <sqlite3.h>

#include <algorithm>

namespace ado {

namespace {

struct Piece {
    qsizetype start = 0, end = 0;
    QString word; // upper case for a word, the character for punctuation, empty for a quoted name
    QString name; // a word or a quoted name as a name
};

qsizetype quotedEnd(const QString &s, qsizetype i, QChar close)
{
    for (++i; i < s.size(); ++i) {
        if (s[i] != close)
            continue;
        if (close != QLatin1Char(']') && i + 1 < s.size() && s[i + 1] == close) {
            ++i; // a doubled quote
            continue;
        }
        return i + 1;
    }
    return s.size();
}

// The pieces of a statement as SQLite reads them: words, quoted names and
// texts, punctuation; comments and blanks left out.
QList<Piece> piecesOf(const QString &s)
{
    QList<Piece> out;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < s.size() && s[i + 1] == QLatin1Char('-')) {
            while (i < s.size() && s[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < s.size() && s[i + 1] == QLatin1Char('*')) {
            const qsizetype close = s.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? s.size() : close + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QChar(QLatin1Char(']')) : c;
            const qsizetype end = quotedEnd(s, i, close);
            Piece p{i, end, c == QLatin1Char('\'') ? QStringLiteral("'") : QString(), {}};
            if (c != QLatin1Char('\'')) {
                p.name = s.mid(i + 1, end - i - 2);
                if (close != QLatin1Char(']'))
                    p.name.replace(QString(2, close), QString(close));
            }
            out.append(p);
            i = end;
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() >= 0x80) {
            qsizetype end = i;
            while (end < s.size()
                   && (s[end].isLetterOrNumber() || s[end] == QLatin1Char('_') || s[end] == QLatin1Char('$')
                       || s[end].unicode() >= 0x80))
                ++end;
            const QString w = s.mid(i, end - i);
            out.append({i, end, w.toUpper(), w});
            i = end;
        } else {
            out.append({i, i + 1, QString(c), {}});
            ++i;
        }
    }
    return out;
}

bool isColumnConstraintWord(const QString &w)
{
    static const QSet<QString> words = {"CONSTRAINT", "PRIMARY", "NOT",        "NULL",      "UNIQUE", "CHECK",
                                        "DEFAULT",    "COLLATE", "REFERENCES", "GENERATED", "AS"};
    return words.contains(w);
}

bool isTableConstraintWord(const QString &w)
{
    static const QSet<QString> words = {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"};
    return words.contains(w);
}

// One column definition: its pieces from `from` to `to` (exclusive).
ColumnDefinition columnOf(const QList<Piece> &p, qsizetype from, qsizetype to)
{
    ColumnDefinition col;
    col.name = p[from].name;
    col.typeEnd = p[from].end;
    int depth = 0;
    bool inType = true;
    for (qsizetype k = from + 1; k < to; ++k) {
        const Piece &x = p[k];
        if (x.word == QLatin1String("("))
            ++depth;
        else if (x.word == QLatin1String(")"))
            --depth;
        if (depth == 0 && x.word == QLatin1String("COLLATE"))
            col.hasCollation = true;
        if (!inType)
            continue;
        if (depth == 0 && isColumnConstraintWord(x.word)) {
            inType = false;
            continue;
        }
        col.typeEnd = x.end; // a word of the type or its "(n)"
    }
    return col;
}

bool dateLikeName(const QString &column)
{
    static const QRegularExpression re(
        QStringLiteral("fecha|date|^fec|^dia$|^hora$|^mes$|^mes_desde$|vencimiento|^vto"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(column).hasMatch();
}

bool textAffinity(const QString &declared)
{
    const QString t = declared.toUpper();
    return t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT"));
}

struct TableToCollate {
    QString name, sql;
    QList<ColumnDefinition> columns; // those to collate
};

QList<TableToCollate> tablesToCollate(sqlite3 *db)
{
    QList<TableToCollate> out;
    SqliteSchema schema(db);
    const QVector<QStringList> tables =
        sqliteRows(db,
                   QStringLiteral("SELECT name, sql FROM main.sqlite_master WHERE type = 'table' AND sql IS NOT NULL "
                                  "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    for (const QStringList &t : tables) {
        const QString &sql = t.value(1);
        if (sql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
            continue;
        QHash<QString, QString> types;
        for (const QStringList &c :
             sqliteRows(db, QStringLiteral("SELECT name, type FROM pragma_table_xinfo(?1)"), {t[0]}))
            types.insert(c.value(0).toLower(), c.value(1));
        TableToCollate table{t[0], sql, {}};
        for (const ColumnDefinition &c : tableColumns(sql)) {
            if (c.hasCollation || !textAffinity(types.value(c.name.toLower())))
                continue;
            const sqldialect::SchemaInfo::Kind k = schema.columnKind(t[0], c.name);
            if (k == sqldialect::SchemaInfo::Kind::Date
                || (k == sqldialect::SchemaInfo::Kind::Unknown && dateLikeName(c.name)))
                continue;
            table.columns.append(c);
        }
        if (!table.columns.isEmpty())
            out.append(table);
    }
    return out;
}

// Runs one statement; false with *error (the engine's text) on a failure.
bool run(sqlite3 *db, const QString &sql, QString *error)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    if (error)
        *error = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    return false;
}

qint64 number(sqlite3 *db, const QString &sql, const QStringList &args = {})
{
    const QVector<QStringList> r = sqliteRows(db, sql, args);
    return r.isEmpty() ? -1 : r[0].value(0).toLongLong();
}

// One table rebuilt with its text columns collated, inside the caller's
// transaction (no view or trigger exists meanwhile).
bool rebuild(sqlite3 *db, const TableToCollate &t, QString *error)
{
    qsizetype body = -1;
    tableColumns(t.sql, &body);
    if (body < 0) {
        *error = QStringLiteral("no se entiende la definición de %1").arg(t.name);
        return false;
    }
    QString definition = t.sql;
    QList<ColumnDefinition> cols = t.columns;
    std::sort(cols.begin(), cols.end(), [](const auto &a, const auto &b) { return a.typeEnd > b.typeEnd; });
    for (const ColumnDefinition &c : cols)
        definition.insert(c.typeEnd, QLatin1String(" COLLATE NOCASE"));
    const QString fresh = QStringLiteral("rp_cotejo_nueva");
    definition = QStringLiteral("CREATE TABLE ") + sqliteQuoted(fresh) + QLatin1Char(' ') + definition.mid(body);
    QStringList copied;
    for (const QStringList &c :
         sqliteRows(db, QStringLiteral("SELECT name FROM pragma_table_xinfo(?1) WHERE hidden = 0"), {t.name}))
        copied << sqliteQuoted(c.value(0));
    sqlite3_stmt *probe = nullptr;
    const bool hasRowid = sqlite3_prepare_v2(db, ("SELECT _rowid_ FROM " + sqliteQuoted(t.name)).toUtf8().constData(),
                                             -1, &probe, nullptr)
        == SQLITE_OK;
    sqlite3_finalize(probe);
    const QString list = (hasRowid ? QStringLiteral("_rowid_, ") : QString()) + copied.join(QLatin1String(", "));
    const QStringList indexes = [&] {
        QStringList out;
        for (const QStringList &r : sqliteRows(db,
                                               QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = 'index' "
                                                              "AND tbl_name = ?1 AND sql IS NOT NULL ORDER BY rowid"),
                                               {t.name}))
            out << r.value(0);
        return out;
    }();
    const QVector<QStringList> seq =
        sqliteRows(db, QStringLiteral("SELECT seq FROM main.sqlite_sequence WHERE name = ?1"), {t.name});
    const qint64 rows = number(db, QStringLiteral("SELECT count(*) FROM ") + sqliteQuoted(t.name));
    if (!run(db, definition, error)
        || !run(db,
                QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                    .arg(sqliteQuoted(fresh), list, sqliteQuoted(t.name)),
                error)
        || number(db, QStringLiteral("SELECT count(*) FROM ") + sqliteQuoted(fresh)) != rows
        || !run(db, QStringLiteral("DROP TABLE ") + sqliteQuoted(t.name), error)
        || !run(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(sqliteQuoted(fresh), sqliteQuoted(t.name)),
                error))
        return false;
    for (const QString &index : indexes)
        if (!run(db, index, error))
            return false;
    if (!seq.isEmpty()) {
        const QString value = seq[0].value(0);
        if (!run(db,
                 QStringLiteral("DELETE FROM main.sqlite_sequence WHERE name = '%1'; INSERT INTO main.sqlite_sequence "
                                "(name, seq) VALUES ('%1', %2)")
                     .arg(QString(t.name).replace(QLatin1Char('\''), QLatin1String("''")),
                          QString::number(value.toLongLong())),
                 error))
            return false;
    }
    return true;
}

} // namespace

QList<ColumnDefinition> tableColumns(const QString &createTable, qsizetype *bodyStart)
{
    QList<ColumnDefinition> out;
    if (bodyStart)
        *bodyStart = -1;
    const QList<Piece> p = piecesOf(createTable);
    qsizetype open = 0;
    while (open < p.size() && p[open].word != QLatin1String("("))
        ++open;
    if (open >= p.size())
        return out;
    if (bodyStart)
        *bodyStart = p[open].start;
    int depth = 0;
    qsizetype from = open + 1;
    for (qsizetype k = open + 1; k < p.size(); ++k) {
        const QString &w = p[k].word;
        if (w == QLatin1String("("))
            ++depth;
        const bool closes = w == QLatin1String(")") && depth == 0;
        if (w == QLatin1String(")") && depth > 0)
            --depth;
        if (closes || (w == QLatin1String(",") && depth == 0)) {
            if (k > from && !p[from].name.isEmpty() && !isTableConstraintWord(p[from].word))
                out.append(columnOf(p, from, k));
            from = k + 1;
        }
        if (closes)
            break;
    }
    return out;
}

QStringList binaryTextColumns(sqlite3 *db)
{
    QStringList out;
    for (const TableToCollate &t : tablesToCollate(db))
        for (const ColumnDefinition &c : t.columns)
            out << t.name + QLatin1Char('\n') + c.name;
    return out;
}

bool collateTextColumns(sqlite3 *db, QString *error, QStringList *skipped)
{
    const QList<TableToCollate> tables = tablesToCollate(db);
    if (tables.isEmpty())
        return true;
    QString ignored;
    if (!error)
        error = &ignored;
    if (!sqlite3_get_autocommit(db)) {
        if (error)
            *error = QStringLiteral("hay una transacción abierta");
        return false;
    }
    // a table is dropped and made again: no cascade, no check meanwhile
    const bool foreignKeys = number(db, QStringLiteral("PRAGMA foreign_keys")) == 1;
    run(db, QStringLiteral("PRAGMA foreign_keys = OFF"), nullptr);
    bool ok = run(db, QStringLiteral("BEGIN IMMEDIATE"), error);
    const QVector<QStringList> dependents = ok
        ? sqliteRows(db,
                     QStringLiteral("SELECT type, name, sql FROM main.sqlite_master WHERE type IN ('view', "
                                    "'trigger') AND sql IS NOT NULL ORDER BY type = 'trigger', rowid"))
        : QVector<QStringList>();
    for (const QStringList &d : dependents)
        ok = ok && run(db, QStringLiteral("DROP %1 %2").arg(d[0].toUpper(), sqliteQuoted(d[1])), error);
    for (const TableToCollate &t : tables) {
        if (!ok)
            break;
        ok = run(db, QStringLiteral("SAVEPOINT rp_cotejo"), error);
        QString why;
        if (ok && !rebuild(db, t, &why)) {
            // rows the collation finds equal under a unique key: the table stays
            ok = run(db, QStringLiteral("ROLLBACK TO rp_cotejo"), error);
            if (skipped)
                *skipped << t.name + QStringLiteral(": ") + why;
        }
        ok = ok && run(db, QStringLiteral("RELEASE rp_cotejo"), error);
    }
    for (const QStringList &d : dependents)
        ok = ok && run(db, d[2], error);
    ok = ok && run(db, QStringLiteral("COMMIT"), error);
    if (!ok && !sqlite3_get_autocommit(db))
        run(db, QStringLiteral("ROLLBACK"), nullptr);
    if (foreignKeys)
        run(db, QStringLiteral("PRAGMA foreign_keys = ON"), nullptr);
    return ok;
}

bool ensureTextCollation(sqlite3 *db, QString *error)
{
    static QMutex mutex;
    static QSet<QString> upToDate;
    const char *file = sqlite3_db_filename(db, "main");
    const QString key = QString::fromUtf8(file ? file : "") + QLatin1Char('\n')
        + QString::number(number(db, QStringLiteral("PRAGMA main.schema_version")));
    {
        QMutexLocker lock(&mutex);
        if (upToDate.contains(key))
            return true;
    }
    QStringList skipped;
    if (!collateTextColumns(db, error, &skipped))
        return false;
    const QString now = QString::fromUtf8(file ? file : "") + QLatin1Char('\n')
        + QString::number(number(db, QStringLiteral("PRAGMA main.schema_version")));
    QMutexLocker lock(&mutex);
    upToDate.insert(now);
    upToDate.insert(key); // a table left (rows equal under the collation) is not tried again in this run
    return true;
}

} // namespace ado
