#include "SqliteRowReader.h"

#include "DbProvider.h"
#include "SqliteWaitPump.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

namespace ado {

std::unique_ptr<SqliteRowReader> SqliteRowReader::open(const QSqlDatabase &db, const QString &sql,
                                                       const QVariantList &params, Error *err)
{
    sqlite3 *h = sqliteHandle(db);
    if (!h)
        return nullptr;
    sqlite3_stmt *st = prepareSqliteStatement(h, sql, params, err);
    if (!st)
        return nullptr;
    std::unique_ptr<SqliteRowReader> r(new SqliteRowReader);
    r->m_db = h;
    r->m_st = st;
    r->m_columns = sqlite3_column_count(st);
    // Before the first row: every cell NULL.
    r->m_current.cells.resize(size_t(r->m_columns));
    r->m_row = r->m_current.cells.data();
    r->m_base = r->m_current.bytes.data();
    return r;
}

// The rows stepped on their own thread into a ring of batches: the
// stepping thread fills batch n (of every kWaiting + 1) while the reader has
// read fewer than n - kWaiting of them; the reader reads batch n once n
// were filled. Two counters tell each side what the other has done (a
// batch filled or the last row stepped; a batch read or the reader gone),
// each written by one side only.
struct SqliteRowReader::Ahead {
    static constexpr size_t kRows = 256;        // a batch's rows
    static constexpr size_t kBytes = 64u << 10; // or its bytes
    static constexpr size_t kWaiting = 4;       // batches stepped and not read yet
    Batch ring[kWaiting + 1];
    // Batches filled, twice, plus 1 once the last row was stepped (then
    // failed and error hold how).
    std::atomic<size_t> filled{0};
    // Batches read, twice, plus 1 once the reader stops.
    std::atomic<size_t> read{0};
    bool failed = false;
    Error error;
    std::thread stepper;
};

SqliteRowReader::~SqliteRowReader()
{
    if (m_ahead) {
        m_ahead->read.fetch_or(1, std::memory_order_release);
        m_ahead->read.notify_one();
        m_ahead->stepper.join();
    }
    sqlite3_finalize(m_st);
}

bool SqliteRowReader::step(Batch *batch, bool *failed, Error *error)
{
    const int rc = sqlite3_step(m_st);
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) {
            *failed = true;
            *error = errorFromSqlite(m_db);
        }
        // The statement's locks go with its last row.
        sqlite3_reset(m_st);
        return false;
    }
    const size_t first = batch->cells.size();
    batch->cells.resize(first + size_t(m_columns));
    for (int c = 0; c < m_columns; ++c) {
        Cell &cell = batch->cells[first + size_t(c)];
        const int type = sqlite3_column_type(m_st, c);
        switch (type) {
        case SQLITE_INTEGER:
            cell.type = Type::Integer;
            cell.integer = sqlite3_column_int64(m_st, c);
            break;
        case SQLITE_FLOAT:
            cell.type = Type::Real;
            cell.real = sqlite3_column_double(m_st, c);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const bool text = type == SQLITE_TEXT;
            const void *p =
                text ? static_cast<const void *>(sqlite3_column_text(m_st, c)) : sqlite3_column_blob(m_st, c);
            cell.type = text ? Type::Text : Type::Blob;
            cell.at = batch->bytes.size();
            cell.size = size_t(sqlite3_column_bytes(m_st, c));
            if (cell.size)
                batch->bytes.append(static_cast<const char *>(p), cell.size);
            break;
        }
        default: cell.type = Type::Null;
        }
    }
    ++batch->rows;
    return true;
}

void SqliteRowReader::readAhead()
{
    if (m_ahead || m_done)
        return;
    m_ahead = std::make_unique<Ahead>();
    try {
        m_ahead->stepper = std::thread([this, a = m_ahead.get()] { stepAhead(a); });
    } catch (const std::system_error &) {
        m_ahead.reset(); // no thread to be had: the rows are stepped as they are asked for
    }
}

void SqliteRowReader::stepAhead(Ahead *a)
{
    for (size_t n = 0;; ++n) {
        size_t read = a->read.load(std::memory_order_acquire);
        while (!(read & 1) && n - (read >> 1) > Ahead::kWaiting) {
            a->read.wait(read, std::memory_order_acquire);
            read = a->read.load(std::memory_order_acquire);
        }
        if (read & 1)
            return;
        Batch &batch = a->ring[n % (Ahead::kWaiting + 1)];
        batch.cells.clear();
        batch.bytes.clear();
        batch.rows = 0;
        bool more = true;
        while (more && batch.rows < Ahead::kRows && batch.bytes.size() < Ahead::kBytes)
            more = step(&batch, &a->failed, &a->error);
        // The batch, even empty, then the end: the reader reads every batch
        // filled before it looks at the end.
        a->filled.fetch_add(2, std::memory_order_release);
        if (!more)
            a->filled.fetch_or(1, std::memory_order_release);
        a->filled.notify_one();
        if (!more)
            return;
    }
}

