#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <istream>
#include <string_view>
#include <vector>

namespace velkarn {

// The chunk loop under the stream readers of zones, hosts lists and CSV
// columns: a stream read in chunks of one buffer, to its end or to its first
// zero byte (nothing after it is read), the bytes counted over all streams
// and told to the chunk hook after each chunk. What a chunk's bytes mean is
// the reader's: a line or a cell may run on into the next chunk.
class ChunkedText {
public:
    explicit ChunkedText(size_t chunkSize) : m_chunk(chunkSize < 1 ? 1 : chunkSize) {}

    // Called after each chunk with the bytes read so far, over all streams.
    void SetChunkHook(std::function<void(uint64_t)> hook) { m_hook = std::move(hook); }
    const std::function<void(uint64_t)>& ChunkHook() const { return m_hook; }
    uint64_t BytesRead() const { return m_bytes; }

    // Hands the text of each chunk to onChunk(std::string_view text, bool
    // last), last set for the chunk that ends the text; the first chunk is at
    // least firstBytes long, where the stream holds that much. onChunk
    // returning false stops the reading: false, as when the stream failed
    // (a read error); true at the text's end.
    template <typename F>
    bool Read(std::istream& in, F&& onChunk, size_t firstBytes = 0);

private:
    size_t m_chunk;
    std::vector<char> m_buf;
    uint64_t m_bytes = 0;
    std::function<void(uint64_t)> m_hook;
};

template <typename F>
bool ChunkedText::Read(std::istream& in, F&& onChunk, size_t firstBytes) {
    if (m_buf.size() < std::max(m_chunk, firstBytes))
        m_buf.resize(std::max(m_chunk, firstBytes));
    bool first = true;
    for (;;) {
        in.read(m_buf.data(), static_cast<std::streamsize>(first ? m_buf.size() : m_chunk));
        first = false;
        const size_t got = static_cast<size_t>(in.gcount());
        if (in.bad())
            return false;
        m_bytes += got;
        size_t len = got;
        bool last = in.eof() || got == 0;
        if (const void* zero = std::memchr(m_buf.data(), 0, got)) {
            len = static_cast<size_t>(static_cast<const char*>(zero) - m_buf.data());
            last = true;
        }
        if (!onChunk(std::string_view(m_buf.data(), len), last))
            return false;
        if (m_hook)
            m_hook(m_bytes);
        if (last)
            return true;
    }
}

}  // namespace velkarn
