#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "cli/CliContext.h"
#include "cli/CommandLine.h"

namespace velkarn::cli {

// The commands; each returns the exit code or throws CliError.
int RunSplit(const CliContext& ctx, const CommandLine& cl);
int RunFilter(const CliContext& ctx, const CommandLine& cl);
int RunWords(const CliContext& ctx, const CommandLine& cl);
int RunDump(const CliContext& ctx, const CommandLine& cl);

void PrintHelp(std::ostream& out);
void PrintVersion(std::ostream& out);

// The word lists file the window uses: "velkarn.flt" in the program folder.
std::filesystem::path DefaultWordListsPath();

// Prints a message on standard error, prefixed with the tool's name.
void Warn(const CliContext& ctx, const std::string& message);

}  // namespace velkarn::cli
