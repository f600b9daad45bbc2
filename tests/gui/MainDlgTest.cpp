/*
 * Clicks and types at the main window over a shared engine, settings store and program folder,
 * then reads back the lists, labels and message texts. Names are put in m_engine directly, Open()
 * makes the window, and resetting m_dlg ends it, which is the moment the lists are saved. The
 * engine outlives the window, so a new start of the program is played by emptying its lists and
 * opening again. Answers to message boxes are queued before the action that raises them, and
 * TakeMessageBoxTexts returns what was shown. The output view and the Go caption catch up at a
 * refresh tick, which a test can force through OnTimer.
 */
#include <gtest/gtest.h>

#include "core/list/WordLists.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "GuiTestUtil.h"
#include "MainDlgFixture.h"
#include "core/list/ListFiles.h"
#include "core/run/FilterRun.h"
#include "core/run/FilterThreads.h"
#include "core/run/RunHold.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/storage/Settings.h"
#include "gui/MainDlg.h"
#include "gui/Resource.h"
#include "gui/listctrl/StyledListCtrl.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

namespace velkarn {
namespace {

using test::FillList;
using test::Names;
namespace mb = velkarn::testing;

// The controls carry their resource names as Qt object names, so this string is the key for
// findChild and for comparing with objectName().
QString Name(res::ResourceId id) {
    return QString::fromLatin1(id.name);
}

size_t Size(const EngineState& engine, ListId list) {
    return engine.GetCount(list);
}

class MainDlgTest : public test::MainDlgFixture {
protected:
    MainDlgTest() : MainDlgFixture({}) {}
    // The busy flag is dropped before the base class cleans up: a busy window refuses to close,
    // and a failed ASSERT can leave a test before it has cleared the flag itself.
    void TearDown() override {
        m_engine.SetBusyForTest(false);
        MainDlgFixture::TearDown();
    }
    // Where a window saves both lists when it ends and where Prev List reads them. Tests also
    // write, cut or block this path to provoke the error messages.
    std::filesystem::path ListsFile() const { return Folder() / kListsFileName; }
    // Gives null when no child has that name or when it is not a T, so T must match the control's
    // class where the result is used unchecked.
    template <typename T>
    T* Child(res::ResourceId id) const {
        return m_dlg->findChild<T*>(Name(id));
    }
    // The click goes to the viewport because that is the widget of a scroll area that takes mouse
    // events, and the row's rectangle is measured in it. The row must be scrolled into view.
    // Control adds the row to the selection, and Shift extends the selection from the row clicked
    // before.
    void ClickRow(CStyledListCtrl& view, int row, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, mods, view.GetItemRect(row).center());
    }
};

TEST_F(MainDlgTest, HasEveryControlInTemplateOrderWithItsText) {
    CMainDlg& dlg = Open();
    struct Expected {
        res::ResourceId id;
        const char* className;
        const char* text;
    };
    using namespace res;
    // The order of this table is part of the test: it is compared position by position with the
    // window's children and, further down, with the tab order. A control added to the template
    // needs its entry at the same place.
    const std::vector<Expected> expected = {
        {IDC_ADD_NAMES, "QPushButton", "&Add Names"},
        {IDC_IMPORT_NAMES, "QPushButton", "&Import Names..."},
        {IDC_PREV_LIST, "QPushButton", "&Prev List"},
        {IDC_FILTER_SETUP, "QPushButton", "&Filter Setup"},
        {IDC_PROCESSOR, "QPushButton", "Processor"},
        {IDC_STATIC_INPUT_LIST, "QLabel", "Input List"},
        {IDC_INPUT_LIST, "velkarn::CStyledListCtrl", ""},
        {IDC_STATIC_OUTPUT_LIST, "QLabel", "Output List"},
        {IDC_OUTPUT_LIST, "velkarn::CStyledListCtrl", ""},
        {IDC_DELETE_INPUT, "QPushButton", "&Delete Selected"},
        {IDC_GO, "QPushButton", "&Go >>"},
        {IDC_DELETE_OUTPUT, "QPushButton", "&Delete Selected"},
        {IDC_EXPORT_OUTPUT, "QPushButton", "Export &Output"},
        {IDC_STATIC_GROUP, "QGroupBox", ""},
        {IDC_ABOUT, "QPushButton", "&About..."},
        {IDC_CHECK_FOR_UPDATES, "QPushButton", "&Check For Updates..."},
        {IDC_MORE_SOFTWARE, "QPushButton", "&More Software..."},
        {IDC_TRAY, "QPushButton", "&Tray"},
        {ID_CANCEL, "QPushButton", "&Close"},
        {IDC_STATIC_LINE, "QFrame", ""},
        {IDC_PROGRESS, "QProgressBar", ""},
        {IDC_WIPE_INPUT, "QPushButton", "Wipe"},
        {IDC_WIPE_OUTPUT, "QPushButton", "Wipe"},
    };
    // QObject lists children in the order they were created, so this keeps the template order. The
    // cast leaves out children that are not widgets, such as timers or actions.
    std::vector<QWidget*> widgets;
    for (QObject* child : dlg.children())
        if (auto* w = qobject_cast<QWidget*>(child))
            widgets.push_back(w);
    // The template's controls, then the two count labels the window adds.
    ASSERT_EQ(widgets.size(), expected.size() + 2);
    EXPECT_EQ(widgets[expected.size()]->objectName(), Name(IDC_STATIC_INPUT_COUNT));
    EXPECT_EQ(widgets[expected.size() + 1]->objectName(), Name(IDC_STATIC_OUTPUT_COUNT));
    // The size check above is an ASSERT because this loop indexes widgets by the table's positions
    // and would run past the end if there were fewer.
    for (size_t i = 0; i < expected.size(); ++i) {
        QWidget* w = widgets[i];
        EXPECT_EQ(w->objectName(), Name(expected[i].id)) << "position " << i;
        EXPECT_STREQ(w->metaObject()->className(), expected[i].className) << expected[i].id.name;
        EXPECT_TRUE(w->isVisible() && w->isEnabled()) << expected[i].id.name;
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(b->text(), QString::fromUtf8(expected[i].text));
        }
        if (auto* l = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(l->text(), QString::fromUtf8(expected[i].text));
        }
    }
    // The tab order is the template order.
    std::vector<QString> tabOrder;
    // Qt's focus chain is a ring that also holds widgets Tab never stops at. The walk therefore
    // filters by focus policy and ends on returning to Add Names. The test has to come after the
    // step, as the start is also the stop.
    QWidget* w = Child<QPushButton>(IDC_ADD_NAMES);
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            tabOrder.push_back(w->objectName());
        w = w->nextInFocusChain();
    } while (w != Child<QPushButton>(IDC_ADD_NAMES));
    std::vector<QString> expectedTabs;
    // Push buttons and the two lists take the Tab key. Labels, the group box, the line and the
    // progress bar do not, so they are left out of the expected order.
    for (const Expected& e : expected)
        if (std::string(e.className) == "QPushButton" ||
            std::string(e.className) == "velkarn::CStyledListCtrl")
            expectedTabs.push_back(Name(e.id));
    EXPECT_EQ(tabOrder, expectedTabs);

    EXPECT_TRUE(Child<QPushButton>(IDC_GO)->isDefault());
    // The caption comes from the branding texts (MainDlgBrandingTest).
    EXPECT_FALSE(dlg.windowTitle().isEmpty());
    // The template's size is the window's default and smallest; it may grow.
    EXPECT_EQ(dlg.minimumSize(), dlg.size());
    // The minimum equals the size at opening, so this and the maximize hint show that the window
    // can be enlarged and was not given a fixed size.
    EXPECT_GT(dlg.maximumSize().width(), dlg.size().width());
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dlg.windowIcon().isNull());
    EXPECT_EQ(dlg.ProgressBar().minimum(), 0);
    EXPECT_EQ(dlg.ProgressBar().maximum(), 100);
    EXPECT_EQ(dlg.ProgressBar().value(), 0);
}

