#include "core/list/SerStringArray.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/base/CaseFold.h"
#include "core/base/CpuCount.h"
#include "core/base/JobThreads.h"
#include "core/base/LargeBlocks.h"
#include "core/base/Prefetch.h"
#include "core/list/ShardedAdd.h"
#include "core/storage/Archive.h"

namespace velkarn {

namespace {
constexpr unsigned kMinBits = 4;
// Grow the index when it would be fuller than 13/16.
constexpr size_t kLoadNum = 13;
constexpr size_t kLoadDen = 16;
// Index tables of this many slots and more are rebuilt in parts when threads are at hand.
constexpr size_t kPartsFrom = size_t{1} << 16;
constexpr size_t kBatch = 16;
}  // namespace

CSerStringArray::CSerStringArray(bool noDuplicates) : m_bNoDuplicates(noDuplicates) {
    m_offsets.push_back(0);
}

void CSerStringArray::Swap(CSerStringArray& other) noexcept {
    std::swap(m_nCurrent, other.m_nCurrent);
    std::swap(m_bNoDuplicates, other.m_bNoDuplicates);
    std::swap(m_bUnindexedDuplicates, other.m_bUnindexedDuplicates);
    m_bytes.Swap(other.m_bytes);
    m_offsets.Swap(other.m_offsets);
    m_slots.Swap(other.m_slots);
    std::swap(m_bits, other.m_bits);
    std::swap(m_used, other.m_used);
}

std::string CSerStringArray::GetItem(int64_t index) const {
    if (index < 0 || static_cast<uint64_t>(index) >= GetSize())
        return {};
    return std::string(ItemView(static_cast<size_t>(index)));
}

void CSerStringArray::AppendUnchecked(std::string_view name) {
    if (GetSize() >= std::numeric_limits<uint32_t>::max() - 1)
        throw std::length_error("name list is full");
    m_bytes.Append(name.data(), name.size());
    m_offsets.push_back(m_bytes.size());
}

int64_t CSerStringArray::LookupSlot(std::string_view name, uint64_t hash) const {
    if (m_slots.empty())
        return -1;
    const uint32_t tag = static_cast<uint32_t>(hash >> 32);
    const size_t mask = SlotCount() - 1;
    for (size_t i = HomeSlot(tag);; i = (i + 1) & mask) {
        const Slot s = m_slots[i];
        if (s.index1 == 0)
            return -1;
        if (s.tag == tag && EqualsIgnoreCase(ItemView(s.index1 - 1), name))
            return static_cast<int64_t>(i);
    }
}

int64_t CSerStringArray::Lookup(std::string_view name, uint64_t hash) const {
    const int64_t slot = LookupSlot(name, hash);
    return slot < 0 ? -1 : static_cast<int64_t>(m_slots[static_cast<size_t>(slot)].index1) - 1;
}

void CSerStringArray::InsertSlot(uint32_t index, uint32_t tag) {
    const size_t mask = SlotCount() - 1;
    size_t i = HomeSlot(tag);
    while (m_slots[i].index1 != 0)
        i = (i + 1) & mask;
    m_slots[i] = Slot{index + 1, tag};
    ++m_used;
}

void CSerStringArray::GrowIndexIfNeeded(size_t extra, const PartRunner* runParts) {
    const size_t need = m_used + extra;
    if (!m_slots.empty() && need * kLoadDen <= SlotCount() * kLoadNum)
        return;
    unsigned bits = m_bits < kMinBits ? kMinBits : m_bits;
    while ((size_t{1} << bits) * kLoadNum < need * kLoadDen)
        ++bits;
    if (bits != m_bits || m_slots.empty())
        RebuildIndex(bits, runParts);
}

// The home slot comes from the top bits of the hash, which the tag keeps, so a
// bigger table is built from the old slots without touching the names.
void CSerStringArray::RebuildIndex(unsigned bits, const PartRunner* runParts) {
    if (bits > 32)
        throw std::length_error("name index is full");
    // The new table first: when memory runs out, the old one stays in place.
    PodBuffer<Slot> old;
    old.Resize(size_t{1} << bits);
    old.Swap(m_slots);
    AskForLargePages(m_slots.data(), m_slots.size() * sizeof(Slot));
    const unsigned oldBits = m_bits;
    m_bits = bits;
    m_used = 0;
    if (runParts && !old.empty() && bits > oldBits && old.size() >= kPartsFrom &&
        RefillInParts(old, oldBits, *runParts))
        return;
    PrefaultForWrite(m_slots.data(), m_slots.size() * sizeof(Slot));
    std::memset(m_slots.data(), 0, m_slots.size() * sizeof(Slot));
    if (!old.empty()) {
        InsertEntriesOf(old);
        return;
    }
    // Built from the names themselves: the first of equal names wins.
    for (size_t i = 0; i < GetSize(); ++i) {
        const std::string_view name = ItemView(i);
        const uint64_t h = FoldedHash(name);
        if (Lookup(name, h) >= 0) {
            m_bUnindexedDuplicates = true;
            continue;
        }
        InsertSlot(static_cast<uint32_t>(i), static_cast<uint32_t>(h >> 32));
    }
}

// The old table is cut into parts at empty slots, so that no run of slots
// crosses a cut: every entry of part p then has its home slot in the part,
// and in the larger table its home lies in the part's slots grown by the
// same factor. Each part clears its share of the new table and fills it with
// its own entries, on the run's threads side by side.
bool CSerStringArray::RefillInParts(PodBuffer<Slot>& old, unsigned oldBits,
                                    const PartRunner& runParts) {
    constexpr unsigned kParts = 8;
    const size_t oldSize = old.size();
    const size_t size = m_slots.size();
    const unsigned grow = m_bits - oldBits;
    // cut[p]: the first empty old slot at or after p / kParts of the table.
    size_t cut[kParts + 1];
    for (unsigned p = 0; p < kParts; ++p) {
        size_t i = oldSize / kParts * p;
        if (p > 0 && i < cut[p - 1])
            i = cut[p - 1];
        while (i < oldSize && old[i].index1 != 0)
            ++i;
        cut[p] = i;
    }
    // No empty slot at all (the table is kept far from full): no cut.
    if (cut[0] == oldSize)
        return false;
    // The last part runs past the end of the table into its start.
    cut[kParts] = oldSize + cut[0];
    size_t used[kParts] = {};
    size_t left[kParts] = {};
    const size_t mask = size - 1;
    const size_t oldMask = oldSize - 1;
    Slot* slots = m_slots.data();
    Slot* from = old.data();
    runParts(kParts, [&](unsigned p) {
        // The part's share of the new table, [first, first + length) round
        // the end.
        const size_t first = (cut[p] << grow) & mask;
        const size_t length = (cut[p + 1] - cut[p]) << grow;
        const size_t head = std::min(length, size - first);
        std::memset(slots + first, 0, head * sizeof(Slot));
        std::memset(slots, 0, (length - head) * sizeof(Slot));
        size_t n = 0;
        for (size_t k = cut[p]; k < cut[p + 1]; ++k) {
            Slot& e = from[k & oldMask];
            if (e.index1 == 0)
                continue;
            // Distance from the share's start, from the entry's home on.
            size_t d = (HomeSlot(e.tag) - first) & mask;
            while (d < length && slots[(first + d) & mask].index1 != 0)
                ++d;
            if (d >= length) {
                // Left for after the parts. Rare: a part's entries fitted in
                // its old slots, so they fit in its share of the new ones,
                // unless their run wraps round the end of the table into a
                // part of their own.
                ++left[p];
                continue;
            }
            slots[(first + d) & mask] = e;
            e.index1 = 0;
            ++n;
        }
        used[p] = n;
    });
    bool anyLeft = false;
    for (unsigned p = 0; p < kParts; ++p) {
        m_used += used[p];
        anyLeft = anyLeft || left[p] != 0;
    }
    if (anyLeft)
        InsertEntriesOf(old);  // the parts cleared the ones they placed
    return true;
}

void CSerStringArray::InsertEntriesOf(const PodBuffer<Slot>& old) {
    for (size_t i = 0; i < old.size(); ++i)
        if (old[i].index1)
            InsertSlot(old[i].index1 - 1, old[i].tag);
}

bool CSerStringArray::AddName(std::string_view name) {
    if (!m_bNoDuplicates) {
        AppendUnchecked(name);
        return true;
    }
    GrowIndexIfNeeded(1);
    const uint64_t h = FoldedHash(name);
    if (Lookup(name, h) >= 0)
        return false;
    const auto index = static_cast<uint32_t>(GetSize());
    AppendUnchecked(name);
    InsertSlot(index, static_cast<uint32_t>(h >> 32));
    return true;
}

void CSerStringArray::AddPacked(const char* bytes, const size_t* ends, size_t count) {
    if (count == 0)
        return;
    // A list close to its limit takes them one by one, refusing the one too
    // many where AddName would.
    if (m_bNoDuplicates || GetSize() + count >= std::numeric_limits<uint32_t>::max() - 1) {
        size_t start = 0;
        for (size_t i = 0; i < count; ++i) {
            AddName(std::string_view(bytes + start, ends[i] - start));
            start = ends[i];
        }
        return;
    }
    m_offsets.ReserveMore(count);
    const uint64_t base = m_bytes.size();
    m_bytes.Append(bytes, ends[count - 1]);
    uint64_t* offsets = m_offsets.Extend(count);
    for (size_t i = 0; i < count; ++i)
        offsets[i] = base + ends[i];
}

size_t CSerStringArray::CopyRunTo(size_t first, size_t maxCount, size_t maxBytes,
                                  std::string& bytes, std::vector<size_t>& ends) const {
    const size_t size = GetSize();
    if (first >= size || maxCount == 0 || bytes.size() >= maxBytes)
        return 0;
    const size_t room = maxBytes - bytes.size();
    const uint64_t start = m_offsets[first];
    size_t last = first;
    const size_t stop = first + std::min(maxCount, size - first);
    while (last < stop && m_offsets[last] - start < room)
        ++last;
    const size_t before = bytes.size();
    bytes.append(m_bytes.data() + start, static_cast<size_t>(m_offsets[last] - start));
    const size_t base = before - static_cast<size_t>(start);
    for (size_t i = first; i < last; ++i)
        ends.push_back(base + static_cast<size_t>(m_offsets[i + 1]));
    return last - first;
}

size_t CSerStringArray::AddNames(const std::string_view* names, size_t count, bool* added) {
    return AddNamesIndexed(names, nullptr, count, added);
}

size_t CSerStringArray::AddNames(const std::string_view* names, const uint64_t* hashes,
                                 size_t count, bool* added) {
    return AddNamesIndexed(names, hashes, count, added);
}

size_t CSerStringArray::AddNamesIndexed(const std::string_view* names, const uint64_t* known,
                                        size_t count, bool* added) {
    if (!m_bNoDuplicates) {
        size_t bytes = 0;
        for (size_t i = 0; i < count; ++i)
            bytes += names[i].size();
        m_bytes.ReserveMore(bytes);
        m_offsets.ReserveMore(count);
        for (size_t i = 0; i < count; ++i) {
            AppendUnchecked(names[i]);
            if (added)
                added[i] = true;
        }
        return count;
    }
    if (count == 0)
        return 0;
    // A software pipeline over the names: kAhead names apart, one stage starts
    // loading a name's home slot, the next looks there for a slot with the
    // same tag and starts loading that element's offsets, the next starts
    // loading its bytes, and the last does the real lookup and insert with all
    // of it in cache. A random load costs hundreds of nanoseconds, so the
    // stages keep several of them in flight instead of waiting for each. The
    // early stages only warm the cache; the result comes from the last one.
    constexpr size_t kAhead = 8;
    constexpr size_t kRing = 4 * kAhead;
    constexpr size_t kPeek = 8;  // slots the early stage looks at
    uint64_t hashes[kRing];
    uint32_t candidates[kRing];
    GrowIndexIfNeeded(count < kBatch ? count : kBatch);

    size_t n = 0;
    for (size_t t = 0; t < count + 3 * kAhead; ++t) {
        if (t < count) {
            const uint64_t h = known ? known[t] : FoldedHash(names[t]);
            hashes[t % kRing] = h;
            Prefetch(&m_slots[HomeSlot(static_cast<uint32_t>(h >> 32))]);
        }
        if (t >= kAhead && t - kAhead < count) {
            const size_t i = t - kAhead;
            const auto tag = static_cast<uint32_t>(hashes[i % kRing] >> 32);
            const size_t mask = SlotCount() - 1;
            uint32_t cand = 0;
            size_t slot = HomeSlot(tag);
            for (size_t k = 0; k < kPeek; ++k, slot = (slot + 1) & mask) {
                const Slot sl = m_slots[slot];
                if (sl.index1 == 0)
                    break;
                if (sl.tag == tag) {
                    cand = sl.index1;
                    Prefetch(&m_offsets[cand - 1]);
                    break;
                }
            }
            candidates[i % kRing] = cand;
        }
        if (t >= 2 * kAhead && t - 2 * kAhead < count) {
            const uint32_t cand = candidates[(t - 2 * kAhead) % kRing];
            if (cand && cand - 1 < GetSize())
                Prefetch(m_bytes.data() + m_offsets[cand - 1]);
        }
        if (t >= 3 * kAhead) {
            const size_t i = t - 3 * kAhead;
            const uint64_t h = hashes[i % kRing];
            GrowIndexIfNeeded(1);
            const bool isNew = Lookup(names[i], h) < 0;
            if (isNew) {
                const auto index = static_cast<uint32_t>(GetSize());
                AppendUnchecked(names[i]);
                InsertSlot(index, static_cast<uint32_t>(h >> 32));
                ++n;
            }
            if (added)
                added[i] = isNew;
        }
    }
    return n;
}

int64_t CSerStringArray::FindText(std::string_view text, size_t from) const {
    const size_t size = GetSize();
    if (from >= size)
        return -1;
    if (text.empty())
        return static_cast<int64_t>(from);
    auto lower = [](unsigned char c) {
        return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    };
    std::string needle(text);
    for (char& c : needle)
        c = static_cast<char>(lower(static_cast<unsigned char>(c)));
    // The needle's first byte in either case is looked for with memchr, which
    // runs at memory speed; the rest is compared only where it matches.
    const unsigned char first = static_cast<unsigned char>(needle[0]);
    const bool caseless = first >= 'a' && first <= 'z';
    const unsigned char firstUpper =
        caseless ? static_cast<unsigned char>(first - ('a' - 'A')) : first;
    const char* const base = m_bytes.data();
    const uint64_t* const offsets = m_offsets.data();
    const char* p = base + offsets[from];
    const char* const end = base + offsets[size];
    auto matchesAt = [&](const char* at) {
        if (static_cast<size_t>(end - at) < needle.size())
            return false;
        for (size_t i = 1; i < needle.size(); ++i)
            if (lower(static_cast<unsigned char>(at[i])) != static_cast<unsigned char>(needle[i]))
                return false;
        return true;
    };
    // Where each case of the first byte is next found; a byte absent from
    // the rest of the list is looked for no more.
    const char* nextLower = nullptr;
    const char* nextUpper = caseless ? nullptr : end;
    auto seek = [&](const char*& next, unsigned char c) {
        if (!next || next < p) {
            const void* hit = std::memchr(p, c, static_cast<size_t>(end - p));
            next = hit ? static_cast<const char*>(hit) : end;
        }
    };
    while (p < end) {
        seek(nextLower, first);
        if (caseless)
            seek(nextUpper, firstUpper);
        const char* at = std::min(nextLower, nextUpper);
        if (at >= end)
            return -1;
        if (matchesAt(at)) {
            // The element holding the match's first byte: the last offset at
            // or before it.
            const uint64_t pos = static_cast<uint64_t>(at - base);
            const uint64_t* next = std::upper_bound(offsets + from, offsets + size + 1, pos);
            const size_t row = static_cast<size_t>(next - offsets) - 1;
            if (pos + needle.size() <= offsets[row + 1])
                return static_cast<int64_t>(row);
        }
        p = at + 1;
    }
    return -1;
}

int64_t CSerStringArray::FindName(std::string_view name) const {
    if (m_bNoDuplicates && !m_slots.empty())
        return Lookup(name, FoldedHash(name));
    for (size_t i = 0; i < GetSize(); ++i)
        if (EqualsIgnoreCase(ItemView(i), name))
            return static_cast<int64_t>(i);
    return -1;
}

void CSerStringArray::EraseSlotOf(size_t index) {
    const size_t mask = SlotCount() - 1;
    const uint32_t tag = static_cast<uint32_t>(FoldedHash(ItemView(index)) >> 32);
    size_t i = HomeSlot(tag);
    while (m_slots[i].index1 != index + 1) {
        if (m_slots[i].index1 == 0)
            return;  // an unindexed duplicate
        i = (i + 1) & mask;
    }
    EraseSlotAt(i);
}

// Backward-shift deletion keeps every probe run unbroken.
void CSerStringArray::EraseSlotAt(size_t i) {
    const size_t mask = SlotCount() - 1;
    for (size_t j = (i + 1) & mask;; j = (j + 1) & mask) {
        if (m_slots[j].index1 == 0)
            break;
        const size_t home = HomeSlot(m_slots[j].tag);
        // Move j into the hole at i unless its home lies cyclically in (i, j].
        const bool stays = (i <= j) ? (i < home && home <= j) : (i < home || home <= j);
        if (!stays) {
            m_slots[i] = m_slots[j];
            i = j;
        }
    }
    m_slots[i] = Slot{0, 0};
    --m_used;
}

void CSerStringArray::RemoveAt(size_t index) {
    const bool indexed = m_bNoDuplicates && !m_slots.empty();
    if (indexed)
        EraseSlotOf(index);
    const uint64_t begin = m_offsets[index];
    const uint64_t len = m_offsets[index + 1] - begin;
    m_bytes.Erase(static_cast<size_t>(begin), static_cast<size_t>(len));
    m_offsets.Erase(index, 1);
    for (size_t i = index; i < m_offsets.size(); ++i)
        m_offsets[i] -= len;
    if (indexed) {
        if (m_bUnindexedDuplicates) {
            // A later equal name may now be the first: index afresh.
            m_bUnindexedDuplicates = false;
            m_slots.clear();
            RebuildIndex(m_bits);
            return;
        }
        for (size_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i].index1 > index + 1)
                --m_slots[i].index1;
    }
}

