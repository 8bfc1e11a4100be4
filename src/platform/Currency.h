#pragma once
// Fixed-point amounts with four decimals (the Windows Currency type).
//
// Texts are read under the regional settings (QLocale(): decimal "," and
// thousands "." for the pinned Spanish (Argentina) locale); more than four
// decimals round to four with ties to even, computed on the digits (no
// binary floating point on the way).
#include <QString>
#include <QtGlobal>

namespace platform {

class Currency {
public:
    static constexpr qint64 kScale = 10000;
    constexpr Currency() = default;
    // From a whole number of ten-thousandths.
    static constexpr Currency fromUnits(qint64 units)
    {
        Currency c;
        c.m_units = units;
        return c;
    }
    // From a double, rounded to four decimals with ties to even.
    static Currency fromDouble(double value);
    // The amount a text holds; blank or no number gives 0 (*ok false for
    // text that holds no number or overflows; blank is ok).
    static Currency fromText(const QString &text, bool *ok = nullptr);

    constexpr qint64 units() const { return m_units; }
    double toDouble() const { return double(m_units) / double(kScale); }
    // Rounded to `decimals` places (0..4) with ties to even (through
    // Decimal, the one rounding).
    Currency rounded(int decimals) const;
    // Rounded to `decimals` places (0..4) with ties away from zero: the
    // rounding of every figure a document or a receipt prints (see Decimal).
    Currency roundedHalfAway(int decimals) const;
    // Plain text with "." as the decimal separator and no thousands:
    // decimals -1 gives the shortest form ("12.5", "3", "-0.0001").
    QString toFormulaText(int decimals = -1) const;
    // The same under the regional settings' decimal separator; with
    // `thousands` the whole part is grouped by threes with the regional
    // thousands separator ("1.234.567,50").
    QString toText(int decimals = -1, bool thousands = false) const;

    Currency operator+(Currency o) const { return fromUnits(m_units + o.m_units); }
    Currency operator-(Currency o) const { return fromUnits(m_units - o.m_units); }
    Currency operator-() const { return fromUnits(-m_units); }
    Currency &operator+=(Currency o)
    {
        m_units += o.m_units;
        return *this;
    }
    Currency &operator-=(Currency o)
    {
        m_units -= o.m_units;
        return *this;
    }
    friend bool operator==(Currency a, Currency b) { return a.m_units == b.m_units; }
    friend auto operator<=>(Currency a, Currency b) { return a.m_units <=> b.m_units; }

private:
    qint64 m_units = 0;
};

// Text to amount (blank gives 0).
inline Currency textToAmount(const QString &text)
{
    return Currency::fromText(text);
}

// Rounds half to even with std::nearbyint.
double roundHalfEven(double value, int decimals = 0);

__extension__ typedef __int128 Int128;

// How a value halfway between two is rounded: away from zero (every figure of
// a document or a receipt, the way their stored totals were worked) or to
// the even neighbour (the kitchen tickets' line amounts, and Currency's own
// rounded()).
enum class Rounding { HalfAwayFromZero, HalfToEven };

// An exact decimal number: a stored value as the decimal it writes (a double
// read on its fifteen significant digits, as Currency::fromDouble: 25.125,
// not the 25.12499... the double holds; a text with every decimal it has),
// with sums and products kept exact in 128 bits. The figures of documents
// and receipts are worked in it and rounded once, where they are printed,
// with roundedHalfAway: to the cent, ties away from zero, the way the
// documents' stored totals (and the totals the tax agency authorised) were
// worked. A product too large for 128 bits loses its last decimals (such an
// amount is far beyond what a document prints). Every rounding of those
// figures goes through it (rounded, roundedCurrency, dividedBy, toText), so
// one rule decides every tie.
class Decimal {
public:
    constexpr Decimal() = default;
    static Decimal fromDouble(double value);
    // The amount a text holds under the regional settings (as
    // Currency::fromText, every decimal kept); blank or no number gives 0.
    static Decimal fromText(const QString &text, bool *ok = nullptr);
    // A plain number as a formula writes it ("1234.5", "-0.995", "1.5e-05":
    // "." decimal, no thousands), every decimal kept; blank gives 0, no
    // number 0 with *ok false.
    static Decimal fromFormulaText(const QString &text, bool *ok = nullptr);
    static constexpr Decimal fromCurrency(Currency c) { return Decimal(c.units(), 4); }
    static constexpr Decimal fromInt(qint64 n) { return Decimal(n, 0); }

    // The value divided by `divisor` (> 0) and rounded once to `decimals`
    // places (0..4) as `mode` says; beyond the range of Currency it stops at
    // the largest amount of the sign.
    Currency roundedCurrency(int decimals, Rounding mode, qint64 divisor = 1) const;
    // The same, ties away from zero: the figures of documents and receipts.
    Currency roundedHalfAway(int decimals, qint64 divisor = 1) const
    {
        return roundedCurrency(decimals, Rounding::HalfAwayFromZero, divisor);
    }
    // The value rounded once to `decimals` places (0..38).
    Decimal rounded(int decimals, Rounding mode = Rounding::HalfAwayFromZero) const;
    // The value divided by `divisor` and rounded once to `decimals` places
    // (0..38); 0 when the divisor is 0.
    Decimal dividedBy(const Decimal &divisor, int decimals, Rounding mode = Rounding::HalfAwayFromZero) const;
    // The value to at most `maxDecimals` places (rounded as `mode` says) and
    // at least `minDecimals`, the zeros beyond those dropped, under the
    // regional settings ("1.234,56789" with `thousands`).
    QString toText(int minDecimals, int maxDecimals, bool thousands = false,
                   Rounding mode = Rounding::HalfAwayFromZero) const;
    double toDouble() const;
    int sign() const { return m_digits < 0 ? -1 : m_digits > 0 ? 1 : 0; }

    Decimal operator+(const Decimal &o) const;
    Decimal operator-(const Decimal &o) const { return *this + -o; }
    Decimal operator-() const { return Decimal(-m_digits, m_scale); }
    Decimal operator*(const Decimal &o) const;
    Decimal &operator+=(const Decimal &o) { return *this = *this + o; }
    friend bool operator==(const Decimal &a, const Decimal &b) { return (a - b).sign() == 0; }
    friend bool operator<(const Decimal &a, const Decimal &b) { return (a - b).sign() < 0; }

private:
    constexpr Decimal(Int128 digits, int scale) : m_digits(digits), m_scale(scale) {}
    Decimal normalized() const; // trailing zeros of the decimals dropped
    Int128 m_digits = 0;        // value = m_digits x 10^-m_scale
    int m_scale = 0;            // 0..38
};

} // namespace platform
