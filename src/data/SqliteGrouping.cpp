#include "SqliteGrouping.h"

#include "DbProviderInternal.h"
#include "SqliteFunctions.h"
#include "ThreadBudget.h"

#include <QStringList>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ado {

using sqlitegroups::GroupingSums;
using sqlitegroups::KeyIndex;

static std::atomic<bool> g_groupsAlwaysHeld{false};
static std::atomic<size_t> g_groupRowsPerReader{kSqliteGroupRowsPerReader};

// Appends a value of the current row to a grouping key: values equal for
// GROUP BY give the same bytes (numbers by value, whether stored as integer
// or real; texts by the NOCASE collation). With `fold` false a text goes in
// as its own bytes (equal bytes: surely the same group), and *folds is set
// when they are not its collation key.
static void appendGroupKey(sqlite3_value *v, std::string *key, bool fold = true, bool *folds = nullptr)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: key->push_back('N'); break;
    case SQLITE_INTEGER: {
        const sqlite3_int64 i = sqlite3_value_int64(v);
        const double d = double(i);
        if (d >= -9007199254740992.0 && d <= 9007199254740992.0) {
            key->push_back('R');
            key->append(reinterpret_cast<const char *>(&d), sizeof d);
        } else {
            key->push_back('I');
            key->append(reinterpret_cast<const char *>(&i), sizeof i);
        }
        break;
    }
    case SQLITE_FLOAT: {
        double d = sqlite3_value_double(v);
        if (d == 0)
            d = 0; // -0.0 and 0.0 group together
        // Only a real inside the integers' range can equal an integer; one
        // outside it (or NaN) has no integer conversion.
        const bool integral = std::abs(d) > 9007199254740992.0 && d >= -9223372036854775808.0
            && d < 9223372036854775808.0 && double(sqlite3_int64(d)) == d;
        if (integral) {
            const sqlite3_int64 i = sqlite3_int64(d);
            key->push_back('I');
            key->append(reinterpret_cast<const char *>(&i), sizeof i);
        } else {
            key->push_back('R');
            key->append(reinterpret_cast<const char *>(&d), sizeof d);
        }
        break;
    }
    case SQLITE_TEXT: {
        key->push_back('T');
        const size_t at = key->size();
        key->append(4, '\0');
        const unsigned char *t = sqlite3_value_text(v);
        const int n = sqlite3_value_bytes(v);
        if (fold) {
            sqlitefn::appendCollationKey(t, n, key);
        } else {
            key->append(reinterpret_cast<const char *>(t), size_t(n));
            *folds = *folds || !sqlitefn::isOwnCollationKey(t, n);
        }
        const quint32 len = quint32(key->size() - at - 4);
        std::memcpy(&(*key)[at], &len, 4);
        break;
    }
    default: {
        key->push_back('B');
        const quint32 len = quint32(sqlite3_value_bytes(v));
        key->append(reinterpret_cast<const char *>(&len), 4);
        key->append(static_cast<const char *>(sqlite3_value_blob(v)), len);
        break;
    }
    }
}

// Reads the value at p; returns where the next one starts.
const char *readKeyValue(const char *p, GroupKeyValue *k)
{
    k->type = static_cast<unsigned char>(*p++);
    if (k->type == SQLITE_INTEGER) {
        std::memcpy(&k->i, p, 8);
        return p + 8;
    }
    if (k->type == SQLITE_FLOAT) {
        std::memcpy(&k->d, p, 8);
        return p + 8;
    }
    if (k->type == SQLITE_TEXT || k->type == SQLITE_BLOB) {
        quint32 len;
        std::memcpy(&len, p, 4);
        k->s = std::string_view(p + 4, len);
        return p + 4 + len;
    }
    return p;
}