namespace {

// The texts given to RemoveNames: one entry per text distinct ignoring case,
// with the number of times it was given, found by the folded hash. A small
// bit filter in front of the table answers "certainly not given" for most
// names of a long list from a block of memory that stays in cache.
class TextCounts {
public:
    // The texts are read only while the list is still unchanged, so they may
    // point into it.
    TextCounts(const std::string_view* texts, size_t count) {
        unsigned bits = 4;
        while ((size_t{1} << bits) < count * 2)
            ++bits;
        m_bits = bits;
        m_slots.Resize(size_t{1} << bits);
        std::memset(m_slots.data(), 0, m_slots.size() * sizeof(Slot));
        // About 16 filter bits a text, two of them set per text, in one word.
        unsigned filterBits = 6;
        while ((size_t{1} << filterBits) < count * 16)
            ++filterBits;
        m_filter.Resize(size_t{1} << (filterBits - 6));
        std::memset(m_filter.data(), 0, m_filter.size() * sizeof(uint64_t));
        m_filterMask = m_filter.size() - 1;

        m_keys.reserve(count);
        m_hashes.Reserve(count);
        m_counts.Reserve(count);
        PodBuffer<uint64_t> hashes;
        hashes.Resize(count);
        for (size_t i = 0; i < count; ++i)
            hashes[i] = FoldedHash(texts[i]);
        constexpr size_t kAhead = 8;
        for (size_t i = 0; i < count; ++i) {
            if (i + kAhead < count)
                Prefetch(&m_slots[Home(hashes[i + kAhead])]);
            Add(texts[i], hashes[i]);
        }
    }

