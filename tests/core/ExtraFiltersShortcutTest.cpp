// The further filters answer most names without asking libidn2, libpsl or
// RE2. Each shortcut must give exactly the library's answer: here every
// answer is compared with that of filters built without shortcuts, on tables
// of tricky names and on thousands of random ones.
#include "core/filters/ExtraFilters.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/filters/FilterSettings.h"
#include "core/filters/PublicSuffixIndex.h"
#include "core/run/FilterRun.h"

using namespace velkarn;

namespace {

// Random names from pieces that meet the edge cases: hyphens at either end
// of a label and in its third and fourth place, encoded labels, empty labels,
// other ASCII, upper case, bytes beyond ASCII, labels near 63 bytes, names
// near 253.
std::vector<std::string> RandomNames(size_t count, const std::vector<std::string>& labels,
                                     uint32_t seed) {
    // The seed fixes the whole sequence: mt19937 gives the same numbers on every platform, so a
    // name that fails in one run turns up again in the next.
    std::mt19937 rng(seed);
    // The hyphen stands twice among the 14 bytes, so it is drawn twice as often as any other. The
    // full stop is among them too, so one random piece can itself split into several labels, some
    // of them empty.
    const std::string bytes = "abcxyz019-._-Z";
    // A plain remainder rather than a standard distribution, whose results may differ between
    // library implementations. n must not be zero.
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    std::vector<std::string> out;
    while (out.size() < count) {
        std::string name;
        const size_t parts = 1 + pick(4);
        for (size_t i = 0; i < parts; ++i) {
            if (i)
                name += '.';
            // Random bytes and long labels get one piece in six each; the other four in six come
            // from the given list.
            switch (pick(6)) {
                case 0: {  // random bytes
                    // From 0 to 8 bytes. A length of 0 adds nothing, which leaves an empty label
                    // between two full stops or at either end of the name.
                    const size_t len = pick(9);
                    for (size_t j = 0; j < len; ++j)
                        name += bytes[pick(bytes.size())];
                    break;
                }
                case 1:  // a long label
                    // From 60 to 65 bytes, so both sides of the 63-byte limit for a label are met.
                    name += std::string(60 + pick(6), 'a');
                    break;
                default:
                    name += labels[pick(labels.size())];
                    break;
            }
        }
        // About one name in 40 is made long. The run of b is 233 to 255 bytes: with a name of 10
        // bytes, 10 % 8 = 2 gives 238 to 253, and 249 to 264 in all once the full stop and the
        // name follow. The run is a single label, so it breaks the label limit as well.
        if (pick(40) == 0)
            name = std::string(240 + pick(16) - name.size() % 8, 'b') + "." + name;
        // Added last, so that long names can end in a full stop too. A name whose last piece is
        // empty may then end in two.
        if (pick(30) == 0)
            name += '.';
        out.push_back(std::move(name));
    }
    return out;
}

// Labels of ordinary names and of the public suffix list's corners.
const std::vector<std::string> kLabels = {"shop",
                                          "best-buy",
                                          "ab--cd",
                                          "a--b",
                                          "-abc",
                                          "abc-",
                                          "xn--mnchen-3ya",
                                          "xn--zz-",
                                          "xn--p1ai",
                                          "m\xC3\xBCnchen",
                                          "\xD1\x80\xD1\x84",
                                          "com",
                                          "net",
                                          "co",
                                          "uk",
                                          "jp",
                                          "kawasaki",
                                          "city",
                                          "ck",
                                          "www",
                                          "blogspot",
                                          "github",
                                          "io",
                                          "compute",
                                          "amazonaws",
                                          "us",
                                          "k12",
                                          "ak",
                                          "a_b",
                                          "",
                                          "UPPER",
                                          "42",
                                          "nom",
                                          "br",
                                          "de",
                                          "org",
                                          "info",
                                          "xyz"};

// Two filters built from the same settings, which differ only in the second constructor argument:
// with it true the shortcuts are used, with it false they are not. Any difference in their answers
// is therefore due to a shortcut.
struct Pair {
    ExtraFilters fast;
    ExtraFilters slow;
    explicit Pair(const FilterSettings& s) : fast(s, true), slow(s, false) {}
};

// Starts from the default settings and lets a lambda without captures change them, so that
// settings can be made inside an initializer.
FilterSettings With(void (*change)(FilterSettings&)) {
    FilterSettings s;
    change(s);
    return s;
}

}  // namespace

