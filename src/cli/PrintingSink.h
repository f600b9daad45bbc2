#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/list/SerStringArray.h"
#include "core/list/ShardedAdd.h"
#include "core/run/NameSink.h"

namespace velkarn::cli {

class OutputBuffer;

// A private output list as a run's sink: each name it takes in (not equal,
// ignoring case, to one it holds) is printed at once, so output flows while
// the input is read.
class PrintingSink : public NameSink {
public:
    // lineEnd: "\n", or TAB CR LF for the export text. Without out, the names
    // are only taken in, for whoever prints them later.
    PrintingSink(OutputBuffer* out, std::string_view lineEnd) : m_out(out), m_lineEnd(lineEnd) {}

    size_t Add(const std::string_view* names, const uint64_t* hashes, size_t n) override;
    size_t AddInParts(const std::string_view* names, const uint64_t* hashes, size_t n,
                      unsigned parts, const PartRunner& runParts) override;
    // The list's pages mapped ahead are in place: the names may be read and
    // saved.
    void Finish() override { m_add.Settle(); }

    // Each name printed as format makes its line (the line end is then "\n").
    using Format = std::function<void(std::string_view name, std::string& line)>;
    void SetFormat(Format format) { m_format = std::move(format); }

    // --explain: instead of the output names, every input name as read, a
    // TAB and its verdict ("kept", "duplicate" for a name equal to one the
    // output list held, or the test that rejected it), in input order; for a
    // name kept, keptMore may append to the line (a TAB and the watch word).
    using KeptMore = std::function<void(std::string_view output, std::string& line)>;
    void SetExplain(KeptMore keptMore) {
        m_explain = true;
        m_keptMore = std::move(keptMore);
    }
    bool WantsVerdicts() const override { return m_explain; }
    void Judged(const std::string_view* inputs, const FilterVerdict* verdicts, size_t n) override;

    // Names in the output list, readable from any thread while the run goes on.
    uint64_t Count() const { return m_count.load(std::memory_order_relaxed); }
    // The names taken in; only once the run is over.
    const CSerStringArray& Names() const { return m_output; }

private:
    bool* AddedRoom(size_t n);
    size_t Print(const std::string_view* names, size_t n, size_t added);
    // The names from `first` on, just added, printed in parts on the run's
    // threads into one block, which then goes out at once.
    void PrintInParts(size_t first, unsigned parts, const PartRunner& runParts);

    OutputBuffer* m_out;
    std::string_view m_lineEnd;
    Format m_format;
    std::string m_line;
    CSerStringArray m_output{true};
    ShardedAdd m_add;
    std::unique_ptr<bool[]> m_added;
    size_t m_addedRoom = 0;
    std::unique_ptr<char[]> m_block;  // the lines PrintInParts makes
    size_t m_blockRoom = 0;
    std::atomic<uint64_t> m_count{0};
    bool m_explain = false;
    KeptMore m_keptMore;
    // The names that passed since the last Judged, and whether each was new.
    std::vector<std::pair<std::string_view, bool>> m_passed;
};

}  // namespace velkarn::cli
