#include "core/filters/CheckFilterSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "GzipUtil.h"
#include "TestUtil.h"
#include "core/filters/FilterSettings.h"
#include "core/filters/PublicSuffixIndex.h"
#include "core/list/WordLists.h"
#include "core/run/FilterRun.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/storage/Settings.h"
#include "core/workspace/EngineState.h"

using namespace velkarn;

namespace {

using V = FilterVerdict;
using Settings = std::vector<std::pair<std::string_view, std::string>>;

// Every test here runs without the length and character limits of the
// defaults unless it sets them, so only the filter under test decides.
FilterSettings Make(const Settings& values) {
    MemoryProfileStore store;
    settings::Write(store, settings::kMinChars, "0");
    settings::Write(store, settings::kMaxChars, "200");
    settings::Write(store, settings::kIgnoreChars, "");
    for (const auto& [name, value] : values) {
        const SettingDef* def = settings::FindSetting(name);
        EXPECT_NE(def, nullptr) << name;
        if (!def)
            continue;
        if (def->kind == SettingKind::Integer)
            settings::Write(store, *def, std::stoi(value));
        else
            settings::Write(store, *def, value);
    }
    return FilterSettings::Load(store);
}

struct Case {
    std::string input;
    Settings settings;
    V verdict;
    std::string expected = {};  // the output name when the verdict is Passed
    std::vector<std::string> exclude = {};
};

void RunTable(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        WordLists words;
        for (const std::string& w : c.exclude)
            words.m_excludeWords.AddName(w);
        std::string name = c.input;
        const FilterVerdict verdict = ProcessName(Make(c.settings), words, name);
        EXPECT_EQ(VerdictName(verdict), VerdictName(c.verdict))
            << '"' << c.input << "\" " << ::testing::PrintToString(c.settings);
        if (verdict == V::Passed && c.verdict == V::Passed && !c.expected.empty()) {
            EXPECT_EQ(name, c.expected) << '"' << c.input << '"';
        }
    }
}

const Settings kExclude = {{"Exclude Filter", "1"}};
Settings Ext(std::string list) {
    return {{"Extension Filter", std::move(list)}};
}
Settings Pat(std::string pattern) {
    return {{"Pattern", std::move(pattern)}};
}

}  // namespace

TEST(DomainFilters, ExcludeWordsRejectANameThatHoldsOneAnywhere) {
    const std::vector<std::string> overlapping = {"shop", "hop", "SHOPPING"};
    // More words than the plain loop takes, so the automaton decides.
    const std::vector<std::string> many = {"aa", "bb", "cc", "dd", "Net", "ee"};
    RunTable({
        {"myshop.com", kExclude, V::ExcludeWords, "", overlapping},
        {"hopper.com", kExclude, V::ExcludeWords, "", overlapping},  // at the start too
        {"bishop", kExclude, V::ExcludeWords, "", overlapping},      // and at the end
        {"SHOPPING.COM", kExclude, V::ExcludeWords, "", overlapping},
        {"ho-p.com", kExclude, V::Passed, "ho-p.com", overlapping},
        {"internet.com", kExclude, V::ExcludeWords, "", many},
        {"shop.NET", kExclude, V::ExcludeWords, "", many},
        {"abcd.com", kExclude, V::Passed, "abcd.com", many},
        {"xdddx.org", kExclude, V::ExcludeWords, "", many},
        // Off, or only blank words: nothing is excluded.
        {"myshop.com", {}, V::Passed, "myshop.com", overlapping},
        {"myshop.com", kExclude, V::Passed, "myshop.com", {" ", "\t"}},
        {"myshop.com", kExclude, V::Passed, "myshop.com", {}},
        // Judged on the qualified name: the removed "www." is not there.
        {"www.abc.com", kExclude, V::Passed, "abc.com", {"www"}},
    });
}

