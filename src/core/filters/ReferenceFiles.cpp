#include "core/filters/ReferenceFiles.h"

#include <new>
#include <optional>
#include <stdexcept>

#include "core/filters/FilterRules.h"
#include "core/filters/ReferenceNames.h"
#include "core/input/CsvReader.h"
#include "core/input/InputFile.h"
#include "core/input/NameReader.h"
#include "core/input/NameStream.h"
#include "core/input/ReadCancel.h"
#include "core/input/ZoneReader.h"
#include "core/list/WordLists.h"

namespace velkarn {

namespace {

// Stops the reading of a file from inside the name callback.
struct Stop {};

std::string CannotRead(const std::string& file, const std::string& why) {
    return "cannot read '" + file + "': " + why;
}

}  // namespace

ReferenceFiles::ReferenceFiles(const FilterSettings& settings, const SeparatorSet& seps,
                               InputForm form)
    : m_settings(settings), m_seps(seps), m_form(form) {
    m_settings.m_rejectNames.reset();
    m_settings.m_keepNames.reset();
}

PipePolicy ReferenceFiles::Pipes() const {
    return m_bAllowPipes ? PipePolicy::Allow : PipePolicy::Refuse;
}

std::string ReferenceFiles::CheckReadable(const std::vector<std::string>& files) const {
    for (const std::string& name : files)
        if (const std::optional<InputError> why = InputFile::Check(name, Pipes()))
            return why->Message();
    return {};
}

ReferenceFiles::Result ReferenceFiles::Load(const std::vector<std::string>& files) const {
    Result result;
    if (std::string why = CheckReadable(files); !why.empty()) {
        result.error = std::move(why);
        return result;
    }
    const std::string* current = nullptr;
    try {
        const WordLists noWords;
        const FilterRules rules(m_settings, noWords);
        auto names = std::make_shared<ReferenceNames>();
        std::string buf;
        uint64_t size = 0;
        uint64_t taken = 0;  // of the current file
        bool stopped = false;

        NameReader reader(m_seps);
        ZoneReader zone;
        zone.SetOwners(m_seps.Owners());
        auto onChunk = [&](uint64_t) {
            if (m_progress && !stopped &&
                !m_progress(*current, taken, size, static_cast<uint64_t>(names->Size())))
                stopped = true;
        };
        // A long name that cannot pass the length test is skipped as it is
        // read rather than gathered.
        uint64_t longNameLength = 0;
        reader.SetLongNameCheck([&](std::string_view part, bool first) {
            if (first)
                longNameLength = 0;
            longNameLength += rules.CleanedLengthAtLeast(part);
            return !rules.RejectsLength(longNameLength);
        });
        zone.SetWarningHook([&](const std::string& message) {
            if (m_warn)
                m_warn(*current + ": " + message);
        });
        // Each name is added a few names after its hash is known and its
        // slot prefetched: the table is far larger than the caches, and
        // waiting for each slot in turn would take most of the time.
        constexpr size_t kAhead = 8;
        struct Pending {
            std::string name;
            uint64_t hash = 0;
        };
        Pending pending[kAhead];
        uint64_t count = 0;  // names cleaned so far; pending holds the last kAhead
        auto onName = [&](std::string_view text) {
            if (stopped)
                throw Stop{};
            buf.resize(rules.OutputRoom(text.size()));
            size_t len = 0;
            if (rules.Clean(text, buf.data(), len) != FilterVerdict::Passed)
                return;
            Pending& p = pending[count % kAhead];
            if (count >= kAhead)
                names->Add(p.name, p.hash);
            p.name.assign(buf.data(), len);
            p.hash = ReferenceNames::Hash(p.name);
            names->Prefetch(p.hash);
            ++count;
        };
        auto flush = [&] {
            for (uint64_t k = count < kAhead ? 0 : count - kAhead; k < count; ++k)
                names->Add(pending[k % kAhead].name, pending[k % kAhead].hash);
        };

        for (const std::string& file : files) {
            current = &file;
            InputFile in(file, Pipes(), m_cancel);
            if (m_cancel && m_cancel->Cancelled()) {
                result.cancelled = true;
                return result;
            }
            if (!in.IsOpen()) {
                result.error = in.Error()->Message();
                return result;
            }
            size = in.Size();
            NameStream stream(in.Bytes(), m_form);
            taken = 0;
            reader.SetChunkHook([&](uint64_t) {
                taken = stream.BytesIn();
                onChunk(taken);
            });
            zone.SetChunkHook(reader.ChunkHook());
            bool ok = false;
            try {
                ok = stream.Read(reader, zone, onName);
            } catch (const Stop&) {
                result.cancelled = true;
                return result;
            }
            if (stopped || (!ok && m_cancel && m_cancel->Cancelled())) {
                result.cancelled = true;
                return result;
            }
            if (!ok && stream.ColumnNotFound()) {
                result.error = CsvReader::NotFoundMessage(file, m_seps.Column());
                return result;
            }
            if (!ok) {
                // The file's own read error, else the unpacking's.
                result.error = in.Error()               ? in.Error()->Message()
                               : stream.Error().empty() ? CannotRead(file, "read error")
                                                        : CannotRead(file, stream.Error());
                return result;
            }
        }
        flush();
        result.names = std::move(names);
    } catch (const std::bad_alloc&) {
        result.error = CannotRead(current ? *current : std::string(), "not enough memory");
    } catch (const std::length_error& e) {
        result.error = CannotRead(current ? *current : std::string(), e.what());
    }
    return result;
}

}  // namespace velkarn
