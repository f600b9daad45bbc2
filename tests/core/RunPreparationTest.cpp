#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "GzipUtil.h"
#include "TestUtil.h"
#include "core/filters/Dictionary.h"
#include "core/filters/ReferenceNames.h"
#include "core/list/ListFiles.h"
#include "core/list/WordLists.h"
#include "core/run/RunPreparation.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/storage/Settings.h"

using namespace velkarn;
namespace fs = std::filesystem;

namespace {

using Events = std::vector<std::string>;

std::string Write(const test::TempDir& dir, const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
}

std::string ListName(ReferenceList list) {
    return list == ReferenceList::Reject ? "reject" : "keep";
}

// Runs each job at once, as a thread started there and then would begin it,
// or, deferring, only when waited for; it notes each call.
class TestRunner : public JobRunner {
public:
    TestRunner(Events& events, bool defer) : m_events(events), m_bDefer(defer) {}
    void Start(std::function<void()> job) override {
        m_events.push_back("start");
        if (m_bDefer)
            m_jobs.push_back(std::move(job));
        else
            job();
    }
    void Wait() override {
        m_events.push_back("wait");
        for (auto& job : m_jobs)
            job();
        m_jobs.clear();
    }

private:
    Events& m_events;
    bool m_bDefer;
    std::vector<std::function<void()>> m_jobs;
};

class RunPreparationTest : public ::testing::Test {
protected:
    RunPreparationTest() {
        settings::Write(m_store, settings::kMinChars, "0");
        settings::Write(m_store, settings::kMaxChars, "200");
        settings::Write(m_store, settings::kIgnoreChars, "");
    }

    // A word lists file cut short, and the damage its load finds.
    std::pair<std::string, std::string> Damaged(const char* name) {
        const std::string path = (m_dir / name).string();
        WordLists words;
        words.m_startWords.AddName("alpha");
        words.m_anyWords.AddName("lost");
        EXPECT_TRUE(SaveWordLists(path, words));
        fs::resize_file(path, fs::file_size(path) - 2);
        WordLists scratch;
        const LoadResult loaded = LoadWordLists(path, scratch);
        EXPECT_FALSE(loaded.messages.empty());
        return {path, loaded.messages.empty() ? "" : loaded.messages.front()};
    }

    // The preparation with hooks that note what they are told.
    RunPreparationResult Prepare(RunRequest request, JobRunner* runner = nullptr,
                                 std::function<bool(ReferenceList)> go = {}) {
        request.store = &m_store;
        request.words = &m_words;
        RunPreparation::Hooks hooks;
        hooks.warn = [this](const RunWarning& w) {
            m_events.push_back(
                (w.kind == RunWarning::Kind::DamagedWordLists ? "damaged: " : "zone: ") +
                w.message);
        };
        hooks.listProgress = [this, go](ReferenceList list, const std::string&, uint64_t bytes,
                                        uint64_t, uint64_t) {
            if (bytes == 0)
                m_events.push_back("read " + ListName(list));
            return !go || go(list);
        };
        hooks.beforeListsWait = [this] {
            m_events.push_back("before wait");
            if (m_bThrowBeforeWait)
                throw std::runtime_error("no inputs");
        };
        hooks.runner = runner;
        RunPreparation preparation(std::move(request), std::move(hooks));
        return preparation.Prepare();
    }

    test::TempDir m_dir;
    MemoryProfileStore m_store;
    WordLists m_words;
    Events m_events;
    bool m_bThrowBeforeWait = false;
};

}  // namespace

