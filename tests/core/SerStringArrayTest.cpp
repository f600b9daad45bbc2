#include "core/list/SerStringArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "core/base/CaseFold.h"
#include "core/workspace/EngineState.h"

using velkarn::CSerStringArray;

TEST(SerStringArray, GetItemOutsideTheListIsEmpty) {
    CSerStringArray list;
    list.AddName("a.com");
    EXPECT_EQ(list.GetItem(0), "a.com");
    EXPECT_EQ(list.GetItem(-1), "");
    EXPECT_EQ(list.GetItem(1), "");
    EXPECT_EQ(list.GetItem(INT64_MIN), "");
}

TEST(SerStringArray, DuplicatesIgnoreCaseOfAsciiLettersOnly) {
    CSerStringArray unique(true);
    CSerStringArray input(false);
    for (CSerStringArray* l : {&unique, &input})
        ASSERT_TRUE(l->AddName("example.COM"));
    EXPECT_FALSE(unique.AddName("Example.com"));
    EXPECT_TRUE(input.AddName("Example.com"));
    EXPECT_EQ(unique.GetSize(), 1u);
    EXPECT_EQ(input.GetSize(), 2u);
    EXPECT_EQ(input.GetItem(1), "Example.com");  // appended unchanged

    // Bytes outside A-Z compare exactly: neither '@'/'`' nor the Latin-1 or
    // UTF-8 letters fold.
    EXPECT_TRUE(unique.AddName("@x"));
    EXPECT_TRUE(unique.AddName("`x"));
    EXPECT_TRUE(unique.AddName("\xC4.de"));
    EXPECT_TRUE(unique.AddName("\xE4.de"));
    EXPECT_TRUE(unique.AddName("[x"));
    EXPECT_TRUE(unique.AddName("{x"));
    EXPECT_FALSE(unique.AddName("@X"));
    // Long names are folded in eight-byte steps, with a tail.
    EXPECT_TRUE(unique.AddName("ABCDEFGHIJKLMNOPQRSTUVWXYZ.example.com"));
    EXPECT_FALSE(unique.AddName("abcdefghijklmnopqrstuvwxyz.EXAMPLE.COM"));
    EXPECT_TRUE(unique.AddName("abcdefghijklmnopqrstuvwxyz.EXAMPLE.CON"));
    EXPECT_TRUE(unique.AddName(""));
    EXPECT_FALSE(unique.AddName(""));
}

TEST(SerStringArray, RemoveNameRemovesTheFirstEqualElement) {
    for (bool noDup : {false, true}) {
        CSerStringArray list(false);
        list.AddName("a.com");
        list.AddName("example.com");
        list.AddName("Example.com");
        list.AddName("b.com");
        list.SetNoDuplicates(noDup);
        EXPECT_EQ(list.FindName("EXAMPLE.COM"), 1);
        EXPECT_TRUE(list.RemoveName("EXAMPLE.COM"));
        ASSERT_EQ(list.GetSize(), 3u);
        EXPECT_EQ(list.GetItem(1), "Example.com");
        EXPECT_EQ(list.FindName("example.com"), 1);
        EXPECT_EQ(list.FindName("B.COM"), 2);
        EXPECT_FALSE(list.RemoveName("missing.com"));
        EXPECT_EQ(list.GetSize(), 3u);
    }
}

