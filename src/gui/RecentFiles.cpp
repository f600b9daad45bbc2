/*
 * Keeps the recent list in a fixed set of store entries, one path per slot, newest in the first.
 * Adding and removing read the whole list, change it in memory and write every slot back, which
 * closes gaps.
 */
#include "gui/RecentFiles.h"

#include <QFileInfo>

#include "core/storage/ProfileStore.h"
#include "core/storage/Settings.h"

namespace velkarn {

namespace {

void WriteRecentFiles(ProfileStore& store, const QStringList& files) {
    // The entries beyond the list's end go, so that a removed file leaves
    // no copy behind.
    for (size_t i = 0; i < settings::kRecentFiles.size(); ++i) {
        const SettingDef& def = settings::kRecentFiles[i];
        const qsizetype at = static_cast<qsizetype>(i);
        if (at < files.size())
            settings::Write(store, def, files[at].toStdString());
        else
            store.RemoveValue(def.section, def.name);
    }
}

}  // namespace

QStringList ReadRecentFiles(const ProfileStore& store) {
    QStringList files;
    for (const SettingDef& def : settings::kRecentFiles) {
        const QString path = QString::fromStdString(settings::ReadString(store, def));
        // Empty slots and repeats are skipped: slots holding a, nothing, a, b read as a, b.
        if (!path.isEmpty() && !files.contains(path))
            files << path;
    }
    return files;
}

void AddRecentFile(ProfileStore& store, const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList files = ReadRecentFiles(store);
    // Removed before the prepend, so a known path moves up instead of appearing twice.
    files.removeAll(absolute);
    files.prepend(absolute);
    while (files.size() > static_cast<qsizetype>(settings::kRecentFiles.size()))
        files.removeLast();
    WriteRecentFiles(store, files);
}

void RemoveRecentFile(ProfileStore& store, const QString& path) {
    QStringList files = ReadRecentFiles(store);
    // Compared exactly as given, without making it absolute; with no match the store is not
    // written.
    if (files.removeAll(path) > 0)
        WriteRecentFiles(store, files);
}

}  // namespace velkarn
