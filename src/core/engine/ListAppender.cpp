#include "core/engine/ListAppender.h"

#include <cstring>
#include <system_error>

#include "core/engine/FaultInjection.h"
#include "core/engine/SerStringArray.h"
#include "core/engine/SpinWait.h"
#include "core/input/ImportNames.h"

namespace velkarn {

ListAppender::ListAppender(CSerStringArray& list, bool onThread) : m_list(list) {
    if (!onThread)
        return;
    m_batches.resize(kBatches);
    for (Batch& b : m_batches) {
        b.bytes.reserve(kBatchBytes);
        b.ends.reserve(kBatchNames);
    }
    m_cur = &m_batches[0];
    for (size_t i = 1; i < kBatches; ++i)
        m_free.push_back(&m_batches[i]);
    m_spin = std::thread::hardware_concurrency() > 1;
    try {
        m_thread = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
        // No thread to be had: the names are added here, one by one.
    }
}

ListAppender::~ListAppender() {
    Stop(true);
}

void ListAppender::Changed() {
    m_events.fetch_add(1, std::memory_order_release);
    m_changed.notify_all();
}

template <typename Ready>
void ListAppender::WaitFor(std::unique_lock<std::mutex>& lock, Ready ready) {
    if (ready())
        return;
    // The other thread hands a batch over within microseconds. A sleep and a
    // wake-up cost more than that on some systems (virtual machines above
    // all), so where the two threads have a core each this one looks for a
    // while first.
    if (m_spin) {
        const uint64_t seen = m_events.load(std::memory_order_relaxed);
        lock.unlock();
        SpinUntil([&] { return m_events.load(std::memory_order_acquire) != seen; });
        lock.lock();
    }
    m_changed.wait(lock, ready);
}

void ListAppender::AddHere(std::string_view name) {
    m_list.AddName(name);
    ++m_handed;
}

void ListAppender::AddText(std::string_view text, const SeparatorSet& seps) {
    auto each = [this](std::string_view name) {
        Add(name);
        return true;
    };
    // The rest begins after a separator near the middle: no name runs over
    // the cut. A NUL ends the cutting where a name would begin, so a first
    // half that holds one is cut whole here.
    if (!m_thread.joinable() || text.size() < kShareFrom) {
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
    SplitPlainNames(text.substr(0, half), seps, each);
    // The names so far go in before the rest's.
    if (!m_cur->ends.empty())
        HandOn();
    m_cur->bytes.assign(text.begin() + static_cast<std::ptrdiff_t>(half), text.end());
    m_cur->cut = &seps;
    HandOn();
}

void ListAppender::AddCut(Batch& b) {
    Batch& to = m_cutBatch;
    auto flush = [&] {
        if (to.ends.empty())
            return;
        m_list.AddPacked(to.bytes.data(), to.ends.data(), to.ends.size());
        m_cutThere.fetch_add(to.ends.size(), std::memory_order_relaxed);
        to.bytes.clear();
        to.ends.clear();
    };
    to.bytes.clear();
    to.ends.clear();
    SplitPlainNames(std::string_view(b.bytes.data(), b.bytes.size()), *b.cut,
                    [&](std::string_view name) {
                        if (to.Put(name))
                            flush();
                        return true;
                    });
    flush();
}

void ListAppender::HandOn() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_error)
        std::rethrow_exception(m_error);
    m_full.push_back(m_cur);
    Changed();
    WaitFor(lock, [this] { return !m_free.empty() || m_error; });
    if (m_error)
        std::rethrow_exception(m_error);
    m_cur = m_free.back();
    m_free.pop_back();
}

void ListAppender::Loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        WaitFor(lock, [this] { return !m_full.empty() || m_ending; });
        if (m_full.empty())
            return;
        Batch* b = m_full.front();
        m_full.erase(m_full.begin());
        lock.unlock();
        std::exception_ptr error;
        try {
            ThrowIfFaultDue(FaultSite::Import);
            if (b->cut)
                AddCut(*b);
            else
                m_list.AddPacked(b->bytes.data(), b->ends.data(), b->ends.size());
        } catch (...) {
            error = std::current_exception();
        }
        b->bytes.clear();
        b->ends.clear();
        b->cut = nullptr;
        // A very long name's memory is not kept for the batches after it.
        if (b->bytes.capacity() > 4 * kBatchBytes) {
            std::vector<char>().swap(b->bytes);
            b->bytes.reserve(kBatchBytes);
        }
        lock.lock();
        m_free.push_back(b);
        if (error && !m_error)
            m_error = error;
        Changed();
        if (m_error)
            return;
    }
}

void ListAppender::Finish() {
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_cur->ends.empty()) {
            m_full.push_back(m_cur);
            m_cur = nullptr;
        }
    }
    Stop(false);
    if (m_error)
        std::rethrow_exception(m_error);
}

void ListAppender::Stop(bool drop) noexcept {
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (drop)
            m_full.clear();
        m_ending = true;
    }
    Changed();
    m_thread.join();
}

}  // namespace velkarn
