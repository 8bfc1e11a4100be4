// The sums of a report's groups read by several readers at once: exact to
// the decimal, the same bits whatever the order of the rows and however they
// are split into parts.
#include "SqliteFunctions.h"
#include "SqliteGroups.h"
#include "YearTotals.h"

#include <QVariant>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using sqlitegroups::AmountReading;
using sqlitegroups::ExactSum;
using sqlitegroups::GroupingSums;

std::uint64_t bits(double d)
{
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// The values shuffled by `seed`, split into `parts` parts summed apart and
// then added together in a shuffled order of the parts.
double summedInParts(const std::vector<double> &values, int parts, unsigned seed)
{
    std::vector<double> v = values;
    std::mt19937 rng(seed);
    std::shuffle(v.begin(), v.end(), rng);
    std::vector<GroupingSums> sums(static_cast<size_t>(parts));
    for (GroupingSums &s : sums)
        s.grow(1);
    for (size_t i = 0; i < v.size(); ++i)
        sums[i % static_cast<size_t>(parts)].add(0, v[i]);
    std::vector<int> order(static_cast<size_t>(parts));
    for (int i = 0; i < parts; ++i)
        order[static_cast<size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), rng);
    GroupingSums total;
    total.grow(1);
    for (int p : order)
        total.add(0, sums[static_cast<size_t>(p)], 0);
    return total.value(0);
}

// The values summed into one sum, held exactly.
ExactSum exactSum(const std::vector<double> &values)
{
    GroupingSums s;
    s.grow(1);
    for (double v : values)
        s.add(0, v);
    ExactSum e;
    EXPECT_TRUE(s.exact(0, &e));
    return e;
}

// A sum in units of 10^-9 (no binary rest below them).
__int128 nanosOf(const ExactSum &e)
{
    std::uint64_t below = 0;
    const __int128 n = e.nanosBelow(&below);
    EXPECT_EQ(below, 0u);
    return n;
}

} // namespace

// Amounts of a sales table (prices of two decimals times quantities times a
// rate of two decimals, both signs): every order and split gives the same
// bits, the nearest double to the exact decimal sum (counted here in whole
// units of 10^-4 beside them).
TEST(GroupingSums, TheDecimalSumWhateverTheOrderAndTheParts)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> cents(-500000, 2000000), qty(1, 40), rate(80000, 120000);
    std::vector<double> values;
    long long units = 0;
    for (int i = 0; i < 20000; ++i) {
        const int c = cents(rng), q = qty(rng), r = rate(rng);
        values.push_back(c / 100.0 * q * (r / 100.0));
        units += static_cast<long long>(c) * q * r;
    }
    const double first = summedInParts(values, 1, 1);
    for (int parts : {1, 3, 8, 64})
        for (unsigned seed : {2u, 3u, 4u})
            EXPECT_EQ(bits(summedInParts(values, parts, seed)), bits(first)) << parts << " parts, seed " << seed;
    EXPECT_EQ(first, static_cast<double>(units) / 1e4);
}

// An amount of half a cent stays half a cent: the double nearest the decimal
// sum, where the exact sum of the stored doubles rounds to the double below
// it (1.005 three times: 3.0149999999999997) or above it (42350.28 and
// 314556.405: 356906.68500000006), and where values cancel.
TEST(GroupingSums, HalfCentsStayHalfCents)
{
    struct Case {
        std::vector<double> values;
        double want;
    };
    const Case cases[] = {
        {{42350.28, 314556.405}, 356906.685},    {{0.1, 0.2, -0.3}, 0.0},
        {{20400.645, -0.005, 0.005}, 20400.645}, {{1.005, 1.005, 1.005}, 3.015},
        {{0.0001, 0.0002, 0.0003}, 0.0006},      {{-12.345, 12.345}, 0.0},
    };
    for (const Case &c : cases) {
        GroupingSums s;
        s.grow(2);
        for (double v : c.values)
            s.add(0, v);
        EXPECT_TRUE(s.any(0));
        EXPECT_FALSE(s.any(1));
        EXPECT_EQ(bits(s.value(0)), bits(c.want)) << c.values.front();
    }
}

