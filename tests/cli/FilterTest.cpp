#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <chrono>
#include <future>
#include <random>
#include <sstream>

#include "../core/EncodingUtil.h"
#include "../core/GzipUtil.h"
#include "CliTestSupport.h"
#include "core/base/FaultInjection.h"
#include "core/list/ListFiles.h"
#include "core/list/WordLists.h"
#include "platform/QtProfileStore.h"

namespace velkarn::test {
namespace {

// A test folder with an empty word lists file, so no run reads the user's.
class CliFilter : public ::testing::Test {
protected:
    // A fatal failure here keeps gtest from running the test body, so no test goes on without its
    // word lists file. Three lists are given; the members of WordLists after them, such as the
    // exclude words, keep their defaults.
    void SetUp() override {
        CSerStringArray none(true);
        ASSERT_TRUE(SaveWordLists(m_words, WordLists{none, none, none}));
    }

    // The options are taken by value, so the prefix goes into a copy and a caller can use its
    // vector for several runs. Since --words is put in here, a test that needs another word lists
    // file calls RunCliIn itself.
    CliResult Filter(std::vector<std::string> options, const std::string& input) {
        options.insert(options.begin(), {"filter", "--words", m_words.string()});
        return RunCliIn(options, input);
    }

    // Must stay declared before m_words: members are initialized in order of declaration, and the
    // path of the word lists file is built from this folder.
    TempDir m_dir;
    std::filesystem::path m_words = m_dir / "words.flt";
};

// Settings come from three layers: built-in defaults, the file named by --settings, and the
// options on the command line, which override either. With --defaults the file given beside it has
// no effect.
TEST_F(CliFilter, SetOverridesTheStoreAndDefaultsIgnoreIt) {
    const std::string ini = (m_dir / "velkarn.ini").string();
    auto store = QtProfileStore::ForIniFile(QString::fromStdString(ini));
    store->WriteProfileString("Settings", "Min Chars", "3");
    store->WriteProfileString("Settings", "Ignore Chars", "q");
    // The names are told apart by length and by one character each: ab.c has 4 characters,
    // quick.com has 9 and a q, my-shop.com has 11 and a hyphen. So the names that are printed show
    // which minimum, maximum and ignore characters were in force.
    const std::string input = "ab.c my-shop.com quick.com";

    // With the stored values (minimum 3, ignore q) only quick.com goes. Raising the minimum to 5
    // also drops ab.c. Giving "-" as ignore characters replaces the q instead of adding to it, so
    // quick.com returns and my-shop.com goes. The defaults refuse ab.c for its length and
    // my-shop.com for its hyphen. In the last case quick.com, at 9 characters, passes only because
    // 9 replaced the 4 given first.
    const struct {
        std::vector<std::string> options;
        std::string expected;
    } cases[] = {
        {{"--settings", ini}, "ab.c\nmy-shop.com\n"},
        {{"--settings", ini, "--set", "Min Chars=5"}, "my-shop.com\n"},
        {{"--settings", ini, "--ignore-chars", "-", "--min", "4"}, "ab.c\nquick.com\n"},
        {{"--settings", ini, "--defaults"}, "quick.com\n"},
        {{"--defaults", "--min", "3", "--ignore-chars", ""}, "ab.c\nmy-shop.com\nquick.com\n"},
        // The later of two values for one setting wins.
        {{"--defaults", "--set", "Max Chars=4", "--max", "9"}, "quick.com\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        const CliResult r = Filter(c.options, input);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.expected);
    }
}

// A preset sets every setting that shapes a run, under the store and under
// every other option of the command line, wherever --preset stands.
TEST_F(CliFilter, PresetGoesUnderTheOtherOptionsWhereverItStands) {
    const std::string ini = (m_dir / "velkarn.ini").string();
    auto store = QtProfileStore::ForIniFile(QString::fromStdString(ini));
    store->WriteProfileString("Settings", "Min Chars", "3");
    store->WriteProfileString("Settings", "Ignore Chars", "q");
    // A preset saved in the window, in the file beside the settings.
    WriteFile(m_dir / "velkarn-presets.ini", "[Short]\nMin Chars=1\nMax Chars=6\nIgnore Chars=\n");
    const std::string input =
        "ab.c my-shop.com quick.com www.wwwsite.com yzzy-a-very-long-name.com go.www.shop.com";

    const struct {
        std::vector<std::string> options;
        std::string expected;
    } cases[] = {
        {{"--settings", ini}, "ab.c\nmy-shop.com\nwwwsite.com\ngo.shop.com\n"},
        // The investor's defaults over the store's values.
        {{"--settings", ini, "--preset", "Investor"}, "quick.com\nwwwsite.com\ngo.shop.com\n"},
        {{"--settings", ini, "--preset", "Investor", "--ignore-chars", "", "--max", "99"},
         "my-shop.com\nquick.com\nwwwsite.com\nyzzy-a-very-long-name.com\ngo.shop.com\n"},
        // Nothing ignored, no length bounds, and www. cleaned at the start only.
        {{"--settings", ini, "--preset", "new registrations"},
         "ab.c\nmy-shop.com\nquick.com\nwwwsite.com\nyzzy-a-very-long-name.com\n"
         "go.www.shop.com\n"},
        // Options change the preset, before or after it.
        {{"--settings", ini, "--preset", "Lookalike Hunt", "--lookalikes", "off", "--min", "9"},
         "my-shop.com\nquick.com\nwwwsite.com\nyzzy-a-very-long-name.com\ngo.shop.com\n"},
        {{"--settings", ini, "--max", "10", "--preset", "Lookalike Hunt", "--lookalikes", "off"},
         "ab.c\nquick.com\n"},
        {{"--defaults", "--set", "Ignore Chars=k", "--preset", "Investor"},
         "my-shop.com\nwwwsite.com\ngo.shop.com\n"},
        // The user's own preset, by any case of its name.
        {{"--settings", ini, "--preset", "short"}, "ab.c\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        const CliResult r = Filter(c.options, input);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.expected);
    }

    // New Registrations without the names of the day before says so.
    CliResult r = Filter({"--settings", ini, "--preset", "New Registrations"}, input);
    EXPECT_NE(r.err.find("--reject-list"), std::string::npos) << r.err;
    WriteFile(m_dir / "yesterday.txt", "ab.c\n");
    r = Filter({"--settings", ini, "--preset", "New Registrations", "--reject-list",
                (m_dir / "yesterday.txt").string()},
               input);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "my-shop.com\nquick.com\nwwwsite.com\nyzzy-a-very-long-name.com\n"
              "go.www.shop.com\n");

    // An unknown name is a usage error that names the presets there are.
    r = Filter({"--settings", ini, "--preset", "Hunt"}, input);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    for (const char* known :
         {"\"Investor\"", "\"Lookalike Hunt\"", "\"New Registrations\"", "\"Short\""})
        EXPECT_NE(r.err.find(known), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\"Hunt\""), std::string::npos) << r.err;
}

// Names that look the same are one output name, written in their compared
// form: five spellings of b.com (zero-width space and joiner, a direction
// mark, a soft hyphen), a decomposed münchen.de beside the precomposed one.
TEST_F(CliFilter, NamesThatLookTheSameAreOneOutputName) {
    const std::string input =
        "b.com\nb\u200B.com\nb\u200D.com\n\u200Eb.com\nb\u00AD.com\n"
        "mu\u0308nchen.de\nm\u00FCnchen.de\ncafe\u0301.fr\nplain.com\n";
    const CliResult r = Filter({"--defaults", "--stats"}, input);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "b.com\nmünchen.de\ncafé.fr\nplain.com\n");
    EXPECT_TRUE(std::regex_search(r.err, std::regex("dropped as duplicates[^\\n]*[^0-9]5\\n")))
        << r.err;
    const CliResult ignored = Filter({"--defaults", "--ignore-chars", "é"}, input);
    EXPECT_EQ(ignored.out, "b.com\nmünchen.de\nplain.com\n");
}

TEST_F(CliFilter, ExportTextIsEachNameATabAndCrLfInBothRuns) {
    // "Export Format" 1 makes --export one name a line; it changes nothing
    // without --export, and any other value is the export text.
    const struct {
        std::vector<std::string> options;
        std::string expected;
    } cases[] = {
        {{"--export"}, "abc.com\t\r\nshop.net\t\r\n"},
        {{"--export", "--set", "Export Format=0"}, "abc.com\t\r\nshop.net\t\r\n"},
        {{"--export", "--set", "Export Format=7"}, "abc.com\t\r\nshop.net\t\r\n"},
        {{"--export", "--set", "Export Format=1"}, "abc.com\nshop.net\n"},
        {{"--set", "Export Format=1"}, "abc.com\nshop.net\n"},
        {{}, "abc.com\nshop.net\n"},
    };
    for (const auto& c : cases) {
        for (const bool inMemory : {false, true}) {
            std::vector<std::string> options = {"--defaults"};
            options.insert(options.end(), c.options.begin(), c.options.end());
            if (inMemory)
                options.insert(options.end(), {"--save-lists", (m_dir / "l.dta").string()});
            SCOPED_TRACE(::testing::PrintToString(options));
            const CliResult r = Filter(options, "Abc.com abc.com www.shop.net");
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(Hex(r.out), Hex(c.expected));
        }
    }
}

TEST_F(CliFilter, SavedListsReadBackByDump) {
    const std::string lists = (m_dir / "velkarn.dta").string();
    const CliResult r = Filter({"--defaults", "--save-lists", lists}, "WWW.ABC.COM a.de Abc.com");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "abc.com\n");
    const CliResult dumped = RunCliIn({"dump", lists});
    EXPECT_EQ(dumped.code, 0) << dumped.err;
    EXPECT_EQ(dumped.out,
              "# list 1: 3 names, current -1\nWWW.ABC.COM\na.de\nAbc.com\n"
              "# list 2: 1 names, current -1\nabc.com\n");
}

