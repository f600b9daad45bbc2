#include "core/run/FilterThreads.h"

#include <algorithm>
#include <cstdlib>

#include "core/base/CpuCount.h"

namespace velkarn {

namespace {
// Beyond this many workers the sink's own part (sorting each batch by
// shard, appending the new names in order) and the reading thread are the
// limit, and the index lookups wait on memory rather than on cores.
constexpr unsigned kMaxWorkers = 16;
}  // namespace

FilterThreads FilterThreads::ForMachine() {
    FilterThreads threads;
    if (const char* env = std::getenv("VELKARN_FILTER_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(env, &end, 10);
        if (end != env && *end == '\0' && n >= 0) {
            threads.workers = static_cast<unsigned>(std::min<long>(n, kMaxWorkers));
            return threads;
        }
    }
    // On one core, threads would only take turns: the run stays on one.
    // Every thread of the run, the reading one included, tests and hands
    // on: one core each.
    const unsigned cores = UsableCpuCount();
    if (cores <= 1)
        return threads;
    threads.workers = std::min(cores - 1, kMaxWorkers);
    return threads;
}

}  // namespace velkarn
