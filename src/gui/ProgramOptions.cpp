/*
 * Reads the command line in two independent passes: one answers help and version requests with an
 * exit status, the other collects file names. Both skip the program name and stop recognising
 * options at "--".
 */
#include "gui/ProgramOptions.h"

#include <string_view>

#ifndef VELKARN_VERSION
// Must be a string literal, since it is joined to its neighbours at compile time.
#define VELKARN_VERSION "0.0.0"
#endif

namespace velkarn {

namespace {

constexpr std::string_view kHelp =
    "Usage: velkarn [OPTION]... [FILE]...\n"
    "Open the window that cleans, filters and rewrites long lists of internet\n"
    "domain names; each FILE is imported into its input list, as Import\n"
    "Names... does. The same work in batch, without a display: velkarn-cli.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "The window also takes the options of its toolkit (e.g. -platform NAME).\n"
    "The user's guide: /usr/share/doc/velkarn/window.md (F1 in the window).\n";

}  // namespace

// The first match wins: "--version --help" prints only the version.
std::optional<int> AnswerProgramOptions(int argc, const char* const* argv, std::ostream& out) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h") {
            out << kHelp;
            return out.good() ? 0 : 1;
        }
        if (arg == "--version") {
            out << "velkarn " VELKARN_VERSION "\n";
            return out.good() ? 0 : 1;
        }
    }
    return std::nullopt;
}

std::vector<std::string> FileOperands(int argc, const char* const* argv) {
    std::vector<std::string> files;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnd && arg == "--") {
            optionsEnd = true;
            continue;
        }
        // The empty test must precede arg[0]. Empty arguments and a lone "-" count as files: "a -x
        // - -- -b" gives "a", "-" and "-b".
        if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-")
            files.emplace_back(arg);
    }
    return files;
}

}  // namespace velkarn
