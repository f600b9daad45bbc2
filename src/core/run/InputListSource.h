#pragma once

#include <mutex>

#include "core/run/NameSource.h"

namespace velkarn {

class CSerStringArray;

// The window's input list as a run's source. The list is shared with the
// window, so it is read under its lock, a whole batch at a time; it may
// shrink during the run, and an index past its end then reads as an empty
// name.
class InputListSource : public NameSource {
public:
    InputListSource(const CSerStringArray& list, std::mutex& lock) : m_list(list), m_lock(lock) {}

    void Feed(PipelineFeed& feed) override;

private:
    const CSerStringArray& m_list;
    std::mutex& m_lock;
};

}  // namespace velkarn
