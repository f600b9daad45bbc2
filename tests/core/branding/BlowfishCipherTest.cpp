/*
 * Checks the deciphering of CBlowfishCipher in its ECB, CBC and CFB modes. Published vectors fix
 * the block cipher, the handling of key lengths and the chaining; for other data,
 * CBlowfishEncipher makes the cipher text, which must decipher back to the plain text. That
 * encipherer is held to the same ECB vectors, so the round trips do not rest on two halves that
 * merely agree with each other. The remaining tests pin down the contract: the chain given at
 * construction starts each call, unknown modes act as ECB, and bad lengths throw.
 */
#include "core/branding/BlowfishCipher.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tests/core/branding/BrandingTestSupport.h"
#include "tools/brand/BlowfishEncipher.h"

using namespace velkarn;
using velkarn::brandtool::CBlowfishEncipher;
using velkarn::test::ByteVector;
using velkarn::test::FromHex;
using velkarn::test::ToHex;

namespace {

using Chain = std::array<std::uint8_t, 8>;

// The text must not hold more than 8 bytes, since std::copy does not check the room in the array.
// Fewer bytes would leave zeros at the end.
Chain ChainOf(std::string_view hex) {
    Chain chain{};
    const ByteVector bytes = FromHex(hex);
    std::copy(bytes.begin(), bytes.end(), chain.begin());
    return chain;
}

// Builds a new cipher for each call, so the result depends on the arguments alone. Tests about
// state kept between calls, or about deciphering in place, must use a CBlowfishCipher of their
// own. The input has to be whole blocks, or the cipher throws.
ByteVector Decrypt(const ByteVector& key, const ByteVector& input, int mode,
                   const Chain& chain = {}) {
    const CBlowfishCipher cipher(key.data(), key.size(), chain);
    ByteVector output(input.size());
    cipher.Decrypt(input.data(), output.data(), input.size(), mode);
    return output;
}

// Takes a by value and returns it changed, so the caller's bytes stay as they were. b must be at
// least as long as a.
ByteVector Xor(ByteVector a, std::span<const std::uint8_t> b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] ^= b[i];
    return a;
}

// The chained modes, enciphering, as the program's stored data would have been made.
ByteVector EncipherCbc(const CBlowfishEncipher& cipher, const ByteVector& plain, Chain chain) {
    // The chain parameter is a copy that holds the previous cipher block, starting with the
    // caller's chain. The plain text must be a multiple of 8 bytes, as the inner loop reads whole
    // blocks without a check.
    ByteVector out;
    for (std::size_t at = 0; at < plain.size(); at += 8) {
        Chain block;
        for (std::size_t i = 0; i < 8; ++i)
            block[i] = plain[at + i] ^ chain[i];
        chain = cipher.Encipher(block);
        out.insert(out.end(), chain.begin(), chain.end());
    }
    return out;
}

ByteVector EncipherCfb(const CBlowfishEncipher& cipher, const ByteVector& plain, Chain chain) {
    ByteVector out;
    for (std::size_t at = 0; at < plain.size(); at += 8) {
        // Here the chain is enciphered, not the plain text, and the plain text is only XORed with
        // the result. Deciphering therefore runs the block cipher forwards as well: plain = cipher
        // XOR encipher(previous cipher block). The chain must be updated after the stream is made
        // from it.
        const Chain stream = cipher.Encipher(chain);
        for (std::size_t i = 0; i < 8; ++i)
            chain[i] = plain[at + i] ^ stream[i];
        out.insert(out.end(), chain.begin(), chain.end());
    }
    return out;
}

// The published ECB test vectors of the cipher (key, plain, cipher).
struct EcbVector {
    // Hex digits, two for each byte. The results are compared as text with what ToHex returns, so
    // the case of the letters matters.
    std::string_view key;
    std::string_view plain;
    std::string_view cipher;
};

constexpr EcbVector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// The published vectors for keys of 1 to 24 bytes: the first n bytes of
// kLongKey encipher FEDCBA9876543210 to the n-th result.
constexpr std::string_view kLongKey = "F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677";
// Entry n - 1 belongs to the key of n bytes: the first to the single byte F0, the last to all 24
// bytes of kLongKey.
constexpr std::string_view kKeyLengthResults[] = {
    "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
    "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
    "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
    "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
    "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
    "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
};

// The published chaining vectors: "7654321 Now is the time for " and its
// ending zero (29 bytes) under a 16-byte key.
constexpr std::string_view kChainKey = "0123456789ABCDEFF0E1D2C3B4A59687";
constexpr std::string_view kChainIv = "FEDCBA9876543210";
constexpr std::string_view kChainPlain =
    "37363534333231204E6F77206973207468652074696D6520666F722000";
constexpr std::string_view kChainCbc =  // the plain text filled with zeros to 32 bytes
    "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC";
// CFB only XORs the text with a stream, so this has the 29 bytes of the plain text, where CBC
// needs whole blocks and gives 32.
constexpr std::string_view kChainCfb = "E73214A2822139CAF26ECF6D2EB9E76E3DA3DE04D1517200519D57A6C3";

