#include "core/input/GzipSource.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <ios>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

#include "core/base/JobThreads.h"

namespace velkarn {

namespace {

// Big enough that a file is read in few calls, small enough to stay in cache.
constexpr size_t kInSize = size_t{256} << 10;
constexpr size_t kOutSize = size_t{256} << 10;

}  // namespace

// The chunks between the inflating thread and the reader: a ring of slots,
// those from `first` on ready in order, the first of them the reader's get
// area while `held`; the thread fills the slot after the last ready one.
struct GzipSource::Ahead {
    struct Slot {
        std::vector<char> bytes;
        size_t size = 0;
        uint64_t bytesIn = 0;  // the input taken once this slot was filled
    };
    std::mutex lock;
    std::condition_variable filled;  // a slot is ready, or the inflating ended
    std::condition_variable freed;   // a slot was handed back, or the reader left
    std::vector<Slot> slots;
    size_t first = 0;
    size_t ready = 0;
    bool held = false;
    bool ended = false;  // nothing more comes: the end, or the failure below
    bool stop = false;   // the reader is gone: inflate no further
    std::exception_ptr failure;
    JobThreads thread;
};

GzipSource::GzipSource(std::streambuf& from) : m_from(&from) {}

GzipSource::GzipSource(std::string_view bytes) : m_memory(bytes) {}

GzipSource::~GzipSource() {
    if (!m_ahead)
        return;
    {
        std::lock_guard<std::mutex> guard(m_ahead->lock);
        m_ahead->stop = true;
    }
    m_ahead->freed.notify_one();
    // It ends within the chunk it is inflating: reads of the source end.
    m_ahead->thread.Join();
}

void GzipSource::InflateAhead(size_t chunkBytes, size_t chunks) {
    if (m_ahead)
        return;
    m_aheadChunkBytes = std::max<size_t>(chunkBytes, 1);
    // One slot the reader's, one being filled.
    m_aheadChunks = std::max<size_t>(chunks, 2);
    m_aheadAsked = true;
}

void GzipSource::StartAhead() {
    m_aheadAsked = false;
    if (m_mode == Mode::Unknown)
        Detect();
    if (m_mode != Mode::Gzip || m_ended)
        return;
    m_aheadBytesIn = m_bytesIn;
    try {
        auto ahead = std::make_unique<Ahead>();
        ahead->slots.resize(m_aheadChunks);
        for (Ahead::Slot& slot : ahead->slots)
            slot.bytes.resize(m_aheadChunkBytes);
        m_ahead = std::move(ahead);
    } catch (const std::bad_alloc&) {
        return;  // inflated as it is read, in less memory
    }
    if (!m_ahead->thread.Start([this] { AheadLoop(); }))
        m_ahead.reset();
}

void GzipSource::AheadLoop() {
    Ahead& a = *m_ahead;
    for (;;) {
        size_t index = 0;
        {
            std::unique_lock<std::mutex> guard(a.lock);
            a.freed.wait(guard, [&a] { return a.stop || a.ready < a.slots.size(); });
            if (a.stop)
                return;
            index = (a.first + a.ready) % a.slots.size();
        }
        Ahead::Slot& slot = a.slots[index];
        size_t got = 0;
        std::exception_ptr failure;
        try {
            got = Produce(slot.bytes.data(), slot.bytes.size());
        } catch (...) {
            // Handed to the reader once it has read the chunks before.
            failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> guard(a.lock);
            if (failure || got == 0) {
                a.failure = failure;
                a.ended = true;
            } else {
                slot.size = got;
                slot.bytesIn = m_bytesIn;
                ++a.ready;
            }
        }
        a.filled.notify_one();
        if (failure || got == 0)
            return;
    }
}

bool GzipSource::TakeAheadChunk() {
    Ahead& a = *m_ahead;
    std::unique_lock<std::mutex> guard(a.lock);
    if (a.held) {
        a.held = false;
        a.first = (a.first + 1) % a.slots.size();
        --a.ready;
        a.freed.notify_one();
    }
    a.filled.wait(guard, [&a] { return a.ready > 0 || a.ended; });
    if (a.ready > 0) {
        Ahead::Slot& slot = a.slots[a.first];
        a.held = true;
        m_aheadBytesIn = slot.bytesIn;
        setg(slot.bytes.data(), slot.bytes.data(), slot.bytes.data() + slot.size);
        return true;
    }
    if (!a.failure)
        return false;
    // The thread has ended: what it left is this thread's now. The failure
    // is told once, as a read on this thread tells it.
    m_aheadError = m_error;
    const std::exception_ptr failure = std::exchange(a.failure, nullptr);
    guard.unlock();
    std::rethrow_exception(failure);
}

void GzipSource::Fail(std::string message) {
    m_error = std::move(message);
    m_ended = true;
    m_inLeft = 0;
    // An std::istream turns this into its badbit.
    throw std::ios_base::failure(m_error);
}

bool GzipSource::FillInput() {
    if (m_sourceEnded)
        return false;
    if (!m_from) {
        m_sourceEnded = true;
        if (m_memoryTaken || m_memory.empty())
            return false;
        m_memoryTaken = true;
        m_inPos = m_memory.data();
        m_inLeft = m_memory.size();
        m_bytesIn += m_inLeft;
        return true;
    }
    // One byte more than is read, for a byte kept in front (see Inflate).
    if (m_in.empty())
        m_in.resize(kInSize + 1);
    const std::streamsize got = m_from->sgetn(m_in.data(), static_cast<std::streamsize>(kInSize));
    if (got <= 0) {
        m_sourceEnded = true;
        return false;
    }
    m_inPos = m_in.data();
    m_inLeft = static_cast<size_t>(got);
    m_bytesIn += m_inLeft;
    // A short read ends a stream buffer's input (sgetn waits for the rest
    // otherwise), but a pipe may still be open: ask again next time.
    return true;
}

void GzipSource::Detect() {
    // sgetn returns fewer bytes than asked only at the end of the input, so
    // one fill holds the first two bytes when the input has them.
    FillInput();
    if (HasGzipMagic(std::string_view(m_inPos, m_inLeft))) {
        m_mode = Mode::Gzip;
        m_state = std::make_unique<inflate_state>();
        isal_inflate_init(m_state.get());
        m_state->crc_flag = ISAL_GZIP;
    } else {
        m_mode = Mode::Plain;
    }
}

size_t GzipSource::Produce(char* dst, size_t n) {
    if (m_ended || n == 0)
        return 0;
    if (m_mode == Mode::Unknown)
        Detect();
    size_t got = 0;
    if (m_mode == Mode::Gzip) {
        got = Inflate(dst, n);
    } else {
        // The bytes read to look at the start go out first, then the source's.
        got = std::min(n, m_inLeft);
        if (got > 0)  // m_inPos is null before anything was read
            std::memcpy(dst, m_inPos, got);
        m_inPos += got;
        m_inLeft -= got;
        if (got < n && m_from && !m_sourceEnded) {
            const std::streamsize more =
                m_from->sgetn(dst + got, static_cast<std::streamsize>(n - got));
            if (more > 0) {
                got += static_cast<size_t>(more);
                m_bytesIn += static_cast<uint64_t>(more);
            }
        }
    }
    if (got == 0)
        m_ended = true;
    return got;
}

size_t GzipSource::Inflate(char* dst, size_t n) {
    inflate_state* s = m_state.get();
    size_t produced = 0;
    while (produced < n) {
        if (m_memberEnded) {
            // Only another member may follow one that ended, or nothing.
            if (m_inLeft == 0 && !FillInput())
                break;
            if (m_inLeft == 1 && m_from) {
                // The next member's first byte ends this read: keep it in
                // front of the next one to see both bytes of the magic.
                const char first = *m_inPos;
                m_inLeft = 0;
                if (FillInput()) {
                    std::memmove(m_in.data() + 1, m_inPos, m_inLeft);
                    m_in[0] = first;
                    m_inPos = m_in.data();
                    ++m_inLeft;
                } else {
                    Fail("unexpected data after the compressed data");
                }
            }
            if (!HasGzipMagic(std::string_view(m_inPos, m_inLeft)))
                Fail("unexpected data after the compressed data");
            isal_inflate_reset(s);
            s->crc_flag = ISAL_GZIP;
            m_memberEnded = false;
        }
        if (m_inLeft == 0)
            FillInput();
        const size_t room = std::min<size_t>(n - produced, std::numeric_limits<uint32_t>::max());
        s->next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(m_inPos));
        s->avail_in = static_cast<uint32_t>(m_inLeft);
        s->next_out = reinterpret_cast<uint8_t*>(dst + produced);
        s->avail_out = static_cast<uint32_t>(room);
        const int rc = isal_inflate(s);
        const size_t got = room - s->avail_out;
        m_inPos = reinterpret_cast<const char*>(s->next_in);
        m_inLeft = s->avail_in;
        produced += got;
        if (rc < 0) {
            if ((rc == ISAL_INVALID_WRAPPER || rc == ISAL_UNSUPPORTED_METHOD) && m_members > 0)
                Fail("unexpected data after the compressed data");
            if (rc == ISAL_INCORRECT_CHECKSUM)
                Fail("corrupt compressed data (checksum mismatch)");
            Fail("corrupt compressed data");
        }
        if (s->block_state == ISAL_BLOCK_FINISH) {
            m_memberEnded = true;
            ++m_members;
            continue;
        }
        // Nothing came out, nothing is left to go in, and the member is not
        // finished: the file was cut short.
        if (got == 0 && m_inLeft == 0 && m_sourceEnded)
            Fail("unexpected end of compressed data");
    }
    return produced;
}

