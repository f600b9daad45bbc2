#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/input/HostsReader.h"

// Reads any bytes as a hosts file or adblock list, once in one chunk and once
// in small chunks of a size the input chooses: the hosts must be the same,
// each the one HostsOfLine finds in its line, and none may be empty or hold
// a blank, a line end or a zero byte.
//
// Input: byte 0 = chunk size - 1 (mod 32); then the list's text.

namespace {

#define VELKARN_CHECK(c)      \
    do {                      \
        if (!(c))             \
            __builtin_trap(); \
    } while (false)

std::vector<std::string> Hosts(const std::string& text, size_t chunk) {
    velkarn::HostsReader reader(chunk);
    reader.SetWarningHook([](const std::string&) {});
    std::istringstream in(text);
    std::vector<std::string> hosts;
    VELKARN_CHECK(reader.Read(in, [&hosts](std::string_view host) {
        VELKARN_CHECK(!host.empty());
        VELKARN_CHECK(host.find_first_of(std::string_view(" \t\n\0", 4)) == std::string_view::npos);
        hosts.emplace_back(host);
    }));
    return hosts;
}

// The hosts line by line, for a text whose lines are all within the bound.
std::vector<std::string> ByLine(std::string_view text) {
    std::vector<std::string> hosts;
    text = text.substr(0, text.find('\0'));
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        velkarn::HostsReader::HostsOfLine(text.substr(0, nl),
                                          [&hosts](std::string_view h) { hosts.emplace_back(h); });
        if (nl == std::string_view::npos)
            break;
        text.remove_prefix(nl + 1);
    }
    return hosts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const size_t chunk = 1 + data[0] % 32;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<std::string> whole = Hosts(text, text.size() + 1);
    VELKARN_CHECK(Hosts(text, chunk) == whole);
    if (text.size() <= velkarn::HostsReader::kMaxLineBytes)
        VELKARN_CHECK(ByLine(text) == whole);
    velkarn::HostsReader::LooksLikeHosts(text);
    return 0;
}
