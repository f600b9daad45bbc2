#pragma once

#include <QString>
#include <QStringList>

namespace velkarn {

class ProfileStore;

// The files imported last, most recent first, as the window menu's Recent
// Files lists them. Paths are kept absolute, so that a file imported by a
// relative name on the command line is found again from anywhere.
QStringList ReadRecentFiles(const ProfileStore& store);
// Puts the file at the top; an older entry of the same file goes, and so
// does the oldest one beyond the eight kept.
void AddRecentFile(ProfileStore& store, const QString& path);
// Takes the file out of the list (it is gone).
void RemoveRecentFile(ProfileStore& store, const QString& path);

}  // namespace velkarn