bool SqliteRowReader::nextAhead()
{
    if (m_batch && ++m_index < m_batch->rows) {
        m_row = m_batch->cells.data() + m_index * size_t(m_columns);
        return true;
    }
    Ahead &a = *m_ahead;
    do {
        if (m_batch) { // the batch read is the stepping thread's again
            m_batch = nullptr;
            a.read.fetch_add(2, std::memory_order_release);
            a.read.notify_one();
        }
        // The window keeps painting while the rows are read, as it does
        // while a statement steps on this thread.
        sqlitefn::progressPump(nullptr);
        size_t filled = a.filled.load(std::memory_order_acquire);
        while ((filled >> 1) <= m_batches && !(filled & 1)) {
            a.filled.wait(filled, std::memory_order_acquire);
            filled = a.filled.load(std::memory_order_acquire);
        }
        if ((filled >> 1) <= m_batches) {
            m_done = true;
            m_failed = a.failed;
            m_error = a.error;
            return false;
        }
        m_batch = &a.ring[m_batches % (Ahead::kWaiting + 1)];
        ++m_batches;
    } while (!m_batch->rows);
    m_index = 0;
    m_row = m_batch->cells.data();
    m_base = m_batch->bytes.data();
    return true;
}

bool SqliteRowReader::next()
{
    if (m_done)
        return false;
    if (m_ahead)
        return nextAhead();
    m_current.cells.clear();
    m_current.bytes.clear();
    m_current.rows = 0;
    if (!step(&m_current, &m_failed, &m_error)) {
        m_done = true;
        return false;
    }
    m_row = m_current.cells.data();
    m_base = m_current.bytes.data();
    return true;
}

QByteArrayView SqliteRowReader::bytes(int c) const
{
    const Cell &cell = m_row[c];
    if (cell.type != Type::Text && cell.type != Type::Blob)
        return {};
    return QByteArrayView(m_base + cell.at, qsizetype(cell.size));
}

double SqliteRowReader::number(int c) const
{
    const Cell &cell = m_row[c];
    switch (cell.type) {
    case Type::Integer: return double(cell.integer);
    case Type::Real: return cell.real;
    case Type::Text: return QString::fromUtf8(bytes(c)).toDouble();
    default: return 0;
    }
}

QVariant SqliteRowReader::value(int c) const
{
    const Cell &cell = m_row[c];
    switch (cell.type) {
    case Type::Integer: return QVariant(qlonglong(cell.integer));
    case Type::Real: return QVariant(cell.real);
    case Type::Text: return QVariant(QString::fromUtf8(bytes(c)));
    case Type::Blob: return QVariant(bytes(c).toByteArray());
    default: return QVariant(QMetaType::fromType<QString>());
    }
}

void SqliteRowReader::appendKey(int c, QByteArray *key) const
{
    // The cell's kind and its value or its size, then a text's bytes: one
    // copy each into the key's room, made once for both.
    const Cell &cell = m_row[c];
    char head[1 + sizeof(qint64)];
    qsizetype headSize = 1;
    QByteArrayView text;
    switch (cell.type) {
    case Type::Integer:
        head[0] = 'I';
        std::memcpy(head + 1, &cell.integer, sizeof cell.integer);
        headSize += sizeof cell.integer;
        break;
    case Type::Real:
        head[0] = 'R';
        std::memcpy(head + 1, &cell.real, sizeof cell.real);
        headSize += sizeof cell.real;
        break;
    case Type::Text:
    case Type::Blob: {
        head[0] = cell.type == Type::Text ? 'T' : 'B';
        const quint32 n = quint32(cell.size);
        std::memcpy(head + 1, &n, sizeof n);
        headSize += sizeof n;
        text = bytes(c);
        break;
    }
    default: head[0] = 'N';
    }
    const qsizetype at = key->size();
    key->resize(at + headSize + text.size());
    char *out = key->data() + at;
    std::memcpy(out, head, size_t(headSize));
    if (!text.isEmpty())
        std::memcpy(out + headSize, text.data(), size_t(text.size()));
}

} // namespace ado
