#include "core/input/InputForm.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace velkarn {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// A TTL as a record may give it before its class: digits, or a BIND-style
// span such as 1h30m.
bool IsTtl(std::string_view field) {
    if (field.empty() || field[0] < '0' || field[0] > '9')
        return false;
    for (char c : field) {
        const bool digit = c >= '0' && c <= '9';
        const bool unit = std::string_view("sSmMhHdDwW").find(c) != std::string_view::npos;
        if (!digit && !unit)
            return false;
    }
    return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view upper) {
    if (a.size() != upper.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char c = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        if (c != upper[i])
            return false;
    }
    return true;
}

bool OnlyOf(std::string_view field, std::string_view bytes) {
    return !field.empty() && field.find_first_not_of(bytes) == std::string_view::npos;
}

// After a class written other than "IN": a record type that starts the zones
// registries publish, with data of its kind, so that a sentence such as
// "names in ns order" stays text.
bool IsRecordAfterClass(std::string_view type, std::string_view data) {
    if (data.empty())
        return false;
    const auto is = [type](std::string_view upper) { return EqualsIgnoringCase(type, upper); };
    if (is("A"))
        return OnlyOf(data, "0123456789.") && std::count(data.begin(), data.end(), '.') == 3;
    if (is("AAAA"))
        return OnlyOf(data, "0123456789abcdefABCDEF:.") && data.find(':') != std::string_view::npos;
    // A host name as its data: the name servers, aliases and the SOA's server.
    if (is("NS") || is("SOA") || is("CNAME") || is("PTR") || is("DNAME"))
        return data.find('.') != std::string_view::npos;
    // A number first: a preference, a key tag, flags.
    if (is("MX") || is("SRV") || is("DS") || is("DNSKEY") || is("CDS") || is("CDNSKEY") ||
        is("TLSA") || is("SSHFP") || is("CAA") || is("ZONEMD") || is("NSEC3PARAM"))
        return OnlyOf(data, "0123456789");
    if (is("TXT") || is("SPF"))
        return data[0] == '"';
    return false;
}

bool IsZoneLine(std::string_view line) {
    // The comment ends the line; quotes do not matter for the first fields.
    if (const size_t semi = line.find(';'); semi != std::string_view::npos)
        line = line.substr(0, semi);
    const bool ownerless = !line.empty() && IsBlank(line[0]);
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size() && fields.size() < 6) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        const size_t start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        if (i > start)
            fields.push_back(line.substr(start, i - start));
    }
    if (fields.empty())
        return false;
    if (!ownerless && (fields[0] == "$ORIGIN" || fields[0] == "$TTL"))
        return fields.size() >= 2;
    // owner [TTL] IN type ...: the class comes first or right after a TTL,
    // and a type follows it.
    const size_t first = ownerless ? 0 : 1;
    for (size_t at = first; at <= first + 1 && at + 1 < fields.size(); ++at) {
        if (fields[at] == "IN")
            return true;
        if (EqualsIgnoringCase(fields[at], "IN"))
            return IsRecordAfterClass(fields[at + 1],
                                      at + 2 < fields.size() ? fields[at + 2] : std::string_view());
        if (!IsTtl(fields[at]))
            return false;
    }
    return false;
}

}  // namespace

bool LooksLikeZone(std::string_view head) {
    if (const size_t zero = head.find('\0'); zero != std::string_view::npos)
        head = head.substr(0, zero);
    while (!head.empty()) {
        const size_t nl = head.find('\n');
        const std::string_view line = head.substr(0, nl);
        size_t i = 0;
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i < line.size() && line[i] != ';')
            return IsZoneLine(line);
        if (nl == std::string_view::npos)
            break;
        head.remove_prefix(nl + 1);
    }
    return false;
}

}  // namespace velkarn