TEST_F(CliFilter, ARunThatRunsOutOfMemoryFailsAndKeepsTheSavedLists) {
    const std::filesystem::path lists = m_dir / "velkarn.dta";
    WriteFile(lists, "previous lists");
    // Enough names for several batches: the run fails after its first, with
    // names already in the output list.
    std::string input;
    for (int i = 0; i < 50000; ++i)
        input += "name" + std::to_string(i) + ".com\n";
    velkarn::testing::InjectFault(FaultSite::FilterRun, 1);
    const CliResult r = Filter({"--defaults", "--save-lists", lists.string()}, input);
    velkarn::testing::InjectFault(FaultSite::FilterRun, -1);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("out of memory"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(lists), "previous lists");

    // Without the fault the same run succeeds and replaces the file.
    const CliResult ok = Filter({"--defaults", "--save-lists", lists.string()}, input);
    EXPECT_EQ(ok.code, 0) << ok.err;
    EXPECT_NE(ReadFile(lists), "previous lists");
}

// Words on the command line join those of the file for one run and are not saved to it. The file
// holds "my", so of the three names only mysite.com starts with a listed word; sitemy.com has it
// in the wrong place. Adding "shop" lets shop.com through beside mysite.com, which shows that the
// file's word still counts.
TEST_F(CliFilter, WordListsComeFromTheFileAndTheCommandLine) {
    CSerStringArray start(true), none(true);
    start.AddName("my");
    ASSERT_TRUE(SaveWordLists(m_words, WordLists{start, none, none}));
    const std::string before = ReadFile(m_words);
    const std::string input = "mysite.com sitemy.com shop.com";

    const std::vector<std::string> options = {"--defaults", "--ignore-chars", "", "--start-filter"};
    EXPECT_EQ(Filter(options, input).out, "mysite.com\n");
    auto more = options;
    more.insert(more.end(), {"--start-word", "shop"});
    EXPECT_EQ(Filter(more, input).out, "mysite.com\nshop.com\n");
    // Compares the bytes from before the two runs, since a run that stored the extra word would
    // still have printed the right names.
    EXPECT_EQ(ReadFile(m_words), before);

    // A file named with --words has to exist: its absence ends the command with status 1 and is
    // not taken as empty lists. RunCliIn is called directly because Filter() would name the
    // fixture's file as well.
    const CliResult missing =
        RunCliIn({"filter", "--defaults", "--words", (m_dir / "none.flt").string()}, input);
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
}

// A refused name is counted once, under the first test that refuses it, so the rows also fix the
// order of the tests. For example a.de has no c, does not start with abc and does not end in .com,
// yet it counts only under length; web.net fails the any, start and end words and counts under any
// words.
TEST_F(CliFilter, StatsCountTheNamesEachTestRejected) {
    // Two names pass, abc.com and its copy in capitals. The other six each land in a row of their
    // own: a.de by length, my-shop.com by its hyphen, bookshop.com by its oo, web.net for want of
    // a c, scom.com by its start and abcnet.org by its end. Two and six make the 8 names read.
    const std::string input =
        "abc.com ABC.com a.de my-shop.com bookshop.com web.net scom.com abcnet.org";
    const std::vector<std::string> options = {
        "--defaults",   "--double", "--any-filter", "--any-word", "c",    "--start-filter",
        "--start-word", "abc",      "--end-filter", "--end-word", ".com", "--stats"};
    for (const bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory);
        auto args = options;
        if (inMemory)
            args.insert(args.end(), {"--save-lists", (m_dir / "l.dta").string()});
        const CliResult r = Filter(args, input);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "abc.com\n");
        // The whole text is compared, so labels, order, indentation and the rows that show 0 are
        // all part of the contract. A new row that is printed even at 0 breaks this test.
        EXPECT_EQ(r.err,
                  "names read: 8\n"
                  "names passed: 2\n"
                  "  in the output list: 1\n"
                  "  dropped as duplicates: 1\n"
                  "rejected by length: 1\n"
                  "rejected by ignore chars: 1\n"
                  "rejected by double char: 1\n"
                  "rejected by any words: 1\n"
                  "rejected by start words: 1\n"
                  "rejected by end words: 1\n"
                  "rejected by exclude words: 0\n"
                  "rejected by extension: 0\n"
                  "rejected by pattern: 0\n"
                  "rejected by match expression: 0\n"
                  "rejected by reject expression: 0\n"
                  "rejected by idn conversion: 0\n");
    }
}

// --stats-file writes what --stats (or --stats=json) would print on standard
// error to a file of its own, replacing it whole, and standard error keeps
// only what else is said; a file that cannot be written fails the run.
TEST_F(CliFilter, StatsFileHoldsTheStatisticsInsteadOfStandardError) {
    const std::string input = "abc.com ABC.com a.de my-shop.com";
    const std::string file = (m_dir / "stats.txt").string();
    for (const std::string& form : {std::string("--stats"), std::string("--stats=json")}) {
        SCOPED_TRACE(form);
        const CliResult onErr = Filter({"--defaults", form}, input);
        ASSERT_EQ(onErr.code, 0);
        ASSERT_NE(onErr.err, "");
        WriteFile(file, std::string(100000, 'x'));  // replaced, not written over
        for (const auto& order : {std::vector<std::string>{form, "--stats-file", file},
                                  std::vector<std::string>{"--stats-file", file, form}}) {
            auto args = order;
            args.insert(args.begin(), "--defaults");
            const CliResult r = Filter(args, input);
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.out, onErr.out);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(ReadFile(file), onErr.err);
        }
    }
    const CliResult plain = Filter({"--defaults", "--stats-file", file}, input);
    EXPECT_EQ(plain.code, 0);
    EXPECT_EQ(ReadFile(file), Filter({"--defaults", "--stats"}, input).err);

    const std::string unwritable = (m_dir / "no-such-folder" / "stats.txt").string();
    const CliResult r = Filter({"--defaults", "--stats-file", unwritable}, input);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot write the statistics to '" + unwritable + "'"), std::string::npos)
        << r.err;
}

// The JSON form holds the plain form's counts, label for label, and the
// output list's distributions.
TEST_F(CliFilter, StatsJsonHoldsThePlainCountsAndTheDistributions) {
    // The test brings its own suffix list so that the extension counts do not depend on the list
    // used by default. The two marker lines are needed: a file without the ICANN section is
    // refused.
    const std::string list = (m_dir / "list.dat").string();
    WriteFile(list, "// ===BEGIN ICANN DOMAINS===\ncom\nuk\nco.uk\n// ===END ICANN DOMAINS===\n");
    const std::string input =
        "abc.com ABC.com shop.com a.co.uk bb.co.uk toolongname.com ab.qq plain dd.co.uk";
    const std::vector<std::string> options = {"--defaults", "--max", "10", "--suffix-list", list};
    for (const bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory);
        auto args = options;
        if (inMemory)
            args.insert(args.end(), {"--save-lists", (m_dir / "l.dta").string()});
        auto plainArgs = args;
        plainArgs.push_back("--stats");
        auto jsonArgs = args;
        jsonArgs.push_back("--stats=json");
        const CliResult plain = Filter(plainArgs, input);
        const CliResult json = Filter(jsonArgs, input);
        ASSERT_EQ(plain.code, 0) << plain.err;
        ASSERT_EQ(json.code, 0) << json.err;
        EXPECT_EQ(json.out, plain.out);
        // One line, one object.
        ASSERT_FALSE(json.err.empty());
        // The first newline must also be the last character, which allows exactly one line and
        // requires it to be ended.
        EXPECT_EQ(json.err.find('\n'), json.err.size() - 1);
        QJsonParseError error;
        const QJsonDocument doc =
            QJsonDocument::fromJson(QByteArray::fromStdString(json.err), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        ASSERT_TRUE(doc.isObject());
        const QJsonObject root = doc.object();

        const QJsonObject counts = root.value(QStringLiteral("counts")).toObject();
        std::istringstream lines(plain.err);
        std::string line;
        int rows = 0;
        while (std::getline(lines, line)) {
            // A row is split at its last ": " so that a colon inside a label would not cut it
            // short. The leading spaces of the indented rows are not part of the label: "  in the
            // output list: 1" is looked up as "in the output list".
            const size_t colon = line.rfind(": ");
            ASSERT_NE(colon, std::string::npos) << line;
            const std::string label =
                line.substr(line.find_first_not_of(' '), colon - line.find_first_not_of(' '));
            const QJsonValue value = counts.value(QString::fromStdString(label));
            EXPECT_TRUE(value.isDouble()) << label;
            // The fallback of -1 cannot equal a count, so a label missing from the JSON is not
            // mistaken for a count of 0.
            EXPECT_EQ(value.toInteger(-1), std::stoll(line.substr(colon + 2))) << label;
            ++rows;
        }
        // The loop only proves that each plain row is in the JSON. Equal sizes prove the other
        // direction, that the JSON has no counts of its own.
        EXPECT_EQ(counts.size(), rows);
        // Of the 9 names, toolongname.com exceeds the maximum of 10 and ABC.com repeats abc.com,
        // which leaves 7 in the output list. The distributions below are taken over these 7 and
        // not over the names read.
        EXPECT_EQ(counts.value(QStringLiteral("names read")).toInteger(), 9);
        EXPECT_EQ(counts.value(QStringLiteral("in the output list")).toInteger(), 7);

        // abc.com shop.com a.co.uk bb.co.uk ab.qq plain dd.co.uk (5 to 10 characters)
        const QJsonArray lengths = root.value(QStringLiteral("lengths")).toArray();
        std::vector<std::pair<qint64, qint64>> gotLengths;
        for (const QJsonValue& v : lengths)
            gotLengths.emplace_back(v[QStringLiteral("length")].toInteger(),
                                    v[QStringLiteral("names")].toInteger());
        EXPECT_EQ(gotLengths, (std::vector<std::pair<qint64, qint64>>{{5, 2}, {7, 2}, {8, 3}}));
        const QJsonArray top = root.value(QStringLiteral("top extensions")).toArray();
        std::vector<std::pair<std::string, qint64>> gotTop;
        for (const QJsonValue& v : top)
            gotTop.emplace_back(v[QStringLiteral("extension")].toString().toStdString(),
                                v[QStringLiteral("names")].toInteger());
        // The extensions come with the largest count first. The list knows co.uk, so a.co.uk,
        // bb.co.uk and dd.co.uk count there and not under uk, while qq is not in the list and
        // counts as an extension all the same. The counts 3, 2 and 1 and the one name without an
        // extension, plain, add up to the 7 names.
        EXPECT_EQ(gotTop, (std::vector<std::pair<std::string, qint64>>{
                              {"co.uk", 3}, {"com", 2}, {"qq", 1}}));
        EXPECT_EQ(root.value(QStringLiteral("names without extension")).toInteger(), 1);
        EXPECT_EQ(root.value(QStringLiteral("names with other extensions")).toInteger(), 0);
        EXPECT_EQ(root.value(QStringLiteral("extensions")).toInteger(), 3);
    }
}

