#include "cli/InputFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "cli/CliError.h"
#include "cli/Commands.h"

namespace fs = std::filesystem;

namespace velkarn::cli {

namespace {

bool IsStdin(const std::string& name) {
    return name == "-";
}

// Whether the text read from the file is not as long as the file: gzip data,
// or UTF-16 (known by its byte-order mark), whose names are about half as many
// bytes once in UTF-8. Only for a regular file, which may be opened twice
// without losing data.
bool TextSizeDiffers(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    char magic[2] = {};
    file.read(magic, 2);
    const std::string_view start(magic, static_cast<size_t>(file.gcount()));
    return GzipSource::HasGzipMagic(start) || start == "\xFF\xFE" || start == "\xFE\xFF";
}

std::string Shown(const std::string& name) {
    return IsStdin(name) ? std::string("standard input") : name;
}

}  // namespace

// Each input is opened once, when it is read: a named pipe opened to be
// checked would hand its data to that first open, and the real one would wait
// for a writer for ever. So the check looks at the names without opening them.
InputFiles::InputFiles(const CliContext& ctx, const std::vector<std::string>& operands,
                       InputForm form)
    : m_ctx(ctx), m_files(operands), m_form(form) {
    if (m_files.empty())
        m_files.emplace_back("-");
    uint64_t total = 0;
    bool known = true;
    for (const std::string& name : m_files) {
        if (IsStdin(name)) {
            known = false;
            continue;
        }
        std::error_code ec;
        const fs::file_status st = fs::status(name, ec);
        if (ec)
            throw CliError::File("cannot open '" + name + "': " + ec.message());
        if (fs::is_directory(st))
            throw CliError::File("cannot read '" + name + "': is a directory");
#if !defined(_WIN32)
        if (access(name.c_str(), R_OK) != 0)
            throw CliError::File("cannot open '" + name + "': " + std::strerror(errno));
#endif
        if (!fs::is_regular_file(st)) {
            known = false;  // a pipe or a device has no size to show progress against
            continue;
        }
        const auto size = fs::file_size(name, ec);
        if (ec || TextSizeDiffers(name))
            known = false;  // the progress counts text bytes, not the file's
        else
            total += size;
    }
    if (known)
        m_total = total;
}

std::istream* InputFiles::Open(size_t index, std::ifstream& file) const {
    const std::string& name = m_files[index];
    if (IsStdin(name))
        return &m_ctx.in;
    file.open(name, std::ios::binary);
    if (!file.is_open())
        throw CliError::File("cannot open '" + name + "': " + std::strerror(errno));
    return &file;
}

void InputFiles::ReadFailed(size_t index, const std::string& error) const {
    std::string message = "cannot read '" + Shown(m_files[index]) + "'";
    if (!error.empty())
        message += ": " + error;
    throw CliError::File(message);
}

ZoneReader InputFiles::MakeZoneReader(const NameReader& reader, const std::string*& current) const {
    ZoneReader zone;
    zone.SetChunkHook(reader.ChunkHook());
    zone.SetWarningHook([this, &current](const std::string& message) {
        Warn(m_ctx, (current ? Shown(*current) : std::string()) + ": " + message);
    });
    return zone;
}

}  // namespace velkarn::cli
