#include "core/filters/ExtraFilters.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <idn2.h>
#include <re2/filtered_re2.h>
#include <re2/re2.h>

#include "core/base/CaseFold.h"
#include "core/base/Utf8Text.h"
#include "core/filters/EditDistance.h"
#include "core/filters/FilterSettings.h"
#include "core/filters/PublicSuffixIndex.h"

namespace velkarn {

namespace {

bool IsSeparator(char c) {
    return c == ',' || c == ';' || c == ' ' || (c >= 9 && c <= 13);
}

// The other form of an international name (ASCII for Unicode, Unicode for
// xn--), or nothing when it has none or cannot be converted.
std::optional<std::string> OtherIdnForm(const std::string& name) {
    constexpr int kFlags = IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL;
    char* converted = nullptr;
    int rc = IDN2_OK;
    if (HasHighBytes(name))
        rc = idn2_to_ascii_8z(name.c_str(), &converted, kFlags);
    else if (name.find("xn--") != std::string::npos)
        rc = idn2_to_unicode_8z8z(name.c_str(), &converted, kFlags);
    else
        return std::nullopt;
    std::optional<std::string> out;
    if (rc == IDN2_OK && converted)
        out = FoldedText(converted);
    idn2_free(converted);
    return out;
}

// "com, .NET;co.uk;РФ" -> {"co.uk", "com", "net", "xn--p1ai", "рф"}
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
            std::string ext = FoldedText(item);
            if (std::optional<std::string> other = OtherIdnForm(ext))
                out.push_back(std::move(*other));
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
           (s.m_bStripTld && s.m_nStripTldMode == 1) || s.m_bTestLabelOnly ||
           s.m_nDictionaryWords > 0 || s.m_nLookalikes != 0;
}

// Plain ASCII without upper-case letters: a text that is its own lower-cased
// form, as the literal pieces of an expression are looked for in.
bool IsLowerAscii(const char* p, size_t n) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    uint64_t bad = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint64_t w = LoadWord(p + i);
        bad |= (w & (kOnes * 0x80)) | (FoldWord(w) ^ w);
    }
    if (i < n) {
        const uint64_t w = LoadTail(p + i, n - i);
        bad |= (w & (kOnes * 0x80)) | (FoldWord(w) ^ w);
    }
    return bad == 0;
}

bool IsVowel(char32_t c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

}  // namespace

bool ExtraFilters::Wanted(const FilterSettings& s) {
    return s.m_nIdnForm != 0 || NeedsPsl(s) || !s.m_strMatchExpression.empty() ||
           !s.m_strRejectExpression.empty();
}

namespace {

uint64_t ShortWord(std::string_view s) {
    return s.size() == 8 ? LoadWord(s.data()) : LoadTail(s.data(), s.size());
}

}  // namespace

void ExtraFilters::ShortList::Assign(std::vector<std::string> list) {
    items = std::move(list);
    words.clear();
    for (const std::string& item : items)
        words.push_back(item.size() <= 8 ? ShortWord(item) : 0);
}

bool ExtraFilters::ShortList::Holds(std::string_view s) const {
    if (s.size() <= 8) {
        const uint64_t w = ShortWord(s);
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].size() == s.size() && words[i] == w)
                return true;
        return false;
    }
    for (const std::string& item : items)
        if (item == s)
            return true;
    return false;
}

ExtraFilters::Expression ExtraFilters::MakeExpression(const std::string& text, bool shortcuts) {
    Expression e;
    e.re = Compile(text);
    if (!shortcuts || !e.re || !e.re->ok())
        return e;
    // RE2 finds the literal pieces a match needs (lower-cased); when the
    // expression cannot pass its filter with none of them present, a name
    // without any of them is settled without running the expression.
    re2::FilteredRE2 filter(2);
    int id = 0;
    if (filter.Add(text, e.re->options(), &id) != re2::RE2::NoError)
        return e;
    std::vector<std::string> atoms;
    filter.Compile(&atoms);
    std::vector<int> potential;
    filter.AllPotentials({}, &potential);
    if (atoms.empty() || !potential.empty())
        return e;
    e.needsAtom = true;
    e.atoms = WordMatcher(atoms, WordMatcher::kContains);
    return e;
}

bool ExtraFilters::Matches(const Expression& e, const char* name, size_t n) const {
    if (!e.re)
        return false;
    if (e.needsAtom && IsLowerAscii(name, n) && !e.atoms.ContainsHit(std::string_view(name, n)))
        return false;
    return e.re->Match(re2::StringPiece(name, n), 0, n, re2::RE2::UNANCHORED, nullptr, 0);
}

