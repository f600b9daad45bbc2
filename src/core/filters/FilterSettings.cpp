/*
 * Moves the filter settings between the profile store and a FilterSettings value, and turns the
 * typed length bounds into numbers. Load reads one complete snapshot; the three save methods each
 * write a separate group of entries, so saving one group leaves the stored values of the others
 * alone. Newer entries are written only under conditions that compare the value in memory with
 * what the store holds at that moment. Whether the lookalike distance is present in the store is
 * itself a setting, which Load records and SaveMoreFilters preserves. The length bounds stay text
 * throughout and go through DecimalValue each time they are asked for.
 */
#include "core/filters/FilterSettings.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <utility>

#include "core/storage/Settings.h"

namespace velkarn {

// Reading stops at the first character that does not fit, without reporting an error: " 12abc"
// gives 12, while "abc", "" and "- 5" give 0, since digits must follow the sign directly.
int32_t DecimalValue(std::string_view text) {
    size_t i = 0;
    // Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return; testing them
    // directly keeps the result independent of the locale.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= 9 && text[i] <= 13)))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Kept within one past the 32-bit range, so a long run of digits cannot overflow.
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t v = 0;
    // Clamping after each digit keeps v at 2^31 or less, so v * 10 + 9 always fits 64 bits. Once
    // the limit is reached, further digits leave it there.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = std::min(v * 10 + (text[i] - '0'), limit);
    if (negative)
        return static_cast<int32_t>(-v);  // -2^31 fits
    // The positive range ends one lower than the negative: "2147483648" gives 2147483647, but
    // "-2147483648" is kept exactly.
    return static_cast<int32_t>(std::min<int64_t>(v, limit - 1));
}

// Switches count any nonzero stored number as on. The lists and the dictionary held by pointer
// stay null here and must be filled in before a run that needs them.
FilterSettings FilterSettings::Load(const ProfileStore& store) {
    using namespace settings;
    FilterSettings s;
    s.m_bStartFilter = ReadInt(store, kStartFilter) != 0;
    s.m_bEndFilter = ReadInt(store, kEndFilter) != 0;
    s.m_bAnyFilter = ReadInt(store, kAnyFilter) != 0;
    s.m_strIgnoreChars = ReadString(store, kIgnoreChars);
    s.m_strMaxChars = ReadString(store, kMaxChars);
    s.m_strMinChars = ReadString(store, kMinChars);
    s.m_bIgnoreDoubleChar = ReadInt(store, kIgnoreDoubleChar) != 0;
    s.m_bAddAtEnd = ReadInt(store, kAddAtEnd) != 0;
    s.m_bAddAtStart = ReadInt(store, kAddAtStart) != 0;
    s.m_bQualifyNames = ReadInt(store, kQualifyNames) != 0;
    s.m_bQualifyStartOnly = ReadInt(store, kQualifyStartOnly) != 0;
    s.m_strStartWord = ReadString(store, kStartWord);
    s.m_strEndWord = ReadString(store, kEndWord);
    s.m_bStripTld = ReadInt(store, kStripTld) != 0;
    s.m_bAppendFullDomain = ReadInt(store, kAppendFullDomain) != 0;
    s.m_bExcludeFilter = ReadInt(store, kExcludeFilter) != 0;
    s.m_strExtensionFilter = ReadString(store, kExtensionFilter);
    s.m_nStripTldMode = ReadInt(store, kStripTldMode);
    s.m_strPattern = ReadString(store, kPattern);
    s.m_strMatchExpression = ReadString(store, kMatchExpression);
    s.m_strRejectExpression = ReadString(store, kRejectExpression);
    s.m_nIdnForm = ReadInt(store, kIdnForm);
    s.m_bTestLabelOnly = ReadInt(store, kTestLabelOnly) != 0;
    s.m_bImportUrls = ReadInt(store, kImportUrls) != 0;
    s.m_bValidHostNames = ReadInt(store, kValidHostNames) != 0;
    s.m_strRejectList = ReadString(store, kRejectList);
    s.m_strKeepList = ReadString(store, kKeepList);
    s.m_strWatchList = ReadString(store, kWatchList);
    s.m_strImportColumn = ReadString(store, kImportColumn);
    s.m_nDictionaryWords = ReadInt(store, kDictionaryWords);
    s.m_strDictionary = ReadString(store, kDictionary);
    s.m_nDictionaryMinLength = ReadInt(store, kDictionaryMinLength);
    s.m_nLookalikes = ReadInt(store, kLookalikes);
    s.m_nLookalikeDistance = ReadInt(store, kLookalikeDistance);
    // ReadInt cannot tell a missing entry from one that holds the default, so the entry is read
    // again with INT_MIN as the fallback; getting that back means it is absent.
    s.m_bLookalikeDistanceSet = store.GetProfileInt(kLookalikeDistance.section,
                                                    kLookalikeDistance.name, INT_MIN) != INT_MIN;
    // Named by hand or on the command line only, so never written back.
    s.m_strSuffixList = ReadString(store, kSuffixList);
    return s;
}

void FilterSettings::SaveFilterSetup(ProfileStore& store) const {
    using namespace settings;
    Write(store, kIgnoreChars, m_strIgnoreChars);
    Write(store, kMaxChars, m_strMaxChars);
    Write(store, kMinChars, m_strMinChars);
    Write(store, kIgnoreDoubleChar, m_bIgnoreDoubleChar ? 1 : 0);
    Write(store, kStartFilter, m_bStartFilter ? 1 : 0);
    Write(store, kEndFilter, m_bEndFilter ? 1 : 0);
    Write(store, kAnyFilter, m_bAnyFilter ? 1 : 0);
}

// Turning off a stored kQualifyStartOnly writes 0 and keeps the entry; if it is off and reads as
// 0, the store is not touched.
void FilterSettings::SaveOutputProcessing(ProfileStore& store) const {
    using namespace settings;
    Write(store, kAddAtEnd, m_bAddAtEnd ? 1 : 0);
    Write(store, kAddAtStart, m_bAddAtStart ? 1 : 0);
    Write(store, kQualifyNames, m_bQualifyNames ? 1 : 0);
    Write(store, kStartWord, m_strStartWord);
    Write(store, kEndWord, m_strEndWord);
    Write(store, kStripTld, m_bStripTld ? 1 : 0);
    Write(store, kAppendFullDomain, m_bAppendFullDomain ? 1 : 0);
    // Newer than the others: written once set, or to clear a stored one.
    if (m_bQualifyStartOnly || ReadInt(store, kQualifyStartOnly) != 0)
        Write(store, kQualifyStartOnly, m_bQualifyStartOnly ? 1 : 0);
}

// A distance that differs from its default is stored even if m_bLookalikeDistanceSet is false, and
// the next Load then reports it as set.
void FilterSettings::SaveMoreFilters(ProfileStore& store) const {
    using namespace settings;
    Write(store, kExcludeFilter, m_bExcludeFilter ? 1 : 0);
    Write(store, kExtensionFilter, m_strExtensionFilter);
    Write(store, kStripTldMode, m_nStripTldMode);
    Write(store, kPattern, m_strPattern);
    Write(store, kMatchExpression, m_strMatchExpression);
    Write(store, kRejectExpression, m_strRejectExpression);
    Write(store, kIdnForm, m_nIdnForm);
    for (const auto& [def, on] :
         {std::pair{&kTestLabelOnly, m_bTestLabelOnly}, std::pair{&kImportUrls, m_bImportUrls},
          std::pair{&kValidHostNames, m_bValidHostNames}})
        if (on || ReadInt(store, *def) != 0)
            Write(store, *def, on ? 1 : 0);
    // The pairs hold pointers, so the paths are not copied. Clearing a path overwrites a stored
    // one with an empty text; otherwise the old file would come back at the next Load.
    for (const auto& [def, file] :
         {std::pair{&kRejectList, &m_strRejectList}, std::pair{&kKeepList, &m_strKeepList}})
        if (!file->empty() || !ReadString(store, *def).empty())
            Write(store, *def, *file);
    // Presence is tested here, not just the value: going back to the default must still replace a
    // different number stored earlier.
    for (const auto& [def, value] : {std::pair{&kDictionaryWords, m_nDictionaryWords},
                                     std::pair{&kDictionaryMinLength, m_nDictionaryMinLength},
                                     std::pair{&kLookalikes, m_nLookalikes}})
        if (value != def->intDefault ||
            store.GetProfileInt(def->section, def->name, INT_MIN) != INT_MIN)
            Write(store, *def, value);
    // "Lookalike Distance" counts only while the store holds it; unset, each
    // watch word's length decides, and the store is as it was before any
    // distance was set.
    if (m_bLookalikeDistanceSet || m_nLookalikeDistance != kLookalikeDistance.intDefault)
        Write(store, kLookalikeDistance, m_nLookalikeDistance);
    else if (store.GetProfileInt(kLookalikeDistance.section, kLookalikeDistance.name, INT_MIN) !=
             INT_MIN)
        store.RemoveValue(kLookalikeDistance.section, kLookalikeDistance.name);
    // These texts follow the same rule as the list files: a cleared one is stored as empty, not
    // removed, unlike the distance, whose mere presence has a meaning.
    if (!m_strDictionary.empty() || !ReadString(store, kDictionary).empty())
        Write(store, kDictionary, m_strDictionary);
    if (!m_strWatchList.empty() || !ReadString(store, kWatchList).empty())
        Write(store, kWatchList, m_strWatchList);
    if (!m_strImportColumn.empty() || !ReadString(store, kImportColumn).empty())
        Write(store, kImportColumn, m_strImportColumn);
}

// Parsed anew at each call, so it follows changes to the text. A text without digits gives 0, not
// the table's default, and a negative number is returned as it is.
int32_t FilterSettings::MaxChars() const {
    return DecimalValue(m_strMaxChars);
}

// Read independently of MaxChars, so callers cannot assume that the minimum is at most the
// maximum.
int32_t FilterSettings::MinChars() const {
    return DecimalValue(m_strMinChars);
}

}  // namespace velkarn
