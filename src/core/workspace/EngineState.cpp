/*
 * Carries out the operations on the input and output lists under the one mutex they share, m_lock.
 * Those that remove names call ReturnFreedMemory only after the lock is let go. The imports take
 * no lock here but hand the mutex on to the import functions. The reject and keep sets go through
 * m_referenceSets, which has a lock of its own, so those calls do not wait for work on the lists.
 */
#include "core/workspace/EngineState.h"

#include <algorithm>

#include "core/base/FreedMemory.h"
#include "core/input/ImportNames.h"
#include "core/list/ListFiles.h"

namespace velkarn {

bool EngineState::LockIsFree() const {
    // try_lock may fail even when nobody holds the mutex, so a single false proves nothing. The
    // calling thread must not hold the lock itself.
    if (!m_lock.try_lock())
        return false;
    m_lock.unlock();
    return true;
}

size_t EngineState::GetCount(ListId list) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return List(list).GetSize();
}

void EngineState::GetItemText(ListId list, int64_t row, std::string& text) const {
    std::lock_guard<std::mutex> guard(m_lock);
    const CSerStringArray& names = List(list);
    // The row may come from a count taken under an earlier hold of the lock, so it is tested again
    // here against the present size.
    if (row < 0 || static_cast<uint64_t>(row) >= names.GetSize())
        text.clear();
    else
        text.assign(names.ItemView(static_cast<size_t>(row)));
}

size_t EngineState::RemoveNames(ListId list, const std::vector<std::string>& texts) {
    // One pass over the list, however many texts: the views are made outside
    // the lock, the removal holds it once.
    size_t removed = 0;
    {
        // The views point into texts, which must stay unchanged until the removal is done.
        std::vector<std::string_view> views(texts.begin(), texts.end());
        std::lock_guard<std::mutex> guard(m_lock);
        removed = List(list).RemoveNames(views.data(), views.size());
        if (removed)
            List(list).ShrinkToFit();
    }
    ReturnFreedMemory();
    return removed;
}

namespace {

// Whether the ranges together take in every row of a list of n.
bool CoversAll(std::vector<CSerStringArray::RowRange> rows, size_t n) {
    // rows is a copy, so the sort leaves the caller's order alone. For n = 10, {5,9} {0,3} {2,5}
    // sorts to {0,3} {2,5} {5,9}, and next goes 4, 6, 10: all covered. Without {2,5}, next is 4
    // when 5 comes, a gap.
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t next = 0;  // the first row not yet covered
    for (const CSerStringArray::RowRange& r : rows) {
        if (r.first > next)
            return false;
        // last is inclusive. The max keeps a range lying inside an earlier one from moving next
        // back: {2,3} after {0,7} leaves it at 8.
        next = std::max(next, r.last + 1);
        if (next >= n)
            return true;
    }
    return next >= n;
}

}  // namespace

size_t EngineState::RemoveNamesOfRows(ListId list,
                                      const std::vector<CSerStringArray::RowRange>& rows) {
    size_t removed = 0;
    {
        // Declared outside the locked block, so that names swapped into it are destroyed after the
        // guard and before ReturnFreedMemory runs.
        CSerStringArray gone(List(list).NoDuplicates());
        {
            std::lock_guard<std::mutex> guard(m_lock);
            CSerStringArray& names = List(list);
            if (!names.IsEmpty() && CoversAll(rows, names.GetSize())) {
                // Every name goes: the list is emptied as Wipe empties it,
                // its names freed once the lock is let go.
                removed = names.GetSize();
                names.Swap(gone);
                names.m_nCurrent = gone.m_nCurrent;  // left as a removal leaves it
            } else {
                removed = names.RemoveNamesOfRows(rows.data(), rows.size());
                if (removed)
                    names.ShrinkToFit();
            }
        }
    }
    ReturnFreedMemory();
    return removed;
}

void EngineState::SwapLists(CSerStringArray& input, CSerStringArray& output) {
    // One hold for both swaps: no other thread that locks can see a new input list beside an old
    // output list.
    std::lock_guard<std::mutex> guard(m_lock);
    m_input.Swap(input);
    m_output.Swap(output);
}

void EngineState::EmptyList(ListId list) {
    {
        CSerStringArray gone(List(list).NoDuplicates());
        {
            std::lock_guard<std::mutex> guard(m_lock);
            List(list).Swap(gone);
        }
    }
    ReturnFreedMemory();
}

size_t EngineState::ImportNames(ListId list, std::string_view text, const SeparatorSet& seps,
                                ImportObserver* observer) {
    // Locking m_lock here as well would deadlock, as std::mutex is not recursive. The velkarn:: is
    // needed because the member of the same name hides the free function.
    return velkarn::ImportNames(List(list), text, seps, &m_lock, observer);
}

StreamImportResult EngineState::ImportNames(ListId list, std::streambuf& file, InputForm form,
                                            const SeparatorSet& seps, ImportObserver* observer,
                                            MemoryGauge* memory) {
    return ImportStream(List(list), file, form, seps, &m_lock, observer, memory);
}

bool EngineState::SaveListsFile(const std::filesystem::path& path, std::string* refusal) const {
    return WithLists([&path, refusal](const CSerStringArray& input, const CSerStringArray& output) {
        return SaveListRecords(path, {&input, &output}, nullptr, refusal);
    });
}

ReferenceFiles::Result EngineState::LoadReferenceSet(
    const RunPreparation::ListLoad& what, const std::function<ReferenceFiles::Result()>& load) {
    // The key is made before load runs. If a file's size or time changes during the load, the next
    // call's key differs and the set is read again.
    return m_referenceSets.Get(
        what.list, ReferenceSetKey::For(what.files, what.settings, what.seps, what.form), load);
}

void EngineState::DropStaleReferenceSets(const FilterSettings& settings, const SeparatorSet& seps,
                                         InputForm form) {
    const struct {
        ReferenceList list;
        const std::string& file;
    } lists[] = {{ReferenceList::Reject, settings.m_strRejectList},
                 {ReferenceList::Keep, settings.m_strKeepList}};
    // An empty path gives no key, and without a key DropUnlessFor always lets the set go.
    for (const auto& l : lists)
        m_referenceSets.DropUnlessFor(
            l.list,
            l.file.empty() ? std::nullopt : ReferenceSetKey::For({l.file}, settings, seps, form));
}

}  // namespace velkarn
