#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/CliContext.h"
#include "core/base/JobThreads.h"
#include "core/run/RunPreparation.h"

namespace velkarn::cli {

// Reads the reject and keep lists of a filter run for its preparation, each
// on a thread of its own from the moment the settings are checked, so that
// the lists load side by side while the command goes on with its other
// preparations. Wait shows their progress on a terminal.
class ReferenceLists : public JobRunner {
public:
    explicit ReferenceLists(const CliContext& ctx) : m_ctx(ctx) {}
    // Waits for a read still going (the preparation stops it first).
    ~ReferenceLists() override;
    ReferenceLists(const ReferenceLists&) = delete;
    ReferenceLists& operator=(const ReferenceLists&) = delete;

    void Start(std::function<void()> job) override;
    void Wait() override;
    // Whether a list started is still being read.
    bool Running() const;

    // The preparation's progress hook: counts each list's bytes over its files.
    bool Progress(ReferenceList list, const std::string& file, uint64_t bytes, uint64_t names);

private:
    struct Job {
        std::function<void()> run;
        JobThreads thread;
        std::atomic<bool> done{false};
    };
    // Written by the list's own thread, read by the waiting one.
    struct Count {
        std::atomic<bool> begun{false};
        std::atomic<uint64_t> bytes{0};
        std::atomic<uint64_t> names{0};
        uint64_t before = 0;  // the bytes of the files finished
        uint64_t last = 0;    // of the current file
        const std::string* file = nullptr;
    };
    void Join();

    const CliContext& m_ctx;
    std::vector<std::unique_ptr<Job>> m_jobs;
    std::array<Count, 2> m_counts;  // by ReferenceList
};

}  // namespace velkarn::cli
