#include "core/engine/FilterRun.h"

#include "core/engine/FaultInjection.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

namespace velkarn {

namespace {
// Input names are copied out of the list, and survivors added to it, this many
// at a time: one lock per batch, and the output's hash buckets are fetched for
// the whole batch before the first insert.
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
        // Counted here and handed over at the end, so the hot loop touches
        // no shared memory.
        FilterStats stats;
        size_t count = 0;
        {
            std::lock_guard<std::mutex> guard(e.m_lock);
            count = e.m_input.GetSize();
        }

        // Buffers kept for the whole run, so a name costs no allocation. Each
        // output name is written straight to the end of the batch's output bytes.
        std::string inBytes;
        std::vector<size_t> inEnds;
        std::vector<char> outBytes(4096);
        std::vector<size_t> outEnds;
        std::vector<std::string_view> outViews;
        inEnds.reserve(kRunBatch);
        outEnds.reserve(kRunBatch);
        outViews.reserve(kRunBatch);

        bool stopped = false;
        for (size_t i = 0; i < count && !stopped;) {
            ThrowIfFaultDue(FaultSite::FilterRun);
            const size_t batchEnd = std::min(count, i + kRunBatch);
            inBytes.clear();
            inEnds.clear();
            {
                // The list may have shrunk since the run began: an index past its
                // end reads as an empty name.
                std::lock_guard<std::mutex> guard(e.m_lock);
                const size_t size = e.m_input.GetSize();
                for (size_t j = i; j < batchEnd; ++j) {
                    if (j < size)
                        inBytes.append(e.m_input.ItemView(j));
                    inEnds.push_back(inBytes.size());
                }
            }

            outEnds.clear();
            size_t used = 0;
            size_t begin = 0;
            for (size_t j = i; j < batchEnd; ++j) {
                e.m_nProgress.store(static_cast<int32_t>(j * 100 / count),
                                    std::memory_order_relaxed);
                if (e.m_bAbort.load(std::memory_order_relaxed)) {
                    stopped = true;
                    break;
                }
                const size_t end = inEnds[j - i];
                const std::string_view in(inBytes.data() + begin, end - begin);
                begin = end;
                const size_t room = rules.OutputRoom(in.size());
                if (outBytes.size() - used < room)
                    outBytes.resize(2 * (used + room));
                size_t len = 0;
                const FilterVerdict verdict = rules.Apply(in, outBytes.data() + used, len);
                stats.Count(verdict);
                if (verdict == FilterVerdict::Passed) {
                    used += len;
                    outEnds.push_back(used);
                }
            }

            if (!outEnds.empty()) {
                outViews.clear();
                size_t from = 0;
                for (size_t to : outEnds) {
                    outViews.emplace_back(outBytes.data() + from, to - from);
                    from = to;
                }
                size_t added = 0;
                {
                    std::lock_guard<std::mutex> guard(e.m_lock);
                    added = e.m_output.AddNames(outViews.data(), outViews.size());
                }
                stats.m_nDuplicates += outViews.size() - added;
            }
            i = batchEnd;
        }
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
        case FilterVerdict::Count:
            break;
    }
    return "unknown";
}

}  // namespace velkarn