TEST_F(MainDlgTest, ControlsAreArrangedAsTheTemplateLaysThemOut) {
    CMainDlg& dlg = Open();
    using namespace res;
    // Geometries are relative to the parent, so they can be compared with one another because the
    // controls are direct children of the dialog. The lookup is as QWidget, which suits any
    // control class, and the name must exist.
    auto geo = [&](res::ResourceId id) { return dlg.findChild<QWidget*>(Name(id))->geometry(); };
    // Five buttons in a row at the top, left to right.
    const ResourceId top[] = {IDC_ADD_NAMES, IDC_IMPORT_NAMES, IDC_PREV_LIST, IDC_FILTER_SETUP,
                              IDC_PROCESSOR};
    // QRect::right() is the last pixel inside, left + width - 1. A button at 10 that is 50 wide
    // ends at 59, so a neighbour starting at 60 passes and one starting at 59 overlaps and fails.
    for (size_t i = 1; i < std::size(top); ++i) {
        EXPECT_EQ(geo(top[i]).top(), geo(top[0]).top());
        EXPECT_GT(geo(top[i]).left(), geo(top[i - 1]).right());
    }
    EXPECT_GT(geo(IDC_STATIC_LINE).top(), geo(IDC_ADD_NAMES).bottom());
    EXPECT_LT(geo(IDC_STATIC_LINE).bottom(), geo(IDC_STATIC_INPUT_LIST).top());
    // Two lists of equal size side by side under their labels.
    const QRect in = geo(IDC_INPUT_LIST);
    const QRect out = geo(IDC_OUTPUT_LIST);
    EXPECT_EQ(in.size(), out.size());
    EXPECT_EQ(in.top(), out.top());
    EXPECT_GT(out.left(), in.right());
    EXPECT_LT(geo(IDC_STATIC_INPUT_LIST).bottom(), in.top());
    EXPECT_EQ(geo(IDC_STATIC_OUTPUT_LIST).left(), out.left());
    // Under each list its three buttons, left to right, within the list's width.
    for (const auto& [list, row] :
         {std::pair{in, std::vector<ResourceId>{IDC_DELETE_INPUT, IDC_WIPE_INPUT, IDC_GO}},
          std::pair{out, std::vector<ResourceId>{IDC_DELETE_OUTPUT, IDC_WIPE_OUTPUT,
                                                 IDC_EXPORT_OUTPUT}}}) {
        // The outer two buttons line up with the edges of their list. With the left-to-right check
        // below, this keeps the middle one within the list's width too.
        EXPECT_EQ(geo(row.front()).left(), list.left());
        EXPECT_EQ(geo(row.back()).right(), list.right());
        for (size_t i = 0; i < row.size(); ++i) {
            EXPECT_GT(geo(row[i]).top(), list.bottom());
            if (i > 0) {
                EXPECT_GT(geo(row[i]).left(), geo(row[i - 1]).right());
            }
        }
    }
    // The frame holds the last five buttons; the progress bar spans the bottom.
    const QRect group = geo(IDC_STATIC_GROUP);
    EXPECT_GT(group.top(), geo(IDC_GO).bottom());
    for (ResourceId id : {IDC_ABOUT, IDC_CHECK_FOR_UPDATES, IDC_MORE_SOFTWARE, IDC_TRAY, ID_CANCEL})
        EXPECT_TRUE(group.contains(geo(id))) << id.name;
    const QRect progress = geo(IDC_PROGRESS);
    EXPECT_GT(progress.top(), group.bottom());
    EXPECT_EQ(progress.left(), in.left());
    EXPECT_EQ(progress.right(), out.right());
    // Together with the next check this puts the bar near the lower edge without fixing its exact
    // place: in a window 400 high, a bottom of 381 to 399 passes.
    EXPECT_LT(progress.bottom(), dlg.height());
    EXPECT_GT(progress.bottom(), dlg.height() - 20);
}

