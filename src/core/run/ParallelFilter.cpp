#include "core/run/ParallelFilter.h"

#include <algorithm>
#include <cstring>
#include <system_error>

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
    if (m_threads.workers > 0)
        m_threads.readerTests = false;
    m_spinForParts = Threads() <= UsableCpuCount();
    // Two batches a worker (one tested, one waiting), one being filled and
    // one in the sink's hands; with the reader testing, enough that the
    // reader can read on while both threads test and hand on.
    const size_t poolSize = m_threads.readerTests    ? 8
                            : m_threads.workers == 0 ? 1
                                                     : 2 * size_t{m_threads.workers} + 2;
    for (size_t i = 0; i < poolSize; ++i)
        m_pool.push_back(std::make_unique<FilterBatch>());
    m_cur = m_pool[0].get();
    if (!SinkOnItsThread())
        return;
    for (size_t i = 1; i < poolSize; ++i)
        m_free.push_back(m_pool[i].get());
    m_done.assign(poolSize, nullptr);
    m_doneBy.assign(poolSize, kByOther);
    try {
        m_sinkThread = m_threads.readerTests ? std::thread(&ParallelFilter::PairLoop, this)
                                             : std::thread(&ParallelFilter::SinkLoop, this);
        for (unsigned i = 0; i < m_threads.workers; ++i)
            m_workers.emplace_back(&ParallelFilter::WorkerLoop, this);
    } catch (const std::system_error&) {
        // No threads to be had: the same work on the caller's thread.
        EndThreads(true);
        m_workers.clear();
        m_stopped = false;
        m_ending = false;
        m_threads.workers = 0;
        m_threads.readerTests = false;
    }
}

ParallelFilter::~ParallelFilter() {
    EndThreads(true);
}

bool ParallelFilter::Submit() {
    if (!m_cur)
        return false;
    if (!SinkOnItsThread()) {
        if (m_cur->Empty())
            return true;
        Test(*m_cur);
        m_sink(*m_cur);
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
    if (m_threads.readerTests) {
        m_nextDone.notify_one();
        WorkUntil(lock, [this] { return !m_free.empty(); });
    } else {
        m_workReady.notify_one();
        WaitHelping(lock, [this] { return !m_free.empty() || m_stopped; });
    }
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
    if (!SinkOnItsThread())
        return true;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_threads.readerTests)
        WorkUntil(lock, [this] { return m_sunk == m_submitted; });
    else
        WaitHelping(lock, [this] { return m_sunk == m_submitted || m_stopped; });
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
    }
    m_workReady.notify_all();
    m_nextDone.notify_all();
    m_batchFree.notify_all();
    for (std::thread& t : m_workers)
        if (t.joinable())
            t.join();
    if (m_sinkThread.joinable())
        m_sinkThread.join();
}

void ParallelFilter::FailLocked(std::exception_ptr error) {
    if (!m_error)
        m_error = std::move(error);
    m_stopped = true;
    m_workReady.notify_all();
    m_nextDone.notify_all();
    m_batchFree.notify_all();
}

void ParallelFilter::WorkerLoop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_workReady.wait(lock, [this] {
            return !m_todo.empty() || m_stopped || m_ending ||
                   m_helpWanted.load(std::memory_order_relaxed);
        });
        if (m_helpWanted.load(std::memory_order_relaxed) && !m_stopped) {
            lock.unlock();
            HelpWithParts();
            lock.lock();
            continue;
        }
        if (m_stopped || (m_todo.empty() && m_ending))
            return;
        // Woken for parts that others took first: the run goes on.
        if (m_todo.empty())
            continue;
        if (!TestOneQueued(lock))
            return;
    }
}

bool ParallelFilter::TestOneQueued(std::unique_lock<std::mutex>& lock, Tester by) {
    if (m_todo.empty() || m_stopped)
        return false;
    FilterBatch* batch = m_todo.front();
    m_todo.pop_front();
    lock.unlock();
    try {
        Test(*batch);
    } catch (...) {
        lock.lock();
        FailLocked(std::current_exception());
        return false;
    }
    lock.lock();
    m_done[batch->m_seq % m_done.size()] = batch;
    m_doneBy[batch->m_seq % m_done.size()] = by;
    if (batch->m_seq == m_sunk) {
        m_nextDone.notify_one();
        // Where the reader tests, the other thread may hand it on.
        if (m_threads.readerTests)
            m_batchFree.notify_one();
    }
    return true;
}