namespace {

static void appendKeyValue(sqlite3_value *v, std::string *out)
{
    const int type = sqlite3_value_type(v);
    out->push_back(char(type));
    if (type == SQLITE_INTEGER) {
        const sqlite3_int64 i = sqlite3_value_int64(v);
        out->append(reinterpret_cast<const char *>(&i), sizeof i);
    } else if (type == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(v);
        out->append(reinterpret_cast<const char *>(&d), sizeof d);
    } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        const char *p = type == SQLITE_TEXT ? reinterpret_cast<const char *>(sqlite3_value_text(v))
                                            : static_cast<const char *>(sqlite3_value_blob(v));
        const quint32 len = quint32(sqlite3_value_bytes(v));
        out->append(reinterpret_cast<const char *>(&len), 4);
        out->append(p, len);
    }
}

// Appends one key of a group to its sort key: NULLs first, then numbers by
// value, then texts as the NOCASE collation orders them, then blobs by their
// bytes (as GROUP BY orders them); bytes compare as the keys do, column after
// column.
static void appendGroupSortKey(const GroupKeyValue &k, std::string *key)
{
    switch (k.type) {
    case SQLITE_NULL: key->push_back('\0'); break;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        char bytes[17];
        bytes[0] = '\1';
        const double d = k.type == SQLITE_INTEGER ? double(k.i) : k.d;
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        if (d == 0)
            bits = 0; // -0 and 0 are one value
        bits = (bits >> 63) != 0 ? ~bits : bits | (quint64(1) << 63);
        for (int i = 0; i < 8; ++i)
            bytes[1 + i] = char((bits >> (56 - 8 * i)) & 0xFF);
        // An integer beyond 2^53 and the nearest real are one double: what
        // the integer lies above or below it orders them (a real: nothing).
        const qint64 off = k.type == SQLITE_INTEGER && std::abs(d) > 9007199254740992.0
            ? qint64(static_cast<__int128>(k.i) - static_cast<__int128>(d))
            : 0;
        const quint64 offBits = quint64(off) ^ (quint64(1) << 63);
        for (int i = 0; i < 8; ++i)
            bytes[9 + i] = char((offBits >> (56 - 8 * i)) & 0xFF);
        key->append(bytes, sizeof bytes);
        break;
    }
    case SQLITE_TEXT:
        key->push_back('\2');
        sqlitefn::appendSortKey(reinterpret_cast<const unsigned char *>(k.s.data()), int(k.s.size()), key);
        key->append(4, '\0');
        break;
    default: // a blob: its zero bytes escaped, two zeros end it
        key->push_back('\3');
        for (const char b : k.s) {
            key->push_back(b);
            if (b == '\0')
                key->push_back(char(0xFF));
        }
        key->append(2, '\0');
        break;
    }
}

// Texts the collation finds equal ("C1", "c1 "): a group shows the first of
// them in binary order, whatever the order the rows came in. `texts` are
// the candidate's key values (nk of them, text columns compared); group n's
// values are written anew when one of the candidate's texts comes first.
static void keepFirstTexts(GroupPartition &p, size_t n, size_t nk, const std::string_view *texts)
{
    thread_local std::string scratch;
    const char *at = p.valuesOf(n, nk, &scratch);
    bool earlier = false;
    GroupKeyValue k;
    for (size_t c = 0; c < nk; ++c) {
        at = readKeyValue(at, &k);
        if (k.type == SQLITE_TEXT && texts[c].data() && texts[c] < k.s)
            earlier = true;
    }
    if (!earlier)
        return;
    std::string rewritten;
    at = p.valuesOf(n, nk, &scratch);
    for (size_t c = 0; c < nk; ++c) {
        const char *from = at;
        at = readKeyValue(at, &k);
        if (k.type == SQLITE_TEXT && texts[c].data() && texts[c] < k.s) {
            rewritten.push_back(char(SQLITE_TEXT));
            const quint32 len = quint32(texts[c].size());
            rewritten.append(reinterpret_cast<const char *>(&len), 4);
            rewritten.append(texts[c]);
        } else {
            rewritten.append(from, size_t(at - from));
        }
    }
    p.valueAt[n] = p.values.size();
    p.values.append(rewritten);
}

} // namespace

