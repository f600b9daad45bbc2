/*
 * Defines the shared engine state and word arrays; a state joins its worker before dying, because
 * destroying a joinable std::thread ends the program.
 */
#include "engine/EngineState.h"

namespace velkarn {

EngineState::~EngineState() {
    if (m_worker.joinable()) {
        m_bAbort = true;
        m_worker.join();
    }
}

EngineState g_engine;
CSerStringArray g_startWords{true};
CSerStringArray g_endWords{true};
CSerStringArray g_anyWords{true};

}  // namespace velkarn
