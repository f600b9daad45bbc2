/*
 * Tells host names from addresses and rule syntax, and guesses from the start of a text whether it
 * is a hosts or adblock list. The guess rests on the first line that is neither blank nor a
 * comment, and shares the rule cutter with the line parser in the header. The functions keep no
 * state, and the host handed back is a view into the caller's text.
 */
#include "core/input/HostsReader.h"

namespace velkarn {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

bool HostsReader::IsAddress(std::string_view field) {
    if (field.empty())
        return false;
    // IPv6, "::1" and "fe00::0" among them: hex digits, colons, a zone or an
    // IPv4 tail.
    if (field.find(':') != std::string_view::npos)
        return field.find_first_not_of("0123456789abcdefABCDEF:.%") == std::string_view::npos;
    size_t dots = 0;
    for (char c : field) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return false;
    }
    return dots == 3;
}

bool HostsReader::IsOwnName(std::string_view name) {
    static constexpr std::string_view kOwn[] = {"localhost", "localhost.localdomain", "local",
                                                "broadcasthost", "localdomain"};
    for (std::string_view own : kOwn)
        if (name == own)
            return true;
    return name.substr(0, 4) == "ip6-";
}

std::string_view HostsReader::AdblockHost(std::string_view rule) {
    // With no end character the whole rule is the host; "ads.example.com^$third-party" gives
    // "ads.example.com", while "*.example.com^" gives nothing because of the wildcard.
    const size_t end = rule.find_first_of("^/$:|?");
    const std::string_view host = rule.substr(0, end);
    if (host.empty() || host.find_first_of("*#@=[] \t\r") != std::string_view::npos)
        return {};
    return host;
}

bool HostsReader::LooksLikeHosts(std::string_view head) {
    if (const size_t zero = head.find('\0'); zero != std::string_view::npos)
        head = head.substr(0, zero);
    while (!head.empty()) {
        const size_t nl = head.find('\n');
        std::string_view line = head.substr(0, nl);
        size_t i = 0;
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        line.remove_prefix(i);
        if (!line.empty() && line[0] != '#' && line[0] != '!') {
            if (line.substr(0, 2) == "||") {
                // The line begins with "||", so a caret found is at index 2 or later and caret - 2
                // cannot wrap.
                const size_t caret = line.find('^');
                return caret != std::string_view::npos &&
                       !AdblockHost(line.substr(2, caret - 2)).empty();
            }
            for (std::string_view address : {"0.0.0.0", "127.0.0.1", "::1"}) {
                if (line.substr(0, address.size()) != address || line.size() <= address.size() ||
                    !IsBlank(line[address.size()]))
                    continue;
                std::string_view rest = line.substr(address.size());
                while (!rest.empty() && IsBlank(rest.front()))
                    rest.remove_prefix(1);
                return !rest.empty() && rest[0] != '#';
            }
            return false;
        }
        // Leaving here matters: npos + 1 wraps to 0, and the loop would look at the same last line
        // forever.
        if (nl == std::string_view::npos)
            break;
        head.remove_prefix(nl + 1);
    }
    return false;
}

}  // namespace velkarn
