#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace velkarn {

// The desktop program's own command-line options, answered before any
// window or display is needed: --help (-h) and --version print on out and
// give the exit status; anything else gives nothing, and the program starts
// its window as usual (Qt takes the options it knows).
std::optional<int> AnswerProgramOptions(int argc, const char* const* argv, std::ostream& out);

// The files named on the command line (once Qt has taken its options out):
// every argument that is no option, and every one after "--". The window
// imports them into the input list when it opens.
std::vector<std::string> FileOperands(int argc, const char* const* argv);

}  // namespace velkarn
