/*
 * Saves and loads several string lists as consecutive records of one archive file. The named
 * functions only choose the lists and their order, and the two record functions do the work.
 * Nothing here marks which list is which, so each load must name its lists in the order the save
 * wrote them.
 */
#include "storage/ListFiles.h"

#include "engine/EngineState.h"
#include "storage/Archive.h"
#include "storage/AtomicFileSink.h"

namespace fs = std::filesystem;

namespace velkarn {

// False means only that the sink did not open; a later ArchiveError is rethrown with the path in
// front.
bool SaveListRecords(const fs::path& path, std::initializer_list<const CSerStringArray*> lists,
                     std::mutex* lock) {
    try {
        AtomicFileSink sink(path);
        if (!sink.IsOpen())
            return false;
        Archive ar(sink);
        for (const CSerStringArray* list : lists) {
            // The guard lives for one pass, so the lock is released between lists and two lists
            // may show different moments. With a null lock it holds nothing.
            std::unique_lock<std::mutex> guard;
            if (lock)
                guard = std::unique_lock<std::mutex>(*lock);
            list->Store(ar);
        }
        // An exception up to here skips Commit.
        ar.Close();
        sink.Commit();
    } catch (const ArchiveError& e) {
        // Named here, once, for every failure of the save.
        throw ArchiveError(path.string() + ": " + e.what());
    }
    return true;
}

LoadResult LoadListRecords(const fs::path& path, std::initializer_list<CSerStringArray*> lists) {
    LoadResult result;
    FileSource source(path);
    if (!source.IsOpen())
        return result;
    result.opened = true;
    Archive ar(source);
    for (CSerStringArray* list : lists)
        list->Serialize(ar);
    result.messages = ar.Messages();
    return result;
}

bool SaveListsFile(const fs::path& path, const CSerStringArray& input,
                   const CSerStringArray& output) {
    return SaveListRecords(path, {&input, &output});
}

// Passes the engine's lock, unlike the overload above, which locks nothing.
bool SaveListsFile(const fs::path& path, EngineState& engine) {
    return SaveListRecords(path, {&engine.m_input, &engine.m_output}, &engine.m_lock);
}

LoadResult LoadListsFile(const fs::path& path, CSerStringArray& input, CSerStringArray& output) {
    return LoadListRecords(path, {&input, &output});
}

LoadResult LoadWordLists(const fs::path& path, CSerStringArray& start, CSerStringArray& end,
                         CSerStringArray& any) {
    return LoadListRecords(path, {&start, &end, &any});
}

bool SaveWordLists(const fs::path& path, const CSerStringArray& start, const CSerStringArray& end,
                   const CSerStringArray& any) {
    return SaveListRecords(path, {&start, &end, &any});
}

}  // namespace velkarn
