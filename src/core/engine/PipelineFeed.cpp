/*
 * Carries a reader's verdicts, counts and progress into the pipeline and tells it when the run is
 * aborted.
 */
#include "core/engine/PipelineFeed.h"

#include "core/engine/FilterPipeline.h"

namespace velkarn {

bool PipelineFeed::Stopped() const {
    return m_pipeline.m_abort.load(std::memory_order_relaxed);
}

// After TakeJudged has once returned false, m_stopped stays set here and later names are dropped.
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

}  // namespace velkarn
