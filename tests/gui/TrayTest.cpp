/*
 * Runs the tray icon and the main window against a simulated notification area, which records
 * "add" and "delete" requests, takes mouse events for the icon and can be switched on and off. The
 * fixture builds the tray object first and then the window that is given it, and takes them down
 * in the opposite order. Start() brings both up as at program start; the tests then send clicks,
 * menu choices or commands and compare window state, icon state and recorded requests. Commands
 * may be posted, so Settle() has to run before such results are checked. The last test runs the
 * window modally to check that hiding it does not end the program.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GuiTestUtil.h"
#include "ModalDialog.h"
#include "core/list/WordLists.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/storage/Settings.h"
#include "core/workspace/EngineState.h"
#include "gui/Branding.h"
#include "gui/LarkspanApp.h"
#include "gui/MainDlg.h"
#include "gui/Resource.h"
#include "gui/dialogs/FilterSetupDlg.h"
#include "gui/listctrl/StyledListCtrl.h"
#include "gui/tray/SystemTray.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/TrayHost.h"

namespace velkarn {
namespace {

namespace seam = velkarn::testing;
using namespace res;

// Buttons and menu actions carry the resource's name as their object name, so findChild() can look
// them up with this text.
QString Name(ResourceId id) {
    return QString::fromLatin1(id.name);
}

const QString kProductName = QStringLiteral("Larkspan");

// Lets posted commands run (the "Minimize" request, the tray menu's Exit).
void Settle() {
    // Several rounds, because handling one event may post the next. Deferred deletes are sent
    // explicitly, as processEvents() alone does not delete objects released with deleteLater()
    // when no event loop runs around it.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Waits until the condition holds, at most timeoutMs.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tried before the clock, so one that already holds succeeds even with a
    // timeout of 0. The wait between tries handles events, which lets the program's own timers
    // fire.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // The simulated area and the message box queue are shared by all tests in the process, so
        // leftovers of an earlier test have to go first.
        seam::ResetTrayArea();
        seam::ClearMessageBoxQueue();
        // Called for its effect: taking the texts empties the record, and the result is dropped.
        seam::TakeMessageBoxTexts();
    }
    void TearDown() override {
        // The window was given a reference to the tray object, so it goes first. The area is reset
        // after both, because a tray object that goes away may still send it a "delete".
        m_dlg.reset();
        m_tray.reset();
        seam::ResetTrayArea();
        seam::ClearMessageBoxQueue();
    }

    // The main window with its tray, as at program start, with or without a
    // notification area and with "Minimize" stored or not.
    CMainDlg& Start(bool area, std::optional<int> minimize = std::nullopt) {
        // The area and the stored value must be in place before the window is built and shown, as
        // both decide where it ends up.
        seam::SimulateTrayArea(area);
        if (minimize)
            settings::Write(m_store, settings::kMinimize, *minimize);
        // For a second Start() within one test, reset m_dlg and then m_tray beforehand. This
        // assignment would otherwise destroy the old tray while the window that was given it still
        // exists.
        m_tray = std::make_unique<CSystemTray>();
        m_dlg = std::make_unique<CMainDlg>(m_engine, m_words, m_store, *m_tray);
        m_dlg->SetProgramFolder(ToPath(m_dir.path()));
        m_dlg->show();
        // The start-up request to minimise is posted, so the window reaches its final place only
        // here. The returned reference is valid until m_dlg is reset.
        Settle();
        return *m_dlg;
    }
    void Click(ResourceId id) {
        auto* button = m_dlg->findChild<QPushButton*>(Name(id));
        // A failed ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_NE(button, nullptr) << id.name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The tray menu that a right click on the icon opens.
    QMenu* RightClickIcon() {
        // The event returns while the menu is still open, so the caller can choose from it. The
        // result is null if no menu came up, for instance because the icon is hidden.
        seam::SendTrayMouseEvent(kTrayRightButtonUp);
        return m_tray->OpenMenu();
    }
    static void Choose(QMenu& menu, ResourceId item) {
        QAction* action = menu.findChild<QAction*>(Name(item));
        ASSERT_NE(action, nullptr) << item.name;
        // A real click at the item's place, so the menu has to be open and laid out. Call Settle()
        // afterwards, since the chosen command is posted.
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
    }

    QTemporaryDir m_dir;
    MemoryProfileStore m_store;
    EngineState m_engine;
    WordLists m_words;
    // Declared before m_dlg and after the data the window works on, so that even plain destruction
    // removes the window first.
    std::unique_ptr<CSystemTray> m_tray;
    std::unique_ptr<CMainDlg> m_dlg;
};

// ---------------------------------------------------------------- states

TEST_F(TrayTest, WindowAndIconFollowStartUpAndTheTrayCommands) {
    struct Case {
        const char* what;
        bool area;                    // a notification area at start-up
        std::optional<int> minimize;  // the stored "Minimize", if any
        bool areaForCommands;         // the area still there for the commands
        std::vector<int> commands;
        bool visible;
        bool minimized;
        bool enabled;
        bool hidden;
        QStringList requests;  // what the notification area was asked
    };
    // Start-up with an area adds the icon and takes it out again at once: enabled but hidden.
    // Going to the tray adds it once more, and coming back deletes it, so Tray and then Restore
    // read add, delete, add, delete.
    const QStringList created{QStringLiteral("add"), QStringLiteral("delete")};
    const QStringList inTray = created + QStringList{QStringLiteral("add")};
    const QStringList back = inTray + QStringList{QStringLiteral("delete")};
    // A missing value acts like 0, while 1 and -3 both send the window to the tray. Repeating a
    // command that has nothing left to do, such as a second Tray or Restore on a visible window,
    // makes no further request.
    const std::vector<Case> cases = {
        {"start-up", true, std::nullopt, true, {}, true, false, true, true, created},
        {"start-up, Minimize 0", true, 0, true, {}, true, false, true, true, created},
        {"start-up, Minimize 1", true, 1, true, {}, false, false, true, false, inTray},
        {"start-up, Minimize -3", true, -3, true, {}, false, false, true, false, inTray},
        {"Tray", true, 0, true, {IDC_TRAY}, false, false, true, false, inTray},
        {"minimise to tray",
         true,
         0,
         true,
         {ID_MINIMIZE_TO_TRAY},
         false,
         false,
         true,
         false,
         inTray},
        {"Tray twice", true, 0, true, {IDC_TRAY, IDC_TRAY}, false, false, true, false, inTray},
        {"Tray, Restore",
         true,
         0,
         true,
         {IDC_TRAY, ID_TRAY_RESTORE},
         true,
         false,
         true,
         true,
         back},
        {"Minimize 1, Restore", true, 1, true, {ID_TRAY_RESTORE}, true, false, true, true, back},
        {"Restore on a visible window",
         true,
         0,
         true,
         {ID_TRAY_RESTORE},
         true,
         false,
         true,
         true,
         created},
        {"Tray, Restore, Tray",
         true,
         0,
         true,
         {IDC_TRAY, ID_TRAY_RESTORE, IDC_TRAY},
         false,
         false,
         true,
         false,
         back + QStringList{QStringLiteral("add")}},
        {"Tray, Exit", true, 0, true, {IDC_TRAY, ID_TRAY_EXIT}, false, false, true, false, inTray},
        // No notification area: start-up finishes and the window goes to the
        // taskbar instead.
        {"no area: start-up", false, std::nullopt, false, {}, true, false, false, false, {}},
        {"no area: Minimize 1", false, 1, false, {}, true, true, false, false, {}},
        {"no area: Tray", false, 0, false, {IDC_TRAY}, true, true, false, false, {}},
        {"no area: Restore", false, 0, false, {ID_TRAY_RESTORE}, true, false, false, false, {}},
        {"no area: Exit", false, 0, false, {ID_TRAY_EXIT}, false, false, false, false, {}},
        // A notification area that appears after start-up is used from then on.
        {"area later: Tray", false, 0, true, {IDC_TRAY}, false, false, true, false, inTray},
        {"area later: Tray, Restore",
         false,
         0,
         true,
         {IDC_TRAY, ID_TRAY_RESTORE},
         true,
         false,
         true,
         true,
         back},
        // The area was there at start-up and is gone for the moment.
        {"area gone: Tray", true, 0, false, {IDC_TRAY}, true, true, true, true, created},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMainDlg& dlg = Start(c.area, c.minimize);
        // Changed only after start-up, so that the area can appear or vanish between the start and
        // the first command.
        seam::SimulateTrayArea(c.areaForCommands);
        // Created after start-up, so it counts only a finish caused by the commands.
        QSignalSpy finished(&dlg, &QDialog::finished);
        for (int command : c.commands) {
            // A visible window gets a real click on its button. Once the window is hidden there is
            // nothing to click, and the command goes to the window directly, as in "Tray twice".
            if (command == IDC_TRAY && dlg.isVisible())
                Click(IDC_TRAY);
            else
                EXPECT_TRUE(dlg.OnCommand(command)) << command;
            Settle();
        }
        // Exit is the only command in the table that ends the dialog, and it comes last wherever
        // it is used.
        const bool exited = !c.commands.empty() && c.commands.back() == ID_TRAY_EXIT;
        EXPECT_EQ(finished.count(), exited ? 1 : 0);
        EXPECT_EQ(dlg.isVisible(), c.visible);
        EXPECT_EQ(dlg.isMinimized(), c.minimized);
        EXPECT_EQ(m_tray->IsEnabled(), c.enabled);
        EXPECT_EQ(m_tray->IsHidden(), c.hidden);
        // Taking the requests also empties the record, so the check after the reset sees only what
        // the removal adds.
        EXPECT_EQ(seam::TakeTrayRequests(), c.requests);

        // The icon is removed for good when the tray object goes, at the end
        // of the program.
        m_dlg.reset();
        m_tray.reset();
        // An enabled icon gets this "delete" even if it was hidden already; one that was never
        // created for lack of an area asks for nothing.
        EXPECT_EQ(seam::TakeTrayRequests(),
                  c.enabled ? QStringList{QStringLiteral("delete")} : QStringList{});
        // The store lives through the whole loop. Without this, a case with no value of its own,
        // such as "no area: start-up", would find the one from the case before.
        m_store.RemoveValue(settings::kMinimize.section, settings::kMinimize.name);
    }
}

TEST_F(TrayTest, WithoutANotificationAreaStartUpStillStartsTheRefreshTimer) {
    CMainDlg& dlg = Start(false, 1);
    ASSERT_TRUE(dlg.isMinimized());
    // Filled only after start-up, so the rows can reach the view through a later refresh. Five
    // seconds leave room for two ticks of the timer.
    test::FillList(m_engine, ListId::Output, {"a.com", "b.com"});
    // The timer fires every two seconds.
    EXPECT_TRUE(WaitFor([&] { return dlg.OutputView().GetItemCount() == 2; }, 5000));
}

TEST_F(TrayTest, TheMinimizeSettingIsReadAndNeverWritten) {
    const auto stored = [this] {
        // 12345 is the fallback for a missing value. Getting it back means that nothing has been
        // stored, not even a 0.
        return m_store.GetProfileInt(settings::kMinimize.section, settings::kMinimize.name, 12345);
    };
    Start(true);
    Click(IDC_TRAY);
    EXPECT_TRUE(m_dlg->OnCommand(ID_TRAY_RESTORE));
    EXPECT_EQ(stored(), 12345);
    // Asked once more after the window is gone, as a value could also be written while it closes.
    m_dlg.reset();
    EXPECT_EQ(stored(), 12345);
}

TEST_F(TrayTest, ExitFromTheTrayGoesThroughTheBusyCheck) {
    CMainDlg& dlg = Start(true);
    Click(IDC_TRAY);
    QSignalSpy finished(&dlg, &QDialog::finished);

    m_engine.SetBusyForTest(true);
    // Queued ahead, because the message box comes up while the chosen Exit is handled and needs
    // its answer ready.
    seam::QueueMessageBoxAnswer(MsgAnswer::Ok);
    QMenu* menu = RightClickIcon();
    ASSERT_NE(menu, nullptr);
    Choose(*menu, ID_TRAY_EXIT);
    Settle();
    EXPECT_EQ(seam::TakeMessageBoxTexts(), QStringList{QStringLiteral("Busy!")});
    // The busy engine stops the exit: the dialog has not finished, and the icon must still be
    // there for another try.
    EXPECT_EQ(finished.count(), 0);
    // Still in the notification area.
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(m_tray->IsHidden());

    m_engine.SetBusyForTest(false);
    // The first menu closed with the choice, so the second attempt needs a new right click.
    menu = RightClickIcon();
    ASSERT_NE(menu, nullptr);
    Choose(*menu, ID_TRAY_EXIT);
    Settle();
    EXPECT_TRUE(seam::TakeMessageBoxTexts().isEmpty());
    EXPECT_EQ(finished.count(), 1);
    // Exit ends the dialog with Accepted, unlike the Close command in the last test, which gives
    // Rejected.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// ---------------------------------------------------------------- the icon

TEST_F(TrayTest, TheTooltipKeepsItsFirst63Characters) {
    const QString a62(62, QLatin1Char('a'));
    const QString a63(63, QLatin1Char('a'));
    // Together with 62 letters this makes 63 characters but 64 UTF-16 units. It still fits, and
    // the "b" after it is dropped; after 63 letters it is dropped itself.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
    struct Case {
        QString text;
        QString tip;
    };
    const std::vector<Case> cases = {
        {QString(), QString()},
        {kProductName, kProductName},
        {a63, a63},
        {a63 + QStringLiteral("b"), a63},
        {QString(300, QLatin1Char('x')), QString(63, QLatin1Char('x'))},
        // Characters, not UTF-16 units: one outside the basic plane counts
        // once and is never cut in half.
        {a62 + smile + QStringLiteral("b"), a62 + smile},
        {a63 + smile, a63},
    };
    seam::SimulateTrayArea(true);
    for (const Case& c : cases) {
        CSystemTray tray;
        ASSERT_TRUE(tray.CreateTrayIcon(c.text, QIcon(), IDR_TRAY_MENU));
        EXPECT_EQ(tray.GetToolTip(), c.tip) << c.text.size();
        // The object's own answer and the text that reached the area are compared separately,
        // since either could miss the cut.
        EXPECT_EQ(seam::LastTrayToolTip(), c.tip) << c.text.size();
    }
}

TEST_F(TrayTest, TheMainWindowGivesTheIconTheProductName) {
    Start(true);
    // Cut by the same function as the icon's tip, so the test also holds for a product name of
    // more than 63 characters.
    const QString tip = CSystemTray::CutToolTip(ProductNameText());
    // Without this, a missing name would pass, as two empty texts are equal.
    ASSERT_FALSE(tip.isEmpty());
    EXPECT_EQ(m_tray->GetToolTip(), tip);
    EXPECT_EQ(seam::LastTrayToolTip(), tip);
}

TEST_F(TrayTest, MouseEventsTurnIntoCommands) {
    seam::SimulateTrayArea(true);
    struct Case {
        const char* what;
        unsigned id;
        unsigned message;
        // A position in the menu if byPos is set, otherwise a command number.
        unsigned defaultItem;
        bool byPos;
        int result;
        bool menu;            // the tray menu opens
        QList<int> commands;  // sent at once
    };
    const unsigned tray = IDR_TRAY_MENU;
    // Positions count separators: 0 is Restore, 1 a separator, 2 Options, 3 a separator and 4
    // Exit. The result is 1 for an event with this icon's number, even if it does nothing, and 0
    // for another number. Only the low word of the message counts, so 0x10000 added to a double
    // click changes nothing.
    const std::vector<Case> cases = {
        {"double click: the first item",
         tray,
         kTrayLeftButtonDblClk,
         0,
         true,
         1,
         false,
         {ID_TRAY_RESTORE}},
        {"double click: the third item",
         tray,
         kTrayLeftButtonDblClk,
         2,
         true,
         1,
         false,
         {IDC_FILTER_SETUP}},
        {"double click: the last item",
         tray,
         kTrayLeftButtonDblClk,
         4,
         true,
         1,
         false,
         {ID_TRAY_EXIT}},
        {"double click: a command",
         tray,
         kTrayLeftButtonDblClk,
         ID_TRAY_EXIT,
         false,
         1,
         false,
         {ID_TRAY_EXIT}},
        {"double click: a separator", tray, kTrayLeftButtonDblClk, 1, true, 1, false, {}},
        {"double click: past the end", tray, kTrayLeftButtonDblClk, 9, true, 1, false, {}},
        {"double click, high word set",
         tray,
         0x10000 | kTrayLeftButtonDblClk,
         0,
         true,
         1,
         false,
         {ID_TRAY_RESTORE}},
        {"right click", tray, kTrayRightButtonUp, 0, true, 1, true, {}},
        {"left click", tray, kTrayLeftButtonUp, 0, true, 1, false, {}},
        {"middle click", tray, kTrayMiddleButtonUp, 0, true, 1, false, {}},
        {"another icon's right click", tray + 1, kTrayRightButtonUp, 0, true, 0, false, {}},
        {"another icon's double click", tray + 1, kTrayLeftButtonDblClk, 0, true, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSystemTray icon;
        ASSERT_TRUE(icon.CreateTrayIcon(kProductName, QIcon(), tray));
        // Succeeds for a separator and for position 9 as well; that there is nothing to send shows
        // only at the double click.
        EXPECT_TRUE(icon.SetTrayDefaultItem(c.defaultItem, c.byPos));
        QSignalSpy sent(&icon, &CSystemTray::Command);
        EXPECT_EQ(icon.OnTrayMouseEvent(c.id, c.message), c.result);
        QList<int> commands;
        for (const QList<QVariant>& args : sent)
            commands.append(args.at(0).toInt());
        // Compared before events are processed, so a double click has to send its command during
        // the call itself.
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(icon.OpenMenu() != nullptr, c.menu);
        if (c.menu) {
            EXPECT_EQ(QApplication::activePopupWidget(), icon.OpenMenu());
        }
        // A menu left open would still be the active popup in the next case; Settle() then lets it
        // be deleted.
        if (QMenu* menu = icon.OpenMenu())
            menu->close();
        Settle();
    }
}

TEST_F(TrayTest, AnIconWithoutItsMenuShowsNothingAndSendsNothing) {
    seam::SimulateTrayArea(true);
    // Its number names no menu of the program.
    CSystemTray icon;
    ASSERT_TRUE(icon.CreateTrayIcon(kProductName, QIcon(), 141));
    // A position needs a menu to count in, so the call fails and both mouse events below return 0.
    EXPECT_FALSE(icon.SetTrayDefaultItem(1, true));
    QSignalSpy sent(&icon, &CSystemTray::Command);
    EXPECT_EQ(icon.OnTrayMouseEvent(141, kTrayRightButtonUp), 0);
    EXPECT_EQ(icon.OnTrayMouseEvent(141, kTrayLeftButtonDblClk), 0);
    EXPECT_EQ(icon.OpenMenu(), nullptr);
    EXPECT_EQ(sent.count(), 0);
    // A default item given as a command needs no menu.
    EXPECT_FALSE(icon.SetTrayDefaultItem(ID_TRAY_RESTORE, false));
    EXPECT_EQ(icon.OnTrayMouseEvent(141, kTrayLeftButtonDblClk), 1);
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent.at(0).at(0).toInt(), ID_TRAY_RESTORE);
}

TEST_F(TrayTest, TheTrayMenuHoldsRestoreInBoldOptionsAndExit) {
    Start(true);
    Click(IDC_TRAY);
    QMenu* menu = RightClickIcon();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), menu);
    EXPECT_EQ(menu->title(), QStringLiteral("TRAY"));

    struct Item {
        int command;  // 0: a separator
        const char* text;
    };
    const std::vector<Item> expected = {
        {ID_TRAY_RESTORE, "Restore"}, {0, ""}, {IDC_FILTER_SETUP, "Options..."}, {0, ""},
        {ID_TRAY_EXIT, "Exit"},
    };
    const QList<QAction*> actions = menu->actions();
    // Stops the test on a different length, because the loop reads both lists with the same index.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const QAction* a = actions[static_cast<qsizetype>(i)];
        EXPECT_EQ(a->isSeparator(), expected[i].command == 0) << i;
        if (expected[i].command != 0) {
            EXPECT_EQ(a->data().toInt(), expected[i].command) << i;
            EXPECT_EQ(a->text(), QString::fromUtf8(expected[i].text)) << i;
            EXPECT_TRUE(a->isEnabled()) << i;
        }
    }
    ASSERT_EQ(menu->defaultAction(), actions[0]);

    // Drawn bold: the same item carries more ink as the default item than as
    // a plain one.
    QAction* restore = actions[0];
    // Measured once and used for both pictures, so that the two ink counts cover the same area.
    const QRect row = menu->actionGeometry(restore);
    const QColor background = menu->palette().color(QPalette::Window);
    const int boldInk = test::InkPixels(menu->grab().toImage(), row, background);
    // Without a default action the menu draws the same item plain, which gives the value to
    // compare with.
    menu->setDefaultAction(nullptr);
    const int plainInk = test::InkPixels(menu->grab().toImage(), row, background);
    EXPECT_GT(plainInk, 0);
    // Asks for more than a tenth extra, so a stray pixel does not pass as bold: with 200 plain ink
    // pixels the bold item needs over 220.
    EXPECT_GT(boldInk, plainInk + plainInk / 10);
    menu->close();
}

TEST_F(TrayTest, DoubleClickOnTheIconRestoresTheWindowAndTakesTheIconAway) {
    CMainDlg& dlg = Start(true, 1);
    ASSERT_FALSE(dlg.isVisible());
    ASSERT_FALSE(m_tray->IsHidden());
    // Drops the add, delete, add of the start-up, so that only the request made by the restore is
    // left to check.
    seam::TakeTrayRequests();

    seam::SendTrayMouseEvent(kTrayLeftButtonDblClk);
    // Checked without Settle(): the double click's command takes effect while the event is being
    // sent.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(m_tray->IsHidden());
    EXPECT_EQ(seam::TakeTrayRequests(), QStringList{QStringLiteral("delete")});
    // Once the icon is out, its events are gone with it.
    seam::SendTrayMouseEvent(kTrayRightButtonUp);
    EXPECT_EQ(m_tray->OpenMenu(), nullptr);
}

TEST_F(TrayTest, RestoringFromTheTrayClearsAMinimiseFromBefore) {
    // No notification area: Tray minimises. The area then appears, Tray
    // hides the window there, and a double click brings it back.
    CMainDlg& dlg = Start(false);
    Click(IDC_TRAY);
    Settle();
    ASSERT_TRUE(dlg.isMinimized());
    seam::SimulateTrayArea(true);
    // Sent as a command, since the window is minimised and its button is not on screen.
    dlg.OnCommand(IDC_TRAY);
    Settle();
    ASSERT_FALSE(dlg.isVisible());
    ASSERT_FALSE(m_tray->IsHidden());

    seam::SendTrayMouseEvent(kTrayLeftButtonDblClk);
    Settle();
    EXPECT_TRUE(dlg.isVisible());
    // A window that was minimised before it was hidden keeps that state when it is merely shown
    // again, so the restore has to clear it.
    EXPECT_FALSE(dlg.isMinimized());
    EXPECT_TRUE(m_tray->IsHidden());
}

TEST_F(TrayTest, TheWindowComesBackWhenTheNotificationAreaGoesWhileItIsHiddenThere) {
    CMainDlg& dlg = Start(true);
    Click(IDC_TRAY);
    Settle();
    ASSERT_FALSE(dlg.isVisible());
    seam::TakeTrayRequests();

    // The timer's handler is called directly, which saves the wait for a real tick and settles
    // exactly when the area is looked at.
    dlg.OnTimer(IDT_REFRESH);  // the area is still there: nothing moves
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(seam::TakeTrayRequests().isEmpty());

    seam::SimulateTrayArea(false);  // the panel has ended
    dlg.OnTimer(IDT_REFRESH);
    Settle();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.isMinimized());
    EXPECT_TRUE(m_tray->IsHidden());
    // The icon is still given up with a "delete" although the area has gone, so icon and window
    // state stay in step.
    EXPECT_EQ(seam::TakeTrayRequests(), QStringList{QStringLiteral("delete")});
}

TEST_F(TrayTest, TheTrayMenuSendsTheChosenCommandToTheWindow) {
    struct Case {
        ResourceId item;
        bool visible;  // the main window afterwards
        bool hidden;   // the icon afterwards
        int finished;
    };
    // Restore brings the window back and hides the icon. Exit finishes the dialog without showing
    // it, so the window stays hidden and the icon remains until the tray object goes.
    const std::vector<Case> cases = {
        {ID_TRAY_RESTORE, true, true, 0},
        {ID_TRAY_EXIT, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.name);
        CMainDlg& dlg = Start(true);
        Click(IDC_TRAY);
        ASSERT_FALSE(dlg.isVisible());
        QSignalSpy sent(m_tray.get(), &CSystemTray::Command);
        QSignalSpy finished(&dlg, &QDialog::finished);
        QMenu* menu = RightClickIcon();
        ASSERT_NE(menu, nullptr);
        Choose(*menu, c.item);
        Settle();
        // Exactly one signal: a choice must not also set off the menu's default item.
        ASSERT_EQ(sent.count(), 1);
        EXPECT_EQ(sent.at(0).at(0).toInt(), c.item.id);
        EXPECT_EQ(dlg.isVisible(), c.visible);
        EXPECT_EQ(m_tray->IsHidden(), c.hidden);
        EXPECT_EQ(finished.count(), c.finished);
        // The menu goes once it has closed.
        EXPECT_EQ(m_tray->OpenMenu(), nullptr);
        // Window first, then tray, so that the next round can call Start() again.
        m_dlg.reset();
        m_tray.reset();
    }
}

TEST_F(TrayTest, OptionsOpensFilterSetupWhileTheWindowStaysInTheTray) {
    CMainDlg& dlg = Start(true);
    Click(IDC_TRAY);
    QMenu* menu = RightClickIcon();
    ASSERT_NE(menu, nullptr);
    QSignalSpy sent(m_tray.get(), &CSystemTray::Command);
    // Noted while the dialog is up. The checks after it has closed could not tell whether the
    // window had shown itself in between.
    bool hiddenMeanwhile = false;
    // The first function chooses the menu item that brings up the dialog; the second looks at the
    // state and closes it with Escape.
    test::WithModal<CFilterSetupDlg>(
        [&] {
            Choose(*menu, IDC_FILTER_SETUP);
            Settle();
        },
        [&](CFilterSetupDlg& setup) {
            hiddenMeanwhile = !dlg.isVisible() && !m_tray->IsHidden();
            QTest::keyClick(&setup, Qt::Key_Escape);
        });
    Settle();
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent.at(0).at(0).toInt(), IDC_FILTER_SETUP);
    EXPECT_TRUE(hiddenMeanwhile);
    // Still in the notification area once the dialog has closed.
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(m_tray->IsHidden());
}

// ---------------------------------------------------------------- the modal run

TEST_F(TrayTest, TheProgramsRunOutlastsTheWindowsTimeInTheTray) {
    // Started with "Minimize": the window shows, goes to the notification
    // area, comes back on a double click and ends with Close; the run ends
    // only then.
    seam::SimulateTrayArea(true);
    // Set up by hand and not with Start(), because the window must not be shown before the run:
    // showing it is part of what is tested.
    settings::Write(m_store, settings::kMinimize, 1);
    m_tray = std::make_unique<CSystemTray>();
    m_dlg = std::make_unique<CMainDlg>(m_engine, m_words, m_store, *m_tray);
    m_dlg->SetProgramFolder(ToPath(m_dir.path()));
    CMainDlg& dlg = *m_dlg;

    // True until RunModal() has returned. Both checks below include it, because QDialog's own
    // exec() ends as soon as the dialog is hidden, which is what must not happen here.
    bool running = true;
    bool wentToTray = false;
    bool cameBack = false;
    // The delay gives the posted start-up request time to move the window to the tray. The second
    // timer starts only after the double click, so the steps cannot change places.
    QTimer::singleShot(100, &dlg, [&] {
        wentToTray = running && !dlg.isVisible() && !m_tray->IsHidden();
        seam::SendTrayMouseEvent(kTrayLeftButtonDblClk);
        QTimer::singleShot(100, &dlg, [&] {
            cameBack = running && dlg.isVisible() && m_tray->IsHidden();
            dlg.OnCommand(ID_CANCEL);
        });
    });
    // Whatever happens, the run ends.
    QTimer::singleShot(10000, &dlg, [&] { dlg.done(QDialog::Rejected); });
    // Returns after the Close command or, failing that, after the ten second limit. Both give
    // Rejected, so it is the two flags that show whether the planned steps took place.
    const int result = CLarkspanApp::RunModal(dlg);
    running = false;
    EXPECT_TRUE(wentToTray);
    EXPECT_TRUE(cameBack);
    EXPECT_EQ(result, QDialog::Rejected);
}

}  // namespace
}  // namespace velkarn