TEST_F(MainDlgTest, ListViewsStartEmptyWithTheirColumnsAndSections) {
    // Stored before Open() because the window reads the row height when it is made. The value is a
    // percentage and belongs to the input list's section, so the output list must not change with
    // it.
    m_store.WriteProfileInt(settings::kSectionInputList, settings::kRowHeight.name, 200);
    CMainDlg& dlg = Open();
    for (CStyledListCtrl* view : {&dlg.InputView(), &dlg.OutputView()}) {
        EXPECT_EQ(view->GetItemCount(), 0);
        EXPECT_EQ(view->GetEmptyText(), QStringLiteral("The list is empty"));
        ASSERT_EQ(view->GetColumnCount(), 2);
        EXPECT_EQ(view->GetColumnHeading(0), QStringLiteral("#"));
        EXPECT_EQ(view->GetColumnWidth(0), 48);
        EXPECT_EQ(view->GetColumnHeading(1), QStringLiteral("Domains"));
        // The name column takes what the number column leaves: the client width less 48 for "#"
        // and 2 pixels kept free.
        EXPECT_EQ(view->GetColumnWidth(1), view->GetClientWidth() - 50);
        EXPECT_TRUE(view->ShowsSelectionAlways());
    }
    EXPECT_EQ(dlg.InputView().GetSection(), "Input List");
    EXPECT_EQ(dlg.OutputView().GetSection(), "Output List");
    EXPECT_EQ(dlg.InputView().GetRowHeight(), 28);  // 14 x 200 / 100
    // Nothing was stored in the output list's section, so this view has the default height, which
    // shows that the two sections are read apart.
    EXPECT_EQ(dlg.OutputView().GetRowHeight(), 18);
    // The headings of the input list do not react to clicks while those of the output list do, so
    // the two views are not set up alike.
    EXPECT_FALSE(dlg.InputView().GetHeaderCtrl()->sectionsClickable());
    EXPECT_TRUE(dlg.OutputView().GetHeaderCtrl()->sectionsClickable());
}

TEST_F(MainDlgTest, RowsShowTheirNumberAndName) {
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i)
        names.push_back("name" + std::to_string(i) + ".com");
    FillList(m_engine, ListId::Input, names);
    FillList(m_engine, ListId::Output, {"out.com"});
    CMainDlg& dlg = Open();
    // Filling the engine directly does not tell the window, so the input view is given its row
    // count by hand.
    dlg.InputView().SetItemCount(12);
    // The number column shows the row index plus one, so row 9 reads "10".
    EXPECT_EQ(dlg.InputView().GetItemText(9, 0), "10");
    EXPECT_EQ(dlg.InputView().GetItemText(9, 1), "name9.com");
    EXPECT_EQ(dlg.InputView().GetItemText(0, 0), "1");
    // The text is fetched from the engine's list by row, not kept in the view: this test sets no
    // count on the output view, and row 0 still reads its name.
    EXPECT_EQ(dlg.OutputView().GetItemText(0, 1), "out.com");
    // A row the list no longer has reads as empty.
    EXPECT_EQ(dlg.InputView().GetItemText(12, 1), "");
    EXPECT_EQ(dlg.OutputView().GetItemText(1, 1), "");
    // There are two columns, 0 and 1, so column 2 has no text even in a row that exists.
    EXPECT_EQ(dlg.InputView().GetItemText(3, 2), "");
}

