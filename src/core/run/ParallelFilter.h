#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/base/JobThreads.h"
#include "core/run/FilterBatch.h"
#include "core/run/FilterThreads.h"

namespace velkarn {

class FilterRules;

// A filter run over the cores. The calling thread reads: it fills batches of
// input names and hands them on. Every thread of the run, the caller's
// included, runs one loop that takes the oldest ready work: the next batch
// in input order to the sink, when it is tested and no thread is sinking;
// else a batch waiting to be tested; else (the caller alone) reading on.
// So the sink receives the batches in input order, one step at a time (the
// next batch and those tested after it that wait), on whichever thread comes
// to them, and whatever it does with them (adding the
// survivors to an output list, writing them) happens as a run on one thread
// would do it. The thread that tested the next batch in order sinks it
// itself, so its names are read on the core that wrote them.
//
// A fixed number of batches circulates: while every one is in use, the
// caller does not read on but works the loop like the others, so memory does
// not grow with the input and no core waits for one that reads. The same loop
// serves two cores (the caller and one worker) and sixteen; with no workers
// the caller tests each batch and sinks it when it is handed on, and no other
// thread is started.
//
// A sink step may be cut into parts (RunParts): a thread with nothing else
// to do, or a worker between two names, takes parts until none is left.
// Waking is targeted: a batch handed on wakes one idle worker, a posted step
// wakes as many idle workers as it has parts beyond the first, and nothing
// wakes a thread to tell it what it would find by itself. Where every thread
// has a core of its own, a thread with nothing to do looks for a while before
// it sleeps (SpinForWork), so that the sink seldom has to wake anyone.
//
// The rules are only read, by every thread at once. An exception thrown by a
// test or the sink stops the run; the caller's next Submit, Drain or Finish
// throws it.
class ParallelFilter {
public:
    // Called with a run of consecutive batches (batches[0] to
    // batches[count - 1], at least one), in input order, one run at a time
    // (not always on the same thread). The sink takes them as one step: its
    // fixed cost per step is paid once for several batches when the testing
    // threads are ahead of it. A batch the sink cuts (m_bCut) ends the run
    // there: the batches after it in the same call count as never read.
    using Sink = std::function<void(FilterBatch* const* batches, size_t count)>;

    // abort, when given, is looked at before each name: once it is set, the
    // batch being tested is cut there, the sink receives it, and nothing after
    // it reaches the sink. The sink may cut a batch too (m_bCut), to stop the
    // run after it.
    ParallelFilter(const FilterRules& rules, Sink sink, const FilterThreads& threads,
                   const std::atomic<bool>* abort = nullptr);
    ParallelFilter(const ParallelFilter&) = delete;
    ParallelFilter& operator=(const ParallelFilter&) = delete;
    // Stops the threads; batches still on their way are dropped.
    ~ParallelFilter();

    // The batch the caller fills. Valid until the next Submit, Drain or Finish.
    FilterBatch& Current() { return *m_cur; }
    // The current batch is as large as batches get: time to hand it on.
    bool Full() const {
        return m_cur->InputCount() >= m_threads.batchNames ||
               m_cur->m_inBytes.size() >= m_threads.batchBytes ||
               m_cur->m_text.size() >= BatchTextBytes();
    }

    // The most names, and bytes, a batch takes (the name that reaches the
    // bytes is its last).
    size_t BatchNames() const { return m_threads.batchNames; }
    size_t BatchBytes() const { return m_threads.batchBytes; }
    // The most text a batch takes to be cut (the name that reaches it is its
    // last): about as many names as batchNames.
    size_t BatchTextBytes() const {
        return std::min(m_threads.batchNames * 16, m_threads.batchBytes);
    }

    // Hands the current batch on (when it holds names or text) and makes an empty one
    // current, waiting while every batch is in use. Returns false once the run
    // has stopped at an abort: nothing more is wanted, and only Finish may be
    // called. Throws the error that stopped the run.
    bool Submit();
    // Submit, then waits until the sink has received every batch handed on,
    // so the caller may touch what the sink works on. Returns and throws as
    // Submit.
    bool Drain();
    // Drain, then ends the threads. Returns and throws as Submit.
    bool Finish();

