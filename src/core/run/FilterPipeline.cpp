#include "core/run/FilterPipeline.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/base/CaseFold.h"
#include "core/base/FaultInjection.h"
#include "core/filters/FilterRules.h"
#include "core/run/FilterBatch.h"
#include "core/run/NameSink.h"
#include "core/run/NameSource.h"
#include "core/run/ParallelFilter.h"
#include "core/run/PipelineFeed.h"
#include "core/run/RunHold.h"

namespace velkarn {

FilterPipeline::~FilterPipeline() {
    if (m_thread.Running()) {
        Abort();
        m_thread.Join();
    }
}

bool FilterPipeline::Prepare(const FilterSettings& settings, const WordLists& words,
                             NameSink& sink) {
    // The copies come first: when memory runs out there, the sink and the
    // last run's results are as they were.
    FilterSettings settingsCopy = settings;
    WordLists wordsCopy = words;
    m_settings = std::move(settingsCopy);
    m_words = std::move(wordsCopy);
    sink.Begin();
    m_stats = FilterStats{};
    m_sinkStats = FilterStats{};
    m_readerStats = FilterStats{};
    m_failed = false;
    m_abort = false;
    m_progress = 0;
    m_read = 0;
    return true;
}

bool FilterPipeline::Start(const FilterSettings& settings, const WordLists& words,
                           NameSource& source, NameSink& sink) {
    // A second run would share the snapshot with the first.
    if (IsBusy())
        return false;
    // The last run has cleared m_busy, so this only collects its thread.
    Wait();
    // The thread first, held until the run is prepared: where no thread can
    // be had, the sink (the window's output list) has not been touched.
    std::promise<bool> prepared;
    std::shared_future<bool> go = prepared.get_future().share();
    const bool started = m_thread.Start([this, &source, &sink, go] {
        if (!go.get())
            return;
        bool failed = false;
        try {
            Body(source, sink);
        } catch (...) {
            // Out of memory or a list at its size limit: the run ends
            // with the names it has produced, and says so.
            failed = true;
        }
        End(failed);
    });
    if (!started)
        return false;
    try {
        Prepare(settings, words, sink);
    } catch (...) {
        prepared.set_value(false);
        m_thread.Join();
        throw;
    }
    m_busy = true;
    prepared.set_value(true);
    return true;
}

FilterPipeline::Result FilterPipeline::Run(const FilterSettings& settings, const WordLists& words,
                                           NameSource& source, NameSink& sink) {
    Wait();
    Prepare(settings, words, sink);
    m_busy = true;
    try {
        Body(source, sink);
    } catch (const std::bad_alloc&) {
        End(true);
        return Result::Failed;
    } catch (const std::length_error&) {
        End(true);
        return Result::Failed;
    } catch (...) {
        End(false);
        throw;
    }
    End(false);
    return GetResult();
}

void FilterPipeline::Wait() {
    m_thread.Join();
}

void FilterPipeline::Body(NameSource& source, NameSink& sink) {
    const FilterRules rules(m_settings, m_words);
    // The sink's thread reaches the run through its own reference: m_run is
    // the reading thread's, and is forgotten while the sink may still work.
    ParallelFilter run(
        rules,
        [this, &sink, &run](FilterBatch* const* batches, size_t count) {
            Sink(batches, count, sink, run);
        },
        m_threads, &m_abort);
    m_sink = &sink;
    m_run = &run;
    struct Forget {
        FilterPipeline& p;
        ~Forget() {
            p.m_run = nullptr;
            p.m_sink = nullptr;
        }
    } forget{*this};
    PipelineFeed feed(*this, run, rules);
    source.Feed(feed);
    run.Finish();
    sink.Finish();
}

void FilterPipeline::Sink(FilterBatch* const* batches, size_t count, NameSink& sink,
                          ParallelFilter& run) {
    // A sink told the verdicts hears them a batch at a time, after the
    // batch's names: its steps stay batches.
    if (count == 1 || sink.WantsVerdicts() || sink.MaxStep() != SIZE_MAX) {
        for (size_t b = 0; b < count; ++b) {
            SinkOne(*batches[b], sink, run);
            if (batches[b]->m_bCut)
                return;
        }
        return;
    }
    // Every batch is gone through as a step of its own would go: an abort
    // seen before a batch cuts it before its first name, and memory running
    // out where a batch's names would be added ends the run after the
    // batches before it. Those that get in are added in one step.
    size_t take = 0;  // batches whose names are added
    std::exception_ptr fault;
    for (; take < count; ++take) {
        FilterBatch& batch = *batches[take];
        if (m_abort.load(std::memory_order_relaxed)) {
            batch.CutBeforePassed(0);
            break;
        }
        if (batch.PassedCount() > 0) {
            try {
                ThrowIfFaultDue(FaultSite::FilterRun);
            } catch (...) {
                fault = std::current_exception();
                break;
            }
        }
    }
    // The batches read: those added, and the one that stopped the run
    // (cut before its names, or where memory ran out); the batches after
    // it count as never read. Each counts as read before any of its names
    // reaches the sink, so that whoever reads the two counts (kept, then
    // read) never sees more names kept than read.
    const size_t read = take < count ? take + 1 : take;
    // The batches counted: all those read but one where memory ran out.
    const size_t seen = fault ? take : read;
    for (size_t b = 0; b < read; ++b)
        m_read.fetch_add(batches[b]->m_stats.Total(), std::memory_order_relaxed);
    size_t n = 0;
    for (size_t b = 0; b < take; ++b)
        n += batches[b]->PassedCount();
    std::vector<std::string_view>& passed = m_passed;
    std::vector<uint64_t>& hashes = m_passedHashes;
    passed.resize(n);
    hashes.resize(n);
    size_t at = 0;
    for (size_t b = 0; b < take; ++b) {
        const FilterBatch& batch = *batches[b];
        const size_t k = batch.PassedCount();
        for (size_t i = 0; i < k; ++i)
            passed[at + i] = batch.Passed(i);
        if (k > 0)
            std::memcpy(hashes.data() + at, batch.PassedHashes(), k * sizeof(uint64_t));
        at += k;
    }
    if (n > 0) {
        const unsigned threads = run.Threads();
        const unsigned parts = threads > 1 ? 4 * threads : 1;
        const PartRunner runParts = [&run](unsigned p, const std::function<void(unsigned)>& task) {
            run.RunParts(p, task);
        };
        const size_t added = sink.AddInParts(passed.data(), hashes.data(), n, parts, runParts);
        m_sinkStats.m_nDuplicates += n - added;
    }
    for (size_t b = 0; b < seen; ++b) {
        m_sinkStats += batches[b]->m_stats;
        PassRunPoint(RunPoint::BatchAdded);
    }
    if (fault)
        std::rethrow_exception(fault);
}

void FilterPipeline::SinkOne(FilterBatch& batch, NameSink& sink, ParallelFilter& run) {
    // Views into the batch, gathered once: the sink takes them a step at a
    // time, as large as it takes them.
    std::vector<std::string_view>& passed = m_passed;
    passed.resize(batch.PassedCount());
    for (size_t i = 0; i < passed.size(); ++i)
        passed[i] = batch.Passed(i);
    const size_t step = std::max<size_t>(sink.MaxStep(), 1);
    // A few parts a thread, so that a thread that comes late to help still
    // finds some, and none waits long for the last. A run on one thread adds
    // the names in one go, as the list's own AddNames does.
    const unsigned threads = run.Threads();
    const unsigned parts = threads > 1 ? 4 * threads : 1;
    const PartRunner runParts = [&run](unsigned n, const std::function<void(unsigned)>& task) {
        run.RunParts(n, task);
    };
    // The batch counts as read before any of its names reaches the sink, so
    // that whoever reads the two counts (kept, then read) never sees more
    // names kept than read.
    const uint64_t read = batch.m_stats.Total();
    m_read.fetch_add(read, std::memory_order_relaxed);
    for (size_t i = 0;;) {
        // An abort stops the run between two steps (batches, for a sink
        // that takes whole ones), however many names the workers have tested
        // beyond: the output ends there, and so do the counts.
        if (m_abort.load(std::memory_order_relaxed)) {
            batch.CutBeforePassed(i);
            break;
        }
        if (i == passed.size())
            break;
        // Where the output list grows, memory may run out.
        ThrowIfFaultDue(FaultSite::FilterRun);
        const size_t n = std::min(step, passed.size() - i);
        const size_t added =
            sink.AddInParts(passed.data() + i, batch.PassedHashes() + i, n, parts, runParts);
        m_sinkStats.m_nDuplicates += n - added;
        i += n;
    }
    if (sink.WantsVerdicts()) {
        // The names gone through (all, unless an abort cut the batch).
        std::vector<std::string_view>& inputs = m_inputs;
        inputs.resize(batch.m_verdicts.size());
        for (size_t k = 0; k < inputs.size(); ++k)
            inputs[k] = batch.Input(k);
        sink.Judged(inputs.data(), batch.m_verdicts.data(), inputs.size());
    }
    m_sinkStats += batch.m_stats;
    // An abort cut the batch short: the names after the cut were not read.
    m_read.fetch_sub(read - batch.m_stats.Total(), std::memory_order_relaxed);
    PassRunPoint(RunPoint::BatchAdded);
}

bool FilterPipeline::TakeJudged(FilterVerdict verdict, std::string_view output) {
    // Once the names before it are through, the sink is this thread's.
    if (!m_run->Drain())
        return false;
    m_readerStats.Count(verdict);
    m_read.fetch_add(1, std::memory_order_relaxed);
    if (verdict == FilterVerdict::Passed) {
        const uint64_t hash = FoldedHash(output);
        if (m_sink->Add(&output, &hash, 1) == 0)
            ++m_readerStats.m_nDuplicates;
    }
    if (m_sink->WantsVerdicts())
        m_sink->Judged(&output, &verdict, 1);
    return true;
}

void FilterPipeline::SetOnEnd(std::function<void()> onEnd) {
    std::lock_guard<std::mutex> guard(m_onEndLock);
    m_onEnd = std::move(onEnd);
}

void FilterPipeline::End(bool failed) {
    // The reject and keep sets are let go with the run: whoever loaded them
    // decides whether they stay for the next one.
    m_settings.m_rejectNames.reset();
    m_settings.m_keepNames.reset();
    FilterStats stats = m_sinkStats;
    stats += m_readerStats;
    m_stats = stats;
    m_failed.store(failed);
    // The hand-over: everything above is seen by whoever sees m_busy false.
    m_busy.store(false, std::memory_order_release);
    std::lock_guard<std::mutex> guard(m_onEndLock);
    if (m_onEnd)
        m_onEnd();
}

}  // namespace velkarn
