#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace velkarn {

// A set of names held exactly, for the reject and keep lists: tens of millions
// of them must fit beside the run, so each distinct name costs its bytes, one
// or two bytes of length, and five bytes per slot of table (a one-byte tag
// and a 32-bit offset, side by side so that one cache line serves both; at
// most four fifths of the slots in use). The names lie end to end in blocks
// of 1 MiB; the table is open addressing with linear probing, and the tag,
// seven bits of the hash, settles most probes without reading a name. Every
// answer is confirmed on the bytes: there is no false match.
//
// Filled on one thread, then only read: threads may share a set once filled.
// A set made of shards (Sharded) is filled on many threads, each shard by one
// at a time, a name going to the shard its hash picks; read, it is one set.
class ReferenceNames {
public:
    ReferenceNames();
    // An empty set of 2^bits shards (bits at most kMaxShardBits).
    explicit ReferenceNames(unsigned shardBits);
    ReferenceNames(const ReferenceNames&) = delete;
    ReferenceNames& operator=(const ReferenceNames&) = delete;

    // Room for this many names without growing the table (growing rehashes
    // every name).
    void Reserve(size_t names);

    // Adds the name unless it is there; true when it was added. Throws
    // std::length_error when the names outgrow 4 GiB of blocks, and
    // std::bad_alloc when memory runs out; the set is then given up.
    bool Add(std::string_view name) { return Add(name, Hash(name)); }
    bool Contains(std::string_view name) const;

    // For a loop that adds many names: Prefetch with a name's hash a few
    // names ahead of its Add, so that the table's memory is on its way
    // meanwhile.
    static uint64_t Hash(std::string_view name);
    void Prefetch(uint64_t hash) const;
    bool Add(std::string_view name, uint64_t hash);

    static constexpr unsigned kMaxShardBits = 8;
    unsigned Shards() const { return static_cast<unsigned>(m_shards.size()); }
    // The shard a name of this hash belongs in, and that shard, to be filled
    // by Add as a set of its own. Bits that neither the slot nor the tag
    // use pick it, so that a shard's names still spread over its table.
    unsigned ShardOf(uint64_t hash) const {
        return static_cast<unsigned>(hash >> 40) & m_shardMask;
    }
    ReferenceNames& Shard(unsigned shard) { return *m_shards[shard]; }

    size_t Size() const;
    // The bytes the set holds on the heap (blocks and table), for reports.
    size_t MemoryBytes() const;

private:
    static constexpr unsigned kBlockBits = 20;
    static constexpr size_t kBlockSize = size_t{1} << kBlockBits;
    static constexpr size_t kSlotBytes = 5;
    // Longer names are rare (a host name has at most 253 bytes) and kept apart.
    static constexpr size_t kMaxRecordName = 0x7FFF;

    std::string_view NameAt(uint32_t offset) const;
    // The slot holding name, or the empty slot where it would go.
    size_t Find(std::string_view name, uint64_t hash) const;
    bool Contains(std::string_view name, uint64_t hash) const;
    void Place(size_t slot, uint8_t tag, uint32_t offset);
    void Rehash(size_t slots);

    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_used = kBlockSize;  // bytes used in the last block
    // Per slot: the tag (0: empty; else 0x80 | seven hash bits), then the
    // name's offset, blocks << 20 | place in the block.
    std::unique_ptr<uint8_t[]> m_slots;
    size_t m_mask = 0;  // slots - 1
    size_t m_count = 0;
    std::unordered_set<std::string> m_long;
    std::vector<std::unique_ptr<ReferenceNames>> m_shards;  // none: the set is its own table
    unsigned m_shardMask = 0;
};

}  // namespace velkarn
