/*
 * Turns the stored, enciphered branding bytes into readable text. The getters that take a store
 * pick a field and pass it through Decipher to DecipherText, which builds a cipher from the
 * store's key, deciphers, and trims the result. The record's source word is the exception: it is
 * plain and is read without the cipher. The getters without a store pass on the program's own.
 */
#include "core/branding/BrandingTexts.h"

#include <algorithm>
#include <vector>

#include "core/branding/BlowfishCipher.h"

namespace velkarn::branding {

namespace {

// The length comes from the span's type, so a field is deciphered at exactly its declared size.
template <std::size_t N>
std::string Decipher(const BrandingStore& store, std::span<const std::uint8_t, N> text) {
    return DecipherText(store.key, text.data(), text.size());
}

}  // namespace

std::string DecipherText(std::span<const std::uint8_t> key, const std::uint8_t* stored,
                         std::size_t storedLength) {
    // A new cipher for every text: calls share no state.
    const CBlowfishCipher cipher(key.data(), key.size(), {});
    // The limit of 1024 is itself a multiple of 8, so cutting a long text still leaves whole
    // blocks. A length of 0 or one with a partial block makes Decrypt throw.
    const std::size_t length = std::min(storedLength, kMaxStoredTextLength);
    std::vector<std::uint8_t> plain(length);
    cipher.Decrypt(stored, plain.data(), length, CBlowfishCipher::ECB);

    std::string text(plain.begin(), std::find(plain.begin(), plain.end(), std::uint8_t{0}));
    // "~" fills a text up to its stored length, so it never belongs to a text.
    std::erase(text, '~');
    return text;
}

std::string DecipherText(const std::uint8_t* stored, std::size_t storedLength) {
    return DecipherText(ProgramBrandingStore().key, stored, storedLength);
}

std::string GetProductName(const BrandingStore& store) {
    return Decipher(store, store.productName);
}

std::string GetCopyright(const BrandingStore& store) {
    return Decipher(store, store.copyright);
}

std::string GetNoticeText1(const BrandingStore& store) {
    return Decipher(store, store.noticeText1);
}

std::string GetNoticeText2(const BrandingStore& store) {
    return Decipher(store, store.noticeText2);
}

std::string GetBrandingId(const BrandingStore& store) {
    return Decipher(
        store,
        store.coBrandRecord.subspan<cobrand::kBrandingId.offset, cobrand::kBrandingId.size>());
}

std::string GetDefaultSourceWord(const BrandingStore& store) {
    return Decipher(store, store.defaultSourceWord);
}

// Callers take an empty result to mean the maker's own source word.
std::string GetRecordSourceWord(const BrandingStore& store, BuildFlags flags) {
    if (!flags.useRecordSourceWord)
        return {};
    return cobrand::PlainText(store.coBrandRecord, cobrand::kSourceWord);
}

std::string GetCoBrandName(const BrandingStore& store, BuildFlags flags) {
    const std::string defaultWord = GetDefaultSourceWord(store);
    std::string sourceWord = GetRecordSourceWord(store, flags);
    // With no record word both words are equal, so the comparison below is false and
    // coBrandEnabled alone decides.
    if (sourceWord.empty())
        sourceWord = defaultWord;

    const cobrand::Record record = store.coBrandRecord;
    if (record[cobrand::kCoBrandNamePresentAt] == cobrand::kPresent &&
        (flags.coBrandEnabled || sourceWord != defaultWord)) {
        // The length byte is used as it stands, so the record has to hold a non-zero multiple of
        // 8; 56 is the largest that fits the 60-byte field.
        return DecipherText(store.key, record.data() + cobrand::kCoBrandName.offset,
                            record[cobrand::kCoBrandNameLengthAt]);
    }
    return Decipher(store, store.defaultCoBrandName);
}

std::string GetProductName() {
    return GetProductName(ProgramBrandingStore());
}

std::string GetCopyright() {
    return GetCopyright(ProgramBrandingStore());
}

std::string GetNoticeText1() {
    return GetNoticeText1(ProgramBrandingStore());
}

std::string GetNoticeText2() {
    return GetNoticeText2(ProgramBrandingStore());
}

std::string GetBrandingId() {
    return GetBrandingId(ProgramBrandingStore());
}

// kProgramFlags enables co-branding, so here the record's present byte alone chooses between its
// name and the default.
std::string GetCoBrandName() {
    return GetCoBrandName(ProgramBrandingStore(), kProgramFlags);
}

std::string GetVersionDate() {
    return std::string(kVersionDate);
}

}  // namespace velkarn::branding
