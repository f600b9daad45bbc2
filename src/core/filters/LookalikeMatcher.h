#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/filters/ConfusableFolder.h"
#include "core/filters/WordMatcher.h"

namespace velkarn {

class Dictionary;

// How a name came to look like a watch word.
enum class LookalikeKind {
    Contains,    // it holds the word as it is (or a label is the word)
    Edit,        // a label, part or join of them is within the word's distance
    Confusable,  // the same once lookalike characters are folded (paypa1, аpple)
    Accent,      // the same once accents are taken off (pãypâl)
    Punycode,    // the same once its xn-- labels are decoded
};
std::string_view LookalikeKindName(LookalikeKind kind);

// The distance of a watch word that names none, when the user set none:
// whatever fits the word's length (kDefaultDistanceFor).
inline constexpr int kDistanceByLength = -1;
// Short brands are one edit from many plain words (ups: cups, upset; chase:
// case, chose), long ones are not: none below 5 characters, 1 up to 8, 2 beyond.
int DefaultDistanceFor(size_t chars);
// Containment (the name holds the word anywhere) from this length on, unless
// the word is marked.
inline constexpr size_t kContainsFromChars = 5;

// The bytes of a watch word's marks, which cutting typed watch words at the
// import separators (":" and "+" are among the default ones) must keep.
inline constexpr std::string_view kWatchWordMarks = ":+-";

// One entry of the watch list, as the list holds it: "paypal", "paypal:2",
// "ups:0+", "target-" (see docs/filters.md). The word is trimmed and
// case-folded; distance is its own or the one given for words without;
// contains tells whether holding the word anywhere counts.
struct WatchWord {
    std::string word;
    int distance = 0;
    bool contains = false;

    static std::optional<WatchWord> Parse(std::string_view entry, int distance);
};

// Which watch word a name looks like, how far from it and how.
struct LookalikeHit {
    std::string_view word;  // the watch word, folded, without its marks
    int distance = 0;
    LookalikeKind kind = LookalikeKind::Contains;
    uint32_t index = 0;  // the word's place among Word(0) to Word(WordCount() - 1)
};

// Tells whether a name looks like one of the watch words (the brands a user
// protects). The text tested is the part of the name before its public
// suffix (login.paypa1 of login.paypa1.co.uk), with the suffix beside it.
// Both text and words are compared in several forms, the first that matches
// deciding:
//  - as they are (case-folded): the text holds the word (applesauce: apple,
//    for words that allow it), or one of its labels, hyphen-separated parts,
//    or a run of neighbouring ones joined (pa.ypal, pay-pal, and payp of
//    payp.al joined with its suffix's first label), is within the word's
//    distance in edits of code points (gooogle: google; nestle: nestlé);
//  - with xn-- labels decoded, then accents taken off (NFKD without
//    combining marks), then folded by ConfusableFolder (its confusable
//    skeleton and ASCII map: arnazon is amazon, Cyrillic аpple is apple).
// The watch words are prepared once: case-folded, folded each way, grouped
// by length so that a part is only compared with words whose length is
// within their distance of its own, and with a mask of the units each holds:
// every edit brings at most one unit the other lacks, or takes away at most
// one, so a word holding more than the distance of units the part lacks (or
// the other way round) is settled without computing the distance. Never
// changes after construction; threads may share it.
class LookalikeMatcher {
public:
    // distance: for the words that name none; kDistanceByLength: by length.
    // With a dictionary, a label or part that is one of its words (case.com,
    // slacker.com) is taken for a lookalike only when it is a watch word in
    // one of the forms, never by edits or by holding the word.
    LookalikeMatcher(const std::vector<std::string>& watchWords, int distance,
                     std::shared_ptr<const Dictionary> ordinary = nullptr);

    // Distinct non-blank watch words.
    size_t WordCount() const { return m_words.size(); }
    // The distinct words in the order the list first names them, folded,
    // without their marks.
    std::string_view Word(size_t i) const { return m_words[i].word; }

    // before and suffix must be case-folded as the filter run folds names.
    std::optional<LookalikeHit> Match(std::string_view before, std::string_view suffix) const;
    bool Matches(std::string_view text) const { return Match(text, {}).has_value(); }

private:
    struct Found {
        uint32_t word;
        int distance;
        bool contained;
    };
    // Words in one folding, with what the comparisons need.
    struct WordSet {
        std::vector<std::string> forms;
        std::vector<std::u32string> wide;  // the same in code points
        std::vector<uint64_t> masks;       // which units each holds (UnitMask)
        std::vector<uint32_t> origin;      // index into m_words
        std::vector<int> distance;
        std::vector<uint8_t> ascii;
        std::vector<std::vector<uint32_t>> byChars;  // indexes by length in code points
        std::vector<uint32_t> containing;            // the words containment counts for
        WordMatcher contains;
        int maxDistance = 0;
        size_t longest = 0;

        void Add(std::string form, uint32_t from, int d, bool contains);
        void Prepare();
        std::optional<Found> Match(std::string_view text, std::string_view suffix,
                                   const Dictionary* ordinary) const;
        std::optional<Found> Near(std::string_view part, const Dictionary* ordinary) const;
    };

    std::optional<LookalikeHit> Hit(const std::optional<Found>& f, LookalikeKind kind) const;

    std::vector<WatchWord> m_words;
    std::shared_ptr<const Dictionary> m_ordinary;
    ConfusableFolder m_folder;
    WordSet m_raw;
    WordSet m_ascii;                   // through the ASCII map, for texts all ASCII
    WordSet m_unicode;                 // through the skeleton and the map, for the others
    std::vector<bool> m_asciiChanged;  // per word: its ASCII form is not the word
    bool m_bAsciiSame = true;          // no watch word changes under the ASCII map
};

}  // namespace velkarn
