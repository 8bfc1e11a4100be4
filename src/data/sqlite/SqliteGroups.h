#pragma once
// Grouping rows outside SQLite's sorter, with the results its GROUP BY gives:
// the sums of groups as its SUM keeps them, and a table of byte keys. Used by
// the embedded provider's grouping of a report's rows and by the full build
// of the statistics.
#include <sqlite3.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sqlitegroups {

// SQLite's SUM keeps a compensated sum (Kahan-Babuska-Neumaier) from 3.43
// on, a plain running sum before: a group's sum is the one its GROUP BY gives.
inline const bool kCompensatedSum = sqlite3_libversion_number() >= 3043000;

// The sums of groups as SQLite's SUM keeps them (sum j of group g at
// g * ns + j): with its compensation, a figure does not depend on the order
// in which the rows, or the partial sums of parts of them, are added; a
// running sum in the rows' order is the one GROUP BY gives, and one added
// from parts differs from it only in the last bits. A sum to which no value
// was added is NULL.
class GroupSums {
public:
    void clear()
    {
        m_sum.clear();
        m_err.clear();
        m_any.clear();
    }
    void reserve(size_t n)
    {
        m_sum.reserve(n);
        m_any.reserve(n);
        if (kCompensatedSum)
            m_err.reserve(n);
    }
    void grow(size_t n)
    {
        m_sum.resize(m_sum.size() + n, 0.0);
        m_any.resize(m_any.size() + n, 0);
        if (kCompensatedSum)
            m_err.resize(m_err.size() + n, 0.0);
    }
    void add(size_t at, double r)
    {
        m_any[at] = 1;
        double &sum = m_sum[at];
        if (!kCompensatedSum) {
            sum += r;
            return;
        }
        const double t = sum + r;
        m_err[at] += std::abs(sum) > std::abs(r) ? (sum - t) + r : (r - t) + sum;
        sum = t;
    }
    // Adds sum `from` of another part's sums.
    void add(size_t at, const GroupSums &o, size_t from)
    {
        if (!o.m_any[from])
            return;
        add(at, o.m_sum[from]);
        if (kCompensatedSum)
            m_err[at] += o.m_err[from];
    }
    // Appends n sums of another part's sums, from `from`.
    void append(const GroupSums &o, size_t from, size_t n)
    {
        m_sum.insert(m_sum.end(), o.m_sum.begin() + std::ptrdiff_t(from), o.m_sum.begin() + std::ptrdiff_t(from + n));
        m_any.insert(m_any.end(), o.m_any.begin() + std::ptrdiff_t(from), o.m_any.begin() + std::ptrdiff_t(from + n));
        if (kCompensatedSum)
            m_err.insert(m_err.end(), o.m_err.begin() + std::ptrdiff_t(from),
                         o.m_err.begin() + std::ptrdiff_t(from + n));
    }
    bool any(size_t at) const { return m_any[at] != 0; }
    double value(size_t at) const
    {
        return kCompensatedSum && std::isfinite(m_err[at]) ? m_sum[at] + m_err[at] : m_sum[at];
    }

private:
    std::vector<double> m_sum, m_err;
    std::vector<unsigned char> m_any;
};

