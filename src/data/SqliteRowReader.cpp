#include "SqliteRowReader.h"

#include "DbProvider.h"
#include "DbProviderInternal.h"
#include "SqliteGrouping.h"
#include "SqliteProvider.h"
#include "SqliteWaitPump.h"
#include "ThreadBudget.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

namespace ado {

std::unique_ptr<SqliteRowReader> SqliteRowReader::open(const QSqlDatabase &db, const QString &sql,
                                                       const QVariantList &params, Error *err)
{
    HeldPlan plan;
    return open(db, sql, params, err, &plan);
}

std::unique_ptr<SqliteRowReader> SqliteRowReader::open(const QSqlDatabase &db, const QString &sql,
                                                       const QVariantList &params, Error *err, HeldPlan *plan)
{
    sqlite3 *h = sqliteHandle(db);
    if (!h)
        return nullptr;
    sqlite3_stmt *st = prepareSqliteStatement(h, sql, params, err);
    if (!st)
        return nullptr;
    // A held table read once that the plan scans inside another loop (an
    // inner join to a few rows planned outside it) is read whole as often
    // as the plan asks.
    *plan = planOverHeldGroups(h, st);
    keepHeldGroupsWhole(h, plan->rereads);
    return over(h, st, sqlite3_column_count(st));
}

std::unique_ptr<SqliteRowReader> SqliteRowReader::over(sqlite3 *db, sqlite3_stmt *st, int columns)
{
    std::unique_ptr<SqliteRowReader> r(new SqliteRowReader);
    r->m_db = db;
    r->m_st = st;
    r->m_columns = columns;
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

// Statements over one held table stepped on several connections at once,
// each reading its own stretches of the groups: part 0 on the table's own
// connection, part n on others[n - 1]. Their rows are handed on stretch by
// stretch, each part's next row held until its stretch comes. It owns the
// reading: every connection's read transaction, the table shared with the
// others, the others' connections; all ended and handed back when it goes.
struct SqliteRowReader::Stretches {
    QString table;
    ReadLease own;                 // the table's connection: its read of every file
    std::vector<ReadLease> others; // the readers' connections, lent by the pool
    bool shared = false;           // the table shared with the others
    std::vector<std::unique_ptr<SqliteRowReader>> parts;
    std::vector<char> held, ended; // a part's row read and not handed on; its last row read
    std::vector<qint64> last;      // the last row (rowid) of each part read
    size_t stretch = 0;            // the stretch being handed on

    Stretches() = default;
    Stretches(const Stretches &) = delete;
    Stretches &operator=(const Stretches &) = delete;
    ~Stretches()
    {
        // A connection whose statement failed is closed, never kept.
        for (size_t n = 1; n < parts.size(); ++n)
            if (parts[n] && parts[n]->failed())
                others[n - 1].spoil();
        parts.clear(); // every statement finalised before its table is dropped
        for (ReadLease &other : others)
            if (!other.end())
                other.spoil();
        if (shared)
            unshareHeldGroups(own.db(), table, connections());
        // Mapped again as the pool keeps them.
        for (ReadLease &other : others)
            if (other.db())
                sqlite3_exec(other.db(), MappedFiles::kMapped, nullptr, nullptr, nullptr);
        others.clear(); // kept when idle, else closed: no read lock stays behind
        own.release();
    }
    std::vector<sqlite3 *> connections() const
    {
        std::vector<sqlite3 *> out;
        for (const ReadLease &other : others)
            out.push_back(other.db());
        return out;
    }
};

// Held groups read by several statements when there are at least this many
// of them (fewer are stepped by one about as fast as the others are set up),
// by as many statements as the thread budget gives.
static constexpr size_t kStretchedRows = 16 * kHeldStretchRows;
static std::atomic<size_t> g_stretchReaders{0};

void setSqliteStretchReaders(size_t readers)
{
    g_stretchReaders.store(readers);
}

static std::atomic<bool> g_stretchPlansChecked{true};

void setSqliteStretchPlansChecked(bool checked)
{
    g_stretchPlansChecked.store(checked);
}

size_t SqliteRowReader::stretchReaders(sqlite3 *db, const QString &sql, const QString &table,
                                       std::vector<std::pair<QByteArray, QByteArray>> *files)
{
    const size_t readers = g_stretchReaders.load() > 0
        ? g_stretchReaders.load()
        : size_t(std::max(1, platform::threadsFor(platform::ThreadPool::StretchReaders)));
    // Inside a transaction the rows it wrote are seen only here.
    if (readers < 2 || sqlite3_get_autocommit(db) == 0 || heldGroupRows(db, table) < kStretchedRows)
        return 1;
    // Every file on disk, none in WAL mode, no temporary object named but
    // the held table: as the parts of a grouping read on other connections.
    SqliteProvider *provider = SqliteProvider::owning(db);
    if (!provider || !provider->readableFiles(files) || provider->namesTemporaryObject(sql, table))
        return 1;
    return readers;
}

// The same statement as `first` on `on`, as SQLite reads it there, its
// values bound as the provider binds them; null unless it reads the held
// table `table` as the first does (its outermost loop, once, in order).
static sqlite3_stmt *sameStatement(sqlite3 *on, sqlite3_stmt *first, const QVariantList &params, const QString &table)
{
    const char *text = sqlite3_sql(first);
    sqlite3_stmt *st = nullptr;
    Error refused;
    if (!text || sqlite3_prepare_v2(on, text, -1, &st, nullptr) != SQLITE_OK || !st
        || sqlite3_column_count(st) != sqlite3_column_count(first) || !bindParameters(st, params, &refused)
        || (g_stretchPlansChecked.load() && !readsHeldGroupsOnce(planOverHeldGroups(on, st), table))) {
        sqlite3_finalize(st);
        return nullptr;
    }
    return st;
}

std::unique_ptr<SqliteRowReader> SqliteRowReader::openOverHeldGroups(const QSqlDatabase &db, const QString &sql,
                                                                     const QVariantList &params, const QString &table,
                                                                     Error *err)
{
    HeldPlan plan;
    std::unique_ptr<SqliteRowReader> first = open(db, sql, params, err, &plan);
    // Statements over stretches of the table give the rows one statement
    // gives only where it is read as their outermost loop, once, and its
    // order is theirs (ORDER BY its rowid, kept without a sorter).
    if (!first || first->m_columns < 1 || (g_stretchPlansChecked.load() && !readsHeldGroupsOnce(plan, table)))
        return first;
    ReaderPool::Files files;
    const size_t readers = stretchReaders(first->m_db, sql, table, &files);
    if (readers < 2)
        return first;
    auto s = std::make_unique<Stretches>();
    s->table = table;
    // This connection's read lock on every file, held until every statement
    // is read: no other process commits in between, so every connection
    // reads the same state. Each of the others takes its own at once, or
    // the rows are read by one statement: none waits for a writer once its
    // statement steps (a writer waiting for this connection's lock to go
    // would wait for it in turn).
    s->own = ReadLease::borrow(first->m_db, files);
    if (!s->own.begin(false))
        return first;
    s->others = lendReaders(files, readers - 1);
    for (ReadLease &other : s->others)
        if (!other.connect())
            return first; // s ends every read and hands the connections back
    // Their pages read into their own caches, not through the readers'
    // mapping: a page read through it would count in the program's memory
    // for as long as the connection is kept.
    for (ReadLease &other : s->others)
        sqlite3_exec(other.db(), "PRAGMA mmap_size = 0", nullptr, nullptr, nullptr);
    s->shared = shareHeldGroups(first->m_db, table, s->connections());
    if (!s->shared)
        return first;
    s->parts.push_back(nullptr); // the table's own connection's, set below
    for (ReadLease &other : s->others) {
        sqlite3_stmt *st = other.begin(true) ? sameStatement(other.db(), first->m_st, params, table) : nullptr;
        if (!st)
            return first; // read by one statement, as if there were no others
        s->parts.push_back(over(other.db(), st, first->m_columns));
    }
    std::unique_ptr<SqliteRowReader> r = over(first->m_db, nullptr, first->m_columns);
    s->parts[0] = std::move(first);
    s->held.assign(s->parts.size(), 0);
    s->ended.assign(s->parts.size(), 0);
    s->last.assign(s->parts.size(), 0);
    r->m_stretches = std::move(s);
    return r;
}

bool SqliteRowReader::failStretches(const Error &error)
{
    m_done = m_failed = true;
    m_error = error;
    return false;
}

bool SqliteRowReader::nextOfStretches()
{
    Stretches &s = *m_stretches;
    Q_ASSERT(s.own.state() == ReadLease::State::Reading && s.parts.size() == s.others.size() + 1);
    const int place = m_columns - 1; // the held table's rowid, from 1
    for (;;) {
        const size_t n = s.stretch % s.parts.size();
        SqliteRowReader &part = *s.parts[n];
        if (!s.held[n] && !s.ended[n]) {
            if (part.next()) {
                s.held[n] = 1;
                if (!inOrder(n))
                    return false;
            } else if (part.failed()) {
                return failStretches(part.error());
            } else {
                s.ended[n] = 1;
            }
        }
        if (s.held[n] && size_t(part.cell(place).integer - 1) / kHeldStretchRows == s.stretch) {
            s.held[n] = 0;
            m_row = part.m_row;
            m_base = part.m_base;
            return true;
        }
        // This stretch is over: its part's next row (if any) is of a later one.
        bool more = false;
        for (size_t p = 0; p < s.parts.size() && !more; ++p)
            more = s.held[p] || !s.ended[p];
        if (!more) {
            m_done = true;
            return false;
        }
        ++s.stretch;
    }
}

// The row part n just read comes where its statement reads it: a row of the
// held table (its rowid, from 1), of one of that statement's own stretches,
// not before the stretch being handed on nor before its last row. Any other
// would never be handed on (the reading would wait for its stretch for
// ever): the reading fails, saying why.
bool SqliteRowReader::inOrder(size_t n)
{
    Stretches &s = *m_stretches;
    const Cell &rowid = s.parts[n]->cell(m_columns - 1);
    if (rowid.type != Type::Integer || rowid.integer < 1)
        return failStretches(errorFromSqlite(SQLITE_MISMATCH, QStringLiteral("Fila de los grupos no válida.")));
    const size_t stretch = size_t(rowid.integer - 1) / kHeldStretchRows;
    if (stretch >= s.stretch && stretch % s.parts.size() == n && rowid.integer >= s.last[n]) {
        s.last[n] = rowid.integer;
        return true;
    }
    Error e = errorFromSqlite(SQLITE_ERROR,
                              QStringLiteral("held row %1 read by statement %2 of %3 after row %4, stretch %5 being "
                                             "handed on (stretches of %6 rows)")
                                  .arg(rowid.integer)
                                  .arg(n)
                                  .arg(s.parts.size())
                                  .arg(s.last[n])
                                  .arg(s.stretch)
                                  .arg(kHeldStretchRows));
    e.Description = QStringLiteral("Las filas de los grupos del informe llegaron fuera de su orden: la lectura se "
                                   "interrumpió.");
    return failStretches(e);
}

SqliteRowReader::~SqliteRowReader()
{
    m_stretches.reset(); // its statements finalised, every read ended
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
    if (m_stretches) {
        for (const auto &part : m_stretches->parts)
            part->readAhead();
        return;
    }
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
    if (m_stretches)
        return nextOfStretches();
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

// A cell's kind, then its value, or a text's or a blob's size and bytes.
QVariant SqliteRowReader::valueOfKey(QByteArrayView bytes, qsizetype *at)
{
    const char *p = bytes.data() + *at;
    const char kind = *p++;
    QVariant v;
    if (kind == 'I' || kind == 'R') {
        qint64 integer = 0;
        double real = 0;
        if (kind == 'I')
            std::memcpy(&integer, p, sizeof integer);
        else
            std::memcpy(&real, p, sizeof real);
        v = kind == 'I' ? QVariant(qlonglong(integer)) : QVariant(real);
        p += sizeof(qint64);
    } else if (kind == 'T' || kind == 'B') {
        quint32 n = 0;
        std::memcpy(&n, p, sizeof n);
        p += sizeof n;
        v = kind == 'T' ? QVariant(QString::fromUtf8(p, qsizetype(n))) : QVariant(QByteArray(p, qsizetype(n)));
        p += n;
    } else {
        v = QVariant(QMetaType::fromType<QString>());
    }
    *at = p - bytes.data();
    return v;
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
