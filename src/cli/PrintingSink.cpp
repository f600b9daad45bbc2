#include "cli/PrintingSink.h"

#include "cli/OutputBuffer.h"

namespace velkarn::cli {

size_t PrintingSink::Add(const std::string_view* names, const uint64_t* hashes, size_t n) {
    if (m_addedRoom < n) {
        m_added.reset(new bool[n]);
        m_addedRoom = n;
    }
    const size_t added = m_output.AddNames(names, hashes, n, m_added.get());
    for (size_t i = 0; i < n; ++i)
        if (m_added[i])
            m_out.Line(names[i], m_lineEnd);
    m_count.store(m_output.GetSize(), std::memory_order_relaxed);
    return added;
}

}  // namespace velkarn::cli
