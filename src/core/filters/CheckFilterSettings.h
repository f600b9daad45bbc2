#pragma once

#include <optional>
#include <string>

namespace velkarn {

struct FilterSettings;

// What would stop a run with these settings, as one line for the user: what
// a test of the filter table refuses of its own settings (length bounds that
// no name can meet, an expression that does not compile, a value out of
// range), a strip mode out of range, a public suffix list that cannot be
// loaded when the run needs one. Nothing when the run can start.
std::optional<std::string> CheckFilterSettings(const FilterSettings& settings);

}  // namespace velkarn
