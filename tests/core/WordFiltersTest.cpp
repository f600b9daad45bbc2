#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "EncodingUtil.h"
#include "GzipUtil.h"
#include "TestUtil.h"
#include "core/filters/ConfusableFolder.h"
#include "core/filters/Dictionary.h"
#include "core/filters/EditDistance.h"
#include "core/filters/FilterSettings.h"
#include "core/filters/FilterStatsRows.h"
#include "core/filters/LookalikeMatcher.h"
#include "core/filters/WordFilterSetup.h"
#include "core/list/WordLists.h"
#include "core/run/FilterRun.h"

using namespace velkarn;

namespace {

using V = FilterVerdict;

// Settings that let every name through but for the filter under test.
FilterSettings Open() {
    FilterSettings s;
    s.m_strMinChars = "0";
    s.m_strMaxChars = "200";
    s.m_strIgnoreChars = "";
    return s;
}

// Loaded with a minimum length of 3. "Fox" and "café" check that case is folded on both sides, and
// "shops" beside "shop" and "snowy" gives a text with two possible first words, of which only one
// leads to a split.
const std::vector<std::string> kSmallDictionary = {
    "shop", "shops", "now", "blue", "Fox", "snowy", "café", "a", "I", "go", "aaron's", "",
};

FilterSettings DictionarySettings(int maxWords) {
    FilterSettings s = Open();
    s.m_nDictionaryWords = maxWords;
    // The dictionary is put in place directly, so ProcessName can run without PrepareWordFilters
    // and without a file.
    s.m_dictionary = std::make_shared<const Dictionary>(kSmallDictionary, 3);
    return s;
}

std::string Joined(const std::vector<std::string_view>& words) {
    std::string out;
    for (const std::string_view w : words)
        out += (out.empty() ? "" : " ") + std::string(w);
    return out;
}

// The unbounded restricted Damerau-Levenshtein distance, the textbook way.
int FullDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the least number of edits that turn the first i characters of a into the first j
    // of b. Row 0 and column 0 are pure insertions and deletions.
    std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = static_cast<int>(i);
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            // A deletion, an insertion, or a substitution that costs nothing when the characters
            // are equal.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // Two neighbours swapped count as one edit. For "abc" and "acb", d[3][3] takes d[1][1]
            // + 1 = 1, where substitutions alone would give 2. Restricted means that a swapped
            // pair is not edited again.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

TEST(DictionaryWords, LabelsMadeOfFewWordsPassAndLetterSoupDoesNot) {
    struct Case {
        const char* name;
        int maxWords;
        V verdict;
    };
    // maxWords is an upper limit, not an exact count: "shopnow" passes at 2 and fails at 1, and
    // "shopnowbluefox" needs 4. Every part of the label must belong to a word, so "shop4now" fails
    // even at 3, where the count would leave room.
    const Case cases[] = {
        {"shopnow.com", 2, V::Passed},
        {"bluefox.net", 2, V::Passed},
        {"SHOPNOW.COM", 2, V::Passed},
        {"shop.com", 1, V::Passed},
        {"xqzt.com", 2, V::DictionaryWords},
        {"shpnw.com", 2, V::DictionaryWords},
        {"shopnow.com", 1, V::DictionaryWords},
        {"shopnowbluefox.com", 2, V::DictionaryWords},
        {"shopnowbluefox.com", 4, V::Passed},
        // The longest first word leaves "nowy": only another split works.
        {"shopsnowy.com", 2, V::Passed},
        // Hyphens separate words for free, but only between two of them.
        {"shop-now.com", 2, V::Passed},
        {"shop-now.com", 1, V::DictionaryWords},
        {"shop--now.com", 2, V::DictionaryWords},
        {"-shop.com", 1, V::DictionaryWords},
        // Digits are no words; neither are words below the minimum length.
        {"shop4now.com", 3, V::DictionaryWords},
        {"ashop.com", 2, V::DictionaryWords},
        {"goshop.com", 2, V::DictionaryWords},
        // Only the label before the public suffix is split.
        {"www.shopnow.co.uk", 2, V::Passed},
        {"xqzt.shopnow.com", 2, V::Passed},
        {"shopnow.xqzt.com", 2, V::DictionaryWords},
        // Beyond ASCII, by the folded characters.
        {"CAFÉSHOP.fr", 2, V::Passed},
        {"aarons.com", 2, V::DictionaryWords},
    };
    for (const Case& c : cases) {
        // ProcessName takes the name as a string variable, so each case gets a fresh one. Verdicts
        // are compared by their names, which makes a failure readable.
        std::string name = c.name;
        EXPECT_EQ(VerdictName(ProcessName(DictionarySettings(c.maxWords), WordLists{}, name)),
                  VerdictName(c.verdict))
            << c.name << " N=" << c.maxWords;
    }
}

TEST(DictionaryWords, SplitGivesTheWordsAndTheSystemListWorksAsShipped) {
    const Dictionary small(kSmallDictionary, 3);
    EXPECT_EQ(small.WordCount(), 7u);  // "a", "I", "go", "aaron's" and the blank are not kept
    std::vector<std::string_view> split;
    ASSERT_TRUE(small.Split("shopsnowy", 2, &split));
    EXPECT_EQ(Joined(split), "shop snowy");
    ASSERT_TRUE(small.Split("blue-fox", 2, &split));
    EXPECT_EQ(Joined(split), "blue fox");
    // Neither an empty label nor a limit of zero words counts as a split, though no letter is left
    // uncovered in the first.
    EXPECT_FALSE(small.Split("", 2, &split));
    EXPECT_FALSE(small.Split("shop", 0, &split));

    // The word list the setup script installs, as the filter uses it by default.
    const Dictionary::LoadResult system = Dictionary::Load("", 3);
    // This part reads a word list from the machine. Where none can be loaded, the test ends here
    // and shows the error of the loader.
    ASSERT_TRUE(system.dictionary) << system.error;
    for (const char* words : {"shopnow", "bluefox", "cheapflights"})
        EXPECT_TRUE(system.dictionary->Split(words, 2)) << words;
    // The last of these is made of real words but needs four, so it also shows that the large list
    // does not get around the limit of 2.
    for (const char* soup : {"xqzt", "shpnw", "shopnowbluefox"})
        EXPECT_FALSE(system.dictionary->Split(soup, 2)) << soup;
}

TEST(DictionaryWords, AMissingOrUselessDictionaryStopsTheRunWithAMessage) {
    const test::TempDir dir;
    const std::string empty = (dir.path() / "empty.txt").string();
    const std::string shortWords = (dir.path() / "short.txt").string();
    const std::string missing = (dir.path() / "missing.txt").string();
    std::ofstream(empty).close();
    // A file that reads well but has no line the dictionary keeps must be refused like an empty
    // one. The temporary stream is closed at the end of the statement, so the text is on disk
    // before the file is loaded.
    std::ofstream(shortWords) << "a\nI\nox\nit's\n";
    for (const std::string& file : {empty, shortWords, missing}) {
        FilterSettings s = Open();
        s.m_nDictionaryWords = 2;
        s.m_strDictionary = file;
        const auto problem = PrepareWordFilters(s, WordLists{});
        ASSERT_TRUE(problem.has_value()) << file;
        // The message has to name the file at fault and stay on one line, and the settings must be
        // left without a dictionary.
        EXPECT_NE(problem->find(file), std::string::npos) << *problem;
        EXPECT_EQ(problem->find('\n'), std::string::npos) << *problem;
        EXPECT_FALSE(s.m_dictionary);
    }
    // Off, nothing is read; on with a usable file, the dictionary is loaded.
    FilterSettings off = Open();
    // The path leads to no file, so any attempt to read it while the filter is off would show up
    // as a problem.
    off.m_strDictionary = missing;
    EXPECT_FALSE(PrepareWordFilters(off, WordLists{}));
    // Opening the stream empties the file first, so the short words are gone and the count below
    // is exactly 2.
    std::ofstream(shortWords) << "shop\nnow\n";
    FilterSettings on = Open();
    on.m_nDictionaryWords = 2;
    on.m_strDictionary = shortWords;
    ASSERT_FALSE(PrepareWordFilters(on, WordLists{}));
    ASSERT_TRUE(on.m_dictionary);
    EXPECT_EQ(on.m_dictionary->WordCount(), 2u);
    // A filter that is on without its dictionary passes no name.
    FilterSettings unloaded = Open();
    unloaded.m_nDictionaryWords = 2;
    std::string name = "shopnow.com";
    // "shopnow.com" would pass with these two words loaded, so the verdict here comes from the
    // absent dictionary alone.
    EXPECT_EQ(ProcessName(unloaded, WordLists{}, name), V::DictionaryWords);
}

// The dictionary comes in by the door every file does: a byte-order mark
// no longer costs the first word, UTF-16 and gzip data are read, a line not
// in UTF-8 is Windows-1252, and a line of no use however long costs nothing.
TEST(DictionaryWords, TheDictionaryIsReadInEveryFormATextComesIn) {
    const test::TempDir dir;
    const std::string text = "shop\r\n  now\t\ncaf\xC3\xA9\n" + std::string(100000, 'q') + "\nfox";
    const struct {
        const char* form;
        std::string bytes;
    } forms[] = {
        {"UTF-8", text},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + text},
        {"UTF-16 LE", test::Utf16Le(text)},
        {"UTF-16 BE", std::string("\xFE\xFF") + test::Iconv("UTF-8", "UTF-16BE", text)},
        {"Windows-1252", "shop\r\n  now\t\ncaf\xE9\n" + std::string(100000, 'q') + "\nfox"},
        {"gzip", test::Gzip(text)},
        {"gzip with its mark", test::Gzip("\xEF\xBB\xBF" + text)},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        const std::string file = (dir.path() / "words").string();
        std::ofstream(file, std::ios::binary) << f.bytes;
        const Dictionary::LoadResult loaded = Dictionary::Load(file, 3);
        ASSERT_TRUE(loaded.dictionary) << loaded.error;
        EXPECT_EQ(loaded.dictionary->WordCount(), 4u);
        for (const char* label : {"shopnow",
                                  "caf\xC3\xA9"
                                  "fox",
                                  "foxshop"})
            EXPECT_TRUE(loaded.dictionary->Split(label, 2)) << label;
    }

