#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/filters/FilterVerdict.h"

namespace velkarn {

// How many names of a run each verdict met, and how many survivors the output
// list refused as equal to a name already there.
struct FilterStats {
    std::array<uint64_t, kFilterVerdictCount> m_byVerdict{};
    uint64_t m_nDuplicates = 0;

    void Count(FilterVerdict v) { ++m_byVerdict[static_cast<size_t>(v)]; }
    uint64_t Of(FilterVerdict v) const { return m_byVerdict[static_cast<size_t>(v)]; }
    uint64_t Total() const {
        uint64_t n = 0;
        for (uint64_t c : m_byVerdict)
            n += c;
        return n;
    }
    FilterStats& operator+=(const FilterStats& other) {
        for (size_t i = 0; i < m_byVerdict.size(); ++i)
            m_byVerdict[i] += other.m_byVerdict[i];
        m_nDuplicates += other.m_nDuplicates;
        return *this;
    }
};

}  // namespace velkarn
