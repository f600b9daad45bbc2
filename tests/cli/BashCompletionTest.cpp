/*
 * Runs the bash completion script in a real bash and checks what it offers for a half-typed
 * command line. Complete writes a small script into the test folder, runs it there and returns the
 * offers as a set. One test compares them with fixed lists, the other with the options that the
 * program's own help names, so an option added to the help alone makes it fail.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CliTestSupport.h"

namespace velkarn::test {
namespace {

// What the installed completion offers for a command line whose last word
// is being typed, as bash would ask it.
std::set<std::string> Complete(const TempDir& dir, const std::vector<std::string>& words) {
    // Each word is quoted on its own, so "Min Chars=3" stays one array element and an empty last
    // word still counts as a word.
    std::string array;
    for (const std::string& w : words)
        array += " " + ShellQuote(w);
    const auto script = dir / "complete.sh";
    // COMP_CWORD is the zero-based index of the word being typed: three words give 2. The list
    // must hold at least one word, or the subtraction wraps around.
    WriteFile(script, "source " + ShellQuote(VELKARN_COMPLETION) + "\nCOMP_WORDS=(" + array +
                          ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) +
                          "\n_velkarn_cli\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n");
    const auto out = dir / "complete.out";
    // File names complete against the current folder, hence the cd. The script's status is that of
    // its final printf; an earlier error shows through its text, which lands among the offers.
    const std::string cmd = "cd " + ShellQuote(dir.path().string()) + " && bash --norc " +
                            ShellQuote(script.string()) + " >" + ShellQuote(out.string()) + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << ReadFile(out);
    std::set<std::string> offered;
    std::istringstream lines(ReadFile(out));
    // With nothing to offer, printf still prints one blank line; skipping it gives the empty set.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            offered.insert(line);
    return offered;
}

TEST(CliBashCompletion, OffersCommandsOptionsWordListsAndFiles) {
    TempDir dir;
    WriteFile(dir / "names.txt", "a.com\n");
    const struct {
        std::vector<std::string> words;
        std::set<std::string> offered;
    } cases[] = {
        {{"velkarn-cli", ""}, {"split", "filter", "words", "dump", "--help", "-h", "--version"}},
        {{"velkarn-cli", "filter", "--sta"},
         {"--stage", "--start-filter", "--start-word", "--stats", "--stats-file", "--stats=json"}},
        {{"velkarn-cli", "--defaults", "filter", "--no-d"}, {"--no-double"}},
        // An option's value is not taken for the command.
        {{"velkarn-cli", "--set", "Min Chars=3", "words", "add", ""},
         {"start", "any", "end", "exclude", "watch"}},
        {{"velkarn-cli", "words", ""}, {"show", "add", "remove"}},
        {{"velkarn-cli", "split", "--st"}, {}},  // no --stats for split
        {{"velkarn-cli", "filter", "--words", "nam"}, {"names.txt"}},
        {{"velkarn-cli", "filter", "--min", ""}, {}},
        // The options whose values are a fixed set offer them.
        {{"velkarn-cli", "filter", "--lookalikes", ""}, {"keep", "reject", "off"}},
        {{"velkarn-cli", "filter", "--lookalikes", "re"}, {"reject"}},
        {{"velkarn-cli", "filter", "--idn", ""}, {"0", "1", "2"}},
        {{"velkarn-cli", "split", "--zone-owners", ""}, {"all", "delegations"}},
        {{"velkarn-cli", "filter", "--lookalikes", "keep", "nam"}, {"names.txt"}},
        {{"velkarn-cli", "dump", "nam"}, {"names.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        EXPECT_EQ(Complete(dir, c.words), c.offered);
    }
}

// Every option that --help lists is offered for some command.
TEST(CliBashCompletion, OffersEveryOptionTheHelpShows) {
    TempDir dir;
    const CliResult help = RunCliProcess(dir, {"--help"});
    ASSERT_EQ(help.code, 0);
    std::set<std::string> offered;
    // An option may belong to some commands only, as --stats does to filter and not to split, so
    // the offers are pooled.
    for (const char* command : {"split", "filter", "words", "dump"})
        for (const std::string& option : Complete(dir, {"velkarn-cli", command, "-"}))
            offered.insert(option);
    for (const std::string& option : Complete(dir, {"velkarn-cli", "-"}))
        offered.insert(option);
    for (const std::string& option : OptionsIn(help.out))
        EXPECT_TRUE(offered.count(option)) << option;
}

}  // namespace
}  // namespace velkarn::test
