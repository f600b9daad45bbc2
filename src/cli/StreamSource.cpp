#include "cli/StreamSource.h"

#include <string_view>

#include "cli/InputFiles.h"
#include "core/engine/FilterRules.h"
#include "core/engine/PipelineFeed.h"
#include "core/input/NameReader.h"

namespace velkarn::cli {

void StreamSource::Feed(PipelineFeed& feed) {
    const FilterRules& rules = feed.Rules();
    uint64_t read = 0;
    NameReader reader(m_seps);
    reader.SetChunkHook([&](uint64_t bytes) {
        if (m_hook)
            m_hook(bytes, read);
    });
    // Once a long name's cleaned length must exceed "Max Chars", the rest of
    // it is skipped instead of gathered.
    uint64_t longNameLength = 0;
    reader.SetLongNameCheck([&](std::string_view part, bool first) {
        if (first)
            longNameLength = 0;
        longNameLength += rules.CleanedLengthAtLeast(part);
        if (!rules.RejectsLength(longNameLength))
            return true;
        ++read;
        feed.CountRejected(FilterVerdict::Length);
        return false;
    });
    m_inputs.ReadNames(reader, [&](std::string_view text) {
        ++read;
        // A long name is rare, so it goes the simple way: judged on this
        // thread in the reader's buffer, and handed on once the names before
        // it are through.
        if (char* buf = reader.EditableName(text, rules.OutputRoom(text.size()))) {
            size_t len = 0;
            const FilterVerdict verdict = rules.Apply(std::string_view(buf, text.size()), buf, len);
            feed.AddJudged(verdict, std::string_view(buf, len));
            return;
        }
        feed.Add(text);
    });
}

}  // namespace velkarn::cli
