#pragma once

#include <cstdint>
#include <optional>

namespace velkarn {

// Tells how much memory the system can still hand out; a long import asks it
// now and then so that it stops before the machine runs dry.
class MemoryGauge {
public:
    virtual ~MemoryGauge() = default;
    // Bytes available without swapping, or nothing when the system cannot say.
    virtual std::optional<uint64_t> AvailableBytes() = 0;
};

}  // namespace velkarn
