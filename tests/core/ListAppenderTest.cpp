#include "core/engine/ListAppender.h"

#include <gtest/gtest.h>

#include <new>
#include <random>
#include <string>
#include <vector>

#include "core/engine/FaultInjection.h"
#include "core/engine/SerStringArray.h"

using namespace velkarn;

namespace {

std::vector<std::string> Items(const CSerStringArray& list) {
    std::vector<std::string> items;
    for (size_t i = 0; i < list.GetSize(); ++i)
        items.emplace_back(list.ItemView(i));
    return items;
}

// Short names over many batches, empty ones, equal ones in another case, and
// names longer than a whole batch between them.
std::vector<std::string> Names() {
    std::mt19937 rng(7);
    std::vector<std::string> names;
    for (size_t i = 0; i < 30000; ++i) {
        std::string s(rng() % 30, 'a');
        for (char& c : s)
            c = "abcXYZ.-"[rng() % 8];
        names.push_back(s);
        if (i == 9000 || i == 20000)
            names.push_back(std::string((size_t{3} << 18) + i, 'L'));
    }
    return names;
}

}  // namespace

// On its own thread or not, into a list that keeps duplicates or one that
// drops them, the list ends as AddName one name at a time leaves it.
TEST(ListAppender, FillsTheListAsAddNameDoes) {
    const std::vector<std::string> names = Names();
    for (const bool noDuplicates : {false, true}) {
        CSerStringArray want(noDuplicates);
        for (const std::string& n : names)
            want.AddName(n);
        ASSERT_GT(want.GetSize(), 100u);
        for (const bool onThread : {false, true}) {
            SCOPED_TRACE(std::string(noDuplicates ? "no duplicates" : "duplicates") +
                         (onThread ? ", on a thread" : ", here"));
            CSerStringArray list(noDuplicates);
            list.AddName("before.com");
            ListAppender appender(list, onThread);
            for (const std::string& n : names)
                appender.Add(n);
            EXPECT_EQ(appender.Count(), names.size());
            appender.Finish();
            ASSERT_EQ(list.GetSize(), want.GetSize() + 1);
            std::vector<std::string> expected = {"before.com"};
            const std::vector<std::string> rest = Items(want);
            expected.insert(expected.end(), rest.begin(), rest.end());
            EXPECT_TRUE(Items(list) == expected);
            // The index still finds what was added.
            if (noDuplicates) {
                EXPECT_EQ(list.FindName(names[12345]), want.FindName(names[12345]) + 1);
            }
        }
    }
}

// Memory running out on the appender's thread reaches the caller, at a later
// Add or at Finish, and the list holds a start of the names.
TEST(ListAppender, AnErrorOnItsThreadReachesTheCaller) {
    const std::vector<std::string> names = Names();
    CSerStringArray list(false);
    velkarn::testing::InjectFault(FaultSite::Import, 1);
    bool thrown = false;
    try {
        ListAppender appender(list, true);
        for (const std::string& n : names)
            appender.Add(n);
        appender.Finish();
    } catch (const std::bad_alloc&) {
        thrown = true;
    }
    velkarn::testing::InjectFault(FaultSite::Import, -1);
    EXPECT_TRUE(thrown);
    ASSERT_GT(list.GetSize(), 0u);
    ASSERT_LT(list.GetSize(), names.size());
    for (size_t i = 0; i < list.GetSize(); ++i)
        ASSERT_EQ(list.ItemView(i), names[i]) << i;
}
