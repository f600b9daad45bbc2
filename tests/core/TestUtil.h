/*
 * Helpers for tests: exact bytes built from integers, a hex form that makes failures readable, a
 * list's stored record as a string, and a scratch folder tied to an object's lifetime.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>

#include "core/list/SerStringArray.h"
#include "core/storage/Archive.h"

namespace velkarn::test {

inline std::string Bytes(std::initializer_list<int> bytes) {
    // Bytes are pushed one by one, so a 0 stays in the string, where a plain literal would end at
    // it.
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

inline std::string Hex(std::string_view s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (!out.empty())
            out.push_back(' ');
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

inline std::string Store(const CSerStringArray& list) {
    std::string out;
    StringSink sink(out);
    Archive ar(sink);
    list.Store(ar);
    // Closed here because the sink writes into out, which must be complete before it is returned.
    ar.Close();
    return out;
}

// A folder of the test's own, removed with the object.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        m_path = std::filesystem::temp_directory_path() /
                 ("velkarn-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        // With an error_code, a failed removal cannot throw out of the destructor and end the test
        // program.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

}  // namespace velkarn::test
