// The filter table against the code it describes: every verdict has its
// row, the statistics come out as the rows say, the tests run in the order
// the rows give and the checks before a run look for what the rows need.
#include "core/filters/FilterTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/filters/CheckFilterSettings.h"
#include "core/filters/Dictionary.h"
#include "core/filters/FilterSettings.h"
#include "core/filters/FilterStatsRows.h"
#include "core/filters/ReferenceNames.h"
#include "core/list/WordLists.h"
#include "core/run/FilterRun.h"

using namespace velkarn;

namespace {

using V = FilterVerdict;

std::vector<V> AllVerdictsButPassed() {
    std::vector<V> all;
    for (size_t v = 0; v < kFilterVerdictCount; ++v)
        if (static_cast<V>(v) != V::Passed)
            all.push_back(static_cast<V>(v));
    return all;
}

std::string Names(const std::vector<V>& verdicts) {
    std::string text;
    for (const V v : verdicts)
        text += std::string(text.empty() ? "" : ", ") + std::string(VerdictName(v));
    return text;
}

// One name that each test, turned on as below, rejects by itself, and that
// cannot be converted to an international name's other form.
constexpr const char* kRejectedByAll = "xn--zz-.com";

std::shared_ptr<const ReferenceNames> NamesOf(std::string_view name) {
    auto names = std::make_shared<ReferenceNames>();
    names->Add(name);
    return names;
}

// Nothing on but what a test needs: no length or character limits.
FilterSettings Open() {
    FilterSettings s;
    s.m_strMinChars = "0";
    s.m_strMaxChars = "200";
    s.m_strIgnoreChars = "";
    return s;
}

// How to turn each test on so that it rejects kRejectedByAll, and only it;
// a new test adds its way here.
using TurnOn = void (*)(FilterSettings&, WordLists&);
const std::map<V, TurnOn>& Rejecting() {
    static const std::map<V, TurnOn> ways = {
        {V::Length, [](FilterSettings& s, WordLists&) { s.m_strMaxChars = "5"; }},
        {V::IgnoreChars, [](FilterSettings& s, WordLists&) { s.m_strIgnoreChars = "-"; }},
        {V::DoubleChar, [](FilterSettings& s, WordLists&) { s.m_bIgnoreDoubleChar = true; }},
        {V::AnyWords,
         [](FilterSettings& s, WordLists& w) {
             s.m_bAnyFilter = true;
             w.m_anyWords.AddName("qq");
         }},
        {V::StartWords,
         [](FilterSettings& s, WordLists& w) {
             s.m_bStartFilter = true;
             w.m_startWords.AddName("qq");
         }},
        {V::EndWords,
         [](FilterSettings& s, WordLists& w) {
             s.m_bEndFilter = true;
             w.m_endWords.AddName("qq");
         }},
        {V::ExcludeWords,
         [](FilterSettings& s, WordLists& w) {
             s.m_bExcludeFilter = true;
             w.m_excludeWords.AddName("zz");
         }},
        {V::Extension, [](FilterSettings& s, WordLists&) { s.m_strExtensionFilter = "net"; }},
        {V::Pattern, [](FilterSettings& s, WordLists&) { s.m_strPattern = "N"; }},
        {V::MatchExpression, [](FilterSettings& s, WordLists&) { s.m_strMatchExpression = "^q"; }},
        {V::RejectExpression,
         [](FilterSettings& s, WordLists&) { s.m_strRejectExpression = "zz"; }},
        {V::Idn, [](FilterSettings& s, WordLists&) { s.m_nIdnForm = kIdnToAscii; }},
        {V::RejectList,
         [](FilterSettings& s, WordLists&) { s.m_rejectNames = NamesOf(kRejectedByAll); }},
        {V::KeepList, [](FilterSettings& s, WordLists&) { s.m_keepNames = NamesOf("other.com"); }},
        {V::DictionaryWords,
         [](FilterSettings& s, WordLists&) {
             s.m_nDictionaryWords = 1;
             s.m_dictionary = std::make_shared<const Dictionary>(std::vector<std::string>{"shop"},
                                                                 s.m_nDictionaryMinLength);
         }},
        {V::HostName, [](FilterSettings& s, WordLists&) { s.m_bValidHostNames = true; }},
        {V::Lookalike,
         [](FilterSettings& s, WordLists& w) {
             s.m_nLookalikes = kLookalikesKeep;
             w.m_watchWords.AddName("paypal");
         }},
    };
    return ways;
}

V Judge(const std::vector<V>& on) {
    FilterSettings s = Open();
    WordLists words;
    for (const V v : on)
        Rejecting().at(v)(s, words);
    std::string name = kRejectedByAll;
    return ProcessName(s, words, name);
}

}  // namespace

