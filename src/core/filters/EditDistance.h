#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>

namespace velkarn {

// Whether a and b are within d edits of each other, an edit being the
// insertion, deletion or substitution of one unit or the swap of two
// neighbouring units (optimal string alignment, the restricted
// Damerau-Levenshtein distance). Only the band of cells within d of the
// diagonal is computed and the answer is settled as soon as a whole row
// exceeds d, so a pair of unrelated words costs a few rows. Units are bytes
// or code points, whichever C is. d above kMaxEditDistance counts as that.
inline constexpr int kMaxEditDistance = 3;

template <typename C>
bool WithinEditDistance(const C* a, size_t n, const C* b, size_t m, int d) {
    d = std::clamp(d, 0, kMaxEditDistance);
    const auto diff = static_cast<long>(n) - static_cast<long>(m);
    if (std::labs(diff) > d)
        return false;
    if (d == 0)
        return n == m && std::equal(a, a + n, b);
    // Rows of the band: cell k of a row stands for column j = i - d + k.
    constexpr int kWidth = 2 * kMaxEditDistance + 1;
    constexpr int kFar = 1 << 20;
    std::array<int, kWidth + 2> rows[3];
    for (auto& r : rows)
        r.fill(kFar);
    auto* prev2 = &rows[0];
    auto* prev = &rows[1];
    auto* cur = &rows[2];
    // Row 0: the distance from the empty prefix of a to b's first j units.
    for (int k = 0; k < kWidth; ++k) {
        const long j = k - d;
        if (j >= 0 && j <= static_cast<long>(m))
            (*prev)[static_cast<size_t>(k)] = static_cast<int>(j);
    }
    for (size_t i = 1; i <= n; ++i) {
        int best = kFar;
        for (int k = 0; k < 2 * d + 1; ++k) {
            const long j = static_cast<long>(i) - d + k;
            int v = kFar;
            if (j == 0) {
                v = static_cast<int>(i);
            } else if (j > 0 && j <= static_cast<long>(m)) {
                const auto uj = static_cast<size_t>(j);
                const int cost = a[i - 1] == b[uj - 1] ? 0 : 1;
                // Same column one row up is cell k + 1; same row one column
                // left is k - 1; the diagonal is cell k of the row before.
                v = (*prev)[static_cast<size_t>(k)] + cost;
                if (k + 1 < kWidth)
                    v = std::min(v, (*prev)[static_cast<size_t>(k + 1)] + 1);
                if (k > 0)
                    v = std::min(v, (*cur)[static_cast<size_t>(k - 1)] + 1);
                if (i > 1 && uj > 1 && a[i - 1] == b[uj - 2] && a[i - 2] == b[uj - 1])
                    v = std::min(v, (*prev2)[static_cast<size_t>(k)] + 1);
            }
            (*cur)[static_cast<size_t>(k)] = v;
            best = std::min(best, v);
        }
        if (best > d)
            return false;
        auto* spare = prev2;
        prev2 = prev;
        prev = cur;
        cur = spare;
        cur->fill(kFar);
    }
    const long k = static_cast<long>(m) - static_cast<long>(n) + d;
    return (*prev)[static_cast<size_t>(k)] <= d;
}

}  // namespace velkarn
