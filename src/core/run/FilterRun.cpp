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

}  // namespace velkarn
