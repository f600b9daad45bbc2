/*
 * Runs the words and dump commands in-process through RunCliIn, against list files in a temporary
 * folder. Calls within a test share nothing but the file on disk, so their order matters: each
 * edit starts from what the previous one saved. Results are checked by exit code, by the two
 * output streams, and by reading the file back as lists or as raw bytes. Damaged input is made by
 * writing back a prefix of a file that was saved whole.
 */
#include <gtest/gtest.h>

#include "core/list/WordLists.h"

#include "CliTestSupport.h"
#include "core/list/ListFiles.h"

namespace velkarn::test {
namespace {

// Copies the views into strings in list order, so comparing the result also checks the order and
// that no duplicate slipped in.
std::vector<std::string> Items(const CSerStringArray& list) {
    std::vector<std::string> v;
    for (size_t i = 0; i < list.GetSize(); ++i)
        v.emplace_back(list.ItemView(i));
    return v;
}

TEST(CliWords, AddRemoveAndShowKeepTheRulesOfTheWordLists) {
    TempDir dir;
    const std::string file = (dir / "words.flt").string();
    auto words = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"words", "--defaults", "--file", file});
        return RunCliIn(args);
    };
    // The file does not exist yet, so this first add also has to create it. The repeated word is
    // dropped without failing the run.
    EXPECT_EQ(words({"add", "start", "my", "My", "the"}).code, 0);  // My equals my
    // One argument is cut into net, shop and NET; the last equals net, so two words are stored,
    // and removing NET below leaves only shop.
    EXPECT_EQ(words({"add", "any", "net shop;NET"}).code, 0);       // cut like typed text
    EXPECT_EQ(words({"add", "end", ".com"}).code, 0);
    // A word that is not in the list is reported on standard error, yet the exit code stays 0 and
    // the other word is still removed.
    const CliResult removed = words({"remove", "any", "NET", "absent"});
    EXPECT_EQ(removed.code, 0);
    EXPECT_NE(removed.err.find("'absent' is not in the any words"), std::string::npos);

    const CliResult shown = words({"show"});
    EXPECT_EQ(shown.code, 0) << shown.err;
    EXPECT_EQ(shown.out,
              "# start words: 2\nmy\nthe\n"
              "# any words: 1\nshop\n"
              "# end words: 1\n.com\n");

    // The file holds the lists in the window's order: start, end, any.
    WordLists loaded;
    ASSERT_TRUE(LoadWordLists(file, loaded).opened);
    const CSerStringArray &start = loaded.m_startWords, &end = loaded.m_endWords,
                          &any = loaded.m_anyWords;
    EXPECT_EQ(Items(start), (std::vector<std::string>{"my", "the"}));
    EXPECT_EQ(Items(end), (std::vector<std::string>{".com"}));
    EXPECT_EQ(Items(any), (std::vector<std::string>{"shop"}));
}

TEST(CliWords, ExcludeAndWatchWordsAreShownAndStoredOnlyWhenThereAreAny) {
    TempDir dir;
    const std::string file = (dir / "words.flt").string();
    auto words = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"words", "--defaults", "--file", file});
        return RunCliIn(args);
    };
    EXPECT_EQ(words({"add", "start", "my"}).code, 0);
    // Baseline bytes with no exclude or watch words, compared again once both lists have been
    // filled and emptied.
    const std::string three = ReadFile(file);
    EXPECT_EQ(words({"show"}).out, "# start words: 1\nmy\n# any words: 0\n# end words: 0\n");

    EXPECT_EQ(words({"add", "exclude", "bad;BAD worse"}).code, 0);
    EXPECT_EQ(words({"show"}).out,
              "# start words: 1\nmy\n# any words: 0\n# end words: 0\n"
              "# exclude words: 2\nbad\nworse\n");
    WordLists loaded;
    ASSERT_TRUE(LoadWordLists(file, loaded).opened);
    EXPECT_EQ(Items(loaded.m_excludeWords), (std::vector<std::string>{"bad", "worse"}));

    // Watch words come after them, with or without exclude words.
    EXPECT_EQ(words({"add", "watch", "PayPal", "paypal"}).code, 0);
    // With the exclude list empty and watch words present, the reload below must still put PayPal
    // among the watch words and not take it for an exclude word.
    EXPECT_EQ(words({"remove", "exclude", "BAD", "worse"}).code, 0);
    EXPECT_EQ(words({"show"}).out,
              "# start words: 1\nmy\n# any words: 0\n# end words: 0\n"
              "# watch words: 1\nPayPal\n");
    ASSERT_TRUE(LoadWordLists(file, loaded).opened);
    EXPECT_EQ(Items(loaded.m_watchWords), (std::vector<std::string>{"PayPal"}));

    // Emptied again, the file is byte for byte the three records it was.
    EXPECT_EQ(words({"remove", "watch", "PAYPAL"}).code, 0);
    EXPECT_EQ(ReadFile(file), three);
    // An unknown list name is a usage error, code 2, as distinct from the 1 given for a file that
    // cannot be read whole.
    EXPECT_EQ(words({"add", "other", "x"}).code, 2);
}

