#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/input/InputFile.h"

namespace velkarn {

// Reads a watch list file into words: one watch word a line, as the word
// lists hold them ("paypal", "paypal:2", "ups:0+"); a # and what follows it
// is a comment, blank lines are skipped. The file comes in as every file
// read for the user does (InputFile: gzip, a byte-order mark, UTF-16,
// Windows-1252). Returns the line that names the file and the reason when
// it cannot be read; a file without words is no error (the run refuses a
// lookalikes filter without any watch word).
std::optional<std::string> ReadWatchList(const std::string& file, PipePolicy pipes,
                                         std::vector<std::string>& words);

}  // namespace velkarn
