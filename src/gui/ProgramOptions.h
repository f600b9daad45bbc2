#pragma once

#include <optional>
#include <ostream>

namespace velkarn {

// The desktop program's own command-line options, answered before any
// window or display is needed: --help (-h) and --version print on out and
// give the exit status; anything else gives nothing, and the program starts
// its window as usual (Qt takes the options it knows).
std::optional<int> AnswerProgramOptions(int argc, const char* const* argv, std::ostream& out);

}  // namespace velkarn