TEST(SerStringArray, FindTextFindsTheFirstElementHoldingTheText) {
    CSerStringArray list(false);
    // "ab" + "cd" side by side in the bytes hold "bc" across two names.
    for (const char* name : {"ab", "cd", "Shop.COM", "xshopy.net", "", "shop.org", "a-b.de"})
        list.AddName(name);
    struct Case {
        const char* text;
        size_t from;
        int64_t row;
    } const cases[] = {
        {"bc", 0, -1},       // across the end of one name into the next: none
        {"shop", 0, 2},      // case is ignored, in the list's bytes and in the text
        {"SHOP", 3, 3},      // from a later row
        {"shop", 4, 5},      // the empty element is passed over
        {"shop", 6, -1},     // nothing after
        {"-b", 0, 6},        // a first byte that is no letter
        {"a-b.de", 6, 6},    // a whole last name
        {"a-b.dex", 6, -1},  // longer than what is left
        {"", 2, 2},          // the empty text is in every element
        {"cd", 7, -1},       // from the end
        {"sHoP.c", 0, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.FindText(c.text, c.from), c.row) << c.text << " from " << c.from;
}

TEST(SerStringArray, SetCurrentKeepsOnlyIndexesInsideTheList) {
    CSerStringArray list;
    EXPECT_EQ(list.m_nCurrent, -1);
    list.AddName("a");
    list.AddName("b");
    list.SetCurrent(1);
    EXPECT_EQ(list.m_nCurrent, 1);
    list.SetCurrent(2);
    EXPECT_EQ(list.m_nCurrent, -1);
    list.SetCurrent(0);
    list.SetCurrent(-5);
    EXPECT_EQ(list.m_nCurrent, -1);
}

TEST(SerStringArray, CopiesKeepNamesFlagAndCurrentIndex) {
    CSerStringArray words(true);
    words.AddName("net");
    words.AddName("shop");
    words.SetCurrent(1);
    CSerStringArray copy(false);
    copy = words;
    EXPECT_TRUE(copy.NoDuplicates());
    EXPECT_EQ(copy.m_nCurrent, 1);
    EXPECT_FALSE(copy.AddName("NET"));
    EXPECT_TRUE(words.AddName("web"));
    EXPECT_EQ(copy.GetSize(), 2u);
}

// Every operation against a plain vector compared element by element: the
// index must give exactly the results of a full scan, through growth, removal
// from the middle and emptying.
TEST(SerStringArray, MatchesAFullScanUnderRandomOperations) {
    auto fold = [](std::string s) {
        velkarn::ToLowerAscii(s);
        return s;
    };
    for (bool noDup : {true, false}) {
        std::mt19937 rng(noDup ? 7 : 11);
        CSerStringArray list(noDup);
        std::vector<std::string> model;
        auto modelFind = [&](const std::string& name) -> int64_t {
            for (size_t i = 0; i < model.size(); ++i)
                if (fold(model[i]) == fold(name))
                    return static_cast<int64_t>(i);
            return -1;
        };
        auto randomName = [&] {
            std::string s;
            const int len = static_cast<int>(rng() % 20);
            for (int i = 0; i < len; ++i)
                s.push_back("aAbB.-9\xC4"[rng() % 8]);
            return s;
        };
        for (int step = 0; step < 20000; ++step) {
            const std::string name = randomName();
            const unsigned op = rng() % 10;
            if (op < 6) {
                const bool expect = !noDup || modelFind(name) < 0;
                ASSERT_EQ(list.AddName(name), expect) << name;
                if (expect)
                    model.push_back(name);
            } else if (op < 8) {
                const int64_t at = modelFind(name);
                ASSERT_EQ(list.RemoveName(name), at >= 0);
                if (at >= 0)
                    model.erase(model.begin() + at);
            } else if (op < 9) {
                ASSERT_EQ(list.FindName(name), modelFind(name)) << name;
            } else if (step % 5000 == 4999) {
                list.RemoveAll();
                model.clear();
            }
        }
        ASSERT_EQ(list.GetSize(), model.size());
        for (size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(list.GetItem(static_cast<int64_t>(i)), model[i]);
    }
}

TEST(SerStringArray, BatchAddDropsDuplicatesInsideTheBatchToo) {
    CSerStringArray list(true);
    list.AddName("b.com");
    std::vector<std::string_view> names = {"a.com", "B.COM", "c.com", "A.com", "d.com"};
    bool added[5];
    EXPECT_EQ(list.AddNames(names.data(), names.size(), added), 3u);
    EXPECT_TRUE(added[0]);
    EXPECT_FALSE(added[1]);
    EXPECT_TRUE(added[2]);
    EXPECT_FALSE(added[3]);
    EXPECT_TRUE(added[4]);
    EXPECT_EQ(list.GetItem(1), "a.com");
    EXPECT_EQ(list.GetItem(3), "d.com");
}

TEST(SerStringArray, SwitchingTheRuleOnIndexesTheFirstOfEqualNames) {
    CSerStringArray list(false);
    for (const char* n : {"x.com", "y.com", "X.COM"})
        list.AddName(n);
    list.SetNoDuplicates(true);
    EXPECT_EQ(list.FindName("x.COM"), 0);
    EXPECT_FALSE(list.AddName("x.com"));
    EXPECT_TRUE(list.RemoveName("x.com"));
    // The later copy is now the first and is found.
    EXPECT_EQ(list.FindName("x.com"), 1);

    // An index sized for the list's elements, not for an empty list (which
    // filled up and probed forever once more than a dozen names were indexed).
    CSerStringArray longer(false);
    for (int i = 0; i < 1000; ++i)
        longer.AddName("name" + std::to_string(i % 400) + ".com");
    longer.SetNoDuplicates(true);
    EXPECT_EQ(longer.FindName("NAME399.com"), 399);
    EXPECT_FALSE(longer.AddName("name0.COM"));
    EXPECT_TRUE(longer.AddName("name400.com"));
}

// Switching the rule on over a list longer than the smallest index must size
// the index for every name already there (before, the index was sized as if
// the list were empty and the search for a free slot never ended).
TEST(SerStringArray, SwitchingTheRuleOnSizesTheIndexForTheWholeList) {
    for (const size_t n : {size_t{16}, size_t{1000}}) {
        SCOPED_TRACE(n);
        CSerStringArray list(false);
        for (size_t i = 0; i < n; ++i)
            list.AddName("name" + std::to_string(i) + ".com");
        list.AddName("NAME0.COM");  // a later copy of the first name
        list.SetNoDuplicates(true);
        ASSERT_EQ(list.GetSize(), n + 1);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(list.FindName("Name" + std::to_string(i) + ".com"), static_cast<int64_t>(i));
        EXPECT_FALSE(list.AddName("name" + std::to_string(n - 1) + ".COM"));
        EXPECT_TRUE(list.AddName("new.com"));
        EXPECT_EQ(list.FindName("NEW.com"), static_cast<int64_t>(n + 1));
    }
}

// The batch add looks ahead over the names and grows the index in the middle
// of a batch; its results must still be those of adding one at a time.
TEST(SerStringArray, BatchAddMatchesAddingOneAtATime) {
    std::mt19937 rng(11);
    std::vector<std::string> pool;
    for (int i = 0; i < 5000; ++i) {
        std::string s;
        const size_t len = rng() % 14;
        for (size_t k = 0; k < len; ++k)
            s.push_back("abAB.-"[rng() % 6]);
        pool.push_back(s);
    }
    // The same with the hashes worked out beforehand.
    CSerStringArray batched(true);
    CSerStringArray hashed(true);
    CSerStringArray single(true);
    std::vector<std::string_view> views;
    std::vector<uint64_t> hashes;
    size_t pos = 0;
    while (pos < pool.size()) {
        const size_t n = std::min<size_t>(rng() % 600, pool.size() - pos);
        views.assign(pool.begin() + static_cast<std::ptrdiff_t>(pos),
                     pool.begin() + static_cast<std::ptrdiff_t>(pos + n));
        hashes.clear();
        for (const std::string_view v : views)
            hashes.push_back(velkarn::FoldedHash(v));
        std::vector<char> expected(n);
        size_t expectedCount = 0;
        for (size_t i = 0; i < n; ++i) {
            expected[i] = single.AddName(views[i]);
            expectedCount += expected[i] != 0;
        }
        std::unique_ptr<bool[]> added(new bool[n + 1]);
        for (size_t i = 0; i < n; ++i)
            added[i] = !expected[i];  // each must be overwritten
        ASSERT_EQ(batched.AddNames(views.data(), n, added.get()), expectedCount);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(added[i], expected[i] != 0) << pos + i;
        for (size_t i = 0; i < n; ++i)
            added[i] = !expected[i];
        ASSERT_EQ(hashed.AddNames(views.data(), hashes.data(), n, added.get()), expectedCount);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(added[i], expected[i] != 0) << pos + i;
        pos += n;
    }
    ASSERT_EQ(batched.GetSize(), single.GetSize());
    ASSERT_EQ(hashed.GetSize(), single.GetSize());
    for (size_t i = 0; i < single.GetSize(); ++i) {
        ASSERT_EQ(batched.ItemView(i), single.ItemView(i));
        ASSERT_EQ(hashed.ItemView(i), single.ItemView(i));
    }
    // The index built from the given hashes finds every name in other case.
    for (size_t i = 0; i < hashed.GetSize(); ++i) {
        std::string upper(hashed.ItemView(i));
        for (char& c : upper)
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        ASSERT_EQ(hashed.FindName(upper), static_cast<int64_t>(i)) << upper;
    }
}

TEST(SerStringArray, ClearKeepsTheMemoryAndTheRule) {
    CSerStringArray list(true);
    for (int i = 0; i < 1000; ++i)
        list.AddName("name" + std::to_string(i) + ".com");
    const size_t memory = list.MemoryBytes();
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.FindName("name1.com"), -1);
    EXPECT_EQ(list.MemoryBytes(), memory);
    EXPECT_TRUE(list.AddName("NAME1.com"));
    EXPECT_FALSE(list.AddName("name1.COM"));
    EXPECT_TRUE(list.AddName("name2.com"));
    EXPECT_EQ(list.FindName("name2.COM"), 1);
    EXPECT_EQ(list.GetItem(0), "NAME1.com");
}

// After most names are gone the list holds memory for about the rest, and
// keeps every answer: the index, cut down, still finds and refuses names.
TEST(SerStringArray, ShrinkToFitGivesBackWhatTheRemovedNamesHeld) {
    for (const bool unique : {true, false}) {
        SCOPED_TRACE(unique ? "refuses equal names" : "keeps equal names");
        CSerStringArray list(unique);
        std::vector<std::string> gone;
        for (int i = 0; i < 20000; ++i) {
            list.AddName("name" + std::to_string(i) + ".com");
            if (i % 100 != 7)
                gone.push_back("NAME" + std::to_string(i) + ".com");
        }
        const size_t full = list.MemoryBytes();
        const std::vector<std::string_view> views(gone.begin(), gone.end());
        ASSERT_EQ(list.RemoveNames(views.data(), views.size()), gone.size());
        EXPECT_EQ(list.MemoryBytes(), full) << "a removal alone keeps the buffers";
        list.ShrinkToFit();
        ASSERT_EQ(list.GetSize(), 200u);
        EXPECT_LT(list.MemoryBytes(), full / 20);
        EXPECT_EQ(list.GetItem(1), "name107.com");
        EXPECT_EQ(list.FindName("NAME19907.com"), 199);
        EXPECT_EQ(list.FindName("name108.com"), -1);
        EXPECT_EQ(list.AddName("name7.COM"), !unique);
        EXPECT_TRUE(list.AddName("name8.com"));
        EXPECT_EQ(list.FindName("name8.com"), static_cast<int64_t>(list.GetSize()) - 1);

        // Emptied by removal, then filled again.
        std::vector<std::string> all;
        for (size_t i = 0; i < list.GetSize(); ++i)
            all.emplace_back(list.ItemView(i));
        const std::vector<std::string_view> allViews(all.begin(), all.end());
        list.RemoveNames(allViews.data(), allViews.size());
        list.ShrinkToFit();
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_LT(list.MemoryBytes(), 1024u);
        EXPECT_TRUE(list.AddName("again.com"));
        EXPECT_EQ(list.AddName("AGAIN.com"), !unique);
        EXPECT_EQ(list.FindName("again.COM"), 0);
    }
}

namespace {

// The three kinds of list RemoveNames works on: one that keeps equal names,
// one that refuses them (indexed), and one whose rule was switched on over
// equal names (indexed, with later equal names left out of the index).
enum class Kind { Input, Unique, SwitchedOn };

CSerStringArray MakeList(Kind kind, const std::vector<std::string>& names) {
    CSerStringArray list(kind == Kind::Unique);
    for (const std::string& n : names)
        list.AddName(n);
    if (kind == Kind::SwitchedOn)
        list.SetNoDuplicates(true);
    return list;
}

// The list's elements, its answers to FindName and AddName for every name
// given, and its current index must be those of the one-at-a-time removal.
void ExpectSameList(CSerStringArray& batch, CSerStringArray& single,
                    const std::vector<std::string>& probes) {
    ASSERT_EQ(batch.GetSize(), single.GetSize());
    for (size_t i = 0; i < single.GetSize(); ++i)
        ASSERT_EQ(batch.ItemView(i), single.ItemView(i)) << i;
    EXPECT_EQ(batch.m_nCurrent, single.m_nCurrent);
    EXPECT_EQ(velkarn::test::Store(batch), velkarn::test::Store(single));
    for (const std::string& p : probes)
        ASSERT_EQ(batch.FindName(p), single.FindName(p)) << p;
    for (const std::string& p : probes)
        ASSERT_EQ(batch.AddName(p), single.AddName(p)) << p;
    ASSERT_EQ(batch.GetSize(), single.GetSize());
}

}  // namespace

TEST(SerStringArray, RemoveNamesMatchesRemovingOneAtATime) {
    const std::vector<std::string> names = {"a.com",       "Example.com", "b.com", "EXAMPLE.COM",
                                            "example.com", "c.net",       "A.com", "\xC4.de",
                                            "d.org",       "b.COM",       "x",     "",
                                            "c.NET",       "\xE4.de",     "a.com", "e.io"};
    std::vector<std::string> twice(names.rbegin(), names.rend());
    twice.insert(twice.end(), names.begin(), names.end());
    struct Case {
        const char* what;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"one text, first of three equal names", {"example.COM"}},
        {"a text given more often than present",
         {"EXAMPLE.com", "example.com", "Example.com", "example.com", "example.com"}},
        {"absent texts remove nothing", {"missing.com", "exampl.com", "a.co", "\xC4.DE"}},
        {"case of A-Z only", {"\xE4.DE", "\xC4.de", "X"}},
        {"the empty name", {"", ""}},
        {"every name once", names},
        {"every name twice, in reverse first", twice},
        {"the first and the last", {"A.COM", "E.IO"}},
        {"nothing", {}},
    };
    for (Kind kind : {Kind::Input, Kind::Unique, Kind::SwitchedOn}) {
        for (const Case& c : cases) {
            const std::vector<std::string>& texts = c.texts;
            SCOPED_TRACE(std::string(c.what) + ", kind " + std::to_string(static_cast<int>(kind)));
            CSerStringArray single = MakeList(kind, names);
            single.SetCurrent(9);
            CSerStringArray batch = single;

            size_t expected = 0;
            for (const std::string& t : texts)
                expected += single.RemoveName(t);
            const std::vector<std::string_view> views(texts.begin(), texts.end());
            EXPECT_EQ(batch.RemoveNames(views.data(), views.size()), expected);
            std::vector<std::string> probes = names;
            probes.insert(probes.end(), texts.begin(), texts.end());
            ExpectSameList(batch, single, probes);
        }
    }
}