// Whatever else is wrong, the user hears of the first problem in this order:
// the settings, the word lists file, the word filters, the suffix list, the
// reject list, the keep list; nothing is read after it. The same with the
// lists read on a runner's threads.
TEST_F(RunPreparationTest, TheFirstProblemInOrderStopsIt) {
    const std::string missing = (m_dir / "missing.txt").string();
    const std::string good = Write(m_dir, "good.txt", "a.com\n");
    const std::string notAList = Write(m_dir, "list.dat", "just text\n");
    // Plain names rather than a structured binding, which the lambdas below
    // could not capture in every compiler.
    const std::pair<std::string, std::string> damagedFile = Damaged("damaged.flt");
    const std::string& damaged = damagedFile.first;
    const std::string& damage = damagedFile.second;

    using K = RunProblem::Kind;
    using Setup = std::function<void(MemoryProfileStore&, RunRequest&)>;
    const Setup allWrong = [&](MemoryProfileStore& s, RunRequest& r) {
        settings::Write(s, settings::kDictionaryWords, 2);
        settings::Write(s, settings::kDictionary, missing);
        settings::Write(s, settings::kRejectList, missing);
        settings::Write(s, settings::kKeepList, missing);
        r.wordListsFile = damaged;
        r.damagedWordListsStop = true;
        r.wantSuffixList = true;
    };
    auto then = [](Setup first, Setup next) -> Setup {
        return [=](MemoryProfileStore& s, RunRequest& r) {
            first(s, r);
            next(s, r);
        };
    };
    const struct {
        const char* what;
        Setup setup;
        K kind;
        std::string message;
        ReferenceList list = ReferenceList::Reject;
        bool listsRead = true;
    } cases[] = {
        {"settings",
         then(allWrong, [](MemoryProfileStore& s,
                           RunRequest&) { settings::Write(s, settings::kMaxChars, "-1"); }),
         K::Settings, "\"Max Chars\" is -1, below 0: no name can pass", ReferenceList::Reject,
         false},
        {"damaged word lists", allWrong, K::WordLists,
         damaged + ": the word lists file is damaged (" + damage + "); nothing was filtered"},
        {"a word lists file that must be there",
         [&](MemoryProfileStore& s, RunRequest& r) {
             allWrong(s, r);
             r.wordListsFile = missing;
             r.wordListsFileRequired = true;
         },
         K::WordLists, "cannot open word lists file '" + missing + "'"},
        {"dictionary",
         then(allWrong, [](MemoryProfileStore&, RunRequest& r) { r.wordListsFile.reset(); }),
         K::WordFilters,
         "the dictionary " + missing + " cannot be opened: No such file or directory"},
        {"suffix list",
         [&](MemoryProfileStore& s, RunRequest& r) {
             allWrong(s, r);
             r.wordListsFile.reset();
             // Off, as the dictionary words filter needs the list and the
             // settings' check would refuse it first.
             settings::Write(s, settings::kDictionaryWords, 0);
             settings::Write(s, settings::kSuffixList, notAList);
         },
         K::SuffixList,
         "the public suffix list \"" + notAList +
             "\" is not a public suffix list (no \"===BEGIN ICANN DOMAINS===\" section)"},
        {"reject list",
         [&](MemoryProfileStore& s, RunRequest& r) {
             allWrong(s, r);
             r.wordListsFile.reset();
             r.wantSuffixList = false;
             settings::Write(s, settings::kDictionaryWords, 0);
         },
         K::ReferenceList, "cannot read '" + missing + "': No such file or directory"},
        {"keep list, the reject list read",
         [&](MemoryProfileStore& s, RunRequest& r) {
             settings::Write(s, settings::kRejectList, good);
             settings::Write(s, settings::kKeepList, good);
             r.moreKeepFiles = {missing};
         },
         K::ReferenceList, "cannot read '" + missing + "': No such file or directory",
         ReferenceList::Keep},
    };
    for (const bool onRunner : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (onRunner ? ", on a runner" : ""));
            m_store = MemoryProfileStore();
            RunRequest request;
            c.setup(m_store, request);
            m_events.clear();
            Events runnerEvents;
            TestRunner runner(runnerEvents, true);
            const RunPreparationResult r = Prepare(request, onRunner ? &runner : nullptr);
            EXPECT_FALSE(r.run);
            ASSERT_TRUE(r.problem);
            EXPECT_EQ(r.problem->kind, c.kind);
            EXPECT_EQ(r.problem->message, c.message);
            if (c.kind == K::ReferenceList) {
                EXPECT_EQ(r.problem->list, c.list);
            }
            // A list is read only when all before it was sound.
            const bool read =
                std::find(m_events.begin(), m_events.end(), "read reject") != m_events.end();
            EXPECT_EQ(read, c.kind == K::ReferenceList);
            // Started once the settings passed, and waited for in every case.
            if (onRunner) {
                EXPECT_EQ(runnerEvents,
                          c.listsRead ? (Events{"start", "start", "wait"}) : Events{});
            }
        }
    }
}

