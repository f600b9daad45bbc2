#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "core/base/LargeBlocks.h"

namespace velkarn {

// A growable array of trivially copyable values. Small blocks live on the heap
// (malloc/realloc); a large one gets an address range of its own, four times
// its size, and grows inside it without moving, then into a larger range
// with its pages moved, not copied (core/base/LargeBlocks.h).
// Only the pages written take memory, and the growth factor is modest, so
// lists of millions of names carry little slack.
template <typename T>
class PodBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PodBuffer() = default;
    PodBuffer(const PodBuffer& other) { *this = other; }
    PodBuffer(PodBuffer&& other) noexcept { Swap(other); }
    ~PodBuffer() { FreeBlock(); }

    PodBuffer& operator=(const PodBuffer& other) {
        if (this != &other) {
            m_size = 0;
            Reserve(other.m_size);
            if (other.m_size)
                std::memcpy(m_data, other.m_data, other.m_size * sizeof(T));
            m_size = other.m_size;
        }
        return *this;
    }
    PodBuffer& operator=(PodBuffer&& other) noexcept {
        PodBuffer tmp(std::move(other));
        Swap(tmp);
        return *this;
    }

    void Swap(PodBuffer& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_mapped, other.m_mapped);
        std::swap(m_range, other.m_range);
    }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }
    T& back() { return m_data[m_size - 1]; }

    void clear() { m_size = 0; }

    // Releases the memory as well.
    void Release() {
        FreeBlock();
        m_data = nullptr;
        m_size = m_capacity = m_mapped = m_range = 0;
    }

    void Reserve(size_t n) {
        if (n > m_capacity)
            Reallocate(n);
    }

    // Room for n values in all, for a caller that knows about how many will
    // come: a large block gets a range of that size alone rather than four
    // times it, and grows past it as any block does.
    void ReserveExact(size_t n) {
        if (n > m_capacity)
            Reallocate(n, /*exactRange=*/true);
    }

    // Room for n more values, growing geometrically: callers that reserve per
    // batch would otherwise reallocate at every batch.
    void ReserveMore(size_t n) {
        if (m_capacity - m_size < n)
            Grow(m_size + n);
    }

    void ShrinkToFit() {
        if (m_size == 0)
            Release();
        else if (m_capacity > m_size)
            Reallocate(m_size);
    }

    void push_back(T v) {
        if (m_size == m_capacity)
            Grow(m_size + 1);
        if (m_size >= m_mapped)
            MapAhead(m_size + 1);
        m_data[m_size++] = v;
    }

    // Appends n values and returns a pointer to the first of them (not initialised).
    T* Extend(size_t n) {
        if (m_capacity - m_size < n)
            Grow(m_size + n);
        if (m_size + n > m_mapped)
            MapAhead(m_size + n);
        T* p = m_data + m_size;
        m_size += n;
        return p;
    }

    void Append(const T* src, size_t n) {
        if (n == 0)
            return;
        std::memcpy(Extend(n), src, n * sizeof(T));
    }

    // For a caller that maps the values past the end ahead of their writing
    // on another thread (PrefaultForWrite), so that the thread that appends
    // does not: counts the values up to `to` (at most the capacity) as
    // mapped, so that Extend and push_back map none of them again, and
    // returns those newly counted (null and 0 when none). Pages that were
    // not mapped after all are only taken at their first write, as ever.
    std::pair<T*, size_t> TakeUnmapped(size_t to) {
        const size_t from = m_mapped > m_size ? m_mapped : m_size;
        if (to > m_capacity)
            to = m_capacity;
        if (to <= from)
            return {nullptr, 0};
        m_mapped = to;
        return {m_data + from, to - from};
    }
    // Values past the end known to lie on mapped pages.
    size_t MappedAhead() const { return m_mapped > m_size ? m_mapped - m_size : 0; }

    void Resize(size_t n) {
        Reserve(n);
        m_size = n;
    }

    // Removes n values starting at pos, moving the later ones down.
    void Erase(size_t pos, size_t n) {
        std::memmove(m_data + pos, m_data + pos + n, (m_size - pos - n) * sizeof(T));
        m_size -= n;
    }

