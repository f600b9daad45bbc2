#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/branding/BlowfishConstants.h"

namespace velkarn {

// The Blowfish block cipher (64-bit blocks, 16 rounds), deciphering only: the
// program reads texts that were enciphered when it was built and never makes
// new ones. A block's left half is bytes 0-3 and its right half bytes 4-7, the
// first byte of each half the most significant.
class CBlowfishCipher {
public:
    enum Mode : int {
        ECB = 0,
        CBC = 1,
        CFB = 2,  // 64-bit feedback
    };

    // Mixes the key into the standard's starting values. An empty key throws
    // std::invalid_argument("Incorrect key length"); only the first 56 bytes of
    // a longer key count. The chain block is where CBC and CFB start.
    CBlowfishCipher(const std::uint8_t* key, std::size_t keyLength,
                    const std::array<std::uint8_t, blowfish::kBlockSize>& chain);

    // Deciphers length bytes of input into output (they may be the same buffer).
    // A mode other than CBC and CFB deciphers as ECB. Each call starts its chain
    // from the block given at construction. A length of 0 or one that is not a
    // multiple of 8 throws std::invalid_argument("Incorrect buffer length").
    void Decrypt(const std::uint8_t* input, std::uint8_t* output, std::size_t length,
                 int mode) const;

private:
    struct Block {
        std::uint32_t left;
        std::uint32_t right;
    };

    std::uint32_t F(std::uint32_t x) const;
    // Enciphering is only needed inside: by the key schedule and by CFB.
    void EncipherBlock(Block& block) const;
    void DecipherBlock(Block& block) const;

    // The chain block every Decrypt call starts from; no call changes it.
    Block m_chain;
    std::array<std::uint32_t, blowfish::kSubkeyCount> m_p;
    std::array<std::array<std::uint32_t, blowfish::kSBoxSize>, blowfish::kSBoxCount> m_s;
};

}  // namespace velkarn
