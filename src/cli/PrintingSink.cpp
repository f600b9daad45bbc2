/*
 * Adds batches of names to the output list and prints the ones it accepted, line by line or, for
 * plain output, as one block filled on several threads. Adding sets a flag for each name, which
 * Print reads by the name's index. In explain mode Print only stores the names with their flags,
 * and Judged then turns them into lines and empties the store, so a batch must be added before it
 * is judged.
 */
#include "cli/PrintingSink.h"

#include <cstring>

#include "cli/OutputBuffer.h"
#include "core/filters/FilterVerdict.h"

namespace velkarn::cli {

bool* PrintingSink::AddedRoom(size_t n) {
    // Old flags are dropped rather than copied, since they matter for one batch only; the new ones
    // start unset.
    if (m_addedRoom < n) {
        m_added.reset(new bool[n]);
        m_addedRoom = n;
    }
    return m_added.get();
}

size_t PrintingSink::Print(const std::string_view* names, size_t n, size_t added) {
    if (m_explain) {
        // Only views are stored, so the text must stay in place until Judged has used it.
        for (size_t i = 0; i < n; ++i)
            m_passed.emplace_back(names[i], m_added[i]);
    } else if (m_out) {
        for (size_t i = 0; i < n; ++i) {
            if (!m_added[i])
                continue;
            if (m_format) {
                // m_line still holds the line before, so a format has to replace it, not append.
                m_format(names[i], m_line);
                m_out->Line(m_line, "\n");
            } else {
                m_out->Line(names[i], m_lineEnd);
            }
        }
    }
    m_count.store(m_output.GetSize(), std::memory_order_relaxed);
    return added;
}

size_t PrintingSink::Add(const std::string_view* names, const uint64_t* hashes, size_t n) {
    bool* added = AddedRoom(n);
    return Print(names, n, m_output.AddNames(names, hashes, n, added));
}

size_t PrintingSink::AddInParts(const std::string_view* names, const uint64_t* hashes, size_t n,
                                unsigned parts, const PartRunner& runParts) {
    bool* added = AddedRoom(n);
    // Taken before the add, this is the index the first new name will get.
    const size_t first = m_output.GetSize();
    const unsigned shards = m_add.Begin(m_output, names, hashes, n, parts, &runParts);
    if (shards > 0)
        runParts(shards, [this](unsigned shard) { m_add.RunShard(shard); });
    const size_t count = m_add.Finish(added, shards > 0 ? &runParts : nullptr);
    // Plain lines, the usual output, are made on the run's threads: the new
    // names lie end to end at the list's end.
    if (shards > 0 && m_out && !m_explain && !m_format) {
        PrintInParts(first, parts, runParts);
        m_count.store(m_output.GetSize(), std::memory_order_relaxed);
        return count;
    }
    return Print(names, n, count);
}

void PrintingSink::PrintInParts(size_t first, unsigned parts, const PartRunner& runParts) {
    const size_t last = m_output.GetSize();
    if (last == first)
        return;
    const char* from = m_output.ItemView(first).data();
    const std::string_view lastName = m_output.ItemView(last - 1);
    const size_t nameBytes = static_cast<size_t>(lastName.data() + lastName.size() - from);
    const size_t end = m_lineEnd.size();
    const size_t count = last - first;
    const size_t bytes = nameBytes + count * end;
    if (m_blockRoom < bytes) {
        m_block.reset(new char[bytes]);
        m_blockRoom = bytes;
    }
    char* block = m_block.get();
    runParts(parts, [&](unsigned p) {
        // With 10 names and 4 parts the bounds are 0, 2, 5, 7 and 10, so no name is missed or done
        // twice; with fewer names than parts some parts are empty.
        const size_t a = first + count * p / parts;
        const size_t b = first + count * (p + 1) / parts;
        if (a == b)
            return;
        // The offset is the text before the part plus one line end per earlier name, so parts
        // write to separate ranges without a lock. For "ab" and "cde" with "\n", the second starts
        // at 2 + 1 = 3.
        char* to = block + (m_output.ItemView(a).data() - from) + (a - first) * end;
        for (size_t i = a; i < b; ++i) {
            const std::string_view name = m_output.ItemView(i);
            std::memcpy(to, name.data(), name.size());
            to += name.size();
            std::memcpy(to, m_lineEnd.data(), end);
            to += end;
        }
    });
    m_out->Write({block, bytes});
}

void PrintingSink::Judged(const std::string_view* inputs, const FilterVerdict* verdicts, size_t n) {
    // Moves on only at a passed verdict: for passed, rejected, passed, the two passes use entries
    // 0 and 1.
    size_t next = 0;
    for (size_t i = 0; i < n; ++i) {
        m_line.assign(inputs[i]);
        m_line += '\t';
        if (verdicts[i] != FilterVerdict::Passed) {
            m_line += VerdictName(verdicts[i]);
        } else if (next < m_passed.size() && !m_passed[next].second) {
            m_line += "duplicate";
            ++next;
        } else {
            m_line += "kept";
            if (m_keptMore && next < m_passed.size())
                m_keptMore(m_passed[next].first, m_line);
            ++next;
        }
        if (m_out)
            m_out->Line(m_line, "\n");
    }
    m_passed.clear();
}

}  // namespace velkarn::cli
