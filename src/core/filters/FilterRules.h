#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/filters/ExtraFilters.h"
#include "core/filters/FilterVerdict.h"
#include "core/filters/LookalikeMatcher.h"
#include "core/filters/WordMatcher.h"

namespace velkarn {

class CSerStringArray;
class Dictionary;
class ReferenceNames;
struct FilterSettings;
struct FilterStats;
struct WordLists;

// The settings snapshot of a run in the form the worker applies it: a byte
// table (and, beyond ASCII, a sorted list) of the forbidden characters, and
// the word lists trimmed and case-folded once, so testing a name costs no
// allocation and no repeated preparation.
//
// A name that is valid UTF-8 is judged by its characters: lengths count them,
// forbidden and doubled characters are characters, and beyond ASCII it takes
// the form names are compared in (Unicode's simple folding, the characters
// drawn as nothing taken out, NFC: core/base/Utf8Text.h). Any other name is judged byte by byte
// with only A-Z lower-cased. Plain ASCII names, nearly all of them, are both.
class FilterRules {
public:
    FilterRules(const FilterSettings& settings, const WordLists& words);

    // Runs one name, as it stands in the input list, through the cleaning,
    // tests and rewriting steps. On Passed, out holds the output name;
    // otherwise its content means nothing. out is a buffer the caller keeps
    // between names, so it stops growing after the first few.
    FilterVerdict Apply(std::string_view in, std::string& out) const;

    // The same into a buffer of at least OutputRoom(in.size()) bytes, for loops
    // that keep one buffer for many names; len receives the output's length.
    // buf may be in.data() itself (the name is then rewritten where it lies),
    // so a very long name needs no second copy.
    // With tally, a name the lookalikes filter matches is counted there for
    // its watch word (FilterStats::CountLookalike) before its verdict is.
    FilterVerdict Apply(std::string_view in, char* buf, size_t& len,
                        FilterStats* tally = nullptr) const;
    // The cleaning steps alone (trimming, lower case, qualifying, the form of
    // international names) and the length test, as Apply takes them: on
    // Passed, buf holds the name as the tests see it. A name this rejects
    // never passes Apply. The reject and keep lists are compared in this form.
    FilterVerdict Clean(std::string_view in, char* buf, size_t& len) const;
    size_t OutputRoom(size_t inSize) const {
        // A name beyond ASCII may grow in its compared form: a two-byte capital
        // folds to a three-byte letter, and a few characters that NFC leaves
        // decomposed take three times their bytes (MaxFoldedSize).
        return 3 * inSize + 1 + IdnRoom(inSize) + m_strStartWord.size() + m_strEndWord.size() + 8;
    }

    // A lower bound on a name's length in characters after cleaning, from
    // any part of the name as it stands in the input: the bytes of the part
    // that start a character and that neither the trimming nor the qualify
    // step can remove. The bounds of a name's parts add up to a bound for the
    // name, so a long name can be judged as it is read.
    size_t CleanedLengthAtLeast(std::string_view part) const;
    // True when every name whose cleaned length is at least this is rejected
    // by the length test (the first test, so the verdict is Length). Never
    // when the length test sees a converted name or only its label.
    bool RejectsLength(uint64_t cleanedLengthAtLeast) const {
        return !m_bIdn && !m_bLabelOnly &&
               (m_nMax < 0 || cleanedLengthAtLeast > static_cast<uint64_t>(m_nMax));
    }

    // Which watch word a name that passed looks like, and how: name as the
    // tests saw it (the output name, unless the rewriting steps changed it).
    // Nothing without the lookalikes filter or when it is no lookalike.
    std::optional<LookalikeHit> LookalikeOf(std::string_view name) const;
    // The words the dictionary words filter split a name that passed into,
    // in order: name as the tests saw it, as for LookalikeOf. Nothing
    // without that filter or when the label makes no split.
    std::optional<std::vector<std::string>> DictionarySplitOf(std::string_view name) const;

private:
    FilterVerdict Run(std::string_view in, char* buf, size_t& len, bool cleanOnly,
                      FilterStats* tally) const;

    // What converting an international name may add: decoding makes at most
    // four bytes of one, encoding a label adds its prefix and a few digits. A
    // name whose form needs still more is refused as not convertible.
    size_t IdnRoom(size_t inSize) const { return m_bIdn ? 4 * inSize + 64 : 0; }

    struct WordTest {
        // The filter is on and its list holds elements. When every element was
        // blank, words is empty and no name can pass.
        bool enabled = false;
        // The trimmed, lower-cased, non-empty words, prepared so that a name
        // is tested in time that does not grow with the number of words.
        WordMatcher matcher;
    };
    static WordTest MakeWordTest(bool enabled, const CSerStringArray& list, unsigned test);

    bool IsIgnoredChars(const char* p, size_t n) const;
    static bool HasDoubledChars(std::string_view s);

    // Every byte of "Ignore Chars" (for names judged byte by byte; for the
    // others only its ASCII part), and its characters beyond ASCII, sorted.
    std::array<bool, 256> m_ignore{};
    std::vector<char32_t> m_ignoreWide;
    bool m_bHasIgnore = false;
    bool m_bQualify;
    bool m_bQualifyStartOnly;
    bool m_bDoubleChar;
    int64_t m_nMin;
    int64_t m_nMax;
    WordTest m_any;
    WordTest m_start;
    WordTest m_end;
    WordTest m_exclude;
    // Only when the settings ask for one of its filters.
    std::shared_ptr<const ExtraFilters> m_extras;
    bool m_bIdn = false;
    bool m_bExtraTests = false;
    bool m_bCutSuffix = false;
    bool m_bLabelOnly = false;
    std::shared_ptr<const ReferenceNames> m_rejectNames;
    std::shared_ptr<const ReferenceNames> m_keepNames;
    // The word filters, when on: the dictionary as loaded before the run
    // (a filter that is on without one passes no name) and the watch words.
    int32_t m_nDictionaryWords = 0;
    std::shared_ptr<const Dictionary> m_dictionary;
    std::shared_ptr<const LookalikeMatcher> m_lookalikes;
    std::shared_ptr<const std::vector<std::string>> m_lookalikeWords;  // the matcher's, in order
    bool m_bKeepLookalikes = false;
    bool m_bValidHostNames = false;
    bool m_bStripTld;
    bool m_bAddAtStart;
    bool m_bAddAtEnd;
    bool m_bAppendFullDomain;
    std::string m_strStartWord;
    std::string m_strEndWord;
};

}  // namespace velkarn
