/*
 * Builds gzip test input in memory with a single deflate pass, and throws if zlib fails.
 */
#pragma once

#include <zlib.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace velkarn::test {

// One gzip member holding text, written by zlib (not by the decoder under test).
inline std::string Gzip(std::string_view text, int level = 6) {
    z_stream z{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
    // own.
    if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    // Cuts the worst-case buffer to the bytes written.
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate");
    return out;
}

}  // namespace velkarn::test
