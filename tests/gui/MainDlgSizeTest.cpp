#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "GuiTestUtil.h"
#include "MainDlgFixture.h"
#include "core/list/WordLists.h"
#include "core/run/FilterRun.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/workspace/EngineState.h"
#include "gui/MainDlg.h"
#include "gui/Resource.h"
#include "gui/WindowPlacement.h"
#include "gui/listctrl/StyledListCtrl.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/FileChooser.h"

// The main window at the size of long lists: row numbers that fit, a window
// that grows, and the lists' counts in sight.
namespace velkarn {
namespace {

using test::FillList;
namespace seam = velkarn::testing;

class MainDlgSizeTest : public test::MainDlgFixture {
protected:
    MainDlgSizeTest() : MainDlgFixture({.fileChoosers = true}) {}
    QString Count(res::ResourceId id) const {
        return m_dlg->findChild<QLabel*>(QString::fromLatin1(id.name))->text();
    }
};

TEST_F(MainDlgSizeTest, TheNumberColumnFitsTheLargestRowNumber) {
    CMainDlg& dlg = Open();
    CStyledListCtrl& view = dlg.InputView();
    EXPECT_EQ(view.GetColumnWidth(0), 48);  // as the template has it, for short lists
    EXPECT_EQ(view.GetColumnWidth(1), view.GetClientWidth() - 50);

    // Eight-digit row numbers: the column grows to show them whole, and
    // "Domains" takes the rest. (The count is set on the view directly, as an
    // import of twelve million names is too slow for a test; the window refits
    // its columns whenever it sets a count or changes size.)
    view.SetItemCount(12'345'678);
    dlg.resize(dlg.size() + QSize(1, 0));
    const int needed = view.fontMetrics().horizontalAdvance(QStringLiteral("12345678"));
    EXPECT_GT(view.GetColumnWidth(0), needed);
    EXPECT_GT(view.GetColumnWidth(0), 48);
    EXPECT_EQ(view.GetColumnWidth(0) + view.GetColumnWidth(1), view.GetClientWidth() - 2);
    // The cut text of the old width is gone: the row text fits its column.
    EXPECT_EQ(view.GetItemText(12'345'677, 0), "12345678");

    // Through the window's own path: a Wipe sets the count back, and the
    // column with it.
    FillList(m_engine, ListId::Input, {"a.com"});
    Click(res::IDC_WIPE_INPUT);
    EXPECT_EQ(view.GetColumnWidth(0), 48);
}

TEST_F(MainDlgSizeTest, AResizeGrowsBothListsAndKeepsEveryControlInside) {
    CMainDlg& dlg = Open();
    const QSize base = dlg.size();
    const QRect in0 = dlg.InputView().geometry();
    const QRect out0 = dlg.OutputView().geometry();
    const QRect close0 = dlg.findChild<QPushButton*>(QStringLiteral("ID_CANCEL"))->geometry();

    dlg.resize(base + QSize(400, 300));
    const QRect in1 = dlg.InputView().geometry();
    const QRect out1 = dlg.OutputView().geometry();
    EXPECT_EQ(in1.width() - in0.width(), 200);
    EXPECT_EQ(out1.width() - out0.width(), 200);
    EXPECT_EQ(in1.height() - in0.height(), 300);
    EXPECT_EQ(out1.height() - out0.height(), 300);
    EXPECT_EQ(out1.left() - out0.left(), 200);
    EXPECT_EQ(out1.right() - in1.right(), out0.right() - in0.right() + 200);
    // The Close button keeps its place at the bottom right corner.
    const QRect close1 = dlg.findChild<QPushButton*>(QStringLiteral("ID_CANCEL"))->geometry();
    EXPECT_EQ(close1.topLeft(), close0.topLeft() + QPoint(400, 300));

    const QRect inside = dlg.rect();
    for (QWidget* w : dlg.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(inside.contains(w->geometry())) << w->objectName().toStdString();
    // No two buttons overlap after the move.
    const QList<QPushButton*> buttons =
        dlg.findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
    for (QPushButton* a : buttons) {
        for (QPushButton* b : buttons) {
            if (a != b) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << a->objectName().toStdString() << " " << b->objectName().toStdString();
            }
        }
    }

    // It never gets smaller than the template.
    dlg.resize(base - QSize(100, 100));
    EXPECT_EQ(dlg.size(), base);
    EXPECT_EQ(dlg.InputView().geometry(), in0);
}

TEST_F(MainDlgSizeTest, APlacementIsRememberedOnlyOnceTheWindowWasChanged) {
    {
        CMainDlg& dlg = Open();
        m_dlg.reset();  // closed at the template size: nothing written
        (void)dlg;
    }
    EXPECT_EQ(m_store.Count(), 0u);

    CMainDlg& dlg = Open();
    const QSize base = dlg.size();
    dlg.setGeometry(QRect(QPoint(40, 30), base + QSize(120, 80)));
    m_dlg.reset();
    WindowPlacement saved;
    ASSERT_TRUE(WindowPlacement::Load(m_store, saved));
    EXPECT_EQ(saved.normal.size(), base + QSize(120, 80));
    EXPECT_FALSE(saved.maximized);

    CMainDlg& again = Open();
    EXPECT_EQ(again.size(), base + QSize(120, 80));

    // Back at the template size, the entry goes.
    again.resize(base);
    m_dlg.reset();
    EXPECT_FALSE(WindowPlacement::Load(m_store, saved));
    EXPECT_EQ(m_store.Count(), 0u);
}

TEST(WindowPlacement, APlaceOffEveryScreenComesBackOntoOne) {
    const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const struct {
        QRect saved;
        QRect placed;
    } cases[] = {
        {{100, 100, 800, 600}, {100, 100, 800, 600}},  // on the first screen
        {{2000, 50, 800, 600}, {2000, 50, 800, 600}},  // on the second
        {{1800, 50, 800, 600}, {1800, 50, 800, 600}},  // across both
        {{5000, 4000, 800, 600}, {0, 0, 800, 600}},    // a screen that is gone
        {{-3000, -2000, 800, 600}, {0, 0, 800, 600}},
        {{5000, 0, 4000, 3000}, {0, 0, 1920, 1080}},  // and too large for the first
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceOnScreens(c.saved, screens), c.placed) << c.saved.x() << "," << c.saved.y();
}

TEST_F(MainDlgSizeTest, CountsFollowImportWipeDeleteGoAndPrevList) {
    CMainDlg& dlg = Open();
    EXPECT_EQ(Count(res::IDC_STATIC_INPUT_COUNT), QStringLiteral("0 names"));
    EXPECT_EQ(Count(res::IDC_STATIC_OUTPUT_COUNT), QStringLiteral("0 names"));
    // The labels of the lists stay as they are.
    EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("IDC_STATIC_INPUT_LIST"))->text(),
              QStringLiteral("Input List"));

