#pragma once

#include <mutex>

#include "core/list/ShardedAdd.h"
#include "core/run/NameSink.h"

namespace velkarn {

class CSerStringArray;

// The window's output list as a run's sink, locked for each step (a batch of
// the run). A run starts by emptying it.
class OutputListSink : public NameSink {
public:
    OutputListSink(CSerStringArray& list, std::mutex& lock) : m_list(list), m_lock(lock) {}

    void Begin() override;
    size_t Add(const std::string_view* names, const uint64_t* hashes, size_t n) override;
    // The lookups of the step shared by the run's threads, under the same
    // one lock: the window waits at most one step, about a millisecond.
    size_t AddInParts(const std::string_view* names, const uint64_t* hashes, size_t n,
                      unsigned parts, const PartRunner& runParts) override;
    // What the emptied list kept for a larger output goes back to the system.
    void Finish() override;
    // The run owns the list's growth: a whole batch a step, one lock a
    // batch. An abort still takes effect within a batch.

private:
    CSerStringArray& m_list;
    std::mutex& m_lock;
    ShardedAdd m_add;
};

}  // namespace velkarn
