#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>

namespace velkarn {

class ReadCancel;

// Why a file the program reads for the user could not be read. The reason is
// the system's words where it has some ("No such file or directory"), else
// the program's ("is a directory", "not a regular file") or the decoder's
// ("unexpected end of compressed data").
struct InputError {
    enum class Kind {
        NotFound,    // the path could not be looked at: nothing there, a folder on the way barred
        Directory,   // a folder
        NotRegular,  // a named pipe, a device or a socket, where only a regular file is taken
        CannotOpen,  // there, but it could not be opened (no permission)
        CannotRead,  // it failed while it was read: an I/O error, broken compressed data
    };
    Kind kind = Kind::CannotRead;
    std::string file;    // as it was given
    std::string reason;  // never empty

    // Refused before any byte was read: the file is not there, not a file, or closed to us.
    bool BeforeReading() const { return kind != Kind::CannotRead; }
    // "cannot read '<file>': <reason>"
    std::string Message() const;
};

// Whether a named pipe or a device is read. A window refuses them: opening
// one waits for a writer, and reading a device may never end, while the
// window waits and a signal to end the program is held off. A command line
// may well be handed one (a process substitution, <(zcat a.gz)).
enum class PipePolicy { Refuse, Allow };

// The one way in for every file the program reads for the user: the inputs,
// the reject and keep lists, the dictionary and the public suffix list. It
// looks at the path before opening it, so that what it refuses is refused
// without being opened for reading; it opens a regular file, or a pipe where
// the caller allows one; gzip data is known by its first bytes, the text's
// encoding by its byte-order mark (UTF-16 is converted), and a line that is
// not UTF-8 is read as Windows-1252. Every failure is a value that names the
// file and the reason.
//
// The names of an input (text or zone, cut at separators) are read by a
// NameStream over Bytes(), which does the unpacking and the decoding itself.
class InputFile {
public:
    // Looks at the file as opening it would, but opens only a regular file
    // (a pipe's data would go to that open): nothing when it can be read.
    static std::optional<InputError> Check(const std::filesystem::path& path,
                                           PipePolicy pipes = PipePolicy::Refuse);

    // Opens the file for reading; see IsOpen and Error. With cancel, a pipe
    // or a device is opened without waiting for a writer, and its reads fail
    // ("the read was stopped") once cancel is; it must outlive this.
    explicit InputFile(const std::filesystem::path& path, PipePolicy pipes = PipePolicy::Refuse,
                       const ReadCancel* cancel = nullptr);
    ~InputFile();
    InputFile(InputFile&&) noexcept;
    InputFile& operator=(InputFile&&) noexcept;

    bool IsOpen() const;
    // Why the file could not be opened, or why reading it failed since.
    const std::optional<InputError>& Error() const;
    // A regular file's size when it was opened; 0 for a pipe or a device.
    uint64_t Size() const;
    bool IsRegular() const;

    // The file's bytes as they are. A read error is kept in Error() and
    // thrown as std::ios_base::failure, which an std::istream reading from
    // here turns into its badbit, so no reader takes a failed read for the end.
    std::streambuf& Bytes();

    // Each line of the text to onLine, without its line feed: unpacked when
    // gzip data, as UTF-8 whatever its encoding. A line longer than longest
    // bytes is skipped as it is read, never gathered, so that a file without
    // line ends costs no more memory than a line. False when reading failed
    // (see Error()).
    bool ReadLines(size_t longest, const std::function<void(std::string_view)>& onLine);

    // All of the file's bytes into text, unpacked when gzip data, otherwise
    // unchanged (for files that are UTF-8 by definition). False when reading
    // failed (see Error()).
    bool ReadAll(std::string& text);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace velkarn
