#include "core/run/OutputListSink.h"

#include "core/base/FreedMemory.h"
#include "core/list/SerStringArray.h"

namespace velkarn {

void OutputListSink::Begin() {
    // Emptied with its memory kept: the next run's output is likely as
    // large, and fresh pages cost far more than reused ones.
    std::lock_guard<std::mutex> guard(m_lock);
    m_list.Clear();
}

void OutputListSink::Finish() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_list.ShrinkToFit();
    }
    ReturnFreedMemory();
}

size_t OutputListSink::Add(const std::string_view* names, const uint64_t* hashes, size_t n) {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_list.AddNames(names, hashes, n);
}

size_t OutputListSink::AddInParts(const std::string_view* names, const uint64_t* hashes, size_t n,
                                  unsigned parts, const PartRunner& runParts) {
    std::lock_guard<std::mutex> guard(m_lock);
    const unsigned shards = m_add.Begin(m_list, names, hashes, n, parts, &runParts);
    if (shards > 0)
        runParts(shards, [this](unsigned shard) { m_add.RunShard(shard); });
    const size_t added = m_add.Finish(nullptr, shards > 0 ? &runParts : nullptr);
    // The window may change the list as soon as the lock is let go.
    m_add.Settle();
    return added;
}

}  // namespace velkarn