// After a run with the lookalikes filter, --stats and --stats=json tell how
// many names matched each watch word, most first; a very long name, judged
// apart from the batches, counts as any other. Without the filter nothing
// is added (the lines above stay as they were).
TEST_F(CliFilter, StatsCountTheNamesEachWatchWordMatched) {
    std::string longName = "paypal";
    longName.append(size_t{3} << 20, 'q');
    const std::string input =
        "paypa1.com arnazon.com example.com pay-pal.net paypal.com upz.com " + longName + ".com";
    const std::vector<std::string> common = {
        "--defaults", "--min",        "1",     "--max",        "2000000000", "--ignore-chars",
        "",           "--watch-word", "ups",   "--watch-word", "amazon",     "--watch-word",
        "paypal",     "--watch-word", "google"};
    for (const char* mode : {"keep", "reject"}) {
        for (const bool inMemory : {false, true}) {
            SCOPED_TRACE(std::string(mode) + (inMemory ? " in memory" : ""));
            std::vector<std::string> args = common;
            args.insert(args.end(), {"--lookalikes", mode});
            if (inMemory)
                args.insert(args.end(), {"--save-lists", (m_dir / "l.dta").string()});
            auto plainArgs = args;
            plainArgs.push_back("--stats");
            auto jsonArgs = args;
            jsonArgs.push_back("--stats=json");
            const CliResult plain = Filter(plainArgs, input);
            ASSERT_EQ(plain.code, 0) << plain.err;
            const std::string tail = "names matching a watch word: 5\n  paypal: 4\n  amazon: 1\n";
            ASSERT_GE(plain.err.size(), tail.size());
            EXPECT_EQ(plain.err.substr(plain.err.size() - tail.size()), tail);

            const CliResult json = Filter(jsonArgs, input);
            ASSERT_EQ(json.code, 0) << json.err;
            const QJsonObject root =
                QJsonDocument::fromJson(QByteArray::fromStdString(json.err)).object();
            EXPECT_EQ(root.value(QStringLiteral("counts"))
                          .toObject()
                          .value(QStringLiteral("names matching a watch word"))
                          .toInteger(-1),
                      5);
            std::vector<std::pair<std::string, qint64>> byWord;
            for (const QJsonValue& v : root.value(QStringLiteral("watch words")).toArray())
                byWord.emplace_back(v[QStringLiteral("watch word")].toString().toStdString(),
                                    v[QStringLiteral("names")].toInteger());
            EXPECT_EQ(byWord,
                      (std::vector<std::pair<std::string, qint64>>{{"paypal", 4}, {"amazon", 1}}));
        }
    }
    // Filter on, nothing matched: the line says 0, the list is empty.
    const CliResult none = Filter(
        {"--defaults", "--lookalikes", "keep", "--watch-word", "zalando", "--stats"}, "shop.com");
    EXPECT_NE(none.err.find("\nnames matching a watch word: 0\n"), std::string::npos) << none.err;
    for (const char* form : {"--stats", "--stats=json"}) {
        const CliResult off = Filter({"--defaults", form}, input);
        EXPECT_EQ(off.err.find("watch word"), std::string::npos) << off.err.substr(0, 300);
    }
}

// An unknown form is an error of usage and ends with status 2; a suffix list that cannot be loaded
// ends with status 1.
TEST_F(CliFilter, StatsJsonRefusesOtherFormsAndAListItCannotLoad) {
    const CliResult xml = Filter({"--defaults", "--stats=xml"}, "a.com");
    EXPECT_EQ(xml.code, 2);
    EXPECT_EQ(xml.out, "");
    EXPECT_NE(xml.err.find("--stats"), std::string::npos) << xml.err;

    const std::string missing = (m_dir / "missing.dat").string();
    // No extension filter is on here, so it is the JSON form that needs the list, for its count of
    // extensions. With neither, an unusable list goes unnoticed, as
    // SuffixListOptionNamesTheListOrStopsTheRun shows.
    const CliResult noList =
        Filter({"--defaults", "--suffix-list", missing, "--stats=json"}, "a.com");
    EXPECT_EQ(noList.code, 1);
    EXPECT_EQ(noList.out, "");  // stopped before any input was read
    EXPECT_EQ(std::count(noList.err.begin(), noList.err.end(), '\n'), 1) << noList.err;
    EXPECT_NE(noList.err.find(missing), std::string::npos) << noList.err;
}

// Exclude words match anywhere in the name, the extension included, and without regard to case.
TEST_F(CliFilter, ExcludeWordsComeFromTheFileAndTheCommandLine) {
    ASSERT_EQ(RunCliIn({"words", "--file", m_words.string(), "add", "exclude", "Shop"}).code, 0);
    const std::string input = "myshop.com shopper.de bookstore.net netzone.org";
    // The word in the file does nothing until the filter is switched on. Then "Shop" removes
    // myshop.com and shopper.de. "NET" removes the other two, bookstore.net through its extension
    // alone. One value may hold several words: "book zone" removes one name by each. In the last
    // case the later --no-exclude-filter wins, and a word given after it does not switch the
    // filter back on.
    const struct {
        std::vector<std::string> options;
        std::string expected;
    } cases[] = {
        {{}, "myshop.com\nshopper.de\nbookstore.net\nnetzone.org\n"},
        {{"--exclude-filter"}, "bookstore.net\nnetzone.org\n"},
        {{"--exclude-filter", "--exclude-word", "NET"}, ""},
        {{"--exclude-filter", "--exclude-word", "book zone"}, ""},
        {{"--exclude-filter", "--no-exclude-filter", "--exclude-word", "book"},
         "myshop.com\nshopper.de\nbookstore.net\nnetzone.org\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        auto args = c.options;
        args.insert(args.begin(), {"--defaults", "--ignore-chars", ""});
        const CliResult r = Filter(args, input);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.expected);
    }
}

// Covers the extension, pattern, expression and IDN options. The minimum of 0 and the empty ignore
// characters let short names and names with hyphens through to these tests, which the defaults
// would stop earlier.
TEST_F(CliFilter, DomainFiltersFromTheCommandLine) {
    const std::string input =
        "a.com b.co.uk c.uk co.uk d.b.c.jp e.zzunknown bobo.com shop1.net "
        "m\xC3\xBCnchen.de xn--mnchen-3ya.de xn--zz-.com";
    // The extension is the longest suffix known to the list: c.uk has uk and is not taken for
    // co.uk, and co.uk alone is a suffix with no name before it. An unknown last label such as
    // zzunknown can be asked for too. The expression ^[a-c]\. matches a.com, b.co.uk and c.uk, and
    // uk$ then removes two of them. In both IDN cases münchen.de and xn--mnchen-3ya.de become the
    // same name, so the second is dropped as a duplicate and one line is left.
    const struct {
        std::vector<std::string> options;
        std::string expected;
    } cases[] = {
        {{"--extensions", "com,co.uk"}, "a.com\nb.co.uk\nbobo.com\nxn--zz-.com\n"},
        {{"--extensions", "jp,zzunknown"}, "d.b.c.jp\ne.zzunknown\n"},
        {{"--extensions", "co.uk", "--strip-suffix"}, "b\n"},
        {{"--pattern", "CVCV"}, "bobo.com\n"},
        {{"--match", "^[a-c]\\.", "--reject", "uk$"}, "a.com\n"},
        {{"--idn", "1", "--extensions", "de"}, "xn--mnchen-3ya.de\n"},
        {{"--idn", "2", "--extensions", "de"}, "m\xC3\xBCnchen.de\n"},
        // The word filters off, whatever else their settings say: every name as before.
        {{"--dictionary-words", "0", "--dictionary", "missing.txt", "--lookalikes", "off",
          "--distance", "3", "--watch-word", "bobo"},
         "a.com\nb.co.uk\nc.uk\nco.uk\nd.b.c.jp\ne.zzunknown\nbobo.com\nshop1.net\n"
         "m\xC3\xBCnchen.de\nxn--mnchen-3ya.de\nxn--zz-.com\n"},
    };
    for (const bool inMemory : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.options) + (inMemory ? " in memory" : ""));
            auto args = c.options;
            args.insert(args.begin(), {"--defaults", "--ignore-chars", "", "--min", "0"});
            if (inMemory)
                args.insert(args.end(), {"--save-lists", (m_dir / "l.dta").string()});
            const CliResult r = Filter(args, input);
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.out, c.expected);
        }
    }
}

// Names beyond ASCII: folded by Unicode's simple case folding (one name per
// folded form), judged by characters (strasse.de has a doubled s); the window gives the same list
// for the same names and settings (MainDlgMoreFiltersTest).
TEST_F(CliFilter, NamesBeyondAsciiAreFoldedAndJudgedByCharacters) {
    // The capital ẞ folds to ß and not to ss, so the two spellings of straße.de are one name and
    // strasse.de is another. Both forms of the small sigma fold to σ, which makes the Greek names
    // equal. The doubled ü of süüt.de is found by comparing characters, as no two neighbouring
    // bytes of it are the same. With only the label tested, the cc of brand.cc does no harm, and
    // 日本語 just meets the minimum of 3.
    const std::string input =
        "MÜNCHEN.DE münchen.de STRAẞE.DE straße.de strasse.de brand.cc süüt.de 日本語.jp "
        "ΣΟΦΊΑΣ.GR σοφίας.gr";
    const CliResult r =
        Filter({"--defaults", "--min", "3", "--double", "--test-label-only"}, input);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "münchen.de\nstraße.de\nbrand.cc\n日本語.jp\nσοφίασ.gr\n");
}