const char *GroupPartition::valuesOf(size_t n, size_t nk, std::string *scratch) const
{
    const quint64 at = valueAt[n];
    if (!(at & kFromKey))
        return values.data() + at;
    scratch->clear();
    const std::string_view key = index.key(n);
    const char *p = key.data();
    for (size_t c = 0; c < nk; ++c) {
        const bool integer = (at >> c) & 1;
        const char tag = *p++;
        if (tag == 'N') {
            scratch->push_back(char(SQLITE_NULL));
        } else if (tag == 'R' || tag == 'I') {
            double d;
            sqlite3_int64 i;
            if (tag == 'R') {
                std::memcpy(&d, p, 8);
                i = sqlite3_int64(d);
            } else {
                std::memcpy(&i, p, 8);
                d = double(i);
            }
            p += 8;
            scratch->push_back(char(integer ? SQLITE_INTEGER : SQLITE_FLOAT));
            if (integer)
                scratch->append(reinterpret_cast<const char *>(&i), 8);
            else
                scratch->append(reinterpret_cast<const char *>(&d), 8);
        } else { // 'T' or 'B': the length and bytes as the values keep them
            quint32 len;
            std::memcpy(&len, p, 4);
            scratch->push_back(char(tag == 'T' ? SQLITE_TEXT : SQLITE_BLOB));
            scratch->append(p, 4 + len);
            p += 4 + len;
        }
    }
    return scratch->data();
}

void GroupTable::reservePartition(size_t p, size_t each)
{
    GroupPartition &part = parts[p];
    part.index.reserve(each, each * 16);
    part.first.reserve(each);
    part.valueAt.reserve(each);
    part.sums.reserve(each * m_ns);
}

int GroupTable::read(sqlite3_stmt *st, RowKeys &own, quint64 part, const SharedGroups *shared, size_t *rows)
{
    quint64 row = part << 40;
    // The connection's lock held for the whole pass: the column values
    // read below are protected, and each read costs no locking.
    sqlite3_mutex *mutex = sqlite3_db_mutex(sqlite3_db_handle(st));
    sqlite3_mutex_enter(mutex);
    const std::unique_ptr<sqlite3_mutex, void (*)(sqlite3_mutex *)> unlock(mutex, sqlite3_mutex_leave);
    const size_t columns = m_nk + m_ns + (m_scaled ? 1 : 0);
    std::vector<sqlite3_value *> values(columns);
    int rc;
    bool previous = false; // own.previous holds the previous row's key as it came
    quint64 previousGroup = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (size_t c = 0; c < columns; ++c)
            values[c] = sqlite3_column_value(st, int(c));
        // The key with its texts as they are: rows of the same article
        // repeat the same bytes, whose collation key is built once (a
        // code of digits is its own).
        own.raw.clear();
        bool folds = false;
        for (size_t c = 0; c < m_nk; ++c)
            appendGroupKey(values[c], &own.raw, false, &folds);
        if (!shared) {
            quint64 g;
            if (previous && own.raw == own.previous) {
                // the same bytes as the row before (rows read through an
                // index come in runs of one key): its group, looked up once
                g = previousGroup;
            } else {
                g = findGroup(own, folds, values.data(), row);
                own.previous.swap(own.raw);
                previousGroup = g;
                previous = true;
            }
            addRow(g, values.data(), row);
        } else if (!shared->groups->readShared(own, folds, values.data(), row, *shared)) {
            // the partition is another reader's at this moment: the row
            // goes to this reader's own groups (its key looked up there)
            own.previous.clear();
            RowKeys &mine = *shared->ownKeys;
            mine.raw = own.raw;
            shared->own->addRow(shared->own->findGroup(mine, folds, values.data(), row), values.data(), row);
        }
        ++row;
    }
    if (rows)
        *rows = size_t(row - (part << 40));
    return rc;
}

