#include <gtest/gtest.h>

#include <string>

#include "core/filters/FilterRules.h"
#include "core/filters/FilterSettings.h"
#include "core/list/WordLists.h"

namespace velkarn::test {
namespace {

// Cleaning with Proc-Qualify Names: by default http:// and www. go wherever
// they stand and every slash goes; with Qualify Start Only a scheme and www.
// go only at the start, and the path after the host goes whole.
TEST(QualifyStartOnly, CleansOnlyTheStart) {
    const struct {
        const char* name;
        const char* everywhere;
        const char* startOnly;
    } cases[] = {
        {"mywww.com", "mycom", "mywww.com"},
        {"abc.www.example.com", "abc.example.com", "abc.www.example.com"},
        {"www.Shop.com", "shop.com", "shop.com"},
        {"http://www.shop.com/a/b", "shop.comab", "shop.com"},
        {"https://www.shop.com/", "https:shop.com", "shop.com"},
        {"HTTP://shop.com.", "shop.com", "shop.com"},
        {"shop.com./x", "shop.com.x", "shop.com"},
        {"myhttp://x.com", "myx.com", "myhttp:"},
        {"wwwshop.com", "wwwshop.com", "wwwshop.com"},
        {"www.www.shop.com", "shop.com", "www.shop.com"},
        {"/shop.com", "shop.com", ""},
    };
    FilterSettings s;
    s.m_strMinChars = "0";
    s.m_strMaxChars = "200";
    s.m_strIgnoreChars = "";
    const WordLists words;
    for (const bool startOnly : {false, true}) {
        s.m_bQualifyStartOnly = startOnly;
        const FilterRules rules(s, words);
        for (const auto& c : cases) {
            std::string out(rules.OutputRoom(std::string_view(c.name).size()), '\0');
            size_t len = 0;
            ASSERT_EQ(rules.Clean(c.name, out.data(), len), FilterVerdict::Passed) << c.name;
            EXPECT_EQ(out.substr(0, len), startOnly ? c.startOnly : c.everywhere)
                << c.name << (startOnly ? " start only" : "");
        }
    }
    // Without Proc-Qualify Names neither rule cleans anything.
    s.m_bQualifyNames = false;
    const FilterRules off(s, words);
    std::string out;
    EXPECT_EQ(off.Apply("http://www.shop.com/", out), FilterVerdict::Passed);
    EXPECT_EQ(out, "http://www.shop.com/");
}

}  // namespace
}  // namespace velkarn::test
