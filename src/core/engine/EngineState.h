#pragma once

#include <mutex>

#include "engine/SerStringArray.h"

namespace velkarn {

// The two domain-name lists shared between the window and the filter worker.
// Every operation on m_input or m_output, on either thread, holds m_lock.
struct EngineState {
    CSerStringArray m_input{false};  // may hold equal names several times
    CSerStringArray m_output{true};  // never holds two names equal ignoring case
    std::mutex m_lock;
};

// The process-wide engine state and word lists.
extern EngineState g_engine;
extern CSerStringArray g_startWords;
extern CSerStringArray g_endWords;
extern CSerStringArray g_anyWords;

}  // namespace velkarn
