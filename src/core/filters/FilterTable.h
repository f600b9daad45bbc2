#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/filters/FilterVerdict.h"
#include "core/list/WordLists.h"
#include "core/storage/Settings.h"

namespace velkarn {

struct FilterSettings;

// What a test needs beside the name while it is on: what the checks before a
// run look for, and what a run prepares.
enum FilterNeeds : unsigned {
    kNeedsNothing = 0,
    kNeedsSuffixList = 1u << 0,  // the public suffix list ("Public Suffix List")
    kNeedsWordList = 1u << 1,    // a word list: FilterRow::wordList
    kNeedsFile = 1u << 2,        // a file read before the run: FilterRow::file names it
};

// Whether a test's line of the statistics shows when it rejected no name.
enum class StatsLine { Always, IfAny };

// One test of the filter run, as everything but its code sees it: the
// statistics, the reports, the checks before a run, what a run prepares.
// The test itself is compiled into FilterRules (and the further filters
// into ExtraFilters); a test there checks that their order is the table's.
struct FilterRow {
    FilterVerdict verdict;
    std::string_view name;        // VerdictName: "length"
    std::string_view statsLabel;  // its line of the statistics: "rejected by length"
    std::string_view jsonKey;     // its count's key in --stats=json
    StatsLine shown = StatsLine::Always;
    int testPlace = 0;  // where a name meets it: 0 first
    unsigned needs = kNeedsNothing;
    CSerStringArray WordLists::*wordList = nullptr;  // with kNeedsWordList
    const SettingDef* file = nullptr;                // with kNeedsFile
    // Its values of section "Settings". A test that has "Test Label Only"
    // among them looks at the label before the public suffix when that is
    // set, and so needs the suffix list then.
    std::span<const SettingDef* const> settings;
    bool (*isOn)(const FilterSettings&) = nullptr;
    // What about its own settings stops a run, as one line for the user;
    // null when nothing can.
    std::optional<std::string> (*check)(const FilterSettings&) = nullptr;

    bool Has(const SettingDef& def) const;
};

// Every test, in the order of the statistics: one row per verdict but Passed.
std::span<const FilterRow> FilterTable();
// The row of a verdict, or null (Passed).
const FilterRow* FindFilterRow(FilterVerdict verdict);

// Whether a run with these settings uses the public suffix list: a test that
// is on needs it, or cutting the whole public suffix from the output names.
bool NeedsSuffixList(const FilterSettings& settings);

}  // namespace velkarn
