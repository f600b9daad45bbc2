/*
 * Drives a real CProgressDlg over a plain owner window and checks the contract a long-running
 * caller depends on. Create shows the dialog and makes it the active modal widget, which keeps
 * input from the owner without disabling it; DestroyWindow or the destructor ends that. In
 * between, the caller polls IsCancelled, which lets waiting events run, reports a pending cancel
 * once and leaves the dialog open. Child widgets are found by object name, so renaming one in the
 * dialog breaks these tests.
 */
#include <gtest/gtest.h>

#include <QApplication>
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

#include "gui/Branding.h"

using velkarn::CProgressDlg;

namespace {
// findChild gives null when no button has this name, and the callers use the result unchecked.
QPushButton* CancelButton(CProgressDlg& dlg) {
    return dlg.findChild<QPushButton*>(QStringLiteral("ID_CANCEL"));
}
// The owner takes no input while the dialog is up, yet is not disabled (its
// controls keep their colours).
bool OwnerBlocked(const QWidget& owner, const CProgressDlg& dlg) {
    return owner.isEnabled() && dlg.isVisible() && QApplication::activeModalWidget() == &dlg;
}

}  // namespace

TEST(ProgressDlg, BlocksItsOwnerWithoutGreyingItAndShowsItsControls) {
    QWidget owner;
    owner.show();
    {
        CProgressDlg dlg;
        ASSERT_TRUE(dlg.Create(&owner));
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(OwnerBlocked(owner, dlg));
        EXPECT_TRUE(dlg.isEnabled());
        EXPECT_EQ(dlg.windowTitle(), velkarn::ProductNameText());
        EXPECT_FALSE(dlg.windowTitle().isEmpty());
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
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // The destructor has now run after an explicit DestroyWindow, and that second teardown must
    // leave the owner enabled too.
    EXPECT_TRUE(owner.isEnabled());

    // The destructor frees the owner of a dialog that was never destroyed.
    {
        CProgressDlg dlg;
        dlg.Create(&owner);
        EXPECT_TRUE(OwnerBlocked(owner, dlg));
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(ProgressDlg, AClickOnTheOwnerDoesNothingWhileTheDialogIsUp) {
    QWidget owner;
    auto* button = new QPushButton(QStringLiteral("Go"), &owner);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, &owner, [&clicks] { ++clicks; });
    owner.show();
    // The clicks go through owner.windowHandle(), which is null until the native window has been
    // created, so the owner is shown and exposed first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    {
        CProgressDlg dlg;
        dlg.Create(&owner);
        // Sent to the window as the window system would, so modality applies.
        QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
        EXPECT_EQ(clicks, 0);
        EXPECT_TRUE(button->isEnabled());  // drawn as it always is
    }
    QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    // The same click at the same point now counts, so the zero above came from the dialog and not
    // from a click that missed the button.
    EXPECT_EQ(clicks, 1);
}

TEST(ProgressDlg, AnOwnerDisabledBeforehandStaysDisabled) {
    QWidget owner;
    owner.show();
    owner.setEnabled(false);
    // Held by pointer so that reset() runs the destructor at a chosen moment: DestroyWindow and
    // the destructor are checked separately, and neither may enable the owner.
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
    // Activation is asynchronous, and Create without a parent looks for the active window, so it
    // must have arrived by then.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    CProgressDlg dlg;
    dlg.Create();
    EXPECT_EQ(dlg.Owner(), &owner);
    EXPECT_TRUE(OwnerBlocked(owner, dlg));
    dlg.DestroyWindow();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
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
    // The first question took the request with it; a leftover second press would show up here as
    // true.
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
    // One dialog serves all the cases in turn, so each must leave no pending cancel and the dialog
    // still up for the next.
    for (const Case& c : cases) {
        c.act();
        // The expected value is true except for the accept() case, which is recognised by its
        // label; a change to that text in the table has to be made here too.
        EXPECT_EQ(dlg.IsCancelled(), std::string(c.what) != "OK command does nothing") << c.what;
        EXPECT_FALSE(dlg.IsCancelled()) << c.what;
        EXPECT_TRUE(dlg.isVisible()) << c.what;
        EXPECT_TRUE(OwnerBlocked(owner, dlg)) << c.what;
    }
    dlg.DestroyWindow();
}

TEST(ProgressDlg, IsCancelledLetsPendingEventsThrough) {
    QWidget owner;
    owner.show();
    CProgressDlg dlg;
    dlg.Create(&owner);
    bool ran = false;
    // A zero timer fires only once events are processed, and the test runs no event loop itself,
    // so ran turns true only if IsCancelled does so.
    QTimer::singleShot(0, &owner, [&ran] { ran = true; });
    // A click queued for the Cancel button is handled inside the question.
    QMetaObject::invokeMethod(CancelButton(dlg), &QPushButton::click, Qt::QueuedConnection);
    EXPECT_TRUE(dlg.IsCancelled());
    EXPECT_TRUE(ran);
    dlg.DestroyWindow();
}