ExtraFilters::ExtraFilters(const FilterSettings& s, bool shortcuts)
    : m_bShortcuts(shortcuts),
      m_nIdnForm(s.m_nIdnForm == kIdnToAscii || s.m_nIdnForm == kIdnToUnicode ? s.m_nIdnForm : 0),
      m_bCutSuffix(s.m_bStripTld && s.m_nStripTldMode == 1),
      m_bLabelOnly(s.m_bTestLabelOnly),
      m_match(MakeExpression(s.m_strMatchExpression, shortcuts)),
      m_reject(MakeExpression(s.m_strRejectExpression, shortcuts)) {
    // Pattern codes are capitals; every other character stands for itself,
    // compared with the case-folded name. A pattern that is not valid UTF-8
    // is taken byte by byte.
    const bool utf8 = IsValidUtf8(s.m_strPattern);
    for (size_t i = 0; i < s.m_strPattern.size();) {
        const char32_t c = utf8 ? NextChar(s.m_strPattern.data(), i)
                                : static_cast<unsigned char>(s.m_strPattern[i++]);
        if (c == 'L' || c == 'N' || c == 'C' || c == 'V') {
            m_pattern.push_back(c);
        } else if (c < 0x80 || !utf8) {
            m_pattern.push_back(c < 0x80 ? FoldByte(static_cast<unsigned char>(c)) : c);
        } else {
            std::string one;
            AppendChar(one, c);
            const std::string folded = FoldedText(one);
            size_t k = 0;
            m_pattern.push_back(NextChar(folded.data(), k));
        }
    }
    m_extensions.Assign(ParseExtensions(s.m_strExtensionFilter));
    std::vector<std::string> last;
    for (const std::string& ext : m_extensions.items) {
        const size_t dot = ext.rfind('.');
        last.push_back(dot == std::string::npos ? ext : ext.substr(dot + 1));
    }
    std::sort(last.begin(), last.end());
    last.erase(std::unique(last.begin(), last.end()), last.end());
    m_lastLabels.Assign(std::move(last));
    if (NeedsPsl(s))
        m_suffixes = PublicSuffixIndex::ForFile(s.m_strSuffixList);
    m_bHasTests = !m_extensions.items.empty() || !m_pattern.empty() || m_match.re || m_reject.re;
}

ExtraFilters::~ExtraFilters() = default;

bool ExtraFilters::IsPlainHostName(std::string_view name) {
    // 1: a letter or digit, 2: a hyphen, 3: a full stop, 0: anything else.
    static constexpr auto kKind = [] {
        std::array<uint8_t, 256> k{};
        for (int c = 'a'; c <= 'z'; ++c)
            k[static_cast<size_t>(c)] = 1;
        for (int c = '0'; c <= '9'; ++c)
            k[static_cast<size_t>(c)] = 1;
        k['-'] = 2;
        k['.'] = 3;
        return k;
    }();
    const size_t n = name.size();
    if (n == 0 || n > 253)
        return false;
    const auto* u = reinterpret_cast<const unsigned char*>(name.data());
    auto labelOk = [u](size_t start, size_t end) {
        const size_t len = end - start;
        return len != 0 && len <= 63 && u[start] != '-' && u[end - 1] != '-' &&
               !(len >= 4 && u[start + 2] == '-' && u[start + 3] == '-');
    };
    size_t start = 0;  // of the current label
    for (size_t i = 0; i < n; ++i) {
        const uint8_t kind = kKind[u[i]];
        if (kind == 1)
            continue;
        if (kind == 0)
            return false;
        if (kind == 3) {
            if (!labelOk(start, i))
                return false;
            start = i + 1;
        }
    }
    return labelOk(start, n);
}

FilterVerdict ExtraFilters::ConvertIdn(char* buf, size_t& n, size_t space, int64_t maxLen) const {
    // The library returns a plain host name unchanged in both forms; the
    // length test that follows judges it as it would the converted one.
    if (m_bShortcuts && IsPlainHostName(std::string_view(buf, n)))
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
    if (static_cast<int64_t>(CountChars(result, len)) > maxLen)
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
    if (n == 0 || !m_suffixes)
        return n;
    // The longest suffix the registries' (ICANN) part of the list names: a
    // name under a company's suffix (myapp.blogspot.com) is a name of that
    // company's domain, whose extension is com.
    return m_bShortcuts ? m_suffixes->SuffixStart(name, n)
                        : m_suffixes->SuffixStartByLibrary(name, n);
}

