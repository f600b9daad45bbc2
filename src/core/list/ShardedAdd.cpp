#include "core/list/ShardedAdd.h"

#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <type_traits>
#include <utility>

#include "core/base/CaseFold.h"
#include "core/base/JobThreads.h"
#include "core/base/LargeBlocks.h"
#include "core/base/Prefetch.h"
#include "core/list/SerStringArray.h"

namespace velkarn {

namespace {
// Below this many names the threads would cost more than they save.
constexpr size_t kMinParallel = 64;
// Pages are mapped ahead only for a list this large: a smaller one takes
// few of them, and is not worth a thread.
constexpr size_t kMapAheadFrom = size_t{8} << 20;

}  // namespace

class ShardedAdd::MapAheadThread {
public:
    // False when no thread could be had: the appending thread then maps
    // its pages itself, as it always did.
    bool Start() {
        return m_thread.Start([this] { Loop(); });
    }
    ~MapAheadThread() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_end = true;
        }
        m_wake.notify_one();
        m_thread.Join();
    }
    void Post(std::pair<void*, size_t> a, std::pair<void*, size_t> b) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_work[0] = a;
            m_work[1] = b;
            m_busy = true;
        }
        m_wake.notify_one();
    }
    // Returns once the pages posted are mapped.
    void Wait() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_done.wait(lock, [this] { return !m_busy; });
    }

private:
    void Loop() {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return m_busy || m_end; });
            if (m_end)
                return;
            const std::pair<void*, size_t> work[2] = {m_work[0], m_work[1]};
            lock.unlock();
            for (const auto& [p, bytes] : work)
                if (p)
                    PrefaultForWrite(p, bytes);
            lock.lock();
            m_busy = false;
            m_done.notify_one();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::pair<void*, size_t> m_work[2] = {};
    bool m_busy = false;
    bool m_end = false;
    JobThreads m_thread;
};

ShardedAdd::ShardedAdd() = default;
ShardedAdd::~ShardedAdd() = default;

void ShardedAdd::Settle() {
    if (m_mapAhead)
        m_mapAhead->Wait();
}

void ShardedAdd::MapAhead(size_t bytes, size_t count) {
    CSerStringArray& list = *m_list;
    if (list.m_bytes.capacity() < kMapAheadFrom)
        return;
    // Mapped once a few runs' worth is left, a few more runs' worth at a
    // time (at least a large page): the appends of this run wait for none
    // of it, and the thread maps each page once.
    auto take = [](auto& buffer, size_t n) -> std::pair<void*, size_t> {
        using T = std::remove_reference_t<decltype(buffer[0])>;
        const size_t page = kLargePage / sizeof(T);
        const size_t low = 2 * n + page;
        if (buffer.MappedAhead() >= low)
            return {nullptr, 0};
        const auto [p, values] = buffer.TakeUnmapped(buffer.size() + 2 * low);
        return {p, values * sizeof(T)};
    };
    if (!m_mapAhead) {
        auto thread = std::make_unique<MapAheadThread>();
        if (!thread->Start())
            return;
        m_mapAhead = std::move(thread);
    }
    const std::pair<void*, size_t> forBytes = take(list.m_bytes, bytes);
    const std::pair<void*, size_t> forOffsets = take(list.m_offsets, count);
    if (forBytes.first || forOffsets.first)
        m_mapAhead->Post(forBytes, forOffsets);
}

unsigned ShardedAdd::Begin(CSerStringArray& list, const std::string_view* names,
                           const uint64_t* hashes, size_t count, unsigned shards,
                           const PartRunner* runParts) {
    // The pages mapped ahead after the last run are done before anything
    // here may move the list.
    Settle();
    m_list = &list;
    m_names = names;
    m_hashes = hashes;
    m_count = count;
    m_base = static_cast<uint32_t>(list.GetSize());
    // Slots filled here hold base + place + 1 until Finish, which must fit
    // in a slot; a list that close to its limit takes the names one by one
    // and refuses the one too many as AddNames does.
    const size_t limit = std::numeric_limits<uint32_t>::max() - 2;
    m_serial = !list.NoDuplicates() || count < kMinParallel || shards <= 1 ||
               list.GetSize() + count >= limit;
    if (m_serial) {
        m_shards = 0;
        return 0;
    }
    m_state.assign(count, kDuplicate);
    m_slotOf.resize(count);
    m_index1.resize(count);
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i)
        bytes += names[i].size();
    // Room for every name, so that nothing after this allocates: the slots
    // change only once the names are sure to fit.
    list.m_bytes.ReserveMore(bytes);
    list.m_offsets.ReserveMore(count);
    list.GrowIndexIfNeeded(count, runParts);
    // A shard of fewer slots than names would leave most of them over.
    while (shards > 1 && list.SlotCount() / shards < 64)
        shards /= 2;
    m_shards = shards;
    m_usedSlots.assign(shards, 0);
    m_partNames.assign(size_t{shards} + 1, 0);
    m_partBytes.assign(size_t{shards} + 1, 0);
    // The names of each shard, in input order, side by side: a counting sort
    // by shard, so that a shard goes through its own names only.
    m_shardStart.assign(size_t{shards} + 1, 0);
    m_order.resize(count);
    m_place.resize(count);
    const unsigned bits = list.m_bits;
    for (size_t i = 0; i < count; ++i)
        ++m_shardStart[ShardOf(hashes[i], bits) + 1];
    for (unsigned s = 0; s < shards; ++s)
        m_shardStart[s + 1] += m_shardStart[s];
    m_fill.assign(m_shardStart.begin(), m_shardStart.end() - 1);
    for (size_t i = 0; i < count; ++i) {
        const size_t k = m_fill[ShardOf(hashes[i], bits)]++;
        m_order[k] = static_cast<uint32_t>(i);
        m_place[i] = static_cast<uint32_t>(k);
    }
    return shards;
}

