#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velkarn::blowfish {

inline constexpr std::size_t kRounds = 16;
inline constexpr std::size_t kSubkeyCount = kRounds + 2;
inline constexpr std::size_t kSBoxCount = 4;
inline constexpr std::size_t kSBoxSize = 256;
inline constexpr std::size_t kBlockSize = 8;
inline constexpr std::size_t kMaxKeyLength = 56;

// The cipher's published starting values, before the key is mixed in.
extern const std::array<std::uint32_t, kSubkeyCount> kInitialP;
extern const std::array<std::array<std::uint32_t, kSBoxSize>, kSBoxCount> kInitialS;

}  // namespace velkarn::blowfish
