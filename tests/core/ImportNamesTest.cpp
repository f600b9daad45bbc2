/*
 * Checks how pasted text is cut into names and added to a string list. The cutting is compared
 * with hand-written cases and, on random text, with a byte-by-byte scan written out in the test.
 * The importing tests then follow the returned count against the list's contents, for lists that
 * keep duplicates and lists that refuse them, and for an import that an observer stops part way.
 * Each test builds its own lists and separator set, so the order in which they run does not
 * matter.
 */
#include "core/input/ImportNames.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/storage/MemoryProfileStore.h"
#include "core/storage/Settings.h"

using namespace velkarn;

namespace {

// Copies the names out in index order, so comparing the result checks their order as well as their
// presence.
std::vector<std::string> Items(const CSerStringArray& list) {
    std::vector<std::string> out;
    for (size_t i = 0; i < list.GetSize(); ++i)
        out.push_back(list.GetItem(static_cast<int64_t>(i)));
    return out;
}

std::vector<std::string> Split(std::string_view text, const SeparatorSet& seps) {
    std::vector<std::string> out;
    // Each name arrives as a view, so it is copied into a string of its own. The callback returns
    // true every time because these tests want the text cut to its end.
    SplitNames(text, seps, [&](std::string_view n) {
        out.emplace_back(n);
        return true;
    });
    return out;
}

using Names = std::vector<std::string>;

}  // namespace

TEST(ImportNames, SplitsAtTheDefaultSeparatorsPlusCrLf) {
    MemoryProfileStore store;
    const SeparatorSet seps = DefaultSeparators(store);
    struct Case {
        std::string text;
        Names names;
    };
    // Texts with a zero byte inside are built with an explicit length, since a plain literal would
    // already end there: "a.com b.com", the zero and "c.com" make 11 + 1 + 5 = 17 bytes.
    const Case cases[] = {
        {"a.com, b.com;c.com\r\nd.com", {"a.com", "b.com", "c.com", "d.com"}},
        {";; \r\n a.com ,,;  b.com;;\n", {"a.com", "b.com"}},
        {"http://example.com/path", {"http", "example.com", "path"}},
        // TAB, full stop and hyphen are not separators; case survives.
        {"my\tshop.com Ex-ample.COM", {"my\tshop.com", "Ex-ample.COM"}},
        {"", {}},
        {" #;:,!^*/={}()+&%$@~\"'<>_?|\\`[]\r\n", {}},
        // The text ends at its first zero byte.
        {std::string("a.com b.com\0c.com", 17), {"a.com", "b.com"}},
        {std::string("a.com\0", 6), {"a.com"}},
        {std::string("\0a.com", 6), {}},
        // Names of every length around the four-byte steps of the scanner.
        {"a bb ccc dddd eeeee ffffff ggggggg hhhhhhhhh",
         {"a", "bb", "ccc", "dddd", "eeeee", "ffffff", "ggggggg", "hhhhhhhhh"}},
    };
    for (const Case& c : cases) {
        CSerStringArray list(false);
        EXPECT_EQ(ImportNames(list, c.text, seps), c.names.size()) << c.text;
        EXPECT_EQ(Items(list), c.names) << c.text;
    }
}

TEST(ImportNames, SeparatorSetting) {
    MemoryProfileStore store;
    // An empty setting: only CR and LF separate.
    store.WriteProfileString("Settings", "Text Parse Token String", "");
    EXPECT_EQ(Split("a b,c\r\nd;e\n", DefaultSeparators(store)), (Names{"a b,c", "d;e"}));
    store.WriteProfileString("Settings", "Text Parse Token String", ",");
    // CR still separates although the setting names only the comma, while the space, no longer
    // listed, stays inside "a b".
    EXPECT_EQ(Split("a b,c\rd", DefaultSeparators(store)), (Names{"a b", "c", "d"}));
    // Separators given by the caller are exactly those bytes.
    EXPECT_EQ(Split("a\r\n,b c", SeparatorSet::Exactly(",")), (Names{"a\r\n", "b c"}));
    EXPECT_EQ(Split("a\r\nb", SeparatorSet::Exactly("")), (Names{"a\r\nb"}));
    const SeparatorSet def = SeparatorSet::FromSetting(settings::kDefaultTokens);
    EXPECT_TRUE(def.Contains('\r'));
    EXPECT_TRUE(def.Contains('@'));
    EXPECT_FALSE(def.Contains('\t'));
    EXPECT_FALSE(def.Contains('-'));
    EXPECT_FALSE(def.Contains('.'));
}

