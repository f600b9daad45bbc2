#pragma once

#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <vector>

namespace velkarn {

// The bytes of a text as UTF-8, whatever byte-order mark it begins with: a
// UTF-8 mark is dropped, and UTF-16 (little- or big-endian, known by its mark,
// as Windows saves "Unicode" text) is converted as it is read, in constant
// memory. Text without a mark passes through unchanged. A code unit, a
// surrogate pair or the mark itself may be split across the reads below.
//
// Broken UTF-16 is not refused, since the names around it are sound: an
// unpaired surrogate becomes U+FFFD, and so does an odd last byte (half a
// code unit), so that the damage shows in the last name instead of vanishing.
class TextDecoder : public std::streambuf {
public:
    enum class Encoding { Unknown, Utf8, Utf16Le, Utf16Be };

    // Reads from `from`, which must outlive this; nothing is read before the
    // first read from here. Errors of `from` (its exceptions) pass through.
    explicit TextDecoder(std::streambuf& from) : m_from(from) {}

    // What the mark said, once the first read has begun: Utf8 for a text
    // without a mark, or with a UTF-8 one.
    Encoding Found() const { return m_encoding; }

    // False while every byte handed out so far was ASCII, so that the names
    // cut from them need no look at their encoding (nearly every list).
    bool SeenNonAscii() const { return m_nonAscii; }

protected:
    int_type underflow() override;
    int_type uflow() override;
    std::streamsize xsgetn(char* s, std::streamsize n) override;

private:
    std::streamsize ReadBelow(char* s, std::streamsize n);
    void Begin();
    bool FillUtf16();
    void Unit(uint32_t unit);
    void Put(uint32_t codePoint);
    void Look(const char* bytes, size_t n);

    std::streambuf& m_from;
    Encoding m_encoding = Encoding::Unknown;
    // The bytes looked at for a mark that turned out to be text.
    char m_head[3] = {};
    size_t m_headLen = 0;
    // UTF-16: raw bytes in, UTF-8 out (the get area).
    std::vector<unsigned char> m_raw;
    std::vector<char> m_out;
    int m_oddByte = -1;            // the first byte of a code unit cut by a read
    uint32_t m_highSurrogate = 0;  // waiting for its low half
    bool m_ended = false;
    bool m_nonAscii = false;
};

}  // namespace velkarn
