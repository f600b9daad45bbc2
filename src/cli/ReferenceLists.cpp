/*
 * Runs each job on its own thread and, while they work, shows the counts they report through
 * Progress in a line that Wait redraws. The counts are relaxed atomics because they serve only the
 * display, while the end of a job is published with release and read with acquire.
 */
#include "cli/ReferenceLists.h"

#include <chrono>
#include <cstdio>

#include "cli/ProgressLine.h"

namespace velkarn::cli {

namespace {

std::string ProgressText(const char* what, uint64_t bytes, uint64_t names) {
    char mib[32];
    std::snprintf(mib, sizeof mib, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return std::string(what) + " " + mib + ", " + std::to_string(names) + " names";
}

}  // namespace

ReferenceLists::~ReferenceLists() {
    Join();
}

void ReferenceLists::Join() {
    for (const std::unique_ptr<Job>& job : m_jobs)
        job->thread.Join();
}

void ReferenceLists::Start(std::function<void()> job) {
    // Each job is allocated separately, so the reference its thread holds stays valid when the
    // vector grows.
    Job& started = *m_jobs.emplace_back(std::make_unique<Job>());
    started.run = std::move(job);
    auto run = [&started] {
        started.run();
        started.done.store(true, std::memory_order_release);
    };
    // In this case Start returns only after the job has ended, with done already set.
    if (!started.thread.Start(run))
        run();  // no thread to be had: read it here
}

bool ReferenceLists::Progress(ReferenceList list, const std::string& file, uint64_t bytes,
                              uint64_t names) {
    Count& c = m_counts[static_cast<size_t>(list)];
    // A new file is told by the address of its string, not its text, so the same object must be
    // passed throughout one file. After a file of 100 bytes, a report of 50 from the next gives
    // 150.
    if (&file != c.file) {
        c.before += c.last;
        c.file = &file;
    }
    c.last = bytes;
    c.bytes.store(c.before + bytes, std::memory_order_relaxed);
    c.names.store(names, std::memory_order_relaxed);
    c.begun.store(true, std::memory_order_relaxed);
    return true;
}

bool ReferenceLists::Running() const {
    for (const std::unique_ptr<Job>& job : m_jobs)
        if (!job->done.load(std::memory_order_acquire))
            return true;
    return false;
}

void ReferenceLists::Wait() {
    {
        // The inner block destroys the line, and so erases it, before the threads are joined.
        ProgressLine progress(m_ctx.err, m_ctx.showProgress);
        while (Running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!progress.Due())
                continue;
            const Count& reject = m_counts[static_cast<size_t>(ReferenceList::Reject)];
            const Count& keep = m_counts[static_cast<size_t>(ReferenceList::Keep)];
            std::string text = "velkarn-cli: reading ";
            const bool rejectShown = reject.begun.load(std::memory_order_relaxed);
            if (rejectShown)
                text += ProgressText("reject list", reject.bytes, reject.names);
            if (keep.begun.load(std::memory_order_relaxed))
                text += std::string(rejectShown ? "; " : "") +
                        ProgressText("keep list", keep.bytes, keep.names);
            progress.Show(text);
        }
    }
    Join();
}

}  // namespace velkarn::cli
