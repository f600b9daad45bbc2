#pragma once

#include <iconv.h>

#include <string>

namespace velkarn::test {

// The bytes converted by glibc's iconv, an implementation other than the
// program's; a text the tests can see is wrong when it fails.
inline std::string Iconv(const char* from, const char* to, const std::string& bytes) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return "iconv_open failed";
    std::string in = bytes;
    std::string out(bytes.size() * 4 + 8, '\0');
    char* inp = in.data();
    size_t inLeft = in.size();
    char* outp = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        return "iconv failed";
    out.resize(out.size() - outLeft);
    return out;
}

// The text as Windows' Notepad saves "Unicode": UTF-16LE after its mark.
inline std::string Utf16Le(const std::string& utf8) {
    return std::string("\xFF\xFE", 2) + Iconv("UTF-8", "UTF-16LE", utf8);
}

}  // namespace velkarn::test
