#pragma once

#include <algorithm>
#include <cstring>
#include <streambuf>
#include <vector>

namespace velkarn {

// The text of names separated by zero bytes (find -print0, xargs -0): each
// zero byte is handed on as a line end, which ends a name, a zone record or a
// hosts entry as it does in any text, so that the readers' "a zero byte ends
// the text" does not stop at the first name.
class ZeroSeparated : public std::streambuf {
public:
    static constexpr size_t kBufferSize = size_t{64} << 10;

    // Reads from `from`, which must outlive this.
    explicit ZeroSeparated(std::streambuf& from) : m_from(from), m_buf(kBufferSize) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        const std::streamsize got =
            m_from.sgetn(m_buf.data(), static_cast<std::streamsize>(m_buf.size()));
        if (got <= 0)
            return traits_type::eof();
        char* const end = m_buf.data() + got;
        for (char* p = m_buf.data(); (p = static_cast<char*>(std::memchr(p, 0, end - p)));)
            *p++ = '\n';
        setg(m_buf.data(), m_buf.data(), end);
        return traits_type::to_int_type(*gptr());
    }

    std::streamsize xsgetn(char* s, std::streamsize n) override {
        std::streamsize done = 0;
        while (done < n) {
            if (gptr() == egptr() && underflow() == traits_type::eof())
                break;
            const std::streamsize take = std::min(n - done, egptr() - gptr());
            std::memcpy(s + done, gptr(), static_cast<size_t>(take));
            gbump(static_cast<int>(take));
            done += take;
        }
        return done;
    }

private:
    std::streambuf& m_from;
    std::vector<char> m_buf;
};

}  // namespace velkarn