// --valid-hostnames: addresses and broken labels go, counted on their own
// line; without it they pass as before.
TEST_F(CliFilter, ValidHostNamesRejectsAddressesAndBrokenLabels) {
    const std::string input =
        "10.0.0.1 -bad.com shop.com. xn--mnchen-3ya.de m\xc3\xbcnchen.de xn--zzzzzz.com " +
        std::string(64, 'a') + ".com";
    const std::vector<std::string> open = {"--defaults", "--min",          "1", "--max",
                                           "100",        "--ignore-chars", ""};
    std::vector<std::string> on = open;
    on.insert(on.end(), {"--valid-hostnames", "--stats"});
    const CliResult r = Filter(on, input);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "shop.com\nxn--mnchen-3ya.de\nm\xc3\xbcnchen.de\n");
    EXPECT_NE(r.err.find("rejected by valid host names: 4\n"), std::string::npos) << r.err;
    const CliResult off = Filter(open, input);
    EXPECT_EQ(off.out,
              "10.0.0.1\n-bad.com\nshop.com\nxn--mnchen-3ya.de\nm\xc3\xbcnchen.de\n"
              "xn--zzzzzz.com\n" +
                  std::string(64, 'a') + ".com\n");
}

// --clean-start-only: http://, https:// and www. go only at the start of a
// name, for the inputs and the reference lists alike; the default removes
// them wherever they stand.
TEST_F(CliFilter, CleanStartOnlyKeepsWwwInsideAName) {
    const std::string reject = (m_dir / "reject.txt").string();
    WriteFile(reject, "mywww.com\nWWW.bluefox.net\n");
    const std::string input = "mywww.com mycom abc.www.example.com www.bluefox.net shopnow.com";
    const std::vector<std::string> open = {
        "--defaults", "--min", "1", "--max", "50", "--ignore-chars", "", "--reject-list", reject};
    std::vector<std::string> startOnly = open;
    startOnly.push_back("--clean-start-only");
    const CliResult on = Filter(startOnly, input);
    EXPECT_EQ(on.code, 0) << on.err;
    EXPECT_EQ(on.out, "mycom\nabc.www.example.com\nshopnow.com\n");
    const CliResult off = Filter(open, input);
    EXPECT_EQ(off.code, 0) << off.err;
    EXPECT_EQ(off.out, "abc.example.com\nshopnow.com\n");
}

// Wrong values are found before any name is filtered: abc.com would pass under the defaults, so
// the empty output shows that the run never started. Values that are each valid can still be
// refused together, as a minimum of 30 with a maximum of 5.
TEST_F(CliFilter, ABadSettingStopsTheRunWithOneLine) {
    const struct {
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {{"--match", "(a+"}, "\"Match Expression\" is not a valid expression: missing ): (a+"},
        {{"--reject", "[z-a]"},
         "\"Reject Expression\" is not a valid expression: invalid character class range: z-a"},
        {{"--idn", "7"}, "\"IDN Form\" must be 0, 1 or 2, not 7"},
        {{"--min", "30", "--max", "5"},
         "\"Min Chars\" (30) is greater than \"Max Chars\" (5): no name can pass"},
        {{"--lookalikes", "maybe"}, "option '--lookalikes' takes keep, reject or off, not 'maybe'"},
        {{"--lookalikes", "keep", "--distance", "4"},
         "\"Lookalike Distance\" must be 0 to 3, not 4"},
        {{"--dictionary-words", "-1"}, "\"Dictionary Words\" must be 0 to 63, not -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        auto args = c.options;
        args.insert(args.begin(), "--defaults");
        const CliResult r = Filter(args, "abc.com");
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        // Only the first line is compared, so the command is free to print more after the message.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "velkarn-cli: " + c.message);
    }
}

// A list that is needed but has no ICANN section stops the run with status 2, before anything is
// printed.
TEST_F(CliFilter, SuffixListOptionNamesTheListOrStopsTheRun) {
    const auto good = m_dir / "good.dat";
    WriteFile(good, "// ===BEGIN ICANN DOMAINS===\nuk\n// ===END ICANN DOMAINS===\n");
    const auto damaged = m_dir / "damaged.dat";
    // The length of 12 is passed because the bytes include a zero; without it the string would end
    // there.
    WriteFile(damaged, std::string("\x8f\x01\xfe\x00junk\x7f\n\xc3\x28", 12));
    const std::string input = "a.com b.co.uk";
    // The list named is the one used: there co.uk is no suffix, so b.co.uk
    // cuts to b.co.
    CliResult r = Filter(
        {"--defaults", "--min", "0", "--strip-suffix", "--suffix-list", good.string()}, input);
    EXPECT_EQ(r.code, 0) << r.err;
    // The list used here does not have com either. An unlisted last label is still cut as the
    // suffix, so a.com gives a.
    EXPECT_EQ(r.out, "a\nb.co\n");
    r = Filter({"--defaults", "--extensions", "com", "--suffix-list", damaged.string()}, input);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
              "velkarn-cli: the public suffix list \"" + damaged.string() +
                  "\" is not a public suffix list (no \"===BEGIN ICANN DOMAINS===\" "
                  "section)\n");
    // Runs that need no list never read it.
    r = Filter({"--defaults", "--min", "0", "--suffix-list", damaged.string()}, input);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "a.com\nb.co.uk\n");
}

// A length setting that is not a number is read as the window reads it (its
// leading digits, or 0), and the tool says so once, in either run.
TEST_F(CliFilter, LengthSettingThatIsNotANumberIsReportedOnce) {
    const std::string ini = (m_dir / "velkarn.ini").string();
    QtProfileStore::ForIniFile(QString::fromStdString(ini))
        ->WriteProfileString("Settings", "Min Chars", "3x");
    const std::string input = "ab.c shop.com";
    // A maximum read as 0 lets no name through, hence the empty outputs. Those cases also set the
    // minimum to 0, since a minimum above the maximum would stop the run with another error. "3x"
    // is read as 3, which lets the 4 characters of ab.c pass. Spaces around a number and a sign
    // are accepted without a message: " +8 " is 8, just enough for shop.com.
    const struct {
        std::vector<std::string> options;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--defaults", "--set", "Max Chars=abc", "--min", "0"},
         "",
         "velkarn-cli: \"Max Chars\" is 'abc', which is not a number; it is read as 0\n"},
        {{"--settings", ini},
         "ab.c\nshop.com\n",
         "velkarn-cli: \"Min Chars\" is '3x', which is not a number; it is read as 3\n"},
        {{"--settings", ini, "--set", "Max Chars=", "--min", "0"},
         "",
         "velkarn-cli: \"Max Chars\" is '', which is not a number; it is read as 0\n"},
        {{"--defaults", "--set", "Max Chars= +8 ", "--set", "Min Chars=-1"},
         "ab.c\nshop.com\n",
         ""},
    };
    for (const auto& c : cases) {
        for (const bool inMemory : {false, true}) {
            SCOPED_TRACE(::testing::PrintToString(c.options) + (inMemory ? " in memory" : ""));
            auto options = c.options;
            if (inMemory)
                options.insert(options.end(), {"--save-lists", (m_dir / "l.dta").string()});
            const CliResult r = Filter(options, input);
            EXPECT_EQ(r.code, 0);
            EXPECT_EQ(r.out, c.out);
            EXPECT_EQ(r.err, c.err);
        }
    }
}

// The saved lists file is replaced only when it is a regular file; anything
// else at the path stays, and the command fails with the file's name and why.
TEST_F(CliFilter, SaveListsNeverReplacesWhatIsNotARegularFile) {
    const auto pipe = m_dir / "lists.pipe";
    // A named pipe is a demanding case: opening one for writing waits until a reader appears, and
    // there is none. A command that opened the path before looking at its type would hang here.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    const CliResult r = Filter({"--defaults", "--save-lists", pipe.string()}, "abc.com");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "velkarn-cli: " + pipe.string() + ": not a regular file; it was left as it is\n");
    // The type is looked at again because a new file renamed onto the path would have replaced the
    // pipe without ever opening it.
    EXPECT_EQ(std::filesystem::status(pipe).type(), std::filesystem::file_type::fifo);
}

// A terminal ends the input for one read each time Ctrl-D is typed and goes
// on after it: the first end ends standard input, whatever looked at its
// start before the names were read.
TEST_F(CliFilter, OneEndOfATerminalEndsStandardInput) {
    class Terminal : public std::streambuf {
    public:
        size_t m_reads = 0;

    protected:
        int_type underflow() override {
            if (gptr() < egptr())
                return traits_type::to_int_type(*gptr());
            // What is typed: a line, Ctrl-D, a line typed after it, Ctrl-D.
            static const char* const kTyped[] = {"a.com\n", "", "late.com\n", ""};
            if (m_reads >= std::size(kTyped))
                return traits_type::eof();
            m_line = kTyped[m_reads++];
            if (m_line.empty())
                return traits_type::eof();
            setg(m_line.data(), m_line.data(), m_line.data() + m_line.size());
            return traits_type::to_int_type(*gptr());
        }

    private:
        std::string m_line;
    };
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"filter", "--defaults", "--words", m_words.string()},
          std::vector<std::string>{"filter", "--defaults", "--words", m_words.string(), "--text"},
          std::vector<std::string>{"split", "--defaults"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        Terminal terminal;
        std::istream in(&terminal);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(cli::RunCli(args, in, out, err), 0) << err.str();
        EXPECT_EQ(out.str(), "a.com\n");
        EXPECT_EQ(terminal.m_reads, 2u);
    }
}

