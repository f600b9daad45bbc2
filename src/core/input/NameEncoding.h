#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace velkarn {

// Names are kept as UTF-8. A name that is not valid UTF-8 comes from a text
// saved in the Windows ("ANSI") code page, 1252, and is converted from it.

// True when no byte of the text is 0x80 or above.
inline bool IsAscii(std::string_view text) {
    const char* p = text.data();
    const size_t n = text.size();
    // Wide loads, the last one overlapping the one before, so that a short
    // name costs one or two loads and no loop over its last bytes.
    const auto load8 = [p](size_t at) {
        uint64_t word;
        std::memcpy(&word, p + at, 8);
        return word;
    };
    if (n >= 8) {
        uint64_t any = load8(n - 8);
        for (size_t i = 0; i + 8 < n; i += 8)
            any |= load8(i);
        return (any & 0x8080808080808080u) == 0;
    }
    if (n >= 4) {
        uint32_t a;
        uint32_t b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        return ((a | b) & 0x80808080u) == 0;
    }
    unsigned any = 0;
    for (size_t i = 0; i < n; ++i)
        any |= static_cast<unsigned char>(p[i]);
    return (any & 0x80) == 0;
}

// True when the bytes are well-formed UTF-8: no overlong form, no surrogate,
// nothing past U+10FFFF, no sequence cut short.
bool IsUtf8(std::string_view bytes);

// The bytes read as Windows-1252, in UTF-8, replacing buffer's contents. The
// five bytes the code page leaves undefined (81 8D 8F 90 9D) become the C1
// controls of the same value, as Windows converts them.
void Windows1252ToUtf8(std::string_view bytes, std::string& buffer);

// The name as UTF-8: itself when it is ASCII or valid UTF-8, else its
// Windows-1252 reading, converted in buffer (valid until buffer changes).
inline std::string_view NameAsUtf8(std::string_view name, std::string& buffer) {
    if (IsAscii(name) || IsUtf8(name))
        return name;
    Windows1252ToUtf8(name, buffer);
    return buffer;
}

// The text without the UTF-8 byte-order mark (U+FEFF) it may begin with.
inline std::string_view WithoutUtf8Bom(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    return text;
}

}  // namespace velkarn
