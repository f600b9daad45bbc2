// The keys of the lists: Delete in a settings dialog's word list removes the
// selected words, as the dialogs say; Ctrl+C copies the selected names, in
// the word lists and in the window's two lists alike.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <string>
#include <vector>

#include "GuiTestUtil.h"
#include "MainDlgFixture.h"
#include "WordListDialogTest.h"
#include "core/list/ListFiles.h"
#include "core/list/WordLists.h"
#include "gui/Resource.h"
#include "gui/dialogs/FilterSetupDlg.h"
#include "gui/dialogs/MoreFiltersDlg.h"
#include "gui/listctrl/StyledListCtrl.h"
#include "platform/MessageBox.h"
#include "platform/widgets/Clipboard.h"

namespace velkarn {
namespace {

using test::WordList;
using test::Words;

void ClickRow(CStyledListCtrl& view, int row, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(view.viewport(), Qt::LeftButton, mods, view.GetItemRect(row).center());
}

QString Clipboard() {
    return QGuiApplication::clipboard()->text();
}

// One word list of a dialog holding aa..ee with its box ticked: Ctrl+C
// copies the selected words, Delete removes them, in either key order, and
// neither touches the list without a selection. With the box cleared the
// list takes no keys at all.
void CheckWordListKeys(CStyledListCtrl& view, const CSerStringArray& words, QAbstractButton* box) {
    ASSERT_EQ(view.GetItemCount(), 5);
    view.setFocus();
    ASSERT_TRUE(CopyTextToClipboard("before"));
    QTest::keyClick(&view, Qt::Key_Delete);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(words.GetSize(), 5u) << "nothing selected: nothing removed";
    EXPECT_EQ(Clipboard(), QStringLiteral("before")) << "nothing selected: nothing copied";

    ClickRow(view, 1);
    ClickRow(view, 3, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), QStringLiteral("bb\t\r\ndd\t\r\n"));
    EXPECT_EQ(words.GetSize(), 5u) << "copying removes nothing";
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(Words(words), (std::vector<std::string>{"aa", "cc", "ee"}));
    EXPECT_EQ(view.GetItemCount(), 3);
    EXPECT_EQ(view.GetSelectedCount(), 0);

    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_FALSE(view.isEnabled());
    view.SelectAll();
    QTest::keyClick(&view, Qt::Key_Delete);
    EXPECT_EQ(words.GetSize(), 3u) << "a cleared box keeps its words";
    EXPECT_TRUE(velkarn::testing::TakeMessageBoxTexts().isEmpty());
}

using FilterSetupKeysTest = test::WordListDialogTest<CFilterSetupDlg>;

TEST_F(FilterSetupKeysTest, DeleteRemovesAndCtrlCCopiesTheSelectedWordsOfEachList) {
    const std::vector<std::string> five = {"aa", "bb", "cc", "dd", "ee"};
    for (const CFilterSetupDlg::WordGroup& group : CFilterSetupDlg::kGroups) {
        SCOPED_TRACE(group.list.name);
        m_words = WordLists();
        m_words.*group.words = WordList(five);
        ASSERT_TRUE(SaveWordLists(WordFile(), m_words));
        CFilterSetupDlg& dlg = Open();
        Click(group.check);
        CheckWordListKeys(dlg.List(group), m_words.*group.words,
                          Child<QAbstractButton>(group.check));
        // The other lists lost nothing.
        for (const CFilterSetupDlg::WordGroup& other : CFilterSetupDlg::kGroups) {
            if (other.list != group.list) {
                EXPECT_EQ((m_words.*other.words).GetSize(), 0u);
            }
        }
    }
}

using MoreFiltersKeysTest = test::WordListDialogTest<CMoreFiltersDlg>;

TEST_F(MoreFiltersKeysTest, DeleteRemovesAndCtrlCCopiesTheSelectedExcludeWords) {
    WordLists file;
    file.m_excludeWords = WordList({"aa", "bb", "cc", "dd", "ee"});
    ASSERT_TRUE(SaveWordLists(WordFile(), file));
    CMoreFiltersDlg& dlg = Open();
    Click(res::IDC_EXCLUDE_FILTER);
    CheckWordListKeys(dlg.ExcludeList(), m_words.m_excludeWords,
                      Child<QAbstractButton>(res::IDC_EXCLUDE_FILTER));
}

class ListKeysMainDlgTest : public test::MainDlgFixture {
protected:
    ListKeysMainDlgTest() : MainDlgFixture(test::MainDlgSeams{}) {}
};

TEST_F(ListKeysMainDlgTest, CtrlCCopiesTheSelectedNamesOfEitherListAndDeleteRemovesNothing) {
    test::FillList(m_engine, ListId::Input, {"one.com", "two.net", "three.org"});
    test::FillList(m_engine, ListId::Output, {"kept.com", "also.net"});
    Open();
    // Lists filled behind the window's back: the rows as the window would show them.
    m_dlg->InputView().SetItemCount(3);
    m_dlg->OnTimer(res::IDT_REFRESH);
    for (CStyledListCtrl* view : {&m_dlg->InputView(), &m_dlg->OutputView()}) {
        view->setFocus();
        ClickRow(*view, 0);
        ClickRow(*view, 1, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        const QString expected = view == &m_dlg->InputView()
                                     ? QStringLiteral("one.com\t\r\ntwo.net\t\r\n")
                                     : QStringLiteral("kept.com\t\r\nalso.net\t\r\n");
        EXPECT_EQ(Clipboard(), expected);
        // Removing names from the window's lists stays with Delete Selected.
        QTest::keyClick(view, Qt::Key_Delete);
    }
    EXPECT_EQ(m_engine.GetCount(ListId::Input), 3u);
    EXPECT_EQ(m_engine.GetCount(ListId::Output), 2u);
}

}  // namespace
}  // namespace velkarn
