#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/base/JobThreads.h"

namespace velkarn {

class CSerStringArray;
class SeparatorSet;

// Adds names to a list in the order given. A long text handed whole is cut on
// two cores when asked: a thread of the appender's own cuts the second half
// into a batch while the caller cuts the first half straight into the list,
// then the batch goes in after it in one copy. Every change to the list is
// made on the caller's thread, so names given one by one go straight in.
//
// The list must not be touched by anyone else until Finish has returned (or
// the appender is destroyed).
class ListAppender {
public:
    ListAppender(CSerStringArray& list, bool onThread);
    ListAppender(const ListAppender&) = delete;
    ListAppender& operator=(const ListAppender&) = delete;
    ~ListAppender();

    // Throws what adding the name throws (std::bad_alloc, std::length_error).
    void Add(std::string_view name);
    // Adds the names of text, cut at the separators as SplitPlainNames cuts
    // plain text. Throws as Add, and what the other thread met cutting; the
    // list then holds a start of the names.
    void AddText(std::string_view text, const SeparatorSet& seps);
    // The names added so far.
    uint64_t Count() const { return m_added; }
    // Ends the thread. Nothing may be added after it.
    void Finish();

private:
    // Below this many bytes a text is cut on the caller's thread alone.
    static constexpr size_t kShareFrom = size_t{64} << 10;

    // Waits until ready() holds, told through m_changed.
    template <typename Ready>
    void WaitUntil(Ready ready);
    void Loop();
    // Cuts m_text into m_bytes and m_ends, on the appender's thread.
    void Cut();
    void Stop() noexcept;

    CSerStringArray& m_list;
    uint64_t m_added = 0;

    // The text the thread cuts, and the names it cut from it: set by the
    // caller before a post, read by it after the matching done.
    std::string_view m_text;
    const SeparatorSet* m_seps = nullptr;
    // Pages of the list's name bytes the thread maps once it has cut: those
    // the next text's names will take, so that the caller does not stop at
    // each fresh page as it adds them. The range stays within the list's
    // room until the caller has the batch back.
    char* m_mapFrom = nullptr;
    size_t m_mapBytes = 0;
    uintptr_t m_mappedTo = 0;  // the caller's: the end of the pages mapped so far
    std::vector<char> m_bytes;
    std::vector<size_t> m_ends;
    std::exception_ptr m_error;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::atomic<uint64_t> m_posted{0};  // texts handed to the thread
    std::atomic<uint64_t> m_done{0};    // texts it has cut
    std::atomic<bool> m_ending{false};
    bool m_spin = false;  // the threads look before they sleep
    JobThreads m_thread;
};

}  // namespace velkarn
