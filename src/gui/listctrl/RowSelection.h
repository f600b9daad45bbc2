#pragma once

#include <cstdint>
#include <vector>

namespace velkarn {

// The selected rows of a list as sorted, disjoint, non-adjacent ranges, so
// that selecting all of ten million rows costs one range, not ten million
// entries.
class RowSelection {
public:
    struct Range {
        int first;
        int last;  // inclusive
    };

    void Clear();
    void Add(int first, int last);
    void Remove(int first, int last);
    // Selects the row when it is not selected and the other way round; returns
    // whether it is selected now.
    bool Toggle(int row);
    bool Contains(int row) const;
    // Drops every row from count on.
    void Truncate(int count);

    int64_t Count() const { return m_count; }
    bool IsEmpty() const { return m_ranges.empty(); }
    // The first selected row after the given one (-1: the first of all), or -1.
    int Next(int after) const;
    const std::vector<Range>& Ranges() const { return m_ranges; }

private:
    std::vector<Range> m_ranges;
    int64_t m_count = 0;
};

}  // namespace velkarn
