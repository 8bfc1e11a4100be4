#pragma once
// A statement's rows read straight from an SQLite connection, forward once:
// texts as SQLite keeps them (UTF-8), numbers as numbers, without the Qt
// driver's conversion of every text to UTF-16 and of every cell to a
// QVariant. For readers of many rows that look at few of their texts (a
// report reading its grouped rows); QSqlQuery stays the general way.
#include "Ado.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ado {

struct HeldPlan;

class SqliteRowReader {
public:
    enum class Type { Null, Integer, Real, Text, Blob };

    // The rows of `sql` (SQL Server SQL, rewritten for SQLite as
    // DbProvider::openQuery rewrites it; "?" bound to `params` as the
    // provider binds them) on `db`. nullptr when `db` is not an open SQLite
    // connection of the Qt driver (*err left empty), or when the statement
    // fails (*err set).
    static std::unique_ptr<SqliteRowReader> open(const QSqlDatabase &db, const QString &sql, const QVariantList &params,
                                                 Error *err);
    // The rows of `sql` over the groups the connection holds as `table`
    // (ado::holdGroups, read once, in order), as open() gives them; where
    // the table is long and processors are free, stepped by a statement on
    // each of several connections at once, each reading its own stretches
    // of the groups (shareHeldGroups), the rows put back in the order one
    // statement gives. The statement's last column must be the table's
    // rowid (it tells the stretch a row comes from). Nothing else may use
    // the connection until the reader is gone.
    static std::unique_ptr<SqliteRowReader> openOverHeldGroups(const QSqlDatabase &db, const QString &sql,
                                                               const QVariantList &params, const QString &table,
                                                               Error *err);
    ~SqliteRowReader();
    SqliteRowReader(const SqliteRowReader &) = delete;
    SqliteRowReader &operator=(const SqliteRowReader &) = delete;

    // From now on the rows are stepped on a thread of their own, a few
    // hundred ahead of the reader, while the caller works on the rows it
    // has: the same rows, values and failure as without it. Nothing else may
    // use the connection until the last row was read or the reader is gone.
    // Called before the first next().
    void readAhead();

    // The next row; false after the last one, or on a failure (failed()).
    bool next();
    bool failed() const { return m_failed; }
    const Error &error() const { return m_error; }

    int columnCount() const { return m_columns; }
    // Column c of the current row.
    Type type(int c) const { return m_row[c].type; }
    // A text's or a blob's bytes (a text in UTF-8); empty for the others.
    QByteArrayView bytes(int c) const;
    // A number's value; a text read as QString::toDouble() reads it; 0 for
    // NULL and blobs.
    double number(int c) const;
    // The value as the Qt SQLite driver gives it: NULL a null QString,
    // integers qlonglong, reals double, texts QString, blobs QByteArray.
    QVariant value(int c) const;
    // Appends the cell to `key`: the same bytes for the same type and value,
    // never for two different ones.
    void appendKey(int c, QByteArray *key) const;
    // The value appendKey() appended at *at in `bytes`, as value() gives
    // it; *at moved past it. Reads nothing but `bytes`: any thread may.
    static QVariant valueOfKey(QByteArrayView bytes, qsizetype *at);

private:
    SqliteRowReader() = default;
    struct Cell {
        Type type = Type::Null;
        qint64 integer = 0;
        double real = 0;
        size_t at = 0, size = 0; // bytes in the row's room
    };
    // Rows stepped together: their cells one row after the other, their
    // texts and blobs in one room.
    struct Batch {
        std::vector<Cell> cells;
        std::string bytes;
        size_t rows = 0;
    };
    // One step; false after the last row or on a failure (*failed, *error
    // then set), the statement reset. The row's cells appended to `batch`.
    bool step(Batch *batch, bool *failed, Error *error);
    struct Ahead;
    // The stepping thread: batches stepped while fewer than a few wait.
    void stepAhead(Ahead *a);
    bool nextAhead();
    struct Stretches;
    // open(), and the plan of the statement over the connection's held groups.
    static std::unique_ptr<SqliteRowReader> open(const QSqlDatabase &db, const QString &sql, const QVariantList &params,
                                                 Error *err, HeldPlan *plan);
    // The rows of `st` (prepared on `db`, `columns` of them), its reader.
    static std::unique_ptr<SqliteRowReader> over(sqlite3 *db, sqlite3_stmt *st, int columns);
    // The next row of the statements stepped together (m_stretches).
    bool nextOfStretches();
    // Whether the row part n read comes in its order; else the reading failed.
    bool inOrder(size_t n);
    // The reading ended as failed with `error`: false.
    bool failStretches(const Error &error);
    // How many statements step the statement over the held groups, this
    // connection's among them (1: one does as well); `files` the
    // connection's files for the others.
    static size_t stretchReaders(sqlite3 *db, const QString &sql, const QString &table,
                                 std::vector<std::pair<QByteArray, QByteArray>> *files);
    const Cell &cell(int c) const { return m_row[c]; }
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_st = nullptr;
    int m_columns = 0;
    Batch m_current;                // the current row, stepped on this thread
    const Batch *m_batch = nullptr; // the batch of the current row read ahead
    size_t m_index = 0;             // the current row in *m_batch
    size_t m_batches = 0;           // batches read ahead so far
    const Cell *m_row = nullptr;    // its cells
    const char *m_base = nullptr;   // its room of bytes
    bool m_done = false, m_failed = false;
    Error m_error;
    std::unique_ptr<Ahead> m_ahead;
    std::unique_ptr<Stretches> m_stretches; // the statements stepped together, when several
};

} // namespace ado
