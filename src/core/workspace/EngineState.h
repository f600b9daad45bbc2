#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/filters/FilterSettings.h"
#include "core/input/StreamImport.h"
#include "core/list/SerStringArray.h"
#include "core/list/WordLists.h"
#include "core/run/FilterPipeline.h"
#include "core/run/FilterThreads.h"
#include "core/run/InputListSource.h"
#include "core/run/OutputListSink.h"
#include "core/run/RunPreparation.h"
#include "core/workspace/ReferenceSetCache.h"

namespace velkarn {

class ImportObserver;
class MemoryGauge;
class SeparatorSet;

// Which of the two shared lists an operation is for.
enum class ListId { Input, Output };

// The two domain-name lists shared between the window and the filter run, and
// the run over them (the input list its source, the output list its sink).
// Every operation on the lists, on either thread, holds the lock inside: the
// window goes through the locked operations below and never takes it itself.
// How the run's state passes between threads is FilterPipeline's to say.
class EngineState {
public:
    EngineState() = default;
    EngineState(const EngineState&) = delete;
    EngineState& operator=(const EngineState&) = delete;

    // ---- Locked operations, for any thread.

    size_t GetCount(ListId list) const;
    // The name at row (empty outside the list) into text, whose memory is reused.
    void GetItemText(ListId list, int64_t row, std::string& text) const;
    // Each text removes the first remaining name equal to it, ignoring case.
    // Returns the number of names removed.
    size_t RemoveNames(ListId list, const std::vector<std::string>& texts);
    // The same for the names of these rows, read under the same lock as the
    // removal (see CSerStringArray::RemoveNamesOfRows).
    size_t RemoveNamesOfRows(ListId list, const std::vector<CSerStringArray::RowRange>& rows);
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
    // Calls f(list) holding the lock, for work the operations above do not
    // cover (filling the input list in bulk, saving, looking through it).
    template <typename F>
    decltype(auto) WithList(ListId list, F&& f) {
        std::lock_guard<std::mutex> guard(m_lock);
        return std::forward<F>(f)(List(list));
    }
    template <typename F>
    decltype(auto) WithList(ListId list, F&& f) const {
        std::lock_guard<std::mutex> guard(m_lock);
        return std::forward<F>(f)(List(list));
    }
    // Calls f(input, output) holding the lock once for both.
    template <typename F>
    decltype(auto) WithLists(F&& f) const {
        std::lock_guard<std::mutex> guard(m_lock);
        return std::forward<F>(f)(m_input, m_output);
    }
    // Saves both lists in the lists file (see SaveListRecords), holding the
    // lock throughout, so that the file holds the two lists as they stood
    // together. Throws ArchiveError as SaveListRecords does.
    bool SaveListsFile(const std::filesystem::path& path, std::string* refusal = nullptr) const;
    // For a caller that alone changes the lists (the command line): f(input)
    // without the lock, so that it may read the input list while a run reads
    // it too. Nothing may change the input list meanwhile.
    template <typename F>
    decltype(auto) ReadInputUnlocked(F&& f) const {
        return std::forward<F>(f)(m_input);
    }
    // Whether the lock is free now (for tests that check nothing kept it).
    bool LockIsFree() const;

    // ---- The filter run: the input list through the filter into the output list.

    // Go's run on its own thread, on copies of the settings and word lists:
    // empties the output list first. False when a run is still busy (nothing
    // touched) or no thread can be had.
    bool StartRun(const FilterSettings& settings, const WordLists& words) {
        return m_run.Start(settings, words, m_source, m_sink);
    }
    // The same run on the caller's thread, to its end.
    FilterPipeline::Result RunHere(const FilterSettings& settings, const WordLists& words) {
        return m_run.Run(settings, words, m_source, m_sink);
    }
    void WaitForRun() { m_run.Wait(); }
    void AbortRun() { m_run.Abort(); }
    bool TakeRunFailure() { return m_run.TakeFailure(); }
    // The threads a run spreads its tests over; read when a run starts.
    void SetRunThreads(const FilterThreads& threads) { m_run.SetThreads(threads); }
    // The run's progress and, once it is no longer busy, its results.
    const FilterPipeline& Run() const { return m_run; }
    // For tests of the window: see FilterPipeline::SetBusyForTest.
    void SetBusyForTest(bool busy, uint64_t read = 0) { m_run.SetBusyForTest(busy, read); }
    void FinishForTest() { m_run.FinishForTest(); }
    // See FilterPipeline::SetOnEnd.
    void SetOnRunEnd(std::function<void()> onEnd) { m_run.SetOnEnd(std::move(onEnd)); }

    // ---- The reject and keep sets held between runs (see ReferenceSetCache).

    // For RunPreparation::Hooks::loadList: the set held for these files and
    // settings, else the one load gives.
    ReferenceFiles::Result LoadReferenceSet(const RunPreparation::ListLoad& what,
                                            const std::function<ReferenceFiles::Result()>& load);
    // Lets go of a held set that the settings no longer ask for: another
    // file, a file changed since, or other settings that shape the names.
    void DropStaleReferenceSets(const FilterSettings& settings, const SeparatorSet& seps,
                                InputForm form = InputForm::Detect);
    // Lets go of both held sets (a run's own copy goes when it ends).
    void DropReferenceSets() { m_referenceSets.Drop(); }
    ReferenceSetCache& ReferenceSets() { return m_referenceSets; }
    const ReferenceSetCache& ReferenceSets() const { return m_referenceSets; }

private:
    CSerStringArray& List(ListId list) { return list == ListId::Input ? m_input : m_output; }
    const CSerStringArray& List(ListId list) const {
        return list == ListId::Input ? m_input : m_output;
    }

    CSerStringArray m_input{false};  // may hold equal names several times
    CSerStringArray m_output{true};  // never holds two names equal ignoring case
    mutable std::mutex m_lock;
    InputListSource m_source{m_input, m_lock};
    OutputListSink m_sink{m_output, m_lock};
    ReferenceSetCache m_referenceSets;
    // Last, so that it is destroyed first: its destructor ends a run still
    // going while the lists are still there.
    FilterPipeline m_run;
};

}  // namespace velkarn
