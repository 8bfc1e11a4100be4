/*
 * Keeps idle read-only SQLite connections for a grouping's parallel readers, keyed by the list of
 * files (schema name and path) they read, and lends them out as ReadLease objects. ReaderPool
 * counts the open users of each main file: a connection given back is kept only while its main
 * file has users and fewer than kKept wait, and the last close of that file closes every kept one.
 * A ReadLease either lends a pooled connection (opened by openReader on connect when the pool had
 * none) or borrows one the caller keeps. Its begin opens a read transaction and locks every file,
 * end commits or rolls it back, and release returns the connection to the pool or closes it.
 */
#include "SqliteGrouping.h"

#include "SqliteFunctions.h"
#include "YearTotals.h"

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace ado {

ReaderPool &ReaderPool::instance()
{
    // Created once, on first use, and never destroyed.
    static ReaderPool *pool = new ReaderPool;
    return *pool;
}

void ReaderPool::opened(const QByteArray &mainFile)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Each open adds a user and closed takes one away, so the two must pair for kept connections
    // to be closed.
    ++m_users[mainFile];
}

void ReaderPool::closed(const QByteArray &mainFile)
{
    std::vector<sqlite3 *> closing;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto user = m_users.find(mainFile);
        // A file never opened, or still used by another user, closes nothing.
        if (user == m_users.end() || --user->second > 0)
            return;
        m_users.erase(user);
        for (auto it = m_idle.begin(); it != m_idle.end();) {
            // Idle lists are keyed by the whole file list; only the main file (the first entry's
            // path) decides which lists go.
            if (it->first.front().second != mainFile) {
                ++it;
                continue;
            }
            closing.insert(closing.end(), it->second.begin(), it->second.end());
            it = m_idle.erase(it);
        }
    }
    // Closed after the mutex is released, so the pool is not locked while SQLite closes files.
    for (sqlite3 *db : closing)
        sqlite3_close(db);
}

sqlite3 *ReaderPool::take(const Files &files)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_idle.find(files);
    // No connection is no error: the lease opens its own on connect.
    if (it == m_idle.end() || it->second.empty())
        return nullptr;
    sqlite3 *db = it->second.back();
    it->second.pop_back();
    return db;
}

void ReaderPool::give(const Files &files, sqlite3 *db)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<sqlite3 *> &idle = m_idle[files];
        // m_idle[files] adds an empty list for a new key even when the connection is then closed.
        if (m_users.count(files.front().second) > 0 && idle.size() < kKept) {
            idle.push_back(db);
            return;
        }
    }
    sqlite3_close(db);
}

size_t ReaderPool::kept()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    size_t n = 0;
    for (const auto &[files, idle] : m_idle)
        n += idle.size();
    return n;
}

static std::atomic<size_t> g_readersOpened{0};

size_t sqliteReadersOpened()
{
    return g_readersOpened.load();
}

size_t sqliteReadersKept()
{
    return ReaderPool::instance().kept();
}

