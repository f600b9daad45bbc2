#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <string_view>

#include "engine/SerStringArray.h"

namespace velkarn {

class ProfileStore;

// The bytes that separate names in imported text.
class SeparatorSet {
public:
    // The setting's bytes plus CR and LF.
    static SeparatorSet FromSetting(std::string_view tokens);
    // Exactly these bytes (no CR and LF added).
    static SeparatorSet Exactly(std::string_view bytes);
    bool Contains(unsigned char c) const { return m_table[c]; }

private:
    std::array<bool, 256> m_table{};
};

// The separators of an import: "Text Parse Token String" (read afresh) plus CR and LF.
SeparatorSet DefaultSeparators(const ProfileStore& store);

// Calls onName(std::string_view) for each maximal run of non-separator bytes,
// in order, up to the text's first zero byte. onName returns false to stop.
// Returns the number of names handed out.
template <typename F>
size_t SplitNames(std::string_view text, const SeparatorSet& seps, F&& onName) {
    size_t n = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    for (;;) {
        while (p < end && *p != '\0' && seps.Contains(static_cast<unsigned char>(*p)))
            ++p;
        if (p == end || *p == '\0')
            return n;
        const char* start = p;
        while (p < end && *p != '\0' && !seps.Contains(static_cast<unsigned char>(*p)))
            ++p;
        ++n;
        if (!onName(std::string_view(start, static_cast<size_t>(p - start))))
            return n;
    }
}

// Asked between names whether the import should stop; told the number added so far.
class ImportObserver {
public:
    virtual ~ImportObserver() = default;
    virtual bool IsCancelled(size_t addedSoFar) = 0;
};

// Appends the names of the text to the list in order and returns how many
// were added (a duplicate refused by a no-duplicates list is not counted).
// When lock is given it is held for each small batch of names, never for the
// whole import. The observer, when given, may stop the import between names;
// the names added so far stay.
size_t ImportNames(CSerStringArray& target, std::string_view text, const SeparatorSet& seps,
                   std::mutex* lock = nullptr, ImportObserver* observer = nullptr);

}  // namespace velkarn
