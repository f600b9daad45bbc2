#include "core/filters/IdnConversion.h"

#include <array>
#include <cstring>

#include <idn2.h>

#include "core/base/Utf8Text.h"
#include "core/filters/FilterSettings.h"

namespace velkarn {

IdnConversion::IdnConversion(int form, bool shortcuts)
    : m_nForm(form == kIdnToAscii || form == kIdnToUnicode ? form : 0), m_bShortcuts(shortcuts) {}

bool IdnConversion::IsPlainHostName(std::string_view name) {
    // 1: a letter or digit, 2: a hyphen, 3: a full stop, 0: anything else.
    static constexpr auto kKind = [] {
        std::array<uint8_t, 256> k{};
        for (int c = 'a'; c <= 'z'; ++c)
            k[static_cast<size_t>(c)] = 1;
        for (int c = '0'; c <= '9'; ++c)
            k[static_cast<size_t>(c)] = 1;
        k['-'] = 2;
        k['.'] = 3;
        return k;
    }();
    const size_t n = name.size();
    if (n == 0 || n > 253)
        return false;
    const auto* u = reinterpret_cast<const unsigned char*>(name.data());
    auto labelOk = [u](size_t start, size_t end) {
        const size_t len = end - start;
        return len != 0 && len <= 63 && u[start] != '-' && u[end - 1] != '-' &&
               !(len >= 4 && u[start + 2] == '-' && u[start + 3] == '-');
    };
    size_t start = 0;  // of the current label
    for (size_t i = 0; i < n; ++i) {
        const uint8_t kind = kKind[u[i]];
        if (kind == 1)
            continue;
        if (kind == 0)
            return false;
        if (kind == 3) {
            if (!labelOk(start, i))
                return false;
            start = i + 1;
        }
    }
    return labelOk(start, n);
}

FilterVerdict IdnConversion::Convert(char* buf, size_t& n, size_t space, int64_t maxLen) const {
    // The library returns a plain host name unchanged in both forms; the
    // length test that follows judges it as it would the converted one.
    if (m_bShortcuts && IsPlainHostName(std::string_view(buf, n)))
        return FilterVerdict::Passed;
    buf[n] = '\0';
    constexpr int kFlags = IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL;
    char* ascii = nullptr;
    // Both forms go through the ASCII one: that maps and checks the name
    // (UTS #46), so every spelling of a name ends as the same bytes.
    if (idn2_to_ascii_8z(buf, &ascii, kFlags) != IDN2_OK)
        return FilterVerdict::Idn;
    char* result = ascii;
    if (m_nForm == kIdnToUnicode) {
        char* unicode = nullptr;
        const int rc = idn2_to_unicode_8z8z(ascii, &unicode, kFlags);
        idn2_free(ascii);
        if (rc != IDN2_OK)
            return FilterVerdict::Idn;
        result = unicode;
    }
    const size_t len = std::strlen(result);
    FilterVerdict verdict = FilterVerdict::Passed;
    if (static_cast<int64_t>(CountChars(result, len)) > maxLen)
        verdict = FilterVerdict::Length;  // the length test would refuse it anyway
    else if (len > space)
        verdict = FilterVerdict::Idn;
    else {
        std::memcpy(buf, result, len);
        n = len;
    }
    idn2_free(result);
    return verdict;
}

}  // namespace velkarn