// Values that are no decimal of four places (a quotient, an amount in the
// article's currency) are added exactly apart, in any order; values beyond
// the integers are kept as doubles; a sum of nothing is NULL.
TEST(GroupingSums, QuotientsHugeAmountsAndNothingAdded)
{
    std::vector<double> quotients;
    for (int i = 1; i <= 500; ++i)
        quotients.push_back(1234.56 * i / 987.65 + (i % 3 == 0 ? 0.25 : 0.0));
    const double first = summedInParts(quotients, 1, 1);
    for (int parts : {2, 7})
        EXPECT_EQ(bits(summedInParts(quotients, parts, 9)), bits(first)) << parts << " parts";
    long double near = 0;
    for (double v : quotients)
        near += v;
    EXPECT_NEAR(first, static_cast<double>(near), 1e-9);

    struct Case {
        std::vector<double> values;
        double want;
    };
    const Case cases[] = {
        {{1e16, 1, 1, -1e16, 0.1, 0.2, 0.3}, 2.6},
        {{1e30, 1, -1e30}, 0.0},
        {{1e19, 1e19, 1e19, 1e19, 1e19}, 5e19},
        {{9e14, 9e14, 0.5}, 1.8e15 + 0.5},
    };
    for (const Case &c : cases) {
        GroupingSums s;
        s.grow(1);
        for (double v : c.values)
            s.add(0, v);
        EXPECT_DOUBLE_EQ(s.value(0), c.want) << c.values.front();
    }
    GroupingSums a, b, none;
    a.grow(1);
    b.grow(1);
    none.grow(1);
    a.add(0, 0x1p59);
    b.add(0, 0x1p59);
    for (int i = 0; i < 8; ++i)
        a.add(0, b, 0); // past what the integers hold: a double from then on
    a.add(0, none, 0);  // a sum of nothing adds nothing
    EXPECT_EQ(a.value(0), 9 * 0x1p59);
    EXPECT_FALSE(none.any(0));
}

// Sums appended from another part keep their values, decimal or not.
TEST(GroupingSums, AppendedSumsKeepTheirValues)
{
    GroupingSums decimal, quotient, all;
    decimal.grow(2);
    quotient.grow(2);
    decimal.add(0, 10.25);
    quotient.add(1, 1.0 / 3);
    all.append(decimal, 0, 2);
    all.append(quotient, 0, 2);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all.value(0), 10.25);
    EXPECT_FALSE(all.any(1));
    EXPECT_FALSE(all.any(2));
    EXPECT_EQ(all.value(3), 1.0 / 3);
    all.add(0, 1.0 / 3);
    EXPECT_DOUBLE_EQ(all.value(0), 10.25 + 1.0 / 3);
}

