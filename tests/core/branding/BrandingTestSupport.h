/*
 * Builds branding stores out of plain texts, so that a test knows what each getter should give
 * back. A test changes the fields it cares about in a TestTexts and hands it to CTestStore, which
 * enciphers the texts and lays them out in arrays and in one co-brand record. The store passed to
 * the code under test refers to those arrays, so the CTestStore must outlive its use. Small
 * helpers turn hex or text into bytes and bytes into hex.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/branding/BrandingStore.h"
#include "core/branding/CoBrandRecord.h"
#include "tools/brand/BlowfishEncipher.h"

namespace velkarn::test {

using ByteVector = std::vector<std::uint8_t>;

// Two digits give one byte, so "4A6F" becomes 4A and 6F. A last digit without a partner is
// dropped, and std::stoi throws on a pair in which it finds no number.
inline ByteVector FromHex(std::string_view hex) {
    ByteVector bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

inline ByteVector FromText(std::string_view text) {
    return ByteVector(text.begin(), text.end());
}

// The high four bits come first, so the byte 167 gives "A7".
inline std::string ToHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (std::uint8_t b : bytes) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 15]);
    }
    return hex;
}

// The plain texts of a store made by a test. The record's enciphered fields
// take the stored lengths given here.
struct TestTexts {
    std::string productName = "Product";
    std::string copyright = "Copyright (C) Maker";
    std::string noticeText1 = "Notice one";
    std::string noticeText2 = "Notice two, a longer text than the first one";
    std::string defaultSourceWord = "maker";
    std::string defaultCoBrandName = "Maker Default";
    std::string addressPiece1 = "http://maker.example/";
    std::string addressPiece2 = "go.php?brand=";
    std::string brandingId = "brand-7";

    std::uint8_t coBrandNamePresent = branding::cobrand::kPresent;
    std::string coBrandName = "Maker Record Name";
    // Kept apart from the stored count below, so that a test can encipher 32 bytes and still have
    // the record announce only 8.
    std::uint8_t coBrandNameLength = 56;  // the length byte of the record
    std::size_t coBrandNameStored = 56;   // how many bytes are enciphered into the field
    std::string sourceWord = "maker";
    std::string partner;
    std::uint8_t link0Present = branding::cobrand::kPresent;
    std::string link0 = "http://partner.example/(Partner";
    // The default link has 31 bytes, so 32 is the next multiple of 8 that holds it.
    std::uint8_t link0Length = 32;
    std::size_t link0Stored = 32;
};

// A branding store enciphered by the test under its own key.
class CTestStore {
public:
    explicit CTestStore(const TestTexts& t, std::string_view key = "TESTKEY1") {
        namespace cb = branding::cobrand;
        // A short key leaves zero bytes behind it in m_key and a long one is cut. The cipher takes
        // its key from m_key, so this copy has to come first.
        std::copy_n(key.begin(), std::min(key.size(), m_key.size()), m_key.begin());
        const brandtool::CBlowfishEncipher cipher(m_key);
        // m_store is already built when this body runs and refers to the arrays, so filling them
        // here is enough. A text too long for its array makes EncipherText throw, and the
        // constructor with it.
        Put(cipher, t.productName, m_productName);
        Put(cipher, t.copyright, m_copyright);
        Put(cipher, t.noticeText1, m_notice1);
        Put(cipher, t.noticeText2, m_notice2);
        Put(cipher, t.defaultSourceWord, m_defaultSourceWord);
        Put(cipher, t.defaultCoBrandName, m_defaultCoBrandName);
        Put(cipher, t.addressPiece1, m_piece1);
        Put(cipher, t.addressPiece2, m_piece2);

        // Bytes that no field below writes stay zero, such as those after a short source word.
        m_record.fill(0);
        PutField(brandtool::EncipherText(cipher, t.brandingId, cb::kBrandingId.size),
                 cb::kBrandingId);
        m_record[cb::kCoBrandNamePresentAt] = t.coBrandNamePresent;
        m_record[cb::kCoBrandNameLengthAt] = t.coBrandNameLength;
        m_record[cb::kLink0PresentAt] = t.link0Present;
        m_record[cb::kLink0LengthAt] = t.link0Length;
        // The source word and the partner go in as plain text, unlike the fields around them.
        PutField(FromText(t.sourceWord), cb::kSourceWord);
        PutField(brandtool::EncipherText(cipher, t.coBrandName, t.coBrandNameStored),
                 cb::kCoBrandName);
        PutField(FromText(t.partner), cb::kPartner);
        PutField(brandtool::EncipherText(cipher, t.link0, t.link0Stored), cb::kLink0);
    }
    // The m_store of a copy would still point into the arrays of the object it came from.
    CTestStore(const CTestStore&) = delete;
    CTestStore& operator=(const CTestStore&) = delete;

    const branding::BrandingStore& Store() const { return m_store; }

private:
    template <std::size_t N>
    static void Put(const brandtool::CBlowfishEncipher& cipher, const std::string& text,
                    std::array<std::uint8_t, N>& stored) {
        // N comes from the array itself, so the text is filled up to exactly the stored size. The
        // copy below has no bound of its own and relies on that size.
        const ByteVector bytes = brandtool::EncipherText(cipher, text, N);
        std::copy(bytes.begin(), bytes.end(), stored.begin());
    }

    // Bytes beyond the field's size are cut, so a long value cannot run into the next field. A
    // short one leaves the rest of the field as it was.
    void PutField(const ByteVector& bytes, branding::cobrand::Field field) {
        std::copy(bytes.begin(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), field.size)),
                  m_record.begin() + static_cast<std::ptrdiff_t>(field.offset));
    }

    std::array<std::uint8_t, branding::kKeyLength> m_key{};
    std::array<std::uint8_t, branding::kProductNameLength> m_productName{};
    std::array<std::uint8_t, branding::kCopyrightLength> m_copyright{};
    std::array<std::uint8_t, branding::kNoticeText1Length> m_notice1{};
    std::array<std::uint8_t, branding::kNoticeText2Length> m_notice2{};
    std::array<std::uint8_t, branding::kDefaultSourceWordLength> m_defaultSourceWord{};
    std::array<std::uint8_t, branding::kDefaultCoBrandNameLength> m_defaultCoBrandName{};
    std::array<std::uint8_t, branding::kAddressPieceLength> m_piece1{};
    std::array<std::uint8_t, branding::kAddressPieceLength> m_piece2{};
    std::array<std::uint8_t, branding::cobrand::kRecordSize> m_record{};
    // Declared last: it points into the arrays above.
    branding::BrandingStore m_store{m_key,
                                    m_productName,
                                    m_copyright,
                                    m_notice1,
                                    m_notice2,
                                    m_defaultSourceWord,
                                    m_defaultCoBrandName,
                                    m_piece1,
                                    m_piece2,
                                    m_record};
};

}  // namespace velkarn::test