bool GroupTable::readShared(RowKeys &own, bool folds, sqlite3_value *const *values, quint64 row,
                            const SharedGroups &shared)
{
    if (g_groupsAlwaysHeld.load(std::memory_order_relaxed))
        return false;
    std::unique_lock<std::mutex> held;
    const auto take = [&](std::mutex &m) {
        held = shared.apart ? std::unique_lock<std::mutex>(m) : std::unique_lock<std::mutex>(m, std::try_to_lock);
        return held.owns_lock();
    };
    quint64 g;
    if (!own.previous.empty() && own.raw == own.previous) {
        g = own.previousGroup;
        if (!take(shared.locks[g >> 32]))
            return false;
    } else {
        const size_t h = KeyIndex::hash(own.raw);
        size_t p;
        if (!folds) {
            p = partitionOf(h);
        } else if (const size_t seen = own.seen.find(own.raw, h); seen != KeyIndex::npos) {
            p = own.seenGroup[seen] >> 32;
        } else {
            own.key.clear();
            for (size_t c = 0; c < m_nk; ++c)
                appendGroupKey(values[c], &own.key);
            p = partitionOf(KeyIndex::hash(own.key));
        }
        if (!take(shared.locks[p]))
            return false;
        g = findGroup(own, folds, values, row, true);
        own.previous.swap(own.raw);
        own.previousGroup = g;
    }
    addRow(g, values, row);
    return true;
}

quint64 GroupTable::findGroup(RowKeys &own, bool folds, sqlite3_value *const *values, quint64 row, bool keyReady)
{
    if (!folds)
        return groupOf(own.raw, KeyIndex::hash(own.raw), values, row, true, own);
    const size_t h = KeyIndex::hash(own.raw);
    if (const size_t seen = own.seen.find(own.raw, h); seen != KeyIndex::npos)
        return own.seenGroup[seen];
    if (!keyReady) {
        own.key.clear();
        for (size_t c = 0; c < m_nk; ++c)
            appendGroupKey(values[c], &own.key);
    }
    const quint64 g = groupOf(own.key, KeyIndex::hash(own.key), values, row, false, own);
    own.seen.add(own.raw, h);
    own.seenGroup.push_back(g);
    return g;
}

void GroupTable::addRow(quint64 g, sqlite3_value *const *values, quint64 row)
{
    GroupPartition &p = parts[g >> 32];
    const size_t n = size_t(g & 0xFFFFFFFFu), at = n * m_ns;
    p.first[n] = std::min(p.first[n], row);
    const double scale = m_scaled ? sqlite3_value_double(values[m_nk + m_ns]) : 1;
    for (size_t j = 0; j < m_ns; ++j) {
        sqlite3_value *v = values[m_nk + j];
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_NULL)
            continue;
        if (scale == 1) {
            p.sums.add(at + j, sqlite3_value_double(v));
        } else if (scale == GroupingSums::kUnitsPerOne && type == SQLITE_INTEGER) {
            // ten-thousandths, exactly
            sqlitegroups::ExactSum e;
            e.units = sqlite3_value_int64(v);
            p.sums.add(at + j, e);
        } else if (scale != 0) { // a value over no scale is none (x / NULLIF(0, 0))
            p.sums.add(at + j, sqlite3_value_double(v) / scale);
        }
    }
}

