#include "engine/FilterRules.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/EngineState.h"
#include "engine/FilterRun.h"
#include "storage/MemoryProfileStore.h"
#include "storage/Settings.h"

using namespace velkarn;

namespace {

using V = FilterVerdict;
using Settings = std::vector<std::pair<std::string_view, std::string>>;
using Words = std::vector<std::string>;

// Stores a value of section "Settings" by name, as the kind the table gives it.
void Set(MemoryProfileStore& store, std::string_view name, const std::string& value) {
    const SettingDef* def = settings::FindSetting(name);
    ASSERT_NE(def, nullptr) << name;
    if (def->kind == SettingKind::Integer)
        settings::Write(store, *def, std::stoi(value));
    else
        settings::Write(store, *def, value);
}

CSerStringArray List(const Words& words) {
    CSerStringArray list(true);
    for (const std::string& w : words)
        list.AddName(w);
    return list;
}

struct Case {
    std::string input;
    Settings settings;
    std::string expected;  // the output name when the verdict is Passed
    V verdict = V::Passed;
    Words any = {};
    Words start = {};
    Words end = {};
};

const Settings kNoIgnore = {{"Ignore Chars", ""}};

Settings With(Settings s, std::string_view name, std::string value) {
    s.emplace_back(name, std::move(value));
    return s;
}

}  // namespace

