#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/filters/FilterSettings.h"
#include "core/filters/ReferenceFiles.h"
#include "core/input/ImportNames.h"
#include "core/input/InputFile.h"
#include "core/input/InputForm.h"
#include "core/input/ReadCancel.h"

namespace velkarn {

class ProfileStore;
class PublicSuffixIndex;
struct WordLists;

enum class ReferenceList { Reject, Keep };

// Why a run cannot start. The message is one line, naming the file where
// there is one; the command line prints it as it is, the window puts it in
// its own words where it always has.
struct RunProblem {
    enum class Kind {
        Settings,       // a setting that cannot work: nothing was read
        WordLists,      // the word lists file: not there when required, damaged, unreadable
        WordFilters,    // the dictionary cannot be used, or lookalikes without a watch word
        SuffixList,     // the public suffix list asked for cannot be had
        ReferenceList,  // a file of the reject or keep list cannot be read
        Cancelled,      // the reading of a list was stopped from its progress hook
    };
    Kind kind;
    std::string message;
    ReferenceList list = ReferenceList::Reject;  // for ReferenceList and Cancelled
};

// What the user is told while the run still starts.
struct RunWarning {
    enum class Kind {
        DamagedWordLists,  // the run uses what could be read; message: the first damage found
        ZoneLines,         // a list read as a zone skipped lines; message: "<file>: <what>"
    };
    Kind kind;
    std::string message;
};

// Runs jobs beside the caller, on threads of its own, until Wait.
class JobRunner {
public:
    virtual ~JobRunner() = default;
    // Starts the job; one that cannot be started is run at once.
    virtual void Start(std::function<void()> job) = 0;
    // Returns once every job started has ended.
    virtual void Wait() = 0;
};

// What a run is to use, read and checked at once, so that the settings
// checked are those the run uses.
struct RunRequest {
    // The settings, read from here once.
    const ProfileStore* store = nullptr;
    // The word lists the run uses: the file's words are read into them.
    WordLists* words = nullptr;
    // The word lists file; none: the lists are used as they are (edits the
    // window could not save are newer than the file).
    std::optional<std::filesystem::path> wordListsFile;
    // Whether a file that cannot be opened stops the run (else the lists
    // stay as they were), and whether a damaged one does (else the run uses
    // what could be read, with a warning).
    bool wordListsFileRequired = false;
    bool damagedWordListsStop = false;
    // Words added after the file's, each to the list of the same name.
    const WordLists* moreWords = nullptr;

    // Files read into the reject and keep lists after the one the settings name.
    std::vector<std::string> moreRejectFiles;
    std::vector<std::string> moreKeepFiles;
    // Watch list files read after the one the settings name.
    std::vector<std::string> moreWatchFiles;
    PipePolicy pipes = PipePolicy::Refuse;
    InputForm form = InputForm::Detect;

    // Whether the run's public suffix list is wanted whatever the filters
    // need (for the extensions of the statistics).
    bool wantSuffixList = false;
};

// What a run is started with.
struct PreparedRun {
    // Checked, with the dictionary and the reject and keep names loaded.
    FilterSettings settings;
    // The run's public suffix list, when it was wanted.
    const PublicSuffixIndex* suffixes = nullptr;
};

struct RunPreparationResult {
    std::optional<PreparedRun> run;     // set when the run can start
    std::optional<RunProblem> problem;  // else why not
};

// The one preparation of a filter run, for the window's Go and the command
// line alike: the settings are read and checked, the word lists read, the
// word filters readied (the dictionary), the public suffix list found and the
// reject and keep lists read, in that order; the first problem stops it, and
// what was read is thrown away. The lists are read after all else, each
// after the other, unless a job runner is given: then they are read on its
// threads from the moment the settings are checked, while the rest goes on.
class RunPreparation {
public:
    // What a list's set is made from: its files, the settings and separators
    // its reader was made with, and the form its files are read as.
    struct ListLoad {
        ReferenceList list;
        const std::vector<std::string>& files;
        const FilterSettings& settings;
        const SeparatorSet& seps;
        InputForm form;
    };

    struct Hooks {
        // Each warning, as it is found (those of the lists once they are read).
        std::function<void(const RunWarning&)> warn;
        // When a list's read begins (bytes and names 0) and after each chunk
        // read: the list, its file, its bytes taken so far, its size (0 when
        // unknown) and its distinct names so far. Returning false stops the
        // read, and the run does not start. Called on the thread reading it.
        std::function<bool(ReferenceList list, const std::string& file, uint64_t bytes,
                           uint64_t size, uint64_t names)>
            listProgress;
        // Right after the settings are checked, before any list, watch list
        // or dictionary is opened: a named pipe that no one writes to yet
        // would hold up a problem the command line can tell at once (a
        // missing input). An exception it throws passes through.
        std::function<void()> checkInputs;
        // Once all else is ready, before the lists are waited for (the
        // command line checks its inputs while the lists are still read). An
        // exception it throws ends the preparation, the lists' reading
        // stopped, and passes through.
        std::function<void()> beforeListsWait;
        // Where the lists are read; none: on the calling thread.
        JobRunner* runner = nullptr;
        // Gives a list's set of names; none: load() each time. load reads
        // the files (telling listProgress); a hook that holds sets between
        // runs hands out one made from the same files and settings instead.
        // Called on the thread reading the list.
        std::function<ReferenceFiles::Result(const ListLoad& what,
                                             const std::function<ReferenceFiles::Result()>& load)>
            loadList;
    };

    RunPreparation(RunRequest request, Hooks hooks);
    ~RunPreparation();
    RunPreparation(const RunPreparation&) = delete;
    RunPreparation& operator=(const RunPreparation&) = delete;

    // Once. std::bad_alloc passes through.
    RunPreparationResult Prepare();

private:
    struct ListRead {
        ReferenceList list;
        std::vector<std::string> files;
        FilterSettings settings;  // those the reader was made with
        std::optional<ReferenceFiles> reader;
        ReferenceFiles::Result result;
    };

    std::optional<RunProblem> ReadWordLists();
    void StartLists(const FilterSettings& settings);
    void Read(ListRead& read);
    void StopLists();
    std::optional<RunProblem> TakeLists(FilterSettings& settings);

    RunRequest m_request;
    Hooks m_hooks;
    std::optional<SeparatorSet> m_seps;  // read with the settings
    std::vector<ListRead> m_lists;
    bool m_bListsRunning = false;  // started on the runner and not waited for
    std::atomic<bool> m_stop{false};
    ReadCancel m_cancel;  // ends the reads of list pipes at a stop
    std::mutex m_warningsLock;
    std::vector<std::string> m_listWarnings;
};

}  // namespace velkarn
