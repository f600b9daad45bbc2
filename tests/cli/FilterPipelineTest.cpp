#include "core/run/FilterPipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CliTestSupport.h"
#include "cli/CliContext.h"
#include "cli/InputFiles.h"
#include "cli/OutputBuffer.h"
#include "cli/PrintingSink.h"
#include "cli/StreamSource.h"
#include "core/base/CaseFold.h"
#include "core/base/FaultInjection.h"
#include "core/input/ImportNames.h"
#include "core/input/NameReader.h"
#include "core/list/ListFiles.h"
#include "core/run/FilterRun.h"
#include "core/run/InputListSource.h"
#include "core/run/OutputListSink.h"
#include "core/run/PipelineFeed.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/workspace/EngineState.h"

namespace velkarn::test {
namespace {

using Strings = std::vector<std::string>;

// Names of every outcome of the default settings, about one in eight an
// earlier name again in other case, one per line; between them two names
// longer than the stream's chunk: one that cleans down to a short name that
// passes (and comes back later in capitals), one that can never pass.
Strings MakeNames(size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    const char* words[] = {"shop", "net",  "my", "best", "web", "book",  "zone", "aa",
                           "00",   "info", "a",  "x",    "go",  "cloud", "q"};
    const char* tlds[] = {".com", ".net", ".de", ".co.uk", "", ".ORG"};
    const char* prefixes[] = {"", "", "", "www.", "WWW.", "Www.", "a-"};
    Strings names;
    for (size_t i = 0; i < count; ++i) {
        if (!names.empty() && rng() % 8 == 0) {
            std::string name = names[rng() % names.size()];
            for (char& c : name)
                if (rng() % 2 && c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 32);
            names.push_back(name);
            continue;
        }
        std::string name = prefixes[rng() % std::size(prefixes)];
        for (unsigned w = 0, n = 1 + rng() % 3; w < n; ++w)
            name += words[rng() % std::size(words)];
        if (rng() % 4 == 0)
            name += std::to_string(rng() % 1000);
        name += tlds[rng() % std::size(tlds)];
        names.push_back(name);
        if (i == count / 3) {
            std::string wwws;
            while (wwws.size() < (size_t{3} << 20))
                wwws += "www.";
            names.push_back(wwws + "longshop.com");
            names.push_back(std::string(size_t{3} << 20, 'q'));
        }
        if (i == 2 * count / 3)
            names.push_back("LONGSHOP.COM");
    }
    return names;
}

std::string Lines(const Strings& names) {
    std::string text;
    for (const std::string& n : names)
        text += n + "\n";
    return text;
}

Strings Items(const CSerStringArray& list) {
    Strings out;
    for (size_t i = 0; i < list.GetSize(); ++i)
        out.emplace_back(list.ItemView(i));
    return out;
}

Strings SplitLines(const std::string& text) {
    Strings out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// What a run must give: each name on its own, in order, the first of equal
// names kept; the counts of the verdicts and of the names refused as equal.
struct Expected {
    Strings output;
    FilterStats stats;
};

Expected OneAtATime(const Strings& names) {
    const FilterSettings settings;
    const WordLists words;
    Expected e;
    CSerStringArray out(true);
    for (std::string name : names) {
        const FilterVerdict v = ProcessName(settings, words, name);
        e.stats.Count(v);
        if (v == FilterVerdict::Passed && !out.AddName(name))
            ++e.stats.m_nDuplicates;
    }
    e.output = Items(out);
    return e;
}

// A source of names from memory, with a hook after each name.
class VectorSource : public NameSource {
public:
    explicit VectorSource(const Strings& names) : m_names(names) {}
    std::function<void(size_t)> afterName;

    void Feed(PipelineFeed& feed) override {
        for (size_t i = 0; i < m_names.size(); ++i) {
            if (!feed.Add(m_names[i]))
                return;
            if (afterName)
                afterName(i);
        }
    }

private:
    const Strings& m_names;
};

struct RunOutcome {
    Strings output;
    FilterStats stats;
    uint64_t read = 0;
    FilterPipeline::Result result = FilterPipeline::Result::Whole;
};

void ExpectSame(const RunOutcome& got, const Expected& want, size_t names) {
    EXPECT_EQ(got.result, FilterPipeline::Result::Whole);
    EXPECT_TRUE(got.output == want.output)
        << got.output.size() << " names, not " << want.output.size();
    EXPECT_EQ(got.stats.m_byVerdict, want.stats.m_byVerdict);
    EXPECT_EQ(got.stats.m_nDuplicates, want.stats.m_nDuplicates);
    EXPECT_EQ(got.read, names);
}

class FilterRunPipeline : public ::testing::Test {
protected:
    void SetUp() override {
        CSerStringArray none(true);
        ASSERT_TRUE(SaveWordLists(m_words, WordLists{none, none, none}));
    }

    // Every source with every sink, through one pipeline.
    RunOutcome Run(const FilterThreads& threads, bool streamSource, bool printingSink) {
        const SeparatorSet seps = DefaultSeparators(MemoryProfileStore());
        std::istringstream in;
        std::ostringstream out, err;
        const cli::CliContext ctx{in, out, err};
        const cli::InputFiles files(ctx, {m_input.string()});
        cli::StreamSource stream(files, seps, m_chunk);

        std::mutex lock;
        CSerStringArray input(false);
        ImportNames(input, m_text, seps, &lock);
        InputListSource list(input, lock);

        CSerStringArray output(true);
        output.AddName("left.over.com");  // a run starts with the output list emptied
        OutputListSink listSink(output, lock);
        RunOutcome r;
        {
            cli::OutputBuffer buffer(out);
            cli::PrintingSink printing(&buffer, "\n");
            FilterPipeline pipeline;
            pipeline.SetThreads(threads);
            r.result = pipeline.Run(FilterSettings(), WordLists(),
                                    streamSource ? static_cast<NameSource&>(stream) : list,
                                    printingSink ? static_cast<NameSink&>(printing) : listSink);
            EXPECT_FALSE(pipeline.IsBusy());
            r.stats = pipeline.Stats();
            r.read = pipeline.NamesRead();
            if (printingSink) {
                EXPECT_EQ(printing.Count(),
                          r.stats.Of(FilterVerdict::Passed) - r.stats.m_nDuplicates);
            }
        }
        r.output = printingSink ? SplitLines(out.str()) : Items(output);
        return r;
    }

    TempDir m_dir;
    std::filesystem::path m_words = m_dir / "words.flt";
    std::filesystem::path m_input = m_dir / "input.txt";
    std::string m_text;
    size_t m_chunk = NameReader::kChunkSize;  // the stream's
};

// The window's run, the streaming command and the command that saves the
// lists are one pipeline with other ends: on the same names, each source and
// sink, on one thread or several, gives the output and the counts of the names
// taken one at a time.
TEST_F(FilterRunPipeline, EverySourceAndSinkGivesTheResultOfOneNameAtATime) {
    const Strings names = MakeNames(40000, 3);
    m_text = Lines(names);
    WriteFile(m_input, m_text);
    const Expected want = OneAtATime(names);
    ASSERT_GT(want.stats.m_nDuplicates, 1000u);
    ASSERT_GT(want.output.size(), 5000u);
    ASSERT_EQ(std::count(want.output.begin(), want.output.end(), "longshop.com"), 1);

    for (const FilterThreads threads : {FilterThreads{0, 4096}, FilterThreads{1, 97},
                                        FilterThreads{3, 500}, FilterThreads{1, 500}}) {
        const std::string shape = std::to_string(threads.workers) + " workers";
        for (const bool stream : {false, true})
            for (const bool printing : {false, true}) {
                SCOPED_TRACE(shape + (stream ? ", stream" : ", input list") +
                             (printing ? " to printing sink" : " to output list"));
                ExpectSame(Run(threads, stream, printing), want, names.size());
            }

        SCOPED_TRACE(shape + ", the window's lists");
        EngineState engine;
        engine.SetRunThreads(threads);
        engine.ImportNames(ListId::Input, m_text, DefaultSeparators(MemoryProfileStore()));
        for (const bool ownThread : {true, false}) {
            if (ownThread) {
                ASSERT_TRUE(engine.StartRun(FilterSettings(), WordLists()));
                engine.WaitForRun();
            } else {
                engine.RunHere(FilterSettings(), WordLists());
            }
            RunOutcome r;
            r.result = engine.Run().GetResult();
            r.output = engine.WithList(ListId::Output, Items);
            r.stats = engine.Run().Stats();
            r.read = engine.Run().NamesRead();
            ExpectSame(r, want, names.size());
            EXPECT_EQ(engine.Run().Progress(), 99);
        }
    }
}

// The stream hands the names whole in a chunk on as text, cut by the threads
// that test it, and the names that run over a chunk's end one by one, as it
// does every name once the text has shown a byte that is not ASCII: all of
// them keep their places.
TEST_F(FilterRunPipeline, NamesAcrossChunkEndsKeepTheirPlacesInTheStream) {
    const Strings names = MakeNames(20000, 11);
    Strings read;  // the names as the run must see them
    m_text.clear();
    for (size_t i = 0; i < names.size(); ++i) {
        m_text += names[i] + "\n";
        read.push_back(names[i]);
        if (i > names.size() / 2 && i % 50 == 0) {
            m_text += "caf\xE9" + std::to_string(i % 300) + ".com\n";
            read.push_back("caf\xC3\xA9" + std::to_string(i % 300) + ".com");
        }
    }
    WriteFile(m_input, m_text);
    const Expected want = OneAtATime(read);
    for (const size_t chunk : {size_t{4096}, size_t{1000}}) {
        m_chunk = chunk;
        for (const FilterThreads threads :
             {FilterThreads{0, 4096}, FilterThreads{3, 97}, FilterThreads{1, 500}}) {
            SCOPED_TRACE(std::to_string(chunk) + "-byte chunks, " +
                         std::to_string(threads.workers) + " workers");
            ExpectSame(Run(threads, true, true), want, read.size());
        }
    }
}

// Both ways of the command print the same names and counts, the way that
// saves the lists keeping the input as it was read.
TEST_F(FilterRunPipeline, StreamingAndSavingTheListsPrintTheSame) {
    const Strings names = MakeNames(20000, 5);
    const std::string text = Lines(names);
    const Expected want = OneAtATime(names);
    const std::string lists = (m_dir / "velkarn.dta").string();
    std::string oneThreadFile;
    for (const char* workers : {"0", "2"}) {
        SCOPED_TRACE(std::string(workers) + " workers");
        setenv("VELKARN_FILTER_THREADS", workers, 1);
        const CliResult streamed =
            RunCliIn({"filter", "--words", m_words.string(), "--defaults", "--stats"}, text);
        const CliResult saved = RunCliIn(
            {"filter", "--words", m_words.string(), "--defaults", "--stats", "--save-lists", lists},
            text);
        unsetenv("VELKARN_FILTER_THREADS");
        ASSERT_EQ(streamed.code, 0) << streamed.err;
        ASSERT_EQ(saved.code, 0) << saved.err;
        EXPECT_TRUE(SplitLines(streamed.out) == want.output);
        EXPECT_EQ(saved.out, streamed.out);
        EXPECT_EQ(saved.err, streamed.err);
        EXPECT_NE(streamed.err.find("names read: " + std::to_string(names.size()) + "\n"),
                  std::string::npos)
            << streamed.err;
        EXPECT_NE(streamed.err.find("  dropped as duplicates: " +
                                    std::to_string(want.stats.m_nDuplicates) + "\n"),
                  std::string::npos)
            << streamed.err;

        CSerStringArray input(false), output(true);
        ASSERT_TRUE(LoadListsFile(lists, input, output).opened);
        EXPECT_TRUE(Items(input) == names) << "the input list is not the input as read";
        EXPECT_TRUE(Items(output) == want.output);
        // With threads the records are written during the run; the file is
        // the same bytes all the same.
        std::ifstream in(lists, std::ios::binary);
        const std::string file{std::istreambuf_iterator<char>(in), {}};
        if (oneThreadFile.empty())
            oneThreadFile = file;
        else
            EXPECT_TRUE(file == oneThreadFile) << "the lists file differs with threads";
    }
}

// Names in Windows-1252 after more than a chunk of ASCII ones reach the
// input list converted to UTF-8 on one thread and on two, as read one by one.
TEST_F(FilterRunPipeline, SavingTheListsConvertsNamesOnEveryThreadCount) {
    const Strings ascii = MakeNames(120000, 9);
    std::string text = Lines(ascii);
    ASSERT_GT(text.size(), size_t{1} << 20);  // the reader's chunk
    Strings expected = ascii;
    for (int i = 0; i < 2000; ++i) {
        text += "caf\xE9" + std::to_string(i) + ".com\n";
        expected.push_back("caf\xC3\xA9" + std::to_string(i) + ".com");
    }
    const std::string lists = (m_dir / "velkarn.dta").string();
    for (const char* workers : {"0", "2"}) {
        SCOPED_TRACE(std::string(workers) + " workers");
        setenv("VELKARN_FILTER_THREADS", workers, 1);
        const CliResult saved = RunCliIn(
            {"filter", "--words", m_words.string(), "--defaults", "--save-lists", lists}, text);
        unsetenv("VELKARN_FILTER_THREADS");
        ASSERT_EQ(saved.code, 0) << saved.err;
        CSerStringArray input(false), output(true);
        ASSERT_TRUE(LoadListsFile(lists, input, output).opened);
        EXPECT_TRUE(Items(input) == expected);
    }
}

// An abort mid-run: the output is the start of the whole result and the counts
// are those of the names it came from, on one thread and on several.
TEST_F(FilterRunPipeline, AbortKeepsAConsistentStart) {
    const Strings names = MakeNames(60000, 7);
    const Expected want = OneAtATime(names);
    for (const FilterThreads threads :
         {FilterThreads{0, 256}, FilterThreads{2, 256}, FilterThreads{1, 256}}) {
        SCOPED_TRACE(std::to_string(threads.workers) + " workers");
        FilterPipeline pipeline;
        pipeline.SetThreads(threads);
        VectorSource source(names);
        source.afterName = [&](size_t i) {
            if (i == names.size() / 4)
                pipeline.Abort();
        };
        std::mutex lock;
        CSerStringArray output(true);
        OutputListSink sink(output, lock);
        ASSERT_EQ(pipeline.Run(FilterSettings(), WordLists(), source, sink),
                  FilterPipeline::Result::Aborted);
        const Strings got = Items(output);
        ASSERT_LT(got.size(), want.output.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), want.output.begin()));
        const FilterStats& stats = pipeline.Stats();
        EXPECT_EQ(stats.Total(), pipeline.NamesRead());
        EXPECT_LE(stats.Total(), names.size() / 4 + 1);
        EXPECT_EQ(stats.Of(FilterVerdict::Passed) - stats.m_nDuplicates, got.size());

        // Not aborted again: the next run is whole.
        source.afterName = nullptr;
        ASSERT_EQ(pipeline.Run(FilterSettings(), WordLists(), source, sink),
                  FilterPipeline::Result::Whole);
        EXPECT_TRUE(Items(output) == want.output);
    }
}

// Memory running out where the output grows ends the run as failed, never as
// whole; another error of the source reaches the caller; neither leaves the
// pipeline busy, and the next run is whole.
TEST_F(FilterRunPipeline, FailuresEndTheRunAndSaySo) {
    const Strings names = MakeNames(30000, 9);
    const Expected want = OneAtATime(names);
    for (const FilterThreads threads :
         {FilterThreads{0, 1000}, FilterThreads{3, 1000}, FilterThreads{1, 1000}}) {
        SCOPED_TRACE(std::to_string(threads.workers) + " workers");
        FilterPipeline pipeline;
        pipeline.SetThreads(threads);
        VectorSource source(names);
        std::mutex lock;
        CSerStringArray output(true);
        OutputListSink sink(output, lock);

        velkarn::testing::InjectFault(FaultSite::FilterRun, 5);
        const FilterPipeline::Result result =
            pipeline.Run(FilterSettings(), WordLists(), source, sink);
        velkarn::testing::InjectFault(FaultSite::FilterRun, -1);
        EXPECT_EQ(result, FilterPipeline::Result::Failed);
        EXPECT_TRUE(pipeline.Failed());
        EXPECT_FALSE(pipeline.IsBusy());
        const Strings got = Items(output);
        EXPECT_GT(got.size(), 0u);
        ASSERT_LT(got.size(), want.output.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), want.output.begin()));
        EXPECT_TRUE(pipeline.TakeFailure());
        EXPECT_FALSE(pipeline.TakeFailure());  // said once

