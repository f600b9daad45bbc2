#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/input/MemoryGauge.h"

namespace velkarn {

// The memory the operating system can still hand out: MemAvailable of
// /proc/meminfo on Linux, the available physical memory on Windows.
class SystemMemory final : public MemoryGauge {
public:
    std::optional<uint64_t> AvailableBytes() override;
};

namespace testing {
// While set, SystemMemory answers these in turn instead of asking the system,
// the last one for ever after (nothing: the system cannot say). Cleared by
// ClearAvailableMemory.
void SetAvailableMemory(std::vector<std::optional<uint64_t>> answers);
void ClearAvailableMemory();
}  // namespace testing

}  // namespace velkarn
