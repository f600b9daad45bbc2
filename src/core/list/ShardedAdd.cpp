#include "core/list/ShardedAdd.h"

#include <algorithm>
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
    // Mapped once less than two runs' worth is left, up to two runs and a
    // large page ahead: the next run's appends wait for none of it, and
    // little more lies mapped and unused than the appending thread itself
    // used to map ahead.
    auto take = [](auto& buffer, size_t n) -> std::pair<void*, size_t> {
        using T = std::remove_reference_t<decltype(buffer[0])>;
        const size_t page = kLargePage / sizeof(T);
        if (buffer.MappedAhead() >= 2 * n)
            return {nullptr, 0};
        const auto [p, values] = buffer.TakeUnmapped(buffer.size() + 2 * n + page);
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
    // The index first: the shards follow its size. (It only grows, so the
    // list's names are as they were should the room for them below fail.)
    list.GrowIndexIfNeeded(count, runParts);
    // A shard of fewer slots than names would leave most of them over.
    while (shards > 1 && list.SlotCount() / shards < 64)
        shards /= 2;
    m_shards = shards;
    m_usedSlots.assign(shards, 0);
    m_leftInShard.assign(shards, 0);
    m_partNames.assign(size_t{shards} + 1, 0);
    m_partBytes.assign(size_t{shards} + 1, 0);
    m_cells.resize(size_t{shards} * (shards + 1));
    m_fill.resize(size_t{shards} * shards);
    m_order.resize(count);
    m_place.resize(count);
    // Each part of the input sorts its own names by shard (a counting sort,
    // in input order), side by side: a shard then goes through its own
    // names only, part after part, so still in input order.
    auto sort = [this](unsigned p) { SortPart(p); };
    if (runParts)
        (*runParts)(shards, sort);
    else
        for (unsigned p = 0; p < shards; ++p)
            sort(p);
    uint64_t bytes = 0;
    for (unsigned p = 0; p < shards; ++p)
        bytes += m_partBytes[p];
    // Room for every name, so that nothing after this allocates: the slots
    // change only once the names are sure to fit.
    list.m_bytes.ReserveMore(bytes);
    list.m_offsets.ReserveMore(count);
    return shards;
}

void ShardedAdd::SortPart(unsigned part) noexcept {
    const unsigned bits = m_list->m_bits;
    const size_t begin = PartBegin(part);
    const size_t end = PartBegin(part + 1);
    size_t* cell = &m_cells[size_t{part} * (m_shards + 1)];
    std::fill(cell, cell + m_shards + 1, 0);
    uint64_t bytes = 0;
    for (size_t i = begin; i < end; ++i) {
        ++cell[ShardOf(m_hashes[i], bits) + 1];
        bytes += m_names[i].size();
    }
    m_partBytes[part] = bytes;
    cell[0] = begin;
    for (unsigned s = 0; s < m_shards; ++s)
        cell[s + 1] += cell[s];
    size_t* fill = &m_fill[size_t{part} * m_shards];
    std::copy(cell, cell + m_shards, fill);
    for (size_t i = begin; i < end; ++i) {
        const size_t k = fill[ShardOf(m_hashes[i], bits)]++;
        m_order[k] = static_cast<uint32_t>(i);
        m_place[i] = static_cast<uint32_t>(k);
    }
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
    size_t leftOver = 0;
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
            Decide(ring[(t - 3 * kAhead) % kRing], end, used, leftOver);
    };
    // The shard's names part after part: in input order.
    for (unsigned p = 0; p < m_shards; ++p) {
        const size_t* cell = &m_cells[size_t{p} * (m_shards + 1)];
        for (size_t k = cell[shard], last = cell[shard + 1]; k < last; ++k) {
            const size_t i = m_order[k];
            Prefetch(&slots[list.HomeSlot(static_cast<uint32_t>(m_hashes[i] >> 32))]);
            // The name itself, which the last stage compares: on a thread
            // other than the one that wrote the batch it is not in this
            // core's cache.
            Prefetch(m_names[i].data());
            ring[queued % kRing] = i;
            ++queued;
            step(queued - 1);
        }
    }
    for (size_t t = queued; t < queued + 3 * kAhead; ++t)
        step(t);
    m_usedSlots[shard] = used;
    m_leftInShard[shard] = leftOver;
}

