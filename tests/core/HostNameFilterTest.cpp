/*
 * Checks the host name test in two ways: called directly on single names, and switched on or off
 * inside a full rule run. The direct table covers label and name lengths, hyphens, addresses and
 * xn-- forms. The run goes through rules built from settings and word lists, so it also shows
 * which verdict a refused name gets.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/filters/FilterRules.h"
#include "core/filters/FilterSettings.h"
#include "core/filters/HostNameFilter.h"
#include "core/list/WordLists.h"

namespace velkarn::test {
namespace {

TEST(HostNameFilter, ValidHostNames) {
    const std::string label63(63, 'a');
    // Three labels of 63 bytes, three full stops and 61 more bytes make 189 + 3 + 61 = 253, the
    // longest name accepted below. A final full stop does not count towards that limit, but one
    // more letter does.
    const std::string name253 =
        label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
    ASSERT_EQ(name253.size(), 253u);
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"shop.com", true},
        {"a.b", true},
        {"Shop-Now.co.uk", true},
        {"123.com", true},
        {"shop.com.", true},  // the root's full stop
        {"shop.com..", false},
        {".shop.com", false},
        {"a..b", false},
        {"", false},
        {".", false},
        {"192.168.0.1", false},
        {"1.2.3.4.", false},
        {"::1", false},
        {"2001:db8::1", false},
        {"-bad.com", false},
        {"bad-.com", false},
        {"shop.-com", false},
        {"a_b.com", false},
        {"a b.com", false},
        {"shop!.com", false},
        {label63 + ".com", true},
        {label63 + "a.com", false},
        {name253, true},
        {name253 + ".", true},
        {name253 + "b", false},
        {"münchen.de", true},
        {"xn--mnchen-3ya.de", true},
        {"XN--MNCHEN-3YA.de", true},
        {"xn--zz-.com", false},
        {"xn--abc.com", false},
        {"xn--.com", false},
        {"xn--a-ecp.com", false},
        {"☃.com", false},  // a symbol, no letter
        {"例え.jp", true},
        // 63 bytes in its xn-- form, and one more.
        {std::string(55, 'a') + "\u00fc.com", true},
        {std::string(56, 'a') + "\u00fc.com", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostNameFilter::IsValid(c.name), c.valid) << c.name;
}

// In a run the name is cleaned first: with Proc-Qualify Names the final full
// stop, http:// and www. are gone before the test looks; off by default.
TEST(HostNameFilter, InTheRun) {
    FilterSettings s;
    // Limits of 0 and 300 are far from the length of these short names, so the verdict turns on
    // the host name test.
    s.m_strMinChars = "0";
    s.m_strMaxChars = "300";
    s.m_strIgnoreChars = "";
    const WordLists words;
    const struct {
        const char* name;
        bool on;
        FilterVerdict verdict;
    } cases[] = {
        {"http://www.Shop.com/", true, FilterVerdict::Passed},
        {"shop.com.", true, FilterVerdict::Passed},
        {"10.0.0.1", true, FilterVerdict::HostName},
        {"-bad.com", true, FilterVerdict::HostName},
        {"a_b.com", true, FilterVerdict::HostName},
        {"a_b.com", false, FilterVerdict::Passed},
        {"10.0.0.1", false, FilterVerdict::Passed},
    };
    for (const auto& c : cases) {
        s.m_bValidHostNames = c.on;
        // The rules are built anew for each case, after the switch is set, so "a_b.com" can be
        // refused in one case and pass in the next.
        const FilterRules rules(s, words);
        std::string out;
        EXPECT_EQ(rules.Apply(c.name, out), c.verdict) << c.name << " " << c.on;
    }
}

}  // namespace
}  // namespace velkarn::test
