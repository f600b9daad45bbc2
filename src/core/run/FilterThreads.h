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
    size_t batchNames = 4096;
    // A batch is also handed on once its names hold this many bytes, so a
    // file of very long names does not make batches of gigabytes.
    size_t batchBytes = size_t{1} << 20;
    // With no workers: the reading thread and one other share the run, each
    // testing batches and adding to the output list the batches it tested,
    // so two cores share the run without more threads than cores taking
    // turns on them.
    bool readerTests = false;

    // On two cores the reading thread tests and the sink has the other core;
    // beyond that one worker per core but one (the sink's), up to a cap. The
    // environment variable VELKARN_FILTER_THREADS (0 for the run on one
    // thread) sets the number of workers instead.
    static FilterThreads ForMachine();
    // The same for a run over a list already in memory (the window's input
    // list), whose reading is a copy under the lists lock and leaves the
    // reading thread idle most of the run: on two cores one worker tests
    // beside the sink's thread rather than the reading thread taking a
    // share, which measured a fifth faster there. Elsewhere as ForMachine.
    static FilterThreads ForListRun();

    // The whole run on the calling thread: no other thread is to be started
    // for it, nor for the work around it.
    bool OneThread() const { return workers == 0 && !readerTests; }
};

}  // namespace velkarn