    // What is not a file to read is refused with a message, a named pipe
    // without waiting for a writer.
    const std::string missing = (dir.path() / "missing").string();
    const std::string folder = dir.path().string();
    std::vector<std::pair<std::string, std::string>> refusals = {
        {missing, "the dictionary " + missing + " cannot be opened: No such file or directory"},
        {folder, "the dictionary " + folder + " cannot be read: Is a directory"},
    };
#if !defined(_WIN32)
    const std::string fifo = (dir.path() / "words.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    refusals.emplace_back(fifo, "the dictionary " + fifo + " cannot be opened: not a regular file");
#endif
    for (const auto& [file, message] : refusals) {
        const Dictionary::LoadResult loaded = Dictionary::Load(file, 3);
        EXPECT_FALSE(loaded.dictionary);
        EXPECT_EQ(loaded.error, message);
    }
}

TEST(Lookalikes, NamesThatLookLikeAWatchWordMatchIt) {
    struct Case {
        const char* name;
        int distance;
        bool lookalike;
    };
    const Case cases[] = {
        {"paypa1.com", 1, true},           // 1 for l
        {"arnazon.com", 1, true},          // rn for m
        {"gooogle.com", 1, true},          // one letter more
        {"gogle.com", 1, true},            // one fewer
        {"googel.com", 1, true},           // two swapped
        {"g00gle.com", 0, true},           // 0 for o, however small the distance
        {"micros0ft-login.com", 1, true},  // a hyphen-separated part
        {"vvalmart.com", 0, true},         // vv for w
        {"\xD0\xB0pple.com", 0, true},     // Cyrillic а
        {"m\xD1\x96"
         "crosoft.com",
         0, true},                        // Cyrillic і, and m itself
        {"applesauce.com", 0, true},      // contains the word
        {"login.paypa1.co.uk", 1, true},  // a label before the suffix
        {"PAYPAL.com", 0, true},
        {"appliance.com", 1, false},
        {"amazn.com", 0, false},
        {"arnazzon.com", 0, false},
        {"arnazzon.com", 1, true},  // folded it is amazzon, one edit away
        {"example.com", 2, false},
        {"example.com", 3, true},  // ample, then apple
        {"shop.apple", 1, false},  // the watch word is the public suffix here
        {"paypal", 0, true},
    };
    const LookalikeMatcher matcher(
        {"PayPal", "amazon", " google ", "microsoft", "apple", "walmart", "", "paypal"}, 1);
    EXPECT_EQ(matcher.WordCount(), 6u);
    for (const Case& c : cases) {
        for (const int keep : {kLookalikesKeep, kLookalikesReject}) {
            FilterSettings s = Open();
            s.m_nLookalikes = keep;
            s.m_nLookalikeDistance = c.distance;
            s.m_bLookalikeDistanceSet = true;
            WordLists words;
            for (const char* w : {"PayPal", "amazon", " google ", "microsoft", "apple", "walmart"})
                words.m_watchWords.AddName(w);
            std::string name = c.name;
            const V expected = c.lookalike == (keep == kLookalikesKeep) ? V::Passed : V::Lookalike;
            EXPECT_EQ(VerdictName(ProcessName(s, words, name)), VerdictName(expected))
                << c.name << " D=" << c.distance << " mode " << keep;
        }
    }
}

TEST(Lookalikes, AnEmptyWatchListStopsTheRunWithAMessage) {
    // Entries of nothing but blanks leave no word to compare with, so such a list is treated as an
    // empty one.
    for (const std::vector<std::string>& list :
         {std::vector<std::string>{}, std::vector<std::string>{" ", "\t"}}) {
        FilterSettings s = Open();
        s.m_nLookalikes = kLookalikesKeep;
        WordLists words;
        for (const std::string& w : list)
            words.m_watchWords.AddName(w);
        const auto problem = PrepareWordFilters(s, words);
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find("watch words"), std::string::npos) << *problem;
    }
    FilterSettings s = Open();
    s.m_nLookalikes = kLookalikesReject;
    WordLists words;
    words.m_watchWords.AddName("apple");
    EXPECT_FALSE(PrepareWordFilters(s, words));
}

