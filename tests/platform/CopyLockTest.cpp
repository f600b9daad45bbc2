#include "platform/CopyLock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <filesystem>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

// What a power cut or a crash may leave: the lock is the system's, held for
// a process, so no contents of the file keep a later copy from owning the
// folder, and while that copy runs the next one still does not.
TEST(CopyLock, NoFileLeftBehindBlocksALaterCopy) {
    const struct {
        const char* what;
        QByteArray bytes;
        QFileDevice::Permissions permissions;
    } cases[] = {
        {"empty", "", QFile::ReadOwner | QFile::WriteOwner},
        {"half a line", "12", QFile::ReadOwner | QFile::WriteOwner},
        {"garbage", QByteArray("\0\xff\xfe lock", 8), QFile::ReadOwner | QFile::WriteOwner},
        {"this process's own id", QByteArray::number(QCoreApplication::applicationPid()) + "\n",
         QFile::ReadOwner | QFile::WriteOwner},
        {"unreadable", "1\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QFile left(dir.filePath(QString::fromLatin1(CopyLock::kFileName)));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write(c.bytes);
        left.close();
        ASSERT_TRUE(left.setPermissions(c.permissions));
        const std::filesystem::path folder = ToPath(dir.path());
        CopyLock later(folder);
        EXPECT_TRUE(later.IsOwner());
        EXPECT_FALSE(CopyLock(folder).IsOwner());
    }
}

#ifndef _WIN32
// Another process holds the lock until it ends, killed included: nothing it
// could do at its end is needed for the next copy to own the folder.
TEST(CopyLock, AnotherProcessHoldsItUntilItIsKilled) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path folder = ToPath(dir.path());
    int ready[2];
    int hold[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(hold), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CopyLock lock(folder);
        const char owner = lock.IsOwner() ? '1' : '0';
        if (write(ready[1], &owner, 1) != 1)
            _exit(2);
        char none;
        while (read(hold[0], &none, 1) < 0) {
        }
        _exit(0);
    }
    char owner = 0;
    ASSERT_EQ(read(ready[0], &owner, 1), 1);
    EXPECT_EQ(owner, '1');
    EXPECT_FALSE(CopyLock(folder).IsOwner());
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(CopyLock(folder).IsOwner());
    for (int fd : {ready[0], ready[1], hold[0], hold[1]})
        close(fd);
}
#endif

}  // namespace
}  // namespace velkarn
