#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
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
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

namespace {

bool CanWriteIn(const QString& folder) {
    QTemporaryFile probe(folder + QStringLiteral("/.velkarn-probe-XXXXXX"));
    return probe.open();
}

}  // namespace

std::filesystem::path GetProgramFolder() {
    const QString exeFolder = ExecutableFolder();
    if (CanWriteIn(exeFolder))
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