TEST(FilterRules, ProcessesANameStepByStep) {
    const std::string len20 = "abcdefghijklmnop.com";
    const std::string len21 = "abcdefghijklmnopq.com";
    const Case cases[] = {
        // Cleaning and qualifying with the defaults.
        {"WWW.ABC.COM", {}, "abc.com"},
        {" \t\v\fAbc.Com\r\n ", {}, "abc.com"},
        {"http://abc.com/", {}, "abc.com"},
        {"HTTP://WWW.Abc.com", {}, "abc.com"},
        {"awww.shop.com", {}, "ashop.com"},
        {"shop.www.com.www.", {}, "shop.com."},
        // One pass each: what a removal uncovers stays, but "www." is looked for
        // only after "http://" has gone.
        {"hthttp://tp://ab.com", {}, "http:ab.com"},
        {"wwhttp://w.abc.com", {}, "abc.com"},
        {"wwww.abc.com", {}, "wabc.com"},
        {"a/b/c.com", {}, "abc.com"},
        {"WWW.ABC.COM", {{"Proc-Qualify Names", "0"}}, "www.abc.com"},
        {"http://ab.com", With(kNoIgnore, "Proc-Qualify Names", "0"), "http://ab.com"},
        // Length bounds, inclusive, counted after qualifying.
        {"abc.de", {}, "abc.de"},
        {"a.de", {}, "", V::Length},
        {"www.a.de", {}, "", V::Length},
        {len20, {}, len20},
        {len21, {}, "", V::Length},
        {"   ", {}, "", V::Length},
        {"abc.com", {{"Max Chars", "abc"}}, "", V::Length},
        {"", {{"Max Chars", "abc"}, {"Min Chars", "-1"}}, ""},
        {"ab.c", {{"Min Chars", " +4"}}, "ab.c"},
        // Forbidden bytes, taken as stored.
        {"my-shop.com", {}, "", V::IgnoreChars},
        {"example.com", {}, "", V::IgnoreChars},
        {"lazy.net", {}, "", V::IgnoreChars},
        {"my-shop.com", kNoIgnore, "my-shop.com"},
        {"ABC.com", {{"Ignore Chars", "A"}}, "abc.com"},
        {"ABC.com", {{"Ignore Chars", "a"}}, "", V::IgnoreChars},
        // Doubled letters and digits.
        {"bookshop.com", {{"Ignore Double Char", "1"}}, "", V::DoubleChar},
        {"web00.com", {{"Ignore Double Char", "1"}}, "", V::DoubleChar},
        {"BOoK.com", {{"Ignore Double Char", "1"}}, "", V::DoubleChar},
        {"a..b.com", With(kNoIgnore, "Ignore Double Char", "1"), "a..b.com"},
        {"a--b.com", With(kNoIgnore, "Ignore Double Char", "1"), "a--b.com"},
        {"bookshop.com", {}, "bookshop.com"},
        // Any words: strictly inside, by the first occurrence.
        {"internet.com", {{"Any Filter", "1"}}, "internet.com", V::Passed, {"net"}},
        {"netnet.com", {{"Any Filter", "1"}}, "", V::AnyWords, {"net"}},
        {"shop.net", {{"Any Filter", "1"}}, "", V::AnyWords, {"net"}},
        {"shop.netw", {{"Any Filter", "1"}}, "shop.netw", V::Passed, {"net"}},
        {"internet.com", {{"Any Filter", "1"}}, "internet.com", V::Passed, {"shop", " NET\t"}},
        {"internet.com", {{"Any Filter", "1"}}, "internet.com", V::Passed, {"  ", "net"}},
        {"internet.com", {{"Any Filter", "1"}}, "", V::AnyWords, {"  ", "\t"}},
        {"internet.com", {{"Any Filter", "1"}}, "internet.com", V::Passed, {}},
        {"internet.com", {}, "internet.com", V::Passed, {"shop"}},
        // Start words.
        {"mysite.com", With(kNoIgnore, "Start Filter", "1"), "mysite.com", V::Passed, {}, {"MY"}},
        {"sitemy.com", With(kNoIgnore, "Start Filter", "1"), "", V::StartWords, {}, {"my"}},
        {"mysite.com", With(kNoIgnore, "Start Filter", "1"), "", V::StartWords, {}, {" "}},
        {"mysite.com", With(kNoIgnore, "Start Filter", "1"), "mysite.com", V::Passed, {}, {}},
        // End words.
        {"shop.com", {{"End Filter", "1"}}, "shop.com", V::Passed, {}, {}, {".com"}},
        {"shop.com.au", {{"End Filter", "1"}}, "", V::EndWords, {}, {}, {".com"}},
        {"comshop.com", {{"End Filter", "1"}}, "", V::EndWords, {}, {}, {"com"}},
        {"abcde", {{"End Filter", "1"}}, "", V::EndWords, {}, {}, {"abcdef"}},
        {"shop.com", {{"End Filter", "1"}}, "shop.com", V::Passed, {}, {}, {"org", ".COM"}},
        // The word tests come in order: any, start, end.
        {"mynetshop.de",
         {{"Ignore Chars", ""}, {"Any Filter", "1"}, {"Start Filter", "1"}, {"End Filter", "1"}},
         "mynetshop.de",
         V::Passed,
         {"net"},
         {"my"},
         {".de"}},
        {"mynetshop.de",
         {{"Ignore Chars", ""}, {"Any Filter", "1"}, {"Start Filter", "1"}, {"End Filter", "1"}},
         "",
         V::StartWords,
         {"net"},
         {"shop"},
         {".com"}},
        // Rewriting.
        {"abc.co.uk", {{"Proc-Strip TLD", "1"}}, "abc"},
        {".com", {{"Proc-Strip TLD", "1"}, {"Min Chars", "4"}}, ""},
        {"shop.com",
         {{"Proc-Strip TLD", "1"}, {"Proc-Add At End", "1"}, {"Proc-End Word", ".net"}},
         "shop.net"},
        {"shop.com", {{"Proc-Add At End", "1"}, {"Proc-End Word", ".net"}}, "shop.com"},
        {"shops", {{"Proc-Add At End", "1"}, {"Proc-End Word", ".net"}}, "shops.net"},
        {"shop.com",
         {{"Proc-Add At End", "1"}, {"Proc-End Word", ".net"}, {"Proc-Append Full Domain", "0"}},
         "shop.com.net"},
        {"shop.com", {{"Proc-Add At Start", "1"}, {"Proc-Start Word", "My"}}, "Myshop.com"},
        {"shop.com", {{"Proc-Start Word", "My"}, {"Proc-End Word", ".net"}}, "shop.com"},
        // The end word's test sees the start word already in front.
        {"shop.com",
         {{"Proc-Strip TLD", "1"},
          {"Proc-Add At Start", "1"},
          {"Proc-Start Word", "a."},
          {"Proc-Add At End", "1"},
          {"Proc-End Word", ".NET"}},
         "a.shop"},
        {"shop.com",
         {{"Proc-Strip TLD", "1"},
          {"Proc-Add At Start", "1"},
          {"Proc-Start Word", " X"},
          {"Proc-Add At End", "1"},
          {"Proc-End Word", ".NET "}},
         " Xshop.NET "},
    };
    for (const Case& c : cases) {
        MemoryProfileStore store;
        for (const auto& [name, value] : c.settings)
            Set(store, name, value);
        EngineState engine;
        TakeFilterSnapshot(engine, store, List(c.start), List(c.end), List(c.any));
        std::string name = c.input;
        const FilterVerdict verdict = ProcessName(engine, name);
        EXPECT_EQ(VerdictName(verdict), VerdictName(c.verdict)) << '"' << c.input << '"';
        if (verdict == V::Passed && c.verdict == V::Passed) {
            EXPECT_EQ(name, c.expected) << '"' << c.input << '"';
        }
        // The same where the name lies, as a very long name is processed.
        const FilterRules rules(engine);
        std::string buf = c.input;
        buf.resize(rules.OutputRoom(c.input.size()), '#');
        size_t len = 0;
        const FilterVerdict inPlace =
            rules.Apply(std::string_view(buf.data(), c.input.size()), buf.data(), len);
        EXPECT_EQ(VerdictName(inPlace), VerdictName(verdict)) << '"' << c.input << '"';
        if (inPlace == V::Passed && verdict == V::Passed) {
            EXPECT_EQ(buf.substr(0, len), name) << '"' << c.input << '"';
        }
    }
}

