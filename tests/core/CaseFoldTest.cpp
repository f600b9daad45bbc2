#include "core/base/CaseFold.h"
#include "core/base/Utf8Text.h"
#include "core/list/SerStringArray.h"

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

// Names beyond ASCII are one name when Unicode's simple case folding makes
// them equal; a name that is not UTF-8 has only A-Z folded.
TEST(CaseFold, FoldsUnicodeNamesSimply) {
    const struct {
        std::string a;
        std::string b;
        bool same;
    } pairs[] = {
        {"MÜNCHEN.DE", "münchen.de", true},
        {"STRAẞE.DE", "straße.de", true},
        {"straße.de", "strasse.de", false},  // full folding only
        {"ΣΟΦΊΑΣ.GR", "σοφίας.gr", true},
        {"ISTANBUL", "istanbul", true},
        {"İSTANBUL", "istanbul", false},  // no simple folding for the dotted capital
        {"ıstanbul", "istanbul", false},
        {"\u212A.com", "k.com", true},        // the Kelvin sign, three bytes to one
        {"\u017Fhop.com", "SHOP.COM", true},  // the long s
        {"ȺB.com", "ⱥb.com", true},           // two bytes to three
        {"日本.jp", "日本.JP", true},
        {"pаypal.com", "paypal.com", false},  // a Cyrillic a is another letter
        {"CAF\xC9.FR", "caf\xC9.fr", true},   // not UTF-8: bytes, A-Z folded
        {"caf\xC9.fr", "caf\xE9.fr", false},
        {"café.fr", "caf\xE9.fr", false},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(EqualsIgnoreCase(p.a, p.b), p.same) << p.a << " / " << p.b;
        EXPECT_EQ(EqualsIgnoreCase(p.b, p.a), p.same) << p.b << " / " << p.a;
        if (p.same) {
            EXPECT_EQ(FoldedHash(p.a), FoldedHash(p.b)) << p.a << " / " << p.b;
        }
        EXPECT_EQ(FoldedText(p.a) == FoldedText(p.b), p.same) << p.a << " / " << p.b;
    }

    CSerStringArray list(true);
    EXPECT_TRUE(list.AddName("münchen.de"));
    EXPECT_FALSE(list.AddName("MÜNCHEN.DE"));
    EXPECT_TRUE(list.AddName("strasse.de"));
    EXPECT_TRUE(list.AddName("STRAẞE.DE"));
    EXPECT_FALSE(list.AddName("straße.de"));
    EXPECT_EQ(list.FindName("München.De"), 0);
    EXPECT_EQ(list.GetSize(), 3u);
}

// Over every character: folding is stable, keeps the name's hash, grows a
// character by half its bytes at most (the room the filter keeps for it).
TEST(CaseFold, EveryCharacterFoldsWithinItsRoom) {
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        std::string one;
        AppendChar(one, c);
        const std::string folded = FoldedText(one);
        ASSERT_LE(2 * folded.size(), 3 * one.size()) << std::hex << uint32_t{c};
        ASSERT_EQ(FoldedText(folded), folded) << std::hex << uint32_t{c};
        ASSERT_EQ(FoldedHash(one), FoldedHash(folded)) << std::hex << uint32_t{c};
        ASSERT_TRUE(EqualsIgnoreCase(one, folded)) << std::hex << uint32_t{c};
        // The filter qualifies a name before folding it: no character may
        // fold into a byte of "http://" or "www.".
        if (folded.size() == 1) {
            ASSERT_EQ(std::string_view("htpw:/.").find(folded[0]), std::string_view::npos)
                << std::hex << uint32_t{c};
        }
    }
}