// A missing input is told at once, before any reference list, watch list or
// dictionary is opened: here each is a named pipe that no one ever writes to,
// which the command would wait on for good. (timeout only turns such a wait
// into a failure instead of a test that never ends.)
TEST_F(CliFilter, AMissingInputIsToldWithoutWaitingForAListsPipe) {
    const auto pipe = m_dir / "never-written.pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string missing = (m_dir / "missing.txt").string();
    const std::vector<std::vector<std::string>> cases = {
        {"--reject-list", pipe.string()},
        {"--keep-list", pipe.string()},
        {"--lookalikes", "reject", "--watch-list", pipe.string()},
        {"--dictionary-words", "2", "--dictionary", pipe.string()},
    };
    for (const auto& options : cases) {
        SCOPED_TRACE(::testing::PrintToString(options));
        std::string cmd = "timeout 120 " + ShellQuote(VELKARN_CLI_PATH) + " filter --defaults";
        for (const std::string& o : options)
            cmd += " " + ShellQuote(o);
        cmd += " " + ShellQuote(missing) + " </dev/null >/dev/null 2>" +
               ShellQuote((m_dir / "err.txt").string());
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);  // 124 when it waited for the pipe
        EXPECT_NE(ReadFile(m_dir / "err.txt").find("missing.txt"), std::string::npos);
    }
}

// A run that fails once the reject list has begun to load from a pipe whose
// writer never writes is told at once, the list's reading stopped: a broken
// input (found as the inputs are read ahead meanwhile, past its first chunk
// too), a CSV header without the column, a damaged word lists file, or the
// other list missing. The pipe is held by a writer that never writes (the
// list's read waits) or by none (its open would wait). The run must return
// while the test still holds the pipe; the 60 s bound only turns a run that
// waits for ever into a failure, then the pipe is let go so that it ends.
TEST_F(CliFilter, AFailureIsToldWithoutWaitingForAListsPipe) {
    const auto pipe = m_dir / "never-written.pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string brokenGz = (m_dir / "broken.gz").string();
    const std::string longBrokenGz = (m_dir / "long-broken.gz").string();
    const std::string csv = (m_dir / "drops.csv").string();
    const std::string damaged = (m_dir / "damaged.flt").string();
    const std::string missing = (m_dir / "missing.txt").string();
    const std::string good = (m_dir / "good.txt").string();
    WriteFile(brokenGz, Gzip("a.com\nb.com\n").substr(0, 12));
    std::string many;
    while (many.size() < (size_t{3} << 20))
        many += "name" + std::to_string(many.size()) + ".com\n";
    const std::string zipped = Gzip(many, 1);
    WriteFile(longBrokenGz, zipped.substr(0, zipped.size() - 100));
    WriteFile(csv, "name,price\na.com,10\n");
    WriteFile(damaged, "not a word lists file");
    WriteFile(good, "a.com\n");
    const struct {
        std::vector<std::string> options;
        std::string input;
        int code;
        std::string message;
    } cases[] = {
        {{}, brokenGz, 1, "velkarn-cli: cannot read '" + brokenGz + "': "},
        {{}, longBrokenGz, 1, "velkarn-cli: cannot read '" + longBrokenGz + "': "},
        {{"--column", "domain"},
         csv,
         2,
         "velkarn-cli: '" + csv + "': no column named 'domain' in the header row\n"},
        {{"--words", damaged},
         good,
         1,
         "velkarn-cli: " + damaged + ": the word lists file is damaged"},
        {{"--keep-list", missing}, good, 1, "velkarn-cli: cannot read '" + missing + "': "},
    };
    for (const bool writerHeld : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.options) + " " + c.input +
                         (writerHeld ? " writer held" : " no writer"));
            const int writer = writerHeld ? open(pipe.c_str(), O_RDWR) : -1;
            ASSERT_TRUE(!writerHeld || writer >= 0);
            std::vector<std::string> args = {"--defaults", "--reject-list", pipe.string()};
            args.insert(args.end(), c.options.begin(), c.options.end());
            args.push_back(c.input);
            auto run = std::async(std::launch::async, [&] { return Filter(args, ""); });
            const bool returnedWhileHeld =
                run.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
            // Let a waiting run go: the list's pipe then ends.
            if (writer >= 0)
                close(writer);
            else if (!returnedWhileHeld)
                close(open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
            const CliResult r = run.get();
            EXPECT_TRUE(returnedWhileHeld);
            EXPECT_EQ(r.code, c.code);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        }
    }
}

// A name of megabytes: given up as soon as it must be too long (and counted
// as rejected by its length), kept when cleaning could still shorten it
// enough, and passed whole when the maximum allows it, in both runs alike.
TEST_F(CliFilter, VeryLongNamesAreJudgedLikeAnyOther) {
    const size_t kLong = size_t{3} << 20;  // longer than a chunk of the reader
    std::string wwws, mixed, lower;
    while (wwws.size() < kLong)
        wwws += "WWW.";
    while (mixed.size() < kLong) {
        mixed += "Ab";
        lower += "ab";
    }
    const struct {
        std::vector<std::string> options;
        std::string input;
        std::string out;
        int rejectedByLength;
    } cases[] = {
        {{}, "a.com " + std::string(kLong, 'q') + " shop.com", "a.com\nshop.com\n", 1},
        {{}, "a.com " + wwws + "ab.com shop.com", "a.com\nab.com\nshop.com\n", 0},
        {{"--max", "2000000000", "--add-start", "<", "--add-end", ">", "--no-append-full-domain"},
         "a.com " + mixed + " shop.com",
         "<a.com>\n<" + lower + ">\n<shop.com>\n",
         0},
    };
    for (const auto& c : cases) {
        for (const bool inMemory : {false, true}) {
            SCOPED_TRACE(::testing::PrintToString(c.options) + (inMemory ? " in memory" : ""));
            std::vector<std::string> options = {"--defaults", "--stats"};
            options.insert(options.end(), c.options.begin(), c.options.end());
            if (inMemory)
                options.insert(options.end(), {"--save-lists", (m_dir / "l.dta").string()});
            const CliResult r = Filter(options, c.input);
            EXPECT_EQ(r.code, 0) << r.err;
            // Compared with == inside EXPECT_TRUE because EXPECT_EQ would print megabytes on a
            // failure; the first 100 characters are enough to tell the cases apart.
            EXPECT_TRUE(r.out == c.out) << r.out.substr(0, 100);
            EXPECT_NE(r.err.find("names read: 3\n"), std::string::npos) << r.err;
            EXPECT_NE(
                r.err.find("rejected by length: " + std::to_string(c.rejectedByLength) + "\n"),
                std::string::npos)
                << r.err;
        }
    }
}

// Names of every kind the steps treat differently, with duplicates in other
// cases and all the default separators between them.
std::string MixedInput(size_t count, unsigned seed) {
    // The engine gives the same numbers for a seed on every platform, and taking remainders
    // instead of a library distribution, whose results may differ between libraries, keeps the
    // text the same as well. Adding or moving a draw changes all the names after it.
    std::mt19937 rng(seed);
    const char* words[] = {"shop", "net",  "my", "best", "web", "book", "zone", "aa",
                           "00",   "info", "a",  "com",  "x",   "go",   "cloud"};
    const char* tlds[] = {".com", ".net", ".de", ".co.uk", "", ".org"};
    const char* prefixes[] = {"", "", "", "www.", "WWW.", "http://", "a-"};
    // Some entries are two separators in a row, such as ", " and "\r\n", so the reader also meets
    // empty stretches between names, which must not count as names.
    const char* seps[] = {" ", "\r\n", ";", ", ", "\n", " \t ", "|", "  "};
    std::vector<std::string> made;
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        std::string name;
        // About one name in eight repeats an earlier one with some small letters made capitals;
        // subtracting 32 turns 'a' (97) into 'A' (65). The first name cannot be a repeat, as there
        // is nothing yet to choose from.
        if (!made.empty() && rng() % 8 == 0) {
            name = made[rng() % made.size()];
            for (char& c : name)
                if (rng() % 2 && c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 32);
        } else {
            name = prefixes[rng() % std::size(prefixes)];
            for (unsigned w = 0, n = 1 + rng() % 3; w < n; ++w)
                name += words[rng() % std::size(words)];
            if (rng() % 4 == 0)
                name += std::to_string(rng() % 1000);
            name += tlds[rng() % std::size(tlds)];
            // Only new names are remembered, so a repeat is derived from a name as first made and
            // not from another repeat.
            made.push_back(name);
        }
        text += name;
        text += seps[rng() % std::size(seps)];
    }
    return text;
}

// The same text goes through the streaming run and the run on lists, under settings that switch on
// different tests and different changes to the names.
TEST_F(CliFilter, StreamingGivesTheOutputOfTheInMemoryRun) {
    // Over a megabyte, so names cross the reader's chunk boundaries.
    const std::string input = MixedInput(150000, 11);
    // Guards the purpose of the test: if the generator ever made shorter names, the text could fit
    // in one chunk and no name would cross a boundary.
    ASSERT_GT(input.size(), size_t{1} << 20);
    const std::vector<std::vector<std::string>> settings = {
        {},
        {"--double", "--any-filter", "--any-word", "net", "--any-word", "shop", "--ignore-chars",
         ""},
        {"--strip-tld", "--add-end", ".net", "--min", "3", "--no-append-full-domain"},
        {"--start-filter", "--start-word", "best", "--end-filter", "--end-word", ".com",
         "--no-qualify", "--add-start", "X"},
    };
    for (const auto& s : settings) {
        SCOPED_TRACE(::testing::PrintToString(s));
        std::vector<std::string> options = {"--defaults"};
        options.insert(options.end(), s.begin(), s.end());
        const CliResult streamed = Filter(options, input);
        options.insert(options.end(), {"--save-lists", (m_dir / "l.dta").string()});
        const CliResult inMemory = Filter(options, input);
        ASSERT_EQ(streamed.code, 0) << streamed.err;
        ASSERT_EQ(inMemory.code, 0) << inMemory.err;
        const auto lines = std::count(streamed.out.begin(), streamed.out.end(), '\n');
        // Two empty outputs would be equal too, so the number of lines must show that names passed
        // and that others were dropped.
        EXPECT_GT(lines, 10);
        EXPECT_LT(lines, 150000);
        EXPECT_TRUE(streamed.out == inMemory.out) << "the two runs differ";
    }
}

