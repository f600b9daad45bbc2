#include "core/input/UrlHost.h"

#include "core/base/CaseFold.h"

namespace velkarn {

namespace {

bool IsLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSchemeByte(unsigned char c) {
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

bool FindUrl(std::string_view text, const uint8_t* separatorClasses, UrlAt& url) {
    const auto at = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.empty() || !IsLetter(at(0)))
        return false;
    // Schemes are short; the bound keeps text such as "a+a+a+..." (a name
    // at every "a") from being read again at each name.
    constexpr size_t kMaxScheme = 32;
    size_t i = 1;
    while (i < text.size() && i <= kMaxScheme && IsSchemeByte(at(i)))
        ++i;
    // Text that ends within the scheme has no ":" and is no URL.
    if (i == text.size() || i > kMaxScheme || text[i] != ':')
        return false;
    const bool mailto = EqualsIgnoreCase(text.substr(0, i), "mailto");
    size_t from = 0;
    if (text.substr(i, 3) == "://")
        from = i + 3;
    else if (mailto)
        from = i + 1;
    else
        return false;

    size_t end = from;
    while (end < text.size() && !EndsUrl(at(end), separatorClasses))
        ++end;
    size_t stop = from;
    while (stop < end && std::string_view("/?#\\").find(text[stop]) == std::string_view::npos)
        ++stop;
    std::string_view host = text.substr(from, stop - from);
    // The last "@" counts, as the user part may hold one itself.
    if (const size_t user = host.rfind('@'); user != std::string_view::npos)
        host.remove_prefix(user + 1);
    else if (mailto)
        host = {};
    if (!host.empty() && host[0] == '[')
        host = {};
    host = host.substr(0, host.find(':'));
    // A URL without a host still succeeds, so the caller can step over it.
    url.end = end;
    url.host = host;
    return true;
}

}  // namespace velkarn
