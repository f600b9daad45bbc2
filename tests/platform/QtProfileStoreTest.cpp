#include "platform/QtProfileStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/storage/Settings.h"
#include "platform/ProgramFolder.h"

using namespace velkarn;

namespace {

// The file is closed when f goes out of scope, so the text is on disk before the caller reads it.
// A failed open ends only this helper, not the test that called it.
void WriteText(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

}  // namespace

TEST(QtProfileStore, IntegersAndStringsRoundTripAcrossStores) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("s.ini"));
    {
        // This store is destroyed at the end of the block, so the reads below can only be met from
        // the file.
        auto store = QtProfileStore::ForIniFile(ini);
        EXPECT_TRUE(store->WriteProfileInt("Settings", "Start Filter", 1));
        EXPECT_TRUE(store->WriteProfileInt("Input List", "Row Color-2", 16777200));
        EXPECT_TRUE(store->WriteProfileString("Settings", "Max Chars", "20"));
        EXPECT_TRUE(store->WriteProfileString("File Path", "txt", "/home/u/lists/*.txt"));
        // The comma must not split the value into a list, and the last two bytes are one UTF-8
        // letter that must come back unchanged.
        EXPECT_TRUE(store->WriteProfileString("Settings", "Ignore Chars", "-x,y z\xC3\xA9"));
    }
    auto store = QtProfileStore::ForIniFile(ini);
    EXPECT_EQ(store->GetProfileInt("Settings", "Start Filter", 0), 1);
    EXPECT_EQ(store->GetProfileInt("Input List", "Row Color-2", 0), 16777200);
    EXPECT_EQ(store->GetProfileString("Settings", "Max Chars", "5"), "20");
    EXPECT_EQ(store->GetProfileString("File Path", "txt"), "/home/u/lists/*.txt");
    EXPECT_EQ(store->GetProfileString("Settings", "Ignore Chars"), "-x,y z\xC3\xA9");
    EXPECT_EQ(store->GetProfileString("Settings", "Missing", "dflt"), "dflt");
    EXPECT_EQ(store->GetProfileInt("Settings", "Missing", -3), -3);
}

// Another process writes the file: integers come back as text and must read
// as numbers, text that is no number reads as the default, and nothing is
// cached between reads.
TEST(QtProfileStore, SeesChangesMadeByAnotherProcess) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("s.ini"));
    auto store = QtProfileStore::ForIniFile(ini);
    EXPECT_EQ(store->GetProfileInt("Settings", "Any Filter", 0), 0);

    // The ini format writes the blank in a key as %20, so this line sets "Any Filter".
    WriteText(ini, "[Settings]\nAny%20Filter=1\nMinimize=abc\n");
    EXPECT_EQ(store->GetProfileInt("Settings", "Any Filter", 0), 1);
    EXPECT_EQ(store->GetProfileInt("Settings", "Minimize", 5), 5);

    // The key is now gone from the file, so a remembered 1 would show up below instead of the
    // default 0.
    WriteText(ini, "[Settings]\nMinimize=1\n");
    EXPECT_EQ(store->GetProfileInt("Settings", "Any Filter", 0), 0);
    EXPECT_EQ(store->GetProfileInt("Settings", "Minimize", 5), 1);

    store->RemoveValue("Settings", "Minimize");
    EXPECT_EQ(QtProfileStore::ForIniFile(ini)->GetProfileInt("Settings", "Minimize", 5), 5);
}

TEST(QtProfileStore, UserStoreIsNamedAfterOrganisationAndProgram) {
    auto store = QtProfileStore::ForApplication(QStringLiteral("velkarn"));
    EXPECT_TRUE(store->Location().endsWith(QStringLiteral("Quorvel Technologies/velkarn.conf")))
        << store->Location().toStdString();
    EXPECT_TRUE(store->WriteProfileString("Settings", "Proc-End Word", ".net"));
    EXPECT_EQ(QtProfileStore::ForApplication(QStringLiteral("velkarn"))
                  ->GetProfileString("Settings", "Proc-End Word"),
              ".net");
    // Another program name leads to a separate file, so the value just written is not seen there.
    EXPECT_EQ(QtProfileStore::ForApplication(QStringLiteral("other"))
                  ->GetProfileString("Settings", "Proc-End Word", "none"),
              "none");
}

// The files that belong with the settings go in the folder of the settings.
TEST(QtProfileStore, FolderIsThatOfTheSettingsFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(QtProfileStore::ForIniFile(dir.filePath(QStringLiteral("s.ini")))->Folder(),
              dir.path());
    auto user = QtProfileStore::ForApplication(QStringLiteral("velkarn"));
    EXPECT_TRUE(user->Folder().endsWith(QStringLiteral("/Quorvel Technologies")))
        << user->Folder().toStdString();
    EXPECT_TRUE(user->Location().startsWith(user->Folder() + QLatin1Char('/')));
}

TEST(ProgramFolder, IsTheExecutableFolderWhenWritable) {
    const auto folder = GetProgramFolder();
    EXPECT_EQ(FromPath(folder), QCoreApplication::applicationDirPath());
}
