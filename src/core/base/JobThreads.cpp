/*
 * Start turns a failed thread start into false; Join waits for the threads and empties the list
 * for reuse.
 */
#include "core/base/JobThreads.h"

#include <new>
#include <system_error>
#include <utility>

#include "core/base/FaultInjection.h"

namespace velkarn {

bool JobThreads::Start(std::function<void()> work) noexcept {
    try {
        ThrowIfFaultDue(FaultSite::ThreadStart);
        // With room made first, emplace_back can fail only in starting the thread.
        m_threads.reserve(m_threads.size() + 1);
        m_threads.emplace_back(std::move(work));
        return true;
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void JobThreads::Join() noexcept {
    for (std::thread& t : m_threads)
        if (t.joinable())
            t.join();
    m_threads.clear();
}

}  // namespace velkarn
