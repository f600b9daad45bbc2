#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "gui/dialogs/ProgressDlg.h"

using velkarn::CProgressDlg;

namespace {
QPushButton* CancelButton(CProgressDlg& dlg) {
    return dlg.findChild<QPushButton*>(QStringLiteral("ID_CANCEL"));
}
}  // namespace

TEST(ProgressDlg, DisablesItsOwnerWhileItExistsAndShowsItsControls) {
    QWidget owner;
    owner.show();
    {
        CProgressDlg dlg;
        ASSERT_TRUE(dlg.Create(&owner));
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_FALSE(owner.isEnabled());
        EXPECT_TRUE(dlg.isEnabled()) << "the dialog must not be disabled with its owner";
        EXPECT_EQ(dlg.windowTitle(), QString());
        EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("IDC_PROGDLG_PERCENT"))->text(),
                  QStringLiteral(" 0 %"));
        auto* status = dlg.findChild<QLabel*>(QStringLiteral("IDC_PROGDLG_STATUS"));
        EXPECT_EQ(status->text(), QString());
        dlg.SetStatusText(QStringLiteral("12 names imported"));
        EXPECT_EQ(status->text(), QStringLiteral("12 names imported"));
        auto* bar = dlg.findChild<QProgressBar*>(QStringLiteral("IDC_PROGDLG_PROGRESS"));
        EXPECT_EQ(bar, dlg.Bar());
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), 100);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_TRUE(CancelButton(dlg)->isDefault());

        dlg.DestroyWindow();
        EXPECT_TRUE(owner.isEnabled());
        EXPECT_FALSE(dlg.isVisible());
    }
    EXPECT_TRUE(owner.isEnabled());

    // The destructor enables the owner of a dialog that was never destroyed.
    {
        CProgressDlg dlg;
        dlg.Create(&owner);
        EXPECT_FALSE(owner.isEnabled());
    }
    EXPECT_TRUE(owner.isEnabled());
}

TEST(ProgressDlg, AnOwnerDisabledBeforehandStaysDisabled) {
    QWidget owner;
    owner.show();
    owner.setEnabled(false);
    auto dlg = std::make_unique<CProgressDlg>();
    dlg->Create(&owner);
    dlg->DestroyWindow();
    EXPECT_FALSE(owner.isEnabled());
    dlg.reset();
    EXPECT_FALSE(owner.isEnabled());
}

TEST(ProgressDlg, WithoutAParentTheActiveWindowIsTheOwner) {
    QWidget owner;
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    CProgressDlg dlg;
    dlg.Create();
    EXPECT_EQ(dlg.Owner(), &owner);
    EXPECT_FALSE(owner.isEnabled());
    dlg.DestroyWindow();
    EXPECT_TRUE(owner.isEnabled());
}

TEST(ProgressDlg, EveryWayOfCancellingIsReportedOnceAndKeepsTheDialogOpen) {
    QWidget owner;
    owner.show();
    CProgressDlg dlg;
    dlg.Create(&owner);
    EXPECT_FALSE(dlg.IsCancelled());

    // Two presses between two questions are one cancel.
    QTest::mouseClick(CancelButton(dlg), Qt::LeftButton);
    QTest::mouseClick(CancelButton(dlg), Qt::LeftButton);
    EXPECT_TRUE(dlg.IsCancelled());
    EXPECT_FALSE(dlg.IsCancelled());

    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"Escape", [&] { QTest::keyClick(&dlg, Qt::Key_Escape); }},
        {"Enter", [&] { QTest::keyClick(&dlg, Qt::Key_Return); }},
        {"keypad Enter", [&] { QTest::keyClick(&dlg, Qt::Key_Enter); }},
        {"close box", [&] { dlg.close(); }},
        {"OK command does nothing", [&] { dlg.accept(); }},
    };
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(dlg.IsCancelled(), std::string(c.what) != "OK command does nothing") << c.what;
        EXPECT_FALSE(dlg.IsCancelled()) << c.what;
        EXPECT_TRUE(dlg.isVisible()) << c.what;
        EXPECT_FALSE(owner.isEnabled()) << c.what;
    }
    dlg.DestroyWindow();
}

TEST(ProgressDlg, IsCancelledLetsPendingEventsThrough) {
    QWidget owner;
    owner.show();
    CProgressDlg dlg;
    dlg.Create(&owner);
    bool ran = false;
    QTimer::singleShot(0, &owner, [&ran] { ran = true; });
    // A click queued for the Cancel button is handled inside the question.
    QMetaObject::invokeMethod(CancelButton(dlg), &QPushButton::click, Qt::QueuedConnection);
    EXPECT_TRUE(dlg.IsCancelled());
    EXPECT_TRUE(ran);
    dlg.DestroyWindow();
}
