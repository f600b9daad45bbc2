#pragma once

#include <QString>
#include <filesystem>

namespace velkarn {

// The folder that holds the list files: the folder of the running program
// when it can be written there, otherwise the per-user data folder (created
// when needed). Reading and writing use the same folder.
std::filesystem::path GetProgramFolder();
// The same for a program in the folder given.
std::filesystem::path ProgramFolderFor(const QString& exeFolder);
// Whether the folder is one the system's packages install programs into
// (below /usr or /opt): a program there keeps its lists with the user's data
// even when it could write its own folder, as root can.
bool IsSystemProgramFolder(const QString& folder);

// The folder of the running program file itself.
QString ExecutableFolder();

std::filesystem::path ToPath(const QString& s);
QString FromPath(const std::filesystem::path& p);

}  // namespace velkarn
