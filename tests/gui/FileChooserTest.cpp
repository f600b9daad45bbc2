/*
 * Drives the open and save choosers and the file writer without a user: a test queues the files to
 * choose and the answers to message boxes, calls the prompt, then takes the record of what was
 * shown. Answers must be queued before the call that uses them up. The tests check which folder is
 * remembered in the profile store, how a typed name is completed, when a question is asked, and
 * what is left on disk after a save that works or fails.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>

#include "../core/GzipUtil.h"
#include "GuiTestUtil.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/storage/Settings.h"
#include "platform/MessageBox.h"
#include "platform/widgets/FileChooser.h"

using namespace velkarn;
namespace seam = velkarn::testing;

namespace {

// Each test gets its own temporary folder and an empty store, but the queues of choices and
// answers live outside the fixture. They are cleared on both sides of a test so that an unused
// answer cannot reach the next one.
class FileChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        seam::ClearChooserQueue();
        seam::ClearMessageBoxQueue();
        // Called for its effect: taking the texts empties the record, so a later count starts from
        // zero.
        seam::TakeMessageBoxTexts();
        // A fatal failure in SetUp keeps the test body from running, so no test works on folders
        // that were not made.
        ASSERT_TRUE(m_tmp.isValid());
        ASSERT_TRUE(QDir(m_tmp.path()).mkpath(QStringLiteral("one")));
        ASSERT_TRUE(QDir(m_tmp.path()).mkpath(QStringLiteral("two")));
    }
    void TearDown() override {
        seam::ClearChooserQueue();
        seam::ClearMessageBoxQueue();
    }

    QString Dir(const char* sub) const {
        return m_tmp.path() + QLatin1Char('/') + QLatin1String(sub);
    }
    // Only builds the path; the file need not exist, which the tests for missing files and new
    // names rely on.
    QString File(const char* sub, const char* name) const {
        return Dir(sub) + QLatin1Char('/') + QLatin1String(name);
    }
    std::string Remembered() const { return settings::ReadString(m_store, settings::kFilePathTxt); }

    QTemporaryDir m_tmp;
    MemoryProfileStore m_store;
};

}  // namespace

TEST_F(FileChooserTest, OpenAndSaveShareTheRememberedFolder) {
    test::WriteFileBytes(File("one", "names.csv"), "a.com");

    // An open in folder one: remembered with the text pattern whatever the file's extension.
    seam::QueueChooserFile(File("one", "names.csv"));
    QString path;
    ASSERT_TRUE(PromptOpenTextFile(m_store, path, QStringLiteral("File Name")));
    EXPECT_EQ(path, File("one", "names.csv"));
    EXPECT_EQ(Remembered(), (Dir("one") + QStringLiteral("/*.txt")).toStdString());

    // The next save starts there; a typed name without an extension gets ".txt".
    seam::QueueChooserFile(QStringLiteral("out"));
    // The typed name has no folder, so it lands in the one the chooser started in: out becomes
    // one/out.txt. That file does not exist, so no answer about replacing it is queued.
    ASSERT_TRUE(PromptSaveTextFile(m_store, path, QStringLiteral("Save File Name")));
    EXPECT_EQ(path, File("one", "out.txt"));

    // A save into folder two moves the next open there.
    seam::QueueChooserFile(File("two", "saved"));
    ASSERT_TRUE(PromptSaveTextFile(m_store, path, QStringLiteral("Save File Name")));
    EXPECT_EQ(path, File("two", "saved.txt"));
    EXPECT_EQ(Remembered(), (Dir("two") + QStringLiteral("/*.txt")).toStdString());
    seam::QueueChooserCancel();
    EXPECT_FALSE(PromptOpenTextFile(m_store, path, QStringLiteral("File Name")));

    // The cancelled open is recorded as well, which makes four: open, save, save, open. The last
    // one proves that the save into two moved the starting folder.
    const QList<seam::ChooserShown> shown = seam::TakeChoosersShown();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_TRUE(shown[0].open);
    EXPECT_EQ(shown[0].title, QStringLiteral("File Name"));
    EXPECT_FALSE(shown[1].open);
    EXPECT_EQ(shown[1].directory, Dir("one"));
    EXPECT_EQ(shown[1].title, QStringLiteral("Save File Name"));
    EXPECT_EQ(shown[3].directory, Dir("two"));
}

TEST_F(FileChooserTest, TheOpenChooserStartsWithEveryKindOfFileTheImportReads) {
    seam::QueueChooserCancel();
    QString path;
    EXPECT_FALSE(PromptOpenTextFile(m_store, path, QStringLiteral("File Name")));
    seam::QueueChooserCancel();
    EXPECT_FALSE(PromptSaveTextFile(m_store, path, QStringLiteral("Save File Name")));
    const QList<seam::ChooserShown> shown = seam::TakeChoosersShown();
    ASSERT_EQ(shown.size(), 2);
    const QStringList open = shown[0].filters;
    // Fatal, because the checks below index up to open[6].
    ASSERT_EQ(open.size(), 7) << open.join(QStringLiteral(";;")).toStdString();
    EXPECT_EQ(shown[0].selectedFilter, open[0]);
    EXPECT_TRUE(open[0].startsWith(QStringLiteral("All Supported Files (")));
    for (const char* pattern : {"*.txt", "*.csv", "*.gz", "*.zone", "*.hosts"})
        EXPECT_TRUE(open[0].contains(QLatin1String(pattern))) << pattern;
    EXPECT_TRUE(open[2].startsWith(QStringLiteral("CSV Files (*.csv")));
    EXPECT_TRUE(open[4].startsWith(QStringLiteral("Zone Files (")));
    EXPECT_TRUE(open[5].startsWith(QStringLiteral("Hosts Files (")));
    EXPECT_TRUE(open[6].startsWith(QStringLiteral("All Files (")));
    // Saving offers text files first, as before.
    EXPECT_TRUE(shown[1].selectedFilter.startsWith(QStringLiteral("Text Files (*.txt)")));
}

TEST_F(FileChooserTest, CancelChangesNothing) {
    // Written under the plain section and key, then read back through Remembered. The folder does
    // not exist, so any update of the entry would show.
    m_store.WriteProfileString("File Path", "txt", "/nowhere/*.txt");
    QString path = QStringLiteral("before");
    seam::QueueChooserCancel();
    EXPECT_FALSE(PromptSaveTextFile(m_store, path, QStringLiteral("Save File Name")));
    EXPECT_EQ(path, QStringLiteral("before"));
    EXPECT_EQ(Remembered(), "/nowhere/*.txt");
    seam::QueueChooserCancel();
    EXPECT_FALSE(PromptOpenTextFile(m_store, path, QStringLiteral("File Name")));
    EXPECT_EQ(path, QStringLiteral("before"));
}

// One call uses up both queued files: the missing one is refused inside the chooser, and the
// prompt returns with the second.
TEST_F(FileChooserTest, OpenRefusesAMissingFileAndWaitsForAnother) {
    test::WriteFileBytes(File("one", "there.txt"), "x");
    seam::QueueChooserFile(File("one", "missing.txt"));
    seam::QueueChooserFile(File("one", "there.txt"));
    QString path;
    ASSERT_TRUE(PromptOpenTextFile(m_store, path, QStringLiteral("File Name")));
    EXPECT_EQ(path, File("one", "there.txt"));
}

TEST_F(FileChooserTest, OpenTakesExactlyTheFileChosenWithoutAddingAnExtension) {
    // A name list without an extension opens as it is; a typed name is not
    // completed to another file that happens to exist.
    test::WriteFileBytes(File("one", "names"), "a.com");
    // This is the trap: if open added ".txt" as save does, the choice "other" would find this file
    // and the path would end in other.txt instead of names.
    test::WriteFileBytes(File("one", "other.txt"), "x");
    seam::QueueChooserFile(File("one", "other"));  // missing: the chooser stays open
    seam::QueueChooserFile(File("one", "names"));
    QString path;
    ASSERT_TRUE(PromptOpenTextFile(m_store, path, QStringLiteral("File Name")));
    EXPECT_EQ(path, File("one", "names"));

    // Saving still completes a typed name with the default extension.
    seam::QueueChooserFile(File("one", "saved"));
    ASSERT_TRUE(PromptSaveTextFile(m_store, path, QStringLiteral("Save File Name")));
    EXPECT_EQ(path, File("one", "saved.txt"));
}

TEST_F(FileChooserTest, SavingOverAFileAsksAndNoReturnsToTheChooser) {
    test::WriteFileBytes(File("one", "old.txt"), "old");
    // Files and answers wait in separate queues, each used in order. They are written here in the
    // order a user would meet them: choose, No, choose again, Yes.
    seam::QueueChooserFile(File("one", "old.txt"));
    seam::QueueMessageBoxAnswer(MsgAnswer::No);
    seam::QueueChooserFile(File("one", "old.txt"));
    seam::QueueMessageBoxAnswer(MsgAnswer::Yes);
    QString path;
    ASSERT_TRUE(PromptSaveTextFile(m_store, path, QStringLiteral("Save File Name")));
    EXPECT_EQ(path, File("one", "old.txt"));
    const QStringList asked = seam::TakeMessageBoxTexts();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("old.txt"))) << asked[0].toStdString();
    // After No the chooser came back, in the same folder.
    const QList<seam::ChooserShown> shown = seam::TakeChoosersShown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].directory, Dir("one"));

    // No, then nothing more: the save is cancelled and nothing is remembered.
    m_store.RemoveValue("File Path", "txt");
    seam::QueueChooserFile(File("one", "old.txt"));
    seam::QueueMessageBoxAnswer(MsgAnswer::No);
    EXPECT_FALSE(PromptSaveTextFile(m_store, path, QStringLiteral("Save File Name")));
    EXPECT_EQ(Remembered(), "");
}

TEST_F(FileChooserTest, SaveWritesExactlyTheBytesOverALongerFile) {
    // Much longer than the 16 bytes saved over it, so a write that did not cut the old file would
    // leave a tail of z.
    test::WriteFileBytes(File("one", "out.txt"), QByteArray(1000, 'z'));
    // The byte E9 followed by a dot is not valid UTF-8, and the lines end in CR LF. Any conversion
    // of encoding or line ends would change the bytes compared below.
    const std::string text = "a.com\t\r\n\xE9.com\t\r\n";
    seam::QueueChooserFile(File("one", "out.txt"));
    seam::QueueMessageBoxAnswer(MsgAnswer::Yes);
    EXPECT_TRUE(SaveTextToChosenFile(m_store, text));
    EXPECT_EQ(test::ReadFileBytes(File("one", "out.txt")),
              QByteArray(text.data(), qsizetype(text.size())));

    seam::QueueChooserCancel();
    EXPECT_FALSE(SaveTextToChosenFile(m_store, "other"));
    EXPECT_EQ(test::ReadFileBytes(File("one", "out.txt")),
              QByteArray(text.data(), qsizetype(text.size())));
}

TEST_F(FileChooserTest, AWriteErrorIsShownWithTheFileName) {
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    // A file that opens but takes no byte.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), File("one", "full.txt")));
    seam::QueueChooserFile(File("one", "full.txt"));
    seam::QueueMessageBoxAnswer(MsgAnswer::Yes);  // replace it
    seam::QueueMessageBoxAnswer(MsgAnswer::Ok);   // the error
    EXPECT_FALSE(SaveTextToChosenFile(m_store, "a.com\t\r\n"));
    const QStringList texts = seam::TakeMessageBoxTexts();
    // The question about replacing the file comes first, so the error is texts[1].
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[1].contains(File("one", "full.txt"))) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains(QStringLiteral("writing"))) << texts[1].toStdString();
}

TEST_F(FileChooserTest, AFileThatCannotBeWrittenIsToldWithItsNameAndReason) {
    test::WriteFileBytes(File("one", "locked.txt"), "old names\n");
    // The folder stays writable, and on Unix that is enough to replace a file by renaming another
    // over it. The refusal therefore has to come from the mode of the file itself.
    ASSERT_TRUE(QFile::setPermissions(File("one", "locked.txt"),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    struct Case {
        QString path;
        const char* reason;
    };
    const Case cases[] = {
        {File("one", "locked.txt"), "read-only"},
        {Dir("one"), "not a regular file"},
        {File("nosuchdir", "x.txt"), "No such file or directory"},
    };
    // WriteWholeFile is called without a chooser and asks nothing about replacing, so the error is
    // the one message expected for each path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        seam::QueueMessageBoxAnswer(MsgAnswer::Ok);
        EXPECT_FALSE(WriteWholeFile(c.path, "a.com"));
        const QStringList texts = seam::TakeMessageBoxTexts();
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].contains(QDir::toNativeSeparators(c.path))) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(QLatin1String(c.reason))) << texts[0].toStdString();
    }
    EXPECT_EQ(test::ReadFileBytes(File("one", "locked.txt")), QByteArray("old names\n"));
    // The missing folder is not created on the way.
    EXPECT_FALSE(QFile::exists(File("nosuchdir", "x.txt")));
}

TEST_F(FileChooserTest, ASaveThatFailsBeforeItIsCompleteLeavesTheOldFileWhole) {
    test::WriteFileBytes(File("one", "out.txt"), "earlier list\r\n");
    // The failure comes at the close, after the data has been handed over. Had the save written
    // into out.txt directly, the earlier list would be gone by then.
    seam::FailNextFileClose(QStringLiteral("No space left on device"));
    seam::QueueMessageBoxAnswer(MsgAnswer::Ok);
    EXPECT_FALSE(WriteWholeFile(File("one", "out.txt"), std::string(1 << 20, 'x')));
    const QStringList texts = seam::TakeMessageBoxTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("No space left on device")));
    EXPECT_EQ(test::ReadFileBytes(File("one", "out.txt")), QByteArray("earlier list\r\n"));
    // Nothing of the failed save is left beside it.
    EXPECT_EQ(QDir(Dir("one")).entryList(QDir::Files), QStringList{QStringLiteral("out.txt")});
}

TEST_F(FileChooserTest, ASaveThroughASymlinkReplacesItsTargetAndKeepsItsMode) {
    test::WriteFileBytes(File("two", "real.txt"), "old");
    // Group read is set on purpose: a new file made with owner-only access would lose it unless
    // the old mode is carried over.
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(File("two", "real.txt"), mode));
    // Read back and not compared with mode itself, because Qt also reports the rights of the
    // current user, which were not among the flags set.
    const QFile::Permissions before = QFile::permissions(File("two", "real.txt"));
    ASSERT_TRUE(QFile::link(File("two", "real.txt"), File("one", "link.txt")));
    EXPECT_TRUE(WriteWholeFile(File("one", "link.txt"), "a.com\t\r\n"));
    EXPECT_TRUE(seam::TakeMessageBoxTexts().isEmpty());
    // Had the link itself been replaced by a plain file, it would have no target and real.txt
    // would still hold "old".
    EXPECT_EQ(QFileInfo(File("one", "link.txt")).symLinkTarget(), File("two", "real.txt"));
    EXPECT_EQ(test::ReadFileBytes(File("two", "real.txt")), QByteArray("a.com\t\r\n"));
    EXPECT_EQ(QFile::permissions(File("two", "real.txt")), before);
}
