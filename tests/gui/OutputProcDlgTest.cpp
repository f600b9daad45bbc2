/*
 * Drives the output processing dialog through simulated mouse clicks and key presses and checks
 * what it shows, what it enables and what it writes to the settings store. The fixture keeps one
 * recording store for the length of a test and builds dialogs on it, so a second dialog starts
 * from what the first one saved. Writes are compared as exact ordered text, which makes a missing,
 * extra or reordered write a failure. The last test goes through the main window instead: it sets
 * the options in the modal dialog, runs a filter and reads the rewritten names from the output
 * list.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DialogTestUtil.h"
#include "GuiTestUtil.h"
#include "ModalDialog.h"
#include "core/list/WordLists.h"
#include "core/run/FilterRun.h"
#include "core/storage/Settings.h"
#include "gui/MainDlg.h"
#include "gui/Resource.h"
#include "gui/dialogs/OutputProcDlg.h"
#include "gui/listctrl/StyledListCtrl.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"

namespace velkarn {
namespace {

using test::Name;
using test::RecordingStore;
using test::WithModal;
namespace mb = velkarn::testing;

// The seven writes of a close, in the dialog's order.
std::vector<std::string> SevenWrites(int addAtEnd, int addAtStart, int qualify,
                                     const std::string& startWord, const std::string& endWord,
                                     int stripTld, int appendFullDomain) {
    // The argument order matches the entry order, and the result is compared as a whole vector, so
    // both must stay in step with the dialog. Numbers appear bare and words in quotes: a start
    // word of Best gives Settings/Proc-Start Word="Best", and an empty word still yields an entry
    // ending in "".
    return {
        "Settings/Proc-Add At End=" + std::to_string(addAtEnd),
        "Settings/Proc-Add At Start=" + std::to_string(addAtStart),
        "Settings/Proc-Qualify Names=" + std::to_string(qualify),
        "Settings/Proc-Start Word=\"" + startWord + "\"",
        "Settings/Proc-End Word=\"" + endWord + "\"",
        "Settings/Proc-Strip TLD=" + std::to_string(stripTld),
        "Settings/Proc-Append Full Domain=" + std::to_string(appendFullDomain),
    };
}

// GoogleTest creates a new fixture object for each test, so no stored setting or recorded write
// carries over from one test to the next.
class OutputProcDlgTest : public ::testing::Test {
protected:
    void TearDown() override { m_dlg.reset(); }

    COutputProcDlg& Open() {
        // The assignment builds the new dialog first and then destroys the previous one, so a
        // reference returned by an earlier call is dead after the next.
        m_dlg = std::make_unique<COutputProcDlg>(m_store);
        m_dlg->show();
        // Simulated input and geometry checks need a window that is really on screen. This is an
        // EXPECT because the ASSERT macros return void and cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
        return *m_dlg;
    }
    template <typename T>
    T* Child(res::ResourceId id) const {
        // The search matches object name and type together, and a base class is enough:
        // QAbstractButton finds check boxes and push buttons alike, QWidget finds any control.
        T* w = m_dlg->findChild<T*>(Name(id));
        EXPECT_NE(w, nullptr) << id.name;
        return w;
    }
    // Sends a mouse press and release, so the dialog reacts through the same signals as for a
    // user; setChecked would not emit clicked.
    void Click(res::ResourceId id) {
        QTest::mouseClick(Child<QAbstractButton>(id), Qt::LeftButton);
    }
    bool Ticked(res::ResourceId id) { return Child<QCheckBox>(id)->isChecked(); }
    // isEnabled gives the effective state, so it is also false when a parent widget is disabled.
    bool On(res::ResourceId id) { return Child<QWidget>(id)->isEnabled(); }
    // Keys are inserted at the cursor and nothing is cleared first, so the edit's existing text
    // stays. The edit must already be enabled, which means its check box has to be ticked
    // beforehand.
    void Type(res::ResourceId id, const QString& text) {
        auto* edit = Child<QLineEdit>(id);
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }

    // Declared before the dialog because members are destroyed in reverse order: the store must
    // outlive the dialog built on it.
    RecordingStore m_store;
    std::unique_ptr<COutputProcDlg> m_dlg;
};

TEST_F(OutputProcDlgTest, HasEveryControlInTemplateOrderWithItsText) {
    COutputProcDlg& dlg = Open();
    struct Expected {
        res::ResourceId id;
        const char* className;
        // Null means the text is not compared, as for the edits; an empty string is compared and
        // demands an empty title.
        const char* text;
    };
    using namespace res;
    const std::vector<Expected> expected = {
        {IDC_STATIC_PROC_GROUP, "QGroupBox", ""},
        {IDC_QUALIFY_NAMES, "QCheckBox",
         "Convert to qualified top level domain names before filtering"},
        {IDC_STRIP_TLD, "QCheckBox", "Strip domain extensions before transferring to output list"},
        {IDC_ADD_AT_START, "QCheckBox", "Add "},
        {IDC_START_WORD, "QLineEdit", nullptr},
        {IDC_STATIC_START_WORD, "QLabel", "to the start of every output domain name"},
        {IDC_ADD_AT_END, "QCheckBox", "Add "},
        {IDC_END_WORD, "QLineEdit", nullptr},
        {IDC_STATIC_END_WORD, "QLabel", "to the end of every output domain name"},
        {IDC_APPEND_FULL_DOMAIN, "QCheckBox", "but only if there is already no domain extension"},
        {IDC_QUALIFY_START_ONLY, "QCheckBox", "Qualify only at the start, and drop the path"},
        {ID_CANCEL, "QPushButton", "Close"},
    };
    const std::vector<QWidget*> widgets = test::DirectChildWidgets(dlg);
    // Must stop the test on a mismatch, because the loop below indexes the found widgets by
    // positions in the expected table.
    ASSERT_EQ(widgets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        QWidget* w = widgets[i];
        EXPECT_EQ(w->objectName(), Name(expected[i].id)) << "position " << i;
        // Compares the exact class name, so a subclass with its own meta-object would fail here
        // although the casts below would accept it.
        EXPECT_STREQ(w->metaObject()->className(), expected[i].className) << expected[i].id.name;
        EXPECT_TRUE(w->isVisible()) << expected[i].id.name;
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            text = g->title();
        if (expected[i].text) {
            EXPECT_EQ(text, QString::fromUtf8(expected[i].text)) << expected[i].id.name;
        }
    }
    // Derived from the same table, so tab order has to follow template order. Leaving out the
    // group box and the two labels gives nine stops, including the controls that start out
    // disabled.
    std::vector<QString> expectedTabs;
    for (const Expected& e : expected)
        if (std::string_view(e.className) != "QLabel" &&
            std::string_view(e.className) != "QGroupBox")
            expectedTabs.push_back(Name(e.id));
    EXPECT_EQ(test::TabOrder(Child<QWidget>(IDC_QUALIFY_NAMES)), expectedTabs);
    // "Close" is no default button, and the dialog has none.
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Output Processing"));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(OutputProcDlgTest, ControlsSitWhereTheTemplatePutsThemAndNothingIsClipped) {
    COutputProcDlg& dlg = Open();
    test::ExpectLaidOutCleanly(dlg);
    using namespace res;
    // The group box and the controls are sibling children of the dialog, so their geometries share
    // one coordinate system and can be compared directly.
    auto geo = [&](res::ResourceId id) { return Child<QWidget>(id)->geometry(); };
    const QRect group = geo(IDC_STATIC_PROC_GROUP);
    // Each add line reads left to right on one row; the "but only if" box is
    // indented under the end line, below it.
    for (const auto& [box, edit, text] :
         {std::tuple{IDC_ADD_AT_START, IDC_START_WORD, IDC_STATIC_START_WORD},
          std::tuple{IDC_ADD_AT_END, IDC_END_WORD, IDC_STATIC_END_WORD}}) {
        // QRect::right() is left + width - 1, the last pixel inside. A box at 10 with width 30
        // ends at 39, so an edit starting at 40 passes and one starting at 39 overlaps and fails.
        EXPECT_LT(geo(box).right(), geo(edit).left());
        EXPECT_LT(geo(edit).right(), geo(text).left());
        // Two pixels of slack allow for controls of different height, whose integer centres round
        // differently. Top 20 with height 23 centres at 31, top 22 with height 18 at 30.
        EXPECT_LE(std::abs(geo(box).center().y() - geo(edit).center().y()), 2);
        EXPECT_LE(std::abs(geo(text).center().y() - geo(edit).center().y()), 2);
    }
    // Together these checks fix the order from top to bottom: qualify, strip, start line, end
    // line, then the "but only if" box.
    EXPECT_GT(geo(IDC_APPEND_FULL_DOMAIN).top(), geo(IDC_END_WORD).bottom());
    EXPECT_GT(geo(IDC_APPEND_FULL_DOMAIN).left(), geo(IDC_ADD_AT_END).left());
    EXPECT_GT(geo(IDC_END_WORD).top(), geo(IDC_START_WORD).bottom());
    EXPECT_GT(geo(IDC_START_WORD).top(), geo(IDC_STRIP_TLD).bottom());
    EXPECT_GT(geo(IDC_STRIP_TLD).top(), geo(IDC_QUALIFY_NAMES).bottom());
    for (ResourceId id : {IDC_QUALIFY_NAMES, IDC_STRIP_TLD, IDC_ADD_AT_START, IDC_START_WORD,
                          IDC_STATIC_START_WORD, IDC_ADD_AT_END, IDC_END_WORD, IDC_STATIC_END_WORD,
                          IDC_APPEND_FULL_DOMAIN, IDC_QUALIFY_START_ONLY})
        EXPECT_TRUE(group.contains(geo(id))) << id.name;
    EXPECT_GT(geo(ID_CANCEL).top(), group.bottom());
    EXPECT_EQ(geo(ID_CANCEL).right(), group.right());
}

TEST_F(OutputProcDlgTest, DefaultsAndTheRulesThatEnableTheAddLines) {
    Open();
    using namespace res;
    // The store is still empty here, so these are the fallback values of a first start.
    EXPECT_TRUE(Ticked(IDC_QUALIFY_NAMES));
    EXPECT_FALSE(Ticked(IDC_STRIP_TLD));
    EXPECT_FALSE(Ticked(IDC_ADD_AT_START));
    EXPECT_FALSE(Ticked(IDC_ADD_AT_END));
    EXPECT_TRUE(Ticked(IDC_APPEND_FULL_DOMAIN));
    EXPECT_EQ(Child<QLineEdit>(IDC_START_WORD)->text(), QString());
    EXPECT_EQ(Child<QLineEdit>(IDC_END_WORD)->text(), QString());
    EXPECT_FALSE(On(IDC_START_WORD));
    EXPECT_FALSE(On(IDC_END_WORD));
    // This box is ticked yet disabled: its value and its enabled state are independent.
    EXPECT_FALSE(On(IDC_APPEND_FULL_DOMAIN));
    EXPECT_TRUE(On(IDC_QUALIFY_NAMES));
    EXPECT_TRUE(On(IDC_STRIP_TLD));

    // The end line's box enables its edit and "but only if" at once, and
    // nothing of the start line.
    Click(IDC_ADD_AT_END);
    EXPECT_TRUE(On(IDC_END_WORD));
    EXPECT_TRUE(On(IDC_APPEND_FULL_DOMAIN));
    EXPECT_FALSE(On(IDC_START_WORD));
    // The dialog's own settings follow the click at once, while the store stays untouched until
    // closing, as the last check of this test shows.
    EXPECT_TRUE(m_dlg->Settings().m_bAddAtEnd);

    Click(IDC_ADD_AT_START);
    EXPECT_TRUE(On(IDC_START_WORD));
    EXPECT_TRUE(On(IDC_END_WORD));

    // Both lines are on at this point, so this shows that switching one off leaves the other
    // enabled.
    Click(IDC_ADD_AT_END);
    EXPECT_FALSE(On(IDC_END_WORD));
    EXPECT_FALSE(On(IDC_APPEND_FULL_DOMAIN));
    EXPECT_TRUE(On(IDC_START_WORD));
    EXPECT_TRUE(m_store.m_writes.empty()) << "nothing is written before the dialog closes";
}

// Qualify Start Only is off and unwritten by default; once ticked it is
// written after the seven, and unticking a stored one writes 0.
TEST_F(OutputProcDlgTest, QualifyStartOnlyIsWrittenOnceSet) {
    using namespace res;
    Open();
    EXPECT_FALSE(Ticked(IDC_QUALIFY_START_ONLY));
    Click(IDC_QUALIFY_START_ONLY);
    Click(ID_CANCEL);
    // These arguments are the defaults: qualifying and "but only if" on, the rest off or empty.
    std::vector<std::string> writes = SevenWrites(0, 0, 1, "", "", 0, 1);
    writes.push_back("Settings/Qualify Start Only=1");
    EXPECT_EQ(m_store.m_writes, writes);
    // Empties the log of writes but not the stored values, which the next dialog has to find.
    m_store.m_writes.clear();
    Open();
    EXPECT_TRUE(Ticked(IDC_QUALIFY_START_ONLY));
    Click(IDC_QUALIFY_START_ONLY);
    Click(ID_CANCEL);
    // Replaces just the eighth entry: the other seven are written again on the second close
    // although none of them changed.
    writes.back() = "Settings/Qualify Start Only=0";
    EXPECT_EQ(m_store.m_writes, writes);
}

TEST_F(OutputProcDlgTest, ADisabledControlKeepsItsValueAndClosingWritesIt) {
    using namespace settings;
    // Seeds all seven settings with something other than their default, so a value that fell back
    // to its default while loading or closing would show up.
    m_store.WriteProfileInt(kAddAtEnd.section, kAddAtEnd.name, 1);
    m_store.WriteProfileString(kEndWord.section, kEndWord.name, "Shop");
    m_store.WriteProfileInt(kAppendFullDomain.section, kAppendFullDomain.name, 0);
    m_store.WriteProfileInt(kAddAtStart.section, kAddAtStart.name, 1);
    m_store.WriteProfileString(kStartWord.section, kStartWord.name, "my");
    m_store.WriteProfileInt(kQualifyNames.section, kQualifyNames.name, 0);
    m_store.WriteProfileInt(kStripTld.section, kStripTld.name, 1);
    // Seeding goes through the same recording calls, so the log must be emptied for the final
    // comparison to see just the writes of the close.
    m_store.m_writes.clear();
    Open();
    using namespace res;
    EXPECT_TRUE(On(IDC_END_WORD));
    EXPECT_TRUE(On(IDC_START_WORD));
    EXPECT_EQ(Child<QLineEdit>(IDC_END_WORD)->text(), QStringLiteral("Shop"));
    EXPECT_FALSE(Ticked(IDC_APPEND_FULL_DOMAIN));
    EXPECT_FALSE(Ticked(IDC_QUALIFY_NAMES));
    EXPECT_TRUE(Ticked(IDC_STRIP_TLD));

    Click(IDC_ADD_AT_END);
    Click(IDC_ADD_AT_START);
    EXPECT_FALSE(On(IDC_END_WORD));
    EXPECT_FALSE(On(IDC_APPEND_FULL_DOMAIN));
    EXPECT_FALSE(On(IDC_START_WORD));
    EXPECT_EQ(Child<QLineEdit>(IDC_END_WORD)->text(), QStringLiteral("Shop"));
    EXPECT_FALSE(Ticked(IDC_APPEND_FULL_DOMAIN));
    Click(ID_CANCEL);
    // The two add flags are 0 because of the clicks above; the words, strip 1, qualify 0 and "but
    // only if" 0 are the seeded values, two of the words' controls being disabled at the time.
    EXPECT_EQ(m_store.m_writes, SevenWrites(0, 0, 0, "my", "Shop", 1, 0));
}

// Enter needs its own cases because a Qt dialog answers it by clicking its default button, and
// this dialog opens without one. The lambdas look up their control when called, so they act on the
// dialog of the current round.
TEST_F(OutputProcDlgTest, EveryWayOfClosingWritesTheSevenSettingsEnterIncluded) {
    struct Way {
        const char* name;
        std::function<void()> close;
    };
    using namespace res;
    // Each way is tried after typing a start word into the enabled start edit.
    const Way ways[] = {
        {"Close button", [this] { Click(ID_CANCEL); }},
        {"Escape in the edit",
         [this] { QTest::keyClick(Child<QWidget>(IDC_START_WORD), Qt::Key_Escape); }},
        {"close box", [this] { m_dlg->close(); }},
        {"Enter in the edit",
         [this] { QTest::keyClick(Child<QWidget>(IDC_START_WORD), Qt::Key_Return); }},
        {"keypad Enter in the edit",
         [this] {
             // The keypad key has a key code of its own, Key_Enter rather than Key_Return, so it
             // is tried separately.
             QTest::keyClick(Child<QWidget>(IDC_START_WORD), Qt::Key_Enter, Qt::KeypadModifier);
         }},
        {"Enter on a check box",
         [this] {
             // Enter must close the dialog without toggling the focused box; a toggle would appear
             // as Strip TLD=1 in the writes.
             auto* box = Child<QWidget>(IDC_STRIP_TLD);
             box->setFocus();
             QTest::keyClick(box, Qt::Key_Return);
         }},
        {"Enter on Close",
         [this] {
             auto* close = Child<QWidget>(ID_CANCEL);
             close->setFocus();
             QTest::keyClick(close, Qt::Key_Return);
         }},
    };
    for (const Way& way : ways) {
        // Each round needs an empty store. With the previous values kept, the start box would open
        // ticked, the click would untick it, and the edit would already hold Best.
        m_store = RecordingStore();
        COutputProcDlg& dlg = Open();
        Click(IDC_ADD_AT_START);
        Type(IDC_START_WORD, QStringLiteral("Best"));
        way.close();
        // Closing hides the dialog but does not destroy it; the fixture owns it until the next
        // Open, so the reference is still valid.
        EXPECT_FALSE(dlg.isVisible()) << way.name;
        // The whole log is compared, so a close handled twice would fail with fourteen entries
        // instead of seven.
        EXPECT_EQ(m_store.m_writes, SevenWrites(0, 1, 1, "Best", "", 0, 1)) << way.name;
        EXPECT_EQ(FilterSettings::Load(m_store).m_strStartWord, "Best") << way.name;
    }
}

// ---------------------------------------------------------------- through the main window

TEST(OutputProcFromMainDlg, TheNextGoRewritesWithTheWordsAsTypedCapitalsIncluded) {
    // The message box queue and texts are shared between tests, so leftovers are dropped here; the
    // later check must see just what this test caused.
    mb::ClearMessageBoxQueue();
    mb::TakeMessageBoxTexts();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MemoryProfileStore store;
    EngineState engine;
    WordLists words;
    // The names cover a capital letter, two different extensions and a name without one.
    test::FillList(engine, ListId::Input, {"Alpha.com", "bravo.net", "charlie"});
    auto main = std::make_unique<CMainDlg>(engine, words, store);
    main->SetProgramFolder(ToPath(dir.path()));
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    auto clickMain = [&](res::ResourceId id) {
        QTest::mouseClick(main->findChild<QPushButton*>(Name(id)), Qt::LeftButton);
    };

    // Opened while a run counts as busy: the dialog works all the same.
    engine.SetBusyForTest(true);
    // The first callable opens the dialog from the main window, the second operates it while it is
    // open and has to close it at the end.
    WithModal<COutputProcDlg>(
        [&] { clickMain(res::IDC_PROCESSOR); },
        [&](COutputProcDlg& dlg) {
            auto box = [&](res::ResourceId id) { return dlg.findChild<QCheckBox*>(Name(id)); };
            auto edit = [&](res::ResourceId id) { return dlg.findChild<QLineEdit*>(Name(id)); };
            QTest::mouseClick(box(res::IDC_STRIP_TLD), Qt::LeftButton);
            // Each box is ticked before its edit is typed into, since the edits start out
            // disabled.
            QTest::mouseClick(box(res::IDC_ADD_AT_END), Qt::LeftButton);
            QTest::keyClicks(edit(res::IDC_END_WORD), QStringLiteral(".Shop"));
            QTest::mouseClick(box(res::IDC_ADD_AT_START), Qt::LeftButton);
            QTest::keyClicks(edit(res::IDC_START_WORD), QStringLiteral("My"));
            // Confirmed with Enter: kept.
            QTest::keyClick(edit(res::IDC_START_WORD), Qt::Key_Return);
        });
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty()) << "no \"Busy!\"";
    engine.SetBusyForTest(false);

    clickMain(res::IDC_GO);
    engine.WaitForRun();
    // Calls the refresh handler directly once the run has ended, so the output view is filled
    // without waiting for a real timer.
    main->OnTimer(res::IDT_REFRESH);
    std::vector<std::string> shown;
    for (int row = 0; row < main->OutputView().GetItemCount(); ++row)
        shown.push_back(main->OutputView().GetItemText(row, 1));
    // Alpha.com loses its extension and its capital and becomes alpha, then My and .Shop are put
    // around it as typed, giving Myalpha.Shop. The "but only if" box is still ticked by default,
    // yet .Shop reaches the .com and .net names too, because their extensions are stripped.
    EXPECT_EQ(shown, (std::vector<std::string>{"Myalpha.Shop", "Mybravo.Shop", "Mycharlie.Shop"}));
    main.reset();
}

}  // namespace
}  // namespace velkarn
