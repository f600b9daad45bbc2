/*
 * Picks the folder for the list files and converts between Qt strings and standard paths.
 * GetProgramFolder passes the executable's folder to ProgramFolderFor, which keeps it if it is no
 * system folder and a probe file can be created there. Otherwise it builds a folder under the
 * user's data location. The choice is made afresh on each call.
 */
#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "core/storage/Settings.h"

namespace velkarn {

std::filesystem::path ToPath(const QString& s) {
    return std::filesystem::path(s.toStdU16String());
}

QString FromPath(const std::filesystem::path& p) {
    return QString::fromStdU16String(p.u16string());
}

QString ExecutableFolder() {
    // Qt knows the program's folder only once an application object exists.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

namespace {

bool CanWriteIn(const QString& folder) {
    // Creating a real file also catches a read-only mount; the probe is deleted with the object.
    QTemporaryFile probe(folder + QStringLiteral("/.velkarn-probe-XXXXXX"));
    return probe.open();
}

}  // namespace

bool IsSystemProgramFolder(const QString& folder) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Resolves symbolic links, so a link into /opt counts as /opt; a missing folder gives an empty
    // string and false.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.startsWith(QStringLiteral("/usr/")) ||
           canonical.startsWith(QStringLiteral("/opt/"));
#else
    Q_UNUSED(folder);
    return false;
#endif
}

std::filesystem::path GetProgramFolder() {
    return ProgramFolderFor(ExecutableFolder());
}

std::filesystem::path ProgramFolderFor(const QString& exeFolder) {
    if (!IsSystemProgramFolder(exeFolder) && CanWriteIn(exeFolder))
        return ToPath(exeFolder);
    // An installed copy: keep the lists with the user's data instead.
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        data = QDir::homePath();
    const QString folder =
        data + QLatin1Char('/') +
        QString::fromUtf8(settings::kOrganization.data(),
                          static_cast<qsizetype>(settings::kOrganization.size())) +
        QLatin1Char('/') + QStringLiteral("velkarn");
    QDir().mkpath(folder);
    return ToPath(folder);
}

}  // namespace velkarn
