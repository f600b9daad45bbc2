/*
 * Turns the bytes of the stream below into UTF-8 as they are asked for. The first read runs Begin,
 * which settles the encoding and leaves the bytes that proved to be text in m_head as the get
 * area. After that, UTF-8 comes straight from the stream below, while UTF-16 goes through
 * FillUtf16, Unit and Put into m_out, which becomes the next get area. Both paths keep m_nonAscii
 * up to date.
 */
#include "core/input/TextDecoder.h"

#include <algorithm>
#include <cstring>

namespace velkarn {

namespace {

// UTF-16 is read in pieces of this many bytes; each gives at most half again
// as many bytes of UTF-8.
constexpr size_t kRawBytes = size_t{64} << 10;
constexpr uint32_t kReplacement = 0xFFFD;

}  // namespace

// A result below n thus means that the source had nothing more to give, not that it was slow.
std::streamsize TextDecoder::ReadBelow(char* s, std::streamsize n) {
    // A source may give fewer bytes than asked before its end (a pipe).
    std::streamsize got = 0;
    while (got < n) {
        const std::streamsize more = m_from.sgetn(s + got, n - got);
        if (more <= 0)
            break;
        got += more;
    }
    return got;
}

void TextDecoder::Begin() {
    // Two bytes tell UTF-16; the UTF-8 mark needs a third.
    m_headLen = static_cast<size_t>(ReadBelow(m_head, 2));
    const auto byte = [this](size_t i) { return static_cast<unsigned char>(m_head[i]); };
    m_encoding = Encoding::Utf8;
    if (m_headLen == 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        m_encoding = Encoding::Utf16Le;
        m_headLen = 0;
    } else if (m_headLen == 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        m_encoding = Encoding::Utf16Be;
        m_headLen = 0;
    } else if (m_headLen == 2 && byte(0) == 0xEF && byte(1) == 0xBB) {
        // The third byte is read only after two that match; if it is not 0xBF, all three stay in
        // m_head as text.
        m_headLen += static_cast<size_t>(ReadBelow(m_head + 2, 1));
        if (m_headLen == 3 && byte(2) == 0xBF)
            m_headLen = 0;
    }
    if (m_encoding != Encoding::Utf8)
        m_nonAscii = true;  // converted text: its names are looked at one by one
    Look(m_head, m_headLen);
    setg(m_head, m_head, m_head + m_headLen);
}

void TextDecoder::Look(const char* bytes, size_t n) {
    if (m_nonAscii)
        return;
    // One pass of wide loads and ORs, run only until the first such byte.
    uint64_t any = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        any |= word;
    }
    for (; i < n; ++i)
        any |= static_cast<unsigned char>(bytes[i]);
    // The top bit of each byte survives the ORs: "A" (0x41) leaves it clear, 0xC3 sets it.
    m_nonAscii = (any & 0x8080808080808080u) != 0;
}

TextDecoder::int_type TextDecoder::underflow() {
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (m_encoding == Encoding::Unknown) {
        Begin();
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
    }
    if (m_encoding == Encoding::Utf8) {
        const int_type c = m_from.sgetc();
        if (!traits_type::eq_int_type(c, traits_type::eof()) && c >= 0x80)
            m_nonAscii = true;
        return c;
    }
    // A fill can succeed with nothing to hand out, as when it read a single byte or a lone high
    // surrogate, so this goes on until there is output or the end.
    while (FillUtf16()) {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
    }
    return traits_type::eof();
}

TextDecoder::int_type TextDecoder::uflow() {
    const int_type c = underflow();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return c;
    if (gptr() < egptr()) {
        gbump(1);
        return c;
    }
    // Plain text past its first bytes is read straight from below.
    return m_from.sbumpc();  // underflow looked at it
}

std::streamsize TextDecoder::xsgetn(char* s, std::streamsize n) {
    if (m_encoding == Encoding::Unknown)
        Begin();
    if (m_encoding != Encoding::Utf8)
        return std::streambuf::xsgetn(s, n);
    // Plain text costs one copy of at most its first three bytes.
    const std::streamsize held = std::min<std::streamsize>(egptr() - gptr(), n);
    if (held > 0) {
        std::memcpy(s, gptr(), static_cast<size_t>(held));
        gbump(static_cast<int>(held));
    }
    if (held == n)
        return n;
    const std::streamsize got = ReadBelow(s + held, n - held);
    Look(s + held, static_cast<size_t>(got));
    return held + got;
}

bool TextDecoder::FillUtf16() {
    if (m_ended)
        return false;
    m_raw.resize(kRawBytes);
    const auto got = static_cast<size_t>(
        ReadBelow(reinterpret_cast<char*>(m_raw.data()), static_cast<std::streamsize>(kRawBytes)));
    m_out.clear();
    // Room for 32768 code units of at most three bytes each, and a little over for what the fill
    // before left waiting.
    m_out.reserve(kRawBytes / 2 * 3 + 8);
    const bool little = m_encoding == Encoding::Utf16Le;
    const auto unitOf = [little](unsigned a, unsigned b) {
        return little ? (b << 8 | a) : (a << 8 | b);
    };
    size_t i = 0;
    // A code unit cut by the last fill is completed first: the kept byte is its first half,
    // m_raw[0] its second, and the pairs then start at index 1.
    if (m_oddByte >= 0 && got > 0) {
        Unit(unitOf(static_cast<unsigned>(m_oddByte), m_raw[0]));
        m_oddByte = -1;
        i = 1;
    }
    for (; i + 1 < got; i += 2)
        Unit(unitOf(m_raw[i], m_raw[i + 1]));
    if (i < got)
        m_oddByte = m_raw[i];
    // Only an empty read is the end. A half still waiting can no longer be completed and becomes
    // U+FFFD, so a high surrogate followed by an odd byte gives two of them.
    if (got == 0) {
        m_ended = true;
        if (m_highSurrogate != 0)
            Put(kReplacement);
        if (m_oddByte >= 0)
            Put(kReplacement);
        m_highSurrogate = 0;
        m_oddByte = -1;
        std::vector<unsigned char>().swap(m_raw);
    }
    setg(m_out.data(), m_out.data(), m_out.data() + m_out.size());
    return got > 0 || !m_out.empty();
}

// Takes one code unit and holds a high surrogate back, 0 meaning that none waits. The pair D83D
// DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
void TextDecoder::Unit(uint32_t unit) {
    if (m_highSurrogate != 0) {
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            Put(0x10000 + ((m_highSurrogate - 0xD800) << 10) + (unit - 0xDC00));
            m_highSurrogate = 0;
            return;
        }
        // The held half found no partner. The unit that came instead is then judged on its own,
        // and may be a new high surrogate.
        Put(kReplacement);
        m_highSurrogate = 0;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF)
        m_highSurrogate = unit;
    else if (unit >= 0xDC00 && unit <= 0xDFFF)
        Put(kReplacement);
    else
        Put(unit);
}

// Writes one to four bytes, the first with the top bits and the others with six bits each: U+20AC
// becomes E2 82 AC.
void TextDecoder::Put(uint32_t cp) {
    if (cp < 0x80) {
        m_out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        m_out.push_back(static_cast<char>(0xC0 | cp >> 6));
        m_out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        m_out.push_back(static_cast<char>(0xE0 | cp >> 12));
        m_out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        m_out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        m_out.push_back(static_cast<char>(0xF0 | cp >> 18));
        m_out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        m_out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        m_out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace velkarn
