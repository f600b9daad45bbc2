/*
 * Sends the main window synthesized key, mouse and drag events and checks what reaches the
 * engine's lists, the find bar and the disk. File choosers, message boxes and web addresses go
 * through the testing seam: a test queues an answer before the action that will ask for it, then
 * takes the record of what was shown, which also empties that record for the next check. Names
 * imported from files end up in the input list, while output names are put straight into the
 * engine and followed by a refresh tick sent by hand.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <string>
#include <vector>

#include "GuiTestUtil.h"
#include "MainDlgFixture.h"
#include "gui/MainDlg.h"
#include "gui/Resource.h"
#include "gui/dialogs/FindDlg.h"
#include "gui/listctrl/StyledListCtrl.h"
#include "platform/MessageBox.h"
#include "platform/widgets/FileChooser.h"
#include "platform/widgets/WebLink.h"

namespace velkarn {
namespace {

using test::FillList;
using test::Names;
namespace seam = velkarn::testing;
using Strings = std::vector<std::string>;

// A resource id's name doubles as the widget's Qt object name, which is how findChild locates a
// button here.
QString Name(res::ResourceId id) {
    return QString::fromLatin1(id.name);
}

class MainDlgKeysTest : public test::MainDlgFixture {
protected:
    MainDlgKeysTest()
        : MainDlgFixture({.fileChoosers = true, .webAddresses = true, .openInSetUp = true}) {}
    // The busy flag goes first, because a window closed while the engine is busy answers with a
    // message box and stays open.
    void TearDown() override {
        m_engine.SetBusyForTest(false);
        MainDlgFixture::TearDown();
    }
    // Qt fires window shortcuts only in the active window, so keys sent before activation could be
    // lost. A failed ASSERT leaves only this function: the caller still sends its key, with the
    // failure already recorded.
    void Activate(QWidget* w) {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
        Activate(m_dlg.get());
        QTest::keyClick(m_dlg.get(), key, mods);
    }
    void Output(const Strings& names) {
        FillList(m_engine, ListId::Output, names);
        m_dlg->OnTimer(res::IDT_REFRESH);
    }
    // Ctrl+F over the list, then the text typed and Find Next pressed.
    CFindDlg& Find(CStyledListCtrl& view, const QString& text) {
        Activate(m_dlg.get());
        // The focus decides which list Ctrl+F searches, so it has to be set before the key is
        // sent.
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
        CFindDlg* bar = m_dlg->FindBar();
        // EXPECT, since gtest's fatal assertions need a function returning void and this one
        // returns the bar.
        EXPECT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        bar->TextEdit().setText(text);
        QTest::mouseClick(bar->findChild<QPushButton*>(Name(res::IDC_FIND_NEXT)), Qt::LeftButton);
        return *bar;
    }
};

TEST_F(MainDlgKeysTest, CtrlOImportsCtrlSSavesAllAndCtrlQClosesThroughTheBusyCheck) {
    const QString in = m_dir.filePath(QStringLiteral("in.txt"));
    test::WriteFileBytes(in, QByteArray("one.com\ntwo.com\n"));
    seam::QueueChooserFile(in);
    Key(Qt::Key_O);
    EXPECT_EQ(Names(m_engine, ListId::Input), (Strings{"one.com", "two.com"}));

    // Ctrl+S is Save All: the export text of the whole output list.
    Output({"a.com", "b.com"});
    // Drops the record of the chooser Ctrl+O opened, so the single one counted below can only come
    // from Ctrl+S.
    seam::TakeChoosersShown();
    seam::QueueChooserFile(m_dir.filePath(QStringLiteral("all.txt")));
    Key(Qt::Key_S);
    EXPECT_EQ(test::ReadFileBytes(m_dir.filePath(QStringLiteral("all.txt"))),
              QByteArray("a.com\t\r\nb.com\t\r\n"));
    const QList<seam::ChooserShown> shown = seam::TakeChoosersShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown[0].open);

    // An empty output list has nothing to save: no chooser opens.
    m_engine.EmptyList(ListId::Output);
    m_dlg->OnTimer(res::IDT_REFRESH);
    Key(Qt::Key_S);
    EXPECT_TRUE(seam::TakeChoosersShown().isEmpty());

    // While busy, Ctrl+Q brings up the message box and the window stays. Taking the texts here
    // empties them, so the last check speaks for the second Ctrl+Q alone.
    m_engine.SetBusyForTest(true);
    seam::QueueMessageBoxAnswer(MsgAnswer::Ok);
    Key(Qt::Key_Q);
    EXPECT_EQ(seam::TakeMessageBoxTexts(), QStringList{QStringLiteral("Busy!")});
    EXPECT_TRUE(m_dlg->isVisible());
    m_engine.SetBusyForTest(false);
    Key(Qt::Key_Q);
    EXPECT_FALSE(m_dlg->isVisible());
    EXPECT_TRUE(seam::TakeMessageBoxTexts().isEmpty());
}

TEST_F(MainDlgKeysTest, F1OpensTheUsersGuide) {
    Key(Qt::Key_F1, Qt::NoModifier);
    const std::vector<std::string> opened = seam::TakeWebAddresses();
    ASSERT_EQ(opened.size(), 1u);
    const QUrl url(QString::fromStdString(opened[0]));
    ASSERT_TRUE(url.isLocalFile()) << opened[0];
    EXPECT_EQ(QFileInfo(url.toLocalFile()).fileName(), QStringLiteral("window.md"));
    // The guide of the window, not some other file of that name.
    EXPECT_TRUE(test::ReadFileBytes(url.toLocalFile()).startsWith("# The window"));
}

TEST_F(MainDlgKeysTest, FindNextSelectsAndShowsEachRowHoldingTheTextInTurn) {
    Strings names;
    for (int i = 0; i < 5000; ++i)
        names.push_back("name" + std::to_string(i) + ".com");
    // Searching for "SHOP" has to find both rows: one differs in case, the other has the text in
    // mid-name. Both lie far down the 5000 rows, so neither is on screen unless the search scrolls
    // to it.
    names[3100] = "Shop-Best.com";
    names[4990] = "myshop.net";
    Output(names);
    CStyledListCtrl& view = m_dlg->OutputView();

    CFindDlg& bar = Find(view, QStringLiteral("SHOP"));
    EXPECT_EQ(bar.windowTitle(), QStringLiteral("Find in Output List"));
    EXPECT_EQ(view.GetSelectedCount(), 1);
    EXPECT_TRUE(view.IsSelected(3100));
    EXPECT_EQ(view.GetFocusedItem(), 3100);
    // Scrolled to it: the row is on screen.
    EXPECT_TRUE(view.viewport()->rect().intersects(view.GetItemRect(3100)));

    auto next = [&] {
        QTest::mouseClick(bar.findChild<QPushButton*>(Name(res::IDC_FIND_NEXT)), Qt::LeftButton);
    };
    next();
    EXPECT_EQ(view.GetFocusedItem(), 4990);
    EXPECT_TRUE(view.viewport()->rect().intersects(view.GetItemRect(4990)));
    next();  // round to the top and the first one again
    EXPECT_EQ(view.GetFocusedItem(), 3100);
    EXPECT_EQ(view.GetSelectedCount(), 1);
    EXPECT_TRUE(bar.Note().text().isEmpty());

    // "comname" runs from one name into the next: it is in none of them.
    bar.TextEdit().setText(QStringLiteral("comname"));
    next();
    EXPECT_EQ(bar.Note().text(), QStringLiteral("\"comname\" was not found."));
    EXPECT_EQ(view.GetFocusedItem(), 3100);
}

TEST_F(MainDlgKeysTest, CtrlFSearchesTheListThatHasTheFocus) {
    const QString in = m_dir.filePath(QStringLiteral("in.txt"));
    test::WriteFileBytes(in, QByteArray("in-a.com\ntarget.com\n"));
    seam::QueueChooserFile(in);
    Key(Qt::Key_O);
    Output({"target.com", "x.com"});
    // Both lists hold "target.com", at row 1 of the input and row 0 of the output, so the focused
    // row tells which one was searched.
    CFindDlg& bar = Find(m_dlg->InputView(), QStringLiteral("target"));
    EXPECT_EQ(bar.windowTitle(), QStringLiteral("Find in Input List"));
    EXPECT_EQ(m_dlg->InputView().GetFocusedItem(), 1);
    EXPECT_EQ(m_dlg->OutputView().GetSelectedCount(), 0);
}

// A drag of these files entering the widget, as the window system sends it,
// then the drop; whether the enter was accepted.
bool DropFiles(QWidget& at, const QStringList& paths) {
    // The events keep only a pointer to this data, so it has to outlive both of them.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPointF pos(5, 5);
    QDragEnterEvent enter(pos.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&at, &enter);
    // A refused enter ends the drag, and no drop follows. Otherwise the result is whether the drop
    // itself was accepted.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&at, &drop);
    // The import starts once the drop is over.
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

TEST_F(MainDlgKeysTest, FilesDroppedOnTheWindowOrAListAreImported) {
    const QString a = m_dir.filePath(QStringLiteral("a.txt"));
    const QString b = m_dir.filePath(QStringLiteral("b.csv"));
    test::WriteFileBytes(a, QByteArray("one.com\ntwo.com\n"));
    test::WriteFileBytes(b, QByteArray("three.com\n"));
    // On the output list's rows: the window takes the drop for the input list.
    EXPECT_TRUE(DropFiles(*m_dlg->OutputView().viewport(), {a, b}));
    // The names stand in the order the files were dropped: both of a.txt, then the one of b.csv.
    EXPECT_EQ(Names(m_engine, ListId::Input), (Strings{"one.com", "two.com", "three.com"}));
    EXPECT_EQ(m_dlg->InputView().GetItemCount(), 3);
    // The second import of b.csv adds to the list and keeps the duplicate: 3 names and "three.com"
    // again make 4.
    EXPECT_TRUE(DropFiles(*m_dlg, {b}));
    EXPECT_EQ(Names(m_engine, ListId::Input).size(), 4u);
    EXPECT_TRUE(seam::TakeMessageBoxTexts().isEmpty());

    // A drag of anything but local files is refused.
    QMimeData text;
    text.setText(QStringLiteral("x.com"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_dlg->InputView().viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(MainDlgKeysTest, ImportFilesImportsEachFileNamedAndSaysWhichCannotBeRead) {
    const QString a = m_dir.filePath(QStringLiteral("a.txt"));
    test::WriteFileBytes(a, QByteArray("one.com\n"));
    const QString missing = m_dir.filePath(QStringLiteral("missing.txt"));
    seam::QueueMessageBoxAnswer(MsgAnswer::Ok);
    // The unreadable file comes first, so "one.com" in the list shows that the import carries on
    // past it.
    m_dlg->ImportFiles({missing, a});
    EXPECT_EQ(Names(m_engine, ListId::Input), (Strings{"one.com"}));
    const QStringList texts = seam::TakeMessageBoxTexts();
    // Only the missing file brings up a box. The check is fatal because texts[0] is read next.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("missing.txt"))) << texts[0].toStdString();
}

}  // namespace
}  // namespace velkarn
