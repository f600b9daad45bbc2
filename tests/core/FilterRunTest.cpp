#include "core/filters/FilterSettings.h"
#include "core/list/WordLists.h"
#include "core/run/FilterRun.h"
#include "core/workspace/EngineState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/base/CaseFold.h"
#include "core/base/CpuCount.h"
#include "core/base/FaultInjection.h"
#include "core/filters/FilterRules.h"
#include "core/filters/FilterStatsRows.h"
#include "core/input/ImportNames.h"
#include "core/run/FilterPipeline.h"
#include "core/run/InputListSource.h"
#include "core/run/NameSink.h"
#include "core/run/NameSource.h"
#include "core/run/OutputListSink.h"
#include "core/run/ParallelFilter.h"
#include "core/run/PipelineFeed.h"
#include "core/run/RunHold.h"
#include "core/storage/MemoryProfileStore.h"

using namespace velkarn;

namespace {

// Names that exercise every outcome of the default settings: prefixes,
// forbidden letters, short and long names, duplicates in other case.
std::vector<std::string> MakeNames(size_t n, uint32_t seed) {
    static const char* const words[] = {"shop",  "Web", "NET", "buy",  "zoo",  "a",   "best",
                                        "cloud", "x",   "my",  "data", "info", "tech"};
    static const char* const tails[] = {".com", ".net", ".de", ".co.uk", "", ".ORG"};
    std::mt19937 rng(seed);
    std::vector<std::string> names;
    names.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && rng() % 10 == 0) {
            std::string dup = names[rng() % names.size()];
            for (char& c : dup)
                if (c >= 'a' && c <= 'z' && rng() % 2)
                    c = static_cast<char>(c - 32);
            names.push_back(dup);
            continue;
        }
        std::string s = rng() % 8 == 0 ? "www." : (rng() % 16 == 0 ? "http://" : "");
        const int parts = 1 + static_cast<int>(rng() % 3);
        for (int p = 0; p < parts; ++p) {
            if (p && rng() % 4 == 0)
                s += '-';
            s += words[rng() % std::size(words)];
            if (rng() % 5 == 0)
                s += std::to_string(rng() % 100);
        }
        s += tails[rng() % std::size(tails)];
        names.push_back(s);
    }
    return names;
}

void Fill(EngineState& engine, const std::vector<std::string>& names) {
    engine.WithList(ListId::Input, [&names](CSerStringArray& input) {
        for (const std::string& n : names)
            input.AddName(n);
    });
}

std::vector<std::string> Items(const CSerStringArray& list) {
    std::vector<std::string> out;
    for (size_t i = 0; i < list.GetSize(); ++i)
        out.emplace_back(list.ItemView(i));
    return out;
}

std::vector<std::string> Output(const EngineState& engine) {
    return engine.WithList(ListId::Output, [](const CSerStringArray& list) { return Items(list); });
}

void AddOutput(EngineState& engine, const char* name) {
    engine.WithList(ListId::Output, [name](CSerStringArray& list) { list.AddName(name); });
}

// The output of processing the names one at a time, in order.
std::vector<std::string> OneAtATime(const FilterSettings& settings, const WordLists& words,
                                    const std::vector<std::string>& names) {
    CSerStringArray out(true);
    for (std::string name : names)
        if (ProcessName(settings, words, name) == FilterVerdict::Passed)
            out.AddName(name);
    return Items(out);
}

const WordLists kNoWords;

// Shapes of the run from one thread to more workers than cores, with batches
// small enough that a few thousand names make hundreds of them.
const FilterThreads kShapes[] = {
    {0, 4096}, {0, 1}, {1, 1}, {1, 256}, {2, 7}, {3, 64}, {4, 4096}, {8, 33}, {1, 4096}, {1, 97},
};

std::string ShapeText(const FilterThreads& t) {
    return std::to_string(t.workers) + " workers, batches of " + std::to_string(t.batchNames);
}

// Each name of the list is found at its own row, and no two are equal
// ignoring case: the index stayed in step with the names.
void ExpectOutputSound(const EngineState& engine) {
    engine.WithList(ListId::Output, [](const CSerStringArray& list) {
        std::set<std::string> folded;
        for (size_t i = 0; i < list.GetSize(); ++i) {
            std::string s(list.ItemView(i));
            ToLowerAscii(s);
            EXPECT_TRUE(folded.insert(s).second) << s;
            EXPECT_EQ(list.FindName(list.ItemView(i)), static_cast<int64_t>(i));
        }
    });
}

