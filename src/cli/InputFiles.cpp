#include "cli/InputFiles.h"

#include <algorithm>
#include <cstring>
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

// Thrown at an input's first name: its form is known by then.
struct FormKnown {};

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

std::streamsize InputEndsOnce::ReadFrom(char* s, std::streamsize n) {
    if (m_ended || n <= 0)
        return 0;
    const std::streamsize got = std::max<std::streamsize>(m_from.sgetn(s, n), 0);
    m_ended = got < n;
    return got;
}

InputEndsOnce::int_type InputEndsOnce::underflow() {
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    m_buf.resize(size_t{64} << 10);
    const std::streamsize got = ReadFrom(m_buf.data(), static_cast<std::streamsize>(m_buf.size()));
    if (got == 0)
        return traits_type::eof();
    setg(m_buf.data(), m_buf.data(), m_buf.data() + got);
    return traits_type::to_int_type(*gptr());
}

std::streamsize InputEndsOnce::xsgetn(char* s, std::streamsize n) {
    const std::streamsize held = std::min<std::streamsize>(egptr() - gptr(), n);
    if (held > 0) {
        std::memcpy(s, gptr(), static_cast<size_t>(held));
        gbump(static_cast<int>(held));
    }
    return held + ReadFrom(s + held, n - held);
}

std::streambuf* InputFiles::Open(size_t index, std::optional<InputFile>& file) const {
    const std::string& name = m_files[index];
    if (IsStdin(name)) {
        if (!m_stdin)
            m_stdin.emplace(*m_ctx.in.rdbuf());
        return &*m_stdin;
    }
    // A named pipe is opened once, here, and waited for as it always was.
    file.emplace(name, PipePolicy::Allow);
    if (!file->IsOpen())
        throw CliError::File("cannot open '" + name + "': " + file->Error()->reason);
    return &file->Bytes();
}

void InputFiles::LookAhead(const SeparatorSet& seps, const std::function<bool()>& goOn) const {
    struct Enough {};
    NameReader reader(seps);
    reader.SetChunkHook([&goOn](uint64_t) {
        if (!goOn())
            throw Enough{};
    });
    // Nothing is kept: whole names are not even cut, long ones not gathered.
    reader.SetWholeNamesHook([](std::string_view) {});
    reader.SetLongNameCheck([](std::string_view, bool) { return false; });
    ZoneReader zone;
    zone.SetOwners(seps.Owners());
    zone.SetChunkHook(reader.ChunkHook());
    HostsReader hosts;
    hosts.SetChunkHook(reader.ChunkHook());
    for (size_t i = 0; i < m_files.size(); ++i) {
        std::error_code ec;
        if (IsStdin(m_files[i]) || !fs::is_regular_file(m_files[i], ec))
            continue;
        if (!goOn())
            return;
        std::optional<InputFile> file;
        file.emplace(m_files[i]);
        if (!file->IsOpen()) {
            if (file->Error()->kind == InputError::Kind::NotRegular)
                continue;  // put in the path's place since: the run reads it
            throw CliError::File("cannot open '" + m_files[i] + "': " + file->Error()->reason);
        }
        NameStream source(file->Bytes(), m_form, m_zeroSeparated);
        try {
            if (source.Read(reader, zone, hosts, [](std::string_view) {}))
                continue;
        } catch (const Enough&) {
            return;
        }
        if (source.ColumnNotFound())
            ColumnNotFound(i, seps.Column());
        ReadFailed(i, file, source.Error());
    }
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

std::vector<InputForm> InputFiles::Forms(const SeparatorSet& seps) const {
    std::vector<InputForm> forms;
    for (size_t i = 0; i < m_files.size(); ++i) {
        std::optional<InputFile> file;
        NameStream source(*Open(i, file), m_form, m_zeroSeparated);
        NameReader reader(seps);
        ZoneReader zone;
        zone.SetOwners(seps.Owners());
        HostsReader hosts;
        bool read = true;
        try {
            read = source.Read(reader, zone, hosts, [](std::string_view) { throw FormKnown{}; });
        } catch (const FormKnown&) {
        }
        // A header without the column is the reading's to tell; the form is
        // known all the same.
        if (!read && !source.ColumnNotFound())
            ReadFailed(i, file, source.Error());
        forms.push_back(source.Form());
    }
    return forms;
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
