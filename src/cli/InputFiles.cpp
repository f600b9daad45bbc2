#include "cli/InputFiles.h"

#include <filesystem>
#include <ios>
#include <system_error>

#include "cli/CliError.h"
#include "cli/Commands.h"
#include "core/input/CsvReader.h"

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
    InputFile file(name);
    char magic[2] = {};
    std::streamsize got = 0;
    try {
        got = file.IsOpen() ? file.Bytes().sgetn(magic, 2) : 0;
    } catch (const std::ios_base::failure&) {
        return true;  // the read of the names will say why
    }
    const std::string_view start(magic, static_cast<size_t>(got));
    return GzipSource::HasGzipMagic(start) || start == "\xFF\xFE" || start == "\xFE\xFF";
}

std::string Shown(const std::string& name) {
    return IsStdin(name) ? std::string("standard input") : name;
}

}  // namespace

// Each input is opened once, when it is read: a named pipe opened to be
// checked would hand its data to that first open, and the real one would wait
// for a writer for ever. So the check opens no pipe (InputFile::Check).
InputFiles::InputFiles(const CliContext& ctx, const std::vector<std::string>& operands,
                       InputForm form, bool zeroSeparated)
    : m_ctx(ctx), m_files(operands), m_form(form), m_zeroSeparated(zeroSeparated) {
    if (m_files.empty())
        m_files.emplace_back("-");
    uint64_t total = 0;
    bool known = true;
    for (const std::string& name : m_files) {
        if (IsStdin(name)) {
            known = false;
            continue;
        }
        if (const std::optional<InputError> why = InputFile::Check(name, PipePolicy::Allow)) {
            if (why->kind == InputError::Kind::Directory)
                throw CliError::File(why->Message());
            throw CliError::File("cannot open '" + name + "': " + why->reason);
        }
        std::error_code ec;
        if (!fs::is_regular_file(name, ec)) {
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

std::streambuf* InputFiles::Open(size_t index, std::optional<InputFile>& file) const {
    const std::string& name = m_files[index];
    if (IsStdin(name))
        return m_ctx.in.rdbuf();
    // A named pipe is opened once, here, and waited for as it always was.
    file.emplace(name, PipePolicy::Allow);
    if (!file->IsOpen())
        throw CliError::File("cannot open '" + name + "': " + file->Error()->reason);
    return &file->Bytes();
}

void InputFiles::ReadFailed(size_t index, const std::optional<InputFile>& file,
                            const std::string& error) const {
    std::string message = "cannot read '" + Shown(m_files[index]) + "'";
    // The file's own read error, else the unpacking's.
    const std::string& why = file && file->Error() ? file->Error()->reason : error;
    if (!why.empty())
        message += ": " + why;
    throw CliError::File(message);
}

void InputFiles::ColumnNotFound(size_t index, const std::string& column) const {
    throw CliError::Usage(CsvReader::NotFoundMessage("'" + Shown(m_files[index]) + "'", column));
}

ZoneReader InputFiles::MakeZoneReader(const NameReader& reader, const std::string*& current) const {
    ZoneReader zone;
    zone.SetOwners(reader.Separators().Owners());
    zone.SetChunkHook(reader.ChunkHook());
    zone.SetWarningHook([this, &current](const std::string& message) {
        Warn(m_ctx, (current ? Shown(*current) : std::string()) + ": " + message);
    });
    return zone;
}

}  // namespace velkarn::cli
