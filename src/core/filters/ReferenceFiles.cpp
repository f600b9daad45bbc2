#include "core/filters/ReferenceFiles.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>

#include "core/base/CpuCount.h"
#include "core/base/JobThreads.h"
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

namespace {

// Names read from the files, cleaned and added on whichever thread takes them.
struct Block {
    std::string text;
    // The end in text of each name; none: text is whole names, cut at the separators.
    std::vector<uint32_t> ends;
};

// The cleaning and adding of blocks, on the reading thread and on helpers
// started for it. The names of a block go to the set's shards a shard at a
// time, each under its own lock, so that the helpers fill different shards
// side by side; a set of one thread has no shards and no helpers.
class BlockLoad {
public:
    BlockLoad(const FilterSettings& settings, const SeparatorSet& seps, unsigned threads)
        : m_settings(settings),
          m_seps(seps),
          m_names(std::make_shared<ReferenceNames>(ShardBits(threads))),
          m_locks(std::max(1u, m_names->Shards())) {
        // Room for two blocks a helper: the reading thread cleans a block
        // itself rather than wait for room.
        size_t started = 0;
        for (unsigned t = 1; t < threads; ++t, ++started)
            if (!m_helpers.Start([this] { Help(); }))
                break;  // fewer helpers, or none: the reading thread does the rest
        const std::lock_guard<std::mutex> lock(m_queueLock);
        m_room = 2 * started;
    }
    ~BlockLoad() {
        {
            const std::lock_guard<std::mutex> lock(m_queueLock);
            m_closed = true;
            m_queue.clear();
        }
        m_wake.notify_all();
        m_helpers.Join();
    }
    BlockLoad(const BlockLoad&) = delete;
    BlockLoad& operator=(const BlockLoad&) = delete;

    // On the reading thread: a helper takes the block where one has room for
    // it, else it is cleaned here. A helper's failure is thrown here.
    void Submit(Block&& block) {
        ThrowIfFailed();
        {
            std::unique_lock<std::mutex> lock(m_queueLock);
            if (m_queue.size() < m_room) {
                m_queue.push_back(std::move(block));
                lock.unlock();
                m_wake.notify_one();
                return;
            }
        }
        if (!m_own)
            m_own.emplace(*this);
        m_own->Take(block);
    }

    // Once every block is submitted: waits for the helpers, then gives the set.
    std::shared_ptr<ReferenceNames> Finish() {
        {
            const std::lock_guard<std::mutex> lock(m_queueLock);
            m_closed = true;
        }
        m_wake.notify_all();
        m_helpers.Join();
        ThrowIfFailed();
        return m_names;
    }

    // Distinct names added so far, for progress.
    uint64_t Added() const { return m_added.load(std::memory_order_relaxed); }

private:
    // Four shards a thread keep the helpers apart most of the time.
    static unsigned ShardBits(unsigned threads) {
        if (threads <= 1)
            return 0;
        unsigned bits = 0;
        while (bits < ReferenceNames::kMaxShardBits && (1u << bits) < 4 * threads)
            ++bits;
        return bits;
    }

    // One thread's cleaning: the cleaned names of a block gathered by shard.
    class Cleaner {
    public:
        explicit Cleaner(BlockLoad& load)
            : m_load(load),
              m_rules(load.m_settings, m_noWords),
              m_bytes(load.m_locks.size()),
              m_names(load.m_locks.size()),
              m_first(load.m_cleaners++ * 4 % load.m_locks.size()) {}

        void Take(const Block& block) {
            if (block.ends.empty()) {
                SplitNames(block.text, m_load.m_seps, [this](std::string_view name) {
                    Clean(name);
                    return true;
                });
            } else {
                uint32_t from = 0;
                for (const uint32_t end : block.ends) {
                    Clean(std::string_view(block.text.data() + from, end - from));
                    from = end;
                }
            }
            Add();
        }

    private:
        struct Name {
            uint32_t end;  // in the shard's bytes
            uint32_t size;
            uint64_t hash;
        };

        void Clean(std::string_view text) {
            m_buf.resize(m_rules.OutputRoom(text.size()));
            size_t len = 0;
            if (m_rules.Clean(text, m_buf.data(), len) != FilterVerdict::Passed || len == 0)
                return;
            const std::string_view name(m_buf.data(), len);
            const uint64_t hash = ReferenceNames::Hash(name);
            const unsigned shard = m_load.m_names->Shards() ? m_load.m_names->ShardOf(hash) : 0;
            std::string& bytes = m_bytes[shard];
            bytes.append(name);
            m_names[shard].push_back(
                {static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(len), hash});
        }

        // Each shard's names under its lock. Each thread starts at a shard of
        // its own, and a shard another thread holds (maybe while its table
        // grows) is left for later while others are free.
        void Add() {
            const size_t shards = m_names.size();
            m_left.clear();
            for (size_t k = 0; k < shards; ++k) {
                const size_t s = (m_first + k) % shards;
                if (!m_names[s].empty())
                    m_left.push_back(s);
            }
            m_first = (m_first + 1) % shards;
            while (!m_left.empty()) {
                size_t kept = 0;
                for (const size_t s : m_left) {
                    std::unique_lock<std::mutex> lock(m_load.m_locks[s], std::try_to_lock);
                    if (lock)
                        AddShard(s);
                    else
                        m_left[kept++] = s;
                }
                if (kept == m_left.size()) {
                    // Every shard left is held: wait for the first.
                    const std::lock_guard<std::mutex> lock(m_load.m_locks[m_left.front()]);
                    AddShard(m_left.front());
                    m_left.erase(m_left.begin());
                    continue;
                }
                m_left.resize(kept);
            }
        }

