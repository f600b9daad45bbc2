#pragma once

#include <chrono>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <immintrin.h>
#endif

namespace velkarn {

// Tells the core that this thread is waiting in a loop, so that it spends
// less power and lets a sibling thread on the same core run.
inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
    _mm_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

// Looks at done() until it holds or `limit` has passed, and returns whether
// it holds. For waits that end within microseconds, where a sleep and a
// wake-up through the system would cost more than the wait.
template <typename Done>
bool SpinUntil(Done done, std::chrono::microseconds limit = std::chrono::microseconds(200)) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point giveUp = Clock::now() + limit;
    for (unsigned k = 1;; ++k) {
        if (done())
            return true;
        SpinPause();
        // The clock costs more than a look: read it now and then.
        if (k % 64 == 0 && Clock::now() > giveUp)
            return done();
    }
}

}  // namespace velkarn