TEST(DomainFilters, ExtensionFilterUsesThePublicSuffixList) {
    RunTable({
        {"a.com", Ext("com"), V::Passed, "a.com"},
        {"a.co.uk", Ext("com"), V::Extension},
        {"a.co.uk", Ext("co.uk"), V::Passed, "a.co.uk"},
        // co.uk is a suffix of its own, so a.co.uk does not end in "uk" alone.
        {"a.co.uk", Ext("uk"), V::Extension},
        {"a.uk", Ext("uk"), V::Passed, "a.uk"},
        {"a.uk", Ext("co.uk"), V::Extension},
        // A name that is a public suffix and nothing more has no label to keep.
        {"co.uk", Ext("co.uk,uk"), V::Extension},
        {"com", Ext("com"), V::Extension},
        {"a.b.c.jp", Ext("jp"), V::Passed, "a.b.c.jp"},
        {"a.b.c.jp", Ext("c.jp"), V::Extension},
        // An extension the list does not know is the last label (its default rule).
        {"a.zzunknown", Ext("zzunknown"), V::Passed, "a.zzunknown"},
        {"a.zzunknown", Ext("com,net"), V::Extension},
        // The list is read loosely: case, leading full stops, spaces and semicolons.
        {"shop.net", Ext(" .COM , Net;org"), V::Passed, "shop.net"},
        {"shop.de", Ext(" .COM , Net;org"), V::Extension},
        {"shop.de", Ext(""), V::Passed, "shop.de"},
        // The registries' suffixes count, not those of companies' domains.
        {"myapp.blogspot.com", Ext("com"), V::Passed, "myapp.blogspot.com"},
        {"example.github.io", Ext("io"), V::Passed, "example.github.io"},
    });
}

TEST(DomainFilters, StripModeOneCutsTheWholePublicSuffix) {
    const Settings strip = {{"Proc-Strip TLD", "1"}, {"Proc-Strip TLD Mode", "1"}};
    Settings stripAdd = strip;
    stripAdd.emplace_back("Proc-Add At End", "1");
    stripAdd.emplace_back("Proc-End Word", ".net");
    RunTable({
        {"example.co.uk", strip, V::Passed, "example"},
        {"shop.example.co.uk", strip, V::Passed, "shop.example"},
        {"a.b.c.jp", strip, V::Passed, "a.b.c"},
        {"abc.com", strip, V::Passed, "abc"},
        {"myapp.blogspot.com", strip, V::Passed, "myapp.blogspot"},
        {"example.co.uk", stripAdd, V::Passed, "example.net"},
        // Nothing before the suffix: the name stays, as a name without a full
        // stop stays in the first mode.
        {"co.uk", strip, V::Passed, "co.uk"},
        // The mode alone changes nothing; the first mode cuts at the first full stop.
        {"example.co.uk", {{"Proc-Strip TLD Mode", "1"}}, V::Passed, "example.co.uk"},
        {"shop.example.co.uk", {{"Proc-Strip TLD", "1"}}, V::Passed, "shop"},
    });
}

TEST(DomainFilters, PatternDescribesTheLabelBeforeTheSuffix) {
    RunTable({
        {"abcd.com", Pat("LLLL"), V::Passed, "abcd.com"},
        {"ab1d.com", Pat("LLLL"), V::Pattern},
        {"abcde.com", Pat("LLLL"), V::Pattern},
        {"abc.com", Pat("LLLL"), V::Pattern},
        {"bobo.co.uk", Pat("CVCV"), V::Passed, "bobo.co.uk"},
        {"abab.co.uk", Pat("CVCV"), V::Pattern},
        {"byby.com", Pat("CVCV"), V::Pattern},  // y is a consonant
        {"123.net", Pat("NNN"), V::Passed, "123.net"},
        {"12a.net", Pat("NNN"), V::Pattern},
        {"a-1.net", Pat("L-N"), V::Passed, "a-1.net"},
        {"a1-.net", Pat("L-N"), V::Pattern},
        // Other characters stand for themselves, compared without case.
        {"shop.com", Pat("sLoL"), V::Passed, "shop.com"},
        {"SHIP.com", Pat("sLoL"), V::Pattern},
        {"shop.com", Pat("SHOP"), V::Passed, "shop.com"},
        // Only the label right before the suffix counts.
        {"my.shop.com", Pat("LLLL"), V::Passed, "my.shop.com"},
        {"www.shop.com", Pat("LLLL"), V::Passed, "shop.com"},
        {"co.uk", Pat("LL"), V::Pattern},
    });
}

