/*
 * Works the More Filters dialog as a user does, with clicks, typed keys and queued file chooser
 * answers, and checks what its controls show, what it writes to the settings store and what it
 * leaves in the word lists file. A test fills the store or the word file first, opens the dialog,
 * edits, and then closes it, because settings are written at the close and not before. The
 * fixture's helpers find controls by resource name in m_dlg, the dialog opened last. Most tests
 * share the fixture's RecordingStore, whose m_writes keeps the writes in order as
 * "Section/Name=value"; the distance test brings an ini file store of its own, to compare bytes.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DialogTestUtil.h"
#include "GuiTestUtil.h"
#include "ModalDialog.h"
#include "WordListDialogTest.h"
#include "core/list/ListFiles.h"
#include "core/list/WordLists.h"
#include "core/storage/Settings.h"
#include "gui/Resource.h"
#include "gui/dialogs/MoreFiltersDlg.h"
#include "gui/dialogs/TextEntryDlg.h"
#include "gui/listctrl/StyledListCtrl.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/QtProfileStore.h"
#include "platform/widgets/FileChooser.h"

namespace velkarn {
namespace {

using test::Name;
using test::RecordingStore;
using test::WithModal;
using test::WordList;
using test::Words;
namespace mb = velkarn::testing;

// The writes of a close, in the dialog's order.
std::vector<std::string> CloseWrites(int exclude, const std::string& extensions, int stripMode,
                                     const std::string& pattern, const std::string& match,
                                     const std::string& reject, int idn, int labelOnly = 0,
                                     int importUrls = 0) {
    // These seven are expected at every close, changed or not. Numbers stand bare and strings in
    // quotes, so an empty pattern is expected as Settings/Pattern="" and not as a missing entry.
    std::vector<std::string> writes = {
        "Settings/Exclude Filter=" + std::to_string(exclude),
        "Settings/Extension Filter=\"" + extensions + "\"",
        "Settings/Proc-Strip TLD Mode=" + std::to_string(stripMode),
        "Settings/Pattern=\"" + pattern + "\"",
        "Settings/Match Expression=\"" + match + "\"",
        "Settings/Reject Expression=\"" + reject + "\"",
        "Settings/IDN Form=" + std::to_string(idn),
    };
    // Written only when set, or to clear a stored one.
    if (labelOnly)
        writes.push_back("Settings/Test Label Only=" + std::to_string(labelOnly));
    // Zero adds no entry here, so a case in which a stored flag is turned off would have to name
    // its "=0" write itself, through Plus.
    if (importUrls)
        writes.push_back("Settings/Import URLs=" + std::to_string(importUrls));
    return writes;
}

// Appends expected writes to the end of a copy. The lists are compared in order, so this fits only
// settings the dialog writes after those of CloseWrites, and more must list them in the dialog's
// own order.
std::vector<std::string> Plus(std::vector<std::string> writes,
                              std::initializer_list<std::string> more) {
    writes.insert(writes.end(), more);
    return writes;
}

// Adds typing, choosing and word entry to the base fixture. The helpers act on m_dlg, so a dialog
// must be open before they are called, and after a second Open() they work on the new one.
class MoreFiltersDlgTest : public test::WordListDialogTest<CMoreFiltersDlg> {
protected:
    // Replaces a control's whole text by key strokes rather than by setting it, so that the
    // control's own input checks take part: "2x" typed into the distance box leaves 2. An empty
    // text clears a line edit, but leaves a spin box as it was, since nothing is typed over the
    // selection.
    void Retype(res::ResourceId id, const QString& text) {
        // The lookup by type and name gives null for an id that is no spin box, which is the usual
        // case and leads on to the line edit below.
        if (auto* spin = m_dlg->findChild<QSpinBox*>(Name(id))) {
            spin->setFocus();
            // Selecting the text lets the first key replace it. Without this, "2" would be added
            // to the number or the words already in the box.
            spin->selectAll();
            QTest::keyClicks(spin, text);
            return;
        }
        auto* edit = Child<QLineEdit>(id);
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Sets the index directly instead of opening the list. The box reports a change only if the
    // index differs, so choosing item 0 counts as a change when the box showed none (index -1),
    // which the out-of-range case relies on.
    void Choose(res::ResourceId id, int index) {
        auto* box = Child<QComboBox>(id);
        box->setFocus();
        box->setCurrentIndex(index);
    }
    void AddExcludeWords(const QString& text) { AddWords(res::IDC_ADD_EXCLUDE_WORDS, text); }
    // The click on the button does not return until the entry dialog has closed, so the typing has
    // to happen in the second function, which WithModal runs inside that dialog's event loop. When
    // this returns, the words have been handed over and the caller can check the lists. If no
    // entry dialog appears, WithModal itself fails the test.
    void AddWords(res::ResourceId button, const QString& text) {
        WithModal<CTextEntryDlg>(
            [&] { Click(button); },
            [&](CTextEntryDlg& entry) {
                QTest::keyClicks(entry.Edit(), text);
                // The OK button is looked up in the entry dialog and not through Click, which
                // works on the filters dialog behind it.
                QTest::mouseClick(entry.findChild<QPushButton*>(Name(res::ID_OK)), Qt::LeftButton);
            });
    }
};

// One table serves three checks: the order of the child widgets, their class and text, and the tab
// order, which is derived from it. A control added to the dialog needs its row at the right place
// here.
TEST_F(MoreFiltersDlgTest, HasEveryControlInTabOrderWithItsTextAndNothingIsClipped) {
    CMoreFiltersDlg& dlg = Open();
    struct Expected {
        res::ResourceId id;
        const char* className;
        const char* text;
    };
    using namespace res;
    // The rows stand in the order in which DirectChildWidgets returns the controls. A null text
    // means the text is not compared, as for edits, choices and lists.
    const std::vector<Expected> expected = {
        {IDC_STATIC_EXCLUDE_GROUP, "QGroupBox", "Ignore domains that contain"},
        {IDC_EXCLUDE_FILTER, "QCheckBox", "Any of these words"},
        {IDC_EXCLUDE_LIST, "velkarn::CStyledListCtrl", nullptr},
        {IDC_ADD_EXCLUDE_WORDS, "QPushButton", "Add..."},
        {IDC_DELETE_EXCLUDE_WORDS, "QPushButton", "Delete"},
        {IDC_STATIC_EXTENSION_FILTER, "QLabel",
         "Keep only domains with one of these extensions (eg: com, net, co.uk)"},
        {IDC_EXTENSION_FILTER, "QLineEdit", nullptr},
        {IDC_STATIC_PATTERN, "QLabel",
         "Pattern before the extension (L letter, N digit, C consonant, V vowel)"},
        {IDC_PATTERN, "QLineEdit", nullptr},
        {IDC_STATIC_MATCH_EXPRESSION, "QLabel",
         "Keep only domains that match this regular expression"},
        {IDC_MATCH_EXPRESSION, "QLineEdit", nullptr},
        {IDC_STATIC_REJECT_EXPRESSION, "QLabel",
         "Ignore domains that match this regular expression"},
        {IDC_REJECT_EXPRESSION, "QLineEdit", nullptr},
        {IDC_STATIC_IDN_FORM, "QLabel", "International domain names, before the tests"},
        {IDC_IDN_FORM, "QComboBox", nullptr},
        {IDC_STATIC_STRIP_TLD_MODE, "QLabel", "Stripping domain extensions removes"},
        {IDC_STRIP_TLD_MODE, "QComboBox", nullptr},
        {IDC_STATIC_WATCH_GROUP, "QGroupBox", "Domains that look like"},
        {IDC_LOOKALIKE_FILTER, "QCheckBox", "Any of these words"},
        {IDC_WATCH_LIST, "velkarn::CStyledListCtrl", nullptr},
        {IDC_ADD_WATCH_WORDS, "QPushButton", "Add..."},
        {IDC_DELETE_WATCH_WORDS, "QPushButton", "Delete"},
        {IDC_LOOKALIKE_MODE, "QComboBox", nullptr},
        {IDC_STATIC_LOOKALIKE_DISTANCE, "QLabel", "Edits"},
        {IDC_LOOKALIKE_DISTANCE, "QSpinBox", nullptr},
        {IDC_STATIC_WATCH_FILE, "QLabel", "And the words of a file"},
        {IDC_WATCH_FILE, "QLineEdit", nullptr},
        {IDC_BROWSE_WATCH_FILE, "QPushButton", "Browse..."},
        {IDC_TEST_LABEL_ONLY, "QCheckBox",
         "Test length, doubles and start/any/end words on the label only"},
        {IDC_VALID_HOST_NAMES, "QCheckBox", "Valid host names only"},
        {IDC_IMPORT_URLS, "QCheckBox",
         "Import URLs as their host names (http://shop.com/a gives shop.com)"},
        {IDC_STATIC_IMPORT_COLUMN, "QLabel", "CSV column"},
        {IDC_IMPORT_COLUMN, "QLineEdit", nullptr},
        {IDC_STATIC_REJECT_LIST, "QLabel", "Ignore domains listed in this file (reject list)"},
        {IDC_REJECT_LIST, "QLineEdit", nullptr},
        {IDC_BROWSE_REJECT_LIST, "QPushButton", "Browse..."},
        {IDC_STATIC_KEEP_LIST, "QLabel", "Keep only domains listed in this file (keep list)"},
        {IDC_KEEP_LIST, "QLineEdit", nullptr},
        {IDC_BROWSE_KEEP_LIST, "QPushButton", "Browse..."},
        {IDC_STATIC_DICTIONARY_WORDS, "QLabel",
         "Keep only domains whose label is at most this many dictionary words (0: no test)"},
        {IDC_DICTIONARY_WORDS, "QLineEdit", nullptr},
        {IDC_STATIC_DICTIONARY, "QLabel",
         "Dictionary, one word a line (empty: the system's English word list)"},
        {IDC_DICTIONARY, "QLineEdit", nullptr},
        {IDC_BROWSE_DICTIONARY, "QPushButton", "Browse..."},
        {ID_CANCEL, "QPushButton", "OK"},
    };
    const std::vector<QWidget*> widgets = test::DirectChildWidgets(dlg);
    // Stops the test on a different count, since the loop below uses one index for both lists and
    // would otherwise read past the end of the shorter one.
    ASSERT_EQ(widgets.size(), expected.size());
    std::vector<QString> expectedTabs;
    for (size_t i = 0; i < expected.size(); ++i) {
        QWidget* w = widgets[i];
        EXPECT_EQ(w->objectName(), Name(expected[i].id)) << "position " << i;
        EXPECT_STREQ(w->metaObject()->className(), expected[i].className) << expected[i].id.name;
        QString text;
        // Check boxes and push buttons are both abstract buttons, so the first branch covers them.
        // For the other classes, such as line edits, the text stays empty and their rows hold
        // null.
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            text = g->title();
        if (expected[i].text) {
            EXPECT_EQ(text, QString::fromUtf8(expected[i].text)) << expected[i].id.name;
        }
        // A string_view compares the characters; comparing the two char pointers would compare
        // addresses. Labels and group boxes take no place in the tab order, so the expected order
        // is the table without them.
        const std::string_view kind = expected[i].className;
        if (kind != "QLabel" && kind != "QGroupBox")
            expectedTabs.push_back(Name(expected[i].id));
    }
    // The walk starts at the exclude check box because it is the first row that is neither a label
    // nor a group box, and so the first entry of expectedTabs.
    EXPECT_EQ(test::TabOrder(Child<QWidget>(IDC_EXCLUDE_FILTER)), expectedTabs);
    // The two choices offer their stored values in order.
    EXPECT_EQ(Child<QComboBox>(IDC_IDN_FORM)->count(), 3);
    EXPECT_EQ(Child<QComboBox>(IDC_STRIP_TLD_MODE)->count(), 2);
    EXPECT_EQ(Child<QComboBox>(IDC_LOOKALIKE_MODE)->count(), 2);
    // The button that reads "OK" has the id ID_CANCEL, so a click on ID_CANCEL in these tests is
    // the ordinary close that saves, not a way to drop the changes.
    EXPECT_TRUE(Child<QPushButton>(ID_CANCEL)->isDefault());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("More Filters"));
    // Equal least and greatest sizes mean that the user can't resize the dialog, so whatever does
    // not fit at this size stays cut off.
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    test::ExpectLaidOutCleanly(dlg);
    // A choice shows its longest item whole.
    for (ResourceId id : {IDC_IDN_FORM, IDC_STRIP_TLD_MODE, IDC_LOOKALIKE_MODE}) {
        auto* box = Child<QComboBox>(id);
        EXPECT_GE(box->width(), box->sizeHint().width()) << id.name;
        EXPECT_GE(box->height(), box->minimumSizeHint().height()) << id.name;
    }
}

// Each case is a round trip: fill a new store, open, compare the controls with what FilterSettings
// loads from that store, edit, close, and compare the full list of writes. Opening and closing
// without an edit must give back the stored values, even those the controls can't show.
TEST_F(MoreFiltersDlgTest, ShowsTheStoredValuesAndWritesWhatWasChangedOnClose) {
    struct Case {
        const char* name;
        // Stored before the dialog opens (nothing: the defaults).
        std::function<void(ProfileStore&)> store;
        // What the user does in the dialog.
        std::function<void()> edit;
        // The exact writes of the close, in order. One too many, one missing or two swapped fails
        // the case.
        std::vector<std::string> writes;
    };
    using namespace res;
    using namespace settings;
    const Case cases[] = {
        {"defaults, untouched", [](ProfileStore&) {}, [] {}, CloseWrites(0, "", 0, "", "", "", 0)},
        {"every control changed", [](ProfileStore&) {},
         [this] {
             // The box is unchecked in an empty store, so one click turns it on. A click toggles,
             // so the same line on a stored 1 would turn it off.
             Click(IDC_EXCLUDE_FILTER);
             Retype(IDC_EXTENSION_FILTER, QStringLiteral("com, co.uk"));
             Retype(IDC_PATTERN, QStringLiteral("CVCV"));
             Retype(IDC_MATCH_EXPRESSION, QStringLiteral("^[a-z]+\\."));
             Retype(IDC_REJECT_EXPRESSION, QStringLiteral("[0-9]"));
             Choose(IDC_IDN_FORM, 2);
             Choose(IDC_STRIP_TLD_MODE, 1);
             Click(IDC_TEST_LABEL_ONLY);
             Click(IDC_IMPORT_URLS);
         },
         CloseWrites(1, "com, co.uk", 1, "CVCV", "^[a-z]+\\.", "[0-9]", 2, 1, 1)},
        {"stored values, untouched",
         [](ProfileStore& s) {
             s.WriteProfileInt(kExcludeFilter.section, kExcludeFilter.name, 1);
             s.WriteProfileString(kExtensionFilter.section, kExtensionFilter.name, "net");
             s.WriteProfileInt(kStripTldMode.section, kStripTldMode.name, 1);
             s.WriteProfileString(kPattern.section, kPattern.name, "LLNN");
             s.WriteProfileString(kMatchExpression.section, kMatchExpression.name, "a|b");
             // A lone "(" is no valid regular expression. The case expects it to be shown and
             // written back as it is, so the dialog must not reject or alter an expression at the
             // close.
             s.WriteProfileString(kRejectExpression.section, kRejectExpression.name, "(");
             s.WriteProfileInt(kIdnForm.section, kIdnForm.name, 1);
             s.WriteProfileInt(kTestLabelOnly.section, kTestLabelOnly.name, 1);
             s.WriteProfileInt(kImportUrls.section, kImportUrls.name, 1);
         },
         [] {}, CloseWrites(1, "net", 1, "LLNN", "a|b", "(", 1, 1, 1)},
        // A value no item stands for shows none, and stays what it was
        // unless an item is chosen; Go then says what is wrong with it.
        {"out-of-range choices, untouched",
         [](ProfileStore& s) {
             // The form has items 0 to 2 and the strip mode 0 and 1, so 7 and -1 both leave their
             // box at index -1. The close must still write 7 and -1, so it can't simply take the
             // value from the box.
             s.WriteProfileInt(kIdnForm.section, kIdnForm.name, 7);
             s.WriteProfileInt(kStripTldMode.section, kStripTldMode.name, -1);
         },
         [] {}, CloseWrites(0, "", -1, "", "", "", 7)},
        {"out-of-range choice, chosen",
         [](ProfileStore& s) { s.WriteProfileInt(kIdnForm.section, kIdnForm.name, 7); },
         [this] { Choose(IDC_IDN_FORM, 0); }, CloseWrites(0, "", 0, "", "", "", 0)},
        // The list files are written when one is named, or to clear a stored
        // one: a store that never had them gains no entries.
        {"list files typed", [](ProfileStore&) {},
         [this] {
             // The blanks typed at both ends must be gone in the written path, while a blank
             // inside a value is kept, as "domain name" in the CSV column case shows.
             Retype(IDC_REJECT_LIST, QStringLiteral(" /data/yesterday.zone.gz "));
             Retype(IDC_KEEP_LIST, QStringLiteral("watch.txt"));
         },
         Plus(CloseWrites(0, "", 0, "", "", "", 0),
              {"Settings/Reject List=\"/data/yesterday.zone.gz\"",
               "Settings/Keep List=\"watch.txt\""})},
        {"stored list file cleared",
         [](ProfileStore& s) {
             // This one is not edited and is written again unchanged, while the cleared keep list
             // is written as an empty string. Leaving out the second write would let "keep.txt"
             // survive in the store.
             s.WriteProfileString(kRejectList.section, kRejectList.name, "old.txt");
             s.WriteProfileString(kKeepList.section, kKeepList.name, "keep.txt");
         },
         [this] { Retype(IDC_KEEP_LIST, QString()); },
         Plus(CloseWrites(0, "", 0, "", "", "", 0),
              {"Settings/Reject List=\"old.txt\"", "Settings/Keep List=\"\""})},
        // The word filters likewise: written once set, or to clear a stored value.
        {"word filters set", [](ProfileStore&) {},
         [this] {
             // This click has to come first: the mode, the distance and the watch file are
             // disabled until the box is checked, and a disabled widget takes no keys.
             Click(IDC_LOOKALIKE_FILTER);
             // The stored number joins the check box and the choice: 0 is unchecked, 1 is checked
             // with the first item and 2 is checked with the second. Index 1 therefore gives
             // Lookalikes=2 in the expected writes.
             Choose(IDC_LOOKALIKE_MODE, 1);
             Retype(IDC_LOOKALIKE_DISTANCE, QStringLiteral("2x"));  // the letter is refused
             Retype(IDC_DICTIONARY_WORDS, QStringLiteral("3"));
             Retype(IDC_DICTIONARY, QStringLiteral(" words.txt "));
             Retype(IDC_WATCH_FILE, QStringLiteral(" brands.txt "));
         },
         Plus(CloseWrites(0, "", 0, "", "", "", 0),
              {"Settings/Dictionary Words=3", "Settings/Lookalikes=2",
               "Settings/Lookalike Distance=2", "Settings/Dictionary=\"words.txt\"",
               "Settings/Watch List=\"brands.txt\""})},
        // The CSV column: written once set (blanks around it dropped), or to
        // clear a stored one.
        {"valid host names checked", [](ProfileStore&) {}, [this] { Click(IDC_VALID_HOST_NAMES); },
         Plus(CloseWrites(0, "", 0, "", "", "", 0), {"Settings/Valid Host Names=1"})},
        {"CSV column set", [](ProfileStore&) {},
         [this] { Retype(IDC_IMPORT_COLUMN, QStringLiteral(" domain name ")); },
         Plus(CloseWrites(0, "", 0, "", "", "", 0), {"Settings/Import Column=\"domain name\""})},
        {"stored CSV column cleared",
         [](ProfileStore& s) {
             s.WriteProfileString(kImportColumn.section, kImportColumn.name, "2");
         },
         [this] { Retype(IDC_IMPORT_COLUMN, QString()); },
         Plus(CloseWrites(0, "", 0, "", "", "", 0), {"Settings/Import Column=\"\""})},
        {"stored word filters turned off",
         [](ProfileStore& s) {
             // Both values are stored, so turning them off must write a 0 for each. No distance
             // was stored or set, and so none is expected among the writes.
             s.WriteProfileInt(kLookalikes.section, kLookalikes.name, 1);
             s.WriteProfileInt(kDictionaryWords.section, kDictionaryWords.name, 2);
         },
         [this] {
             Click(IDC_LOOKALIKE_FILTER);
             Retype(IDC_DICTIONARY_WORDS, QStringLiteral("0"));
         },
         Plus(CloseWrites(0, "", 0, "", "", "", 0),
              {"Settings/Dictionary Words=0", "Settings/Lookalikes=0"})},
        {"stored word filters, untouched",
         [](ProfileStore& s) {
             s.WriteProfileInt(kLookalikes.section, kLookalikes.name, 2);
             // Zero is a distance that was set, not the absence of one: the box must show 0 rather
             // than its lowest value, and the close must write the 0 again.
             s.WriteProfileInt(kLookalikeDistance.section, kLookalikeDistance.name, 0);
         },
         [] {},
         Plus(CloseWrites(0, "", 0, "", "", "", 0),
              {"Settings/Lookalikes=2", "Settings/Lookalike Distance=0"})},
        // A distance edited by hand beyond the box shows at its end, and
        // stays as it was while the box is not changed; Go then says what
        // is wrong with it.
        {"out-of-range distance, untouched",
         [](ProfileStore& s) {
             // The box ends at 3, so it shows 3 for the stored 7. The close still has to write 7,
             // which means that the shown number may be stored only after the user has changed it.
             s.WriteProfileInt(kLookalikeDistance.section, kLookalikeDistance.name, 7);
         },
         [] {}, Plus(CloseWrites(0, "", 0, "", "", "", 0), {"Settings/Lookalike Distance=7"})},
    };
    for (const Case& c : cases) {
        // A new store for each case keeps one case's values from showing up as stored values in
        // the next.
        m_store = RecordingStore();
        c.store(m_store);
        // The store also records the writes of the case's own setup. They are dropped here so that
        // only the dialog's writes are compared.
        m_store.m_writes.clear();
        CMoreFiltersDlg& dlg = Open();
        // The controls show what is stored.
        const FilterSettings stored = FilterSettings::Load(m_store);
        EXPECT_EQ(Child<QCheckBox>(IDC_EXCLUDE_FILTER)->isChecked(), stored.m_bExcludeFilter)
            << c.name;
        EXPECT_EQ(Child<QLineEdit>(IDC_EXTENSION_FILTER)->text().toStdString(),
                  stored.m_strExtensionFilter)
            << c.name;
        EXPECT_EQ(Child<QLineEdit>(IDC_PATTERN)->text().toStdString(), stored.m_strPattern)
            << c.name;
        EXPECT_EQ(Child<QLineEdit>(IDC_MATCH_EXPRESSION)->text().toStdString(),
                  stored.m_strMatchExpression)
            << c.name;
        EXPECT_EQ(Child<QLineEdit>(IDC_REJECT_EXPRESSION)->text().toStdString(),
                  stored.m_strRejectExpression)
            << c.name;
        EXPECT_EQ(Child<QLineEdit>(IDC_REJECT_LIST)->text().toStdString(), stored.m_strRejectList)
            << c.name;
        EXPECT_EQ(Child<QLineEdit>(IDC_KEEP_LIST)->text().toStdString(), stored.m_strKeepList)
            << c.name;
        const int idn = stored.m_nIdnForm;
        // An index of -1 is a box that shows no item: a stored 2 gives index 2, a stored 7 gives
        // -1.
        EXPECT_EQ(Child<QComboBox>(IDC_IDN_FORM)->currentIndex(), idn >= 0 && idn <= 2 ? idn : -1)
            << c.name;
        EXPECT_EQ(Child<QCheckBox>(IDC_TEST_LABEL_ONLY)->isChecked(), stored.m_bTestLabelOnly)
            << c.name;
        EXPECT_EQ(Child<QCheckBox>(IDC_IMPORT_URLS)->isChecked(), stored.m_bImportUrls) << c.name;
        EXPECT_EQ(Child<QCheckBox>(IDC_LOOKALIKE_FILTER)->isChecked(), stored.m_nLookalikes != 0)
            << c.name;
        // Only a stored 2 selects the second item. Both 0 (filter off) and 1 show the first, and
        // the check box above tells those two apart.
        EXPECT_EQ(Child<QComboBox>(IDC_LOOKALIKE_MODE)->currentIndex(),
                  stored.m_nLookalikes == 2 ? 1 : 0)
            << c.name;
        // Unset, the box stands at -1, its lowest value. A set distance is held within 0 to 3, so
        // 0 shows 0, 2 shows 2 and 7 shows 3.
        EXPECT_EQ(
            Child<QSpinBox>(IDC_LOOKALIKE_DISTANCE)->value(),
            stored.m_bLookalikeDistanceSet ? std::clamp(stored.m_nLookalikeDistance, 0, 3) : -1)
            << c.name;
        // An empty text converts to 0 as well, so for a stored 0 this accepts an empty box as well
        // as one that reads "0".
        EXPECT_EQ(Child<QLineEdit>(IDC_DICTIONARY_WORDS)->text().toInt(), stored.m_nDictionaryWords)
            << c.name;
        const int mode = stored.m_nStripTldMode;
        EXPECT_EQ(Child<QComboBox>(IDC_STRIP_TLD_MODE)->currentIndex(),
                  mode >= 0 && mode <= 1 ? mode : -1)
            << c.name;

        c.edit();
        EXPECT_TRUE(m_store.m_writes.empty()) << c.name << ": nothing before the dialog closes";
        Click(ID_CANCEL);
        EXPECT_FALSE(dlg.isVisible()) << c.name;
        // Compares the whole list, so this also shows that a setting that is neither stored nor
        // set gains no entry.
        EXPECT_EQ(m_store.m_writes, c.writes) << c.name;
    }
    // What the dialog wrote is what a run reads.
    const FilterSettings reread = FilterSettings::Load(m_store);
    // The store still holds what the last case's close wrote. That case changed only the distance,
    // so both choices read back as 0.
    EXPECT_EQ(reread.m_nIdnForm, 0);
    EXPECT_EQ(reread.m_nStripTldMode, 0);
}

// The dialog has no way to leave without saving: Escape and the close box must store the same as
// OK. Each way starts from an empty store, no words and no file, so that a result can only come
// from that close.
TEST_F(MoreFiltersDlgTest, EveryWayOfClosingWritesItsSettingsAndTheWordListsFile) {
    struct Way {
        const char* name;
        std::function<void(CMoreFiltersDlg&)> close;
    };
    using namespace res;
    const Way ways[] = {
        {"OK button", [this](CMoreFiltersDlg&) { Click(ID_CANCEL); }},
        {"Escape in an edit",
         [this](CMoreFiltersDlg&) {
             // The key is sent to the edit and not to the dialog, so this covers the path a real
             // key takes: the edit has to let it through to the dialog.
             QTest::keyClick(Child<QWidget>(IDC_PATTERN), Qt::Key_Escape);
         }},
        {"close box", [](CMoreFiltersDlg& dlg) { dlg.close(); }},
        {"Enter in an edit",
         [this](CMoreFiltersDlg&) {
             QTest::keyClick(Child<QWidget>(IDC_PATTERN), Qt::Key_Return);
         }},
        {"Enter on a choice",
         [this](CMoreFiltersDlg&) {
             auto* box = Child<QWidget>(IDC_IDN_FORM);
             box->setFocus();
             QTest::keyClick(box, Qt::Key_Return);
         }},
        {"Enter in the list",
         [](CMoreFiltersDlg& dlg) {
             // This is the Enter of the number pad, a different key code from the Return used
             // above. The exclude box is unchecked at this point and the list therefore disabled,
             // yet the key must still close the dialog.
             QTest::keyClick(&dlg.ExcludeList(), Qt::Key_Enter, Qt::KeypadModifier);
         }},
    };
    for (const Way& way : ways) {
        // Without this, the file of the previous way would satisfy the check that the file exists.
        // Removing a file that is not there is no error, so the first round needs no special case.
        std::filesystem::remove(WordFile());
        m_store = RecordingStore();
        m_words = WordLists();
        CMoreFiltersDlg& dlg = Open();
        // One changed value makes the expected writes differ from those of an untouched dialog, so
        // a close that saved only the defaults would fail.
        Retype(IDC_PATTERN, QStringLiteral("NNN"));
        way.close(dlg);
        EXPECT_FALSE(dlg.isVisible()) << way.name;
        EXPECT_EQ(m_store.m_writes, CloseWrites(0, "", 0, "NNN", "", "", 0)) << way.name;
        // Stops here if the file is missing, because file_size would then throw. The size expected
        // below, 24 bytes for three empty records, comes to 8 bytes a record and leaves no room
        // for a fourth or fifth.
        ASSERT_TRUE(std::filesystem::exists(WordFile())) << way.name;
        // Without exclude words, the three empty records of always.
        EXPECT_EQ(std::filesystem::file_size(WordFile()), 24u) << way.name;
    }
}

// Follows the exclude words through the whole path: text entry, m_words and the list view, the
// file at the close, and back from the file into a new dialog. Saving rewrites the file with the
// lists of all words, so the three others are checked too.
TEST_F(MoreFiltersDlgTest, ExcludeWordsAreEditedAndSavedAsTheFourthListBesideTheOthers) {
    // A file of Filter Setup's three lists: they survive the dialog untouched.
    ASSERT_TRUE(SaveWordLists(WordFile(), WordLists{WordList({"pre"}), WordList({"post"}),
                                                    WordList({"mid"}), WordList({})}));
    CMoreFiltersDlg& dlg = Open();
    using namespace res;
    CStyledListCtrl& view = dlg.ExcludeList();
    EXPECT_EQ(view.GetItemCount(), 0);
    // The list and its buttons follow the box.
    for (ResourceId id : {IDC_EXCLUDE_LIST, IDC_ADD_EXCLUDE_WORDS, IDC_DELETE_EXCLUDE_WORDS})
        EXPECT_FALSE(Child<QWidget>(id)->isEnabled()) << id.name;
    Click(IDC_EXCLUDE_FILTER);
    for (ResourceId id : {IDC_EXCLUDE_LIST, IDC_ADD_EXCLUDE_WORDS, IDC_DELETE_EXCLUDE_WORDS})
        EXPECT_TRUE(Child<QWidget>(id)->isEnabled()) << id.name;

    // Cut at the separators; a word differing only in case is refused.
    AddExcludeWords(QStringLiteral("casino bet,Poker CASINO"));
    // The text gives four words, casino, bet, Poker and CASINO. The last is refused as a repeat of
    // the first, and the others keep their order and their case.
    EXPECT_EQ(Words(m_words.m_excludeWords), (std::vector<std::string>{"casino", "bet", "Poker"}));
    // Row 2 is read next, so a wrong count has to stop the test here.
    ASSERT_EQ(view.GetItemCount(), 3);
    EXPECT_EQ(view.GetItemText(2, 0), "Poker");

    // Selects row 1, "bet", which Delete then removes. The click goes to the viewport because that
    // is the widget in which a scrolling view receives the mouse and to which the row's rectangle
    // refers.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.GetItemRect(1).center());
    Click(IDC_DELETE_EXCLUDE_WORDS);
    EXPECT_EQ(Words(m_words.m_excludeWords), (std::vector<std::string>{"casino", "Poker"}));
    EXPECT_EQ(view.GetItemCount(), 2);
    // The selection must not pass to the row that moved up, "Poker", or a second click on Delete
    // would take a word the user never picked.
    EXPECT_EQ(view.GetSelectedCount(), 0);
    Click(ID_CANCEL);

    WordLists reread;
    ASSERT_TRUE(LoadWordLists(WordFile(), reread).opened);
    EXPECT_EQ(Words(reread.m_excludeWords), (std::vector<std::string>{"casino", "Poker"}));
    EXPECT_EQ(Words(reread.m_startWords), std::vector<std::string>{"pre"});
    EXPECT_EQ(Words(reread.m_endWords), std::vector<std::string>{"post"});
    EXPECT_EQ(Words(reread.m_anyWords), std::vector<std::string>{"mid"});

    // Opened again, the dialog shows the file's exclude words, not what is
    // in memory.
    m_words = WordLists();
    // The memory was emptied just before, so the two words checked below can only have been read
    // from the file.
    Open();
    EXPECT_EQ(m_dlg->ExcludeList().GetItemCount(), 2);
    EXPECT_EQ(m_dlg->ExcludeList().GetItemText(1, 0), "Poker");
    // The check mark comes from m_store, which was not reset and still holds the first close's
    // settings, while the words come from the file.
    EXPECT_TRUE(Child<QCheckBox>(IDC_EXCLUDE_FILTER)->isChecked());
    // Nothing along the way, neither the refused repeat nor the loading and saving, may have
    // raised a message box.
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());
}

// The counterpart of the exclude words test for the second list, with its own check box, buttons
// and view. It starts without a word file, so the file read at the end is the one this close made.
TEST_F(MoreFiltersDlgTest, WatchWordsAreEditedAndSavedAsTheFifthList) {
    CMoreFiltersDlg& dlg = Open();
    using namespace res;
    const ResourceId followers[] = {
        IDC_WATCH_LIST,         IDC_ADD_WATCH_WORDS, IDC_DELETE_WATCH_WORDS, IDC_LOOKALIKE_MODE,
        IDC_LOOKALIKE_DISTANCE, IDC_WATCH_FILE,      IDC_BROWSE_WATCH_FILE};
    // The list, its buttons, the way and the distance follow the box.
    for (ResourceId id : followers)
        EXPECT_FALSE(Child<QWidget>(id)->isEnabled()) << id.name;
    Click(IDC_LOOKALIKE_FILTER);
    for (ResourceId id : followers)
        EXPECT_TRUE(Child<QWidget>(id)->isEnabled()) << id.name;

    // A watch word's marks stay with it, though ":" and "+" separate words.
    AddWords(IDC_ADD_WATCH_WORDS, QStringLiteral("PayPal amazon PAYPAL ups:0+,shop"));
    // PAYPAL is dropped as a repeat of PayPal. The comma still ends a word, so "ups:0+,shop" gives
    // "ups:0+" and "shop"; cutting at ":" and "+" as well would have split off the 0 as a word of
    // its own.
    const std::vector<std::string> added = {"PayPal", "amazon", "ups:0+", "shop"};
    EXPECT_EQ(Words(m_words.m_watchWords), added);
    ASSERT_EQ(dlg.WatchList().GetItemCount(), 4);
    EXPECT_EQ(dlg.WatchList().GetItemText(1, 0), "amazon");
    // Both lists are filled through the same kind of entry dialog, so this makes sure that the
    // words went to the list whose button was clicked.
    EXPECT_EQ(dlg.ExcludeList().GetItemCount(), 0);
    Click(ID_CANCEL);

    // Without exclude words, an empty fourth record keeps the fifth's place.
    WordLists reread;
    ASSERT_TRUE(LoadWordLists(WordFile(), reread).opened);
    EXPECT_EQ(Words(reread.m_watchWords), added);
    EXPECT_TRUE(reread.m_excludeWords.IsEmpty());
    // The box was checked and the choice beside it left at its first item, so the close stores the
    // value for keeping lookalikes.
    EXPECT_EQ(FilterSettings::Load(m_store).m_nLookalikes, kLookalikesKeep);
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());
}

// Browse... opens the file chooser of imports; the chosen file goes into the
// box beside it, and Cancel leaves the box as it was.
// Unset, the distance box says "by length": each watch word gets the
// distance its length gives. A number typed is one distance for every word,
// stored and shown again; back at "by length" (the lowest value) the store
// is what it was before any distance was set, byte for byte.
TEST_F(MoreFiltersDlgTest, TheDistanceIsByLengthUntilANumberIsSet) {
    const QString ini = m_dir.filePath(QStringLiteral("velkarn.ini"));
    const auto store = QtProfileStore::ForIniFile(ini);
    // Turns the filter on before the first dialog opens, so that the distance box is enabled and
    // takes keys without a click on the check box in every step.
    store->WriteProfileInt("Settings", "Lookalikes", 1);
    // Opens the file anew on each call, so it returns what is on the disk at that moment. The
    // check inside is an EXPECT because an ASSERT returns without a value, which a function that
    // returns bytes can't do.
    auto bytes = [&ini] {
        QFile f(ini);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    // What a close with every value at its default leaves in the file.
    QByteArray withDefaults;
    // Opens the dialog on the file's store, lets edit work the box, closes.
    auto openEditClose = [&](const std::function<void(QSpinBox&)>& edit) {
        // The dialog is built by hand because it must use the ini store instead of m_store. It is
        // put into m_dlg so that Child and Click find their controls in it.
        m_dlg = std::make_unique<CMoreFiltersDlg>(m_words, *store, WordFile());
        m_dlg->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
        auto* box = Child<QSpinBox>(res::IDC_LOOKALIKE_DISTANCE);
        edit(*box);
        Click(res::ID_CANCEL);
        // Loads from the store after the close, so the caller sees what was saved and not the
        // state of the controls.
        return FilterSettings::Load(*store);
    };
    struct Step {
        const char* what;
        const char* shownBefore;  // the box when the dialog opens
        std::function<void(QSpinBox&)> edit;
        bool set;
        int distance;
    };
    // The steps build on each other through the one store: each opens on what the step before it
    // saved, so shownBefore is the result of the previous row and the order can't be changed.
    const Step steps[] = {
        {"untouched", "by length", [](QSpinBox&) {}, false, 1},
        {"1 typed", "by length",
         [](QSpinBox& box) {
             // Types the very number that is loaded when nothing is set. The distance is 1 before
             // and after, so only the set flag and the file's bytes show that the user made a
             // choice.
             box.setFocus();
             box.selectAll();
             QTest::keyClicks(&box, QStringLiteral("1"));
         },
         true, 1},
        {"shown again, untouched", "1", [](QSpinBox&) {}, true, 1},
        {"one step up", "1", [](QSpinBox& box) { QTest::keyClick(&box, Qt::Key_Up); }, true, 2},
        {"down to the lowest", "2",
         [](QSpinBox& box) {
             // From 2, three presses lead over 1 and 0 to the lowest value, "by length". The two
             // left over must change nothing; a box that wrapped round would end at a number and
             // fail the check below.
             for (int i = 0; i < 5; ++i)
                 QTest::keyClick(&box, Qt::Key_Down);
             EXPECT_EQ(box.text(), QStringLiteral("by length"));
         },
         false, 1},
        {"and untouched again", "by length", [](QSpinBox&) {}, false, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        QString shown;
        // The text is read inside the function, before the step's edit, because after the call the
        // dialog is closed and the box already changed.
        const FilterSettings s = openEditClose([&](QSpinBox& box) {
            shown = box.text();
            step.edit(box);
        });
        EXPECT_EQ(shown, QString::fromUtf8(step.shownBefore));
        EXPECT_EQ(s.m_bLookalikeDistanceSet, step.set);
        EXPECT_EQ(s.m_nLookalikeDistance, step.distance);
        // Only the first step, which changes nothing, finds this empty and takes the reference.
        // The file already holds Lookalikes by then, so the reference is not empty and later steps
        // leave it alone.
        if (withDefaults.isEmpty())
            withDefaults = bytes();
        // Unset, the file is what a close at the defaults leaves; set, it
        // holds the distance.
        EXPECT_EQ(bytes() == withDefaults, !step.set);
    }
}

// Covers the reject, keep and watch list buttons. The chooser is answered from a queue, so an
// answer must be queued before the click that shows it.
TEST_F(MoreFiltersDlgTest, BrowseFillsTheListBoxFromTheFileChooser) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("yesterday.zone.gz"));
    {
        // The block ends the life of the QFile, which closes it and writes its content out before
        // a chooser is given the path.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a.com\n");
    }
    Open();
    // The result is dropped on purpose: taking the record empties it, so the count of four below
    // covers only this test's choosers.
    mb::TakeChoosersShown();
    mb::QueueChooserFile(file);
    Click(res::IDC_BROWSE_REJECT_LIST);
    EXPECT_EQ(Child<QLineEdit>(res::IDC_REJECT_LIST)->text(), file);
    // The box already holds the path, so this tells a cancel that leaves it alone from one that
    // clears it.
    mb::QueueChooserCancel();
    Click(res::IDC_BROWSE_REJECT_LIST);
    EXPECT_EQ(Child<QLineEdit>(res::IDC_REJECT_LIST)->text(), file);
    mb::QueueChooserFile(file);
    Click(res::IDC_BROWSE_KEEP_LIST);
    EXPECT_EQ(Child<QLineEdit>(res::IDC_KEEP_LIST)->text(), file);
    // The watch list's Browse... once the lookalikes are on.
    Click(res::IDC_LOOKALIKE_FILTER);
    mb::QueueChooserFile(file);
    Click(res::IDC_BROWSE_WATCH_FILE);
    EXPECT_EQ(Child<QLineEdit>(res::IDC_WATCH_FILE)->text(), file);
    const auto shown = mb::TakeChoosersShown();
    // Two choosers for the reject list, one of them cancelled, then one for the keep list and one
    // for the watch list. A cancelled one is recorded too, which is why the keep list's title is
    // at index 2, and the count must hold before the entries are read.
    ASSERT_EQ(shown.size(), 4);
    EXPECT_TRUE(shown[0].open);
    EXPECT_EQ(shown[0].title, QStringLiteral("Reject List"));
    EXPECT_EQ(shown[2].title, QStringLiteral("Keep List"));
    EXPECT_EQ(shown[3].title, QStringLiteral("Watch List"));
    // The chosen paths are only in the boxes until now. The close stores them, and the checks
    // below read them back from m_store in the same form as typed ones.
    Click(res::ID_CANCEL);
    const FilterSettings stored = FilterSettings::Load(m_store);
    EXPECT_EQ(stored.m_strRejectList, file.toStdString());
    EXPECT_EQ(stored.m_strKeepList, file.toStdString());
    EXPECT_EQ(stored.m_strWatchList, file.toStdString());
}

}  // namespace
}  // namespace velkarn