TEST_F(MainDlgTest, DeleteSelectedRemovesTheFirstEqualNameOfEachSelectedText) {
    FillList(m_engine, ListId::Input, {"dup.com", "other.com", "DUP.com", "keep.com", "gone.com"});
    CMainDlg& dlg = Open();
    dlg.InputView().SetItemCount(5);
    // Row 2 is "DUP.com" and row 4 is "gone.com". Deleting goes by text and ignores case, so the
    // first match for "DUP.com" is "dup.com" in row 0. That one goes, and the row that was clicked
    // stays.
    ClickRow(dlg.InputView(), 2);
    ClickRow(dlg.InputView(), 4, Qt::ControlModifier);
    Click(res::IDC_DELETE_INPUT);
    EXPECT_EQ(Names(m_engine, ListId::Input),
              (std::vector<std::string>{"other.com", "DUP.com", "keep.com"}));
    EXPECT_EQ(dlg.InputView().GetItemCount(), 3);
    // The rows below a deleted one move up, so a selection kept by index would now mark other
    // names. It is cleared instead.
    EXPECT_EQ(dlg.InputView().GetSelectedCount(), 0);

    // Nothing selected: the list stays.
    Click(res::IDC_DELETE_INPUT);
    EXPECT_EQ(Size(m_engine, ListId::Input), 3u);

    // Every row selected: the list is empty, without a question, as Wipe leaves it.
    ClickRow(dlg.InputView(), 0);
    // The plain click on row 0 sets the anchor and Shift extends to row 2, which selects all three
    // remaining rows.
    ClickRow(dlg.InputView(), 2, Qt::ShiftModifier);
    ASSERT_EQ(dlg.InputView().GetSelectedCount(), 3);
    Click(res::IDC_DELETE_INPUT);
    EXPECT_EQ(Size(m_engine, ListId::Input), 0u);
    EXPECT_EQ(dlg.InputView().GetItemCount(), 0);
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());

    FillList(m_engine, ListId::Output, {"a.com", "b.com"});
    // The output view takes its count from the engine at a refresh tick. Without this tick there
    // would be no row 1 to click.
    dlg.OnTimer(res::IDT_REFRESH);
    ClickRow(dlg.OutputView(), 1);
    Click(res::IDC_DELETE_OUTPUT);
    EXPECT_EQ(Names(m_engine, ListId::Output), (std::vector<std::string>{"a.com"}));
    EXPECT_EQ(dlg.OutputView().GetItemCount(), 1);
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());
}

TEST_F(MainDlgTest, WipeAsksOnlyForMoreThanFiveNames) {
    CMainDlg& dlg = Open();
    // One wipe: the button, its list and view, how many names are there before, the answer if a
    // question is expected, and how many names must be left.
    struct Case {
        res::ResourceId button;
        ListId list;
        CStyledListCtrl* view;
        int names;
        std::optional<MsgAnswer> answer;  // asked, and answered so
        size_t left;
    };
    const QString inputQuestion = QStringLiteral("Empty the input list?");
    const QString outputQuestion = QStringLiteral("Empty the output list?");
    using res::IDC_WIPE_INPUT;
    using res::IDC_WIPE_OUTPUT;
    // The limit lies between 5 and 6: five names go without a word, six bring up the question. No
    // and Cancel both leave the list whole, and Yes empties it.
    const std::vector<Case> cases = {
        {IDC_WIPE_INPUT, ListId::Input, &dlg.InputView(), 5, std::nullopt, 0},
        {IDC_WIPE_INPUT, ListId::Input, &dlg.InputView(), 1, std::nullopt, 0},
        {IDC_WIPE_INPUT, ListId::Input, &dlg.InputView(), 6, MsgAnswer::No, 6},
        {IDC_WIPE_INPUT, ListId::Input, &dlg.InputView(), 6, MsgAnswer::Cancel, 6},
        {IDC_WIPE_INPUT, ListId::Input, &dlg.InputView(), 6, MsgAnswer::Yes, 0},
        {IDC_WIPE_OUTPUT, ListId::Output, &dlg.OutputView(), 5, std::nullopt, 0},
        {IDC_WIPE_OUTPUT, ListId::Output, &dlg.OutputView(), 7, MsgAnswer::No, 7},
        {IDC_WIPE_OUTPUT, ListId::Output, &dlg.OutputView(), 7, MsgAnswer::Yes, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (int i = 0; i < c.names; ++i)
            names.push_back("n" + std::to_string(i) + ".com");
        // FillList replaces what is in the list. A case that ends with names left, such as 6 after
        // No, therefore does not add to the count of the next one.
        FillList(m_engine, c.list, names);
        c.view->SetItemCount(c.names);
        // An answer is queued just for the cases that expect a question, so none is left over to
        // answer a box in a later case.
        if (c.answer)
            mb::QueueMessageBoxAnswer(*c.answer);
        Click(c.button);
        const QStringList asked = mb::TakeMessageBoxTexts();
        if (c.answer)
            EXPECT_EQ(asked, QStringList{c.list == ListId::Input ? inputQuestion : outputQuestion})
                << c.button.name << " with " << c.names;
        else
            EXPECT_TRUE(asked.isEmpty()) << c.button.name << " with " << c.names;
        EXPECT_EQ(Size(m_engine, c.list), c.left) << c.button.name << " with " << c.names;
        EXPECT_EQ(c.view->GetItemCount(), static_cast<int>(c.left));
    }
}

TEST_F(MainDlgTest, PrevListRestoresWhatTheLastWindowSaved) {
    // The repeated name is there to show that saving and loading keep duplicates in the input list
    // and their order.
    FillList(m_engine, ListId::Input, {"dup.com", "dup.com", "b.com"});
    FillList(m_engine, ListId::Output, {"x.com"});
    Open();
    m_dlg.reset();  // the window ends: both lists are saved
    ASSERT_TRUE(std::filesystem::exists(ListsFile()));

    // The next run of the program starts with empty lists.
    m_engine.EmptyList(ListId::Input);
    m_engine.EmptyList(ListId::Output);
    CMainDlg& dlg = Open();
    // The question is about losing names, so with both lists empty the load starts at once.
    Click(res::IDC_PREV_LIST);  // both lists empty: nothing asked
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());
    EXPECT_EQ(Names(m_engine, ListId::Input),
              (std::vector<std::string>{"dup.com", "dup.com", "b.com"}));
    EXPECT_EQ(Names(m_engine, ListId::Output), (std::vector<std::string>{"x.com"}));
    EXPECT_EQ(dlg.InputView().GetItemCount(), 3);
    EXPECT_EQ(dlg.OutputView().GetItemCount(), 0);  // until the next tick
    // The load sets the input view's count itself but leaves the output view to the timer, as a
    // run does.
    dlg.OnTimer(res::IDT_REFRESH);
    EXPECT_EQ(dlg.OutputView().GetItemCount(), 1);

    // With names present it asks first; only Yes goes on.
    const QString question = QStringLiteral(
        "This will wipe the current input & output lists and then try to load the\r\nlists that "
        "were present the last time the software was run.\r\n\r\nAre you sure?");
    FillList(m_engine, ListId::Input, {"new.com"});
    // Cancel must count as No here: anything but Yes leaves the current names and does not read
    // the file.
    for (MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Cancel}) {
        mb::QueueMessageBoxAnswer(answer);
        Click(res::IDC_PREV_LIST);
        EXPECT_EQ(mb::TakeMessageBoxTexts(), QStringList{question});
        EXPECT_EQ(Names(m_engine, ListId::Input), (std::vector<std::string>{"new.com"}));
    }
    mb::QueueMessageBoxAnswer(MsgAnswer::Yes);
    Click(res::IDC_PREV_LIST);
    EXPECT_EQ(mb::TakeMessageBoxTexts(), QStringList{question});
    // The second window has not ended yet, so the file still holds the first one's three names.
    // They replace "new.com"; had they been added to it, the count would be 4.
    EXPECT_EQ(Size(m_engine, ListId::Input), 3u);
}

