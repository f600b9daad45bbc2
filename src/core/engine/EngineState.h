#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/engine/FilterSettings.h"
#include "core/engine/FilterStats.h"
#include "core/engine/FilterThreads.h"
#include "core/engine/SerStringArray.h"
#include "core/engine/WordLists.h"
#include "core/input/StreamImport.h"

namespace velkarn {

class ImportObserver;
class MemoryGauge;
class SeparatorSet;

// Which of the two shared lists an operation is for.
enum class ListId { Input, Output };

// The two domain-name lists shared between the window and the filter worker,
// the run's state and the snapshot of the settings it runs on.
// Every operation on m_input or m_output, on either thread, holds m_lock: the
// window goes through the locked operations below and never takes the lock
// itself.
struct EngineState {
    EngineState() = default;
    EngineState(const EngineState&) = delete;
    EngineState& operator=(const EngineState&) = delete;
    // Waits for a worker that is still running.
    ~EngineState();

    CSerStringArray m_input{false};  // may hold equal names several times
    CSerStringArray m_output{true};  // never holds two names equal ignoring case
    mutable std::mutex m_lock;

    // Run state, shared between the threads without the lock.
    std::atomic<bool> m_bBusy{false};
    std::atomic<int32_t> m_nProgress{0};
    std::atomic<uint64_t> m_nRead{0};  // input names the run has gone through
    std::atomic<bool> m_bAbort{false};
    // Set by a worker that stopped before the end of the input for want of
    // memory: the output list holds only the names found until then.
    std::atomic<bool> m_bFailed{false};

    // The snapshot taken when a run starts; written only while no worker runs.
    FilterSettings m_settings;
    WordLists m_words;
    // Counted by the worker; complete once m_bBusy is false again.
    FilterStats m_stats;

    std::thread m_worker;  // the last worker started; joined before the next starts
    // The threads a run spreads its tests over; read when a run starts.
    FilterThreads m_runThreads = FilterThreads::ForMachine();

    // ---- Locked operations, for the window's thread.

    size_t GetCount(ListId list) const;
    // The name at row (empty outside the list) into text, whose memory is reused.
    void GetItemText(ListId list, int64_t row, std::string& text) const;
    // Each text removes the first remaining name equal to it, ignoring case.
    // Returns the number of names removed.
    size_t RemoveNames(ListId list, const std::vector<std::string>& texts);
    // Puts the given lists in place of the input and output lists; the old
    // lists come back in the arguments, to be freed outside the lock.
    void SwapLists(CSerStringArray& input, CSerStringArray& output);
    // Empties the list; its names are freed after the lock is let go.
    void EmptyList(ListId list);
    // Imports text into the list, holding the lock for each small batch.
    size_t ImportNames(ListId list, std::string_view text, const SeparatorSet& seps,
                       ImportObserver* observer = nullptr);
    // The same for an opened file, read as it is imported (see ImportStream).
    StreamImportResult ImportNames(ListId list, std::streambuf& file, InputForm form,
                                   const SeparatorSet& seps, ImportObserver* observer = nullptr,
                                   MemoryGauge* memory = nullptr);

private:
    CSerStringArray& List(ListId list) { return list == ListId::Input ? m_input : m_output; }
    const CSerStringArray& List(ListId list) const {
        return list == ListId::Input ? m_input : m_output;
    }
};

}  // namespace velkarn
