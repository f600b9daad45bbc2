#include "core/engine/ListAppender.h"

#include <system_error>

#include "core/engine/FaultInjection.h"
#include "core/engine/SerStringArray.h"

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
    try {
        m_thread = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
        // No thread to be had: the names are added here, one by one.
    }
}

ListAppender::~ListAppender() {
    Stop(true);
}

void ListAppender::AddHere(std::string_view name) {
    m_list.AddName(name);
    ++m_handed;
}

void ListAppender::HandOn() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_error)
        std::rethrow_exception(m_error);
    m_full.push_back(m_cur);
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return !m_free.empty() || m_error; });
    if (m_error)
        std::rethrow_exception(m_error);
    m_cur = m_free.back();
    m_free.pop_back();
}

void ListAppender::Loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_full.empty() || m_ending; });
        if (m_full.empty())
            return;
        Batch* b = m_full.front();
        m_full.erase(m_full.begin());
        lock.unlock();
        std::exception_ptr error;
        try {
            ThrowIfFaultDue(FaultSite::Import);
            m_list.AddPacked(b->bytes.data(), b->ends.data(), b->ends.size());
        } catch (...) {
            error = std::current_exception();
        }
        b->bytes.clear();
        b->ends.clear();
        // A very long name's memory is not kept for the batches after it.
        if (b->bytes.capacity() > 4 * kBatchBytes) {
            std::vector<char>().swap(b->bytes);
            b->bytes.reserve(kBatchBytes);
        }
        lock.lock();
        m_free.push_back(b);
        if (error && !m_error)
            m_error = error;
        m_changed.notify_all();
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
    m_changed.notify_all();
    m_thread.join();
}

}  // namespace velkarn
