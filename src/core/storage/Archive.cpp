/*
 * Moves bytes between a fixed buffer and a sink or source, and encodes integers and
 * length-prefixed strings on top of that. When storing, m_pos is the fill level and Flush hands
 * the buffer on; when loading, m_pos runs up to m_end and Refill fetches the next block. The
 * integer and string functions build on the byte functions, so a record may straddle two blocks.
 * End of data comes back as false, while I/O failures are thrown. A storing archive needs Close at
 * the end to deliver the last partial block.
 */
#include "core/storage/Archive.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "core/base/Utf8Text.h"

namespace velkarn {

size_t MemorySource::Read(void* dst, size_t n) {
    const size_t k = std::min(n, m_data.size() - m_pos);
    std::memcpy(dst, m_data.data() + m_pos, k);
    m_pos += k;
    return k;
}

FileSource::FileSource(const std::filesystem::path& path) {
    std::error_code ec;
    // On some platforms a directory opens as a stream and fails only on reading, so it is left
    // unopened here and IsOpen gives false.
    if (std::filesystem::is_directory(path, ec))
        return;
    m_file.open(path, std::ios::binary);
    if (m_file.is_open()) {
        m_file.seekg(0, std::ios::end);
        const auto end = m_file.tellg();
        m_file.seekg(0, std::ios::beg);
        // tellg gives -1 on failure, which must not become a huge unsigned size.
        m_size = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
}

size_t FileSource::Read(void* dst, size_t n) {
    m_file.read(static_cast<char*>(dst), static_cast<std::streamsize>(n));
    const auto got = static_cast<size_t>(m_file.gcount());
    if (got < n) {
        if (m_file.bad())
            throw ArchiveError("the file could not be read");
        // A short read sets eofbit and failbit; without clearing them, later reads would fail at
        // once.
        m_file.clear();
    }
    m_pos += got;
    return got;
}

std::optional<uint64_t> FileSource::Remaining() const {
    // The size was taken at opening, so a file that has grown since could put m_pos past it; the
    // test keeps the subtraction from wrapping.
    return m_size > m_pos ? m_size - m_pos : 0;
}

Archive::~Archive() {
    if (IsStoring() && m_pos) {
        try {
            Flush();
        } catch (...) {
            // Destructors must not throw; Close() is where a failure is seen.
        }
    }
}

void Archive::WriteU16(uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    WriteBytes(b, 2);
}

void Archive::WriteU32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    WriteBytes(b, 4);
}

void Archive::WriteBytes(const void* src, size_t n) {
    const auto* p = static_cast<const uint8_t*>(src);
    while (n) {
        // A full buffer is flushed only when more bytes come, which also keeps k at least 1.
        if (m_pos == kBufferSize)
            Flush();
        const size_t k = std::min(n, kBufferSize - m_pos);
        std::memcpy(m_buf + m_pos, p, k);
        m_pos += k;
        p += k;
        n -= k;
    }
}

void Archive::WriteString(std::string_view s) {
    const uint64_t len = s.size();
    // 254 is stored as FE, 255 as FF FF 00, and 65534 as FF FF FF FE FF 00 00. The two-byte form
    // stops short of FFFE because the reader takes that value as the wide marker.
    if (len < 255) {
        WriteByte(static_cast<uint8_t>(len));
    } else if (len < 0xFFFE) {
        WriteByte(0xFF);
        WriteU16(static_cast<uint16_t>(len));
    } else {
        if (len > 0xFFFFFFFFull)
            throw ArchiveError("a name is too long for a string record");
        WriteByte(0xFF);
        WriteU16(0xFFFF);
        WriteU32(static_cast<uint32_t>(len));
    }
    WriteBytes(s.data(), s.size());
}

void Archive::Flush() {
    if (IsStoring() && m_pos) {
        const size_t n = m_pos;
        // Reset before the write: if the sink throws, the destructor finds nothing pending and
        // does not send the block again.
        m_pos = 0;
        m_sink->Write(m_buf, n);
    }
}

bool Archive::Refill() {
    // Overwrites the buffer, so callers come here only once m_pos has reached m_end.
    m_pos = 0;
    m_end = m_source->Read(m_buf, kBufferSize);
    return m_end != 0;
}

bool Archive::ReadByteSlow(uint8_t& v) {
    if (!Refill())
        return false;
    v = m_buf[m_pos++];
    return true;
}

// On false, dst may already hold part of the data and those bytes are consumed.
bool Archive::ReadBytes(void* dst, size_t n) {
    auto* p = static_cast<uint8_t*>(dst);
    while (n) {
        if (m_pos == m_end && !Refill())
            return false;
        const size_t k = std::min(n, m_end - m_pos);
        std::memcpy(p, m_buf + m_pos, k);
        m_pos += k;
        p += k;
        n -= k;
    }
    return true;
}

bool Archive::ReadU16(uint16_t& v) {
    uint8_t b[2];
    if (!ReadBytes(b, 2))
        return false;
    v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool Archive::ReadU32(uint32_t& v) {
    uint8_t b[4];
    if (!ReadBytes(b, 4))
        return false;
    v = uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
    return true;
}

std::optional<uint64_t> Archive::RemainingHint() const {
    auto rest = m_source ? m_source->Remaining() : std::nullopt;
    // The source has already handed over the buffered bytes. With 10000 bytes in all, one refill
    // and 100 bytes read, this gives 5904 + 3996 = 9900.
    if (rest)
        *rest += m_end - m_pos;
    return rest;
}

// 1 byte below FF; FF then 2 bytes below FFFE; FF FFFF then 4 bytes. FF FEFF
// marks a wide text whose length (in 16-bit units) follows in the same forms;
// a second marker there is damage and counts as end of data.
bool Archive::ReadLength(uint64_t& len, bool& wide) {
    wide = false;
    for (;;) {
        uint8_t b;
        if (!ReadByte(b))
            return false;
        if (b < 0xFF) {
            len = b;
            return true;
        }
        uint16_t w;
        if (!ReadU16(w))
            return false;
        if (w == 0xFFFE) {
            if (wide)
                return false;
            wide = true;
            // The length proper follows the marker: FF FE FF 05 gives wide with len 5.
            continue;
        }
        if (w < 0xFFFF) {
            len = w;
            return true;
        }
        uint32_t d;
        if (!ReadU32(d))
            return false;
        len = d;
        return true;
    }
}

// Grows out only as bytes arrive, so a length that claims more than the
// stream holds costs no more memory than the stream itself.
bool Archive::ReadAppend(std::string& out, uint64_t n) {
    while (n) {
        if (m_pos == m_end && !Refill())
            return false;
        const size_t k = static_cast<size_t>(std::min<uint64_t>(n, m_end - m_pos));
        out.append(reinterpret_cast<const char*>(m_buf + m_pos), k);
        m_pos += k;
        n -= k;
    }
    return true;
}

bool Archive::ReadStringAppend(std::string& out) {
    const size_t mark = out.size();
    uint64_t len = 0;
    bool wide = false;
    if (!ReadLength(len, wide))
        return false;
    if (!wide) {
        if (ReadAppend(out, len))
            return true;
        // ReadAppend may have added part of the text before the data ended.
        out.resize(mark);
        return false;
    }
    std::string raw;
    // Collected apart, so out stays untouched if the data ends early. Doubling cannot overflow, as
    // len came from at most 32 bits.
    if (!ReadAppend(raw, len * 2))
        return false;
    AppendUtf16LeAsUtf8(out, raw.data(), static_cast<size_t>(len));
    return true;
}

void AppendUtf16LeAsUtf8(std::string& out, const char* data, size_t units) {
    auto unit = [data](size_t i) {
        return static_cast<uint32_t>(static_cast<uint8_t>(data[2 * i]) |
                                     (static_cast<uint8_t>(data[2 * i + 1]) << 8));
    };
    for (size_t i = 0; i < units; ++i) {
        uint32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 &&
            unit(i + 1) <= 0xDFFF) {
            // D83D DE00 gives 10000 + F400 + 200 = 1F600 (hex).
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendChar(out, static_cast<char32_t>(c));
    }
}

}  // namespace velkarn