// Where two lists differ, the first place and the names only one of them
// holds (a few of each).
std::string Difference(const std::vector<std::string>& got,
                       const std::vector<std::string>& expected) {
    std::string text =
        std::to_string(got.size()) + " names against " + std::to_string(expected.size());
    const auto at = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first;
    text += "; first difference at " + std::to_string(at - got.begin());
    const std::set<std::string> gotSet(got.begin(), got.end());
    const std::set<std::string> expectedSet(expected.begin(), expected.end());
    auto onlyIn = [](const std::set<std::string>& a, const std::set<std::string>& b) {
        std::string names;
        int shown = 0;
        for (const std::string& name : a)
            if (!b.count(name) && shown++ < 5)
                names += " " + name;
        return names;
    };
    return text + "; only in the result:" + onlyIn(gotSet, expectedSet) +
           "; only expected:" + onlyIn(expectedSet, gotSet);
}

// The counts of a run must add up: each name read met one verdict, and the
// names that passed are either in the output list or counted as duplicates.
void ExpectStatsAddUp(const EngineState& engine) {
    const FilterStats& stats = engine.Run().Stats();
    EXPECT_EQ(stats.Total(), engine.Run().NamesRead());
    EXPECT_EQ(stats.Of(FilterVerdict::Passed) - stats.m_nDuplicates,
              engine.GetCount(ListId::Output));
}

}  // namespace

TEST(FilterRun, WorkerGivesTheResultOfOneNameAtATime) {
    const std::vector<std::string> names = MakeNames(3000, 1);
    for (int variant = 0; variant < 3; ++variant) {
        MemoryProfileStore store;
        WordLists words;
        if (variant == 1) {
            store.WriteProfileString("Settings", "Ignore Chars", "");
            store.WriteProfileInt("Settings", "Any Filter", 1);
            words.m_anyWords.AddName("e");
        }
        if (variant == 2) {
            store.WriteProfileInt("Settings", "Proc-Strip TLD", 1);
            store.WriteProfileInt("Settings", "Proc-Add At End", 1);
            store.WriteProfileString("Settings", "Proc-End Word", ".Net");
        }
        EngineState engine;
        Fill(engine, names);
        AddOutput(engine, "left.over");  // emptied by the start of a run
        ASSERT_TRUE(engine.StartRun(FilterSettings::Load(store), words));
        engine.WaitForRun();
        EXPECT_FALSE(engine.Run().IsBusy());
        EXPECT_EQ(engine.Run().Progress(), 99);
        const std::vector<std::string> expected =
            OneAtATime(engine.Run().Settings(), engine.Run().Words(), names);
        EXPECT_GT(expected.size(), 100u);
        EXPECT_EQ(Output(engine), expected) << "variant " << variant;
        EXPECT_EQ(engine.GetCount(ListId::Input), names.size());  // the input is never changed
    }
}

// Every way of spreading the run over threads gives the output list and the
// counts of the run on one thread, name for name.
TEST(FilterRun, EveryThreadShapeGivesTheSequentialResult) {
    const std::vector<std::string> names = MakeNames(5000, 7);
    for (int variant = 0; variant < 3; ++variant) {
        MemoryProfileStore store;
        WordLists words;
        if (variant == 1) {
            store.WriteProfileInt("Settings", "Any Filter", 1);
            store.WriteProfileInt("Settings", "End Filter", 1);
            words.m_anyWords.AddName("e");
            words.m_anyWords.AddName("o");
            words.m_endWords.AddName(".com");
            words.m_endWords.AddName("net");
        }
        if (variant == 2) {
            store.WriteProfileInt("Settings", "Ignore Double Char", 1);
            store.WriteProfileInt("Settings", "Proc-Add At Start", 1);
            store.WriteProfileString("Settings", "Proc-Start Word", "X");
        }
        const FilterSettings settings = FilterSettings::Load(store);

        EngineState sequential;
        sequential.SetRunThreads(FilterThreads{0, 4096});
        Fill(sequential, names);
        ASSERT_TRUE(sequential.StartRun(settings, words));
        sequential.WaitForRun();
        ASSERT_FALSE(sequential.Run().Failed());
        const std::vector<std::string> expected = Output(sequential);
        EXPECT_EQ(expected, OneAtATime(settings, words, names)) << "variant " << variant;
        EXPECT_GT(sequential.Run().Stats().m_nDuplicates, 0u);
        EXPECT_GT(sequential.Run().Stats().Of(FilterVerdict::Passed), 100u);

        for (const FilterThreads& shape : kShapes) {
            SCOPED_TRACE("variant " + std::to_string(variant) + ", " + ShapeText(shape));
            EngineState engine;
            engine.SetRunThreads(shape);
            Fill(engine, names);
            // Twice: the second run starts from the first one's output list.
            for (int run = 0; run < 2; ++run) {
                ASSERT_TRUE(engine.StartRun(settings, words));
                engine.WaitForRun();
                EXPECT_FALSE(engine.Run().Failed());
                EXPECT_EQ(engine.Run().Progress(), 99);
                EXPECT_EQ(engine.Run().NamesRead(), names.size());
                const std::vector<std::string> got = Output(engine);
                EXPECT_TRUE(got == expected) << Difference(got, expected);
                if (got != expected)
                    ExpectOutputSound(engine);  // names twice, or a name changed?
                EXPECT_EQ(engine.Run().Stats().m_byVerdict, sequential.Run().Stats().m_byVerdict);
                EXPECT_EQ(engine.Run().Stats().m_nDuplicates,
                          sequential.Run().Stats().m_nDuplicates);
            }
        }
    }
}

