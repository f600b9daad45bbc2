/*
 * Checks how the main window takes notice of a run's end without waiting for its refresh timer,
 * and what an open abort question does at that moment. One test lets a real run finish; the others
 * mark the engine as busy and click Go, which then asks whether to abort.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "GuiTestUtil.h"
#include "MainDlgFixture.h"
#include "gui/listctrl/StyledListCtrl.h"

namespace velkarn {
namespace {

using test::FillList;
namespace mb = velkarn::testing;

const QString kGo = QStringLiteral("&Go >>");
const QString kAbort = QStringLiteral("Abort!");

class MainDlgRunEndTest : public test::MainDlgFixture {
protected:
    void TearDown() override {
        // The last test leaves the engine marked busy, so the mark is cleared before the base
        // teardown.
        m_engine.SetBusyForTest(false);
        MainDlgFixture::TearDown();
    }
};

TEST_F(MainDlgRunEndTest, AFinishedRunIsShownAtOnceNotAtTheNextTick) {
    FillList(m_engine, ListId::Input, {"a.com", "b.com", "c.com"});
    CMainDlg& dlg = Open();
    Click(res::IDC_GO);
    m_engine.WaitForRun();
    // Far less than the refresh timer's two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.GoButton().text() == kGo; }, 500));
    EXPECT_EQ(dlg.OutputView().GetItemCount(), 3);
    ASSERT_TRUE(dlg.LastRun().has_value());
    EXPECT_FALSE(dlg.LastRun()->aborted);
}

TEST_F(MainDlgRunEndTest, TheAbortQuestionClosesWhenItsRunEndsAndAbortsNothing) {
    CMainDlg& dlg = Open();
    m_engine.SetBusyForTest(true, 7);
    dlg.GoButton().setText(kAbort);  // as Go left it
    // No answer queued: the real question opens, and the run ends under it.
    bool sawQuestion = false;
    // Set up before the click, which does not return while the question is open.
    QTimer::singleShot(100, &dlg, [&] {
        const auto boxes = dlg.findChildren<QMessageBox*>();
        sawQuestion = boxes.size() == 1 && boxes.front()->isVisible() &&
                      boxes.front()->text() == QStringLiteral("Abort ?");
        m_engine.FinishForTest();
    });
    QTimer::singleShot(5000, &dlg, [&] {  // a question left open fails, not hangs
        for (QMessageBox* box : dlg.findChildren<QMessageBox*>())
            box->done(QMessageBox::No);
    });
    Click(res::IDC_GO);
    EXPECT_TRUE(sawQuestion);
    // The question closed without a Yes, so no abort may have been asked for.
    EXPECT_FALSE(m_engine.Run().AbortAsked());
    EXPECT_FALSE(m_engine.Run().IsBusy());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.GoButton().text() == kGo; }, 500));
    ASSERT_TRUE(dlg.LastRun().has_value());
    EXPECT_FALSE(dlg.LastRun()->aborted);
    EXPECT_TRUE(dlg.findChildren<QMessageBox*>().isEmpty());
}

TEST_F(MainDlgRunEndTest, AYesToTheQuestionStillAbortsARunThatGoesOn) {
    Open();
    m_engine.SetBusyForTest(true, 7);
    mb::QueueMessageBoxAnswer(MsgAnswer::Yes);
    Click(res::IDC_GO);
    EXPECT_EQ(mb::TakeMessageBoxTexts(), QStringList{QStringLiteral("Abort ?")});
    EXPECT_TRUE(m_engine.Run().AbortAsked());
}

}  // namespace
}  // namespace velkarn
