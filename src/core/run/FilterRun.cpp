#include "core/run/FilterRun.h"

namespace velkarn {

FilterVerdict ProcessName(const FilterSettings& settings, const WordLists& words,
                          std::string& name) {
    const FilterRules rules(settings, words);
    std::string out;
    const FilterVerdict verdict = rules.Apply(name, out);
    if (verdict == FilterVerdict::Passed)
        name.swap(out);
    return verdict;
}

std::string_view VerdictName(FilterVerdict verdict) {
    switch (verdict) {
        case FilterVerdict::Passed:
            return "passed";
        case FilterVerdict::Length:
            return "length";
        case FilterVerdict::IgnoreChars:
            return "ignore chars";
        case FilterVerdict::DoubleChar:
            return "double char";
        case FilterVerdict::AnyWords:
            return "any words";
        case FilterVerdict::StartWords:
            return "start words";
        case FilterVerdict::EndWords:
            return "end words";
        case FilterVerdict::ExcludeWords:
            return "exclude words";
        case FilterVerdict::Extension:
            return "extension";
        case FilterVerdict::Pattern:
            return "pattern";
        case FilterVerdict::MatchExpression:
            return "match expression";
        case FilterVerdict::RejectExpression:
            return "reject expression";
        case FilterVerdict::Idn:
            return "idn conversion";
        case FilterVerdict::RejectList:
            return "reject list";
        case FilterVerdict::KeepList:
            return "keep list";
        case FilterVerdict::DictionaryWords:
            return "dictionary words";
        case FilterVerdict::Lookalike:
            return "lookalikes";
        case FilterVerdict::Count:
            break;
    }
    return "unknown";
}

}  // namespace velkarn
