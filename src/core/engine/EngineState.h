#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "engine/SerStringArray.h"

namespace velkarn {

// The two domain-name lists shared between the window and the filter worker,
// the run's state and the snapshot of the settings it runs on.
// Every operation on m_input or m_output, on either thread, holds m_lock.
struct EngineState {
    EngineState() = default;
    EngineState(const EngineState&) = delete;
    EngineState& operator=(const EngineState&) = delete;
    // Waits for a worker that is still running.
    ~EngineState();

    CSerStringArray m_input{false};  // may hold equal names several times
    CSerStringArray m_output{true};  // never holds two names equal ignoring case
    std::mutex m_lock;

    // Run state, shared between the threads without the lock.
    std::atomic<bool> m_bBusy{false};
    std::atomic<int32_t> m_nProgress{0};

    // The snapshot taken when a run starts; written only while no worker runs.
    bool m_bStartFilter = false;
    bool m_bAnyFilter = false;
    bool m_bEndFilter = false;
    CSerStringArray m_startWords{true};
    CSerStringArray m_endWords{true};
    CSerStringArray m_anyWords{true};
    std::string m_strIgnoreChars = "-xyz";
    int32_t m_nMaxChars = 20;
    int32_t m_nMinChars = 5;
    bool m_bIgnoreDoubleChar = false;
    bool m_bAddAtEnd = false;
    bool m_bAddAtStart = false;
    std::string m_strEndWord;
    std::string m_strStartWord;
    bool m_bAppendFullDomain = true;
    bool m_bStripTld = false;
    bool m_bQualifyNames = true;

    std::atomic<bool> m_bAbort{false};

    std::thread m_worker;  // the last worker started; joined before the next starts
};

// The process-wide engine state and word lists.
extern EngineState g_engine;
extern CSerStringArray g_startWords;
extern CSerStringArray g_endWords;
extern CSerStringArray g_anyWords;

}  // namespace velkarn
