#include <gtest/gtest.h>

#include "ThreadBudget.h"

#include <sched.h>

#include <thread>

using platform::ThreadPool;
using platform::threadsFor;

namespace {

// Each pool's threads on machines of 1 to 64 processors: the counts the
// pools were tuned with, the pools that run together leaving each other
// their processors.
TEST(ThreadBudget, EachPoolGetsItsCountForTheProcessors)
{
    constexpr int kMachines[] = {1, 2, 3, 4, 6, 8, 16, 64};
    struct Case {
        ThreadPool pool;
        const char *name;
        int threads[std::size(kMachines)];
    };
    const Case cases[] = {
        {ThreadPool::GroupingReaders, "GroupingReaders", {1, 2, 3, 4, 6, 8, 8, 8}},
        {ThreadPool::SqliteSorter, "SqliteSorter", {1, 2, 3, 4, 4, 4, 4, 4}},
        {ThreadPool::GroupSorters, "GroupSorters", {2, 2, 2, 2, 2, 2, 2, 2}},
        {ThreadPool::GroupMergers, "GroupMergers", {4, 4, 4, 4, 4, 4, 4, 4}},
        {ThreadPool::HeldGroupCopiers, "HeldGroupCopiers", {4, 4, 4, 4, 4, 4, 4, 4}},
        {ThreadPool::StretchReaders, "StretchReaders", {1, 1, 1, 2, 3, 3, 3, 3}},
        {ThreadPool::BuilderWorkers, "BuilderWorkers", {0, 0, 1, 2, 4, 4, 4, 4}},
        {ThreadPool::LineMeasurers, "LineMeasurers", {1, 2, 3, 4, 6, 8, 8, 8}},
        {ThreadPool::PagePainters, "PagePainters", {0, 1, 2, 3, 5, 7, 8, 8}},
        {ThreadPool::PageDeflaters, "PageDeflaters", {3, 3, 3, 3, 3, 3, 3, 3}},
    };
    for (const Case &c : cases)
        for (size_t m = 0; m < std::size(kMachines); ++m)
            EXPECT_EQ(threadsFor(c.pool, kMachines[m]), c.threads[m]) << c.name << " on " << kMachines[m];
    // A count that could not be read is one processor.
    for (const Case &c : cases)
        EXPECT_EQ(threadsFor(c.pool, 0), threadsFor(c.pool, 1)) << c.name;
}

// The builder's thread, its workers and the statements stepping its rows
// run at once: on eight processors they take one each, no more.
TEST(ThreadBudget, TheBuildersPoolsFitEightProcessors)
{
    EXPECT_EQ(1 + threadsFor(ThreadPool::BuilderWorkers, 8) + threadsFor(ThreadPool::StretchReaders, 8), 8);
}

// The processors are those the process may run on: a thread bound to one
// processor is told one, whatever the machine has.
TEST(ThreadBudget, TheProcessorsAreThoseOfTheAffinity)
{
    const int all = platform::availableProcessors();
    EXPECT_GE(all, 1);
    EXPECT_LE(all, int(std::thread::hardware_concurrency()));
    int bound = 0;
    std::thread([&bound] {
        cpu_set_t set;
        CPU_ZERO(&set);
        ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
        int first = 0;
        while (!CPU_ISSET(first, &set))
            ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        bound = platform::availableProcessors();
    }).join();
    EXPECT_EQ(bound, 1);
    EXPECT_EQ(platform::availableProcessors(), all);
    EXPECT_EQ(threadsFor(ThreadPool::GroupingReaders), threadsFor(ThreadPool::GroupingReaders, all));
}

} // namespace
