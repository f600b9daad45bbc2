#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/list/SerStringArray.h"

namespace velkarn {

class Archive;
class AtomicFileSink;
struct WordLists;

inline constexpr std::string_view kListsFileName = "velkarn.dta";
inline constexpr std::string_view kWordListsFileName = "velkarn.flt";

// What a load of list records found.
struct LoadResult {
    bool opened = false;                // false: no file (or not readable); lists untouched
    std::vector<std::string> messages;  // one end-of-data message per list that was cut short
};

// Writes the lists as list records one after another. The file is replaced
// atomically (AtomicFileSink): a failed save leaves the old file whole, a
// symlink's target is written, the file keeps its permissions and owner, and
// nothing but a regular file is ever replaced. Returns false (and writes
// nothing) when the file cannot be created or the existing file is read-only;
// refusal, when given, then receives the reason ("the file is read-only").
// Throws ArchiveError, its message "<path>: <reason>", when something other
// than a regular file stands at the path or writing fails after the file was
// opened. When lock is given it is held while each list is written.
bool SaveListRecords(const std::filesystem::path& path,
                     std::initializer_list<const CSerStringArray*> lists,
                     std::mutex* lock = nullptr, std::string* refusal = nullptr);

// The same, a record at a time, for a caller that writes the first lists
// while the later ones are still being made. Nothing replaces the file before
// Commit; destroyed without it, the writer leaves the old file whole.
class ListRecordsWriter {
public:
    // Throws ArchiveError ("<path>: <reason>") as SaveListRecords does.
    explicit ListRecordsWriter(const std::filesystem::path& path);
    ~ListRecordsWriter();
    ListRecordsWriter(const ListRecordsWriter&) = delete;
    ListRecordsWriter& operator=(const ListRecordsWriter&) = delete;
    // False when the file cannot be created or is read-only; Refusal says why.
    bool IsOpen() const;
    const std::string& Refusal() const;
    // Each throws ArchiveError ("<path>: <reason>") when writing fails.
    void Write(const CSerStringArray& list);
    // The records written so far on the disk (see AtomicFileSink).
    void SyncWritten();
    void Commit();
    // Frees the replaced file's contents now rather than at the destructor.
    void ReleaseReplaced() noexcept;

private:
    std::filesystem::path m_path;
    std::unique_ptr<AtomicFileSink> m_sink;
    std::unique_ptr<Archive> m_ar;
};

// Reads one list record into each list in turn. When the file cannot be opened
// the lists keep their contents.
LoadResult LoadListRecords(const std::filesystem::path& path,
                           std::initializer_list<CSerStringArray*> lists);

// The saved lists file: the input list, then the output list.
bool SaveListsFile(const std::filesystem::path& path, const CSerStringArray& input,
                   const CSerStringArray& output);
LoadResult LoadListsFile(const std::filesystem::path& path, CSerStringArray& input,
                         CSerStringArray& output);
// The same, onRead told the bytes read from the file so far after each read
// (on the loading thread). When it returns false the file ends there for the
// reader: the lists keep what was read, and the end of data is reported as
// for a file cut short.
LoadResult LoadListsFile(const std::filesystem::path& path, CSerStringArray& input,
                         CSerStringArray& output,
                         const std::function<bool(uint64_t bytesRead)>& onRead);

// The word lists file: start words, end words, any words (in this order),
// then the exclude words when that list is not empty. A file of three records
// loads with no exclude words.
LoadResult LoadWordLists(const std::filesystem::path& path, WordLists& words);
bool SaveWordLists(const std::filesystem::path& path, const WordLists& words,
                   std::string* refusal = nullptr);

}  // namespace velkarn
