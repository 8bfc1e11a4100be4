#pragma once
// The embedded provider's grouping outside SQLite's sorter, and only what the
// provider (SqliteProvider.h) uses of it: the groups' table and its partitions
// (SqliteGrouping.cpp), the parts read into it and the groups stored in the
// temporary table, and the read-only connections of the readers of parts in
// parallel and their pool (SqliteReaderPool.cpp). Internal to the data library.
#include "DbProvider.h"
#include "SqliteGroups.h"

#include <QByteArray>
#include <QVariantList>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ado {

// ---------------------------------------------------------------- the groups (SqliteGrouping.cpp)

// A key value of a group as the statement gave it, read from the bytes the
// group keeps: a type byte, then the integer or the real (8 bytes) or the
// length (4 bytes) and bytes of a text or a blob.
struct GroupKeyValue {
    std::string_view s; // a text or a blob
    sqlite3_int64 i = 0;
    double d = 0;
    int type = SQLITE_NULL;
};

// Reads the value at p (the bytes of a group's keys); returns where the next
// one starts.
const char *readKeyValue(const char *p, GroupKeyValue *k);

// The groups whose keys hash to one partition: group n has the key n of
// `index`, its key values as the statement gave them at values[valueAt[n]]
// and the sums sums[n * ns ...]; numbered in the order their first row came.
// Each group takes a few bytes in flat arrays (no object of its own), so a
// grouping of millions of groups fits in memory and grows without moving
// strings.
struct GroupPartition {
    sqlitegroups::KeyIndex index;
    std::string values;
    // Where group n's values are, or kFromKey | bit c set for each integer
    // column c: a group whose key holds its values as they came (its texts
    // their own collation key, no -0.0) keeps no copy of them.
    std::vector<quint64> valueAt;
    static constexpr quint64 kFromKey = quint64(1) << 63;
    static constexpr size_t kMaxKeysFromKey = 62;
    sqlitegroups::GroupingSums sums;
    // Where the first row of group n came: part << 40 | the row's number in
    // the part (ties of a TOP go to the group that came first).
    std::vector<quint64> first;

    size_t count() const { return first.size(); }
    // Group n's values (nk of them), read from its key into *scratch when
    // it keeps no copy.
    const char *valuesOf(size_t n, size_t nk, std::string *scratch) const;
    void release() { *this = GroupPartition(); }
};

// What one reader keeps of its own while it reads rows into the groups.
struct RowKeys {
    // the keys with their texts as they came, and their groups
    sqlitegroups::KeyIndex seen;
    std::vector<quint64> seenGroup;
    std::string raw, key, previous;
    quint64 previousGroup = 0; // the group of `previous` (a reader among others)
    std::vector<std::string_view> texts;
};

class GroupTable;

// Where a reader among others puts its rows: the groups they share, a lock
// per partition of them, and a table of its own for the rows of a partition
// another reader holds at that moment (the reader goes on instead of
// waiting; its table is merged into the shared one when every part is read).
struct SharedGroups {
    GroupTable *groups;
    std::mutex *locks;
    GroupTable *own;
    RowKeys *ownKeys; // the keys seen in `own`
    // Every group's rows lie in one part: a reader waits for a partition held
    // by another instead of keeping the row apart (its rows are then never
    // split between two tables by another reader's timing).
    bool apart;
};

// The groups of the rows read so far, split by their keys' hash into
// kPartitions partitions. Readers of parts in parallel read into one table,
// each taking a partition's lock, when no other reader holds it, to find a
// group there and add a row to it (else the row goes to the reader's own
// table, merged at the end): each group is held about once, whatever the
// number of readers, and no reader waits for another.
class GroupTable {
public:
    static constexpr size_t kPartitions = 64;
    // With `scaled`, each row has after its values the scale they are
    // divided by (GroupRequest::scaled).
    GroupTable(size_t nk, size_t ns, bool scaled = false) : m_nk(nk), m_ns(ns), m_scaled(scaled), parts(kPartitions) {}

    // Room for about `groups` groups made at once, spread over the
    // partitions, so that no table of keys grows step by step while rows
    // are read.
    // Room for `each` groups in partition p.
    void reservePartition(size_t p, size_t each);

    size_t count() const
    {
        size_t n = 0;
        for (const GroupPartition &p : parts)
            n += p.count();
        return n;
    }
    size_t keys() const { return m_nk; }
    size_t sumCount() const { return m_ns; }