TEST(Lookalikes, ConfusablesFoldToTheLettersTheyImitate) {
    const ConfusableFolder folder;
    // Some literals are split after a hex escape because the next letter, a or c, is a hex digit
    // itself and would be read as part of the escape.
    const std::pair<const char*, const char*> cases[] = {
        {"paypa1", "paypal"},
        {"arnazon", "amazon"},
        {"g00gle", "google"},
        {"vvalmart", "walmart"},
        {"clell", "dell"},
        {"shop", "shop"},
        {"\xD0\xB0pple", "apple"},  // Cyrillic а
        {"m\xD1\x96"
         "crosoft",
         "microsoft"},  // Cyrillic і
        {"\xCF\x81"
         "ayp\xCE\xB1l",
         "paypal"},  // Greek ρ and α
        {"\xD0\xB0pple-l0gin.shop", "apple-login.shop"},
    };
    // One string serves all cases, so Fold has to replace what the case before left in it, not
    // append to it.
    std::string out;
    for (const auto& [in, folded] : cases) {
        folder.Fold(in, out);
        EXPECT_EQ(out, folded) << in;
    }
}

TEST(Lookalikes, TheBoundedDistanceAgreesWithTheFullOne) {
    const std::pair<std::pair<const char*, const char*>, int> fixed[] = {
        {{"kitten", "sitting"}, 3}, {{"abc", "acb"}, 1}, {{"", "ab"}, 2},
        {{"paypal", "paypa1"}, 1},  {{"ab", "ba"}, 1},   {{"abcdef", "abcdef"}, 0},
    };
    for (const auto& [pair, distance] : fixed) {
        const std::string a = pair.first;
        const std::string b = pair.second;
        // The reference is checked on known distances first, since the random part below trusts
        // it.
        ASSERT_EQ(FullDistance(a, b), distance) << a << ' ' << b;
        EXPECT_TRUE(WithinEditDistance(a.data(), a.size(), b.data(), b.size(), distance));
        if (distance > 0) {
            // One less than the true distance must be refused, which shows that the limit is
            // exact. Equal words are left out, as there is no distance below 0.
            EXPECT_FALSE(WithinEditDistance(a.data(), a.size(), b.data(), b.size(), distance - 1))
                << a << ' ' << b;
        }
    }
    // Random short words over a small alphabet meet every kind of edit.
    std::mt19937 rng(25);
    // Words of 0 to 7 letters out of a, b and c: short enough for the empty word and equal pairs
    // to turn up often.
    auto word = [&rng] {
        std::string w(rng() % 8, 'a');
        for (char& c : w)
            c = static_cast<char>('a' + rng() % 3);
        return w;
    };
    for (int i = 0; i < 4000; ++i) {
        const std::string a = word();
        const std::string b = word();
        const int full = FullDistance(a, b);
        // Every limit up to the largest supported is tried on the pair, so the answer must change
        // from no to yes exactly at the full distance.
        for (int d = 0; d <= kMaxEditDistance; ++d)
            ASSERT_EQ(WithinEditDistance(a.data(), a.size(), b.data(), b.size(), d), full <= d)
                << '"' << a << "\" \"" << b << "\" d=" << d;
    }
}

