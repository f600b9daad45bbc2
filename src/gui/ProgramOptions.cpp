#include "gui/ProgramOptions.h"

#include <string_view>

#ifndef VELKARN_VERSION
#define VELKARN_VERSION "0.0.0"
#endif

namespace velkarn {

namespace {

constexpr std::string_view kHelp =
    "Usage: velkarn [OPTION]...\n"
    "Open the window that cleans, filters and rewrites long lists of internet\n"
    "domain names. The same work in batch, without a display: velkarn-cli.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "The window also takes the options of its toolkit (e.g. -platform NAME).\n"
    "The user's guide: /usr/share/doc/velkarn/window.md (F1 in the window).\n";

}  // namespace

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

}  // namespace velkarn
