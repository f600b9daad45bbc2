#pragma once

#include <cstdint>
#include <fstream>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliContext.h"
#include "cli/NameReader.h"

namespace velkarn::cli {

// The FILE operands of split and filter, read one after another; none, or
// "-", stands for standard input.
class InputFiles {
public:
    // Checks that every file is there and may be read, so that a mistyped
    // name fails the command before anything is printed; the files are opened
    // only to be read, once each. Throws CliError (file).
    InputFiles(const CliContext& ctx, const std::vector<std::string>& operands);

    // The sum of the files' sizes; unknown when standard input is among them.
    std::optional<uint64_t> TotalSize() const { return m_total; }

    // Reads each input through the reader, handing every name to onName.
    // Throws CliError (file) on a read error.
    template <typename F>
    void ReadNames(NameReader& reader, F&& onName) const;

private:
    std::istream* Open(size_t index, std::ifstream& file) const;
    [[noreturn]] void ReadFailed(size_t index) const;

    const CliContext& m_ctx;
    std::vector<std::string> m_files;
    std::optional<uint64_t> m_total;
};

template <typename F>
void InputFiles::ReadNames(NameReader& reader, F&& onName) const {
    for (size_t i = 0; i < m_files.size(); ++i) {
        std::ifstream file;
        std::istream* in = Open(i, file);
        if (!reader.Read(*in, onName))
            ReadFailed(i);
    }
}

}  // namespace velkarn::cli
