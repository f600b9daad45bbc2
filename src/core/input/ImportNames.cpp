/*
 * Builds the byte table that the splitter in the header runs on, and feeds the names it finds to a
 * list in batches. Settings become a separator set first; the split then collects views into the
 * text, and each full batch is appended, under the lock if one is given, before the observer is
 * asked whether to go on.
 */
#include "core/input/ImportNames.h"

#include "core/base/FaultInjection.h"

#include <array>

#include "core/storage/Settings.h"

namespace velkarn {

SeparatorSet::SeparatorSet() {
    // The zero byte has its own class from the start, so the splitter stops there in each set made
    // from this one.
    m_class[0] = kEnd;
}

void SeparatorSet::Add(std::string_view bytes) {
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // Only the flag read by Contains changes; marking zero as a separator would let the
        // splitter run past the text's end.
        if (c == 0)
            m_bZero = true;  // the text ends there anyway
        else
            m_class[c] = kSeparator;
    }
}

SeparatorSet SeparatorSet::FromSetting(std::string_view tokens, bool urls) {
    SeparatorSet set;
    set.Add(tokens);
    set.Add("\r\n");
    set.m_urls = urls;
    return set;
}

SeparatorSet SeparatorSet::Keeping(std::string_view bytes) const {
    SeparatorSet set = *this;
    // Zero is passed over so that it keeps its end class. CR and LF given here do become name
    // bytes.
    for (const char ch : bytes)
        if (ch != 0)
            set.m_class[static_cast<unsigned char>(ch)] = kNameByte;
    return set;
}

SeparatorSet SeparatorSet::Exactly(std::string_view bytes) {
    SeparatorSet set;
    set.Add(bytes);
    return set;
}

SeparatorSet DefaultSeparators(const ProfileStore& store) {
    SeparatorSet seps =
        SeparatorSet::FromSetting(settings::ReadString(store, settings::kTextParseTokenString),
                                  settings::ReadInt(store, settings::kImportUrls) != 0);
    // Any value other than 1 leaves the set's default, all owners.
    if (settings::ReadInt(store, settings::kZoneOwners) == 1)
        seps.SetOwners(ZoneOwners::Delegations);
    seps.SetColumn(settings::ReadString(store, settings::kImportColumn));
    return seps;
}

size_t ImportNames(CSerStringArray& target, std::string_view text, const SeparatorSet& seps,
                   std::mutex* lock, ImportObserver* observer) {
    // The names are views into the caller's text, which stays untouched; a
    // batch goes to the list in one call so the lock is taken once per batch.
    std::array<std::string_view, kImportBatch> batch;
    size_t pending = 0;
    size_t added = 0;

    auto flush = [&]() -> bool {
        if (pending) {
            ThrowIfFaultDue(FaultSite::Import);
            if (lock) {
                std::lock_guard<std::mutex> guard(*lock);
                added += target.AddNames(batch.data(), pending);
            } else {
                added += target.AddNames(batch.data(), pending);
            }
            pending = 0;
        }
        // Asked after the guard's scope has closed, so the observer runs without this function
        // holding the lock.
        return !(observer && observer->IsCancelled(added));
    };

    bool cancelled = false;
    SplitNames(text, seps, [&](std::string_view name) {
        batch[pending++] = name;
        if (pending == batch.size() && !flush()) {
            cancelled = true;
            return false;
        }
        return true;
    });
    // Adds the last, partly filled batch: 600 names go in as 256, 256 and 88. The answer is
    // ignored because the text is already used up.
    if (!cancelled && pending)
        flush();
    return added;
}

}  // namespace velkarn
