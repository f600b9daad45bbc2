#pragma once

#include <cstdint>
#include <functional>

#include "core/engine/NameSource.h"
#include "core/input/ImportNames.h"

namespace velkarn::cli {

class InputFiles;

// The command's inputs, read in chunks and cut into names, as a run's source:
// memory does not grow with the input. A name longer than a chunk is gathered
// only while it may still pass ("Max Chars"), and is rewritten where the
// reader gathered it rather than copied into a batch.
class StreamSource : public NameSource {
public:
    StreamSource(const InputFiles& inputs, const SeparatorSet& seps)
        : m_inputs(inputs), m_seps(seps) {}

    // Called after each chunk with the bytes and the names read so far.
    void SetProgressHook(std::function<void(uint64_t bytes, uint64_t names)> hook) {
        m_hook = std::move(hook);
    }

    void Feed(PipelineFeed& feed) override;

private:
    const InputFiles& m_inputs;
    const SeparatorSet& m_seps;
    std::function<void(uint64_t, uint64_t)> m_hook;
};

}  // namespace velkarn::cli