// The window hands over the texts of selected rows; texts that are views
// into the list itself must still be read as they were before the removal.
TEST(SerStringArray, RemoveNamesTakesTextsFromTheListItself) {
    for (Kind kind : {Kind::Input, Kind::Unique, Kind::SwitchedOn}) {
        std::vector<std::string> names;
        for (int i = 0; i < 300; ++i)
            names.push_back((i % 3 ? "name" : "NAME") + std::to_string(i % 97) + ".com");
        CSerStringArray batch = MakeList(kind, names);
        CSerStringArray single = batch;
        std::vector<std::string_view> views;
        std::vector<std::string> copies;
        for (size_t i = 2; i < batch.GetSize(); i += 2) {
            views.push_back(batch.ItemView(i));
            copies.emplace_back(batch.ItemView(i));
        }
        size_t expected = 0;
        for (const std::string& t : copies)
            expected += single.RemoveName(t);
        EXPECT_EQ(batch.RemoveNames(views.data(), views.size()), expected);
        ExpectSameList(batch, single, names);
    }
}

// Random lists from a small alphabet, long enough to span many blocks and
// bit words, with random texts: the same results as the one-at-a-time loop.
TEST(SerStringArray, RemoveNamesMatchesTheLoopOnRandomLists) {
    std::mt19937 rng(23);
    auto randomName = [&] {
        std::string s;
        const size_t len = rng() % 5;
        for (size_t i = 0; i < len; ++i)
            s.push_back("aAbB.\xC4"[rng() % 6]);
        return s;
    };
    for (int round = 0; round < 60; ++round) {
        const auto kind = static_cast<Kind>(round % 3);
        std::vector<std::string> names(rng() % 3000);
        for (std::string& n : names)
            n = randomName();
        std::vector<std::string> texts(rng() % 1500);
        for (std::string& t : texts)
            t = randomName();
        CSerStringArray single = MakeList(kind, names);
        single.SetCurrent(static_cast<int64_t>(rng() % (names.size() + 1)));
        CSerStringArray batch = single;
        size_t expected = 0;
        for (const std::string& t : texts)
            expected += single.RemoveName(t);
        const std::vector<std::string_view> views(texts.begin(), texts.end());
        ASSERT_EQ(batch.RemoveNames(views.data(), views.size()), expected) << round;
        ExpectSameList(batch, single, texts);
        if (HasFatalFailure())
            return;
    }
}

