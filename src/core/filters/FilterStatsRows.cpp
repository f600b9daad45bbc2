#include "core/filters/FilterStatsRows.h"

#include "core/filters/FilterTable.h"

namespace velkarn {

std::vector<FilterStatsRow> FilterStatsRows(const FilterStats& s, uint64_t outputNames) {
    // Every name read met one verdict; the names that passed either went to
    // the output list or were dropped as equal to a name already there.
    std::vector<FilterStatsRow> rows = {
        {"names read", "names read", {}, s.Total(), 0},
        {"names passed", "names passed", {}, s.Of(FilterVerdict::Passed), 0},
        {"in the output list", "in the output list", {}, outputNames, 1},
        {"dropped as duplicates", "dropped as duplicates", {}, s.m_nDuplicates, 1},
    };
    for (const FilterRow& test : FilterTable()) {
        const uint64_t count = s.Of(test.verdict);
        if (test.shown == StatsLine::Always || count != 0)
            rows.push_back({test.statsLabel, test.jsonKey, test.name, count, 0});
    }
    return rows;
}

}  // namespace velkarn
