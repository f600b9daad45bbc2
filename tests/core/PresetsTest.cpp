#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "TestUtil.h"
#include "core/filters/FilterSettings.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/storage/Presets.h"
#include "core/storage/Settings.h"

namespace velkarn::test {
namespace {

namespace s = settings;

// A store where every held setting and every file setting differs from its
// default, so that what a preset writes (and leaves) shows.
MemoryProfileStore ChangedStore() {
    MemoryProfileStore store;
    for (const SettingDef& def : s::kSettingsSection) {
        if (def.kind == SettingKind::Integer)
            s::Write(store, def, def.intDefault + 7);
        else
            s::Write(store, def, std::string(def.strDefault) + "changed");
    }
    return store;
}

std::string Text(const ProfileStore& store, const SettingDef& def) {
    return def.kind == SettingKind::Integer ? std::to_string(s::ReadInt(store, def))
                                            : s::ReadString(store, def);
}

TEST(Presets, EachBuiltInGivesItsSettingsAndTheDefaultsForTheRest) {
    // What each preset changes against the defaults; every other held setting
    // must come back to its default, whatever was set before.
    const std::map<std::string, std::map<std::string, std::string>> expected = {
        {"Investor", {}},
        {"Lookalike Hunt",
         {{"Ignore Chars", ""},
          {"Min Chars", "1"},
          {"Max Chars", "255"},
          {"Ignore Double Char", "0"},
          {"Lookalikes", "1"}}},
        {"New Registrations",
         {{"Ignore Chars", ""},
          {"Min Chars", "1"},
          {"Max Chars", "255"},
          {"Zone Owners", "1"},
          {"Qualify Start Only", "1"}}},
    };
    ASSERT_EQ(presets::BuiltIns().size(), expected.size());
    EXPECT_EQ(presets::BuiltIns().front().name, "Investor");
    for (const auto& [name, changes] : expected) {
        SCOPED_TRACE(name);
        const Preset* preset = presets::Find(presets::BuiltIns(), name);
        ASSERT_NE(preset, nullptr);
        MemoryProfileStore store = ChangedStore();
        presets::Apply(*preset, store);
        for (const SettingDef* def : presets::HeldSettings()) {
            const auto it = changes.find(std::string(def->name));
            const std::string want = it != changes.end() ? it->second
                                     : def->kind == SettingKind::Integer
                                         ? std::to_string(def->intDefault)
                                         : std::string(def->strDefault);
            EXPECT_EQ(Text(store, *def), want) << def->name;
        }
        // The files of the user's data, the export's form and the tray
        // setting stay as they were.
        for (const SettingDef* kept :
             {&s::kRejectList, &s::kKeepList, &s::kWatchList, &s::kDictionary, &s::kSuffixList,
              &s::kExportFormat, &s::kMinimize})
            EXPECT_EQ(Text(store, *kept), Text(ChangedStore(), *kept)) << kept->name;
    }
    EXPECT_TRUE(presets::Find(presets::BuiltIns(), "New Registrations")->wantsRejectList);
    EXPECT_FALSE(presets::Find(presets::BuiltIns(), "Lookalike Hunt")->wantsRejectList);
}

TEST(Presets, LookalikeHuntLetsEveryNameReachTheLookalikesFilter) {
    // The tests before the lookalikes filter that could reject a brand's
    // lookalike unseen are all off, as the run reads the settings.
    MemoryProfileStore store = ChangedStore();
    presets::Apply(*presets::Find(presets::BuiltIns(), "lookalike hunt"), store);
    const FilterSettings fs = FilterSettings::Load(store);
    EXPECT_EQ(fs.m_strIgnoreChars, "");
    EXPECT_LE(DecimalValue(fs.m_strMinChars), 1);
    EXPECT_GE(DecimalValue(fs.m_strMaxChars), 255);
    EXPECT_FALSE(fs.m_bIgnoreDoubleChar);
    EXPECT_EQ(fs.m_nLookalikes, 1);
}

// Without a stored "Lookalike Distance" each watch word has the distance its
// length gives; a stored 1 gives every word 1. A preset keeps which of the
// two it was made with, and the built-ins give the distance by length.
TEST(Presets, TheLookalikeDistanceStaysByLengthUnlessThePresetSetsOne) {
    const auto distanceSet = [](const ProfileStore& store) {
        return FilterSettings::Load(store).m_bLookalikeDistanceSet;
    };
    for (const Preset& builtIn : presets::BuiltIns()) {
        SCOPED_TRACE(builtIn.name);
        MemoryProfileStore store = ChangedStore();  // a distance of 8 stored
        ASSERT_TRUE(distanceSet(store));
        presets::Apply(builtIn, store);
        EXPECT_FALSE(distanceSet(store));
    }
    struct Case {
        const char* what;
        std::optional<int> stored;  // none: by length
    };
    for (const Case& c : {Case{"by length", std::nullopt}, Case{"one for every word", 1},
                          Case{"two for every word", 2}}) {
        SCOPED_TRACE(c.what);
        MemoryProfileStore made;
        if (c.stored)
            s::Write(made, s::kLookalikeDistance, *c.stored);
        const Preset preset = presets::Capture(made, "mine");
        // Through the user presets file and back, then applied over a store
        // that holds another distance.
        std::vector<Preset> read = presets::Parse(presets::Serialize({preset}));
        ASSERT_EQ(read.size(), 1u);
        MemoryProfileStore applied = ChangedStore();
        presets::Apply(read[0], applied);
        EXPECT_EQ(distanceSet(applied), c.stored.has_value());
        if (c.stored) {
            EXPECT_EQ(FilterSettings::Load(applied).m_nLookalikeDistance, *c.stored);
        }
    }
}

TEST(Presets, SavedPresetsComeBackWithTheirValuesByteForByte) {
    TempDir dir;
    const auto file = dir / "sub" / std::string(presets::kUserPresetsFileName);
    // Nothing saved yet: no presets and no file made by reading.
    std::vector<Preset> read;
    std::string error;
    ASSERT_TRUE(presets::Load(file, read, error)) << error;
    EXPECT_TRUE(read.empty());
    EXPECT_FALSE(std::filesystem::exists(file));

    MemoryProfileStore store;
    s::Write(store, s::kIgnoreChars, "a\\b\nc=[x]");  // escapes and a line end
    s::Write(store, s::kTextParseTokenString, " #;\r=\\n");
    s::Write(store, s::kMinChars, "3");
    s::Write(store, s::kLookalikes, 2);
    const std::vector<Preset> saved = {presets::Capture(store, "Short [com]"),
                                       presets::Capture(MemoryProfileStore(), "plain")};
    ASSERT_TRUE(presets::Save(file, saved, error)) << error;
    ASSERT_TRUE(presets::Load(file, read, error)) << error;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "Short [com]");
    EXPECT_EQ(read[1].name, "plain");

