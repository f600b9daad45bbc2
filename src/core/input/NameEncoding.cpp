/*
 * Checks whether bytes are well-formed UTF-8 and converts Windows-1252 bytes to UTF-8. NameAsUtf8
 * runs the check on a name with a non-ASCII byte and converts it only when the check fails. Both
 * functions make one pass and keep nothing between calls.
 */
#include "core/input/NameEncoding.h"

#include <array>

namespace velkarn {

namespace {

// Windows-1252's bytes 80 to 9F; from A0 on it is Latin-1, the byte's own
// code point.
constexpr std::array<uint16_t, 32> kHigh1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

bool IsTail(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        size_t len = 0;
        // The second byte's range rules out overlong forms, surrogates and
        // code points past U+10FFFF.
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        // 80 to BF are tail bytes and C0 and C1 could only begin overlong forms, so none of them
        // may lead.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        // The length is tested first, so no byte at or past end is read and a sequence cut short
        // is refused.
        if (static_cast<size_t>(end - p) < len || p[1] < lo || p[1] > hi)
            return false;
        for (size_t i = 2; i < len; ++i)
            if (!IsTail(p[i]))
                return false;
        p += len;
    }
    return true;
}

void Windows1252ToUtf8(std::string_view bytes, std::string& buffer) {
    buffer.clear();
    // No byte grows beyond three, so the appends never reallocate.
    buffer.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        const uint32_t cp = c >= 0x80 && c < 0xA0 ? kHigh1252[c - 0x80] : c;
        if (cp < 0x80) {
            buffer.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            // Two bytes: E9 gives C3 (C0 | 3) and A9 (80 | 29).
            buffer.push_back(static_cast<char>(0xC0 | cp >> 6));
            buffer.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            // Three bytes, reached only through the table: 80 maps to U+20AC and gives E2 82 AC.
            buffer.push_back(static_cast<char>(0xE0 | cp >> 12));
            buffer.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
            buffer.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
}

}  // namespace velkarn
