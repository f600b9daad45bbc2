#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace velkarn::test {
namespace {

QString DataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Quorvel Technologies/velkarn");
}

// A copy run from its build folder keeps its lists beside it; a copy the
// system's packages installed keeps them with the user's data, even for root,
// who could write /usr/bin.
TEST(ProgramFolder, InstalledCopiesKeepTheirListsWithTheUsersData) {
    QTemporaryDir build;
    ASSERT_TRUE(build.isValid());
    EXPECT_FALSE(IsSystemProgramFolder(build.path()));
    EXPECT_EQ(ProgramFolderFor(build.path()), ToPath(build.path()));

    for (const QString& folder : {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin")}) {
        SCOPED_TRACE(folder.toStdString());
        if (!QDir(folder).exists())
            continue;
        EXPECT_TRUE(IsSystemProgramFolder(folder));
        EXPECT_EQ(ProgramFolderFor(folder), ToPath(DataFolder()));
        EXPECT_TRUE(QDir(DataFolder()).exists());
    }
}

}  // namespace
}  // namespace velkarn::test
