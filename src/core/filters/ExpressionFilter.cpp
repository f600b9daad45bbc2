#include "core/filters/ExpressionFilter.h"

#include <vector>

#include <re2/filtered_re2.h>
#include <re2/re2.h>

#include "core/base/CaseFold.h"

namespace velkarn {

namespace {

std::unique_ptr<re2::RE2> Compile(const std::string& expression) {
    if (expression.empty())
        return nullptr;
    re2::RE2::Options options;
    options.set_log_errors(false);
    return std::make_unique<re2::RE2>(expression, options);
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

}  // namespace

ExpressionFilter::ExpressionFilter(const std::string& text, bool shortcuts) : m_re(Compile(text)) {
    if (!shortcuts || !m_re || !m_re->ok())
        return;
    // RE2 finds the literal pieces a match needs (lower-cased); when the
    // expression cannot pass its filter with none of them present, a name
    // without any of them is settled without running the expression.
    re2::FilteredRE2 filter(2);
    int id = 0;
    if (filter.Add(text, m_re->options(), &id) != re2::RE2::NoError)
        return;
    std::vector<std::string> atoms;
    filter.Compile(&atoms);
    std::vector<int> potential;
    filter.AllPotentials({}, &potential);
    if (atoms.empty() || !potential.empty())
        return;
    m_bNeedsAtom = true;
    m_atoms = WordMatcher(atoms, WordMatcher::kContains);
}

ExpressionFilter::~ExpressionFilter() = default;
ExpressionFilter::ExpressionFilter(ExpressionFilter&&) noexcept = default;
ExpressionFilter& ExpressionFilter::operator=(ExpressionFilter&&) noexcept = default;

bool ExpressionFilter::Matches(const char* name, size_t n) const {
    if (!m_re)
        return false;
    if (m_bNeedsAtom && IsLowerAscii(name, n) && !m_atoms.ContainsHit(std::string_view(name, n)))
        return false;
    return m_re->Match(re2::StringPiece(name, n), 0, n, re2::RE2::UNANCHORED, nullptr, 0);
}

std::optional<std::string> ExpressionFilter::Error(const std::string& text) {
    const auto re = Compile(text);
    if (re && !re->ok())
        return re->error();
    return std::nullopt;
}

}  // namespace velkarn