    size_t Entries() const { return m_keys.size(); }
    std::string_view Key(size_t e) const { return m_keys[e]; }
    uint64_t Hash(size_t e) const { return m_hashes[e]; }
    uint32_t& Count(size_t e) { return m_counts[e]; }

    bool MayHold(uint64_t hash) const {
        const uint64_t w = m_filter[static_cast<size_t>(hash) & m_filterMask];
        const uint64_t want = FilterBits(hash);
        return (w & want) == want;
    }
    void PrefetchSlot(uint64_t hash) const { Prefetch(&m_slots[Home(hash)]); }

    // The entry of the text equal to the name ignoring case, or -1.
    int64_t Find(std::string_view name, uint64_t hash) const {
        const auto tag = static_cast<uint32_t>(hash >> 32);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = Home(hash);; i = (i + 1) & mask) {
            const Slot s = m_slots[i];
            if (s.entry1 == 0)
                return -1;
            if (s.tag == tag && EqualsIgnoreCase(m_keys[s.entry1 - 1], name))
                return static_cast<int64_t>(s.entry1) - 1;
        }
    }

private:
    struct Slot {
        uint32_t entry1;  // entry + 1; 0 marks an empty slot
        uint32_t tag;
    };

    static uint64_t FilterBits(uint64_t hash) {
        return (uint64_t{1} << ((hash >> 32) & 63)) | (uint64_t{1} << ((hash >> 38) & 63));
    }
    size_t Home(uint64_t hash) const { return static_cast<size_t>(hash >> (64 - m_bits)); }

