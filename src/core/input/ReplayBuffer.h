#pragma once

#include <algorithm>
#include <cstring>
#include <streambuf>
#include <string>
#include <utility>

namespace velkarn {

// Gives the bytes already taken from a stream again, then the rest of that
// stream, so that its first bytes can be looked at before a reader starts.
// Once the taken bytes are given, reads go straight to the stream below.
class ReplayBuffer : public std::streambuf {
public:
    ReplayBuffer(std::string taken, std::streambuf& rest)
        : m_taken(std::move(taken)), m_rest(rest) {
        setg(m_taken.data(), m_taken.data(), m_taken.data() + m_taken.size());
    }

protected:
    int_type underflow() override {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        Drop();
        return m_rest.sgetc();
    }
    int_type uflow() override {
        if (gptr() < egptr()) {
            const int_type c = traits_type::to_int_type(*gptr());
            gbump(1);
            return c;
        }
        Drop();
        return m_rest.sbumpc();
    }
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        const std::streamsize held = egptr() - gptr();
        const std::streamsize first = std::min(held, n);
        if (first > 0) {
            std::memcpy(s, gptr(), static_cast<size_t>(first));
            gbump(static_cast<int>(first));
        }
        if (first == n)
            return n;
        Drop();
        return first + m_rest.sgetn(s + first, n - first);
    }

private:
    void Drop() {
        if (!m_taken.empty()) {
            setg(nullptr, nullptr, nullptr);
            std::string().swap(m_taken);
        }
    }

    std::string m_taken;
    std::streambuf& m_rest;
};

}  // namespace velkarn