GzipSource::int_type GzipSource::underflow() {
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (m_aheadAsked)
        StartAhead();
    if (m_ahead) {
        if (!TakeAheadChunk())
            return traits_type::eof();
        return traits_type::to_int_type(*gptr());
    }
    if (m_out.empty())
        m_out.resize(kOutSize);
    const size_t got = Produce(m_out.data(), m_out.size());
    if (got == 0)
        return traits_type::eof();
    setg(m_out.data(), m_out.data(), m_out.data() + got);
    return traits_type::to_int_type(*gptr());
}

std::streamsize GzipSource::xsgetn(char* dst, std::streamsize count) {
    size_t n = static_cast<size_t>(std::max<std::streamsize>(count, 0));
    size_t total = 0;
    // The bytes already inflated here go out first (the get area).
    if (n > 0 && m_aheadAsked)
        StartAhead();
    while (total < n) {
        const size_t buffered = static_cast<size_t>(egptr() - gptr());
        if (buffered > 0) {
            const size_t take = std::min(buffered, n - total);
            std::memcpy(dst + total, gptr(), take);
            gbump(static_cast<int>(take));
            total += take;
            continue;
        }
        // A large read is decompressed straight into the caller's buffer.
        if (!m_ahead && n - total >= kOutSize) {
            const size_t got = Produce(dst + total, n - total);
            if (got == 0)
                break;
            total += got;
        } else if (traits_type::eq_int_type(underflow(), traits_type::eof())) {
            break;
        }
    }
    return static_cast<std::streamsize>(total);
}

}  // namespace velkarn
