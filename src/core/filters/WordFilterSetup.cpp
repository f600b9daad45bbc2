/*
 * Settles whether the word filters can start: watch words are checked before a dictionary is
 * loaded, so a lookalikes run without them is refused without touching that file. A dictionary
 * already in the settings is kept.
 */
#include "core/filters/WordFilterSetup.h"

#include "core/filters/Dictionary.h"
#include "core/filters/FilterSettings.h"
#include "core/list/WordLists.h"

namespace velkarn {

std::optional<std::string> PrepareWordFilters(FilterSettings& settings, const WordLists& words) {
    if (settings.m_nLookalikes != kLookalikesOff) {
        bool any = settings.m_watchListWords && !settings.m_watchListWords->empty();
        // Entries of only white space do not count; the scan ends at the first real one and is
        // skipped when m_watchListWords has entries.
        for (size_t i = 0; i < words.m_watchWords.GetSize() && !any; ++i)
            any = words.m_watchWords.ItemView(i).find_first_not_of(" \t\r\n\v\f") !=
                  std::string_view::npos;
        if (!any)
            return std::string(
                "the watch words list is empty: add the brands to look for "
                "before filtering for lookalikes");
    }
    if (settings.m_nDictionaryWords > 0 && !settings.m_dictionary) {
        Dictionary::LoadResult loaded =
            Dictionary::Load(settings.m_strDictionary, settings.m_nDictionaryMinLength);
        if (!loaded.dictionary)
            return loaded.error;
        settings.m_dictionary = std::move(loaded.dictionary);
    }
    // The lookalikes take the dictionary's words for ordinary ones where
    // they can read it; without it they go on, each near name a lookalike.
    if (settings.m_nLookalikes != kLookalikesOff && !settings.m_dictionary)
        settings.m_dictionary =
            Dictionary::Load(settings.m_strDictionary, settings.m_nDictionaryMinLength).dictionary;
    // Also reached when the load for lookalikes alone failed: its error is dropped and
    // m_dictionary stays null.
    return std::nullopt;
}

}  // namespace velkarn