TEST(FilterRun, ThreadCountFromTheEnvironment) {
    const unsigned cores = UsableCpuCount();
    const unsigned machine = cores <= 1 ? 0 : std::min(cores - 1, 16u);
    const struct {
        const char* value;
        unsigned workers;
    } cases[] = {
        {"0", 0}, {"1", 1}, {"3", 3}, {"999", 16}, {"-2", machine}, {"two", machine}, {"", machine},
    };
    for (const auto& c : cases) {
        setenv("VELKARN_FILTER_THREADS", c.value, 1);
        EXPECT_EQ(FilterThreads::ForMachine().workers, c.workers) << "'" << c.value << "'";
    }
    unsetenv("VELKARN_FILTER_THREADS");
    EXPECT_EQ(FilterThreads::ForMachine().workers, machine);
}

TEST(FilterRun, EmptyInputAndBusyRun) {
    MemoryProfileStore store;
    EngineState engine;
    AddOutput(engine, "old.com");
    engine.AbortRun();  // asked while nothing ran: the next run is not aborted
    ASSERT_TRUE(engine.StartRun(FilterSettings::Load(store), kNoWords));
    engine.WaitForRun();
    EXPECT_FALSE(engine.Run().IsBusy());
    EXPECT_FALSE(engine.Run().AbortAsked());
    EXPECT_EQ(engine.Run().Progress(), 0);
    EXPECT_EQ(engine.GetCount(ListId::Output), 0u);

    // While a run is busy no second worker starts and nothing is touched.
    engine.SetBusyForTest(true);
    AddOutput(engine, "kept.com");
    EXPECT_FALSE(engine.StartRun(FilterSettings::Load(store), kNoWords));
    EXPECT_EQ(engine.GetCount(ListId::Output), 1u);
    engine.SetBusyForTest(false);
}

// The window's list operations leave no memory behind for names that are
// gone: Delete Selected and Wipe at once, Go's emptied output list once the
// run has put its (fewer) names in.
TEST(FilterRun, ListsGiveBackTheMemoryOfNamesThatAreGone) {
    EngineState engine;
    std::vector<std::string> names;
    for (int i = 0; i < 50000; ++i)
        names.push_back("name" + std::to_string(i) + ".com");
    auto memory = [&](ListId id) {
        return engine.WithList(id, [](const CSerStringArray& l) { return l.MemoryBytes(); });
    };
    for (const ListId id : {ListId::Input, ListId::Output}) {
        engine.WithList(id, [&](CSerStringArray& l) {
            for (const std::string& n : names)
                l.AddName(n);
        });
        const size_t full = memory(id);
        const std::vector<std::string> some(names.begin(), names.end() - 100);
        EXPECT_EQ(engine.RemoveNames(id, some), some.size());
        EXPECT_EQ(engine.GetCount(id), 100u);
        EXPECT_LT(memory(id), full / 50);
        engine.EmptyList(id);
        EXPECT_LT(memory(id), 1024u);
    }

    // A run over all the names, then one that keeps only a few.
    MemoryProfileStore store;
    store.WriteProfileString("Settings", "Ignore Chars", "");
    engine.WithList(ListId::Input, [&](CSerStringArray& l) {
        for (const std::string& n : names)
            l.AddName(n);
    });
    ASSERT_EQ(engine.RunHere(FilterSettings::Load(store), kNoWords), FilterPipeline::Result::Whole);
    ASSERT_GT(engine.GetCount(ListId::Output), 40000u);
    const size_t full = memory(ListId::Output);
    store.WriteProfileString("Settings", "Ignore Chars", "0123456789");
    ASSERT_EQ(engine.RunHere(FilterSettings::Load(store), kNoWords), FilterPipeline::Result::Whole);
    EXPECT_EQ(engine.GetCount(ListId::Output), 0u);
    EXPECT_LT(memory(ListId::Output), full / 50);
}

