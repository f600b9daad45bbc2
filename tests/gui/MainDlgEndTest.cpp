/*
 * Checks that ending the program from outside, by SIGTERM, SIGHUP or the end of the desktop
 * session, closes the main window and leaves both lists on disk, even during a run or under an
 * open dialog. The tests run the window through CLarkspanApp::RunMainWindow, end it from a timer
 * or another process, and read the lists file back once the window is destroyed. One test runs
 * this same executable again as a child, so that a real signal crosses a process boundary.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QSessionManager>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

#include "GuiTestUtil.h"
#include "MainDlgFixture.h"
#include "core/list/ListFiles.h"
#include "core/run/RunHold.h"
#include "core/storage/Settings.h"
#include "gui/LarkspanApp.h"
#include "platform/EndSignals.h"

namespace velkarn {
namespace {

using test::FillList;
namespace mb = velkarn::testing;

// Hands the child its folder and also acts as its switch: without it the child test skips itself.
constexpr const char* kChildFolderVar = "VELKARN_END_TEST_FOLDER";

std::vector<std::string> ManyNames(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("name" + std::to_string(i) + ".com");
    return names;
}

struct Saved {
    size_t input = 0;
    size_t output = 0;
    // True when loading gave no messages.
    bool whole = false;
};

// Loads into fresh arrays, so the counts come from the file alone and not from the engine's lists.
Saved LoadSaved(const std::filesystem::path& file) {
    CSerStringArray input(false);
    CSerStringArray output(true);
    const LoadResult result = LoadListsFile(file, input, output);
    return {input.GetSize(), output.GetSize(), result.messages.empty()};
}

TEST(EndSignalsTest, TurnsEachEndingSignalIntoAQtSignalAndGivesBackTheFormerHandling) {
    // Signal handling belongs to the whole process, so the former handlers are noted before the
    // watcher exists and compared after its block has destroyed it.
    struct sigaction before[2] = {};
    ::sigaction(SIGTERM, nullptr, &before[0]);
    ::sigaction(SIGHUP, nullptr, &before[1]);
    {
        EndSignals watcher;
        ASSERT_TRUE(watcher.IsWatching());
        // Only one watcher owns the handlers.
        EXPECT_FALSE(EndSignals().IsWatching());
        std::vector<int> received;
        QObject::connect(&watcher, &EndSignals::Received, &watcher,
                         [&received](int number) { received.push_back(number); });
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_EQ(::raise(SIGHUP), 0);
        ASSERT_EQ(::raise(SIGTERM), 0);
        // Runs the event loop until all three have arrived, for at most 5 seconds. The second
        // SIGTERM must be delivered on its own, not merged with the first, and the order must
        // hold.
        EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 3; }, 5000));
        EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGHUP, SIGTERM}));
    }
    struct sigaction after[2] = {};
    ::sigaction(SIGTERM, nullptr, &after[0]);
    ::sigaction(SIGHUP, nullptr, &after[1]);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(after[i].sa_handler, before[i].sa_handler) << i;
}

class MainDlgEndTest : public test::MainDlgFixture {};

TEST_F(MainDlgEndTest, ASignalDuringARunUnderAnOpenDialogAbortsTheRunAndSavesTheLists) {
    constexpr int kNames = 100000;
    FillList(m_engine, ListId::Input, ManyNames(kNames));
    CMainDlg& dlg = Open();
    // The run is held once its first batch is in the output list, from
    // before the signal until the abort has been asked, so that it cannot
    // finish on its own.
    velkarn::testing::RunHold hold(RunPoint::BatchAdded);
    Click(res::IDC_GO);
    ASSERT_TRUE(hold.WaitUntilHeld());
    ASSERT_TRUE(m_engine.Run().IsBusy());
    // This thread will be inside RunMainWindow when the abort is asked, so another one has to let
    // the run go. If the window waited for the run while it was still held, neither could move on.
    std::thread releaser([&] {
        while (!m_engine.Run().AbortAsked())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        hold.Release();
    });

    // Filter Setup is open over the window, with its own loop, when the
    // signal comes.
    bool setupClosed = false;
    // Fires once the window's loop is running. The signal is scheduled before OnFilterSetup(),
    // because that call returns only when the dialog closes; the 100 ms timer then goes off inside
    // the dialog's own loop.
    QTimer::singleShot(0, &dlg, [&] {
        QTimer::singleShot(100, test::ThisTest(), [] { ::raise(SIGTERM); });
        dlg.OnFilterSetup();
        setupClosed = true;
    });
    CLarkspanApp::RunMainWindow(dlg);
    releaser.join();
    // Set only after OnFilterSetup() returned, so the signal ended the dialog as well as the
    // window.
    EXPECT_TRUE(setupClosed);
    EXPECT_FALSE(m_engine.Run().IsBusy());
    EXPECT_TRUE(m_engine.Run().AbortAsked());
    // Noted before the window goes, to be compared with the file. It is below the full count
    // because the run was held at its first batch and then aborted.
    const size_t kept = m_engine.GetCount(ListId::Output);
    EXPECT_LT(kept, static_cast<size_t>(kNames));
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());  // no "Busy!", no question

    m_dlg.reset();
    const Saved saved = LoadSaved(Folder() / kListsFileName);
    EXPECT_TRUE(saved.whole);
    EXPECT_EQ(saved.input, static_cast<size_t>(kNames));
    EXPECT_EQ(saved.output, kept);
}

TEST_F(MainDlgEndTest, TheEndOfTheDesktopSessionEndsTheWindowAsACloseDoes) {
    FillList(m_engine, ListId::Input, {"a.com", "b.com"});
    CMainDlg& dlg = Open();
    m_engine.SetBusyForTest(true, 1);  // a close would be refused as busy
    // Only a platform with a session manager makes one; the window's answer
    // never looks at it, so the request is sent with a stand-in.
    alignas(QSessionManager) unsigned char manager[sizeof(QSessionManager)] = {};
    // Sent from inside the running loop, since RunMainWindow must be under way for the request to
    // end it.
    QTimer::singleShot(0, &dlg, [&manager] {
        Q_EMIT qApp->commitDataRequest(*reinterpret_cast<QSessionManager*>(manager));
    });
    CLarkspanApp::RunMainWindow(dlg);
    // No real run is there to end the busy state, so it is cleared by hand before the window is
    // destroyed.
    m_engine.SetBusyForTest(false);
    EXPECT_TRUE(mb::TakeMessageBoxTexts().isEmpty());
    m_dlg.reset();
    EXPECT_EQ(LoadSaved(Folder() / kListsFileName).input, 2u);
}

TEST_F(MainDlgEndTest, ASecondCopyLeavesTheFirstCopysListsFileAlone) {
    FillList(m_engine, ListId::Input, {"first.com"});
    Open();
    m_dlg.reset();  // the first copy's lists
    const QByteArray first = test::ReadFileBytes(FromPath(Folder() / kListsFileName));
    // If no file had been written, the comparison at the end would match nothing with nothing.
    ASSERT_FALSE(first.isEmpty());

    // Other names than the first copy's, so that a write by the second would change the bytes.
    FillList(m_engine, ListId::Input, {"second.com", "other.com"});
    CMainDlg& second = Open();
    // Must come before the window is destroyed, as that is when the lists would be written.
    second.SetSavesLists(false);
    EXPECT_FALSE(second.SavesLists());
    m_dlg.reset();
    EXPECT_EQ(test::ReadFileBytes(FromPath(Folder() / kListsFileName)), first);
}

// Run in a child process by the test below: the window over a filled input
// list until a signal ends it.
TEST(MainDlgEndChild, RunsTheWindowUntilEnded) {
    const QByteArray folder = qgetenv(kChildFolderVar);
    if (folder.isEmpty())
        GTEST_SKIP() << "only as the child of EndedByASignalFromAnotherProcess";
    EngineState engine;
    WordLists words;
    MemoryProfileStore store;
    FillList(engine, ListId::Input, ManyNames(5000));
    FillList(engine, ListId::Output, {"kept.com"});
    {
        CMainDlg dlg(engine, words, store);
        // Points the window at the parent's temporary folder, where the parent later looks for the
        // lists file.
        dlg.SetProgramFolder(ToPath(QString::fromLocal8Bit(folder)));
        // Printed from within the event loop, so the parent sends its signal only once the window
        // is running. The flush is needed because output to a pipe is buffered and the parent
        // would otherwise keep waiting.
        QTimer::singleShot(0, &dlg, [] {
            std::puts("ready");
            std::fflush(stdout);
        });
        CLarkspanApp::RunMainWindow(dlg);
    }
}

TEST(MainDlgEndChildTest, EndedByASignalFromAnotherProcessTheListsAreSaved) {
    // Each signal gets its own folder and child, so the second round cannot pass on the first
    // one's file.
    for (int number : {SIGTERM, SIGHUP}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildFolderVar), dir.path());
        // The child needs no display this way.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        // The filter limits the child to the one test that runs the window, so it does not start
        // children of its own.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=MainDlgEndChild.RunsTheWindowUntilEnded")});
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray out;
        // The test framework prints its own lines first and output may come in pieces, so it is
        // gathered until "ready" shows up, or until 20 seconds pass without any.
        while (!out.contains("ready") && child.waitForReadyRead(20000))
            out += child.readAllStandardOutput();
        ASSERT_TRUE(out.contains("ready")) << out.constData();
        ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), number), 0);
        ASSERT_TRUE(child.waitForFinished(20000));
        // A process killed by the signal's default action would count as crashed; a normal exit
        // shows that the signal was handled. Exit code 0 adds that the child's test passed.
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << number;
        EXPECT_EQ(child.exitCode(), 0) << number;
        const Saved saved = LoadSaved(ToPath(dir.path()) / kListsFileName);
        EXPECT_TRUE(saved.whole) << number;
        // The numbers the child filled in: 5000 input names and the single kept.com.
        EXPECT_EQ(saved.input, 5000u) << number;
        EXPECT_EQ(saved.output, 1u) << number;
    }
}

}  // namespace
}  // namespace velkarn
