/*
 * Runs settings lookups and profile reads against an in-memory store, so the expected results
 * depend only on what a test has written to it. The first test reads through the settings table,
 * the second calls the store directly with its own fallback, and the last covers the
 * text-to-integer parser by itself.
 */
#include <gtest/gtest.h>

#include "core/storage/MemoryProfileStore.h"
#include "core/storage/Settings.h"

using namespace velkarn;

TEST(Settings, TableHoldsTheDefaults) {
    EXPECT_EQ(settings::kDefaultTokens.size(), 31u);
    EXPECT_EQ(settings::kSettingsSection.size(), 39u);
    // Nothing is written to this store, so the reads below can only return defaults.
    MemoryProfileStore store;
    EXPECT_EQ(settings::ReadString(store, settings::kImportColumn), "");
    EXPECT_EQ(settings::ReadString(store, settings::kIgnoreChars), "-xyz");
    EXPECT_EQ(settings::ReadString(store, settings::kMaxChars), "20");
    EXPECT_EQ(settings::ReadInt(store, settings::kQualifyNames), 1);
    EXPECT_EQ(settings::ReadInt(store, settings::kRowHeight, settings::kSectionInputList), 130);
    EXPECT_EQ(settings::ReadString(store, settings::kFontFaceName, settings::kSectionAnyWordList),
              "Arial");
    // Must be fatal on null, because the next line dereferences the result.
    ASSERT_NE(settings::FindSetting("Proc-End Word"), nullptr);
    EXPECT_EQ(settings::FindSetting("Proc-End Word")->kind, SettingKind::String);
    EXPECT_EQ(settings::FindSetting("nope"), nullptr);
}

TEST(Settings, EveryReadTakesItsDefaultWhenTheValueIsMissing) {
    MemoryProfileStore store;
    EXPECT_EQ(store.GetProfileInt("Settings", "Minimize", 7), 7);
    store.WriteProfileInt("Settings", "Minimize", 1);
    EXPECT_EQ(store.GetProfileInt("Settings", "Minimize", 7), 1);
    // Removal has to bring back the caller's fallback 7, not the 1 just written.
    store.RemoveValue("Settings", "Minimize");
    EXPECT_EQ(store.GetProfileInt("Settings", "Minimize", 7), 7);
    // A string that is a number reads as one; any other text reads as the default.
    store.WriteProfileString("Settings", "Minimize", " 12 ");
    EXPECT_EQ(store.GetProfileInt("Settings", "Minimize", 7), 12);
    store.WriteProfileString("Settings", "Minimize", "12abc");
    EXPECT_EQ(store.GetProfileInt("Settings", "Minimize", 7), 7);
    EXPECT_EQ(store.GetProfileString("Other", "x"), "");
}

TEST(Settings, ParseWholeInt) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // Outer whitespace and a sign are accepted, but inner blanks are not. Values up to 32 unsigned
    // bits wrap to int: 4294967295 gives -1, while 4294967296 is refused.
    const Case cases[] = {
        {"0", true, 0},           {"-5", true, -5},         {"+5", true, 5},
        {" 42\n", true, 42},      {"", false, 0},           {"-", false, 0},
        {"4 2", false, 0},        {"x1", false, 0},         {"2147483647", true, 2147483647},
        {"4294967295", true, -1}, {"4294967296", false, 0}, {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        int v = 0;
        EXPECT_EQ(ParseWholeInt(c.text, v), c.ok) << c.text;
        // For refused text the output value is left unchecked.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}