    std::string text;
    for (int i = 0; i < 1234; ++i)
        text += "name" + std::to_string(i) + ".com\n";
    text += "one.com\n";
    const QString path = m_dir.filePath(QStringLiteral("names.txt"));
    test::WriteFileBytes(path, QByteArray::fromStdString(text));
    seam::QueueChooserFile(path);
    Click(res::IDC_IMPORT_NAMES);
    EXPECT_EQ(Count(res::IDC_STATIC_INPUT_COUNT), QStringLiteral("1,235 names"));

    dlg.InputView().SetItemSelected(1234, true);
    Click(res::IDC_DELETE_INPUT);
    EXPECT_EQ(Count(res::IDC_STATIC_INPUT_COUNT), QStringLiteral("1,234 names"));

    Click(res::IDC_GO);
    m_engine.WaitForRun();
    dlg.OnTimer(res::IDT_REFRESH);
    EXPECT_EQ(Count(res::IDC_STATIC_OUTPUT_COUNT), QStringLiteral("1,234 names"));

    seam::QueueMessageBoxAnswer(MsgAnswer::Yes);
    Click(res::IDC_WIPE_OUTPUT);
    EXPECT_EQ(Count(res::IDC_STATIC_OUTPUT_COUNT), QStringLiteral("0 names"));

