#pragma once

#include <iosfwd>

namespace velkarn::cli {

// The text of velkarn-cli --help, made from the option table.
void WriteHelp(std::ostream& out);

// The manual page velkarn-cli.1 in roff, made from the same table, so that
// it never lists an option the tool lacks or misses one it has.
void WriteManPage(std::ostream& out);

}  // namespace velkarn::cli
