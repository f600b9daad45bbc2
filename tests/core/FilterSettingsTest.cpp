/*
 * Checks how filter settings are parsed, loaded, saved and handed to a run. Lengths are held as
 * text and turned into numbers only when asked for, so the parsing cases also decide what a stored
 * length means. Loading and saving meet in a profile store: one kind records the writes for exact
 * comparison, the other keeps values so they can be loaded again. The last test starts a run and
 * compares what it holds with the caller's objects.
 */
#include "core/filters/FilterSettings.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "RecordingStore.h"
#include "core/list/WordLists.h"
#include "core/run/FilterRun.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/workspace/EngineState.h"

using namespace velkarn;

namespace {

using test::RecordingStore;

}  // namespace

TEST(FilterSettings, DecimalValue) {
    // Leading whitespace is skipped, one sign is accepted, and digits are read up to the first
    // other character: "12abc" gives 12, and "0x10" stops at the x and gives 0. A sign must touch
    // its digits, so "- 5" gives 0. Values out of range stop at the nearest limit instead of
    // wrapping: 2147483648, one past INT32_MAX, gives INT32_MAX.
    const std::pair<const char*, int32_t> cases[] = {
        {"20", 20},
        {" \t\v\f\r\n12abc", 12},
        {"+5", 5},
        {"-5", -5},
        {"007", 7},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"- 5", 0},
        {"0x10", 0},
        {"1 2", 1},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-99999999999999999999999", INT32_MIN},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(DecimalValue(text), value) << '"' << text << '"';
}

TEST(FilterSettings, AnEmptyStoreGivesTheDefaultsAndStoredValuesReplaceThem) {
    MemoryProfileStore store;
    const FilterSettings s = FilterSettings::Load(store);
    EXPECT_FALSE(s.m_bStartFilter);
    EXPECT_FALSE(s.m_bEndFilter);
    EXPECT_FALSE(s.m_bAnyFilter);
    EXPECT_EQ(s.m_strIgnoreChars, "-xyz");
    EXPECT_EQ(s.MaxChars(), 20);
    EXPECT_EQ(s.MinChars(), 5);
    EXPECT_FALSE(s.m_bIgnoreDoubleChar);
    EXPECT_FALSE(s.m_bAddAtEnd);
    EXPECT_FALSE(s.m_bAddAtStart);
    EXPECT_TRUE(s.m_bQualifyNames);
    EXPECT_EQ(s.m_strStartWord, "");
    EXPECT_EQ(s.m_strEndWord, "");
    EXPECT_FALSE(s.m_bStripTld);
    EXPECT_TRUE(s.m_bAppendFullDomain);
    // Ties the defaults Load falls back on to those of a default-constructed object; changing one
    // without the other fails here.
    EXPECT_EQ(s, FilterSettings{});

    // Read at the moment of the call, never cached; any non-zero integer is
    // true, and a length that is not a number reads as 0.
    store.WriteProfileInt("Settings", "Start Filter", -7);
    store.WriteProfileString("Settings", "Max Chars", " 63 chars");
    store.WriteProfileString("Settings", "Min Chars", "none");
    // This flag defaults to true, so a stored 0 must be told apart from a missing value.
    store.WriteProfileInt("Settings", "Proc-Qualify Names", 0);
    const FilterSettings t = FilterSettings::Load(store);
    EXPECT_TRUE(t.m_bStartFilter);
    EXPECT_EQ(t.m_strMaxChars, " 63 chars");
    EXPECT_EQ(t.MaxChars(), 63);
    EXPECT_EQ(t.MinChars(), 0);
    EXPECT_FALSE(t.m_bQualifyNames);
}

TEST(FilterSettings, EachDialogWritesItsSevenValuesInItsOrder) {
    FilterSettings s;
    s.m_strIgnoreChars = "q";
    s.m_strMaxChars = "abc";  // stored as typed
    // An empty text must be written and read back as empty, not replaced by the default length of
    // 5.
    s.m_strMinChars = "";
    s.m_bAnyFilter = true;
    s.m_bAddAtStart = true;
    s.m_strStartWord = "my";
    s.m_strEndWord = ".NET";

    RecordingStore setup;
    s.SaveFilterSetup(setup);
    // Comparing the whole list catches a missing, extra or reordered write, not just a wrong
    // value.
    EXPECT_EQ(setup.m_writes, (std::vector<std::string>{
                                  "Settings/Ignore Chars=\"q\"",
                                  "Settings/Max Chars=\"abc\"",
                                  "Settings/Min Chars=\"\"",
                                  "Settings/Ignore Double Char=0",
                                  "Settings/Start Filter=0",
                                  "Settings/End Filter=0",
                                  "Settings/Any Filter=1",
                              }));

    RecordingStore proc;
    s.SaveOutputProcessing(proc);
    EXPECT_EQ(proc.m_writes, (std::vector<std::string>{
                                 "Settings/Proc-Add At End=0",
                                 "Settings/Proc-Add At Start=1",
                                 "Settings/Proc-Qualify Names=1",
                                 "Settings/Proc-Start Word=\"my\"",
                                 "Settings/Proc-End Word=\".NET\"",
                                 "Settings/Proc-Strip TLD=0",
                                 "Settings/Proc-Append Full Domain=1",
                             }));

    // What the two dialogs wrote reads back as the same settings.
    MemoryProfileStore both;
    // Each save covers only its own seven values, so both must go into one store before loading
    // can give s back.
    s.SaveFilterSetup(both);
    s.SaveOutputProcessing(both);
    EXPECT_EQ(FilterSettings::Load(both), s);
}

TEST(FilterSettings, ARunSnapshotsTheSettingsAndCopiesOfTheWordLists) {
    EngineState engine;
    FilterSettings s;
    s.m_strMinChars = "1";
    WordLists words;
    // Passing false lets the list hold duplicates, so "my" and "MY" both stay. It replaces the
    // list, so it must come before the names are added.
    words.m_startWords = CSerStringArray(false);
    words.m_startWords.AddName("my");
    words.m_startWords.AddName("MY");
    words.m_startWords.SetCurrent(1);
    ASSERT_TRUE(engine.StartRun(s, words));
    engine.WaitForRun();
    // Changes after the start do not reach the run's copies.
    words.m_startWords.AddName("later");
    EXPECT_EQ(engine.Run().Settings(), s);
    const WordLists& copied = engine.Run().Words();
    // Two names, not three: "later" went only into the caller's list.
    ASSERT_EQ(copied.m_startWords.GetSize(), 2u);
    EXPECT_EQ(copied.m_startWords.m_nCurrent, 1);
    EXPECT_FALSE(copied.m_startWords.NoDuplicates());
    EXPECT_TRUE(copied.m_anyWords.NoDuplicates());
}
