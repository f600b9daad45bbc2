/*
 * Turns the counts of a finished run into lists ready to show: the lines of the statistics, with
 * the rows of the filter table for the tests, and the watch words ranked by their matches. Both
 * functions only read the counts.
 */
#include "core/filters/FilterStatsRows.h"

#include <algorithm>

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

std::vector<LookalikeWordHits> LookalikeHitsByWord(const FilterStats& s, size_t most) {
    std::vector<LookalikeWordHits> hits;
    // The word list pointer stays null until a name matches, so it is followed only for a count
    // above 0.
    for (size_t i = 0; i < s.m_lookalikeHits.size(); ++i)
        if (s.m_lookalikeHits[i] != 0)
            hits.push_back({(*s.m_lookalikeWords)[i], s.m_lookalikeHits[i], 1});
    std::stable_sort(
        hits.begin(), hits.end(),
        [](const LookalikeWordHits& a, const LookalikeWordHits& b) { return a.names > b.names; });
    // With counts 9, 5, 3 and 2 and a most of 3, the 9 and 5 stay and the last entry sums 5 names
    // over 2 words. A most of 0 cuts nothing; most - 1 would wrap there.
    if (most > 0 && hits.size() > most) {
        LookalikeWordHits others{{}, 0, 0};
        for (size_t i = most - 1; i < hits.size(); ++i) {
            others.names += hits[i].names;
            ++others.words;
        }
        hits.resize(most - 1);
        hits.push_back(std::move(others));
    }
    return hits;
}

}  // namespace velkarn