// How each amount is read: the decimal of four places it lies within the
// noise of (a product, a sum, a monthly value moved by its updates), never
// taking a fifth decimal for noise; else below 10^10 the decimal its fifteen
// significant digits write, to the ninth decimal; from 10^10 on the decimal
// of the fewest places whose double it is, or that a product of them lies a
// few units of its last place from; any other value as itself.
TEST(GroupingSums, EachAmountIsReadAsTheDecimalItStandsFor)
{
    const double margin = -(-230245.89499999996) - -(-132332.7); // a margin as a report works it out
    struct Case {
        const char *name;
        double value;
        AmountReading::Kind kind;
        long long units; // units of 10^-4, or nanos of 10^-9
    };
    const Case cases[] = {
        {"a decimal of four places", 1234.5678, AmountReading::Units, 12345678},
        {"a fifth decimal at 10^9", 1000000000.12505, AmountReading::Nanos, 1000000000125050000},
        {"a fifth decimal at 10^9, negative", -1000000000.12505, AmountReading::Nanos, -1000000000125050000},
        {"four places at 10^9", 1000000000.125, AmountReading::Units, 10000000001250},
        {"a fifth decimal below 10^9", 999999999.00001, AmountReading::Nanos, 999999999000010000},
        {"a sixth decimal", 123456.123456, AmountReading::Nanos, 123456123456000},
        {"a ninth decimal", 0.000000001, AmountReading::Nanos, 1},
        {"a product of three decimals", 3 * 12.34 * 1.0, AmountReading::Units, 370200},
        {"a sum just below half a cent", 1.005 + 1.005 + 1.005, AmountReading::Units, 30150},
        {"a sum of two", 0.1 + 0.2, AmountReading::Units, 3000},
        {"a margin of larger amounts", margin, AmountReading::Units, 979131950},
        {"a monthly value after many updates", 982843.19999999937, AmountReading::Units, 9828432000},
        {"a fifth decimal at 10^8", 123456789.12345, AmountReading::Nanos, 123456789123450000},
        {"a ninth decimal and nothing more", 0.123456789, AmountReading::Nanos, 123456789},
        {"amounts that cancel", 3 * 0.1 - 0.2 - 0.1, AmountReading::Units, 0},
        {"a decimal of four places past 10^10", 98765432101.2345, AmountReading::Units, 987654321012345},
        {"a total read back near 2^52 units", 450359962737.0495, AmountReading::Units, 4503599627370495},
        {"a quotient", 1.0 / 3, AmountReading::Binary, 0},
        {"a fifth decimal past 10^10", 20000000000.00003, AmountReading::Binary, 0},
        {"a quotient past 10^10", 1e11 / 3, AmountReading::Binary, 0},
        {"a product of 10^10 on half a cent", 3 * 3333333333.335, AmountReading::Units, 100000000000050},
        {"a product of 10^10 on half a cent, negative", -3 * 3333333333.665, AmountReading::Units, -100000000009950},
        {"a product of four places past 10^10", 3 * 11111111111.1115, AmountReading::Units, 333333333333345},
        {"four places past 10^10, typed", 95000000000.0005, AmountReading::Units, 950000000000005},
        {"a product of three places past 10^11", 7 * 33333333333.335, AmountReading::Units, 2333333333333450},
        {"a trillion and a cent", 1000000000000.01, AmountReading::Units, 10000000000000100},
        {"three places past 10^12", 2500000000000.125, AmountReading::Units, 25000000000001250},
        {"two places past 10^12", 1234567890123.45, AmountReading::Units, 12345678901234500},
        {"a product of two places past 10^12", 3 * 1000000000000.13, AmountReading::Units, 30000000000003900},
        {"four places past 5.5 * 10^11: the nearest", 900000000000.0001, AmountReading::Units, 9000000000000001},
        {"past 2^60", 0x1p61, AmountReading::None, 0},
        {"not a number", std::nan(""), AmountReading::None, 0},
    };
    for (const Case &c : cases) {
        const AmountReading r = GroupingSums::read(c.value);
        EXPECT_EQ(r.kind, c.kind) << c.name;
        if (r.kind == AmountReading::Units) {
            EXPECT_EQ(r.units, c.units) << c.name;
        } else if (r.kind == AmountReading::Nanos) {
            EXPECT_EQ(static_cast<long long>(r.rest), c.units) << c.name;
        } else if (r.kind == AmountReading::Binary) {
            EXPECT_EQ(static_cast<double>(r.rest) * 0x1p-64, c.value) << c.name;
        }
        std::int64_t units = 0;
        EXPECT_EQ(GroupingSums::decimalUnits(c.value, &units), c.kind == AmountReading::Units) << c.name;
    }
}