TEST(FilterRun, AbortKeepsTheNamesProducedSoFar) {
    const std::vector<std::string> names = MakeNames(200000, 2);
    MemoryProfileStore store;
    const std::vector<std::string> full = [&] {
        return OneAtATime(FilterSettings::Load(store), kNoWords, names);
    }();
    for (const FilterThreads& shape : {FilterThreads{0, 4096}, FilterThreads{2, 64},
                                       FilterThreads{3, 4096}, FilterThreads{1, 64}}) {
        SCOPED_TRACE(ShapeText(shape));
        EngineState engine;
        engine.SetRunThreads(shape);
        Fill(engine, names);
        // The run is held once the third batch is in the output list, and
        // aborted there while the test holds the list's lock: names the
        // workers tested beyond that point must not reach the output list,
        // only the rest of the step being added (a batch).
        velkarn::testing::RunHold hold(RunPoint::BatchAdded, 3);
        ASSERT_TRUE(engine.StartRun(FilterSettings::Load(store), kNoWords));
        ASSERT_TRUE(hold.WaitUntilHeld());
        size_t produced = 0;
        engine.WithList(ListId::Output, [&](const CSerStringArray& output) {
            EXPECT_TRUE(engine.Run().IsBusy());
            engine.AbortRun();
            produced = output.GetSize();
        });
        hold.Release();
        engine.WaitForRun();
        EXPECT_FALSE(engine.Run().IsBusy());
        EXPECT_TRUE(engine.Run().AbortAsked());
        EXPECT_FALSE(engine.Run().Failed());
        // What was produced is the start of the full result, in order, and
        // the counts are those of the names it came from.
        const std::vector<std::string> got = Output(engine);
        ASSERT_FALSE(got.empty());
        EXPECT_GE(got.size(), produced);
        EXPECT_LE(got.size(), produced + shape.batchNames);
        ASSERT_LT(got.size(), full.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), full.begin()));
        ExpectStatsAddUp(engine);
        ExpectOutputSound(engine);
        EXPECT_LT(engine.Run().Progress(), 99);
        EXPECT_LT(engine.Run().NamesRead(), names.size());
    }
}

// The run counts, per watch word, the names read that matched it, on every
// shape of the run, whether the filter keeps or rejects them; without the
// filter it counts nothing.
TEST(FilterRun, CountsTheNamesEachWatchWordMatched) {
    const std::vector<std::string> names = {
        "paypa1.com",       "paypa1.com",  // read twice, counted twice
        "pay-pal.com",      "p\xC3\xA3ypal.com", "PAYPAL.COM", "arnazon.com",
        "amazon-login.net", "g00gle.com",        "gooogle.de", "ups.com",
        "upz.com",          "example.com",       "cases.org",  "shop.apple",
    };
    WordLists words;
    for (const char* w : {"paypal", "amazon", "google", "ups:0", "chase", "apple"})
        words.m_watchWords.AddName(w);
    const std::vector<uint64_t> expected = {5, 2, 2, 1, 0, 0};

    for (const int mode : {kLookalikesOff, kLookalikesKeep, kLookalikesReject}) {
        FilterSettings s;
        s.m_strMinChars = "0";
        s.m_strMaxChars = "200";
        s.m_strIgnoreChars = "";
        s.m_nLookalikes = mode;
        for (const FilterThreads& shape :
             {FilterThreads{0, 4096}, FilterThreads{2, 3}, FilterThreads{3, 1}}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", " + std::to_string(shape.workers) +
                         " workers, batches of " + std::to_string(shape.batchNames));
            EngineState engine;
            engine.SetRunThreads(shape);
            Fill(engine, names);
            ASSERT_EQ(engine.RunHere(s, words), FilterPipeline::Result::Whole);
            const FilterStats& stats = engine.Run().Stats();
            if (mode == kLookalikesOff) {
                EXPECT_TRUE(stats.m_lookalikeHits.empty());
                EXPECT_TRUE(LookalikeHitsByWord(stats).empty());
                continue;
            }
            EXPECT_EQ(stats.m_lookalikeHits, expected);
            ASSERT_TRUE(stats.m_lookalikeWords);
            EXPECT_EQ(
                *stats.m_lookalikeWords,
                (std::vector<std::string>{"paypal", "amazon", "google", "ups", "chase", "apple"}));
            EXPECT_EQ(stats.Of(mode == kLookalikesKeep ? FilterVerdict::Passed
                                                       : FilterVerdict::Lookalike),
                      10u);
        }
    }
}

