/*
 * Checks how stored branding texts are turned back into readable ones. The first tests encipher
 * raw forms directly and pin down where DecipherText stops and what it drops. The next ones build
 * a whole CTestStore and read it through the getters, including the choice between the record's
 * co-brand name and the default one. The last test covers the other direction: EncipherText must
 * refuse a text that deciphering would not give back unchanged.
 */
#include "core/branding/BrandingTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/core/branding/BrandingTestSupport.h"
#include "tools/brand/BlowfishEncipher.h"

using namespace velkarn;
using namespace velkarn::branding;
using velkarn::brandtool::CBlowfishEncipher;
using velkarn::test::ByteVector;
using velkarn::test::CTestStore;
using velkarn::test::FromText;
using velkarn::test::TestTexts;

namespace {

// The same word as CTestStore's default key, though the tests that use this one build no store.
const ByteVector kKey = FromText("TESTKEY1");

// The text a plain form gives once enciphered and deciphered again.
std::string RoundTrip(std::string_view plainForm) {
    const ByteVector stored = CBlowfishEncipher(kKey).EncipherEcb(FromText(plainForm));
    return DecipherText(kKey, stored.data(), stored.size());
}

}  // namespace

TEST(BrandingTexts, DecipherTextEndsAtZeroAndDropsEveryTilde) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the bytes after an embedded zero, where a plain literal would end. In
    // the last case the tildes vanish, which joins "first block" to "second", and the zero then
    // cuts off "tail".
    const struct {
        std::string_view plainForm;
        std::string_view text;
    } cases[] = {
        {"~~~~~~~~", ""},
        {"ab~c~~~~", "abc"},
        {"exactly8", "exactly8"},
        {"Larkspan~~~~~~~~", "Larkspan"},
        {"~a~~b~~~~~c~~~~~", "abc"},
        {"abc\0defg"sv, "abc"},
        {"\0abcdefg"sv, ""},
        {"~a\0~b~~~"sv, "a"},
        {"first block~~~~~second~~\0tail~~~"sv, "first blocksecond"},
    };
    // A failure shows the form in hex, because zero bytes would not be visible in the message.
    for (const auto& c : cases)
        EXPECT_EQ(RoundTrip(c.plainForm), c.text) << velkarn::test::ToHex(FromText(c.plainForm));
}

TEST(BrandingTexts, DecipherTextReadsAtMost1024Bytes) {
    // 1024 bytes are 128 blocks. The added "tail!!!!" is block 129 and must not appear, while the
    // third check shows that the last block inside the limit, "12345678", is still read whole.
    const std::string text1024(1024, 'x');
    EXPECT_EQ(RoundTrip(text1024), text1024);
    EXPECT_EQ(RoundTrip(text1024 + "tail!!!!"), text1024);
    EXPECT_EQ(RoundTrip(std::string(1016, 'y') + "12345678" + "tail!!!!"),
              std::string(1016, 'y') + "12345678");
}

TEST(BrandingTexts, EachGetterReadsItsOwnText) {
    TestTexts t;
    t.productName = "Product Name Filling 24";
    // Long texts here and in the branding id below show that a getter does not stop early, and the
    // short "id" further down shows that the fill does not come back with the text.
    t.noticeText2 = std::string(176, 'n');
    t.brandingId = "sixteen-byte-id!";
    const CTestStore store(t);
    EXPECT_EQ(GetProductName(store.Store()), t.productName);
    EXPECT_EQ(GetCopyright(store.Store()), t.copyright);
    EXPECT_EQ(GetNoticeText1(store.Store()), t.noticeText1);
    EXPECT_EQ(GetNoticeText2(store.Store()), t.noticeText2);
    EXPECT_EQ(GetBrandingId(store.Store()), t.brandingId);
    EXPECT_EQ(GetDefaultSourceWord(store.Store()), t.defaultSourceWord);
    EXPECT_EQ(GetVersionDate(), "10.06.02");

    t.brandingId = "id";
    EXPECT_EQ(GetBrandingId(CTestStore(t).Store()), "id");
}