// Sums of amounts with a fifth or later decimal are their decimal sums, to
// the last place, however many: a hundred lines of 1.000.000.000,00005 end
// on half a cent exactly; amounts of four places past what 64 bits of their
// units hold go on in the nanos; a trillion and a cent with half a cent
// is half a cent over, exactly; a quotient, added as itself, keeps its own
// digits.
TEST(GroupingSums, FifthDecimalsAndLargeSumsStayExact)
{
    EXPECT_EQ(nanosOf(exactSum(std::vector<double>(100, 1000000000.00005))),
              static_cast<__int128>(100000000000005) * 1000000);
    EXPECT_EQ(nanosOf(exactSum({1000000000.00245, 1000000000.00255, -0.005})),
              static_cast<__int128>(2000000000) * 1000000000);
    EXPECT_EQ(nanosOf(exactSum({1000000000.12505, 3 * 1000000000.12505, -2000000000.2501})),
              static_cast<__int128>(200000000025010) * 10000);
    // 2.000 amounts of 900.000 millions and a ten-thousandth: past the 2^63
    // units of 64 bits
    const ExactSum big = exactSum(std::vector<double>(2000, 900000000000.0001));
    EXPECT_EQ(nanosOf(big), static_cast<__int128>(18000000000000002) * 100000000);
    EXPECT_EQ(nanosOf(exactSum({1000000000000.01, 0.005})), static_cast<__int128>(1000000000000015) * 1000000);
    // a value that is no decimal, added as itself, beside decimals
    const ExactSum third = exactSum({1e11 / 3, 0.005});
    std::uint64_t below = 0;
    const __int128 nanos = third.nanosBelow(&below);
    EXPECT_EQ(nanos / 10000000, 3333333333333); // 33.333.333.333,33 and half a cent, below the next cent
    EXPECT_GT(nanos % 10000000, 0);
    // a sum carried in its bytes comes back whole
    unsigned char bytes[40];
    big.toBytes(bytes);
    ExactSum back;
    ASSERT_TRUE(ExactSum::fromBytes(bytes, sizeof bytes, &back));
    EXPECT_EQ(back, big);
    EXPECT_FALSE(ExactSum::fromBytes(bytes, 39, &back));
    GroupingSums s;
    s.grow(1);
    s.add(0, back);
    s.add(0, third);
    ExactSum both;
    ASSERT_TRUE(s.exact(0, &both));
    EXPECT_EQ(both.nanosBelow(&below), big.nanosBelow(&below) + nanos);
}

// A sum of every kind of value is the same, to the last unit, whatever the
// order of the rows and however they are split into parts; only a decimal
// of four places below 2^52 units is held by its double.
TEST(GroupingSums, MixedSumsWhateverTheOrderAndTheParts)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<long long> cents(-99999999, 99999999), fifth(0, 9);
    std::vector<double> values;
    for (int i = 0; i < 3000; ++i) {
        // 10^9 with a fifth decimal, quotients, decimals of four places
        values.push_back(1e9 + double(cents(rng) * 10 + fifth(rng)) / 1e5);
        values.push_back(i % 5 == 0 ? 1.0 / (i + 7) : 0.25 * i);
    }
    const auto split = [&](int parts, unsigned seed) {
        std::vector<double> v = values;
        std::mt19937 shuffle(seed);
        std::shuffle(v.begin(), v.end(), shuffle);
        std::vector<GroupingSums> sums(static_cast<size_t>(parts));
        for (GroupingSums &s : sums)
            s.grow(1);
        for (size_t i = 0; i < v.size(); ++i)
            sums[i % static_cast<size_t>(parts)].add(0, v[i]);
        GroupingSums total;
        total.grow(1);
        for (const GroupingSums &s : sums)
            total.add(0, s, 0);
        ExactSum e;
        EXPECT_TRUE(total.exact(0, &e));
        EXPECT_FALSE(total.heldByValue(0));
        return e;
    };
    const ExactSum first = split(1, 1);
    for (int parts : {2, 5, 16})
        EXPECT_EQ(split(parts, unsigned(parts)), first) << parts << " parts";
    GroupingSums small;
    small.grow(2);
    small.add(0, 12.5);
    small.add(1, 450359962737.0495);
    small.add(1, 1.0);
    EXPECT_TRUE(small.heldByValue(0));
    EXPECT_FALSE(small.heldByValue(1));
}

