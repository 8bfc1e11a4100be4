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

// How an amount held as a double is read for a sum exact to the decimal.
// The amounts are decimals (prices, quantities and rates of a few places)
// that the database holds as doubles, and the statistics' values are their
// products and sums, kept up to date by differences: each carries the
// rounding of the operations that made it, a few to some hundred units of
// its last place. A double stands for:
// - below 10^10, the decimal of four places it lies within that noise of:
//   within (|x| + 2^24) * 2^-44 units of 10^-4 (x = the value in those
//   units), but never more than 0.05 of them, half the step of a fifth
//   decimal, so that a fifth decimal is never taken for noise
//   (1000000000.12505 is no decimal of four places: the window, which
//   reaches half a unit at about 8.8 * 10^12 units, is cut there);
// - else, below 10^10, the decimal its first fifteen significant digits
//   write, when it has at most nine decimal places (every decimal of fifteen
//   digits comes back from its double): 1000000000.12505 a decimal of five
//   places; or a value within 5 * 10^-10 of a decimal of four places (a
//   difference of two larger amounts, amounts that cancel) that decimal;
// - from 10^10 on (below 9 * 10^14, where its units fit 64 bits), where the
//   double holds no fifth decimal clear of its last place: the decimal of
//   the fewest places, up to four, whose double it is (an amount typed with
//   those places; places whose step is no wider than its last place, four
//   from 2^39, about 5.5 * 10^11, left to the next rule); from 2^39 on, else
//   the nearest decimal of four places; below it, else the decimal of the
//   fewest places within four units of its last place of it, where half
//   the step of those places is wider than that window (four places to
//   2^36, about 6.9 * 10^10): a product of such amounts, a sum of a few
//   (3 * 3333333333.335 is 10000000000.005, whose double is a unit of its
//   last place away);
// - any other value (a quotient, whose digits go on; a value from 10^10 to
//   2^39 that is no such decimal) its own binary value.
// Units: a decimal of four places, in units of 10^-4; Nanos: one of up to
// nine places, in units of 10^-9; Binary: the value in units of 2^-64;
// None: not finite, or 2^60 or more.
struct AmountReading {
    enum Kind : unsigned char { Units, Nanos, Binary, None };
    Kind kind = None;
    std::int64_t units = 0;
    __int128 rest = 0; // the nanos or the binary units
};

// A sum held exactly: units of 10^-4, plus units of 10^-9, plus units of
// 2^-64.
struct ExactSum {
    std::int64_t units = 0;
    __int128 nanos = 0;
    __int128 binary = 0;
    bool operator==(const ExactSum &) const = default;
    // The sum in units of 10^-9 (rounded down), and what is left below one
    // of them in units of 2^-64 of it (0 to 2^64 - 1): the sum is
    // (*result + *below / 2^64) * 10^-9.
    __int128 nanosBelow(std::uint64_t *below) const
    {
        const __int128 whole = binary >> 64; // rounded down
        const std::uint64_t fraction = static_cast<std::uint64_t>(binary);
        const unsigned __int128 scaled = static_cast<unsigned __int128>(fraction) * 1000000000u;
        *below = static_cast<std::uint64_t>(scaled);
        return static_cast<__int128>(units) * 100000 + nanos + whole * 1000000000 + static_cast<__int128>(scaled >> 64);
    }
    // The bytes of the sum (40, in this machine's order), for a table of the
    // same process; fromBytes reads them back.
    void toBytes(unsigned char out[40]) const
    {
        std::memcpy(out, &units, 8);
        std::memcpy(out + 8, &nanos, 16);
        std::memcpy(out + 24, &binary, 16);
    }
    static bool fromBytes(const void *bytes, size_t size, ExactSum *out)
    {
        if (size != 40)
            return false;
        const auto *b = static_cast<const unsigned char *>(bytes);
        std::memcpy(&out->units, b, 8);
        std::memcpy(&out->nanos, b + 8, 16);
        std::memcpy(&out->binary, b + 24, 16);
        return true;
    }
};

