#include "Decimal.h"

#include <cmath>

namespace JSON {

namespace {

using u128 = unsigned __int128;
constexpr u128 kMax96 = (u128(1) << 96) - 1;

u128 pow10(int n)
{
    u128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

inline bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Removes trailing zeros of the fraction: 1.500 (scale 3) becomes 15 (scale 1).
void normalise(u128 &m, int &scale)
{
    while (scale > 0 && m % 10 == 0) {
        m /= 10;
        --scale;
    }
}

} // namespace

Decimal Decimal::fromInt64(qint64 v)
{
    Decimal d;
    d.m_negative = v < 0;
    const quint64 magnitude = v < 0 ? quint64(0) - quint64(v) : quint64(v);
    d.setMantissa(magnitude);
    return d;
}

namespace {

// The digits of a number as they are read: a mantissa of at most 96 bits,
// its power of ten, and what the digits that did not fit leave for rounding.
struct DigitScan {
    u128 m = 0;
    qint64 exp10 = 0; // value = m * 10^exp10
    bool anyDigit = false;
    int roundDigit = -1; // first digit that did not fit the mantissa
    bool sticky = false; // a non-zero digit after it
};

// Reads digits and one point from p; false on a second point. p stops at
// the first other character.
bool scanDigits(const char16_t *&p, const char16_t *end, DigitScan &s)
{
    bool seenPoint = false, full = false;
    for (; p < end; ++p) {
        const char16_t c = *p;
        if (c == u'.') {
            if (seenPoint)
                return false;
            seenPoint = true;
            continue;
        }
        if (!isDigit(c))
            break;
        s.anyDigit = true;
        const unsigned d = c - u'0';
        if (!full) {
            if (s.m == 0 && d == 0) {
                if (seenPoint)
                    --s.exp10;
                continue;
            }
            const u128 next = s.m * 10 + d;
            if (next <= kMax96) {
                s.m = next;
                if (seenPoint)
                    --s.exp10;
                continue;
            }
            full = true;
        }
        if (s.roundDigit < 0)
            s.roundDigit = int(d);
        else if (d != 0)
            s.sticky = true;
        if (!seenPoint)
            ++s.exp10;
    }
    return true;
}

// Reads an exponent ("e", sign, digits) that must end the text; false when
// what is left is not one.
bool scanExponent(const char16_t *p, const char16_t *end, qint64 &exp10)
{
    if (*p != u'e' && *p != u'E')
        return false;
    ++p;
    bool expNegative = false;
    if (p < end && (*p == u'+' || *p == u'-')) {
        expNegative = *p == u'-';
        ++p;
    }
    if (p == end)
        return false;
    qint64 e = 0;
    for (; p < end; ++p) {
        if (!isDigit(*p))
            return false;
        if (e < 100000000) // saturates: far beyond any representable exponent
            e = e * 10 + (*p - u'0');
    }
    exp10 += expNegative ? -e : e;
    return true;
}

// Brings the scan to at most MaxScale fraction places and rounds in the
// digits dropped, half to even.
void roundScan(DigitScan &s, qint64 maxScale)
{
    const bool extraNonZero = s.roundDigit > 0 || s.sticky;
    if (s.exp10 < -maxScale) {
        // Too many fraction places: divide, taking the digits dropped
        // earlier into account.
        const qint64 drop = -maxScale - s.exp10;
        if (drop > 38) {
            s.m = 0;
        } else {
            const u128 div = pow10(int(drop));
            u128 q = s.m / div;
            const u128 r = s.m % div;
            const u128 half = div / 2;
            if (r > half || (r == half && (extraNonZero || (q & 1))))
                ++q;
            s.m = q;
        }
        s.exp10 = -maxScale;
    } else if (s.roundDigit >= 0) {
        // At the largest mantissa the value lies less than one unit above
        // it, while the next value the decimal holds above it (a multiple of
        // ten units, at one decimal place fewer) lies at least four units
        // away: the largest mantissa is the nearest.
        if (s.m < kMax96 && (s.roundDigit > 5 || (s.roundDigit == 5 && (s.sticky || (s.m & 1)))))
            ++s.m;
    }
}

} // namespace

Decimal::ParseResult Decimal::parse(const char16_t *p, const char16_t *end, Decimal &out)
{
    bool negative = false;
    if (p < end && (*p == u'+' || *p == u'-')) {
        negative = *p == u'-';
        ++p;
    }
    DigitScan s;
    if (!scanDigits(p, end, s) || !s.anyDigit)
        return ParseResult::Invalid;
    if (p < end && !scanExponent(p, end, s.exp10))
        return ParseResult::Invalid;
    roundScan(s, MaxScale);
    if (s.m == 0) {
        out = Decimal();
        return ParseResult::Ok;
    }
    while (s.exp10 > 0) {
        if (s.m > kMax96 / 10)
            return ParseResult::Overflow;
        s.m *= 10;
        --s.exp10;
    }
    Decimal d;
    d.setMantissa(s.m);
    d.m_scale = quint8(-s.exp10);
    d.m_negative = negative;
    out = d;
    return ParseResult::Ok;
}

QString Decimal::toString(QChar decimalPoint) const
{
    u128 m = mantissa();
    int scale = m_scale;
    normalise(m, scale);
    char16_t digits[48];
    int n = 0;
    do {
        digits[n++] = char16_t(u'0' + unsigned(m % 10));
        m /= 10;
    } while (m != 0);
    while (n <= scale)
        digits[n++] = u'0';
    QString out;
    out.reserve(n + 2);
    if (m_negative && !isZero())
        out += QLatin1Char('-');
    for (int i = n - 1; i >= 0; --i) {
        out += QChar(digits[i]);
        if (i == scale && scale > 0)
            out += decimalPoint;
    }
    return out;
}

double Decimal::toDouble() const
{
    const double v = double(mantissa()) / std::pow(10.0, m_scale);
    return m_negative ? -v : v;
}

bool Decimal::operator==(const Decimal &o) const
{
    if (isZero() || o.isZero())
        return isZero() && o.isZero();
    u128 a = mantissa(), b = o.mantissa();
    int sa = m_scale, sb = o.m_scale;
    normalise(a, sa);
    normalise(b, sb);
    return m_negative == o.m_negative && sa == sb && a == b;
}

} // namespace JSON