// The yearly totals read a monthly value the same way (statsbuild::unitsOf,
// and through it the procedures' rp_unidades and rp_inexactos): a value of
// 10^9 with a fifth decimal is no decimal of four places, its units those of
// the value rounded half away from zero; a product of 10^10 on half a cent
// is; from a trillion on, none.
TEST(GroupingSums, TheYearlyTotalsReadAMonthlyValueAlike)
{
    const struct {
        double value;
        bool exact;
        long long units;
    } cases[] = {
        {1234.5678, true, 12345678},
        {3 * 12.34, true, 370200},
        {1000000000.125, true, 10000000001250},
        {1000000000.12505, false, 10000000001251},
        {-1000000000.12505, false, -10000000001251},
        {1.0 / 3, false, 3333},
        {3 * 3333333333.335, true, 100000000000050},
        {95000000000.0005, true, 950000000000005},
        {1e11 / 3, false, 333333333333333},
        {1000000000000.5, false, 0},
    };
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_TRUE(statsbuild::registerUnitFunctions(db));
    for (const auto &c : cases) {
        std::int64_t units = -1;
        EXPECT_EQ(statsbuild::unitsOf(c.value, &units), c.exact) << c.value;
        EXPECT_EQ(units, c.units) << c.value;
        sqlite3_stmt *st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT rp_unidades(?1), rp_inexactos(1.5, ?1)", -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_double(st, 1, c.value);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int64(st, 0), c.units) << c.value;
        EXPECT_EQ(sqlite3_column_int(st, 1), c.exact ? 0 : 1) << c.value;
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

// A condition's sum of amounts in ten-thousandths, k1 * x1 + ... + c, gets
// its sign from whole numbers exactly (rp_signo_suma) where SQLite's own
// arithmetic turns a result past 64 bits into a double and rounds a sum next
// to 0 away from it: 8 * 2249999999999996900 - 2 * 8999999999999988000 + 800
// is 0, in doubles 800. Values not whole are added in doubles; NULL gives
// NULL.
TEST(GroupingSums, TheSignOfASumOfAmountsIsExact)
{
    constexpr qint64 kMost = std::numeric_limits<qint64>::max(), kLeast = std::numeric_limits<qint64>::min();
    const qint64 cost = 2249999999999996900, sale = 8999999999999988000;
    const struct {
        const char *sql;
        QVariantList args;
        QVariant sign, inDoubles; // SQLite's own arithmetic where it differs
    } cases[] = {
        {"?1 * ?2 + ?3 * ?4 + ?5", {8, cost, -2, sale, 800}, 0, 800.0},
        {"?1 * ?2 + ?3 * ?4 + ?5", {8, cost, -2, sale, 799}, -1, 799.0},
        {"?1 * ?2 + ?3 * ?4 + ?5", {8, cost, -2, sale, 801}, 1, {}},
        {"?1 * ?2 + ?3", {1, qint64(9000000000000008200), qint64(-9000000000000008200)}, 0, {}},
        {"?1 * ?2 + ?3", {-1, kLeast, kLeast}, 0, {}},
        {"?1 * ?2 + ?3 * ?4 + ?5", {kMost, kMost, kLeast, kMost, kMost}, 0, {}},
        {"?1 * ?2 + ?3 * ?4 + ?5 * ?6 + ?7 * ?8 + ?9 * ?10",
         {kMost, kMost, kMost, kMost, kLeast, kMost, kLeast, kMost, kLeast, -1},
         -1,
         {}},
        // sums of each sign past 2^128: 4 * 2^126 against 8 * 2^125, then 1 more
        {"",
         {kLeast, kLeast,          kLeast, kLeast,          kLeast, kLeast,          kLeast, kLeast,
          kLeast, qint64(1) << 62, kLeast, qint64(1) << 62, kLeast, qint64(1) << 62, kLeast, qint64(1) << 62,
          kLeast, qint64(1) << 62, kLeast, qint64(1) << 62, kLeast, qint64(1) << 62, kLeast, qint64(1) << 62},
         0,
         {}},
        {"",
         {kLeast, kLeast,          kLeast, kLeast,          kLeast, kLeast,          kLeast, kLeast,
          kLeast, qint64(1) << 62, kLeast, qint64(1) << 62, kLeast, qint64(1) << 62, kLeast, qint64(1) << 62,
          kLeast, qint64(1) << 62, kLeast, qint64(1) << 62, kLeast, qint64(1) << 62, kLeast, qint64(1) << 62,
          1},
         1,
         {}},
        {"?1 * ?2 + ?3", {3, 1.5, -4.5}, 0, {}},
        {"?1 * ?2 + ?3", {3, 1.5, -4}, 1, {}},
        {"?1 * ?2 + ?3", {3, QVariant(), 1}, {}, {}},
        {"?1 * ?2 + ?3 * ?4", {2, 5, -5, 2}, 0, {}}, // no constant
    };
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_TRUE(sqlitefn::registerAll(db));
    const auto run = [&](const QString &sql, const QVariantList &args) {
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK) << sql.toStdString();
        for (int i = 0; i < args.size(); ++i) {
            if (args[i].typeId() == QMetaType::Double)
                sqlite3_bind_double(st, i + 1, args[i].toDouble());
            else if (args[i].isValid())
                sqlite3_bind_int64(st, i + 1, args[i].toLongLong());
        }
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
        const QVariant out = sqlite3_column_type(st, 0) == SQLITE_NULL ? QVariant()
            : sqlite3_column_type(st, 0) == SQLITE_INTEGER             ? QVariant(sqlite3_column_int64(st, 0))
                                                                       : QVariant(sqlite3_column_double(st, 0));
        sqlite3_finalize(st);
        return out;
    };
    for (const auto &c : cases) {
        QStringList params;
        for (int i = 1; i <= c.args.size(); ++i)
            params << QStringLiteral("?%1").arg(i);
        const QVariant sign = run(QStringLiteral("SELECT rp_signo_suma(%1)").arg(params.join(u',')), c.args);
        EXPECT_EQ(sign.isValid(), c.sign.isValid()) << c.sql;
        if (c.sign.isValid()) {
            EXPECT_EQ(sign.toLongLong(), c.sign.toLongLong()) << c.sql;
        }
        if (c.inDoubles.isValid()) {
            EXPECT_EQ(run(QStringLiteral("SELECT %1").arg(QLatin1String(c.sql)), c.args), c.inDoubles) << c.sql;
        }
    }
    sqlite3_close(db);
}

// The statistics step's exact sums (rp_suma_exacta, rp_unidades_suma) add a
// month's values as the grouping adds them: the same value and the same
// units, held or not, whether every value is a decimal of four places (the
// sum kept in the group's own memory), one that is not comes first, in the
// middle or last, the units pass 64 bits, or a value is NULL.
TEST(GroupingSums, TheMonthsExactSumsAddAsTheGroupingDoes)
{
    const double none = std::nan("");
    const std::vector<std::vector<double>> cases = {
        {1.1, 2.2, 3.3},
        {7 * 1.1, -0.1, 0.3},
        {1000000000.12505, 1.0},
        {1.25, 1000000000.12505, 2.5},
        {1.25, 2.5, 1e11 / 3},
        {450000000000000.01, 450000000000000.02, 450000000000000.03, -450000000000000.01},
        {-450000000000000.01, -450000000000000.02, -450000000000000.03},
        {29999999999999.97, 29999999999999.97, 29999999999999.97},
        {none, 5.0, none},
        {none, none},
    };
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_TRUE(statsbuild::registerUnitFunctions(db));
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (g INTEGER, v REAL)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt *insert = nullptr, *sum = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?1, ?2)", -1, &insert, nullptr), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_prepare_v2(db, "SELECT rp_suma_exacta(v), rp_unidades_suma(v) FROM t WHERE g = ?1", -1, &sum, nullptr),
        SQLITE_OK);
    for (size_t g = 0; g < cases.size(); ++g) {
        sqlitegroups::GroupingSums want;
        want.grow(1);
        for (const double v : cases[g]) {
            sqlite3_bind_int64(insert, 1, std::int64_t(g));
            if (std::isnan(v)) {
                sqlite3_bind_null(insert, 2);
            } else {
                sqlite3_bind_double(insert, 2, v);
                want.add(0, v);
            }
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
        }
        sqlite3_bind_int64(sum, 1, std::int64_t(g));
        ASSERT_EQ(sqlite3_step(sum), SQLITE_ROW) << g;
        std::int64_t units = 0;
        const bool held = want.any(0) && want.units(0, &units);
        if (!want.any(0)) {
            EXPECT_EQ(sqlite3_column_type(sum, 0), SQLITE_NULL) << g;
        } else {
            EXPECT_EQ(sqlite3_column_double(sum, 0), held ? statsbuild::nearestOfUnits(units) : want.value(0)) << g;
        }
        if (held) {
            EXPECT_EQ(sqlite3_column_type(sum, 1), SQLITE_INTEGER) << g;
            EXPECT_EQ(sqlite3_column_int64(sum, 1), units) << g;
        } else {
            EXPECT_EQ(sqlite3_column_type(sum, 1), SQLITE_NULL) << g;
        }
        sqlite3_reset(sum);
    }
    // the sums past 64 bits and the value of more places are none of units
    std::int64_t units = 0;
    sqlitegroups::GroupingSums past;
    past.grow(1);
    for (const double v : cases[5])
        past.add(0, v);
    EXPECT_FALSE(past.units(0, &units));
    sqlite3_finalize(insert);
    sqlite3_finalize(sum);
    sqlite3_close(db);
}

