#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

#include "CliTestSupport.h"
#include "core/input/NameReader.h"
#include "cli/OutputBuffer.h"
#include "core/input/ImportNames.h"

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
            NameReader reader(seps, chunk);
            std::istringstream in(*input);
            std::vector<std::string> got;
            ASSERT_TRUE(reader.Read(in, [&](std::string_view n) { got.emplace_back(n); }));
            EXPECT_EQ(got, expected);
        }
    }
}

// A stream of a head, one byte repeated, and a tail, made as it is read, so
// that a test can feed a name of many megabytes without holding it.
class RepeatedByteStream : public std::streambuf {
public:
    RepeatedByteStream(std::string head, char byte, size_t count, std::string tail)
        : m_head(std::move(head)), m_tail(std::move(tail)), m_byte(byte), m_count(count) {}

protected:
    int_type underflow() override {
        size_t n = 0;
        while (n < sizeof m_buf && m_pos < m_head.size() + m_count + m_tail.size()) {
            if (m_pos < m_head.size())
                m_buf[n] = m_head[m_pos];
            else if (m_pos < m_head.size() + m_count)
                m_buf[n] = m_byte;
            else
                m_buf[n] = m_tail[m_pos - m_head.size() - m_count];
            ++n;
            ++m_pos;
        }
        if (n == 0)
            return traits_type::eof();
        setg(m_buf, m_buf, m_buf + n);
        return traits_type::to_int_type(m_buf[0]);
    }

private:
    std::string m_head;
    std::string m_tail;
    char m_byte;
    size_t m_count;
    size_t m_pos = 0;
    char m_buf[1 << 16];
};

// A name far longer than a chunk is held once, in a buffer that grows with it
// by a fraction, never beside a second copy; a caller may rewrite it where it
// lies, and may give it up while it grows, after which nothing of it is kept.
TEST(CliNameReader, ALongNameIsHeldOnceAndMayBeGivenUp) {
    const SeparatorSet seps = SeparatorSet::FromSetting(" ");
    constexpr size_t kLong = size_t{16} << 20;
    constexpr size_t kChunk = 4096;
    {
        RepeatedByteStream source("a.com ", 'q', kLong, " b.com");
        std::istream in(&source);
        NameReader reader(seps, kChunk);
        std::vector<std::string> names;
        size_t longSize = 0;
        size_t buffered = 0;
        bool edited = false;
        ASSERT_TRUE(reader.Read(in, [&](std::string_view n) {
            if (n.size() < kChunk) {
                names.emplace_back(n);
                EXPECT_EQ(reader.EditableName(n, n.size() + 8), nullptr);
                return;
            }
            longSize = n.size();
            EXPECT_EQ(n.find_first_not_of('q'), std::string_view::npos);
            buffered = reader.BufferBytes();
            char* p = reader.EditableName(n, n.size() + 100);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(p[0] == 'q' && p[kLong - 1] == 'q');
            p[kLong + 99] = '!';  // the room asked for is there
            edited = true;
        }));
        EXPECT_EQ(names, (std::vector<std::string>{"a.com", "b.com"}));
        EXPECT_EQ(longSize, kLong);
        EXPECT_TRUE(edited);
        EXPECT_GE(buffered, kLong);
        EXPECT_LE(buffered, kLong + kLong / 2 + kChunk);
    }
    {
        RepeatedByteStream source("a.com ", 'q', kLong, " b.com");
        std::istream in(&source);
        NameReader reader(seps, kChunk);
        size_t seen = 0;
        int firsts = 0;
        size_t mostBuffered = 0;
        reader.SetChunkHook(
            [&](uint64_t) { mostBuffered = std::max(mostBuffered, reader.BufferBytes()); });
        reader.SetLongNameCheck([&](std::string_view part, bool first) {
            firsts += first;
            seen += part.size();
            return seen <= 10000;
        });
        std::vector<std::string> names;
        ASSERT_TRUE(reader.Read(in, [&](std::string_view n) { names.emplace_back(n); }));
        EXPECT_EQ(names, (std::vector<std::string>{"a.com", "b.com"}));
        EXPECT_EQ(firsts, 1);
        EXPECT_LE(seen, 10000 + kChunk);  // not asked again once given up
        EXPECT_LE(mostBuffered, kChunk + 16384);
    }
}

// A line longer than the output buffer goes to the stream without being
// copied into the buffer, and in its place among the others.
TEST(CliOutputBuffer, ALineLongerThanTheBufferIsNotCopied) {
    std::ostringstream out;
    const std::string huge(cli::OutputBuffer::kCapacity * 3, 'h');
    {
        cli::OutputBuffer buffer(out);
        buffer.Line("a.com", "\n");
        buffer.Line(huge, "\t\r\n");
        buffer.Line("b.com", "\n");
        EXPECT_LE(buffer.BufferBytes(), cli::OutputBuffer::kCapacity);
        EXPECT_TRUE(buffer.Flush());
    }
    EXPECT_TRUE(out.str() == "a.com\n" + huge + "\t\r\nb.com\n");
}

}  // namespace
}  // namespace velkarn::test