TEST(DomainFilters, ExpressionsKeepOrRejectNames) {
    const std::string longName = std::string(50000, 'a') + "b";
    const Settings longMatch = {{"Max Chars", "60000"}, {"Match Expression", "(a+)+$"}};
    const Settings longReject = {{"Max Chars", "60000"}, {"Reject Expression", "(a+)+$"}};
    RunTable({
        {"abc.com", {{"Match Expression", "^[a-z]+\\.com$"}}, V::Passed, "abc.com"},
        {"abc.net", {{"Match Expression", "^[a-z]+\\.com$"}}, V::MatchExpression},
        {"ab1.com", {{"Reject Expression", "[0-9]"}}, V::RejectExpression},
        {"abc.com", {{"Reject Expression", "[0-9]"}}, V::Passed, "abc.com"},
        // The expression sees the cleaned, lower-cased name.
        {"WWW.ABC.COM", {{"Match Expression", "^abc"}}, V::Passed, "abc.com"},
        {"shop1.com",
         {{"Match Expression", "shop"}, {"Reject Expression", "\\d"}},
         V::RejectExpression},
        // What takes a backtracking engine exponential time: a linear-time
        // engine finds quickly that no run of a's reaches the end.
        {longName, longMatch, V::MatchExpression},
        {longName, longReject, V::Passed, longName},
        {std::string(50000, 'a'), longMatch, V::Passed},
    });
}

TEST(DomainFilters, BadSettingsAreReportedBeforeTheRun) {
    const struct {
        Settings settings;
        std::string message;  // empty: the run can start
    } cases[] = {
        {{}, ""},
        {{{"Match Expression", "^a+$"}, {"Reject Expression", "b|c"}}, ""},
        {{{"Match Expression", "(a+"}},
         "\"Match Expression\" is not a valid expression: missing ): (a+"},
        {{{"Reject Expression", "a**"}},
         "\"Reject Expression\" is not a valid expression: bad repetition operator: **"},
        {{{"IDN Form", "3"}}, "\"IDN Form\" must be 0, 1 or 2, not 3"},
        {{{"Proc-Strip TLD Mode", "2"}}, "\"Proc-Strip TLD Mode\" must be 0 or 1, not 2"},
        {{{"Extension Filter", "com"}, {"Pattern", "LL"}}, ""},
        // Length bounds: equal is one length, which can pass; a name never
        // has fewer than 0 characters.
        {{{"Min Chars", "7"}, {"Max Chars", "7"}}, ""},
        {{{"Min Chars", "-4"}, {"Max Chars", "0"}}, ""},
        {{{"Min Chars", "30"}, {"Max Chars", "5"}},
         "\"Min Chars\" (30) is greater than \"Max Chars\" (5): no name can pass"},
        {{{"Min Chars", "ab-7x"}, {"Max Chars", "x"}}, ""},
        {{{"Min Chars", "1"}, {"Max Chars", "zero"}},
         "\"Min Chars\" (1) is greater than \"Max Chars\" (0): no name can pass"},
        {{{"Min Chars", "0"}, {"Max Chars", "-1"}},
         "\"Max Chars\" is -1, below 0: no name can pass"},
    };
    for (const auto& c : cases) {
        const auto problem = CheckFilterSettings(Make(c.settings));
        EXPECT_EQ(problem.value_or(""), c.message) << ::testing::PrintToString(c.settings);
    }
    // A bad expression that reaches the run anyway (a caller that did not
    // check) matches nothing: no crash, no name kept by it.
    std::string name = "abc.com";
    EXPECT_EQ(ProcessName(Make({{"Match Expression", "(a+"}}), {}, name), V::MatchExpression);
}

