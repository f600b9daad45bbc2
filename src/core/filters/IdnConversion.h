#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/filters/FilterVerdict.h"

namespace velkarn {

// The IDN Form step: international names take one form, ASCII (xn--) or
// Unicode, before any test looks at them, so both spellings of a name come
// out as one. libidn2 does the converting; a plain host name, which it
// returns as it is, is settled without it.
class IdnConversion {
public:
    // form: kIdnToAscii or kIdnToUnicode; anything else converts nothing.
    // Without shortcuts every name goes through the library (for comparison).
    IdnConversion(int form, bool shortcuts);

    int Form() const { return m_nForm; }

    // Converts the name in buf (length n, lower-cased) to the form. Returns
    // Passed with the new name in buf and n; Idn when the name cannot be
    // converted (or its converted form does not fit in space bytes); Length
    // when the converted name has more than maxLen characters. buf must have
    // a byte to spare after n.
    FilterVerdict Convert(char* buf, size_t& n, size_t space, int64_t maxLen) const;

    // Whether libidn2 takes this name as it is (a plain host name: labels of
    // a-z, 0-9 and hyphens, 1 to 63 bytes, no hyphen at either end or in the
    // third and fourth place, 253 bytes at most): then both forms of it are
    // the name itself.
    static bool IsPlainHostName(std::string_view name);

private:
    int m_nForm = 0;
    bool m_bShortcuts = true;
};

}  // namespace velkarn
