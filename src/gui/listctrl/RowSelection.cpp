/*
 * Keeps a set of row numbers as sorted inclusive ranges with at least one free row between
 * neighbours. Add() merges ranges and Remove() splits them, both keeping m_count in step, and the
 * lookups rely on the order for their binary search. Rows are not checked against a list's length;
 * Truncate() cuts off those past its end.
 */
#include "gui/listctrl/RowSelection.h"

#include <algorithm>
#include <utility>

namespace velkarn {

namespace {
// In 64 bits, as the range from 0 to INT_MAX has one row more than an int can hold.
int64_t Size(const RowSelection::Range& r) {
    return int64_t{r.last} - r.first + 1;
}
}  // namespace

void RowSelection::Clear() {
    m_ranges.clear();
    m_count = 0;
}

void RowSelection::Add(int first, int last) {
    if (first > last)
        std::swap(first, last);
    // The first range that touches or follows [first, last].
    auto it = std::lower_bound(m_ranges.begin(), m_ranges.end(), first,
                               [](const Range& r, int row) { return int64_t{r.last} + 1 < row; });
    // Adding 4 to 6 to the ranges 1 to 3 and 7 to 9 swallows both neighbours and leaves 1 to 9;
    // the count goes 6, 3, 0, 9.
    Range merged{first, last};
    auto end = it;
    while (end != m_ranges.end() && int64_t{end->first} <= int64_t{last} + 1) {
        merged.first = std::min(merged.first, end->first);
        merged.last = std::max(merged.last, end->last);
        m_count -= Size(*end);
        ++end;
    }
    it = m_ranges.erase(it, end);
    m_ranges.insert(it, merged);
    m_count += Size(merged);
}

void RowSelection::Remove(int first, int last) {
    if (first > last)
        std::swap(first, last);
    auto it = std::lower_bound(m_ranges.begin(), m_ranges.end(), first,
                               [](const Range& r, int row) { return r.last < row; });
    while (it != m_ranges.end() && it->first <= last) {
        m_count -= Size(*it);
        const Range old = *it;
        it = m_ranges.erase(it);
        // What remains on the right goes in first and the left part before it, which keeps the
        // order. Removing 4 to 5 from 2 to 9 leaves 2 to 3 and 6 to 9.
        if (old.last > last) {
            it = m_ranges.insert(it, Range{last + 1, old.last});
            m_count += Size(*it);
        }
        if (old.first < first) {
            it = m_ranges.insert(it, Range{old.first, first - 1});
            m_count += Size(*it);
            ++it;
        }
        if (old.last > last)
            break;
    }
}

bool RowSelection::Toggle(int row) {
    if (Contains(row)) {
        Remove(row, row);
        return false;
    }
    Add(row, row);
    return true;
}

bool RowSelection::Contains(int row) const {
    auto it = std::lower_bound(m_ranges.begin(), m_ranges.end(), row,
                               [](const Range& r, int value) { return r.last < value; });
    return it != m_ranges.end() && it->first <= row;
}

void RowSelection::Truncate(int count) {
    if (!m_ranges.empty() && m_ranges.back().last >= count)
        Remove(std::max(count, 0), m_ranges.back().last);
}

int RowSelection::Next(int after) const {
    const int row = after < 0 ? 0 : after + 1;
    auto it = std::lower_bound(m_ranges.begin(), m_ranges.end(), row,
                               [](const Range& r, int value) { return r.last < value; });
    if (it == m_ranges.end())
        return -1;
    // The start may lie inside a range: with 3 to 6 selected, Next(4) gives 5.
    return std::max(it->first, row);
}

}  // namespace velkarn
