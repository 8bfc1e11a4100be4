// Decimal numbers, the ordered dictionary and the one-based collection.
#include "JsonValue.h"

#include <gtest/gtest.h>

namespace {

using JSON::Decimal;

// Parses the text, adding a test failure that names it when the result is not Ok; the Decimal is
// returned either way.
Decimal dec(const char16_t *text)
{
    Decimal d;
    EXPECT_EQ(Decimal::parse(QStringView(text), d), Decimal::ParseResult::Ok) << QString::fromUtf16(text).toStdString();
    return d;
}

TEST(Decimal, TextAndEquality)
{
    // Equality compares numeric value, not written form: 1.50 equals 1.5 yet keeps scale 2, and
    // 100 equals 1e2.
    EXPECT_EQ(dec(u"1.50"), dec(u"1.5"));
    EXPECT_EQ(dec(u"1.50").scale(), 2);
    EXPECT_EQ(dec(u"100"), dec(u"1e2"));
    EXPECT_NE(dec(u"0.1"), dec(u"0.01"));
    EXPECT_NE(dec(u"-1"), dec(u"1"));
    // Negative zero equals zero and prints without a sign, whatever its scale.
    EXPECT_EQ(dec(u"-0"), dec(u"0"));
    EXPECT_EQ(dec(u"-0.000").toString(), QStringLiteral("0"));
    EXPECT_EQ(dec(u"-12.5").toString(QLatin1Char(',')), QStringLiteral("-12,5"));
    EXPECT_EQ(dec(u"0.0000000000000000000000000001").toString(), QStringLiteral("0.0000000000000000000000000001"));
    EXPECT_DOUBLE_EQ(dec(u"-2.25").toDouble(), -2.25);
    // The most negative qint64 prints in full, even though its magnitude does not fit a positive
    // qint64.
    EXPECT_EQ(Decimal::fromInt64(std::numeric_limits<qint64>::min()).toString(),
              QStringLiteral("-9223372036854775808"));
}

TEST(Decimal, Refusals)
{
    struct Row {
        const char16_t *text;
        Decimal::ParseResult result;
    };
    // Malformed signs, points and exponents are Invalid; 1e29 and huge positive exponents are
    // Overflow, while a huge negative exponent still parses Ok.
    const Row rows[] = {
        {u"", Decimal::ParseResult::Invalid},
        {u"+", Decimal::ParseResult::Invalid},
        {u".", Decimal::ParseResult::Invalid},
        {u"1.2.3", Decimal::ParseResult::Invalid},
        {u"1e", Decimal::ParseResult::Invalid},
        {u"1e+", Decimal::ParseResult::Invalid},
        {u"1e2e3", Decimal::ParseResult::Invalid},
        {u"--1", Decimal::ParseResult::Invalid},
        {u"1-", Decimal::ParseResult::Invalid},
        {u"e5", Decimal::ParseResult::Invalid},
        {u"1e29", Decimal::ParseResult::Overflow},
        {u"9e999999999999999999999", Decimal::ParseResult::Overflow},
        {u"1e-999999999999999999", Decimal::ParseResult::Ok},
    };
    for (const Row &r : rows) {
        Decimal d;
        EXPECT_EQ(Decimal::parse(QStringView(r.text), d), r.result) << QString::fromUtf16(r.text).toStdString();
    }
}

TEST(Dictionary, ExactKeysInInsertionOrderSmallAndLarge)
{
    // A small dictionary and one 20 entries past IndexThreshold must behave the same way; keys go
    // in from kN down to k1, so keyAt(0) is the largest.
    for (int size : {3, JSON::Dictionary::IndexThreshold + 20}) {
        JSON::Dictionary d;
        for (int i = size; i > 0; --i)
            EXPECT_TRUE(d.add(QStringLiteral("k%1").arg(i), JSON::Value(Decimal::fromInt64(i))));
        // add refuses a key already present, and the count stays unchanged.
        EXPECT_FALSE(d.add(QStringLiteral("k1"), JSON::Value(true)));
        EXPECT_EQ(d.count(), size);
        EXPECT_EQ(d.keyAt(0), QStringLiteral("k%1").arg(size));
        EXPECT_EQ(d.value(QStringLiteral("k1")).number().toString(), QStringLiteral("1"));
        EXPECT_TRUE(d.value(QStringLiteral("K1")).isEmpty()) << "keys compare exactly";
        d.set(QStringLiteral("k2"), JSON::Value(QStringLiteral("two")));
        EXPECT_EQ(d.value(QStringLiteral("k2")).text(), QStringLiteral("two"));
        // set on an existing key replaces its value in place: k2 was added second to last, so it
        // stays at size - 2, then moves to size - 3 once the first key is removed.
        EXPECT_EQ(d.indexOf(QStringLiteral("k2")), size - 2);
        EXPECT_TRUE(d.remove(QStringLiteral("k%1").arg(size)));
        EXPECT_EQ(d.indexOf(QStringLiteral("k2")), size - 3);
        EXPECT_EQ(d.count(), size - 1);
    }
}

TEST(Collection, NumberedFromOne)
{
    JSON::Collection c;
    c.add(JSON::Value(QStringLiteral("a")));
    c.add(JSON::Value(QStringLiteral("c")));
    // Positions are one-based, so inserting at 2 puts b before c.
    c.insert(2, JSON::Value(QStringLiteral("b")));
    EXPECT_EQ(c.count(), 3);
    EXPECT_EQ(c.item(1).text(), QStringLiteral("a"));
    EXPECT_EQ(c.item(2).text(), QStringLiteral("b"));
    EXPECT_EQ(c.item(3).text(), QStringLiteral("c"));
    // Position 0, position 4 past the count, and negative positions each raise error 9.
    for (int bad : {0, 4, -1}) {
        try {
            c.item(bad);
            ADD_FAILURE() << bad;
        } catch (const JSON::RuntimeError &e) {
            EXPECT_EQ(e.number(), 9);
        }
    }
    // Removing item 1 shifts the rest down, so b becomes item 1.
    c.remove(1);
    EXPECT_EQ(c.item(1).text(), QStringLiteral("b"));
}

TEST(Value, ObjectsHeldByReference)
{
    auto d = JSON::newDictionary();
    const JSON::Value a(d);
    const JSON::Value b = a;
    // A Value made from a dictionary shares it: an entry added afterwards through d is seen
    // through the copy b.
    d->add(QStringLiteral("x"), JSON::Value::null());
    EXPECT_EQ(b.object().count(), 1);
    EXPECT_EQ(a, b);
}

TEST(Value, DateText)
{
    // A midnight time prints only the date, other times append hh:mm:ss, and the date 1899-12-30
    // prints only the time.
    EXPECT_EQ(JSON::dateText(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), QStringLiteral("05/03/2024"));
    EXPECT_EQ(JSON::dateText(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))), QStringLiteral("05/03/2024 14:07:09"));
    EXPECT_EQ(JSON::dateText(QDateTime(QDate(1899, 12, 30), QTime(8, 0))), QStringLiteral("08:00:00"));
}

} // namespace
