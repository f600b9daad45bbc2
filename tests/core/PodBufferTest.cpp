#include "core/base/PodBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>

using velkarn::PodBuffer;

namespace {
// Blocks from 8 MiB on get an address range of their own; these sizes lie on
// both sides of that.
constexpr size_t kSmall = size_t{1} << 16;  // 512 KiB of values
constexpr size_t kLarge = size_t{3} << 20;  // 24 MiB of values

uint64_t ValueAt(size_t i) {
    return i * 0x9E3779B97F4A7C15ULL;
}

bool HoldsValues(const PodBuffer<uint64_t>& b, size_t count) {
    if (b.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (b[i] != ValueAt(i))
            return false;
    return true;
}
}  // namespace

TEST(PodBuffer, KeepsItsValuesAsItGrowsAndShrinksAcrossTheLargeBlockSize) {
    PodBuffer<uint64_t> b;
    for (size_t i = 0; i < kLarge; ++i)
        b.push_back(ValueAt(i));
    EXPECT_TRUE(HoldsValues(b, kLarge));
    // Extend and Append past the end, then cut back to small and grow again.
    const uint64_t more[3] = {ValueAt(kLarge), ValueAt(kLarge + 1), ValueAt(kLarge + 2)};
    b.Append(more, 3);
    *b.Extend(1) = ValueAt(kLarge + 3);
    EXPECT_TRUE(HoldsValues(b, kLarge + 4));

    b.Resize(kLarge / 2);
    b.ShrinkToFit();  // stays large: shrinks in place
    EXPECT_EQ(b.capacity(), kLarge / 2);
    EXPECT_TRUE(HoldsValues(b, kLarge / 2));
    b.Resize(kSmall);
    b.ShrinkToFit();  // back to an ordinary block
    EXPECT_EQ(b.capacity(), kSmall);
    EXPECT_TRUE(HoldsValues(b, kSmall));
    for (size_t i = kSmall; i < kLarge; ++i)
        b.push_back(ValueAt(i));
    EXPECT_TRUE(HoldsValues(b, kLarge));
}

TEST(PodBuffer, ALargeBlockGrowsInPlace) {
    PodBuffer<uint64_t> b;
    b.Resize(kLarge);
    const uint64_t* where = b.data();
    // Well past its size, but inside the range it was given.
    for (size_t i = 0; i < kLarge; ++i)
        b.push_back(i);
    b.Reserve(3 * kLarge);
#if defined(__linux__)
    EXPECT_EQ(b.data(), where);
#else
    (void)where;
#endif
    EXPECT_EQ(b.size(), 2 * kLarge);
    EXPECT_EQ(b[2 * kLarge - 1], kLarge - 1);
}

// Room made for a known count takes that many values without moving, and
// the block still grows past it with its values kept.
TEST(PodBuffer, AnExactReservationHoldsItsValuesAndGrowsPastThem) {
    PodBuffer<uint64_t> b;
    b.push_back(ValueAt(0));
    b.ReserveExact(kLarge);
    EXPECT_EQ(b.capacity(), kLarge);
    const uint64_t* where = b.data();
    for (size_t i = 1; i < kLarge; ++i)
        b.push_back(ValueAt(i));
    EXPECT_EQ(b.data(), where);
    EXPECT_EQ(b.capacity(), kLarge);
    for (size_t i = kLarge; i < 2 * kLarge; ++i)
        b.push_back(ValueAt(i));
    EXPECT_TRUE(HoldsValues(b, 2 * kLarge));
    b.ReserveExact(kSmall);  // less than it holds: nothing changes
    EXPECT_TRUE(HoldsValues(b, 2 * kLarge));
}

TEST(PodBuffer, CopiesSwapsAndReleasesLargeBlocks) {
    PodBuffer<uint64_t> large;
    for (size_t i = 0; i < kLarge; ++i)
        large.push_back(ValueAt(i));
    PodBuffer<uint64_t> small;
    for (size_t i = 0; i < kSmall; ++i)
        small.push_back(ValueAt(i));

    PodBuffer<uint64_t> copy(large);
    EXPECT_TRUE(HoldsValues(copy, kLarge));
    copy = small;  // a large block takes a small one's values
    EXPECT_TRUE(HoldsValues(copy, kSmall));
    large.Swap(small);
    EXPECT_TRUE(HoldsValues(large, kSmall));
    EXPECT_TRUE(HoldsValues(small, kLarge));
    PodBuffer<uint64_t> moved(std::move(small));
    EXPECT_TRUE(HoldsValues(moved, kLarge));
    moved.Release();
    EXPECT_EQ(moved.size(), 0u);
    EXPECT_EQ(moved.capacity(), 0u);
    moved.push_back(ValueAt(0));
    EXPECT_TRUE(HoldsValues(moved, 1));
}

// Values counted as mapped ahead by another thread are not mapped again by
// the appends, and keep what is written into them; the span handed out ends
// at the capacity and is handed out once.
TEST(PodBuffer, ValuesTakenToMapAheadAreHandedOutOnceAndWriteAsAny) {
    PodBuffer<uint64_t> b;
    b.Reserve(kLarge);
    b.Extend(10)[0] = ValueAt(0);
    const auto [p, n] = b.TakeUnmapped(b.capacity() + 100);
    EXPECT_EQ(p, b.data() + b.MappedAhead() - n + 10);
    EXPECT_EQ(b.MappedAhead(), b.capacity() - 10);
    EXPECT_EQ(p + n, b.data() + b.capacity());
    EXPECT_EQ(b.TakeUnmapped(b.capacity()).second, 0u);
    b.clear();
    for (size_t i = 0; i < kLarge; ++i)
        b.push_back(ValueAt(i));
    EXPECT_TRUE(HoldsValues(b, kLarge));
    EXPECT_EQ(b.MappedAhead(), b.capacity() - kLarge);
}