void GroupTable::mergePartition(size_t p, GroupTable &other)
{
    GroupPartition &to = parts[p];
    GroupPartition &from = other.parts[p];
    std::vector<std::string_view> texts(m_nk);
    GroupKeyValue k;
    std::string scratch;
    for (size_t n = 0; n < from.count(); ++n) {
        const auto [group, added] = to.index.add(from.index.key(n), from.index.hashOf(n));
        if (added && (from.valueAt[n] & GroupPartition::kFromKey)) {
            to.first.push_back(from.first[n]);
            to.valueAt.push_back(from.valueAt[n]);
            to.sums.append(from.sums, n * m_ns, m_ns);
            continue;
        }
        const char *begin = from.valuesOf(n, m_nk, &scratch), *end = begin;
        for (size_t c = 0; c < m_nk; ++c) {
            end = readKeyValue(end, &k);
            texts[c] = k.type == SQLITE_TEXT ? k.s : std::string_view();
        }
        if (added) {
            to.first.push_back(from.first[n]);
            to.valueAt.push_back(to.values.size());
            to.values.append(begin, size_t(end - begin));
            to.sums.append(from.sums, n * m_ns, m_ns);
            continue;
        }
        to.first[group] = std::min(to.first[group], from.first[n]);
        keepFirstTexts(to, group, m_nk, texts.data());
        for (size_t j = 0; j < m_ns; ++j)
            to.sums.add(group * m_ns + j, from.sums, n * m_ns + j);
    }
    from.release();
}

void GroupTable::addEmptyTotal()
{
    if (m_nk == 0 && count() == 0) {
        GroupPartition &p = parts[partitionOf(KeyIndex::hash(std::string_view()))];
        p.index.add(std::string_view(), KeyIndex::hash(std::string_view()));
        p.valueAt.push_back(GroupPartition::kFromKey);
        p.sums.grow(m_ns);
        p.first.assign(1, 0);
    }
}

quint64 GroupTable::groupOf(const std::string &key, size_t h, sqlite3_value *const *values, quint64 row, bool ownKey,
                            RowKeys &own)
{
    const size_t p = partitionOf(h);
    GroupPartition &part = parts[p];
    const auto [group, added] = part.index.add(key, h);
    if (added) {
        part.first.push_back(row);
        quint64 fromKey = GroupPartition::kFromKey;
        for (size_t c = 0; c < m_nk && ownKey; ++c) {
            const int type = sqlite3_value_type(values[c]);
            if (type == SQLITE_INTEGER)
                fromKey |= quint64(1) << c;
            else if (type == SQLITE_FLOAT && sqlite3_value_double(values[c]) == 0
                     && std::signbit(sqlite3_value_double(values[c])))
                ownKey = false;
        }
        if (ownKey && m_nk <= GroupPartition::kMaxKeysFromKey) {
            part.valueAt.push_back(fromKey);
        } else {
            part.valueAt.push_back(part.values.size());
            for (size_t c = 0; c < m_nk; ++c)
                appendKeyValue(values[c], &part.values);
        }
        part.sums.grow(m_ns);
    } else if (!ownKey || !(part.valueAt[group] & GroupPartition::kFromKey)) {
        // (a row whose texts are their own key, in a group that shows
        // its key, has the group's very bytes)
        keepRowTexts(quint64(p) << 32 | group, values, own);
    }
    return quint64(p) << 32 | group;
}

void GroupTable::keepRowTexts(quint64 g, sqlite3_value *const *values, RowKeys &own)
{
    own.texts.assign(m_nk, std::string_view());
    bool any = false;
    for (size_t c = 0; c < m_nk; ++c)
        if (sqlite3_value_type(values[c]) == SQLITE_TEXT) {
            own.texts[c] = std::string_view(reinterpret_cast<const char *>(sqlite3_value_text(values[c])),
                                            size_t(sqlite3_value_bytes(values[c])));
            any = true;
        }
    if (any)
        keepFirstTexts(parts[g >> 32], size_t(g & 0xFFFFFFFFu), m_nk, own.texts.data());
}

// Runs fn(p) for every partition, on up to `threads` threads.
void forEachPartition(size_t threads, const std::function<void(size_t)> &fn)
{
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t p; (p = next.fetch_add(1)) < GroupTable::kPartitions;)
            fn(p);
    };
    std::vector<std::thread> workers;
    for (size_t t = 1; t < std::min(threads, GroupTable::kPartitions); ++t)
        workers.emplace_back(work);
    work();
    for (std::thread &w : workers)
        w.join();
}

