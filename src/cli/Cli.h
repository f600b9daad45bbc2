#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace velkarn::cli {

// Runs one command line (without the program name) and returns the exit code:
// 0 on success, 1 when a file cannot be read or written, 2 for bad usage.
// Only the result goes to out; messages go to err. showProgress allows a
// progress line on err while a long filter run works.
int RunCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err, bool showProgress = false);

// The same with main's arguments (argv[0] is the program name). Shows progress
// only when err is std::cerr and standard error is a terminal.
int RunCli(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace velkarn::cli