bool ParallelFilter::SinkNextIfDone(std::unique_lock<std::mutex>& lock, Tester me, bool anyTester) {
    const size_t slot = m_sunk % m_done.size();
    FilterBatch* batch = m_done[slot];
    if (m_stopped || !batch || (!anyTester && m_doneBy[slot] != me))
        return false;
    // Taken out, so that the other thread does not take it too; the next
    // batch is not due before m_sunk moves on.
    m_done[slot] = nullptr;
    lock.unlock();
    try {
        m_sink(*batch);
    } catch (...) {
        lock.lock();
        FailLocked(std::current_exception());
        return false;
    }
    lock.lock();
    ReturnSunkLocked(batch);
    m_nextDone.notify_one();
    m_batchFree.notify_one();
    return true;
}

bool ParallelFilter::ReturnSunkLocked(FilterBatch* batch) {
    // Cut by a test, or by the sink itself.
    const bool cut = batch->m_bCut;
    batch->Reset();
    ++m_sunk;
    m_free.push_back(batch);
    if (cut) {
        // Whatever follows the cut batch was read after the abort.
        m_stopped = true;
        m_workReady.notify_all();
        m_batchFree.notify_all();
    }
    return cut;
}

template <typename Ready>
void ParallelFilter::WorkUntil(std::unique_lock<std::mutex>& lock, Ready ready) {
    while (!m_stopped) {
        // Its own batch first: the other thread may be waiting for it to
        // pass. Then reading, which only this thread can do; then tests.
        if (SinkNextIfDone(lock, kByReader, false))
            continue;
        if (m_stopped || ready())
            return;
        if (TestOneQueued(lock, kByReader) || SinkNextIfDone(lock, kByReader, true))
            continue;
        if (m_stopped)
            return;
        // The other thread hands a batch on, and posts its parts.
        if (HelpWithPartsUnlocked(lock))
            continue;
        m_batchFree.wait(lock);
    }
}

void ParallelFilter::PairLoop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopped) {
        if (SinkNextIfDone(lock, kByOther, false) || TestOneQueued(lock, kByOther) ||
            SinkNextIfDone(lock, kByOther, true))
            continue;
        if (m_stopped || (m_ending && m_sunk == m_submitted))
            return;
        if (HelpWithPartsUnlocked(lock))
            continue;
        m_nextDone.wait(lock);
    }
}

bool ParallelFilter::HelpWithPartsUnlocked(std::unique_lock<std::mutex>& lock) {
    if (!m_helpWanted.load(std::memory_order_relaxed))
        return false;
    lock.unlock();
    HelpWithParts();
    lock.lock();
    return true;
}

bool ParallelFilter::HelpIfAsked() {
    // The sink's parts first: it holds the lock until they are done.
    if (m_helpWanted.load(std::memory_order_relaxed)) {
        HelpWithParts();
        return true;
    }
    if (!m_threads.readerTests)
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    return TestOneQueued(lock, kByReader);
}

void ParallelFilter::SinkLoop() {
    for (;;) {
        FilterBatch* batch = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            for (;;) {
                m_nextDone.wait(lock, [this] {
                    return m_stopped || m_done[m_sunk % m_done.size()] || !m_todo.empty() ||
                           (m_ending && m_sunk == m_submitted);
                });
                if (m_stopped || m_done[m_sunk % m_done.size()] || m_todo.empty())
                    break;
                // Its next batch is not tested yet: rather than wait for it,
                // the sink tests one of those waiting.
                TestOneQueued(lock);
            }
            if (m_stopped)
                return;
            std::swap(batch, m_done[m_sunk % m_done.size()]);
            if (!batch)
                return;  // ending, and every batch has been through
        }
        try {
            m_sink(*batch);
        } catch (...) {
            std::lock_guard<std::mutex> lock(m_mutex);
            FailLocked(std::current_exception());
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (ReturnSunkLocked(batch))
            return;
        m_batchFree.notify_one();
    }
}

void ParallelFilter::RunParts(unsigned parts, const std::function<void(unsigned)>& task) {
    if (!SinkOnItsThread() || parts <= 1) {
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
        // Taken and let go so that a worker about to wait sees the flag
        // before it sleeps, or is asleep and gets the call.
        std::lock_guard<std::mutex> lock(m_mutex);
    }
    m_workReady.notify_all();
    m_batchFree.notify_all();
    m_nextDone.notify_all();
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

template <typename Ready>
void ParallelFilter::WaitHelping(std::unique_lock<std::mutex>& lock, Ready ready) {
    for (;;) {
        m_batchFree.wait(lock,
                         [&] { return ready() || m_helpWanted.load(std::memory_order_relaxed); });
        if (ready())
            return;
        // The sink waits for its parts while this thread would only wait.
        lock.unlock();
        HelpWithParts();
        lock.lock();
    }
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
    if (batch.m_outBytes.size() < 4096)
        batch.m_outBytes.resize(4096);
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
        const FilterVerdict verdict = m_rules.Apply(in, batch.m_outBytes.data() + used, len);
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
