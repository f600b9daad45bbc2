#pragma once

#include <string>
#include <string_view>

namespace velkarn {

// The pattern filter: the label before the public suffix must fit the
// pattern character for character, L a letter, N a digit, C a consonant, V
// a vowel, any other character itself (compared with the case-folded name).
class PatternFilter {
public:
    PatternFilter() = default;
    // A pattern that is not valid UTF-8 is taken byte by byte.
    explicit PatternFilter(const std::string& text);

    bool IsEmpty() const { return m_pattern.empty(); }
    // A label that is not valid UTF-8 is matched byte by byte.
    bool Matches(std::string_view label) const;

private:
    static bool CharMatches(char32_t code, char32_t c);

    std::u32string m_pattern;  // codes L N C V, other characters folded
};

}  // namespace velkarn
