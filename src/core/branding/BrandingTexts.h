#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/branding/BrandingStore.h"

// The product's texts, deciphered afresh at every call (nothing is cached: they
// are read only when a window opens or a web address is built). The calls
// without a store read the program's own store under the program's flags; the
// others serve other editions and tests.

namespace velkarn::branding {

inline constexpr std::string_view kVersionDate = "10.06.02";
inline constexpr std::string_view kVersionNumber = "100";

// Longest stored text that is deciphered; a longer one is cut to this.
inline constexpr std::size_t kMaxStoredTextLength = 1024;

// The text a stored text holds: its bytes deciphered in ECB under the key, up
// to the first zero byte, with every "~" removed.
std::string DecipherText(std::span<const std::uint8_t> key, const std::uint8_t* stored,
                         std::size_t storedLength);
std::string DecipherText(const std::uint8_t* stored, std::size_t storedLength);

std::string GetProductName();
std::string GetCopyright();
std::string GetNoticeText1();
std::string GetNoticeText2();
std::string GetBrandingId();
std::string GetCoBrandName();
std::string GetVersionDate();

std::string GetProductName(const BrandingStore& store);
std::string GetCopyright(const BrandingStore& store);
std::string GetNoticeText1(const BrandingStore& store);
std::string GetNoticeText2(const BrandingStore& store);
std::string GetBrandingId(const BrandingStore& store);
// The record's co-brand name when the record holds one and either co-branding
// is enabled or the record's source word (when used) is not the maker's;
// otherwise the default co-brand name.
std::string GetCoBrandName(const BrandingStore& store, BuildFlags flags);

// The maker's own source word.
std::string GetDefaultSourceWord(const BrandingStore& store);
// The record's source word when the flags say to use it, else empty.
std::string GetRecordSourceWord(const BrandingStore& store, BuildFlags flags);

}  // namespace velkarn::branding
