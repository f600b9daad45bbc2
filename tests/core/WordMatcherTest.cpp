#include "core/filters/WordMatcher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "TestUtil.h"
#include "core/base/CaseFold.h"

using velkarn::WordMatcher;
using velkarn::test::Hex;

namespace {

using Words = std::vector<std::string>;

// The words as the filter run prepares them: trimmed of whitespace (space
// and 9 to 13), lower-cased, blank ones left out.
Words Prepare(const Words& raw) {
    Words out;
    for (const std::string& w : raw) {
        size_t b = 0;
        size_t e = w.size();
        auto space = [](char c) { return c == ' ' || (c >= 9 && c <= 13); };
        while (b < e && space(w[b]))
            ++b;
        while (e > b && space(w[e - 1]))
            --e;
        if (b == e)
            continue;
        std::string word = w.substr(b, e - b);
        velkarn::ToLowerAscii(word);
        out.push_back(word);
    }
    return out;
}

// The word tests one word at a time, each word judged by its first
// occurrence, written as the rules read.
int64_t Position(std::string_view name, std::string_view word) {
    const size_t p = name.find(word);
    return p == std::string_view::npos ? -1 : static_cast<int64_t>(p);
}
bool AnyRule(const Words& words, std::string_view name) {
    const auto len = static_cast<int64_t>(name.size());
    for (const std::string& w : words) {
        const int64_t p = Position(name, w);
        if (0 < p && p < len - static_cast<int64_t>(w.size()))
            return true;
    }
    return false;
}
bool StartRule(const Words& words, std::string_view name) {
    for (const std::string& w : words)
        if (Position(name, w) == 0)
            return true;
    return false;
}
bool EndRule(const Words& words, std::string_view name) {
    const auto len = static_cast<int64_t>(name.size());
    for (const std::string& w : words) {
        const int64_t p = Position(name, w);
        if (p >= 0 && p == len - static_cast<int64_t>(w.size()))
            return true;
    }
    return false;
}
// The exclude words' rule: any occurrence at all.
bool ContainsRule(const Words& words, std::string_view name) {
    for (const std::string& w : words)
        if (!w.empty() && Position(name, w) >= 0)
            return true;
    return false;
}

// The ways a matcher can be built: the plain loops (any and end tests; the
// start test always walks the trie), the automaton with every
// state in full rows, and the automaton with only the root in a full row
// (every other step through sorted edges and failure links).
std::vector<WordMatcher::Options> Variants() {
    WordMatcher::Options loops;
    loops.fewAnyWords = loops.fewEndWords = 1000000;
    WordMatcher::Options allDense;
    allDense.fewAnyWords = allDense.fewEndWords = 0;
    allDense.denseBytes = size_t{64} << 20;
    WordMatcher::Options rootOnly;
    rootOnly.fewAnyWords = rootOnly.fewEndWords = 0;
    rootOnly.denseBytes = 0;
    WordMatcher::Options some;  // a few rows, then edges
    some.fewAnyWords = some.fewEndWords = 0;
    some.denseBytes = 200;
    return {loops, allDense, rootOnly, some, WordMatcher::Options{}};
}

void ExpectSameAsRules(const Words& prepared, const std::vector<std::string>& names) {
    int variant = 0;
    for (const WordMatcher::Options& options : Variants()) {
        const WordMatcher m(prepared, WordMatcher::kAllTests, options);
        for (const std::string& name : names) {
            SCOPED_TRACE("variant " + std::to_string(variant) + ", name " + Hex(name));
            ASSERT_EQ(m.AnyHit(name), AnyRule(prepared, name));
            ASSERT_EQ(m.StartHit(name), StartRule(prepared, name));
            ASSERT_EQ(m.EndHit(name), EndRule(prepared, name));
            ASSERT_EQ(m.ContainsHit(name), ContainsRule(prepared, name));
        }
        ++variant;
    }
}

}  // namespace

// The rules themselves, on the examples they are known by, for every way of
// building the matcher.
TEST(WordMatcher, JudgesEachWordByItsFirstOccurrence) {
    struct Case {
        Words words;
        std::string name;
        bool any, start, end;
    };
    const Case cases[] = {
        {{"net"}, "internet.com", true, false, false},
        {{"net"}, "netnet.com", false, true, false},  // first occurrence at 0
        {{"net"}, "shop.net", false, false, true},    // ends at the end
        {{"com"}, "com.shop.com", false, true, false},
        {{".com"}, "shop.com", false, false, true},
        {{".com"}, "shop.com.au", true, false, false},
        {{"abcdef"}, "abcde", false, false, false},
        {{"my"}, "mysite.com", false, true, false},
        {{"my"}, "sitemy.com", true, false, false},
        {{"a", "aa"}, "aaa", false, true, false},
        {{"a", "aa"}, "baab", true, false, false},
        {{"com", "co", "om"}, "xcom", true, false, true},
        {{"com", "co", "om"}, "comcom", true, true, false},
        {{"c.om", "om"}, "c.om", false, true, true},
        {{"ab", "b"}, "abab", true, true, false},  // b first at 1, inside
        {{"ab"}, "ab", false, true, true},
        {{"x"}, "", false, false, false},
    };
    for (const Case& c : cases) {
        // The same answers from a list long enough for the automaton: the
        // extra words never occur in these names.
        Words padded = c.words;
        for (int i = 0; i < 10; ++i)
            padded.push_back("zq" + std::to_string(i));
        for (const Words& words : {c.words, padded}) {
            for (const WordMatcher::Options& options : Variants()) {
                const WordMatcher m(words, WordMatcher::kAllTests, options);
                SCOPED_TRACE(c.name + " with " + words.front());
                EXPECT_EQ(m.AnyHit(c.name), c.any);
                EXPECT_EQ(m.StartHit(c.name), c.start);
                EXPECT_EQ(m.EndHit(c.name), c.end);
                EXPECT_EQ(AnyRule(words, c.name), c.any);
                EXPECT_EQ(StartRule(words, c.name), c.start);
                EXPECT_EQ(EndRule(words, c.name), c.end);
            }
        }
    }
}