private:
    void Grow(size_t need) {
        size_t cap = m_capacity < 64 ? 64 : m_capacity + m_capacity / 2;
        // Past 64 MiB a block is remapped rather than copied, so grow by a quarter.
        if (m_capacity * sizeof(T) >= (size_t{64} << 20))
            cap = m_capacity + m_capacity / 4;
        Reallocate(cap < need ? need : cap);
    }

    void Reallocate(size_t cap, bool exactRange = false) {
        const size_t bytes = cap * sizeof(T);
        const size_t keep = (m_size < cap ? m_size : cap) * sizeof(T);
        if (bytes >= kRangeFrom) {
            if (m_range && bytes <= m_range) {
                // Inside the block's own range: nothing moves, and a smaller
                // block gives back the pages past its new end.
                if (cap < m_capacity)
                    DropLargeBlockTail(m_data, bytes, m_range);
                SetCapacity(cap);
                return;
            }
            size_t range =
                exactRange ? 0 : (bytes <= SIZE_MAX / 4 ? RoundUpToLargePage(bytes * 4) : 0);
            void* p = range ? MapLargeBlock(range) : nullptr;
            if (!p) {
                // The address space may be limited: a range of the size alone.
                range = RoundUpToLargePage(bytes);
                p = MapLargeBlock(range);
            }
            if (p) {
                // A block with a range of its own only grows into a new one:
                // its pages move there as they are.
                if (!(m_range && range >= m_range && MoveLargeBlock(m_data, m_range, p))) {
                    if (keep)
                        std::memcpy(p, m_data, keep);
                    FreeBlock();
                }
                m_data = static_cast<T*>(p);
                m_range = range;
                SetCapacity(cap);
                return;
            }
            if (m_range)
                throw std::bad_alloc();
        }
        if (m_range) {
            // A mapped block shrunk to a small one goes back to the heap.
            void* p = std::malloc(bytes ? bytes : 1);
            if (!p)
                throw std::bad_alloc();
            if (keep)
                std::memcpy(p, m_data, keep);
            FreeBlock();
            m_range = 0;
            m_data = static_cast<T*>(p);
            SetCapacity(cap);
            return;
        }
        void* p = std::realloc(m_data, bytes);
        if (!p)
            throw std::bad_alloc();
        m_data = static_cast<T*>(p);
        SetCapacity(cap);
    }

    void SetCapacity(size_t cap) {
        m_capacity = cap;
        // Moved, grown or cut: only what was written is known to be mapped.
        m_mapped = m_size < cap ? m_size : cap;
    }

    void FreeBlock() {
        if (m_range)
            UnmapLargeBlock(m_data, m_range);
        else
            std::free(m_data);
    }

    // Values appended one after another reach fresh pages of a large block a
    // page at a time; mapping the next megabyte in one call costs a fraction
    // of the faults it saves, and leaves at most that much mapped unused.
    void MapAhead(size_t need) {
        constexpr size_t kAhead = (size_t{1} << 20) / sizeof(T);
        const size_t to = need + kAhead < m_capacity ? need + kAhead : m_capacity;
        if (to > m_mapped)
            PrefaultForWrite(m_data + m_mapped, (to - m_mapped) * sizeof(T));
        m_mapped = to;
    }

    T* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    // Values from the start known to lie on mapped pages.
    size_t m_mapped = 0;
    // Bytes of the block's own address range when it has one, else 0 (the
    // block is on the heap).
    size_t m_range = 0;
    // Blocks of this size and more get a range of their own.
    static constexpr size_t kRangeFrom = size_t{8} << 20;
};

}  // namespace velkarn
