#pragma once

#include <string>
#include <string_view>

#include "engine/EngineState.h"
#include "engine/FilterRules.h"

namespace velkarn {

class ProfileStore;

// Steps 2 to 6 of Go when no run is busy: empties the output list (under the
// lock), copies the three word lists into the run's own copies (with their
// current index and no-duplicates flag), reads the fourteen settings into the
// snapshot, clears m_bAbort and m_nProgress, sets m_bBusy and starts the worker
// thread in m_worker. Returns false (m_bBusy back to false) when the thread
// cannot start, and false without touching anything when a run is still busy.
// The caller reloads the word lists file first and sets the Go button's text.
bool StartFilterRun(EngineState& engine, const ProfileStore& store,
                    const CSerStringArray& startWords, const CSerStringArray& endWords,
                    const CSerStringArray& anyWords);

// Only the snapshot part of the above (settings and word-list copies).
void TakeFilterSnapshot(EngineState& engine, const ProfileStore& store,
                        const CSerStringArray& startWords, const CSerStringArray& endWords,
                        const CSerStringArray& anyWords);

// The worker: runs every input name through the steps and adds the survivors
// to the output list. Sets m_bBusy to false as its last action. Returns 0.
unsigned FilterThreadProc(EngineState* engine);

// Waits for the worker started by StartFilterRun, if any.
void WaitForFilterRun(EngineState& engine);

// The decimal reading of "Max Chars" and "Min Chars": leading whitespace, an
// optional sign, digits; no digits gives 0; too large saturates.
int32_t DecimalValue(std::string_view text);

// Runs one name through the cleaning, tests and rewriting steps with the
// engine's snapshot. On Passed, name holds the output name; otherwise its
// content means nothing. Adds nothing to any list. It prepares the snapshot
// anew at every call; a loop over many names builds one FilterRules and calls
// FilterRules::Apply instead.
FilterVerdict ProcessName(const EngineState& engine, std::string& name);

// A short English word for the verdict ("passed", "length", ...), for reports.
std::string_view VerdictName(FilterVerdict verdict);

}  // namespace velkarn
