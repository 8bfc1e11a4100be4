#pragma once
// Text columns of a local database compare as the database does: a column
// of text created without a collation of its own (binary: 'nube' and 'NÚBE'
// apart, 'Oso' before 'nube') is given the database's collation, NOCASE
// (the Spanish case- and accent-insensitive comparison the provider registers
// under that name), by rebuilding its table once, when the database is opened.
#include <QString>
#include <QStringList>

struct sqlite3;

namespace ado {

// The columns of one CREATE TABLE text: name, whether it names a collation,
// and where its type ends (where " COLLATE NOCASE" goes).
struct ColumnDefinition {
    QString name;
    bool hasCollation = false;
    qsizetype typeEnd = 0; // offset in the text (UTF-16)
};
// The columns of a CREATE TABLE text, in order (table constraints left out);
// `bodyStart` gets the offset of the "(" that opens them (-1 when none).
QList<ColumnDefinition> tableColumns(const QString &createTable, qsizetype *bodyStart = nullptr);

// The text columns of main's tables that compare in binary and hold no dates
// (a column whose values are stored dates, or that has none and a date's
// name, as the rewriting takes it, keeps its order of stored dates), per
// table: "table\ncolumn".
QStringList binaryTextColumns(sqlite3 *db);

// Gives every such column the database's collation: each table rebuilt with
// its rows (row ids and the numbering counter kept), its indexes, and every
// view and trigger of the database made again, all in one transaction. A
// table whose rows the collation finds duplicated under a unique key is left
// as it was (*skipped names it). False, with *error, when the upgrade could

// have the provider's collation registered and no transaction open.
bool collateTextColumns(sqlite3 *db, QString *error, QStringList *skipped = nullptr);

// collateTextColumns once per database file and schema in this process (the
// answer is kept; a database found up to date costs one look at its schema).
bool ensureTextCollation(sqlite3 *db, QString *error = nullptr);

} // namespace ado