// The unrolled scanner against the plain definition, on texts dense in
// separators, zero bytes and bytes above 127.
TEST(ImportNames, SplitMatchesAPlainScanOnRandomText) {
    const SeparatorSet seps = SeparatorSet::FromSetting(" ,;");
    // The fixed seed gives the same texts on every run, so the round number printed on failure is
    // enough to find the text again.
    std::mt19937 rng(7);
    const std::string alphabet("ab, ;\r\n\xE4\t", 9);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const size_t len = rng() % 60;
        for (size_t i = 0; i < len; ++i)
            text.push_back(alphabet[rng() % alphabet.size()]);
        // Every tenth round overwrites one byte with zero, which may fall inside a name, beside a
        // separator or at either end.
        if (round % 10 == 0 && !text.empty())
            text[rng() % text.size()] = '\0';

        Names expected;
        std::string cur;
        for (char c : text) {
            if (c == '\0')
                break;
            if (c == ' ' || c == ',' || c == ';' || c == '\r' || c == '\n') {
                if (!cur.empty())
                    expected.push_back(cur);
                cur.clear();
            } else {
                cur.push_back(c);
            }
        }
        // A name still open at the end of the text or at the zero byte counts too.
        if (!cur.empty())
            expected.push_back(cur);
        ASSERT_EQ(Split(text, seps), expected) << round;
    }
}

TEST(ImportNames, DuplicatesCountOnlyWhereTheListKeepsThem) {
    const SeparatorSet seps = SeparatorSet::FromSetting(settings::kDefaultTokens);
    const std::string text = "Shop.com net, shop.COM\r\nweb";
    CSerStringArray words(true);
    EXPECT_EQ(ImportNames(words, text, seps), 3u);  // the second shop.com is refused
    // All the names are already held, so a second import adds nothing and returns 0.
    EXPECT_EQ(ImportNames(words, text, seps), 0u);
    EXPECT_EQ(Items(words), (Names{"Shop.com", "net", "web"}));

    CSerStringArray input(false);
    std::mutex lock;
    EXPECT_EQ(ImportNames(input, text, seps, &lock), 4u);
    EXPECT_EQ(ImportNames(input, text, seps, &lock), 4u);
    EXPECT_EQ(input.GetSize(), 8u);
    // The second import is appended after the first four names, so index 4 holds its first one.
    EXPECT_EQ(input.GetItem(4), "Shop.com");
}

TEST(ImportNames, CancelKeepsTheNamesAddedSoFar) {
    struct StopAfter : ImportObserver {
        size_t limit;
        std::vector<size_t> told;
        explicit StopAfter(size_t l) : limit(l) {}
        // Keeps every count it is told, so the test can compare the last one with the import's
        // result.
        bool IsCancelled(size_t added) override {
            told.push_back(added);
            return added >= limit;
        }
    };
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "n" + std::to_string(i) + ".com\n";
    const SeparatorSet seps = SeparatorSet::FromSetting("");

    StopAfter stop(300);
    CSerStringArray list(false);
    const size_t added = ImportNames(list, text, seps, nullptr, &stop);
    // Only a range is checked: the stop may come some names after the limit, but before the text
    // is used up.
    EXPECT_GE(added, 300u);
    EXPECT_LT(added, 1000u);
    EXPECT_EQ(list.GetSize(), added);
    // The count that brought the stop is also the final one, so no name was added after it.
    EXPECT_EQ(stop.told.back(), added);
    for (size_t i = 0; i < added; ++i)
        ASSERT_EQ(list.GetItem(static_cast<int64_t>(i)), "n" + std::to_string(i) + ".com");

    // Not cancelled: every name, and the observer heard the final count.
    StopAfter never(SIZE_MAX);
    CSerStringArray all(true);
    // The doubled text holds 2000 names, and the list refuses the second thousand.
    EXPECT_EQ(ImportNames(all, text + text, seps, nullptr, &never), 1000u);
    EXPECT_EQ(never.told.back(), 1000u);
}
