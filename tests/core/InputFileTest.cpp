#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "EncodingUtil.h"
#include "GzipUtil.h"
#include "TestUtil.h"
#include "core/input/InputFile.h"
#include "core/input/ReadCancel.h"

using namespace velkarn;

namespace {

using Lines = std::vector<std::string>;

std::string Write(const test::TempDir& dir, const char* name, const std::string& bytes) {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

Lines ReadLines(InputFile& file, size_t longest = 1024) {
    Lines lines;
    EXPECT_TRUE(file.ReadLines(longest, [&](std::string_view l) { lines.emplace_back(l); }))
        << (file.Error() ? file.Error()->Message() : "");
    return lines;
}

#if !defined(_WIN32)
// Opens the pipe for writing once the reader has; should the reader never
// open it (the door refused it, as it must), a late open without waiting
// lets the writer go. The pipe is never opened for reading here.
class PipeWriter {
public:
    PipeWriter(std::string path, std::string bytes) : m_path(std::move(path)) {
        m_thread = std::thread([this, bytes = std::move(bytes)] {
            const int fd = open(m_path.c_str(), O_WRONLY);  // waits for a reader
            if (fd >= 0) {
                (void)!write(fd, bytes.data(), bytes.size());
                close(fd);
            }
        });
    }
    ~PipeWriter() {
        // A reader that never came: open the reading end without waiting, so
        // that the writer's open returns.
        const int fd = open(m_path.c_str(), O_RDONLY | O_NONBLOCK);
        m_thread.join();
        if (fd >= 0)
            close(fd);
    }

private:
    std::string m_path;
    std::thread m_thread;
};
#endif

}  // namespace

// Whatever form a text file comes in, the door hands the same UTF-8 lines.
TEST(InputFile, EveryFormOfATextGivesTheSameLines) {
    test::TempDir dir;
    const std::string text = "shop\ncaf\xC3\xA9\n\nnow\r\nlast";
    const Lines expected = {"shop", "caf\xC3\xA9", "", "now\r", "last"};
    const struct {
        const char* form;
        std::string bytes;
    } cases[] = {
        {"UTF-8", text},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + text},
        {"UTF-16 LE", test::Utf16Le(text)},
        {"UTF-16 BE", std::string("\xFE\xFF") + test::Iconv("UTF-8", "UTF-16BE", text)},
        {"Windows-1252", "shop\ncaf\xE9\n\nnow\r\nlast"},
        {"gzip", test::Gzip(text)},
        {"gzip of UTF-16 LE", test::Gzip(test::Utf16Le(text))},
        {"gzip of UTF-8 with its mark", test::Gzip("\xEF\xBB\xBF" + text)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        InputFile file(Write(dir, "text", c.bytes));
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(file.IsRegular());
        EXPECT_EQ(file.Size(), c.bytes.size());
        EXPECT_EQ(ReadLines(file), expected);
        EXPECT_FALSE(file.Error());
    }
    // ReadAll unpacks and changes nothing else.
    const std::string utf16 = test::Utf16Le(text);
    for (const std::string& bytes : {utf16, test::Gzip(utf16)}) {
        InputFile file(Write(dir, "all", bytes));
        std::string all;
        ASSERT_TRUE(file.ReadAll(all));
        EXPECT_EQ(all, utf16);
    }
}

// A line longer than the limit is skipped, however long it runs and wherever
// it ends; the lines around it, and one just at the limit, are kept.
TEST(InputFile, ALineLongerThanTheLimitIsSkippedAsItIsRead) {
    test::TempDir dir;
    const std::string huge(300000, 'x');  // over several reads
    const std::string atLimit(100, 'y');
    const struct {
        const char* what;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"between lines", "a\n" + huge + "\nb\n", {"a", "b"}},
        {"at the start, over the first read", huge + "\nb", {"b"}},
        {"at the end without a line end", "a\n" + huge, {"a"}},
        {"the whole file", huge, {}},
        {"one at the limit", "a\n" + atLimit + "\n" + atLimit + "z\nb", {"a", atLimit, "b"}},
        {"gzip", test::Gzip("a\n" + huge + "\nb\n"), {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InputFile file(Write(dir, "long", c.bytes));
        EXPECT_EQ(ReadLines(file, atLimit.size()), c.lines);
    }
}

// What cannot be read is refused with the file and the reason, before any
// byte is read; a named pipe or a device is refused without being opened for
// reading (the test would wait here for ever otherwise), unless allowed.
TEST(InputFile, WhatIsNotAReadableFileIsRefusedWithTheReason) {
    test::TempDir dir;
    using K = InputError::Kind;
    const std::string missing = (dir / "missing").string();
    struct Case {
        const char* what;
        std::string path;
        K kind;
        std::string message;
    };
    std::vector<Case> cases = {
        {"missing", missing, K::NotFound,
         "cannot read '" + missing + "': No such file or directory"},
        {"a directory", dir.path().string(), K::Directory,
         "cannot read '" + dir.path().string() + "': is a directory"},
    };
#if !defined(_WIN32)
    const std::string fifo = (dir / "names.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Should the door open the pipe for reading after all, this writer ends
    // its wait, and the test fails instead of hanging.
    const PipeWriter writer(fifo, "a\n");
    cases.push_back(
        {"a named pipe", fifo, K::NotRegular, "cannot read '" + fifo + "': not a regular file"});
    cases.push_back(
        {"a device", "/dev/null", K::NotRegular, "cannot read '/dev/null': not a regular file"});
    const std::string secret = Write(dir, "secret", "a\n");
    ASSERT_EQ(chmod(secret.c_str(), 0200), 0);
    if (geteuid() != 0)  // root reads a file without read permission
        cases.push_back({"no permission", secret, K::CannotOpen,
                         "cannot read '" + secret + "': Permission denied"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<InputError> checked = InputFile::Check(c.path);
        EXPECT_EQ(checked ? checked->Message() : "(none)", c.message);
        InputFile file(c.path);
        EXPECT_FALSE(file.IsOpen());
        ASSERT_TRUE(file.Error());
        EXPECT_EQ(file.Error()->kind, c.kind);
        EXPECT_TRUE(file.Error()->BeforeReading());
        EXPECT_EQ(file.Error()->Message(), c.message);
        EXPECT_FALSE(file.ReadLines(10, [](std::string_view) { ADD_FAILURE(); }));
    }
}

// Broken compressed data fails the read with the decoder's reason, after the
// file was opened.
TEST(InputFile, BrokenGzipFailsTheReadWithTheReason) {
    test::TempDir dir;
    const std::string gz = test::Gzip(std::string(200000, 'a') + "\nb\n");
    const std::string path = Write(dir, "cut.gz", gz.substr(0, gz.size() / 2));
    for (const bool lines : {true, false}) {
        InputFile file(path);
        ASSERT_TRUE(file.IsOpen());
        std::string all;
        EXPECT_FALSE(lines ? file.ReadLines(1 << 20, [](std::string_view) {}) : file.ReadAll(all));
        ASSERT_TRUE(file.Error());
        EXPECT_EQ(file.Error()->kind, InputError::Kind::CannotRead);
        EXPECT_FALSE(file.Error()->BeforeReading());
        EXPECT_EQ(file.Error()->Message(),
                  "cannot read '" + path + "': unexpected end of compressed data");
    }
}

#if !defined(_WIN32)
// Where the caller allows pipes, a named pipe is checked without being
// opened and read through one open, as a command line's process
// substitution needs.
TEST(InputFile, AnAllowedPipeIsReadThroughOneOpen) {
    test::TempDir dir;
    const std::string fifo = (dir / "lines.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(InputFile::Check(fifo, PipePolicy::Allow));
    const PipeWriter writer(fifo, test::Gzip("one\ntwo\n"));
    InputFile file(fifo, PipePolicy::Allow);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_FALSE(file.IsRegular());
    EXPECT_EQ(file.Size(), 0u);
    EXPECT_EQ(ReadLines(file), (Lines{"one", "two"}));
}

// A pipe opened with a cancel is not waited for at its open: its reads wait
// for the writer instead, and read its bytes whole. Once cancelled, a read
// waiting on a writer that never writes fails at once with the reason, and a
// pipe opened after that is not opened at all. The 60 s bound only turns a
// read that waits for ever into a failure; the writer is then let go.
TEST(InputFile, APipeOpenedWithACancelWaitsInItsReadsUntilCancelled) {
    test::TempDir dir;
    const std::string fifo = (dir / "lines.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ReadCancel cancel;
    {
        InputFile file(fifo, PipePolicy::Allow, &cancel);  // no writer yet
        ASSERT_TRUE(file.IsOpen());
        const PipeWriter writer(fifo, "one\ntwo\n");
        EXPECT_EQ(ReadLines(file), (Lines{"one", "two"}));
    }

    const int held = open(fifo.c_str(), O_RDWR);  // a writer that never writes
    ASSERT_GE(held, 0);
    InputFile file(fifo, PipePolicy::Allow, &cancel);
    ASSERT_TRUE(file.IsOpen());
    auto read = std::async(std::launch::async, [&file] {
        std::string text;
        return file.ReadAll(text);
    });
    cancel.Cancel();
    const bool returnedWhileHeld =
        read.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    close(held);
    EXPECT_FALSE(read.get());
    EXPECT_TRUE(returnedWhileHeld);
    ASSERT_TRUE(file.Error());
    EXPECT_EQ(file.Error()->reason, "the read was stopped");

    const InputFile late(fifo, PipePolicy::Allow, &cancel);
    EXPECT_FALSE(late.IsOpen());
    ASSERT_TRUE(late.Error());
    EXPECT_EQ(late.Error()->Message(), "cannot read '" + fifo + "': the read was stopped");
}
#endif
