#pragma once

#include <optional>
#include <string>

namespace velkarn {

struct FilterSettings;
struct WordLists;

// Readies the dictionary words and lookalikes filters for a run: loads the
// dictionary into settings.m_dictionary when the filter is on (and, where it
// can be read, for the lookalikes filter, which takes its words for ordinary
// ones), and refuses a lookalikes filter without a watch word. Returns what stops the run, as one
// line for the user (naming the dictionary file); nothing when it can start.
// Either filter with nothing to compare with would otherwise reject, or pass,
// every name without a word said.
std::optional<std::string> PrepareWordFilters(FilterSettings& settings, const WordLists& words);

}  // namespace velkarn
