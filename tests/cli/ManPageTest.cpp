#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "CliTestSupport.h"

namespace velkarn::test {
namespace {

std::set<std::string> MissingFrom(const std::string& help, const std::string& page) {
    const std::set<std::string> shown = OptionsIn(page);
    std::set<std::string> missing;
    for (const std::string& name : OptionsIn(help))
        if (!shown.count(name))
            missing.insert(name);
    return missing;
}

// The page as man shows it, plain text: no terminal, so no bold or
// underline, and the C locale, so that a minus is "-" and not U+2212.
std::string RenderedManPage(const TempDir& dir) {
    const auto out = dir / "man.txt";
    const std::string cmd = "LC_ALL=C MANWIDTH=200 MANPAGER=cat man -l " +
                            ShellQuote(VELKARN_MAN_PAGE) + " >" + ShellQuote(out.string()) +
                            " 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "man -l failed (tools/setup.sh installs man-db): " << ReadFile(out);
    return ReadFile(out);
}

TEST(CliManPage, ShowsEveryOptionTheHelpShows) {
    TempDir dir;
    const CliResult help = RunCliProcess(dir, {"--help"});
    ASSERT_EQ(help.code, 0);
    // The help names options in its descriptions too; all of them are the
    // tool's.
    ASSERT_GT(OptionsIn(help.out).size(), 40u);
    EXPECT_TRUE(OptionsIn(help.out).count("--stats"));
    EXPECT_TRUE(OptionsIn(help.out).count("-h"));

    const std::string page = RenderedManPage(dir);
    EXPECT_NE(page.find("velkarn-cli"), std::string::npos) << page;
    EXPECT_EQ(MissingFrom(help.out, page), std::set<std::string>{}) << page;
    // The value --stats may take is shown as the help shows it.
    EXPECT_NE(page.find("--stats[=json]"), std::string::npos);
}

// The check itself: a page without one option of the help is caught.
// The page ends with the recipes, the environment and the files; every
// option a recipe uses is one the tool has (the help shows each).
TEST(CliManPage, EndsWithExamplesEnvironmentAndFiles) {
    TempDir dir;
    const CliResult help = RunCliProcess(dir, {"--help"});
    ASSERT_EQ(help.code, 0);
    const std::string page = RenderedManPage(dir);
    const size_t examples = page.find("\nEXAMPLES\n");
    const size_t environment = page.find("\nENVIRONMENT\n");
    const size_t files = page.find("\nFILES\n");
    ASSERT_NE(examples, std::string::npos) << page;
    ASSERT_NE(environment, std::string::npos) << page;
    ASSERT_NE(files, std::string::npos) << page;
    EXPECT_LT(page.find("\nEXIT STATUS\n"), examples);
    EXPECT_LT(examples, environment);
    EXPECT_LT(environment, files);
    const std::string recipes = page.substr(examples, environment - examples);
    EXPECT_GT(OptionsIn(recipes).size(), 10u) << recipes;
    EXPECT_EQ(MissingFrom(recipes, help.out), std::set<std::string>{}) << recipes;
    for (const char* variable : {"VELKARN_FILTER_THREADS", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        EXPECT_NE(page.find(variable, environment), std::string::npos) << variable;
    for (const char* file : {"velkarn.conf", "velkarn.flt", "velkarn.dta"})
        EXPECT_NE(page.find(file, files), std::string::npos) << file;
}

TEST(CliManPage, CheckFindsAnOptionThePageLacks) {
    const std::string help =
        "  --min N, --max N    lengths\n  -h, --help   help\n"
        "  --stats[=json]   counts (see --words)\n";
    EXPECT_EQ(MissingFrom(help, help), std::set<std::string>{});
    EXPECT_EQ(MissingFrom(help, "--min N --help -h --stats --words"),
              std::set<std::string>{"--max"});
    EXPECT_EQ(MissingFrom(help, "--min N, --maximum N -h --help --stats --words"),
              std::set<std::string>{"--max"});
}

}  // namespace
}  // namespace velkarn::test
