#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/filters/ConfusableFolder.h"
#include "core/filters/WordMatcher.h"

namespace velkarn {

// Tells whether a name looks like one of the watch words (the brands a user
// protects). The text tested is the part of the name before its public
// suffix (login.paypa1 of login.paypa1.co.uk). It matches a watch word when
//  - it contains the word whole (applesauce: apple), or
//  - one of its labels, or a hyphen-separated part of a label, is within the
//    distance of the word in edits (gooogle: google; paypa1: paypal), or
//  - the same holds once text and word are folded by ConfusableFolder
//    (arnazon: amazon; micros0ft-login: microsoft; Cyrillic аpple: apple).
// The watch words are prepared once: case-folded, folded both ways, grouped
// by length so that a part is only compared with words whose length is
// within the distance of its own, and with a mask of the units each holds:
// every edit brings at most one unit the other lacks, or takes away at most
// one, so a word holding more than the distance of units the part lacks (or
// the other way round) is settled without computing the distance. Never changes after construction;
// threads may share it.
class LookalikeMatcher {
public:
    LookalikeMatcher(const std::vector<std::string>& watchWords, int distance);

    // Distinct non-blank watch words.
    size_t WordCount() const { return m_raw.words.size(); }

    // text must be case-folded as the filter run folds names.
    bool Matches(std::string_view text) const;

private:
    // Words in one folding, with what the comparisons need.
    struct WordSet {
        std::vector<std::string> words;
        std::vector<std::u32string> wide;  // the same in code points
        // Which units each word holds (UnitMask), of its bytes and of its
        // code points.
        std::vector<uint64_t> byteMasks;
        std::vector<uint64_t> charMasks;
        // Word indexes by length in bytes and in code points.
        std::vector<std::vector<uint32_t>> byBytes;
        std::vector<std::vector<uint32_t>> byChars;
        WordMatcher contains;

        void Assign(std::vector<std::string> list);
        bool Matches(std::string_view text, int distance) const;
        bool Near(std::string_view part, int distance) const;
    };

    int m_nDistance;
    ConfusableFolder m_folder;
    WordSet m_raw;
    WordSet m_ascii;           // through the ASCII map, for names all ASCII
    WordSet m_unicode;         // through the skeleton and the map, for the others
    bool m_bAsciiSame = true;  // no watch word changes under the ASCII map
};

}  // namespace velkarn
