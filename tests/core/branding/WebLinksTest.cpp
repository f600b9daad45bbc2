/*
 * Checks the web addresses and captions made from a branding store. Two sets of texts, a maker's
 * and a partner's edition, are varied case by case and built into a CTestStore, and the link
 * functions are then called with explicit build flags. The tests follow an address from its stored
 * pieces through the page query to the final choice between the maker's page and the partner's
 * link. The splitting of a link into address and caption is also tested alone.
 */
#include "core/branding/WebLinks.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/branding/BrandingTexts.h"
#include "tests/core/branding/BrandingTestSupport.h"

using namespace velkarn::branding;
using velkarn::test::CTestStore;
using velkarn::test::TestTexts;

namespace {

// The first flag enables co-branding and the second allows the record's source word to be used.
constexpr BuildFlags kUseSourceWord{true, true};

// A maker's edition: its co-brand name holds the maker's source word.
TestTexts MakerTexts() {
    // The record still carries the default partner link, marked present. It is the name alone,
    // matched without regard to case, that keeps this edition from counting as co-branded.
    TestTexts t;
    t.coBrandName = "The MAKER Company";
    return t;
}

// A partner's edition: a name without the maker's word and a link of its own.
TestTexts PartnerTexts() {
    TestTexts t;
    t.coBrandName = "Partner Shop";
    t.sourceWord = "partnerword";
    t.partner = "0042";
    // This text has 46 bytes, so the default of 32 would be too small and both lengths below are
    // raised to 48, the next multiple of 8. The second parenthesis belongs to the caption.
    t.link0 = "https://partner.example/shop(Shop (new) offers";
    t.link0Stored = 48;
    t.link0Length = 48;
    return t;
}

}  // namespace

TEST(WebLinks, MakersPagesByteForByte) {
    const CTestStore store(MakerTexts());
    const BrandingStore& s = store.Store();
    // Made of the two address pieces, the branding id "brand-7" and the fixed "&page=", with
    // nothing between them.
    const std::string base = "http://maker.example/go.php?brand=brand-7&page=";
    EXPECT_EQ(GetWebAddressBase(s), base);
    EXPECT_EQ(GetPageAddress(s, kProgramFlags, kUpdatePage), base + "update&version=100100602");
    EXPECT_EQ(GetPageAddress(s, kProgramFlags, kHomePage), base + "home&version=100100602");
    EXPECT_EQ(GetMoreSoftwareAddress(s, kProgramFlags), base + "more&version=100100602");
    EXPECT_FALSE(IsCoBranded(s, kProgramFlags));
    EXPECT_EQ(GetMoreSoftwareCaption(s, kProgramFlags), "");

    // A false result still fills both outputs: the address becomes the home page and the old
    // caption is cleared.
    std::string address, caption = "stale";
    EXPECT_FALSE(GetLink(s, kProgramFlags, address, caption));
    EXPECT_EQ(address, base + "home&version=100100602");
    EXPECT_EQ(caption, "");
}

TEST(WebLinks, AddressPiecesFilledToTheirFullLength) {
    TestTexts t = MakerTexts();
    t.addressPiece1 = "https://www.maker.example";  // 25 bytes do not fit
    // The exception comes from EncipherText while the constructor stores the first piece, so no
    // store is ever made.
    EXPECT_THROW(CTestStore{t}, std::invalid_argument);

    t.addressPiece1 = "https://w.maker.example/";  // exactly 24
    // This piece also has 24 bytes and the id below has 16. With no room left for any fill, each
    // text has to end at its field's length, and nothing from a neighbouring field may slip in.
    t.addressPiece2 = "a/b/c/d/e/f/g/h/i/j/k?x=";
    t.brandingId = "0123456789abcdef";
    EXPECT_EQ(GetWebAddressBase(CTestStore(t).Store()),
              "https://w.maker.example/a/b/c/d/e/f/g/h/i/j/k?x=0123456789abcdef&page=");
}

