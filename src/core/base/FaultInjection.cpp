/*
 * Keeps one atomic countdown per site, which InjectFault sets and ThrowIfFaultDue lowers at each
 * pass until it throws once and switches itself off.
 */
#include "core/base/FaultInjection.h"

#include <array>
#include <atomic>
#include <new>

namespace velkarn {

namespace {
constexpr size_t kSites = static_cast<size_t>(FaultSite::Count);
// Passes left before the fault; negative: no fault.
std::array<std::atomic<int64_t>, kSites> g_left{-1, -1, -1, -1};
static_assert(kSites == 4, "one initial value per site");
}  // namespace

namespace testing {
void InjectFault(FaultSite site, int64_t after) {
    g_left[static_cast<size_t>(site)].store(after);
}
}  // namespace testing

void ThrowIfFaultDue(FaultSite site) {
    std::atomic<int64_t>& left = g_left[static_cast<size_t>(site)];
    if (left.load(std::memory_order_relaxed) < 0)
        return;
    // fetch_sub gives the old count: with 2 set, two passes go through and the third throws.
    if (left.fetch_sub(1) == 0) {
        left.store(-1);
        throw std::bad_alloc();
    }
}

}  // namespace velkarn