namespace {

// A group's place in the order of the keys: its sort key, then its first
// row (which no two groups share), so the order is total.
struct KeyedGroup {
    std::string key;
    quint64 first = 0;
    bool operator<(const KeyedGroup &o) const
    {
        const int cmp = key.compare(o.key);
        return cmp != 0 ? cmp < 0 : first < o.first;
    }
};

// The partitions, each sorted by its groups' keys, merged into one order.
// The keys are cut into ranges at the keys of the largest partition, each
// range merged by a thread of its own and the ranges laid end to end: the
// order is total, so the ranges join into the one order a single merge
// gives. A group's sort key is made again where it is compared (the
// partitions' keys are not held: they would take about as much room as
// the groups' own).
template <typename SortKeyOf>
static std::vector<quint64> mergedInKeyOrder(const GroupTable &table, const std::vector<std::vector<quint32>> &sorted,
                                             const SortKeyOf &sortKeyOf)
{
    constexpr size_t np = GroupTable::kPartitions;
    const auto keyed = [&](size_t pn, size_t at, KeyedGroup *g) {
        const GroupPartition &p = table.parts[pn];
        g->first = p.first[sorted[pn][at]];
        g->key.clear();
        sortKeyOf(p, sorted[pn][at], &g->key);
    };
    size_t largest = 0;
    for (size_t pn = 1; pn < np; ++pn)
        if (sorted[pn].size() > sorted[largest].size())
            largest = pn;
    // The threads that merge them, each a range of the keys.
    const size_t mergers = size_t(std::max(1, platform::threadsFor(platform::ThreadPool::GroupMergers)));
    const size_t ranges = sorted[largest].size() >= 64 * mergers ? mergers : 1;
    // Where each range starts in each partition: before the first group not
    // below the range's first key.
    std::vector<std::vector<size_t>> starts(ranges + 1, std::vector<size_t>(np, 0));
    for (size_t pn = 0; pn < np; ++pn)
        starts[ranges][pn] = sorted[pn].size();
    std::vector<KeyedGroup> cuts(ranges);
    for (size_t r = 1; r < ranges; ++r)
        keyed(largest, sorted[largest].size() * r / ranges, &cuts[r]);
    const auto startsOf = [&](size_t r) {
        KeyedGroup probe;
        for (size_t pn = 0; pn < np; ++pn) {
            size_t lo = 0, hi = sorted[pn].size();
            while (lo < hi) {
                const size_t mid = lo + (hi - lo) / 2;
                keyed(pn, mid, &probe);
                if (probe < cuts[r])
                    lo = mid + 1;
                else
                    hi = mid;
            }
            starts[r][pn] = lo;
        }
    };
    std::vector<quint64> order(table.count());
    // Range r merged into its place in the order, its partitions' heads in
    // a heap (each head keeps its key's room from one group to the next).
    const auto merge = [&](size_t r) {
        size_t out = 0;
        for (size_t pn = 0; pn < np; ++pn)
            out += starts[r][pn];
        std::vector<KeyedGroup> heads(np);
        std::vector<size_t> next = starts[r], heap;
        const auto after = [&heads](size_t a, size_t b) { return heads[b] < heads[a]; };
        for (size_t pn = 0; pn < np; ++pn)
            if (next[pn] < starts[r + 1][pn]) {
                keyed(pn, next[pn], &heads[pn]);
                heap.push_back(pn);
            }
        std::make_heap(heap.begin(), heap.end(), after);
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), after);
            const size_t pn = heap.back();
            order[out++] = quint64(pn) << 32 | sorted[pn][next[pn]];
            if (++next[pn] < starts[r + 1][pn]) {
                keyed(pn, next[pn], &heads[pn]);
                std::push_heap(heap.begin(), heap.end(), after);
            } else
                heap.pop_back();
        }
    };
    std::vector<std::thread> workers;
    for (size_t r = 1; r < ranges; ++r)
        workers.emplace_back([&, r] { startsOf(r); });
    for (std::thread &w : workers)
        w.join();
    workers.clear();
    for (size_t r = 1; r < ranges; ++r)
        workers.emplace_back([&, r] { merge(r); });
    merge(0);
    for (std::thread &w : workers)
        w.join();
    return order;
}

