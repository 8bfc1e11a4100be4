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
    // Rounded to `decimals` places (0..4) with ties to even.
    Currency rounded(int decimals) const;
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

// Rounds half to even with std::nearbyint (the rounding every amount uses).
double roundHalfEven(double value, int decimals = 0);

} // namespace platform
