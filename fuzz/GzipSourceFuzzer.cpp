#include <cstddef>
#include <cstdint>
#include <istream>
#include <sstream>
#include <string>
#include <string_view>

#include "core/input/GzipSource.h"

// Reads any bytes through GzipSource in pieces of a size the input chooses,
// from memory and from a stream buffer: both must give the same text and the
// same error, a failure must say why, and bytes without the gzip magic must
// come out unchanged.
//
// Input: byte 0 = piece size - 1 (mod 64) * 97 + 1; then the bytes.

namespace {

#define VELKARN_CHECK(c)      \
    do {                      \
        if (!(c))             \
            __builtin_trap(); \
    } while (false)

struct Result {
    std::string text;
    bool failed = false;
    std::string error;
};

Result Read(velkarn::GzipSource& source, size_t piece) {
    std::istream in(&source);
    Result r;
    std::string buf(piece, '\0');
    for (;;) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        if (in.bad()) {
            r.failed = true;
            break;
        }
        r.text.append(buf.data(), static_cast<size_t>(in.gcount()));
        // Output is bounded: a small input may expand a thousandfold.
        if (in.eof() || r.text.size() > (size_t{64} << 20))
            break;
    }
    r.error = source.Error();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const size_t piece = (data[0] % 64) * 97 + 1;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    velkarn::GzipSource memory{std::string_view(bytes)};
    const Result a = Read(memory, piece);
    std::stringbuf file(bytes);
    velkarn::GzipSource streamed(file);
    const Result b = Read(streamed, piece);

    VELKARN_CHECK(a.failed == b.failed && a.error == b.error);
    VELKARN_CHECK(a.failed == !a.error.empty());
    if (!a.failed)
        VELKARN_CHECK(a.text == b.text);
    if (!velkarn::GzipSource::HasGzipMagic(bytes))
        VELKARN_CHECK(!a.failed && a.text == bytes);
    return 0;
}
