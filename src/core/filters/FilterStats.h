#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/filters/FilterVerdict.h"

namespace velkarn {

// How many names of a run each verdict met, and how many survivors the output
// list refused as equal to a name already there.
struct FilterStats {
    std::array<uint64_t, kFilterVerdictCount> m_byVerdict{};
    uint64_t m_nDuplicates = 0;

    // The names the lookalikes filter matched to each watch word, wherever
    // it ran (a keep run's matches may still fall to a later test or be
    // duplicates), by the word's place in m_lookalikeWords. Both stay empty
    // until a name matches, so a run without the filter carries nothing.
    std::vector<uint64_t> m_lookalikeHits;
    std::shared_ptr<const std::vector<std::string>> m_lookalikeWords;
    // The counts of one batch also keep each match as (the name's place among
    // the names counted, the word), so that a batch cut short can keep the
    // matches of the names before the cut. Merged counts drop them.
    std::vector<std::pair<uint64_t, uint32_t>> m_lookalikeAt;

    void Count(FilterVerdict v) { ++m_byVerdict[static_cast<size_t>(v)]; }
    uint64_t Of(FilterVerdict v) const { return m_byVerdict[static_cast<size_t>(v)]; }
    uint64_t Total() const {
        uint64_t n = 0;
        for (uint64_t c : m_byVerdict)
            n += c;
        return n;
    }

    // A match of the name about to be counted with words[word].
    void CountLookalike(uint32_t word,
                        const std::shared_ptr<const std::vector<std::string>>& words) {
        if (!m_lookalikeWords)
            m_lookalikeWords = words;
        if (m_lookalikeHits.size() < words->size())
            m_lookalikeHits.resize(words->size());
        ++m_lookalikeHits[word];
        m_lookalikeAt.emplace_back(Total(), word);
    }
    // The matches of the first names of a batch's counts.
    void KeepLookalikesOf(const FilterStats& batch, uint64_t names) {
        for (const std::pair<uint64_t, uint32_t>& match : batch.m_lookalikeAt) {
            if (match.first >= names)
                continue;
            if (!m_lookalikeWords)
                m_lookalikeWords = batch.m_lookalikeWords;
            if (m_lookalikeHits.size() < m_lookalikeWords->size())
                m_lookalikeHits.resize(m_lookalikeWords->size());
            ++m_lookalikeHits[match.second];
            m_lookalikeAt.push_back(match);
        }
    }

    FilterStats& operator+=(const FilterStats& other) {
        for (size_t i = 0; i < m_byVerdict.size(); ++i)
            m_byVerdict[i] += other.m_byVerdict[i];
        m_nDuplicates += other.m_nDuplicates;
        if (!other.m_lookalikeHits.empty()) {
            if (!m_lookalikeWords)
                m_lookalikeWords = other.m_lookalikeWords;
            if (m_lookalikeHits.size() < other.m_lookalikeHits.size())
                m_lookalikeHits.resize(other.m_lookalikeHits.size());
            for (size_t i = 0; i < other.m_lookalikeHits.size(); ++i)
                m_lookalikeHits[i] += other.m_lookalikeHits[i];
        }
        return *this;
    }
};

}  // namespace velkarn