    void Add(std::string_view text, uint64_t hash) {
        const int64_t found = Find(text, hash);
        if (found >= 0) {
            ++m_counts[static_cast<size_t>(found)];
            return;
        }
        const size_t mask = m_slots.size() - 1;
        size_t i = Home(hash);
        while (m_slots[i].entry1 != 0)
            i = (i + 1) & mask;
        m_keys.push_back(text);
        m_hashes.push_back(hash);
        m_counts.push_back(1);
        m_slots[i] = Slot{static_cast<uint32_t>(m_keys.size()), static_cast<uint32_t>(hash >> 32)};
        m_filter[static_cast<size_t>(hash) & m_filterMask] |= FilterBits(hash);
    }

    std::vector<std::string_view> m_keys;
    PodBuffer<uint64_t> m_hashes;
    PodBuffer<uint32_t> m_counts;
    PodBuffer<Slot> m_slots;
    unsigned m_bits = 0;
    PodBuffer<uint64_t> m_filter;
    size_t m_filterMask = 0;
};

}  // namespace

size_t CSerStringArray::RemoveNames(const std::string_view* names, size_t count) {
    const size_t n = GetSize();
    if (count == 0 || n == 0)
        return 0;
    if (count > std::numeric_limits<uint32_t>::max())
        throw std::length_error("too many names to remove at once");
    TextCounts texts(names, count);

    // Everything that can fail (allocation) happens before the list changes.
    PodBuffer<uint64_t> marks;
    marks.Resize((n + 63) / 64);
    std::memset(marks.data(), 0, marks.size() * sizeof(uint64_t));
    size_t removed = 0;
    const bool byIndex = m_bNoDuplicates && !m_slots.empty() && !m_bUnindexedDuplicates;
    PodBuffer<uint32_t> before;  // for renumbering the index afterwards
    if (byIndex)
        before.Resize(marks.size());

    if (byIndex) {
        // Each text has at most one equal element, and the index finds it; its
        // slot goes at once, so later lookups see the index as it will be.
        constexpr size_t kAhead = 8;
        const size_t entries = texts.Entries();
        for (size_t e = 0; e < entries; ++e) {
            if (e + kAhead < entries)
                Prefetch(&m_slots[HomeSlot(static_cast<uint32_t>(texts.Hash(e + kAhead) >> 32))]);
            const int64_t slot = LookupSlot(texts.Key(e), texts.Hash(e));
            if (slot < 0)
                continue;
            const size_t index = m_slots[static_cast<size_t>(slot)].index1 - 1;
            marks[index / 64] |= uint64_t{1} << (index % 64);
            ++removed;
            EraseSlotAt(static_cast<size_t>(slot));
        }
    } else {
        // Every element in order, so a text given k times takes the first k
        // equal elements. Names are hashed a block at a time; the few that
        // pass the filter have their table slots loaded together.
        size_t left = count;
        constexpr size_t kBlock = 32;
        size_t candidates[kBlock];
        uint64_t hashes[kBlock];
        for (size_t base = 0; base < n && left; base += kBlock) {
            const size_t end = std::min(n, base + kBlock);
            size_t c = 0;
            for (size_t i = base; i < end; ++i) {
                const uint64_t h = FoldedHash(ItemView(i));
                if (texts.MayHold(h)) {
                    texts.PrefetchSlot(h);
                    candidates[c] = i;
                    hashes[c++] = h;
                }
            }
            for (size_t k = 0; k < c && left; ++k) {
                const size_t i = candidates[k];
                const int64_t e = texts.Find(ItemView(i), hashes[k]);
                if (e < 0)
                    continue;
                uint32_t& remaining = texts.Count(static_cast<size_t>(e));
                if (remaining == 0)
                    continue;
                --remaining;
                --left;
                marks[i / 64] |= uint64_t{1} << (i % 64);
                ++removed;
            }
        }
    }
    if (removed)
        RemoveMarked(marks, removed, before);
    return removed;
}