TEST(CliWords, ADamagedFileIsShownAsFarAsItGoesButNeverRewritten) {
    TempDir dir;
    const auto file = dir / "words.flt";
    CSerStringArray start(true), end(true), any(true);
    start.AddName("alpha");
    end.AddName("beta");
    ASSERT_TRUE(SaveWordLists(file, WordLists{start, end, any}));
    const std::string whole = ReadFile(file);
    // An empty list still takes 8 bytes, a count and a current index, so dropping 3 leaves 5 of
    // them and keeps the start and end records intact.
    WriteFile(file, whole.substr(0, whole.size() - 3));  // cut inside the any words

    const CliResult shown = RunCliIn({"words", "--file", file.string(), "show"});
    EXPECT_EQ(shown.code, 1);
    EXPECT_EQ(shown.out, "# start words: 1\nalpha\n# any words: 0\n# end words: 1\nbeta\n");
    EXPECT_NE(shown.err.find(kEndOfDataMessage), std::string::npos);

    // Saving after a partial load would make the loss permanent, so the edit must fail and leave
    // the damaged bytes as they are.
    const CliResult added =
        RunCliIn({"words", "--defaults", "--file", file.string(), "add", "start", "x"});
    EXPECT_EQ(added.code, 1);
    EXPECT_EQ(ReadFile(file), whole.substr(0, whole.size() - 3));
}

struct DumpCut {
    size_t keep;           // bytes of the file kept
    std::string expected;  // standard output
    bool message;          // end-of-data message on standard error
};

TEST(CliDump, PrintsEveryRecordAndReportsWhereOneIsCutShort) {
    TempDir dir;
    // The first list accepts duplicates, so a.com counts twice and the record holds three names.
    CSerStringArray input(false), output(true);
    for (const char* n : {"a.com", "b.com", "a.com"})
        input.AddName(n);
    input.SetCurrent(1);
    output.AddName("a.com");
    const auto file = dir / "lists.dta";
    ASSERT_TRUE(SaveListsFile(file, input, output));
    const std::string whole = ReadFile(file);
    // Each name takes one length byte plus 5 characters, so the first record ends at 8 + 18 = 26
    // and the whole file is 26 + 8 + 6 = 40 bytes.
    const size_t firstRecord = 8 + 3 * 6;  // header and three 5-byte names
    ASSERT_EQ(whole.size(), firstRecord + 8 + 6);

    const std::string list1 = "# list 1: 3 names, current 1\na.com\nb.com\na.com\n";
    // A cut at 31 falls in the second header, after its count but inside its index, so that list
    // is shown empty. A cut at 17 leaves one whole name and part of the next; the stored current 1
    // then lies outside a one-name list and becomes -1. An empty file has no record to cut short,
    // so it succeeds and prints nothing.
    const DumpCut cuts[] = {
        {whole.size(), list1 + "# list 2: 1 names, current -1\na.com\n", false},
        {firstRecord, list1, false},  // ends exactly after a record: no message
        {firstRecord + 5, list1 + "# list 2: 0 names, current -1\n", true},
        {8 + 6 + 3, "# list 1: 1 names, current -1\na.com\n", true},  // 1 is past the end
        {4, "# list 1: 0 names, current -1\n", true},
        {0, "", false},
    };
    for (const DumpCut& c : cuts) {
        SCOPED_TRACE(c.keep);
        WriteFile(file, whole.substr(0, c.keep));
        const CliResult r = RunCliIn({"dump", file.string()});
        EXPECT_EQ(r.out, c.expected);
        EXPECT_EQ(r.code, c.message ? 1 : 0);
        if (c.message) {
            // Searching again from just past the first match proves the message is not repeated.
            const size_t at = r.err.find(kEndOfDataMessage);
            ASSERT_NE(at, std::string::npos) << r.err;
            EXPECT_EQ(r.err.find(kEndOfDataMessage, at + 1), std::string::npos) << "only once";
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
}

}  // namespace
}  // namespace velkarn::test
