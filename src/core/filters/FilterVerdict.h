#pragma once

#include <cstddef>
#include <string_view>

namespace velkarn {

// Why a name was rejected, or Passed. Count is not a verdict: it sizes the
// tables indexed by verdict, so a new test grows them with it. Everything
// else about a test (its name, its line of the statistics and their order,
// its place among the tests) is its row of the filter table (FilterTable.h),
// so the order here matters to nothing shown or stored.
enum class FilterVerdict {
    Passed,
    Length,
    IgnoreChars,
    DoubleChar,
    AnyWords,
    StartWords,
    EndWords,
    ExcludeWords,
    Extension,
    Pattern,
    MatchExpression,
    RejectExpression,
    Idn,
    RejectList,
    KeepList,
    DictionaryWords,
    Lookalike,
    HostName,
    Count
};

inline constexpr size_t kFilterVerdictCount = static_cast<size_t>(FilterVerdict::Count);

// A short English word for the verdict ("passed", "length", ...), for reports:
// the name in its row of the filter table.
std::string_view VerdictName(FilterVerdict verdict);

}  // namespace velkarn
