/*
 * Runs parts of a filter run as separate stages joined by text records. StageRecordSink writes a
 * line for each name it is handed; RunDedupStage reads such lines back, keeps the lowest position
 * of each key and prints the survivors in order; RunDetectStage prints the form of each input.
 * StageRecordSink::Add and ParseRecord are the two ends of one line format and have to change
 * together. CheckStageOptions must run before StageNumber. Bad options and failed reads or writes
 * leave as CliError exceptions.
 */
#include "cli/FilterStages.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <istream>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "cli/CliError.h"
#include "cli/InputFiles.h"
#include "cli/OutputBuffer.h"
#include "cli/RunOptions.h"
#include "core/base/Utf8Text.h"

namespace velkarn::cli {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The cast matters where char is signed: byte 0xE9 would otherwise be negative and index before
// kHex. With it, 14 and 9 give "e9".
void AppendHex(std::string& out, std::string_view bytes) {
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
}

// Upper-case digits give -1 as well: the dedup stage compares keys as text, so 4A and 4a would
// count as two keys.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Takes the text only when from_chars uses all of it: "12x", "-1", an empty text and a value over
// 64 bits give nothing, while "007" is 7.
std::optional<uint64_t> Number(std::string_view text) {
    uint64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return n;
}

// An odd length is refused because RunDedupStage decodes digits in pairs and reads hex[i + 1]
// unchecked. An empty text passes.
bool IsHex(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return false;
    for (const char c : hex)
        if (HexDigit(c) < 0)
            return false;
    return true;
}

// A record of the dedup stage: its position and where its line lies in the
// text that holds every input, so that millions of records cost no string
// each.
struct Record {
    std::tuple<uint64_t, uint64_t, uint64_t> position;
    size_t at = 0;        // where the line starts in the text
    uint32_t nameAt = 0;  // where the NAME field starts in the line
    uint32_t size = 0;    // the line's bytes, without its line end
};

// The five fields of a record line, or nothing when it is not one.
std::optional<Record> ParseRecord(std::string_view line, std::string_view& key) {
    std::string_view fields[5];
    size_t start = 0;
    for (int i = 0; i < 5; ++i) {
        // The first four fields each need a TAB after them. The fifth runs to the end of the line,
        // so a sixth field shows up as a TAB inside it.
        const size_t tab = i < 4 ? line.find('\t', start) : line.size();
        if (tab == std::string_view::npos)
            return std::nullopt;
        fields[i] = line.substr(start, tab - start);
        start = tab + 1;
    }
    const auto input = Number(fields[0]);
    const auto offset = Number(fields[1]);
    const auto ordinal = Number(fields[2]);
    if (!input || !offset || !ordinal || fields[4].find('\t') != std::string_view::npos ||
        !IsHex(fields[3]) || !IsHex(fields[4]) || line.size() > UINT32_MAX)
        return std::nullopt;
    key = fields[3];
    Record r;
    r.position = {*input, *offset, *ordinal};
    // For 0, 0, 3, 61 and 41 with TABs between, the name starts at 9 and the line has 11 bytes.
    // The caller fills in at.
    r.nameAt = static_cast<uint32_t>(fields[4].data() - line.data());
    r.size = static_cast<uint32_t>(line.size());
    return r;
}

// Appends the whole stream to text; false on a read error.
bool ReadAll(std::istream& in, std::string& text) {
    // A short read sets eof and fail together, so the text is cut back to gcount before the state
    // is tested. The last piece is kept that way, and only bad counts as an error.
    constexpr size_t kPiece = size_t{1} << 20;
    for (;;) {
        const size_t had = text.size();
        text.resize(had + kPiece);
        in.read(text.data() + had, static_cast<std::streamsize>(kPiece));
        text.resize(had + static_cast<size_t>(in.gcount()));
        if (!in)
            return !in.bad();
    }
}

std::optional<uint64_t> NumberOption(const std::optional<std::string>& value, const char* name) {
    if (!value)
        return uint64_t{0};
    const auto n = Number(*value);
    if (!n)
        throw CliError::Usage(std::string("option '") + name + "' takes a whole number, not '" +
                              *value + "'");
    return n;
}

}  // namespace

size_t StageRecordSink::Add(const std::string_view* names, const uint64_t*, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        // The ordinal runs on across calls, so a batch continues where the last one stopped. After
        // the prefix of input 2 and offset 4096, a third name Ab that folds to ab gives 2, 6162
        // and 4162.
        m_line.assign(m_prefix);
        m_line += std::to_string(m_next++);
        m_line += '\t';
        AppendHex(m_line, FoldedText(names[i]));
        m_line += '\t';
        AppendHex(m_line, names[i]);
        m_out.Line(m_line, "\n");
    }
    return n;
}

