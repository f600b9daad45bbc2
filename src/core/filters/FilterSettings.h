#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velkarn {

class ProfileStore;
class ReferenceNames;
class Dictionary;

// The fourteen values that steer a filter run: those of the Filter Setup
// dialog and those of the Output Processing dialog, as the settings store
// holds them. The length bounds stay texts, as typed; the run reads them
// with DecimalValue.
struct FilterSettings {
    // Filter Setup.
    std::string m_strIgnoreChars = "-xyz";
    std::string m_strMaxChars = "20";
    std::string m_strMinChars = "5";
    bool m_bIgnoreDoubleChar = false;
    bool m_bStartFilter = false;
    bool m_bEndFilter = false;
    bool m_bAnyFilter = false;

    // Output Processing.
    bool m_bAddAtEnd = false;
    bool m_bAddAtStart = false;
    bool m_bQualifyNames = true;
    std::string m_strEndWord;
    std::string m_strStartWord;
    bool m_bStripTld = false;
    bool m_bAppendFullDomain = true;

    // The further filters, all off at their defaults.
    bool m_bExcludeFilter = false;
    std::string m_strExtensionFilter;    // public suffixes, e.g. "com,net,co.uk"; empty: no filter
    int32_t m_nStripTldMode = 0;         // 0: cut at the first full stop; 1: cut the public suffix
    std::string m_strSuffixList;         // public suffix list file; empty: the system's
    std::string m_strPattern;            // of the label before the suffix: L N C V - and literals
    std::string m_strMatchExpression;    // a name must contain a match (empty: no test)
    std::string m_strRejectExpression;   // a name containing a match is rejected
    int32_t m_nIdnForm = 0;              // 0: as typed; 1: ASCII (xn--) form; 2: Unicode form
    bool m_bTestLabelOnly = false;       // length, doubled and word tests on the label only
    bool m_bImportUrls = false;          // an import takes a URL's host name (not used by a run)
    std::string m_strRejectList;         // a file of names that never pass; empty: none
    std::string m_strKeepList;           // a file of the only names that pass; empty: none
    int32_t m_nDictionaryWords = 0;      // most dictionary words the label splits into; 0: no test
    std::string m_strDictionary;         // the dictionary file; empty: the system's word list
    int32_t m_nDictionaryMinLength = 3;  // shorter dictionary words are not used
    int32_t m_nLookalikes = 0;           // kLookalikesOff, kLookalikesKeep, kLookalikesReject
    int32_t m_nLookalikeDistance = 1;    // edits that still make a lookalike

    // The names of the reject and keep lists as a run compares them, loaded
    // from the files (ReferenceFiles) before the run; null: no such test.
    // Never read from or written to the store.
    std::shared_ptr<const ReferenceNames> m_rejectNames;
    std::shared_ptr<const ReferenceNames> m_keepNames;
    // The dictionary the dictionary words filter splits with, loaded from its
    // file (PrepareWordFilters) before the run; never stored.
    std::shared_ptr<const Dictionary> m_dictionary;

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
    // lookalikes values, each only when it differs from its default or the
    // store holds it (so a store that never had them gains no entries).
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
