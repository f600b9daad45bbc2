#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/CliContext.h"
#include "cli/CommandLine.h"
#include "core/run/NameSink.h"

namespace velkarn::cli {

class OutputBuffer;
struct RunOptions;

// The records of the test stage, one a line, fields apart by a TAB:
//   INPUT  OFFSET  ORDINAL  KEY  NAME
// INPUT (--input-number) and OFFSET (--block-offset) are the block's, ORDINAL
// counts the block's passing names from 0; the three, compared as numbers in
// that order, give the one-machine run's order. KEY is the folded name the
// output list compares, NAME the output name, both in lower-case hex, so no
// byte of a name can break a line.
class StageRecordSink : public NameSink {
public:
    StageRecordSink(OutputBuffer& out, uint64_t input, uint64_t offset)
        : m_out(out), m_prefix(std::to_string(input) + '\t' + std::to_string(offset) + '\t') {}

    // Every name is new here: the dedup stage keeps the first of each key.
    size_t Add(const std::string_view* names, const uint64_t* hashes, size_t n) override;

private:
    OutputBuffer& m_out;
    std::string m_prefix;
    std::string m_line;
    uint64_t m_next = 0;
};

// The usage errors of the stage options, before anything is read.
void CheckStageOptions(const RunOptions& o);

// The value of --input-number or --block-offset once checked; 0 without it.
uint64_t StageNumber(const std::optional<std::string>& value);

// --stage=dedup: the records of the operands (standard input without any),
// the first of each key kept, printed in position order (with --names, the
// names alone).
int RunDedupStage(const CliContext& ctx, const RunOptions& o, const CommandLine& cl);

// --stage=detect: for each operand (standard input without any), one line
// with the form it is read in: text, zone, hosts or csv. A cluster cuts a
// large file into blocks by it, and hands every block the form of the file.
int RunDetectStage(const CliContext& ctx, const RunOptions& o, const CommandLine& cl);

}  // namespace velkarn::cli