        source.afterName = [](size_t i) {
            if (i == 5000)
                throw std::runtime_error("read error");
        };
        EXPECT_THROW(pipeline.Run(FilterSettings(), WordLists(), source, sink), std::runtime_error);
        EXPECT_FALSE(pipeline.IsBusy());
        EXPECT_FALSE(pipeline.Failed());

        source.afterName = nullptr;
        EXPECT_EQ(pipeline.Run(FilterSettings(), WordLists(), source, sink),
                  FilterPipeline::Result::Whole);
        EXPECT_TRUE(Items(output) == want.output);
    }
}

// The printing sink makes its plain lines on the run's threads once a step
// is large enough to be shared: the same bytes as printed name by name on
// one thread, for both line ends and over steps that add nothing.
TEST(PrintingSinkParts, PrintsOnThreadsWhatOneThreadPrints) {
    const Strings names = MakeNames(30000, 5);
    const PartRunner onThreads = [](unsigned parts, const std::function<void(unsigned)>& task) {
        std::atomic<unsigned> next{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t)
            threads.emplace_back([&] {
                for (unsigned p; (p = next++) < parts;)
                    task(p);
            });
        for (std::thread& t : threads)
            t.join();
    };
    for (const std::string_view lineEnd : {std::string_view("\n"), std::string_view("\t\r\n")}) {
        SCOPED_TRACE(lineEnd.size() == 1 ? "one name a line" : "the export text");
        std::string printed[2];
        for (const bool threaded : {false, true}) {
            std::ostringstream out;
            {
                cli::OutputBuffer buffer(out);
                cli::PrintingSink sink(&buffer, lineEnd);
                std::vector<std::string_view> views;
                std::vector<uint64_t> hashes;
                // The second pass adds only names already taken.
                for (int pass = 0; pass < 2; ++pass)
                    for (size_t at = 0; at < names.size(); at += 3000) {
                        views.assign(names.begin() + static_cast<std::ptrdiff_t>(at),
                                     names.begin() + static_cast<std::ptrdiff_t>(
                                                         std::min(at + 3000, names.size())));
                        hashes.clear();
                        for (const std::string_view v : views)
                            hashes.push_back(FoldedHash(v));
                        if (threaded)
                            sink.AddInParts(views.data(), hashes.data(), views.size(), 8,
                                            onThreads);
                        else
                            sink.Add(views.data(), hashes.data(), views.size());
                    }
                sink.Finish();
            }
            printed[threaded] = out.str();
        }
        EXPECT_GT(std::count(printed[0].begin(), printed[0].end(), '\n'), 10000);
        EXPECT_EQ(printed[1], printed[0]);
    }
}

}  // namespace
}  // namespace velkarn::test
