#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gui/listctrl/ListTextExport.h"

using namespace velkarn;

namespace {

// A list shaped like the main lists: row numbers, then the names.
struct Rows {
    explicit Rows(std::vector<std::string> n = {}) : names(std::move(n)) {}

    std::vector<std::string> names;
    std::vector<std::string> headers{"#", "Domains"};
    std::vector<std::pair<int, int>> asked;

    CellTextFn Cells() {
        return [this](int row, int column, std::string& out) {
            asked.emplace_back(row, column);
            out += column == 0 ? std::to_string(row + 1) : names[static_cast<size_t>(row)];
        };
    }
    int Count() const { return static_cast<int>(names.size()); }
};

}  // namespace

TEST(ListTextExport, AllRowsGiveOneNameTabCrLfPerLine) {
    Rows rows({"a.com", "\xE9t\xE9.com"});
    std::string text;
    EXPECT_TRUE(GetAllRowsText(text, 1, rows.Count(), rows.headers, rows.Cells()));
    EXPECT_EQ(text, "a.com\t\r\n\xE9t\xE9.com\t\r\n");
}

TEST(ListTextExport, SelectedRowsComeInAscendingOrder) {
    Rows rows({"r0", "r1", "r2", "r3", "r4"});
    std::string text;
    EXPECT_TRUE(GetSelectedRowsText(text, 1, {3, 1}, rows.Count(), rows.headers, rows.Cells()));
    EXPECT_EQ(text, "r1\t\r\nr3\t\r\n");

    // A row named twice is one line; a row the list no longer has adds none.
    text.clear();
    EXPECT_TRUE(
        GetSelectedRowsText(text, 1, {4, 9, 0, 4, -1}, rows.Count(), rows.headers, rows.Cells()));
    EXPECT_EQ(text, "r0\t\r\nr4\t\r\n");
}

TEST(ListTextExport, NothingToExportGivesFalseAndAppendsNothing) {
    Rows rows({"a.com"});
    std::string text;
    EXPECT_FALSE(GetSelectedRowsText(text, 1, {}, rows.Count(), rows.headers, rows.Cells()));
    Rows none;
    EXPECT_FALSE(GetAllRowsText(text, 1, none.Count(), none.headers, none.Cells()));
    EXPECT_EQ(text, "");

    // Both append to what the text already holds.
    text = "x";
    EXPECT_TRUE(GetAllRowsText(text, 1, none.Count(), none.headers, none.Cells()));
    EXPECT_EQ(text, "x");
}

TEST(ListTextExport, ColumnsHeadedHashAreNeverExported) {
    Rows rows({"a.com", "b.com"});
    rows.headers = {"#", "Domains", "Extra"};
    rows.names = {"a.com", "b.com"};
    struct Case {
        int column;
        const char* expected;
    };
    const Case cases[] = {
        {-1, "a.com\tx\t\r\nb.com\tx\t\r\n"},  // every column but "#"
        {0, "\r\n\r\n"},                       // the "#" column itself: empty lines
        {7, "\r\n\r\n"},                       // a column the list lacks: empty lines
    };
    for (const Case& c : cases) {
        std::string text;
        GetAllRowsText(text, c.column, 2, rows.headers, [&](int row, int column, std::string& out) {
            out += column == 1 ? rows.names[static_cast<size_t>(row)] : std::string("x");
        });
        EXPECT_EQ(text, c.expected) << c.column;
    }

    // Only the exported cells are asked for.
    std::string text;
    GetAllRowsText(text, 1, rows.Count(), {rows.headers.data(), 2}, rows.Cells());
    EXPECT_EQ(rows.asked, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
}
