#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include "CliTestSupport.h"
#include "NameReader.h"
#include "engine/ImportNames.h"

namespace velkarn::test {
namespace {

struct SplitCase {
    std::string input;
    std::vector<std::string> options;
    std::string expected;
};

TEST(CliSplit, PrintsTheNamesAnImportWouldAdd) {
    using namespace std::string_literals;
    const SplitCase cases[] = {
        {"a.com, b.com;c.com\r\nd.com", {}, "a.com\nb.com\nc.com\nd.com\n"},
        {"http://Example.COM/path", {}, "http\nExample.COM\npath\n"},
        {"a\tb c", {}, "a\tb\nc\n"},
        {"dup.com dup.com", {}, "dup.com\ndup.com\n"},
        {"one.com\0two.com"s, {}, "one.com\n"},
        {" ;;\r\n ", {}, ""},
        {"", {}, ""},
        {"a b;c\r\nd", {"--separators", ""}, "a b;c\nd\n"},
        {"a b;c", {"--set", "Text Parse Token String=;"}, "a b\nc\n"},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(Hex(c.input) + " " + testing::PrintToString(c.options));
        std::vector<std::string> args = {"split", "--defaults"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliResult r = RunCliIn(args, c.input);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.expected);
        EXPECT_EQ(r.err, "");
    }
}

TEST(CliSplit, EachFileIsItsOwnTextEndingAtItsFirstZeroByte) {
    using namespace std::string_literals;
    TempDir dir;
    WriteFile(dir / "a.txt", "first.com tail\0hidden.com"s);
    WriteFile(dir / "b.txt", "head second.com");
    const CliResult r =
        RunCliIn({"split", "--defaults", (dir / "a.txt").string(), "-", (dir / "b.txt").string()},
                 "from.stdin");
    EXPECT_EQ(r.code, 0) << r.err;
    // A name never runs from one file into the next.
    EXPECT_EQ(r.out, "first.com\ntail\nfrom.stdin\nhead\nsecond.com\n");
}

// A named pipe whose writer has written and gone must be read through the one
// open that its writer met: a second open would find the data gone and wait
// for a writer for ever. Repeated, since the old fault depended on timing;
// a watchdog ends a hung read as a failure instead of a hang.
TEST(CliSplit, NamedPipeIsReadThroughOneOpen) {
    TempDir dir;
    const auto pipe = dir / "names.pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const auto oldPipeHandler = signal(SIGPIPE, SIG_IGN);
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        std::thread writer([&] {
            const int fd = open(pipe.c_str(), O_WRONLY);  // waits for the reader
            if (fd >= 0) {
                (void)!write(fd, "a.com b.com\n", 12);
                close(fd);
            }
        });
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        bool hung = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(m);
            if (cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; }))
                return;
            hung = true;
            // A writer that comes and goes ends the reader's wait.
            const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
        });
        const CliResult r = RunCliIn({"split", "--defaults", pipe.string()});
        {
            std::lock_guard<std::mutex> lock(m);
            done = true;
        }
        cv.notify_one();
        watchdog.join();
        writer.join();
        EXPECT_FALSE(hung);
        EXPECT_EQ(r.code, 0) << r.err;
        ASSERT_EQ(r.out, "a.com\nb.com\n");
    }
    signal(SIGPIPE, oldPipeHandler);
}

// Names cut at a chunk's end must come out whole, whatever the chunk size.
TEST(CliNameReader, ChunkedReadingGivesTheNamesOfTheWholeText) {
    const SeparatorSet seps = SeparatorSet::FromSetting(" ;/");
    std::mt19937 rng(7);
    std::string text;
    const std::string alphabet = "abc.-\t ;/\r\n";
    for (int i = 0; i < 20000; ++i)
        text.push_back(alphabet[rng() % alphabet.size()]);
    text += " " + std::string(5000, 'L') + " ";  // a name longer than any chunk below
    text += "last";
    std::string withZero = text + std::string(1, '\0') + "after.zero";

    for (const std::string* input : {&text, &withZero}) {
        std::vector<std::string> expected;
        SplitNames(*input, seps, [&](std::string_view n) {
            expected.emplace_back(n);
            return true;
        });
        for (size_t chunk : {2, 3, 7, 64, 4096, 1 << 20}) {
            SCOPED_TRACE(chunk);
            cli::NameReader reader(seps, chunk);
            std::istringstream in(*input);
            std::vector<std::string> got;
            ASSERT_TRUE(reader.Read(in, [&](std::string_view n) { got.emplace_back(n); }));
            EXPECT_EQ(got, expected);
        }
    }
}

}  // namespace
}  // namespace velkarn::test
