// The program's own store, generated at build time, against the plain texts
// it was made from.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>

#include "core/branding/BrandingTexts.h"
#include "core/branding/WebLinks.h"
#include "tests/core/branding/BrandingTestSupport.h"
#include "tools/brand/BrandingTextsFile.h"

using namespace velkarn::branding;

namespace {

// Holds the plain texts by name beside the store built into the program, so that each test can
// compare the two.
class ProgramBranding : public testing::Test {
protected:
    // Runs once before the first test of the suite, and the texts are then shared. If the file
    // cannot be opened, the assertion returns early and s_texts stays empty.
    static void SetUpTestSuite() {
        // Binary mode keeps line ends from being translated on the way in.
        std::ifstream in(VELKARN_BRANDING_TEXTS_FILE, std::ios::binary);
        ASSERT_TRUE(in) << VELKARN_BRANDING_TEXTS_FILE;
        s_texts = velkarn::brandtool::ReadBrandingTexts(in);
    }

    // An unknown name is recorded as a failure but the test goes on with an empty text. ASSERT_NE
    // could not be used here, since it needs a function that returns void.
    static const std::string& Text(const std::string& name) {
        // Static because the function returns a reference, which must stay valid after the call.
        static const std::string missing;
        const auto it = s_texts.find(name);
        EXPECT_NE(it, s_texts.end()) << name;
        return it == s_texts.end() ? missing : it->second;
    }

    // An empty text is found at the start of any span that has bytes. A missing name therefore
    // cannot let the readability test below pass unnoticed.
    static bool Contains(std::span<const std::uint8_t> bytes, const std::string& text) {
        return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
    }

    static inline velkarn::brandtool::BrandingTexts s_texts;
    const BrandingStore& m_store = ProgramBrandingStore();
};

}  // namespace

TEST_F(ProgramBranding, TextsDecipherToTheirPlainForms) {
    EXPECT_EQ(GetProductName(), Text("product_name"));
    EXPECT_EQ(GetCopyright(), Text("copyright"));
    EXPECT_EQ(GetNoticeText1(), Text("notice_1"));
    EXPECT_EQ(GetNoticeText2(), Text("notice_2"));
    EXPECT_EQ(GetBrandingId(), Text("branding_id"));
    EXPECT_EQ(GetDefaultSourceWord(m_store), Text("default_source_word"));
    // With both flags off the record's name is not chosen, which is the way to reach the default
    // name in the program's own store.
    EXPECT_EQ(GetCoBrandName(m_store, {false, false}), Text("default_cobrand_name"));
    // Co-branding is enabled in the program, so the record's name is shown.
    EXPECT_EQ(GetCoBrandName(), Text("cobrand_name"));
    EXPECT_EQ(GetVersionDate(), "10.06.02");
}

TEST_F(ProgramBranding, CoBrandRecordLayout) {
    // The length bytes are checked before the fields they describe: 32 is four cipher blocks and
    // 56 is seven. The links further down are deciphered with these same lengths.
    const cobrand::Record record = m_store.coBrandRecord;
    EXPECT_EQ(record[cobrand::kCoBrandNamePresentAt], 'B');
    EXPECT_EQ(record[cobrand::kCoBrandNameLengthAt], 56);
    EXPECT_EQ(record[cobrand::kLink0PresentAt], 'B');
    EXPECT_EQ(record[cobrand::kLink0LengthAt], 32);
    EXPECT_EQ(record[cobrand::kLink1PresentAt], 'B');
    EXPECT_EQ(record[cobrand::kLink1LengthAt], 56);
    // These three fields are stored unenciphered and are read without a key.
    EXPECT_EQ(cobrand::PlainText(record, cobrand::kMarker), Text("marker"));
    EXPECT_EQ(cobrand::PlainText(record, cobrand::kSourceWord), Text("source_word"));
    EXPECT_EQ(cobrand::PlainText(record, cobrand::kPartner), Text("partner"));
    EXPECT_EQ(DecipherText(record.data() + cobrand::kLink0.offset, 32), Text("link_0"));
    EXPECT_EQ(DecipherText(record.data() + cobrand::kLink1.offset, 56), Text("link_1"));
}

TEST_F(ProgramBranding, EncipheredTextsAreNotReadable) {
    // The record's source word and partner are not listed, because they are meant to be stored as
    // plain text. For the record's fields the whole field is searched, not just the part its
    // length byte covers.
    const struct {
        std::span<const std::uint8_t> stored;
        std::string name;
    } fields[] = {
        {m_store.productName, "product_name"},
        {m_store.copyright, "copyright"},
        {m_store.noticeText1, "notice_1"},
        {m_store.noticeText2, "notice_2"},
        {m_store.defaultSourceWord, "default_source_word"},
        {m_store.defaultCoBrandName, "default_cobrand_name"},
        {m_store.addressPiece1, "address_piece_1"},
        {m_store.addressPiece2, "address_piece_2"},
        {m_store.coBrandRecord.subspan(cobrand::kBrandingId.offset, cobrand::kBrandingId.size),
         "branding_id"},
        {m_store.coBrandRecord.subspan(cobrand::kCoBrandName.offset, cobrand::kCoBrandName.size),
         "cobrand_name"},
        {m_store.coBrandRecord.subspan(cobrand::kLink0.offset, cobrand::kLink0.size), "link_0"},
    };
    for (const auto& f : fields)
        EXPECT_FALSE(Contains(f.stored, Text(f.name))) << f.name;
}

TEST_F(ProgramBranding, WebAddressesByteForByte) {
    // The expected base is joined from the plain texts, so it follows the text file when that
    // changes. The page names and the version number are written out and have to be changed here
    // by hand.
    const std::string base =
        Text("address_piece_1") + Text("address_piece_2") + Text("branding_id") + "&page=";
    EXPECT_TRUE(base.starts_with("https://") || base.starts_with("http://")) << base;
    EXPECT_EQ(GetWebAddressBase(), base);
    EXPECT_EQ(GetUpdateAddress(), base + "update&version=100100602");
    EXPECT_EQ(GetHomeAddress(), base + "home&version=100100602");

    // The starting "x" must survive, since AppendPageQuery adds to the text it is given and does
    // not replace it.
    std::string address = "x";
    AppendPageQuery("more", address);
    EXPECT_EQ(address, "xmore&version=100100602");

    // The maker's own edition: its co-brand name holds the maker's word, so
    // More Software leads to the maker's page and the button keeps its caption.
    std::string name = Text("cobrand_name");
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char above 127 may have.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The checks below hold only for a name with the maker's word in it, so the test stops here
    // otherwise. Only the name was lowered, so the word itself must already be in lower case to be
    // found.
    ASSERT_NE(name.find(Text("default_source_word")), std::string::npos);
    EXPECT_FALSE(IsCoBranded());
    EXPECT_EQ(GetMoreSoftwareAddress(), base + "more&version=100100602");
    EXPECT_EQ(GetMoreSoftwareCaption(), "");
    // Both outputs hold old text at this point. GetLink must overwrite the address and clear the
    // caption even though it returns false.
    std::string caption = "stale";
    EXPECT_FALSE(GetLink(address, caption));
    EXPECT_EQ(address, base + "home&version=100100602");
    EXPECT_EQ(caption, "");
}
