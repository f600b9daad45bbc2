#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

// How many names the lookalikes filter matched to one watch word, or to
// several words summed (the others of a list cut short).
struct LookalikeWordHits {
    std::string word;  // empty for the others
    uint64_t names = 0;
    size_t words = 1;  // the words summed
};

// The watch words names matched, most names first (equal counts in the
// order of the word list), words no name matched left out. With more than
// most words, the first most - 1 and then one entry summing the rest.
std::vector<LookalikeWordHits> LookalikeHitsByWord(const FilterStats& stats,
                                                   size_t most = SIZE_MAX);

}  // namespace velkarn
