/*
 * Deciphers Blowfish text in whole 8-byte blocks. The constructor folds the key into the subkeys,
 * then runs the cipher on its own half-built tables until every subkey and S-box entry is
 * replaced. After that the object never changes, so calls to Decrypt do not affect one another.
 * Decrypt reads each block as two big-endian words and passes it through DecipherBlock, or through
 * EncipherBlock for CFB; both work through F.
 */
#include "core/branding/BlowfishCipher.h"

#include <algorithm>
#include <stdexcept>

namespace velkarn {

namespace {

std::uint32_t LoadWord(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

void StoreWord(std::uint32_t word, std::uint8_t* bytes) {
    bytes[0] = static_cast<std::uint8_t>(word >> 24);
    bytes[1] = static_cast<std::uint8_t>(word >> 16);
    bytes[2] = static_cast<std::uint8_t>(word >> 8);
    bytes[3] = static_cast<std::uint8_t>(word);
}

}  // namespace

CBlowfishCipher::CBlowfishCipher(const std::uint8_t* key, std::size_t keyLength,
                                 const std::array<std::uint8_t, blowfish::kBlockSize>& chain)
    : m_chain{LoadWord(chain.data()), LoadWord(chain.data() + 4)},
      m_p(blowfish::kInitialP),
      m_s(blowfish::kInitialS) {
    // A zero length has to stop here, because the key index below is taken modulo keyLength.
    if (keyLength == 0)
        throw std::invalid_argument("Incorrect key length");
    keyLength = std::min(keyLength, blowfish::kMaxKeyLength);

    std::size_t k = 0;
    // The key repeats over the 18 subkeys, 72 bytes in all. With an 8-byte key, subkey 0 takes
    // bytes 0-3, subkey 1 bytes 4-7, and subkey 2 starts again at byte 0.
    for (std::uint32_t& subkey : m_p) {
        std::uint32_t word = 0;
        for (int i = 0; i < 4; ++i) {
            word = (word << 8) | key[k];
            k = (k + 1) % keyLength;
        }
        subkey ^= word;
    }

    // The block carries over from step to step and from the subkeys into the boxes, and each
    // stored pair already acts on the next encipherment, so the order is fixed: 9 runs fill the
    // subkeys and 128 fill each box, 521 in all.
    Block block{0, 0};
    for (std::size_t i = 0; i < m_p.size(); i += 2) {
        EncipherBlock(block);
        m_p[i] = block.left;
        m_p[i + 1] = block.right;
    }
    for (auto& box : m_s) {
        for (std::size_t i = 0; i < box.size(); i += 2) {
            EncipherBlock(block);
            box[i] = block.left;
            box[i + 1] = block.right;
        }
    }
}

std::uint32_t CBlowfishCipher::F(std::uint32_t x) const {
    return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xFF]) ^ m_s[2][(x >> 8) & 0xFF]) +
           m_s[3][x & 0xFF];
}

void CBlowfishCipher::EncipherBlock(Block& block) const {
    std::uint32_t left = block.left;
    std::uint32_t right = block.right;
    for (std::size_t i = 0; i < blowfish::kRounds; ++i) {
        left ^= m_p[i];
        right ^= F(left);
        std::swap(left, right);
    }
    // The loop also swaps after its last round; this takes that swap back before the last two
    // subkeys go in.
    std::swap(left, right);
    right ^= m_p[blowfish::kRounds];
    left ^= m_p[blowfish::kRounds + 1];
    block = {left, right};
}

void CBlowfishCipher::DecipherBlock(Block& block) const {
    std::uint32_t left = block.left;
    std::uint32_t right = block.right;
    // The same rounds with the subkeys in reverse, 17 down to 2. F needs no inverse, since XOR
    // with the same value cancels itself.
    for (std::size_t i = blowfish::kRounds + 1; i > 1; --i) {
        left ^= m_p[i];
        right ^= F(left);
        std::swap(left, right);
    }
    std::swap(left, right);
    right ^= m_p[1];
    left ^= m_p[0];
    block = {left, right};
}

void CBlowfishCipher::Decrypt(const std::uint8_t* input, std::uint8_t* output, std::size_t length,
                              int mode) const {
    if (length == 0 || length % blowfish::kBlockSize != 0)
        throw std::invalid_argument("Incorrect buffer length");

    Block chain = m_chain;
    for (std::size_t at = 0; at < length; at += blowfish::kBlockSize) {
        // Read the whole cipher block before writing: output may be input.
        const Block cipher{LoadWord(input + at), LoadWord(input + at + 4)};
        Block plain = cipher;
        switch (mode) {
            case CBC:
                DecipherBlock(plain);
                plain.left ^= chain.left;
                plain.right ^= chain.right;
                chain = cipher;
                break;
            case CFB:
                // CFB enciphers the previous cipher block and XORs the result in, so even
                // deciphering runs the cipher forwards.
                plain = chain;
                EncipherBlock(plain);
                plain.left ^= cipher.left;
                plain.right ^= cipher.right;
                chain = cipher;
                break;
            default:
                DecipherBlock(plain);
                break;
        }
        StoreWord(plain.left, output + at);
        StoreWord(plain.right, output + at + 4);
    }
}

}  // namespace velkarn