// The index no longer holds the marked elements when the list refuses
// duplicates and is indexed without unindexed ones (RemoveNames takes their
// slots out as it finds them); it is rebuilt when unindexed duplicates exist.
// before holds one entry per word of marks, so that nothing here allocates
// (but a fresh index after unindexed duplicates) and a removal once begun is
// never left half done.
void CSerStringArray::RemoveMarked(const PodBuffer<uint64_t>& marks, size_t removed,
                                   PodBuffer<uint32_t>& before, bool indexDone) {
    const size_t n = GetSize();
    auto marked = [&](size_t i) { return (marks[i / 64] >> (i % 64)) & 1; };
    // The first marked index at or after i, or n.
    auto nextMarked = [&](size_t i) {
        size_t w = i / 64;
        if (w >= marks.size())
            return n;
        uint64_t bits = marks[w] & (~uint64_t{0} << (i % 64));
        while (!bits) {
            if (++w == marks.size())
                return n;
            bits = marks[w];
        }
        return std::min(n, w * 64 + static_cast<size_t>(std::countr_zero(bits)));
    };

    // One pass: each run of kept elements moves down over the removed ones
    // before it, bytes and offsets alike. An offset is written at or below
    // the one read, so nothing is read after it has been overwritten.
    size_t i = nextMarked(0);
    size_t out = i;
    uint64_t shift = 0;
    char* bytes = m_bytes.data();
    uint64_t* offs = m_offsets.data();
    while (i < n) {
        if (marked(i)) {
            shift += offs[i + 1] - offs[i];
            ++i;
            continue;
        }
        const size_t j = nextMarked(i);
        const uint64_t from = offs[i];
        std::memmove(bytes + (from - shift), bytes + from, static_cast<size_t>(offs[j] - from));
        for (size_t k = i; k < j; ++k)
            offs[++out] = offs[k + 1] - shift;
        i = j;
    }
    m_bytes.Resize(m_bytes.size() - static_cast<size_t>(shift));
    m_offsets.Resize(n - removed + 1);

    if (indexDone || !m_bNoDuplicates || m_slots.empty())
        return;
    if (m_bUnindexedDuplicates) {
        // A later equal name may now be the first: index afresh.
        m_bUnindexedDuplicates = false;
        m_slots.clear();
        RebuildIndex(m_bits);
        return;
    }
    // An element's new index is its old one less the marked ones before it:
    // a count per 64 elements plus a population count within the word.
    uint32_t sum = 0;
    for (size_t w = 0; w < marks.size(); ++w) {
        before[w] = sum;
        sum += static_cast<uint32_t>(std::popcount(marks[w]));
    }
    for (size_t s = 0; s < m_slots.size(); ++s) {
        const uint32_t i1 = m_slots[s].index1;
        if (i1 == 0)
            continue;
        const size_t old = i1 - 1;
        const uint64_t lower = marks[old / 64] & ((uint64_t{1} << (old % 64)) - 1);
        m_slots[s].index1 = i1 - before[old / 64] - static_cast<uint32_t>(std::popcount(lower));
    }
}

namespace {

// The rows given to RemoveNamesOfRows, one entry per name distinct ignoring
// case, with the number of rows that hold it. An entry names its first row
// instead of holding a copy, so the table costs 12 bytes a slot whatever the
// names' length; the bit filter in front answers "certainly not given" for
// most names of a long list from memory that stays in cache.
class RowCounts {
public:
    explicit RowCounts(size_t count) {
        unsigned bits = 4;
        while ((size_t{1} << bits) < count + count / 2)
            ++bits;
        m_bits = bits;
        m_slots.Resize(size_t{1} << bits);
        std::memset(m_slots.data(), 0, m_slots.size() * sizeof(Slot));
        unsigned filterBits = 6;
        while ((size_t{1} << filterBits) < count * 16)
            ++filterBits;
        m_filter.Resize(size_t{1} << (filterBits - 6));
        std::memset(m_filter.data(), 0, m_filter.size() * sizeof(uint64_t));
        m_filterMask = m_filter.size() - 1;
    }

