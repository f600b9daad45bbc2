#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Layout of the co-brand record: a fixed area of the branding store through
// which an edition made for a partner carries the partner's name, source word
// and link. The build tool writes it with the same layout.

namespace velkarn::branding::cobrand {

inline constexpr std::size_t kRecordSize = 740;

// The byte a "present" field holds when its text is there.
inline constexpr std::uint8_t kPresent = 'B';

struct Field {
    std::size_t offset;
    std::size_t size;
};

inline constexpr Field kBrandingId{0, 16};    // enciphered, always deciphered with length 16
inline constexpr Field kMarker{16, 16};       // plain, zero-terminated; never read
inline constexpr Field kSourceWord{48, 32};   // plain, zero-terminated
inline constexpr Field kCoBrandName{80, 60};  // enciphered, its length at kCoBrandNameLengthAt
inline constexpr Field kPartner{140, 120};    // plain, zero-terminated
inline constexpr Field kLink0{260, 240};      // enciphered, its length at kLink0LengthAt
inline constexpr Field kLink1{500, 240};      // enciphered; no edition uses link 1

inline constexpr std::size_t kCoBrandNamePresentAt = 37;
inline constexpr std::size_t kCoBrandNameLengthAt = 38;
inline constexpr std::size_t kLink0PresentAt = 39;
inline constexpr std::size_t kLink0LengthAt = 40;
inline constexpr std::size_t kLink1PresentAt = 41;
inline constexpr std::size_t kLink1LengthAt = 42;

using Record = std::span<const std::uint8_t, kRecordSize>;

// A plain field's text: up to its first zero byte, never beyond the field.
inline std::string PlainText(Record record, Field field) {
    const auto begin = record.begin() + static_cast<std::ptrdiff_t>(field.offset);
    const auto end = begin + static_cast<std::ptrdiff_t>(field.size);
    return std::string(begin, std::find(begin, end, std::uint8_t{0}));
}

}  // namespace velkarn::branding::cobrand