    // For the sink, on the thread in the sink: runs task(0) to task(parts - 1),
    // on this thread and on every worker that is free or between two names,
    // and returns once all have returned. The tasks must not throw.
    void RunParts(unsigned parts, const std::function<void(unsigned)>& task);
    // For the reading thread, while it cannot go on (a lock the sink holds):
    // runs the parts the sink has posted, if any, else tests a waiting
    // batch; false when there was nothing to do.
    bool HelpIfAsked();
    // The threads that may run parts at once: the workers and the caller's.
    unsigned Threads() const { return m_threads.workers + 1; }

private:
    bool Threaded() const { return m_threads.workers > 0; }
    // One step of the loop: the next batch in order to the sink if it is
    // tested and no thread is sinking, else the oldest batch waiting to be
    // tested (which this thread then sinks too if it is the next in order).
    // The lock is let go while the step works. False when there was nothing
    // to do. Called with m_mutex held.
    // maySink: this thread may take the sink's step.
    bool StepLocked(std::unique_lock<std::mutex>& lock, bool maySink);
    // Takes the oldest batch waiting and tests it, the lock let go
    // meanwhile; null when the test failed or the run stopped meanwhile.
    // m_todo must not be empty. Called with m_mutex held.
    FilterBatch* TestOldestLocked(std::unique_lock<std::mutex>& lock);
    // Sinks the next batch in order, taken out of m_done, with the tested
    // batches that follow it in m_done (up to m_threads.sinkBatches in all).
    // Called with m_mutex held, let go meanwhile.
    void SinkLocked(std::unique_lock<std::mutex>& lock, FilterBatch* batch);
    // The caller's wait: works the loop until ready() holds, helping with
    // posted parts and sleeping only when there is nothing at all to do.
    template <typename Ready>
    void WorkUntil(std::unique_lock<std::mutex>& lock, Ready ready);
    // first: the first worker, the one that sinks from three threads on.
    void WorkerLoop(bool first);
    // The next batch in order is tested and no thread sinks: wakes one
    // that may, if it sleeps.
    void SinkReadyLocked();
    void Test(FilterBatch& batch);
    // Runs parts of the task RunParts posted until none is left to take.
    void HelpWithParts();
    // Wakes one idle worker, if any sleeps.
    void WakeOneLocked();
    // Something a waiting thread may be waiting for has happened (a batch
    // handed on, tested, sunk; the end). Called with m_mutex held.
    void ChangedLocked() {
        m_changes.store(m_changes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    // Where every thread has a core of its own: looks without the lock
    // until something changes or parts are posted, for a while; true when
    // something did. Called with m_mutex held, let go meanwhile.
    bool SpinForWork(std::unique_lock<std::mutex>& lock);
    static constexpr std::chrono::microseconds kSpinForWork{200};
    // Records the first error and stops everything. Called with m_mutex held.
    void FailLocked(std::exception_ptr error);
    void StopLocked();
    void EndThreads(bool stop) noexcept;
    void ThrowIfFailedLocked() const {
        if (m_error)
            std::rethrow_exception(m_error);
    }

    const FilterRules& m_rules;
    Sink m_sink;
    FilterThreads m_threads;
    const std::atomic<bool>* m_abort;

    std::vector<std::unique_ptr<FilterBatch>> m_pool;
    FilterBatch* m_cur = nullptr;  // the caller's; null once the run stopped

    std::mutex m_mutex;
    std::condition_variable m_workerWake;  // work for an idle worker, or the end
    std::condition_variable m_callerWake;  // a batch is free, or all are sunk, or the end
    std::deque<FilterBatch*> m_todo;       // handed on, not yet tested, oldest first
    std::vector<FilterBatch*> m_free;
    std::vector<FilterBatch*> m_done;  // tested batches, at m_seq modulo the pool's size
    std::vector<FilterBatch*> m_step;  // the batches of the sink's step, in order
    uint64_t m_submitted = 0;          // batches handed on
    uint64_t m_sunk = 0;               // batches the sink has finished with
    bool m_sinking = false;            // a thread is in the sink
    unsigned m_idleWorkers = 0;        // workers asleep on m_workerWake
    // From three threads on, the first worker alone sinks, and sleeps on
    // a wake of its own.
    bool m_oneSinker = false;
    bool m_sinkerIdle = false;
    std::condition_variable m_sinkerWake;
    bool m_callerWaits = false;  // the caller sleeps on m_callerWake
    bool m_ending = false;       // no batch comes any more
    bool m_stopped = false;      // abort or error: stop now
    std::exception_ptr m_error;
    // The parts RunParts posted, taken one at a time under m_helpLock.
    std::mutex m_helpLock;
    std::condition_variable m_partsDone;
    const std::function<void(unsigned)>* m_helpTask = nullptr;
    unsigned m_helpParts = 0;
    unsigned m_helpNext = 0;     // the next part to take
    unsigned m_helpRunning = 0;  // parts taken and not yet done
    // Parts are waiting to be taken: looked at between names and before
    // sleeping.
    std::atomic<bool> m_helpWanted{false};
    // Parts posted and not yet done; RunParts watches it before it sleeps.
    std::atomic<unsigned> m_partsUnfinished{0};
    bool m_spinForParts = false;  // RunParts looks before it sleeps, and so do idle threads
    // Counts ChangedLocked: a thread that looks before it sleeps watches it.
    std::atomic<uint64_t> m_changes{0};
    JobThreads m_workerThreads;
};

}  // namespace velkarn