// The groups in the order of their keys, as GROUP BY gives them (ties, of
// texts the collation finds equal, by their first row): each partition
// sorted on its own, its groups' sort keys made once and dropped after,
// then the partitions merged. Each group as partition << 32 | its number.
static std::vector<quint64> groupsInKeyOrder(const GroupTable &table, size_t threads)
{
    const size_t nk = table.keys();
    std::vector<std::vector<quint32>> sorted(GroupTable::kPartitions);
    const auto sortKeyOf = [nk](const GroupPartition &p, size_t n, std::string *key) {
        thread_local std::string scratch;
        const char *at = p.valuesOf(n, nk, &scratch);
        GroupKeyValue k;
        for (size_t c = 0; c < nk; ++c) {
            at = readKeyValue(at, &k);
            appendGroupSortKey(k, key);
        }
    };
    forEachPartition(threads, [&](size_t pn) {
        const GroupPartition &p = table.parts[pn];
        std::string keys;
        std::vector<size_t> at(p.count() + 1, 0);
        for (size_t n = 0; n < p.count(); ++n) {
            sortKeyOf(p, n, &keys);
            at[n + 1] = keys.size();
        }
        const auto key = [&](size_t n) { return std::string_view(keys).substr(at[n], at[n + 1] - at[n]); };
        std::vector<quint32> &order = sorted[pn];
        order.resize(p.count());
        for (size_t n = 0; n < p.count(); ++n)
            order[n] = quint32(n);
        std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
            const int cmp = key(a).compare(key(b));
            return cmp != 0 ? cmp < 0 : p.first[a] < p.first[b];
        });
    });
    return mergedInKeyOrder(table, sorted, sortKeyOf);
}

// The groups in the order the temporary table gets them, each as
// partition << 32 | its number there: by their keys, as GROUP BY gives
// them (what is summed from them next adds up in the same order); TOP n
// ORDER BY a sum: the first n by that sum, a sum of no value (NULL) the
// smallest, ties to the group that came first.
static std::vector<quint64> orderedGroups(const GroupRequest &req, const GroupTable &table)
{
    const size_t ns = table.sumCount();
    if (req.top <= 0 && table.keys() > 0)
        return groupsInKeyOrder(table, size_t(std::max(1, platform::threadsFor(platform::ThreadPool::GroupSorters))));
    std::vector<quint64> order;
    order.reserve(table.count());
    for (size_t p = 0; p < GroupTable::kPartitions; ++p)
        for (size_t n = 0; n < table.parts[p].count(); ++n)
            order.push_back(quint64(p) << 32 | n);
    const auto firstOf = [&](quint64 g) { return table.parts[g >> 32].first[g & 0xFFFFFFFFu]; };
    if (req.top <= 0 || req.sortSum < 0 || req.sortSum >= req.sums) {
        // in the order their first rows came
        std::sort(order.begin(), order.end(), [&](quint64 a, quint64 b) { return firstOf(a) < firstOf(b); });
        return order;
    }
    const size_t col = size_t(req.sortSum);
    const auto before = [&](quint64 a, quint64 b) {
        const GroupingSums &sa = table.parts[a >> 32].sums, &sb = table.parts[b >> 32].sums;
        const size_t at = (a & 0xFFFFFFFFu) * ns + col, bt = (b & 0xFFFFFFFFu) * ns + col;
        const bool xa = sa.any(at), ya = sb.any(bt);
        const double x = sa.value(at), y = sb.value(bt);
        if (xa != ya)
            return req.descending ? xa > ya : xa < ya;
        if (x != y)
            return req.descending ? x > y : x < y;
        return firstOf(a) < firstOf(b);
    };
    const size_t kept = std::min(order.size(), size_t(req.top));
    std::partial_sort(order.begin(), order.begin() + qsizetype(kept), order.end(), before);
    order.resize(kept);
    return order;
}

} // namespace

