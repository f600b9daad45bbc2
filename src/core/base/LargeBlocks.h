#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velkarn {

// Large blocks that grow in place. A block past a few megabytes gets an
// address range of its own, several times its size, of which only the pages
// written take memory; it grows inside that range without moving, and past
// it into a larger range, its pages moved there whole (MoveLargeBlock)
// rather than copied into fresh ones. (A heap block moved by realloc costs
// every page a fault on its next touch on some virtual machines, and a list
// read after growing pays that for all of its names.) The range is asked for
// in large pages, so writing a fresh block takes one fault per 2 MiB instead
// of per 4 KiB. Where the system offers no such ranges, MapLargeBlock returns
// null and the block lives on the heap.
constexpr size_t kLargePage = size_t{2} << 20;

inline size_t RoundUpToLargePage(size_t bytes) {
    return (bytes + kLargePage - 1) & ~(kLargePage - 1);
}

// An address range of `bytes` (a multiple of kLargePage), aligned to a large
// page and reading as zero, or null when none can be had.
inline void* MapLargeBlock(size_t bytes) {
#if defined(__linux__)
    if (bytes == 0 || bytes > SIZE_MAX - kLargePage)
        return nullptr;
    // Over by one large page, then the ends cut off, for the alignment.
    void* raw = mmap(nullptr, bytes + kLargePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto begin = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (begin + kLargePage - 1) & ~(uintptr_t{kLargePage} - 1);
    if (aligned > begin)
        munmap(raw, aligned - begin);
    const uintptr_t end = begin + bytes + kLargePage;
    if (end > aligned + bytes)
        munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
#else
    (void)bytes;
    return nullptr;
#endif
}

inline void UnmapLargeBlock(void* p, size_t bytes) {
#if defined(__linux__)
    if (p)
        munmap(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

// Moves the pages of a block's whole range (`bytes`, as MapLargeBlock gave
// it) to the start of a larger range from MapLargeBlock, without copying
// them: the pages keep their memory and their contents, and the old range is
// gone. A copy would write every byte again into fresh pages, which on a
// virtual machine can cost far more than the copy itself. False when the
// system cannot move them; then both ranges are as they were.
inline bool MoveLargeBlock(void* from, size_t bytes, void* to) {
#if defined(__linux__) && defined(MREMAP_FIXED)
    return mremap(from, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, to) != MAP_FAILED;
#else
    (void)from;
    (void)bytes;
    (void)to;
    return false;
#endif
}

// Gives back the pages of a mapped block from `from` bytes on (rounded up to
// a large page, so that none is split); they read as zero when next touched.
inline void DropLargeBlockTail(void* p, size_t from, size_t bytes) {
#if defined(__linux__)
    const size_t keep = RoundUpToLargePage(from);
    if (keep < bytes)
        madvise(static_cast<char*>(p) + keep, bytes - keep, MADV_DONTNEED);
#else
    (void)p;
    (void)from;
    (void)bytes;
#endif
}

// Asks for a large block to be mapped in large pages, where the system offers
// them on request. A table read at random (the name index) otherwise misses
// the address translation cache on nearly every lookup; a block written from
// end to end (a list's names) otherwise takes one page fault per 4 KiB, and on
// a virtual machine each fault costs as much as writing the page.
inline void AskForLargePages(void* p, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr size_t kLarge = size_t{2} << 20;
    if (bytes < 2 * kLarge)
        return;
    const auto begin = reinterpret_cast<uintptr_t>(p);
    const uintptr_t first = (begin + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t last = (begin + bytes) & ~(kLarge - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

// Maps a fresh block's pages in one call, where the system offers it, for a
// block about to be written whole: taking the pages one fault at a time costs
// more than filling them.
inline void PrefaultForWrite(void* p, size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr size_t kPage = 4096;
    if (bytes < (size_t{256} << 10))
        return;
    const auto begin = reinterpret_cast<uintptr_t>(p);
    const uintptr_t first = (begin + kPage - 1) & ~(kPage - 1);
    const uintptr_t last = (begin + bytes) & ~(kPage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)p;
    (void)bytes;
#endif
}

}  // namespace velkarn