void ShardedAdd::Decide(size_t i, size_t end, size_t& used, size_t& leftOver) noexcept {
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
    ++leftOver;
}

size_t ShardedAdd::Finish(bool* added, const PartRunner* runParts) {
    CSerStringArray& list = *m_list;
    m_leftOver = 0;
    if (m_serial)
        return list.AddNames(m_names, m_hashes, m_count, added);
    size_t leftOver = 0;
    for (unsigned s = 0; s < m_shards; ++s) {
        list.m_used += m_usedSlots[s];
        leftOver += m_leftInShard[s];
    }
    const size_t mask = list.SlotCount() - 1;
    for (size_t i = 0; leftOver > 0 && i < m_count; ++i) {
        const size_t k = m_place[i];
        if (m_state[k] != kLeftOver)
            continue;
        ++m_leftOver;
        --leftOver;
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
    // order. Each part counts its new names and their bytes; then, the
    // parts' shares summed, each part numbers its names, copies them into
    // place and gives their slots their final element numbers, side by
    // side (or here, one after another).
    const unsigned parts = m_shards;
    auto forParts = [&](auto&& task) {
        if (runParts)
            (*runParts)(parts, task);
        else
            for (unsigned p = 0; p < parts; ++p)
                task(p);
    };
    forParts([this, added](unsigned p) { Count(p, added); });
    size_t names = 0;
    uint64_t bytes = 0;
    for (unsigned p = 0; p <= parts; ++p) {
        const size_t partNames = p < parts ? m_partNames[p] : 0;
        const uint64_t partBytes = p < parts ? m_partBytes[p] : 0;
        m_partNames[p] = names;
        m_partBytes[p] = bytes;
        names += partNames;
        bytes += partBytes;
    }
    // Room for all of it was made in Begin.
    m_bytesBefore = list.m_bytes.size();
    m_toBytes = list.m_bytes.Extend(bytes);
    m_toOffsets = list.m_offsets.Extend(names);
    forParts([this](unsigned p) { Append(p); });
    // While the names are printed and the next run is tested, the pages the
    // next runs will take are mapped.
    if (runParts)
        MapAhead(bytes, names);
    return names;
}

void ShardedAdd::Count(unsigned part, bool* added) noexcept {
    size_t names = 0;
    uint64_t bytes = 0;
    for (size_t i = PartBegin(part), end = PartBegin(part + 1); i < end; ++i) {
        const bool isNew = m_state[m_place[i]] == kNew;
        if (added)
            added[i] = isNew;
        if (!isNew)
            continue;
        bytes += m_names[i].size();
        ++names;
    }
    m_partNames[part] = names;
    m_partBytes[part] = bytes;
}

size_t ShardedAdd::PartBegin(unsigned part) const {
    return m_count * part / m_shards;
}

void ShardedAdd::Append(unsigned part) noexcept {
    CSerStringArray::Slot* slots = m_list->m_slots.data();
    char* to = m_toBytes + m_partBytes[part];
    uint64_t* offsets = m_toOffsets + m_partNames[part];
    uint64_t end = m_bytesBefore + m_partBytes[part];
    auto index1 = static_cast<uint32_t>(m_base + m_partNames[part] + 1);
    constexpr size_t kAhead = 8;
    for (size_t i = PartBegin(part), last = PartBegin(part + 1); i < last; ++i) {
        // The slots lie all over the index: each is on its way a few names
        // ahead.
        if (i + kAhead < last && m_state[m_place[i + kAhead]] == kNew)
            Prefetch(&slots[m_slotOf[m_place[i + kAhead]]]);
        const size_t k = m_place[i];
        if (m_state[k] != kNew)
            continue;
        const std::string_view name = m_names[i];
        if (!name.empty())
            std::memcpy(to, name.data(), name.size());
        to += name.size();
        end += name.size();
        *offsets++ = end;
        slots[m_slotOf[k]].index1 = index1++;
    }
}

}  // namespace velkarn