// Reads part n on db into `table` (into the shared groups when `shared`
// is given, else straight into the table, which no other thread uses);
// SQLITE_DONE or the failing code. *rows, when given, gets the part's
// number of rows.
int readPart(sqlite3 *db, const PartStatement &part, int columns, size_t n, GroupTable &table, RowKeys &keys,
             const SharedGroups *shared, size_t *rows)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, part.text.constData(), int(part.text.size()), &st, nullptr);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(st, sqlite3_finalize);
    if (rc != SQLITE_OK || !st)
        return rc == SQLITE_OK ? SQLITE_ERROR : rc;
    Error ignored;
    if (sqlite3_column_count(st) != columns || !bindParameters(st, part.params, &ignored))
        return SQLITE_ERROR;
    return table.read(st, keys, n, shared, rows);
}

// Reads the parts *taken hands out, one after another, on db into the
// shared groups; SQLITE_DONE or the failing code.
int readPartsOn(sqlite3 *db, const std::vector<PartStatement> &parts, PartsTaken *taken, int columns,
                const SharedGroups &shared)
{
    RowKeys own;
    for (size_t n; (n = taken->take()) < parts.size();) {
        const int rc = readPart(db, parts[n], columns, n, *shared.groups, own, &shared, nullptr);
        if (rc != SQLITE_DONE)
            return rc;
    }
    return SQLITE_DONE;
}

// The most groups made room for at once.
static constexpr size_t kMaxGroupsReserved = 4000000;

// The readers and the room of the groups decided from the rows the
// caller's plan expects, before any row is read, and every reader
// started at once (a reader costs a thread and a connection, kept for
// the next grouping; below about g_groupRowsPerReader rows each, one
// more saves no time). Without an estimate every processor reads.
size_t plannedReaders(const GroupRequest &req, size_t most, GroupTable *groups)
{
    if (req.plannedRows < 0)
        return most;
    const size_t planned = size_t(req.plannedRows);
    const size_t readers = std::clamp<size_t>(planned / g_groupRowsPerReader.load(), 1, most);
    const size_t each = std::min(planned, kMaxGroupsReserved) / 2 / GroupTable::kPartitions + 1;
    if (planned > 0) // each partition's room made on the readers' number of threads
        forEachPartition(readers, [groups, each](size_t p) { groups->reservePartition(p, each); });
    return readers;
}

GroupResult storeGroups(sqlite3 *db, const GroupRequest &req, GroupTable &table, Error *err)
{
    table.addEmptyTotal(); // a total of no rows is one row
    const std::vector<quint64> order = orderedGroups(req, table);
    return holdGroups(db, req, table, order, err);
}

MappedFiles::MappedFiles(sqlite3 *db, qint64 plannedRows) : m_db(db)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA mmap_size", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        m_restore = "PRAGMA mmap_size = " + std::to_string(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    const bool whole = plannedRows >= 0 && plannedRows <= kWholeFileRows;
    if (!m_restore.empty())
        sqlite3_exec(db, whole ? kWholeFile : kMapped, nullptr, nullptr, nullptr);
}

MappedFiles::~MappedFiles()
{
    if (!m_restore.empty())
        sqlite3_exec(m_db, m_restore.c_str(), nullptr, nullptr, nullptr);
}

void setSqliteGroupRowsPerReader(size_t rows)
{
    g_groupRowsPerReader.store(std::max<size_t>(rows, 1));
}
void setSqliteGroupsAlwaysHeld(bool held)
{
    g_groupsAlwaysHeld = held;
}

} // namespace ado
