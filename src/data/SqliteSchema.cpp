/*
 * Answers schema questions about one SQLite connection (object types, column names and declared
 * types, autoincrement columns, rowid presence, whether a column holds dates) by running small
 * statements through sqliteRows or by preparing statements without stepping them. Object types and
 * column kinds are cached under lowercased names. checkVersion runs before those cached lookups
 * and clears both caches when the main/temp schema_version pair changes. An answer is cached only
 * when every statement behind it, and the version check, stepped to SQLITE_DONE. setDatabase
 * attaches the connection and drops every cached answer.
 */
#include "SqliteSchema.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QVariant>
#include <sqlite3.h>

namespace ado {

// Binds each argument as text at ?1, ?2 and so on in order, and reads every cell as UTF-8 text,
// with NULL as a null QString. *read is true only when stepping ended with SQLITE_DONE; on a
// failed prepare or a step error it stays false and the rows stepped so far are returned.
QVector<QStringList> sqliteRows(sqlite3 *db, const QString &sql, const QStringList &args, bool *read)
{
    QVector<QStringList> out;
    sqlite3_stmt *st = nullptr;
    if (read)
        *read = false;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        return out;
    }
    for (int i = 0; i < args.size(); ++i) {
        const QByteArray b = args[i].toUtf8();
        // SQLITE_TRANSIENT has SQLite copy the bytes, which it needs because b is destroyed at the
        // end of each iteration, before the statement steps.
        sqlite3_bind_text(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    const int cols = sqlite3_column_count(st);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < cols; ++c) {
            const unsigned char *t = sqlite3_column_text(st, c);
            row.append(t ? QString::fromUtf8(reinterpret_cast<const char *>(t), sqlite3_column_bytes(st, c))
                         : QString());
        }
        out.append(row);
    }
    if (read)
        *read = rc == SQLITE_DONE;
    sqlite3_finalize(st);
    return out;
}

QString sqliteQuoted(const QString &name)
{
    // Embedded quotes are doubled, so a"b becomes "a""b", making any name usable as an identifier.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

namespace {
QVector<QStringList> rowsOf(sqlite3 *db, const char *sql, const QStringList &args, bool *read = nullptr)
{
    return sqliteRows(db, QString::fromUtf8(sql), args, read);
}
} // namespace

void SqliteSchema::setDatabase(sqlite3 *db)
{
    m_db = db;
    m_kinds.clear();
    m_types.clear();
    m_version.clear();
    // Clearing m_checked makes the next lookup read the new connection's schema version before
    // using any cache.
    m_checked = false;
    m_versionRead = false;
}

void SqliteSchema::checkVersion()
{
    if (m_checked || !m_db)
        return;
    m_checked = true;
    bool mainRead = false, tempRead = false;
    // The temp schema is read too because objectType also looks up sqlite_temp_master, so a
    // temporary table created or dropped must also invalidate the answers.
    const QVector<QStringList> main = rowsOf(m_db, "PRAGMA main.schema_version", {}, &mainRead);
    const QVector<QStringList> temp = rowsOf(m_db, "PRAGMA temp.schema_version", {}, &tempRead);
    // not read (another user's lock): the answers kept are used, none is added
    m_versionRead = mainRead && tempRead;
    if (!m_versionRead)
        return;
    // For example "12/3". A change on either side clears both caches.
    const QString version = (main.isEmpty() ? QString() : main[0].value(0)) + QLatin1Char('/')
        + (temp.isEmpty() ? QString() : temp[0].value(0));
    if (version != m_version) {
        m_kinds.clear();
        m_types.clear();
        m_version = version;
    }
}

QString SqliteSchema::objectType(const QString &table)
{
    checkVersion();
    // The key is lowercased to match the COLLATE NOCASE lookup, so "Orders" and "orders" share one
    // entry.
    const QString key = table.toLower();
    const auto it = m_types.constFind(key);
    if (it != m_types.constEnd())
        return *it;
    bool read = false;
    const QVector<QStringList> rows =
        rowsOf(m_db,
               "SELECT type FROM sqlite_temp_master WHERE name = ?1 COLLATE NOCASE AND type IN ('table', 'view') "
               "UNION ALL SELECT type FROM sqlite_master WHERE name = ?1 COLLATE NOCASE AND type IN ('table', 'view')",
               {table}, &read);
    const QString type = rows.isEmpty() ? QString() : rows[0].value(0);
    // An empty type (no such table or view) is cached as well, so repeated misses run no statement
    // until the schema version changes.
    if (read && m_versionRead)
        m_types.insert(key, type);
    return type;
}

QString SqliteSchema::databaseName()
{
    const char *file = m_db ? sqlite3_db_filename(m_db, "main") : nullptr;
    // For a file "/data/shop.db" this gives "shop". A connection with no file name, such as an
    // in-memory one, gives an empty name.
    return file && *file ? QFileInfo(QString::fromUtf8(file)).completeBaseName() : QString();
}

bool SqliteSchema::hasTable(const QString &table)
{
    return m_db && !objectType(table).isEmpty();
}

QStringList SqliteSchema::columns(const QString &table)
{
    QStringList out;
    if (!m_db || objectType(table).isEmpty())
        return out;
    for (const QStringList &row : rowsOf(m_db, "SELECT name FROM pragma_table_info(?1) ORDER BY cid", {table}))
        out.append(row.value(0));
    return out;
}

namespace {
// The declared types of the columns a query gives, read from the statement
// prepared on the connection's schema as loaded: no row is read, so no lock
// of the file is taken (a statement asked inside a transaction must not hold
// a read lock before its write, or two stations writing at once block each
// other). Empty when the query does not prepare.
QStringList declaredTypes(sqlite3 *db, const QString &sql)
{
    QStringList out;
    sqlite3_stmt *st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr) == SQLITE_OK && st)
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const char *t = sqlite3_column_decltype(st, c);
            out.append(t ? QString::fromUtf8(t).trimmed().toLower() : QString());
        }
    sqlite3_finalize(st);
    return out;
}
} // namespace