    // The row holds one more of its name.
    template <typename ItemAt>
    void Add(size_t row, uint64_t hash, const ItemAt& item) {
        const auto tag = static_cast<uint32_t>(hash >> 32);
        const size_t mask = m_slots.size() - 1;
        const std::string_view name = item(row);
        size_t i = Home(hash);
        for (; m_slots[i].row1 != 0; i = (i + 1) & mask) {
            if (m_slots[i].tag == tag && EqualsIgnoreCase(item(m_slots[i].row1 - 1), name)) {
                ++m_slots[i].count;
                return;
            }
        }
        m_slots[i] = Slot{static_cast<uint32_t>(row + 1), tag, 1};
        m_filter[static_cast<size_t>(hash) & m_filterMask] |= FilterBits(hash);
    }

    bool MayHold(uint64_t hash) const {
        const uint64_t want = FilterBits(hash);
        return (m_filter[static_cast<size_t>(hash) & m_filterMask] & want) == want;
    }
    void PrefetchSlot(uint64_t hash) const { Prefetch(&m_slots[Home(hash)]); }

    // The count of the name's entry, or nullptr when no given row holds it.
    template <typename ItemAt>
    uint32_t* Find(std::string_view name, uint64_t hash, const ItemAt& item) {
        const auto tag = static_cast<uint32_t>(hash >> 32);
        const size_t mask = m_slots.size() - 1;
        for (size_t i = Home(hash); m_slots[i].row1 != 0; i = (i + 1) & mask)
            if (m_slots[i].tag == tag && EqualsIgnoreCase(item(m_slots[i].row1 - 1), name))
                return &m_slots[i].count;
        return nullptr;
    }

private:
    struct Slot {
        uint32_t row1;  // the entry's first row + 1; 0 marks an empty slot
        uint32_t tag;
        uint32_t count;
    };

    static uint64_t FilterBits(uint64_t hash) {
        return (uint64_t{1} << ((hash >> 32) & 63)) | (uint64_t{1} << ((hash >> 38) & 63));
    }
    size_t Home(uint64_t hash) const { return static_cast<size_t>(hash >> (64 - m_bits)); }

    PodBuffer<Slot> m_slots;
    unsigned m_bits = 0;
    PodBuffer<uint64_t> m_filter;
    size_t m_filterMask = 0;
};

}  // namespace

size_t CSerStringArray::RemoveNamesOfRows(const RowRange* ranges, size_t count) {
    const size_t n = GetSize();
    if (n == 0 || count == 0)
        return 0;
    // Everything that can fail (allocation) happens before the list changes.
    PodBuffer<uint64_t> marks;
    marks.Resize((n + 63) / 64);
    std::memset(marks.data(), 0, marks.size() * sizeof(uint64_t));
    for (size_t r = 0; r < count; ++r) {
        const size_t first = ranges[r].first;
        const size_t last = std::min(ranges[r].last, n - 1);
        for (size_t i = first; i <= last;) {
            if (i % 64 == 0 && last - i >= 63) {
                marks[i / 64] = ~uint64_t{0};
                i += 64;
            } else {
                marks[i / 64] |= uint64_t{1} << (i % 64);
                ++i;
            }
        }
    }
    size_t given = 0;
    for (size_t w = 0; w < marks.size(); ++w)
        given += static_cast<size_t>(std::popcount(marks[w]));
    if (given == 0)
        return 0;
    if (given == n) {
        // Every row: each name takes all its equals with it, and the list
        // goes as a wipe does, without a table of what it held.
        RemoveAll();
        return n;
    }

    PodBuffer<uint32_t> before;
    before.Resize(marks.size());
    const bool byIndex = m_bNoDuplicates && !m_slots.empty() && !m_bUnindexedDuplicates;
    if (byIndex) {
        // No element has an equal one, so the rows given are the rows that
        // go. The index is built anew for the kept elements from the old
        // slots' tags, numbered as they will be, without reading a name.
        uint32_t sum = 0;
        for (size_t w = 0; w < marks.size(); ++w) {
            before[w] = sum;
            sum += static_cast<uint32_t>(std::popcount(marks[w]));
        }
        const size_t kept = n - given;
        unsigned bits = kMinBits;
        while ((size_t{1} << bits) * kLoadNum < kept * kLoadDen)
            ++bits;
        PodBuffer<Slot> fresh;
        fresh.Resize(size_t{1} << bits);
        std::memset(fresh.data(), 0, fresh.size() * sizeof(Slot));
        const size_t mask = fresh.size() - 1;
        for (size_t s = 0; s < m_slots.size(); ++s) {
            const Slot slot = m_slots[s];
            if (slot.index1 == 0)
                continue;
            const size_t old = slot.index1 - 1;
            const uint64_t word = marks[old / 64];
            if ((word >> (old % 64)) & 1)
                continue;
            const uint64_t lower = word & ((uint64_t{1} << (old % 64)) - 1);
            const uint32_t index1 =
                slot.index1 - before[old / 64] - static_cast<uint32_t>(std::popcount(lower));
            size_t i = slot.tag >> (32 - bits);
            while (fresh[i].index1 != 0)
                i = (i + 1) & mask;
            fresh[i] = Slot{index1, slot.tag};
        }
        m_slots.Swap(fresh);
        m_bits = bits;
        m_used = kept;
        fresh.Release();
        RemoveMarked(marks, given, before, true);
        return given;
    }

    // Equal names may stand in other rows: a name given k times takes the
    // first k elements equal to it, in list order, as removing the texts one
    // by one would.
    auto item = [this](size_t i) { return ItemView(i); };
    if (given > n - given)
        return RemoveAllButLastOfRows(marks, given, before);
    RowCounts counts(given);
    for (size_t w = 0; w < marks.size(); ++w)
        for (uint64_t bits = marks[w]; bits; bits &= bits - 1) {
            const size_t row = w * 64 + static_cast<size_t>(std::countr_zero(bits));
            counts.Add(row, FoldedHash(ItemView(row)), item);
        }
    std::memset(marks.data(), 0, marks.size() * sizeof(uint64_t));
    size_t left = given;
    size_t removed = 0;
    constexpr size_t kBlock = 32;
    size_t candidates[kBlock];
    uint64_t hashes[kBlock];
    for (size_t base = 0; base < n && left; base += kBlock) {
        const size_t end = std::min(n, base + kBlock);
        size_t c = 0;
        for (size_t i = base; i < end; ++i) {
            const uint64_t h = FoldedHash(ItemView(i));
            if (counts.MayHold(h)) {
                counts.PrefetchSlot(h);
                candidates[c] = i;
                hashes[c++] = h;
            }
        }
        for (size_t k = 0; k < c && left; ++k) {
            const size_t i = candidates[k];
            uint32_t* remaining = counts.Find(ItemView(i), hashes[k], item);
            if (!remaining || *remaining == 0)
                continue;
            --*remaining;
            --left;
            marks[i / 64] |= uint64_t{1} << (i % 64);
            ++removed;
        }
    }
    if (removed)
        RemoveMarked(marks, removed, before);
    return removed;
}

