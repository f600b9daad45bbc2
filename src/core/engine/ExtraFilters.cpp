#include "core/engine/ExtraFilters.h"

#include <algorithm>
#include <cstring>

#include <idn2.h>
#include <libpsl.h>
#include <re2/re2.h>

#include "core/engine/CaseFold.h"
#include "core/engine/FilterSettings.h"

namespace velkarn {

namespace {

bool IsSeparator(char c) {
    return c == ',' || c == ';' || c == ' ' || (c >= 9 && c <= 13);
}

// "com, .NET;co.uk" -> {"co.uk", "com", "net"}
std::vector<std::string> ParseExtensions(std::string_view text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSeparator(text[i]))
            ++i;
        size_t j = i;
        while (j < text.size() && !IsSeparator(text[j]))
            ++j;
        std::string_view item = text.substr(i, j - i);
        while (!item.empty() && item.front() == '.')
            item.remove_prefix(1);
        if (!item.empty()) {
            std::string ext(item);
            ToLowerAscii(ext);
            out.push_back(std::move(ext));
        }
        i = j;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::unique_ptr<re2::RE2> Compile(const std::string& expression) {
    if (expression.empty())
        return nullptr;
    re2::RE2::Options options;
    options.set_log_errors(false);
    return std::make_unique<re2::RE2>(expression, options);
}

bool NeedsPsl(const FilterSettings& s) {
    return !s.m_strExtensionFilter.empty() || !s.m_strPattern.empty() ||
           (s.m_bStripTld && s.m_nStripTldMode == 1);
}

// The system's list when there is one (kept up to date by its package), else
// the copy built into the library.
const psl_ctx_st* LoadPsl(bool& owned) {
    if (psl_ctx_t* latest = psl_latest(nullptr)) {
        owned = true;
        return latest;
    }
    owned = false;
    return psl_builtin();
}

bool IsVowel(unsigned char c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

}  // namespace

bool ExtraFilters::Wanted(const FilterSettings& s) {
    return s.m_nIdnForm != 0 || NeedsPsl(s) || !s.m_strMatchExpression.empty() ||
           !s.m_strRejectExpression.empty();
}

ExtraFilters::ExtraFilters(const FilterSettings& s)
    : m_nIdnForm(s.m_nIdnForm == kIdnToAscii || s.m_nIdnForm == kIdnToUnicode ? s.m_nIdnForm : 0),
      m_bCutSuffix(s.m_bStripTld && s.m_nStripTldMode == 1),
      m_extensions(ParseExtensions(s.m_strExtensionFilter)),
      m_match(Compile(s.m_strMatchExpression)),
      m_reject(Compile(s.m_strRejectExpression)) {
    // Pattern codes are capitals; every other character stands for itself,
    // compared with the lower-cased name.
    for (char c : s.m_strPattern)
        m_pattern.push_back(c == 'L' || c == 'N' || c == 'C' || c == 'V'
                                ? c
                                : static_cast<char>(FoldByte(static_cast<unsigned char>(c))));
    if (NeedsPsl(s))
        m_psl = LoadPsl(m_bOwnPsl);
    m_bHasTests = !m_extensions.empty() || !m_pattern.empty() || m_match || m_reject;
}

ExtraFilters::~ExtraFilters() {
    if (m_bOwnPsl)
        psl_free(const_cast<psl_ctx_t*>(m_psl));
}

FilterVerdict ExtraFilters::ConvertIdn(char* buf, size_t& n, size_t space, int64_t maxLen) const {
    // A plain ASCII name without an encoded label is the same in both forms.
    bool plain = true;
    for (size_t i = 0; i < n && plain; ++i)
        plain = static_cast<unsigned char>(buf[i]) < 0x80;
    if (plain && std::string_view(buf, n).find("xn--") == std::string_view::npos)
        return FilterVerdict::Passed;
    buf[n] = '\0';
    constexpr int kFlags = IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL;
    char* ascii = nullptr;
    // Both forms go through the ASCII one: that maps and checks the name
    // (UTS #46), so every spelling of a name ends as the same bytes.
    if (idn2_to_ascii_8z(buf, &ascii, kFlags) != IDN2_OK)
        return FilterVerdict::Idn;
    char* result = ascii;
    if (m_nIdnForm == kIdnToUnicode) {
        char* unicode = nullptr;
        const int rc = idn2_to_unicode_8z8z(ascii, &unicode, kFlags);
        idn2_free(ascii);
        if (rc != IDN2_OK)
            return FilterVerdict::Idn;
        result = unicode;
    }
    const size_t len = std::strlen(result);
    FilterVerdict verdict = FilterVerdict::Passed;
    if (static_cast<int64_t>(len) > maxLen)
        verdict = FilterVerdict::Length;  // the length test would refuse it anyway
    else if (len > space)
        verdict = FilterVerdict::Idn;
    else {
        std::memcpy(buf, result, len);
        n = len;
    }
    idn2_free(result);
    return verdict;
}

size_t ExtraFilters::SuffixStart(const char* name, size_t n) const {
    if (n == 0 || !m_psl)
        return n;
    // The longest suffix the registries' (ICANN) part of the list names: a
    // name under a company's suffix (myapp.blogspot.com) is a name of that
    // company's domain, whose extension is com. Tried from the left, so the
    // first hit is the longest; the list's default rule makes the last label
    // a suffix when nothing longer is.
    for (size_t i = 0; i < n;) {
        if (psl_is_public_suffix2(m_psl, name + i, PSL_TYPE_ICANN))
            return i;
        const void* dot = std::memchr(name + i, '.', n - i);
        if (!dot)
            break;
        i = static_cast<size_t>(static_cast<const char*>(dot) - name) + 1;
    }
    return n;
}

size_t ExtraFilters::CutSuffix(const char* name, size_t n) const {
    const size_t start = SuffixStart(name, n);
    if (start == 0 || start >= n || name[start - 1] != '.')
        return n;
    return start - 1;
}

bool ExtraFilters::PatternMatches(std::string_view label) const {
    if (label.size() != m_pattern.size())
        return false;
    for (size_t i = 0; i < label.size(); ++i) {
        const auto c = static_cast<unsigned char>(label[i]);
        const bool letter = c >= 'a' && c <= 'z';
        bool ok = false;
        switch (m_pattern[i]) {
            case 'L':
                ok = letter;
                break;
            case 'N':
                ok = c >= '0' && c <= '9';
                break;
            case 'C':
                ok = letter && !IsVowel(c);
                break;
            case 'V':
                ok = IsVowel(c);
                break;
            default:
                ok = label[i] == m_pattern[i];
                break;
        }
        if (!ok)
            return false;
    }
    return true;
}

FilterVerdict ExtraFilters::Test(const char* name, size_t n) const {
    if (!m_extensions.empty() || !m_pattern.empty()) {
        const size_t start = SuffixStart(name, n);
        // A name that is a public suffix and nothing more (co.uk, com) has no
        // label of its own: no extension or pattern passes it.
        const bool hasLabel = start > 0 && start < n && name[start - 1] == '.';
        if (!m_extensions.empty()) {
            const std::string_view suffix(name + start, n - start);
            if (!hasLabel || !std::binary_search(m_extensions.begin(), m_extensions.end(), suffix,
                                                 std::less<>()))
                return FilterVerdict::Extension;
        }
        if (!m_pattern.empty()) {
            if (!hasLabel)
                return FilterVerdict::Pattern;
            const std::string_view before(name, start - 1);
            const size_t dot = before.rfind('.');
            const std::string_view label =
                dot == std::string_view::npos ? before : before.substr(dot + 1);
            if (!PatternMatches(label))
                return FilterVerdict::Pattern;
        }
    }
    const re2::StringPiece text(name, n);
    if (m_match && !re2::RE2::PartialMatch(text, *m_match))
        return FilterVerdict::MatchExpression;
    if (m_reject && re2::RE2::PartialMatch(text, *m_reject))
        return FilterVerdict::RejectExpression;
    return FilterVerdict::Passed;
}

std::optional<std::string> CheckFilterSettings(const FilterSettings& s) {
    const std::pair<const char*, const std::string*> expressions[] = {
        {"Match Expression", &s.m_strMatchExpression},
        {"Reject Expression", &s.m_strRejectExpression}};
    for (const auto& [name, text] : expressions) {
        const auto re = Compile(*text);
        if (re && !re->ok())
            return std::string("\"") + name + "\" is not a valid expression: " + re->error();
    }
    if (s.m_nIdnForm < 0 || s.m_nIdnForm > 2)
        return "\"IDN Form\" must be 0, 1 or 2, not " + std::to_string(s.m_nIdnForm);
    if (s.m_nStripTldMode < 0 || s.m_nStripTldMode > 1)
        return "\"Proc-Strip TLD Mode\" must be 0 or 1, not " + std::to_string(s.m_nStripTldMode);
    if (NeedsPsl(s)) {
        bool owned = false;
        const psl_ctx_st* psl = LoadPsl(owned);
        if (!psl)
            return std::string("the public suffix list cannot be loaded");
        if (owned)
            psl_free(const_cast<psl_ctx_t*>(psl));
    }
    return std::nullopt;
}

}  // namespace velkarn
