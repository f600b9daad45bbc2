#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace velkarn::cli {

// Collects output lines in one large buffer and hands it to the stream in big
// writes, so that millions of names cost a few hundred writes, not millions.
class OutputBuffer {
public:
    static constexpr size_t kCapacity = size_t{1} << 20;

    explicit OutputBuffer(std::ostream& out) : m_out(out) { m_buf.reserve(kCapacity); }
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;
    ~OutputBuffer() { Flush(); }

    // The text and the line end ("\n", or TAB CR LF for the export text).
    void Line(std::string_view text, std::string_view end) {
        if (m_buf.size() + text.size() + end.size() > kCapacity) {
            Flush();
            // A line longer than the buffer goes out as it is, not copied.
            if (text.size() + end.size() > kCapacity) {
                m_out.write(text.data(), static_cast<std::streamsize>(text.size()));
                m_out.write(end.data(), static_cast<std::streamsize>(end.size()));
                return;
            }
        }
        m_buf.append(text);
        m_buf.append(end);
    }

    // Text that holds its own line ends: a large one goes to the stream as
    // it is, after what the buffer holds, rather than through the buffer.
    void Write(std::string_view text) {
        if (m_buf.size() + text.size() <= kCapacity) {
            m_buf.append(text);
            return;
        }
        if (!m_buf.empty()) {
            m_out.write(m_buf.data(), static_cast<std::streamsize>(m_buf.size()));
            m_buf.clear();
        }
        m_out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    // False when the stream refused the data.
    bool Flush() {
        if (!m_buf.empty()) {
            m_out.write(m_buf.data(), static_cast<std::streamsize>(m_buf.size()));
            m_buf.clear();
        }
        m_out.flush();
        return static_cast<bool>(m_out);
    }

    size_t BufferBytes() const { return m_buf.capacity(); }

private:
    std::ostream& m_out;
    std::string m_buf;
};

}  // namespace velkarn::cli
