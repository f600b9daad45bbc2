/*
 * Drives the main window through Go with settings written straight to the profile store, then
 * checks the output list, the message boxes, the tooltips and the statistics. A typical test fills
 * the input list in the engine, stores settings, clicks Go, waits for the worker and sends the
 * refresh tick by hand. Tests of a refused Go queue an answer first, then compare the text shown
 * and check that the engine is idle and the output as before. The store, the engine and the
 * temporary folder that holds the word lists come from the shared fixture, so the order of writes
 * and runs inside a test matters.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "GuiTestUtil.h"
#include "MainDlgFixture.h"
#include "ModalDialog.h"
#include "core/filters/CheckFilterSettings.h"
#include "core/filters/OutputDistribution.h"
#include "core/filters/PublicSuffixIndex.h"
#include "core/list/ListFiles.h"
#include "core/list/WordLists.h"
#include "core/run/FilterRun.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/storage/Settings.h"
#include "gui/MainDlg.h"
#include "gui/Resource.h"
#include "gui/dialogs/MoreFiltersDlg.h"
#include "gui/dialogs/RunStatsDlg.h"
#include "gui/listctrl/StyledListCtrl.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

namespace velkarn {
namespace {

using test::FillList;
using test::Names;
using test::WithModal;
namespace mb = velkarn::testing;

// Widgets and actions are looked up by object name, which is the name held in the resource id. A
// lookup that finds nothing yields null, so a renamed control shows up as a null pointer in the
// tests that use it without a check.
QString Name(res::ResourceId id) {
    return QString::fromLatin1(id.name);
}

// The window with the filters beyond Filter Setup: the window menu that
// reaches them, the check before Go, and the counts of the last run.
class MainDlgMoreFiltersTest : public test::MainDlgFixture {
protected:
    // The tests use m_dlg from their first lines without opening it, so they depend on the base
    // fixture having opened the window during its own set-up.
    MainDlgMoreFiltersTest() : MainDlgFixture({.openInSetUp = true}) {}
    void TearDown() override {
        // The busy mark is cleared before the base class takes its part down, so that teardown
        // doesn't meet an engine still marked as running.
        m_engine.SetBusyForTest(false);
        MainDlgFixture::TearDown();
    }
    void ClickGo() { QTest::mouseClick(Button(res::IDC_GO), Qt::LeftButton); }
    // Go, the end of the worker, and the refresh tick that notices it.
    void RunToEnd() {
        // The order is fixed: a tick sent before the worker has ended would find the run still
        // going, and without the tick LastRun() stays empty even though the output list is
        // complete. Tests that expect Go to refuse call ClickGo() alone, since there is no worker
        // to wait for.
        ClickGo();
        m_engine.WaitForRun();
        m_dlg->OnTimer(res::IDT_REFRESH);
    }
    QAction* MenuItem(res::ResourceId id) const {
        return m_dlg->WindowMenu().findChild<QAction*>(Name(id));
    }
    // The window's keys work while it is the active window.
    void Activate() {
        m_dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg.get()));
    }
    QLabel* OutputCount() const {
        return m_dlg->findChild<QLabel*>(Name(res::IDC_STATIC_OUTPUT_COUNT));
    }
    // The window menu as a right-click at the widget shows it: each item's
    // text and whether it can be chosen. The menu is closed again unchosen.
    // The event is the one the window system makes of a right-click (or
    // of the menu key) for the widget under the mouse.
    std::vector<std::pair<QString, bool>> ContextMenuAt(QWidget* at) {
        // Showing the menu holds up sendEvent until the menu closes, so the items have to be read
        // from inside the menu's own event loop. The zero timer does that: it is started before
        // the event is sent and fires once the menu is up. If the event opens no menu, sendEvent
        // returns at once, shown stays false and the check at the end fails with the widget's
        // name.
        std::vector<std::pair<QString, bool>> items;
        bool shown = false;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, qApp, [&] {
            // The menu is found as the active popup, because the window creates it and hands out
            // no pointer here. With no popup there is nothing to read or close, and shown stays
            // false.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            shown = true;
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    items.emplace_back(action->text(), action->isEnabled());
            // Without this the menu would wait for a user and sendEvent would not return.
            menu->close();
        });
        timer.start(0);
        const QPoint pos(10, 10);
        // The event carries the position twice, in the widget's own coordinates and on the screen;
        // the second has to be derived from the same widget for the two to agree.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, at->mapToGlobal(pos));
        QApplication::sendEvent(at, &event);
        EXPECT_TRUE(shown) << "no menu at " << at->objectName().toStdString();
        return items;
    }
};

TEST_F(MainDlgMoreFiltersTest, TheWindowMenuAndItsKeysReachMoreFiltersAndTheStatistics) {
    // Right-click on the empty output list, as anywhere in the window.
    using Items = std::vector<std::pair<QString, bool>>;
    const Items beforeRun = {{QStringLiteral("More &Filters..."), true},
                             {QStringLiteral("Run &Statistics..."), false},
                             {QStringLiteral("Save &Input List..."), false},
                             // Nothing imported yet: no recent files.
                             {QStringLiteral("&Recent Files"), false},
                             {QStringLiteral("&Presets"), true},
                             {QStringLiteral("Fi&nd..."), true},
                             {QStringLiteral("User's &Guide"), true}};
    // The view's viewport is the widget under the mouse in a list, so the event goes there and not
    // to the view. The button is tried next to show that a child control leads to the same menu.
    EXPECT_EQ(ContextMenuAt(m_dlg->OutputView().viewport()), beforeRun);
    EXPECT_EQ(ContextMenuAt(Button(res::IDC_GO)), beforeRun);

    // Ctrl+M opens the dialog from the keyboard; what it saves steers Go.
    FillList(m_engine, ListId::Input, {"alpha.com", "bravo.net", "echo.com"});
    // Showing and closing popups can move the focus, and the shortcut is sent to the window
    // itself, so it has to be active again before the key goes out.
    Activate();
    WithModal<CMoreFiltersDlg>(
        [&] { QTest::keyClick(m_dlg.get(), Qt::Key_M, Qt::ControlModifier); },
        [](CMoreFiltersDlg& dlg) {
            auto* edit = dlg.findChild<QLineEdit*>(Name(res::IDC_EXTENSION_FILTER));
            QTest::keyClicks(edit, QStringLiteral("com"));
            // The dialog is closed with Escape from within the edit, and the next check still
            // finds the text in the store: leaving this way keeps what was typed.
            QTest::keyClick(edit, Qt::Key_Escape);
        });
    // The run takes its filter from the store, so this shows the value arrived there before Go is
    // clicked. With "com" set, alpha.com and echo.com pass and bravo.net is rejected.
    EXPECT_EQ(FilterSettings::Load(m_store).m_strExtensionFilter, "com");
    RunToEnd();
    EXPECT_EQ(Names(m_engine, ListId::Output), (std::vector<std::string>{"alpha.com", "echo.com"}));

    // After the run the statistics can be chosen, from the menu or Ctrl+T.
    EXPECT_EQ(ContextMenuAt(m_dlg->InputView().viewport()),
              (Items{{QStringLiteral("More &Filters..."), true},
                     {QStringLiteral("Run &Statistics..."), true},
                     // The input view was filled behind its back: it shows no rows to save.
                     {QStringLiteral("Save &Input List..."), false},
                     {QStringLiteral("&Recent Files"), false},
                     {QStringLiteral("&Presets"), true},
                     {QStringLiteral("Fi&nd..."), true},
                     {QStringLiteral("User's &Guide"), true}}));
    Activate();
    WithModal<CRunStatsDlg>([&] { QTest::keyClick(m_dlg.get(), Qt::Key_T, Qt::ControlModifier); },
                            [](CRunStatsDlg& dlg) { dlg.accept(); });
    // Taking the texts also empties the record, so an empty result here means that no box appeared
    // since the start of the test, neither from the shortcuts nor from Go.
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());
}

TEST_F(MainDlgMoreFiltersTest, ASettingThatCannotWorkStopsGoWithItsOneLineAndStartsNothing) {
    using namespace settings;
    // One bad setting per row. A row with text is written as a string and its value is ignored; a
    // row whose text is null is written as the integer. Only the start of the message is given,
    // because for an expression the rest is the reason it could not be parsed.
    struct Case {
        const char* name;
        SettingDef def;
        const char* text;
        int value;
        const char* messageStart;
    };
    const Case cases[] = {
        {"bad match expression", kMatchExpression, "(a", 0,
         "\"Match Expression\" is not a valid expression: "},
        {"bad reject expression", kRejectExpression, "[z-a]", 0,
         "\"Reject Expression\" is not a valid expression: "},
        {"IDN Form out of range", kIdnForm, nullptr, 3, "\"IDN Form\" must be 0, 1 or 2, not 3"},
        {"strip mode out of range", kStripTldMode, nullptr, 2,
         "\"Proc-Strip TLD Mode\" must be 0 or 1, not 2"},
        // Against the default Max Chars of 20.
        {"Min Chars above Max Chars", kMinChars, "30", 0,
         "\"Min Chars\" (30) is greater than \"Max Chars\" (20): no name can pass"},
    };
    // A good run comes first, so that each refusal has an output list and a last run it could
    // wrongly destroy. Without it, "nothing was emptied" would hold trivially.
    FillList(m_engine, ListId::Input, {"kept.com", "other.net"});
    RunToEnd();
    const std::vector<std::string> before = Names(m_engine, ListId::Output);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_TRUE(m_dlg->LastRun().has_value());

    for (const Case& c : cases) {
        // Each case starts from an empty store. Otherwise the bad setting of the case before would
        // still be there, and the message could be about that one.
        m_store = MemoryProfileStore();
        if (c.text)
            m_store.WriteProfileString(c.def.section, c.def.name, c.text);
        else
            m_store.WriteProfileInt(c.def.section, c.def.name, c.value);
        // The expected text comes from the same check on the same settings, which ties the box to
        // the full wording. The prefix in the row then pins the part that must name the setting
        // and its value, so the two together catch a change on either side.
        const auto problem = CheckFilterSettings(FilterSettings::Load(m_store));
        ASSERT_TRUE(problem.has_value()) << c.name;

        // The box comes up during the click and takes its answer from the queue, so the answer
        // must be queued before Go is clicked.
        mb::QueueMessageBoxAnswer(MsgAnswer::Ok);
        ClickGo();
        const QStringList shown = mb::TakeMessageBoxTexts();
        ASSERT_EQ(shown.size(), 1) << c.name;
        EXPECT_EQ(shown[0], QString::fromStdString(*problem)) << c.name;
        EXPECT_TRUE(shown[0].startsWith(QString::fromUtf8(c.messageStart))) << c.name;
        EXPECT_FALSE(shown[0].contains(QLatin1Char('\n'))) << c.name;
        // Nothing started and nothing was emptied: the window is as it was.
        EXPECT_FALSE(m_engine.Run().IsBusy()) << c.name;
        EXPECT_EQ(Button(res::IDC_GO)->text(), QStringLiteral("&Go >>")) << c.name;
        EXPECT_TRUE(Button(res::IDC_GO)->isEnabled()) << c.name;
        // The engine's list and the rows in the view are compared separately: the view could be
        // cleared while the list behind it is still intact, or the other way round.
        EXPECT_EQ(Names(m_engine, ListId::Output), before) << c.name;
        EXPECT_EQ(m_dlg->OutputView().GetItemCount(), 2) << c.name;
        EXPECT_TRUE(m_dlg->LastRun().has_value()) << c.name;
    }

    // Put right, the same Go runs.
    m_store = MemoryProfileStore();
    // The expression "^k" matches kept.com and not other.net. The output shrinking from two names
    // to one proves that this Go ran and did not leave the earlier list standing.
    m_store.WriteProfileString(kMatchExpression.section, kMatchExpression.name, "^k");
    RunToEnd();
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());
    EXPECT_EQ(Names(m_engine, ListId::Output), std::vector<std::string>{"kept.com"});
}

TEST_F(MainDlgMoreFiltersTest, ADamagedSuffixListStopsGoNamingTheFile) {
    using namespace settings;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string damaged = dir.filePath(QStringLiteral("damaged.dat")).toStdString();
    const std::string good = dir.filePath(QStringLiteral("good.dat")).toStdString();
    {
        // The inner scope matters: the files are flushed and closed when f and g are destroyed at
        // its end, before Go reads them by path.
        QFile f(QString::fromStdString(damaged));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is passed explicitly because the data holds a zero byte; built from the bare
        // literal, the array would end there.
        f.write(QByteArray("\x8f\x01\xfe\x00junk\x7f\n", 9));
        QFile g(QString::fromStdString(good));
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write("// ===BEGIN ICANN DOMAINS===\nuk\n// ===END ICANN DOMAINS===\n");
    }
    FillList(m_engine, ListId::Input, {"kept.co.uk", "other.net"});
    RunToEnd();
    const std::vector<std::string> before = Names(m_engine, ListId::Output);
    ASSERT_EQ(before.size(), 2u);

    // Both settings are written after the baseline run, so the two names from that run are what
    // the refused Go must leave in place.
    m_store.WriteProfileString(kExtensionFilter.section, kExtensionFilter.name, "co.uk");
    m_store.WriteProfileString(kSuffixList.section, kSuffixList.name, damaged);
    mb::QueueMessageBoxAnswer(MsgAnswer::Ok);
    ClickGo();
    const QStringList shown = mb::TakeMessageBoxTexts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QString::fromStdString("the public suffix list \"" + damaged +
                                               "\" is not a public suffix list (no "
                                               "\"===BEGIN ICANN DOMAINS===\" section)"));
    EXPECT_FALSE(m_engine.Run().IsBusy());
    EXPECT_EQ(Names(m_engine, ListId::Output), before);

    // Named a real list, the same Go runs with it: there co.uk is no suffix.
    m_store.WriteProfileString(kSuffixList.section, kSuffixList.name, good);
    RunToEnd();
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());
    // The good list has "uk" as its one suffix, so the extension of kept.co.uk is uk, not co.uk,
    // and the filter for co.uk passes nothing. The empty output also shows that this run replaced
    // the two names from before.
    EXPECT_TRUE(Names(m_engine, ListId::Output).empty());
    // The counterpart: with the filter on "uk" and the same list, kept.co.uk passes and other.net
    // is rejected. This rules out that the empty result came from the list not being usable at
    // all.
    m_store.WriteProfileString(kExtensionFilter.section, kExtensionFilter.name, "uk");
    RunToEnd();
    EXPECT_EQ(Names(m_engine, ListId::Output), std::vector<std::string>{"kept.co.uk"});
}

// The names and settings of the command line's test of names beyond ASCII
// (CliFilter.NamesBeyondAsciiAreFoldedAndJudgedByCharacters) give the same list.
TEST_F(MainDlgMoreFiltersTest, NamesBeyondAsciiGiveTheListTheCommandLineGives) {
    using namespace settings;
    // The minimum of 3 lets the three-character label 日本語 through. With the label-only setting the
    // doubled-letter test looks at the part before the extension, so brand.cc passes although its
    // extension is "cc".
    m_store.WriteProfileString(kMinChars.section, kMinChars.name, "3");
    m_store.WriteProfileInt(kIgnoreDoubleChar.section, kIgnoreDoubleChar.name, 1);
    m_store.WriteProfileInt(kTestLabelOnly.section, kTestLabelOnly.name, 1);
    // Ten names give five. Each upper-case name folds to the same text as its lower-case partner,
    // so three pairs leave one name each; both forms of the small sigma fold to σ, hence
    // σοφίασ.gr. strasse.de falls to its double s and süüt.de to its double ü, which has to be
    // seen as two equal characters and not as four bytes. brand.cc and 日本語.jp pass as they are.
    FillList(m_engine, ListId::Input,
             {"MÜNCHEN.DE", "münchen.de", "STRAẞE.DE", "straße.de", "strasse.de", "brand.cc",
              "süüt.de", "日本語.jp", "ΣΟΦΊΑΣ.GR", "σοφίας.gr"});
    RunToEnd();
    const std::vector<std::string> expected = {"münchen.de", "straße.de", "brand.cc", "日本語.jp",
                                               "σοφίασ.gr"};
    std::vector<std::string> output;
    // The items are copied into strings inside the callback, so the comparison afterwards doesn't
    // depend on the list still being held.
    m_engine.WithList(ListId::Output, [&](const CSerStringArray& list) {
        for (size_t i = 0; i < list.GetSize(); ++i)
            output.emplace_back(list.ItemView(i));
    });
    EXPECT_EQ(output, expected);
}

// Go reads the lists named before each run: a file that cannot be read is
// named in a message and nothing starts; a readable one decides by the
// cleaned names, and a list replaced between two runs is read afresh.
TEST_F(MainDlgMoreFiltersTest, GoReadsTheRejectAndKeepListsOrSaysWhyNot) {
    using namespace settings;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string list = dir.filePath(QStringLiteral("yesterday.txt")).toStdString();
    const std::string broken = dir.filePath(QStringLiteral("broken.gz")).toStdString();
    // Opening with WriteOnly truncates, so a second call for the same path replaces the contents.
    // The file is closed when f goes out of scope, which puts the bytes on disk before the next
    // Go. ASSERT_TRUE leaves the lambda and not the test, and needs the lambda to return void.
    auto write = [](const std::string& path, const QByteArray& bytes) {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // Neither line equals an input name as written. Cleaned, they are hello.com and world.net, so
    // both are rejected later and newer.com is left.
    write(list, "WWW.Hello.com\nhttp://world.net/\n");
    // The zero bytes inside the data make the explicit length of 11 necessary.
    write(broken, QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb", 11));
    FillList(m_engine, ListId::Input, {"hello.com", "world.net", "newer.com"});
    RunToEnd();
    const std::vector<std::string> before = Names(m_engine, ListId::Output);
    ASSERT_EQ(before.size(), 3u);

    // Two ways to be unreadable: a file that exists but breaks off, and one that is not there. The
    // path must appear in the message in both cases; the reason after it differs and is left
    // unchecked.
    for (const std::string& bad :
         {broken, dir.filePath(QStringLiteral("missing.txt")).toStdString()}) {
        SCOPED_TRACE(bad);
        m_store.WriteProfileString(kRejectList.section, kRejectList.name, bad);
        mb::QueueMessageBoxAnswer(MsgAnswer::Ok);
        ClickGo();
        const QStringList shown = mb::TakeMessageBoxTexts();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith(QString::fromStdString(
            "The reject list could not be read: cannot read '" + bad + "': ")))
            << shown[0].toStdString();
        EXPECT_FALSE(m_engine.Run().IsBusy());
        EXPECT_EQ(Names(m_engine, ListId::Output), before);
    }

    m_store.WriteProfileString(kRejectList.section, kRejectList.name, list);
    RunToEnd();
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());
    EXPECT_EQ(Names(m_engine, ListId::Output), std::vector<std::string>{"newer.com"});

    // The reject list has to be cleared first, as it names the same file: left set, the names to
    // keep would be rejected too.
    m_store.WriteProfileString(kRejectList.section, kRejectList.name, "");
    m_store.WriteProfileString(kKeepList.section, kKeepList.name, list);
    // The same path gets other contents, so a list remembered from the run before would give a
    // different result. The names are separated by a space here instead of a line end. The output
    // follows the order of the input, hello.com before newer.com, not the order in this file.
    write(list, "newer.com hello.com");
    RunToEnd();
    EXPECT_EQ(Names(m_engine, ListId::Output),
              (std::vector<std::string>{"hello.com", "newer.com"}));
}

// Go with the word filters: a dictionary that cannot be used, or lookalikes
// without a watch word, is said in a message and nothing starts; with them
// the list is the command line's for the same names and settings
// (CliFilter.DictionaryWordsAndLookalikesFromTheCommandLine).
TEST_F(MainDlgMoreFiltersTest, GoRefusesWordFiltersWithNothingToCompareAndRunsThemOtherwise) {
    using namespace settings;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string dictionary = dir.filePath(QStringLiteral("words.txt")).toStdString();
    const std::string missing = dir.filePath(QStringLiteral("missing.txt")).toStdString();
    {
        QFile f(QString::fromStdString(dictionary));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("shop\nnow\nblue\nfox\nApple\nsauce\na\n");
    }
    // These open the tests that run before the word filters: with the default forbidden
    // characters, names such as xqzt.com or bluefox.net would be gone already. Bounds of 1 to 255
    // and no characters to ignore also keep Go from asking about tests that come before the
    // lookalikes filter, which would add a box that the checks below don't expect.
    m_store.WriteProfileString(kMinChars.section, kMinChars.name, "1");
    m_store.WriteProfileString(kMaxChars.section, kMaxChars.name, "255");
    m_store.WriteProfileString(kIgnoreChars.section, kIgnoreChars.name, "");
    FillList(m_engine, ListId::Input,
             {"shopnow.com", "bluefox.net", "xqzt.com", "shopnowbluefox.com", "paypa1.com",
              "arnazon.com", "applesauce.com", "appliance.com", "\xD0\xB0pple.com"});
    RunToEnd();
    const std::vector<std::string> before = Names(m_engine, ListId::Output);
    // All nine names must pass before the word filters are on, so that whatever is lost later is
    // lost to those filters alone.
    ASSERT_EQ(before.size(), 9u);

    // Each row carries the full state of the four word filter settings, and the loop writes all of
    // them each time. No row can therefore inherit a setting from the one before it, and the rows
    // can be reordered.
    struct Refusal {
        const char* what;
        int dictionaryWords;
        int lookalikes;
        std::string dictionary;
        QString message;
        std::string watchList;
    };
    // The last row names a usable dictionary, and the first successful run below depends on that,
    // since it doesn't set the dictionary again. A row added after it must also end with the
    // usable path, or that run has to set it itself.
    const Refusal refusals[] = {
        {"missing dictionary", 2, 0, missing,
         QString::fromStdString(
             "The dictionary " + missing +
             " cannot be opened: No such file or directory.\nNothing was filtered."),
         ""},
        {"no watch words", 0, 1, dictionary,
         QStringLiteral("The watch words list is empty: add the brands to look for before "
                        "filtering for lookalikes.\nNothing was filtered."),
         ""},
        {"missing watch list", 0, 1, dictionary,
         QString::fromStdString(
             "The watch list " + missing +
             " cannot be opened: No such file or directory.\nNothing was filtered."),
         missing},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        m_store.WriteProfileInt(kDictionaryWords.section, kDictionaryWords.name, r.dictionaryWords);
        m_store.WriteProfileInt(kLookalikes.section, kLookalikes.name, r.lookalikes);
        m_store.WriteProfileString(kDictionary.section, kDictionary.name, r.dictionary);
        m_store.WriteProfileString(kWatchList.section, kWatchList.name, r.watchList);
        mb::QueueMessageBoxAnswer(MsgAnswer::Ok);
        ClickGo();
        EXPECT_EQ(mb::TakeMessageBoxTexts(), QStringList{r.message});
        EXPECT_FALSE(m_engine.Run().IsBusy());
        EXPECT_EQ(Names(m_engine, ListId::Output), before);
    }

    m_store.WriteProfileString(kWatchList.section, kWatchList.name, "");
    m_store.WriteProfileInt(kLookalikes.section, kLookalikes.name, 0);
    // With a limit of 2, shopnow (shop, now), bluefox (blue, fox) and applesauce (Apple, sauce)
    // pass; the last shows that the case of a dictionary word doesn't matter. shopnowbluefox needs
    // four words and is rejected, and xqzt, paypa1, arnazon and appliance can't be split into
    // words of the list.
    m_store.WriteProfileInt(kDictionaryWords.section, kDictionaryWords.name, 2);
    RunToEnd();
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());
    EXPECT_EQ(Names(m_engine, ListId::Output),
              (std::vector<std::string>{"shopnow.com", "bluefox.net", "applesauce.com"}));

    // The watch words are read from the word lists file in the window's folder, so they are saved
    // there before Go. The dictionary filter is switched off for this run, or it would reject
    // paypa1 and arnazon first.
    WordLists words;
    for (const char* w : {"PayPal", "amazon", "apple"})
        words.m_watchWords.AddName(w);
    ASSERT_TRUE(SaveWordLists(ToPath(m_dir.path()) / kWordListsFileName, words));
    m_store.WriteProfileInt(kDictionaryWords.section, kDictionaryWords.name, 0);
    m_store.WriteProfileInt(kLookalikes.section, kLookalikes.name, 1);
    RunToEnd();
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());
    // paypa1 has a 1 for the l of paypal, arnazon has rn for the m of amazon, and applesauce
    // contains apple. The last name starts with a character outside ASCII that counts as a
    // lookalike of a. appliance shares just its first letters with apple and is rejected.
    EXPECT_EQ(Names(m_engine, ListId::Output),
              (std::vector<std::string>{"paypa1.com", "arnazon.com", "applesauce.com",
                                        "\xD0\xB0pple.com"}));

    // The watch list file's words join them for the run, and only for it.
    const std::string brands = dir.filePath(QStringLiteral("brands.txt")).toStdString();
    {
        QFile f(QString::fromStdString(brands));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# more\nbluefox\n");
    }
    m_store.WriteProfileString(kWatchList.section, kWatchList.name, brands);
    RunToEnd();
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());
    // The one added word, bluefox, brings in bluefox.net and shopnowbluefox.com, which contains
    // it. The four names from the saved words stay, so the file adds to them and doesn't replace
    // them.
    EXPECT_EQ(Names(m_engine, ListId::Output),
              (std::vector<std::string>{"bluefox.net", "shopnowbluefox.com", "paypa1.com",
                                        "arnazon.com", "applesauce.com", "\xD0\xB0pple.com"}));
    // The saved lists are read back from disk: still three watch words, so the run did not write
    // bluefox into them.
    WordLists reread;
    ASSERT_TRUE(LoadWordLists(ToPath(m_dir.path()) / kWordListsFileName, reread).opened);
    EXPECT_EQ(reread.m_watchWords.GetSize(), 3u);
}

// The output list's rows tell, in their tooltip, the watch word each name
// looks like, found again from the name as the last Go's lookalikes filter
// found it; a run without that filter tells nothing.
TEST_F(MainDlgMoreFiltersTest, OutputRowsTellTheWatchWordTheyLookLike) {
    using namespace settings;
    WordLists words;
    for (const char* w : {"paypal", "apple"})
        words.m_watchWords.AddName(w);
    ASSERT_TRUE(SaveWordLists(ToPath(m_dir.path()) / kWordListsFileName, words));
    m_store.WriteProfileString(kMinChars.section, kMinChars.name, "1");
    m_store.WriteProfileString(kMaxChars.section, kMaxChars.name, "255");
    m_store.WriteProfileString(kIgnoreChars.section, kIgnoreChars.name, "");
    m_store.WriteProfileInt(kLookalikes.section, kLookalikes.name, 1);
    FillList(m_engine, ListId::Input, {"shop.com", "paypa1.com", "xn--80ak6aa92e.com"});
    RunToEnd();
    ASSERT_EQ(Names(m_engine, ListId::Output),
              (std::vector<std::string>{"paypa1.com", "xn--80ak6aa92e.com"}));
    // A reference to the live control, so after the second run the same variable shows the new
    // rows.
    const CStyledListCtrl& view = m_dlg->OutputView();
    // The 1 in paypa1 is treated as equal to the l in paypal, so the distance is 0 although the
    // texts differ. Row 2 below is past the end of the two-name list, and asking for it gives an
    // empty text.
    EXPECT_EQ(view.RowToolTip(0), QStringLiteral("Looks like paypal (confusable, distance 0)"));
    EXPECT_EQ(view.RowToolTip(1), QStringLiteral("Looks like apple (punycode, distance 1)"));
    EXPECT_EQ(view.RowToolTip(2), QString());

    m_store.WriteProfileInt(kLookalikes.section, kLookalikes.name, 0);
    RunToEnd();
    // Without the filter shop.com passes too, which makes three rows. The count is asserted first,
    // because a row past the end also has an empty tooltip and the loop would pass on an empty
    // view.
    ASSERT_EQ(view.GetItemCount(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(view.RowToolTip(row), QString()) << row;
}

// Run Statistics charts the names each watch word matched, as the run
// counted them, after a run with the lookalikes filter and only then.
TEST_F(MainDlgMoreFiltersTest, RunStatisticsChartsTheNamesEachWatchWordMatched) {
    using namespace settings;
    WordLists words;
    for (const char* w : {"paypal", "apple", "amazon"})
        words.m_watchWords.AddName(w);
    ASSERT_TRUE(SaveWordLists(ToPath(m_dir.path()) / kWordListsFileName, words));
    m_store.WriteProfileString(kMinChars.section, kMinChars.name, "1");
    m_store.WriteProfileString(kMaxChars.section, kMaxChars.name, "255");
    m_store.WriteProfileString(kIgnoreChars.section, kIgnoreChars.name, "");
    FillList(m_engine, ListId::Input,
             {"shop.com", "paypa1.com", "xn--80ak6aa92e.com", "pay-pal.net", "paypal.org"});
    // Opens the statistics dialog, reads the labels of the category axis and closes it again. When
    // the dialog has no watch word chart the list stays empty, which is what the last check of the
    // test relies on. The cast skips the value axis, which has no categories.
    auto watchBars = [&] {
        QStringList bars;
        WithModal<CRunStatsDlg>(
            [&] { m_dlg->OnCommand(res::ID_RUN_STATISTICS); },
            [&](CRunStatsDlg& dlg) {
                auto* view = dlg.findChild<QChartView*>(Name(res::IDC_STATS_WATCH_CHART));
                if (view)
                    for (QAbstractAxis* axis : view->chart()->axes())
                        if (auto* c = qobject_cast<QBarCategoryAxis*>(axis))
                            bars = c->categories();
                dlg.accept();
            });
        std::reverse(bars.begin(), bars.end());  // the rows count from the bottom up
        return bars;
    };
    // The counts are of names matched, not of names kept, so keeping and rejecting must give the
    // same bars although the output lists are opposites.
    for (const int mode : {kLookalikesKeep, kLookalikesReject}) {
        SCOPED_TRACE(mode);
        m_store.WriteProfileInt(kLookalikes.section, kLookalikes.name, mode);
        RunToEnd();
        // paypal is matched by paypa1.com, pay-pal.net and paypal.org, and apple by the punycode
        // name. amazon matched nothing and gets no bar, and the bars run from the highest count
        // down.
        EXPECT_EQ(watchBars(),
                  (QStringList{QStringLiteral("paypal  3"), QStringLiteral("apple  1")}));
    }
    m_store.WriteProfileInt(kLookalikes.section, kLookalikes.name, kLookalikesOff);
    RunToEnd();
    EXPECT_EQ(watchBars(), QStringList());
}

// Go with the lookalikes kept asks first while Ignore Chars, the length
// bounds or the doubled-letter test may reject names the filter never sees:
// No leaves the lists alone, Yes runs, "Don't ask again" runs and asks no
// more. Without those tests, or without the filter, nothing is asked.
TEST_F(MainDlgMoreFiltersTest, GoWarnsOfTestsThatRejectNamesBeforeTheLookalikesFilter) {
    using namespace settings;
    WordLists words;
    words.m_watchWords.AddName("paypal");
    ASSERT_TRUE(SaveWordLists(ToPath(m_dir.path()) / kWordListsFileName, words));
    // Both names look like paypal, but one has a hyphen. With "-" among the characters to ignore,
    // that name is rejected before the lookalikes filter can keep it, which is the loss the
    // question warns of.
    FillList(m_engine, ListId::Input, {"paypa1.com", "pay-pal.com"});
    m_store.WriteProfileInt(kLookalikes.section, kLookalikes.name, 1);
    m_store.WriteProfileString(kIgnoreChars.section, kIgnoreChars.name, "-");
    const QString all = QStringLiteral(
        "The lookalikes filter keeps names, but these tests of Filter Setup reject names before "
        "it sees them (turn them off there):\n"
        "- the characters to ignore (empty them)\n"
        "- the length bounds (accept names between 1 and 255 characters long)\n"
        "- ignore names with repeated characters (clear it)\n"
        "Filter anyway?");
    // With this on, all three warnings apply: the hyphen to ignore, the default bounds, which are
    // narrower than 1 to 255, and the doubled-letter test.
    m_store.WriteProfileInt(kIgnoreDoubleChar.section, kIgnoreDoubleChar.name, 1);
    mb::QueueMessageBoxAnswer(MsgAnswer::No);
    ClickGo();
    EXPECT_EQ(mb::TakeMessageBoxTexts(), QStringList{all});
    EXPECT_FALSE(m_engine.Run().IsBusy());
    EXPECT_EQ(m_engine.GetCount(ListId::Output), 0u);

    // One test on is named alone.
    m_store.WriteProfileInt(kIgnoreDoubleChar.section, kIgnoreDoubleChar.name, 0);
    // These are exactly the bounds the message proposes, so its second line must disappear.
    m_store.WriteProfileString(kMinChars.section, kMinChars.name, "1");
    m_store.WriteProfileString(kMaxChars.section, kMaxChars.name, "255");
    mb::QueueMessageBoxAnswer(MsgAnswer::Yes);
    RunToEnd();
    EXPECT_EQ(mb::TakeMessageBoxTexts(),
              QStringList{QStringLiteral(
                  "The lookalikes filter keeps names, but these tests of Filter Setup reject "
                  "names before it sees them (turn them off there):\n"
                  "- the characters to ignore (empty them)\nFilter anyway?")});
    EXPECT_EQ(Names(m_engine, ListId::Output), std::vector<std::string>{"paypa1.com"});

    mb::QueueMessageBoxAnswer(MsgAnswer::DontAsk);
    RunToEnd();
    EXPECT_EQ(mb::TakeMessageBoxTexts().size(), 1);
    // "Don't ask again" is kept as a setting of 0 in the store. The next run has no answer queued
    // and must get by without a box, while the hyphen test goes on rejecting pay-pal.com as
    // before.
    EXPECT_EQ(ReadInt(m_store, kWarnLookalikeTests), 0);
    EXPECT_EQ(Names(m_engine, ListId::Output), std::vector<std::string>{"paypa1.com"});
    RunToEnd();
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());

    // Asked again, but with nothing to warn of, or without the filter, no question.
    Write(m_store, kWarnLookalikeTests, 1);
    // With the question switched on again and all three tests out of the way, pay-pal.com reaches
    // the lookalikes filter and is kept.
    m_store.WriteProfileString(kIgnoreChars.section, kIgnoreChars.name, "");
    RunToEnd();
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());
    EXPECT_EQ(Names(m_engine, ListId::Output),
              (std::vector<std::string>{"paypa1.com", "pay-pal.com"}));
    m_store.WriteProfileString(kIgnoreChars.section, kIgnoreChars.name, "-");
    // The hyphen test is back but the lookalikes filter is off, so there is nothing to warn of.
    // pay-pal.com is rejected by that test, and paypa1.com passes as an ordinary name.
    m_store.WriteProfileInt(kLookalikes.section, kLookalikes.name, 0);
    RunToEnd();
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());
    EXPECT_EQ(Names(m_engine, ListId::Output), std::vector<std::string>{"paypa1.com"});
}

#ifndef _WIN32
// Files Go reads that are named pipes are refused with a message, never
// opened to wait for a writer (the window would freeze, and the test hang).
TEST_F(MainDlgMoreFiltersTest, GoRefusesNamedPipesItWouldWaitOnForEver) {
    using namespace settings;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string fifo = dir.filePath(QStringLiteral("words.fifo")).toStdString();
    // Opening a pipe for reading blocks until someone opens it for writing, and nobody does here.
    // The file type must therefore be checked before the open; a check afterwards would come too
    // late.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    FillList(m_engine, ListId::Input, {"shopnow.com"});
    const struct {
        const char* what;
        const SettingDef& setting;
        QString message;
    } cases[] = {
        {"dictionary", kDictionary,
         QString::fromStdString("The dictionary " + fifo +
                                " cannot be opened: not a regular file.\nNothing was filtered.")},
        {"suffix list", kSuffixList,
         QString::fromStdString("the public suffix list \"" + fifo +
                                "\" cannot be read: not a regular file")},
        {"reject list", kRejectList,
         QString::fromStdString("The reject list could not be read: cannot read '" + fifo +
                                "': not a regular file\nNothing was filtered.")},
    };
    // The dictionary is needed once a limit on dictionary words is set, so the first case depends
    // on this line.
    m_store.WriteProfileInt(kDictionaryWords.section, kDictionaryWords.name, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_store.WriteProfileString(c.setting.section, c.setting.name, fifo);
        mb::QueueMessageBoxAnswer(MsgAnswer::Ok);
        ClickGo();
        EXPECT_EQ(mb::TakeMessageBoxTexts(), QStringList{c.message});
        EXPECT_FALSE(m_engine.Run().IsBusy());
        // Cleared again so that the next case has the pipe in one setting alone; otherwise its
        // message could be about the setting of the case before.
        m_store.WriteProfileString(c.setting.section, c.setting.name, "");
    }
}
#endif

TEST_F(MainDlgMoreFiltersTest, AfterARunTheCountsPerTestAreShownAndTheNextGoClearsThem) {
    // Before any run there is nothing to show, and the window says so.
    EXPECT_FALSE(m_dlg->LastRun().has_value());
    EXPECT_FALSE(MenuItem(res::ID_RUN_STATISTICS)->isEnabled());
    EXPECT_TRUE(OutputCount()->toolTip().isEmpty());
    mb::QueueMessageBoxAnswer(MsgAnswer::Ok);
    // The command is sent directly, past the disabled menu item, so the handler has to cope by
    // itself with there being no run to show.
    m_dlg->OnCommand(res::ID_RUN_STATISTICS);
    EXPECT_EQ(mb::TakeMessageBoxTexts(),
              QStringList{QStringLiteral("No filter run has finished yet.")});

    // Default bounds (5 to 20) and forbidden characters (-xyz), plus an
    // exclude word and a reject expression.
    using namespace settings;
    // The exclude words have a switch of their own besides the list, so both are needed: this
    // setting turns the test on and the saved word list below provides "bet".
    m_store.WriteProfileInt(kExcludeFilter.section, kExcludeFilter.name, 1);
    m_store.WriteProfileString(kRejectExpression.section, kRejectExpression.name, "[0-9]");
    WordLists words;
    words.m_excludeWords.AddName("bet");
    ASSERT_TRUE(SaveWordLists(ToPath(m_dir.path()) / kWordListsFileName, words));
    // One name for each outcome: hello.com, HELLO.com and world.net pass, and the second is a
    // duplicate once folded. ab.c has 4 characters, under the minimum of 5; fix.com has an x;
    // betting.com contains bet; shop24.com has digits.
    FillList(
        m_engine, ListId::Input,
        {"hello.com", "HELLO.com", "world.net", "ab.c", "fix.com", "betting.com", "shop24.com"});
    RunToEnd();

    ASSERT_TRUE(m_dlg->LastRun().has_value());
    EXPECT_EQ(m_dlg->LastRun()->outputNames, 2u);
    EXPECT_TRUE(MenuItem(res::ID_RUN_STATISTICS)->isEnabled());
    // A name is counted once, under one verdict: 3 passed and 4 rejected make the 7 read. The two
    // indented rows split the 3 that passed into 2 listed and 1 dropped, so they must not be added
    // to the total again.
    const QString expected = QStringLiteral(
        "Names read: 7\n"
        "Names passed: 3\n"
        "    in the output list: 2\n"
        "    dropped as duplicates: 1\n"
        "Rejected by length: 1\n"
        "Rejected by ignore chars: 1\n"
        "Rejected by double char: 0\n"
        "Rejected by any words: 0\n"
        "Rejected by start words: 0\n"
        "Rejected by end words: 0\n"
        "Rejected by exclude words: 1\n"
        "Rejected by extension: 0\n"
        "Rejected by pattern: 0\n"
        "Rejected by match expression: 0\n"
        "Rejected by reject expression: 1\n"
        "Rejected by idn conversion: 0");
    EXPECT_EQ(OutputCount()->toolTip(), expected);

    // The dialog shows the same rows, a name and its count side by side.
    WithModal<CRunStatsDlg>(
        [&] { m_dlg->OnCommand(res::ID_RUN_STATISTICS); },
        [&](CRunStatsDlg& dlg) {
            // All name labels share one object name and all count labels another, so they are
            // paired by their position in the two lists.
            const QList<QLabel*> names =
                dlg.findChildren<QLabel*>(Name(res::IDC_STATIC_STATS_NAME));
            const QList<QLabel*> counts =
                dlg.findChildren<QLabel*>(Name(res::IDC_STATIC_STATS_COUNT));
            QStringList lines;
            ASSERT_EQ(names.size(), counts.size());
            for (qsizetype i = 0; i < names.size(); ++i) {
                lines << names[i]->text() + QStringLiteral(": ") + counts[i]->text();
                // A name must end left of its count, start at the same height and be wide enough
                // for its whole text; otherwise the rows could hold the right words and still
                // overlap or be cut off.
                EXPECT_LT(names[i]->geometry().right(), counts[i]->geometry().left());
                EXPECT_EQ(names[i]->geometry().top(), counts[i]->geometry().top());
                EXPECT_LE(names[i]->sizeHint().width(), names[i]->width());
            }
            EXPECT_EQ(lines.join(QLatin1Char('\n')), expected);
            // The note is for runs whose counts need a remark; after a complete run the label
            // isn't created at all.
            EXPECT_EQ(dlg.findChild<QLabel*>(Name(res::IDC_STATIC_STATS_NOTE)), nullptr);
            QTest::mouseClick(dlg.findChild<QPushButton*>(Name(res::ID_OK)), Qt::LeftButton);
        });

    // A new run's output list is not what the counts describe: they go with
    // Go, and the new run's come when the refresh tick sees it ended.
    ClickGo();
    EXPECT_FALSE(m_dlg->LastRun().has_value());
    EXPECT_TRUE(OutputCount()->toolTip().isEmpty());
    EXPECT_FALSE(MenuItem(res::ID_RUN_STATISTICS)->isEnabled());
    m_engine.WaitForRun();
    m_dlg->OnTimer(res::IDT_REFRESH);
    EXPECT_TRUE(m_dlg->LastRun().has_value());
}

// The output list's figures are worked out after the run on a thread of
// their own; a refresh tick takes them over, and Run Statistics shows them.
TEST_F(MainDlgMoreFiltersTest, AfterARunTheOutputListsFiguresFollow) {
    FillList(m_engine, ListId::Input,
             {"hello.com", "world.net", "shopping.co.uk", "another.com", "plainname"});
    RunToEnd();
    ASSERT_TRUE(m_dlg->LastRun().has_value());
    // Waits in steps of 5 ms, up to 1000 times, so about 5 seconds at the least before giving up.
    // The tick is sent by hand after each wait, because the figures are taken over in a tick. If
    // they don't arrive, the assertion below prints the note that says why.
    for (int i = 0; i < 1000 && !m_dlg->LastRun()->distribution; ++i) {
        QTest::qWait(5);
        m_dlg->OnTimer(res::IDT_REFRESH);
    }
    ASSERT_TRUE(m_dlg->LastRun()->distribution.has_value())
        << m_dlg->LastRun()->distributionNote.toStdString();
    EXPECT_TRUE(m_dlg->LastRun()->distributionNote.isEmpty());
    const OutputDistribution& got = *m_dlg->LastRun()->distribution;
    // The same computation is made here on the output list as it stands, to compare with what the
    // other thread delivered. The fixed numbers that follow guard against both being wrong alike:
    // 5 names, com twice (hello.com and another.com), and plainname as the one without an
    // extension.
    const OutputDistribution want =
        m_engine.WithList(ListId::Output, [](const CSerStringArray& output) {
            return ComputeOutputDistribution(output, PublicSuffixIndex::System());
        });
    EXPECT_EQ(got.names, 5u);
    EXPECT_EQ(got.byLength, want.byLength);
    EXPECT_EQ(got.topExtensions, want.topExtensions);
    ASSERT_FALSE(got.topExtensions.empty());
    EXPECT_EQ(got.topExtensions.front(), (OutputDistribution::Extension{"com", 2}));
    EXPECT_EQ(got.withoutExtension, 1u);

    // Figures already worked out describe the run: emptying the output list
    // afterwards keeps them.
    m_dlg->OnCommand(res::IDC_WIPE_OUTPUT);
    EXPECT_EQ(m_engine.GetCount(ListId::Output), 0u);
    ASSERT_TRUE(m_dlg->LastRun()->distribution.has_value());
    EXPECT_EQ(m_dlg->LastRun()->distribution->names, 5u);
}

// The text is built from a summary alone, so this needs no window and no run. One name passed and
// one rejected by length give the 2 names read.
TEST(RunStatsText, SaysWhenTheCountsAreShortOrMissing) {
    CRunStatsDlg::Summary summary;
    summary.stats.Count(FilterVerdict::Passed);
    summary.stats.Count(FilterVerdict::Length);
    summary.outputNames = 1;
    struct Case {
        bool aborted;
        bool failed;
        const char* firstLine;
        const char* lastLine;
    };
    // An aborted run keeps its counts and adds its remark as the last line. A failed run has the
    // one sentence and nothing else, so its first and last line are the same, and it has no rows.
    const Case cases[] = {
        {false, false, "Names read: 2", "Rejected by idn conversion: 0"},
        {true, false, "Names read: 2",
         "The run was aborted: the counts are of the names read until then."},
        {false, true, "The last run stopped early for want of memory: its counts are not known.",
         "The last run stopped early for want of memory: its counts are not known."},
    };
    for (const Case& c : cases) {
        // The summary is shared by all cases, so both flags are set each time and the counts stay
        // the same; the texts differ through the flags alone.
        summary.aborted = c.aborted;
        summary.failed = c.failed;
        const QStringList lines = CRunStatsDlg::Text(summary).split(QLatin1Char('\n'));
        EXPECT_EQ(lines.front(), QString::fromUtf8(c.firstLine));
        EXPECT_EQ(lines.back(), QString::fromUtf8(c.lastLine));
        EXPECT_EQ(CRunStatsDlg::Rows(summary).empty(), c.failed);
    }
}

}  // namespace
}  // namespace velkarn
