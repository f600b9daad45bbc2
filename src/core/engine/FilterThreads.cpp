#include "core/engine/FilterThreads.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace velkarn {

namespace {
// Beyond this many workers the sink thread's own part (sorting each batch by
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
    const unsigned cores = std::thread::hardware_concurrency();
    threads.workers = cores <= 1 ? 0 : std::min(cores, kMaxWorkers);
    return threads;
}

}  // namespace velkarn
