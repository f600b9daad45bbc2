#include "core/filters/PatternFilter.h"

#include "core/base/CaseFold.h"
#include "core/base/Utf8Text.h"

namespace velkarn {

namespace {

bool IsVowel(char32_t c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

}  // namespace

PatternFilter::PatternFilter(const std::string& text) {
    // Pattern codes are capitals; every other character stands for itself,
    // compared with the case-folded name.
    const bool utf8 = IsValidUtf8(text);
    for (size_t i = 0; i < text.size();) {
        const char32_t c = utf8 ? NextChar(text.data(), i) : static_cast<unsigned char>(text[i++]);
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
}

bool PatternFilter::CharMatches(char32_t code, char32_t c) {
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

bool PatternFilter::Matches(std::string_view label) const {
    const bool chars = HasHighBytes(label) && IsValidUtf8(label);
    size_t k = 0;
    for (size_t i = 0; i < label.size(); ++k) {
        if (k == m_pattern.size())
            return false;
        const char32_t c =
            chars ? NextChar(label.data(), i) : static_cast<unsigned char>(label[i++]);
        // Byte by byte, a byte above 0x7F is no letter: only itself matches it.
        if (!chars && c >= 0x80 ? m_pattern[k] != c : !CharMatches(m_pattern[k], c))
            return false;
    }
    return k == m_pattern.size();
}

}  // namespace velkarn
