#include "cli/ProgressLine.h"

namespace velkarn::cli {

void ProgressLine::Show(const std::string& text) {
    if (!m_enabled)
        return;
    m_last = std::chrono::steady_clock::now();
    std::string line = "\r" + text;
    // Pad over the rest of a longer line shown before.
    if (text.size() < m_width)
        line.append(m_width - text.size(), ' ');
    m_width = text.size();
    m_err << line << std::flush;
}

void ProgressLine::Clear() {
    if (!m_enabled || m_width == 0)
        return;
    m_err << '\r' << std::string(m_width, ' ') << '\r' << std::flush;
    m_width = 0;
}

}  // namespace velkarn::cli
