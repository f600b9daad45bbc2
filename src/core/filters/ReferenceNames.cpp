#include "core/filters/ReferenceNames.h"

#include <cstring>
#include <memory>
#include <stdexcept>

#include "core/base/CaseFold.h"

namespace velkarn {

namespace {

uint8_t Tag(uint64_t hash) {
    return static_cast<uint8_t>(0x80 | (hash >> 57));
}

constexpr size_t kFirstSlots = 1024;

// Slots for this many names at no more than four fifths in use.
size_t SlotsFor(size_t names) {
    size_t slots = kFirstSlots;
    while (slots / 5 * 4 < names)
        slots *= 2;
    return slots;
}

}  // namespace

ReferenceNames::ReferenceNames() {
    Rehash(kFirstSlots);
}

ReferenceNames::ReferenceNames(unsigned shardBits) : ReferenceNames() {
    if (shardBits > kMaxShardBits)
        shardBits = kMaxShardBits;
    if (shardBits == 0)
        return;
    m_shards.reserve(size_t{1} << shardBits);
    for (size_t i = 0; i < (size_t{1} << shardBits); ++i)
        m_shards.push_back(std::make_unique<ReferenceNames>());
    m_shardMask = (1u << shardBits) - 1;
}

size_t ReferenceNames::Size() const {
    size_t size = m_count + m_long.size();
    for (const auto& shard : m_shards)
        size += shard->Size();
    return size;
}

// The names are cleaned before they get here, so their bytes are compared
// as they are.
uint64_t ReferenceNames::Hash(std::string_view s) {
    constexpr uint64_t k = 0x9E3779B97F4A7C15ULL;
    uint64_t h = s.size() * k;
    const char* p = s.data();
    size_t n = s.size();
    while (n >= 8) {
        h = (h ^ LoadWord(p)) * k;
        h ^= h >> 29;
        p += 8;
        n -= 8;
    }
    if (n)
        h = (h ^ LoadTail(p, n)) * k;
    return Fmix64(h);
}

void ReferenceNames::Prefetch(uint64_t hash) const {
    if (!m_shards.empty())
        return m_shards[ShardOf(hash)]->Prefetch(hash);
#if defined(__GNUC__)
    __builtin_prefetch(m_slots.get() + (static_cast<size_t>(hash) & m_mask) * kSlotBytes);
#else
    (void)hash;
#endif
}

size_t ReferenceNames::MemoryBytes() const {
    size_t bytes = m_blocks.size() * kBlockSize + (m_mask + 1) * kSlotBytes;
    for (const auto& shard : m_shards)
        bytes += shard->MemoryBytes();
    for (const std::string& name : m_long)
        bytes += name.capacity() + sizeof(name);
    return bytes;
}

std::string_view ReferenceNames::NameAt(uint32_t offset) const {
    const char* p = m_blocks[offset >> kBlockBits].get() + (offset & (kBlockSize - 1));
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    // One byte of length below 128, else two with the high bit set in the first.
    if (u[0] < 0x80)
        return {p + 1, u[0]};
    return {p + 2, (static_cast<size_t>(u[0] & 0x7F) << 8) | u[1]};
}

size_t ReferenceNames::Find(std::string_view name, uint64_t hash) const {
    const uint8_t tag = Tag(hash);
    for (size_t i = static_cast<size_t>(hash) & m_mask;; i = (i + 1) & m_mask) {
        const uint8_t* slot = m_slots.get() + i * kSlotBytes;
        if (slot[0] == 0)
            return i;
        if (slot[0] == tag) {
            uint32_t offset = 0;
            std::memcpy(&offset, slot + 1, 4);
            const std::string_view there = NameAt(offset);
            if (there.size() == name.size() &&
                std::memcmp(there.data(), name.data(), name.size()) == 0)
                return i;
        }
    }
}

void ReferenceNames::Place(size_t i, uint8_t tag, uint32_t offset) {
    uint8_t* slot = m_slots.get() + i * kSlotBytes;
    slot[0] = tag;
    std::memcpy(slot + 1, &offset, 4);
}

bool ReferenceNames::Contains(std::string_view name) const {
    return Contains(name, Hash(name));
}

bool ReferenceNames::Contains(std::string_view name, uint64_t hash) const {
    if (!m_shards.empty())
        return m_shards[ShardOf(hash)]->Contains(name, hash);
    if (name.size() > kMaxRecordName)
        return m_long.count(std::string(name)) != 0;
    return m_slots[Find(name, hash) * kSlotBytes] != 0;
}

void ReferenceNames::Reserve(size_t names) {
    if (!m_shards.empty()) {
        // The hash spreads names evenly; a little more room than an even share.
        for (auto& shard : m_shards)
            shard->Reserve(names / m_shards.size() + names / m_shards.size() / 8 + 1);
        return;
    }
    const size_t slots = SlotsFor(names);
    if (slots > m_mask + 1)
        Rehash(slots);
}

void ReferenceNames::Rehash(size_t slots) {
    // The old table goes first, so the two are never held at once: the names
    // are walked in the blocks instead, in the order they were added, which
    // also reads memory in order rather than at random.
    m_slots.reset();
    m_slots.reset(new uint8_t[slots * kSlotBytes]());
    m_mask = slots - 1;
    // Placed a few names behind their prefetch, as the loaders add them.
    constexpr size_t kAhead = 16;
    uint64_t hashes[kAhead];
    uint32_t offsets[kAhead];
    size_t pending = 0;
    auto place = [&](size_t k) {
        size_t i = static_cast<size_t>(hashes[k]) & m_mask;
        while (m_slots[i * kSlotBytes] != 0)
            i = (i + 1) & m_mask;
        Place(i, Tag(hashes[k]), offsets[k]);
    };
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        const size_t end = b + 1 == m_blocks.size() ? m_used : kBlockSize;
        size_t pos = 0;
        while (pos < end) {
            const auto offset = static_cast<uint32_t>((b << kBlockBits) | pos);
            const std::string_view name = NameAt(offset);
            if (name.empty())
                break;  // the rest of the block was left unused
            if (pending == kAhead) {
                for (size_t k = 0; k < kAhead; ++k)
                    place(k);
                pending = 0;
            }
            hashes[pending] = Hash(name);
            offsets[pending] = offset;
            Prefetch(hashes[pending]);
            ++pending;
            pos = static_cast<size_t>(name.data() - m_blocks[b].get()) + name.size();
        }
    }
    for (size_t k = 0; k < pending; ++k)
        place(k);
}