// A condition reads an amount as the grouping does (rp_diezmilesimos, in
// ten-thousandths): a decimal of four places a whole number, whatever the
// noise of its double (7 * 1,10; 3 * 3.333.333.333,335 on half a cent); one
// of more places its units with their fraction; a quotient itself; a whole
// number its units.
TEST(GroupingSums, AConditionReadsAnAmountAlike)
{
    const struct {
        QVariant value;
        QVariant units;
    } cases[] = {
        {7 * 1.1, qint64(77000)},
        {0.1 + 0.2, qint64(3000)},
        {3 * 3333333333.335, qint64(100000000000050)},
        {-1000.2 + 90.14, qint64(-9100600)},
        {1000000000.12505, 10000000001250.5},
        {1e11 / 3, 1e15 / 3},
        {qint64(-12), qint64(-120000)},
        {QVariant(), QVariant()},
    };
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_TRUE(sqlitefn::registerAll(db));
    for (const auto &c : cases) {
        sqlite3_stmt *st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT rp_diezmilesimos(?1)", -1, &st, nullptr), SQLITE_OK);
        if (c.value.typeId() == QMetaType::LongLong)
            sqlite3_bind_int64(st, 1, c.value.toLongLong());
        else if (c.value.isValid())
            sqlite3_bind_double(st, 1, c.value.toDouble());
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        const int type = sqlite3_column_type(st, 0);
        if (!c.units.isValid()) {
            EXPECT_EQ(type, SQLITE_NULL);
        } else if (c.units.typeId() == QMetaType::LongLong) {
            EXPECT_EQ(type, SQLITE_INTEGER) << c.value.toDouble();
            EXPECT_EQ(sqlite3_column_int64(st, 0), c.units.toLongLong()) << c.value.toDouble();
        } else {
            EXPECT_EQ(type, SQLITE_FLOAT) << c.value.toDouble();
            EXPECT_DOUBLE_EQ(sqlite3_column_double(st, 0), c.units.toDouble()) << c.value.toDouble();
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}
