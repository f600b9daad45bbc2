#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <istream>
#include <string_view>
#include <vector>

#include "core/base/PodBuffer.h"
#include "core/input/ImportNames.h"

namespace velkarn {

// Cuts a stream into names as an import cuts a whole file's text, reading it
// in chunks so that memory does not grow with the input. The text ends at the
// stream's first zero byte, and nothing after it is read.
//
// A name that runs over a chunk's end is gathered in a buffer of its own, the
// only copy of it: however long one name is, the reader holds it once plus one
// chunk. A long name check, when set, may give such a name up as it grows;
// the rest of it is then skipped without being kept.
class NameReader {
public:
    static constexpr size_t kChunkSize = size_t{1} << 20;

    explicit NameReader(const SeparatorSet& seps, size_t chunkSize = kChunkSize)
        : m_seps(seps), m_chunk(chunkSize < 2 ? 2 : chunkSize) {}

    // Called after each chunk with the bytes read so far, over all streams.
    void SetChunkHook(std::function<void(uint64_t)> hook) { m_hook = std::move(hook); }
    const std::function<void(uint64_t)>& ChunkHook() const { return m_hook; }
    const SeparatorSet& Separators() const { return m_seps; }

    // Asked with each part of a name that runs over a chunk's end, before the
    // part is kept (first is true for the name's first part). Returning false
    // gives the name up: its remaining bytes are skipped and onName is not
    // called for it.
    void SetLongNameCheck(std::function<bool(std::string_view part, bool first)> check) {
        m_check = std::move(check);
    }

    // Where set, and URLs do not give their hosts, the names that lie whole in
    // a chunk are handed as one text (no name of it runs on past its end), to
    // be cut at the separators (SplitNames) by the hook's owner, in their place
    // between the names given to onName. Names that run over a chunk's end
    // still go to onName.
    void SetWholeNamesHook(std::function<void(std::string_view text)> hook) {
        m_whole = std::move(hook);
    }

    // Hands each name of the stream, in order, to onName(std::string_view).
    // Returns false when the stream failed (a read error), true at its end.
    template <typename F>
    bool Read(std::istream& in, F&& onName) {
        return Read(in, onName, [] { return true; });
    }
    // The same for an onName that may change a name before passing it on (a
    // stream that converts names not in UTF-8): the names whole in a chunk go
    // to the whole-names hook only while asIs() says onName would pass them
    // on unchanged, and to onName one by one otherwise.
    template <typename F, typename AsIs>
    bool Read(std::istream& in, F&& onName, AsIs&& asIs);

    uint64_t BytesRead() const { return m_bytes; }

    // For the name onName is being handed: when it is a gathered long name,
    // its bytes in a buffer the caller may change, with room for at least
    // room bytes from its start (the view handed to onName is then no longer
    // valid). nullptr for a name that lies in the chunk.
    char* EditableName(std::string_view name, size_t room);

    // The bytes the reader's buffers hold: the chunk and a long name's buffer.
    size_t BufferBytes() const { return m_buf.capacity() + m_long.capacity(); }

private:
    enum class Gather { None, Keep, Skip };

    // A part of a name that runs over a chunk's end.
    void TakePart(std::string_view part) {
        const bool first = m_gather == Gather::None;
        if (first)
            m_long.clear();
        if (m_gather == Gather::Skip)
            return;
        if (m_check && !m_check(part, first)) {
            m_gather = Gather::Skip;
            m_long.Release();
            return;
        }
        m_gather = Gather::Keep;
        m_long.Append(part.data(), part.size());
    }

    // Names that lie whole in text: to the whole names hook where it takes
    // them, else one by one.
    template <typename F, typename AsIs>
    void TakeWhole(std::string_view text, F& each, AsIs& asIs) {
        if (m_whole && !m_seps.Urls() && asIs()) {
            if (!text.empty())
                m_whole(text);
            return;
        }
        SplitNames(text, m_seps, each);
    }

    template <typename F>
    void EndLongName(F& onName) {
        if (m_gather == Gather::Keep)
            onName(std::string_view(m_long.data(), m_long.size()));
        m_gather = Gather::None;
        // A long name's memory is not kept for the names after it.
        m_long.Release();
    }

    const SeparatorSet& m_seps;
    size_t m_chunk;
    std::vector<char> m_buf;
    PodBuffer<char> m_long;
    Gather m_gather = Gather::None;
    uint64_t m_bytes = 0;
    std::function<void(uint64_t)> m_hook;
    std::function<bool(std::string_view, bool)> m_check;
    std::function<void(std::string_view)> m_whole;
};

inline char* NameReader::EditableName(std::string_view name, size_t room) {
    if (m_gather != Gather::Keep || name.data() != m_long.data())
        return nullptr;
    m_long.Reserve(room);
    return m_long.data();
}

template <typename F, typename AsIs>
bool NameReader::Read(std::istream& in, F&& onName, AsIs&& asIs) {
    auto each = [&onName](std::string_view name) {
        onName(name);
        return true;
    };
    if (m_buf.size() < m_chunk)
        m_buf.resize(m_chunk);
    m_gather = Gather::None;
    // Where URLs give their hosts, the text after the chunk's last byte that
    // ends a URL (a blank, a line end) is read again at the front of the next
    // chunk: a URL runs over separators such as "/" and ":".
    size_t carried = 0;
    for (;;) {
        char* data = m_buf.data();
        in.read(data + carried, static_cast<std::streamsize>(m_buf.size() - carried));
        const size_t got = static_cast<size_t>(in.gcount());
        if (in.bad()) {
            m_gather = Gather::None;
            m_long.Release();
            return false;
        }
        m_bytes += got;
        size_t len = carried + got;
        bool last = in.eof() || got == 0;
        if (const void* zero = std::memchr(data + carried, 0, got)) {
            len = static_cast<size_t>(static_cast<const char*>(zero) - data);
            last = true;
        }
        carried = 0;

        // The rest of a name begun in an earlier chunk runs to the first separator.
        size_t from = 0;
        if (m_gather != Gather::None) {
            while (from < len && !m_seps.Contains(static_cast<unsigned char>(data[from])))
                ++from;
            TakePart(std::string_view(data, from));
            if (from < len || last)
                EndLongName(onName);
        }
        if (last) {
            TakeWhole(std::string_view(data + from, len - from), each, asIs);
            if (m_hook)
                m_hook(m_bytes);
            return true;
        }
        if (m_seps.Urls()) {
            size_t urlEnd = len;
            while (urlEnd > from &&
                   !EndsUrl(static_cast<unsigned char>(data[urlEnd - 1]), m_seps.Classes()))
                --urlEnd;
            // Half a chunk without a byte that ends a URL is no URL; it is cut
            // as text is.
            if (urlEnd > from && len - urlEnd <= m_buf.size() / 2) {
                SplitNames(std::string_view(data + from, urlEnd - from), m_seps, each);
                carried = len - urlEnd;
                std::memmove(data, data + urlEnd, carried);
                if (m_hook)
                    m_hook(m_bytes);
                continue;
            }
        }
        // Names that end before the chunk's last separator are whole; a name
        // after it runs on into the next chunk.
        size_t cut = len;
        while (cut > from && !m_seps.Contains(static_cast<unsigned char>(data[cut - 1])))
            --cut;
        TakeWhole(std::string_view(data + from, cut - from), each, asIs);
        if (cut < len)
            TakePart(std::string_view(data + cut, len - cut));
        if (m_hook)
            m_hook(m_bytes);
    }
}

}  // namespace velkarn
