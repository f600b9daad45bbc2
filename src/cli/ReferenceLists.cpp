#include "cli/ReferenceLists.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/ProgressLine.h"

namespace velkarn::cli {

namespace {

void AddFiles(std::vector<std::string>& files, const std::string& setting,
              const std::vector<std::string>& more) {
    if (!setting.empty())
        files.push_back(setting);
    files.insert(files.end(), more.begin(), more.end());
}

std::string Progress(const char* what, uint64_t bytes, uint64_t names) {
    char mib[32];
    std::snprintf(mib, sizeof mib, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return std::string(what) + " " + mib + ", " + std::to_string(names) + " names";
}

}  // namespace

ReferenceLists::ReferenceLists(const CliContext& ctx, const FilterSettings& settings,
                               const SeparatorSet& seps, InputForm form,
                               const std::vector<std::string>& rejectFiles,
                               const std::vector<std::string>& keepFiles)
    : m_ctx(ctx), m_reader(settings, seps, form) {
    AddFiles(m_reject.files, settings.m_strRejectList, rejectFiles);
    AddFiles(m_keep.files, settings.m_strKeepList, keepFiles);
    // A command line may name a process substitution, <(zcat a.gz).
    m_reader.AllowPipes(true);
    m_reader.SetWarningHook([this](const std::string& message) {
        const std::lock_guard<std::mutex> lock(m_warningsLock);
        m_warnings.push_back(message);
    });
    for (Load* load : {&m_reject, &m_keep}) {
        if (load->files.empty()) {
            load->done = true;
            continue;
        }
        if (!load->thread.Start([this, load] { Run(*load); }))
            Run(*load);  // no thread to be had: read it here
    }
}

ReferenceLists::~ReferenceLists() {
    m_stop = true;
    Join();
}

void ReferenceLists::Join() {
    for (Load* load : {&m_reject, &m_keep})
        load->thread.Join();
}

void ReferenceLists::Run(Load& load) {
    // Each load has its own copy of the reader: the hooks count per list.
    ReferenceFiles reader = m_reader;
    uint64_t before = 0;  // the bytes of the files finished
    const std::string* file = nullptr;
    uint64_t last = 0;
    reader.SetProgressHook([&](const std::string& name, uint64_t bytes, uint64_t, uint64_t names) {
        if (&name != file) {
            before += last;
            file = &name;
        }
        last = bytes;
        load.bytes.store(before + bytes, std::memory_order_relaxed);
        load.names.store(names, std::memory_order_relaxed);
        return !m_stop.load(std::memory_order_relaxed);
    });
    load.result = reader.Load(load.files);
    load.done.store(true, std::memory_order_release);
}

void ReferenceLists::Finish(FilterSettings& settings) {
    {
        ProgressLine progress(m_ctx.err, m_ctx.showProgress);
        while (!m_reject.done.load(std::memory_order_acquire) ||
               !m_keep.done.load(std::memory_order_acquire)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!progress.Due())
                continue;
            std::string text = "velkarn-cli: reading ";
            if (!m_reject.files.empty())
                text += Progress("reject list", m_reject.bytes, m_reject.names);
            if (!m_keep.files.empty())
                text += std::string(m_reject.files.empty() ? "" : "; ") +
                        Progress("keep list", m_keep.bytes, m_keep.names);
            progress.Show(text);
        }
    }
    Join();
    for (const std::string& message : m_warnings)
        Warn(m_ctx, message);
    for (Load* load : {&m_reject, &m_keep}) {
        if (load->files.empty())
            continue;
        if (!load->result.names)
            throw CliError::File(load->result.error.empty() ? "reading the lists was stopped"
                                                            : load->result.error);
    }
    settings.m_rejectNames = m_reject.result.names;
    settings.m_keepNames = m_keep.result.names;
}

}  // namespace velkarn::cli
