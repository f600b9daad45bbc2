#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <istream>
#include <string_view>
#include <vector>

#include "core/engine/ImportNames.h"

namespace velkarn::cli {

// Cuts a stream into names as an import cuts a whole file's text, reading it
// in chunks so that memory does not grow with the input. A name that runs over
// a chunk's end is carried into the next chunk; the text ends at the stream's
// first zero byte, and nothing after it is read.
class NameReader {
public:
    static constexpr size_t kChunkSize = size_t{1} << 20;

    explicit NameReader(const SeparatorSet& seps, size_t chunkSize = kChunkSize)
        : m_seps(seps), m_chunk(chunkSize < 2 ? 2 : chunkSize) {}

    // Called after each chunk with the bytes read so far, over all streams.
    void SetChunkHook(std::function<void(uint64_t)> hook) { m_hook = std::move(hook); }

    // Hands each name of the stream, in order, to onName(std::string_view).
    // Returns false when the stream failed (a read error), true at its end.
    template <typename F>
    bool Read(std::istream& in, F&& onName);

    uint64_t BytesRead() const { return m_bytes; }

private:
    const SeparatorSet& m_seps;
    size_t m_chunk;
    std::vector<char> m_buf;
    uint64_t m_bytes = 0;
    std::function<void(uint64_t)> m_hook;
};

template <typename F>
bool NameReader::Read(std::istream& in, F&& onName) {
    auto each = [&onName](std::string_view name) {
        onName(name);
        return true;
    };
    size_t carry = 0;  // bytes of an unfinished name at the front of the buffer
    for (;;) {
        // A name longer than a chunk makes the buffer grow; it never shrinks
        // below one chunk of fresh room.
        if (m_buf.size() < carry + m_chunk)
            m_buf.resize(carry + m_chunk);
        char* data = m_buf.data();
        in.read(data + carry, static_cast<std::streamsize>(m_buf.size() - carry));
        const size_t got = static_cast<size_t>(in.gcount());
        if (in.bad())
            return false;
        m_bytes += got;
        size_t len = carry + got;
        bool last = in.eof() || got == 0;
        if (const void* zero = std::memchr(data + carry, 0, got)) {
            len = static_cast<size_t>(static_cast<const char*>(zero) - data);
            last = true;
        }
        if (last) {
            SplitNames(std::string_view(data, len), m_seps, each);
            if (m_hook)
                m_hook(m_bytes);
            return true;
        }
        // Names that end before the last separator are whole; the carried
        // bytes hold no separator, so the search stops there.
        size_t cut = len;
        while (cut > carry && !m_seps.Contains(static_cast<unsigned char>(data[cut - 1])))
            --cut;
        if (cut == carry) {
            carry = len;
        } else {
            SplitNames(std::string_view(data, cut), m_seps, each);
            std::memmove(data, data + cut, len - cut);
            carry = len - cut;
        }
        if (m_hook)
            m_hook(m_bytes);
    }
}

}  // namespace velkarn::cli
