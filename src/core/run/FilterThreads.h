#pragma once

#include <cstddef>

namespace velkarn {

// How a filter run spreads over the machine's cores: the threads that test
// names side by side, and how many names they take at a time.
struct FilterThreads {
    // Threads testing names; 0 runs the whole filter on the calling thread,
    // with no other thread started.
    unsigned workers = 0;
    // Names handed to a worker at a time: large enough that handing them
    // over costs little beside testing them, small enough that every worker
    // has some while the output keeps its order.
    size_t batchNames = 8192;
    // A batch is also handed on once its names hold this many bytes, so a
    // file of very long names does not make batches of gigabytes.
    size_t batchBytes = size_t{1} << 20;
    // The most consecutive tested batches the sink takes in one step, when
    // they are waiting for it: its fixed cost per step is paid once for all
    // of them, while the batches stay small (every batch of the run's pool
    // holds its names' memory).
    size_t sinkBatches = 4;
    // One worker per CPU this process may use but one (the reading
    // thread's, which works the same loop when it cannot read on), up to a
    // cap; none on one CPU. The environment variable VELKARN_FILTER_THREADS
    // (0 for the run on one thread) sets the number of workers instead.
    static FilterThreads ForMachine();

    // The whole run on the calling thread: no other thread is to be started
    // for it, nor for the work around it.
    bool OneThread() const { return workers == 0; }
};

}  // namespace velkarn
