#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velkarn {

// A read or write failure of the underlying file: it abandons the whole file
// operation.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The message shown when a list record ends before its data does.
inline constexpr std::string_view kEndOfDataMessage =
    "An attempt was made to access an unnamed file past its end.";

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to n bytes; fewer only at the end of the data. Throws ArchiveError.
    virtual size_t Read(void* dst, size_t n) = 0;
    // How many bytes are left, where the source knows.
    virtual std::optional<uint64_t> Remaining() const { return std::nullopt; }
};

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes all n bytes or throws ArchiveError.
    virtual void Write(const void* src, size_t n) = 0;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view data) : m_data(data) {}
    size_t Read(void* dst, size_t n) override;
    std::optional<uint64_t> Remaining() const override { return m_data.size() - m_pos; }

private:
    std::string_view m_data;
    size_t m_pos = 0;
};

class StringSink : public ByteSink {
public:
    explicit StringSink(std::string& out) : m_out(out) {}
    void Write(const void* src, size_t n) override {
        m_out.append(static_cast<const char*>(src), n);
    }

private:
    std::string& m_out;
};

class FileSource : public ByteSource {
public:
    // Check IsOpen(): a file that cannot be opened is not an error here.
    explicit FileSource(const std::filesystem::path& path);
    bool IsOpen() const { return m_file.is_open(); }
    size_t Read(void* dst, size_t n) override;
    std::optional<uint64_t> Remaining() const override;

private:
    std::ifstream m_file;
    uint64_t m_size = 0;
    uint64_t m_pos = 0;
};

// A buffered byte stream in one direction (storing or loading) with the
// integer and string record forms of the list files. Reading reports end of
// data by returning false and never allocates more than the bytes it has read.
class Archive {
public:
    static constexpr size_t kBufferSize = 4096;

    explicit Archive(ByteSink& sink) : m_sink(&sink) {}
    explicit Archive(ByteSource& source) : m_source(&source) {}
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    // A storing archive must be flushed with Close(); the destructor only tries.
    ~Archive();

    bool IsStoring() const { return m_sink != nullptr; }
    bool IsLoading() const { return m_source != nullptr; }

    void WriteByte(uint8_t v) {
        if (m_pos == kBufferSize)
            Flush();
        m_buf[m_pos++] = v;
    }
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteBytes(const void* src, size_t n);
    // The string record: its length in the 1-, 3- or 7-byte form, then its bytes.
    void WriteString(std::string_view s);
    void Flush();
    void Close() { Flush(); }

    bool ReadByte(uint8_t& v) {
        if (m_pos < m_end) {
            v = m_buf[m_pos++];
            return true;
        }
        return ReadByteSlow(v);
    }
    bool ReadU16(uint16_t& v);
    bool ReadU32(uint32_t& v);
    bool ReadBytes(void* dst, size_t n);
    // Reads one string record (narrow or wide; a wide one comes back as UTF-8)
    // and appends it to out. At end of data returns false and leaves out as it was.
    bool ReadStringAppend(std::string& out);
    bool ReadString(std::string& out) {
        out.clear();
        return ReadStringAppend(out);
    }
    // Bytes left in the stream, where the source knows.
    std::optional<uint64_t> RemainingHint() const;

    // A list that met the end of the data records the message here; the caller
    // shows each once the file operation is over.
    void ReportEndOfData() { m_messages.emplace_back(kEndOfDataMessage); }
    const std::vector<std::string>& Messages() const { return m_messages; }

private:
    bool ReadByteSlow(uint8_t& v);
    bool Refill();
    bool ReadLength(uint64_t& len, bool& wide);
    bool ReadAppend(std::string& out, uint64_t n);

    ByteSink* m_sink = nullptr;
    ByteSource* m_source = nullptr;
    uint8_t m_buf[kBufferSize];
    size_t m_pos = 0;
    size_t m_end = 0;
    std::vector<std::string> m_messages;
};

// UTF-16LE text to UTF-8; an unpaired surrogate becomes U+FFFD.
void AppendUtf16LeAsUtf8(std::string& out, const char* data, size_t units);

}  // namespace velkarn
