#include "platform/CopyLock.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <filesystem>

#include "platform/ProgramFolder.h"

namespace velkarn {
namespace {

TEST(CopyLock, OnlyTheFirstCopyOverAFolderOwnsItsListsUntilItEnds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path folder = ToPath(dir.path());
    const std::filesystem::path file = folder / CopyLock::kFileName;
    {
        CopyLock first(folder);
        EXPECT_TRUE(first.IsOwner());
        EXPECT_TRUE(std::filesystem::exists(file));
        CopyLock second(folder);
        EXPECT_FALSE(second.IsOwner());
        // Another folder is another copy's business.
        QTemporaryDir other;
        EXPECT_TRUE(CopyLock(ToPath(other.path())).IsOwner());
    }
    EXPECT_FALSE(std::filesystem::exists(file));  // the first copy let go
    EXPECT_TRUE(CopyLock(folder).IsOwner());
}

TEST(CopyLock, ALockLeftByAProcessThatIsGoneIsTakenOver) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // What a crashed copy leaves: a lock file naming a process that no longer
    // runs (pid, program name, host name, as the lock writes them).
    QFile left(dir.filePath(QString::fromLatin1(CopyLock::kFileName)));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write("2147483646\nvelkarn\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    left.close();
    EXPECT_TRUE(CopyLock(ToPath(dir.path())).IsOwner());
}

}  // namespace
}  // namespace velkarn
