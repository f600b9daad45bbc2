#pragma once

// Enciphering with Blowfish, for the build tool that makes the branding store
// and for the tests. The program itself only deciphers, so this never goes
// into it. Same byte order as the program's cipher: a block's left half is
// bytes 0-3, the right half bytes 4-7, the first byte of each most significant.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "core/branding/BlowfishConstants.h"

namespace velkarn::brandtool {

class CBlowfishEncipher {
public:
    using Block = std::array<std::uint8_t, blowfish::kBlockSize>;

    explicit CBlowfishEncipher(std::span<const std::uint8_t> key)
        : m_p(blowfish::kInitialP), m_s(blowfish::kInitialS) {
        if (key.empty())
            throw std::invalid_argument("empty key");
        key = key.first(std::min(key.size(), blowfish::kMaxKeyLength));
        std::size_t k = 0;
        for (std::uint32_t& subkey : m_p) {
            std::uint32_t word = 0;
            for (int i = 0; i < 4; ++i, k = (k + 1) % key.size())
                word = (word << 8) | key[k];
            subkey ^= word;
        }
        std::uint32_t left = 0;
        std::uint32_t right = 0;
        for (std::size_t i = 0; i < m_p.size(); i += 2) {
            Encipher(left, right);
            m_p[i] = left;
            m_p[i + 1] = right;
        }
        for (auto& box : m_s) {
            for (std::size_t i = 0; i < box.size(); i += 2) {
                Encipher(left, right);
                box[i] = left;
                box[i + 1] = right;
            }
        }
    }

    void Encipher(std::uint32_t& left, std::uint32_t& right) const {
        for (std::size_t i = 0; i < blowfish::kRounds; ++i) {
            left ^= m_p[i];
            right ^= F(left);
            std::swap(left, right);
        }
        std::swap(left, right);
        right ^= m_p[blowfish::kRounds];
        left ^= m_p[blowfish::kRounds + 1];
    }

    Block Encipher(const Block& plain) const {
        std::uint32_t left = Load(plain.data());
        std::uint32_t right = Load(plain.data() + 4);
        Encipher(left, right);
        Block cipher;
        Store(left, cipher.data());
        Store(right, cipher.data() + 4);
        return cipher;
    }

    // ECB over whole blocks; the length must be a multiple of 8.
    std::vector<std::uint8_t> EncipherEcb(std::span<const std::uint8_t> plain) const {
        if (plain.size() % blowfish::kBlockSize != 0)
            throw std::invalid_argument("not a whole number of blocks");
        std::vector<std::uint8_t> out(plain.size());
        for (std::size_t at = 0; at < plain.size(); at += blowfish::kBlockSize) {
            Block block;
            std::copy_n(plain.begin() + static_cast<std::ptrdiff_t>(at), block.size(),
                        block.begin());
            block = Encipher(block);
            std::copy(block.begin(), block.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
        }
        return out;
    }

private:
    static std::uint32_t Load(const std::uint8_t* b) {
        return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
               (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
    }
    static void Store(std::uint32_t w, std::uint8_t* b) {
        b[0] = static_cast<std::uint8_t>(w >> 24);
        b[1] = static_cast<std::uint8_t>(w >> 16);
        b[2] = static_cast<std::uint8_t>(w >> 8);
        b[3] = static_cast<std::uint8_t>(w);
    }

    std::uint32_t F(std::uint32_t x) const {
        return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xFF]) ^ m_s[2][(x >> 8) & 0xFF]) +
               m_s[3][x & 0xFF];
    }

    std::array<std::uint32_t, blowfish::kSubkeyCount> m_p;
    std::array<std::array<std::uint32_t, blowfish::kSBoxSize>, blowfish::kSBoxCount> m_s;
};

// The stored form of a text: the text filled up with "~" to the stored length
// and enciphered in ECB. The text must fit and must not hold a "~" (the program
// removes every "~" when it deciphers), nor a zero byte (the text would end there).
inline std::vector<std::uint8_t> EncipherText(const CBlowfishEncipher& cipher,
                                              std::string_view text, std::size_t storedLength) {
    if (storedLength == 0 || storedLength % blowfish::kBlockSize != 0)
        throw std::invalid_argument("stored length must be a positive multiple of 8");
    if (text.size() > storedLength)
        throw std::invalid_argument("text longer than its stored length");
    if (text.find_first_of(std::string_view("~\0", 2)) != std::string_view::npos)
        throw std::invalid_argument("text holds a \"~\" or a zero byte");
    std::vector<std::uint8_t> plain(storedLength, '~');
    std::copy(text.begin(), text.end(), plain.begin());
    return cipher.EncipherEcb(plain);
}

}  // namespace velkarn::brandtool