        // Under the shard's lock.
        void AddShard(size_t s) {
            std::vector<Name>& names = m_names[s];
            const std::string& bytes = m_bytes[s];
            ReferenceNames& set = m_load.m_names->Shards()
                                      ? m_load.m_names->Shard(static_cast<unsigned>(s))
                                      : *m_load.m_names;
            // Each name is added a few names after its slot is prefetched:
            // the table is far larger than the caches.
            constexpr size_t kAhead = 8;
            for (size_t i = 0; i < names.size() && i < kAhead; ++i)
                set.Prefetch(names[i].hash);
            uint64_t added = 0;
            for (size_t i = 0; i < names.size(); ++i) {
                if (i + kAhead < names.size())
                    set.Prefetch(names[i + kAhead].hash);
                const Name& n = names[i];
                added += set.Add(std::string_view(bytes.data() + n.end - n.size, n.size), n.hash)
                             ? 1
                             : 0;
            }
            m_load.m_added.fetch_add(added, std::memory_order_relaxed);
            names.clear();
            m_bytes[s].clear();
        }

        BlockLoad& m_load;
        const WordLists m_noWords;
        FilterRules m_rules;
        std::string m_buf;
        std::vector<std::string> m_bytes;  // by shard
        std::vector<std::vector<Name>> m_names;
        std::vector<size_t> m_left;  // shards still to add to
        size_t m_first;              // the shard this thread starts at
    };

    void Help() noexcept {
        try {
            Cleaner cleaner(*this);
            for (;;) {
                Block block;
                {
                    std::unique_lock<std::mutex> lock(m_queueLock);
                    m_wake.wait(lock, [this] { return m_closed || !m_queue.empty(); });
                    if (m_queue.empty())
                        return;
                    block = std::move(m_queue.front());
                    m_queue.pop_front();
                }
                if (m_failed.load(std::memory_order_relaxed))
                    continue;  // drained, not cleaned: the load is given up
                cleaner.Take(block);
            }
        } catch (const std::bad_alloc&) {
            Fail({});
        } catch (const std::length_error& e) {
            Fail(e.what());
        } catch (...) {
            Fail("read error");
        }
        // A helper that gave up still takes the blocks, so the reading thread never waits.
        std::unique_lock<std::mutex> lock(m_queueLock);
        m_queue.clear();
        m_room = 0;
    }

    void Fail(std::string why) {
        const std::lock_guard<std::mutex> lock(m_failLock);
        if (!m_failed.load(std::memory_order_relaxed))
            m_why = std::move(why);
        m_failed.store(true, std::memory_order_relaxed);
    }

    // A helper's failure as the reading thread's own: no memory, or the
    // length error's text.
    void ThrowIfFailed() {
        if (!m_failed.load(std::memory_order_relaxed))
            return;
        const std::lock_guard<std::mutex> lock(m_failLock);
        if (m_why.empty())
            throw std::bad_alloc();
        throw std::length_error(m_why);
    }

    const FilterSettings& m_settings;
    const SeparatorSet& m_seps;
    std::shared_ptr<ReferenceNames> m_names;
    std::vector<std::mutex> m_locks;  // by shard
    std::atomic<uint64_t> m_added{0};
    std::atomic<size_t> m_cleaners{0};  // made so far, each starting at other shards

    std::mutex m_queueLock;
    std::condition_variable m_wake;
    std::deque<Block> m_queue;
    size_t m_room = 0;
    bool m_closed = false;

    std::mutex m_failLock;
    std::atomic<bool> m_failed{false};
    std::string m_why;

    std::optional<Cleaner> m_own;  // the reading thread's
    JobThreads m_helpers;          // last: joined before the rest goes
};

// Names handed one by one are gathered into blocks of about this size.
constexpr size_t kBlockBytes = size_t{1} << 20;
constexpr size_t kBlockNames = size_t{1} << 16;

}  // namespace

unsigned ReferenceFiles::Threads() const {
    return m_threads ? m_threads : UsableCpuCount();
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
        BlockLoad load(m_settings, m_seps, Threads());
        uint64_t size = 0;
        uint64_t taken = 0;  // of the current file
        bool stopped = false;

        NameReader reader(m_seps);
        ZoneReader zone;
        zone.SetOwners(m_seps.Owners());
        auto onChunk = [&](uint64_t) {
            if (m_progress && !stopped && !m_progress(*current, taken, size, load.Added()))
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
        // The reading thread only reads and cuts: the cleaning and adding,
        // most of the work, is done on the threads that take the blocks.
        Block names;
        auto submitNames = [&] {
            if (!names.ends.empty())
                load.Submit(std::move(names));
            names = Block{};
        };
        reader.SetWholeNamesHook([&](std::string_view text) {
            if (stopped)
                throw Stop{};
            Block whole;
            whole.text.assign(text);
            load.Submit(std::move(whole));
        });
        auto onName = [&](std::string_view text) {
            if (stopped)
                throw Stop{};
            if (text.size() > UINT32_MAX - names.text.size())
                submitNames();
            names.text.append(text);
            names.ends.push_back(static_cast<uint32_t>(names.text.size()));
            if (names.text.size() >= kBlockBytes || names.ends.size() >= kBlockNames)
                submitNames();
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
        submitNames();
        result.names = load.Finish();
    } catch (const std::bad_alloc&) {
        result.error = CannotRead(current ? *current : std::string(), "not enough memory");
    } catch (const std::length_error& e) {
        result.error = CannotRead(current ? *current : std::string(), e.what());
    }
    return result;
}

}  // namespace velkarn
