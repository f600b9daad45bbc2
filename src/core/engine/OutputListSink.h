#pragma once

#include <mutex>

#include "core/engine/NameSink.h"

namespace velkarn {

class CSerStringArray;

// The window's output list as a run's sink, locked for each step. A run
// starts by emptying it.
class OutputListSink : public NameSink {
public:
    OutputListSink(CSerStringArray& list, std::mutex& lock) : m_list(list), m_lock(lock) {}

    void Begin() override;
    size_t Add(const std::string_view* names, const uint64_t* hashes, size_t n) override;
    // What the emptied list kept for a larger output goes back to the system.
    void Finish() override;
    // One short lock per step, so the window never waits long, and the
    // list's hash buckets are fetched for the whole step before the first
    // insert.
    size_t MaxStep() const override { return 256; }

private:
    CSerStringArray& m_list;
    std::mutex& m_lock;
};

}  // namespace velkarn