    // Prev List brings back what the last window saved.
    m_dlg.reset();
    m_engine.EmptyList(ListId::Input);
    CMainDlg& again = Open();
    EXPECT_EQ(Count(res::IDC_STATIC_INPUT_COUNT), QStringLiteral("0 names"));
    Click(res::IDC_PREV_LIST);
    EXPECT_EQ(Count(res::IDC_STATIC_INPUT_COUNT), QStringLiteral("1,234 names"));
    (void)again;
}

TEST_F(MainDlgSizeTest, DuringARunTheOutputCountSaysHowManyWereRead) {
    CMainDlg& dlg = Open();
    m_engine.SetBusyForTest(true, 3'100'000);  // a run that has read 3,100,000 names so far
    FillList(m_engine, ListId::Output, std::vector<std::string>{"a.com", "b.com"});
    dlg.OnTimer(res::IDT_REFRESH);
    EXPECT_EQ(Count(res::IDC_STATIC_OUTPUT_COUNT), QStringLiteral("2 kept of 3,100,000 read"));
    m_engine.SetBusyForTest(false);
    dlg.OnTimer(res::IDT_REFRESH);
    EXPECT_EQ(Count(res::IDC_STATIC_OUTPUT_COUNT), QStringLiteral("2 names"));
}

}  // namespace
}  // namespace velkarn

namespace velkarn {
namespace {

// Eight-digit counts during a run beside "Output List": at every width from
// the smallest window up, the count stands clear of the caption's text and
// shows whole, in the longest form that fits.
TEST_F(MainDlgSizeTest, TheCountsNeverOverlapTheirCaptionsAtAnySize) {
    CMainDlg& dlg = Open();
    const QSize smallest = dlg.minimumSize();
    auto* outputCaption =
        m_dlg->findChild<QLabel*>(QString::fromLatin1(res::IDC_STATIC_OUTPUT_LIST.name));
    auto* inputCaption =
        m_dlg->findChild<QLabel*>(QString::fromLatin1(res::IDC_STATIC_INPUT_LIST.name));
    auto* outputCount =
        m_dlg->findChild<QLabel*>(QString::fromLatin1(res::IDC_STATIC_OUTPUT_COUNT.name));
    auto* inputCount =
        m_dlg->findChild<QLabel*>(QString::fromLatin1(res::IDC_STATIC_INPUT_COUNT.name));
    ASSERT_TRUE(outputCaption && inputCaption && outputCount && inputCount);

    // (The counts are set on the views directly: filling 27 million names is
    // too slow for a test.)
    m_engine.SetBusyForTest(true, 21'585'920);
    dlg.OutputView().SetItemCount(2'717'499);
    dlg.InputView().SetItemCount(27'174'990);
    QStringList forms;
    for (int extra : {0, 40, 120, 400}) {
        dlg.resize(smallest + QSize(extra + 1, 0));
        dlg.resize(smallest + QSize(extra, 0));
        const QString shown = outputCount->text();
        forms << shown;
        for (auto [caption, count] :
             {std::pair{outputCaption, outputCount}, std::pair{inputCaption, inputCount}}) {
            SCOPED_TRACE(
                QStringLiteral("%1 wider: %2").arg(extra).arg(count->text()).toStdString());
            const int captionEnd =
                caption->x() + caption->fontMetrics().horizontalAdvance(caption->text());
            const int textWidth = count->fontMetrics().horizontalAdvance(count->text());
            // Right-aligned: the text starts where the label ends less its width.
            const int textStart = count->geometry().right() + 1 - textWidth;
            EXPECT_GT(textStart, captionEnd);
            EXPECT_LE(textWidth, count->contentsRect().width());
            EXPECT_FALSE(count->text().contains(QChar(0x2026)));  // nothing elided
            EXPECT_TRUE(count->text().startsWith(
                count == outputCount ? QStringLiteral("2,717,499") : QStringLiteral("27,174,990")));
        }
    }
    // The smallest window shows a shorter form; a wide one the whole sentence.
    EXPECT_NE(forms.front(), QStringLiteral("2,717,499 kept of 21,585,920 read"));
    EXPECT_TRUE(forms.front().contains(QStringLiteral("21,585,920")))
        << forms.front().toStdString();
    EXPECT_EQ(forms.back(), QStringLiteral("2,717,499 kept of 21,585,920 read"));
    m_engine.SetBusyForTest(false);
}

}  // namespace
}  // namespace velkarn
