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
// or two bytes of length, and about eight bytes of table (a 32-bit offset and
// a one-byte tag per slot, at most four fifths of the slots in use). The
// names lie end to end in blocks of 1 MiB; the table is open addressing with
// linear probing, and a tag of seven hash bits settles most probes that miss
// without reading the name. Every answer is confirmed on the bytes: there is
// no false match.
//
// Filled on one thread, then only read: threads may share a set once filled.
class ReferenceNames {
public:
    ReferenceNames();
    ReferenceNames(const ReferenceNames&) = delete;
    ReferenceNames& operator=(const ReferenceNames&) = delete;

    // Adds the name unless it is there; true when it was added. Throws
    // std::length_error when the names outgrow 4 GiB of blocks, and
    // std::bad_alloc when memory runs out; the set is then given up.
    bool Add(std::string_view name);
    bool Contains(std::string_view name) const;

    size_t Size() const { return m_count + m_long.size(); }
    // The bytes the set holds on the heap (blocks and table), for reports.
    size_t MemoryBytes() const;

private:
    static constexpr unsigned kBlockBits = 20;
    static constexpr size_t kBlockSize = size_t{1} << kBlockBits;
    // Longer names are rare (a host name has at most 253 bytes) and kept apart.
    static constexpr size_t kMaxRecordName = 0x7FFF;

    std::string_view NameAt(uint32_t offset) const;
    // The slot holding name, or the empty slot where it would go.
    size_t Find(std::string_view name, uint64_t hash) const;
    void Grow();

    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_used = kBlockSize;         // bytes used in the last block
    std::unique_ptr<uint8_t[]> m_tags;  // 0: empty; else 0x80 | seven hash bits
    std::unique_ptr<uint32_t[]> m_offsets;
    size_t m_mask = 0;  // slots - 1
    size_t m_count = 0;
    std::unordered_set<std::string> m_long;
};

}  // namespace velkarn
