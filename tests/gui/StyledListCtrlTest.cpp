/*
 * Checks the list control by drawing it and reading pixels back, and by counting the cells it asks
 * its text source for. The fixture owns a shown widget whose column 1 texts come from m_rows
 * through a callback that logs each request in m_requests. Appearance values are written to an
 * in-memory store with Set() and reach the widget only when Load() runs afterwards. Render()
 * empties the log, grabs the widget and returns an image, in which Cell() and Background() then
 * find a row. Selection, keyboard, mouse and command behaviour is driven with simulated input on
 * the same widget.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPalette>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GuiTestUtil.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/storage/Settings.h"
#include "gui/listctrl/StyledListCtrl.h"

namespace velkarn {
namespace {

using test::ColorDistance;
using test::InkPixels;
using test::StrongestInk;

// Set() and Load() both use this section; the row height test writes to another one to show that
// it has no effect.
constexpr std::string_view kSection = "Test List";

class StyledListTest : public ::testing::Test {
protected:
    // The columns take 260 of the 300 pixels, which leaves a strip to the right of them where the
    // list's own background can be checked. The wait for exposure comes last, because the tests
    // count paints and need a window that is really on screen.
    void SetUp() override {
        m_list.InsertColumn(0, QStringLiteral("#"), Qt::AlignLeft, 40);
        m_list.InsertColumn(1, QStringLiteral("Domains"), Qt::AlignLeft, 220);
        m_list.SetShowSelectionAlways(true);
        m_list.SetCellTextSource([this](int row, int column, std::string& text) {
            // Logged before the row is checked against m_rows, so a list with a count far above
            // the number of texts still reports each cell it asks for.
            m_requests.emplace_back(row, column);
            // The number column counts from one: row 2 reads "3".
            if (column == 0)
                text = std::to_string(row + 1);
            else if (column == 1 && row >= 0 && static_cast<size_t>(row) < m_rows.size())
                text = m_rows[static_cast<size_t>(row)];
        });
        m_list.resize(300, 220);
        m_list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list));
    }

    void Load() { m_list.LoadAppearance(m_store, kSection); }
    // Changes the store only. The list keeps its old look until the next Load(), or
    // UseBigBoldFont(), which ends with one.
    void Set(const SettingDef& def, int value) {
        m_store.WriteProfileInt(kSection, def.name, value);
    }
    // The texts are replaced before the count changes, so that a request made while the count is
    // being set already finds the new rows.
    void SetRows(std::vector<std::string> rows) {
        m_rows = std::move(rows);
        m_list.SetItemCount(static_cast<int>(m_rows.size()));
    }
    QImage Render() {
        // Emptied first, so that afterwards m_requests holds just the cells this one drawing asked
        // for.
        m_requests.clear();
        return m_list.grab().toImage();
    }
    // The grabbed image includes frame and header, while item rectangles are relative to the
    // viewport. This offset turns the one into the other.
    QPoint Origin() const { return m_list.viewport()->mapTo(&m_list, QPoint(0, 0)); }
    // A row's cell in the rendered image.
    QRect Cell(int row, int column) const {
        QRect r = m_list.GetItemRect(row);
        // Adds up the widths of the columns before the wanted one: with the fixture's columns,
        // column 1 starts 40 pixels right of the row's left edge.
        int x = r.left();
        for (int c = 0; c < column; ++c)
            x += m_list.GetColumnWidth(c);
        return QRect(x, r.top(), m_list.GetColumnWidth(column), r.height()).translated(Origin());
    }
    // The row's colour where no text is drawn: the right end of the last column.
    QColor Background(const QImage& image, int row) const {
        const QRect cell = Cell(row, 1);
        // Two pixels in from the edge at half height. The result is the row colour only as long as
        // the row's text ends before that point.
        return image.pixelColor(cell.right() - 2, cell.center().y());
    }
    QColor Highlight() const {
        // The Active group is named explicitly, so the expected colour does not depend on whether
        // the window happens to be active.
        return m_list.palette().color(QPalette::Active, QPalette::Highlight);
    }
    QColor HighlightText() const {
        return m_list.palette().color(QPalette::Active, QPalette::HighlightedText);
    }
    // Thick strokes contain pixels that smoothing has not mixed with the background, which the ink
    // colour comparisons rely on. Values passed to Set() before this call are picked up by its
    // Load() too.
    void UseBigBoldFont() {
        Set(settings::kFontHeight, 22);
        Set(settings::kFontWeight, 900);
        Load();
    }

    MemoryProfileStore m_store;
    CStyledListCtrl m_list;
    std::vector<std::string> m_rows;
    // Pairs of row and column in the order asked. Render() clears them; tests that trigger paints
    // in another way clear them by hand.
    std::vector<std::pair<int, int>> m_requests;
};

TEST_F(StyledListTest, RowsAlternateTheirColoursAndTheBandEndsWithTheColumns) {
    Load();
    SetRows({"a.com", "b.com", "c.com"});
    QImage image = Render();
    // Counting from zero, even rows take kRowColor2 and odd rows kRowColor1, so the first row has
    // the second colour.
    EXPECT_EQ(Background(image, 0), QColor(240, 255, 255));
    EXPECT_EQ(Background(image, 1), QColor(255, 255, 255));
    EXPECT_EQ(Background(image, 2), QColor(240, 255, 255));
    // Past the last column the list's own background shows.
    const QRect beyond = Cell(0, 1).translated(Cell(0, 1).width() + 10, 0);
    // The probe lies 10 pixels past the last column, at 40 + 220 + 10 = 270 from the viewport's
    // left edge, still inside the 300 pixel window.
    EXPECT_EQ(image.pixelColor(beyond.left(), beyond.center().y()),
              m_list.palette().color(QPalette::Base));

    // Stored colours keep red in the lowest byte; a marked row takes the third.
    Set(settings::kRowColor2, 255);
    // 65280 is 0x00FF00 and gives green; 255 is 0x0000FF and gives red, since red sits in the
    // lowest byte; 16711680 is 0xFF0000 and gives blue.
    Set(settings::kRowColor1, 65280);
    Set(settings::kRowColor3, 16711680);
    Load();
    // Row 2 would be red like row 0 by its position, so blue there shows that the mark wins over
    // the alternation.
    m_list.SetMarkedRows({2});
    image = Render();
    EXPECT_EQ(Background(image, 0), QColor(255, 0, 0));
    EXPECT_EQ(Background(image, 1), QColor(0, 255, 0));
    EXPECT_EQ(Background(image, 2), QColor(0, 0, 255));
}

TEST_F(StyledListTest, SelectedRowsAreHighlightedAcrossAllColumns) {
    UseBigBoldFont();
    SetRows({"a.com", "b.com", "c.com"});
    m_list.SetItemSelected(1, true);
    QImage image = Render();
    // One pixel inside column 0 and the right end of column 1 are probed, so the highlight has to
    // run through both columns.
    EXPECT_EQ(image.pixelColor(Cell(1, 0).left() + 1, Cell(1, 0).center().y()), Highlight());
    EXPECT_EQ(Background(image, 1), Highlight());
    EXPECT_EQ(Background(image, 0), QColor(240, 255, 255));
    EXPECT_LE(ColorDistance(StrongestInk(image, Cell(1, 1), Highlight()), HighlightText()), 40);

    // A list that shows its selection only with the focus draws it like any row.
    m_list.SetShowSelectionAlways(false);
    // With the focus the highlight would be correct, so the focus has to be gone before row 1 can
    // be expected in its ordinary white.
    m_list.clearFocus();
    ASSERT_FALSE(m_list.hasFocus());
    image = Render();
    EXPECT_EQ(Background(image, 1), QColor(255, 255, 255));
}

TEST_F(StyledListTest, ColourTagsSwitchTheTextColour) {
    UseBigBoldFont();
    // Expected for tagged text on a selected row, whatever colour the tag names; once <#!0> has
    // ended the tag, the normal highlighted text colour returns.
    const QColor cyan(0, 255, 255);
    struct Case {
        const char* text;
        bool selected;
        QColor ink;
    };
    // Hex tags put red first, so <#0000FF> is blue, the reverse of the stored colour numbers,
    // where 255 is red. <#!1> and <#!2> pick numbered colours and <#!0> goes back to the plain
    // one. An unknown tag, or one with a digit that is not hexadecimal, leaves the colour alone.
    const std::vector<Case> cases = {
        {"plain.com", false, QColor(0, 0, 0)},
        {"<#0000FF>blue.com", false, QColor(0, 0, 255)},
        {"<#00ff00>green.com", false, QColor(0, 255, 0)},
        {"<#!1>one.com", false, QColor(255, 0, 0)},
        {"<#!2>two.com", false, QColor(128, 0, 0)},
        {"<#!1><#!0>back.com", false, QColor(0, 0, 0)},
        {"<b>unknown.com", false, QColor(0, 0, 0)},
        {"<#12345G>badhex.com", false, QColor(0, 0, 0)},
        {"<#0000FF>hi.com", true, cyan},
        {"<#!1>hi.com", true, cyan},
        {"<#!7>hi.com", true, cyan},
        {"<#!1><#!0>hi.com", true, HighlightText()},
    };
    std::vector<std::string> rows;
    for (const Case& c : cases)
        rows.emplace_back(c.text);
    SetRows(rows);
    // Twelve cases at 40 pixels each make the list 480 high, to give each row room in the image; a
    // row below the edge would have no pixels to read.
    m_list.resize(300, 40 * static_cast<int>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i)
        m_list.SetItemSelected(static_cast<int>(i), cases[i].selected);
    const QImage image = Render();
    for (size_t i = 0; i < cases.size(); ++i) {
        const int row = static_cast<int>(i);
        // Taken from the row itself, because the ink is judged by its contrast and neighbouring
        // rows differ in colour, as do selected ones.
        const QColor background = Background(image, row);
        const QColor ink = StrongestInk(image, Cell(row, 1), background);
        EXPECT_LE(ColorDistance(ink, cases[i].ink), 40)
            << cases[i].text << " drawn in " << ink.name().toStdString();
    }
}

TEST_F(StyledListTest, StoredTextColoursApplyToPlainTextAndStatusTags) {
    // Stored before UseBigBoldFont(), whose Load() brings them in. 255 is red for plain text;
    // 16711680 is blue and replaces the red that <#!1> has by default.
    Set(settings::kFontColor, 255);
    Set(settings::kTextColor1, 16711680);
    UseBigBoldFont();
    SetRows({"plain.com", "<#!1>tagged.com"});
    const QImage image = Render();
    EXPECT_LE(ColorDistance(StrongestInk(image, Cell(0, 1), Background(image, 0)), Qt::red), 40);
    EXPECT_LE(ColorDistance(StrongestInk(image, Cell(1, 1), Background(image, 1)), Qt::blue), 40);
}

TEST_F(StyledListTest, TagsAreNotDrawnAndAnUnclosedTagHidesTheRest) {
    UseBigBoldFont();
    // Rows 0, 2 and 4 share a background colour, so their cells compare directly.
    SetRows({"abc", "", "abc<def", "", "<b>abc"});
    const QImage image = Render();
    // Column 1 alone is compared, as the row numbers in column 0 differ. The copies must match
    // pixel for pixel, so a gap left where a tag stood would fail as well as a visible tag. In
    // "abc<def" the tag never closes, and only "abc" remains.
    const QImage plain = image.copy(Cell(0, 1));
    EXPECT_EQ(image.copy(Cell(2, 1)), plain);
    EXPECT_EQ(image.copy(Cell(4, 1)), plain);
}

TEST_F(StyledListTest, AmpersandIsShownAndLongTextEndsBeforeTheColumnEdge) {
    UseBigBoldFont();
    SetRows({"W&W", "WW", std::string(300, 'l')});
    const QImage image = Render();
    // Ink of a row's name: the rightmost column, and the height of the ink in
    // the given pixel columns.
    auto isInk = [&](int row, int x, int y) {
        // The distance of 60 leaves out faint smoothing pixels at the edges of letters, which
        // would make the measured ink wider.
        return ColorDistance(image.pixelColor(x, y), Background(image, row)) > 60;
    };
    auto inkRight = [&](int row) {
        const QRect cell = Cell(row, 1);
        // Stays -1 for a cell without ink. The columns run from left to right, so the last hit is
        // the rightmost one.
        int right = -1;
        for (int x = cell.left(); x <= cell.right(); ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                if (isInk(row, x, y))
                    right = x;
        return right;
    };
    auto inkHeight = [&](int row, int fromX, int toX) {
        const QRect cell = Cell(row, 1);
        // The limits start crossed over, so the first ink pixel sets both. Without ink the result
        // is minus the cell's height, for instance -28 for a cell 28 high.
        int top = cell.bottom() + 1;
        int bottom = cell.top() - 1;
        for (int x = fromX; x <= toX; ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                if (isInk(row, x, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return bottom - top + 1;
    };
    // "&" takes its own width instead of underlining the next letter.
    EXPECT_GT(inkRight(0) - inkRight(1), 5);
    // The long name stops short of the column's inner margin and ends in an
    // ellipsis: low dots, not the tall strokes of its letters.
    const int margin = 2 * m_list.fontMetrics().horizontalAdvance(QLatin1Char(' '));
    // The margin above is the width of two spaces in the loaded font, so it grows with the font.
    const int right = inkRight(2);
    EXPECT_LT(right, Cell(2, 1).right() - margin + 2);
    // Together the two limits catch a name that runs into the margin, with 2 pixels of slack, and
    // one that is cut more than 40 pixels too early.
    EXPECT_GT(right, Cell(2, 1).right() - margin - 40);
    // The first 31 pixel columns hold full strokes of the letter and give the height that the
    // ellipsis is measured against.
    const int letters = inkHeight(2, Cell(2, 1).left(), Cell(2, 1).left() + 30);
    // The last four ink columns belong to the final dot. The strip cannot be empty, since its
    // right end is an ink column.
    EXPECT_LT(inkHeight(2, right - 3, right), letters / 2);
}

TEST_F(StyledListTest, RowHeightIsTheFontHeightTimesThePercentage) {
    struct Case {
        int fontHeight;
        int percent;
        int rowHeight;
    };
    // 14 at 130 percent is 18.2 and gives 18; 11 at 130 percent is 14.3 and gives 14. A negative
    // font height counts by its size, so -20 gives the same row as 20.
    for (const Case& c :
         {Case{14, 130, 18}, Case{-11, 130, 14}, Case{20, 100, 20}, Case{-20, 100, 20}}) {
        Set(settings::kFontHeight, c.fontHeight);
        Set(settings::kRowHeight, c.percent);
        // Red for the first row and green for the second, so that the end of the red strip marks
        // the exact height of the first row.
        Set(settings::kRowColor2, 255);
        Set(settings::kRowColor1, 65280);
        Load();
        SetRows({"a.com", "b.com", "c.com"});
        EXPECT_EQ(m_list.GetRowHeight(), c.rowHeight) << c.fontHeight << " at " << c.percent;
        // The first row is drawn exactly that high.
        const QImage image = Render();
        // A pixel column near the right end of the row, past the short name, so that no letter
        // breaks the run of red.
        const int x = Cell(0, 1).right() - 2;
        int red = 0;
        for (int y = Origin().y(); y < image.height() && image.pixelColor(x, y) == Qt::red; ++y)
            ++red;
        EXPECT_EQ(red, c.rowHeight) << c.fontHeight << " at " << c.percent;
    }
    // The section is read afresh at each call, and only this list's section counts.
    m_store.WriteProfileInt("Other List", settings::kRowHeight.name, 300);
    Load();
    // The last case, -20 at 100 percent, is still stored and gives 20. The other section's 300
    // percent would have made it 60.
    EXPECT_EQ(m_list.GetRowHeight(), 20);
}

TEST_F(StyledListTest, AppearanceDefaultsAndFontValues) {
    Load();
    EXPECT_EQ(m_list.GetRowHeight(), 18);
    EXPECT_EQ(m_list.font().family(), QStringLiteral("Arial"));
    EXPECT_FALSE(m_list.font().bold());
    EXPECT_EQ(m_list.Appearance().m_crText, 0u);
    // 16777200 is 0xFFFFF0: red 240 in the lowest byte, then green 255 and blue 255, the tint that
    // the alternation test finds on row 0.
    EXPECT_EQ(m_list.Appearance().m_crRow2, 16777200u);

    Set(settings::kFontWeight, 700);
    Set(settings::kFontItalic, 1);
    // 256 is 0x100, so its lowest byte is 0 and the underline stays off although the value is not
    // zero.
    Set(settings::kFontUnderline, 256);  // only the lowest byte counts
    m_store.WriteProfileString(kSection, settings::kFontFaceName.name,
                               "DejaVu Sans Mono And A Name Longer Than The Limit");
    Load();
    EXPECT_TRUE(m_list.font().bold());
    EXPECT_TRUE(m_list.font().italic());
    EXPECT_FALSE(m_list.font().underline());
    // A LOGFONT face name has 32 places including the terminator, which leaves 31 characters of
    // the longer stored name.
    EXPECT_EQ(m_list.GetWindowFont().GetLogFont().lfFaceName.size(), 31u);
}

TEST_F(StyledListTest, EmptyListShowsItsMessageCentredBelowTheHeader) {
    Load();
    SetRows({});
    const QColor base = m_list.palette().color(QPalette::Base);
    // Covers the pixel rows 10 to 39 below the header, where the message is expected.
    const QRect band(Origin().x(), Origin().y() + 10, m_list.viewport()->width(), 30);
    QImage image = Render();
    ASSERT_GT(InkPixels(image, band, base), 20);
    // The band moves up by 10 and shrinks from 30 to 9 pixel rows, so this is the strip directly
    // under the header, which must stay empty.
    EXPECT_EQ(InkPixels(image, band.translated(0, -10).adjusted(0, 0, 0, -band.height() + 9), base),
              0);
    // Both limits start outside the image, so the first ink pixel moves each of them; their middle
    // is then the centre of the message.
    int left = image.width();
    int right = -1;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if (ColorDistance(image.pixelColor(x, y), base) > 60) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_NEAR((left + right) / 2.0, m_list.width() / 2.0, 4.0);

    m_list.SetEmptyText(QString());
    EXPECT_EQ(InkPixels(Render(), band, base), 0);
}

TEST_F(StyledListTest, DisabledListDrawsGreyTextOnItsOwnBackground) {
    UseBigBoldFont();
    SetRows({"a.com", "b.com"});
    // Selected on purpose: a disabled list must show its plain background even where the highlight
    // would otherwise be.
    m_list.SetItemSelected(0, true);
    m_list.setEnabled(false);
    const QImage image = Render();
    const QColor background = m_list.palette().color(QPalette::Disabled, QPalette::Base);
    EXPECT_EQ(Background(image, 0), background);
    const QColor grey = m_list.palette().color(QPalette::Disabled, QPalette::Text);
    EXPECT_LE(ColorDistance(StrongestInk(image, Cell(0, 1), background), grey), 40);
    EXPECT_LE(ColorDistance(StrongestInk(image, Cell(0, 0), background), grey), 40);
}

TEST_F(StyledListTest, TenMillionRowsCostOnlyTheVisibleRows) {
    Load();
    m_requests.clear();
    // m_rows stays empty, so column 1 has no text here. The requests are what counts, and the text
    // source logs them all the same.
    m_list.SetItemCount(10'000'000);
    EXPECT_TRUE(m_requests.empty());  // the count alone asks for nothing

    // The extra one is for a row that is only partly in view. A viewport 190 high with rows of 18
    // gives 10 + 1 = 11, so between 20 and 22 requests for the two columns.
    const int visible = m_list.viewport()->height() / m_list.GetRowHeight() + 1;
    Render();
    EXPECT_LE(m_requests.size(), static_cast<size_t>(2 * visible));
    EXPECT_GE(m_requests.size(), static_cast<size_t>(2 * (visible - 1)));
    for (const auto& [row, column] : m_requests)
        EXPECT_LT(row, visible);

    m_list.verticalScrollBar()->setValue(m_list.verticalScrollBar()->maximum());
    Render();
    EXPECT_LE(m_requests.size(), static_cast<size_t>(2 * visible));
    bool last = false;
    for (const auto& [row, column] : m_requests) {
        // At the bottom of the list, only rows from the last screenful may be asked for.
        EXPECT_GE(row, 10'000'000 - visible);
        last = last || row == 9'999'999;
    }
    EXPECT_TRUE(last);

    // Scrolling by a row on screen asks only for the row that came into view.
    QApplication::processEvents();
    // Paints still waiting from the jump to the end were let through first; otherwise their
    // requests would be counted as part of the small scroll.
    m_requests.clear();
    m_list.verticalScrollBar()->setValue(m_list.verticalScrollBar()->value() - 1);
    QApplication::processEvents();
    EXPECT_GE(m_requests.size(), 1u);
    // Four requests are two rows of two columns, which allows for a partly visible row next to the
    // new one.
    EXPECT_LE(m_requests.size(), 4u);

    // Selecting every row is one range, not ten million entries.
    m_list.setFocus();
    QTest::keyClick(&m_list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(m_list.GetSelectedCount(), 10'000'000);
    Render();
    EXPECT_LE(m_requests.size(), static_cast<size_t>(2 * visible));
}

TEST_F(StyledListTest, NewRowsAreDrawnWithoutRedrawingTheRowsShown) {
    Load();
    // Filled directly and not with SetRows(), which would set the count to six at once. The first
    // three rows have to be on screen before the others are added.
    m_rows = {"a.com", "b.com", "c.com", "d.com", "e.com", "f.com"};
    m_list.SetItemCount(3);
    QApplication::processEvents();
    // The first three rows have been painted by now. If the longer list redrew everything, they
    // would turn up in this log again.
    m_requests.clear();
    m_list.SetItemCountEx(6, CStyledListCtrl::kNoInvalidateAll);
    QApplication::processEvents();
    std::set<int> rows;
    for (const auto& request : m_requests)
        rows.insert(request.first);
    EXPECT_EQ(rows, (std::set<int>{3, 4, 5}));
}

TEST_F(StyledListTest, SelectedTextsComeInRowOrder) {
    Load();
    SetRows({"r0", "r1", "r2", "r3", "r4", "r5"});
    // Starts with an old entry to show that the output is emptied even when nothing is selected.
    std::vector<std::string> texts{"stale"};
    EXPECT_EQ(m_list.GetSelectedTexts(1, texts), 0);
    EXPECT_TRUE(texts.empty());

    m_list.SetItemSelected(5, true);
    // Selected from the bottom up, so that the order of the result can only come from the rows and
    // not from the order of selection.
    m_list.SetItemSelected(2, true);
    EXPECT_EQ(m_list.GetSelectedTexts(1, texts), 2);
    EXPECT_EQ(texts, (std::vector<std::string>{"r2", "r5"}));
    EXPECT_EQ(m_list.GetSelectedTexts(0, texts), 2);
    EXPECT_EQ(texts, (std::vector<std::string>{"3", "6"}));
    // Columns 2 and -1 do not exist. Both give 0 and an empty result although two rows are
    // selected.
    EXPECT_EQ(m_list.GetSelectedTexts(2, texts), 0);
    EXPECT_EQ(m_list.GetSelectedTexts(-1, texts), 0);
    EXPECT_TRUE(texts.empty());
}

TEST_F(StyledListTest, MouseAndKeyboardSelectSeveralRows) {
    Load();
    SetRows({"r0", "r1", "r2", "r3", "r4", "r5"});
    // The click goes to the viewport, because GetItemRect() answers in viewport coordinates.
    auto click = [&](int row, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(m_list.viewport(), Qt::LeftButton, mods,
                          m_list.GetItemRect(row).center());
    };
    auto selected = [&] {
        std::vector<int> rows;
        // The walk starts with -1, before the first row, and ends when no further selected row is
        // found and the result is negative.
        for (int r = m_list.GetNextSelectedItem(-1); r >= 0; r = m_list.GetNextSelectedItem(r))
            rows.push_back(r);
        return rows;
    };
    click(1);
    EXPECT_EQ(selected(), (std::vector<int>{1}));
    click(3, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3}));
    // Row 2 is already part of the range, so Ctrl takes it out and leaves a gap between 1 and 3.
    click(2, Qt::ControlModifier);
    EXPECT_EQ(selected(), (std::vector<int>{1, 3}));
    click(5, Qt::ControlModifier);
    EXPECT_EQ(selected(), (std::vector<int>{1, 3, 5}));
    // The last Ctrl click moved the anchor to row 5. Shift and Up therefore select 4 to 5 and drop
    // rows 1 and 3.
    QTest::keyClick(&m_list, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::vector<int>{4, 5}));
    QTest::keyClick(&m_list, Qt::Key_Home);
    EXPECT_EQ(selected(), (std::vector<int>{0}));
    // A click below the last row clears the selection.
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {},
                      QPoint(10, m_list.GetItemRect(5).bottom() + 5));
    EXPECT_TRUE(selected().empty());
    // Rows that go away leave the selection.
    m_list.SelectAll();
    // The selection shrinks with the count: of six selected rows only the two that still exist
    // remain.
    m_list.SetItemCount(2);
    EXPECT_EQ(selected(), (std::vector<int>{0, 1}));
}

TEST_F(StyledListTest, OwnerHooksWorkWhenSet) {
    Load();
    SetRows({"r0", "r1", "r2"});
    std::vector<unsigned> commands;
    m_list.SetCommandTarget([&](unsigned id) { commands.push_back(id); });
    std::vector<unsigned> menusLoaded;
    m_list.SetMenuLoader([&](unsigned id, QWidget* parent) {
        menusLoaded.push_back(id);
        auto menu = std::make_unique<QMenu>(parent);
        // The action carries its command number as data; 33 is what must reach the command target
        // when the entry is chosen.
        menu->addAction(QStringLiteral("First"))->setData(33u);
        return menu;
    });
    const QPoint row2 = m_list.GetItemRect(2).center();

    // All off: clicks do no more than select.
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, row2);
    QTest::mouseDClick(m_list.viewport(), Qt::LeftButton, {}, row2);
    QTest::mouseClick(m_list.viewport(), Qt::RightButton, {}, row2);
    // A double click's command is posted, so without this step it could still be waiting when the
    // log is checked.
    QApplication::processEvents();
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(menusLoaded.empty());
    EXPECT_EQ(m_list.GetLastSelected(), 2);

    m_list.SetSelChangeCmd(7);
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, m_list.GetItemRect(1).center());
    EXPECT_EQ(commands, (std::vector<unsigned>{7}));  // sent, not posted
    EXPECT_EQ(m_list.GetLastSelected(), 1);
    // Zero switches the command off again, so that the double click below adds nothing but its own
    // 9.
    m_list.SetSelChangeCmd(0);

    commands.clear();
    m_list.SetDblClkCmd(9);
    QTest::mouseDClick(m_list.viewport(), Qt::LeftButton, {}, row2);
    EXPECT_TRUE(commands.empty());  // posted
    QApplication::processEvents();
    EXPECT_EQ(commands, (std::vector<unsigned>{9}));

    commands.clear();
    m_list.SetMenuId(5);
    // Scheduled before the right click, because that click returns only after the menu has closed.
    // The timer fires while the menu is open and chooses its first entry from the keyboard.
    QTimer::singleShot(0, test::ThisTest(), [] {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
    });
    QTest::mouseClick(m_list.viewport(), Qt::RightButton, {}, row2);
    EXPECT_EQ(menusLoaded, (std::vector<unsigned>{5}));
    // Checked without processing events first: the chosen command has arrived by the time the
    // right click returns.
    EXPECT_EQ(commands, (std::vector<unsigned>{33}));

    // Nothing happens on a list without rows.
    commands.clear();
    menusLoaded.clear();
    SetRows({});
    // The double click command and the menu number are still set, so it is the missing rows that
    // keep both quiet.
    QTest::mouseDClick(m_list.viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    QTest::mouseClick(m_list.viewport(), Qt::RightButton, {}, QPoint(20, 5));
    QApplication::processEvents();
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(menusLoaded.empty());
}

TEST_F(StyledListTest, ColumnsAndHeader) {
    EXPECT_EQ(m_list.GetColumnCount(), 2);
    EXPECT_EQ(m_list.GetColumnHeading(1), QStringLiteral("Domains"));
    EXPECT_EQ(m_list.GetColumnWidth(0), 40);
    EXPECT_EQ(m_list.GetColumnWidth(1), 220);
    EXPECT_FALSE(m_list.GetHeaderCtrl()->sectionsClickable());
    EXPECT_EQ(m_list.GetClientWidth(), m_list.width() - 2 * m_list.frameWidth());
    // Without a header the rows start at the top of the client area.
    m_list.SetHeaderVisible(false);
    EXPECT_EQ(Origin().y(), m_list.frameWidth());
}

}  // namespace
}  // namespace velkarn