// The sums of a report's groups. Read in one pass, or where each group's rows
// come from one part, they add up as SQLite's SUM adds them (GroupSums).
// Where a group's rows may come from several parts read at once, each sum is
// kept exactly (`exact`), in units of 2^-64 in a 128-bit integer, so that it
// does not depend on the order in which the rows, or the partial sums of
// parts of them, are added: a running or compensated sum does, in its last
// bits, and an amount half a cent away from two cents then printed one or the
// other from one run to the next. The value is the exact sum rounded once to
// the nearest double. Amounts of 2^60 and over, and sums past 2^62, are kept
// as plain doubles from then on. Sums added together are of the same kind.
class GroupingSums {
public:
    explicit GroupingSums(bool exact = false) : m_exact(exact) {}
    bool exact() const { return m_exact; }
    void clear()
    {
        m_plain.clear();
        m_acc.clear();
        m_state.clear();
    }
    void reserve(size_t n)
    {
        if (!m_exact) {
            m_plain.reserve(n);
            return;
        }
        m_acc.reserve(n);
        m_state.reserve(n);
    }
    void grow(size_t n)
    {
        if (!m_exact) {
            m_plain.grow(n);
            return;
        }
        m_acc.resize(m_acc.size() + n, 0);
        m_state.resize(m_state.size() + n, kNone);
    }
    void add(size_t at, double r)
    {
        if (!m_exact) {
            m_plain.add(at, r);
            return;
        }
        unsigned char &state = m_state[at];
        if (state != kDouble) {
            __int128 x, sum;
            if (fixed(r, &x) && !__builtin_add_overflow(m_acc[at], x, &sum) && inRange(sum)) {
                m_acc[at] = sum;
                state = kFixed;
                return;
            }
            toDouble(at);
        }
        setDouble(at, asDouble(at) + r);
    }
    // Adds sum `from` of another part's sums.
    void add(size_t at, const GroupingSums &o, size_t from)
    {
        assert(m_exact == o.m_exact);
        if (!m_exact) {
            m_plain.add(at, o.m_plain, from);
            return;
        }
        const unsigned char other = o.m_state[from];
        if (other == kNone)
            return;
        unsigned char &state = m_state[at];
        if (other == kFixed && state != kDouble) {
            __int128 sum;
            if (!__builtin_add_overflow(m_acc[at], o.m_acc[from], &sum) && inRange(sum)) {
                m_acc[at] = sum;
                state = kFixed;
                return;
            }
        }
        if (state != kDouble)
            toDouble(at);
        setDouble(at, asDouble(at) + o.value(from));
    }
    // Appends n sums of another part's sums, from `from`.
    void append(const GroupingSums &o, size_t from, size_t n)
    {
        assert(m_exact == o.m_exact);
        if (!m_exact) {
            m_plain.append(o.m_plain, from, n);
            return;
        }
        m_acc.insert(m_acc.end(), o.m_acc.begin() + std::ptrdiff_t(from), o.m_acc.begin() + std::ptrdiff_t(from + n));
        m_state.insert(m_state.end(), o.m_state.begin() + std::ptrdiff_t(from),
                       o.m_state.begin() + std::ptrdiff_t(from + n));
    }
    bool any(size_t at) const { return m_exact ? m_state[at] != kNone : m_plain.any(at); }
    double value(size_t at) const
    {
        if (!m_exact)
            return m_plain.value(at);
        if (m_state[at] == kDouble)
            return asDouble(at);
        return double(m_acc[at]) * 0x1p-64;
    }

private:
    enum : unsigned char { kNone, kFixed, kDouble };
    static constexpr double kLimit = 0x1p60;
    static bool fixed(double r, __int128 *x)
    {
        if (!(std::abs(r) < kLimit)) // also NaN
            return false;
        *x = static_cast<__int128>(r * 0x1p64);
        return true;
    }
    static bool inRange(__int128 v)
    {
        const __int128 limit = static_cast<__int128>(1) << 126;
        return v < limit && v > -limit;
    }
    // A sum that left the exact range: its value so far, as a double.
    void toDouble(size_t at)
    {
        const double v = m_state[at] == kFixed ? double(m_acc[at]) * 0x1p-64 : 0.0;
        m_state[at] = kDouble;
        setDouble(at, v);
    }
    double asDouble(size_t at) const
    {
        double d;
        std::memcpy(&d, &m_acc[at], sizeof d);
        return d;
    }
    void setDouble(size_t at, double d)
    {
        m_acc[at] = 0;
        std::memcpy(&m_acc[at], &d, sizeof d);
    }
    bool m_exact;
    GroupSums m_plain;
    std::vector<__int128> m_acc;
    std::vector<unsigned char> m_state;
};

