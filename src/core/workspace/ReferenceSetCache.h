#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/filters/FilterSettings.h"
#include "core/filters/ReferenceFiles.h"
#include "core/input/ImportNames.h"
#include "core/input/InputForm.h"
#include "core/run/RunPreparation.h"

namespace velkarn {

// What a reject or keep list's set of names was made from: each file as it
// stood (path, size, modification time) and the settings that shape the
// names (the cleaning and length test, the separators, zone owners, CSV
// column and input form). Two equal keys give the same set.
struct ReferenceSetKey {
    struct Stamp {
        std::string path;
        uintmax_t size = 0;
        std::filesystem::file_time_type modified{};
        bool operator==(const Stamp&) const = default;
    };
    std::vector<Stamp> files;
    bool qualify = false;
    bool qualifyStartOnly = false;
    int32_t minChars = 0;
    int32_t maxChars = 0;
    int32_t idnForm = 0;
    bool labelOnly = false;
    std::string suffixList;  // only where the label before it is measured
    std::array<uint8_t, 256> classes{};
    bool zeroSeparates = false;
    bool urls = false;
    ZoneOwners owners = ZoneOwners::All;
    std::string column;
    InputForm form = InputForm::Detect;

    bool operator==(const ReferenceSetKey&) const = default;

    // None when a file is no regular file or its size or time cannot be
    // read: such a list is read at every run (and its error told there).
    static std::optional<ReferenceSetKey> For(const std::vector<std::string>& files,
                                              const FilterSettings& settings,
                                              const SeparatorSet& seps, InputForm form);
};

// The window's reject and keep sets between runs: a set loaded for a run is
// kept and handed to the next run while its key is the same. A set whose key
// changed is let go before the new one is read, so that the two are never
// held at once. Thread-safe: the two lists may be read side by side.
class ReferenceSetCache {
public:
    // Whether a set loaded is kept for the next run (true unless set); when
    // not, the run alone holds it, and it goes when the run's snapshot does.
    void SetHolding(bool hold);
    bool Holding() const;

    // The list's set: the one held when its key equals key, else what load
    // gives (kept when it succeeded and sets are held). Without a key nothing
    // is kept.
    ReferenceFiles::Result Get(ReferenceList list, const std::optional<ReferenceSetKey>& key,
                               const std::function<ReferenceFiles::Result()>& load);
    // Lets go of the list's set unless it was made for key.
    void DropUnlessFor(ReferenceList list, const std::optional<ReferenceSetKey>& key);
    // Lets go of both sets.
    void Drop();

    std::shared_ptr<const ReferenceNames> Held(ReferenceList list) const;

private:
    struct Entry {
        std::optional<ReferenceSetKey> key;
        std::shared_ptr<const ReferenceNames> names;
    };
    Entry& At(ReferenceList list) { return m_entries[list == ReferenceList::Reject ? 0 : 1]; }
    const Entry& At(ReferenceList list) const {
        return m_entries[list == ReferenceList::Reject ? 0 : 1];
    }

    mutable std::mutex m_lock;
    std::array<Entry, 2> m_entries;
    bool m_bHold = true;
};

namespace testing {

// Called right before a set is read from its files (not when a held one is
// handed out), with the list; nullptr for none. For tests that count the
// reads and look at what is still held when one begins.
void SetReferenceLoadHook(std::function<void(ReferenceList)> hook);

}  // namespace testing

}  // namespace velkarn
