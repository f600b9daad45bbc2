#include "core/list/ListFiles.h"

#include <optional>

#include "core/base/FaultInjection.h"
#include "core/list/WordLists.h"
#include "core/storage/Archive.h"
#include "core/storage/AtomicFileSink.h"

namespace fs = std::filesystem;

namespace velkarn {

ListRecordsWriter::ListRecordsWriter(const fs::path& path) : m_path(path) {
    try {
        m_sink = std::make_unique<AtomicFileSink>(path);
        if (m_sink->IsOpen())
            m_ar = std::make_unique<Archive>(*m_sink);
    } catch (const ArchiveError& e) {
        // Named here, once, for every failure of the save.
        throw ArchiveError(path.string() + ": " + e.what());
    }
}

ListRecordsWriter::~ListRecordsWriter() = default;

bool ListRecordsWriter::IsOpen() const {
    return m_sink->IsOpen();
}

const std::string& ListRecordsWriter::Refusal() const {
    return m_sink->Refusal();
}

void ListRecordsWriter::Write(const CSerStringArray& list) {
    try {
        list.Store(*m_ar);
    } catch (const ArchiveError& e) {
        throw ArchiveError(m_path.string() + ": " + e.what());
    }
}

void ListRecordsWriter::SyncWritten() {
    try {
        m_ar->Flush();
        m_sink->SyncWritten();
    } catch (const ArchiveError& e) {
        throw ArchiveError(m_path.string() + ": " + e.what());
    }
}

void ListRecordsWriter::ReleaseReplaced() noexcept {
    m_sink->ReleaseReplaced();
}

void ListRecordsWriter::Commit() {
    try {
        m_ar->Close();
        m_sink->Commit();
    } catch (const ArchiveError& e) {
        throw ArchiveError(m_path.string() + ": " + e.what());
    }
}

bool SaveListRecords(const fs::path& path, std::initializer_list<const CSerStringArray*> lists,
                     std::mutex* lock, std::string* refusal) {
    ListRecordsWriter writer(path);
    if (!writer.IsOpen()) {
        if (refusal)
            *refusal = writer.Refusal();
        return false;
    }
    for (const CSerStringArray* list : lists) {
        std::unique_lock<std::mutex> guard;
        if (lock)
            guard = std::unique_lock<std::mutex>(*lock);
        writer.Write(*list);
    }
    writer.Commit();
    return true;
}

namespace {

// The file as the lists' reader sees it: each read told to the hook, and the
// data ending at once when the hook asks to stop.
class WatchedSource final : public ByteSource {
public:
    WatchedSource(ByteSource& in, const std::function<bool(uint64_t)>& onRead)
        : m_in(in), m_onRead(onRead) {}
    size_t Read(void* dst, size_t n) override {
        if (m_bStopped)
            return 0;
        const size_t got = m_in.Read(dst, n);
        m_read += got;
        if (!m_onRead(m_read))
            m_bStopped = true;
        return got;
    }
    std::optional<uint64_t> Remaining() const override {
        return m_bStopped ? std::optional<uint64_t>(0) : m_in.Remaining();
    }

private:
    ByteSource& m_in;
    const std::function<bool(uint64_t)>& m_onRead;
    uint64_t m_read = 0;
    bool m_bStopped = false;
};

LoadResult LoadRecords(const fs::path& path, std::initializer_list<CSerStringArray*> lists,
                       const std::function<bool(uint64_t)>* onRead) {
    LoadResult result;
    FileSource file(path);
    if (!file.IsOpen())
        return result;
    result.opened = true;
    std::optional<WatchedSource> watched;
    if (onRead)
        watched.emplace(file, *onRead);
    Archive ar(watched ? static_cast<ByteSource&>(*watched) : file);
    for (CSerStringArray* list : lists) {
        ThrowIfFaultDue(FaultSite::ListLoad);
        list->Serialize(ar);
    }
    result.messages = ar.Messages();
    return result;
}

}  // namespace

LoadResult LoadListRecords(const fs::path& path, std::initializer_list<CSerStringArray*> lists) {
    return LoadRecords(path, lists, nullptr);
}

bool SaveListsFile(const fs::path& path, const CSerStringArray& input,
                   const CSerStringArray& output) {
    return SaveListRecords(path, {&input, &output});
}

LoadResult LoadListsFile(const fs::path& path, CSerStringArray& input, CSerStringArray& output) {
    return LoadListRecords(path, {&input, &output});
}

LoadResult LoadListsFile(const fs::path& path, CSerStringArray& input, CSerStringArray& output,
                         const std::function<bool(uint64_t bytesRead)>& onRead) {
    return LoadRecords(path, {&input, &output}, &onRead);
}

LoadResult LoadWordLists(const fs::path& path, WordLists& words) {
    LoadResult result;
    FileSource source(path);
    if (!source.IsOpen())
        return result;
    result.opened = true;
    Archive ar(source);
    for (CSerStringArray* list : {&words.m_startWords, &words.m_endWords, &words.m_anyWords}) {
        ThrowIfFaultDue(FaultSite::ListLoad);
        list->Serialize(ar);
    }
    // The exclude words follow as a fourth record only when there are any: a
    // file that ends after three records (all files of before, and every file
    // saved without exclude words) has none, and that is no damage.
    // The watch words likewise follow as a fifth record only when there are
    // any (the exclude words' record is then written even when empty).
    for (CSerStringArray* list : {&words.m_excludeWords, &words.m_watchWords}) {
        const bool cut = !ar.Messages().empty();
        if (!cut && ar.RemainingHint().value_or(1) > 0)
            list->Serialize(ar);
        else
            list->RemoveAll();
    }
    result.messages = ar.Messages();
    return result;
}

bool SaveWordLists(const fs::path& path, const WordLists& words, std::string* refusal) {
    // Without exclude and watch words the file is the three records it always was.
    if (!words.m_watchWords.IsEmpty())
        return SaveListRecords(path,
                               {&words.m_startWords, &words.m_endWords, &words.m_anyWords,
                                &words.m_excludeWords, &words.m_watchWords},
                               nullptr, refusal);
    if (words.m_excludeWords.IsEmpty())
        return SaveListRecords(path, {&words.m_startWords, &words.m_endWords, &words.m_anyWords},
                               nullptr, refusal);
    return SaveListRecords(
        path, {&words.m_startWords, &words.m_endWords, &words.m_anyWords, &words.m_excludeWords},
        nullptr, refusal);
}

}  // namespace velkarn