TEST(ExtraFiltersShortcut, PlainHostNamesAreExactlyTheOnesLibidn2KeepsAsTheyAre) {
    // What the library does with ASCII names, and that the shortcut takes
    // only the names it returns unchanged.
    const std::string label63(63, 'a');
    // The two columns are independent: plain is the shortcut's answer, verdict the library's.
    // Where plain is false and the verdict is Passed, the shortcut merely declines. Where plain is
    // true the verdict must be Passed, or the shortcut would let through a name the library
    // rejects. The long rows count 3 * 63 + 3 full stops + 61 = 253 bytes, and one more.
    const struct {
        std::string name;
        bool plain;
        FilterVerdict verdict;  // with IDN Form 1
    } cases[] = {
        {"shop.com", true, FilterVerdict::Passed},
        {"a--b.com", true, FilterVerdict::Passed},
        {"abc--d.com", true, FilterVerdict::Passed},
        {"ab--cd.com", false, FilterVerdict::Idn},  // hyphens in the third and fourth place
        {"-abc.com", false, FilterVerdict::Idn},
        {"abc-.com", false, FilterVerdict::Idn},
        {"xn--zz-.com", false, FilterVerdict::Idn},
        {label63 + ".com", true, FilterVerdict::Passed},
        {label63 + "a.com", false, FilterVerdict::Idn},
        {"a_b.com", false, FilterVerdict::Passed},  // allowed, but left to the library
        {"a..com", false, FilterVerdict::Passed},
        {"com.", false, FilterVerdict::Passed},
        {label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b'), true,
         FilterVerdict::Passed},  // 253 bytes
        {label63 + "." + label63 + "." + label63 + "." + std::string(62, 'b'), false,
         FilterVerdict::Idn},  // 254
    };
    // Built without shortcuts, so the verdicts below are those of the library itself.
    // IsPlainHostName is static and needs no filters object.
    const ExtraFilters slow(With([](FilterSettings& s) { s.m_nIdnForm = kIdnToAscii; }), false);
    for (const auto& c : cases) {
        EXPECT_EQ(ExtraFilters::IsPlainHostName(c.name), c.plain) << c.name;
        std::string buf = c.name;
        // The conversion writes over its input, so it works on a copy with room to grow: 8 bytes
        // of name get a buffer of 112, of which the call is told 111.
        buf.resize(4 * buf.size() + 80);
        // Length of the name going in, length of the result coming out. The buffer keeps its full
        // size, so the result has to be read through n.
        size_t n = c.name.size();
        EXPECT_EQ(VerdictName(slow.ConvertIdn(buf.data(), n, buf.size() - 1, 1000)),
                  VerdictName(c.verdict))
            << c.name;
        // The promise behind the shortcut: a plain name comes back from the library byte for byte,
        // so skipping the call changes nothing.
        if (c.plain) {
            EXPECT_EQ(std::string_view(buf.data(), n), c.name);
        }
    }
}

TEST(ExtraFiltersShortcut, IdnConversionAgreesWithTheLibrary) {
    std::vector<std::string> names = RandomNames(4000, kLabels, 7);
    // Counts over both forms. The test for a plain name doesn't depend on the form, so each name
    // counts twice: the bounds of 1000 and 7000 out of 8000 mean more than 500 and fewer than 3500
    // of the 4000 names.
    size_t plain = 0;
    for (const int form : {kIdnToAscii, kIdnToUnicode}) {
        FilterSettings s;
        s.m_nIdnForm = form;
        const Pair p(s);
        for (const std::string& name : names) {
            plain += ExtraFilters::IsPlainHostName(name);
            // Each side gets its own copy, since both conversions overwrite their buffer.
            std::string a = name;
            std::string b = name;
            a.resize(4 * name.size() + 80);
            b.resize(4 * name.size() + 80);
            size_t na = name.size();
            size_t nb = name.size();
            const FilterVerdict va = p.fast.ConvertIdn(a.data(), na, a.size() - 1, 1000);
            const FilterVerdict vb = p.slow.ConvertIdn(b.data(), nb, b.size() - 1, 1000);
            ASSERT_EQ(VerdictName(va), VerdictName(vb)) << form << " " << name;
            // The text is compared only after a pass; for a rejected name the verdict alone has to
            // agree.
            if (va == FilterVerdict::Passed) {
                ASSERT_EQ(std::string_view(a.data(), na), std::string_view(b.data(), nb))
                    << form << " " << name;
            }
        }
    }
    // Both ways were taken often.
    EXPECT_GT(plain, 1000u);
    EXPECT_LT(plain, 7000u);
}