sqlite3 *openReader(const std::vector<std::pair<QByteArray, QByteArray>> &files)
{
    sqlite3 *db = nullptr;
    // Counted before the open, so a failed open counts too.
    g_readersOpened.fetch_add(1);
    int rc =
        sqlite3_open_v2(files.front().second.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // A function that does not register fails the open like an engine error.
    if (rc == SQLITE_OK && (!sqlitefn::registerAll(db) || !statsbuild::registerUnitFunctions(db)))
        rc = SQLITE_ERROR;
    if (rc == SQLITE_OK) {
        quotedNamesOnly(db);
        sqlite3_busy_timeout(db, sqliteBusyTimeoutMs());
        // A reader never runs on the main thread, where alone the wait
        // pump runs: no progress callback (it would read the pump's
        // state while the main thread changes it).
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        // It reads only inside the read transaction of a grouping.
        sqlite3_exec(db, MappedFiles::kMapped, nullptr, nullptr, nullptr);
    }
    // Entry 0 is the main database; each later one is attached under its schema name (the pair's
    // first), stopping at the first failure.
    for (size_t f = 1; f < files.size() && rc == SQLITE_OK; ++f) {
        sqlite3_stmt *attach = nullptr;
        rc = sqlite3_prepare_v2(db, "ATTACH ?1 AS ?2", -1, &attach, nullptr);
        if (rc == SQLITE_OK) {
            // SQLITE_STATIC: the texts live in `files`, which outlives the statement finalized
            // below.
            sqlite3_bind_text(attach, 1, files[f].second.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(attach, 2, files[f].first.constData(), -1, SQLITE_STATIC);
            rc = sqlite3_step(attach) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
        }
        sqlite3_finalize(attach);
    }
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

static std::atomic<int> g_readEndFaults{0};

void failSqliteReadEnds(int count)
{
    g_readEndFaults.store(count);
}

// Whether the next end of a pooled connection's read is to fail (a test's fault).
static bool readEndFails()
{
    int left = g_readEndFaults.load();
    // Takes one from the count only while it is positive: with 2 stored, the next two pooled ends
    // fail and later ones run.
    while (left > 0 && !g_readEndFaults.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0;
}

// Out of its transaction, no statement of it begun and not reset.
static bool idle(sqlite3 *db)
{
    if (sqlite3_get_autocommit(db) == 0)
        return false;
    for (sqlite3_stmt *st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
        if (sqlite3_stmt_busy(st))
            return false;
    return true;
}

ReadLease::ReadLease(sqlite3 *db, const Files &files, bool pooled)
    : m_db(db), m_files(files), m_state(State::Held), m_pooled(pooled)
{}

ReadLease ReadLease::lend(const Files &files)
{
    sqlite3 *db = ReaderPool::instance().take(files);
    if (db)
        sqlite3_busy_timeout(db, sqliteBusyTimeoutMs());
    return ReadLease(db, files, true);
}

ReadLease ReadLease::borrow(sqlite3 *db, const Files &files)
{
    Q_ASSERT(db);
    return ReadLease(db, files, false);
}

ReadLease::ReadLease(ReadLease &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_files(std::move(other.m_files)),
      m_state(std::exchange(other.m_state, State::Empty)), m_pooled(other.m_pooled), m_spoiled(other.m_spoiled)
{}

ReadLease &ReadLease::operator=(ReadLease &&other) noexcept
{
    if (this != &other) {
        release();
        m_db = std::exchange(other.m_db, nullptr);
        m_files = std::move(other.m_files);
        m_state = std::exchange(other.m_state, State::Empty);
        m_pooled = other.m_pooled;
        m_spoiled = other.m_spoiled;
    }
    return *this;
}

bool ReadLease::connect()
{
    Q_ASSERT(m_state == State::Held);
    // A borrowed lease never opens a connection; a pooled one opens its own only when the pool
    // gave none.
    if (!m_db && m_pooled)
        m_db = openReader(m_files);
    return m_db != nullptr;
}

bool ReadLease::begin(bool atOnce)
{
    Q_ASSERT(m_state == State::Held && m_db);
    // Begun outside any transaction: its end is this read's alone.
    if (sqlite3_get_autocommit(m_db) == 0)
        return false;
    // With atOnce, another user's lock fails the read at once instead of waiting; the wait is
    // restored below.
    if (atOnce)
        sqlite3_busy_timeout(m_db, 0);
    // BEGIN takes no lock by itself; reading each schema's sqlite_master takes the read lock on
    // every file now.
    bool locked = sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    m_state = locked ? State::Reading : State::Held;
    for (size_t f = 0; locked && f < m_files.size(); ++f) {
        const QByteArray lock = "SELECT count(*) FROM \"" + m_files[f].first + "\".sqlite_master";
        locked = sqlite3_exec(m_db, lock.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (atOnce)
        sqlite3_busy_timeout(m_db, sqliteBusyTimeoutMs());
    // A transaction that began but could not lock every file is ended; if even that fails the
    // connection is spoiled, so it is not kept.
    if (!locked && m_state == State::Reading && !end())
        spoil();
    return locked;
}

bool ReadLease::end()
{
    // Not reading: true when there is no connection or it is in no transaction.
    if (m_state != State::Reading)
        return !m_db || sqlite3_get_autocommit(m_db) != 0;
    // Set before anything can fail, so a later end only reports whether a transaction is still
    // open.
    m_state = State::Held;
    if (m_pooled && readEndFails())
        return false;
    // Nothing was written but temporary tables: COMMIT ends it and leaves
    // statements another caller reads on the connection alone.
    if (sqlite3_get_autocommit(m_db) == 0 && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    const bool ended = sqlite3_get_autocommit(m_db) != 0;
    // The owner's connection cannot be closed here: ROLLBACK ends a read
    // transaction whatever its statements do.
    Q_ASSERT(ended || m_pooled);
    return ended;
}

void ReadLease::release()
{
    if (m_state == State::Empty)
        return;
    // A connection still in a transaction is spoiled: closed rather than kept.
    if (!end())
        spoil();
    if (m_pooled && m_db) {
        // Only an unspoiled, idle connection goes back to the pool; a borrowed one is never closed
        // here, only let go.
        if (!m_spoiled && idle(m_db))
            ReaderPool::instance().give(m_files, m_db);
        else
            sqlite3_close_v2(m_db); // its locks go with it
    }
    m_db = nullptr;
    m_state = State::Empty;
}

std::vector<ReadLease> lendReaders(const ReaderPool::Files &files, size_t count)
{
    std::vector<ReadLease> out;
    out.reserve(count);
    // A lease may hold no connection until its connect opens one.
    for (size_t n = 0; n < count; ++n)
        out.push_back(ReadLease::lend(files));
    return out;
}

} // namespace ado