TEST(DomainFilters, SuffixListFileIsCheckedAndUsed) {
    test::TempDir dir;
    auto write = [&](std::string_view name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    // "uk" is a suffix there but "co.uk" is not, unlike the system's list.
    const std::string goodText =
        "// a small list\n// ===BEGIN ICANN DOMAINS===\nuk\nzz\n// ===END ICANN DOMAINS===\n";
    const std::string good = write("good.dat", goodText);
    // The list may come as gzip data, as every file the program reads may.
    const std::string zipped = write("good.dat.gz", test::Gzip(goodText));
    const auto fromZipped = PublicSuffixIndex::LoadFile(zipped);
    ASSERT_TRUE(fromZipped);
    EXPECT_TRUE(fromZipped->HasIndex());
    // The marker outside a comment: the library would take none of the rules
    // as a registry's.
    const std::string bare =
        write("bare.dat", "===BEGIN ICANN DOMAINS===\nuk\nzz\n===END ICANN DOMAINS===\n");
    std::string noise(4096, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::string random = write("random.dat", noise);
    const std::string noIcann = write("private.dat",
                                      "===BEGIN PRIVATE DOMAINS===\nblogspot.com\n"
                                      "===END PRIVATE DOMAINS===\n");
    const std::string missing = (dir / "missing.dat").string();
    // A named pipe is refused without waiting for a writer.
    const std::string fifo = (dir / "list.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Settings strip = {{"Proc-Strip TLD", "1"}, {"Proc-Strip TLD Mode", "1"}};
    auto with = [](Settings s, const std::string& file) {
        s.emplace_back("Public Suffix List", file);
        return s;
    };
    const struct {
        Settings settings;
        std::string message;  // empty: the run can start
    } cases[] = {
        {with(strip, ""), ""},
        {with(strip, good), ""},
        {with(Ext("zz"), good), ""},
        {with(Pat("LL"), random),
         "the public suffix list \"" + random +
             "\" is not a public suffix list (no \"===BEGIN ICANN DOMAINS===\" section)"},
        {with(strip, noIcann),
         "the public suffix list \"" + noIcann +
             "\" is not a public suffix list (no \"===BEGIN ICANN DOMAINS===\" section)"},
        {with(Ext("zz"), bare),
         "the public suffix list \"" + bare +
             "\" is not a public suffix list (no \"===BEGIN ICANN DOMAINS===\" section)"},
        {with(Ext("com"), missing),
         "the public suffix list \"" + missing + "\" cannot be read: No such file or directory"},
        {with(Ext("com"), dir.path().string()),
         "the public suffix list \"" + dir.path().string() + "\" cannot be read: Is a directory"},
        {with(Ext("com"), fifo),
         "the public suffix list \"" + fifo + "\" cannot be read: not a regular file"},
        {with(strip, zipped), ""},
        // Without a filter that needs it the file is never looked at.
        {with({}, missing), ""},
        {with({{"Match Expression", "a"}}, random), ""},
    };
    for (const auto& c : cases) {
        const auto problem = CheckFilterSettings(Make(c.settings));
        EXPECT_EQ(problem.value_or(""), c.message) << ::testing::PrintToString(c.settings);
    }
    RunTable({
        {"foo.co.uk", with(strip, ""), V::Passed, "foo"},
        {"foo.co.uk", with(strip, good), V::Passed, "foo.co"},
        {"foo.co.uk", with(strip, zipped), V::Passed, "foo.co"},
        {"foo.zz", with(Ext("zz"), good), V::Passed, "foo.zz"},
        {"foo.co.uk", with(Ext("co.uk"), good), V::Extension},
        {"foo.co.uk", with(Ext("co.uk"), ""), V::Passed, "foo.co.uk"},
    });
}

TEST(DomainFilters, IdnFormTurnsBothSpellingsIntoOne) {
    const Settings ascii = {{"IDN Form", "1"}};
    const Settings unicode = {{"IDN Form", "2"}};
    RunTable({
        {"münchen.de", ascii, V::Passed, "xn--mnchen-3ya.de"},
        {"MÜNCHEN.DE", ascii, V::Passed, "xn--mnchen-3ya.de"},
        {"xn--mnchen-3ya.de", ascii, V::Passed, "xn--mnchen-3ya.de"},
        {"xn--mnchen-3ya.de", unicode, V::Passed, "münchen.de"},
        {"MÜNCHEN.de", unicode, V::Passed, "münchen.de"},
        // Non-transitional: ß stays a letter of its own.
        {"faß.de", ascii, V::Passed, "xn--fa-hia.de"},
        {"shop.com", ascii, V::Passed, "shop.com"},
        {"shop.com", unicode, V::Passed, "shop.com"},
        // An encoded label that does not decode.
        {"xn--zz-.com", ascii, V::Idn},
        {"xn--zz-.com", unicode, V::Idn},
        {"xn--zz-.com", {}, V::Passed, "xn--zz-.com"},
        // The length test sees the converted name.
        {"münchen.de", {{"IDN Form", "1"}, {"Max Chars", "16"}}, V::Length},
        {"münchen.de", {}, V::Passed, "münchen.de"},
    });

    // In a run, the output list then holds one name for the spellings.
    for (const auto& [form, expected] :
         {std::pair{"1", "xn--mnchen-3ya.de"}, std::pair{"2", "münchen.de"}}) {
        EngineState engine;
        engine.WithList(ListId::Input, [](CSerStringArray& input) {
            for (const char* n : {"münchen.de", "xn--mnchen-3ya.de", "MÜNCHEN.DE", "xn--zz-.com"})
                input.AddName(n);
        });
        ASSERT_TRUE(engine.StartRun(Make({{"IDN Form", form}}), WordLists{}));
        engine.WaitForRun();
        ASSERT_EQ(engine.GetCount(ListId::Output), 1u) << form;
        std::string first;
        engine.GetItemText(ListId::Output, 0, first);
        EXPECT_EQ(first, expected);
        EXPECT_EQ(engine.Run().Stats().m_nDuplicates, 2u);
        EXPECT_EQ(engine.Run().Stats().Of(V::Idn), 1u);
    }
}

// Extensions match an international name in whichever form it has (each
// extension is held in both), and the pattern codes take letters of any
// script: L any letter, N any digit, C and V Latin letters with or without
// marks; letters of other scripts are neither consonant nor vowel.
TEST(DomainFilters, InternationalNamesInExtensionsAndPatterns) {
    auto idn = [](Settings s, std::string form) {
        s.emplace_back("IDN Form", std::move(form));
        return s;
    };
    RunTable({
        {"пример.рф", Ext("рф"), V::Passed, "пример.рф"},
        {"ПРИМЕР.РФ", Ext("РФ"), V::Passed, "пример.рф"},
        {"пример.рф", Ext("xn--p1ai"), V::Passed, "пример.рф"},
        {"xn--e1afmkfd.xn--p1ai", Ext("рф"), V::Passed, "xn--e1afmkfd.xn--p1ai"},
        {"пример.рф", idn(Ext("рф"), "1"), V::Passed, "xn--e1afmkfd.xn--p1ai"},
        {"xn--e1afmkfd.xn--p1ai", idn(Ext("xn--p1ai"), "2"), V::Passed, "пример.рф"},
        {"пример.рф", idn(Ext("com"), "1"), V::Extension},
        {"example.com", Ext("рф, com"), V::Passed, "example.com"},
        {"пример.рф", Pat("LLLLLL"), V::Passed},
        {"пример.рф", Pat("LLLLL"), V::Pattern},
        {"café.fr", Pat("CVCV"), V::Passed},
        {"ÇAFÉ.fr", Pat("CVCV"), V::Passed},
        {"søn.dk", Pat("CVC"), V::Passed},
        {"café.fr", Pat("CVCC"), V::Pattern},
        {"σοφία.gr", Pat("LLLLL"), V::Passed},
        {"σοφία.gr", Pat("CVCVV"), V::Pattern},
        {"shop١٢.com", Pat("LLLLNN"), V::Passed},
        {"münchen.de", Pat("LüLLLLL"), V::Passed},
        {"münchen.de", Pat("LÜLLLLL"), V::Passed},
        {"munchen.de", Pat("LüLLLLL"), V::Pattern},
        // Not UTF-8: byte by byte, and a byte above 0x7F is no letter.
        {"caf\xE9.fr", Pat("LLLL"), V::Pattern},
        {"caf\xE9.fr", Pat("LLL\xE9"), V::Passed},
    });
}
