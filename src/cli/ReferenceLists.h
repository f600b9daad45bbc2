#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "cli/CliContext.h"
#include "core/base/JobThreads.h"
#include "core/filters/FilterSettings.h"
#include "core/filters/ReferenceFiles.h"
#include "core/input/ImportNames.h"
#include "core/input/InputForm.h"

namespace velkarn::cli {

// The reject and keep lists of a filter run: the file the setting names plus
// those of --reject-list and --keep-list. Each list is read on a thread of
// its own from construction on, so the lists load side by side while the
// command goes on with its other preparations; Finish waits for them.
class ReferenceLists {
public:
    ReferenceLists(const CliContext& ctx, const FilterSettings& settings, const SeparatorSet& seps,
                   InputForm form, const std::vector<std::string>& rejectFiles,
                   const std::vector<std::string>& keepFiles);
    // Stops and waits for a load still going (the command failed meanwhile).
    ~ReferenceLists();
    ReferenceLists(const ReferenceLists&) = delete;
    ReferenceLists& operator=(const ReferenceLists&) = delete;

    // Waits for the loads, showing their progress on a terminal, and puts the
    // names into settings. Throws CliError (file) naming the first file that
    // could not be read.
    void Finish(FilterSettings& settings);

private:
    struct Load {
        std::vector<std::string> files;
        ReferenceFiles::Result result;
        std::atomic<uint64_t> bytes{0};
        std::atomic<uint64_t> names{0};
        std::atomic<bool> done{false};
        JobThreads thread;
    };
    void Run(Load& load);
    void Join();

    const CliContext& m_ctx;
    ReferenceFiles m_reader;
    Load m_reject;
    Load m_keep;
    std::atomic<bool> m_stop{false};
    std::mutex m_warningsLock;
    std::vector<std::string> m_warnings;
};

}  // namespace velkarn::cli