// Delete Selected hands over rows, not texts: the result must be that of
// removing the rows' texts (as they stood) one at a time. Random lists with
// many equal names, random ranges (overlapping, past the end, single rows,
// whole words of 64 and more), on the three kinds of list.
TEST(SerStringArray, RemoveNamesOfRowsMatchesRemovingTheRowsTexts) {
    std::mt19937 rng(41);
    auto randomName = [&] {
        std::string s;
        const size_t len = rng() % 5;
        for (size_t i = 0; i < len; ++i)
            s.push_back("aAbB.\xC4"[rng() % 6]);
        return s;
    };
    using Range = CSerStringArray::RowRange;
    for (int round = 0; round < 90; ++round) {
        const auto kind = static_cast<Kind>(round % 3);
        std::vector<std::string> names(round < 3 ? 0 : rng() % 3000);
        for (std::string& n : names)
            n = round % 2 ? randomName() : "n" + std::to_string(rng() % 4000) + ".com";
        CSerStringArray single = MakeList(kind, names);
        single.SetCurrent(static_cast<int64_t>(rng() % (names.size() + 1)));
        CSerStringArray rows = single;
        const size_t size = single.GetSize();

        std::vector<Range> ranges;
        std::vector<bool> chosen(size);
        const size_t count = rng() % 12;
        for (size_t r = 0; r < count; ++r) {
            const size_t first = rng() % (size + 10);
            const size_t last = first + (r % 3 == 0 ? 0 : rng() % 300);
            ranges.push_back({first, last});
            for (size_t i = first; i <= last && i < size; ++i)
                chosen[i] = true;
        }
        if (round % 10 == 9 && size)
            ranges.push_back({0, size - 1});  // everything
        if (round % 10 == 9)
            std::fill(chosen.begin(), chosen.end(), true);
        std::vector<std::string> texts;
        for (size_t i = 0; i < size; ++i)
            if (chosen[i])
                texts.emplace_back(single.ItemView(i));
        size_t expected = 0;
        for (const std::string& t : texts)
            expected += single.RemoveName(t);
        ASSERT_EQ(rows.RemoveNamesOfRows(ranges.data(), ranges.size()), expected) << round;
        ExpectSameList(rows, single, names);
        if (HasFatalFailure())
            return;
    }
}

