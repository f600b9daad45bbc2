#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace velkarn {

// Names compare equal when they are equal after Unicode's simple case folding
// (MÜNCHEN.DE and münchen.de are one name). A name that is not valid UTF-8 has
// only its letters A-Z folded, every other byte must match exactly. Plain
// ASCII names, nearly all of them, take the fast paths here, eight bytes at a
// time; the rest goes through CaseFold.cpp.

inline unsigned char FoldByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// Lower-cases the bytes 'A'..'Z' of a little block of eight, leaving the rest.
inline uint64_t FoldWord(uint64_t x) {
    constexpr uint64_t ones = 0x0101010101010101ULL;
    const uint64_t heptets = x & (0x7FULL * ones);
    const uint64_t geA = heptets + (0x80ULL - 'A') * ones;
    const uint64_t gtZ = heptets + (0x80ULL - 'Z' - 1) * ones;
    const uint64_t isUpper = geA & ~gtZ & ~x & (0x80ULL * ones);
    return x | (isUpper >> 2);
}

inline uint64_t LoadWord(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// The n < 8 bytes at p, as memcpy into a zeroed word would place them on a
// little-endian machine. Two overlapping fixed-size loads instead of a call to
// memcpy with a variable size, which costs more than the rest of a short hash.
inline uint64_t LoadTail(const char* p, size_t n) {
    if (n >= 4) {
        uint32_t lo;
        uint32_t hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + n - 4, 4);
        return lo | (uint64_t{hi} << ((n - 4) * 8));
    }
    if (n == 0)
        return 0;
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint64_t{u[0]} | (uint64_t{u[n / 2]} << (n / 2 * 8)) |
           (uint64_t{u[n - 1]} << ((n - 1) * 8));
}

// Equal ignoring the case of A-Z only, byte for byte otherwise.
inline bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    const char* pa = a.data();
    const char* pb = b.data();
    size_t n = a.size();
    while (n >= 8) {
        if (FoldWord(LoadWord(pa)) != FoldWord(LoadWord(pb)))
            return false;
        pa += 8;
        pb += 8;
        n -= 8;
    }
    return n == 0 || FoldWord(LoadTail(pa, n)) == FoldWord(LoadTail(pb, n));
}

// For names that differ beyond ASCII case and hold bytes above 0x7F.
bool EqualsIgnoreCaseWide(std::string_view a, std::string_view b);
uint64_t FoldedHashWide(std::string_view s);

inline bool HasHighBytes(std::string_view s) {
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    const char* p = s.data();
    size_t n = s.size();
    uint64_t acc = 0;
    for (; n >= 8; n -= 8, p += 8)
        acc |= LoadWord(p);
    if (n)
        acc |= LoadTail(p, n);
    return (acc & kHigh) != 0;
}

inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (EqualsIgnoreAsciiCase(a, b))
        return true;
    // Names that differ beyond the case of A-Z can still be one name only
    // when one of them holds a character beyond ASCII.
    return (HasHighBytes(a) || HasHighBytes(b)) && EqualsIgnoreCaseWide(a, b);
}

inline uint64_t Fmix64(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// A hash of the bytes with A-Z lower-cased; high collects the bytes' top bits.
inline uint64_t AsciiFoldedHash(std::string_view s, uint64_t& high) {
    constexpr uint64_t k = 0x9E3779B97F4A7C15ULL;
    uint64_t h = s.size() * k;
    const char* p = s.data();
    size_t n = s.size();
    uint64_t acc = 0;
    while (n >= 8) {
        const uint64_t w = LoadWord(p);
        acc |= w;
        h = (h ^ FoldWord(w)) * k;
        h ^= h >> 29;
        p += 8;
        n -= 8;
    }
    if (n) {
        const uint64_t w = LoadTail(p, n);
        acc |= w;
        h = (h ^ FoldWord(w)) * k;
    }
    high = acc & 0x8080808080808080ULL;
    return Fmix64(h);
}

// A hash of the case-folded name: names equal ignoring case hash alike. It is
// the hash of the folded bytes, so a name and its folded form hash alike.
inline uint64_t FoldedHash(std::string_view s) {
    uint64_t high = 0;
    const uint64_t h = AsciiFoldedHash(s, high);
    return high ? FoldedHashWide(s) : h;
}

inline void ToLowerAscii(char* p, size_t n) {
    while (n >= 8) {
        uint64_t w = FoldWord(LoadWord(p));
        std::memcpy(p, &w, 8);
        p += 8;
        n -= 8;
    }
    for (; n; --n, ++p)
        *p = static_cast<char>(FoldByte(static_cast<unsigned char>(*p)));
}

inline void ToLowerAscii(std::string& s) {
    ToLowerAscii(s.data(), s.size());
}

}  // namespace velkarn
