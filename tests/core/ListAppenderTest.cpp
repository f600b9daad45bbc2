#include "core/input/ListAppender.h"

#include <gtest/gtest.h>

#include <new>
#include <random>
#include <string>
#include <vector>

#include "core/base/FaultInjection.h"
#include "core/list/SerStringArray.h"
#include "core/input/ImportNames.h"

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

// Memory running out on the thread that cuts the second half of a text
// reaches the caller at that text, and the list holds a start of the names:
// the first half's, and none of the second's.
TEST(ListAppender, AnErrorOnItsThreadReachesTheCaller) {
    const SeparatorSet seps = SeparatorSet::FromSetting("\n");
    std::string text;
    std::vector<std::string> names;
    for (size_t i = 0; text.size() < (size_t{1} << 20); ++i) {
        names.push_back("name" + std::to_string(i) + ".com");
        text += names.back() + "\n";
    }
    CSerStringArray list(false);
    // The first text goes through whole; the fault meets the second.
    velkarn::testing::InjectFault(FaultSite::Import, 1);
    bool thrown = false;
    size_t afterFirst = 0;
    try {
        ListAppender appender(list, true);
        appender.AddText(text, seps);
        afterFirst = list.GetSize();
        appender.AddText(text, seps);
        appender.Finish();
    } catch (const std::bad_alloc&) {
        thrown = true;
    }
    velkarn::testing::InjectFault(FaultSite::Import, -1);
    EXPECT_TRUE(thrown);
    ASSERT_EQ(afterFirst, names.size());
    ASSERT_GT(list.GetSize(), afterFirst);
    ASSERT_LT(list.GetSize(), 2 * names.size());
    for (size_t i = 0; i < list.GetSize(); ++i)
        ASSERT_EQ(list.ItemView(i), names[i % names.size()]) << i;
}

// Text handed whole is cut as SplitPlainNames cuts it, in its place among the
// names added one by one: short texts and long ones (cut on both threads),
// a NUL that ends the cutting in the first half or in the second, and a long
// text whose second half holds no separator.
TEST(ListAppender, TextIsCutAsSplitNamesCutsIt) {
    const SeparatorSet seps = SeparatorSet::FromSetting(",; ");
    std::mt19937 rng(11);
    auto text = [&](size_t bytes) {
        std::string t;
        while (t.size() < bytes) {
            t.append(rng() % 20, "abcXYZ.-"[rng() % 8]);
            t += ",; \r\n"[rng() % 5];
        }
        return t;
    };
    std::string nulFirst = text(200000);
    nulFirst[1000] = ',';
    nulFirst[1001] = '\0';
    std::string nulSecond = text(200000);
    nulSecond[150000] = ',';
    nulSecond[150001] = '\0';
    const std::string oneName = text(90000) + std::string(120000, 'q');
    const std::vector<std::string> texts = {
        "", "a,b", text(1000), text(300000), nulFirst, nulSecond, oneName, text(1 << 20)};
    // With room made for the text at once, the other thread also maps the
    // pages ahead of the names.
    size_t textBytes = 0;
    for (const std::string& t : texts)
        textBytes += t.size();
    for (const auto& [onThread, reserved] :
         {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}}) {
        SCOPED_TRACE(std::string(onThread ? "on a thread" : "here") +
                     (reserved ? ", room made" : ""));
        std::vector<std::string> expected;
        CSerStringArray list(false);
        if (reserved)
            list.ReserveForText(textBytes);
        ListAppender appender(list, onThread);
        for (size_t i = 0; i < texts.size(); ++i) {
            const std::string single = "single" + std::to_string(i);
            appender.Add(single);
            expected.push_back(single);
            appender.AddText(texts[i], seps);
            SplitPlainNames(texts[i], seps, [&](std::string_view name) {
                expected.emplace_back(name);
                return true;
            });
        }
        appender.Finish();
        EXPECT_EQ(appender.Count(), expected.size());
        EXPECT_TRUE(Items(list) == expected) << list.GetSize() << " against " << expected.size();
    }
}
