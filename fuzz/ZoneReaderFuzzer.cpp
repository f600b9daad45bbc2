#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/input/ZoneReader.h"

// Reads any bytes as a zone file, once in one chunk and once in small chunks
// of a size the input chooses: the owners must be the same, and none may be
// empty or hold a line end or a zero byte.
//
// Input: byte 0 = chunk size - 1 (mod 32), its high bit the delegations
// alone; then the zone text.

namespace {

#define VELKARN_CHECK(c)      \
    do {                      \
        if (!(c))             \
            __builtin_trap(); \
    } while (false)

std::vector<std::string> Owners(const std::string& text, size_t chunk, velkarn::ZoneOwners which) {
    velkarn::ZoneReader reader(chunk);
    reader.SetOwners(which);
    reader.SetWarningHook([](const std::string&) {});
    std::istringstream in(text);
    std::vector<std::string> owners;
    VELKARN_CHECK(reader.Read(in, [&owners](std::string_view owner) {
        VELKARN_CHECK(!owner.empty());
        VELKARN_CHECK(owner.find('\n') == std::string_view::npos);
        VELKARN_CHECK(owner.find('\0') == std::string_view::npos);
        owners.emplace_back(owner);
    }));
    return owners;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const size_t chunk = 1 + data[0] % 32;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // One chunk just larger than the text reads it whole; the reader's default
    // chunk (1 MiB) would cost more per input than the reading itself.
    const velkarn::ZoneOwners which =
        data[0] & 0x80 ? velkarn::ZoneOwners::Delegations : velkarn::ZoneOwners::All;
    VELKARN_CHECK(Owners(text, chunk, which) == Owners(text, text.size() + 1, which));
    return 0;
}
