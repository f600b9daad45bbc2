#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace velkarn {

// The threads of one job (a filter run, a list load, the appender's cutting,
// the statistics of an output list): the one place the core starts a thread.
// A job sizes itself from UsableCpuCount() (core/base/CpuCount.h) and starts
// what it needs here; where no thread can be had, Start says so and the job
// does the work on its own thread instead, so that no job fails for want of
// a thread. The threads are joined by Join or at the end of the object.
//
// How a job's threads share and hand over work is the job's own (see
// run/ParallelFilter.h for the filter run's loop); this only owns their lives.
class JobThreads {
public:
    JobThreads() = default;
    ~JobThreads() { Join(); }
    JobThreads(const JobThreads&) = delete;
    JobThreads& operator=(const JobThreads&) = delete;

    // Starts a thread running work; false, with nothing started, when the
    // system has no thread to give. work must not throw.
    bool Start(std::function<void()> work) noexcept;
    // Waits for every thread started and forgets them.
    void Join() noexcept;
    size_t Size() const { return m_threads.size(); }
    // Threads were started and not yet joined.
    bool Running() const { return !m_threads.empty(); }

private:
    std::vector<std::thread> m_threads;
};

}  // namespace velkarn
