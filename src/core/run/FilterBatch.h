#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/filters/FilterStats.h"
#include "core/filters/FilterVerdict.h"

namespace velkarn {

class SeparatorSet;

// A run of input names on their way through a filter run, with what the
// filter made of them: the names stand back to back in one buffer each way,
// so a batch costs no allocation per name and its buffers are reused batch
// after batch.
struct FilterBatch {
    uint64_t m_seq = 0;  // place in the input: batches leave in this order

    std::string m_inBytes;
    std::vector<size_t> m_inEnds;  // end of each input name in m_inBytes
    // Text of whole names not yet cut, after the names above: the thread
    // that tests the batch cuts it at m_textSeps and adds its names to them.
    std::string m_text;
    const SeparatorSet* m_textSeps = nullptr;

    std::vector<char> m_outBytes;
    std::vector<size_t> m_outEnds;  // end of each name that passed, in m_outBytes
    // FoldedHash of each name that passed, worked out beside the test so the
    // thread that adds the names to the output list need not.
    std::vector<uint64_t> m_outHashes;
    std::vector<FilterVerdict> m_verdicts;  // of each name gone through, in order
    FilterStats m_stats;                    // the verdicts of the names gone through
    // The run was aborted inside this batch: only the names before that
    // point were gone through, and nothing after this batch counts.
    bool m_bCut = false;

    void AddName(std::string_view name) {
        m_inBytes.append(name);
        m_inEnds.push_back(m_inBytes.size());
    }
    size_t InputCount() const { return m_inEnds.size(); }
    bool Empty() const { return m_inEnds.empty() && m_text.empty(); }
    std::string_view Input(size_t i) const {
        const size_t begin = i ? m_inEnds[i - 1] : 0;
        return {m_inBytes.data() + begin, m_inEnds[i] - begin};
    }

    size_t PassedCount() const { return m_outEnds.size(); }
    std::string_view Passed(size_t i) const {
        const size_t begin = i ? m_outEnds[i - 1] : 0;
        return {m_outBytes.data() + begin, m_outEnds[i] - begin};
    }
    const uint64_t* PassedHashes() const { return m_outHashes.data(); }

    // Cuts the batch before the name that gave the passed name kept (after
    // every name when kept is PassedCount()), as if the run had been aborted
    // there: the counts become those of the names before it.
    void CutBeforePassed(size_t kept) {
        FilterStats stats;
        size_t seen = 0;
        size_t i = 0;
        for (; i < m_verdicts.size(); ++i) {
            if (m_verdicts[i] == FilterVerdict::Passed && seen++ == kept)
                break;
            stats.Count(m_verdicts[i]);
        }
        m_verdicts.resize(i);
        m_outEnds.resize(std::min(kept, m_outEnds.size()));
        m_outHashes.resize(m_outEnds.size());
        m_stats = stats;
        m_bCut = true;
    }

    // Empty again, with the buffers' memory kept.
    void Reset() {
        m_inBytes.clear();
        m_inEnds.clear();
        m_text.clear();
        m_outEnds.clear();
        m_outHashes.clear();
        m_verdicts.clear();
        m_stats = FilterStats{};
        m_bCut = false;
    }
};

}  // namespace velkarn
