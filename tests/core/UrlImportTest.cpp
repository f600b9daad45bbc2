#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "core/input/ImportNames.h"
#include "core/input/NameReader.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/storage/Settings.h"

namespace velkarn::test {
namespace {

using Strings = std::vector<std::string>;

Strings Split(std::string_view text, const SeparatorSet& seps) {
    Strings names;
    SplitNames(text, seps, [&](std::string_view n) {
        names.emplace_back(n);
        return true;
    });
    return names;
}

SeparatorSet UrlSeps() {
    return SeparatorSet::FromSetting(settings::kDefaultTokens, true);
}

TEST(ImportUrls, AUrlGivesItsHostAndNothingElse) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        Strings names;
    } cases[] = {
        {"http://shop.com/path?q=1", {"shop.com"}},
        {"https://user@Shop.com:8080/x#y", {"Shop.com"}},
        {"mailto:a@shop.com", {"shop.com"}},
        {"MAILTO:a.b@shop.com?subject=hi", {"shop.com"}},
        {"HTTPS://WWW.SHOP.COM", {"WWW.SHOP.COM"}},
        {"ftp://u:pw@files.shop.com:21", {"files.shop.com"}},
        {"svn+ssh://code.shop.org/trunk", {"code.shop.org"}},
        {"http://shop.com?q=a/b http://two.net#x", {"shop.com", "two.net"}},
        {"http://shop.com\\path", {"shop.com"}},
        // Around URLs, and names without a scheme, text is cut as without the setting.
        {"see http://a.com/x, then b.net/y.", {"see", "a.com", "then", "b.net", "y."}},
        {"<a href=\"http://x.com/p\">x.com</a>", {"a", "href", "x.com", "x.com", "a"}},
        {"(http://a.com)", {"a.com"}},
        {"'http://a.com/it's'", {"a.com"}},
        {"http://a.com,https://b.com;c.com", {"a.com", "b.com", "c.com"}},
        {"http://a.com\tb.com", {"a.com\tb.com"}},  // a tab, when no separator, is a name's
        {"www.shop.com/path", {"www.shop.com", "path"}},
        {"shop.com:8080", {"shop.com", "8080"}},
        {"http:shop.com", {"http", "shop.com"}},
        {"1http://a.com", {"1http", "a.com"}},
        // A scheme has 32 characters at most: a longer run is text.
        {std::string(33, 's') + "://a.com/b", {std::string(33, 's'), "a.com", "b"}},
        {std::string(32, 's') + "://a.com/b", {"a.com"}},
        // The host is cut at the separators as any text is.
        {"http://my_shop.com/", {"my", "shop.com"}},
        // No host: nothing.
        {"file:///etc/hosts", {}},
        {"http://[2001:db8::1]:80/", {}},
        {"mailto:shop.com", {}},
        {"http://", {}},
        // The text ends at its first zero byte, inside a URL too.
        {"http://a.com/p\0q http://b.com"s, {"a.com"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split(c.text, UrlSeps()), c.names) << c.text;
}

TEST(ImportUrls, OffByDefaultAndTakenFromTheSetting) {
    MemoryProfileStore store;
    EXPECT_FALSE(DefaultSeparators(store).Urls());
    EXPECT_EQ(Split("http://shop.com/path?q=1", DefaultSeparators(store)),
              (Strings{"http", "shop.com", "path", "q", "1"}));
    store.WriteProfileInt("Settings", "Import URLs", 1);
    EXPECT_TRUE(DefaultSeparators(store).Urls());
    EXPECT_EQ(Split("http://shop.com/path?q=1", DefaultSeparators(store)), Strings{"shop.com"});
}

TEST(ImportUrls, ChunkedReadingFindsTheUrlsOfTheWholeText) {
    // A URL never runs over a blank, so a chunk cut at its last blank keeps
    // every URL whole; the names between stay as the whole text gives them.
    const char* pieces[] = {"http://a.com/x/y?z=1", "b.net",           "mailto:m@c.org",
                            "https://u@D.com:99/",  "x/y:z",           "http://e.com,f.com",
                            "www.g.com/h",          "ftp://files.i.io"};
    const char* gaps[] = {" ", "\r\n", "\t", " , "};
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += std::string(pieces[i % 8]) + gaps[i % 4];
    const SeparatorSet seps = UrlSeps();
    const Strings expected = Split(text, seps);
    ASSERT_GT(expected.size(), 3000u);
    for (size_t chunk : {size_t{64}, size_t{100}, size_t{4096}, size_t{1} << 20}) {
        SCOPED_TRACE(chunk);
        NameReader reader(seps, chunk);
        std::istringstream in(text);
        Strings got;
        ASSERT_TRUE(reader.Read(in, [&](std::string_view n) { got.emplace_back(n); }));
        EXPECT_EQ(got, expected);
        EXPECT_EQ(reader.BytesRead(), text.size());
    }
}

}  // namespace
}  // namespace velkarn::test