bool ReferenceNames::Add(std::string_view name, uint64_t hash) {
    if (name.empty())
        return false;  // no name is empty
    if (!m_shards.empty())
        return m_shards[ShardOf(hash)]->Add(name, hash);
    if (name.size() > kMaxRecordName)
        return m_long.emplace(name).second;
    const size_t slot = Find(name, hash);
    if (m_slots[slot * kSlotBytes] != 0)
        return false;
    const size_t record = name.size() + (name.size() < 0x80 ? 1 : 2);
    if (kBlockSize - m_used < record) {
        // A zero length byte marks the unused end of a block.
        if (m_used < kBlockSize)
            m_blocks.back()[m_used] = 0;
        if (m_blocks.size() >= (size_t{1} << (32 - kBlockBits)))
            throw std::length_error("the names take more than 4 GiB");
        m_blocks.emplace_back(new char[kBlockSize]);
        m_used = 0;
    }
    const size_t b = m_blocks.size() - 1;
    char* p = m_blocks[b].get() + m_used;
    const auto offset = static_cast<uint32_t>((b << kBlockBits) | m_used);
    if (name.size() < 0x80) {
        *p++ = static_cast<char>(name.size());
    } else {
        *p++ = static_cast<char>(0x80 | (name.size() >> 8));
        *p++ = static_cast<char>(name.size() & 0xFF);
    }
    std::memcpy(p, name.data(), name.size());
    m_used += record;
    ++m_count;
    if (m_count > (m_mask + 1) / 5 * 4)
        Rehash((m_mask + 1) * 2);  // places the new name too
    else
        Place(slot, Tag(hash), offset);
    return true;
}

}  // namespace velkarn