TEST_F(MainDlgTest, EndingWithEmptyListsLeavesTheSavedFileAlone) {
    FillList(m_engine, ListId::Input, {"kept.com"});
    Open();
    m_dlg.reset();
    // The path goes through UTF-16, so a program folder with letters outside ASCII reaches Qt
    // unchanged whatever the platform's narrow encoding is.
    QFile file(QString::fromStdU16String(ListsFile().u16string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();

    // A window that ends with nothing in its lists skips the save. Otherwise opening and closing
    // the program once would destroy what Prev List could still bring back.
    m_engine.EmptyList(ListId::Input);
    Open();
    m_dlg.reset();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), saved);
}

TEST_F(MainDlgTest, PrevListWithoutAFileEmptiesBothListsSilently) {
    FillList(m_engine, ListId::Input, {"a.com"});
    FillList(m_engine, ListId::Output, {"b.com"});
    CMainDlg& dlg = Open();
    // The view is given a row so that the count of 0 at the end proves the window reset it, and
    // not that it was never set.
    dlg.InputView().SetItemCount(1);
    mb::QueueMessageBoxAnswer(MsgAnswer::Yes);
    // The lists are wiped before the file is looked for, so a missing file still leaves them
    // empty. It is not treated as an error and brings no message.
    Click(res::IDC_PREV_LIST);
    EXPECT_EQ(mb::TakeMessageBoxTexts().size(), 1);  // the question only
    EXPECT_EQ(Size(m_engine, ListId::Input), 0u);
    EXPECT_EQ(Size(m_engine, ListId::Output), 0u);
    EXPECT_EQ(dlg.InputView().GetItemCount(), 0);
}

TEST_F(MainDlgTest, PrevListReportsACutShortFileAndKeepsWhatWasRead) {
    CSerStringArray input(false);
    CSerStringArray output(true);
    for (const char* name : {"first.com", "second.com", "third.com"})
        input.AddName(name);
    output.AddName("out.com");
    // The input list is written ahead of the output list, so cutting the file inside the input
    // names also removes the whole output list.
    ASSERT_TRUE(SaveListsFile(ListsFile(), input, output));
    // Cut inside the second name of the input list.
    std::filesystem::resize_file(ListsFile(), 20);

    CMainDlg& dlg = Open();
    // This answer is for the damage report. The engine's lists are empty, so Prev List asks no
    // question first.
    mb::QueueMessageBoxAnswer(MsgAnswer::Ok);
    Click(res::IDC_PREV_LIST);
    const std::vector<std::string> read = Names(m_engine, ListId::Input);
    // A stop and not just a failure, since front() below must not be called on an empty vector.
    ASSERT_FALSE(read.empty());
    EXPECT_LT(read.size(), 3u);
    EXPECT_EQ(read.front(), "first.com");
    // The single second argument fills both places of %2. The total equals the input count because
    // no output name could be read.
    EXPECT_EQ(mb::TakeMessageBoxTexts(),
              QStringList{QStringLiteral("%1 is damaged: An attempt was made to access an unnamed "
                                         "file past its end.\nThe lists are incomplete: %2 names "
                                         "were loaded (%2 input, 0 output).")
                              .arg(FromPath(ListsFile()))
                              .arg(read.size())});
    EXPECT_EQ(Size(m_engine, ListId::Output), 0u);
    EXPECT_EQ(dlg.InputView().GetItemCount(), static_cast<int>(read.size()));
}

