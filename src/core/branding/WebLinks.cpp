/*
 * Builds web addresses from the branding texts and decides when a partner's link replaces a
 * maker's page. GetPageAddress makes a maker's page: GetWebAddressBase gives the start, and
 * AppendPageQuery adds the page name and the queries. IsCoBranded makes the decision, which
 * GetLink and the More Software calls follow. Each call reads the store again, and no result is
 * kept between calls.
 */
#include "core/branding/WebLinks.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/branding/BrandingTexts.h"

namespace velkarn::branding {

namespace {

constexpr std::string_view kPageKey = "&page=";
constexpr std::string_view kSourceKey = "&source=";
constexpr std::string_view kPartnerKey = "&partner=";
constexpr std::string_view kVersionKey = "&version=";

bool HasLink0(const BrandingStore& store) {
    return store.coBrandRecord[cobrand::kLink0PresentAt] == cobrand::kPresent;
}

}  // namespace

// Only the first bracket splits and it is dropped, so "a(b(c" gives the address "a" and the
// caption "b(c". Without a bracket the whole text is the address.
LinkText SplitLinkText(std::string_view text) {
    const std::size_t open = text.find('(');
    if (open == std::string_view::npos)
        return {std::string(text), {}};
    return {std::string(text.substr(0, open)), std::string(text.substr(open + 1))};
}

std::string GetWebAddressBase(const BrandingStore& store) {
    std::string base = DecipherText(store.key, store.addressPiece1.data(), kAddressPieceLength);
    base += DecipherText(store.key, store.addressPiece2.data(), kAddressPieceLength);
    base += GetBrandingId(store);
    base += kPageKey;
    return base;
}

void AppendPageQuery(const BrandingStore& store, BuildFlags flags, std::string_view page,
                     std::string& address) {
    address += page;

    const std::string sourceWord = GetRecordSourceWord(store, flags);
    // The partner is written only along with a foreign source word. Under kProgramFlags the
    // record's word is not used, so both keys are left out.
    if (!sourceWord.empty() && sourceWord != GetDefaultSourceWord(store)) {
        address += kSourceKey;
        address += sourceWord;
        const std::string partner = cobrand::PlainText(store.coBrandRecord, cobrand::kPartner);
        if (!partner.empty()) {
            address += kPartnerKey;
            address += partner;
        }
    }

    address += kVersionKey;
    address += kVersionNumber;
    // The date follows the number with its dots removed: "100" and "10.06.02" make
    // "&version=100100602".
    std::remove_copy(kVersionDate.begin(), kVersionDate.end(), std::back_inserter(address), '.');
}

bool IsCoBranded(const BrandingStore& store, BuildFlags flags) {
    if (!flags.coBrandEnabled || !HasLink0(store))
        return false;
    // The maker's own editions name the maker, whose source word is in the name.
    std::string name = GetCoBrandName(store, flags);
    // Only the name is lower-cased. The source word is searched for as stored, so it has to be in
    // lower case to be found in a name with capitals.
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return name.find(GetDefaultSourceWord(store)) == std::string::npos;
}

bool GetLink(const BrandingStore& store, BuildFlags flags, std::string& address,
             std::string& caption) {
    if (HasLink0(store) && IsCoBranded(store, flags)) {
        const cobrand::Record record = store.coBrandRecord;
        // The length byte must be a non-zero multiple of 8, or deciphering throws; 240 fills the
        // whole field. Both results are assigned only after deciphering, so a throw leaves the
        // caller's strings as they were.
        LinkText link = SplitLinkText(DecipherText(
            store.key, record.data() + cobrand::kLink0.offset, record[cobrand::kLink0LengthAt]));
        address = std::move(link.address);
        caption = std::move(link.caption);
        return true;
    }
    address = GetPageAddress(store, flags, kHomePage);
    caption.clear();
    return false;
}

std::string GetPageAddress(const BrandingStore& store, BuildFlags flags, std::string_view page) {
    std::string address = GetWebAddressBase(store);
    AppendPageQuery(store, flags, page, address);
    return address;
}

std::string GetMoreSoftwareAddress(const BrandingStore& store, BuildFlags flags) {
    // Asked first because GetLink falls back to the home page, while an edition without a
    // partner's link needs the "more" page here.
    if (IsCoBranded(store, flags)) {
        std::string address, caption;
        GetLink(store, flags, address, caption);
        return address;
    }
    return GetPageAddress(store, flags, kMorePage);
}

// Empty covers two cases: no partner's link, or a link stored without a caption.
std::string GetMoreSoftwareCaption(const BrandingStore& store, BuildFlags flags) {
    std::string address, caption;
    if (!GetLink(store, flags, address, caption))
        return {};
    return caption;
}

std::string GetWebAddressBase() {
    return GetWebAddressBase(ProgramBrandingStore());
}

void AppendPageQuery(std::string_view page, std::string& address) {
    AppendPageQuery(ProgramBrandingStore(), kProgramFlags, page, address);
}

// Co-branding is enabled in kProgramFlags, so the store's contents alone settle the answer.
bool IsCoBranded() {
    return IsCoBranded(ProgramBrandingStore(), kProgramFlags);
}

bool GetLink(std::string& address, std::string& caption) {
    return GetLink(ProgramBrandingStore(), kProgramFlags, address, caption);
}

std::string GetUpdateAddress() {
    return GetPageAddress(ProgramBrandingStore(), kProgramFlags, kUpdatePage);
}

std::string GetMoreSoftwareAddress() {
    return GetMoreSoftwareAddress(ProgramBrandingStore(), kProgramFlags);
}

std::string GetHomeAddress() {
    return GetPageAddress(ProgramBrandingStore(), kProgramFlags, kHomePage);
}

std::string GetMoreSoftwareCaption() {
    return GetMoreSoftwareCaption(ProgramBrandingStore(), kProgramFlags);
}

}  // namespace velkarn::branding
