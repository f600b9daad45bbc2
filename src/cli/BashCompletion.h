#pragma once

#include <iosfwd>

namespace velkarn::cli {

// The bash completion of velkarn-cli, made from the option table: the
// commands, each command's options (with a file name after an option whose
// value is a file), and the word lists of words add and words remove.
void WriteBashCompletion(std::ostream& out);

}  // namespace velkarn::cli
