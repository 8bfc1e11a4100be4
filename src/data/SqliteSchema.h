#pragma once
// What the SQLite provider's rewriting asks of the database: whether a column
// holds dates, whether a table exists. Answers are kept until the schema of
// the connection changes; an answer that could not be read (another user's
// lock) is not kept.
#include "SqlDialect.h"

#include <QHash>

struct sqlite3;

namespace ado {

// The rows of a small query on the connection, each value as text (NULL as a
// null QString); none when the text does not prepare. *read (when given)
// tells whether every row was read: false when the query failed (another
// user's lock, say), whatever rows came before.
QVector<QStringList> sqliteRows(sqlite3 *db, const QString &sql, const QStringList &args = {}, bool *read = nullptr);
// A name written for SQLite: in double quotes, inner quotes doubled.
QString sqliteQuoted(const QString &name);

// A column is a date column when it is declared DATE, DATETIME or TIME, or
// when it is declared as text (or without a type) in a table whose stored
// values all have the stored date form ('yyyy-mm-dd[ hh:mm:ss]', the first
// rows read); numbers and any other text make it no date column. A view's
// column or a table without values there gives Unknown, and the rewriting
// then goes by the column's name.
class SqliteSchema : public sqldialect::SchemaInfo {
public:
    explicit SqliteSchema(sqlite3 *db = nullptr) : m_db(db) {}
    void setDatabase(sqlite3 *db);
    // Before each rewrite: the answers kept are checked once against the
    // schema's version (a table created or dropped since).
    void refresh() { m_checked = false; }
    Kind columnKind(const QString &table, const QString &column) override;
    bool hasTable(const QString &table) override;
    QStringList columns(const QString &table) override;
    // Both read the schema as the connection has loaded it, without taking a
    // lock of the file (no row read).
    QString columnType(const QString &table, const QString &column) override;
    QStringList columnTypes(const QString &table) override;
    // A view, or a table WITHOUT ROWID, is not (asked of the schema as loaded).
    bool rowNumbered(const QString &table) override;
    // Its AUTOINCREMENT column (asked of the schema as loaded).
    QString identityColumn(const QString &table) override;
    // The main file's name without its folder and ".sqlite" (db/S7A.sqlite: S7A).
    QString databaseName() override;

private:
    void checkVersion();
    // "table" or "view" (main or temporary), empty when there is none.
    QString objectType(const QString &table);

    sqlite3 *m_db = nullptr;
    bool m_checked = false;
    bool m_versionRead = false; // the check read the version: answers read now may be kept
    QString m_version;
    QHash<QString, Kind> m_kinds;
    QHash<QString, QString> m_types;
};

} // namespace ado
