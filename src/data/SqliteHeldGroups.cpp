// The groups of a grouping as the table the next statement reads: rows held
// in the connection's memory, in the order they were stored, and read by
// SQLite through a virtual table of this module (nothing written to a
// temporary table, nothing read back from its pages).
#include "SqliteGrouping.h"
#include "ThreadBudget.h"

#include <cstring>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace ado {

namespace {

constexpr char kModule[] = "rp_grupos";
// Before a held table's name in the index a plan reads it by.
constexpr char kPlanMark[] = "rp_grupos ";

// The rows of one table, appended a value at a time in the groups' bytes
// (readKeyValue's form), in blocks of about a megabyte.
class HeldRows {
public:
    HeldRows(int keys, int sums, int exact, bool readOnce)
        : m_keys(keys), m_sums(sums), m_exact(exact), m_readOnce(readOnce)
    {}
    ~HeldRows()
    {
        for (Block &b : m_blocks)
            b.release();
    }
    HeldRows(const HeldRows &) = delete;
    HeldRows &operator=(const HeldRows &) = delete;
    int columns() const { return m_keys + m_sums + m_exact; }
    // Read once and not read yet: a statement may still read it, once.
    bool unread() const { return m_readOnce && !m_read.load(std::memory_order_acquire); }
    // Kept whole for a statement that reads it more than once (its plan
    // scans it inside a loop of another table's rows): nothing is let go as
    // it is read. Before it is read.
    void keepWhole()
    {
        Q_ASSERT(m_released.load() == 0);
        m_readOnce = false;
    }
    int keys() const { return m_keys; }
    int sums() const { return m_sums; }
    int exact() const { return m_exact; }
    size_t rows() const { return m_rowAt.size(); }

    void beginRow()
    {
        if (m_blocks.empty() || m_blocks.back().used >= kBlock - kRowRoom)
            m_blocks.push_back(Block::make());
        m_rowAt.push_back(quint64(m_blocks.size() - 1) << 32 | m_blocks.back().used);
    }
    void append(const char *bytes, size_t n) { m_blocks.back().append(bytes, n); }
    void appendNull()
    {
        const char type = char(SQLITE_NULL);
        append(&type, 1);
    }
    void appendDouble(double d)
    {
        char bytes[9];
        bytes[0] = char(SQLITE_FLOAT);
        std::memcpy(bytes + 1, &d, sizeof d);
        append(bytes, sizeof bytes);
    }
    void appendBlob(const unsigned char *bytes, quint32 n)
    {
        const char type = char(SQLITE_BLOB);
        append(&type, 1);
        append(reinterpret_cast<const char *>(&n), 4);
        append(reinterpret_cast<const char *>(bytes), n);
    }

    // The rows of `other` after these, its blocks taken over.
    void adopt(HeldRows &other)
    {
        const quint64 shift = quint64(m_blocks.size()) << 32;
        m_blocks.insert(m_blocks.end(), other.m_blocks.begin(), other.m_blocks.end());
        other.m_blocks.clear();
        m_rowAt.reserve(m_rowAt.size() + other.m_rowAt.size());
        for (const quint64 at : other.m_rowAt)
            m_rowAt.push_back(at + shift);
        other.m_rowAt.clear();
    }