// An aborted run counts the lookalikes of the names it read, no more: the
// workers test names beyond the cut, and those must not count.
TEST(FilterRun, AnAbortedRunCountsTheLookalikesOfTheNamesRead) {
    std::vector<std::string> names = MakeNames(200000, 5);
    for (size_t i = 0; i < names.size(); i += 7)
        names[i] = (i % 3 ? "paypal" : "amaz0n") + std::to_string(i) + ".com";
    MemoryProfileStore store;
    store.WriteProfileInt("Settings", "Lookalikes", kLookalikesReject);
    store.WriteProfileString("Settings", "Ignore Chars", "");  // paypal holds a y
    const FilterSettings settings = FilterSettings::Load(store);
    WordLists words;
    words.m_watchWords.AddName("paypal");
    words.m_watchWords.AddName("amazon");
    const FilterRules rules(settings, words);
    for (const FilterThreads& shape : {FilterThreads{2, 64}, FilterThreads{1, 64}}) {
        SCOPED_TRACE(ShapeText(shape));
        EngineState engine;
        engine.SetRunThreads(shape);
        Fill(engine, names);
        velkarn::testing::RunHold hold(RunPoint::BatchAdded, 3);
        ASSERT_TRUE(engine.StartRun(settings, words));
        ASSERT_TRUE(hold.WaitUntilHeld());
        engine.AbortRun();
        hold.Release();
        engine.WaitForRun();
        ASSERT_TRUE(engine.Run().AbortAsked());
        const uint64_t read = engine.Run().NamesRead();
        ASSERT_LT(read, names.size());
        // The same names one at a time, into counts of their own.
        FilterStats one;
        std::string buf;
        for (size_t i = 0; i < read; ++i) {
            buf.resize(rules.OutputRoom(names[i].size()));
            size_t len = 0;
            one.Count(rules.Apply(names[i], buf.data(), len, &one));
        }
        ASSERT_EQ(one.m_lookalikeHits.size(), 2u);
        EXPECT_GT(one.m_lookalikeHits[0], 0u);
        EXPECT_GT(one.m_lookalikeHits[1], 0u);
        EXPECT_EQ(engine.Run().Stats().m_lookalikeHits, one.m_lookalikeHits);
        EXPECT_EQ(engine.Run().Stats().m_byVerdict, one.m_byVerdict);
    }
}

// Memory running out where the output list grows, on whichever thread adds
// the names: the run stops, says so, and keeps the start of the result.
// The window shows "kept of read" from the two counts taken one after the
// other while the run goes on: no name may reach the output before it is
// counted as read, on any shape of the run.
TEST(FilterRun, NoNameIsKeptBeforeItIsCountedAsRead) {
    const std::vector<std::string> names = MakeNames(20000, 11);
    struct CheckingSink : NameSink {
        const FilterPipeline* pipeline = nullptr;
        uint64_t kept = 0;
        size_t steps = 0;
        size_t ahead = 0;
        size_t Add(const std::string_view*, const uint64_t*, size_t n) override {
            ++steps;
            if (kept + n > pipeline->NamesRead())
                ++ahead;
            kept += n;
            return n;
        }
        size_t MaxStep() const override { return 5; }
    };
    for (const FilterThreads& shape : kShapes) {
        SCOPED_TRACE(ShapeText(shape));
        std::mutex lock;
        CSerStringArray input(false);
        for (const std::string& n : names)
            input.AddName(n);
        InputListSource source(input, lock);
        FilterPipeline pipeline;
        pipeline.SetThreads(shape);
        CheckingSink sink;
        sink.pipeline = &pipeline;
        EXPECT_EQ(pipeline.Run(FilterSettings(), kNoWords, source, sink),
                  FilterPipeline::Result::Whole);
        EXPECT_GT(sink.steps, 100u);
        EXPECT_EQ(sink.ahead, 0u);
        EXPECT_EQ(pipeline.NamesRead(), names.size());
    }
}

