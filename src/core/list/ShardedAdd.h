#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/base/PartRunner.h"

namespace velkarn {

class CSerStringArray;

// Adds a run of names to a list without duplicates, with the index lookups
// spread over threads. The list's index is cut by hash into shards, each a
// range of its slots: the names whose home slot lies in a shard are decided
// there, in input order, by one thread at a time, and no two shards touch the
// same slot. Equal names hash alike, so "is this the first of its kind" never
// needs another shard. The names found new are then counted, copied to the
// list's end and numbered in parts of the input, side by side; what is left
// to one thread is summing the parts' shares and the few names whose probe
// runs past the end of their shard. The list, its order and its index come
// out as AddNames leaves them.
//
// Begin, then RunShard for every shard (side by side, each once), then
// Finish; the names and the list must not change in between.
class ShardedAdd {
public:
    ShardedAdd();
    ~ShardedAdd();
    ShardedAdd(const ShardedAdd&) = delete;
    ShardedAdd& operator=(const ShardedAdd&) = delete;

    // Prepares adding count names (hashes[i]: FoldedHash(names[i])) to the
    // list in up to `shards` shards and returns the number of shards to run.
    // Every allocation the add makes in the list happens here, so when memory
    // runs out the list is as it was. A larger index is built through
    // runParts when given.
    unsigned Begin(CSerStringArray& list, const std::string_view* names, const uint64_t* hashes,
                   size_t count, unsigned shards, const PartRunner* runParts = nullptr);
    // Decides the names of one shard. Allocates nothing and throws nothing.
    void RunShard(unsigned shard) noexcept;
    // Decides the names left over, appends the new ones in input order,
    // gives their slots their element numbers (in parts of the input,
    // through runParts when given) and returns how many they were; added[i],
    // when given, says whether names[i] was added.
    size_t Finish(bool* added = nullptr, const PartRunner* runParts = nullptr);
    // Returns once the pages a Finish with runParts had mapped ahead of the
    // list's end (on a thread of its own) are mapped: until then the list
    // must not move, shrink or go (Begin and the end of this object settle
    // by themselves).
    void Settle();
    // Names of the last Finish whose probe ran past the end of their shard.
    size_t LeftOver() const { return m_leftOver; }

private:
    enum : uint8_t { kDuplicate, kNew, kLeftOver };
    // A thread of its own that maps the fresh pages the list's names and
    // offsets are about to take while the shards are decided, so the
    // thread that appends finds them ready (a fresh page costs the kernel
    // more to clear than the names cost to copy).
    class MapAheadThread;
    // With a large list: hands the pages ahead of the list's end to that
    // thread, enough for a few more runs of this size.
    void MapAhead(size_t bytes, size_t count);

    std::string_view NameOf(uint32_t index1) const;
    size_t ShardBegin(unsigned shard) const;
    unsigned ShardOf(uint64_t hash, unsigned bits) const;
    void Decide(size_t i, size_t end, size_t& used, size_t& leftOver) noexcept;
    // Where part p's names start: the names are cut into m_shards parts in
    // input order for the append.
    size_t PartBegin(unsigned part) const;
    // Counts the new names of one part and their bytes (into m_partNames
    // and m_partBytes) and sets their added flags.
    void Count(unsigned part, bool* added) noexcept;
    // Sorts one part's names by shard into its share of m_order, and sums
    // their bytes into m_partBytes.
    void SortPart(unsigned part) noexcept;
    // Copies the new names of one part to their places at the end of the
    // list, and writes their final element numbers into the slots they took
    // (each new name has a slot of its own, so no two parts write the same).
    void Append(unsigned part) noexcept;

    CSerStringArray* m_list = nullptr;
    const std::string_view* m_names = nullptr;
    const uint64_t* m_hashes = nullptr;
    size_t m_count = 0;
    // The list's size at Begin. A slot filled by this run of names holds the
    // name's place in the run after it, until Finish numbers the new ones.
    uint32_t m_base = 0;
    unsigned m_shards = 0;
    // Whole run on one thread, as AddNames does it.
    bool m_serial = false;
    size_t m_leftOver = 0;
    // By place in m_order (a shard's names side by side): kDuplicate, kNew
    // or kLeftOver, and for a new name the slot it took.
    std::vector<uint8_t> m_state;
    std::vector<uint32_t> m_slotOf;
    std::vector<size_t> m_usedSlots;    // per shard: slots it filled
    std::vector<size_t> m_leftInShard;  // per shard: names it left over
    std::vector<uint32_t> m_order;      // the names' places: part by part, shard by shard in each
    std::vector<uint32_t> m_place;      // per name: its place in m_order
    // Per part of the input, shards + 1 places in m_order: where the part's
    // names of each shard start, then the part's end.
    std::vector<size_t> m_cells;
    std::vector<size_t> m_fill;  // per part and shard: the next place to fill in m_order
    // For the append, per part and one past the last: the new names before
    // the part, and their bytes.
    std::vector<size_t> m_partNames;
    std::vector<uint64_t> m_partBytes;
    uint64_t m_bytesBefore = 0;  // the list's bytes before the new names
    char* m_toBytes = nullptr;   // where the new names' bytes go
    uint64_t* m_toOffsets = nullptr;
    // Started at the first large list.
    std::unique_ptr<MapAheadThread> m_mapAhead;
};

}  // namespace velkarn