void CheckStageOptions(const RunOptions& o) {
    const bool test = o.stage == "test";
    const bool dedup = o.stage == "dedup";
    if (o.stage && !test && !dedup && o.stage != "detect")
        throw CliError::Usage("option '--stage' takes test, dedup or detect, not '" + *o.stage +
                              "'");
    if (!test && (o.blockOffset || o.inputNumber))
        throw CliError::Usage("options '--block-offset' and '--input-number' need '--stage=test'");
    if (!dedup && o.stageNames)
        throw CliError::Usage("option '--names' needs '--stage=dedup'");
    if (o.stage) {
        const char* refused = o.saveLists    ? "--save-lists"
                              : o.stats      ? "--stats"
                              : o.jsonl      ? "--jsonl"
                              : o.exportText ? "--export"
                                             : nullptr;
        if (refused)
            throw CliError::Usage(std::string("option '") + refused +
                                  "' cannot be used with '--stage'");
    }
    NumberOption(o.blockOffset, "--block-offset");
    NumberOption(o.inputNumber, "--input-number");
}

uint64_t StageNumber(const std::optional<std::string>& value) {
    // The dereference relies on CheckStageOptions having refused text that Number cannot read.
    return value ? *Number(*value) : 0;
}

int RunDedupStage(const CliContext& ctx, const RunOptions& o, const CommandLine& cl) {
    // Every input's text is read first, into one buffer: the records and the
    // keys are views into it.
    struct Input {
        std::string file;
        // Offsets, not views, because text may still move as later inputs are appended.
        size_t begin, end;
    };
    std::string text;
    std::vector<Input> inputs;
    const auto readInput = [&](std::istream& in, const std::string& file) {
        const size_t begin = text.size();
        if (!ReadAll(in, text))
            throw CliError::File("cannot read '" + file + "'");
        // Without this, a last line with no line end would run into the first record of the next
        // input. An empty input gets no line and so no record.
        if (text.size() > begin && text.back() != '\n')
            text += '\n';
        inputs.push_back({file, begin, text.size()});
    };
    if (cl.operands.empty()) {
        readInput(ctx.in, "-");
    } else {
        for (const std::string& file : cl.operands) {
            if (file == "-") {
                readInput(ctx.in, file);
                continue;
            }
            std::ifstream in(file, std::ios::binary);
            if (!in)
                throw CliError::File("cannot open '" + file + "'");
            readInput(in, file);
        }
    }
    const std::string_view all(text);
    std::vector<Record> kept;
    // Maps a key to its index in kept. The keys point into text, which must not change from here
    // on, and the indexes hold only until the sort.
    std::unordered_map<std::string_view, size_t> byKey;
    // About 60 bytes a record: the table is sized once, not grown by halves.
    byKey.reserve(text.size() / 60 + 1);
    std::string_view key;
    for (const Input& input : inputs) {
        uint64_t number = 0;
        for (size_t at = input.begin; at < input.end;) {
            const size_t end = all.find('\n', at);
            ++number;
            std::optional<Record> r = ParseRecord(all.substr(at, end - at), key);
            if (!r)
                throw CliError::File(input.file + ": line " + std::to_string(number) +
                                     " is not a stage record");
            r->at = at;
            // kept.size() is the index a new record is about to take. For a known key the lower
            // position overwrites the slot in place, whatever the order of the operands; on equal
            // positions the record read first stays.
            const auto [it, added] = byKey.try_emplace(key, kept.size());
            if (added)
                kept.push_back(*r);
            else if (r->position < kept[it->second].position)
                kept[it->second] = *r;
            at = end + 1;
        }
    }
    std::sort(kept.begin(), kept.end(),
              [](const Record& a, const Record& b) { return a.position < b.position; });
    OutputBuffer out(ctx.out);
    // The length is given because a plain "\0" would make an empty view. This end applies to names
    // alone; full records end in a line feed.
    const std::string_view end = o.zeroTerminated ? std::string_view("\0", 1) : "\n";
    std::string name;
    for (const Record& r : kept) {
        const std::string_view line = all.substr(r.at, r.size);
        if (o.stageNames) {
            name.clear();
            const std::string_view hex = line.substr(r.nameAt);
            // ParseRecord has checked the digits and the even length. "61" gives 6 << 4 | 1, the
            // byte 0x61.
            for (size_t i = 0; i < hex.size(); i += 2)
                name += static_cast<char>(HexDigit(hex[i]) << 4 | HexDigit(hex[i + 1]));
            out.Line(name, end);
        } else {
            out.Line(line, "\n");
        }
    }
    if (!out.Flush())
        throw CliError::File("cannot write standard output");
    return kExitOk;
}

int RunDetectStage(const CliContext& ctx, const RunOptions& o, const CommandLine& cl) {
    const auto store = o.settings.OpenStore();
    const InputFiles inputs(ctx, cl.operands, o.form, o.zeroTerminated);
    OutputBuffer out(ctx.out);
    for (const InputForm form : inputs.Forms(DefaultSeparators(*store))) {
        out.Line(form == InputForm::Zone    ? "zone"
                 : form == InputForm::Hosts ? "hosts"
                 : form == InputForm::Csv   ? "csv"
                                            : "text",
                 "\n");
    }
    if (!out.Flush())
        throw CliError::File("cannot write standard output");
    return kExitOk;
}

}  // namespace velkarn::cli