TEST(FilterRun, OutOfMemoryMidRunKeepsTheStartOfTheResult) {
    const std::vector<std::string> names = MakeNames(20000, 8);
    MemoryProfileStore store;
    for (const FilterThreads& shape : {FilterThreads{0, 4096}, FilterThreads{2, 100},
                                       FilterThreads{4, 4096}, FilterThreads{1, 100}}) {
        SCOPED_TRACE(ShapeText(shape));
        EngineState engine;
        engine.SetRunThreads(shape);
        Fill(engine, names);
        ASSERT_TRUE(engine.StartRun(FilterSettings::Load(store), kNoWords));
        engine.WaitForRun();
        const std::vector<std::string> full = Output(engine);
        ASSERT_GT(full.size(), 2000u);

        velkarn::testing::InjectFault(FaultSite::FilterRun, 3);
        ASSERT_TRUE(engine.StartRun(FilterSettings::Load(store), kNoWords));
        engine.WaitForRun();
        velkarn::testing::InjectFault(FaultSite::FilterRun, -1);
        EXPECT_TRUE(engine.Run().Failed());
        EXPECT_FALSE(engine.Run().IsBusy());
        const std::vector<std::string> got = Output(engine);
        EXPECT_GT(got.size(), 0u);
        ASSERT_LT(got.size(), full.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), full.begin()));
        ExpectOutputSound(engine);

        // The next run is whole again.
        ASSERT_TRUE(engine.StartRun(FilterSettings::Load(store), kNoWords));
        engine.WaitForRun();
        EXPECT_FALSE(engine.Run().Failed());
        EXPECT_TRUE(Output(engine) == full);
        ExpectStatsAddUp(engine);
    }
}

// A source that fails halfway (a broken file) while the sink threads are still
// adding batches in parts: the error reaches the caller, nothing crashes, and
// the output list holds the start of the result with its index sound.
TEST(FilterRun, ASourceFailingMidRunLeavesASoundOutputList) {
    const std::vector<std::string> names = MakeNames(40000, 17);
    struct FailingSource : NameSource {
        const std::vector<std::string>* names = nullptr;
        void Feed(PipelineFeed& feed) override {
            for (size_t i = 0; i < names->size(); ++i) {
                if (i == names->size() / 2)
                    throw std::runtime_error("broken input");
                if (!feed.Add((*names)[i]))
                    return;
            }
        }
    };
    const std::vector<std::string> full = OneAtATime(FilterSettings(), kNoWords, names);
    for (const FilterThreads& shape :
         {FilterThreads{0, 4096}, FilterThreads{2, 4096}, FilterThreads{4, 1000},
          FilterThreads{8, 4096}, FilterThreads{1, 1000}}) {
        SCOPED_TRACE(ShapeText(shape));
        std::mutex lock;
        CSerStringArray output(true);
        OutputListSink sink(output, lock);
        FailingSource source;
        source.names = &names;
        FilterPipeline pipeline;
        pipeline.SetThreads(shape);
        EXPECT_THROW(pipeline.Run(FilterSettings(), kNoWords, source, sink), std::runtime_error);
        EXPECT_FALSE(pipeline.IsBusy());
        const std::vector<std::string> got = Items(output);
        EXPECT_LT(got.size(), full.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), full.begin()));
        for (size_t i = 0; i < output.GetSize(); ++i)
            EXPECT_EQ(output.FindName(output.ItemView(i)), static_cast<int64_t>(i));
    }
}

