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
// needs another shard. What is left to one thread is the append of the names
// found new, in input order, and the few names whose probe runs past the end
// of their shard. The list, its order and its index come out as AddNames
// leaves them.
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
    // gives their slots their element numbers (shard by shard, through
    // runParts when given) and returns how many they were; added[i], when
    // given, says whether names[i] was added.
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
    void Decide(size_t i, size_t end, size_t& used) noexcept;
    // Where part p's names start: the names are cut into m_shards parts in
    // input order for the append.
    size_t PartBegin(unsigned part) const;
    // Copies the new names of one part to their places at the end of the list.
    void Append(unsigned part) noexcept;
    // Writes the final element numbers into the slots the shard's new names
    // took (a left-over name's slot may lie beyond the shard; none is
    // written twice).
    void Renumber(unsigned shard) noexcept;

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
    std::vector<uint32_t> m_index1;    // a new name's element number + 1
    std::vector<size_t> m_usedSlots;   // per shard: slots it filled
    std::vector<uint32_t> m_order;     // the names' places, shard by shard
    std::vector<uint32_t> m_place;     // per name: its place in m_order
    std::vector<size_t> m_shardStart;  // per shard: where its names start in m_order
    std::vector<size_t> m_fill;        // per shard: the next place to fill in m_order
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