TEST_F(MainDlgTest, AFailedSaveIsShownInAMessageBox) {
    // A folder where the file should be: the save cannot replace it.
    std::filesystem::create_directory(ListsFile());
    FillList(m_engine, ListId::Input, {"a.com"});
    Open();
    mb::QueueMessageBoxAnswer(MsgAnswer::Ok);
    // The save runs while the window is being destroyed and its message box comes up from there,
    // so the answer has to be queued before the reset.
    m_dlg.reset();
    const QStringList shown = mb::TakeMessageBoxTexts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(FromPath(ListsFile()))) << shown[0].toStdString();
    // The failed save must not have removed or replaced what stood at the path.
    EXPECT_TRUE(std::filesystem::is_directory(ListsFile()));
}

TEST_F(MainDlgTest, ListsThatCannotBeSavedAtCloseAreTold) {
    CSerStringArray input(false);
    input.AddName("earlier.com");
    ASSERT_TRUE(SaveListsFile(ListsFile(), input, CSerStringArray(true)));
    // The default option replaces the permissions, so the write bits of owner, group and others
    // all go. The message expected below names this as the reason.
    std::filesystem::permissions(ListsFile(), std::filesystem::perms::owner_read);
    const auto size = std::filesystem::file_size(ListsFile());
    FillList(m_engine, ListId::Input, {"a.com", "b.com"});
    Open();
    mb::QueueMessageBoxAnswer(MsgAnswer::Ok);
    m_dlg.reset();
    EXPECT_EQ(mb::TakeMessageBoxTexts(),
              QStringList{QStringLiteral("The input and output lists could not be saved.\n%1: the "
                                         "file is read-only\nPrev List will not bring them back.")
                              .arg(FromPath(ListsFile()))});
    EXPECT_EQ(std::filesystem::file_size(ListsFile()), size);
}

TEST_F(MainDlgTest, CloseEscapeAndCloseBoxAreRefusedWhileBusy) {
    CMainDlg& dlg = Open();
    // Raises the busy flag without a real run, so the window stays busy for as long as the test
    // needs and no thread can end it early.
    m_engine.SetBusyForTest(true);
    const QStringList busy{QStringLiteral("Busy!")};

    // Each attempt to close uses up one queued answer, so every route below queues its own and
    // takes the texts before the next begins.
    mb::QueueMessageBoxAnswer(MsgAnswer::Ok);
    Click(res::ID_CANCEL);
    EXPECT_EQ(mb::TakeMessageBoxTexts(), busy);
    EXPECT_TRUE(dlg.isVisible());

    mb::QueueMessageBoxAnswer(MsgAnswer::Ok);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(mb::TakeMessageBoxTexts(), busy);
    EXPECT_TRUE(dlg.isVisible());

    mb::QueueMessageBoxAnswer(MsgAnswer::Ok);
    // QWidget::close() returns false when the close event was ignored, which is how the refusal
    // reaches the caller.
    EXPECT_FALSE(dlg.close());
    EXPECT_EQ(mb::TakeMessageBoxTexts(), busy);
    EXPECT_TRUE(dlg.isVisible());

    mb::QueueMessageBoxAnswer(MsgAnswer::Ok);
    // The window has no OK button and Enter belongs to Go, so this command is sent straight to the
    // handler.
    dlg.OnCommand(res::ID_OK);
    EXPECT_EQ(mb::TakeMessageBoxTexts(), busy);
    EXPECT_TRUE(dlg.isVisible());

    // Enter goes to Go, which offers to abort the run.
    dlg.InputView().setFocus();
    mb::QueueMessageBoxAnswer(MsgAnswer::No);
    // The key goes to the list, which has the focus, and must be passed on to the dialog's default
    // button. Answering No leaves the abort flag unset, so the run would go on.
    QTest::keyClick(&dlg.InputView(), Qt::Key_Return);
    EXPECT_EQ(mb::TakeMessageBoxTexts(), QStringList{QStringLiteral("Abort ?")});
    EXPECT_FALSE(m_engine.Run().AbortAsked());
    EXPECT_TRUE(dlg.isVisible());

    m_engine.SetBusyForTest(false);
    // The same key that was refused above now closes the window, without a box, as the flag is
    // down.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(MainDlgTest, GoFiltersTheInputAndTheTimerPutsTheCaptionBack) {
    FillList(
        m_engine, ListId::Input,
        {"WWW.ABC.COM", "my-shop.com", "abc.de", "a.de", "Abc.com", "awww.shop.com", "lazy.net"});
    // Left from before the run: it must be missing from the result, which shows that Go empties
    // the output list first.
    FillList(m_engine, ListId::Output, {"stale.com"});
    CMainDlg& dlg = Open();
    Click(res::IDC_GO);
    // Go changes its caption within the click and a tick puts it back, so this holds even if so
    // short a run has already finished.
    EXPECT_EQ(dlg.GoButton().text(), QStringLiteral("Abort!"));
    m_engine.WaitForRun();
    EXPECT_EQ(Names(m_engine, ListId::Output),
              (std::vector<std::string>{"abc.com", "abc.de", "ashop.com"}));
    EXPECT_EQ(Names(m_engine, ListId::Input).size(), 7u);  // a run never changes the input

    // The window's own two-second timer shows the rows and restores the caption.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return dlg.GoButton().text() == QStringLiteral("&Go >>"); }, 5000));
    // Counts, text and progress are read after the wait because the tick that restores the caption
    // also brings the rows. Five seconds leave room for two ticks of the two-second timer.
    EXPECT_EQ(dlg.OutputView().GetItemCount(), 3);
    EXPECT_EQ(dlg.OutputView().GetItemText(2, 1), "ashop.com");
    EXPECT_EQ(dlg.ProgressBar().value(), 0);
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());
}