// Sets VELKARN_FILTER_THREADS for the runs made while it lives.
class FilterThreadsEnv {
public:
    // Create it before the run it is meant for and do not nest two of them: the end of the inner
    // one removes the variable instead of restoring the outer value. Since the destructor clears
    // it, a failed ASSERT that leaves the test early does not pass the setting on to later tests.
    explicit FilterThreadsEnv(const std::string& workers) {
        setenv("VELKARN_FILTER_THREADS", workers.c_str(), 1);
    }
    ~FilterThreadsEnv() { unsetenv("VELKARN_FILTER_THREADS"); }
};

// However many threads test the names, the output and the counts are those of
// the run on one thread: with names over many batches and chunks, and with
// names longer than a chunk (one gathered and kept, one given up) between them.
TEST_F(CliFilter, EveryThreadCountGivesTheOutputOfOneThread) {
    const size_t kLong = size_t{3} << 20;
    std::string wwws;
    while (wwws.size() < kLong)
        wwws += "WWW.";
    // The two long names stand between two blocks of ordinary ones, so a thread that lost their
    // places would change the order of the output. The first is cleaned to shopnet.com, which
    // passes under both settings: it contains net and o, ends in com and has no doubled letter.
    const std::string input = MixedInput(30000, 12) + " " + wwws + "shopnet.com " +
                              std::string(kLong, 'q') + "\n" + MixedInput(30000, 13);
    const std::vector<std::vector<std::string>> settings = {
        {},
        {"--any-filter", "--any-word", "net", "--any-word", "o", "--end-filter", "--end-word",
         "com", "--double"},
    };
    for (const auto& s : settings) {
        std::vector<std::string> options = {"--defaults", "--stats"};
        options.insert(options.end(), s.begin(), s.end());
        CliResult one;
        {
            // The block ends the setting as soon as the reference run is done; the result is
            // declared outside it because all the later runs are compared with it.
            FilterThreadsEnv env("0");
            one = Filter(options, input);
        }
        ASSERT_EQ(one.code, 0) << one.err;
        // The newlines on both sides require a whole line, so a longer name that ends in
        // shopnet.com does not satisfy the check.
        EXPECT_NE(one.out.find("\nshopnet.com\n"), std::string::npos);
        EXPECT_NE(one.err.find("rejected by length: "), std::string::npos);
        for (const std::string workers : {"1", "2", "5"}) {
            SCOPED_TRACE(::testing::PrintToString(s) + ", " + workers + " workers");
            FilterThreadsEnv env(workers);
            const CliResult r = Filter(options, input);
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_TRUE(r.out == one.out) << "the outputs differ";
            EXPECT_EQ(r.err, one.err);
        }
        // The window's run, on the machine's threads, agrees as well.
        options.insert(options.end(), {"--save-lists", (m_dir / "l.dta").string()});
        // The loop's last setting has been removed by now, so this run chooses its own number of
        // threads.
        const CliResult inMemory = Filter(options, input);
        EXPECT_TRUE(inMemory.out == one.out) << "the in-memory run differs";
        EXPECT_EQ(inMemory.err, one.err);
    }
}

// Memory running out while the output list grows ends the streaming run with
// the error, whichever thread adds the names.
TEST_F(CliFilter, AStreamingRunThatRunsOutOfMemoryFails) {
    const std::string input = MixedInput(60000, 14);
    for (const std::string workers : {"0", "2"}) {
        SCOPED_TRACE(workers + " workers");
        FilterThreadsEnv env(workers);
        velkarn::testing::InjectFault(FaultSite::FilterRun, 2);
        const CliResult r = Filter({"--defaults"}, input);
        // Disarmed in each round and armed again in the next, so both thread counts meet the fault
        // at the same point. Standard output is not compared, unlike in the test of the saving
        // run, which requires it to be empty.
        velkarn::testing::InjectFault(FaultSite::FilterRun, -1);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("out of memory"), std::string::npos) << r.err;
    }
}

// A gzipped file, inflated ahead of the reading where the run has threads,
// gives the output and the counts of its text on one thread, in one member or
// several, as text, a zone or a hosts list; cut short, it fails as it does
// on one thread, with only whole lines printed, and a run that runs out of
// memory fails as well.
TEST_F(CliFilter, AGzippedFileGivesTheOutputOfItsTextOnEveryThreadCount) {
    std::string text;
    for (unsigned seed = 20; text.size() < (size_t{5} << 20); ++seed)
        text += MixedInput(30000, seed) + "\n";
    std::string zone = "$ORIGIN com.\n";
    for (int i = 0; i < 120000; ++i)
        zone += "name" + std::to_string(i * 7919 % 90001) + "\tin\tns\tns1.host.net.\n";
    std::string hosts = "# blocked\n";
    for (int i = 0; i < 150000; ++i)
        hosts += "0.0.0.0 host" + std::to_string(i * 7919 % 90001) + ".net\n";
    auto file = [this](const std::string& name, const std::string& bytes) {
        WriteFile(m_dir / name, bytes);
        return (m_dir / name).string();
    };
    const std::string gz = Gzip(text, 1);
    const struct {
        const char* what;
        std::string plain;
        std::vector<std::string> zipped;
    } cases[] = {
        {"text",
         file("t.txt", text),
         {file("t.gz", gz), file("parts.gz", Gzip(text.substr(0, 1000001), 1) +
                                                 Gzip(text.substr(1000001, 2500000), 6) +
                                                 Gzip(text.substr(3500001), 1))}},
        {"zone", file("z.txt", zone), {file("z.gz", Gzip(zone))}},
        {"hosts",
         file("h.txt", hosts),
         {file("h.gz", Gzip(hosts.substr(0, 900000)) + Gzip(hosts.substr(900000)))}},
    };
    const std::string zoneGz = Gzip(zone);
    const std::string cut = file("cut.gz", zoneGz.substr(0, zoneGz.size() * 2 / 3));
    for (const auto& c : cases) {
        CliResult one;
        {
            FilterThreadsEnv env("0");
            one = Filter({"--defaults", "--stats", c.plain}, "");
        }
        ASSERT_EQ(one.code, 0) << one.err;
        ASSERT_GT(one.out.size(), size_t{100000});
        for (const std::string workers : {"0", "1", "3"}) {
            FilterThreadsEnv env(workers);
            for (const std::string& zipped : c.zipped) {
                SCOPED_TRACE(std::string(c.what) + ", " + zipped + ", " + workers + " workers");
                const CliResult r = Filter({"--defaults", "--stats", zipped}, "");
                EXPECT_EQ(r.code, 0) << r.err;
                EXPECT_TRUE(r.out == one.out) << "the outputs differ";
                EXPECT_EQ(r.err, one.err);
            }
        }
    }
    for (const std::string workers : {"0", "1", "3"}) {
        SCOPED_TRACE("cut, " + workers + " workers");
        FilterThreadsEnv env(workers);
        const CliResult r = Filter({"--defaults", cut}, "");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err,
                  "velkarn-cli: cannot read '" + cut + "': unexpected end of compressed data\n");
        EXPECT_TRUE(r.out.empty() || r.out.back() == '\n');
        // Memory running out in the run while the zone is inflated ahead.
        velkarn::testing::InjectFault(FaultSite::FilterRun, 2);
        const CliResult full = Filter({"--defaults", cases[1].zipped[0]}, "");
        velkarn::testing::InjectFault(FaultSite::FilterRun, -1);
        EXPECT_EQ(full.code, 1);
        EXPECT_NE(full.err.find("out of memory"), std::string::npos) << full.err;
    }
}

