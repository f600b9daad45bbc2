/*
 * Counts the output list on a worker thread and leaves the figures in m_outcome. Start ends any
 * earlier job before it resets the shared state, Work fills it, and Take or Cancel joins the
 * thread before touching it. That join, not a lock, is what makes m_outcome free to read.
 */
#include "core/workspace/OutputDistributionJob.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "core/filters/PublicSuffixIndex.h"
#include "core/workspace/EngineState.h"

namespace velkarn {

bool OutputDistributionJob::Start(const EngineState& engine, std::string suffixListPath) {
    Cancel();
    m_cancel.store(false);
    m_done.store(false);
    m_outcome = {};
    // The path goes into the thread's closure, but engine is held by reference and must outlive
    // the job.
    return m_thread.Start(
        [this, &engine, path = std::move(suffixListPath)] { Work(engine, path); });
}

void OutputDistributionJob::Cancel() {
    m_cancel.store(true);
    m_thread.Join();
    m_outcome = {};
}

std::optional<OutputDistributionJob::Outcome> OutputDistributionJob::Take() {
    if (!m_thread.Running())
        return std::nullopt;
    m_thread.Join();
    Outcome outcome = std::move(m_outcome);
    m_outcome = {};
    return outcome;
}

void OutputDistributionJob::Work(const EngineState& engine, const std::string& suffixListPath) {
    try {
        // Loading the list takes a moment the first time: here, not on the
        // window's thread.
        std::string why;
        const PublicSuffixIndex* suffixes = PublicSuffixIndex::ForFile(suffixListPath, &why);
        OutputDistributionCounter counter(suffixes);
        // from lives across the holds of the lock: 40000 names take three, ending at 16384, 32768
        // and 40000.
        for (size_t from = 0; !m_cancel.load(std::memory_order_relaxed);) {
            const bool more = engine.WithList(ListId::Output, [&](const CSerStringArray& list) {
                const size_t to = std::min(list.GetSize(), from + kSlice);
                for (; from < to; ++from)
                    counter.Add(list.ItemView(from));
                return from < list.GetSize();
            });
            if (!more)
                break;
        }
        // A cancelled count gets here too, with partial figures; Cancel throws them away after its
        // join.
        OutputDistribution figures = counter.Result();
        if (!suffixes)
            figures.extensionsProblem = why.empty() ? "no public suffix list could be loaded" : why;
        m_outcome.figures = std::move(figures);
    } catch (const std::bad_alloc&) {
        m_outcome.figures.reset();
        m_outcome.problem = "Not enough memory.";
    }
    m_done.store(true, std::memory_order_release);
}

}  // namespace velkarn
