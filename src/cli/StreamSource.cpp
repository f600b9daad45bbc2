#include "cli/StreamSource.h"

#include <string_view>

#include "cli/InputFiles.h"
#include "core/filters/FilterRules.h"
#include "core/input/ListAppender.h"
#include "core/input/NameReader.h"
#include "core/run/PipelineFeed.h"

namespace velkarn::cli {

void StreamSource::Feed(PipelineFeed& feed) {
    const FilterRules& rules = feed.Rules();
    NameReader reader(m_seps, m_chunk);
    reader.SetChunkHook([&](uint64_t bytes) {
        if (m_hook)
            m_hook(bytes, feed.NamesRead());
    });
    // Once a long name's cleaned length must exceed "Max Chars", the rest of
    // it is skipped instead of gathered.
    uint64_t longNameLength = 0;
    if (!m_record && !m_everyName)
        reader.SetLongNameCheck([&](std::string_view part, bool first) {
            if (first)
                longNameLength = 0;
            longNameLength += rules.CleanedLengthAtLeast(part);
            if (!rules.RejectsLength(longNameLength))
                return true;
            feed.CountRejected(FilterVerdict::Length);
            return false;
        });
    // The names whole in a chunk go on as text, cut by the threads that
    // test them.
    reader.SetWholeNamesHook([&feed, this](std::string_view text) {
        if (m_record)
            m_record->AddText(text, m_seps);
        feed.AddText(text, m_seps);
    });
    auto onName = [&](std::string_view text) {
        // Into the input list first: a long name is rewritten in place below.
        if (m_record)
            m_record->Add(text);
        // A name that ran over a chunk's end (one a chunk) joins the batch
        // as any other. A long one, as large as a batch, goes the simple way:
        // judged on this thread in the reader's buffer, not copied, and
        // handed on once the names before it are through (the run waits for
        // them, so this must stay rare).
        if (text.size() >= feed.BatchBytes() && !m_everyName) {
            if (char* buf = reader.EditableName(text, rules.OutputRoom(text.size()))) {
                size_t len = 0;
                const FilterVerdict verdict =
                    rules.Apply(std::string_view(buf, text.size()), buf, len, &m_judgedTally);
                feed.AddJudged(verdict, std::string_view(buf, len));
                return;
            }
        }
        feed.Add(text);
    };
    // With threads to test the names, one more inflates a gzipped zone,
    // hosts list or CSV file ahead of this one, which parses it.
    m_inputs.ReadNames(reader, onName, feed.Threads() > 1);
}

}  // namespace velkarn::cli
