#pragma once

#include <string_view>

namespace velkarn {

// "Valid Host Names": a name a resolver could look up. Its labels, in their
// ASCII form (an international label as its xn-- punycode), are 1 to 63
// bytes of letters, digits and hyphens with no hyphen at either end, and the
// whole name at most 253 bytes; one final full stop (the root) is allowed.
// An international name must convert to that form (IDNA 2008), and an xn--
// label must decode to one. An IPv4 address (labels of digits only) or an
// IPv6 one (its colons) is no host name.
class HostNameFilter {
public:
    static constexpr size_t kMaxLabelBytes = 63;
    static constexpr size_t kMaxNameBytes = 253;

    static bool IsValid(std::string_view name);

private:
    // The test of a name already in its ASCII form.
    static bool IsValidAscii(std::string_view name);
};

}  // namespace velkarn
