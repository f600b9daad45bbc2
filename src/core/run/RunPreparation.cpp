#include "core/run/RunPreparation.h"

#include <utility>

#include "core/filters/CheckFilterSettings.h"
#include "core/filters/ExtraFilters.h"
#include "core/filters/PublicSuffixIndex.h"
#include "core/filters/ReferenceNames.h"
#include "core/filters/WatchListFile.h"
#include "core/filters/WordFilterSetup.h"
#include "core/list/ListFiles.h"
#include "core/list/WordLists.h"
#include "core/run/FilterThreads.h"
#include "core/storage/Archive.h"

namespace velkarn {

namespace {

RunPreparationResult Refused(RunProblem::Kind kind, std::string message,
                             ReferenceList list = ReferenceList::Reject) {
    RunPreparationResult result;
    result.problem = RunProblem{kind, std::move(message), list};
    return result;
}

void AddWords(CSerStringArray& to, const CSerStringArray& from) {
    for (size_t i = 0; i < from.GetSize(); ++i)
        to.AddName(from.ItemView(i));
}

}  // namespace

RunPreparation::RunPreparation(RunRequest request, Hooks hooks)
    : m_request(std::move(request)), m_hooks(std::move(hooks)) {}

RunPreparation::~RunPreparation() {
    StopLists();
}

void RunPreparation::StopLists() {
    if (!m_bListsRunning)
        return;
    m_stop.store(true, std::memory_order_relaxed);
    // A list's pipe whose writer has not written is not waited for.
    m_cancel.Cancel();
    m_hooks.runner->Wait();
    m_bListsRunning = false;
}

RunPreparationResult RunPreparation::Prepare() {
    const ProfileStore& store = *m_request.store;
    // Read once, so that the settings checked are the settings the run uses.
    // A setting that cannot work stops it before anything is read.
    PreparedRun run{FilterSettings::Load(store), nullptr};
    FilterSettings& settings = run.settings;
    if (auto problem = CheckFilterSettings(settings))
        return Refused(RunProblem::Kind::Settings, std::move(*problem));
    if (m_hooks.checkInputs)
        m_hooks.checkInputs();
    m_seps.emplace(DefaultSeparators(store));
    StartLists(settings);
    // Whatever ends the preparation early, no list is read on after it.
    struct StopOnExit {
        RunPreparation& self;
        ~StopOnExit() { self.StopLists(); }
    } stopOnExit{*this};

    if (auto problem = ReadWordLists())
        return Refused(problem->kind, std::move(problem->message));
    if (settings.m_nLookalikes != kLookalikesOff) {
        std::vector<std::string> files = m_request.moreWatchFiles;
        if (!settings.m_strWatchList.empty())
            files.insert(files.begin(), settings.m_strWatchList);
        if (!files.empty()) {
            auto list = std::make_shared<std::vector<std::string>>();
            for (const std::string& file : files)
                if (auto problem = ReadWatchList(file, m_request.pipes, *list))
                    return Refused(RunProblem::Kind::WordFilters, std::move(*problem));
            settings.m_watchListWords = std::move(list);
        }
    }
    // A dictionary that cannot be read, or lookalikes without a watch word,
    // would let no name through (or every one) without a reason given.
    if (auto problem = PrepareWordFilters(settings, *m_request.words))
        return Refused(RunProblem::Kind::WordFilters, std::move(*problem));
    if (m_request.wantSuffixList) {
        std::string why;
        run.suffixes = PublicSuffixIndex::ForFile(settings.m_strSuffixList, &why);
        if (!run.suffixes)
            return Refused(RunProblem::Kind::SuffixList, std::move(why));
    }
    if (m_hooks.beforeListsWait)
        m_hooks.beforeListsWait();
    if (auto problem = TakeLists(settings))
        return Refused(problem->kind, std::move(problem->message), problem->list);
    RunPreparationResult result;
    result.run = std::move(run);
    return result;
}

std::optional<RunProblem> RunPreparation::ReadWordLists() {
    WordLists& words = *m_request.words;
    if (m_request.wordListsFile) {
        const std::filesystem::path& path = *m_request.wordListsFile;
        LoadResult loaded;
        try {
            loaded = LoadWordLists(path, words);
        } catch (const ArchiveError& error) {
            return RunProblem{RunProblem::Kind::WordLists, error.what()};
        }
        if (!loaded.opened && m_request.wordListsFileRequired)
            return RunProblem{RunProblem::Kind::WordLists,
                              "cannot open word lists file '" + path.string() + "'"};
        // Filtering with what could be read of a damaged file would pass names
        // its lost words reject; where the run goes on, the user is told.
        if (!loaded.messages.empty()) {
            if (m_request.damagedWordListsStop)
                return RunProblem{RunProblem::Kind::WordLists,
                                  path.string() + ": the word lists file is damaged (" +
                                      loaded.messages.front() + "); nothing was filtered"};
            if (m_hooks.warn)
                m_hooks.warn({RunWarning::Kind::DamagedWordLists, loaded.messages.front()});
        }
    }
    if (const WordLists* more = m_request.moreWords) {
        AddWords(words.m_startWords, more->m_startWords);
        AddWords(words.m_anyWords, more->m_anyWords);
        AddWords(words.m_endWords, more->m_endWords);
        AddWords(words.m_excludeWords, more->m_excludeWords);
        AddWords(words.m_watchWords, more->m_watchWords);
    }
    return std::nullopt;
}

void RunPreparation::StartLists(const FilterSettings& settings) {
    // The lists are read afresh for each run, so that a list replaced
    // meanwhile (today's zone) is the one compared.
    const struct {
        ReferenceList list;
        const std::string& setting;
        const std::vector<std::string>& more;
    } lists[] = {
        {ReferenceList::Reject, settings.m_strRejectList, m_request.moreRejectFiles},
        {ReferenceList::Keep, settings.m_strKeepList, m_request.moreKeepFiles},
    };
    m_lists.reserve(2);  // the reads keep pointers into it
    for (const auto& l : lists) {
        ListRead read{l.list, {}, settings, std::nullopt, {}};
        if (!l.setting.empty())
            read.files.push_back(l.setting);
        read.files.insert(read.files.end(), l.more.begin(), l.more.end());
        if (read.files.empty())
            continue;
        // Made here: the settings change once the word filters are readied.
        read.reader.emplace(settings, *m_seps, m_request.form);
        read.reader->AllowPipes(m_request.pipes == PipePolicy::Allow);
        read.reader->SetCancel(&m_cancel);
        // A run asked to stay on one thread keeps the lists' loads there too.
        if (FilterThreads::ForMachine().OneThread())
            read.reader->SetThreads(1);
        m_lists.push_back(std::move(read));
    }
    if (!m_hooks.runner)
        return;
    m_bListsRunning = !m_lists.empty();
    for (ListRead& read : m_lists)
        m_hooks.runner->Start([this, &read] { Read(read); });
}

void RunPreparation::Read(ListRead& read) {
    ReferenceFiles& reader = *read.reader;
    reader.SetWarningHook([this](const std::string& warning) {
        const std::lock_guard<std::mutex> lock(m_warningsLock);
        m_listWarnings.push_back(warning);
    });
    reader.SetProgressHook([this, &read](const std::string& file, uint64_t bytes, uint64_t size,
                                         uint64_t names) {
        if (m_stop.load(std::memory_order_relaxed))
            return false;
        return !m_hooks.listProgress || m_hooks.listProgress(read.list, file, bytes, size, names);
    });
    if (m_stop.load(std::memory_order_relaxed)) {
        read.result.cancelled = true;
        return;
    }
    const std::function<ReferenceFiles::Result()> load = [this, &read, &reader] {
        ReferenceFiles::Result result;
        if (m_hooks.listProgress && !m_hooks.listProgress(read.list, read.files.front(), 0, 0, 0))
            result.cancelled = true;
        else
            result = reader.Load(read.files);
        return result;
    };
    read.result = m_hooks.loadList
                      ? m_hooks.loadList(
                            {read.list, read.files, read.settings, *m_seps, m_request.form}, load)
                      : load();
    // A list that cannot be read stops the run: the other one, maybe still
    // waiting on a pipe, is stopped rather than waited for.
    if (!read.result.names && !read.result.cancelled && m_hooks.runner) {
        m_stop.store(true, std::memory_order_relaxed);
        m_cancel.Cancel();
    }
}

std::optional<RunProblem> RunPreparation::TakeLists(FilterSettings& settings) {
    if (m_hooks.runner) {
        if (m_bListsRunning)
            m_hooks.runner->Wait();
        m_bListsRunning = false;
    } else {
        // One after the other: a list that cannot be read leaves the next unread.
        for (ListRead& read : m_lists) {
            Read(read);
            if (!read.result.names)
                break;
        }
    }
    if (m_hooks.warn)
        for (const std::string& warning : m_listWarnings)
            m_hooks.warn({RunWarning::Kind::ZoneLines, warning});
    // The list that failed is told, not the one stopped for it.
    for (const ListRead& read : m_lists)
        if (!read.result.names && !read.result.cancelled && !read.result.error.empty())
            return RunProblem{RunProblem::Kind::ReferenceList, read.result.error, read.list};
    for (const ListRead& read : m_lists)
        if (!read.result.names)
            return RunProblem{RunProblem::Kind::Cancelled, "reading the lists was stopped",
                              read.list};
    for (const ListRead& read : m_lists)
        (read.list == ReferenceList::Reject ? settings.m_rejectNames : settings.m_keepNames) =
            read.result.names;
    return std::nullopt;
}

}  // namespace velkarn