// Fails both when the action returns normally and when the message differs. An exception not
// derived from std::exception is not caught here and is left to gtest to report.
void ExpectFailure(std::string_view message, const auto& action) {
    try {
        action();
        ADD_FAILURE() << "no exception, expected \"" << message << "\"";
    } catch (const std::exception& e) {
        EXPECT_EQ(e.what(), std::string(message));
    }
}

}  // namespace

TEST(BlowfishCipher, PublishedEcbVectorsBothWays) {
    for (const EcbVector& v : kEcbVectors) {
        SCOPED_TRACE(std::string(v.key) + " " + std::string(v.cipher));
        const ByteVector key = FromHex(v.key);
        EXPECT_EQ(ToHex(Decrypt(key, FromHex(v.cipher), CBlowfishCipher::ECB)), v.plain);
        // The enciphering that makes the stored texts agrees with the same vectors.
        EXPECT_EQ(ToHex(CBlowfishEncipher(key).EncipherEcb(FromHex(v.plain))), v.cipher);
    }
}

TEST(BlowfishCipher, PublishedVectorsForKeysOfOneTo24Bytes) {
    const ByteVector longKey = FromHex(kLongKey);
    const std::string plain = "FEDCBA9876543210";
    // Starts at 1 because an empty key is refused. Blowfish repeats a short key over its key
    // schedule, so even one byte is a full key.
    for (std::size_t n = 1; n <= std::size(kKeyLengthResults); ++n) {
        SCOPED_TRACE(n);
        const ByteVector key(longKey.begin(), longKey.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(ToHex(Decrypt(key, FromHex(kKeyLengthResults[n - 1]), CBlowfishCipher::ECB)),
                  plain);
        EXPECT_EQ(ToHex(CBlowfishEncipher(key).EncipherEcb(FromHex(plain))),
                  kKeyLengthResults[n - 1]);
    }
}

TEST(BlowfishCipher, OnlyTheFirst56KeyBytesCount) {
    ByteVector key(60);
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(i * 37 + 11);
    // The key bytes are all different, as 37 is odd and there are fewer than 256 of them. With
    // equal bytes, keys of 55 and 56 bytes would repeat to the same schedule and could not be told
    // apart.
    const ByteVector block = FromHex("0123456789ABCDEF");
    const ByteVector first56(key.begin(), key.begin() + 56);
    const ByteVector first55(key.begin(), key.begin() + 55);

    // The two checks fix the limit from both sides: bytes 57 to 60 change nothing, while byte 56
    // still counts.
    EXPECT_EQ(Decrypt(key, block, CBlowfishCipher::ECB),
              Decrypt(first56, block, CBlowfishCipher::ECB));
    EXPECT_NE(Decrypt(first56, block, CBlowfishCipher::ECB),
              Decrypt(first55, block, CBlowfishCipher::ECB));
}

TEST(BlowfishCipher, PublishedChainingVectors) {
    const ByteVector key = FromHex(kChainKey);
    const Chain iv = ChainOf(kChainIv);
    // 29 bytes and 3 zeros make 32, the four whole blocks that were enciphered for the CBC result.
    const std::string plain32 = std::string(kChainPlain) + "000000";
    EXPECT_EQ(ToHex(Decrypt(key, FromHex(kChainCbc), CBlowfishCipher::CBC, iv)), plain32);

    // Our feedback works on whole blocks; the last block of the published
    // 29 bytes is completed with 3 bytes of our own, whose plain bytes are not compared.
    ByteVector cfb = FromHex(kChainCfb);
    // In the last block a cipher byte affects only the plain byte at its own place, so these three
    // spoil bytes 30 to 32 alone. The comparison stops before them, at 58 hex digits.
    cfb.insert(cfb.end(), {0x55, 0xAA, 0x00});
    EXPECT_EQ(ToHex(Decrypt(key, cfb, CBlowfishCipher::CFB, iv)).substr(0, kChainPlain.size()),
              kChainPlain);
}

TEST(BlowfishCipher, ChainedModesUndoTheirEnciphering) {
    const ByteVector key = velkarn::test::FromText("TESTKEY1");
    const CBlowfishEncipher encipher(key);
    ByteVector plain(40);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // Two equal blocks: chaining must make their cipher blocks differ.
    std::copy_n(plain.begin(), 8, plain.begin() + 16);

    // The zero chain alone would not show a cipher that ignores its chain, since XOR with zero
    // changes nothing in the first CBC block. The second chain does.
    for (const Chain& chain : {Chain{}, ChainOf("0011223344556677")}) {
        SCOPED_TRACE(ToHex(chain));
        const ByteVector cbc = EncipherCbc(encipher, plain, chain);
        const ByteVector cfb = EncipherCfb(encipher, plain, chain);
        EXPECT_EQ(Decrypt(key, cbc, CBlowfishCipher::CBC, chain), plain);
        EXPECT_EQ(Decrypt(key, cfb, CBlowfishCipher::CFB, chain), plain);
        // Deciphered in place, into the buffer it is read from.
        for (auto [mode, data] :
             {std::pair{CBlowfishCipher::CBC, cbc}, std::pair{CBlowfishCipher::CFB, cfb}}) {
            const CBlowfishCipher cipher(key.data(), key.size(), chain);
            // In place, writing a plain block destroys the cipher block that the next one is
            // chained to, so the cipher has to keep a copy before it writes. data is a copy of its
            // own for each mode.
            cipher.Decrypt(data.data(), data.data(), data.size(), mode);
            EXPECT_EQ(data, plain) << mode;
        }
    }
}

TEST(BlowfishCipher, EveryCallStartsFromTheConstructionChain) {
    const ByteVector key = velkarn::test::FromText("TESTKEY1");
    const Chain chain = ChainOf("8899AABBCCDDEEFF");
    ByteVector plain(16);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t>(0xF0 - i);
    const CBlowfishEncipher encipher(key);
    // One object serves all the calls below, in both modes, unlike the Decrypt helper, because a
    // chain left over from an earlier call is what this test looks for.
    const CBlowfishCipher cipher(key.data(), key.size(), chain);

    for (int mode : {CBlowfishCipher::CBC, CBlowfishCipher::CFB}) {
        SCOPED_TRACE(mode);
        const ByteVector whole = mode == CBlowfishCipher::CBC ? EncipherCbc(encipher, plain, chain)
                                                              : EncipherCfb(encipher, plain, chain);
        ByteVector out(16);
        cipher.Decrypt(whole.data(), out.data(), 16, mode);
        EXPECT_EQ(out, plain);
        // If the first call had moved the stored chain on to the last cipher block, the first 8
        // bytes would now come out wrong.
        cipher.Decrypt(whole.data(), out.data(), 16, mode);
        EXPECT_EQ(out, plain) << "a second call gives the same";

        // The second block alone is chained to the construction chain, not to
        // the first block deciphered by the call before: with link(x) being x in
        // CBC and x enciphered in CFB, it comes out as the plain block XOR
        // link(first cipher block) XOR link(construction chain).
        cipher.Decrypt(whole.data(), out.data(), 8, mode);
        cipher.Decrypt(whole.data() + 8, out.data() + 8, 8, mode);
        const auto link = [&](ByteVector x) {
            return mode == CBlowfishCipher::CBC ? x : encipher.EncipherEcb(x);
        };
        // In CBC, deciphering block 2 gives plain2 XOR cipher1, and the cipher then XORs the
        // construction chain where cipher1 belongs. In CFB, block 2 is plain2 XOR
        // encipher(cipher1), and it is XORed with encipher(construction chain) instead. Had the
        // chain run on from the call before, both would give plain2 itself.
        const ByteVector expected = Xor(Xor(ByteVector(plain.begin() + 8, plain.end()),
                                            link(ByteVector(whole.begin(), whole.begin() + 8))),
                                        link(ByteVector(chain.begin(), chain.end())));
        const ByteVector secondAlone(out.begin() + 8, out.end());
        EXPECT_EQ(secondAlone, expected);
    }
}

TEST(BlowfishCipher, AnyOtherModeIsEcb) {
    const ByteVector key = velkarn::test::FromText("TESTKEY1");
    const Chain chain = ChainOf("0102030405060708");
    const ByteVector data = FromHex("00112233445566778899AABBCCDDEEFF");
    const ByteVector ecb = Decrypt(key, data, CBlowfishCipher::ECB, chain);
    // Makes sure that the mode matters for this data and chain; otherwise the loop below would
    // pass whichever mode the cipher fell back to.
    ASSERT_NE(ecb, Decrypt(key, data, CBlowfishCipher::CBC, chain));
    for (int mode : {3, -1, 255})
        EXPECT_EQ(Decrypt(key, data, mode, chain), ecb) << mode;
}

TEST(BlowfishCipher, RefusesAnEmptyKeyAndPartialBlocks) {
    const std::uint8_t key[] = {'K'};
    // The pointer is valid and only the length is zero, so the refusal comes from the length. The
    // constructor itself throws, before there is an object to use.
    ExpectFailure("Incorrect key length", [&] { (void)CBlowfishCipher(key, 0, {}); });

    const CBlowfishCipher cipher(key, 1, {});
    // Large enough for the longest length tried, 23, so no call names more bytes than the buffers
    // hold.
    std::array<std::uint8_t, 24> in{};
    std::array<std::uint8_t, 24> out{};
    for (int mode : {CBlowfishCipher::ECB, CBlowfishCipher::CBC, CBlowfishCipher::CFB}) {
        // Zero is refused although it is a multiple of 8. The others lie next to or between whole
        // blocks, and the check applies in each of the three modes.
        for (std::size_t length : {0, 1, 7, 9, 15, 23}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " length " << length);
            ExpectFailure("Incorrect buffer length",
                          [&] { cipher.Decrypt(in.data(), out.data(), length, mode); });
        }
    }
}