// Over letters that fold to themselves, a match is exactly: the text holds a
// watch word of 5 letters or more, or a label, a hyphen-separated part or a
// run of neighbouring ones joined is within the distance of one (the
// shortcuts that skip most comparisons change nothing).
TEST(Lookalikes, MatchesAgreeWithComparingEveryPartWithEveryWord) {
    std::mt19937 rng(7);
    auto text = [&rng](size_t most, bool separators) {
        const char* units = separators ? "abeg-." : "abeg";
        std::string t(1 + rng() % most, 'a');
        for (char& c : t)
            c = units[rng() % (separators ? 6 : 4)];
        return t;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> watch;
        for (int i = 0; i < 4; ++i)
            watch.push_back(text(6, false));
        const int distance = static_cast<int>(rng() % 3);
        const LookalikeMatcher matcher(watch, distance);
        for (int i = 0; i < 50; ++i) {
            const std::string t = text(14, true);
            std::vector<std::string> parts;
            std::string label, piece;
            for (const char c : t + ".") {
                if (c == '.' || c == '-') {
                    if (!piece.empty())
                        parts.push_back(piece);
                    piece.clear();
                } else {
                    piece += c;
                }
                if (c == '.') {
                    if (!label.empty())
                        parts.push_back(label);
                    label.clear();
                } else {
                    label += c;
                }
            }
            // Runs of two or more neighbouring pieces, joined.
            std::vector<std::string> pieces;
            std::string cur;
            for (const char c : t + ".") {
                if (c == '.' || c == '-') {
                    if (!cur.empty())
                        pieces.push_back(cur);
                    cur.clear();
                } else {
                    cur += c;
                }
            }
            for (size_t a = 0; a < pieces.size(); ++a) {
                std::string run = pieces[a];
                for (size_t b = a + 1; b < pieces.size(); ++b)
                    parts.push_back(run += pieces[b]);
            }
            bool expected = false;
            for (const std::string& w : watch) {
                // Containment counts for words of 5 letters or more.
                expected = expected || (w.size() >= 5 && t.find(w) != std::string::npos);
                for (const std::string& p : parts)
                    expected = expected || FullDistance(p, w) <= distance;
            }
            ASSERT_EQ(matcher.Matches(t), expected)
                << '"' << t << "\" D=" << distance << ' ' << ::testing::PrintToString(watch);
        }
    }
}

