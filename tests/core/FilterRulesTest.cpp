#include "core/filters/FilterRules.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/base/Utf8Text.h"
#include "core/filters/FilterSettings.h"
#include "core/list/WordLists.h"
#include "core/run/FilterRun.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/storage/Settings.h"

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

// Runs each case into a buffer of its own and where the name lies, as a very
// long name is processed.
template <size_t N>
void CheckCases(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        MemoryProfileStore store;
        for (const auto& [name, value] : c.settings)
            Set(store, name, value);
        WordLists words;
        words.m_startWords = List(c.start);
        words.m_endWords = List(c.end);
        words.m_anyWords = List(c.any);
        std::string name = c.input;
        const FilterVerdict verdict = ProcessName(FilterSettings::Load(store), words, name);
        EXPECT_EQ(VerdictName(verdict), VerdictName(c.verdict)) << '"' << c.input << '"';
        if (verdict == V::Passed && c.verdict == V::Passed) {
            EXPECT_EQ(name, c.expected) << '"' << c.input << '"';
        }
        // The same where the name lies, as a very long name is processed.
        const FilterRules rules(FilterSettings::Load(store), words);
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
        {"shop.www.com.www.", {}, "shop.com"},
        // A final full stop goes (the same domain), one only, after the rest.
        {"Sample.COM.", {}, "sample.com"},
        {"http://sample.com./", {}, "sample.com"},
        {"sample.com..", {}, "sample.com."},
        {"sample.com.", {{"Proc-Qualify Names", "0"}}, "sample.com."},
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
    CheckCases(cases);
}

// A name that is valid UTF-8 is judged by characters and folded by Unicode's
// simple case folding; any other name keeps the byte rules. ASCII names are
// covered above and stay as they were.
TEST(FilterRules, JudgesUtf8NamesByCharacters) {
    const Settings doubles = {{"Ignore Double Char", "1"}};
    const Settings labelOnly = {{"Test Label Only", "1"}};
    const Settings endWords = {{"End Filter", "1"}};
    const Case cases[] = {
        // Case folding: German, the capital sharp s, Greek (both sigmas fold
        // alike), Turkish (the default folding: I to i, the dotted capital
        // has no simple folding and stays, the dotless small i stays), the
        // Kelvin sign to k, and a capital whose small letter is a byte longer.
        {"MÜNCHEN.DE", {}, "münchen.de"},
        {"STRAẞE.DE", {}, "straße.de"},
        {"ΣΟΦΊΑΣ.GR", {}, "σοφίασ.gr"},
        {"σοφίας.gr", {}, "σοφίασ.gr"},
        {"ISTANBUL.COM", {}, "istanbul.com"},
        {"İSTANBUL.COM", {}, "İstanbul.com"},
        {"ıstanbul.com", {}, "ıstanbul.com"},
        {"\u212AELVIN.COM", {}, "kelvin.com"},
        {"ȺȺȺȺȺ.COM", {}, "ⱥⱥⱥⱥⱥ.com"},
        {"WWW.МОСКВА.РФ/", {}, "москва.рф"},
        // Names beyond ASCII take the form of international names before the
        // tests: the characters drawn as nothing are taken out, NFC puts a
        // decomposed letter together, and the output name is that form.
        {"b\u200B.com", {}, "b.com"},
        {"b\u200D.com", {}, "b.com"},
        {"\u200Eb.com", {}, "b.com"},
        {"B\u00AD.COM", {}, "b.com"},
        {"\uFEFFw\u200Bww.b\u2066.com/", {}, "b.com"},  // then qualified
        {"\u200B\u200B.com", {{"Min Chars", "5"}}, "", V::Length},
        {"mu\u0308nchen.de", {{"Max Chars", "10"}}, "münchen.de"},
        {"MU\u0308NCHEN.DE", {}, "münchen.de"},
        {"cafe\u0301.fr", {{"Ignore Chars", "é"}}, "", V::IgnoreChars},
        {"cafe\u0301.fr", {{"Ignore Chars", "x"}}, "café.fr"},
        {"caf\u00AD\u00E9.fr", {{"Ignore Chars", "-"}}, "café.fr"},
        {"su\u0308u\u0308t.de", doubles, "", V::DoubleChar},
        {"\u1100\u1161\u11A8.kr", {{"Min Chars", "4"}, {"Max Chars", "4"}}, "\uAC01.kr"},
        // Lengths count characters: ten letters in eleven bytes, six in twelve.
        {"münchen.de", {{"Max Chars", "10"}}, "münchen.de"},
        {"münchen.de", {{"Max Chars", "9"}}, "", V::Length},
        {"日本語.jp", {{"Min Chars", "6"}, {"Max Chars", "6"}}, "日本語.jp"},
        {"日本語.jp", {{"Max Chars", "5"}}, "", V::Length},
        // Ignore Chars is a set of characters: é rejects only é.
        {"münchen.de", {{"Ignore Chars", "é"}}, "münchen.de"},
        {"käse.de", {{"Ignore Chars", "é"}}, "käse.de"},
        {"straße.de", {{"Ignore Chars", "é"}}, "straße.de"},
        {"CAFÉ.fr", {{"Ignore Chars", "é"}}, "", V::IgnoreChars},
        {"bäxter.de", {}, "", V::IgnoreChars},
        {"日本語.jp", {{"Ignore Chars", "x本"}}, "", V::IgnoreChars},
        // As typed: a capital never matches the folded name.
        {"café.fr", {{"Ignore Chars", "É"}}, "café.fr"},
        // Doubled letters and digits of any script; other doubles pass.
        {"süüt.de", doubles, "", V::DoubleChar},
        {"日日新.jp", doubles, "", V::DoubleChar},
        {"süßt.de", doubles, "süßt.de"},
        {"q\u0301\u0301b.de", With(doubles, "Ignore Chars", ""),
         "q\u0301\u0301b.de"},  // no q with an acute
        // Mixed scripts stay as they are (a Cyrillic a among Latin letters).
        {"pаypal.com", kNoIgnore, "pаypal.com"},
        // Not UTF-8: bytes, A-Z lower-cased only, é's bytes forbidden one by one.
        {"CAF\xC9.FR", {{"Ignore Chars", "é"}}, "caf\xC9.fr"},
        {"caf\xC3.fr", {{"Ignore Chars", "é"}}, "", V::IgnoreChars},
        {"s\xFC\xFCt.de", doubles, "s\xFC\xFCt.de"},
        {"\xE6\x97\xA5\xE6\x97.jp", {{"Min Chars", "8"}}, "\xE6\x97\xA5\xE6\x97.jp"},
        // Words are folded as names are.
        {"neumünchen.de", {{"Any Filter", "1"}}, "neumünchen.de", V::Passed, {"MÜNCHEN"}},
        {"STRAẞE.DE", {{"Start Filter", "1"}}, "straße.de", V::Passed, {}, {"Straße"}},
        // The label before the public suffix only, when asked.
        {"brand.cc", doubles, "", V::DoubleChar},
        {"brand.cc", With(doubles, "Test Label Only", "1"), "brand.cc"},
        {"shopping.com", endWords, "", V::EndWords, {}, {}, {"ing"}},
        {"shopping.com",
         With(endWords, "Test Label Only", "1"),
         "shopping.com",
         V::Passed,
         {},
         {},
         {"ing"}},
        {"www.shopping.co.uk",
         With(endWords, "Test Label Only", "1"),
         "shopping.co.uk",
         V::Passed,
         {},
         {},
         {"ing"}},
        {"shop.com", labelOnly, "", V::Length},
        {"shops.com", labelOnly, "shops.com"},
        {"mshops.sample.com", With(labelOnly, "Max Chars", "6"), "mshops.sample.com"},
        {"münchen.de", With(labelOnly, "Max Chars", "7"), "münchen.de"},
        {"münchen.de", With(labelOnly, "Max Chars", "6"), "", V::Length},
        // A name that is a public suffix and nothing more is tested whole.
        {"co.uk", labelOnly, "co.uk"},
    };
    CheckCases(cases);
}

