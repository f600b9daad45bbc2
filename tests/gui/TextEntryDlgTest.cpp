/*
 * Drives the text entry dialog with simulated keys and clicks, then checks its window state and
 * m_strText. A test may set m_strText or m_bWords, and does so before show(), which has to bring
 * them into the controls. The edit works with "\n" between lines while m_strText holds "\r\n" and
 * UTF-8. The text flows back on OK alone, so Cancel and Escape must leave it as it was.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "gui/dialogs/TextEntryDlg.h"

using velkarn::CTextEntryDlg;

namespace {
// Gives null when no child has that object name, so the names must match the dialog's control
// names exactly.
QPushButton* Button(CTextEntryDlg& dlg, const char* name) {
    return dlg.findChild<QPushButton*>(QString::fromLatin1(name));
}
}  // namespace

TEST(TextEntryDlg, EnterStartsANewLineAndOkReturnsTheTextWithCrLf) {
    CTextEntryDlg dlg;
    dlg.show();
    auto* edit = dlg.findChild<QPlainTextEdit*>(QStringLiteral("IDC_ENTRY_TEXT"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(dlg.focusWidget(), edit);
    // The space must survive as typed: two names on one line come back as one line.
    QTest::keyClicks(edit, QStringLiteral("a.com b.com"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible()) << "Enter in the edit must not press OK";
    QTest::keyClicks(edit, QStringLiteral("c.com"));
    // Key_Enter is the keypad key and arrives as a different key code from Key_Return, so both are
    // tried.
    QTest::keyClick(edit, Qt::Key_Enter);
    QTest::keyClicks(edit, QStringLiteral("d.com"));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.m_strText.empty()) << "the text is taken only on OK";

    QTest::mouseClick(Button(dlg, "ID_OK"), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strText, "a.com b.com\r\nc.com\r\nd.com");
}

TEST(TextEntryDlg, StartsWithTheGivenTextAndOkWithNothingTypedKeepsIt) {
    CTextEntryDlg dlg;
    // The bytes C3 A9 are one e-acute in UTF-8, so this also checks the conversion in both
    // directions.
    dlg.m_strText = "x.com\r\n\xC3\xA9t\xC3\xA9.com";
    dlg.show();
    auto* edit = dlg.findChild<QPlainTextEdit*>(QStringLiteral("IDC_ENTRY_TEXT"));
    EXPECT_EQ(edit->toPlainText(), QString::fromUtf8("x.com\n\xC3\xA9t\xC3\xA9.com"));
    QTest::mouseClick(Button(dlg, "ID_OK"), Qt::LeftButton);
    EXPECT_EQ(dlg.m_strText, "x.com\r\n\xC3\xA9t\xC3\xA9.com");

    CTextEntryDlg empty;
    empty.show();
    QTest::mouseClick(Button(empty, "ID_OK"), Qt::LeftButton);
    EXPECT_EQ(empty.result(), QDialog::Accepted);
    EXPECT_EQ(empty.m_strText, "");
}

// Text copied from a file with a byte-order mark brings the mark (U+FEFF)
// along; it must not stay in the first name. One further on is text.
TEST(TextEntryDlg, AByteOrderMarkAtTheStartIsDropped) {
    CTextEntryDlg dlg;
    dlg.show();
    auto* edit = dlg.findChild<QPlainTextEdit*>(QStringLiteral("IDC_ENTRY_TEXT"));
    ASSERT_NE(edit, nullptr);
    // The literal is split after the mark because a hex escape takes in all hex digits that
    // follow, and the "b" of the name is one.
    edit->setPlainText(
        QString::fromUtf8("\xEF\xBB\xBF"
                          "bomfirst.com\nbomfirst.com\xEF\xBB\xBF"));
    QTest::mouseClick(Button(dlg, "ID_OK"), Qt::LeftButton);
    EXPECT_EQ(dlg.m_strText, "bomfirst.com\r\nbomfirst.com\xEF\xBB\xBF");
}

TEST(TextEntryDlg, CancelAndEscapeLeaveTheTextAlone) {
    // False closes with the Cancel button, true with Escape pressed inside the edit.
    for (const bool escape : {false, true}) {
        CTextEntryDlg dlg;
        dlg.m_strText = "keep.com";
        dlg.show();
        auto* edit = dlg.findChild<QPlainTextEdit*>(QStringLiteral("IDC_ENTRY_TEXT"));
        QTest::keyClicks(edit, QStringLiteral("typed.com"));
        if (escape)
            QTest::keyClick(edit, Qt::Key_Escape);
        else
            QTest::mouseClick(Button(dlg, "ID_CANCEL"), Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible()) << escape;
        EXPECT_EQ(dlg.result(), QDialog::Rejected) << escape;
        EXPECT_EQ(dlg.m_strText, "keep.com") << escape;
    }
}

TEST(TextEntryDlg, CaptionAndPromptForNamesAndForWords) {
    for (const bool words : {false, true}) {
        CTextEntryDlg dlg;
        dlg.m_bWords = words;
        dlg.show();
        // The space at the end belongs to the expected caption, which is the same in both modes.
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Manual Add "));
        auto* prompt = dlg.findChild<QGroupBox*>(QStringLiteral("IDC_ENTRY_PROMPT"));
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->title(),
                  words ? QStringLiteral("Please type in the words (one entry/line)")
                        : QStringLiteral("Please type in the domain names (one entry / line)"));
        EXPECT_EQ(Button(dlg, "ID_OK")->text(), QStringLiteral("OK"));
        EXPECT_TRUE(Button(dlg, "ID_OK")->isDefault());
        EXPECT_EQ(Button(dlg, "ID_CANCEL")->text(), QStringLiteral("Cancel"));
        dlg.reject();
    }
}