// What an analyst hunting registrations expects at the default settings
// (no distance set: each watch word gets the one that fits its length), with
// the reason given for each hit. The dictionary here stands for the system's
// word list: its words are ordinary, never lookalikes by edits or containment.
TEST(Lookalikes, RegistrationsAnAnalystWouldFlagAndTheirReasons) {
    const std::vector<std::string> watch = {"paypal",
                                            "apple",
                                            "amazon",
                                            "google",
                                            "microsoft",
                                            "chase",
                                            "slack",
                                            "ups",
                                            "meta",
                                            "nestlé",
                                            "müller",
                                            "\xC5\xA1"
                                            "koda",
                                            "zoom:1",
                                            "visa+",
                                            "target-",
                                            "steam",
                                            "facebook",
                                            "netflix"};
    const auto ordinary = std::make_shared<const Dictionary>(
        std::vector<std::string>{"case", "cease", "chose", "slacker", "grapples", "steamer",
                                 "applesauce", "metal", "cups", "upset", "targeted", "boom",
                                 "visage", "ample", "login", "secure", "shop"},
        3);
    const LookalikeMatcher matcher(watch, kDistanceByLength, ordinary);
    struct Case {
        const char* before;
        const char* suffix;
        const char* word;  // nullptr: no lookalike
        int distance;
        LookalikeKind kind;
    };
    using K = LookalikeKind;
    const Case cases[] = {
        // Punycode homoglyphs, as zones store them: аррӏе, рауpal (Cyrillic).
        // ICU takes the palochka ӏ for i, one edit from l.
        {"xn--80ak6aa92e", "com", "apple", 1, K::Punycode},
        {"login.xn--80ak6aa92e", "com", "apple", 1, K::Punycode},
        {"xn--pypal-4ve", "com", "paypal", 0, K::Punycode},  // pаypal, Cyrillic а
        // Accents seen through, and accented watch words met by plain names.
        {"p\xC3\xA3yp\xC3\xA2l", "com", "paypal", 0, K::Accent},
        {"xn--pypl-2naj", "com", "paypal", 0, K::Punycode},  // pâypàl spelt as zones do
        {"nestle", "com", "nestl\xC3\xA9", 0, K::Accent},
        {"muller", "de", "m\xC3\xBCller", 0, K::Accent},
        {"skoda-login", "net", "\xC5\xA1koda", 0, K::Accent},
        {"nestie", "com", "nestl\xC3\xA9", 1, K::Accent},
        {"mu\xE2\x85\xBCler", "com", "m\xC3\xBCller", 0, K::Accent},  // ⅼ is l
        // Lookalike letters.
        {"paypa1", "com", "paypal", 0, K::Confusable},
        {"arnazon", "com", "amazon", 0, K::Confusable},
        {"g00gle", "com", "google", 0, K::Confusable},
        {"\xD0\xB0pple", "com", "apple", 0, K::Confusable},
        // Dots and hyphens inside the brand.
        {"pa.ypal", "com", "paypal", 0, K::Contains},
        {"payp", "al", "paypal", 0, K::Contains},
        {"pay-pal", "com", "paypal", 1, K::Edit},  // the label, its hyphen an edit
        {"pay-pal-secure", "com", "paypal", 0, K::Contains},
        {"micro-soft", "com", "microsoft", 1, K::Edit},
        {"mic.rosoft", "com", "microsoft", 0, K::Contains},
        // Typos at the distance that fits the word: 1 up to 8 letters, 2 beyond.
        {"paypall", "com", "paypal", 0, K::Contains},
        {"paypial", "com", "paypal", 1, K::Edit},
        {"paypl", "com", "paypal", 1, K::Edit},
        {"papyal", "com", "paypal", 1, K::Edit},
        {"goofle", "com", "google", 1, K::Edit},  // a bit flipped: g is f
        {"amazoo", "com", "amazon", 1, K::Edit},
        {"micrsft", "com", "microsoft", 2, K::Edit},
        {"mircosfot", "com", "microsoft", 2, K::Edit},
        {"faceb00k-login", "com", "facebook", 0, K::Confusable},
        {"netflix-secure", "com", "netflix", 0, K::Contains},
        {"paypal-login", "com", "paypal", 0, K::Contains},
        {"secure.paypal-account", "com", "paypal", 0, K::Contains},
        // Short words: their own forms only, unless the list says more.
        {"ups", "com", "ups", 0, K::Contains},
        {"ups-tracking", "com", "ups", 0, K::Contains},
        {"meta", "com", "meta", 0, K::Contains},
        {"zoon", "us", "zoom", 1, K::Edit},               // zoom:1
        {"visaservices", "com", "visa", 0, K::Contains},  // visa+
        {"chasse", "com", "chase", 1, K::Edit},
        // The benign side: plain words and names that merely share letters.
        {"case", "com", nullptr, 0, K::Edit},
        {"cease", "com", nullptr, 0, K::Edit},
        {"chose", "com", nullptr, 0, K::Edit},
        {"slacker", "com", nullptr, 0, K::Edit},
        {"grapples", "com", nullptr, 0, K::Edit},
        {"steamer", "com", nullptr, 0, K::Edit},
        {"applesauce", "com", nullptr, 0, K::Edit},
        {"metal", "com", nullptr, 0, K::Edit},
        {"cups", "com", nullptr, 0, K::Edit},
        {"upset", "com", nullptr, 0, K::Edit},
        {"ups2", "com", nullptr, 0, K::Edit},
        {"targeted", "com", nullptr, 0, K::Edit},
        {"targetshop", "com", nullptr, 0, K::Edit},  // target-: never by containment
        {"boom", "com", nullptr, 0, K::Edit},        // zoom:1, but boom is a word
        {"visage", "com", nullptr, 0, K::Edit},
        {"ample", "com", nullptr, 0, K::Edit},
        {"appliance", "com", nullptr, 0, K::Edit},
        {"shop", "apple", nullptr, 0, K::Edit},  // the watch word is the suffix here
        {"gogo", "com", nullptr, 0, K::Edit},
    };
    for (const Case& c : cases) {
        const std::optional<LookalikeHit> hit = matcher.Match(c.before, c.suffix);
        SCOPED_TRACE(std::string(c.before) + "." + c.suffix);
        if (!c.word) {
            EXPECT_FALSE(hit) << "taken for " << hit->word;
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->word, c.word);
        EXPECT_EQ(hit->distance, c.distance);
        EXPECT_EQ(LookalikeKindName(hit->kind), LookalikeKindName(c.kind));
    }
    // Without the dictionary the plain words near a brand are lookalikes.
    const LookalikeMatcher bare(watch, kDistanceByLength);
    for (const char* plain : {"chose", "slacker", "applesauce"})
        EXPECT_TRUE(bare.Match(plain, "com")) << plain;
}