// A damaged file must stop the run even where part of it could be read: going on with fewer
// exclude words would let through names the user wanted removed.
TEST_F(CliFilter, ADamagedWordListsFileStopsTheRunWithOneLineNamingIt) {
    CSerStringArray none(true), exclude(true);
    exclude.AddName("bad");
    exclude.AddName("worse");
    ASSERT_TRUE(SaveWordLists(m_words, WordLists{none, none, none, exclude}));
    const std::string whole = ReadFile(m_words);
    // Pins the layout that the cases rely on: the exclude words come last in the file, and a word
    // is stored as a length byte and its characters. The last 6 bytes are therefore the 5 and
    // "worse".
    ASSERT_EQ(whole.substr(whole.size() - 6), "\x05worse");
    std::string brokenLength = whole;
    // 0x40 announces 64 characters where 5 remain. The case cut by two bytes is the reverse: the
    // length is right and the text ends after "wor".
    brokenLength[whole.size() - 6] = '\x40';  // claims more bytes than are left
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"exclude words cut short", whole.substr(0, whole.size() - 2)},
        {"broken length byte", brokenLength},
        {"cut inside the first record", whole.substr(0, 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(m_words, c.bytes);
        const CliResult r = Filter({"--defaults", "--exclude-filter"}, "good.com badname.com\n");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(m_words.string() + ": the word lists file is damaged"),
                  std::string::npos)
            << r.err;
    }
    // The whole file filters as before.
    WriteFile(m_words, whole);
    const CliResult r = Filter({"--defaults", "--exclude-filter"}, "good.com badname.com\n");
    EXPECT_EQ(r.code, 0);
    // badname.com contains the exclude word bad, so the list was read again in full after the
    // damaged copies.
    EXPECT_EQ(r.out, "good.com\n");
}

}  // namespace
// New and dropped names between two snapshots, and names not yet reviewed:
// the list files' names are cleaned as the input's, several files make one
// list, and the setting's file joins those of the options.
TEST_F(CliFilter, RejectAndKeepListsCompareCleanedNames) {
    const std::string yesterday = (m_dir / "yesterday.zone.gz").string();
    const std::string reviewed = (m_dir / "reviewed.txt").string();
    const std::string watch = (m_dir / "watch.txt").string();
    // In a zone file a name without a final dot is completed by the origin, so the records stand
    // for shop.com and Gone.com. The second becomes gone.com only by the cleaning that the input's
    // names get too.
    WriteFile(yesterday, Gzip("$ORIGIN com.\nshop IN NS ns1.x.net.\nGone IN NS ns1.x.net.\n"));
    WriteFile(reviewed, "WWW.Fresh.com\nhttp://tried.com/");
    WriteFile(watch, "gone.com\nshop.com\n");
    const std::string today = "Shop.com www.fresh.com new.com tried.com";
    const std::vector<std::string> any = {"--defaults", "--min",          "1", "--max",
                                          "255",        "--ignore-chars", ""};
    // Puts the shared options first. They open the length limits and clear the ignore characters,
    // so the lists alone decide which names are left.
    auto with = [&any](std::vector<std::string> more) {
        more.insert(more.begin(), any.begin(), any.end());
        return more;
    };
    // Yesterday's list removes shop.com; the reviewed one, cleaned to fresh.com and tried.com,
    // leaves only new.com. The third case gets the same result with one list from the setting and
    // one from the option, so neither replaces the other. A kept name must also escape the reject
    // list: shop.com is in both, and nothing is left.
    const struct {
        std::vector<std::string> options;
        std::string input;
        std::string out;
    } cases[] = {
        {with({"--reject-list", yesterday}), today, "fresh.com\nnew.com\ntried.com\n"},
        {with({"--reject-list", yesterday, "--reject-list", reviewed}), today, "new.com\n"},
        {with({"--set", "Reject List=" + reviewed, "--reject-list", yesterday}), today,
         "new.com\n"},
        {with({"--keep-list", watch}), today, "shop.com\n"},
        {with({"--keep-list", watch, "--reject-list", yesterday}), today, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        const CliResult r = Filter(c.options, c.input);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
    // Dropped names: yesterday's zone against today's names as the list.
    const std::string todayFile = (m_dir / "today.txt").string();
    WriteFile(todayFile, today);
    // The roles are swapped, and the zone file is now the input, named as an argument. Of its two
    // names shop.com is still in today's list and counts as the 1 rejected, so gone.com is the
    // name that was dropped. The keep list has no row, as none was given.
    CliResult r = RunCliIn(with(
        {"filter", "--words", m_words.string(), "--reject-list", todayFile, "--stats", yesterday}));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "gone.com\n");
    EXPECT_NE(r.err.find("\nrejected by reject list: 1\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("keep list"), std::string::npos) << r.err;
}

// A list that cannot be read stops the command before any input is read:
// one line naming the file, exit status 1, nothing printed, in both runs.
TEST_F(CliFilter, AListThatCannotBeReadStopsTheRunWithOneLine) {
    const std::string good = (m_dir / "good.txt").string();
    const std::string broken = (m_dir / "broken.gz").string();
    const std::string missing = (m_dir / "missing.txt").string();
    WriteFile(good, "a.com\n");
    // Half of a compressed file opens and starts to unpack, so the error comes in the middle of
    // reading and the names read before it must not be used.
    std::string zipped = Gzip(std::string(300000, 'b') + ".com\nc.com\n");
    WriteFile(broken, zipped.substr(0, zipped.size() / 2));
    // The first case names a good list before the missing one: a list already loaded does not let
    // the run go on. For the cut file and the folder the same rule holds with a single list.
    const struct {
        std::vector<std::string> options;
        std::string line;  // the start of the one line on standard error
    } cases[] = {
        {{"--reject-list", good, "--reject-list", missing},
         "velkarn-cli: cannot read '" + missing + "': No such file or directory\n"},
        {{"--keep-list", broken}, "velkarn-cli: cannot read '" + broken + "': "},
        {{"--keep-list", m_dir.path().string()},
         "velkarn-cli: cannot read '" + m_dir.path().string() + "': is a directory\n"},
    };
    for (const auto& c : cases) {
        for (const bool inMemory : {false, true}) {
            SCOPED_TRACE(c.line + (inMemory ? " in memory" : ""));
            auto options = c.options;
            options.insert(options.begin(), {"--defaults", "--min", "1"});
            const std::string lists = (m_dir / "l.dta").string();
            if (inMemory)
                options.insert(options.end(), {"--save-lists", lists});
            const CliResult r = Filter(options, "a.com d.com\n");
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            // Only the start is compared, because the case of the cut file leaves the reason after
            // the name open.
            EXPECT_EQ(r.err.substr(0, c.line.size()), c.line);
            // There was no lists file before, and a run that was stopped must not leave one, not
            // even an empty one.
            EXPECT_FALSE(std::filesystem::exists(lists));
        }
    }
}

// The dictionary words and lookalikes filters, with their statistics rows
// (shown only when they rejected names) and the watch words of the file and
// of the command line.
TEST_F(CliFilter, DictionaryWordsAndLookalikesFromTheCommandLine) {
    const std::string dictionary = (m_dir / "words.txt").string();
    WriteFile(dictionary, "shop\nnow\nblue\nfox\nApple\nsauce\na\n");
    ASSERT_EQ(RunCliIn({"words", "--file", m_words.string(), "add", "watch", "PayPal"}).code, 0);
    const std::string input =
        "shopnow.com bluefox.net xqzt.com shopnowbluefox.com paypa1.com arnazon.com "
        "applesauce.com appliance.com \xD0\xB0pple.com";
    // The number for dictionary words is a maximum: shopnowbluefox is made of four and passes at 4
    // but not at 2. Lookalikes are found by shape, 1 for l in paypa1, rn for m in arnazon and the
    // Cyrillic first letter of the last name, and also where the word itself is contained, as in
    // applesauce. PayPal comes from the file in all three lookalike cases. At distance 0 paypa1
    // still matches, so a swapped shape does not count as a difference.
    const struct {
        std::vector<std::string> options;
        std::string expected;
        std::string statsLine;
    } cases[] = {
        {{"--dictionary-words", "2"},
         "shopnow.com\nbluefox.net\napplesauce.com\n",
         "rejected by dictionary words: 6\n"},
        {{"--dictionary-words", "4"},
         "shopnow.com\nbluefox.net\nshopnowbluefox.com\napplesauce.com\n",
         "rejected by dictionary words: 5\n"},
        {{"--lookalikes", "keep", "--watch-word", "amazon apple"},
         "paypa1.com\narnazon.com\napplesauce.com\n\xD0\xB0pple.com\n",
         "rejected by lookalikes: 5\n"},
        {{"--lookalikes", "reject", "--watch-word", "amazon", "--watch-word", "apple"},
         "shopnow.com\nbluefox.net\nxqzt.com\nshopnowbluefox.com\nappliance.com\n",
         "rejected by lookalikes: 4\n"},
        {{"--lookalikes", "keep", "--distance", "0"},
         "paypa1.com\n",
         "rejected by lookalikes: 8\n"},
    };
    for (const bool inMemory : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.options) + (inMemory ? " in memory" : ""));
            auto args = c.options;
            args.insert(args.begin(), {"--defaults", "--min", "1", "--ignore-chars", "",
                                       "--dictionary", dictionary, "--stats"});
            if (inMemory)
                args.insert(args.end(), {"--save-lists", (m_dir / "l.dta").string()});
            const CliResult r = Filter(args, input);
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.out, c.expected);
            // The two rows are searched as one text, so the filter's row must follow the IDN row
            // directly. In the lookalike cases this also shows that no dictionary row stands
            // between them.
            EXPECT_NE(r.err.find("rejected by idn conversion: 0\n" + c.statsLine),
                      std::string::npos)
                << r.err;
        }
    }
}

// Either filter with nothing to compare with stops the run before any input
// is read: exit 1 and one line naming what is missing.
TEST_F(CliFilter, AMissingDictionaryOrEmptyWatchListStopsTheRunWithOneLine) {
    const std::string missing = (m_dir / "missing.txt").string();
    const std::string empty = (m_dir / "empty.txt").string();
    WriteFile(empty, "");
    // A dictionary is useless when it yields no word of at least 3 characters, and a watch word of
    // one space adds nothing to the fixture's empty list. These stops have status 1, while a value
    // out of range for the same options ends with status 2, as ABadSettingStopsTheRunWithOneLine
    // shows.
    const struct {
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {{"--dictionary-words", "2", "--dictionary", missing},
         "the dictionary " + missing + " cannot be opened: No such file or directory"},
        {{"--dictionary-words", "2", "--dictionary", empty},
         "the dictionary " + empty +
             " holds no word of 3 or more letters or digits: no name "
             "could pass"},
        {{"--lookalikes", "keep"},
         "the watch words list is empty: add the brands to look for before filtering for "
         "lookalikes"},
        {{"--lookalikes", "reject", "--watch-word", " "},
         "the watch words list is empty: add the brands to look for before filtering for "
         "lookalikes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        auto args = c.options;
        args.insert(args.begin(), "--defaults");
        const CliResult r = Filter(args, "shopnow.com");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "velkarn-cli: " + c.message + "\n");
    }
}

