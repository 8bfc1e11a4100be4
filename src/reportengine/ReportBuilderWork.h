#pragma once
// Work the report builder hands to a few threads of its own: jobs given one
// after the other, each worked out on whichever thread is free, and taken
// back in the order they were given, so that what is made of them never
// depends on which thread was faster. At most capacity() jobs are given and
// not taken back (the caller takes the oldest first when pending() reaches
// it): the work's memory stays bounded. And the table of byte keys the
// builder remembers its levels' values by.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace reportengine {

// Keys of bytes numbered in the order they were added (0, 1, ...) and found
// again by their bytes: one open addressing table of numbers over blocks
// holding the keys' bytes, so that adding a key allocates nothing of its own
// and moves no key made before. A key's hash is its caller's (hashOf, worked
// out once for a key that is looked up and then added); keys of the same
// hash are told apart by their bytes.
class KeyTable {
public:
    // A key's hash as the table's callers take it; never 0.
    static size_t hashOf(QByteArrayView key)
    {
        const size_t h = qHash(key, size_t(0x51ED27));
        return h != 0 ? h : 1;
    }

    int size() const { return int(m_keys.size()); }
    QByteArrayView key(int i) const
    {
        const Key &k = m_keys[size_t(i)];
        return QByteArrayView(k.at, k.size);
    }
    // The number of `key` (its hash `hash`), -1 when it was never added.
    int find(QByteArrayView key, size_t hash) const
    {
        if (m_slots.empty())
            return -1;
        const quint32 tag = tagOf(hash);
        for (size_t i = slotOf(hash);; i = (i + 1) & m_mask) {
            const Slot s = m_slots[i];
            if (s.number < 0)
                return -1;
            if (s.tag == tag && m_keys[size_t(s.number)].hash == hash && this->key(s.number) == key)
                return s.number;
        }
    }
    // Adds `key` (not in the table yet; its hash `hash`) and gives its number.
    int add(QByteArrayView key, size_t hash)
    {
        if ((m_keys.size() + 1) * 2 > m_slots.size())
            rebuild(std::max<size_t>(1024, m_slots.size() * 2));
        const size_t n = size_t(key.size());
        if (n > m_left) {
            m_left = std::max(kBlock, n);
            m_blocks.push_back(std::unique_ptr<char[]>(new char[m_left]));
            m_free = m_blocks.back().get();
        }
        if (n > 0)
            std::memcpy(m_free, key.data(), n);
        m_keys.push_back(Key{m_free, key.size(), hash});
        m_free += n;
        m_left -= n;
        place(size() - 1);
        return size() - 1;
    }
    // Room for `keys` keys made at once (their bytes come block by block).
    void reserve(size_t keys) { m_keys.reserve(keys); }
    // Every key forgotten, its room given back.
    void clear()
    {
        std::vector<Slot>().swap(m_slots);
        std::vector<Key>().swap(m_keys);
        std::vector<std::unique_ptr<char[]>>().swap(m_blocks);
        m_free = nullptr;
        m_left = 0;
        m_mask = 0;
    }

private:
    static constexpr size_t kBlock = size_t(1) << 16;
    struct Slot {
        quint32 tag;   // of the key's hash, to pass over most others unread
        qint32 number; // -1: free
    };
    struct Key {
        const char *at;
        qsizetype size;
        size_t hash;
    };
    static quint32 tagOf(size_t hash) { return quint32(hash); }
    size_t slotOf(size_t hash) const { return size_t((quint64(hash) * 0x9E3779B97F4A7C15ull) >> 20) & m_mask; }
    void place(int n)
    {
        const size_t hash = m_keys[size_t(n)].hash;
        size_t i = slotOf(hash);
        while (m_slots[i].number >= 0)
            i = (i + 1) & m_mask;
        m_slots[i] = Slot{tagOf(hash), n};
    }
    void rebuild(size_t room)
    {
        m_slots.assign(room, Slot{0, -1});
        m_mask = room - 1;
        for (int n = 0; n < size(); ++n)
            place(n);
    }
    std::vector<Slot> m_slots; // a power of two of them, at most half used
    size_t m_mask = 0;
    std::vector<Key> m_keys;
    std::vector<std::unique_ptr<char[]>> m_blocks; // the keys' bytes
    char *m_free = nullptr;                        // in the last block, m_left bytes
    size_t m_left = 0;
};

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
        // A sleeping thread is woken once a few jobs wait (each waking costs
        // the caller a call into the system, more than a short job): it
        // works them out one after the other, and another is woken while
        // they keep waiting. take() wakes one for a job nobody claimed.
        if (m_queued - m_claimed.load(std::memory_order_acquire) >= kGathered)
            m_given.notify_one();
    }

    // The oldest job given and not taken, once it is worked out (waits for
    // it). Only while pending() > 0. The exception its work threw on a
    // thread is thrown here, to the caller, as it is on the caller's own
    // thread (the job taken with it).
    Job take()
    {
        Slot &slot = m_ring[m_taken % m_ring.size()];
        if (!m_threads.empty() && m_claimed.load(std::memory_order_acquire) <= m_taken)
            m_given.notify_one();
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
        if (slot.error)
            std::rethrow_exception(std::exchange(slot.error, nullptr));
        return job;
    }

private:
    static constexpr size_t kGathered = 4; // jobs waiting before a thread is woken
    // A job's place in the ring: it is the caller's until given, the
    // thread's that claimed it until `done`, then the caller's again.
    struct Slot {
        std::optional<Job> job;
        std::exception_ptr error; // what its work threw on a thread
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
            // An exception ends the job, not the program: the caller gets it.
            try {
                m_work(*slot.job);
            } catch (...) {
                slot.error = std::current_exception();
            }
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
