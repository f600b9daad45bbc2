#include "core/engine/FilterStatsRows.h"

#include <string>

namespace velkarn {

std::string FilterStatsRow::Text() const {
    std::string text(label);
    if (!verdict.empty()) {
        text += ' ';
        text += verdict;
    }
    return text;
}

std::vector<FilterStatsRow> FilterStatsRows(const FilterStats& s, uint64_t outputNames) {
    // Every name read met one verdict; the names that passed either went to
    // the output list or were dropped as equal to a name already there.
    std::vector<FilterStatsRow> rows = {
        {"names read", {}, s.Total(), 0},
        {"names passed", {}, s.Of(FilterVerdict::Passed), 0},
        {"in the output list", {}, outputNames, 1},
        {"dropped as duplicates", {}, s.m_nDuplicates, 1},
    };
    for (size_t v = 1; v < kFilterVerdictCount; ++v)
        rows.push_back(
            {"rejected by", VerdictName(static_cast<FilterVerdict>(v)), s.m_byVerdict[v], 0});
    return rows;
}

}  // namespace velkarn
