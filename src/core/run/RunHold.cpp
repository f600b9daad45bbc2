#include "core/run/RunHold.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace velkarn {

namespace testing {
struct RunHold::State {
    std::mutex lock;
    std::condition_variable changed;
    uint64_t nth = 1;
    uint64_t passes = 0;
    bool held = false;
    bool released = false;
};
}  // namespace testing

namespace {

constexpr size_t kPoints = static_cast<size_t>(RunPoint::Count);

// The holds set, one a point. The flag spares a run the lock when no test
// holds anywhere; the state is shared so that a hold ended while a run is at
// its point leaves that run a state to wake from.
std::array<std::atomic<bool>, kPoints> g_set{};
std::mutex g_holdsLock;
std::array<std::shared_ptr<testing::RunHold::State>, kPoints> g_holds;

}  // namespace

void PassRunPoint(RunPoint point) {
    const size_t at = static_cast<size_t>(point);
    if (!g_set[at].load(std::memory_order_relaxed))
        return;
    std::shared_ptr<testing::RunHold::State> state;
    {
        std::lock_guard<std::mutex> guard(g_holdsLock);
        state = g_holds[at];
    }
    if (!state)
        return;
    std::unique_lock<std::mutex> guard(state->lock);
    if (++state->passes != state->nth || state->released)
        return;
    state->held = true;
    state->changed.notify_all();
    state->changed.wait(guard, [&] { return state->released; });
    state->held = false;
}

namespace testing {

RunHold::RunHold(RunPoint point, uint64_t nth)
    : m_point(point), m_state(std::make_shared<State>()) {
    m_state->nth = nth == 0 ? 1 : nth;
    const size_t at = static_cast<size_t>(point);
    std::lock_guard<std::mutex> guard(g_holdsLock);
    g_holds[at] = m_state;
    g_set[at].store(true);
}

RunHold::~RunHold() {
    Release();
    const size_t at = static_cast<size_t>(m_point);
    std::lock_guard<std::mutex> guard(g_holdsLock);
    if (g_holds[at] == m_state) {
        g_holds[at].reset();
        g_set[at].store(false);
    }
}

bool RunHold::WaitUntilHeld(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> guard(m_state->lock);
    return m_state->changed.wait_for(guard, limit, [this] { return m_state->held; });
}

void RunHold::Release() {
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->released = true;
    m_state->changed.notify_all();
}

}  // namespace testing

}  // namespace velkarn