bool ExtraFilters::LastLabelFits(const char* name, size_t n) const {
    size_t from = n;
    while (from > 0 && name[from - 1] != '.')
        --from;
    return m_lastLabels.Holds(std::string_view(name + from, n - from));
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

bool ExtraFilters::PatternCharMatches(char32_t code, char32_t c) const {
    switch (code) {
        case 'L':
            return c < 0x80 ? c >= 'a' && c <= 'z' : IsLetterChar(c);
        case 'N':
            return c < 0x80 ? c >= '0' && c <= '9' : IsDigitChar(c);
        case 'C':
        case 'V': {
            // Latin letters with or without marks (é is a vowel, ç a
            // consonant); letters of other scripts are neither.
            const char32_t base = c < 0x80 ? (c >= 'a' && c <= 'z' ? c : 0) : LatinBase(c);
            return base != 0 && IsVowel(base) == (code == 'V');
        }
        default:
            return c == code;
    }
}

bool ExtraFilters::PatternMatches(std::string_view label) const {
    // A label that is not valid UTF-8 is matched byte by byte.
    const bool chars = HasHighBytes(label) && IsValidUtf8(label);
    size_t k = 0;
    for (size_t i = 0; i < label.size(); ++k) {
        if (k == m_pattern.size())
            return false;
        const char32_t c =
            chars ? NextChar(label.data(), i) : static_cast<unsigned char>(label[i++]);
        // Byte by byte, a byte above 0x7F is no letter: only itself matches it.
        if (!chars && c >= 0x80 ? m_pattern[k] != c : !PatternCharMatches(m_pattern[k], c))
            return false;
    }
    return k == m_pattern.size();
}

FilterVerdict ExtraFilters::Test(const char* name, size_t n) const {
    // The suffix ends with the name's last label, so a name whose last label
    // ends none of the extensions has none of them.
    if (m_bShortcuts && !m_extensions.items.empty() && !LastLabelFits(name, n))
        return FilterVerdict::Extension;
    if (!m_extensions.items.empty() || !m_pattern.empty()) {
        const size_t start = SuffixStart(name, n);
        // A name that is a public suffix and nothing more (co.uk, com) has no
        // label of its own: no extension or pattern passes it.
        const bool hasLabel = start > 0 && start < n && name[start - 1] == '.';
        if (!m_extensions.items.empty()) {
            const std::string_view suffix(name + start, n - start);
            if (!hasLabel || !m_extensions.Holds(suffix))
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
    if (m_match.re && !Matches(m_match, name, n))
        return FilterVerdict::MatchExpression;
    if (m_reject.re && Matches(m_reject, name, n))
        return FilterVerdict::RejectExpression;
    return FilterVerdict::Passed;
}

std::optional<std::string> CheckFilterSettings(const FilterSettings& s) {
    // Such bounds would empty the output list and fill it with nothing.
    const int32_t minChars = s.MinChars();
    const int32_t maxChars = s.MaxChars();
    if (maxChars < 0)
        return "\"Max Chars\" is " + std::to_string(maxChars) + ", below 0: no name can pass";
    if (minChars > maxChars)
        return "\"Min Chars\" (" + std::to_string(minChars) + ") is greater than \"Max Chars\" (" +
               std::to_string(maxChars) + "): no name can pass";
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
    if (s.m_nDictionaryWords < 0 || s.m_nDictionaryWords > kMaxDictionaryWords)
        return "\"Dictionary Words\" must be 0 to " + std::to_string(kMaxDictionaryWords) +
               ", not " + std::to_string(s.m_nDictionaryWords);
    if (s.m_nDictionaryWords > 0 && s.m_nDictionaryMinLength < 1)
        return "\"Dictionary Min Length\" must be 1 or more, not " +
               std::to_string(s.m_nDictionaryMinLength);
    if (s.m_nLookalikes < kLookalikesOff || s.m_nLookalikes > kLookalikesReject)
        return "\"Lookalikes\" must be 0, 1 or 2, not " + std::to_string(s.m_nLookalikes);
    if (s.m_nLookalikes != kLookalikesOff &&
        (s.m_nLookalikeDistance < 0 || s.m_nLookalikeDistance > kMaxEditDistance))
        return "\"Lookalike Distance\" must be 0 to " + std::to_string(kMaxEditDistance) +
               ", not " + std::to_string(s.m_nLookalikeDistance);
    if (s.m_nStripTldMode < 0 || s.m_nStripTldMode > 1)
        return "\"Proc-Strip TLD Mode\" must be 0 or 1, not " + std::to_string(s.m_nStripTldMode);
    if (NeedsPsl(s)) {
        std::string why;
        if (!PublicSuffixIndex::ForFile(s.m_strSuffixList, &why))
            return why;
    }
    return std::nullopt;
}

}  // namespace velkarn
