// The sums of a report's groups read by several readers at once: exact to
// the decimal, the same bits whatever the order of the rows and however they
// are split into parts.
#include "SqliteGroups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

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