// The shapes a selection takes in the window, each against removing the
// selected rows' texts one at a time: the list of 2,000 names holds equal
// names in other cases before and after one another, so that a row's name may
// take an earlier element than its own. Selections of more rows than not
// (everything, all but one, most) go another way than smaller ones.
TEST(SerStringArray, RemoveNamesOfRowsForEachShapeOfSelection) {
    using Range = CSerStringArray::RowRange;
    std::vector<std::string> names;
    for (size_t i = 0; i < 2000; ++i) {
        const size_t k = (i * 7919) % 700;  // about three of each, scattered
        names.push_back((i % 3 ? "name" : "NAME") + std::to_string(k) + ".com");
    }
    const size_t n = names.size();
    auto every = [](size_t from, size_t step, size_t to) {
        std::vector<Range> r;
        for (size_t i = from; i <= to; i += step)
            r.push_back({i, i});
        return r;
    };
    const struct {
        const char* shape;
        std::vector<Range> rows;
    } cases[] = {
        {"none", {}},
        {"all", {{0, n - 1}}},
        {"all, in pieces out of order", {{1000, n - 1}, {0, 63}, {64, 999}}},
        {"all and beyond the end", {{0, n + 50}}},
        {"the first row", {{0, 0}}},
        {"the last row", {{n - 1, n - 1}}},
        {"first and last", {{0, 0}, {n - 1, n - 1}}},
        {"alternate rows", every(0, 2, n - 1)},
        {"the other alternate rows", every(1, 2, n - 1)},
        {"a range", {{300, 1299}}},
        {"all but the first", {{1, n - 1}}},
        {"all but the last", {{0, n - 2}}},
        {"all but one inside", {{0, 1233}, {1235, n - 1}}},
        {"most, in two ranges", {{0, 899}, {1000, n - 1}}},
        {"every third row but more of the end", every(0, 3, n - 1)},
    };
    for (const Kind kind : {Kind::Input, Kind::Unique, Kind::SwitchedOn}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.shape) + ", kind " + std::to_string(static_cast<int>(kind)));
            CSerStringArray single = MakeList(kind, names);
            single.SetCurrent(17);
            CSerStringArray rows = single;
            const size_t size = single.GetSize();
            std::vector<bool> chosen(size);
            for (const Range& r : c.rows)
                for (size_t i = r.first; i <= r.last && i < size; ++i)
                    chosen[i] = true;
            std::vector<std::string> texts;
            for (size_t i = 0; i < size; ++i)
                if (chosen[i])
                    texts.emplace_back(single.ItemView(i));
            size_t expected = 0;
            for (const std::string& t : texts)
                expected += single.RemoveName(t);
            EXPECT_EQ(rows.RemoveNamesOfRows(c.rows.data(), c.rows.size()), expected);
            ExpectSameList(rows, single, names);
            // The list goes on working: a name it no longer holds is added.
            EXPECT_EQ(rows.AddName("new.com"), single.AddName("new.com"));
            EXPECT_EQ(rows.FindName("NEW.com"), single.FindName("NEW.com"));
        }
    }
}

