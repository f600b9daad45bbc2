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

// Names beyond ASCII are compared as international names are: the characters
// drawn as nothing are taken out and NFC puts a decomposed letter together,
// so names that look the same are one name. ASCII text is never touched.
TEST(CaseFold, NamesThatLookTheSameAreOne) {
    const struct {
        std::string a;
        std::string b;
        bool same;
    } pairs[] = {
        {"b\u200B.com", "b.com", true},  // zero-width space
        {"b\u200D.com", "b.com", true},  // zero-width joiner
        {"b\u200C.com", "b.com", true},  // zero-width non-joiner
        {"\u200Eb.com", "b.com", true},  // left-to-right mark
        {"b\u00AD.com", "b.com", true},  // soft hyphen
        {"\uFEFFb.co\uFEFFm", "B.COM", true},
        {"b\u202E.com\u2066", "b.com", true},  // bidirectional controls
        {"b\uFE0F.com", "b.com", true},        // a variation selector
        {"mu\u0308nchen.de", "münchen.de", true},
        {"MU\u0308NCHEN.DE", "münchen.de", true},
        {"cafe\u0301.fr", "café.fr", true},
        {"cafe\u200B\u0301.fr", "café.fr", true},  // composes once the space is gone
        {"\u1100\u1161.kr", "\uAC00.kr", true},    // Hangul jamo and the syllable
        {"\u212B.se", "å.se", true},               // the angstrom sign
        {"b-.com", "b.com", false},
        {"b\u2010.com", "b.com", false},  // a hyphen that is drawn
        {"cafe\u0301.fr", "cafe.fr", false},
        {"i\u0307stanbul", "İstanbul", false},  // the dotted capital has no simple folding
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
    EXPECT_TRUE(list.AddName("b.com"));
    for (const char* lookalike : {"b\u200B.com", "b\u200D.com", "\u200Eb.com", "b\u00AD.com"})
        EXPECT_FALSE(list.AddName(lookalike)) << lookalike;
    EXPECT_TRUE(list.AddName("mu\u0308nchen.de"));
    EXPECT_EQ(list.FindName("münchen.de"), 1);
    EXPECT_EQ(list.GetSize(), 2u);

    // ASCII, every byte of it, stays byte for byte with only A-Z lower-cased.
    std::string ascii;
    for (int c = 1; c < 0x80; ++c)
        ascii.push_back(static_cast<char>(c));
    std::string lowered = ascii;
    ToLowerAscii(lowered);
    EXPECT_EQ(FoldedText(ascii), lowered);
    std::string out(MaxFoldedSize(ascii.size()), '\0');
    EXPECT_EQ(std::string(out.data(), FoldUtf8(ascii.data(), ascii.size(), out.data())), lowered);
}

// Over every character: the compared form is stable, keeps the name's hash,
// grows a character to three times its bytes at most (the room the filter
// keeps for it), and makes no byte of "http://" or "www." where the filter
// looked for them.
TEST(CaseFold, EveryCharacterFoldsWithinItsRoom) {
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        std::string one;
        AppendChar(one, c);
        const std::string folded = FoldedText(one);
        ASSERT_LE(folded.size(), 3 * one.size()) << std::hex << uint32_t{c};
        // With a letter before it (a mark composes into it).
        const std::string after = FoldedText("A" + one);
        ASSERT_LE(after.size(), 3 * (one.size() + 1)) << std::hex << uint32_t{c};
        ASSERT_EQ(FoldedText(after), after) << std::hex << uint32_t{c};
        ASSERT_EQ(FoldedHash("A" + one), FoldedHash(after)) << std::hex << uint32_t{c};
        ASSERT_EQ(FoldedText(folded), folded) << std::hex << uint32_t{c};
        ASSERT_EQ(FoldedHash(one), FoldedHash(folded)) << std::hex << uint32_t{c};
        ASSERT_TRUE(EqualsIgnoreCase(one, folded)) << std::hex << uint32_t{c};
        // The filter looks for the bytes of "http://" and "www." before it
        // folds a name: no character may fold into one.
        for (const char b : folded)
            ASSERT_EQ(std::string_view("htpw:/.").find(b), std::string_view::npos)
                << std::hex << uint32_t{c};
    }
}
