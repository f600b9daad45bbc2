#include "core/filters/CheckFilterSettings.h"

#include "core/filters/FilterSettings.h"
#include "core/filters/FilterTable.h"
#include "core/filters/PublicSuffixIndex.h"
#include "core/storage/Settings.h"

namespace velkarn {

std::optional<std::string> CheckFilterSettings(const FilterSettings& s) {
    // The tests' own settings first, in the order of the table, so that of
    // several problems the same one is said each time.
    for (const FilterRow& row : FilterTable())
        if (row.check)
            if (std::optional<std::string> problem = row.check(s))
                return problem;
    // The output steps after the tests.
    if (s.m_nStripTldMode < 0 || s.m_nStripTldMode > 1)
        return "\"" + std::string(settings::kStripTldMode.name) + "\" must be 0 or 1, not " +
               std::to_string(s.m_nStripTldMode);
    if (NeedsSuffixList(s)) {
        std::string why;
        if (!PublicSuffixIndex::ForFile(s.m_strSuffixList, &why))
            return why;
    }
    return std::nullopt;
}

}  // namespace velkarn
