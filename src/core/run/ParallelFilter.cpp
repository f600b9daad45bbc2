#include "core/run/ParallelFilter.h"

#include <algorithm>
#include <cstring>

#include "core/base/CaseFold.h"
#include "core/base/CpuCount.h"
#include "core/base/SpinWait.h"
#include "core/filters/FilterRules.h"
#include "core/input/ImportNames.h"

namespace velkarn {

ParallelFilter::ParallelFilter(const FilterRules& rules, Sink sink, const FilterThreads& threads,
                               const std::atomic<bool>* abort)
    : m_rules(rules), m_sink(std::move(sink)), m_threads(threads), m_abort(abort) {
    if (m_threads.batchNames == 0)
        m_threads.batchNames = 1;
    m_spinForParts = Threads() <= UsableCpuCount();
    if (!Threaded()) {
        m_pool.push_back(std::make_unique<FilterBatch>());
        m_cur = m_pool[0].get();
        return;
    }
    // A batch a thread, one being filled, one in the sink's hands and two
    // waiting, and at least eight, so that on two cores the caller reads on
    // while both threads test and hand on. (Batches are large: two a
    // thread would hold more memory than the output list's own slack.)
    const size_t poolSize = std::max<size_t>(8, size_t{Threads()} + 4);
    for (size_t i = 0; i < poolSize; ++i)
        m_pool.push_back(std::make_unique<FilterBatch>());
    m_cur = m_pool[0].get();
    for (size_t i = 1; i < poolSize; ++i)
        m_free.push_back(m_pool[i].get());
    m_done.assign(poolSize, nullptr);
    m_step.reserve(poolSize);
    // From three threads on, the first worker alone sinks: the sink's own
    // data (the output list's index and tail, its shard tables) stays in
    // that core's cache, and the caller never stops reading to sink.
    m_oneSinker = m_threads.workers >= 2;
    for (unsigned i = 0; i < m_threads.workers; ++i) {
        if (m_workerThreads.Start([this, i] { WorkerLoop(i == 0); }))
            continue;
        // No more threads to be had: the same work on the caller's thread,
        // once those started have ended.
        EndThreads(true);
        m_stopped = false;
        m_ending = false;
        m_threads.workers = 0;
        m_oneSinker = false;
        m_free.clear();
        m_done.clear();
        m_pool.resize(1);
        break;
    }
}

ParallelFilter::~ParallelFilter() {
    EndThreads(true);
}

bool ParallelFilter::Submit() {
    if (!m_cur)
        return false;
    if (!Threaded()) {
        if (m_cur->Empty())
            return true;
        Test(*m_cur);
        FilterBatch* const one = m_cur;
        m_sink(&one, 1);
        const bool cut = m_cur->m_bCut;
        m_cur->Reset();
        if (cut)
            m_cur = nullptr;
        return !cut;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    ThrowIfFailedLocked();
    if (m_stopped) {
        m_cur = nullptr;
        return false;
    }
    if (m_cur->Empty())
        return true;
    m_cur->m_seq = m_submitted++;
    m_todo.push_back(m_cur);
    m_cur = nullptr;
    ChangedLocked();
    WakeOneLocked();
    WorkUntil(lock, [this] { return !m_free.empty(); });
    ThrowIfFailedLocked();
    if (m_stopped)
        return false;
    m_cur = m_free.back();
    m_free.pop_back();
    return true;
}

bool ParallelFilter::Drain() {
    if (!Submit())
        return false;
    if (!Threaded())
        return true;
    std::unique_lock<std::mutex> lock(m_mutex);
    WorkUntil(lock, [this] { return m_sunk == m_submitted; });
    ThrowIfFailedLocked();
    if (m_stopped) {
        m_cur = nullptr;
        return false;
    }
    return true;
}

bool ParallelFilter::Finish() {
    const bool whole = Drain();
    EndThreads(false);
    std::lock_guard<std::mutex> lock(m_mutex);
    ThrowIfFailedLocked();
    return whole;
}

void ParallelFilter::EndThreads(bool stop) noexcept {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
        if (stop)
            m_stopped = true;
        ChangedLocked();
    }
    m_workerWake.notify_all();
    m_sinkerWake.notify_all();
    m_callerWake.notify_all();
    m_workerThreads.Join();
}

void ParallelFilter::StopLocked() {
    m_stopped = true;
    ChangedLocked();
    m_workerWake.notify_all();
    m_sinkerWake.notify_all();
    m_callerWake.notify_all();
}

void ParallelFilter::FailLocked(std::exception_ptr error) {
    if (!m_error)
        m_error = std::move(error);
    StopLocked();
}

void ParallelFilter::WakeOneLocked() {
    if (m_idleWorkers > 0)
        m_workerWake.notify_one();
}

void ParallelFilter::SinkReadyLocked() {
    if (!m_oneSinker)
        WakeOneLocked();
    else if (m_sinkerIdle)
        m_sinkerWake.notify_one();
}

bool ParallelFilter::StepLocked(std::unique_lock<std::mutex>& lock, bool maySink) {
    if (m_stopped)
        return false;
    // The oldest work first: the next batch in order, for the sink.
    const size_t next = m_sunk % m_done.size();
    if (maySink && !m_sinking && m_done[next]) {
        FilterBatch* batch = m_done[next];
        m_done[next] = nullptr;
        SinkLocked(lock, batch);
        return true;
    }
    if (m_todo.empty())
        return false;
    FilterBatch* batch = TestOldestLocked(lock);
    if (!batch)
        return true;
    // The next in order goes to the sink from the core whose cache holds
    // its names; one tested out of order waits for the thread that sinks
    // the batches before it, which then takes it too.
    if (batch->m_seq == m_sunk && !m_sinking && maySink) {
        SinkLocked(lock, batch);
    } else {
        m_done[batch->m_seq % m_done.size()] = batch;
        ChangedLocked();
        if (batch->m_seq == m_sunk && !m_sinking)
            SinkReadyLocked();
    }
    return true;
}

FilterBatch* ParallelFilter::TestOldestLocked(std::unique_lock<std::mutex>& lock) {
    FilterBatch* batch = m_todo.front();
    m_todo.pop_front();
    lock.unlock();
    try {
        Test(*batch);
    } catch (...) {
        lock.lock();
        FailLocked(std::current_exception());
        return nullptr;
    }
    lock.lock();
    return m_stopped ? nullptr : batch;
}

void ParallelFilter::SinkLocked(std::unique_lock<std::mutex>& lock, FilterBatch* batch) {
    m_sinking = true;
    // The batches after it that are tested already go along: the sink's
    // fixed cost (its parts posted, waited for, the list's end settled) is
    // then paid once for all of them. Only those waiting are taken, so no
    // batch is held back for this and none more is in use than before.
    m_step.clear();
    m_step.push_back(batch);
    const size_t poolSize = m_done.size();
    for (size_t k = 1; k < m_threads.sinkBatches && !m_step.back()->m_bCut; ++k) {
        FilterBatch*& next = m_done[(m_sunk + k) % poolSize];
        if (!next || next->m_seq != m_sunk + k)
            break;
        m_step.push_back(next);
        next = nullptr;
    }
    lock.unlock();
    try {
        m_sink(m_step.data(), m_step.size());
    } catch (...) {
        lock.lock();
        m_sinking = false;
        FailLocked(std::current_exception());
        return;
    }
    lock.lock();
    m_sinking = false;
    // Cut by a test, or by the sink itself: whatever follows the cut batch
    // was read after the abort.
    bool cut = false;
    for (FilterBatch* b : m_step) {
        if (!cut) {
            cut = b->m_bCut;
            ++m_sunk;
        }
        b->Reset();
        m_free.push_back(b);
    }
    m_step.clear();
    ChangedLocked();
    if (cut) {
        StopLocked();
        return;
    }
    // The batches after it may all be tested already, by threads that
    // went to sleep: the one that sinks goes on to them by itself (its
    // next step), so only the caller, waiting for a free batch or the
    // end, is told.
    if (m_callerWaits)
        m_callerWake.notify_one();
}

template <typename Ready>
void ParallelFilter::WorkUntil(std::unique_lock<std::mutex>& lock, Ready ready) {
    bool spun = false;
    for (;;) {
        if (m_stopped)
            return;
        if (ready()) {
            // The caller goes back to reading: a batch it leaves ready for
            // the sink goes to a worker that sleeps.
            if (!m_sinking && m_done[m_sunk % m_done.size()])
                SinkReadyLocked();
            return;
        }
        if (!m_oneSinker && StepLocked(lock, true))
            continue;
        if (m_helpWanted.load(std::memory_order_relaxed)) {
            lock.unlock();
            HelpWithParts();
            lock.lock();
            continue;
        }
        if (!spun) {
            spun = true;
            if (SpinForWork(lock))
                spun = false;
            continue;
        }
        spun = false;
        m_callerWaits = true;
        m_callerWake.wait(lock);
        m_callerWaits = false;
    }
}

void ParallelFilter::WorkerLoop(bool first) {
    const bool sinker = first && m_oneSinker;
    std::unique_lock<std::mutex> lock(m_mutex);
    bool spun = false;
    for (;;) {
        if (StepLocked(lock, sinker || !m_oneSinker)) {
            spun = false;
            continue;
        }
        if (m_stopped || m_ending)
            return;
        if (m_helpWanted.load(std::memory_order_relaxed)) {
            lock.unlock();
            HelpWithParts();
            lock.lock();
            spun = false;
            continue;
        }
        if (!spun) {
            spun = true;
            if (SpinForWork(lock))
                spun = false;
            continue;
        }
        spun = false;
        if (sinker) {
            m_sinkerIdle = true;
            m_sinkerWake.wait(lock);
            m_sinkerIdle = false;
        } else {
            ++m_idleWorkers;
            m_workerWake.wait(lock);
            --m_idleWorkers;
        }
    }
}

bool ParallelFilter::SpinForWork(std::unique_lock<std::mutex>& lock) {
    if (!m_spinForParts)
        return false;
    // The sink posts parts and hands batches on every few dozen
    // microseconds; a thread put to sleep would have to be woken through the
    // system each time, on the sink's time. So a thread with a core of its
    // own looks, outside the lock, for a while before it sleeps.
    const uint64_t seen = m_changes.load(std::memory_order_relaxed);
    lock.unlock();
    const bool changed = SpinUntil(
        [this, seen] {
            return m_changes.load(std::memory_order_relaxed) != seen ||
                   m_helpWanted.load(std::memory_order_relaxed);
        },
        kSpinForWork);
    lock.lock();
    return changed;
}

bool ParallelFilter::HelpIfAsked() {
    // The sink's parts first: it holds the lock until they are done.
    if (m_helpWanted.load(std::memory_order_relaxed)) {
        HelpWithParts();
        return true;
    }
    // With workers enough to test, the reading thread reads on as soon as
    // it can rather than be held by a test.
    if (!Threaded() || m_oneSinker)
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Only a test: a sink step would want the lock this thread waits for.
    if (m_stopped || m_todo.empty())
        return false;
    FilterBatch* batch = TestOldestLocked(lock);
    if (!batch)
        return true;
    m_done[batch->m_seq % m_done.size()] = batch;
    ChangedLocked();
    // Whoever sinks goes on to it; a thread asleep would not look.
    if (batch->m_seq == m_sunk && !m_sinking)
        SinkReadyLocked();
    return true;
}

void ParallelFilter::RunParts(unsigned parts, const std::function<void(unsigned)>& task) {
    if (!Threaded() || parts <= 1) {
        for (unsigned p = 0; p < parts; ++p)
            task(p);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_helpLock);
        m_helpTask = &task;
        m_helpParts = parts;
        m_helpNext = 0;
        m_helpRunning = 0;
        m_partsUnfinished.store(parts, std::memory_order_relaxed);
        m_helpWanted.store(true, std::memory_order_relaxed);
    }
    {
        // Under the lock, so that a worker about to sleep sees the flag
        // first, or is asleep and counted; as many are woken as there are
        // parts for beyond this thread's, and none more.
        std::lock_guard<std::mutex> lock(m_mutex);
        const unsigned wake = std::min(m_idleWorkers, parts - 1);
        for (unsigned i = 0; i < wake; ++i)
            m_workerWake.notify_one();
        if (m_callerWaits)
            m_callerWake.notify_one();
    }
    HelpWithParts();
    // The last parts run on other threads and end within microseconds. A
    // thread put to sleep and woken costs more than that on some systems
    // (virtual machines above all), and more than the wait itself: so this
    // thread looks for a while before it sleeps, where every thread has a
    // core of its own (else the looking takes the core from a part).
    if (m_spinForParts)
        SpinUntil([this] { return m_partsUnfinished.load(std::memory_order_acquire) == 0; });
    std::unique_lock<std::mutex> lock(m_helpLock);
    m_partsDone.wait(lock, [this] { return m_helpNext >= m_helpParts && m_helpRunning == 0; });
    m_helpTask = nullptr;
}

