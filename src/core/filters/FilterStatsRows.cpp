#include "core/filters/FilterStatsRows.h"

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
    for (size_t v = 1; v < kFilterVerdictCount; ++v) {
        // The rows of the lists and of the word filters come only once they
        // rejected something, so the statistics of a run without them read as
        // they always have.
        const auto verdict = static_cast<FilterVerdict>(v);
        const bool shownIfAny = verdict >= FilterVerdict::RejectList;
        if (!shownIfAny || s.m_byVerdict[v] != 0)
            rows.push_back({"rejected by", VerdictName(verdict), s.m_byVerdict[v], 0});
    }
    return rows;
}

}  // namespace velkarn