size_t CSerStringArray::RemoveAllButLastOfRows(PodBuffer<uint64_t>& marks, size_t given,
                                               PodBuffer<uint32_t>& before) {
    // A name given k times of the m elements equal to it loses its first k,
    // so its last m - k stay, and m - k is the number of its rows not given.
    // The table counts those rows, the fewer when most rows are given: from
    // the end of the list, each element whose name still has rows to keep
    // stays, and all others go.
    const size_t n = GetSize();
    auto item = [this](size_t i) { return ItemView(i); };
    RowCounts counts(n - given);
    for (size_t w = 0; w < marks.size(); ++w) {
        uint64_t bits = ~marks[w];
        if (w == marks.size() - 1 && n % 64)
            bits &= (uint64_t{1} << (n % 64)) - 1;
        for (; bits; bits &= bits - 1) {
            const size_t row = w * 64 + static_cast<size_t>(std::countr_zero(bits));
            counts.Add(row, FoldedHash(ItemView(row)), item);
        }
    }
    std::memset(marks.data(), 0xFF, marks.size() * sizeof(uint64_t));
    if (n % 64)
        marks[marks.size() - 1] = (uint64_t{1} << (n % 64)) - 1;
    size_t left = n - given;
    constexpr size_t kBlock = 32;
    size_t candidates[kBlock];
    uint64_t hashes[kBlock];
    for (size_t end = n; end > 0 && left;) {
        const size_t begin = end > kBlock ? end - kBlock : 0;
        size_t c = 0;
        for (size_t i = end; i-- > begin;) {
            const uint64_t h = FoldedHash(ItemView(i));
            if (counts.MayHold(h)) {
                counts.PrefetchSlot(h);
                candidates[c] = i;
                hashes[c++] = h;
            }
        }
        for (size_t k = 0; k < c && left; ++k) {
            const size_t i = candidates[k];
            uint32_t* remaining = counts.Find(ItemView(i), hashes[k], item);
            if (!remaining || *remaining == 0)
                continue;
            --*remaining;
            --left;
            marks[i / 64] &= ~(uint64_t{1} << (i % 64));
        }
        end = begin;
    }
    RemoveMarked(marks, given, before);
    return given;
}

bool CSerStringArray::RemoveName(std::string_view name) {
    const int64_t i = FindName(name);
    if (i < 0)
        return false;
    RemoveAt(static_cast<size_t>(i));
    return true;
}

void CSerStringArray::Truncate(size_t count) {
    if (count >= GetSize())
        return;
    m_bytes.Resize(static_cast<size_t>(m_offsets[count]));
    m_offsets.Resize(count + 1);
    m_bytes.ShrinkToFit();
    m_offsets.ShrinkToFit();
    if (m_nCurrent >= 0 && static_cast<size_t>(m_nCurrent) >= count)
        m_nCurrent = -1;
    if (m_bNoDuplicates && !m_slots.empty()) {
        // Built afresh from the names kept: the slots of the dropped ones go,
        // and a first name whose later equal was dropped stays the one found.
        m_bUnindexedDuplicates = false;
        m_slots.clear();
        RebuildIndex(m_bits);
    }
}

void CSerStringArray::RemoveAll() {
    m_bytes.Release();
    m_offsets.Release();
    m_offsets.push_back(0);
    m_slots.Release();
    m_bits = 0;
    m_used = 0;
    m_bUnindexedDuplicates = false;
}

void CSerStringArray::Clear() {
    m_bytes.clear();
    m_offsets.clear();
    m_offsets.push_back(0);
    if (!m_slots.empty())
        std::memset(m_slots.data(), 0, m_slots.size() * sizeof(Slot));
    m_used = 0;
    m_bUnindexedDuplicates = false;
}

void CSerStringArray::ShrinkToFit() {
    m_bytes.ShrinkToFit();
    m_offsets.ShrinkToFit();
    if (m_slots.empty())
        return;
    unsigned bits = kMinBits;
    while ((size_t{1} << bits) * kLoadNum < m_used * kLoadDen)
        ++bits;
    if (bits + 1 < m_bits)
        RebuildIndex(bits);
}

void CSerStringArray::SetCurrent(int64_t index) {
    m_nCurrent =
        (index >= 0 && static_cast<uint64_t>(index) < GetSize()) ? static_cast<int32_t>(index) : -1;
}

