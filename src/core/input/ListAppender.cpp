#include "core/input/ListAppender.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

#include "core/base/CpuCount.h"
#include "core/base/FaultInjection.h"
#include "core/base/LargeBlocks.h"
#include "core/base/SpinWait.h"
#include "core/input/ImportNames.h"
#include "core/list/SerStringArray.h"

namespace velkarn {

ListAppender::ListAppender(CSerStringArray& list, bool onThread) : m_list(list) {
    if (!onThread)
        return;
    m_spin = UsableCpuCount() > 1;
    // No thread to be had: every text is cut here.
    m_thread.Start([this] { Loop(); });
}

ListAppender::~ListAppender() {
    Stop();
}

void ListAppender::Add(std::string_view name) {
    m_list.AddName(name);
    ++m_added;
}

void ListAppender::AddText(std::string_view text, const SeparatorSet& seps) {
    auto each = [this](std::string_view name) {
        Add(name);
        return true;
    };
    // The second half begins after a separator near the middle: no name runs
    // over the cut. A NUL ends the cutting where a name would begin, so a
    // first half that holds one is cut whole here.
    if (!m_thread.Running() || text.size() < kShareFrom) {
        SplitPlainNames(text, seps, each);
        return;
    }
    const uint8_t* cls = seps.Classes();
    size_t half = text.size() / 2;
    while (half < text.size() &&
           cls[static_cast<unsigned char>(text[half - 1])] != SeparatorSet::kSeparator)
        ++half;
    if (half == text.size() || std::memchr(text.data(), 0, half)) {
        SplitPlainNames(text, seps, each);
        return;
    }
    // Room for this text's names: the list stays where it is while both
    // threads work. The room beyond, where the list has it, takes the next
    // text's names.
    m_list.Reserve(0, text.size());
    const auto room = reinterpret_cast<uintptr_t>(m_list.SpareNameBytes());
    const uintptr_t roomEnd = room + m_list.SpareNameBytesSize();
    uintptr_t mapFrom = room + text.size();
    if (m_mappedTo > mapFrom && m_mappedTo <= roomEnd)
        mapFrom = m_mappedTo;
    const uintptr_t mapTo = std::max(mapFrom, std::min(roomEnd, room + 2 * text.size()));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_text = text.substr(half);
        m_seps = &seps;
        m_mapFrom = m_list.SpareNameBytes() + (mapFrom - room);
        m_mapBytes = mapTo - mapFrom;
        m_posted.fetch_add(1, std::memory_order_release);
    }
    m_changed.notify_all();

    // The thread's batch must be taken back before this returns, whatever
    // happens here: the text is the caller's only until then.
    std::exception_ptr here;
    try {
        SplitPlainNames(text.substr(0, half), seps, each);
    } catch (...) {
        here = std::current_exception();
    }
    const uint64_t posted = m_posted.load(std::memory_order_relaxed);
    WaitUntil([&] { return m_done.load(std::memory_order_acquire) == posted; });
    m_mappedTo = mapTo;
    const std::exception_ptr there = std::exchange(m_error, nullptr);
    if (here)
        std::rethrow_exception(here);
    if (there)
        std::rethrow_exception(there);
    // A list that keeps duplicates takes the batch in one copy.
    m_list.AddPacked(m_bytes.data(), m_ends.data(), m_ends.size());
    m_added += m_ends.size();
    // A very long text's memory is not kept for the ones after it.
    constexpr size_t kKeep = size_t{4} << 20;
    if (m_bytes.capacity() > kKeep) {
        std::vector<char>().swap(m_bytes);
        std::vector<size_t>().swap(m_ends);
    }
}

template <typename Ready>
void ListAppender::WaitUntil(Ready ready) {
    // The other thread is done within microseconds while a long input is
    // read: a sleep and a wake-up cost more than that on some systems
    // (virtual machines above all), so with a core each this one looks for
    // a while first.
    if (m_spin && SpinUntil(ready))
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, ready);
}

void ListAppender::Cut() {
    m_bytes.clear();
    m_ends.clear();
    try {
        ThrowIfFaultDue(FaultSite::Import);
        // No more names than half the bytes, each with its separator. The
        // names' bytes were last read by the caller, on another core: cleared
        // in one go, their cache lines come back in bulk rather than one at
        // a time as the names are written.
        m_bytes.resize(m_text.size());
        m_ends.reserve(m_text.size() / 2 + 1);
        char* bytes = m_bytes.data();
        size_t end = 0;
        SplitPlainNames(m_text, *m_seps, [&](std::string_view name) {
            std::memcpy(bytes + end, name.data(), name.size());
            end += name.size();
            m_ends.push_back(end);
            return true;
        });
        m_bytes.resize(end);
    } catch (...) {
        m_bytes.clear();
        m_ends.clear();
        m_error = std::current_exception();
    }
}

void ListAppender::Loop() {
    uint64_t seen = 0;
    for (;;) {
        auto posted = [&] {
            return m_posted.load(std::memory_order_acquire) != seen ||
                   m_ending.load(std::memory_order_acquire);
        };
        WaitUntil(posted);
        const uint64_t now = m_posted.load(std::memory_order_acquire);
        if (now == seen)
            return;  // ending, with nothing left to cut
        seen = now;
        Cut();
        PrefaultForWrite(m_mapFrom, m_mapBytes);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done.store(seen, std::memory_order_release);
        }
        m_changed.notify_all();
    }
}

void ListAppender::Finish() {
    Stop();
}

void ListAppender::Stop() noexcept {
    if (!m_thread.Running())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending.store(true, std::memory_order_release);
    }
    m_changed.notify_all();
    m_thread.Join();
}

}  // namespace velkarn