void ParallelFilter::HelpWithParts() {
    for (;;) {
        const std::function<void(unsigned)>* task = nullptr;
        unsigned part = 0;
        {
            std::lock_guard<std::mutex> guard(m_helpLock);
            if (!m_helpTask || m_helpNext >= m_helpParts)
                return;
            task = m_helpTask;
            part = m_helpNext++;
            ++m_helpRunning;
            if (m_helpNext >= m_helpParts)
                m_helpWanted.store(false, std::memory_order_relaxed);
        }
        (*task)(part);
        std::lock_guard<std::mutex> guard(m_helpLock);
        m_partsUnfinished.fetch_sub(1, std::memory_order_release);
        if (--m_helpRunning == 0 && m_helpNext >= m_helpParts)
            m_partsDone.notify_one();
    }
}

void ParallelFilter::Test(FilterBatch& batch) {
    // Each name that passes is written straight to the end of the batch's
    // output bytes; the buffer grows only for names longer than any before.
    batch.m_outEnds.clear();
    batch.m_outHashes.clear();
    batch.m_verdicts.clear();
    // Text handed whole is cut here, on the thread that tests its names,
    // rather than on the one thread that reads.
    if (!batch.m_text.empty()) {
        SplitPlainNames(batch.m_text, *batch.m_textSeps, [&batch](std::string_view name) {
            batch.AddName(name);
            return true;
        });
        batch.m_text.clear();
    }
    // Room for about what the names take as read, asked for exactly: grown
    // name by name (doubling) the buffer would end up twice that, in every
    // batch of the pool.
    const size_t want =
        std::max<size_t>(4096, batch.m_inBytes.size() + batch.m_inBytes.size() / 8 + 256);
    if (batch.m_outBytes.size() < want) {
        batch.m_outBytes.reserve(want);
        batch.m_outBytes.resize(want);
    }
    const size_t count = batch.InputCount();
    // What this test writes was last read, most likely, by the thread that
    // added the batch before to the output list, often on another core.
    // Written a few bytes at a time, each cache line would first wait to be
    // taken back from that core; cleared in one go, they are taken in bulk.
    std::memset(batch.m_outBytes.data(), 0,
                std::min(batch.m_outBytes.size(), batch.m_inBytes.size() + 64));
    batch.m_verdicts.resize(count);
    batch.m_outHashes.resize(count);
    batch.m_outEnds.resize(count);
    size_t used = 0;
    size_t begin = 0;
    size_t passed = 0;
    size_t i = 0;
    for (; i < count; ++i) {
        // The sink waits for its parts while this batch could wait: a worker
        // takes them between two names.
        if (i % 64 == 0 && m_helpWanted.load(std::memory_order_relaxed))
            HelpWithParts();
        if (m_abort && m_abort->load(std::memory_order_relaxed)) {
            batch.m_bCut = true;
            break;
        }
        const size_t end = batch.m_inEnds[i];
        const std::string_view in(batch.m_inBytes.data() + begin, end - begin);
        begin = end;
        const size_t room = m_rules.OutputRoom(in.size());
        if (batch.m_outBytes.size() - used < room)
            batch.m_outBytes.resize(2 * (used + room));
        size_t len = 0;
        const FilterVerdict verdict =
            m_rules.Apply(in, batch.m_outBytes.data() + used, len, &batch.m_stats);
        batch.m_stats.Count(verdict);
        batch.m_verdicts[i] = verdict;
        if (verdict == FilterVerdict::Passed) {
            batch.m_outHashes[passed] = FoldedHash({batch.m_outBytes.data() + used, len});
            used += len;
            batch.m_outEnds[passed++] = used;
        }
    }
    batch.m_verdicts.resize(i);
    batch.m_outHashes.resize(passed);
    batch.m_outEnds.resize(passed);
}

}  // namespace velkarn