// The bound by which a long name is given up while it is read: never above
// the cleaned length (or a name that could pass would be dropped), adding up
// over the parts of a name, and tight where only whitespace and the bytes of
// "http://" and "www." can go.
TEST(FilterRules, CleanedLengthBoundNeverExceedsTheCleanedLength) {
    const struct {
        std::string input;
        bool qualify;
        size_t bound;
    } examples[] = {
        {" \t abc.com\r\n", true, 6},
        {" \t abc.com\r\n", false, 7},
        {"HTTP://WWW.X.de", true, 3},
        {"HTTP://WWW.X.de", false, 15},
        {"a b", true, 2},
        {"", true, 0},
    };
    for (const auto& e : examples) {
        EngineState engine;
        engine.m_bQualifyNames = e.qualify;
        EXPECT_EQ(FilterRules(engine).CleanedLengthAtLeast(e.input), e.bound) << e.input;
    }

    std::mt19937 rng(5);
    const std::string alphabet = "hHtTpP:/wW.. \t\rabcxyz-0";
    for (const bool qualify : {true, false}) {
        EngineState engine;
        engine.m_bQualifyNames = qualify;
        engine.m_nMinChars = 0;
        engine.m_nMaxChars = INT32_MAX;
        engine.m_strIgnoreChars.clear();
        const FilterRules rules(engine);
        std::string out;
        for (int i = 0; i < 20000; ++i) {
            std::string name;
            for (size_t k = rng() % 40; k > 0; --k)
                name.push_back(alphabet[rng() % alphabet.size()]);
            ASSERT_EQ(rules.Apply(name, out), V::Passed);
            const size_t bound = rules.CleanedLengthAtLeast(name);
            ASSERT_LE(bound, out.size()) << '"' << name << '"';
            const size_t cut = name.empty() ? 0 : rng() % name.size();
            ASSERT_EQ(rules.CleanedLengthAtLeast(std::string_view(name).substr(0, cut)) +
                          rules.CleanedLengthAtLeast(std::string_view(name).substr(cut)),
                      bound);
        }
    }

    EngineState engine;  // Max Chars 20
    EXPECT_FALSE(FilterRules(engine).RejectsLength(20));
    EXPECT_TRUE(FilterRules(engine).RejectsLength(21));
    engine.m_nMaxChars = -1;
    EXPECT_TRUE(FilterRules(engine).RejectsLength(0));
}

