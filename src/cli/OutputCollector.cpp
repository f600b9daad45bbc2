/*
 * Rebuilds the views of a staged batch from its end offsets, adds them to the list in one call and
 * prints those it accepted.
 */
#include "cli/OutputCollector.h"

namespace velkarn::cli {

void OutputCollector::Flush() {
    if (m_ends.empty())
        return;
    // Views are cut only now, because an append to m_staged may move its text.
    m_views.clear();
    size_t begin = 0;
    for (size_t end : m_ends) {
        m_views.emplace_back(m_staged.data() + begin, end - begin);
        begin = end;
    }
    m_list.AddNames(m_views.data(), m_views.size(), m_added.data());
    for (size_t i = 0; i < m_views.size(); ++i)
        if (m_added[i])
            m_out.Line(m_views[i], m_lineEnd);
    m_staged.clear();
    m_ends.clear();
}

}  // namespace velkarn::cli
