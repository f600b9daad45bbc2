#include "core/run/PipelineFeed.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/input/ImportNames.h"
#include "core/run/FilterPipeline.h"

namespace velkarn {

bool PipelineFeed::Stopped() const {
    return m_pipeline.m_abort.load(std::memory_order_relaxed);
}

bool PipelineFeed::AddText(std::string_view text, const SeparatorSet& seps) {
    while (!text.empty()) {
        if (m_stopped)
            return false;
        FilterBatch& batch = m_run.Current();
        // As much as the batch takes, then on to the end of the name there.
        const size_t most = m_run.BatchTextBytes();
        size_t take = std::min(most - std::min(most, batch.m_text.size()), text.size());
        take = std::max<size_t>(take, 1);
        while (take < text.size() && !seps.Contains(static_cast<unsigned char>(text[take])))
            ++take;
        batch.m_text.append(text.data(), take);
        batch.m_textSeps = &seps;
        text.remove_prefix(take);
        if (m_run.Full())
            Submit();
    }
    return !m_stopped;
}

uint64_t PipelineFeed::NamesRead() const {
    return m_pipeline.NamesRead();
}

void PipelineFeed::AddJudged(FilterVerdict verdict, std::string_view output) {
    if (!m_stopped && !m_pipeline.TakeJudged(verdict, output))
        m_stopped = true;
}

void PipelineFeed::CountRejected(FilterVerdict verdict) {
    m_pipeline.m_readerStats.Count(verdict);
    m_pipeline.m_read.fetch_add(1, std::memory_order_relaxed);
}

void PipelineFeed::SetProgress(int32_t percent) {
    m_pipeline.m_progress.store(percent, std::memory_order_relaxed);
}

std::unique_lock<std::mutex> PipelineFeed::LockHelping(std::mutex& lock) {
    std::unique_lock<std::mutex> guard(lock, std::try_to_lock);
    // The sink holds the lock for a step's add, and posts its parts within
    // it; between them (the step's start and its append) the wait is short,
    // so this thread looks again rather than sleeps, for a while.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point giveUp = Clock::now() + std::chrono::microseconds(500);
    while (!guard.owns_lock()) {
        if (!m_run.HelpIfAsked()) {
            if (Clock::now() > giveUp) {
                guard.lock();
                break;
            }
            std::this_thread::yield();
        }
        guard.try_lock();
    }
    return guard;
}

}  // namespace velkarn
