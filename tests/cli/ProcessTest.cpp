#include <gtest/gtest.h>

#include <utility>

#include "core/list/WordLists.h"

#include "CliTestSupport.h"
#include "core/list/ListFiles.h"

namespace velkarn::test {
namespace {

TEST(CliProcess, ExitCodesAndStreams) {
    TempDir dir;
    CSerStringArray none(true);
    const std::string words = (dir / "words.flt").string();
    ASSERT_TRUE(SaveWordLists(words, WordLists{none, none, none}));
    const std::string missing = (dir / "missing.txt").string();
    // The parent folder is never created, so a file cannot be made at this path.
    const std::string unwritable = (dir / "no-such-folder" / "x").string();
    const std::string folder = (dir / "folder").string();
    std::filesystem::create_directory(folder);

    // Failing rows expect no output at all. "abc.com" passes the filter in the row with a usable
    // word file, yet with a --save-lists path that cannot be written the same name must not be
    // printed.
    const struct {
        std::vector<std::string> args;
        std::string input;
        int code;
        std::string out;  // "*" for any non-empty output
    } cases[] = {
        {{"--version"}, "", 0, "*"},
        {{"split", "--defaults"}, "a.com b.com", 0, "a.com\nb.com\n"},
        {{"filter", "--defaults", "--words", words}, "WWW.Abc.COM abc.com x.de", 0, "abc.com\n"},
        {{"filter", "--defaults", "--words", words, "--save-lists", unwritable}, "abc.com", 1, ""},
        {{"filter", "--defaults", "--words", words, "--save-lists", folder}, "abc.com", 1, ""},
        {{"split", missing}, "", 1, ""},
        {{"split", dir.path().string()}, "", 1, ""},
        {{"dump", missing}, "", 1, ""},
        {{"filter", "--settings", missing}, "", 1, ""},
        {{"words", "--file", unwritable, "add", "start", "my"}, "", 1, ""},
        {{"frobnicate"}, "", 2, ""},
        {{"filter", "--min", "x"}, "", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliResult r = RunCliProcess(dir, c.args, c.input);
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.out == "*")
            EXPECT_NE(r.out, "");
        else
            EXPECT_EQ(r.out, c.out);
        // A successful run says nothing on standard error (no progress line
        // when it is not a terminal); a failed one says why.
        EXPECT_EQ(r.err.empty(), c.code == 0) << r.err;
    }
}

// Statistics that cannot be written (a full disk) fail the run instead of
// exiting 0 with nothing said; without --stats the same run succeeds.
TEST(CliProcess, StatisticsThatCannotBeWrittenFailTheRun) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    TempDir dir;
    CSerStringArray none(true);
    const std::string words = (dir / "words.flt").string();
    ASSERT_TRUE(SaveWordLists(words, WordLists{none, none, none}));
    const std::string out = (dir / "out.txt").string();
    const struct {
        std::string stats;
        int code;
    } cases[] = {{"--stats", 1}, {"--stats=json", 1}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stats);
        std::string cmd = "printf 'abc.com\\n' | " + ShellQuote(VELKARN_CLI_PATH) +
                          " filter --defaults --words " + ShellQuote(words) + " " + c.stats + " >" +
                          ShellQuote(out) + " 2>/dev/full";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.code);
        // The output itself was written.
        EXPECT_EQ(ReadFile(out), "abc.com\n");
    }
}

// In-process, a standard error that refuses the statistics is told in a line
// of its own when it takes bytes again.
TEST(CliProcess, StatisticsLostOnStandardErrorAreAnError) {
    // Refuses its first write, as a full disk would, then takes what comes.
    struct Refusing : std::stringbuf {
        bool refuse = true;
        int_type overflow(int_type c) override {
            if (std::exchange(refuse, false))
                return traits_type::eof();
            return std::stringbuf::overflow(c);
        }
        std::streamsize xsputn(const char* s, std::streamsize n) override {
            if (n > 0 && std::exchange(refuse, false))
                return 0;
            return std::stringbuf::xsputn(s, n);
        }
    };
    TempDir dir;
    CSerStringArray none(true);
    const std::string words = (dir / "words.flt").string();
    ASSERT_TRUE(SaveWordLists(words, WordLists{none, none, none}));
    for (const char* stats : {"--stats", "--stats=json"}) {
        Refusing buf;
        std::ostream err(&buf);
        std::istringstream in("abc.com\n");
        std::ostringstream out;
        EXPECT_EQ(cli::RunCli({"filter", "--defaults", "--words", words, stats}, in, out, err), 1);
        EXPECT_EQ(out.str(), "abc.com\n");
        EXPECT_EQ(buf.str(), "velkarn-cli: cannot write the statistics to standard error\n");
    }
}

}  // namespace
}  // namespace velkarn::test
