#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velkarn {

// The word tests of a filter run for one word list, prepared once per run so
// that testing a name costs time in proportion to the name's length (plus the
// occurrences of words found in it), however many words the list holds.
//
// A word's position p in a name of length len is that of its first (leftmost)
// occurrence, and only that occurrence counts:
//   AnyHit    some word first occurs strictly inside: 0 < p < len - wlen
//   StartHit  some word starts the name: p == 0
//   EndHit    some word first occurs at the end: p == len - wlen (p >= 0)
//   ContainsHit  some word occurs anywhere (p >= 0)
// Words and names are compared byte for byte: the caller passes the words
// trimmed and lower-cased and the name lower-cased, as the filter run prepares
// them. Empty words never hit and are dropped; whether a list that held only
// blank words rejects every name stays the caller's decision.
//
// How: the words go into one trie whose states are numbered breadth first.
// Bytes that occur in no word share one class, so a state's row has one entry
// per byte class; the states nearest the root (where a scan spends nearly all
// its time) get full rows with the failure links resolved, deeper ones keep
// their few edges sorted and fall back along their failure link. AnyHit runs
// the Aho-Corasick scan and checks each match against the rule; StartHit
// walks the trie from the name's start; EndHit walks a trie of the reversed
// words from the name's end to the longest word that ends the name and looks
// whether it occurs earlier (if the longest one does, every shorter one does
// too). Lists of a few words keep the plain loops where those are faster.
//
// Plugging it into FilterRules: give each word test a matcher built from its
// prepared words, e.g. `m_any.matcher = WordMatcher(m_any.words,
// WordMatcher::kAny)` (kStart, kEnd for the others), and replace the loop over
// the words in Apply by `m_any.matcher.AnyHit(name)` (StartHit, EndHit).
// `enabled` keeps its meaning: an enabled test whose list held only blank
// words has a matcher with no words, which hits nothing, so every name is
// rejected. A matcher never changes after construction; threads may share it.
class WordMatcher {
public:
    enum Tests : unsigned { kAny = 1, kStart = 2, kEnd = 4, kContains = 8, kAllTests = 15 };

    struct Options {
        // Bytes allowed for the full rows of the states nearest the root (the
        // root always has one).
        size_t denseBytes = size_t{4} << 20;
        // Up to this many words, the any and the end tests use the plain loop
        // over the words, which is faster there (measured by
        // bench/word_matcher_bench); the start test's trie walk is faster from
        // one word on.
        size_t fewAnyWords = 3;
        size_t fewEndWords = 1;
    };

    // Hits nothing.
    WordMatcher();
    // Prepares the tests named in tests; the others hit nothing.
    explicit WordMatcher(const std::vector<std::string>& words, unsigned tests = kAllTests);
    WordMatcher(const std::vector<std::string>& words, unsigned tests, const Options& options);

    bool AnyHit(std::string_view name) const;
    bool StartHit(std::string_view name) const;
    bool EndHit(std::string_view name) const;
    bool ContainsHit(std::string_view name) const;

    // Distinct non-empty words.
    size_t WordCount() const { return m_wordCount; }
    // Heap bytes of the prepared structures.
    size_t MemoryBytes() const;

private:
    // One trie with failure links over a set of words (the reversed words
    // for the end test). State 0 is the root.
    struct Automaton {
        static constexpr uint32_t kOut = 0x80000000u;  // set on a state where some word ends
        static constexpr uint32_t kIdMask = 0x7FFFFFFFu;

        std::array<uint16_t, 256> cls{};
        uint32_t classes = 1;
        uint32_t denseStates = 0;
        std::vector<uint32_t> dense;  // denseStates rows of `classes` next states (with kOut)
        // Every state's own edges, sorted by class: begin index per state.
        std::vector<uint32_t> edgeBegin;
        std::vector<uint16_t> edgeClass;
        std::vector<uint32_t> edgeTo;  // with kOut
        std::vector<uint32_t> fail;
        // States are numbered level by level: those of depth d are the ones
        // from levelStart[d] up to levelStart[d + 1].
        std::vector<uint32_t> levelStart;
        // What checking a match needs, together in one place.
        struct Info {
            uint32_t out;      // the first state down the failure chain (itself included)
                               // where a word ends, or kNone
            uint32_t nextOut;  // for a state where a word ends: the next such
            uint32_t depth;
            uint32_t preorder;    // a state's descendants follow it in preorder,
            uint32_t subtreeEnd;  // up to this number
        };
        std::vector<Info> info;

        void Build(const std::vector<std::string_view>& words, size_t denseBytes);
        uint32_t Step(uint32_t state, unsigned byteClass) const;
        // Whether a state reached after d bytes lies at depth d: it can lie no
        // deeper, and the deepest are numbered last.
        bool AtDepth(uint32_t s, size_t d) const {
            return d + 1 < levelStart.size() && s >= levelStart[d];
        }
        size_t MemoryBytes() const;
        bool Empty() const { return fail.empty(); }
    };

    bool FewAnyHit(std::string_view name) const;
    bool FewEndHit(std::string_view name) const;

    unsigned m_tests;
    size_t m_wordCount = 0;
    bool m_bFewAny = false;
    bool m_bFewEnd = false;
    bool m_bFewContains = false;
    std::vector<std::string> m_few;  // the words, for the plain loops
    Automaton m_forward;             // for AnyHit, StartHit and ContainsHit
    Automaton m_reverse;             // for EndHit
};

}  // namespace velkarn
