#pragma once
// An exact decimal number: a 96-bit unsigned integer, a sign and a decimal
// scale from 0 to 28 (value = mantissa / 10^scale), the range of the
// platform's Decimal type (28 to 29 significant digits).
#include <QString>
#include <QStringView>
#include <cstdint>

namespace JSON {

class Decimal {
public:
    static constexpr int MaxScale = 28;

    enum class ParseResult { Ok, Invalid, Overflow };

    Decimal() = default;
    static Decimal fromInt64(qint64 v);
    // Reads "[+-]digits[.digits][(e|E)[+-]digits]" ("." always the decimal
    // point; at least one digit before the exponent). Digits beyond the 96-bit
    // mantissa are rounded half to even; fractions beyond 28 places likewise;
    // an integer part too large for 96 bits is an overflow.
    static ParseResult parse(const char16_t *begin, const char16_t *end, Decimal &out);
    static ParseResult parse(QStringView text, Decimal &out)
    {
        return parse(reinterpret_cast<const char16_t *>(text.utf16()),
                     reinterpret_cast<const char16_t *>(text.utf16()) + text.size(), out);
    }

    bool isNegative() const { return m_negative; }
    bool isZero() const { return m_lo == 0 && m_hi == 0; }
    int scale() const { return m_scale; }
    // Decimal text without trailing fraction zeros ("325", "-0.5", "0").
    QString toString(QChar decimalPoint = QLatin1Char('.')) const;
    double toDouble() const;

    // Numeric equality (1.50 equals 1.5).
    bool operator==(const Decimal &o) const;
    bool operator!=(const Decimal &o) const { return !(*this == o); }

private:
    unsigned __int128 mantissa() const { return (static_cast<unsigned __int128>(m_hi) << 64) | m_lo; }
    void setMantissa(unsigned __int128 m)
    {
        m_lo = static_cast<quint64>(m);
        m_hi = static_cast<quint32>(m >> 64);
    }

    quint64 m_lo = 0;
    quint32 m_hi = 0;
    quint8 m_scale = 0;
    bool m_negative = false;
};

} // namespace JSON
