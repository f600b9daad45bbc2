/*
 * Decides whether a name has the form of a host name by walking its labels once. A name with bytes
 * of 0x80 or above is first converted by libidn2, and the result goes through the same walk, so
 * both kinds meet the same limits. An xn-- label must also survive being decoded and encoded
 * again.
 */
#include "core/filters/HostNameFilter.h"

#include <idn2.h>

#include <string>

namespace velkarn {

namespace {

// Used in both directions, so the round trip in Decodes compares like with like.
constexpr int kIdnFlags = IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL;

bool IsLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// True when the xn-- label decodes to an international label that IDNA 2008
// allows and that encodes back to the same label: decoding alone takes any
// punycode, control characters and symbols included.
bool Decodes(std::string_view label) {
    const std::string z(label);
    char* unicode = nullptr;
    if (idn2_to_unicode_8z8z(z.c_str(), &unicode, kIdnFlags) != IDN2_OK)
        return false;
    // A label that decodes to ASCII alone ("xn--abc-") is no international one.
    bool wide = false;
    for (const char* p = unicode; *p; ++p)
        wide |= static_cast<unsigned char>(*p) >= 0x80;
    char* back = nullptr;
    // Without a wide character the encoding is skipped and back stays null, so only unicode needs
    // freeing.
    const bool encodes = wide && idn2_to_ascii_8z(unicode, &back, kIdnFlags) == IDN2_OK;
    idn2_free(unicode);
    if (!encodes)
        return false;
    const std::string_view again(back);
    bool same = again.size() == label.size();
    // Setting bit 0x20 folds the case of letters and leaves digits and hyphens alone: XN-- equals
    // xn--.
    for (size_t i = 0; same && i < label.size(); ++i)
        same = (again[i] | 0x20) == (label[i] | 0x20) || again[i] == label[i];
    idn2_free(back);
    return same;
}

}  // namespace

bool HostNameFilter::IsValidAscii(std::string_view name) {
    if (!name.empty() && name.back() == '.')
        name.remove_suffix(1);
    // The root's full stop is already off, so it does not count towards the 253 bytes.
    if (name.empty() || name.size() > kMaxNameBytes)
        return false;
    bool allDigits = true;
    size_t start = 0;
    for (;;) {
        const size_t dot = name.find('.', start);
        const std::string_view label = name.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (label.empty() || label.size() > kMaxLabelBytes || label.front() == '-' ||
            label.back() == '-')
            return false;
        for (const char c : label) {
            if (!IsLetterOrDigit(c) && c != '-')
                return false;
            // A hyphen clears the flag too: 1-2.3 can pass, 1.2.3 cannot.
            if (c < '0' || c > '9')
                allDigits = false;
        }
        if (label.size() > 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' &&
            label[2] == '-' && label[3] == '-' && !Decodes(label))
            return false;
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return !allDigits;  // 192.168.0.1 is an address
}

bool HostNameFilter::IsValid(std::string_view name) {
    bool ascii = true;
    for (const char c : name)
        ascii &= static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return IsValidAscii(name);
    std::string z(name);
    if (!z.empty() && z.back() == '.')
        z.pop_back();
    // The library reads up to the first NUL, so anything after one would go unjudged.
    if (z.empty() || z.find('\0') != std::string::npos)
        return false;
    char* converted = nullptr;
    if (idn2_to_ascii_8z(z.c_str(), &converted, kIdnFlags) != IDN2_OK)
        return false;
    // The test reads converted in place, so it must come before the free.
    const bool valid = IsValidAscii(converted);
    idn2_free(converted);
    return valid;
}

}  // namespace velkarn
