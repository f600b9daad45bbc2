#pragma once

#include <cstdint>
#include <mutex>
#include <string_view>

#include "core/filters/FilterVerdict.h"
#include "core/run/FilterBatch.h"
#include "core/run/ParallelFilter.h"

namespace velkarn {

class FilterPipeline;
class FilterRules;
class SeparatorSet;

// What a source sees of the run it feeds: the batch to fill, and a way to
// hand over a name it judged itself. Used on the run's reading thread only.
class PipelineFeed {
public:
    PipelineFeed(FilterPipeline& pipeline, ParallelFilter& run, const FilterRules& rules)
        : m_pipeline(pipeline), m_run(run), m_rules(rules) {}

    const FilterRules& Rules() const { return m_rules; }
    // The run's threads, this one included: 1 when it runs on this one alone.
    unsigned Threads() const { return m_run.Threads(); }
    // Abort was asked for: the source reads no further.
    bool Stopped() const;

    // Filling a batch by hand, for a source that reads a whole batch at once.
    FilterBatch& Current() { return m_run.Current(); }
    bool Full() const { return m_run.Full(); }
    size_t BatchNames() const { return m_run.BatchNames(); }
    size_t BatchBytes() const { return m_run.BatchBytes(); }
    // False once the run has stopped: nothing more is wanted, and the
    // batch must not be touched again.
    bool Submit() {
        if (!m_stopped && !m_run.Submit())
            m_stopped = true;
        return !m_stopped;
    }

    // One name into the run; false once the run has stopped (the name and
    // any after it are dropped).
    bool Add(std::string_view name) {
        if (m_stopped)
            return false;
        // A name after text in the batch would be tested before it.
        if (!m_run.Current().m_text.empty() && !Submit())
            return false;
        m_run.Current().AddName(name);
        return !m_run.Full() || Submit();
    }
    // The names of text, cut at seps as SplitPlainNames cuts them, in order
    // after the names added before. The text is copied into batches whole
    // and cut by the threads that test it, not on this one. seps must
    // outlive the run. False once the run has stopped.
    bool AddText(std::string_view text, const SeparatorSet& seps);
    // Names read so far that have reached the sink or were judged here.
    uint64_t NamesRead() const;
    // A name the source ran through the rules itself (output the name it
    // gave): it reaches the sink after every name added before it.
    void AddJudged(FilterVerdict verdict, std::string_view output);
    // A name the source gave up without a full test (a long name that cannot
    // pass): counted only.
    void CountRejected(FilterVerdict verdict);
    // Takes a lock the sink may hold for a whole step: while it is held, this
    // thread runs the parts of the step the sink has posted instead of
    // sleeping through them.
    std::unique_lock<std::mutex> LockHelping(std::mutex& lock);
    // How far the source has read, in percent, when it knows its size.
    void SetProgress(int32_t percent);

private:
    FilterPipeline& m_pipeline;
    ParallelFilter& m_run;
    const FilterRules& m_rules;
    bool m_stopped = false;
};

}  // namespace velkarn