TEST(FilterRun, InputChangedDuringTheRun) {
    const std::vector<std::string> names = MakeNames(100000, 3);
    const std::vector<std::string> extra = MakeNames(2000, 4);
    MemoryProfileStore store;
    EngineState engine;
    Fill(engine, names);
    ASSERT_TRUE(engine.StartRun(FilterSettings::Load(store), kNoWords));

    // Delete names from the end and the middle, and import more, each under the
    // lock, while the worker runs; then stop it.
    std::string text;
    for (const std::string& n : extra)
        text += n + "\n";
    std::mt19937 rng(5);
    for (int round = 0; round < 200 && engine.Run().IsBusy(); ++round) {
        engine.WithList(ListId::Input, [&rng](CSerStringArray& input) {
            for (int k = 0; k < 50 && !input.IsEmpty(); ++k)
                input.RemoveAt(input.GetSize() - 1);
            if (!input.IsEmpty())
                input.RemoveAt(rng() % input.GetSize());
        });
        if (round % 50 == 0)
            engine.ImportNames(ListId::Input, text, SeparatorSet::FromSetting(""));
        std::this_thread::yield();
    }
    engine.AbortRun();
    engine.WaitForRun();
    EXPECT_FALSE(engine.Run().IsBusy());

    // Only names that pass, each once, each the result of some input name.
    std::set<std::string> allowed;
    std::vector<std::string> all = names;
    all.insert(all.end(), extra.begin(), extra.end());
    for (const std::string& n : OneAtATime(engine.Run().Settings(), engine.Run().Words(), all))
        allowed.insert(n);
    engine.WithList(ListId::Output, [&allowed](const CSerStringArray& output) {
        for (size_t i = 0; i < output.GetSize(); ++i) {
            const std::string name(output.ItemView(i));
            EXPECT_TRUE(allowed.count(name)) << name;
            EXPECT_EQ(output.FindName(name), static_cast<int64_t>(i));
        }
    });
}

TEST(FilterRun, IndexesPastTheShrunkenListReadAsEmptyNames) {
    // Only an empty name passes these bounds.
    MemoryProfileStore store;
    store.WriteProfileString("Settings", "Min Chars", "0");
    store.WriteProfileString("Settings", "Max Chars", "0");
    const std::vector<std::string> names = MakeNames(100000, 6);
    EngineState engine;
    Fill(engine, names);
    // The run is held once it has read its first batch: the test then
    // empties the list, and the rest of the run's indexes are past its end.
    velkarn::testing::RunHold hold(RunPoint::BatchRead);
    ASSERT_TRUE(engine.StartRun(FilterSettings::Load(store), kNoWords));
    ASSERT_TRUE(hold.WaitUntilHeld());
    engine.WithList(ListId::Input, [&](CSerStringArray& input) {
        // The run reports, under the lock, how far it has read.
        EXPECT_TRUE(engine.Run().IsBusy());
        EXPECT_LT(engine.Run().Progress(), 98);
        input.RemoveAll();
    });
    hold.Release();
    engine.WaitForRun();
    EXPECT_FALSE(engine.Run().IsBusy());
    EXPECT_EQ(Output(engine), std::vector<std::string>{""});
}

// The sink adds the passed names to the output list with the hashes the
// workers worked out beside the test: each must be the hash of its own name,
// on one thread and on several, and still so once the sink cuts a batch.
TEST(ParallelFilter, EachPassedNameCarriesTheHashOfItsOwnName) {
    const std::vector<std::string> names = MakeNames(20000, 29);
    const FilterSettings settings;
    const WordLists words;
    const FilterRules rules(settings, words);
    for (const unsigned workers : {0u, 2u}) {
        SCOPED_TRACE(workers);
        FilterThreads threads;
        threads.workers = workers;
        threads.batchNames = 300;
        size_t passed = 0;
        size_t wrong = 0;
        size_t keptAtCut = 0;
        size_t hashesAtCut = 0;
        size_t batches = 0;
        bool cut = false;
        auto sink = [&](FilterBatch* const* step, size_t count) {
            EXPECT_FALSE(cut);  // nothing reaches the sink after the cut
            for (size_t b = 0; b < count && !cut; ++b) {
                FilterBatch& batch = *step[b];
                if (++batches == 40) {
                    keptAtCut = batch.PassedCount() / 2;
                    batch.CutBeforePassed(keptAtCut);
                    hashesAtCut = batch.m_outHashes.size();
                    cut = true;
                }
                if (batch.m_outHashes.size() != batch.PassedCount())
                    ++wrong;
                for (size_t i = 0; i < batch.PassedCount() && i < batch.m_outHashes.size(); ++i) {
                    wrong += batch.PassedHashes()[i] != FoldedHash(batch.Passed(i));
                    ++passed;
                }
            }
        };
        ParallelFilter run(rules, sink, threads);
        for (const std::string& name : names) {
            run.Current().AddName(name);
            if (run.Full() && !run.Submit())
                break;
        }
        EXPECT_FALSE(run.Finish());  // stopped by the cut
        EXPECT_EQ(wrong, 0u);
        EXPECT_GT(passed, 1000u);
        EXPECT_GT(keptAtCut, 0u);
        EXPECT_EQ(hashesAtCut, keptAtCut);
    }
}

