#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../core/GzipUtil.h"
#include "CliTestSupport.h"
#include "core/list/WordLists.h"

namespace velkarn::test {
namespace {

// The stages a cluster runs, checked against the one run they stand for.
class CliFilterStages : public ::testing::Test {
protected:
    void SetUp() override {
        CSerStringArray none(true);
        ASSERT_TRUE(SaveWordLists(m_words, WordLists{none, none, none}));
    }

    CliResult Filter(std::vector<std::string> options, const std::string& input = {}) {
        options.insert(options.begin(), {"filter", "--words", m_words.string(), "--defaults"});
        return RunCliIn(options, input);
    }

    TempDir m_dir;
    std::filesystem::path m_words = m_dir / "words.flt";
};

// Blocks run apart (and their records fed to dedup out of order) print what
// one run over the whole input prints: case and Unicode folding decide
// duplicates as the output list does, rewriting happens before, and a block
// that starts inside a file orders by its offset.
TEST_F(CliFilterStages, BlocksRunApartPrintWhatOneRunPrints) {
    const std::string first = "Shop.com\nMÜNCHEN.de\nstraße.de\nfoo.net\n";
    const std::string second = "www.SHOP.com\nmünchen.DE\nSTRASSE.de\nbar.org\n";
    const std::string third = "STRAẞE.DE\nbar.ORG\nnew.io\nFOO.net\n";
    WriteFile(m_dir / "a.txt", first + second);
    WriteFile(m_dir / "b.txt.gz", Gzip(third));
    const struct {
        std::vector<std::string> options;
    } cases[] = {
        {{}},
        {{"--strip-tld"}},  // foo.net and FOO.net, bar.org: one name each
        {{"--reject", "^new"}},
        {{"--min", "9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        std::vector<std::string> one = c.options;
        one.push_back((m_dir / "a.txt").string());
        one.push_back((m_dir / "b.txt.gz").string());
        const CliResult whole = Filter(one);
        ASSERT_EQ(whole.code, 0) << whole.err;
        ASSERT_FALSE(whole.out.empty());

        // a.txt in two blocks (the second from its byte offset, on standard
        // input), b.txt.gz whole as input 1.
        const auto stage = [&](const std::vector<std::string>& where, const std::string& in) {
            std::vector<std::string> o = c.options;
            o.insert(o.begin(), "--stage=test");
            o.insert(o.end(), where.begin(), where.end());
            const CliResult r = Filter(o, in);
            EXPECT_EQ(r.code, 0) << r.err;
            return r.out;
        };
        const std::string records =
            stage({"--input-number", "1", (m_dir / "b.txt.gz").string()}, {}) +
            stage({"--block-offset", std::to_string(first.size()), "-"}, second) +
            stage({"--input-number=0", "-"}, first);
        WriteFile(m_dir / "records", records);
        const CliResult names =
            RunCliIn({"filter", "--stage=dedup", "--names", "--", (m_dir / "records").string()});
        EXPECT_EQ(names.code, 0) << names.err;
        EXPECT_EQ(names.out, whole.out);
        // Without --names the survivors' records, from standard input alike.
        const CliResult kept = RunCliIn({"filter", "--stage=dedup"}, records);
        EXPECT_EQ(kept.code, 0) << kept.err;
        EXPECT_EQ(std::count(kept.out.begin(), kept.out.end(), '\n'),
                  std::count(whole.out.begin(), whole.out.end(), '\n'));
    }
}

// Each record: the position, then the folded name and the name in hex, so a
// name with a TAB or any other byte keeps its line.
TEST_F(CliFilterStages, RecordsHoldThePositionTheFoldedNameAndTheName) {
    const CliResult r =
        Filter({"--stage=test", "--input-number=3", "--block-offset=100", "--separators", ",", "-"},
               "Ab\tC.com,shop.NET\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "3\t100\t0\t616209632e636f6d\t616209632e636f6d\n"
              "3\t100\t1\t73686f702e6e6574\t73686f702e6e6574\n");
}

// Records from several inputs, out of order and the last line of one without
// its line end: the smallest position of each key is kept, whichever input
// holds it, and the survivors come out in position order.
TEST_F(CliFilterStages, DedupKeepsTheFirstOfEachKeyOverItsInputs) {
    WriteFile(m_dir / "p1", "1\t0\t0\t62\t42\n0\t5\t1\t61\t41");
    WriteFile(m_dir / "p2", "0\t5\t0\t61\t61\n0\t0\t7\t63\t63\n1\t0\t1\t62\t62\n");
    const std::string p1 = (m_dir / "p1").string(), p2 = (m_dir / "p2").string();
    const CliResult kept = RunCliIn({"filter", "--stage=dedup", p1, p2});
    EXPECT_EQ(kept.code, 0) << kept.err;
    EXPECT_EQ(kept.out, "0\t0\t7\t63\t63\n0\t5\t0\t61\t61\n1\t0\t0\t62\t42\n");
    const struct {
        std::vector<std::string> options;
        std::string out;
    } cases[] = {
        {{"--names"}, "c\na\nB\n"},
        {{"--names", "-z"}, std::string("c\0a\0B\0", 6)},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"filter", "--stage=dedup", p2, "-", p1};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliResult names = RunCliIn(args, "0\t9\t0\t61\t7a\n");
        EXPECT_EQ(names.code, 0) << names.err;
        EXPECT_EQ(names.out, c.out);
    }
}

// The form of each input as the run would read it, told from its start alone:
// whatever follows the first names (a zone's lines after a text start) does
// not change it, gzip data is looked into, and a form or column given is the
// form of every input.
TEST_F(CliFilterStages, DetectPrintsTheFormEachInputIsReadIn) {
    const std::string zone = "$ORIGIN com.\nfoo\tIN\tNS\tns1.foo.com.\n";
    WriteFile(m_dir / "t.txt", "a.com\nb.net\n" + zone);
    WriteFile(m_dir / "z.zone", zone + "a.com\n");
    WriteFile(m_dir / "z.gz", Gzip(zone));
    WriteFile(m_dir / "h.txt", "# blocked\n0.0.0.0 ads.example.com\n");
    WriteFile(m_dir / "c.csv", "domain,price\na.com,1\n");
    WriteFile(m_dir / "e.txt", "");
    const std::vector<std::string> all = {"t.txt", "z.zone", "z.gz", "h.txt", "c.csv", "e.txt"};
    const struct {
        std::vector<std::string> options;
        std::string forms;
    } cases[] = {
        {{}, "text\nzone\nzone\nhosts\ntext\ntext\n"},
        {{"--text"}, "text\ntext\ntext\ntext\ntext\ntext\n"},
        {{"--hosts"}, "hosts\nhosts\nhosts\nhosts\nhosts\nhosts\n"},
        {{"--column", "domain"}, "csv\ncsv\ncsv\ncsv\ncsv\ncsv\n"},
        {{"-z"}, "text\nzone\nzone\nhosts\ntext\ntext\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        std::vector<std::string> o = c.options;
        o.insert(o.begin(), "--stage=detect");
        for (const std::string& f : all)
            o.push_back((m_dir / f).string());
        const CliResult r = Filter(o);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.forms);
    }
    // Standard input, and an input that cannot be read as the run says it.
    const CliResult in = Filter({"--stage=detect"}, zone);
    EXPECT_EQ(in.out, "zone\n");
    WriteFile(m_dir / "cut.gz", Gzip(zone).substr(0, 12));
    const CliResult cut = Filter({"--stage=detect", (m_dir / "cut.gz").string()});
    EXPECT_EQ(cut.code, 1);
    EXPECT_NE(cut.err.find("cannot read '" + (m_dir / "cut.gz").string() + "'"), std::string::npos)
        << cut.err;
    EXPECT_EQ(cut.out, "");
}

TEST_F(CliFilterStages, RefusesWhatTheStagesCannotDo) {
    const struct {
        std::vector<std::string> options;
        int code;
        std::string message;
    } cases[] = {
        {{"--stage=all"}, 2, "option '--stage' takes test, dedup or detect, not 'all'"},
        {{"--stage=test", "--stats"}, 2, "option '--stats' cannot be used with '--stage'"},
        {{"--stage=test", "--save-lists", "x.dta"}, 2, "'--save-lists' cannot be used"},
        {{"--stage=dedup", "--jsonl"}, 2, "'--jsonl' cannot be used"},
        {{"--block-offset=5"}, 2, "need '--stage=test'"},
        {{"--stage=test", "--block-offset=-5"}, 2, "takes a whole number, not '-5'"},
        {{"--stage=test", "--names"}, 2, "option '--names' needs '--stage=dedup'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        const CliResult r = Filter(c.options, "a.com\n");
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // A line that is not a record stops dedup and names the line.
    const CliResult bad =
        RunCliIn({"filter", "--stage=dedup"}, "0\t0\t0\t61\t61\n0\t0\tx\t61\t61\n");
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.err, "velkarn-cli: -: line 2 is not a stage record\n");
    EXPECT_EQ(bad.out, "");
}

}  // namespace
}  // namespace velkarn::test
