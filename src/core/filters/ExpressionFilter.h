#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "core/filters/WordMatcher.h"

namespace re2 {
class RE2;
}

namespace velkarn {

// A match or reject expression (RE2 syntax, linear time), with what it
// cannot match without: an expression that needs some literal text cannot
// match a name without it, so such a name is settled without running it.
class ExpressionFilter {
public:
    // An empty text is no expression. Without shortcuts every name is run
    // through the expression (for comparison).
    ExpressionFilter(const std::string& text, bool shortcuts);
    ~ExpressionFilter();
    ExpressionFilter(ExpressionFilter&&) noexcept;
    ExpressionFilter& operator=(ExpressionFilter&&) noexcept;

    bool IsSet() const { return m_re != nullptr; }
    // Whether the expression finds a match in the name; never when there is
    // none, or it does not compile.
    bool Matches(const char* name, size_t n) const;

    // Why the text does not compile, in RE2's words; nothing when it does.
    static std::optional<std::string> Error(const std::string& text);

private:
    std::unique_ptr<re2::RE2> m_re;
    // Set when no match is possible in a text that holds none of the
    // expression's literal pieces (as RE2's own analysis finds them).
    bool m_bNeedsAtom = false;
    WordMatcher m_atoms;
};

}  // namespace velkarn
