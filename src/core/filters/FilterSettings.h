#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/Settings.h"

namespace velkarn {

class ProfileStore;
class ReferenceNames;
class Dictionary;

// The values that steer a filter run: those of the Filter Setup dialog,
// those of the Output Processing dialog and those of the More Filters
// dialog, as the settings store holds them, each starting at its default of
// the settings table. The length bounds stay texts, as typed; the run reads
// them with DecimalValue.
struct FilterSettings {
    // Filter Setup.
    std::string m_strIgnoreChars{settings::kIgnoreChars.strDefault};
    std::string m_strMaxChars{settings::kMaxChars.strDefault};
    std::string m_strMinChars{settings::kMinChars.strDefault};
    bool m_bIgnoreDoubleChar = settings::kIgnoreDoubleChar.intDefault != 0;
    bool m_bStartFilter = settings::kStartFilter.intDefault != 0;
    bool m_bEndFilter = settings::kEndFilter.intDefault != 0;
    bool m_bAnyFilter = settings::kAnyFilter.intDefault != 0;

    // Output Processing.
    bool m_bAddAtEnd = settings::kAddAtEnd.intDefault != 0;
    bool m_bAddAtStart = settings::kAddAtStart.intDefault != 0;
    bool m_bQualifyNames = settings::kQualifyNames.intDefault != 0;
    bool m_bQualifyStartOnly = settings::kQualifyStartOnly.intDefault != 0;
    std::string m_strEndWord{settings::kEndWord.strDefault};
    std::string m_strStartWord{settings::kStartWord.strDefault};
    bool m_bStripTld = settings::kStripTld.intDefault != 0;
    bool m_bAppendFullDomain = settings::kAppendFullDomain.intDefault != 0;

    // The further filters, all off at their defaults.
    bool m_bExcludeFilter = settings::kExcludeFilter.intDefault != 0;
    // public suffixes, e.g. "com,net,co.uk"; empty: no filter
    std::string m_strExtensionFilter{settings::kExtensionFilter.strDefault};
    // 0: cut at the first full stop; 1: cut the public suffix
    int32_t m_nStripTldMode = settings::kStripTldMode.intDefault;
    // public suffix list file; empty: the system's
    std::string m_strSuffixList{settings::kSuffixList.strDefault};
    // of the label before the suffix: L N C V - and literals
    std::string m_strPattern{settings::kPattern.strDefault};
    // a name must contain a match (empty: no test)
    std::string m_strMatchExpression{settings::kMatchExpression.strDefault};
    // a name containing a match is rejected
    std::string m_strRejectExpression{settings::kRejectExpression.strDefault};
    // 0: as typed; 1: ASCII (xn--) form; 2: Unicode form
    int32_t m_nIdnForm = settings::kIdnForm.intDefault;
    // length, doubled and word tests on the label only
    bool m_bTestLabelOnly = settings::kTestLabelOnly.intDefault != 0;
    // an import takes a URL's host name (not used by a run)
    bool m_bImportUrls = settings::kImportUrls.intDefault != 0;
    bool m_bValidHostNames = settings::kValidHostNames.intDefault != 0;
    // a file of names that never pass; empty: none
    std::string m_strRejectList{settings::kRejectList.strDefault};
    // a file of the only names that pass; empty: none
    std::string m_strKeepList{settings::kKeepList.strDefault};
    // most dictionary words the label splits into; 0: no test
    int32_t m_nDictionaryWords = settings::kDictionaryWords.intDefault;
    // the dictionary file; empty: the system's word list
    std::string m_strDictionary{settings::kDictionary.strDefault};
    // shorter dictionary words are not used
    int32_t m_nDictionaryMinLength = settings::kDictionaryMinLength.intDefault;
    // kLookalikesOff, kLookalikesKeep, kLookalikesReject
    int32_t m_nLookalikes = settings::kLookalikes.intDefault;
    // edits that still make a lookalike
    int32_t m_nLookalikeDistance = settings::kLookalikeDistance.intDefault;
    // The user set "Lookalike Distance" (the store holds it): it applies to
    // every watch word without a distance of its own, which otherwise get
    // one that fits their length.
    bool m_bLookalikeDistanceSet = false;
    // a text file of more watch words; empty: none
    std::string m_strWatchList{settings::kWatchList.strDefault};
    // Read by the imports, not by a run ("Import Column").
    std::string m_strImportColumn{settings::kImportColumn.strDefault};

    // The names of the reject and keep lists as a run compares them, loaded
    // from the files (ReferenceFiles) before the run; null: no such test.
    // Never read from or written to the store.
    std::shared_ptr<const ReferenceNames> m_rejectNames;
    std::shared_ptr<const ReferenceNames> m_keepNames;
    // The dictionary the dictionary words filter splits with, loaded from its
    // file (PrepareWordFilters) before the run; never stored.
    std::shared_ptr<const Dictionary> m_dictionary;
    // The watch words of the watch list files, read before the run
    // (RunPreparation); never stored.
    std::shared_ptr<const std::vector<std::string>> m_watchListWords;

    // Every value, read afresh from section "Settings" with their defaults.
    static FilterSettings Load(const ProfileStore& store);

    // The seven values of the Filter Setup dialog, in the order it writes
    // them: the three texts, then the four switches.
    void SaveFilterSetup(ProfileStore& store) const;
    // The seven values of the Output Processing dialog, in the order it
    // writes them: three switches, the two words, two switches.
    void SaveOutputProcessing(ProfileStore& store) const;
    // The values of the More Filters dialog, in the order it writes them:
    // the exclude switch, the extension filter, the strip mode, the pattern,
    // the two expressions, the IDN form; then the label-only and URL import
    // switches, the reject and keep list files and the dictionary words and
    // lookalikes values and the watch list file, each only when it differs
    // from its default or the store holds it (so a store that never had them
    // gains no entries).
    void SaveMoreFilters(ProfileStore& store) const;

    // The length bounds as the run applies them.
    int32_t MaxChars() const;
    int32_t MinChars() const;

    bool operator==(const FilterSettings&) const = default;
};

// The most words the dictionary words filter may be asked to split a label into.
inline constexpr int32_t kMaxDictionaryWords = 63;

// Lookalikes values.
inline constexpr int32_t kLookalikesOff = 0;
inline constexpr int32_t kLookalikesKeep = 1;
inline constexpr int32_t kLookalikesReject = 2;

// IDN Form values.
inline constexpr int32_t kIdnAsTyped = 0;
inline constexpr int32_t kIdnToAscii = 1;
inline constexpr int32_t kIdnToUnicode = 2;

// The decimal reading of "Max Chars" and "Min Chars": leading whitespace, an
// optional sign, digits; no digits gives 0; too large saturates.
int32_t DecimalValue(std::string_view text);

}  // namespace velkarn
