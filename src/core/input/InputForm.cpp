#include "core/input/InputForm.h"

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

bool IsZoneLine(std::string_view line) {
    // The comment ends the line; quotes do not matter for the first fields.
    if (const size_t semi = line.find(';'); semi != std::string_view::npos)
        line = line.substr(0, semi);
    const bool ownerless = !line.empty() && IsBlank(line[0]);
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size() && fields.size() < 4) {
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