// The sums of a report's groups, exact to the decimal: each value read as
// the amount it stands for (AmountReading) and added exactly, so a sum is
// the same whatever the order in which the rows, or the partial sums of
// parts of them, are added, and an amount of half a cent stays half a cent
// (its double may lie just below or above it; the printed amount rounds the
// decimal). Decimals of four places are added as integers of 10^-4 units;
// decimals of up to nine places apart, in units of 10^-9 in a 128-bit
// integer (the units join them there when they leave their 64 bits); any
// other value apart again, in units of 2^-64 in a 128-bit integer; the sum
// is the three added. Sums beyond what the integers hold (2^60 and more,
// not finite, or 128-bit sums past 2^125) are kept as plain doubles from
// then on. A sum to which no value was added is NULL.
//
// Flat arrays: 9 bytes a sum (16 more for the whole set for each kind of
// rest, only once a value of that kind comes).
class GroupingSums {
public:
    static constexpr double kUnitsPerOne = 1e4;
    void clear()
    {
        m_units.clear();
        m_state.clear();
        m_nanos.clear();
        m_binary.clear();
    }
    void reserve(size_t n)
    {
        m_units.reserve(n);
        m_state.reserve(n);
        if (!m_nanos.empty())
            m_nanos.reserve(n);
        if (!m_binary.empty())
            m_binary.reserve(n);
    }
    size_t size() const { return m_units.size(); }
    void grow(size_t n)
    {
        m_units.resize(m_units.size() + n, 0);
        m_state.resize(m_state.size() + n, 0);
        if (!m_nanos.empty())
            m_nanos.resize(m_units.size(), 0);
        if (!m_binary.empty())
            m_binary.resize(m_units.size(), 0);
    }
    // The amount a double stands for (see AmountReading).
    static AmountReading read(double r)
    {
        AmountReading out;
        const double a = std::abs(r);
        if (!(a < 0x1p60)) // also NaN
            return out;
        if (a < 1e10) {
            const double x = r * kUnitsPerOne, q = std::nearbyint(x);
            if (std::abs(x - q) <= std::min((std::abs(x) + 0x1p24) * 0x1p-44, 0.05)) {
                out.kind = AmountReading::Units;
                out.units = static_cast<std::int64_t>(q);
                return out;
            }
            if (readDigits(r, a, &out))
                return out;
        } else if (a < kLargestUnits && readLarge(r, &out.units)) {
            out.kind = AmountReading::Units;
            return out;
        }
        out.kind = AmountReading::Binary;
        out.rest = static_cast<__int128>(r * 0x1p64);
        return out;
    }
    // The decimal of four places a double stands for, in units of 10^-4;
    // false when it stands for none.
    static bool decimalUnits(double r, std::int64_t *units)
    {
        const AmountReading x = read(r);
        if (x.kind != AmountReading::Units)
            return false;
        *units = x.units;
        return true;
    }
    void add(size_t at, double r)
    {
        unsigned char &state = m_state[at];
        state |= kAny;
        if (!(state & kPlain)) {
            const AmountReading x = read(r);
            if (x.kind == AmountReading::Units && addUnits(at, x.units))
                return;
            if (x.kind == AmountReading::Nanos && addRest(m_nanos, kNanos, at, x.rest))
                return;
            if (x.kind == AmountReading::Binary && addRest(m_binary, kBinary, at, x.rest))
                return;
            toPlain(at);
        }
        setPlain(at, plainOf(at) + r);
    }
    // Adds a sum held exactly (another stage's).
    void add(size_t at, const ExactSum &e)
    {
        m_state[at] |= kAny;
        if (!(m_state[at] & kPlain) && addExact(at, e))
            return;
        const double v = double(e.units) / kUnitsPerOne + double(e.nanos) / 1e9 + double(e.binary) * 0x1p-64;
        if (!(m_state[at] & kPlain))
            toPlain(at);
        setPlain(at, plainOf(at) + v);
    }
    // Adds sum `from` of another part's sums.
    void add(size_t at, const GroupingSums &o, size_t from)
    {
        const unsigned char other = o.m_state[from];
        if (!(other & kAny))
            return;
        ExactSum e;
        if (!o.exact(from, &e)) {
            m_state[at] |= kAny;
            if (!(m_state[at] & kPlain))
                toPlain(at);
            setPlain(at, plainOf(at) + o.value(from));
            return;
        }
        add(at, e);
    }
    // Appends n sums of another part's sums, from `from`.
    void append(const GroupingSums &o, size_t from, size_t n)
    {
        const size_t before = m_units.size();
        const auto b = std::ptrdiff_t(from), e = std::ptrdiff_t(from + n);
        m_units.insert(m_units.end(), o.m_units.begin() + b, o.m_units.begin() + e);
        m_state.insert(m_state.end(), o.m_state.begin() + b, o.m_state.begin() + e);
        appendRest(m_nanos, o.m_nanos, before, from, n);
        appendRest(m_binary, o.m_binary, before, from, n);
    }
    bool any(size_t at) const { return (m_state[at] & kAny) != 0; }
    // The sum in units of 10^-4 when it is a decimal of four places held
    // exactly (no other value added, within the integers' range); false
    // otherwise.
    bool units(size_t at, std::int64_t *units) const
    {
        if (m_state[at] & (kPlain | kNanos | kBinary))
            return false;
        *units = m_units[at];
        return true;
    }
    // The sum as it is held exactly; false once it is a plain double.
    bool exact(size_t at, ExactSum *e) const
    {
        const unsigned char state = m_state[at];
        if (state & kPlain)
            return false;
        e->units = m_units[at];
        e->nanos = (state & kNanos) ? m_nanos[at] : 0;
        e->binary = (state & kBinary) ? m_binary[at] : 0;
        return true;
    }
    // Whether value() gives the sum back exactly when it is read again
    // (read()): a decimal of four places below 2^52 units (where each has a
    // double of its own) that its double is read as, or a plain double.
    bool heldByValue(size_t at) const
    {
        const unsigned char state = m_state[at];
        if (state & kPlain)
            return true;
        const std::int64_t u = m_units[at];
        if ((state & (kNanos | kBinary)) || u <= -(std::int64_t(1) << 52) || u >= (std::int64_t(1) << 52))
            return false;
        const AmountReading back = read(double(u) / kUnitsPerOne);
        return back.kind == AmountReading::Units && back.units == u;
    }
    // Sum `at` back to no value.
    void reset(size_t at)
    {
        m_state[at] = 0;
        m_units[at] = 0;
        if (!m_nanos.empty())
            m_nanos[at] = 0;
        if (!m_binary.empty())
            m_binary[at] = 0;
    }
    double value(size_t at) const
    {
        const unsigned char state = m_state[at];
        if (state & kPlain)
            return plainOf(at);
        double v = double(m_units[at]) / kUnitsPerOne;
        if (state & kNanos)
            v = double(static_cast<__int128>(m_units[at]) * 100000 + m_nanos[at]) / 1e9;
        return (state & kBinary) ? v + double(m_binary[at]) * 0x1p-64 : v;
    }

private:
    enum : unsigned char { kAny = 1, kNanos = 2, kBinary = 4, kPlain = 8 };
    // What a rest may hold (a sum of two never passes the 128 bits).
    static constexpr __int128 kRestLimit = static_cast<__int128>(1) << 125;
    // Below this, the units of a value fit 64 bits.
    static constexpr double kLargestUnits = 9e14;
    // From 10^10 on (|r| < kLargestUnits): the decimal r stands for, in units
    // of 10^-4 (see AmountReading); false when it stands for none. Worked out
    // exactly on r's binary value: |r| = m * 2^-s, so that |r| * 10^4 * 2^s
    // is the whole number m * 10^4, in which a unit of r's last place is
    // 10^4 and a decimal of u units is u * 2^s.
    static bool readLarge(double r, std::int64_t *units)
    {
        static constexpr std::int64_t kTenInt[] = {1, 10, 100, 1000, 10000};
        static constexpr __int128 kLastPlace = 10000, kWindow = 4 * kLastPlace;
        int exponent = 0;
        const double fraction = std::frexp(std::abs(r), &exponent); // in [0.5, 1)
        const std::int64_t m = static_cast<std::int64_t>(std::ldexp(fraction, 53));
        const int s = 53 - exponent; // 3 to 19 here
        const __int128 scaled = static_cast<__int128>(m) * 10000;
        // The nearest decimal of `places` places, its step and its distance.
        struct Nearest {
            __int128 step, distance, units;
        };
        const auto nearest = [&](int places) {
            const __int128 step = static_cast<__int128>(kTenInt[4 - places]) << s;
            const __int128 q = (scaled + step / 2) / step;
            return Nearest{step, q * step - scaled, q * kTenInt[4 - places]};
        };
        const auto take = [&](__int128 u) {
            *units = static_cast<std::int64_t>(r < 0 ? -u : u);
            return true;
        };
        // The decimal of the fewest places whose double r is, among those
        // whose step is wider than r's last place: the double lies within
        // half a unit of its last place of it (a quarter below a power of
        // two); on a tie, the double of even m.
        const bool powerOfTwo = m == (std::int64_t(1) << 52);
        for (int places = 0; places <= 4; ++places) {
            const Nearest n = nearest(places);
            const __int128 half = powerOfTwo && n.distance < 0 ? kLastPlace / 4 : kLastPlace / 2;
            if (n.step > kLastPlace
                && ((n.distance < half && n.distance > -half)
                    || ((n.distance == half || n.distance == -half) && m % 2 == 0)))
                return take(n.units);
        }
        // Where a ten-thousandth is no wider than r's last place, the nearest.
        if (nearest(4).step <= kLastPlace)
            return take(nearest(4).units);
        // Else the decimal of the fewest places within the window, where half
        // their step is wider than it.
        for (int places = 0; places <= 4; ++places) {
            const Nearest n = nearest(places);
            if (n.step > 2 * kWindow && n.distance <= kWindow && n.distance >= -kWindow)
                return take(n.units);
        }
        return false;
    }
    // Below 10^10 and outside the noise window: the decimal of its fifteen
    // significant digits read to the ninth decimal at most (one of four
    // places: Units), when it has no more places than nine; false otherwise.
    static bool readDigits(double r, double a, AmountReading *out)
    {
        // kTen[k + kTenZero] = 10^k
        static constexpr int kTenZero = 15;
        static constexpr double kTen[] = {1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7,
                                          1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,  1e1,  1e2,
                                          1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,  1e10};
        static constexpr std::int64_t kTenInt[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
        // 10^e <= a < 10^(e + 1); below 10^-10 the ninth decimal is nought
        int e = -10;
        if (a >= 1e-10) {
            e = std::clamp(static_cast<int>(std::floor(std::ilogb(a) * 0.30102999566398120)), -10, 9);
            if (e < 9 && a >= kTen[e + 1 + kTenZero])
                ++e;
        }
        const int places = std::min(9, 14 - e); // the decimals read
        const double scaled = r * kTen[places + kTenZero];
        const double m = std::nearbyint(scaled); // below 10^15: exact
        const std::int64_t digits = static_cast<std::int64_t>(m);
        const std::int64_t perUnit = kTenInt[places - 4];
        if (digits % perUnit == 0) {
            out->kind = AmountReading::Units;
            out->units = digits / perUnit;
            return true;
        }
        // Below 10^5 the fifteen digits go past the ninth decimal: they must
        // be nought there (scaled - m is exact; the product rounds by a
        // fifth of half the fifteenth digit at most).
        if (e < 5 && !(std::abs(scaled - m) < 0.5 * kTen[e - 5 + kTenZero]))
            return false;
        out->kind = AmountReading::Nanos;
        out->rest = static_cast<__int128>(digits) * kTenInt[9 - places];
        return true;
    }
    bool addUnits(size_t at, std::int64_t units)
    {
        std::int64_t sum;
        if (!__builtin_add_overflow(m_units[at], units, &sum)) {
            m_units[at] = sum;
            return true;
        }
        // past 64 bits: the units so far join the nanos
        if (!addRest(m_nanos, kNanos, at, static_cast<__int128>(m_units[at]) * 100000))
            return false;
        m_units[at] = units;
        return true;
    }
    bool addRest(std::vector<__int128> &rest, unsigned char kind, size_t at, __int128 x)
    {
        if (x == 0)
            return true;
        if (rest.empty())
            rest.assign(m_units.size(), 0);
        const __int128 sum = rest[at] + x; // both below 2^125
        if (sum >= kRestLimit || sum <= -kRestLimit)
            return false;
        rest[at] = sum;
        m_state[at] |= kind;
        return true;
    }
    // All of an exact sum added, or nothing (false: it does not fit).
    bool addExact(size_t at, const ExactSum &e)
    {
        if (e.nanos >= kRestLimit || e.nanos <= -kRestLimit || e.binary >= kRestLimit || e.binary <= -kRestLimit)
            return false;
        std::int64_t units;
        __int128 fold = 0; // the units that leave their 64 bits
        if (__builtin_add_overflow(m_units[at], e.units, &units)) {
            fold = static_cast<__int128>(m_units[at]) * 100000;
            units = e.units;
        }
        const __int128 nanos = ((m_state[at] & kNanos) ? m_nanos[at] : 0) + e.nanos + fold;
        const __int128 binary = ((m_state[at] & kBinary) ? m_binary[at] : 0) + e.binary;
        if (nanos >= kRestLimit || nanos <= -kRestLimit || binary >= kRestLimit || binary <= -kRestLimit)
            return false;
        m_units[at] = units;
        if (nanos != 0 || (m_state[at] & kNanos)) {
            if (m_nanos.empty())
                m_nanos.assign(m_units.size(), 0);
            m_nanos[at] = nanos;
            m_state[at] |= kNanos;
        }
        if (binary != 0 || (m_state[at] & kBinary)) {
            if (m_binary.empty())
                m_binary.assign(m_units.size(), 0);
            m_binary[at] = binary;
            m_state[at] |= kBinary;
        }
        return true;
    }
    void appendRest(std::vector<__int128> &rest, const std::vector<__int128> &other, size_t before, size_t from,
                    size_t n)
    {
        if (!other.empty()) {
            if (rest.empty())
                rest.assign(before, 0);
            rest.insert(rest.end(), other.begin() + std::ptrdiff_t(from), other.begin() + std::ptrdiff_t(from + n));
        } else if (!rest.empty()) {
            rest.resize(m_units.size(), 0);
        }
    }
    // A sum that left the exact range: its value so far, as a double kept
    // in its units' place.
    void toPlain(size_t at)
    {
        const double v = value(at);
        m_state[at] = static_cast<unsigned char>((m_state[at] | kPlain) & ~(kNanos | kBinary));
        setPlain(at, v);
    }
    double plainOf(size_t at) const
    {
        double d;
        std::memcpy(&d, &m_units[at], sizeof d);
        return d;
    }
    void setPlain(size_t at, double d) { std::memcpy(&m_units[at], &d, sizeof d); }
    std::vector<std::int64_t> m_units;
    std::vector<unsigned char> m_state;
    std::vector<__int128> m_nanos;  // empty until a decimal of more places comes
    std::vector<__int128> m_binary; // empty until a value that is no decimal comes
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
        if (n > 0) // an empty key may have no bytes at all (a null pointer)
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
        return len == key.size() && (len == 0 || std::memcmp(m_keys.data() + at, key.data(), len) == 0);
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
