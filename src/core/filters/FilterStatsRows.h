#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/filters/FilterStats.h"

namespace velkarn {

// One line of a run's statistics: a label (lower case, as in "names read")
// with its count, and how deep it stands under the line before.
struct FilterStatsRow {
    std::string_view label;  // "rejected by" rows: the verdict's name follows
    std::string_view verdict;
    uint64_t count = 0;
    int level = 0;

    // The label with the verdict's name, if any: "rejected by length".
    std::string Text() const;
};

// The statistics of a finished run in the order they are shown: names read,
// names passed, of those how many are in the output list and how many were
// dropped as duplicates, then how many each test rejected (the reject and
// keep lists, the dictionary words and the lookalikes only when they rejected
// names).
std::vector<FilterStatsRow> FilterStatsRows(const FilterStats& stats, uint64_t outputNames);

}  // namespace velkarn
