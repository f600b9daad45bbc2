/*
 * Holds the help text, the man page and the command-line parser to the table in cli::AllOptions().
 * Help and page are written into strings and searched for each option's name, value spelling and
 * short name; the parser is run with each option under each command in kCommands. Two more tests
 * look for repeated names in the table and for stray roff requests in the page. Searches for names
 * need the page with its roff escapes undone, while the request check needs it raw.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliError.h"
#include "cli/CommandLine.h"
#include "cli/HelpText.h"
#include "cli/OptionTable.h"

namespace velkarn::test {
namespace {

using cli::OptionInfo;

struct CommandOfMask {
    unsigned mask;
    const char* name;
};

// Each mask is tested against OptionInfo::commands, and the name beside it serves both as the
// first argument and as the text CommandName must give back. A command without a row here is not
// tried by the parsing test.
constexpr CommandOfMask kCommands[] = {
    {cli::kForSplit, "split"},
    {cli::kForFilter, "filter"},
    {cli::kForWords, "words"},
    {cli::kForDump, "dump"},
};

// The option's name as a word of its own: "--set" is not found in "--settings";
// "--stats[=json]" names "--stats".
bool MentionsOption(const std::string& text, std::string_view name) {
    // The name enters the pattern unescaped, so it must hold no character that is special in a
    // regex; hyphens are plain here. In "-h, --help" the comma ends -h, but a name followed by a
    // full stop or a closing bracket does not count.
    const std::regex word("(^|[\\s,])" + std::string(name) + "($|[\\s,=\\[])");
    return std::regex_search(text, word);
}

std::string HelpText() {
    std::ostringstream out;
    cli::WriteHelp(out);
    return out.str();
}

std::string ManPage() {
    std::ostringstream out;
    cli::WriteManPage(out);
    return out.str();
}

// The man page as a reader sees it: font changes gone, minus signs as dashes.
std::string ManText() {
    std::string text = ManPage();
    // The search resumes at the same position because a removed escape lets the next one slide
    // into its place. No replacement contains what it replaces, so each loop ends. For example,
    // "\fB\-\-min\fR N" becomes "--min N".
    for (const auto& [from, to] :
         {std::pair{"\\-", "-"}, {"\\fB", ""}, {"\\fI", ""}, {"\\fR", ""}, {"\\(dq", "\""}})
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
            text.replace(at, std::string_view(from).size(), to);
    return text;
}

TEST(CliOptionTable, EveryOptionIsInTheHelpAndTheManPage) {
    const std::string help = HelpText();
    const std::string man = ManText();
    // An empty table would let the loop below pass without checking anything.
    ASSERT_FALSE(cli::AllOptions().empty());
    for (const OptionInfo& info : cli::AllOptions()) {
        SCOPED_TRACE(std::string(info.name));
        EXPECT_TRUE(MentionsOption(help, info.name));
        EXPECT_TRUE(MentionsOption(man, info.name));
        if (info.TakesValue()) {
            const std::string spelled =
                std::string(info.name) + " " + std::string(info.placeholder);
            EXPECT_NE(help.find(spelled), std::string::npos) << spelled;
            EXPECT_NE(man.find(spelled), std::string::npos) << spelled;
        }
        if (!info.optionalValue.empty()) {
            const std::string spelled =
                std::string(info.name) + "[=" + std::string(info.optionalValue) + "]";
            EXPECT_NE(help.find(spelled), std::string::npos) << spelled;
            EXPECT_NE(man.find(spelled), std::string::npos) << spelled;
        }
        if (!info.shortName.empty()) {
            EXPECT_TRUE(MentionsOption(help, info.shortName));
            EXPECT_TRUE(MentionsOption(man, info.shortName));
        }
    }
}

// Each option parses for the commands it belongs to, in both spellings of a
// value, and is refused for the others.
TEST(CliOptionTable, EveryOptionParsesForItsCommandsOnly) {
    // info has to be a reference: its address is compared below with the entry the parser found,
    // and a copy would have another address.
    for (const OptionInfo& info : cli::AllOptions()) {
        for (const CommandOfMask& command : kCommands) {
            SCOPED_TRACE(std::string(info.name) + " with " + command.name);
            // The arguments and the value they give the option.
            std::vector<std::pair<std::vector<std::string>, std::string>> lines;
            // An option that takes a value is tried as "--min 3" and as "--min=3", and both must
            // store "3". The value is compared as text only; this test does not call apply itself.
            if (info.TakesValue())
                lines = {{{command.name, std::string(info.name), "3"}, "3"},
                         {{command.name, std::string(info.name) + "=3"}, "3"}};
            else
                lines = {{{command.name, std::string(info.name)}, ""}};
            if (!info.optionalValue.empty())
                lines.push_back(
                    {{command.name, std::string(info.name) + "=" + std::string(info.optionalValue)},
                     std::string(info.optionalValue)});
            for (const auto& [args, value] : lines) {
                // The option must be refused in each of its spellings. Without the continue, the
                // next Parse would throw outside EXPECT_THROW.
                if (!(info.commands & command.mask)) {
                    EXPECT_THROW(cli::CommandLine::Parse(args), cli::CliError);
                    continue;
                }
                const cli::CommandLine cl = cli::CommandLine::Parse(args);
                // These two are checked by their flag alone, so the checks on the command and the
                // option list are skipped for them.
                if (info.name == "--help" || info.name == "--version") {
                    EXPECT_TRUE(info.name == "--help" ? cl.help : cl.version);
                    continue;
                }
                EXPECT_EQ(cli::CommandName(cl.command), command.name);
                // Fatal on a mismatch, since the lines below index the first option.
                ASSERT_EQ(cl.options.size(), 1u);
                EXPECT_EQ(cl.options[0].info, &info);
                EXPECT_EQ(cl.options[0].value, value);
                EXPECT_NE(info.apply, nullptr);
            }
        }
    }
}

TEST(CliOptionTable, OptionNamesAreUnique) {
    const auto& options = cli::AllOptions();
    // Starting j after i compares each pair once and no entry with itself. Short names are not
    // compared.
    for (size_t i = 0; i < options.size(); ++i)
        for (size_t j = i + 1; j < options.size(); ++j)
            EXPECT_NE(options[i].name, options[j].name);
}

// A line that begins with a full stop is a request to roff: only the page's
// own requests may, never a stray one from a help text.
TEST(CliOptionTable, ManPageLinesAreTextOrKnownRequests) {
    const std::string page = ManPage();
    // Searching backwards from position 0 can match only at the very start, so this is a "begins
    // with" test.
    EXPECT_EQ(page.rfind(".TH VELKARN-CLI 1 ", 0), 0u);
    std::istringstream lines(page);
    std::string line;
    int entries = 0;
    while (std::getline(lines, line)) {
        // roff takes a leading apostrophe as a request too, not just a full stop.
        if (line.empty() || (line[0] != '.' && line[0] != '\''))
            continue;
        // Without a space, find gives npos and substr keeps the whole line, so a bare ".TP" still
        // comes out as ".TP".
        const std::string request = line.substr(0, line.find(' '));
        EXPECT_TRUE(request == ".TH" || request == ".SH" || request == ".SS" || request == ".TP" ||
                    request == ".PP" || request == ".B")
            << line;
        // A bare quote would end the heading's argument there.
        if (request == ".SS") {
            EXPECT_EQ(line.find('"'), std::string::npos) << line;
        }
        entries += request == ".TP";
    }
    // Guards against a page that has its headings but not a single entry.
    EXPECT_GT(entries, 0);
}

}  // namespace
}  // namespace velkarn::test
