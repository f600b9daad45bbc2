#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velkarn {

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