// Shard s holds the home slots [ShardBegin(s), ShardBegin(s + 1)).
size_t ShardedAdd::ShardBegin(unsigned shard) const {
    return (m_list->SlotCount() * shard + m_shards - 1) / m_shards;
}

// The shard whose slots hold the name's home slot: the inverse of ShardBegin.
unsigned ShardedAdd::ShardOf(uint64_t hash, unsigned bits) const {
    const size_t home = bits ? static_cast<uint32_t>(hash >> 32) >> (32 - bits) : 0;
    return static_cast<unsigned>((home * m_shards) >> bits);
}

std::string_view ShardedAdd::NameOf(uint32_t index1) const {
    const uint32_t i = index1 - 1;
    return i >= m_base ? m_names[i - m_base] : m_list->ItemView(i);
}

void ShardedAdd::RunShard(unsigned shard) noexcept {
    if (m_serial || shard >= m_shards)
        return;
    const CSerStringArray& list = *m_list;
    const size_t end = ShardBegin(shard + 1);
    const CSerStringArray::Slot* slots = list.m_slots.data();
    // A software pipeline over the names of the shard, kAhead names apart:
    // one stage starts loading a name's home slot, the next looks there for
    // a slot with the same tag and starts loading that element's offset,
    // the next its bytes, and the last decides with all of it in cache. The
    // early stages only warm the cache and never look past the shard.
    constexpr size_t kAhead = 8;
    constexpr size_t kRing = 4 * kAhead;
    constexpr size_t kPeek = 8;
    size_t ring[kRing];
    uint32_t candidates[kRing];
    size_t used = 0;
    size_t queued = 0;
    auto step = [&](size_t t) {
        if (t >= kAhead && t - kAhead < queued) {
            const size_t i = ring[(t - kAhead) % kRing];
            const auto tag = static_cast<uint32_t>(m_hashes[i] >> 32);
            uint32_t cand = 0;
            size_t s = list.HomeSlot(tag);
            for (size_t k = 0; k < kPeek && s < end; ++k, ++s) {
                const CSerStringArray::Slot sl = slots[s];
                if (sl.index1 == 0)
                    break;
                if (sl.tag == tag) {
                    cand = sl.index1;
                    if (cand - 1 < m_base)
                        Prefetch(&list.m_offsets[cand - 1]);
                    break;
                }
            }
            candidates[(t - kAhead) % kRing] = cand;
        }
        if (t >= 2 * kAhead && t - 2 * kAhead < queued) {
            const uint32_t cand = candidates[(t - 2 * kAhead) % kRing];
            if (cand && cand - 1 < m_base)
                Prefetch(list.m_bytes.data() + list.m_offsets[cand - 1]);
        }
        if (t >= 3 * kAhead && t - 3 * kAhead < queued)
            Decide(ring[(t - 3 * kAhead) % kRing], end, used);
    };
    for (size_t k = m_shardStart[shard]; k < m_shardStart[shard + 1]; ++k) {
        const size_t i = m_order[k];
        Prefetch(&slots[list.HomeSlot(static_cast<uint32_t>(m_hashes[i] >> 32))]);
        // The name itself, which the last stage compares: on a thread other
        // than the one that wrote the batch it is not in this core's cache.
        Prefetch(m_names[i].data());
        ring[queued % kRing] = i;
        ++queued;
        step(queued - 1);
    }
    for (size_t t = queued; t < queued + 3 * kAhead; ++t)
        step(t);
    m_usedSlots[shard] = used;
}

