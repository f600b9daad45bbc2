#pragma once

#include <cstdint>
#include <optional>

#include "core/input/MemoryGauge.h"

namespace velkarn {

// The memory the operating system can still hand out: MemAvailable of
// /proc/meminfo on Linux, the available physical memory on Windows.
class SystemMemory final : public MemoryGauge {
public:
    std::optional<uint64_t> AvailableBytes() override;
};

namespace testing {
// While set, every SystemMemory answers this instead of asking the system
// (nothing: the system cannot say). Cleared by ClearAvailableMemory.
void SetAvailableMemory(std::optional<uint64_t> bytes);
void ClearAvailableMemory();
}  // namespace testing

}  // namespace velkarn
