#include "core/engine/FilterRun.h"

#include "core/engine/FaultInjection.h"
#include "core/engine/FilterBatch.h"
#include "core/engine/ParallelFilter.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

namespace velkarn {

namespace {
// Survivors are added to the output list this many at a time: one short lock
// per step, so the window never waits long and an abort takes effect within a
// step, and the output's hash buckets are fetched for the whole step before
// the first insert.
constexpr size_t kRunBatch = 256;
}  // namespace

bool StartFilterRun(EngineState& engine, const FilterSettings& settings, const WordLists& words) {
    // A second worker would share the snapshot with the first.
    if (engine.m_bBusy.load())
        return false;
    // The last worker has cleared m_bBusy, so this only collects the thread.
    if (engine.m_worker.joinable())
        engine.m_worker.join();
    // The copies come first: when memory runs out there, the lists are as
    // they were.
    FilterSettings settingsCopy = settings;
    WordLists wordsCopy = words;
    engine.m_settings = std::move(settingsCopy);
    engine.m_words = std::move(wordsCopy);
    {
        // Emptied with its memory kept: the next run's output is likely as
        // large, and fresh pages cost far more than reused ones.
        std::lock_guard<std::mutex> guard(engine.m_lock);
        engine.m_output.Clear();
    }
    engine.m_stats = FilterStats{};
    engine.m_bFailed = false;
    engine.m_bAbort = false;
    engine.m_nProgress = 0;
    engine.m_nRead = 0;
    engine.m_bBusy = true;
    try {
        engine.m_worker = std::thread(FilterThreadProc, &engine);
    } catch (const std::system_error&) {
        engine.m_bBusy = false;
        return false;
    }
    return true;
}

unsigned FilterThreadProc(EngineState* engine) {
    EngineState& e = *engine;
    try {
        const FilterRules rules(e.m_settings, e.m_words);
        // The sink's own: counted on its thread and handed over at the end,
        // so the tests touch no shared memory.
        FilterStats stats;
        uint64_t through = 0;
        std::vector<std::string_view> passed;
        // Survivors reach the output list in input order, on one thread.
        auto sink = [&](FilterBatch& batch) {
            passed.clear();
            for (size_t i = 0; i < batch.PassedCount(); ++i)
                passed.push_back(batch.Passed(i));
            for (size_t i = 0;;) {
                // An abort stops the run between two steps, however many names
                // the workers have tested beyond: the output list ends there,
                // and so do the counts.
                if (e.m_bAbort.load(std::memory_order_relaxed)) {
                    batch.CutBeforePassed(i);
                    break;
                }
                if (i == passed.size())
                    break;
                // Where the output list grows, memory may run out.
                ThrowIfFaultDue(FaultSite::FilterRun);
                const size_t n = std::min(kRunBatch, passed.size() - i);
                size_t added = 0;
                {
                    std::lock_guard<std::mutex> guard(e.m_lock);
                    added = e.m_output.AddNames(passed.data() + i, batch.PassedHashes() + i, n);
                }
                stats.m_nDuplicates += n - added;
                i += n;
            }
            stats += batch.m_stats;
            through += batch.m_stats.Total();
            e.m_nRead.store(through, std::memory_order_relaxed);
        };
        ParallelFilter run(rules, sink, e.m_runThreads, &e.m_bAbort);

        size_t count = 0;
        {
            std::lock_guard<std::mutex> guard(e.m_lock);
            count = e.m_input.GetSize();
        }
        for (size_t i = 0; i < count;) {
            if (e.m_bAbort.load(std::memory_order_relaxed))
                break;
            FilterBatch& batch = run.Current();
            {
                // A whole batch under one lock: with the sink taking the lock
                // too, short steps would make the two wait on each other.
                // The list may have shrunk since the run began: an index past
                // its end reads as an empty name.
                std::lock_guard<std::mutex> guard(e.m_lock);
                const size_t size = e.m_input.GetSize();
                for (; i < count && !run.Full(); ++i)
                    batch.AddName(i < size ? e.m_input.ItemView(i) : std::string_view());
                // Set under the lock, so whoever holds it sees how far the
                // reading has come.
                e.m_nProgress.store(static_cast<int32_t>((i - 1) * 100 / count),
                                    std::memory_order_relaxed);
            }
            // Never while holding the lock: the sink needs it to make room.
            if (run.Full() && !run.Submit())
                break;
        }
        run.Finish();
        e.m_stats = stats;
    } catch (...) {
        // Out of memory or a list at its size limit: the run ends with the
        // names it has produced, and says so.
        e.m_bFailed.store(true);
    }
    e.m_bBusy.store(false, std::memory_order_release);
    return 0;
}

void WaitForFilterRun(EngineState& engine) {
    if (engine.m_worker.joinable())
        engine.m_worker.join();
}

FilterVerdict ProcessName(const FilterSettings& settings, const WordLists& words,
                          std::string& name) {
    const FilterRules rules(settings, words);
    std::string out;
    const FilterVerdict verdict = rules.Apply(name, out);
    // The rewriting happened in out, so a rejected name is left as the caller passed it.
    if (verdict == FilterVerdict::Passed)
        name.swap(out);
    return verdict;
}

std::string_view VerdictName(FilterVerdict verdict) {
    switch (verdict) {
        case FilterVerdict::Passed:
            return "passed";
        case FilterVerdict::Length:
            return "length";
        case FilterVerdict::IgnoreChars:
            return "ignore chars";
        case FilterVerdict::DoubleChar:
            return "double char";
        case FilterVerdict::AnyWords:
            return "any words";
        case FilterVerdict::StartWords:
            return "start words";
        case FilterVerdict::EndWords:
            return "end words";
        case FilterVerdict::ExcludeWords:
            return "exclude words";
        case FilterVerdict::Extension:
            return "extension";
        case FilterVerdict::Pattern:
            return "pattern";
        case FilterVerdict::MatchExpression:
            return "match expression";
        case FilterVerdict::RejectExpression:
            return "reject expression";
        case FilterVerdict::Idn:
            return "idn conversion";
        case FilterVerdict::Count:
            break;
    }
    return "unknown";
}

}  // namespace velkarn