    // Reads the rows of a statement (part `part` of the rows grouped) to its
    // end into the groups; SQLITE_DONE or the failing step's code. With
    // `locks` (kPartitions of them) other readers read into the same groups
    // at the same time.
    int read(sqlite3_stmt *st, RowKeys &own, quint64 part = 0, const SharedGroups *shared = nullptr,
             size_t *rows = nullptr);

    // A row into the shared groups when the partition of its group is free
    // (its lock taken without waiting, or waited for where the parts' groups
    // are apart); false, nothing done, when it is not.
    bool readShared(RowKeys &own, bool folds, sqlite3_value *const *values, quint64 row, const SharedGroups &shared);

    // The group of the row whose key as it came is own.raw (folds: its texts
    // are not their collation key), made when there is none; own.key holds
    // the key folded when `keyReady` and the row's texts fold.
    quint64 findGroup(RowKeys &own, bool folds, sqlite3_value *const *values, quint64 row, bool keyReady = false);

    // Adds a row to group g: its values to the sums, its number to the
    // group's first row (the earliest of any reader's).
    void addRow(quint64 g, sqlite3_value *const *values, quint64 row);

    // Adds partition p of another table's groups to this one's; the other's
    // partition is emptied.
    void mergePartition(size_t p, GroupTable &other);

    // The one group of a total without keys over no rows.
    void addEmptyTotal();

    // Bits of the hash neither the slot of a key (its low bits) nor its tag
    // (the high half) use.
    static size_t partitionOf(size_t h) { return (h >> 26) & (kPartitions - 1); }

private:
    size_t m_nk, m_ns;
    bool m_scaled;

public:
    std::vector<GroupPartition> parts;

private:
    // The group of a key (new with the row's values when it has none), as
    // partition << 32 | its number there; the texts of an existing group's
    // key are kept as keepFirstTexts says.
    quint64 groupOf(const std::string &key, size_t h, sqlite3_value *const *values, quint64 row, bool ownKey,
                    RowKeys &own);

    void keepRowTexts(quint64 g, sqlite3_value *const *values, RowKeys &own);
};

// Runs fn(p) for every partition, on up to `threads` threads.
void forEachPartition(size_t threads, const std::function<void(size_t)> &fn);

// ---------------------------------------------------------------- reading and storing (SqliteGrouping.cpp)

// A part of a grouping: its statement as SQLite runs it and its values.
struct PartStatement {
    QByteArray text;
    QVariantList params;
};

// Reads part n on db into `table` (into the shared groups when `shared`
// is given, else straight into the table, which no other thread uses);
// SQLITE_DONE or the failing code. *rows, when given, gets the part's
// number of rows.
int readPart(sqlite3 *db, const PartStatement &part, int columns, size_t n, GroupTable &table, RowKeys &keys,
             const SharedGroups *shared, size_t *rows);

// The parts a grouping hands out and when the last one began (the
// steady clock's count): the command time-out counts from it.
struct PartsTaken {
    std::atomic<size_t> next{0};
    std::atomic<qint64> begun{0};
    size_t take()
    {
        const size_t n = next.fetch_add(1);
        begun.store(qint64(std::chrono::steady_clock::now().time_since_epoch().count()), std::memory_order_relaxed);
        return n;
    }
};

// Reads the parts *taken hands out, one after another, on db into the
// shared groups; SQLITE_DONE or the failing code.
int readPartsOn(sqlite3 *db, const std::vector<PartStatement> &parts, PartsTaken *taken, int columns,
                const SharedGroups &shared);

// The readers and the room of the groups decided from the rows the
// caller's plan expects, before any row is read, and every reader
// started at once (a reader costs a thread and a connection, kept for
// the next grouping; below about g_groupRowsPerReader rows each, one
// more saves no time). Without an estimate every processor reads.
size_t plannedReaders(const GroupRequest &req, size_t most, GroupTable *groups);

// The groups of `table` as the temporary table req.table (holdGroups), in
// the order orderedGroups gives; a total of no rows is one row.
GroupResult storeGroups(sqlite3 *db, const GroupRequest &req, GroupTable &table, Error *err);

// The groups of `table`, in `order`, held in the connection's memory as the
// temporary virtual table req.table (made anew, its rows in that order, the
// rowid their place from 1; keys compared as NOCASE); its rows go when the
// table is dropped or the connection closes, or block by block as they are
// read when req.readOnce. In a savepoint of the connection's transaction
// when it has one, else in a transaction of its own (SqliteHeldGroups.cpp).
GroupResult holdGroups(sqlite3 *db, const GroupRequest &req, const GroupTable &table, const std::vector<quint64> &order,
                       Error *err);