    // Row n's first value; null when its block was let go (a table read
    // once, already read past it).
    const char *row(size_t n) const
    {
        const size_t block = size_t(m_rowAt[n] >> 32);
        if (block < m_released.load(std::memory_order_acquire) || (m_read && n == 0))
            return nullptr;
        return m_blocks[block].data + (m_rowAt[n] & 0xFFFFFFFFu);
    }
    size_t blockOf(size_t n) const { return size_t(m_rowAt[n] >> 32); }
    // The table read by `readers` cursors at once, each its own rows (a
    // statement on each of several connections): a block is let go once
    // every one of them has read past it.
    void readBy(size_t readers)
    {
        const std::lock_guard<std::mutex> l(m_lock);
        m_at.assign(std::max<size_t>(readers, 1), 0);
    }
    // Reader r has come to row n: the blocks before the one before the
    // earliest reader's row let go, when the table is read once (the values
    // of the rows just read are SQLite's to read until it asks for the next
    // ones: they are handed over without a copy).
    void passed(size_t r, size_t n)
    {
        if (!m_readOnce || n >= m_rowAt.size())
            return;
        const std::lock_guard<std::mutex> l(m_lock);
        m_at[r] = n;
        releaseBefore(blockOf(*std::min_element(m_at.begin(), m_at.end())));
    }
    // Reader r read to its end; once every one has, the blocks before the
    // last one let go (the last row's values may still be SQLite's to read).
    void finished(size_t r)
    {
        if (!m_readOnce)
            return;
        const std::lock_guard<std::mutex> l(m_lock);
        m_at[r] = kDone;
        if (*std::min_element(m_at.begin(), m_at.end()) != kDone)
            return;
        m_read = true;
        releaseBefore(m_blocks.size());
    }

private:
    // A block of rows: two megabytes on a boundary of their size, so that
    // the system can give them as one large page (a fresh small page costs
    // a fault on its first write, and the rows fill tens of megabytes).
    static constexpr size_t kBlock = size_t(2) << 20;
    // Room a row may take beyond a block's start of it (a row is a few
    // dozen bytes; a text key's length is bounded by the block).
    static constexpr size_t kRowRoom = size_t(256) << 10;
    struct Block {
        char *data = nullptr;
        size_t used = 0, size = 0;
        // Mapped apart from the heap and given back to the system when let
        // go (a large page left in the heap would keep counting whole).
        static Block make(size_t least = kBlock)
        {
            Block b;
            b.size = (std::max(kBlock, least) + kBlock - 1) / kBlock * kBlock;
            const size_t mapped = b.size + kBlock;
            void *p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            // The block on a boundary of its size, the rest of the mapping unmapped.
            const uintptr_t at = reinterpret_cast<uintptr_t>(p);
            const uintptr_t aligned = (at + kBlock - 1) / kBlock * kBlock;
            if (aligned > at)
                munmap(p, aligned - at);
            if (aligned + b.size < at + mapped)
                munmap(reinterpret_cast<void *>(aligned + b.size), at + mapped - aligned - b.size);
            b.data = reinterpret_cast<char *>(aligned);
#ifdef MADV_HUGEPAGE
            madvise(b.data, b.size, MADV_HUGEPAGE);
#endif
            return b;
        }
        void append(const char *bytes, size_t n)
        {
            if (used + n > size) { // a row longer than the room left: a larger block
                Block bigger = make(used + n);
                std::memcpy(bigger.data, data, used);
                bigger.used = used;
                release();
                *this = bigger;
            }
            std::memcpy(data + used, bytes, n);
            used += n;
        }
        void release()
        {
            if (data)
                munmap(data, size);
            data = nullptr;
            used = size = 0;
        }
    };
    static constexpr size_t kDone = SIZE_MAX;
    // The blocks before the one before `block` let go (m_lock held).
    void releaseBefore(size_t block)
    {
        size_t released = m_released.load(std::memory_order_relaxed);
        for (; released + 1 < block; ++released)
            m_blocks[released].release();
        m_released.store(released, std::memory_order_release);
    }
    int m_keys, m_sums, m_exact;
    bool m_readOnce;
    std::vector<Block> m_blocks;
    std::vector<quint64> m_rowAt;      // block << 32 | where the row starts in it
    std::mutex m_lock;                 // the readers' places and the blocks let go
    std::vector<size_t> m_at{0};       // each reader's row (kDone: read to its end)
    std::atomic<size_t> m_released{0}; // the blocks let go, from the first
    std::atomic<bool> m_read{false};   // read to its end (a table read once)
};

// Which of a table's rows a connection reads: where it is read by
// statements on several connections at once, reader `reader` of `readers`
// reads every readers-th stretch of kHeldStretchRows rows from its own.
struct HeldSlice {
    size_t reader = 0, readers = 1;
};

// A connection's held tables, by name (upper case), and the rows of each it
// reads: the module's own data, gone with the connection.
struct HeldTables {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<HeldRows>> tables;
    std::map<std::string, HeldSlice> slices;