// The window's Delete Selected of every row goes as Wipe goes (the list
// swapped out and freed outside the lock), with the list record as the
// removal by rows leaves it: empty, its current index kept.
TEST(SerStringArray, EngineRemovalOfEveryRowLeavesWhatTheRowRemovalLeaves) {
    using Range = CSerStringArray::RowRange;
    const std::vector<std::vector<Range>> shapes = {{{0, 9}}, {{5, 9}, {0, 4}}, {{0, 3}, {2, 20}},
                                                    {{0, 8}}, {{1, 9}},         {{0, 3}, {5, 9}}};
    for (const velkarn::ListId id : {velkarn::ListId::Input, velkarn::ListId::Output}) {
        for (const std::vector<Range>& rows : shapes) {
            velkarn::EngineState engine;
            CSerStringArray expected(id == velkarn::ListId::Output);
            engine.WithList(id, [&](CSerStringArray& list) {
                for (int i = 0; i < 10; ++i)
                    list.AddName((i % 2 ? "a" : "b") + std::to_string(i % 4) + ".com");
                list.SetCurrent(7);
                expected = list;
            });
            const size_t removed = expected.RemoveNamesOfRows(rows.data(), rows.size());
            EXPECT_EQ(engine.RemoveNamesOfRows(id, rows), removed);
            engine.WithList(id, [&](CSerStringArray& list) {
                EXPECT_EQ(velkarn::test::Store(list), velkarn::test::Store(expected));
            });
            EXPECT_TRUE(engine.LockIsFree());
        }
    }
}

