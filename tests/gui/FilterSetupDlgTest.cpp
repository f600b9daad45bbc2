/*
 * Drives the filter setup dialog with simulated clicks and keys and checks what it shows, stores
 * and saves. The first fixture opens the dialog on its own, over a store that records writes, word
 * lists in memory and a word lists file. The dialog takes its values from these as it opens, so a
 * test prepares them before Open() and looks at them again after the close. The second fixture
 * opens the same dialog from the main window and presses Go, which carries settings and words
 * through to a run's output. Message boxes are answered from a queue that has to be filled before
 * the box appears, and their texts are collected afterwards.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DialogTestUtil.h"
#include "GuiTestUtil.h"
#include "ModalDialog.h"
#include "WordListDialogTest.h"
#include "core/list/ListFiles.h"
#include "core/list/WordLists.h"
#include "core/run/FilterRun.h"
#include "core/storage/Settings.h"
#include "gui/MainDlg.h"
#include "gui/Resource.h"
#include "gui/dialogs/FilterSetupDlg.h"
#include "gui/dialogs/TextEntryDlg.h"
#include "gui/listctrl/StyledListCtrl.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/Clipboard.h"

namespace velkarn {
namespace {

using test::Name;
using test::RecordingStore;
using test::WithModal;
using test::WordList;
using test::Words;
namespace mb = velkarn::testing;
using Group = CFilterSetupDlg::WordGroup;

// kGroups runs start, any, end, as the lists stand on screen, while the file and the stored
// settings run start, end, any. These three accessors keep the index in one place, so a test
// cannot mix up the two orders.
const Group& StartGroup() {
    return CFilterSetupDlg::kGroups[0];
}
const Group& AnyGroup() {
    return CFilterSetupDlg::kGroups[1];
}
const Group& EndGroup() {
    return CFilterSetupDlg::kGroups[2];
}

// The seven writes of a close, in the dialog's order.
std::vector<std::string> SevenWrites(const std::string& ignore, const std::string& max,
                                     const std::string& min, int dbl, int start, int end, int any) {
    // The texts match the recording store's format: strings stand in quotes, numbers do not. The
    // parameters follow the written order, so the maximum comes before the minimum and the end
    // filter before the any filter. SevenWrites("-_", "13", "", 1, 1, 0, 1) therefore holds Min
    // Chars="" and End Filter=0, and ends with Any Filter=1.
    return {
        "Settings/Ignore Chars=\"" + ignore + "\"",
        "Settings/Max Chars=\"" + max + "\"",
        "Settings/Min Chars=\"" + min + "\"",
        "Settings/Ignore Double Char=" + std::to_string(dbl),
        "Settings/Start Filter=" + std::to_string(start),
        "Settings/End Filter=" + std::to_string(end),
        "Settings/Any Filter=" + std::to_string(any),
    };
}

// Open, Child, Click, WordFile, m_dlg, m_store and m_words come from the base class; what is added
// here deals with the rows and word groups of this dialog.
class FilterSetupDlgTest : public test::WordListDialogTest<CFilterSetupDlg> {
protected:
    // The click goes to the viewport, because a scroll area's rows are drawn there and receive
    // their mouse events there. Without a modifier the click selects that row alone; with Ctrl it
    // adds the row to the selection.
    void ClickRow(CStyledListCtrl& view, int row, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, mods, view.GetItemRect(row).center());
    }
    // Add... of a group with the text typed line by line into the text entry dialog.
    void AddWords(const Group& group, const std::vector<QString>& lines) {
        // The group's box has to be ticked first: a disabled Add button ignores the click and no
        // text entry dialog would open. The second callback works on the open dialog and has to
        // end it itself, here with its OK button.
        WithModal<CTextEntryDlg>(
            [&] { Click(group.add); },
            [&](CTextEntryDlg& entry) {
                EXPECT_EQ(entry.Prompt()->title(), QStringLiteral("Please type in the words (one "
                                                                  "entry/line)"));
                for (size_t i = 0; i < lines.size(); ++i) {
                    // Return goes between lines and not after the last one, so two lines take one
                    // Return and a single line takes none.
                    if (i > 0)
                        QTest::keyClick(entry.Edit(), Qt::Key_Return);
                    QTest::keyClicks(entry.Edit(), lines[i]);
                }
                QTest::mouseClick(entry.findChild<QPushButton*>(Name(res::ID_OK)), Qt::LeftButton);
            });
    }
    // The enabled state of a group's list and its two buttons.
    std::vector<bool> Enabled(const Group& group) {
        // The order is list, Add, Delete. Comparing all three at once shows in a failure which of
        // them is out of step with the box.
        return {Child<QWidget>(group.list)->isEnabled(), Child<QWidget>(group.add)->isEnabled(),
                Child<QWidget>(group.del)->isEnabled()};
    }
};

TEST_F(FilterSetupDlgTest, HasEveryControlInTemplateOrderWithItsText) {
    CFilterSetupDlg& dlg = Open();
    // A null text marks a control whose text is not compared here, such as an edit field, whose
    // content comes from the settings, or a list.
    struct Expected {
        res::ResourceId id;
        const char* className;
        const char* text;
    };
    using namespace res;
    // The order of the rows matters twice: it is compared with the order of the dialog's child
    // widgets, and the expected tab order is derived from it further down. A control added to the
    // dialog needs its row at the same position here.
    const std::vector<Expected> expected = {
        {IDC_STATIC_IGNORE_CHARS, "QLabel",
         "Ignore domains that contain any of the following characters"},
        {IDC_IGNORE_CHARS, "QLineEdit", nullptr},
        {IDC_STATIC_BETWEEN, "QLabel", "Accept only domains that are between"},
        {IDC_MIN_CHARS, "QLineEdit", nullptr},
        {IDC_STATIC_AND, "QLabel", "&"},
        {IDC_MAX_CHARS, "QLineEdit", nullptr},
        {IDC_STATIC_CHARS_LONG, "QLabel", "characters long\n(with extension)"},
        {IDC_IGNORE_DOUBLE_CHAR, "QCheckBox",
         "Ignore names with repeated characters (eg: aaweb.com, zzsleep.com)"},
        {IDC_STATIC_WORDS_GROUP, "QGroupBox", "Extract domains that contain specific words"},
        {IDC_START_FILTER, "QCheckBox", "At the start"},
        {IDC_START_LIST, "velkarn::CStyledListCtrl", nullptr},
        {IDC_ANY_FILTER, "QCheckBox", "Any where"},
        {IDC_ANY_LIST, "velkarn::CStyledListCtrl", nullptr},
        {IDC_END_FILTER, "QCheckBox", "At the end"},
        {IDC_END_LIST, "velkarn::CStyledListCtrl", nullptr},
        {IDC_ADD_START_WORDS, "QPushButton", "Add..."},
        {IDC_DELETE_START_WORDS, "QPushButton", "Delete"},
        {IDC_ADD_ANY_WORDS, "QPushButton", "Add..."},
        {IDC_DELETE_ANY_WORDS, "QPushButton", "Delete"},
        {IDC_ADD_END_WORDS, "QPushButton", "Add..."},
        {IDC_DELETE_END_WORDS, "QPushButton", "Delete"},
        {IDC_STATIC_HINT, "QLabel",
         "You can select multiple entries in a list using the shift (or ctrl key) along with "
         "mouse click.  Pressing 'Delete' will remove the selected entries."},
        {ID_CANCEL, "QPushButton", "OK"},
        {IDC_STATIC_VLINE, "QFrame", nullptr},
    };
    const std::vector<QWidget*> widgets = test::DirectChildWidgets(dlg);
    // Stops the test on a different count, since the loop below indexes widgets by the positions
    // of expected and would run past the end of a shorter vector.
    ASSERT_EQ(widgets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        QWidget* w = widgets[i];
        EXPECT_EQ(w->objectName(), Name(expected[i].id)) << "position " << i;
        EXPECT_STREQ(w->metaObject()->className(), expected[i].className) << expected[i].id.name;
        EXPECT_TRUE(w->isVisible()) << expected[i].id.name;
        QString text;
        // QAbstractButton covers both the check boxes and the push buttons. A widget that matches
        // none of the three casts leaves text empty, which does no harm because its row has a null
        // text.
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
    // The static between the length fields shows a single ampersand: a label
    // with no buddy takes no mnemonic, so its text is drawn as it is.
    auto* amp = Child<QLabel>(IDC_STATIC_AND);
    EXPECT_EQ(amp->buddy(), nullptr);
    EXPECT_EQ(amp->textFormat(), Qt::PlainText);
    EXPECT_GT(amp->sizeHint().width(), 0);
    // The label's whole width has to stay below that of two ampersands in its own font, which it
    // could not if a doubled "&&" were drawn.
    EXPECT_LT(amp->sizeHint().width(), amp->fontMetrics().horizontalAdvance(QStringLiteral("&&")));
    // A thin etched vertical line.
    auto* line = Child<QFrame>(IDC_STATIC_VLINE);
    EXPECT_EQ(line->frameShape(), QFrame::VLine);
    EXPECT_EQ(line->frameShadow(), QFrame::Sunken);
    EXPECT_LE(line->width(), 3);

    // Tab order is the template order; "OK" (identifier 2) is the default button.
    std::vector<QString> expectedTabs;
    // Labels, the group box and the line take no part in tabbing. Of the 24 rows that leaves 17:
    // three edits, four check boxes, three lists and seven buttons. The list class is compared
    // with its namespace in the name, as Qt's meta object reports it.
    for (const Expected& e : expected)
        if (std::string_view(e.className) != "QLabel" &&
            std::string_view(e.className) != "QGroupBox" &&
            std::string_view(e.className) != "QFrame")
            expectedTabs.push_back(Name(e.id));
    EXPECT_EQ(test::TabOrder(Child<QWidget>(IDC_IGNORE_CHARS)), expectedTabs);
    EXPECT_TRUE(Child<QPushButton>(ID_CANCEL)->isDefault());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Filter Setup"));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowContextHelpButtonHint);
}

TEST_F(FilterSetupDlgTest, ControlsSitWhereTheTemplatePutsThemAndNothingIsClipped) {
    CFilterSetupDlg& dlg = Open();
    test::ExpectLaidOutCleanly(dlg);
    using namespace res;
    // A widget's geometry is relative to its parent. The rectangles can be compared directly
    // because these controls are all direct children of the dialog, and that includes the ones
    // drawn inside the group box.
    auto geo = [&](res::ResourceId id) { return Child<QWidget>(id)->geometry(); };
    // The characters field left of the line, the length fields right of it, in one row.
    const QRect line = geo(IDC_STATIC_VLINE);
    EXPECT_LT(geo(IDC_IGNORE_CHARS).right(), line.left());
    EXPECT_LT(geo(IDC_STATIC_IGNORE_CHARS).right(), line.left());
    // QRect::right() is the last pixel column inside the rectangle, not the one after it, so a
    // strict comparison of left and right still allows two controls to touch without overlapping.
    for (ResourceId id : {IDC_STATIC_BETWEEN, IDC_MIN_CHARS, IDC_STATIC_AND, IDC_MAX_CHARS,
                          IDC_STATIC_CHARS_LONG}) {
        EXPECT_GT(geo(id).left(), line.right()) << id.name;
    }
    EXPECT_LT(geo(IDC_MIN_CHARS).right(), geo(IDC_STATIC_AND).left());
    EXPECT_LT(geo(IDC_STATIC_AND).right(), geo(IDC_MAX_CHARS).left());
    EXPECT_LT(geo(IDC_MAX_CHARS).right(), geo(IDC_STATIC_CHARS_LONG).left());
    EXPECT_EQ(geo(IDC_MIN_CHARS).top(), geo(IDC_IGNORE_CHARS).top());
    EXPECT_EQ(geo(IDC_MAX_CHARS).top(), geo(IDC_IGNORE_CHARS).top());

    // Three lists of one size side by side, start, any, end, each with its
    // box above and its two buttons below, all inside the group box.
    const QRect group = geo(IDC_STATIC_WORDS_GROUP);
    // Size and top are compared with the start list for each group, while the left edge is
    // compared with the group before it, which the first group does not have.
    for (size_t i = 0; i < CFilterSetupDlg::kGroups.size(); ++i) {
        const Group& g = CFilterSetupDlg::kGroups[i];
        const QRect list = geo(g.list);
        EXPECT_EQ(list.size(), geo(StartGroup().list).size());
        EXPECT_EQ(list.top(), geo(StartGroup().list).top());
        if (i > 0) {
            EXPECT_GT(list.left(), geo(CFilterSetupDlg::kGroups[i - 1].list).right());
        }
        EXPECT_LT(geo(g.check).bottom(), list.top());
        EXPECT_EQ(geo(g.check).left(), list.left());
        EXPECT_GT(geo(g.add).top(), list.bottom());
        EXPECT_EQ(geo(g.add).top(), geo(g.del).top());
        EXPECT_EQ(geo(g.add).left(), list.left());
        // Add starts at the list's left edge and Delete ends at its right edge, so the pair spans
        // exactly the width of the list above it.
        EXPECT_EQ(geo(g.del).right(), list.right());
        for (ResourceId id : {g.check, g.list, g.add, g.del})
            EXPECT_TRUE(group.contains(geo(id))) << id.name;
    }
    // The hint and "OK" below the group.
    EXPECT_GT(geo(IDC_STATIC_HINT).top(), group.bottom());
    EXPECT_GT(geo(ID_CANCEL).top(), group.bottom());
    EXPECT_GT(geo(ID_CANCEL).left(), geo(IDC_STATIC_HINT).right());
}

TEST_F(FilterSetupDlgTest, WithNoStoredSettingsShowsTheDefaultsAndEveryGroupDisabled) {
    CFilterSetupDlg& dlg = Open();
    // With an empty store these texts are the defaults in the settings code; other tests rely on
    // them too, as the "-xyz", "20" and "5" they expect to be written at a close.
    EXPECT_EQ(Child<QLineEdit>(res::IDC_IGNORE_CHARS)->text(), QStringLiteral("-xyz"));
    EXPECT_EQ(Child<QLineEdit>(res::IDC_MIN_CHARS)->text(), QStringLiteral("5"));
    EXPECT_EQ(Child<QLineEdit>(res::IDC_MAX_CHARS)->text(), QStringLiteral("20"));
    EXPECT_FALSE(Child<QCheckBox>(res::IDC_IGNORE_DOUBLE_CHAR)->isChecked());
    for (const Group& g : CFilterSetupDlg::kGroups) {
        EXPECT_FALSE(Child<QCheckBox>(g.check)->isChecked()) << g.check.name;
        EXPECT_EQ(Enabled(g), (std::vector<bool>{false, false, false})) << g.check.name;
        // Each list: no header, one column "Words" as wide as the list, its
        // own appearance section, several rows selectable.
        CStyledListCtrl& view = dlg.List(g);
        EXPECT_FALSE(view.GetHeaderCtrl()->isVisible());
        ASSERT_EQ(view.GetColumnCount(), 1);
        EXPECT_EQ(view.GetColumnHeading(0), QStringLiteral("Words"));
        // The column has to fill the client width, not the outer width of the control: a wider
        // column would bring up a horizontal scroll bar.
        EXPECT_EQ(view.GetColumnWidth(0), view.GetClientWidth());
        EXPECT_EQ(view.GetSection(), g.section);
        EXPECT_FALSE(view.ShowsSelectionAlways());
        EXPECT_EQ(view.GetItemCount(), 0);
    }
    EXPECT_TRUE(m_store.m_writes.empty()) << "opening writes nothing";
}

TEST_F(FilterSetupDlgTest, TheLengthBoxesSayWhetherTheExtensionCounts) {
    const struct {
        int labelOnly;
        const char* text;
    } cases[] = {{0, "characters long\n(with extension)"},
                 {1, "characters long\n(the label only)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.labelOnly);
        // Written before Open(), because the label is expected to be right from the moment the
        // dialog is shown.
        settings::Write(m_store, settings::kTestLabelOnly, c.labelOnly);
        Open();
        auto* label = Child<QLabel>(res::IDC_STATIC_CHARS_LONG);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromLatin1(c.text));
        // Both lines are shown whole, inside the dialog, above the next row.
        EXPECT_LE(label->sizeHint().width(), label->width());
        EXPECT_LE(label->sizeHint().height(), label->height());
        EXPECT_LE(label->geometry().right(), m_dlg->width());
        EXPECT_LE(label->geometry().bottom(),
                  Child<QWidget>(res::IDC_IGNORE_DOUBLE_CHAR)->geometry().top());
        EXPECT_FALSE(Child<QWidget>(res::IDC_MIN_CHARS)->toolTip().isEmpty());
        // Closed at the end of each pass so that the next pass opens the dialog afresh and picks
        // up the changed setting.
        m_dlg->close();
    }
}

TEST_F(FilterSetupDlgTest, EachBoxEnablesOnlyItsOwnListAndButtonsAndKeepsItsWords) {
    // One word in the any list is enough to show that ticking and clearing any of the boxes leaves
    // the words alone. On the first pass it comes from memory; each close saves the lists, so
    // later passes find it in the file.
    m_words.m_anyWords.AddName("kept");
    for (size_t i = 0; i < CFilterSetupDlg::kGroups.size(); ++i) {
        const Group& ticked = CFilterSetupDlg::kGroups[i];
        Open();
        Click(ticked.check);
        for (const Group& g : CFilterSetupDlg::kGroups) {
            // Comparing addresses works because both loops take the groups by reference from the
            // same array; with copies, no group would equal the ticked one.
            const bool on = &g == &ticked;
            EXPECT_EQ(Enabled(g), (std::vector<bool>{on, on, on}))
                << "ticked " << ticked.check.name << ", looking at " << g.check.name;
        }
        // The dialog's settings follow the box at once, before anything is written. The index
        // stands for the group here: 0 is start, 1 is any, 2 is end.
        EXPECT_EQ(m_dlg->Settings().m_bStartFilter, i == 0);
        EXPECT_EQ(m_dlg->Settings().m_bAnyFilter, i == 1);
        EXPECT_EQ(m_dlg->Settings().m_bEndFilter, i == 2);
        // Clearing the box again also matters for the next pass: the close stores the boxes, so a
        // box left ticked would already be on at the next Open() and the test would no longer
        // begin with all groups disabled.
        Click(ticked.check);
        EXPECT_EQ(Enabled(ticked), (std::vector<bool>{false, false, false}));
        EXPECT_EQ(m_dlg->List(AnyGroup()).GetItemCount(), 1);
        EXPECT_EQ(Words(m_words.m_anyWords), std::vector<std::string>{"kept"});
        m_dlg->close();
    }
}

TEST_F(FilterSetupDlgTest, OpensWithTheStoredValuesAndTheWordListsFileInTheRightLists) {
    using namespace settings;
    // Each value differs from its default, so a field that failed to read the store would show up:
    // "_q" against "-xyz", letters and an empty text against the two numbers.
    m_store.WriteProfileString(kIgnoreChars.section, kIgnoreChars.name, "_q");
    m_store.WriteProfileString(kMaxChars.section, kMaxChars.name, "abc");
    m_store.WriteProfileString(kMinChars.section, kMinChars.name, "");
    m_store.WriteProfileInt(kIgnoreDoubleChar.section, kIgnoreDoubleChar.name, 1);
    m_store.WriteProfileInt(kEndFilter.section, kEndFilter.name, 1);
    m_store.WriteProfileInt(kSectionAnyWordList, kRowHeight.name, 200);
    // The preparation above went through the same recording store. Clearing the record makes the
    // last check of this test count the dialog's own writes alone.
    m_store.m_writes.clear();
    // The file holds start, end, any; the dialog shows start, any, end.
    ASSERT_TRUE(SaveWordLists(WordFile(), WordLists{WordList({"pre"}), WordList({"shop", "store"}),
                                                    WordList({"mid", "Web", "x"})}));
    // This word is in memory but not in the file. It must be gone after opening, since a file that
    // can be read replaces the lists in memory instead of adding to them.
    m_words.m_anyWords.AddName("replaced");

    CFilterSetupDlg& dlg = Open();
    EXPECT_EQ(Child<QLineEdit>(res::IDC_IGNORE_CHARS)->text(), QStringLiteral("_q"));
    // A length stored in letters is shown as the number the run reads.
    EXPECT_EQ(Child<QLineEdit>(res::IDC_MAX_CHARS)->text(), QStringLiteral("0"));
    // An empty length stays empty and does not turn into "0", unlike the letters in the maximum.
    EXPECT_EQ(Child<QLineEdit>(res::IDC_MIN_CHARS)->text(), QString());
    EXPECT_TRUE(Child<QCheckBox>(res::IDC_IGNORE_DOUBLE_CHAR)->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(res::IDC_END_FILTER)->isChecked());
    EXPECT_EQ(Enabled(EndGroup()), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Enabled(StartGroup()), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(Enabled(AnyGroup()), (std::vector<bool>{false, false, false}));

    EXPECT_EQ(Words(m_words.m_anyWords), (std::vector<std::string>{"mid", "Web", "x"}));
    // The counts 1, 3 and 2 all differ, so two lists swapped between file order and screen order
    // cannot pass unnoticed.
    EXPECT_EQ(dlg.List(StartGroup()).GetItemCount(), 1);
    EXPECT_EQ(dlg.List(AnyGroup()).GetItemCount(), 3);
    EXPECT_EQ(dlg.List(EndGroup()).GetItemCount(), 2);
    EXPECT_EQ(dlg.List(StartGroup()).GetItemText(0, 0), "pre");
    EXPECT_EQ(dlg.List(AnyGroup()).GetItemText(1, 0), "Web");
    EXPECT_EQ(dlg.List(EndGroup()).GetItemText(1, 0), "store");
    // The end list has rows 0 and 1, so this asks for a row past the last one, which gives an
    // empty text.
    EXPECT_EQ(dlg.List(EndGroup()).GetItemText(2, 0), "");

    // Each list reads its own appearance section.
    EXPECT_EQ(dlg.List(AnyGroup()).GetRowHeight(), 28);
    EXPECT_EQ(dlg.List(StartGroup()).GetRowHeight(), 18);
    EXPECT_EQ(dlg.List(EndGroup()).GetRowHeight(), 18);
    EXPECT_TRUE(m_store.m_writes.empty());
}

TEST_F(FilterSetupDlgTest, WithoutAWordListsFileTheListsShowWhatIsInMemory) {
    m_words.m_startWords.AddName("held");
    CFilterSetupDlg& dlg = Open();
    EXPECT_EQ(dlg.List(StartGroup()).GetItemCount(), 1);
    EXPECT_EQ(dlg.List(StartGroup()).GetItemText(0, 0), "held");
    // A file that does not exist is the normal state before the first close and brings up no
    // message.
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());
}

TEST_F(FilterSetupDlgTest, ACutShortWordListsFileIsReportedAndWhatWasReadIsShown) {
    ASSERT_TRUE(SaveWordLists(
        WordFile(), WordLists{WordList({"aa", "bb"}), WordList({"cc"}), WordList({"dd"})}));
    std::filesystem::resize_file(WordFile(), 12);  // inside the start words' second word
    // Three answers are needed because each of the three lists reports its own failed read, and
    // the boxes come up while Open() is still running.
    for (int i = 0; i < 3; ++i)
        mb::QueueMessageBoxAnswer(MsgAnswer::Ok);
    CFilterSetupDlg& dlg = Open();
    const QStringList texts = mb::TakeMessageBoxTexts();
    ASSERT_EQ(texts.size(), 3);
    for (const QString& text : texts)
        EXPECT_EQ(text,
                  QStringLiteral("An attempt was made to access an unnamed file past its end."));
    // Only "aa" was complete before the cut. It is kept although its list failed, while the lists
    // after it have nothing left to read and stay empty.
    EXPECT_EQ(dlg.List(StartGroup()).GetItemCount(), 1);
    EXPECT_EQ(dlg.List(EndGroup()).GetItemCount(), 0);
    EXPECT_EQ(dlg.List(AnyGroup()).GetItemCount(), 0);
}

TEST_F(FilterSetupDlgTest, AddSplitsWhatIsTypedAndRefusesAWordThatDiffersOnlyInCase) {
    // The any box is stored as ticked so that its Add button is enabled as soon as the dialog
    // opens.
    m_store.WriteProfileInt(settings::kAnyFilter.section, settings::kAnyFilter.name, 1);
    m_store.m_writes.clear();
    CFilterSetupDlg& dlg = Open();
    AddWords(AnyGroup(), {QStringLiteral("net"), QStringLiteral("web.site")});
    // The dot is not a separator, so "web.site" stays one word.
    EXPECT_EQ(Words(m_words.m_anyWords), (std::vector<std::string>{"net", "web.site"}));
    EXPECT_EQ(dlg.List(AnyGroup()).GetItemCount(), 2);
    EXPECT_EQ(dlg.List(AnyGroup()).GetItemText(1, 0), "web.site");

    // "NET" equals "net" apart from case, so the list stays as it was and the first spelling is
    // kept.
    AddWords(AnyGroup(), {QStringLiteral("NET")});
    EXPECT_EQ(Words(m_words.m_anyWords), (std::vector<std::string>{"net", "web.site"}));
    EXPECT_EQ(dlg.List(AnyGroup()).GetItemCount(), 2);

    // A separator inside a line splits it; the other lists are untouched.
    AddWords(AnyGroup(), {QStringLiteral("Shop store,web.SITE")});
    // The line splits at the space and the comma into "Shop", "store" and "web.SITE". The last is
    // already there as "web.site", so two words are added to the two held, and the new ones keep
    // their case.
    EXPECT_EQ(Words(m_words.m_anyWords),
              (std::vector<std::string>{"net", "web.site", "Shop", "store"}));
    EXPECT_EQ(dlg.List(AnyGroup()).GetItemCount(), 4);
    EXPECT_TRUE(m_words.m_startWords.IsEmpty());
    EXPECT_TRUE(m_words.m_endWords.IsEmpty());

    // Cancel adds nothing.
    WithModal<CTextEntryDlg>([&] { Click(AnyGroup().add); },
                             [&](CTextEntryDlg& entry) {
                                 QTest::keyClicks(entry.Edit(), QStringLiteral("gone"));
                                 QTest::keyClick(entry.Edit(), Qt::Key_Escape);
                             });
    EXPECT_EQ(m_words.m_anyWords.GetSize(), 4u);
    EXPECT_TRUE(m_store.m_writes.empty()) << "nothing is written before the dialog closes";
}

TEST_F(FilterSetupDlgTest, DeleteRemovesEverySelectedWordWithoutAsking) {
    m_store.WriteProfileInt(settings::kEndFilter.section, settings::kEndFilter.name, 1);
    // WordLists takes start, end, any, so the five words belong to the end list. The single words
    // on either side are there to show that the other lists are not touched.
    ASSERT_TRUE(SaveWordLists(
        WordFile(),
        WordLists{WordList({"s"}), WordList({"aa", "bb", "cc", "dd", "ee"}), WordList({"a"})}));
    CFilterSetupDlg& dlg = Open();
    CStyledListCtrl& view = dlg.List(EndGroup());
    ClickRow(view, 1);
    // Rows 1, 3 and 4 leave a gap on purpose. Removing by row number shifts the rows below, so
    // taking 1, 3, 4 from the top without allowing for that would not leave "aa" and "cc".
    ClickRow(view, 3, Qt::ControlModifier);
    ClickRow(view, 4, Qt::ControlModifier);
    ASSERT_EQ(view.GetSelectedCount(), 3);
    Click(EndGroup().del);
    EXPECT_EQ(Words(m_words.m_endWords), (std::vector<std::string>{"aa", "cc"}));
    EXPECT_EQ(view.GetItemCount(), 2);
    EXPECT_EQ(view.GetItemText(1, 0), "cc");
    // No row stands selected for a word nobody chose; a second Delete does nothing.
    EXPECT_EQ(view.GetSelectedCount(), 0);
    // Clicked with nothing selected. A selection carried over to a remaining row would make this
    // remove a word.
    Click(EndGroup().del);
    EXPECT_EQ(m_words.m_endWords.GetSize(), 2u);
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());
    EXPECT_EQ(Words(m_words.m_startWords), std::vector<std::string>{"s"});
    EXPECT_EQ(Words(m_words.m_anyWords), std::vector<std::string>{"a"});
}

TEST_F(FilterSetupDlgTest, EveryWayOfClosingWritesTheSevenSettingsAndTheWordListsFile) {
    struct Way {
        const char* name;
        std::function<void(CFilterSetupDlg&)> close;
    };
    // The button labelled OK carries the cancel identifier, and Escape takes the same path: this
    // dialog has no way of closing that discards the edits. Enter in a field or a list closes it
    // as well, so it must not be swallowed there.
    const Way ways[] = {
        {"OK button", [this](CFilterSetupDlg&) { Click(res::ID_CANCEL); }},
        {"Escape",
         [this](CFilterSetupDlg&) {
             QTest::keyClick(Child<QWidget>(res::IDC_MAX_CHARS), Qt::Key_Escape);
         }},
        {"close box", [](CFilterSetupDlg& dlg) { dlg.close(); }},
        {"Enter in an edit",
         [this](CFilterSetupDlg&) {
             QTest::keyClick(Child<QWidget>(res::IDC_IGNORE_CHARS), Qt::Key_Return);
         }},
        {"Enter in a list",
         [](CFilterSetupDlg& dlg) {
             QTest::keyClick(&dlg.List(StartGroup()), Qt::Key_Enter, Qt::KeypadModifier);
         }},
    };
    for (const Way& way : ways) {
        // Each pass starts from nothing. With the file or the record of the pass before still
        // there, a way of closing that saved nothing could pass on its predecessor's results.
        std::filesystem::remove(WordFile());
        m_store = RecordingStore();
        m_words = WordLists();
        CFilterSetupDlg& dlg = Open();
        way.close(dlg);
        EXPECT_FALSE(dlg.isVisible()) << way.name;
        // The whole record is compared, so a missing, repeated or reordered write fails as well as
        // a wrong value.
        EXPECT_EQ(m_store.m_writes, SevenWrites("-xyz", "20", "5", 0, 0, 0, 0)) << way.name;
        ASSERT_TRUE(std::filesystem::exists(WordFile())) << way.name;
        // The file is written even when all three lists are empty, and it then takes 24 bytes.
        EXPECT_EQ(std::filesystem::file_size(WordFile()), 24u) << way.name;
    }
}

TEST_F(FilterSetupDlgTest, ClosingWritesWhatWasTypedAsTypedAndTheEditedLists) {
    CFilterSetupDlg& dlg = Open();
    auto* ignore = Child<QLineEdit>(res::IDC_IGNORE_CHARS);
    ignore->clear();
    QTest::keyClicks(ignore, QStringLiteral("-_"));
    // Left empty on purpose: it is written back as an empty text, and reading the settings then
    // takes it as 0.
    Child<QLineEdit>(res::IDC_MIN_CHARS)->clear();
    auto* max = Child<QLineEdit>(res::IDC_MAX_CHARS);
    max->clear();
    QTest::keyClicks(max, QStringLiteral("13"));
    Click(res::IDC_IGNORE_DOUBLE_CHAR);
    Click(res::IDC_START_FILTER);
    Click(res::IDC_ANY_FILTER);
    AddWords(StartGroup(), {QStringLiteral("Pre")});
    AddWords(AnyGroup(), {QStringLiteral("mid")});
    // Ticked and then cleared: its words are kept and saved.
    Click(res::IDC_END_FILTER);
    AddWords(EndGroup(), {QStringLiteral("post")});
    Click(res::IDC_END_FILTER);
    Click(res::ID_CANCEL);
    ASSERT_FALSE(dlg.isVisible());

    EXPECT_EQ(m_store.m_writes, SevenWrites("-_", "13", "", 1, 1, 0, 1));
    const FilterSettings stored = FilterSettings::Load(m_store);
    EXPECT_EQ(stored.MinChars(), 0);
    EXPECT_EQ(stored.MaxChars(), 13);

    // Read back into a fresh object, so that what is checked comes from the file and not from the
    // lists the dialog edited.
    WordLists reread;
    EXPECT_TRUE(LoadWordLists(WordFile(), reread).opened);
    EXPECT_EQ(Words(reread.m_startWords), std::vector<std::string>{"Pre"});
    EXPECT_EQ(Words(reread.m_anyWords), std::vector<std::string>{"mid"});
    EXPECT_EQ(Words(reread.m_endWords), std::vector<std::string>{"post"});
}

TEST_F(FilterSetupDlgTest, TheLengthFieldsTakeDigitsOnly) {
    using namespace settings;
    // The two texts differ in where the digits stand. "ab-7x" begins with letters and reads as 0,
    // although a 7 follows; " 63 chars" has its number after a leading space and reads as 63.
    m_store.WriteProfileString(kMinChars.section, kMinChars.name, "ab-7x");
    m_store.WriteProfileString(kMaxChars.section, kMaxChars.name, " 63 chars");
    m_store.m_writes.clear();
    Open();
    auto* min = Child<QLineEdit>(res::IDC_MIN_CHARS);
    auto* max = Child<QLineEdit>(res::IDC_MAX_CHARS);
    // Stored texts that are not digits show as what a run reads them as.
    EXPECT_EQ(min->text(), QStringLiteral("0"));
    EXPECT_EQ(max->text(), QStringLiteral("63"));

    // Typed: letters, signs and spaces are refused, digits kept.
    min->clear();
    // Each key is judged by itself: of a, -, b, space, 7, x and 1, the 7 and the 1 get through and
    // join to "71".
    QTest::keyClicks(min, QStringLiteral("a-b 7x1"));
    EXPECT_EQ(min->text(), QStringLiteral("71"));
    // Pasted: a text with anything but digits is refused whole.
    max->selectAll();
    ASSERT_TRUE(CopyTextToClipboard("12ab"));
    // Unlike typing, a paste is taken or refused as one piece, so the 12 in front of the letters
    // does not get in either.
    max->paste();
    EXPECT_EQ(max->text(), QStringLiteral("63"));
    ASSERT_TRUE(CopyTextToClipboard("40"));
    // The field is still selected from before, since the refused paste changed nothing, so 40
    // replaces 63 instead of being inserted beside it.
    max->paste();
    EXPECT_EQ(max->text(), QStringLiteral("40"));

    Click(res::ID_CANCEL);
    // The fields are stored independently of each other: a minimum of 71 beside a maximum of 40 is
    // written as it stands.
    EXPECT_EQ(m_store.m_writes, SevenWrites("-xyz", "40", "71", 0, 0, 0, 0));
}

TEST_F(FilterSetupDlgTest, BytesThatAreNotUtf8SurviveAnUntouchedField) {
    // The two bytes after the dash are letters in Latin-1 but do not form valid UTF-8. Converting
    // them to a QString and back would put replacement characters in their place, so a field
    // nobody edited has to keep the stored bytes.
    const std::string latin1 = "-\xE9\xFC";
    m_store.WriteProfileString(settings::kIgnoreChars.section, settings::kIgnoreChars.name, latin1);
    m_store.m_writes.clear();
    Open();
    Click(res::ID_CANCEL);
    EXPECT_EQ(FilterSettings::Load(m_store).m_strIgnoreChars, latin1);
}

// ---------------------------------------------------------------- through the main window

class FilterSetupFromMainDlgTest : public ::testing::Test {
protected:
    // Message box answers and texts outlive a single test, so leftovers are dropped before the
    // window exists. The program folder is set to the temporary directory, which is where the word
    // lists file is then read and written.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        mb::ClearMessageBoxQueue();
        mb::TakeMessageBoxTexts();
        m_main = std::make_unique<CMainDlg>(m_engine, m_words, m_store);
        m_main->SetProgramFolder(ToPath(m_dir.path()));
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
    }
    // The busy mark is taken back first in case a test ended with it set. Waiting for the run
    // before the window goes means that no run is still at work while the objects it uses are
    // destroyed.
    void TearDown() override {
        m_engine.SetBusyForTest(false);
        m_engine.WaitForRun();
        m_main.reset();
        mb::ClearMessageBoxQueue();
    }
    void ClickMain(res::ResourceId id) {
        QTest::mouseClick(m_main->findChild<QPushButton*>(Name(id)), Qt::LeftButton);
    }
    // Go starts a run that is waited for here. The refresh is then triggered by hand, so the list
    // shows the final output without depending on when the real timer fires. The names are in
    // column 1.
    std::vector<std::string> RunAndShowOutput() {
        ClickMain(res::IDC_GO);
        m_engine.WaitForRun();
        m_main->OnTimer(res::IDT_REFRESH);
        std::vector<std::string> shown;
        for (int row = 0; row < m_main->OutputView().GetItemCount(); ++row)
            shown.push_back(m_main->OutputView().GetItemText(row, 1));
        return shown;
    }

    QTemporaryDir m_dir;
    MemoryProfileStore m_store;
    EngineState m_engine;
    WordLists m_words;
    // Declared last, so it would also be destroyed first: the window works on the store, engine
    // and word lists above and must not outlive them.
    std::unique_ptr<CMainDlg> m_main;
};

TEST_F(FilterSetupFromMainDlgTest, SettingsChangedInTheDialogSteerTheNextGo) {
    // With "-xyz" forbidden, "boxy" and "foxy" fail on x and y and "boxed" on x. "plain.com" has
    // none of these and, at nine characters, lies between 5 and 20.
    test::FillList(m_engine, ListId::Input, {"boxy.net", "foxy.net", "boxed.org", "plain.com"});
    // The defaults forbid x and y.
    EXPECT_EQ(RunAndShowOutput(), std::vector<std::string>{"plain.com"});

    // Opened from the window's button while a run counts as busy: the dialog
    // works all the same.
    m_engine.SetBusyForTest(true);
    WithModal<CFilterSetupDlg>(
        [&] { ClickMain(res::IDC_FILTER_SETUP); },
        [&](CFilterSetupDlg& dlg) {
            // This fixture has no helpers for the dialog's controls, so they are looked up by
            // object name in the dialog that was handed in.
            auto* ignore = dlg.findChild<QLineEdit*>(Name(res::IDC_IGNORE_CHARS));
            ignore->clear();
            QTest::keyClicks(ignore, QStringLiteral("-"));
            QTest::mouseClick(dlg.findChild<QCheckBox*>(Name(res::IDC_START_FILTER)),
                              Qt::LeftButton);
            WithModal<CTextEntryDlg>(
                [&] {
                    QTest::mouseClick(dlg.findChild<QPushButton*>(Name(res::IDC_ADD_START_WORDS)),
                                      Qt::LeftButton);
                },
                [&](CTextEntryDlg& entry) {
                    // Typed in capitals while the input is in lower case, so the result below also
                    // shows that the start filter ignores case.
                    QTest::keyClicks(entry.Edit(), QStringLiteral("BOX"));
                    entry.accept();
                });
            // Return in the edit closes the dialog, and closing is what stores the settings and
            // words for the next run.
            QTest::keyClick(ignore, Qt::Key_Return);
        });
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty()) << "no \"Busy!\"";
    m_engine.SetBusyForTest(false);

    // With x and y allowed again, the start word decides: "boxy.net" and "boxed.org" begin with
    // "box", "foxy.net" and "plain.com" do not. That "plain.com" is gone also shows that a new run
    // replaces the earlier output.
    EXPECT_EQ(RunAndShowOutput(), (std::vector<std::string>{"boxy.net", "boxed.org"}));
}

TEST_F(FilterSetupFromMainDlgTest, WordListsThatCannotBeSavedAreToldAndKeptForTheSession) {
    const std::filesystem::path file = ToPath(m_dir.path()) / kWordListsFileName;
    CSerStringArray none(true);
    ASSERT_TRUE(SaveWordLists(file, WordLists{WordList({"old"}), none, none}));
    // Taken away after the file is written and before the dialog opens: the file can still be
    // read, so "old" is loaded, but saving over it fails.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    const QByteArray before = test::ReadFileBytes(FromPath(file));
    // Ticked in the store so that the start list's Add button can be used at once, and so that Go
    // filters by the start words.
    m_store.WriteProfileInt(settings::kStartFilter.section, settings::kStartFilter.name, 1);
    test::FillList(m_engine, ListId::Input, {"oldshop.com", "newshop.com", "other.com"});

    const QString told = QStringLiteral(
                             "The word lists could not be saved.\n%1: the file is read-only\n"
                             "They are kept as edited until the program closes.")
                             .arg(FromPath(file));
    // Each close is a save that fails, and each is told once.
    for (const char* word : {"new", "other"}) {
        SCOPED_TRACE(word);
        // Queued before the dialog opens, because the message comes up during the close inside the
        // callback below.
        mb::QueueMessageBoxAnswer(MsgAnswer::Ok);
        WithModal<CFilterSetupDlg>(
            [&] { ClickMain(res::IDC_FILTER_SETUP); },
            [&](CFilterSetupDlg& dlg) {
                WithModal<CTextEntryDlg>(
                    [&] {
                        QTest::mouseClick(
                            dlg.findChild<QPushButton*>(Name(res::IDC_ADD_START_WORDS)),
                            Qt::LeftButton);
                    },
                    [&](CTextEntryDlg& entry) {
                        QTest::keyClicks(entry.Edit(), QString::fromLatin1(word));
                        entry.accept();
                    });
                dlg.close();
            });
        // Comparing with a list of one text checks the wording and also that the message came up
        // once for this close.
        EXPECT_EQ(mb::TakeMessageBoxTexts(), QStringList{told});
        // A failed save must leave the old file whole, byte for byte, and not emptied or half
        // written.
        EXPECT_EQ(test::ReadFileBytes(FromPath(file)), before);
    }
    // Neither reopening the dialog nor Go reloads the older file over them.
    EXPECT_EQ(Words(m_words.m_startWords), (std::vector<std::string>{"old", "new", "other"}));
    // Each input name begins with one of the three words. Had Go read the file again, the start
    // words would be "old" alone and just "oldshop.com" would come through.
    EXPECT_EQ(RunAndShowOutput(),
              (std::vector<std::string>{"oldshop.com", "newshop.com", "other.com"}));
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());
}

}  // namespace
}  // namespace velkarn
