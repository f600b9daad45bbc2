#pragma once

#include <string>
#include <string_view>

#include "core/engine/EngineState.h"
#include "core/engine/FilterRules.h"
#include "core/engine/FilterSettings.h"
#include "core/engine/WordLists.h"

namespace velkarn {

// Steps 2 to 6 of Go when no run is busy: takes the settings and a copy of the
// word lists (with their current index and no-duplicates flag) as the run's
// snapshot, empties the output list (under the lock), clears m_bAbort,
// m_bFailed, m_nProgress and the counts, sets m_bBusy and starts the worker
// thread in m_worker. Returns false (m_bBusy back to false) when the thread
// cannot start, and false without touching anything when a run is still busy.
// When the copies cannot be made (std::bad_alloc) nothing has changed yet. The
// caller reads the settings and reloads the word lists file first, and sets
// the Go button's text.
bool StartFilterRun(EngineState& engine, const FilterSettings& settings, const WordLists& words);

// The worker: runs every input name through the steps and adds the survivors
// to the output list, in input order. It reads the input list and spreads the
// tests over m_runThreads's threads; one of its threads adds the survivors.
// Sets m_bBusy to false as its last action. Returns 0.
unsigned FilterThreadProc(EngineState* engine);

// Waits for the worker started by StartFilterRun, if any.
void WaitForFilterRun(EngineState& engine);

// Runs one name through the cleaning, tests and rewriting steps with these
// settings and word lists. On Passed, name holds the output name; otherwise its
// content means nothing. Adds nothing to any list. It prepares the snapshot
// anew at every call; a loop over many names builds one FilterRules and calls
// FilterRules::Apply instead.
FilterVerdict ProcessName(const FilterSettings& settings, const WordLists& words,
                          std::string& name);

}  // namespace velkarn