// A watch word's marks: its own distance (":N"), containment on ("+") or
// off ("-"); without them the length decides, and a distance the user set
// replaces the length's for every word that names none.
TEST(Lookalikes, WatchWordsTakeTheirDistanceAndContainmentFromTheList) {
    struct Case {
        const char* entry;
        int distance;  // given for words without one
        const char* word;
        int expectedDistance;
        bool contains;
    };
    const Case cases[] = {
        {"paypal", kDistanceByLength, "paypal", 1, true},
        {"ups", kDistanceByLength, "ups", 0, false},
        {"chase", kDistanceByLength, "chase", 1, true},
        {"microsoft", kDistanceByLength, "microsoft", 2, true},
        {"PayPal:2", kDistanceByLength, "paypal", 2, true},
        {" ups:0+ ", kDistanceByLength, "ups", 0, true},
        {"ups+", kDistanceByLength, "ups", 0, true},
        {"target-", kDistanceByLength, "target", 1, false},
        {"apple:9", kDistanceByLength, "apple", 3, true},  // at most 3
        {"ups", 2, "ups", 2, false},
        {"paypal:0", 3, "paypal", 0, true},
        {"a:b", kDistanceByLength, "a:b", 0, false},  // not a distance: part of the word
        {"n\xC3\xA9stl\xC3\xA9", kDistanceByLength, "n\xC3\xA9stl\xC3\xA9", 1, true},
    };
    for (const Case& c : cases) {
        const std::optional<WatchWord> w = WatchWord::Parse(c.entry, c.distance);
        ASSERT_TRUE(w) << c.entry;
        EXPECT_EQ(w->word, c.word) << c.entry;
        EXPECT_EQ(w->distance, c.expectedDistance) << c.entry;
        EXPECT_EQ(w->contains, c.contains) << c.entry;
    }
    for (const char* blank : {"", "  ", ":2", "+", ":1+"})
        EXPECT_FALSE(WatchWord::Parse(blank, kDistanceByLength)) << '"' << blank << '"';
}

