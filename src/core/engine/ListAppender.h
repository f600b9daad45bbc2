#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace velkarn {

class CSerStringArray;
class SeparatorSet;

// Adds names to a list in the order given, on a thread of its own when asked:
// the caller cuts the text on one core while the list fills on another. The
// names are copied into a few batches that circulate between the two threads,
// so memory does not grow with the input. Without a thread, Add is AddName.
//
// The list must not be touched by anyone else until Finish has returned (or
// the appender is destroyed).
class ListAppender {
public:
    ListAppender(CSerStringArray& list, bool onThread);
    ListAppender(const ListAppender&) = delete;
    ListAppender& operator=(const ListAppender&) = delete;
    // Stops the thread; names not yet added are dropped.
    ~ListAppender();

    // Throws what the thread met adding an earlier name (std::bad_alloc).
    void Add(std::string_view name) {
        if (!m_thread.joinable()) {
            AddHere(name);
            return;
        }
        ++m_handed;
        if (m_cur->Put(name))
            HandOn();
    }
    // Adds the names of text, cut at the separators as SplitNames cuts plain
    // text. With a thread, this thread cuts the first half of a long text and
    // the appending thread the rest, so the cutting takes both cores. seps
    // must stay until Finish has returned.
    void AddText(std::string_view text, const SeparatorSet& seps);
    // The names given to Add, and those of AddText cut so far (some may still
    // be on their way).
    uint64_t Count() const { return m_handed + m_cutThere.load(std::memory_order_relaxed); }
    // Waits until every name is in the list and ends the thread. Throws as
    // Add. Nothing may be added after it.
    void Finish();

private:
    static constexpr size_t kBatchNames = 8192;
    static constexpr size_t kBatchBytes = size_t{256} << 10;
    static constexpr size_t kBatches = 3;
    // Below this many bytes a text is cut on the caller's thread alone.
    static constexpr size_t kShareFrom = size_t{64} << 10;
    struct Batch {
        std::vector<char> bytes;
        std::vector<size_t> ends;
        // Text still to be cut at these separators, in bytes, rather than
        // names: the appending thread cuts it.
        const SeparatorSet* cut = nullptr;

        // Packs a name after the others; true once the batch is full.
        bool Put(std::string_view name) {
            bytes.insert(bytes.end(), name.begin(), name.end());
            ends.push_back(bytes.size());
            return ends.size() >= kBatchNames || bytes.size() >= kBatchBytes;
        }
    };

    void AddHere(std::string_view name);
    // Tells the other thread that the batches or the state changed. Called
    // with m_mutex held, or after setting m_ending under it.
    void Changed();
    // Waits, with m_mutex held through lock, until ready() holds.
    template <typename Ready>
    void WaitFor(std::unique_lock<std::mutex>& lock, Ready ready);
    void HandOn();
    void Loop();
    void Stop(bool drop) noexcept;

    // Cuts a text batch into names and adds them, through m_cutBatch.
    void AddCut(Batch& b);

    CSerStringArray& m_list;
    uint64_t m_handed = 0;
    std::atomic<uint64_t> m_cutThere{0};  // names of text batches added
    Batch m_cutBatch;                     // the appending thread's: names cut from text
    std::vector<Batch> m_batches;
    Batch* m_cur = nullptr;  // the batch Add fills

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::atomic<uint64_t> m_events{0};  // changes told through m_changed
    std::vector<Batch*> m_full;         // in order, oldest first
    std::vector<Batch*> m_free;
    bool m_ending = false;
    bool m_spin = false;  // the threads look before they sleep
    std::exception_ptr m_error;
    std::thread m_thread;
};

}  // namespace velkarn
