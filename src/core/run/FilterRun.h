#pragma once

#include <string>
#include <string_view>

#include "core/filters/FilterRules.h"
#include "core/filters/FilterSettings.h"
#include "core/list/WordLists.h"

namespace velkarn {

// Runs one name through the cleaning, tests and rewriting steps with these
// settings and word lists. On Passed, name holds the output name; otherwise its
// content means nothing. Adds nothing to any list. It prepares the snapshot
// anew at every call; a loop over many names builds one FilterRules and calls
// FilterRules::Apply instead.
FilterVerdict ProcessName(const FilterSettings& settings, const WordLists& words,
                          std::string& name);

}  // namespace velkarn
