#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/base/CaseFold.h"

namespace velkarn {

// Names are bytes; a name that is valid UTF-8 is judged by its characters
// (Unicode code points), any other keeps the rules of single bytes.

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const char* p, size_t n);
inline bool IsValidUtf8(std::string_view s) {
    return IsValidUtf8(s.data(), s.size());
}

// The characters of valid UTF-8 text (the bytes that start one).
inline size_t CountChars(const char* p, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < n; ++i)
        count += (static_cast<unsigned char>(p[i]) & 0xC0) != 0x80;
    return count;
}

// The code point at p[i] of valid UTF-8 text; i moves past it.
char32_t NextChar(const char* p, size_t& i);

// Appends c in UTF-8.
void AppendChar(std::string& out, char32_t c);

// The form in which names beyond ASCII are compared and tested, as
// international names are: Unicode's simple case folding, the characters
// drawn as nothing (default-ignorable: zero-width spaces and joiners,
// direction marks, the soft hyphen, U+FEFF) taken out, and NFC, of valid
// UTF-8 text, written to out (which must not overlap in and has room for
// MaxFoldedSize(n) bytes); returns the new length. ASCII stays where it is
// with A-Z lower-cased. Composing never grows the text, but a few characters
// that NFC leaves decomposed take up to three times their bytes (U+1D160).
size_t FoldUtf8(const char* in, size_t n, char* out);
constexpr size_t MaxFoldedSize(size_t n) {
    return 3 * n + 1;
}

// The folded form of a text as names are compared: valid UTF-8 by simple case
// folding, anything else with only A-Z lower-cased.
std::string FoldedText(std::string_view text);

// Letters and digits of any script (for names that are valid UTF-8).
bool IsLetterChar(char32_t c);
bool IsDigitChar(char32_t c);

// The Latin letter a-z a letter is written on (é -> e, ø -> o), or 0 when it
// is not a Latin letter.
char32_t LatinBase(char32_t c);

}  // namespace velkarn