TEST(ExtraFiltersShortcut, PublicSuffixIndexAgreesWithTheLibrary) {
    const PublicSuffixIndex* index = PublicSuffixIndex::System();
    ASSERT_NE(index, nullptr);
    if (!index->HasIndex())
        GTEST_SKIP() << "the public suffix list is not on this system in its plain text form";
    std::vector<std::string> names = {"",
                                      "com",
                                      "a.com",
                                      "co.uk",
                                      "a.co.uk",
                                      "a.b.co.uk",
                                      "kawasaki.jp",
                                      "foo.kawasaki.jp",
                                      "city.kawasaki.jp",
                                      "a.city.kawasaki.jp",
                                      "www.ck",
                                      "a.ck",
                                      "a.www.ck",
                                      "a..com",
                                      ".com",
                                      "com.",
                                      "a.com.",
                                      "EXAMPLE.COM",
                                      "a.blogspot.com",
                                      "a.b.compute.amazonaws.com",
                                      "a.b.c.jp",
                                      "xn--p1ai",
                                      "a.xn--p1ai",
                                      "a.\xD1\x80\xD1\x84",
                                      "a.b.c.d.e.f.g.h.i.com"};
    // Appended after the chosen names, so that a difference in one of those is reported first.
    const std::vector<std::string> random = RandomNames(20000, kLabels, 11);
    names.insert(names.end(), random.begin(), random.end());
    size_t differ = 0;
    for (const std::string& name : names) {
        const size_t fast = index->SuffixStart(name.c_str(), name.size());
        const size_t slow = index->SuffixStartByLibrary(name.c_str(), name.size());
        EXPECT_EQ(fast, slow) << name;
        // Adds 1 for a difference. The loop ends at the 21st, so a broken index doesn't print
        // thousands of failures.
        differ += fast != slow;
        if (differ > 20)
            break;
    }
    // Known answers, so the comparison is not between two wrong ones.
    auto start = [&](const char* n) { return index->SuffixStart(n, std::string_view(n).size()); };
    // The result is the byte offset at which the public suffix begins: "co.uk" starts at byte 2.
    EXPECT_EQ(start("a.co.uk"), 2u);
    // A wildcard rule makes any label before kawasaki.jp part of the suffix, so the whole name is
    // one and the offset is 0.
    EXPECT_EQ(start("foo.kawasaki.jp"), 0u);
    // The exception to that wildcard: city is not part of the suffix, which is kawasaki.jp again,
    // at 2 + 5 = 7.
    EXPECT_EQ(start("a.city.kawasaki.jp"), 7u);
    EXPECT_EQ(start("a.b.c.jp"), 6u);
    // Only "com" counts as the suffix here, at 2 + 9 = 11; blogspot.com is not taken as one.
    EXPECT_EQ(start("a.blogspot.com"), 11u);
}

TEST(ExtraFiltersShortcut, TestsAgreeWithTheLibraries) {
    // Extensions (the last-label shortcut and the suffix index), a pattern,
    // and expressions with and without literal pieces a match needs.
    const std::vector<std::pair<std::string, std::string>> expressions = {
        {"qq|zz[0-9]", ""}, {"", "qq|zz[0-9]"},   {"shop.*\\.com$", ""}, {"", "(?i)SHOP"},
        {"", "SHOP"},       {"^[a-z0-9.]+$", ""}, {"", "[0-9]{3}"},      {"(foo|bar)baz", "ck"},
        {"", "\\bco\\b"},   {"", "m\xC3\xBC"},    {"\xC3\x9C", ""},      {"", "abc|"},
    };
    std::vector<std::string> names = RandomNames(3000, kLabels, 13);
    // Names made to meet the expressions. No label and no random byte contains a q, so "qq" can
    // come only from here, and so can "barbaz".
    for (const char* n : {"qq.com", "zz1.net", "shop.com", "SHOP.com", "barbaz.co.uk", "zz.de",
                          "m\xC3\xBCnchen.de", "M\xC3\x9CNCHEN.de", "fooqq", "a.ck", "co.uk"})
        names.emplace_back(n);
    size_t passed = 0;
    size_t rejected = 0;
    // A failed assertion leaves only this lambda, not the test, so the calls that follow still
    // compare their own settings.
    auto compare = [&](const FilterSettings& s) {
        const Pair p(s);
        for (const std::string& name : names) {
            const FilterVerdict a = p.fast.Test(name.c_str(), name.size());
            const FilterVerdict b = p.slow.Test(name.c_str(), name.size());
            ASSERT_EQ(VerdictName(a), VerdictName(b))
                << name << " / " << s.m_strExtensionFilter << " / " << s.m_strMatchExpression
                << " / " << s.m_strRejectExpression;
            (a == FilterVerdict::Passed ? passed : rejected)++;
            // Compared for rejected names as well, so the cut has to agree whatever the verdict
            // was.
            if (s.m_bStripTld) {
                ASSERT_EQ(p.fast.CutSuffix(name.c_str(), name.size()),
                          p.slow.CutSuffix(name.c_str(), name.size()))
                    << name;
            }
        }
    };
    // The lists mix single labels with suffixes of two. These can differ for one name:
    // a.city.kawasaki.jp ends in the label jp, but its suffix is kawasaki.jp.
    for (const char* ext : {"com,net,co.uk", "uk", "jp,kawasaki.jp,ck", "xyz"}) {
        FilterSettings s;
        s.m_strExtensionFilter = ext;
        s.m_bStripTld = true;
        s.m_nStripTldMode = 1;
        compare(s);
        // The same settings again with a pattern added; the extensions and the stripping stay in
        // force.
        s.m_strPattern = "LLLL";
        compare(s);
    }
    // The first of each pair is what a name must match, the second what rejects it. "abc|" has an
    // empty alternative and so matches every name: a shortcut that looked for "abc" first would
    // answer wrongly. "SHOP" with and without (?i) does the same for case.
    for (const auto& [match, reject] : expressions) {
        FilterSettings s;
        s.m_strMatchExpression = match;
        s.m_strRejectExpression = reject;
        compare(s);
    }
    // Guards against agreement that proves little, such as every name being rejected. The 20 calls
    // of compare test 3011 names each, so both counts have ample room.
    EXPECT_GT(passed, 1000u);
    EXPECT_GT(rejected, 1000u);
}