// The sink takes the tested batches that wait for it in one step: every
// batch reaches it once, in input order, never more than sinkBatches at a
// time, and the names that reach it are one thread's, batch for batch.
TEST(ParallelFilter, StepsTakeConsecutiveBatchesInInputOrder) {
    const std::vector<std::string> names = MakeNames(20000, 43);
    const FilterSettings settings;
    const WordLists words;
    const FilterRules rules(settings, words);
    auto runWith = [&](const FilterThreads& shape, size_t& worst, bool& inOrder) {
        std::vector<std::string> out;
        uint64_t next = 0;
        worst = 0;
        inOrder = true;
        auto sink = [&](FilterBatch* const* step, size_t count) {
            worst = std::max(worst, count);
            for (size_t b = 0; b < count; ++b) {
                inOrder = inOrder && step[b]->m_seq == next;
                ++next;
                for (size_t i = 0; i < step[b]->PassedCount(); ++i)
                    out.emplace_back(step[b]->Passed(i));
            }
        };
        ParallelFilter run(rules, sink, shape);
        for (const std::string& name : names) {
            run.Current().AddName(name);
            if (run.Full() && !run.Submit())
                break;
        }
        EXPECT_TRUE(run.Finish());
        EXPECT_EQ(next, (names.size() + shape.batchNames - 1) / shape.batchNames);
        return out;
    };
    size_t worst = 0;
    bool inOrder = false;
    const std::vector<std::string> one = runWith(FilterThreads{0, 100}, worst, inOrder);
    EXPECT_EQ(worst, 1u);
    ASSERT_GT(one.size(), 5000u);
    for (const FilterThreads& shape :
         {FilterThreads{1, 100, size_t{1} << 20, 3}, FilterThreads{2, 100, size_t{1} << 20, 1},
          FilterThreads{5, 100, size_t{1} << 20, 4}, FilterThreads{3, 64, size_t{1} << 20, 16}}) {
        SCOPED_TRACE(ShapeText(shape) + ", up to " + std::to_string(shape.sinkBatches));
        EXPECT_EQ(runWith(shape, worst, inOrder), one);
        EXPECT_TRUE(inOrder);
        EXPECT_GE(worst, 1u);
        EXPECT_LE(worst, shape.sinkBatches);
    }
}

// RunParts returns only once every part has run, once, whichever thread took
// it: parts that end at once, and parts that take longer than the sink looks
// before it sleeps. Each batch's sink posts a round of them.
TEST(ParallelFilter, RunPartsReturnsOnceEveryPartHasRunOnce) {
    const std::vector<std::string> names = MakeNames(3000, 41);
    const FilterSettings settings;
    const WordLists words;
    const FilterRules rules(settings, words);
    for (const FilterThreads& shape :
         {FilterThreads{2, 100}, FilterThreads{5, 100}, FilterThreads{1, 100}}) {
        SCOPED_TRACE(ShapeText(shape));
        constexpr unsigned kParts = 8;
        std::array<std::atomic<int>, kParts> ran{};
        size_t rounds = 0;
        size_t batches = 0;
        size_t unfinished = 0;
        ParallelFilter* self = nullptr;
        auto sink = [&](FilterBatch* const*, size_t count) {
            batches += count;
            for (auto& r : ran)
                r.store(0);
            const bool slow = ++rounds % 3 == 0;
            self->RunParts(kParts, [&](unsigned p) {
                if (slow && p % 2 == 1)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                ran[p].fetch_add(1);
            });
            for (auto& r : ran)
                unfinished += r.load() != 1;
        };
        ParallelFilter run(rules, sink, shape);
        self = &run;
        for (const std::string& name : names) {
            run.Current().AddName(name);
            if (run.Full() && !run.Submit())
                break;
        }
        EXPECT_TRUE(run.Finish());
        EXPECT_EQ(batches, names.size() / 100);
        EXPECT_GE(rounds, 1u);
        EXPECT_EQ(unfinished, 0u);
    }
}