    MemoryProfileStore applied = ChangedStore();
    presets::Apply(read[0], applied);
    for (const SettingDef* def : presets::HeldSettings())
        EXPECT_EQ(Text(applied, *def), Text(store, *def)) << def->name;
}

TEST(Presets, ReadingSkipsWhatItDoesNotKnow) {
    // A setting of another version, a file setting a preset never holds, a
    // line without "=", a second preset of the same name and a nameless one
    // are skipped; a held setting the preset lacks takes its default.
    const std::vector<Preset> read = presets::Parse(
        "junk before any preset\r\n"
        "[Mine]\r\n"
        "Min Chars=2\r\n"
        "Future Setting=9\r\n"
        "Reject List=/tmp/old.txt\r\n"
        "no equals sign\r\n"
        "Min Chars=4\r\n"
        "[mine]\n"
        "Min Chars=8\n"
        "[]\n"
        "Max Chars=1\n");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, "Mine");
    ASSERT_EQ(read[0].values.size(), 1u);
    EXPECT_EQ(read[0].ValueOf(s::kMinChars), "4");
    EXPECT_EQ(read[0].ValueOf(s::kIgnoreChars), "-xyz");
    MemoryProfileStore store;
    s::Write(store, s::kRejectList, "/data/yesterday.zone");
    presets::Apply(read[0], store);
    EXPECT_EQ(s::ReadString(store, s::kRejectList), "/data/yesterday.zone");
}

TEST(Presets, NamesAndLookUp) {
    for (const char* bad : {"", " lead", "trail\t", "two\nlines", "cr\r"})
        EXPECT_FALSE(presets::IsValidName(bad)) << bad;
    EXPECT_TRUE(presets::IsValidName("My hunt & co."));
    // A user preset never hides a built-in of the same name.
    const std::vector<Preset> all = presets::WithUserPresets(
        {Preset{"INVESTOR", {{&s::kMinChars, "9"}}, false}, Preset{"Mine", {}, false}});
    ASSERT_EQ(all.size(), presets::BuiltIns().size() + 1);
    EXPECT_EQ(presets::Find(all, "investor")->ValueOf(s::kMinChars), "5");
    EXPECT_EQ(all.back().name, "Mine");
    EXPECT_EQ(presets::Find(all, "nope"), nullptr);
}

}  // namespace
}  // namespace velkarn::test
