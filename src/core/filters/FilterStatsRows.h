#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/filters/FilterStats.h"

namespace velkarn {

// One line of a run's statistics: a label (lower case, as in "names read")
// with its count, and how deep it stands under the line before.
struct FilterStatsRow {
    std::string_view label;    // "names read", "rejected by length"
    std::string_view jsonKey;  // the count's key in --stats=json
    std::string_view test;     // a test's line: its name ("length"); empty for the others
    uint64_t count = 0;
    int level = 0;
};

// The statistics of a finished run in the order they are shown: names read,
// names passed, of those how many are in the output list and how many were
// dropped as duplicates, then how many each test rejected, in the order and
// with the labels of the filter table (a test whose line shows only when it
// rejected names, only then).
std::vector<FilterStatsRow> FilterStatsRows(const FilterStats& stats, uint64_t outputNames);

}  // namespace velkarn
