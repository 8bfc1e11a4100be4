#pragma once
// Work the report builder hands to a few threads of its own: jobs given one
// after the other, each worked out on whichever thread is free, and taken
// back in the order they were given, so that what is made of them never
// depends on which thread was faster. At most capacity() jobs are given and
// not taken back (the caller takes the oldest first when pending() reaches
// it): the work's memory stays bounded.
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace reportengine {

template <class Job>
class OrderedWork {
public:
    using Work = std::function<void(Job &)>;

    // Up to `threads` threads; with fewer, or none to be had, each job is
    // worked out on the caller's thread as it is given.
    OrderedWork(int threads, Work work) : m_work(std::move(work)), m_ring(size_t(2 * std::max(threads, 0) + 2))
    {
        try {
            for (int i = 0; i < threads; ++i)
                m_threads.emplace_back([this] { run(); });
        } catch (const std::system_error &) {
            // Those started do the work.
        }
    }
    ~OrderedWork()
    {
        m_stop.store(true, std::memory_order_release);
        m_given.fetch_add(1, std::memory_order_release);
        m_given.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }
    OrderedWork(const OrderedWork &) = delete;
    OrderedWork &operator=(const OrderedWork &) = delete;

    // The number of threads working (0: the caller's own).
    int threads() const { return int(m_threads.size()); }
    // Jobs given and not taken back yet, and how many may be.
    size_t pending() const { return m_queued - m_taken; }
    size_t capacity() const { return m_ring.size(); }

    // Only while pending() < capacity().
    void give(Job job)
    {
        Q_ASSERT(pending() < capacity());
        Slot &slot = m_ring[m_queued % m_ring.size()];
        slot.job.emplace(std::move(job));
        ++m_queued;
        if (m_threads.empty()) {
            m_work(*slot.job);
            slot.done.store(true, std::memory_order_relaxed);
            return;
        }
        m_given.fetch_add(1, std::memory_order_release);
        m_given.notify_one();
    }

    // The oldest job given and not taken, once it is worked out (waits for
    // it). Only while pending() > 0.
    Job take()
    {
        Slot &slot = m_ring[m_taken % m_ring.size()];
        for (;;) {
            const size_t finished = m_finished.load(std::memory_order_acquire);
            if (slot.done.load(std::memory_order_acquire))
                break;
            m_finished.wait(finished, std::memory_order_acquire);
        }
        slot.done.store(false, std::memory_order_relaxed);
        ++m_taken;
        Job job = std::move(*slot.job);
        slot.job.reset();
        return job;
    }

private:
    // A job's place in the ring: it is the caller's until given, the
    // thread's that claimed it until `done`, then the caller's again.
    struct Slot {
        std::optional<Job> job;
        std::atomic<bool> done{false};
    };
    // A thread's loop: it claims the next job given (the jobs are claimed in
    // the order given, one thread each) and works it out. The caller and the
    // threads wake each other through two counters, jobs given and jobs
    // finished, as the rows' stepping thread and their reader do.
    void run()
    {
        for (;;) {
            const size_t given = m_given.load(std::memory_order_acquire);
            if (m_stop.load(std::memory_order_acquire))
                return;
            size_t claimed = m_claimed.load(std::memory_order_relaxed);
            if (claimed >= given) {
                m_given.wait(given, std::memory_order_acquire);
                continue;
            }
            if (!m_claimed.compare_exchange_weak(claimed, claimed + 1, std::memory_order_acq_rel))
                continue;
            Slot &slot = m_ring[claimed % m_ring.size()];
            m_work(*slot.job);
            slot.done.store(true, std::memory_order_release);
            m_finished.fetch_add(1, std::memory_order_release);
            m_finished.notify_one();
        }
    }
    Work m_work;
    std::vector<Slot> m_ring;
    std::atomic<size_t> m_given{0}, m_claimed{0}, m_finished{0};
    std::atomic<bool> m_stop{false};
    size_t m_queued = 0, m_taken = 0; // the caller's own counts
    std::vector<std::thread> m_threads;
};

} // namespace reportengine