// A run that can start has what it needs loaded: the dictionary, the names of
// every file of both lists, the file's words followed by the more words;
// what was said on the way came as warnings, in order.
TEST_F(RunPreparationTest, AReadyRunHasEverythingLoaded) {
    settings::Write(m_store, settings::kDictionaryWords, 2);
    settings::Write(m_store, settings::kDictionary, Write(m_dir, "dict.txt", "shop\nnow\n"));
    const std::string zone =
        Write(m_dir, "keep.zone", "$ORIGIN com.\n$INCLUDE other.zone\nshop IN NS ns1.host.net.\n");
    settings::Write(m_store, settings::kRejectList, Write(m_dir, "reject.txt", "WWW.Bad.com\n"));
    settings::Write(m_store, settings::kKeepList, zone);
    const auto [damaged, damage] = Damaged("damaged.flt");

    WordLists more;
    more.m_startWords.AddName("beta");
    more.m_startWords.AddName("ALPHA");  // there already: not added twice
    more.m_watchWords.AddName("brand");
    RunRequest request;
    request.wordListsFile = damaged;
    request.moreWords = &more;
    request.moreRejectFiles = {Write(m_dir, "more.gz", test::Gzip("worse.net\n"))};
    request.wantSuffixList = true;
    const RunPreparationResult r = Prepare(request);
    ASSERT_TRUE(r.run) << r.problem->message;
    const FilterSettings& s = r.run->settings;
    ASSERT_TRUE(s.m_dictionary);
    EXPECT_EQ(s.m_dictionary->WordCount(), 2u);
    ASSERT_TRUE(s.m_rejectNames);
    EXPECT_TRUE(s.m_rejectNames->Contains("bad.com"));
    EXPECT_TRUE(s.m_rejectNames->Contains("worse.net"));
    ASSERT_TRUE(s.m_keepNames);
    EXPECT_TRUE(s.m_keepNames->Contains("shop.com"));
    EXPECT_TRUE(r.run->suffixes);
    ASSERT_EQ(m_words.m_startWords.GetSize(), 2u);
    EXPECT_EQ(m_words.m_startWords.ItemView(0), "alpha");
    EXPECT_EQ(m_words.m_startWords.ItemView(1), "beta");
    EXPECT_EQ(m_words.m_watchWords.GetSize(), 1u);
    EXPECT_EQ(m_events,
              (Events{"damaged: " + damage, "before wait", "read reject", "read keep",
                      "zone: " + zone +
                          ": $INCLUDE is not followed: the records of the file it names are "
                          "skipped"}));
}