// A failed import cuts the list back: what is left behaves as if the names
// cut off had never been added, the index included.
TEST(SerStringArray, TruncateForgetsTheNamesCutOff) {
    for (const bool unindexedDuplicates : {false, true}) {
        SCOPED_TRACE(unindexedDuplicates);
        CSerStringArray list(!unindexedDuplicates);
        for (const char* name : {"a.com", "b.com", "A.COM", "c.com", "d.com"})
            list.AddName(name);
        if (unindexedDuplicates)
            list.SetNoDuplicates(true);  // "A.COM" stays, outside the index
        list.SetCurrent(static_cast<int64_t>(list.GetSize()) - 1);
        list.Truncate(list.GetSize() + 1);  // nothing beyond the end to cut
        list.Truncate(2);
        EXPECT_EQ(list.GetSize(), 2u);
        EXPECT_EQ(list.GetItem(1), "b.com");
        EXPECT_EQ(list.GetCurrent(), -1);
        EXPECT_EQ(list.FindName("C.com"), -1);
        EXPECT_EQ(list.FindName("A.com"), 0);
        EXPECT_FALSE(list.AddName("B.COM"));
        EXPECT_TRUE(list.AddName("c.com"));
        EXPECT_EQ(list.FindName("c.com"), 2);
        EXPECT_EQ(list.NameBytes(), 15u);
        list.Truncate(0);
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_TRUE(list.AddName("a.com"));
    }
}