// The rows of a held table in stretches of this many, where it is read by
// statements on several connections at once: the stretches go to the
// readers in turn (the first to the table's own connection), so that each
// reads its own while the rows come back stretch after stretch.
constexpr size_t kHeldStretchRows = 1024;

// The groups the table `table` holds on `db` read by 1 + others.size()
// statements at once: `db`'s reads the first reader's stretches, and each
// of `others` (read-only connections to the same files) gets the same rows
// as its own temporary table `table`, read by the next reader's. A block of
// the rows of a table read once goes when every reader has passed it.
// False, nothing left shared, when a connection cannot have the table.
bool shareHeldGroups(sqlite3 *db, const QString &table, const std::vector<sqlite3 *> &others);
// The rows of the held table `table` on `db` (0: none held).
size_t heldGroupRows(sqlite3 *db, const QString &table);
// The table dropped from `others`, and read whole again on `db`.
void unshareHeldGroups(sqlite3 *db, const QString &table, const std::vector<sqlite3 *> &others);

// How a prepared statement reads the held tables of its connection that
// are to be read once and are not read yet, from SQLite's plan of it.
struct HeldPlan {
    bool readsHeld = false; // it reads one of them
    bool inOrder = true;    // no sorter of its own reorders the rows of its loops
    // The tables (upper case) it does not read as its outermost loop, once:
    // scanned again for each row of a table outside them, or inside a
    // subquery.
    std::vector<std::string> rereads;
};
HeldPlan planOverHeldGroups(sqlite3 *db, sqlite3_stmt *st);
// The held tables `tables` of `db` kept whole for a statement that reads
// them more than once: none of their rows let go as they are read.
void keepHeldGroupsWhole(sqlite3 *db, const std::vector<std::string> &tables);
// Whether a statement of that plan reads the held table `table` as its
// outermost loop, once, its rows in the table's order: as statements over
// its stretches on several connections must.
bool readsHeldGroupsOnce(const HeldPlan &plan, const QString &table);

// The files of a connection read through a memory mapping while its rows
// are grouped (the size a connection maps set back afterwards): a page
// comes straight from the system's cache of the file instead of being
// copied by a read into a fresh page of the connection's own cache.
// Nothing can shorten the files under the mapping meanwhile: the rows
// are read under a read lock on every file (a statement's, or the read
// transaction of the parts), which no writer's commit passes.
class MappedFiles {
public:
    // `plannedRows`: the rows the grouping's plan expects (-1: unknown).
    explicit MappedFiles(sqlite3 *db, qint64 plannedRows = -1);
    ~MappedFiles();
    MappedFiles(const MappedFiles &) = delete;
    MappedFiles &operator=(const MappedFiles &) = delete;
    // 256 MiB: the mapped pages count in the process's memory while they
    // are mapped (a file of several gigabytes mapped whole would raise the
    // program's peak by every page a long report reads); past them SQLite
    // reads as before. The readers' connections and a grouping of many rows
    // (or of rows not planned) map this much.
    static constexpr const char *kMapped = "PRAGMA mmap_size = 268435456";
    // The whole file, for a grouping planned to read at most kWholeFileRows
    // rows (their pages about what kMapped holds): wherever they lie in it
    // (the yearly totals, written last, lie at its end). SQLite maps no more
    // than the file holds, growing with it, nor than its build allows
    // (SQLITE_MAX_MMAP_SIZE: 2 GiB in the system's library; past it pages are
    // read as before), so on 64 bits the size asked for is the most it
    // takes; on 32 bits, kMapped (the address space).
    static constexpr const char *kWholeFile =
        sizeof(void *) >= 8 ? "PRAGMA mmap_size = 1099511627776" : "PRAGMA mmap_size = 268435456";
    static constexpr qint64 kWholeFileRows = 2000000;

private:
    sqlite3 *m_db;
    std::string m_restore;
};

// ---------------------------------------------------------------- the readers (SqliteReaderPool.cpp)

