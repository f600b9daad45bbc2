#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/CliContext.h"
#include "core/input/InputFile.h"
#include "core/input/InputForm.h"
#include "core/input/NameReader.h"
#include "core/input/NameStream.h"
#include "core/input/ZoneReader.h"

namespace velkarn::cli {

// How the inputs are read: as text cut into names, as DNS zone files whose
// record owners are the names, or each as its first lines show (--text,
// --zone, neither).
using velkarn::InputForm;

// Standard input as the names are read from it: its first end is its end. A
// terminal ends the input for one read each time Ctrl-D is typed, and the
// looks at the start of the input (gzip, the encoding, the form) and the
// reading of the names would each ask it again, one Ctrl-D each. A read that
// gives fewer bytes than asked has met the end (a read of the source gave
// nothing), so no later read asks the source again.
class InputEndsOnce : public std::streambuf {
public:
    explicit InputEndsOnce(std::streambuf& from) : m_from(from) {}

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char* s, std::streamsize n) override;

private:
    std::streamsize ReadFrom(char* s, std::streamsize n);

    std::streambuf& m_from;
    std::vector<char> m_buf;
    bool m_ended = false;
};

// The FILE operands of split and filter, read one after another; none, or
// "-", stands for standard input. Each input may be gzip data (known by its
// first bytes, whatever its name), decompressed as it is read. A file is
// opened by InputFile; a named pipe is read (a process substitution).
class InputFiles {
public:
    // Checks that every file is there and may be read, so that a mistyped
    // name fails the command before anything is printed; the files are opened
    // only to be read, once each. Throws CliError (file).
    // With zeroSeparated, a zero byte separates names as a line end does.
    InputFiles(const CliContext& ctx, const std::vector<std::string>& operands,
               InputForm form = InputForm::Detect, bool zeroSeparated = false);

    // The sum of the files' sizes; unknown when standard input, gzip data or
    // UTF-16 text is among them (the progress counts the text's bytes).
    std::optional<uint64_t> TotalSize() const { return m_total; }

    // Reads each input through the reader (or, for zone files, a zone reader
    // with the reader's chunk hook), handing every name to onName. The chunk
    // hook counts text bytes, decompressed ones for gzip data.
    // Throws CliError (file) on a read error or broken compressed data.
    // With inflateAhead, a regular file's gzip data is inflated on a thread
    // of its own while its names are read, where this thread parses them
    // (NameStream::InflateAhead; for a run with threads to spare).
    template <typename F>
    void ReadNames(NameReader& reader, F&& onName, bool inflateAhead = false) const;

    // The form each input is read in (Text, Zone, Hosts or Csv), told from its
    // start as ReadNames tells it; an input is read only up to its first name.
    // Throws CliError (file) as ReadNames does.
    std::vector<InputForm> Forms(const SeparatorSet& seps) const;

    // Reads the regular files among the inputs as ReadNames will, keeping no
    // name and telling no warning, for as long as goOn() says (asked after
    // each chunk): a broken input is then found while something else is
    // waited for, and told at once. Throws CliError as ReadNames does.
    // Standard input and pipes are read once, by ReadNames.
    void LookAhead(const SeparatorSet& seps, const std::function<bool()>& goOn) const;

private:
    std::streambuf* Open(size_t index, std::optional<InputFile>& file) const;
    [[noreturn]] void ReadFailed(size_t index, const std::optional<InputFile>& file,
                                 const std::string& error) const;
    // A header without the --column name is a usage error.
    [[noreturn]] void ColumnNotFound(size_t index, const std::string& column) const;
    ZoneReader MakeZoneReader(const NameReader& reader, const std::string*& current) const;

    const CliContext& m_ctx;
    mutable std::optional<InputEndsOnce> m_stdin;
    std::vector<std::string> m_files;
    std::optional<uint64_t> m_total;
    InputForm m_form;
    bool m_zeroSeparated;
};

template <typename F>
void InputFiles::ReadNames(NameReader& reader, F&& onName, bool inflateAhead) const {
    const std::string* current = nullptr;
    ZoneReader zone = MakeZoneReader(reader, current);
    HostsReader hosts;
    hosts.SetChunkHook(zone.ChunkHook());
    hosts.SetWarningHook(zone.WarningHook());
    for (size_t i = 0; i < m_files.size(); ++i) {
        current = &m_files[i];
        std::optional<InputFile> file;
        NameStream source(*Open(i, file), m_form, m_zeroSeparated);
        // A pipe's reads may never end once its reader has stopped (at a
        // zero byte): the thread would wait on it for ever.
        if (inflateAhead && file && file->IsRegular())
            source.InflateAhead();
        if (!source.Read(reader, zone, hosts, onName)) {
            if (source.ColumnNotFound())
                ColumnNotFound(i, reader.Separators().Column());
            ReadFailed(i, file, source.Error());
        }
    }
}

}  // namespace velkarn::cli