void CSerStringArray::SetNoDuplicates(bool noDuplicates) {
    if (noDuplicates == m_bNoDuplicates)
        return;
    m_bNoDuplicates = noDuplicates;
    m_slots.Release();
    m_bits = 0;
    m_used = 0;
    m_bUnindexedDuplicates = false;
    if (noDuplicates && !IsEmpty())
        GrowIndexIfNeeded(GetSize());  // room for every element, not for none
}

void CSerStringArray::Reserve(size_t names, size_t bytes) {
    m_offsets.Reserve(m_offsets.size() + names);
    m_bytes.Reserve(m_bytes.size() + bytes);
    if (m_bNoDuplicates)
        GrowIndexIfNeeded(names);
}

size_t CSerStringArray::MemoryBytes() const {
    return m_bytes.capacity() + m_offsets.capacity() * sizeof(uint64_t) +
           m_slots.capacity() * sizeof(Slot);
}

void CSerStringArray::Serialize(Archive& ar) {
    if (ar.IsStoring())
        Store(ar);
    else
        Load(ar);
}

void CSerStringArray::Store(Archive& ar) const {
    const size_t n = GetSize();
    if (n > std::numeric_limits<uint32_t>::max())
        throw ArchiveError("too many names for one list record");
    ar.WriteU32(static_cast<uint32_t>(n));
    ar.WriteU32(static_cast<uint32_t>(m_nCurrent));
    for (size_t i = 0; i < n; ++i)
        ar.WriteString(ItemView(i));
}

namespace {

// Names read before a list without duplicates takes them on several threads,
// and the least that is worth it.
constexpr size_t kSpreadNames = size_t{1} << 18;
constexpr size_t kSpreadBytes = size_t{16} << 20;
constexpr size_t kSpreadFrom = size_t{1} << 14;

// Runs task(0) to task(parts - 1) on up to `threads` threads, this one among
// them. Threads are started for each call: a call runs for milliseconds.
// Never throws: the add it serves has changed the list part way by then.
void RunOnThreads(unsigned threads, unsigned parts,
                  const std::function<void(unsigned)>& task) noexcept {
    std::atomic<unsigned> next{0};
    auto work = [&] {
        for (unsigned p; (p = next.fetch_add(1, std::memory_order_relaxed)) < parts;)
            task(p);
    };
    // Where no more threads are to be had, the parts run on those there are.
    JobThreads helpers;
    for (unsigned t = 1; t < std::min(threads, parts) && helpers.Start(work); ++t) {
    }
    work();
    helpers.Join();
}

// Adds batches of names to a list without duplicates with the lookups
// spread over threads, through the sharded add the run uses. Its tables are
// kept from one batch to the next.
class SpreadAdd {
public:
    explicit SpreadAdd(unsigned threads)
        : m_threads(threads),
          m_runParts([threads](unsigned parts, const std::function<void(unsigned)>& task) {
              RunOnThreads(threads, parts, task);
          }) {}

    void Add(CSerStringArray& list, const std::string_view* names, size_t count) {
        m_hashes.resize(count);
        m_runParts(m_threads, [&](unsigned part) {
            const size_t end = count * (part + 1) / m_threads;
            for (size_t i = count * part / m_threads; i < end; ++i)
                m_hashes[i] = FoldedHash(names[i]);
        });
        const unsigned shards =
            m_add.Begin(list, names, m_hashes.data(), count, 4 * m_threads, &m_runParts);
        if (shards > 0)
            m_runParts(shards, [this](unsigned shard) { m_add.RunShard(shard); });
        m_add.Finish(nullptr, shards > 0 ? &m_runParts : nullptr);
    }

private:
    unsigned m_threads;
    PartRunner m_runParts;
    ShardedAdd m_add;
    std::vector<uint64_t> m_hashes;
};

}  // namespace

unsigned CSerStringArray::LoadThreads() {
    return std::clamp(UsableCpuCount(), 1u, 8u);
}

void CSerStringArray::Load(Archive& ar) {
    Load(ar, LoadThreads());
}

void CSerStringArray::Load(Archive& ar, unsigned threads) {
    RemoveAll();
    uint32_t count = 0;
    uint32_t stored = 0;
    if (!ar.ReadU32(count) || !ar.ReadU32(stored)) {
        ar.ReportEndOfData();
        count = 0;
        stored = static_cast<uint32_t>(-1);
    }
    // Nothing is reserved by the count: a damaged count bounded only by the
    // bytes left (one byte per record) would still reserve many times what the
    // names in those bytes need. The list grows as names are read instead; its
    // buffers grow geometrically, so that costs little.

    // Read records into a small staging area, then add them as a batch. A
    // long list without duplicates is read in larger batches, whose lookups
    // are spread over the threads.
    const bool spread = m_bNoDuplicates && threads > 1 && count >= kSpreadFrom;
    const size_t batchNames = spread ? kSpreadNames : kBatch * 4;
    const size_t batchBytes = spread ? kSpreadBytes : size_t{1} << 20;
    std::optional<SpreadAdd> spreadAdd;
    if (spread)
        spreadAdd.emplace(threads);
    std::string staging;
    std::vector<size_t> ends;
    std::vector<std::string_view> views;
    ends.reserve(kBatch * 4);
    views.reserve(kBatch * 4);
    bool ended = false;
    uint64_t left = count;
    while (left && !ended) {
        staging.clear();
        ends.clear();
        while (left && ends.size() < batchNames && staging.size() < batchBytes) {
            if (!ar.ReadStringAppend(staging)) {
                ended = true;
                break;
            }
            ends.push_back(staging.size());
            --left;
        }
        views.clear();
        size_t begin = 0;
        for (size_t e : ends) {
            views.emplace_back(staging.data() + begin, e - begin);
            begin = e;
        }
        if (spread && views.size() >= kSpreadFrom)
            spreadAdd->Add(*this, views.data(), views.size());
        else
            AddNames(views.data(), views.size());
    }
    if (ended)
        ar.ReportEndOfData();
    SetCurrent(static_cast<int32_t>(stored));
}

}  // namespace velkarn
