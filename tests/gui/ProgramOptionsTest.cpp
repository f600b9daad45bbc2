/*
 * Checks how a command line is split between an answer in the terminal and the window. Argument
 * lists, with a program name put in front, go to AnswerProgramOptions, which gives status 0 and
 * some text or no status and no text, and to FileOperands, which gives the file names in order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gui/ProgramOptions.h"

namespace velkarn {
namespace {

struct Answer {
    std::optional<int> status;
    std::string out;
};

Answer Ask(std::vector<const char*> args) {
    // The functions under test take a whole argv, so slot 0 must hold the program name.
    args.insert(args.begin(), "velkarn");
    std::ostringstream out;
    const std::optional<int> status =
        AnswerProgramOptions(static_cast<int>(args.size()), args.data(), out);
    return {status, out.str()};
}

TEST(ProgramOptions, HelpAndVersionAreAnsweredAndAnythingElseOpensTheWindow) {
    for (const auto& args : std::vector<std::vector<const char*>>{
             {"--help"}, {"-h"}, {"-platform", "offscreen", "--help"}}) {
        const Answer a = Ask(args);
        EXPECT_EQ(a.status, 0);
        // Searching backwards from position 0 can match only at the start, so 0 means the text
        // opens with this line.
        EXPECT_EQ(a.out.rfind("Usage: velkarn [OPTION]... [FILE]...\n", 0), 0u) << a.out;
        EXPECT_NE(a.out.find("--version"), std::string::npos);
    }
    const Answer version = Ask({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "velkarn " VELKARN_TEST_VERSION "\n");

    // No option of ours, or one given after "--" (a file of that name).
    for (const auto& args : std::vector<std::vector<const char*>>{
             {}, {"-platform", "offscreen"}, {"--", "--help"}, {"list.txt"}}) {
        const Answer a = Ask(args);
        EXPECT_FALSE(a.status.has_value());
        EXPECT_EQ(a.out, "");
    }
}

TEST(ProgramOptions, TheFilesNamedAreTheArgumentsThatAreNoOptions) {
    // The first "--" ends the options and is dropped; in the last case "-dash.txt" and the second
    // "--" after it count as files.
    const struct {
        std::vector<const char*> args;
        std::vector<std::string> files;
    } cases[] = {
        {{}, {}},
        {{"a.txt", "/tmp/b.csv.gz"}, {"a.txt", "/tmp/b.csv.gz"}},
        {{"--stray", "a.txt"}, {"a.txt"}},
        {{"a.txt", "--", "-dash.txt", "--"}, {"a.txt", "-dash.txt", "--"}},
    };
    for (const auto& c : cases) {
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "velkarn");
        EXPECT_EQ(FileOperands(static_cast<int>(args.size()), args.data()), c.files);
    }
}

}  // namespace
}  // namespace velkarn
