#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "core/base/JobThreads.h"
#include "core/filters/OutputDistribution.h"

namespace velkarn {

class EngineState;

// Works out the OutputDistribution of the window's output list on a thread
// of its own. The list's lock is taken for one slice of names at a time, so
// the window, which goes through the same lock to draw the list, never waits
// for more than a slice. Whoever changes the output list must Cancel() first:
// the slices would otherwise count a list that moved under them.
class OutputDistributionJob {
public:
    OutputDistributionJob() = default;
    OutputDistributionJob(const OutputDistributionJob&) = delete;
    OutputDistributionJob& operator=(const OutputDistributionJob&) = delete;
    ~OutputDistributionJob() { Cancel(); }

    // Starts over engine's output list with the public suffix list of this
    // path (empty: the system's); a job still going is cancelled first.
    // False when no thread can be had.
    bool Start(const EngineState& engine, std::string suffixListPath);
    // Stops the job, waits for its thread and forgets what it found.
    void Cancel();
    // Started and not yet taken.
    bool Pending() const { return m_thread.Running(); }
    // The job is done: Take() no longer waits.
    bool Done() const { return m_done.load(std::memory_order_acquire); }

    struct Outcome {
        std::optional<OutputDistribution> figures;  // none when memory ran out
        std::string problem;
    };
    // Waits for the job and gives what it found; nothing when none was started.
    std::optional<Outcome> Take();

    // Names counted under one hold of the lock.
    static constexpr size_t kSlice = 16384;

private:
    void Work(const EngineState& engine, const std::string& suffixListPath);

    JobThreads m_thread;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_done{false};
    Outcome m_outcome;  // written by the thread before m_done, read after join
};

}  // namespace velkarn