// Byte keys -> numbers 0, 1, 2... in the order they were added: an open
// addressing table over one buffer of the keys (a grouping looks a key up
// per row; node-based maps miss the cache on each look-up).
class KeyIndex {
public:
    static size_t hash(std::string_view key)
    {
        std::uint64_t h = 0x9E3779B97F4A7C15ull ^ key.size();
        const char *p = key.data();
        size_t n = key.size();
        for (; n >= 8; p += 8, n -= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        std::uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 29;
        h *= 0xFF51AFD7ED558CCDull;
        return size_t(h ^ (h >> 32));
    }
    size_t size() const { return m_offsets.empty() ? 0 : m_offsets.size() - 1; }
    // Room for n keys of `bytes` bytes in all, made at once (a table filled
    // to a known size grows no step at a time).
    void reserve(size_t n, size_t bytes)
    {
        m_keys.reserve(bytes);
        m_offsets.reserve(n + 1);
        m_hashes.reserve(n);
        size_t room = 1024;
        while (room < n * 2)
            room *= 2;
        if (room > m_slots.size()) {
            m_slots.assign(room, Slot());
            m_mask = room - 1;
            for (size_t k = 0; k < size(); ++k)
                place(k, m_hashes[k]);
        }
    }
    size_t keyBytes() const { return m_keys.size(); }
    // No keys, the memory kept for the next ones.
    void clear()
    {
        std::fill(m_slots.begin(), m_slots.end(), Slot());
        m_keys.clear();
        m_offsets.clear();
        m_hashes.clear();
    }
    // The number of a key, or npos.
    size_t find(std::string_view key, size_t h) const
    {
        if (m_slots.empty())
            return npos;
        for (size_t i = h & m_mask;; i = (i + 1) & m_mask) {
            const Slot &s = m_slots[i];
            if (s.number == 0)
                return npos;
            if (s.tag == std::uint32_t(h >> 32) && equal(s.number - 1, key))
                return s.number - 1;
        }
    }
    // The number of a key, added with the next number when it is new.
    std::pair<size_t, bool> add(std::string_view key, size_t h)
    {
        const size_t found = find(key, h);
        if (found != npos)
            return {found, false};
        if (m_offsets.empty())
            m_offsets.push_back(0);
        if ((size() + 1) * 2 > m_slots.size())
            grow();
        const size_t n = size();
        m_keys.append(key);
        m_offsets.push_back(m_keys.size());
        m_hashes.push_back(h);
        place(n, h);
        return {n, true};
    }
    std::string_view key(size_t n) const
    {
        return std::string_view(m_keys).substr(m_offsets[n], m_offsets[n + 1] - m_offsets[n]);
    }
    size_t hashOf(size_t n) const { return m_hashes[n]; }
    static constexpr size_t npos = size_t(-1);

private:
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t number = 0; // key number + 1; 0: empty
    };
    bool equal(size_t n, std::string_view key) const
    {
        const size_t at = m_offsets[n], len = m_offsets[n + 1] - at;
        return len == key.size() && std::memcmp(m_keys.data() + at, key.data(), len) == 0;
    }
    void place(size_t n, size_t h)
    {
        size_t i = h & m_mask;
        while (m_slots[i].number != 0)
            i = (i + 1) & m_mask;
        m_slots[i] = Slot{std::uint32_t(h >> 32), std::uint32_t(n + 1)};
    }
    void grow()
    {
        m_slots.assign(std::max<size_t>(1024, m_slots.size() * 2), Slot());
        m_mask = m_slots.size() - 1;
        for (size_t n = 0; n < size(); ++n)
            place(n, m_hashes[n]);
    }
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    std::string m_keys;            // the keys one after another
    std::vector<size_t> m_offsets; // key n: m_keys[m_offsets[n], m_offsets[n + 1])
    std::vector<size_t> m_hashes;
};
} // namespace sqlitegroups