TEST_F(MainDlgTest, GoReportsACutShortWordListsFileAndStillRuns) {
    CSerStringArray start(true);
    start.AddName("my");
    CSerStringArray empty(true);
    ASSERT_TRUE(SaveWordLists(Folder() / kWordListsFileName, WordLists{start, empty, empty}));
    std::filesystem::resize_file(Folder() / kWordListsFileName, 10);
    FillList(m_engine, ListId::Input, {"shop.com"});
    CMainDlg& dlg = Open();
    mb::QueueMessageBoxAnswer(MsgAnswer::Ok);
    // The word lists are read inside the click, before the run starts, so the report is already
    // answered when it returns. The caption then shows that the damage did not stop the run.
    Click(res::IDC_GO);
    EXPECT_EQ(mb::TakeMessageBoxTexts(),
              QStringList{QStringLiteral("%1 is damaged: An attempt was made to access an unnamed "
                                         "file past its end.\nThe word lists read from it are "
                                         "incomplete; the run uses what could be read.")
                              .arg(FromPath(Folder() / kWordListsFileName))});
    EXPECT_EQ(dlg.GoButton().text(), QStringLiteral("Abort!"));
    m_engine.WaitForRun();
    dlg.OnTimer(res::IDT_REFRESH);
    EXPECT_EQ(dlg.GoButton().text(), QStringLiteral("&Go >>"));
    // The input passes although the word lists were cut, so the run went to its end with what
    // could be read.
    EXPECT_EQ(Names(m_engine, ListId::Output), (std::vector<std::string>{"shop.com"}));
}

TEST_F(MainDlgTest, GoNamesAWordListsFileWhoseExcludeWordsAreDamaged) {
    CSerStringArray none(true);
    CSerStringArray exclude(true);
    exclude.AddName("bet");
    exclude.AddName("casino");
    const std::filesystem::path file = Folder() / kWordListsFileName;
    ASSERT_TRUE(SaveWordLists(file, WordLists{none, none, none, exclude}));
    // Taking bytes off the end leaves the front of the file whole, so the damage has to be noticed
    // at its tail and not in the first list read.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 3);
    // The exclude filter is switched on so that this run has a use for those words.
    m_store.WriteProfileInt(settings::kExcludeFilter.section, settings::kExcludeFilter.name, 1);
    FillList(m_engine, ListId::Input, {"goodname.com"});
    Open();
    mb::QueueMessageBoxAnswer(MsgAnswer::Ok);
    Click(res::IDC_GO);
    const QStringList texts = mb::TakeMessageBoxTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(FromPath(file) + QStringLiteral(" is damaged")))
        << texts[0].toStdString();
    // The run was started in spite of the report and has to end before the fixture is taken down,
    // as a busy window refuses to close.
    m_engine.WaitForRun();
}

