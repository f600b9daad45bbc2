#include "core/engine/ReferenceNames.h"

#include <cstring>
#include <stdexcept>

#include "core/engine/CaseFold.h"

namespace velkarn {

namespace {

// The names are cleaned before they get here, so their bytes are compared
// as they are.
uint64_t HashBytes(std::string_view s) {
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

uint8_t Tag(uint64_t hash) {
    return static_cast<uint8_t>(0x80 | (hash >> 57));
}

constexpr size_t kFirstSlots = 1024;

}  // namespace

ReferenceNames::ReferenceNames()
    : m_tags(new uint8_t[kFirstSlots]()),
      m_offsets(new uint32_t[kFirstSlots]),
      m_mask(kFirstSlots - 1) {}

size_t ReferenceNames::MemoryBytes() const {
    size_t bytes = m_blocks.size() * kBlockSize + (m_mask + 1) * (1 + sizeof(uint32_t));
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
    size_t i = static_cast<size_t>(hash) & m_mask;
    for (;; i = (i + 1) & m_mask) {
        const uint8_t t = m_tags[i];
        if (t == 0)
            return i;
        if (t == tag) {
            const std::string_view there = NameAt(m_offsets[i]);
            if (there.size() == name.size() &&
                std::memcmp(there.data(), name.data(), name.size()) == 0)
                return i;
        }
    }
}

bool ReferenceNames::Contains(std::string_view name) const {
    if (name.size() > kMaxRecordName)
        return m_long.count(std::string(name)) != 0;
    return m_tags[Find(name, HashBytes(name))] != 0;
}

void ReferenceNames::Grow() {
    // The names are walked in the blocks, in the order they were added, so
    // the rehash reads memory in order rather than at random.
    // The old table goes first, so the two are never held at once; a set
    // whose Add threw is given up by its owner.
    const size_t slots = (m_mask + 1) * 2;
    m_tags.reset();
    m_offsets.reset();
    m_tags.reset(new uint8_t[slots]());
    m_offsets.reset(new uint32_t[slots]);
    m_mask = slots - 1;
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        const size_t end = b + 1 == m_blocks.size() ? m_used : kBlockSize;
        size_t pos = 0;
        while (pos < end) {
            const auto offset = static_cast<uint32_t>((b << kBlockBits) | pos);
            const std::string_view name = NameAt(offset);
            if (name.empty())
                break;  // the rest of the block was left unused
            const uint64_t hash = HashBytes(name);
            size_t i = static_cast<size_t>(hash) & m_mask;
            while (m_tags[i] != 0)
                i = (i + 1) & m_mask;
            m_tags[i] = Tag(hash);
            m_offsets[i] = offset;
            pos = static_cast<size_t>(name.data() - m_blocks[b].get()) + name.size();
        }
    }
}

bool ReferenceNames::Add(std::string_view name) {
    if (name.empty())
        return false;  // no name is empty
    if (name.size() > kMaxRecordName)
        return m_long.emplace(name).second;
    const uint64_t hash = HashBytes(name);
    size_t slot = Find(name, hash);
    if (m_tags[slot] != 0)
        return false;
    const size_t record = name.size() + (name.size() < 0x80 ? 1 : 2);
    if (kBlockSize - m_used < record) {
        // A block left with a zero length byte marks its unused end.
        if (m_used < kBlockSize)
            m_blocks.back()[m_used] = 0;
        if (m_blocks.size() >= (size_t{1} << (32 - kBlockBits)))
            throw std::length_error("the reference names take more than 4 GiB");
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
    // At most four fifths of the slots in use, so a probe that misses ends soon.
    if ((m_count + 1) * 5 > (m_mask + 1) * 4) {
        ++m_count;
        Grow();  // places the new name too
        return true;
    }
    m_tags[slot] = Tag(hash);
    m_offsets[slot] = offset;
    ++m_count;
    return true;
}

}  // namespace velkarn
