#pragma once

#include <iosfwd>

namespace velkarn::cli {

// The streams a command works with. Tests hand in string streams.
struct CliContext {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    // A progress line on standard error only helps a person watching a terminal.
    bool showProgress = false;
};

}  // namespace velkarn::cli
