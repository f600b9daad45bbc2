#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/OutputBuffer.h"
#include "core/engine/SerStringArray.h"

namespace velkarn::cli {

// Adds the names that passed the filter to the output list and prints each
// name the list accepts, in order. Names are added a batch at a time, so the
// list's index lookups of one batch overlap instead of waiting on one cache
// miss after another; the result is the same as adding them one by one.
class OutputCollector {
public:
    static constexpr size_t kBatch = 256;
    static constexpr size_t kStageLimit = size_t{1} << 16;

    OutputCollector(CSerStringArray& list, OutputBuffer& out, std::string_view lineEnd)
        : m_list(list), m_out(out), m_lineEnd(lineEnd) {
        m_ends.reserve(kBatch);
        m_views.reserve(kBatch);
    }

    void Add(std::string_view name) {
        // A very long name is added where it lies: staging it would copy it.
        if (name.size() > kStageLimit) {
            Flush();
            if (m_list.AddName(name))
                m_out.Line(name, m_lineEnd);
            return;
        }
        m_staged.append(name);
        m_ends.push_back(m_staged.size());
        if (m_ends.size() == kBatch)
            Flush();
    }

    void Flush();

private:
    CSerStringArray& m_list;
    OutputBuffer& m_out;
    std::string_view m_lineEnd;
    std::string m_staged;
    std::vector<size_t> m_ends;
    std::vector<std::string_view> m_views;
    std::array<bool, kBatch> m_added{};
};

}  // namespace velkarn::cli
