#include "core/filters/ExtraFilters.h"

#include "core/filters/FilterSettings.h"
#include "core/filters/FilterTable.h"
#include "core/filters/PublicSuffixIndex.h"

namespace velkarn {

bool ExtraFilters::Wanted(const FilterSettings& s) {
    return s.m_nIdnForm != 0 || NeedsSuffixList(s) || !s.m_strMatchExpression.empty() ||
           !s.m_strRejectExpression.empty();
}

ExtraFilters::ExtraFilters(const FilterSettings& s, bool shortcuts)
    : m_bShortcuts(shortcuts),
      m_idn(s.m_nIdnForm, shortcuts),
      m_bCutSuffix(s.m_bStripTld && s.m_nStripTldMode == 1),
      m_bLabelOnly(s.m_bTestLabelOnly),
      m_extensions(s.m_strExtensionFilter),
      m_pattern(s.m_strPattern),
      m_match(s.m_strMatchExpression, shortcuts),
      m_reject(s.m_strRejectExpression, shortcuts) {
    if (NeedsSuffixList(s))
        m_suffixes = PublicSuffixIndex::ForFile(s.m_strSuffixList);
    m_bHasTests =
        !m_extensions.IsEmpty() || !m_pattern.IsEmpty() || m_match.IsSet() || m_reject.IsSet();
}

ExtraFilters::~ExtraFilters() = default;

size_t ExtraFilters::SuffixStart(const char* name, size_t n) const {
    if (n == 0 || !m_suffixes)
        return n;
    // The longest suffix the registries' (ICANN) part of the list names: a
    // name under a company's suffix (myapp.blogspot.com) is a name of that
    // company's domain, whose extension is com.
    return m_bShortcuts ? m_suffixes->SuffixStart(name, n)
                        : m_suffixes->SuffixStartByLibrary(name, n);
}

size_t ExtraFilters::CutSuffix(const char* name, size_t n) const {
    const size_t start = SuffixStart(name, n);
    if (start == 0 || start >= n || name[start - 1] != '.')
        return n;
    return start - 1;
}

std::pair<size_t, size_t> ExtraFilters::LabelBeforeSuffix(const char* name, size_t n) const {
    const size_t start = SuffixStart(name, n);
    if (start == 0 || start >= n || name[start - 1] != '.')
        return {0, n};
    size_t from = start - 1;
    while (from > 0 && name[from - 1] != '.')
        --from;
    return {from, start - 1 - from};
}

FilterVerdict ExtraFilters::Test(const char* name, size_t n) const {
    // The suffix ends with the name's last label, so a name whose last label
    // ends none of the extensions has none of them.
    if (m_bShortcuts && !m_extensions.IsEmpty() && !m_extensions.LastLabelFits(name, n))
        return FilterVerdict::Extension;
    if (!m_extensions.IsEmpty() || !m_pattern.IsEmpty()) {
        const size_t start = SuffixStart(name, n);
        // A name that is a public suffix and nothing more (co.uk, com) has no
        // label of its own: no extension or pattern passes it.
        const bool hasLabel = start > 0 && start < n && name[start - 1] == '.';
        if (!m_extensions.IsEmpty()) {
            const std::string_view suffix(name + start, n - start);
            if (!hasLabel || !m_extensions.Holds(suffix))
                return FilterVerdict::Extension;
        }
        if (!m_pattern.IsEmpty()) {
            if (!hasLabel)
                return FilterVerdict::Pattern;
            const std::string_view before(name, start - 1);
            const size_t dot = before.rfind('.');
            const std::string_view label =
                dot == std::string_view::npos ? before : before.substr(dot + 1);
            if (!m_pattern.Matches(label))
                return FilterVerdict::Pattern;
        }
    }
    if (m_match.IsSet() && !m_match.Matches(name, n))
        return FilterVerdict::MatchExpression;
    if (m_reject.IsSet() && m_reject.Matches(name, n))
        return FilterVerdict::RejectExpression;
    return FilterVerdict::Passed;
}

}  // namespace velkarn
