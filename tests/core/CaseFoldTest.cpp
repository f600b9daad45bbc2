#include "core/engine/CaseFold.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace velkarn;

// The short-load path must give the bytes exactly where a zero-padded copy
// puts them, or equal names could hash apart.
TEST(CaseFold, LoadTailMatchesAZeroPaddedCopy) {
    const char bytes[] = "\x01\x82\x13\xF4\x25\x66\x37\x08";
    for (size_t n = 0; n < 8; ++n) {
        uint64_t expected = 0;
        std::memcpy(&expected, bytes, n);
        EXPECT_EQ(LoadTail(bytes, n), expected) << n;
    }
    // Names of every short length compare and hash alike ignoring case.
    for (size_t n = 0; n < 20; ++n) {
        std::string a;
        for (size_t i = 0; i < n; ++i)
            a.push_back(static_cast<char>('a' + i));
        std::string b = a;
        for (char& c : b)
            c = static_cast<char>(c - 32);
        EXPECT_TRUE(EqualsIgnoreCase(a, b)) << n;
        EXPECT_EQ(FoldedHash(a), FoldedHash(b)) << n;
        if (n) {
            b.back() = '#';
            EXPECT_FALSE(EqualsIgnoreCase(a, b)) << n;
        }
    }
}