// Through the filter: a distance the user set applies to every word without
// one of its own; unset, the length decides.
TEST(Lookalikes, ADistanceTheUserSetAppliesToEveryWord) {
    WordLists words;
    for (const char* w : {"ups", "paypal:0"})
        words.m_watchWords.AddName(w);
    struct Case {
        const char* name;
        bool set;
        int distance;
        bool lookalike;
    };
    const Case cases[] = {
        {"upz.com", false, 1, false},
        {"upz.com", true, 1, true},
        {"paypai.com", true, 1, false},  // its own 0 stays
        {"paypal.com", true, 0, true},
    };
    for (const Case& c : cases) {
        FilterSettings s = Open();
        s.m_nLookalikes = kLookalikesKeep;
        s.m_nLookalikeDistance = c.distance;
        s.m_bLookalikeDistanceSet = c.set;
        std::string name = c.name;
        EXPECT_EQ(ProcessName(s, words, name) == V::Passed, c.lookalike)
            << c.name << " set " << c.set;
    }
}

// Most names first, a tie in the order of the list, words without names
// left out, and the rest summed once there are more than the bars allowed.
TEST(Lookalikes, HitsByWordComeBiggestFirstWithTheRestSummed) {
    FilterStats s;
    s.m_lookalikeWords = std::make_shared<const std::vector<std::string>>(
        std::vector<std::string>{"ups", "paypal", "amazon", "chase", "google", "apple"});
    s.m_lookalikeHits = {1, 7, 2, 0, 2, 3000000};
    auto text = [](const std::vector<LookalikeWordHits>& hits) {
        std::string t;
        for (const LookalikeWordHits& h : hits)
            t += (h.word.empty() ? "(" + std::to_string(h.words) + " others)" : h.word) + "=" +
                 std::to_string(h.names) + " ";
        return t;
    };
    const std::pair<size_t, const char*> cases[] = {
        {SIZE_MAX, "apple=3000000 paypal=7 amazon=2 google=2 ups=1 "},
        {5, "apple=3000000 paypal=7 amazon=2 google=2 ups=1 "},
        {4, "apple=3000000 paypal=7 amazon=2 (2 others)=3 "},
        {2, "apple=3000000 (4 others)=12 "},
        {1, "(5 others)=3000012 "},
    };
    for (const auto& [most, expected] : cases)
        EXPECT_EQ(text(LookalikeHitsByWord(s, most)), expected) << "at most " << most;
}
