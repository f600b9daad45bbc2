#pragma once

namespace velkarn {

// Asks for the cache line at p ahead of its use, where the compiler can.
inline void Prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

}  // namespace velkarn