QString SqliteSchema::columnType(const QString &table, const QString &column)
{
    if (!m_db)
        return QString();
    const QStringList types =
        declaredTypes(m_db, QStringLiteral("SELECT %1 FROM %2").arg(sqliteQuoted(column), sqliteQuoted(table)));
    return types.value(0);
}

QStringList SqliteSchema::columnTypes(const QString &table)
{
    if (!m_db)
        return {};
    return declaredTypes(m_db, QStringLiteral("SELECT * FROM %1").arg(sqliteQuoted(table)));
}

QString SqliteSchema::identityColumn(const QString &table)
{
    if (!m_db || objectType(table) != QLatin1String("table"))
        return QString();
    const QByteArray name = table.toUtf8();
    for (const QString &column : columns(table)) {
        int autoincrement = 0;
        // With no database name given, SQLite searches the connection's databases for the table.
        // The first column flagged autoincrement, in cid order, is returned.
        if (sqlite3_table_column_metadata(m_db, nullptr, name.constData(), column.toUtf8().constData(), nullptr,
                                          nullptr, nullptr, nullptr, &autoincrement)
                == SQLITE_OK
            && autoincrement)
            return column;
    }
    return QString();
}

bool SqliteSchema::rowNumbered(const QString &table)
{
    if (!m_db)
        return true;
    const QString type = objectType(table);
    if (type == QLatin1String("view"))
        return false;
    if (type.isEmpty())
        return true; // an unknown name: the engine names it when the statement runs
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = QStringLiteral("SELECT rowid FROM %1").arg(sqliteQuoted(table)).toUtf8();
    // Only preparation is tried: a table without a rowid fails to prepare, and no row is read.
    const bool numbered = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK;
    sqlite3_finalize(st);
    return numbered;
}

sqldialect::SchemaInfo::Kind SqliteSchema::columnKind(const QString &table, const QString &column)
{
    if (!m_db)
        return Kind::Unknown;
    const QString type = objectType(table);
    if (type.isEmpty())
        return Kind::Unknown;
    const QString key = table.toLower() + QLatin1Char('\n') + column.toLower();
    const auto it = m_kinds.constFind(key);
    if (it != m_kinds.constEnd())
        return *it;
    bool read = false;
    const QVector<QStringList> info =
        rowsOf(m_db, "SELECT type FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE", {table, column}, &read);
    Kind kind = Kind::Unknown;
    if (!info.isEmpty()) {
        // Substring tests on the upper-cased declared type: "DATETIME" gives Date, "INTEGER" or
        // "BLOB" gives Other. An empty type or one containing CHAR, TEXT or CLOB falls through to
        // sampling, but only for tables.
        const QString decl = info[0].value(0).toUpper();
        if (decl.contains(QLatin1String("DATE")) || decl.contains(QLatin1String("TIME")))
            kind = Kind::Date;
        else if (!decl.isEmpty() && !decl.contains(QLatin1String("CHAR")) && !decl.contains(QLatin1String("TEXT"))
                 && !decl.contains(QLatin1String("CLOB")))
            kind = Kind::Other; // numbers, blobs
        else if (type == QLatin1String("table")) {
            // a text column: what its first values hold
            static const QRegularExpression stored(
                QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,3})?)?)?$"));
            // Up to 20 non-null values are sampled. Every one must match yyyy-mm-dd with an
            // optional hh:mm, :ss and up to three fraction digits for Date, and the first mismatch
            // gives Other. A column with no values stays Unknown.
            const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL LIMIT 20")
                                    .arg(sqliteQuoted(column), sqliteQuoted(table));
            bool valuesRead = false;
            const QVector<QStringList> values = rowsOf(m_db, sql.toUtf8().constData(), {}, &valuesRead);
            read = read && valuesRead;
            for (const QStringList &v : values) {
                if (!stored.match(v.value(0)).hasMatch()) {
                    kind = Kind::Other;
                    break;
                }
                kind = Kind::Date;
            }
        }
    }
    // Unknown is cached only when the column was not found. A text column with no sampled values,
    // or a view's text column, is asked again on the next call.
    if ((kind != Kind::Unknown || info.isEmpty()) && read && m_versionRead)
        m_kinds.insert(key, kind);
    return kind;
}

} // namespace ado