// The read-only connections of the groupings read in parallel, kept for
// the process while any connection of the provider has their main file open
// (the program's own connection keeps them for every report, which opens
// and closes a connection of its own): a second report opens none. Each is
// lent to one reading at a time, as a ReadLease; the last connection of a
// file to close closes them.
class ReaderPool {
public:
    using Files = std::vector<std::pair<QByteArray, QByteArray>>; // schema, file; "main" first

    // Never destroyed: a connection closed by a static at the program's end
    // still finds it.
    static ReaderPool &instance();
    void opened(const QByteArray &mainFile);
    void closed(const QByteArray &mainFile);
    size_t kept();

private:
    friend class ReadLease;
    // A kept connection to `files`, or null.
    sqlite3 *take(const Files &files);
    // A connection handed back idle: kept while its file is open and there
    // is room, else closed.
    void give(const Files &files, sqlite3 *db);
    static constexpr size_t kKept = 16; // per set of files
    std::mutex m_mutex;
    std::map<QByteArray, int> m_users; // open connections by main file
    std::map<Files, std::vector<sqlite3 *>> m_idle;
};

// One connection's read of the files, from the moment it is lent to the
// moment it is handed back: a connection of the pool (kept or opened here)
// or the provider's own connection, borrowed; and, between begin() and
// end(), a read transaction holding a read lock on every file, so that no
// other process commits while it lasts. Its states:
//
//   Empty --lend/borrow--> Held --begin()--> Reading --end()--> Held --release()--> Empty
//
// The read ends on every path (the destructor ends it and releases). A
// pooled connection goes back to the pool only idle (out of its
// transaction, no statement of it unfinished, nothing on it failed);
// otherwise it is closed, which lets go of whatever lock it held: no read
// lock is ever left to stop a writer. A borrowed connection stays its
// owner's: its read ends with COMMIT, else ROLLBACK (which always ends a
// read transaction).
class ReadLease {
public:
    using Files = ReaderPool::Files;
    enum class State { Empty, Held, Reading };

    ReadLease() = default;
    // A pooled connection to `files`: a kept one, else none yet (connect()
    // opens it, on the thread that reads with it).
    static ReadLease lend(const Files &files);
    // `db`, the provider's own connection to `files`, for a read of its own.
    static ReadLease borrow(sqlite3 *db, const Files &files);
    ~ReadLease() { release(); }
    ReadLease(ReadLease &&other) noexcept;
    ReadLease &operator=(ReadLease &&other) noexcept;
    ReadLease(const ReadLease &) = delete;
    ReadLease &operator=(const ReadLease &) = delete;

    // The connection, opened if the pool had none kept; false when it
    // cannot be opened.
    bool connect();
    sqlite3 *db() const { return m_db; }
    State state() const { return m_state; }
    // A read lock on every file, in a transaction of its own: waiting as
    // the connection's statements wait, or not at all (`atOnce`). False
    // when it cannot be had (nothing then held: back to Held).
    bool begin(bool atOnce);
    // The read transaction ended: whether the connection is out of it.
    bool end();
    // Something on the connection failed: its state is not known, and a
    // pooled connection is closed instead of kept.
    void spoil() { m_spoiled = true; }
    // The read ended, the connection handed back (pooled) or left to its
    // owner (borrowed): Empty after it.
    void release();

private:
    ReadLease(sqlite3 *db, const Files &files, bool pooled);
    sqlite3 *m_db = nullptr;
    Files m_files;
    State m_state = State::Empty;
    bool m_pooled = false;  // the pool's (else borrowed)
    bool m_spoiled = false; // closed on release, never kept
};

// `count` leases of the pool's connections to `files` (kept ones first;
// connect() opens the rest).
std::vector<ReadLease> lendReaders(const ReaderPool::Files &files, size_t count);

// A read-only connection to the files of this one: `files` the schemas
// and their files, "main" first. Null when it cannot be opened as this
// one is (the same functions and collation, the same databases attached).
// A reader has the provider's functions and collation but not the
// statistics build (rp_estadisticas_completas writes; rp_filas_estadistica
// has rows only on the connection building them): a part naming them
// fails to prepare, and the request is read on this connection.
sqlite3 *openReader(const std::vector<std::pair<QByteArray, QByteArray>> &files);

// A double-quoted name is a name on the provider's connections, as the server
// reads it (QUOTED_IDENTIFIER ON): the engine's fallback that takes a quoted
// name it does not find for a text literal is turned off for statements, so
// SELECT "nada" FROM T is a column that is not there (207), never the text.
void quotedNamesOnly(sqlite3 *db);

} // namespace ado
