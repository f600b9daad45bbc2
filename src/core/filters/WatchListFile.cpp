/*
 * Reads a watch list line by line, appending each trimmed entry to the caller's vector and handing
 * back a failed open or read as a message.
 */
#include "core/filters/WatchListFile.h"

#include <cstring>
#include <string_view>

namespace velkarn {

namespace {

// No brand runs longer; a longer line is no watch word.
constexpr size_t kLongestLine = 4096;

}  // namespace

std::optional<std::string> ReadWatchList(const std::string& file, PipePolicy pipes,
                                         std::vector<std::string>& words) {
    InputFile in(file, pipes);
    if (!in.IsOpen()) {
        const InputError& e = *in.Error();
        return e.kind == InputError::Kind::Directory
                   ? "the watch list " + file + " cannot be read: " + std::strerror(EISDIR)
                   : "the watch list " + file + " cannot be opened: " + e.reason;
    }
    const bool read = in.ReadLines(kLongestLine, [&](std::string_view line) {
        // Without a # find gives npos and the whole line stays; " paypal:2 # shop" ends up as
        // "paypal:2".
        line = line.substr(0, line.find('#'));
        const size_t from = line.find_first_not_of(" \t\r\v\f");
        if (from == std::string_view::npos)
            return;
        const size_t to = line.find_last_not_of(" \t\r\v\f");
        words.emplace_back(line.substr(from, to + 1 - from));
    });
    // Words taken before the failure stay in the vector, so a caller given an error must not take
    // them for the full list.
    if (!read)
        return "the watch list " + file + " cannot be read: " + in.Error()->reason;
    return std::nullopt;
}

}  // namespace velkarn
