// The sums of a report's groups read by several readers at once: the same
// bits whatever the order of the rows and however they are split into parts.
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
    std::vector<GroupingSums> sums(static_cast<size_t>(parts), GroupingSums(true));
    for (GroupingSums &s : sums)
        s.grow(1);
    for (size_t i = 0; i < v.size(); ++i)
        sums[i % static_cast<size_t>(parts)].add(0, v[i]);
    std::vector<int> order(static_cast<size_t>(parts));
    for (int i = 0; i < parts; ++i)
        order[static_cast<size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), rng);
    GroupingSums total(true);
    total.grow(1);
    for (int p : order)
        total.add(0, sums[static_cast<size_t>(p)], 0);
    return total.value(0);
}

} // namespace

// Amounts of a sales table (prices times quantities times a rate, both
// signs): every order and split gives the same bits, the exact sum rounded
// once (here against a sum in long double of values whose exact sum it holds).
TEST(GroupingSums, SameBitsWhateverTheOrderAndTheParts)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> cents(-500000, 2000000), qty(1, 40);
    std::vector<double> values;
    for (int i = 0; i < 20000; ++i)
        values.push_back(cents(rng) / 100.0 * qty(rng) * 1.07);
    const double first = summedInParts(values, 1, 1);
    for (int parts : {1, 3, 8, 64})
        for (unsigned seed : {2u, 3u, 4u})
            EXPECT_EQ(bits(summedInParts(values, parts, seed)), bits(first)) << parts << " parts, seed " << seed;
    long double exact = 0;
    for (double v : values)
        exact += v;
    EXPECT_NEAR(first, static_cast<double>(exact), 1e-6);
}

// What SQLite's compensated SUM gives for values that cancel, a sum to which
// nothing was added, and amounts beyond the exact range.
TEST(GroupingSums, CancellingValuesNothingAddedAndHugeAmounts)
{
    struct Case {
        std::vector<double> values;
        double want;
    };
    const Case cases[] = {
        {{1e16, 1, 1, -1e16, 0.1, 0.2, 0.3}, 2.6}, {{0.1, 0.2, -0.3}, 2.7755575615628914e-17},
        {{20400.645, -0.005, 0.005}, 20400.645},   {{1e30, 1, -1e30}, 0.0},
        {{1e19, 1e19, 1e19, 1e19, 1e19}, 5e19},
    };
    for (const Case &c : cases) {
        GroupingSums s(true);
        s.grow(2);
        for (double v : c.values)
            s.add(0, v);
        EXPECT_TRUE(s.any(0));
        EXPECT_FALSE(s.any(1));
        EXPECT_DOUBLE_EQ(s.value(0), c.want) << c.values.front();
    }
    GroupingSums a(true), b(true);
    a.grow(1);
    b.grow(1);
    a.add(0, 0x1p59);
    b.add(0, 0x1p59);
    for (int i = 0; i < 8; ++i)
        a.add(0, b, 0); // past 2^62: kept as a double from then on
    EXPECT_EQ(a.value(0), 9 * 0x1p59);
}
