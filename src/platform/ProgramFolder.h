#pragma once

#include <QString>
#include <filesystem>

namespace velkarn {

// The folder that holds the list files: the folder of the running program
// when it can be written there, otherwise the per-user data folder (created
// when needed). Reading and writing use the same folder.
std::filesystem::path GetProgramFolder();

// The folder of the running program file itself.
QString ExecutableFolder();

std::filesystem::path ToPath(const QString& s);
QString FromPath(const std::filesystem::path& p);

}  // namespace velkarn