// The bound by which a long name is given up while it is read: never above
// the cleaned length (or a name that could pass would be dropped), adding up
// over the parts of a name, and tight where only whitespace and the bytes of
// "http://" and "www." can go.
TEST(FilterRules, CleanedLengthBoundNeverExceedsTheCleanedLength) {
    const WordLists none;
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
        {"MÜNCHEN.DE", false, 10},
        {"日本語.jp", false, 6},
        // Characters that may vanish or compose into the one before them.
        {"b\u200B\u00AD.com", false, 5},
        {"mu\u0308nchen.de", false, 10},
    };
    for (const auto& e : examples) {
        FilterSettings settings;
        settings.m_bQualifyNames = e.qualify;
        EXPECT_EQ(FilterRules(settings, none).CleanedLengthAtLeast(e.input), e.bound) << e.input;
    }

    std::mt19937 rng(5);
    // Characters of one to three bytes, and bytes that are not UTF-8.
    const std::vector<std::string> alphabet = {
        "h",      "H",      "t",      "T",      "p",      "P",      ":",      "/",      "w",
        "W",      ".",      ".",      " ",      "\t",     "\r",     "a",      "x",      "-",
        "0",      "ü",      "Ü",      "Ⱥ",      "日",     "\xE9",   "\u0308", "\u0301", "\u200B",
        "\u00AD", "\u1100", "\u1161", "\uAC00", "\u11A8", "\uFEFF", "\u037E"};
    for (const bool qualify : {true, false}) {
        FilterSettings settings;
        settings.m_bQualifyNames = qualify;
        settings.m_strMinChars = "0";
        settings.m_strMaxChars = "2147483647";
        settings.m_strIgnoreChars.clear();
        const FilterRules rules(settings, none);
        std::string out;
        for (int i = 0; i < 20000; ++i) {
            std::string name;
            for (size_t k = rng() % 40; k > 0; --k)
                name += alphabet[rng() % alphabet.size()];
            ASSERT_EQ(rules.Apply(name, out), V::Passed);
            const size_t bound = rules.CleanedLengthAtLeast(name);
            const size_t length =
                IsValidUtf8(out) ? CountChars(out.data(), out.size()) : out.size();
            ASSERT_LE(bound, length) << '"' << name << '"';
            const size_t cut = name.empty() ? 0 : rng() % name.size();
            ASSERT_EQ(rules.CleanedLengthAtLeast(std::string_view(name).substr(0, cut)) +
                          rules.CleanedLengthAtLeast(std::string_view(name).substr(cut)),
                      bound);
        }
    }

    FilterSettings settings;  // Max Chars 20
    EXPECT_FALSE(FilterRules(settings, none).RejectsLength(20));
    EXPECT_TRUE(FilterRules(settings, none).RejectsLength(21));
    settings.m_strMaxChars = "-1";
    EXPECT_TRUE(FilterRules(settings, none).RejectsLength(0));
}
