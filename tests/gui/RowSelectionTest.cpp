/*
 * Checks a row selection that is kept as sorted ranges. One test makes the same random edits to
 * the selection and to a std::set and compares count, walk, membership and ranges after each step;
 * the other shows that ten million rows need only a range or two.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "gui/listctrl/RowSelection.h"

namespace velkarn {
namespace {

// Random edits against a plain set of rows: the ranges must always say the same.
TEST(RowSelection, AgreesWithASetOfRowsUnderRandomEdits) {
    // The fixed seed repeats the same sequence, so a reported step number can be reached again.
    std::mt19937 random(20240601);
    RowSelection selection;
    std::set<int> expected;
    for (int step = 0; step < 4000; ++step) {
        const int a = static_cast<int>(random() % 64);
        const int b = static_cast<int>(random() % 64);
        switch (random() % 5) {
            case 0:
                // The ends may come in either order, as the min and max below allow for.
                selection.Add(a, b);
                for (int r = std::min(a, b); r <= std::max(a, b); ++r)
                    expected.insert(r);
                break;
            case 1:
                selection.Remove(a, b);
                for (int r = std::min(a, b); r <= std::max(a, b); ++r)
                    expected.erase(r);
                break;
            case 2:
                // Toggle returns the row's new state, so the expected value is taken before the
                // set changes.
                EXPECT_EQ(selection.Toggle(a), !expected.count(a));
                if (!expected.erase(a))
                    expected.insert(a);
                break;
            case 3:
                if (random() % 8 == 0) {
                    selection.Truncate(a);
                    // Truncate(a) drops row a itself and all rows above it.
                    expected.erase(expected.lower_bound(a), expected.end());
                }
                break;
            default:
                if (random() % 16 == 0) {
                    selection.Clear();
                    expected.clear();
                }
                break;
        }
        ASSERT_EQ(selection.Count(), static_cast<int64_t>(expected.size())) << "step " << step;
        std::vector<int> walked;
        for (int r = selection.Next(-1); r >= 0; r = selection.Next(r))
            walked.push_back(r);
        ASSERT_EQ(walked, std::vector<int>(expected.begin(), expected.end())) << "step " << step;
        for (int r = 0; r < 64; ++r)
            ASSERT_EQ(selection.Contains(r), expected.count(r) == 1) << "step " << step;
        const auto& ranges = selection.Ranges();
        // Rows 3 to 5 and 6 to 8 as two ranges would fail, since 6 is not greater than 5 + 1; they
        // must be merged into one.
        for (size_t i = 1; i < ranges.size(); ++i)
            ASSERT_GT(ranges[i].first, ranges[i - 1].last + 1) << "ranges touch at step " << step;
    }
}

TEST(RowSelection, AllOfTenMillionRowsIsOneRange) {
    RowSelection selection;
    selection.Add(0, 9'999'999);
    selection.Remove(5, 5);
    EXPECT_EQ(selection.Count(), 9'999'999);
    EXPECT_EQ(selection.Ranges().size(), 2u);
    EXPECT_EQ(selection.Next(4), 6);
    selection.Truncate(3);
    // Rows 0, 1 and 2 remain.
    EXPECT_EQ(selection.Count(), 3);
}

}  // namespace
}  // namespace velkarn