    std::shared_ptr<HeldRows> find(const std::string &name)
    {
        const std::lock_guard<std::mutex> l(lock);
        const auto it = tables.find(name);
        return it == tables.end() ? nullptr : it->second;
    }
    HeldSlice sliceOf(const std::string &name)
    {
        const std::lock_guard<std::mutex> l(lock);
        const auto it = slices.find(name);
        return it == slices.end() ? HeldSlice() : it->second;
    }
};

std::string upper(const char *name)
{
    std::string s(name ? name : "");
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

struct Table {
    sqlite3_vtab base{};
    HeldTables *held = nullptr;
    std::string name;
    std::shared_ptr<HeldRows> rows;
};

struct Cursor {
    sqlite3_vtab_cursor base{};
    size_t row = 0;
    HeldSlice slice;
    size_t block = SIZE_MAX;      // the block of the last row passed
    std::vector<const char *> at; // where each value of the row starts
};

int connectTable(sqlite3 *db, void *aux, int argc, const char *const *argv, sqlite3_vtab **out, char **err)
{
    auto *held = static_cast<HeldTables *>(aux);
    const std::string name = argc > 2 ? upper(argv[2]) : std::string();
    std::shared_ptr<HeldRows> rows = held->find(name);
    if (!rows) {
        *err = sqlite3_mprintf("Los grupos de %s ya no están: la consulta no puede leerlos.", argc > 2 ? argv[2] : "");
        return SQLITE_ERROR;
    }
    std::string columns;
    const auto add = [&columns](char prefix, int n, const char *decl) {
        for (int c = 0; c < n; ++c)
            columns += (columns.empty() ? "" : ", ") + std::string(1, prefix) + std::to_string(c) + decl;
    };
    add('g', rows->keys(), " COLLATE NOCASE");
    add('v', rows->sums(), "");
    add('x', rows->exact(), "");
    const int rc = sqlite3_declare_vtab(db, ("CREATE TABLE x(" + columns + ")").c_str());
    if (rc != SQLITE_OK)
        return rc;
    auto *t = new Table;
    t->held = held;
    t->name = name;
    t->rows = std::move(rows);
    *out = &t->base;
    return SQLITE_OK;
}

int disconnectTable(sqlite3_vtab *vtab)
{
    delete reinterpret_cast<Table *>(vtab);
    return SQLITE_OK;
}

// The table dropped: its rows go.
int destroyTable(sqlite3_vtab *vtab)
{
    auto *t = reinterpret_cast<Table *>(vtab);
    {
        const std::lock_guard<std::mutex> l(t->held->lock);
        const auto it = t->held->tables.find(t->name);
        if (it != t->held->tables.end() && it->second == t->rows)
            t->held->tables.erase(it);
    }
    delete t;
    return SQLITE_OK;
}

// Every read is the whole table, in its order: the order of its rowid,
// which SQLite keeps without a sorter of its own. The plan names the table
// (kPlanMark and its name), by which planOverHeldGroups finds it in a
// statement's plan whatever the statement calls it.
int bestIndex(sqlite3_vtab *vtab, sqlite3_index_info *info)
{
    const auto *t = reinterpret_cast<Table *>(vtab);
    info->estimatedRows = sqlite3_int64(t->rows->rows());
    info->estimatedCost = double(t->rows->rows()) + 1;
    if (info->nOrderBy == 1 && info->aOrderBy[0].iColumn == -1 && !info->aOrderBy[0].desc)
        info->orderByConsumed = 1;
    info->idxNum = 1;
    info->idxStr = sqlite3_mprintf("%s%s", kPlanMark, t->name.c_str());
    info->needToFreeIdxStr = 1;
    return SQLITE_OK;
}

int openCursor(sqlite3_vtab *, sqlite3_vtab_cursor **out)
{
    auto *c = new Cursor;
    *out = &c->base;
    return SQLITE_OK;
}

int closeCursor(sqlite3_vtab_cursor *cur)
{
    delete reinterpret_cast<Cursor *>(cur);
    return SQLITE_OK;
}

HeldRows &rowsOf(sqlite3_vtab_cursor *cur)
{
    return *reinterpret_cast<Table *>(cur->pVtab)->rows;
}

// Where each value of the cursor's row starts; false when the row was let go.
bool readRow(Cursor *c)
{
    HeldRows &rows = rowsOf(&c->base);
    if (c->row >= rows.rows()) {
        rows.finished(c->slice.reader);
        return true;
    }
    if (rows.blockOf(c->row) != c->block) {
        c->block = rows.blockOf(c->row);
        rows.passed(c->slice.reader, c->row);
    }
    const char *p = rows.row(c->row);
    if (!p)
        return false;
    c->at.resize(size_t(rows.columns()));
    GroupKeyValue k;
    for (const char *&at : c->at) {
        at = p;
        p = readKeyValue(p, &k);
    }
    return true;
}

int filter(sqlite3_vtab_cursor *cur, int, const char *, int, sqlite3_value **)
{
    auto *c = reinterpret_cast<Cursor *>(cur);
    const auto *t = reinterpret_cast<Table *>(cur->pVtab);
    c->slice = t->held->sliceOf(t->name);
    c->row = c->slice.reader * kHeldStretchRows;
    c->block = SIZE_MAX;
    if (readRow(c))
        return SQLITE_OK;
    sqlite3_free(cur->pVtab->zErrMsg);
    cur->pVtab->zErrMsg =
        sqlite3_mprintf("Los grupos del informe ya se leyeron: la consulta no puede leerlos otra vez.");
    return SQLITE_ERROR;
}

int next(sqlite3_vtab_cursor *cur)
{
    auto *c = reinterpret_cast<Cursor *>(cur);
    // A reader of several reads its own stretches only.
    if (++c->row % kHeldStretchRows == 0 && c->slice.readers > 1)
        c->row += (c->slice.readers - 1) * kHeldStretchRows;
    return readRow(c) ? SQLITE_OK : SQLITE_ERROR;
}

int eof(sqlite3_vtab_cursor *cur)
{
    auto *c = reinterpret_cast<Cursor *>(cur);
    return c->row >= rowsOf(cur).rows();
}

int column(sqlite3_vtab_cursor *cur, sqlite3_context *ctx, int i)
{
    auto *c = reinterpret_cast<Cursor *>(cur);
    GroupKeyValue k;
    readKeyValue(c->at[size_t(i)], &k);
    switch (k.type) {
    case SQLITE_INTEGER: sqlite3_result_int64(ctx, k.i); break;
    case SQLITE_FLOAT: sqlite3_result_double(ctx, k.d); break;
    case SQLITE_TEXT: sqlite3_result_text(ctx, k.s.data(), int(k.s.size()), SQLITE_STATIC); break;
    case SQLITE_BLOB: sqlite3_result_blob(ctx, k.s.data(), int(k.s.size()), SQLITE_STATIC); break;
    default: sqlite3_result_null(ctx); break;
    }
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor *cur, sqlite_int64 *id)
{
    *id = sqlite_int64(reinterpret_cast<Cursor *>(cur)->row) + 1;
    return SQLITE_OK;
}

sqlite3_module makeModule()
{
    sqlite3_module m{};
    m.iVersion = 1;
    m.xCreate = connectTable; // a table made by CREATE VIRTUAL TABLE only
    m.xConnect = [](sqlite3 *db, void *aux, int argc, const char *const *argv, sqlite3_vtab **out, char **err) {
        return connectTable(db, aux, argc, argv, out, err);
    };
    m.xBestIndex = bestIndex;
    m.xDisconnect = disconnectTable;
    m.xDestroy = destroyTable;
    m.xOpen = openCursor;
    m.xClose = closeCursor;
    m.xFilter = filter;
    m.xNext = next;
    m.xEof = eof;
    m.xColumn = column;
    m.xRowid = rowid;
    return m;
}

const sqlite3_module g_module = makeModule();

// The held tables of each connection that has the module.
std::mutex g_connectionsLock;
std::map<sqlite3 *, HeldTables *> g_connections;

void connectionClosed(void *aux)
{
    auto *held = static_cast<HeldTables *>(aux);
    {
        const std::lock_guard<std::mutex> l(g_connectionsLock);
        for (auto it = g_connections.begin(); it != g_connections.end(); ++it)
            if (it->second == held) {
                g_connections.erase(it);
                break;
            }
    }
    delete held;
}

// The connection's held tables, the module registered on its first use.
// The module is registered without g_connectionsLock held: when it cannot
// be, SQLite calls its destructor (connectionClosed) at once, which takes
// the lock. One thread uses a connection at a time, so no other registers
// it meanwhile.
HeldTables *heldTablesOf(sqlite3 *db)
{
    {
        const std::lock_guard<std::mutex> l(g_connectionsLock);
        const auto it = g_connections.find(db);
        if (it != g_connections.end())
            return it->second;
    }
    auto *held = new HeldTables;
    if (sqlite3_create_module_v2(db, kModule, &g_module, held, connectionClosed) != SQLITE_OK)
        return nullptr; // the destructor has run
    const std::lock_guard<std::mutex> l(g_connectionsLock);
    const bool added = g_connections.emplace(db, held).second;
    Q_ASSERT(added);
    (void)added;
    return held;
}

// A group's sum held exactly, where its double does not give it back.
void appendExactSum(HeldRows &rows, const sqlitegroups::GroupingSums &sums, size_t at)
{
    sqlitegroups::ExactSum e;
    if (!sums.any(at) || sums.heldByValue(at) || !sums.exact(at, &e)) {
        rows.appendNull();
        return;
    }
    unsigned char bytes[40];
    e.toBytes(bytes);
    rows.appendBlob(bytes, sizeof bytes);
}

// The groups order[from, to) appended to *rows.
void appendGroups(const GroupRequest &req, const GroupTable &table, const quint64 *from, const quint64 *to,
                  HeldRows *rows)
{
    const size_t nk = size_t(req.keys), ns = size_t(req.sums);
    std::string scratch;
    GroupKeyValue k;
    for (const quint64 *g = from; g != to; ++g) {
        const GroupPartition &part = table.parts[*g >> 32];
        const size_t n = size_t(*g & 0xFFFFFFFFu);
        rows->beginRow();
        const char *values = part.valuesOf(n, nk, &scratch), *at = values;
        for (size_t c = 0; c < nk; ++c)
            at = readKeyValue(at, &k);
        rows->append(values, size_t(at - values));
        for (size_t j = 0; j < ns; ++j) {
            if (part.sums.any(n * ns + j))
                rows->appendDouble(part.sums.value(n * ns + j));
            else
                rows->appendNull();
        }
        for (size_t j = 0; j < size_t(rows->exact()); ++j)
            appendExactSum(*rows, part.sums, n * ns + j);
    }
}

} // namespace

GroupResult holdGroups(sqlite3 *db, const GroupRequest &req, const GroupTable &table, const std::vector<quint64> &order,
                       Error *err)
{
    const int exactColumns = req.exactSums ? req.sums : 0;
    auto rows = std::make_shared<HeldRows>(req.keys, req.sums, exactColumns, req.readOnce);
    // Several threads copy the groups into their rows, each a stretch of the
    // order (the groups lie scattered in memory: the copy waits on their reads).
    const size_t stretches =
        order.size() >= 16384 ? size_t(std::max(1, platform::threadsFor(platform::ThreadPool::HeldGroupCopiers))) : 1;
    std::vector<std::unique_ptr<HeldRows>> parts;
    for (size_t i = 1; i < stretches; ++i)
        parts.push_back(std::make_unique<HeldRows>(req.keys, req.sums, exactColumns, req.readOnce));
    // A stretch that finds no memory for its rows says so (a failure of
    // SQLite's own kind), and the grouping fails instead of ending here.
    std::atomic<bool> noMemory{false};
    const auto stretch = [&](size_t i) {
        const quint64 *first = order.data() + order.size() * i / stretches;
        const quint64 *last = order.data() + order.size() * (i + 1) / stretches;
        try {
            appendGroups(req, table, first, last, i == 0 ? rows.get() : parts[i - 1].get());
        } catch (const std::bad_alloc &) {
            noMemory = true;
        }
    };
    {
        std::vector<std::thread> copies;
        for (size_t i = 1; i < stretches; ++i)
            copies.emplace_back(stretch, i);
        stretch(0);
        for (std::thread &t : copies)
            t.join();
    }
    if (noMemory) {
        *err = errorFromSqlite(SQLITE_NOMEM, QString::fromUtf8(sqlite3_errstr(SQLITE_NOMEM)));
        return GroupResult::Failed;
    }
    for (const auto &part : parts)
        rows->adopt(*part);
    HeldTables *held = heldTablesOf(db);
    if (!held) {
        *err = errorFromSqlite(db);
        return GroupResult::Failed;
    }
    const std::string name = upper(req.table.toUtf8().constData());
    const QByteArray sql = QStringLiteral("DROP TABLE IF EXISTS temp.%1; CREATE VIRTUAL TABLE temp.%1 USING %2")
                               .arg(req.table, QLatin1String(kModule))
                               .toUtf8();
    const bool own = sqlite3_get_autocommit(db) != 0;
    if (sqlite3_exec(db, own ? "BEGIN" : "SAVEPOINT rp_grupos", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *err = errorFromSqlite(db);
        return GroupResult::Failed;
    }
    {
        const std::lock_guard<std::mutex> l(held->lock);
        held->tables[name] = rows; // the table made next finds its rows here
    }
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(db, own ? "COMMIT" : "RELEASE rp_grupos", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *err = errorFromSqlite(db);
        sqlite3_exec(db, own ? "ROLLBACK" : "ROLLBACK TO rp_grupos; RELEASE rp_grupos", nullptr, nullptr, nullptr);
        const std::lock_guard<std::mutex> l(held->lock);
        const auto it = held->tables.find(name);
        if (it != held->tables.end() && it->second == rows)
            held->tables.erase(it);
        return GroupResult::Failed;
    }
    return GroupResult::Done;
}

bool shareHeldGroups(sqlite3 *db, const QString &table, const std::vector<sqlite3 *> &others)
{
    HeldTables *held = heldTablesOf(db);
    const std::string name = upper(table.toUtf8().constData());
    const std::shared_ptr<HeldRows> rows = held ? held->find(name) : nullptr;
    if (!rows)
        return false;
    const QByteArray sql = QStringLiteral("DROP TABLE IF EXISTS temp.%1; CREATE VIRTUAL TABLE temp.%1 USING %2")
                               .arg(table, QLatin1String(kModule))
                               .toUtf8();
    const size_t readers = others.size() + 1;
    for (size_t n = 0; n < others.size(); ++n) {
        HeldTables *theirs = heldTablesOf(others[n]);
        if (!theirs) {
            unshareHeldGroups(db, table, others);
            return false;
        }
        {
            const std::lock_guard<std::mutex> l(theirs->lock);
            theirs->tables[name] = rows;
            theirs->slices[name] = HeldSlice{n + 1, readers};
        }
        if (sqlite3_exec(others[n], sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            unshareHeldGroups(db, table, others);
            return false;
        }
    }
    rows->readBy(readers);
    const std::lock_guard<std::mutex> l(held->lock);
    held->slices[name] = HeldSlice{0, readers};
    return true;
}

void unshareHeldGroups(sqlite3 *db, const QString &table, const std::vector<sqlite3 *> &others)
{
    const std::string name = upper(table.toUtf8().constData());
    const QByteArray drop = QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(table).toUtf8();
    for (sqlite3 *other : others) {
        HeldTables *theirs = heldTablesOf(other);
        sqlite3_exec(other, drop.constData(), nullptr, nullptr, nullptr);
        if (!theirs)
            continue;
        const std::lock_guard<std::mutex> l(theirs->lock);
        theirs->tables.erase(name);
        theirs->slices.erase(name);
    }
    if (HeldTables *held = heldTablesOf(db)) {
        if (const std::shared_ptr<HeldRows> rows = held->find(name))
            rows->readBy(1);
        const std::lock_guard<std::mutex> l(held->lock);
        held->slices.erase(name);
    }
}

size_t heldGroupRows(sqlite3 *db, const QString &table)
{
    HeldTables *held = heldTablesOf(db);
    const std::shared_ptr<HeldRows> rows = held ? held->find(upper(table.toUtf8().constData())) : nullptr;
    return rows ? rows->rows() : 0;
}

HeldPlan planOverHeldGroups(sqlite3 *db, sqlite3_stmt *st)
{
    HeldPlan plan;
    HeldTables *held = nullptr; // none unless the connection ever held groups
    {
        const std::lock_guard<std::mutex> l(g_connectionsLock);
        const auto it = g_connections.find(db);
        held = it == g_connections.end() ? nullptr : it->second;
    }
    std::map<std::string, int> unread; // the tables still to be read, and the plan's loops over each
    if (held) {
        const std::lock_guard<std::mutex> l(held->lock);
        for (const auto &[name, rows] : held->tables)
            if (rows->unread())
                unread[name] = 0;
    }
    if (unread.empty())
        return plan;
    // The statement's loops, outermost first (SQLite's own account of its
    // plan): a held table read right is the first loop of the statement
    // itself (parent 0), once, and no sorter reorders its rows.
    sqlite3_stmt *explain = nullptr;
    const QByteArray text = QByteArray("EXPLAIN QUERY PLAN ") + sqlite3_sql(st);
    const bool explained = sqlite3_prepare_v2(db, text.constData(), -1, &explain, nullptr) == SQLITE_OK && explain;
    bool firstLoop = true;
    while (explained && sqlite3_step(explain) == SQLITE_ROW) {
        const int parent = sqlite3_column_int(explain, 1);
        const char *d = reinterpret_cast<const char *>(sqlite3_column_text(explain, 3));
        const std::string detail = d ? d : "";
        if (detail.rfind("USE TEMP B-TREE", 0) == 0)
            plan.inOrder = false;
        const bool loop = detail.rfind("SCAN ", 0) == 0 || detail.rfind("SEARCH ", 0) == 0;
        const size_t mark = detail.find(kPlanMark);
        if (mark != std::string::npos) {
            std::string name = detail.substr(mark + sizeof kPlanMark - 1);
            name = name.substr(0, name.find(' '));
            const auto it = unread.find(name);
            if (it != unread.end()) {
                plan.readsHeld = true;
                if (++it->second > 1 || !(loop && parent == 0 && firstLoop))
                    plan.rereads.push_back(name);
            }
        }
        if (loop && parent == 0)
            firstLoop = false;
    }
    sqlite3_finalize(explain);
    if (!explained) { // no account of the plan: every table kept for what it may do
        plan.inOrder = false;
        for (const auto &table : unread)
            plan.rereads.push_back(table.first);
    }
    std::sort(plan.rereads.begin(), plan.rereads.end());
    plan.rereads.erase(std::unique(plan.rereads.begin(), plan.rereads.end()), plan.rereads.end());
    return plan;
}

void keepHeldGroupsWhole(sqlite3 *db, const std::vector<std::string> &tables)
{
    HeldTables *held = heldTablesOf(db);
    for (const std::string &name : tables)
        if (const std::shared_ptr<HeldRows> rows = held ? held->find(name) : nullptr)
            rows->keepWhole();
}

bool readsHeldGroupsOnce(const HeldPlan &plan, const QString &table)
{
    const std::string name = upper(table.toUtf8().constData());
    return plan.readsHeld && plan.inOrder
        && std::find(plan.rereads.begin(), plan.rereads.end(), name) == plan.rereads.end();
}

} // namespace ado
