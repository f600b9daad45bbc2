#pragma once

#include <functional>

namespace velkarn {

// Runs task(0) to task(parts - 1), some of them on other threads of the job
// it belongs to, and returns once every one has returned. The tasks must not
// throw.
using PartRunner = std::function<void(unsigned parts, const std::function<void(unsigned)>& task)>;

}  // namespace velkarn
