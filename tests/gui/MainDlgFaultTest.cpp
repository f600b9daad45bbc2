#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "GuiTestUtil.h"
#include "MainDlgFixture.h"
#include "core/base/FaultInjection.h"
#include "core/input/ImportNames.h"
#include "core/list/ListFiles.h"
#include "core/list/WordLists.h"
#include "core/run/FilterRun.h"
#include "core/run/FilterThreads.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/workspace/EngineState.h"
#include "gui/MainDlg.h"
#include "gui/Resource.h"
#include "gui/dialogs/ProgressDlg.h"
#include "gui/listctrl/StyledListCtrl.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/FileChooser.h"

// The main window when things go wrong: lists replaced under a view, memory
// running out, a close request in the middle of an import, a file that fails
// only when it is closed.
namespace velkarn {
namespace {

using test::FillList;
using test::Names;
namespace seam = velkarn::testing;
using Strings = std::vector<std::string>;

const QString kNoMemory = QStringLiteral("Not enough memory.");

class MainDlgFaultTest : public test::MainDlgFixture {
protected:
    MainDlgFaultTest() : MainDlgFixture({.fileChoosers = true}) {}
    void TearDown() override {
        for (int site = 0; site < static_cast<int>(FaultSite::Count); ++site)
            seam::InjectFault(static_cast<FaultSite>(site), -1);
        m_engine.AbortRun();
        MainDlgFixture::TearDown();
    }
    // Runs Go to its end and lets the refresh show the result.
    void GoAndShow() {
        Click(res::IDC_GO);
        m_engine.WaitForRun();
        m_dlg->OnTimer(res::IDT_REFRESH);
    }
    // The rows the output view shows, as it asks the window for them.
    Strings ShownRows(const CStyledListCtrl& view) const {
        Strings rows;
        for (int i = 0; i < view.GetItemCount(); ++i)
            rows.push_back(view.GetItemText(i, 1));
        return rows;
    }
    QString WriteNamesFile(const char* name, int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "n" + std::to_string(i) + ".com\n";
        const QString path = m_dir.filePath(QLatin1String(name));
        test::WriteFileBytes(path, QByteArray::fromStdString(text));
        return path;
    }
};

TEST_F(MainDlgFaultTest, ListsEmptiedOrReplacedDropTheirSelectionAndRows) {
    FillList(m_engine, ListId::Input, {"first.com", "second.com", "third.com"});
    CMainDlg& dlg = Open();
    GoAndShow();
    ASSERT_EQ(ShownRows(dlg.OutputView()), (Strings{"first.com", "second.com", "third.com"}));
    dlg.OutputView().SetItemSelected(2, true);

    // A second Go over other names of the same count: what the view shows and
    // what is selected belong to the new run, not the old one.
    FillList(m_engine, ListId::Input, {"fourth.com", "fifth.com", "seventh.com"});
    Click(res::IDC_GO);
    EXPECT_EQ(dlg.OutputView().GetSelectedCount(), 0);
    EXPECT_EQ(dlg.OutputView().GetItemCount(), 0);
    m_engine.WaitForRun();
    dlg.OnTimer(res::IDT_REFRESH);
    EXPECT_EQ(ShownRows(dlg.OutputView()), (Strings{"fourth.com", "fifth.com", "seventh.com"}));

    // Prev List replaces both lists: both views lose their selection.
    m_dlg.reset();  // saves the lists
    FillList(m_engine, ListId::Input, {"a.com", "b.com", "c.com", "d.com"});
    CMainDlg& again = Open();
    again.InputView().SetItemCount(4);
    again.InputView().SetItemSelected(3, true);
    again.OutputView().SetItemCount(0);
    seam::QueueMessageBoxAnswer(MsgAnswer::Yes);
    Click(res::IDC_PREV_LIST);
    EXPECT_EQ(again.InputView().GetSelectedCount(), 0);
    EXPECT_EQ(again.InputView().GetItemCount(), 3);
    EXPECT_EQ(again.OutputView().GetItemCount(), 0);  // until the next refresh
    again.OnTimer(res::IDT_REFRESH);
    EXPECT_EQ(ShownRows(again.OutputView()), (Strings{"fourth.com", "fifth.com", "seventh.com"}));

    // Wipe drops the selection too.
    again.OutputView().SetItemSelected(0, true);
    Click(res::IDC_WIPE_OUTPUT);  // three names: no question
    EXPECT_EQ(again.OutputView().GetSelectedCount(), 0);
    EXPECT_EQ(again.OutputView().GetItemCount(), 0);
}

TEST_F(MainDlgFaultTest, ARunThatRunsOutOfMemorySaysSoAtTheNextRefresh) {
    // Three batches of the run (the last one short): the output list grows
    // once a batch.
    const int total = static_cast<int>(FilterThreads{}.batchNames * 5 / 2);
    std::vector<std::string> names;
    for (int i = 0; i < total; ++i)
        names.push_back("name" + std::to_string(i) + ".com");
    FillList(m_engine, ListId::Input, names);
    CMainDlg& dlg = Open();
    seam::InjectFault(FaultSite::FilterRun, 2);  // after two batches of names
    seam::QueueMessageBoxAnswer(MsgAnswer::Ok);
    GoAndShow();
    const QStringList shown = seam::TakeMessageBoxTexts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QStringLiteral("The filter run stopped early: not enough memory. The "
                                       "output list holds the names found until then."));
    EXPECT_GT(dlg.OutputView().GetItemCount(), 0);
    EXPECT_LT(dlg.OutputView().GetItemCount(), total);
    EXPECT_EQ(dlg.GoButton().text(), QStringLiteral("&Go >>"));
    // Said once; a whole run afterwards says nothing.
    dlg.OnTimer(res::IDT_REFRESH);
    GoAndShow();
    EXPECT_TRUE(seam::TakeMessageBoxTexts().isEmpty());
    EXPECT_EQ(dlg.OutputView().GetItemCount(), total);
}

TEST_F(MainDlgFaultTest, OutOfMemoryEndsTheCommandNotTheProgramAndKeepsTheLists) {
    CMainDlg& dlg = Open();

    // An import keeps the names it added before memory ran out.
    seam::QueueChooserFile(WriteNamesFile("names.txt", 5000));
    seam::InjectFault(FaultSite::Import, 3);
    seam::QueueMessageBoxAnswer(MsgAnswer::Ok);
    Click(res::IDC_IMPORT_NAMES);
    const size_t kept = Names(m_engine, ListId::Input).size();
    EXPECT_EQ(kept, 3 * kImportBatch);
    EXPECT_EQ(seam::TakeMessageBoxTexts(),
              QStringList{kNoMemory + QStringLiteral("\n768 names were added to the input list.")});
    EXPECT_EQ(dlg.InputView().GetItemCount(), static_cast<int>(kept));
    EXPECT_TRUE(dlg.isVisible());

    // Prev List has wiped both lists, as its question says, before memory
    // runs out: they stay empty, and the message says so.
    FillList(m_engine, ListId::Output, {"out.com"});
    ASSERT_TRUE(
        SaveListsFile(Folder() / kListsFileName, CSerStringArray(false), CSerStringArray(true)));
    seam::InjectFault(FaultSite::ListLoad, 1);
    seam::QueueMessageBoxAnswer(MsgAnswer::Yes);
    seam::QueueMessageBoxAnswer(MsgAnswer::Ok);
    Click(res::IDC_PREV_LIST);
    const QStringList asked = seam::TakeMessageBoxTexts();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1], kNoMemory + QStringLiteral("\nThe lists are empty."));
    EXPECT_EQ(Names(m_engine, ListId::Input).size(), 0u);
    EXPECT_EQ(Names(m_engine, ListId::Output).size(), 0u);
    EXPECT_EQ(dlg.InputView().GetItemCount(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The window still works.
    seam::QueueChooserFile(WriteNamesFile("more.txt", 10));
    Click(res::IDC_IMPORT_NAMES);
    EXPECT_EQ(Names(m_engine, ListId::Input).size(), 10u);
}

// No thread to be had for the run: Go says so and leaves both lists as they
// were; the next Go runs.
TEST_F(MainDlgFaultTest, GoWithoutAThreadForTheRunSaysSoAndKeepsTheLists) {
    FillList(m_engine, ListId::Input, {"a.com", "b.com"});
    FillList(m_engine, ListId::Output, {"old.com"});
    CMainDlg& dlg = Open();
    dlg.OnTimer(res::IDT_REFRESH);
    seam::InjectFault(FaultSite::ThreadStart, 0);
    seam::QueueMessageBoxAnswer(MsgAnswer::Ok);
    Click(res::IDC_GO);
    EXPECT_EQ(seam::TakeMessageBoxTexts(),
              QStringList{QStringLiteral("The filter could not be started: the system has no "
                                         "thread to give it. The lists are unchanged.")});
    EXPECT_FALSE(m_engine.Run().IsBusy());
    EXPECT_EQ(dlg.GoButton().text(), QStringLiteral("&Go >>"));
    EXPECT_EQ(Names(m_engine, ListId::Output), Strings{"old.com"});
    EXPECT_EQ(ShownRows(dlg.OutputView()), Strings{"old.com"});

    seam::InjectFault(FaultSite::ThreadStart, -1);
    GoAndShow();
    EXPECT_EQ(Names(m_engine, ListId::Output), (Strings{"a.com", "b.com"}));
    EXPECT_TRUE(seam::TakeMessageBoxTexts().isEmpty());
}

TEST_F(MainDlgFaultTest, ACloseRequestDuringAnImportIsRefusedAsBusy) {
    CMainDlg& dlg = Open();
    seam::QueueChooserFile(WriteNamesFile("big.txt", 2000000));
    bool asked = false;
    seam::QueueMessageBoxAnswer(MsgAnswer::Ok);
    // The window manager's close request, the first time the import lets
    // events through.
    QTimer::singleShot(0, test::ThisTest(), [&] {
        asked = true;
        dlg.close();
    });
    Click(res::IDC_IMPORT_NAMES);
    ASSERT_TRUE(asked);
    EXPECT_EQ(seam::TakeMessageBoxTexts(), QStringList{QStringLiteral("Busy!")});
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Names(m_engine, ListId::Input).size(), 2000000u);  // the import ran to its end
    EXPECT_EQ(dlg.InputView().GetItemCount(), 2000000);
    // Afterwards the window closes as usual.
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(MainDlgFaultTest, AWriteThatFailsOnlyAtCloseIsNotReportedAsSaved) {
    FillList(m_engine, ListId::Output, {"a.com"});
    CMainDlg& dlg = Open();
    dlg.OnTimer(res::IDT_REFRESH);
    const QString path = m_dir.filePath(QStringLiteral("out.txt"));
    test::WriteFileBytes(path, QByteArray("earlier list\r\n"));
    seam::QueueChooserFile(path);
    seam::FailNextFileClose(QStringLiteral("Disk quota exceeded"));
    seam::QueueMessageBoxAnswer(MsgAnswer::Yes);  // replace it
    seam::QueueMessageBoxAnswer(MsgAnswer::Ok);
    dlg.OnCommand(res::ID_SAVE_ALL);
    const QStringList shown = seam::TakeMessageBoxTexts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].contains(QStringLiteral("An error occurred while writing")));
    EXPECT_TRUE(shown[1].contains(QStringLiteral("Disk quota exceeded")));
    EXPECT_TRUE(shown[1].contains(QStringLiteral("out.txt")));
    // The save never completed, so the earlier file is still whole.
    EXPECT_EQ(test::ReadFileBytes(path), QByteArray("earlier list\r\n"));
}

}  // namespace
}  // namespace velkarn