TEST(FilterTable, EveryVerdictHasOneRowThatNamesIt) {
    std::map<V, int> rows;
    std::set<std::string_view> names, labels, keys;
    std::set<int> places;
    for (const FilterRow& row : FilterTable()) {
        ++rows[row.verdict];
        EXPECT_EQ(VerdictName(row.verdict), row.name);
        EXPECT_EQ(FindFilterRow(row.verdict), &row);
        for (const std::string_view text : {row.name, row.statsLabel, row.jsonKey})
            EXPECT_FALSE(text.empty()) << row.name;
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_TRUE(labels.insert(row.statsLabel).second) << row.statsLabel;
        EXPECT_TRUE(keys.insert(row.jsonKey).second) << row.jsonKey;
        EXPECT_TRUE(places.insert(row.testPlace).second) << row.name << " " << row.testPlace;
        EXPECT_NE(row.isOn, nullptr) << row.name;
        // Every value a test has is one the store and --set know.
        EXPECT_FALSE(row.settings.empty()) << row.name;
        for (const SettingDef* def : row.settings) {
            const SettingDef* known = settings::FindSetting(def->name);
            EXPECT_TRUE(known && known->section == def->section && known->kind == def->kind)
                << row.name << ": " << def->name;
        }
        // A file or a word list is named exactly when the test needs one.
        EXPECT_EQ((row.needs & kNeedsFile) != 0, row.file != nullptr) << row.name;
        EXPECT_EQ((row.needs & kNeedsWordList) != 0, row.wordList != nullptr) << row.name;
        EXPECT_TRUE(!row.file || row.Has(*row.file)) << row.name;
    }
    for (const V v : AllVerdictsButPassed())
        EXPECT_EQ(rows[v], 1) << "verdict " << static_cast<int>(v);
    EXPECT_EQ(rows.count(V::Passed), 0u);
    EXPECT_EQ(FindFilterRow(V::Passed), nullptr);
    EXPECT_EQ(VerdictName(V::Passed), "passed");
    // The places are 0, 1, 2, ... without a gap.
    ASSERT_FALSE(places.empty());
    EXPECT_EQ(*places.begin(), 0);
    EXPECT_EQ(*places.rbegin(), static_cast<int>(places.size()) - 1);
}

TEST(FilterTable, StatisticsShowEachTestsCountOnItsRowInTheRowsOrder) {
    FilterStats stats;
    for (size_t v = 0; v < kFilterVerdictCount; ++v)
        stats.m_byVerdict[v] = 1000 + v;
    stats.m_nDuplicates = 3;
    const std::vector<FilterStatsRow> lines = FilterStatsRows(stats, 5);
    const auto table = FilterTable();
    ASSERT_EQ(lines.size(), 4 + table.size());
    EXPECT_EQ(lines[0].count, stats.Total());
    EXPECT_EQ(lines[1].count, stats.Of(V::Passed));
    EXPECT_EQ(lines[2].count, 5u);
    EXPECT_EQ(lines[3].count, 3u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(lines[i].test.empty()) << lines[i].label;
        EXPECT_EQ(lines[i].jsonKey, lines[i].label);
    }
    for (size_t i = 0; i < table.size(); ++i) {
        const FilterStatsRow& line = lines[4 + i];
        EXPECT_EQ(line.label, table[i].statsLabel);
        EXPECT_EQ(line.jsonKey, table[i].jsonKey);
        EXPECT_EQ(line.test, table[i].name);
        EXPECT_EQ(line.count, stats.Of(table[i].verdict)) << line.label;
        EXPECT_EQ(line.level, 0);
    }
    // With nothing rejected, the lines shown only when they count something go.
    std::vector<std::string_view> shown;
    for (const FilterStatsRow& line : FilterStatsRows(FilterStats{}, 0))
        if (!line.test.empty())
            shown.push_back(line.test);
    std::vector<std::string_view> always;
    for (const FilterRow& row : table)
        if (row.shown == StatsLine::Always)
            always.push_back(row.name);
    EXPECT_EQ(shown, always);
}