TEST(SerStringArray, CopyRunToTakesTheNamesTheReaderWouldTakeOneByOne) {
    CSerStringArray list(false);
    const std::vector<std::string> names = {"a.com", "", "bb.net", "ccc.org",
                                            "a.com", "", "dddd.io"};
    for (const auto& n : names)
        list.AddName(n);
    struct Case {
        size_t first, maxCount, maxBytes;
        std::string already;  // bytes the batch holds before the copy
    };
    const Case cases[] = {
        {0, 100, 1000, ""},  // to the end of the list
        {2, 2, 1000, ""},    // stops on the count
        {0, 100, 6, ""},     // the name that reaches the bytes is the last
        {0, 100, 5, ""},     // reached exactly by the first name
        {1, 100, 7, "xy"},   // bytes already there count, an empty name first
        {3, 100, 3, "xyz"},  // already full: nothing
        {7, 100, 1000, ""},  // past the end: nothing
        {5, 0, 1000, ""},    // no room for a name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.maxCount << " " << c.maxBytes);
        std::string bytes = c.already, expectBytes = c.already;
        std::vector<size_t> ends = {c.already.size()}, expectEnds = ends;
        for (size_t i = c.first; i < list.GetSize() && expectEnds.size() - 1 < c.maxCount &&
                                 expectBytes.size() < c.maxBytes;
             ++i) {
            expectBytes += list.ItemView(i);
            expectEnds.push_back(expectBytes.size());
        }
        const size_t copied = list.CopyRunTo(c.first, c.maxCount, c.maxBytes, bytes, ends);
        EXPECT_EQ(copied, expectEnds.size() - 1);
        EXPECT_EQ(bytes, expectBytes);
        EXPECT_EQ(ends, expectEnds);
    }
}
