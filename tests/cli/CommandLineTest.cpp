/*
 * Checks the command line's outer behaviour in-process through RunCliIn: exit codes, which stream
 * the text goes to, and how options, commands and operands may be ordered. Bad usage must give
 * code 2 with nothing on standard output, while a request for help gives code 0 with nothing on
 * standard error.
 */
#include <gtest/gtest.h>

#include "CliTestSupport.h"

namespace velkarn::test {
namespace {

struct UsageCase {
    std::vector<std::string> args;
    std::string message;  // a part of the message on standard error
};

TEST(CliCommandLine, BadUsageExitsTwoWithAMessageAndNoOutput) {
    const UsageCase cases[] = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"filter", "--bogus"}, "unknown option '--bogus'"},
        {{"filter", "-x"}, "unknown option '-x'"},
        {{"filter", "--min"}, "option '--min' needs a value"},
        {{"filter", "--min", "five"}, "needs a whole number"},
        {{"filter", "--double=1"}, "takes no value"},
        {{"filter", "--set", "Nope=1"}, "unknown setting \"Nope\""},
        {{"filter", "--set", "Min Chars"}, "NAME=VALUE"},
        {{"filter", "--set", "Any Filter=yes"}, "\"Any Filter\" needs a whole number"},
        {{"split", "--export"}, "option '--export' does not apply to 'split'"},
        {{"dump"}, "dump needs a FILE"},
        {{"dump", "a", "b"}, "dump takes one FILE"},
        {{"words"}, "words needs show, add or remove"},
        {{"words", "list"}, "unknown words action 'list'"},
        {{"words", "add", "start"}, "needs a list"},
        {{"words", "add", "middle", "x"}, "unknown word list 'middle'"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CliResult r = RunCliIn(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        // A search for a part, so the wording around it may change without breaking the case.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Each usage error must also point the user to --help.
        EXPECT_NE(r.err.find("--help"), std::string::npos);
    }
}

TEST(CliCommandLine, HelpGoesToStandardOutputAndNamesEveryCommand) {
    // Help is asked for both without a command and after one; either way the text must cover all
    // the commands.
    for (const auto& args : {std::vector<std::string>{"--help"}, {"filter", "-h"}}) {
        const CliResult r = RunCliIn(args);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "");
        for (const char* part : {"split", "filter", "words", "dump", "--save-lists", "--stats"})
            EXPECT_NE(r.out.find(part), std::string::npos) << part;
    }
}

TEST(CliCommandLine, OptionsMayStandBeforeTheCommandAndDashDashEndsThem) {
    TempDir dir;
    // The name starts with a dash and holds a blank. The content has no line end, yet the name
    // must come out with one.
    WriteFile(dir / "-odd name", "x.com");
    const CliResult r =
        RunCliIn({"--defaults", "split", "--separators=;", "--", (dir / "-odd name").string()});
    // Code 0 also shows that --defaults was accepted ahead of the command.
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "x.com\n");
}

}  // namespace
}  // namespace velkarn::test