// On a runner the lists are read from the moment the settings are checked,
// beside the rest; when the preparation ends early, however it ends, the
// reading is stopped and waited for before it returns. Without a runner,
// the lists are read last, and a stopped list leaves the next unread.
TEST_F(RunPreparationTest, ListsAreReadBesideTheRestAndStoppedWithIt) {
    settings::Write(m_store, settings::kRejectList, Write(m_dir, "reject.txt", "bad.com\n"));
    settings::Write(m_store, settings::kKeepList, Write(m_dir, "keep.txt", "good.com\n"));
    {
        const auto [damaged, damage] = Damaged("damaged.flt");
        Events runnerEvents;
        TestRunner runner(runnerEvents, false);
        RunRequest request;
        request.wordListsFile = damaged;
        ASSERT_TRUE(Prepare(request, &runner).run);
        EXPECT_EQ(m_events,
                  (Events{"read reject", "read keep", "damaged: " + damage, "before wait"}));
        EXPECT_EQ(runnerEvents, (Events{"start", "start", "wait"}));
    }

    m_events.clear();
    const RunPreparationResult stopped = Prepare(
        RunRequest{}, nullptr, [](ReferenceList list) { return list != ReferenceList::Reject; });
    ASSERT_TRUE(stopped.problem);
    EXPECT_EQ(stopped.problem->kind, RunProblem::Kind::Cancelled);
    EXPECT_EQ(stopped.problem->list, ReferenceList::Reject);
    EXPECT_EQ(m_events, (Events{"before wait", "read reject"}));

    // An exception from the hook passes through, the reading stopped first:
    // the deferred reads, run by the wait, begin no list.
    m_events.clear();
    m_bThrowBeforeWait = true;
    Events runnerEvents;
    TestRunner runner(runnerEvents, true);
    EXPECT_THROW(Prepare(RunRequest{}, &runner), std::runtime_error);
    EXPECT_EQ(runnerEvents, (Events{"start", "start", "wait"}));
    EXPECT_EQ(m_events, (Events{"before wait"}));
}

// A list that cannot be read stops the run at once, though the other list is
// read from a pipe whose writer never writes: that read is stopped rather
// than waited for, and the failed list is the one told. The keep list is read
// only once the reject list's read has begun, so the stop must reach a read
// already under way. The 60 s bound only turns a wait for ever into a
// failure; the pipe's writer is then let go so that the run ends.
TEST_F(RunPreparationTest, AListThatFailsStopsTheOtherWaitingOnAPipe) {
    class ThreadRunner : public JobRunner {
    public:
        ~ThreadRunner() override { Wait(); }
        void Start(std::function<void()> job) override { m_threads.emplace_back(std::move(job)); }
        void Wait() override {
            for (std::thread& t : m_threads)
                t.join();
            m_threads.clear();
        }

    private:
        std::vector<std::thread> m_threads;
    };
    const fs::path pipe = m_dir / "never-written.pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int writer = open(pipe.c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    const std::string broken = Write(m_dir, "broken.gz", test::Gzip("a.com\n").substr(0, 12));
    settings::Write(m_store, settings::kRejectList, pipe.string());
    settings::Write(m_store, settings::kKeepList, broken);

    std::promise<void> rejectBegun;
    std::shared_future<void> begun = rejectBegun.get_future().share();
    ThreadRunner runner;
    RunRequest request;
    request.store = &m_store;
    request.words = &m_words;
    request.pipes = PipePolicy::Allow;
    RunPreparation::Hooks hooks;
    hooks.listProgress = [&](ReferenceList list, const std::string&, uint64_t bytes, uint64_t,
                             uint64_t) {
        if (bytes == 0 && list == ReferenceList::Reject)
            rejectBegun.set_value();
        if (bytes == 0 && list == ReferenceList::Keep)
            begun.wait();
        return true;
    };
    hooks.runner = &runner;
    RunPreparation preparation(std::move(request), std::move(hooks));
    auto prepared = std::async(std::launch::async, [&] { return preparation.Prepare(); });
    const bool returnedWhileHeld =
        prepared.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    close(writer);
    const RunPreparationResult r = prepared.get();
    EXPECT_TRUE(returnedWhileHeld);
    ASSERT_TRUE(r.problem);
    EXPECT_EQ(r.problem->kind, RunProblem::Kind::ReferenceList);
    EXPECT_EQ(r.problem->list, ReferenceList::Keep);
    EXPECT_EQ(r.problem->message.rfind("cannot read '" + broken + "': ", 0), 0u)
        << r.problem->message;
}