TEST(FilterRules, DecimalValue) {
    const std::pair<const char*, int32_t> cases[] = {
        {"20", 20},
        {" \t\v\f\r\n12abc", 12},
        {"+5", 5},
        {"-5", -5},
        {"007", 7},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"- 5", 0},
        {"0x10", 0},
        {"1 2", 1},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"99999999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-99999999999999999999999", INT32_MIN},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(DecimalValue(text), value) << '"' << text << '"';
}

TEST(FilterRules, SnapshotOfAnEmptyStoreHoldsTheDefaults) {
    MemoryProfileStore store;
    EngineState engine;
    // Values that differ from every default, to see each one replaced.
    engine.m_bQualifyNames = false;
    engine.m_bAppendFullDomain = false;
    engine.m_nMaxChars = 1;
    engine.m_nMinChars = 1;
    engine.m_strIgnoreChars = "q";
    engine.m_bStartFilter = engine.m_bEndFilter = engine.m_bAnyFilter = true;
    engine.m_bIgnoreDoubleChar = engine.m_bAddAtEnd = engine.m_bAddAtStart = true;
    engine.m_bStripTld = true;
    engine.m_strStartWord = engine.m_strEndWord = "w";
    engine.m_anyWords.AddName("old");

    CSerStringArray start(false);
    start.AddName("my");
    start.AddName("MY");
    start.SetCurrent(1);
    TakeFilterSnapshot(engine, store, start, CSerStringArray(true), CSerStringArray(true));

    EXPECT_FALSE(engine.m_bStartFilter);
    EXPECT_FALSE(engine.m_bEndFilter);
    EXPECT_FALSE(engine.m_bAnyFilter);
    EXPECT_EQ(engine.m_strIgnoreChars, "-xyz");
    EXPECT_EQ(engine.m_nMaxChars, 20);
    EXPECT_EQ(engine.m_nMinChars, 5);
    EXPECT_FALSE(engine.m_bIgnoreDoubleChar);
    EXPECT_FALSE(engine.m_bAddAtEnd);
    EXPECT_FALSE(engine.m_bAddAtStart);
    EXPECT_TRUE(engine.m_bQualifyNames);
    EXPECT_EQ(engine.m_strStartWord, "");
    EXPECT_EQ(engine.m_strEndWord, "");
    EXPECT_FALSE(engine.m_bStripTld);
    EXPECT_TRUE(engine.m_bAppendFullDomain);
    // The copies take the elements, the current index and the duplicates rule.
    EXPECT_TRUE(engine.m_anyWords.IsEmpty());
    ASSERT_EQ(engine.m_startWords.GetSize(), 2u);
    EXPECT_EQ(engine.m_startWords.m_nCurrent, 1);
    EXPECT_FALSE(engine.m_startWords.NoDuplicates());

    // Stored values replace the defaults; any non-zero integer is true.
    store.WriteProfileInt("Settings", "Start Filter", -7);
    store.WriteProfileString("Settings", "Max Chars", " 63 chars");
    store.WriteProfileString("Settings", "Min Chars", "none");
    TakeFilterSnapshot(engine, store, start, start, start);
    EXPECT_TRUE(engine.m_bStartFilter);
    EXPECT_EQ(engine.m_nMaxChars, 63);
    EXPECT_EQ(engine.m_nMinChars, 0);
}
