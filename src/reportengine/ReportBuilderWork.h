#pragma once
// Work the report builder hands to a few threads of its own: jobs given one
// after the other, each worked out on whichever thread is free, and taken
// back in the order they were given, so that what is made of them never
// depends on which thread was faster. The caller bounds how many it gives
// before it takes them back (pending()).
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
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
    OrderedWork(int threads, Work work) : m_work(std::move(work))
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
        {
            std::lock_guard<std::mutex> lock(m_s->mutex);
            m_s->stop = true;
        }
        m_s->toDo.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }
    OrderedWork(const OrderedWork &) = delete;
    OrderedWork &operator=(const OrderedWork &) = delete;

    // The number of threads working (0: the caller's own).
    int threads() const { return int(m_threads.size()); }
    // Jobs given and not taken back yet.
    size_t pending() const { return m_given - m_taken; }

    void give(Job job)
    {
        ++m_given;
        if (m_threads.empty()) {
            m_work(job);
            m_s->queue.push_back(Slot{std::move(job), true});
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_s->mutex);
            m_s->queue.push_back(Slot{std::move(job), false});
        }
        m_s->toDo.notify_one();
    }

    // The oldest job given and not taken, once it is worked out (waits for
    // it). Only while pending() > 0.
    Job take()
    {
        Shared &s = *m_s;
        std::unique_lock<std::mutex> lock(s.mutex);
        s.done.wait(lock, [&s] { return s.queue.front().done; });
        Job job = std::move(s.queue.front().job);
        s.queue.pop_front();
        if (s.next > 0)
            --s.next;
        ++m_taken;
        return job;
    }

private:
    struct Slot {
        Job job;
        bool done = false;
    };
    // A thread's loop: the first job nobody has started, worked out without
    // the lock (a slot stays where it is until it is taken, and it is taken
    // only once done).
    void run()
    {
        Shared &s = *m_s;
        std::unique_lock<std::mutex> lock(s.mutex);
        for (;;) {
            s.toDo.wait(lock, [&s] { return s.stop || s.next < s.queue.size(); });
            if (s.stop)
                return;
            Slot &slot = s.queue[s.next++];
            lock.unlock();
            m_work(slot.job);
            lock.lock();
            slot.done = true;
            s.done.notify_one();
        }
    }
    // What the threads share, on the heap: a fresh place for each piece of
    // work (a lock on the stack where one was before confuses the thread
    // checker).
    struct Shared {
        std::mutex mutex;
        std::condition_variable toDo, done;
        std::deque<Slot> queue; // given and not taken, in order
        size_t next = 0;        // the first slot no thread has started
        bool stop = false;
    };

    Work m_work;
    std::unique_ptr<Shared> m_s = std::make_unique<Shared>();
    size_t m_given = 0, m_taken = 0; // the caller's own counts
    std::vector<std::thread> m_threads;
};

} // namespace reportengine
