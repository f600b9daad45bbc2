/*
 * Keeps at most one loaded set of names for each of the two reference lists, with the key it was
 * made from. For builds such a key from the files' stamps and the settings; Get compares it with
 * the held one and calls load on a miss. m_lock guards the entries and the holding flag. The sets
 * are shared pointers, so dropping an entry does not take a set from a run still using it.
 */
#include "core/workspace/ReferenceSetCache.h"

#include <system_error>
#include <utility>

namespace velkarn {

namespace {

std::mutex g_hookLock;
std::function<void(ReferenceList)> g_loadHook;

void PassLoadHook(ReferenceList list) {
    std::function<void(ReferenceList)> hook;
    {
        const std::lock_guard<std::mutex> lock(g_hookLock);
        // Copied so that the hook runs without g_hookLock; a hook that sets another hook would
        // otherwise deadlock.
        hook = g_loadHook;
    }
    if (hook)
        hook(list);
}

}  // namespace

namespace testing {

void SetReferenceLoadHook(std::function<void(ReferenceList)> hook) {
    const std::lock_guard<std::mutex> lock(g_hookLock);
    g_loadHook = std::move(hook);
}

}  // namespace testing

std::optional<ReferenceSetKey> ReferenceSetKey::For(const std::vector<std::string>& files,
                                                    const FilterSettings& settings,
                                                    const SeparatorSet& seps, InputForm form) {
    ReferenceSetKey key;
    for (const std::string& file : files) {
        std::error_code error;
        const std::filesystem::path path(file);
        if (!std::filesystem::is_regular_file(path, error) || error)
            return std::nullopt;
        Stamp stamp{file, std::filesystem::file_size(path, error), {}};
        if (error)
            return std::nullopt;
        stamp.modified = std::filesystem::last_write_time(path, error);
        if (error)
            return std::nullopt;
        key.files.push_back(std::move(stamp));
    }
    key.qualify = settings.m_bQualifyNames;
    key.qualifyStartOnly = settings.m_bQualifyStartOnly;
    key.minChars = settings.MinChars();
    key.maxChars = settings.MaxChars();
    key.idnForm = settings.m_nIdnForm;
    key.labelOnly = settings.m_bTestLabelOnly;
    // The suffix list counts only for the label test; left empty otherwise, so that changing it
    // does not make a usable set look stale.
    if (key.labelOnly)
        key.suffixList = settings.m_strSuffixList;
    for (unsigned c = 0; c < 256; ++c)
        key.classes[c] = seps.Classes()[c];
    key.zeroSeparates = seps.Contains(0);
    key.urls = seps.Urls();
    key.owners = seps.Owners();
    key.column = seps.Column();
    key.form = form;
    return key;
}

void ReferenceSetCache::SetHolding(bool hold) {
    // Declared before the guard and so destroyed after it: the sets are freed once the lock is
    // released. DropUnlessFor and Drop rely on the same order.
    std::array<Entry, 2> gone;
    const std::lock_guard<std::mutex> lock(m_lock);
    m_bHold = hold;
    if (!hold)
        std::swap(gone, m_entries);
}

bool ReferenceSetCache::Holding() const {
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_bHold;
}

ReferenceFiles::Result ReferenceSetCache::Get(ReferenceList list,
                                              const std::optional<ReferenceSetKey>& key,
                                              const std::function<ReferenceFiles::Result()>& load) {
    std::shared_ptr<const ReferenceNames> old;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        Entry& entry = At(list);
        if (key && entry.names && entry.key == key) {
            ReferenceFiles::Result held;
            held.names = entry.names;
            return held;
        }
        // Reached without a key as well: the held set goes even when nothing can replace it in the
        // cache.
        old = std::move(entry.names);
        entry = Entry{};
    }
    // Freed here, before the new set is read, unless a run still holds it.
    old.reset();
    PassLoadHook(list);
    // No lock is held during the load, so the other list can load at the same time.
    ReferenceFiles::Result result = load();
    if (result.names && key) {
        const std::lock_guard<std::mutex> lock(m_lock);
        // Read again after the load, so that a SetHolding(false) made meanwhile is respected.
        if (m_bHold)
            At(list) = Entry{key, result.names};
    }
    return result;
}

void ReferenceSetCache::DropUnlessFor(ReferenceList list,
                                      const std::optional<ReferenceSetKey>& key) {
    Entry gone;
    const std::lock_guard<std::mutex> lock(m_lock);
    Entry& entry = At(list);
    if (!key || entry.key != key)
        std::swap(gone, entry);
}

void ReferenceSetCache::Drop() {
    std::array<Entry, 2> gone;
    const std::lock_guard<std::mutex> lock(m_lock);
    std::swap(gone, m_entries);
}

std::shared_ptr<const ReferenceNames> ReferenceSetCache::Held(ReferenceList list) const {
    const std::lock_guard<std::mutex> lock(m_lock);
    return At(list).names;
}

}  // namespace velkarn
