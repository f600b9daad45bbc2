#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/base/JobThreads.h"
#include "core/filters/FilterSettings.h"
#include "core/filters/FilterStats.h"
#include "core/filters/FilterVerdict.h"
#include "core/list/WordLists.h"
#include "core/run/FilterThreads.h"

namespace velkarn {

struct FilterBatch;
class NameSink;
class NameSource;
class ParallelFilter;
class PipelineFeed;

// One filter run: every name of a source through the cleaning, tests and
// rewriting, the survivors to a sink in input order. The run goes either on a
// thread of its own (Start, for the window) or on the caller's thread (Run).
//
// Threads: the run's state is written by the run's threads and read by any
// thread through the methods below. The progress counts are relaxed: they
// only ever say "about this far". m_busy is the hand-over: the run writes the
// statistics, the result and the failure, then clears m_busy with release;
// IsBusy() loads it with acquire, so a thread that has seen it false reads
// the finished values. They stay as they are until the same thread starts
// another run, the only one that may.
class FilterPipeline {
public:
    enum class Result { Whole, Aborted, Failed };

    FilterPipeline() = default;
    FilterPipeline(const FilterPipeline&) = delete;
    FilterPipeline& operator=(const FilterPipeline&) = delete;
    // Aborts and waits for a run still going on its own thread.
    ~FilterPipeline();

    // The threads the run spreads its tests over; read when a run starts.
    void SetThreads(const FilterThreads& threads) { m_threads = threads; }

    // Takes copies of the settings and word lists as the run's snapshot
    // (when memory runs out there nothing has changed yet), calls the sink's
    // Begin, clears the run's state and starts the run on its own thread.
    // False without touching anything when a run is still busy; false (not
    // busy) when no thread can be had. source and sink must outlive the run.
    bool Start(const FilterSettings& settings, const WordLists& words, NameSource& source,
               NameSink& sink);
    // The same run to its end on the caller's thread. Failure for want of
    // memory (or a list at its size limit) is the result; any other error of
    // the source or sink is thrown once the run's threads have ended.
    Result Run(const FilterSettings& settings, const WordLists& words, NameSource& source,
               NameSink& sink);
    // Waits for a run started by Start, if any.
    void Wait();
    // Asks the run to stop between two steps: the sink ends where it stopped.
    void Abort() { m_abort.store(true); }

    // Called on the run's thread each time a run has ended, once IsBusy() is
    // false; nullptr for none. Setting it waits for a call under way, so that
    // whatever the old one used may go once this returns.
    void SetOnEnd(std::function<void()> onEnd);

    bool IsBusy() const { return m_busy.load(std::memory_order_acquire); }
    // Names the run has gone through so far.
    uint64_t NamesRead() const { return m_read.load(std::memory_order_relaxed); }
    // How far the source has read, 0 to 99, when it knows its size.
    int32_t Progress() const { return m_progress.load(std::memory_order_relaxed); }

    // ---- Of the last run, once IsBusy() is false.
    bool AbortAsked() const { return m_abort.load(); }
    bool Failed() const { return m_failed.load(); }
    Result GetResult() const {
        return Failed() ? Result::Failed : AbortAsked() ? Result::Aborted : Result::Whole;
    }
    // Every name read met one verdict; the names that passed either went to
    // the sink or were refused there as duplicates.
    const FilterStats& Stats() const { return m_stats; }
    // The failure of the last run, reported once: true the first time after
    // a failed run.
    bool TakeFailure() { return m_failed.exchange(false); }
    // The snapshot the last run was started on, without its reject and keep
    // sets once it has ended.
    const FilterSettings& Settings() const { return m_settings; }
    const WordLists& Words() const { return m_words; }

    // For tests of the window: a run that seems busy, with this many names
    // read, and no thread behind it.
    void SetBusyForTest(bool busy, uint64_t read = 0) {
        m_read.store(read);
        m_busy.store(busy);
    }
    // For tests of the window: that seeming run ends, and its end is told.
    void FinishForTest() { End(m_failed.load()); }

private:
    friend class PipelineFeed;

    bool Prepare(const FilterSettings& settings, const WordLists& words, NameSink& sink);
    // The whole run; throws what stopped it.
    void Body(NameSource& source, NameSink& sink);
    // Hands the survivors of consecutive batches to the sink, on the thread
    // in the sink.
    void Sink(FilterBatch* const* batches, size_t count, NameSink& sink, ParallelFilter& run);
    // The same, one batch a step (a sink told the verdicts).
    void SinkOne(FilterBatch& batch, NameSink& sink, ParallelFilter& run);
    // A name judged on the reading thread, once every earlier one is through.
    // False when the run has stopped.
    bool TakeJudged(FilterVerdict verdict, std::string_view output);
    void End(bool failed);

    FilterThreads m_threads = FilterThreads::ForMachine();
    FilterSettings m_settings;
    WordLists m_words;

    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_failed{false};
    std::atomic<uint64_t> m_read{0};
    std::atomic<int32_t> m_progress{0};
    FilterStats m_stats;

    // Counted by the thread in the sink, and by the reading thread for the
    // names it judges itself; summed into m_stats at the end.
    FilterStats m_sinkStats;
    FilterStats m_readerStats;
    // The survivors of the batch in the sink's hands; only the thread in the
    // sink touches it, one batch at a time.
    std::vector<std::string_view> m_passed;
    std::vector<uint64_t> m_passedHashes;    // theirs, when a step spans batches
    std::vector<std::string_view> m_inputs;  // the names as read, for a sink told the verdicts
    NameSink* m_sink = nullptr;
    ParallelFilter* m_run = nullptr;

    std::mutex m_onEndLock;
    std::function<void()> m_onEnd;

    JobThreads m_thread;
};

}  // namespace velkarn