// Every test turned on, each so that it alone rejects the same name: the
// verdict is the first test's. Turned off in turn, the tests give their
// compiled order, which must be the table's.
TEST(FilterTable, CompiledTestOrderIsTheTablesOrder) {
    std::vector<V> expected;
    {
        std::vector<const FilterRow*> rows;
        for (const FilterRow& row : FilterTable())
            rows.push_back(&row);
        std::sort(rows.begin(), rows.end(), [](const FilterRow* a, const FilterRow* b) {
            return a->testPlace < b->testPlace;
        });
        for (const FilterRow* row : rows)
            expected.push_back(row->verdict);
    }
    ASSERT_EQ(Rejecting().size(), expected.size()) << "a test without a way to turn it on here";
    // Each way rejects the name by its own test, so the order below is the tests'.
    for (const auto& [verdict, turnOn] : Rejecting())
        ASSERT_EQ(VerdictName(Judge({verdict})), VerdictName(verdict));

    std::vector<V> on;
    for (const auto& [verdict, turnOn] : Rejecting())
        on.push_back(verdict);
    std::vector<V> order;
    for (V v = Judge(on); v != V::Passed; v = Judge(on)) {
        const auto it = std::find(on.begin(), on.end(), v);
        ASSERT_NE(it, on.end()) << VerdictName(v) << " was turned off";
        order.push_back(v);
        on.erase(it);
    }
    EXPECT_TRUE(on.empty()) << Names(on);
    EXPECT_EQ(Names(order), Names(expected));
}

// A test that needs the public suffix list makes the check before a run
// load it, and one that does not leaves it alone.
TEST(FilterTable, TheCheckBeforeARunLoadsTheSuffixListATestNeeds) {
    const std::string missing = "/nonexistent/velkarn-test/public_suffix_list.dat";
    auto withList = [](FilterSettings s, const std::string& file) {
        s.m_strSuffixList = file;
        return s;
    };
    for (const FilterRow& row : FilterTable()) {
        FilterSettings s = Open();
        WordLists words;
        Rejecting().at(row.verdict)(s, words);
        EXPECT_TRUE(row.isOn(s)) << row.name;
        EXPECT_FALSE(CheckFilterSettings(withList(s, "")).has_value()) << row.name;
        const auto problem = CheckFilterSettings(withList(s, missing));
        if (row.needs & kNeedsSuffixList) {
            ASSERT_TRUE(problem.has_value()) << row.name;
            EXPECT_NE(problem->find(missing), std::string::npos) << *problem;
        } else {
            EXPECT_FALSE(problem.has_value()) << row.name << ": " << problem.value_or("");
        }
    }
    // A test that looks at the label before the suffix needs the list too,
    // as does cutting the suffix off the output names; with nothing on, the
    // list is not looked at.
    FilterSettings labelOnly = Open();
    labelOnly.m_bTestLabelOnly = true;
    FilterSettings cut = Open();
    cut.m_bStripTld = true;
    cut.m_nStripTldMode = 1;
    EXPECT_TRUE(CheckFilterSettings(withList(labelOnly, missing)).has_value());
    EXPECT_TRUE(CheckFilterSettings(withList(cut, missing)).has_value());
    EXPECT_FALSE(CheckFilterSettings(withList(Open(), missing)).has_value());
}
