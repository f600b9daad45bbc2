#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/branding/CoBrandRecord.h"

namespace velkarn::branding {

// Stored lengths of the enciphered texts, in bytes (multiples of 8).
inline constexpr std::size_t kKeyLength = 8;
inline constexpr std::size_t kProductNameLength = 24;
inline constexpr std::size_t kCopyrightLength = 72;
inline constexpr std::size_t kNoticeText1Length = 24;
inline constexpr std::size_t kNoticeText2Length = 176;
inline constexpr std::size_t kDefaultSourceWordLength = 8;
inline constexpr std::size_t kDefaultCoBrandNameLength = 24;
inline constexpr std::size_t kAddressPieceLength = 24;

// The texts that name the product, its maker and the maker's web site, each
// enciphered (filled with "~" to its stored length, ECB) under the key, and
// the co-brand record. The program's own store is generated at build time;
// tests build their own.
struct BrandingStore {
    std::span<const std::uint8_t, kKeyLength> key;
    std::span<const std::uint8_t, kProductNameLength> productName;
    std::span<const std::uint8_t, kCopyrightLength> copyright;
    std::span<const std::uint8_t, kNoticeText1Length> noticeText1;
    std::span<const std::uint8_t, kNoticeText2Length> noticeText2;
    std::span<const std::uint8_t, kDefaultSourceWordLength> defaultSourceWord;
    std::span<const std::uint8_t, kDefaultCoBrandNameLength> defaultCoBrandName;
    std::span<const std::uint8_t, kAddressPieceLength> addressPiece1;
    std::span<const std::uint8_t, kAddressPieceLength> addressPiece2;
    cobrand::Record coBrandRecord;
};

// How an edition uses its co-brand record; fixed when the program is built.
struct BuildFlags {
    // The record's co-brand name is used whenever the record holds one; co-brand
    // links need it.
    bool coBrandEnabled;
    // The record's source word stands in for the maker's default source word.
    bool useRecordSourceWord;
};

inline constexpr BuildFlags kProgramFlags{true, false};

// The program's own store, generated from the branding texts at build time.
const BrandingStore& ProgramBrandingStore();

}  // namespace velkarn::branding