// Words that overlap, contain one another, are prefixes and suffixes of one
// another or occur twice in a name, blank words, and bytes from 0x80 up.
TEST(WordMatcher, OverlappingWordsMatchTheOneWordRules) {
    const Words raw = {"a",
                       "aa",
                       "com",
                       "co",
                       "om",
                       "c.om",
                       "COM.",
                       " .co ",
                       "\t",
                       "",
                       "   ",
                       "m",
                       "moc",
                       "comco",
                       "ocom",
                       "\xC3\xA4",
                       "\xC3",
                       "\xA4x",
                       "\xFF",
                       "a\x80"
                       "a",
                       "shop.com",
                       "shop",
                       "hop.co",
                       "p.c",
                       "ab",
                       "ba",
                       "aba",
                       "bab",
                       "abab",
                       "b"};
    const std::vector<std::string> names = {"",
                                            "a",
                                            "aa",
                                            "aaa",
                                            "aaaa",
                                            "com",
                                            "comcom",
                                            "xcom",
                                            "comx",
                                            "xcomx",
                                            "c.om",
                                            "xc.omx",
                                            "c.omc.om",
                                            "com.com",
                                            ".com",
                                            "shop.com",
                                            "shop.co",
                                            "myshop.com",
                                            "shop.com.",
                                            "\xC3\xA4x",
                                            "x\xC3\xA4x",
                                            "\xC3\xA4\xC3",
                                            "\xFF",
                                            "x\xFFx",
                                            "a\x80",
                                            "xa\x80"
                                            "ax",
                                            "abab",
                                            "babab",
                                            "ababab",
                                            "abba",
                                            "bab",
                                            "moc.moc",
                                            "ocomco",
                                            "cocomco",
                                            "x.co.co",
                                            "m",
                                            "mm",
                                            "mmm",
                                            "comcomcom",
                                            "hop.com",
                                            "shhop.coshop"};
    ExpectSameAsRules(Prepare(raw), names);
    // Each word on its own, and every pair of neighbours.
    const Words prepared = Prepare(raw);
    for (size_t i = 0; i < prepared.size(); ++i) {
        ExpectSameAsRules({prepared[i]}, names);
        if (i + 1 < prepared.size())
            ExpectSameAsRules({prepared[i], prepared[i + 1]}, names);
    }
}

TEST(WordMatcher, BlankWordsNeverHit) {
    for (const WordMatcher::Options& options : Variants()) {
        const WordMatcher blank({"", ""}, WordMatcher::kAllTests, options);
        EXPECT_EQ(blank.WordCount(), 0u);
        for (std::string_view name : {"", "a", "abc.com"}) {
            EXPECT_FALSE(blank.AnyHit(name));
            EXPECT_FALSE(blank.StartHit(name));
            EXPECT_FALSE(blank.EndHit(name));
        }
        // An empty word among others changes nothing (it would "start"
        // every name if it were looked for).
        const WordMatcher some({"", "zz", "yy", "xx", "ww", "vv", "uu"}, WordMatcher::kAllTests,
                               options);
        EXPECT_EQ(some.WordCount(), 6u);
        EXPECT_FALSE(some.StartHit("abc.com"));
        EXPECT_TRUE(some.StartHit("zzz"));
    }
    const WordMatcher none;
    EXPECT_FALSE(none.StartHit("a"));
}

TEST(WordMatcher, AnswersOnlyTheTestsItWasPreparedFor) {
    const Words words = {"ab", "cd", "ef", "gh", "ij", "kl"};
    for (const WordMatcher::Options& options : Variants()) {
        const WordMatcher any(words, WordMatcher::kAny, options);
        EXPECT_TRUE(any.AnyHit("xaby"));
        EXPECT_FALSE(any.StartHit("abc"));
        const WordMatcher end(words, WordMatcher::kEnd, options);
        EXPECT_TRUE(end.EndHit("xab"));
        EXPECT_FALSE(end.AnyHit("xaby"));
    }
}

// Random word sets and names over a small alphabet (so words overlap, nest
// and repeat all the time), with a fixed seed.
TEST(WordMatcher, MatchesTheOneWordRulesOnRandomInput) {
    std::mt19937 rng(2024);
    const std::string alphabet = "abc.\xE4";
    auto randomText = [&](size_t maxLen) {
        std::string s;
        const size_t len = rng() % (maxLen + 1);
        for (size_t i = 0; i < len; ++i)
            s.push_back(alphabet[rng() % alphabet.size()]);
        return s;
    };
    for (int round = 0; round < 300; ++round) {
        Words words(1 + rng() % 40);
        for (std::string& w : words)
            w = randomText(5);
        std::vector<std::string> names(60);
        for (std::string& n : names)
            n = randomText(14);
        ExpectSameAsRules(Prepare(words), names);
        if (HasFatalFailure())
            return;
    }
    // One large list: deep states, long failure chains, many words per state.
    Words words(3000);
    for (std::string& w : words)
        w = randomText(7);
    std::vector<std::string> names(1500);
    for (std::string& n : names)
        n = randomText(24);
    ExpectSameAsRules(Prepare(words), names);
}
