#pragma once

#include <chrono>
#include <ostream>
#include <string>

namespace velkarn::cli {

// A line on standard error that shows how far a long command has come. It is
// rewritten in place at most a few times a second and removed at the end.
class ProgressLine {
public:
    ProgressLine(std::ostream& err, bool enabled) : m_err(err), m_enabled(enabled) {}
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine() { Clear(); }

    // True when the line is shown and the last update is old enough for a new one.
    bool Due() const { return m_enabled && std::chrono::steady_clock::now() - m_last >= kInterval; }

    void Show(const std::string& text);
    void Clear();

private:
    static constexpr std::chrono::milliseconds kInterval{250};

    std::ostream& m_err;
    bool m_enabled;
    std::chrono::steady_clock::time_point m_last{};
    size_t m_width = 0;  // length of the text shown, 0 when none
};

}  // namespace velkarn::cli
