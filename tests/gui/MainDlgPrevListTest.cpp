#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "GuiTestUtil.h"
#include "MainDlgFixture.h"
#include "core/list/ListFiles.h"
#include "core/list/SerStringArray.h"
#include "gui/Branding.h"
#include "gui/Resource.h"
#include "gui/dialogs/ImportWithProgress.h"
#include "gui/dialogs/ProgressDlg.h"
#include "gui/listctrl/StyledListCtrl.h"
#include "platform/MessageBox.h"

namespace velkarn {
namespace {

using test::FillList;
using test::Names;
namespace mb = velkarn::testing;

// Prev List: the old lists wiped before the file is read, the read on a
// thread of its own under the progress dialog, Cancel leaving both lists empty.
class MainDlgPrevListTest : public test::MainDlgFixture {
protected:
    void SetUp() override {
        MainDlgFixture::SetUp();
        // A file of more than a thousand kilobytes, so that its size is
        // written with a thousands separator.
        for (int i = 0; i < 60000; ++i)
            m_saved.push_back("saved-name-" + std::to_string(i) + ".com");
        CSerStringArray input(false);
        CSerStringArray output(true);
        for (const std::string& name : m_saved)
            input.AddName(name);
        output.AddName("kept.com");
        ASSERT_TRUE(SaveListsFile(Folder() / kListsFileName, input, output));
        ASSERT_GT(std::filesystem::file_size(Folder() / kListsFileName), 1024u * 1024u);
        FillList(m_engine, ListId::Input, {"a.com", "b.com", "c.com", "d.com", "e.com", "f.com"});
        FillList(m_engine, ListId::Output, {"old.com"});
        // The load waits at its start until the test, from the window's own
        // events, has looked and let it go.
        mb::SetJobStartHook([this] {
            m_reached.store(true);
            m_release.get_future().wait();
        });
    }
    void TearDown() override {
        mb::SetJobStartHook(nullptr);
        MainDlgFixture::TearDown();
    }

    // Runs look() from the window's events once the load is held, then lets
    // the load go on. Returns whether look() ran while the load was held.
    bool PrevListLooking(const std::function<void(CProgressDlg&)>& look) {
        bool looked = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, m_dlg.get(), [&] {
            if (looked || !m_reached.load())
                return;
            CProgressDlg* progress = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<CProgressDlg*>(w); p && p->isVisible())
                    progress = p;
            if (!progress)
                return;
            looked = true;
            look(*progress);
            m_release.set_value();
        });
        timer.start(1);
        mb::QueueMessageBoxAnswer(MsgAnswer::Yes);
        Click(res::IDC_PREV_LIST);
        timer.stop();
        if (!looked)
            m_release.set_value();  // a load that never waited: nothing to hold
        return looked;
    }

    std::vector<std::string> m_saved;
    std::atomic<bool> m_reached{false};
    std::promise<void> m_release;
};

TEST_F(MainDlgPrevListTest, WipesTheListsFirstAndLoadsUnderTheProgressDialog) {
    CMainDlg& dlg = Open();
    size_t inputDuring = 1;
    size_t outputDuring = 1;
    int rowsDuring = -1;
    QString caption;
    QString status;
    bool cancelShown = false;
    const bool looked = PrevListLooking([&](CProgressDlg& progress) {
        inputDuring = m_engine.GetCount(ListId::Input);
        outputDuring = m_engine.GetCount(ListId::Output);
        rowsDuring = dlg.InputView().GetItemCount();
        caption = progress.windowTitle();
        if (auto* label = progress.findChild<QLabel*>(QLatin1String(res::IDC_PROGDLG_STATUS.name)))
            status = label->text();
        for (QPushButton* b : progress.findChildren<QPushButton*>())
            cancelShown =
                cancelShown || (b->isVisible() && b->text().contains(QStringLiteral("Cancel")));
    });
    ASSERT_TRUE(looked) << "the window let no events through while the file was read";
    EXPECT_EQ(mb::TakeMessageBoxTexts().size(), 1);  // the question only
    // The old lists were gone before the file was read.
    EXPECT_EQ(inputDuring, 0u);
    EXPECT_EQ(outputDuring, 0u);
    EXPECT_EQ(rowsDuring, 0);
    EXPECT_EQ(caption, ProductNameText());
    EXPECT_TRUE(cancelShown);
    const qulonglong kb = std::filesystem::file_size(Folder() / kListsFileName) / 1024;
    EXPECT_EQ(status, QStringLiteral("Loading the lists: 0 of %1 KB read")
                          .arg(QLocale(QLocale::English).toString(kb)));
    EXPECT_TRUE(status.contains(QLatin1Char(','))) << status.toStdString();

    EXPECT_EQ(Names(m_engine, ListId::Input), m_saved);
    EXPECT_EQ(Names(m_engine, ListId::Output), std::vector<std::string>{"kept.com"});
    EXPECT_EQ(dlg.InputView().GetItemCount(), 60000);
    EXPECT_TRUE(dlg.isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainDlgPrevListTest, CancelLeavesBothListsEmptyAndTheWindowReady) {
    CMainDlg& dlg = Open();
    const bool looked = PrevListLooking([](CProgressDlg& progress) {
        QPushButton* cancel = nullptr;
        for (QPushButton* b : progress.findChildren<QPushButton*>())
            if (b->text().contains(QStringLiteral("Cancel")))
                cancel = b;
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    ASSERT_TRUE(looked);
    EXPECT_EQ(mb::TakeMessageBoxTexts().size(), 1);  // the question only: Cancel was the user's
    EXPECT_EQ(m_engine.GetCount(ListId::Input), 0u);
    EXPECT_EQ(m_engine.GetCount(ListId::Output), 0u);
    dlg.OnTimer(res::IDT_REFRESH);
    EXPECT_EQ(dlg.InputView().GetItemCount(), 0);
    EXPECT_EQ(dlg.OutputView().GetItemCount(), 0);
    EXPECT_TRUE(dlg.isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Not busy any more: the next Prev List (nothing to ask now) loads the lists.
    mb::SetJobStartHook(nullptr);
    Click(res::IDC_PREV_LIST);
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());
    EXPECT_EQ(Names(m_engine, ListId::Input), m_saved);
}

}  // namespace
}  // namespace velkarn