TEST_F(MainDlgTest, AbortKeepsTheNamesProducedSoFar) {
    std::vector<std::string> names;
    for (int i = 0; i < 100000; ++i)
        names.push_back("name" + std::to_string(i) + ".com");
    FillList(m_engine, ListId::Input, names);
    // All the generated names contain "ame", so this filter rejects none of them. The output of a
    // run cut short is then the beginning of the input, which the comparison below relies on.
    m_words.m_anyWords.AddName("ame");
    m_store.WriteProfileInt(settings::kAnyFilter.section, settings::kAnyFilter.name, 1);
    CMainDlg& dlg = Open();
    // The run is held once its first batch is in the output list, far from
    // its end, and the test aborts it there while holding the list's lock.
    velkarn::testing::RunHold hold(RunPoint::BatchAdded);
    // The hold is set up before this click. Set up after it, the run could already be past its
    // first batch.
    Click(res::IDC_GO);
    ASSERT_EQ(dlg.GoButton().text(), QStringLiteral("Abort!"));
    ASSERT_TRUE(hold.WaitUntilHeld());

    size_t produced = 0;
    // While the callback runs, no batch can be added, so the size read here is exact at the moment
    // the abort is asked for.
    m_engine.WithList(ListId::Output, [&](const CSerStringArray& output) {
        EXPECT_TRUE(m_engine.Run().IsBusy());
        produced = output.GetSize();

        // The window cannot close while the run is busy.
        mb::QueueMessageBoxAnswer(MsgAnswer::Ok);
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_EQ(mb::TakeMessageBoxTexts(), QStringList{QStringLiteral("Busy!")});
        EXPECT_TRUE(dlg.isVisible());

        mb::QueueMessageBoxAnswer(MsgAnswer::Yes);
        dlg.GoButton().click();
        EXPECT_EQ(mb::TakeMessageBoxTexts(), QStringList{QStringLiteral("Abort ?")});
        EXPECT_TRUE(m_engine.Run().AbortAsked());
    });
    ASSERT_GT(produced, 0u);
    // Let go after the list's lock has been given back, so the run can take it, see the flag and
    // stop.
    hold.Release();

    m_engine.WaitForRun();
    const size_t kept = Size(m_engine, ListId::Output);
    // The names produced stay, plus at most the batch the sink had in hand
    // when it saw the flag (it takes the lock once a batch); the run stopped
    // long before the end.
    EXPECT_GE(kept, produced);
    // If a batch were 1,000 names and one had been added when the test looked, between 1,000 and
    // 2,000 names could be kept.
    EXPECT_LE(kept, produced + FilterThreads{}.batchNames);
    EXPECT_LT(kept, names.size() / 2);
    const std::vector<std::string> output = Names(m_engine, ListId::Output);
    // The output must match the first names of the input one for one, so the abort left no gap and
    // did not disturb the order.
    EXPECT_TRUE(std::equal(output.begin(), output.end(), names.begin()));
    dlg.OnTimer(res::IDT_REFRESH);
    EXPECT_EQ(dlg.GoButton().text(), QStringLiteral("&Go >>"));
    EXPECT_EQ(dlg.OutputView().GetItemCount(), static_cast<int>(kept));
    EXPECT_EQ(dlg.ProgressBar().value(), 0);

    // The count says the list is an aborted run's, until a run ends whole.
    auto* count = dlg.findChild<QLabel*>(QString::fromLatin1(res::IDC_STATIC_OUTPUT_COUNT.name));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), QLocale(QLocale::English).toString(static_cast<qulonglong>(kept)) +
                                 QStringLiteral(" names (aborted)"));
    // The hold has been released, so this run goes to the end. It starts from an empty output
    // list: 100,000 names and not the kept ones on top, and the "(aborted)" mark goes.
    Click(res::IDC_GO);
    m_engine.WaitForRun();
    dlg.OnTimer(res::IDT_REFRESH);
    EXPECT_EQ(count->text(), QStringLiteral("100,000 names"));
}

TEST_F(MainDlgTest, TimerShowsNewOutputRowsWithoutRedrawingOrScrolling) {
    CMainDlg& dlg = Open();
    CStyledListCtrl& view = dlg.OutputView();
    std::vector<int> asked;
    // Stands in for the view's text source: it notes which row is asked for and passes the request
    // on to the window, so the texts stay the same. A row that is asked for is a row being
    // painted.
    view.SetCellTextSource([&](int row, int column, std::string& text) {
        asked.push_back(row);
        dlg.OnGetDispInfo(res::IDC_OUTPUT_LIST, row, column, text);
    });
    FillList(m_engine, ListId::Output, {"a.com", "b.com", "c.com"});
    dlg.OnTimer(res::IDT_REFRESH);
    // Repaints are queued as events, so they have to be delivered before the recorded rows say
    // anything.
    QApplication::processEvents();
    // Makes sure that painting is recorded at all. Without this, the empty record at the end could
    // pass for the wrong reason.
    ASSERT_FALSE(asked.empty());

    asked.clear();
    FillList(m_engine, ListId::Output, {"a.com", "b.com", "c.com", "d.com", "e.com"});
    dlg.OnTimer(res::IDT_REFRESH);
    QApplication::processEvents();
    EXPECT_EQ(view.GetItemCount(), 5);
    // A row is asked for once per column, so the set folds the repeats. Rows 0 to 2 are missing
    // from it because they were already on screen and must not be drawn again.
    EXPECT_EQ(std::set<int>(asked.begin(), asked.end()), (std::set<int>{3, 4}));

    // A list longer than the view grows below without moving it.
    std::vector<std::string> many;
    for (int i = 0; i < 500; ++i)
        many.push_back("n" + std::to_string(i) + ".com");
    FillList(m_engine, ListId::Output, many);
    dlg.OnTimer(res::IDT_REFRESH);
    QApplication::processEvents();
    // The jump from 5 to 500 rows fills the visible part and draws it. That record is dropped so
    // the next step starts clean.
    asked.clear();
    many.push_back("more.com");
    FillList(m_engine, ListId::Output, many);
    dlg.OnTimer(res::IDT_REFRESH);
    QApplication::processEvents();
    EXPECT_EQ(view.GetTopIndex(), 0);
    EXPECT_EQ(view.GetItemCount(), 501);
    // The new row 500 lies below the visible part, so nothing on screen changes and no text is
    // fetched.
    EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace velkarn
