#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/run/FilterBatch.h"
#include "core/run/FilterThreads.h"

namespace velkarn {

class FilterRules;

// A filter run over the cores: the calling thread fills batches of input
// names, worker threads run them through the rules side by side, and one sink
// thread receives the batches back in input order, so whatever the sink does
// with them (adding the survivors to an output list, writing them) happens as
// a run on one thread would do it. A fixed number of batches circulates: when
// the sink falls behind, the caller waits for a free batch instead of reading
// on, so memory does not grow with the input.
//
// With no workers the caller's thread tests each batch and calls the sink
// itself when the batch is handed on. When the threads say the reader tests,
// there are two threads, the caller's and one more, and no sink thread: each
// tests the oldest batch waiting, and the thread that tested a batch also
// hands it to the sink when its turn comes, so that a batch's names are read
// on the core that wrote them. The caller reads whenever a batch is free, and
// tests and hands on otherwise; a thread with nothing of its own takes the
// other's work.
//
// The rules are only read, by every worker at once. An exception thrown by a
// worker or the sink stops the run; the caller's next Submit, Drain or Finish
// throws it.
class ParallelFilter {
public:
    // Called with each batch, in input order, one at a time (not always on
    // the same thread).
    using Sink = std::function<void(FilterBatch&)>;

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

    // For the sink, on the sink's thread: runs task(0) to task(parts - 1),
    // on this thread and on every worker that is free or between two names,
    // and returns once all have returned. The tasks must not throw.
    void RunParts(unsigned parts, const std::function<void(unsigned)>& task);
    // For the reading thread, while it cannot go on (a lock the sink holds):
    // runs the parts the sink has posted, if any; false when there were none.
    // With the reader testing, it tests a waiting batch instead.
    bool HelpIfAsked();
    // The threads that may run parts at once: the workers and the sink's.
    unsigned Threads() const { return m_threads.workers + 1 + (m_threads.readerTests ? 1 : 0); }

private:
    bool SinkOnItsThread() const { return m_threads.workers > 0 || m_threads.readerTests; }
    // Who tested a batch, where the reader tests.
    enum Tester : uint8_t { kByReader, kByOther };
    // Waits on m_batchFree until ready() holds, running the sink's parts
    // meanwhile when it asks for help, and (when the reader tests) testing
    // the batches waiting for it. Called with m_mutex held.
    template <typename Ready>
    void WaitHelping(std::unique_lock<std::mutex>& lock, Ready ready);
    // Takes the oldest batch waiting to be tested and tests it, the lock let
    // go meanwhile; false when none was waiting or the run has stopped.
    bool TestOneQueued(std::unique_lock<std::mutex>& lock, Tester by = kByOther);
    // Where the reader tests: hands the next batch in order to the sink when
    // it is tested, by this thread (or by either, when anyTester), the lock
    // let go meanwhile. False when there was none to hand on.
    bool SinkNextIfDone(std::unique_lock<std::mutex>& lock, Tester me, bool anyTester);
    // Takes back a batch the sink is done with, and stops the run after a
    // cut one; true when it was cut. Called with m_mutex held.
    bool ReturnSunkLocked(FilterBatch* batch);
    // The reader's wait where it tests: hands on, tests and hands on until
    // ready() holds. Called with m_mutex held.
    template <typename Ready>
    void WorkUntil(std::unique_lock<std::mutex>& lock, Ready ready);
    void WorkerLoop();
    void SinkLoop();
    // The other thread where the reader tests.
    void PairLoop();
    void Test(FilterBatch& batch);
    // Runs parts of the task RunParts posted until none is left to take.
    void HelpWithParts();
    // The same with m_mutex let go meanwhile; false when none was posted.
    bool HelpWithPartsUnlocked(std::unique_lock<std::mutex>& lock);
    // Records the first error and stops everything. Called with m_mutex held.
    void FailLocked(std::exception_ptr error);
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
    std::condition_variable m_workReady;  // a batch to test, or the end
    std::condition_variable m_nextDone;   // the sink's next batch is tested, or the end
    std::condition_variable m_batchFree;  // a batch came back from the sink, or the end
    std::deque<FilterBatch*> m_todo;
    std::vector<FilterBatch*> m_free;
    std::vector<FilterBatch*> m_done;  // tested batches, at m_seq modulo the pool's size
    std::vector<Tester> m_doneBy;      // beside m_done: which thread tested it
    uint64_t m_submitted = 0;          // batches handed on
    uint64_t m_sunk = 0;               // batches the sink has finished with
    bool m_ending = false;             // no batch comes any more
    bool m_stopped = false;            // abort or error: stop now
    std::exception_ptr m_error;
    // The parts RunParts posted, taken one at a time under m_helpLock.
    std::mutex m_helpLock;
    std::condition_variable m_partsDone;
    const std::function<void(unsigned)>* m_helpTask = nullptr;
    unsigned m_helpParts = 0;
    unsigned m_helpNext = 0;     // the next part to take
    unsigned m_helpRunning = 0;  // parts taken and not yet done
    // Parts are waiting to be taken: looked at by the workers between names.
    std::atomic<bool> m_helpWanted{false};
    // Parts posted and not yet done; RunParts watches it before it sleeps.
    std::atomic<unsigned> m_partsUnfinished{0};
    bool m_spinForParts = false;  // RunParts looks before it sleeps
    std::vector<std::thread> m_workers;
    std::thread m_sinkThread;
};

}  // namespace velkarn
