#pragma once

#include <string>
#include <string_view>

#include "core/branding/BrandingStore.h"

// The addresses of the maker's web pages and the partner's link of a
// co-branded edition. Opening them is the platform's job.
//
// A maker's page is the address base (two deciphered address pieces and the
// branding identifier, then "&page="), the page name, an optional source query
// and the version query. The pieces are expected to end in an open query, so
// the keys are appended as they are, without escaping.

namespace velkarn::branding {

inline constexpr std::string_view kUpdatePage = "update";
inline constexpr std::string_view kMorePage = "more";
inline constexpr std::string_view kHomePage = "home";

// The address of link 0 and the caption after its first "(", if any.
struct LinkText {
    std::string address;
    std::string caption;
};

LinkText SplitLinkText(std::string_view text);

std::string GetWebAddressBase();
// Appends the page name, the source query (only when the edition's source word
// differs from the maker's) and the version query to address.
void AppendPageQuery(std::string_view page, std::string& address);
// Whether More Software leads to the partner's link.
bool IsCoBranded();
// The partner's link and its caption (true), or the maker's home page with an
// empty caption (false).
bool GetLink(std::string& address, std::string& caption);

std::string GetWebAddressBase(const BrandingStore& store);
void AppendPageQuery(const BrandingStore& store, BuildFlags flags, std::string_view page,
                     std::string& address);
bool IsCoBranded(const BrandingStore& store, BuildFlags flags);
bool GetLink(const BrandingStore& store, BuildFlags flags, std::string& address,
             std::string& caption);

// What the main window's web buttons open.
// Check For Updates: the "update" page.
std::string GetUpdateAddress();
// More Software: the partner's link in a co-branded edition, else the "more" page.
std::string GetMoreSoftwareAddress();
// The maker's "home" page.
std::string GetHomeAddress();
// The text for the More Software button; empty when the button keeps its own.
std::string GetMoreSoftwareCaption();

std::string GetPageAddress(const BrandingStore& store, BuildFlags flags, std::string_view page);
std::string GetMoreSoftwareAddress(const BrandingStore& store, BuildFlags flags);
std::string GetMoreSoftwareCaption(const BrandingStore& store, BuildFlags flags);

}  // namespace velkarn::branding
