/*
 * Copies the names of a stream into the target list in batches, so that memory beyond the list
 * itself stays small. NameStream drives the reading and calls back twice over: onName fills the
 * batch and flushes it when full, onChunk reports progress and watches the memory left. Either may
 * throw StopReading, which ImportStream catches and turns into the result's stop reason. Names in
 * the batch reach the list only through flush, so a normal end needs a last one.
 */
#include "core/input/StreamImport.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "core/base/FaultInjection.h"
#include "core/input/CsvReader.h"
#include "core/input/ImportNames.h"
#include "core/input/MemoryGauge.h"
#include "core/input/NameReader.h"
#include "core/input/NameStream.h"
#include "core/input/ZoneReader.h"
#include "core/list/SerStringArray.h"

namespace velkarn {

namespace {

// Thrown from the readers' callbacks to end the reading early.
struct StopReading {
    StreamImportResult::Stop why;
};

// The names of one batch, copied: a name handed out by a reader lives only
// until the next one (a zone owner, a name that ran over a chunk's end).
class Batch {
public:
    Batch() { m_bytes.reserve(kBytes); }
    bool Add(std::string_view name) {
        // Name i lies between m_ends[i] and m_ends[i + 1]: "ab" then "cde" gives 0, 2, 5. Offsets
        // stay right when m_bytes moves as it grows.
        m_ends[m_count++] = m_bytes.size();
        m_bytes.append(name);
        m_ends[m_count] = m_bytes.size();
        // True means full: the caller must flush before the next Add, or m_ends would be written
        // past its end.
        return m_count == kImportBatch || m_bytes.size() >= kBytes;
    }
    size_t Count() const { return m_count; }
    // Views of the names, valid until Clear.
    const std::string_view* Views() {
        for (size_t i = 0; i < m_count; ++i)
            m_views[i] = std::string_view(m_bytes.data() + m_ends[i], m_ends[i + 1] - m_ends[i]);
        return m_views.data();
    }
    void Clear() {
        m_count = 0;
        m_bytes.clear();
        // A long name's memory is not kept for the batches after it.
        if (m_bytes.capacity() > 4 * kBytes)
            std::string().swap(m_bytes);
    }

private:
    static constexpr size_t kBytes = size_t{64} << 10;
    std::string m_bytes;
    std::array<size_t, kImportBatch + 1> m_ends{};
    std::array<std::string_view, kImportBatch> m_views;
    size_t m_count = 0;
};

}  // namespace

StreamImportResult ImportStream(CSerStringArray& target, std::streambuf& input, InputForm form,
                                const SeparatorSet& seps, std::mutex* lock,
                                ImportObserver* observer, MemoryGauge* memory) {
    auto locked = [lock](auto&& act) {
        if (lock) {
            std::lock_guard<std::mutex> guard(*lock);
            return act();
        }
        return act();
    };
    // The size that a broken input is cut back to.
    const size_t before = locked([&] { return target.GetSize(); });

    StreamImportResult result;
    Batch batch;
    auto flush = [&] {
        if (batch.Count()) {
            ThrowIfFaultDue(FaultSite::Import);
            const std::string_view* views = batch.Views();
            locked([&] { return result.added += target.AddNames(views, batch.Count()); });
            batch.Clear();
        }
        // Asked even when the batch was empty, and after its names are in the list, so a cancel
        // keeps them and counts them.
        if (observer && observer->IsCancelled(result.added))
            throw StopReading{StreamImportResult::Stop::Cancelled};
    };
    auto onName = [&](std::string_view name) {
        if (batch.Add(name))
            flush();
    };

    NameStream source(input, form);
    uint64_t nextCheck = 0;
    std::optional<uint64_t> reserve;  // set at the first answer
    auto onChunk = [&](uint64_t textBytes) {
        if (observer)
            observer->BytesRead(source.BytesIn());
        if (!memory || textBytes < nextCheck)
            return;
        // Starting at 0, the check runs at the first chunk, then once per kMemoryCheckBytes of
        // text.
        nextCheck = textBytes + kMemoryCheckBytes;
        const std::optional<uint64_t> available = memory->AvailableBytes();
        if (!available)
            return;
        // With 1 GiB available at the first answer the reserve is 256 MiB; from 2 GiB up it is 512
        // MiB.
        if (!reserve)
            reserve = std::min(kImportMemoryReserve, *available / 4);
        if (*available < *reserve) {
            // Keeps the names already read. A cancel seen in this flush throws first and becomes
            // the stop reason.
            flush();
            result.available = *available;
            throw StopReading{StreamImportResult::Stop::LowMemory};
        }
    };
    NameReader text(seps);
    text.SetChunkHook(onChunk);
    ZoneReader zone;
    zone.SetOwners(seps.Owners());
    zone.SetChunkHook(onChunk);
    zone.SetWarningHook(
        [&result](const std::string& warning) { result.warnings.push_back(warning); });

    try {
        if (source.Read(text, zone, onName)) {
            flush();
        } else {
            result.stop = StreamImportResult::Stop::Broken;
            result.error =
                source.ColumnNotFound() ? CsvReader::NotFound(seps.Column()) : source.Error();
        }
    } catch (const StopReading& stop) {
        result.stop = stop.why;
    }
    result.form = source.Form();
    if (result.stop == StreamImportResult::Stop::Broken) {
        locked([&] {
            target.Truncate(before);
            return 0;
        });
        result.added = 0;
    }
    return result;
}

}  // namespace velkarn
