#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/FilterStats.h"

namespace velkarn {

// A run of input names on their way through a filter run, with what the
// filter made of them: the names stand back to back in one buffer each way,
// so a batch costs no allocation per name and its buffers are reused batch
// after batch.
struct FilterBatch {
    uint64_t m_seq = 0;  // place in the input: batches leave in this order

    std::string m_inBytes;
    std::vector<size_t> m_inEnds;  // end of each input name in m_inBytes

    std::vector<char> m_outBytes;
    std::vector<size_t> m_outEnds;  // end of each name that passed, in m_outBytes
    FilterStats m_stats;            // the verdicts of the names gone through
    // The run was aborted inside this batch: only the names before that
    // point were gone through, and nothing after this batch counts.
    bool m_bCut = false;

    void AddName(std::string_view name) {
        m_inBytes.append(name);
        m_inEnds.push_back(m_inBytes.size());
    }
    size_t InputCount() const { return m_inEnds.size(); }
    std::string_view Input(size_t i) const {
        const size_t begin = i ? m_inEnds[i - 1] : 0;
        return {m_inBytes.data() + begin, m_inEnds[i] - begin};
    }

    size_t PassedCount() const { return m_outEnds.size(); }
    std::string_view Passed(size_t i) const {
        const size_t begin = i ? m_outEnds[i - 1] : 0;
        return {m_outBytes.data() + begin, m_outEnds[i] - begin};
    }

    // Empty again, with the buffers' memory kept.
    void Reset() {
        m_inBytes.clear();
        m_inEnds.clear();
        m_outEnds.clear();
        m_stats = FilterStats{};
        m_bCut = false;
    }
};

}  // namespace velkarn
