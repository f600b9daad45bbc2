/*
 * Drives the main window's import, typed entry, copy, save, export menu and tray exit through its
 * widgets and command handler, then compares the engine's lists, the view's row count, the
 * clipboard, the written files and the message texts. A test opens the window first, fills the
 * lists, and queues the chosen files and message box answers before it starts a command, because
 * dialogs and menus run inside the call that opens them. Code that must act on an open dialog or
 * menu is therefore posted to the event loop beforehand. The clipboard and the queues are shared
 * by the whole process, so what one step leaves there can be seen by the next.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "../core/GzipUtil.h"
#include "GuiTestUtil.h"
#include "MainDlgFixture.h"
#include "core/list/WordLists.h"
#include "core/run/FilterRun.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/storage/Settings.h"
#include "core/workspace/EngineState.h"
#include "gui/MainDlg.h"
#include "gui/Resource.h"
#include "gui/dialogs/ProgressDlg.h"
#include "gui/dialogs/TextEntryDlg.h"
#include "gui/listctrl/StyledListCtrl.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/FileChooser.h"

namespace velkarn {
namespace {

using test::FillList;
using test::Names;
namespace seam = velkarn::testing;
using Strings = std::vector<std::string>;

QString Name(res::ResourceId id) {
    return QString::fromLatin1(id.name);
}

// The length is passed along, so a zero byte inside the string does not cut the data short.
QByteArray Bytes(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Reads the raw text/plain data rather than decoded text, so that bytes which are not valid UTF-8
// can be compared exactly. A clipboard without data gives an empty array.
QByteArray ClipboardBytes() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? data->data(QStringLiteral("text/plain")) : QByteArray();
}

// Runs act on the window that opens next (a modal dialog or a popup menu)
// once the event loop shows it. Whatever is still open a few seconds later is
// closed, so that a test fails instead of hanging.
void OnNextWindow(std::function<void(QWidget*)> act) {
    // Call this before the click that opens the window: the click returns only when the window has
    // closed again, and the timer fires in the event loop running in between.
    QTimer::singleShot(0, test::ThisTest(), [act] {
        // An open menu is a popup and not a modal widget, so the two are asked for separately.
        QWidget* w = QApplication::activePopupWidget();
        if (!w)
            w = QApplication::activeModalWidget();
        // The pointer is null if nothing opened. The callers' qobject_cast then gives null too and
        // their ASSERT_NE fails, which leaves only the callback and not the test.
        act(w);
    });
    QTimer::singleShot(5000, test::ThisTest(), [] {
        if (QWidget* w = QApplication::activePopupWidget())
            w->close();
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
}

// The window is not opened in SetUp, so each test calls Open() itself. Message boxes stay on the
// seam by the default of MainDlgSeams.
class MainDlgIoTest : public test::MainDlgFixture {
protected:
    MainDlgIoTest() : MainDlgFixture({.fileChoosers = true}) {}
    void TearDown() override {
        // A test that stops at a failed ASSERT may leave the engine marked busy, so the mark is
        // taken off before the fixture waits for the run and destroys the window.
        m_engine.SetBusyForTest(false);
        MainDlgFixture::TearDown();
    }
    QString File(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    // The output list with these names, shown in the output view.
    void Output(const Strings& names) {
        // Needs Open() first, because the window is used below. Filling changes the engine's list;
        // the view follows only when the refresh timer's handler runs, which is called here
        // directly instead of waiting for the timer.
        FillList(m_engine, ListId::Output, names);
        m_dlg->OnTimer(res::IDT_REFRESH);
        // A failure here ends this helper only; the calling test goes on.
        ASSERT_EQ(m_dlg->OutputView().GetItemCount(), static_cast<int>(names.size()));
    }
};

// The second typed line is cut at the blank and at the semicolon, so two lines give four names.
// B.COM is kept beside b.com: adding neither changes the case nor drops duplicates.
TEST_F(MainDlgIoTest, AddNamesAppendsTheTypedNamesInOrder) {
    CMainDlg& dlg = Open();
    FillList(m_engine, ListId::Input, {"first.com"});
    // FillList is handed only the engine, so the view's row count is brought into line by hand.
    dlg.InputView().SetItemCount(1);

    QString prompt;
    OnNextWindow([&prompt](QWidget* w) {
        auto* entry = qobject_cast<CTextEntryDlg*>(w);
        ASSERT_NE(entry, nullptr);
        prompt = entry->Prompt()->title();
        QPlainTextEdit* edit = entry->Edit();
        QTest::keyClicks(edit, QStringLiteral("b.com"));
        // Return starts a new line in the edit field; it does not press OK, so typing can go on.
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, QStringLiteral("a.com c.com;B.COM"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::mouseClick(entry->findChild<QPushButton*>(Name(res::ID_OK)), Qt::LeftButton);
    });
    Click(res::IDC_ADD_NAMES);

    EXPECT_EQ(prompt, QStringLiteral("Please type in the domain names (one entry / line)"));
    EXPECT_EQ(Names(m_engine, ListId::Input),
              (Strings{"first.com", "b.com", "a.com", "c.com", "B.COM"}));
    EXPECT_EQ(dlg.InputView().GetItemCount(), 5);
    EXPECT_TRUE(dlg.isEnabled());
}

TEST_F(MainDlgIoTest, AddNamesCancelledOrEmptyChangesNothing) {
    CMainDlg& dlg = Open();
    FillList(m_engine, ListId::Input, {"keep.com"});
    dlg.InputView().SetItemCount(1);
    // The first pass types a name and presses Cancel; the second accepts a text that yields no
    // name. Both must leave the one name and the one row.
    for (const bool ok : {false, true}) {
        OnNextWindow([ok](QWidget* w) {
            auto* entry = qobject_cast<CTextEntryDlg*>(w);
            ASSERT_NE(entry, nullptr);
            if (ok) {
                QTest::keyClicks(entry->Edit(), QStringLiteral(" ;, "));  // separators only
                entry->accept();
            } else {
                QTest::keyClicks(entry->Edit(), QStringLiteral("typed.com"));
                QTest::mouseClick(entry->findChild<QPushButton*>(Name(res::ID_CANCEL)),
                                  Qt::LeftButton);
            }
        });
        Click(res::IDC_ADD_NAMES);
        EXPECT_EQ(Names(m_engine, ListId::Input), (Strings{"keep.com"})) << ok;
        EXPECT_EQ(dlg.InputView().GetItemCount(), 1) << ok;
    }
}

TEST_F(MainDlgIoTest, ImportNamesReadsTheChosenFileUpToAZeroByte) {
    CMainDlg& dlg = Open();
    // The zero byte case passes its length, 20, because QByteArray would otherwise end at the
    // zero. The first gzip case joins two compressed members, which must read as one text, and its
    // last name has no line end.
    struct Case {
        const char* what;
        QByteArray bytes;
        bool cancel;
        Strings names;
    };
    using namespace std::string_literals;
    // Gzip data is known by its bytes: the file is called names.txt throughout.
    const Case cases[] = {
        {"plain", QByteArray("a.com\r\nb.com c.com\r\n"), false, {"a.com", "b.com", "c.com"}},
        {"zero byte", QByteArray("d.com\r\ne.com\0f.com\r\n", 20), false, {"d.com", "e.com"}},
        {"empty file", QByteArray(), false, {}},
        {"cancelled", QByteArray("x.com"), true, {}},
        {"gzip", Bytes(test::Gzip("g.com\r\n") + test::Gzip("h.com")), false, {"g.com", "h.com"}},
        {"gzip, zero byte", Bytes(test::Gzip("i.com\0j.com"s)), false, {"i.com"}},
    };
    // The list is not emptied between the cases, so each import must append: after "zero byte" it
    // holds five names, and the empty and cancelled cases leave those five as they are.
    Strings expected;
    for (const Case& c : cases) {
        test::WriteFileBytes(File("names.txt"), c.bytes);
        if (c.cancel)
            seam::QueueChooserCancel();
        else
            seam::QueueChooserFile(File("names.txt"));
        Click(res::IDC_IMPORT_NAMES);
        expected.insert(expected.end(), c.names.begin(), c.names.end());
        EXPECT_EQ(Names(m_engine, ListId::Input), expected) << c.what;
        EXPECT_EQ(dlg.InputView().GetItemCount(), static_cast<int>(expected.size())) << c.what;
        // Taking the record also empties it, so a size of one means one chooser for this case, the
        // cancelled one included.
        const QList<seam::ChooserShown> shown = seam::TakeChoosersShown();
        ASSERT_EQ(shown.size(), 1) << c.what;
        EXPECT_TRUE(shown[0].open);
        EXPECT_EQ(shown[0].title, QStringLiteral("File Name"));
    }
    // Neither an empty file, a cancelled chooser nor text after a zero byte is reported as an
    // error.
    EXPECT_TRUE(seam::TakeMessageBoxTexts().isEmpty());
}

// Broken compressed data imports nothing and says why.
TEST_F(MainDlgIoTest, ImportOfABrokenGzipFileImportsNothing) {
    CMainDlg& dlg = Open();
    const std::string gz = test::Gzip("a.com\r\nb.com\r\n");
    // A gzip member ends with a four-byte checksum and a four-byte length. Cutting the last four
    // bytes leaves the compressed names whole, so the fault shows only at the very end, and still
    // no name may stay.
    test::WriteFileBytes(File("names.gz"), Bytes(gz.substr(0, gz.size() - 4)));
    seam::QueueChooserFile(File("names.gz"));
    seam::QueueMessageBoxAnswer(MsgAnswer::Ok);
    Click(res::IDC_IMPORT_NAMES);
    EXPECT_EQ(Names(m_engine, ListId::Input), Strings{});
    EXPECT_EQ(dlg.InputView().GetItemCount(), 0);
    const QStringList texts = seam::TakeMessageBoxTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0], QStringLiteral("An error occurred while reading %1.\n"
                                       "unexpected end of compressed data")
                            .arg(QDir::toNativeSeparators(File("names.gz"))));
}

TEST_F(MainDlgIoTest, CancelStopsAnImportAndKeepsTheNamesSoFar) {
    CMainDlg& dlg = Open();
    constexpr int kCount = 2'000'000;
    {
        std::string text;
        // The longest line, "n1999999.com" with its line end, has 14 bytes, so the text never has
        // to grow.
        text.reserve(kCount * 14);
        for (int i = 0; i < kCount; ++i)
            text += "n" + std::to_string(i) + ".com\r\n";
        test::WriteFileBytes(File("big.txt"), Bytes(text));
    }
    seam::QueueChooserFile(File("big.txt"));
    bool cancelled = false;
    // Cancel is pressed the first time the import lets events through.
    QTimer::singleShot(0, test::ThisTest(), [&cancelled] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<CProgressDlg*>(w);
            // Only a visible progress window counts, so the flag proves that Cancel was pressed
            // while the import was showing its progress.
            if (progress && progress->isVisible()) {
                QTest::mouseClick(progress->findChild<QPushButton*>(Name(res::ID_CANCEL)),
                                  Qt::LeftButton);
                cancelled = true;
            }
        }
    });
    Click(res::IDC_IMPORT_NAMES);

    // Without this, an import that never let events through would only fail further down, at the
    // count, with a less clear reason.
    ASSERT_TRUE(cancelled);
    const Strings names = Names(m_engine, ListId::Input);
    EXPECT_GT(names.size(), 0u);
    EXPECT_LT(names.size(), size_t(kCount));
    // Each name carries its place in the file, so this shows that the names kept are an unbroken
    // run from the start, with none lost or doubled at the stop.
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(names[i], "n" + std::to_string(i) + ".com");
    EXPECT_EQ(dlg.InputView().GetItemCount(), static_cast<int>(names.size()));
    EXPECT_TRUE(dlg.isEnabled());
}

TEST_F(MainDlgIoTest, CopyFullListAndCopySelectedPutTheExactBytesOnTheClipboard) {
    CMainDlg& dlg = Open();
    // The third name holds single bytes above 0x7F, which must reach the clipboard unconverted.
    Output({"r0.com", "r1.com", "\xE9t\xE9.com", "r3.com"});
    // Row 3 is selected before row 1, yet the copy must come in list order.
    dlg.OutputView().SetItemSelected(3, true);
    dlg.OutputView().SetItemSelected(1, true);

    ASSERT_TRUE(dlg.OnCommand(res::ID_COPY_FULL_LIST));
    EXPECT_EQ(ClipboardBytes(),
              QByteArray("r0.com\t\r\nr1.com\t\r\n\xE9t\xE9.com\t\r\nr3.com\t\r\n"));
    ASSERT_TRUE(dlg.OnCommand(res::ID_COPY_SELECTED));
    EXPECT_EQ(ClipboardBytes(), QByteArray("r1.com\t\r\nr3.com\t\r\n"));

    // Nothing selected: the clipboard keeps what it had, and no file is asked for.
    dlg.OutputView().ClearSelection();
    ASSERT_TRUE(dlg.OnCommand(res::ID_COPY_SELECTED));
    EXPECT_EQ(ClipboardBytes(), QByteArray("r1.com\t\r\nr3.com\t\r\n"));
    ASSERT_TRUE(dlg.OnCommand(res::ID_SAVE_SELECTED));
    EXPECT_TRUE(seam::TakeChoosersShown().isEmpty());
}

TEST_F(MainDlgIoTest, SaveAllAndSaveSelectedWriteExactlyTheExportText) {
    CMainDlg& dlg = Open();
    Output({"a.com", "b.com", "c.com"});
    // The old file is far longer than the 24 bytes of the export, so a save that did not cut it
    // off would leave a tail of z's.
    test::WriteFileBytes(File("out.txt"), QByteArray(1000, 'z'));

    seam::QueueChooserFile(File("out.txt"));
    seam::QueueMessageBoxAnswer(MsgAnswer::Yes);  // replace the existing file
    ASSERT_TRUE(dlg.OnCommand(res::ID_SAVE_ALL));
    EXPECT_EQ(test::ReadFileBytes(File("out.txt")),
              QByteArray("a.com\t\r\nb.com\t\r\nc.com\t\r\n"));

    dlg.OutputView().SetItemSelected(2, true);
    dlg.OutputView().SetItemSelected(0, true);
    // A bare name is enough: it lands beside out.txt and gets the ending .txt. No answer is
    // queued, as selected.txt does not exist yet and there is nothing to replace.
    seam::QueueChooserFile(QStringLiteral("selected"));  // in the folder just used
    ASSERT_TRUE(dlg.OnCommand(res::ID_SAVE_SELECTED));
    EXPECT_EQ(test::ReadFileBytes(File("selected.txt")), QByteArray("a.com\t\r\nc.com\t\r\n"));
    const QList<seam::ChooserShown> shown = seam::TakeChoosersShown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_FALSE(shown[0].open);
    EXPECT_EQ(shown[0].title, QStringLiteral("Save File Name"));
}

TEST_F(MainDlgIoTest, ExportFormatOneWritesOneNameALineEverywhereTheListsAreWritten) {
    CMainDlg& dlg = Open();
    const QString in = File("in.txt");
    test::WriteFileBytes(in, QByteArray("i1.com\ni2.com\n"));
    seam::QueueChooserFile(in);
    // Fills the input list, which the Save Input List case below writes out.
    dlg.OnCommand(res::IDC_IMPORT_NAMES);
    Output({"a.com", "b.com", "c.com"});
    // This selection lasts through both formats; the selected-row cases and Ctrl+C depend on it.
    dlg.OutputView().SetItemSelected(2, true);

    // Each way a list is written, with the file (or clipboard) it writes and
    // what it writes in either format.
    const struct {
        int command;
        const char* file;  // nullptr: the clipboard
        QByteArray text;   // format 0, the default
        QByteArray lines;  // format 1
    } cases[] = {
        {res::ID_COPY_FULL_LIST, nullptr, "a.com\t\r\nb.com\t\r\nc.com\t\r\n",
         "a.com\nb.com\nc.com\n"},
        {res::ID_COPY_SELECTED, nullptr, "c.com\t\r\n", "c.com\n"},
        {res::ID_SAVE_ALL, "all.txt", "a.com\t\r\nb.com\t\r\nc.com\t\r\n", "a.com\nb.com\nc.com\n"},
        {res::ID_SAVE_SELECTED, "sel.txt", "c.com\t\r\n", "c.com\n"},
        {res::ID_SAVE_INPUT_LIST, "input.txt", "i1.com\t\r\ni2.com\t\r\n", "i1.com\ni2.com\n"},
    };
    // Format 0 is tested without writing the setting, which checks the default. Format 1 is
    // written while the window is open and must apply to the next command.
    for (const int format : {0, 1}) {
        if (format == 1)
            settings::Write(m_store, settings::kExportFormat, 1);
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << "format " << format << ", command " << c.command);
            // Emptied so that a command which copies nothing cannot pass on the bytes of the case
            // before.
            QGuiApplication::clipboard()->clear();
            if (c.file) {
                // The files exist from the first format on. Removing them avoids the question
                // about replacing, for which no answer is queued and which the last check would
                // report.
                QFile::remove(File(c.file));
                seam::QueueChooserFile(File(c.file));
            }
            ASSERT_TRUE(dlg.OnCommand(c.command));
            const QByteArray written =
                c.file ? test::ReadFileBytes(File(c.file)) : ClipboardBytes();
            EXPECT_EQ(written, format == 0 ? c.text : c.lines);
        }
        // Ctrl+C in a list copies as Copy Selected does.
        QGuiApplication::clipboard()->clear();
        dlg.OutputView().setFocus();
        QTest::keyClick(&dlg.OutputView(), Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(ClipboardBytes(), QByteArray(format == 0 ? "c.com\t\r\n" : "c.com\n"));
    }
    EXPECT_TRUE(seam::TakeMessageBoxTexts().isEmpty());
}

TEST_F(MainDlgIoTest, ASaveToAFileThatCannotBeWrittenSaysSoAndKeepsTheFile) {
    CMainDlg& dlg = Open();
    Output({"a.com", "b.com"});
    test::WriteFileBytes(File("kept.txt"), QByteArray("earlier\r\n"));
    ASSERT_TRUE(QFile::setPermissions(File("kept.txt"), QFile::ReadOwner | QFile::ReadUser));
    // Save Selected does nothing without a selection, so a row is needed for it to reach the file
    // at all.
    dlg.OutputView().SetItemSelected(1, true);
    for (const int command : {res::ID_SAVE_ALL, res::ID_SAVE_SELECTED}) {
        seam::QueueChooserFile(File("kept.txt"));
        seam::QueueMessageBoxAnswer(MsgAnswer::Yes);  // replace it
        seam::QueueMessageBoxAnswer(MsgAnswer::Ok);   // the error
        ASSERT_TRUE(dlg.OnCommand(command));
        const QStringList shown = seam::TakeMessageBoxTexts();
        // The question about replacing comes first and the error second, so the texts are checked
        // in that order.
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown[1],
                  QStringLiteral("An error occurred while writing %1.\nthe file is read-only")
                      .arg(QDir::toNativeSeparators(File("kept.txt"))));
        EXPECT_EQ(test::ReadFileBytes(File("kept.txt")), QByteArray("earlier\r\n"));
    }
}

TEST_F(MainDlgIoTest, AnImportFileThatCannotBeOpenedIsTold) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads a file without read permission";
    CMainDlg& dlg = Open();
    test::WriteFileBytes(File("secret.txt"), QByteArray("a.com\n"));
    // With write permission alone, the owner can see the file but not open it for reading.
    ASSERT_TRUE(QFile::setPermissions(File("secret.txt"), QFile::WriteOwner));
    seam::QueueChooserFile(File("secret.txt"));
    seam::QueueMessageBoxAnswer(MsgAnswer::Ok);
    dlg.OnImportNames();
    const QStringList shown = seam::TakeMessageBoxTexts();
    ASSERT_EQ(shown.size(), 1);
    // Only the start is compared, which leaves the reason after it open.
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("An error occurred while reading %1.")
                                        .arg(QDir::toNativeSeparators(File("secret.txt")))));
    EXPECT_EQ(m_engine.GetCount(ListId::Input), 0u);
}

TEST_F(MainDlgIoTest, ExportMenuGreysWhatTheOutputViewCannotGive) {
    CMainDlg& dlg = Open();
    using State = std::map<std::string, bool>;
    struct Case {
        const char* what;
        Strings rows;
        std::vector<int> selected;
        State enabled;
    };
    const Case cases[] = {
        {"no rows",
         {},
         {},
         {{"Copy Full List", false},
          {"Copy Selected", false},
          {"Save All", false},
          {"Save Selected", false}}},
        {"rows, no selection",
         {"a.com", "b.com"},
         {},
         {{"Copy Full List", true},
          {"Copy Selected", false},
          {"Save All", true},
          {"Save Selected", false}}},
        {"a row selected",
         {"a.com", "b.com"},
         {1},
         {{"Copy Full List", true},
          {"Copy Selected", true},
          {"Save All", true},
          {"Save Selected", true}}},
    };
    for (const Case& c : cases) {
        Output(c.rows);
        // The window is shared by the cases, so a selection from the one before must not carry
        // over.
        dlg.OutputView().ClearSelection();
        for (int row : c.selected)
            dlg.OutputView().SetItemSelected(row, true);
        State seen;
        QPoint shownAt;
        int separators = 0;
        OnNextWindow([&](QWidget* w) {
            auto* menu = qobject_cast<QMenu*>(w);
            ASSERT_NE(menu, nullptr);
            // Position and items are read while the menu is open; the checks wait until the click
            // has returned.
            shownAt = menu->pos();
            for (QAction* a : menu->actions()) {
                if (a->isSeparator())
                    ++separators;
                else
                    seen[a->text().toStdString()] = a->isEnabled();
            }
            // The click below returns only once the menu has closed.
            menu->close();
        });
        Click(res::IDC_EXPORT_OUTPUT);
        // The whole map is compared, so a missing or additional item fails as well as a wrong
        // state. The order of the items is not checked.
        EXPECT_EQ(seen, c.enabled) << c.what;
        EXPECT_EQ(separators, 1) << c.what;
        auto* button = dlg.findChild<QPushButton*>(Name(res::IDC_EXPORT_OUTPUT));
        // The menu's top left corner belongs at the button's bottom left corner.
        EXPECT_EQ(shownAt, button->mapToGlobal(QPoint(0, button->height()))) << c.what;
    }
}

TEST_F(MainDlgIoTest, AnItemChosenFromTheExportMenuRunsItsCommand) {
    CMainDlg& dlg = Open();
    Output({"r0.com", "r1.com", "r2.com", "r3.com"});
    dlg.OutputView().SetItemSelected(3, true);
    dlg.OutputView().SetItemSelected(1, true);
    // A known text goes in first, so the final check can pass only if the menu item really copied.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    OnNextWindow([](QWidget* w) {
        auto* menu = qobject_cast<QMenu*>(w);
        ASSERT_NE(menu, nullptr);
        QAction* item = menu->findChild<QAction*>(Name(res::ID_COPY_SELECTED));
        ASSERT_NE(item, nullptr);
        // Clicks the middle of the item's rectangle, so the choice goes through the menu's own
        // mouse handling instead of triggering the action directly.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    });
    Click(res::IDC_EXPORT_OUTPUT);
    EXPECT_EQ(ClipboardBytes(), QByteArray("r1.com\t\r\nr3.com\t\r\n"));
}

TEST_F(MainDlgIoTest, TrayExitEndsTheWindowLikeCloseUnlessBusy) {
    CMainDlg& dlg = Open();
    // The busy case comes first because the window must survive it to be closed by the second.
    m_engine.SetBusyForTest(true);
    seam::QueueMessageBoxAnswer(MsgAnswer::Ok);
    // The result is true even while busy, since the command is only posted here; the refusal comes
    // when the events are processed.
    ASSERT_TRUE(dlg.OnCommand(res::ID_TRAY_EXIT));
    QCoreApplication::processEvents();
    EXPECT_EQ(seam::TakeMessageBoxTexts(), QStringList{QStringLiteral("Busy!")});
    EXPECT_TRUE(dlg.isVisible());

    m_engine.SetBusyForTest(false);
    ASSERT_TRUE(dlg.OnCommand(res::ID_TRAY_EXIT));
    EXPECT_TRUE(dlg.isVisible()) << "the command is posted, not run at once";
    QCoreApplication::processEvents();
    EXPECT_FALSE(dlg.isVisible());
    // Leaving by the tray ends the dialog with Accepted, and without any message box.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(seam::TakeMessageBoxTexts().isEmpty());
}

}  // namespace
}  // namespace velkarn
