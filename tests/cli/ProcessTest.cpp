#include <gtest/gtest.h>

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
    const std::string unwritable = (dir / "no-such-folder" / "x").string();
    const std::string folder = (dir / "folder").string();
    std::filesystem::create_directory(folder);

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

}  // namespace
}  // namespace velkarn::test
