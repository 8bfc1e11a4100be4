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

Decimal::ParseResult Decimal::parse(const char16_t *p, const char16_t *end, Decimal &out)
{
    bool negative = false;
    if (p < end && (*p == u'+' || *p == u'-')) {
        negative = *p == u'-';
        ++p;
    }
    u128 m = 0;
    qint64 exp10 = 0; // value = m * 10^exp10
    bool anyDigit = false, seenPoint = false, full = false;
    int roundDigit = -1; // first digit that did not fit the mantissa
    bool sticky = false; // a non-zero digit after it
    for (; p < end; ++p) {
        const char16_t c = *p;
        if (isDigit(c)) {
            anyDigit = true;
            const unsigned d = c - u'0';
            if (!full) {
                if (m == 0 && d == 0) {
                    if (seenPoint)
                        --exp10;
                    continue;
                }
                const u128 next = m * 10 + d;
                if (next <= kMax96) {
                    m = next;
                    if (seenPoint)
                        --exp10;
                    continue;
                }
                full = true;
            }
            if (roundDigit < 0)
                roundDigit = int(d);
            else if (d != 0)
                sticky = true;
            if (!seenPoint)
                ++exp10;
        } else if (c == u'.') {
            if (seenPoint)
                return ParseResult::Invalid;
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return ParseResult::Invalid;
    if (p < end) {
        if (*p != u'e' && *p != u'E')
            return ParseResult::Invalid;
        ++p;
        bool expNegative = false;
        if (p < end && (*p == u'+' || *p == u'-')) {
            expNegative = *p == u'-';
            ++p;
        }
        if (p == end)
            return ParseResult::Invalid;
        qint64 e = 0;
        for (; p < end; ++p) {
            if (!isDigit(*p))
                return ParseResult::Invalid;
            if (e < 100000000) // saturates: far beyond any representable exponent
                e = e * 10 + (*p - u'0');
        }
        exp10 += expNegative ? -e : e;
    }

    const bool extraNonZero = roundDigit > 0 || sticky;
    if (exp10 < -MaxScale) {
        // Too many fraction places: divide, rounding half to even, taking
        // the digits dropped earlier into account.
        const qint64 drop = -MaxScale - exp10;
        if (drop > 38) {
            m = 0;
        } else {
            const u128 div = pow10(int(drop));
            u128 q = m / div;
            const u128 r = m % div;
            const u128 half = div / 2;
            if (r > half || (r == half && (extraNonZero || (q & 1))))
                ++q;
            m = q;
        }
        exp10 = -MaxScale;
    } else if (roundDigit >= 0) {
        if (roundDigit > 5 || (roundDigit == 5 && (sticky || (m & 1)))) {
            ++m;
            if (m > kMax96) {
                const unsigned last = unsigned(m % 10);
                m = m / 10 + (last >= 5 ? 1 : 0);
                ++exp10;
            }
        }
    }
    if (m == 0) {
        out = Decimal();
        return ParseResult::Ok;
    }
    while (exp10 > 0) {
        if (m > kMax96 / 10)
            return ParseResult::Overflow;
        m *= 10;
        --exp10;
    }
    Decimal d;
    d.setMantissa(m);
    d.m_scale = quint8(-exp10);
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