void ShardedAdd::Decide(size_t i, size_t end, size_t& used) noexcept {
    CSerStringArray& list = *m_list;
    // What is found goes where the shard's own names are, not at the name's
    // place in the batch: shards side by side would otherwise write into the
    // same cache lines all the time.
    const size_t k = m_place[i];
    const auto tag = static_cast<uint32_t>(m_hashes[i] >> 32);
    for (size_t s = list.HomeSlot(tag); s < end; ++s) {
        const CSerStringArray::Slot slot = list.m_slots[s];
        if (slot.index1 == 0) {
            list.m_slots[s] = {static_cast<uint32_t>(m_base + i + 1), tag};
            m_state[k] = kNew;
            m_slotOf[k] = static_cast<uint32_t>(s);
            ++used;
            return;
        }
        if (slot.tag == tag && EqualsIgnoreCase(NameOf(slot.index1), m_names[i])) {
            m_state[k] = kDuplicate;
            return;
        }
    }
    // The probe reached the next shard, whose slots another thread may be
    // filling. Every later name equal to this one takes the same path and
    // ends here too, so deciding them all afterwards keeps their order.
    m_state[k] = kLeftOver;
}

size_t ShardedAdd::Finish(bool* added, const PartRunner* runParts) {
    CSerStringArray& list = *m_list;
    m_leftOver = 0;
    if (m_serial)
        return list.AddNames(m_names, m_hashes, m_count, added);
    for (size_t used : m_usedSlots)
        list.m_used += used;
    const size_t mask = list.SlotCount() - 1;
    for (size_t i = 0; i < m_count; ++i) {
        const size_t k = m_place[i];
        if (m_state[k] != kLeftOver)
            continue;
        ++m_leftOver;
        const auto tag = static_cast<uint32_t>(m_hashes[i] >> 32);
        m_state[k] = kDuplicate;
        for (size_t s = list.HomeSlot(tag);; s = (s + 1) & mask) {
            const CSerStringArray::Slot slot = list.m_slots[s];
            if (slot.index1 == 0) {
                list.m_slots[s] = {static_cast<uint32_t>(m_base + i + 1), tag};
                m_state[k] = kNew;
                m_slotOf[k] = static_cast<uint32_t>(s);
                ++list.m_used;
                break;
            }
            if (slot.tag == tag && EqualsIgnoreCase(NameOf(slot.index1), m_names[i]))
                break;
        }
    }
    // The new names take their places at the end of the list, in input
    // order. One pass numbers them and measures each part's share of their
    // bytes; then each part copies its names into place and the shards
    // write the final element numbers into their own slots, side by side
    // (or here, one after another).
    const unsigned parts = m_shards;
    uint32_t next = m_base;
    uint64_t bytes = 0;
    for (unsigned p = 0; p < parts; ++p) {
        m_partNames[p] = next - m_base;
        m_partBytes[p] = bytes;
        for (size_t i = PartBegin(p), end = PartBegin(p + 1); i < end; ++i) {
            const size_t k = m_place[i];
            const bool isNew = m_state[k] == kNew;
            if (added)
                added[i] = isNew;
            if (!isNew)
                continue;
            m_index1[k] = next + 1;
            bytes += m_names[i].size();
            ++next;
        }
    }
    m_partNames[parts] = next - m_base;
    m_partBytes[parts] = bytes;
    // Room for all of it was made in Begin.
    m_bytesBefore = list.m_bytes.size();
    m_toBytes = list.m_bytes.Extend(bytes);
    m_toOffsets = list.m_offsets.Extend(next - m_base);
    auto part = [this](unsigned p) {
        Append(p);
        Renumber(p);
    };
    if (runParts)
        (*runParts)(parts, part);
    else
        for (unsigned p = 0; p < parts; ++p)
            part(p);
    // While the names are printed and the next run is tested, the pages the
    // next runs will take are mapped.
    if (runParts)
        MapAhead(bytes, next - m_base);
    return next - m_base;
}

size_t ShardedAdd::PartBegin(unsigned part) const {
    return m_count * part / m_shards;
}

void ShardedAdd::Append(unsigned part) noexcept {
    char* to = m_toBytes + m_partBytes[part];
    uint64_t* offsets = m_toOffsets + m_partNames[part];
    uint64_t end = m_bytesBefore + m_partBytes[part];
    for (size_t i = PartBegin(part), last = PartBegin(part + 1); i < last; ++i) {
        if (m_state[m_place[i]] != kNew)
            continue;
        const std::string_view name = m_names[i];
        if (!name.empty())
            std::memcpy(to, name.data(), name.size());
        to += name.size();
        end += name.size();
        *offsets++ = end;
    }
}

void ShardedAdd::Renumber(unsigned shard) noexcept {
    CSerStringArray::Slot* slots = m_list->m_slots.data();
    constexpr size_t kAhead = 8;
    const size_t end = m_shardStart[shard + 1];
    for (size_t k = m_shardStart[shard]; k < end; ++k) {
        if (k + kAhead < end && m_state[k + kAhead] == kNew)
            Prefetch(&slots[m_slotOf[k + kAhead]]);
        if (m_state[k] == kNew)
            slots[m_slotOf[k]].index1 = m_index1[k];
    }
}

}  // namespace velkarn