// The order is page, source, partner, version. The source is sent only if its flag is on and the
// word is neither empty nor the maker's, and the partner goes only along with a source. The
// co-brand flag has no part in this, as the pair of false and true shows.
TEST(WebLinks, AppendPageQueryExtendsTheGivenText) {
    const struct {
        TestTexts texts;
        BuildFlags flags;
        std::string query;
    } cases[] = {
        // Without the source word flag the record's source word is never sent.
        {PartnerTexts(), kProgramFlags, "update&version=100100602"},
        {PartnerTexts(), {false, false}, "update&version=100100602"},
        {PartnerTexts(), kUseSourceWord,
         "update&source=partnerword&partner=0042&version=100100602"},
        {PartnerTexts(), {false, true}, "update&source=partnerword&partner=0042&version=100100602"},
        {[] {
             TestTexts t = PartnerTexts();
             t.partner = "";
             return t;
         }(),
         kUseSourceWord, "update&source=partnerword&version=100100602"},
        // The maker's own word, or none, adds nothing.
        {MakerTexts(), kUseSourceWord, "update&version=100100602"},
        {[] {
             TestTexts t = MakerTexts();
             t.sourceWord = "";
             t.partner = "0042";
             return t;
         }(),
         kUseSourceWord, "update&version=100100602"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const CTestStore store(c.texts);
        // The text already there must be kept in front of the query.
        std::string address = "prefix?";
        AppendPageQuery(store.Store(), c.flags, kUpdatePage, address);
        EXPECT_EQ(address, "prefix?" + c.query);
    }
}

// All three conditions must hold: the flag is on, the link's present byte matches exactly, and the
// name lacks the maker's word. "Makers United" fails on the last one, while the space in "Make R"
// breaks up the word and lets it pass.
TEST(WebLinks, CoBrandedOnlyWithFlagLinkAndAPartnersName) {
    const struct {
        std::string coBrandName;
        std::uint8_t link0Present;
        bool coBrandEnabled;
        bool expected;
    } cases[] = {
        {"Partner Shop", cobrand::kPresent, true, true},
        {"Partner Shop", cobrand::kPresent, false, false},
        {"Partner Shop", 0, true, false},
        {"Partner Shop", 'b', true, false},
        {"The MAKER Company", cobrand::kPresent, true, false},  // A-Z folded
        {"Makers United", cobrand::kPresent, true, false},      // a substring is enough
        {"Make R", cobrand::kPresent, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.coBrandName << " link " << int{c.link0Present}
                                        << " enabled " << c.coBrandEnabled);
        TestTexts t = PartnerTexts();
        t.coBrandName = c.coBrandName;
        t.link0Present = c.link0Present;
        const CTestStore store(t);
        const BuildFlags flags{c.coBrandEnabled, false};
        EXPECT_EQ(IsCoBranded(store.Store(), flags), c.expected);

        std::string address, caption;
        // GetLink reports the same answer as IsCoBranded, so a caller can rely on either.
        EXPECT_EQ(GetLink(store.Store(), flags, address, caption), c.expected);
        const std::string base = "http://maker.example/go.php?brand=brand-7&page=";
        if (c.expected) {
            EXPECT_EQ(address, "https://partner.example/shop");
            EXPECT_EQ(caption, "Shop (new) offers");
            EXPECT_EQ(GetMoreSoftwareAddress(store.Store(), flags), "https://partner.example/shop");
            EXPECT_EQ(GetMoreSoftwareCaption(store.Store(), flags), "Shop (new) offers");
        } else {
            // Without a partner's link the two functions part ways: GetLink falls back to the home
            // page and GetMoreSoftwareAddress to the "more" page.
            EXPECT_EQ(address, base + "home&version=100100602");
            EXPECT_EQ(caption, "");
            EXPECT_EQ(GetMoreSoftwareAddress(store.Store(), flags),
                      base + "more&version=100100602");
            EXPECT_EQ(GetMoreSoftwareCaption(store.Store(), flags), "");
        }
    }
}

TEST(WebLinks, PartnersLinkTakesTheRecordsLength) {
    TestTexts t = PartnerTexts();
    t.link0 = "https://partner.example/(Partner";  // 32 bytes
    t.link0Stored = 32;
    // The first 24 bytes, three cipher blocks, end right after the slash. The parenthesis is the
    // 25th byte and is not read, so the caption comes out empty although the stored text has one.
    t.link0Length = 24;
    std::string address, caption;
    ASSERT_TRUE(GetLink(CTestStore(t).Store(), kProgramFlags, address, caption));
    EXPECT_EQ(address, "https://partner.example/");
    EXPECT_EQ(caption, "");
}

TEST(WebLinks, LinkTextSplitsAtTheFirstParenthesis) {
    // Only the first opening parenthesis separates and is dropped, while later ones and a closing
    // one stay in the caption. Without any, the whole text is the address, and either part may be
    // empty.
    const struct {
        std::string_view text;
        std::string_view address;
        std::string_view caption;
    } cases[] = {
        {"http://a.example/(Caption", "http://a.example/", "Caption"},
        {"http://a.example/(More (Software)", "http://a.example/", "More (Software)"},
        {"http://a.example/", "http://a.example/", ""},
        {"http://a.example/(", "http://a.example/", ""},
        {"(Caption only", "", "Caption only"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const LinkText link = SplitLinkText(c.text);
        EXPECT_EQ(link.address, c.address) << c.text;
        EXPECT_EQ(link.caption, c.caption) << c.text;
    }
}
