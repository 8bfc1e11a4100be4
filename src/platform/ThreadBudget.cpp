#include "ThreadBudget.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace platform {

int availableProcessors()
{
    // A set large enough for any machine this runs on; the call fails on a
    // larger one, and then the machine's count is taken.
    constexpr int kMostProcessors = 4096;
    cpu_set_t *set = CPU_ALLOC(kMostProcessors);
    int count = 0;
    if (set) {
        const size_t size = CPU_ALLOC_SIZE(kMostProcessors);
        CPU_ZERO_S(size, set);
        if (sched_getaffinity(0, size, set) == 0)
            count = CPU_COUNT_S(size, set);
        CPU_FREE(set);
    }
    if (count <= 0)
        count = int(std::thread::hardware_concurrency());
    return std::max(count, 1);
}

int threadsFor(ThreadPool pool, int processors)
{
    const int p = std::max(processors, 1);
    switch (pool) {
    case ThreadPool::GroupingReaders:
        // Each reader a connection and a thread of its own reading its
        // parts; more than eight gain nothing on the parts of a year.
        return std::clamp(p, 1, 8);
    case ThreadPool::SqliteSorter: return std::clamp(p, 1, 4);
    case ThreadPool::GroupSorters:
        // Few, so that few partitions' sort keys are held at once beside
        // the groups; the grouping's readers have ended by then.
        return 2;
    case ThreadPool::GroupMergers:
    case ThreadPool::HeldGroupCopiers:
        // The readers have ended; the copy waits on the groups' scattered
        // reads more than on a processor.
        return 4;
    case ThreadPool::StretchReaders:
        // They run beside the builder's thread and its workers
        // (BuilderWorkers): two processors left to those, at most three
        // statements (three cut the builder's wait for its rows to about a
        // fifth of one statement's).
        return std::min(3, p > 2 ? p - 2 : 1);
    case ThreadPool::BuilderWorkers:
        // Beside the builder's own thread and the statements stepping its
        // rows (StretchReaders): on eight processors the builder's thread,
        // four workers and three statements take one each; on fewer, the
        // workers and the statements share the processors the builder's
        // thread leaves.
        return std::clamp(p - 2, 0, 4);
    case ThreadPool::LineMeasurers:
        // The rows' reading has ended: every processor, at most eight.
        return std::clamp(p, 1, 8);
    case ThreadPool::PagePainters:
        // One processor left for the thread that writes the pages (and the
        // deflaters, which it feeds), the others for the painters.
        return std::clamp(p - 1, 0, 8);
    case ThreadPool::PageDeflaters:
        // Deflating a page takes about as long as painting it: three keep
        // up with the painters on a quiet machine.
        return 3;
    }
    return 1;
}

int threadsFor(ThreadPool pool)
{
    return threadsFor(pool, availableProcessors());
}

} // namespace platform
