#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

struct inflate_state;

namespace velkarn {

// The bytes of a stream as text: gzip data (recognised by its first two
// bytes, 1f 8b, whatever the file is called) is decompressed as it is read,
// one member after another as `cat a.gz b.gz` makes them; anything else
// passes through unchanged. Memory stays the same however long the input is.
//
// A read through an std::istream over this buffer fails (badbit) when the
// compressed data is cut short, corrupt, or followed by something other than
// another member; Error() then says what went wrong. The bytes of the piece
// being read when that is found are not handed out, so a reader never sees
// the cut end of a text as if it were whole.
class GzipSource : public std::streambuf {
public:
    // Reads from `from`, which must outlive this buffer; nothing is read
    // before the first read from here.
    explicit GzipSource(std::streambuf& from);
    // Reads the bytes of a file already in memory, which must outlive this.
    explicit GzipSource(std::string_view bytes);
    ~GzipSource() override;
    GzipSource(const GzipSource&) = delete;
    GzipSource& operator=(const GzipSource&) = delete;

    // True when the bytes met so far are gzip data (known from the first read on).
    bool Compressed() const { return m_mode == Mode::Gzip; }

    // Empty while all is well; otherwise why the last read failed, e.g.
    // "unexpected end of compressed data".
    const std::string& Error() const { return m_ahead ? m_aheadError : m_error; }

    // The input bytes taken so far (compressed ones for gzip data); while
    // inflating ahead, those behind the text handed out so far.
    uint64_t BytesIn() const { return m_ahead ? m_aheadBytesIn : m_bytesIn; }

    // Gzip data is inflated ahead on a thread of its own, into a few chunks
    // of chunkBytes each, while the text is read: the reader cuts and tests
    // names as the next chunk is inflated, and memory stays those chunks.
    // Asked between two reads, it starts with the next read that needs more
    // bytes than this has inflated; plain bytes are passed on as ever.
    // Where no thread can be had, the data is inflated as it is read. The
    // source must not be read by anyone else while this lives, and its reads
    // must end (a regular file: a pipe's writer may never write again, and
    // the thread would wait on it when the reader has stopped).
    void InflateAhead(size_t chunkBytes = kAheadChunkBytes, size_t chunks = kAheadChunks);
    // A thread inflates ahead (known from the first read on).
    bool InflatingAhead() const { return m_ahead != nullptr; }

    static constexpr size_t kAheadChunkBytes = size_t{2} << 20;
    static constexpr size_t kAheadChunks = 4;

    static bool HasGzipMagic(std::string_view bytes) {
        return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
               static_cast<unsigned char>(bytes[1]) == 0x8b;
    }

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char* s, std::streamsize n) override;

private:
    enum class Mode { Unknown, Plain, Gzip };

    struct Ahead;

    void Detect();
    void StartAhead();
    void AheadLoop();
    bool TakeAheadChunk();
    bool FillInput();
    size_t Produce(char* dst, size_t n);
    size_t Inflate(char* dst, size_t n);
    [[noreturn]] void Fail(std::string message);

    std::streambuf* m_from = nullptr;
    std::string_view m_memory;
    bool m_memoryTaken = false;
    Mode m_mode = Mode::Unknown;
    std::vector<char> m_in;  // compressed input, or the first plain bytes
    const char* m_inPos = nullptr;
    size_t m_inLeft = 0;
    bool m_sourceEnded = false;
    bool m_ended = false;
    bool m_memberEnded = false;
    std::unique_ptr<inflate_state> m_state;
    std::vector<char> m_out;  // the get area
    uint64_t m_bytesIn = 0;
    uint64_t m_members = 0;  // members ended so far
    std::string m_error;
    size_t m_aheadChunkBytes = 0;
    size_t m_aheadChunks = 0;
    bool m_aheadAsked = false;  // the thread is to start at the next read
    std::unique_ptr<Ahead> m_ahead;
    uint64_t m_aheadBytesIn = 0;
    std::string m_aheadError;  // the reader's copy of the inflating thread's
};

}  // namespace velkarn