// The record's name needs the exact present byte, so 'b' counts as absent. Beyond that, either the
// co-brand flag is on, or the source word flag is on and the record's word is neither empty nor
// equal to the maker's.
TEST(BrandingTexts, CoBrandNameUnderBothBuildFlags) {
    const std::string record = "Record Name";
    const std::string fallback = "Default Name";
    const std::uint8_t absent = 0;
    const struct {
        std::uint8_t present;
        std::string sourceWord;  // the record's; the maker's is "maker"
        bool coBrandEnabled;
        bool useRecordSourceWord;
        std::string expected;
    } cases[] = {
        // The maker's own record: only the co-brand enabled flag decides.
        {cobrand::kPresent, "maker", true, false, record},
        {cobrand::kPresent, "maker", true, true, record},
        {cobrand::kPresent, "maker", false, false, fallback},
        {cobrand::kPresent, "maker", false, true, fallback},
        // A partner's source word selects the record's name, but only when used.
        {cobrand::kPresent, "partner", false, true, record},
        {cobrand::kPresent, "partner", false, false, fallback},
        {cobrand::kPresent, "partner", true, false, record},
        {cobrand::kPresent, "", false, true, fallback},
        {cobrand::kPresent, "Maker", false, true, record},  // bytes compared exactly
        // Without a name in the record, always the default.
        {absent, "partner", true, true, fallback},
        {absent, "maker", true, false, fallback},
        {'b', "maker", true, false, fallback},
    };
    // The two names differ in each case, so the result tells which field was read.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "present " << int{c.present} << " source \""
                                        << c.sourceWord << "\" enabled " << c.coBrandEnabled
                                        << " use source " << c.useRecordSourceWord);
        TestTexts t;
        t.coBrandNamePresent = c.present;
        t.coBrandName = record;
        t.defaultCoBrandName = fallback;
        t.sourceWord = c.sourceWord;
        EXPECT_EQ(GetCoBrandName(CTestStore(t).Store(), {c.coBrandEnabled, c.useRecordSourceWord}),
                  c.expected);
    }
}

TEST(BrandingTexts, CoBrandNameTakesTheRecordsLength) {
    TestTexts t;
    t.coBrandName = "A name longer than eight";
    // The full 24 characters are stored, but the length byte of 8 lets only the first block
    // through, which reads "A name l".
    t.coBrandNameStored = 32;
    t.coBrandNameLength = 8;
    EXPECT_EQ(GetCoBrandName(CTestStore(t).Store(), kProgramFlags), "A name l");

    t.coBrandName = std::string(56, 'm');
    t.coBrandNameStored = 56;
    t.coBrandNameLength = 56;
    EXPECT_EQ(GetCoBrandName(CTestStore(t).Store(), kProgramFlags), t.coBrandName);
}

// A text must fit the stored length, which must be a multiple of 8 and not zero. A tilde or a zero
// byte inside the text is refused because deciphering would drop the one and stop at the other.
TEST(BrandingTexts, EncipheredFormRefusesWhatCouldNotComeBack) {
    const CBlowfishEncipher cipher(kKey);
    EXPECT_EQ(brandtool::EncipherText(cipher, "exactly8", 8).size(), 8u);
    EXPECT_THROW(brandtool::EncipherText(cipher, "ninebytes", 8), std::invalid_argument);
    EXPECT_THROW(brandtool::EncipherText(cipher, "a~b", 8), std::invalid_argument);
    EXPECT_THROW(brandtool::EncipherText(cipher, std::string_view("a\0b", 3), 8),
                 std::invalid_argument);
    EXPECT_THROW(brandtool::EncipherText(cipher, "abc", 12), std::invalid_argument);
    EXPECT_THROW(brandtool::EncipherText(cipher, "", 0), std::invalid_argument);
}
