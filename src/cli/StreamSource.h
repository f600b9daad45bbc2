#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/filters/FilterStats.h"
#include "core/input/ImportNames.h"
#include "core/input/NameReader.h"
#include "core/run/NameSource.h"

namespace velkarn::cli {

class InputFiles;
}  // namespace velkarn::cli

namespace velkarn {
class ListAppender;
}

namespace velkarn::cli {

// The command's inputs, read in chunks and cut into names, as a run's source:
// memory does not grow with the input. The names whole in a chunk go into
// batches as text, cut by the threads that test them. A name that runs over a
// chunk's end is gathered only while it may still pass ("Max Chars"); one as
// large as a batch is rewritten where the reader gathered it rather than
// copied into a batch.
class StreamSource : public NameSource {
public:
    // chunkSize: the bytes read at a time (NameReader's).
    StreamSource(const InputFiles& inputs, const SeparatorSet& seps,
                 size_t chunkSize = NameReader::kChunkSize)
        : m_inputs(inputs), m_seps(seps), m_chunk(chunkSize) {}

    // Called after each chunk with the bytes read so far and the names that
    // have gone through the run.
    void SetProgressHook(std::function<void(uint64_t bytes, uint64_t names)> hook) {
        m_hook = std::move(hook);
    }

    // Every name read also goes to the appender, in input order and cut as
    // the window's import cuts the text: then no long name is skipped unread.
    void RecordInput(ListAppender* appender) { m_record = appender; }
    // Every name, however long, goes through the run's batches as read, so
    // that the sink is told each one as read (--explain).
    void KeepEveryName() { m_everyName = true; }

    void Feed(PipelineFeed& feed) override;

    // The lookalikes among the names this judged itself (those as large as
    // a batch), which the run's counts lack.
    const FilterStats& JudgedTally() const { return m_judgedTally; }

private:
    const InputFiles& m_inputs;
    const SeparatorSet& m_seps;
    size_t m_chunk;
    std::function<void(uint64_t, uint64_t)> m_hook;
    ListAppender* m_record = nullptr;
    bool m_everyName = false;
    FilterStats m_judgedTally;
};

}  // namespace velkarn::cli