// Watch words from text files: --watch-list and the "Watch List" setting,
// one word a line with # comments, in any form the input door reads (gzip,
// UTF-16 with its byte-order mark), their marks as in the word lists; a file
// that cannot be read stops the run with one line naming it.
TEST_F(CliFilter, WatchWordsComeFromWatchListFiles) {
    const std::string plain = (m_dir / "brands.txt").string();
    const std::string zipped = (m_dir / "more.txt.gz").string();
    const std::string wide = (m_dir / "wide.txt").string();
    WriteFile(plain, "# our brands\npaypal\n\n  ups:0+   # short, so marked\n");
    WriteFile(zipped, Gzip("amazon\n"));
    WriteFile(wide, Utf16Le("nestl\xC3\xA9\r\n"));
    const std::string input =
        "paypa1.com upsdelivery.com arnazon.com nestle.com example.com # b.com";
    const std::vector<std::string> open = {"--defaults", "--min",        "1",   "--ignore-chars",
                                           "",           "--lookalikes", "keep"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = open;
        args.insert(args.end(), more.begin(), more.end());
        return Filter(args, input);
    };
    CliResult r = with({"--watch-list", plain, "--watch-list", zipped, "--watch-list", wide});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "paypa1.com\nupsdelivery.com\narnazon.com\nnestle.com\n");
    r = with({"--set", "Watch List=" + plain});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "paypa1.com\nupsdelivery.com\n");
    // The marks of --watch-word stay with their words.
    r = with({"--watch-word", "ups:0+ arnazon:0"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "upsdelivery.com\narnazon.com\n");
    // Without the lookalikes filter the files are not read at all.
    r = Filter({"--defaults", "--watch-list", (m_dir / "missing.txt").string()}, "shop.com");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "shop.com\n");
    const std::string missing = (m_dir / "missing.txt").string();
    r = with({"--watch-list", missing});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "velkarn-cli: the watch list " + missing +
                         " cannot be opened: No such file or directory\n");
    // A file of comments alone gives no watch word.
    const std::string comments = (m_dir / "comments.txt").string();
    WriteFile(comments, "# nothing yet\n");
    r = with({"--watch-list", comments});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("the watch words list is empty"), std::string::npos) << r.err;
}

// --jsonl: one JSON object a line per output name, with the reason when the
// lookalikes filter kept it, streamed or printed after --save-lists alike;
// with rewritten names or the export text it is refused.
TEST_F(CliFilter, JsonLinesTellWhichWatchWordEachNameLooksLike) {
    const std::string input =
        "xn--80ak6aa92e.com p\xC3\xA3yp\xC3\xA2l.com paypal-login.com paypa1.com "
        "micrsft.com pa.ypal.com shop.com";
    const struct {
        const char* name;
        const char* word;
        int distance;
        const char* kind;
    } expected[] = {
        {"xn--80ak6aa92e.com", "apple", 1, "punycode"},
        {"p\xC3\xA3yp\xC3\xA2l.com", "paypal", 0, "accent"},
        {"paypal-login.com", "paypal", 0, "contains"},
        {"paypa1.com", "paypal", 0, "confusable"},
        {"micrsft.com", "microsoft", 2, "edit"},
        {"pa.ypal.com", "paypal", 0, "contains"},
    };
    for (const bool inMemory : {false, true}) {
        std::vector<std::string> args = {"--defaults",
                                         "--min",
                                         "1",
                                         "--max",
                                         "255",
                                         "--ignore-chars",
                                         "",
                                         "--lookalikes",
                                         "keep",
                                         "--watch-word",
                                         "paypal apple microsoft",
                                         "--jsonl"};
        if (inMemory)
            args.insert(args.end(), {"--save-lists", (m_dir / "l.dta").string()});
        const CliResult r = Filter(args, input);
        ASSERT_EQ(r.code, 0) << r.err;
        std::istringstream lines(r.out);
        std::string line;
        size_t i = 0;
        for (; std::getline(lines, line); ++i) {
            ASSERT_LT(i, std::size(expected)) << line;
            QJsonParseError error{};
            const QJsonObject o =
                QJsonDocument::fromJson(QByteArray::fromStdString(line), &error).object();
            ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
            EXPECT_EQ(o.value(QStringLiteral("name")).toString().toStdString(), expected[i].name);
            const QJsonObject l = o.value(QStringLiteral("lookalike")).toObject();
            EXPECT_EQ(l.value(QStringLiteral("watch word")).toString().toStdString(),
                      expected[i].word)
                << line;
            EXPECT_EQ(l.value(QStringLiteral("distance")).toInt(-1), expected[i].distance) << line;
            EXPECT_EQ(l.value(QStringLiteral("kind")).toString().toStdString(), expected[i].kind)
                << line;
        }
        EXPECT_EQ(i, std::size(expected));
    }
    // Without the lookalikes filter, the names alone; quotes and control
    // bytes escaped.
    CliResult r =
        Filter({"--defaults", "--min", "1", "--ignore-chars", "", "--separators", " ", "--jsonl"},
               "shop.com a\\b\"c.com");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "{\"name\":\"shop.com\"}\n{\"name\":\"a\\\\b\\\"c.com\"}\n");
    r = Filter({"--defaults", "--jsonl", "--export"}, "shop.com");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    r = Filter(
        {"--defaults", "--jsonl", "--lookalikes", "keep", "--watch-word", "shop", "--strip-tld"},
        "shop.com");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("--jsonl"), std::string::npos) << r.err;
}

// --explain: every name read, as read, with the test that rejected it, kept
// (and the watch word of a lookalike) or duplicate, in input order; a name of
// megabytes is told as any other. Refused with the other outputs and with
// rewritten lookalikes.
TEST_F(CliFilter, ExplainTellsTheVerdictOfEveryNameRead) {
    const std::string huge(size_t{3} << 20, 'q');  // longer than a batch
    const struct {
        std::vector<std::string> options;
        std::string input;
        std::string expected;
    } cases[] = {
        {{},
         "Shop.com xyz.com shop.com  WWW.Blue.net a_b.com " + huge + " blue.net",
         "Shop.com\tkept\nxyz.com\tignore chars\nshop.com\tduplicate\nWWW.Blue.net\tkept\n"
         "a_b.com\tkept\n" +
             huge + "\tlength\nblue.net\tduplicate\n"},
        {{"--min", "1", "--ignore-chars", "", "--lookalikes", "keep", "--watch-word",
          "paypal apple", "--distance", "1"},
         "paypa1.com shop.com PAYPA1.com xn--80ak6aa92e.com",
         "paypa1.com\tkept\tpaypal\nshop.com\tlookalikes\nPAYPA1.com\tduplicate\n"
         "xn--80ak6aa92e.com\tkept\tapple\n"},
        {{"--exclude-filter", "--exclude-word", "blue", "--extensions", "com"},
         "shop.net blue.com shop.com",
         "shop.net\textension\nblue.com\texclude words\nshop.com\tkept\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        std::vector<std::string> args = {"--defaults", "--separators", " ", "--explain"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliResult r = Filter(args, c.input);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(r.out == c.expected) << r.out.substr(0, 300);
    }
    // Over many batches, each name still beside its own verdict.
    std::string input, expected;
    for (int i = 0; i < 300000; ++i) {
        const std::string name = (i % 3 == 0 ? "x" : "n") + std::to_string(i % 249999) + ".com";
        input += name + ' ';
        expected += name + (i % 3 == 0    ? "\tignore chars\n"
                            : i >= 249999 ? "\tduplicate\n"
                                          : "\tkept\n");
    }
    const CliResult many = Filter({"--defaults", "--separators", " ", "--explain"}, input);
    EXPECT_EQ(many.code, 0) << many.err;
    EXPECT_TRUE(many.out == expected);
    const std::vector<std::string> refused[] = {
        {"--jsonl"},
        {"--export"},
        {"--save-lists", (m_dir / "l.dta").string()},
        {"--zero-terminated"},
        {"--lookalikes", "keep", "--watch-word", "shop", "--strip-tld"},
    };
    for (const auto& options : refused) {
        SCOPED_TRACE(::testing::PrintToString(options));
        std::vector<std::string> args = {"--defaults", "--explain"};
        args.insert(args.end(), options.begin(), options.end());
        const CliResult r = Filter(args, "shop.com");
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("--explain"), std::string::npos) << r.err;
    }
}

// --jsonl with the dictionary words filter: the words each output label was
// split into, beside the lookalike reason when both filters ran; refused for
// rewritten names, whose words would be those of another label.
TEST_F(CliFilter, JsonLinesTellTheDictionaryWordsOfEachLabel) {
    const std::string dictionary = (m_dir / "words.txt").string();
    WriteFile(dictionary, "shop\nnow\nblue\nfox\npay\npal\n");
    const std::vector<std::string> base = {
        "--defaults",         "--min", "1",      "--ignore-chars", "", "--dictionary", dictionary,
        "--dictionary-words", "3",     "--jsonl"};
    const struct {
        std::vector<std::string> options;
        std::string input;
        std::string expected;
    } cases[] = {
        {{},
         "ShopNow.com www.blue-fox.co.uk xqzt.com shop.net",
         "{\"name\":\"shopnow.com\",\"words\":[\"shop\",\"now\"]}\n"
         "{\"name\":\"blue-fox.co.uk\",\"words\":[\"blue\",\"fox\"]}\n"
         "{\"name\":\"shop.net\",\"words\":[\"shop\"]}\n"},
        {{"--lookalikes", "keep", "--watch-word", "paypal"},
         "paypal.com shopnow.com paypalshop.com",
         "{\"name\":\"paypal.com\",\"lookalike\":{\"watch word\":\"paypal\",\"distance\":0,"
         "\"kind\":\"contains\"},\"words\":[\"pay\",\"pal\"]}\n"
         "{\"name\":\"paypalshop.com\",\"lookalike\":{\"watch word\":\"paypal\","
         "\"distance\":0,\"kind\":\"contains\"},\"words\":[\"pay\",\"pal\",\"shop\"]}\n"},
    };
    for (const bool inMemory : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.options) + (inMemory ? " in memory" : ""));
            auto args = base;
            args.insert(args.end(), c.options.begin(), c.options.end());
            if (inMemory)
                args.insert(args.end(), {"--save-lists", (m_dir / "l.dta").string()});
            const CliResult r = Filter(args, c.input);
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.out, c.expected);
        }
    }
    auto args = base;
    args.push_back("--strip-tld");
    const CliResult r = Filter(args, "shopnow.com");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("--jsonl"), std::string::npos) << r.err;
}

}  // namespace velkarn::test
