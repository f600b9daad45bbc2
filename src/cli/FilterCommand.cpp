#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/FilterStages.h"
#include "cli/InputFiles.h"
#include "cli/OutputBuffer.h"
#include "cli/PrintingSink.h"
#include "cli/ProgressLine.h"
#include "cli/ReferenceLists.h"
#include "cli/RunOptions.h"
#include "cli/StreamSource.h"
#include "core/base/JobThreads.h"
#include "core/base/Utf8Text.h"
#include "core/filters/FilterRules.h"
#include "core/filters/FilterSettings.h"
#include "core/filters/FilterStats.h"
#include "core/filters/FilterStatsRows.h"
#include "core/filters/OutputDistribution.h"
#include "core/filters/PublicSuffixIndex.h"
#include "core/input/ImportNames.h"
#include "core/input/ListAppender.h"
#include "core/input/NameEncoding.h"
#include "core/input/NameReader.h"
#include "core/list/ListFiles.h"
#include "core/list/WordLists.h"
#include "core/run/FilterPipeline.h"
#include "core/run/FilterThreads.h"
#include "core/run/RunPreparation.h"
#include "core/storage/Archive.h"
#include "core/storage/AtomicFileSink.h"
#include "core/storage/Settings.h"
#include "core/workspace/EngineState.h"

namespace fs = std::filesystem;

namespace velkarn::cli {

namespace {

// The filter command reads what the option table's effects gather.
using FilterOptions = RunOptions;

FilterOptions ReadOptions(const CommandLine& cl) {
    return RunOptions::Read(cl);
}

// A JSON string of a name: UTF-8 as it is, a name that is not UTF-8 read
// byte by byte as Latin-1, so every line is valid JSON.
void AppendJsonString(std::string& out, std::string_view s) {
    const bool utf8 = IsValidUtf8(s);
    out += '"';
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || (c >= 0x80 && !utf8)) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            out += ch;
        }
    }
    out += '"';
}

// --jsonl: one JSON object a line for each output name, with the watch word,
// distance and kind when the lookalikes filter kept it, and the words the
// dictionary words filter split the label into.
PrintingSink::Format JsonLines(std::shared_ptr<const FilterRules> rules) {
    return [rules = std::move(rules)](std::string_view name, std::string& line) {
        line.assign("{\"name\":");
        AppendJsonString(line, name);
        if (rules) {
            if (const std::optional<LookalikeHit> hit = rules->LookalikeOf(name)) {
                line += ",\"lookalike\":{\"watch word\":";
                AppendJsonString(line, hit->word);
                line += ",\"distance\":" + std::to_string(hit->distance) + ",\"kind\":\"";
                line += LookalikeKindName(hit->kind);
                line += "\"}";
            }
            if (const std::optional<std::vector<std::string>> words =
                    rules->DictionarySplitOf(name)) {
                line += ",\"words\":[";
                for (size_t i = 0; i < words->size(); ++i) {
                    if (i > 0)
                        line += ',';
                    AppendJsonString(line, (*words)[i]);
                }
                line += ']';
            }
        }
        line += '}';
    };
}

// Each added word is cut at the separators, and read as UTF-8 or
// Windows-1252, as words add takes it.
void AddWords(CSerStringArray& list, const std::vector<std::string>& words,
              const SeparatorSet& seps) {
    std::string converted;
    for (const std::string& text : words)
        SplitNames(text, seps, [&list, &converted](std::string_view word) {
            list.AddName(NameAsUtf8(word, converted));
            return true;
        });
}

// The line of --stats over the names per watch word, and its key in the
// JSON form.
constexpr std::string_view kMatchingLabel = "names matching a watch word";

// The counts of a run, one "label: count" a line; after a run with the
// lookalikes filter, how many names matched a watch word and, under that,
// each word's, most first.
void PrintStats(const CliContext& ctx, std::ostream& to, const FilterStats& s, uint64_t outputNames,
                bool lookalikes) {
    ctx.out.flush();
    for (const FilterStatsRow& row : FilterStatsRows(s, outputNames))
        to << std::string(2 * static_cast<size_t>(row.level), ' ') << row.label << ": " << row.count
           << '\n';
    if (lookalikes) {
        const std::vector<LookalikeWordHits> hits = LookalikeHitsByWord(s);
        uint64_t matched = 0;
        for (const LookalikeWordHits& h : hits)
            matched += h.names;
        to << kMatchingLabel << ": " << matched << '\n';
        for (const LookalikeWordHits& h : hits)
            to << "  " << h.word << ": " << h.names << '\n';
    }
    to << std::flush;
}

// The same counts with the distributions of the output list, as one JSON
// object on one line, for scripts.
void PrintStatsJson(const CliContext& ctx, std::ostream& to, const FilterStats& s,
                    uint64_t outputNames, const OutputDistribution& d, bool lookalikes) {
    const auto number = [](uint64_t n) { return QJsonValue(static_cast<qint64>(n)); };
    QJsonObject counts;
    for (const FilterStatsRow& row : FilterStatsRows(s, outputNames))
        counts.insert(
            QString::fromUtf8(row.jsonKey.data(), static_cast<qsizetype>(row.jsonKey.size())),
            number(row.count));
    QJsonArray lengths;
    for (size_t length = 0; length < d.byLength.size(); ++length)
        if (d.byLength[length] != 0)
            lengths.append(QJsonObject{{QStringLiteral("length"), number(length)},
                                       {QStringLiteral("names"), number(d.byLength[length])}});
    QJsonArray extensions;
    for (const OutputDistribution::Extension& e : d.topExtensions)
        extensions.append(
            QJsonObject{{QStringLiteral("extension"), QString::fromStdString(e.suffix)},
                        {QStringLiteral("names"), number(e.names)}});
    QJsonObject figures{
        {QStringLiteral("counts"), counts},
        {QStringLiteral("lengths"), lengths},
        {QStringLiteral("top extensions"), extensions},
        {QStringLiteral("names with other extensions"), number(d.otherExtensionNames)},
        {QStringLiteral("names without extension"), number(d.withoutExtension)},
        {QStringLiteral("extensions"), number(d.extensionKinds)},
    };
    if (lookalikes) {
        QJsonArray byWord;
        uint64_t matched = 0;
        for (const LookalikeWordHits& h : LookalikeHitsByWord(s)) {
            byWord.append(
                QJsonObject{{QStringLiteral("watch word"), QString::fromStdString(h.word)},
                            {QStringLiteral("names"), number(h.names)}});
            matched += h.names;
        }
        counts.insert(
            QString::fromUtf8(kMatchingLabel.data(), static_cast<qsizetype>(kMatchingLabel.size())),
            number(matched));
        figures.insert(QStringLiteral("counts"), counts);
        figures.insert(QStringLiteral("watch words"), byWord);
    }
    ctx.out.flush();
    to << QJsonDocument(figures).toJson(QJsonDocument::Compact).toStdString() << '\n' << std::flush;
}

// The statistics asked for, plain or with the distributions of the list.
void ReportStats(const CliContext& ctx, const FilterOptions& o, const FilterSettings& settings,
                 const FilterStats& s, const CSerStringArray& output,
                 const PublicSuffixIndex* suffixes) {
    const bool lookalikes =
        settings.m_nLookalikes == kLookalikesKeep || settings.m_nLookalikes == kLookalikesReject;
    // --stats-file: a file of their own, replaced whole, so that warnings on
    // standard error never break the JSON.
    std::ostringstream file;
    std::ostream& to = o.statsFile ? static_cast<std::ostream&>(file) : ctx.err;
    if (o.statsJson)
        PrintStatsJson(ctx, to, s, output.GetSize(), ComputeOutputDistribution(output, suffixes),
                       lookalikes);
    else if (o.stats)
        PrintStats(ctx, to, s, output.GetSize(), lookalikes);
    if (o.statsFile) {
        const std::string& path = *o.statsFile;
        try {
            AtomicFileSink sink(path);
            if (!sink.IsOpen())
                throw CliError::File("cannot write the statistics to '" + path +
                                     "': " + sink.Refusal());
            const std::string bytes = file.str();
            sink.Write(bytes.data(), bytes.size());
            sink.Commit();
        } catch (const ArchiveError& error) {
            throw CliError::File("cannot write the statistics to '" + path + "': " + error.what());
        }
        return;
    }
    // Statistics asked for and lost (a full disk) must not look like a run
    // that gave them; the line that says so may still get through.
    if ((o.stats || o.statsJson) && !ctx.err) {
        ctx.err.clear();
        throw CliError::File("cannot write the statistics to standard error");
    }
}

std::string Mebibytes(uint64_t bytes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return buf;
}

std::string ReadProgress(uint64_t bytes, std::optional<uint64_t> total, uint64_t names,
                         std::optional<uint64_t> outputNames) {
    std::string text = "velkarn-cli: " + Mebibytes(bytes);
    if (total && *total > 0)
        text += " of " + Mebibytes(*total) + " (" + std::to_string(bytes * 100 / *total) + "%)";
    text += ", " + std::to_string(names) + " names read";
    if (outputNames)
        text += ", " + std::to_string(*outputNames) + " in the output list";
    return text;
}

void CheckedFlush(OutputBuffer& out) {
    if (!out.Flush())
        throw CliError::File("cannot write standard output");
}

// The saved lists file of --save-lists: the input list, then the output
// list. The file is replaced only once both are written; what stood there
// before stays whole otherwise. The replaced file's blocks are freed on
// another core while the output is printed, on one CPU at the end.
class SavedLists {
public:
    SavedLists(const std::string& path, const CSerStringArray& input, const CSerStringArray& output)
        : m_lists(path) {
        try {
            if (!m_lists.IsOpen())
                throw CliError::File("cannot write '" + path + "'" +
                                     (m_lists.Refusal().empty() ? "" : ": " + m_lists.Refusal()));
            m_lists.Write(input);
            m_lists.Write(output);
            m_lists.Commit();
        } catch (const ArchiveError& e) {
            throw CliError::File(e.what());  // "<file>: <reason>"
        }
        if (!FilterThreads::ForMachine().OneThread())
            m_release.Start([this] { m_lists.ReleaseReplaced(); });
    }

private:
    ListRecordsWriter m_lists;
    JobThreads m_release;  // joined before m_lists goes
};

// --stage=test: the run with a sink that keeps every passing name and prints
// its record (FilterStages.h), in input order as the output list would take
// them.
int RunTestStage(const CliContext& ctx, const FilterOptions& o, const FilterSettings& settings,
                 const SeparatorSet& seps, const WordLists& words, const InputFiles& inputs,
                 OutputBuffer& out) {
    StageRecordSink sink(out, StageNumber(o.inputNumber), StageNumber(o.blockOffset));
    ProgressLine progress(ctx.err, ctx.showProgress);
    StreamSource source(inputs, seps);
    source.SetProgressHook([&](uint64_t bytes, uint64_t names) {
        if (progress.Due())
            progress.Show(ReadProgress(bytes, inputs.TotalSize(), names, std::nullopt));
    });
    FilterPipeline pipeline;
    if (pipeline.Run(settings, words, source, sink) == FilterPipeline::Result::Failed)
        throw std::bad_alloc();
    progress.Clear();
    CheckedFlush(out);
    return kExitOk;
}

// Names pass through in batches, read and cut on this thread, tested on the
// worker threads, added to the output list and printed in input order by the
// thread in the sink. A fixed number of batches is in use at once: memory
// grows with the output list only.
//
// With --save-lists the same run also fills the input list of the saved file:
// every name read goes to it on this thread as the window's import cuts it
// (the long texts cut on two threads), and nothing is skipped unread. Once
// the run is over, both lists are saved, and the output is printed only once
// the file holds them: a run or a save that fails prints nothing and leaves
// the earlier file whole.
int RunFilterStream(const CliContext& ctx, const FilterOptions& o, const FilterSettings& settings,
                    const SeparatorSet& seps, const WordLists& words, const InputFiles& inputs,
                    const PublicSuffixIndex* suffixes, std::string_view lineEnd) {
    OutputBuffer out(ctx.out);
    if (o.stage)
        return RunTestStage(ctx, o, settings, seps, words, inputs, out);
    PrintingSink sink(o.saveLists ? nullptr : &out, lineEnd);
    PrintingSink::Format format;
    if (o.jsonl) {
        // The reasons come from the names as the tests saw them: rewritten
        // names would be judged anew, so those runs are refused before.
        std::shared_ptr<const FilterRules> rules;
        if (settings.m_nLookalikes == kLookalikesKeep || settings.m_nDictionaryWords > 0)
            rules = std::make_shared<const FilterRules>(settings, words);
        format = JsonLines(std::move(rules));
        sink.SetFormat(format);
    }
    if (o.explain) {
        // The watch word, as --jsonl tells it, of a lookalike kept.
        PrintingSink::KeptMore keptMore;
        if (settings.m_nLookalikes == kLookalikesKeep) {
            auto rules = std::make_shared<const FilterRules>(settings, words);
            keptMore = [rules](std::string_view name, std::string& line) {
                if (const std::optional<LookalikeHit> hit = rules->LookalikeOf(name)) {
                    line += '\t';
                    line += hit->word;
                }
            };
        }
        sink.SetExplain(std::move(keptMore));
    }
    ProgressLine progress(ctx.err, ctx.showProgress);
    StreamSource source(inputs, seps);
    if (o.explain)
        source.KeepEveryName();
    CSerStringArray input(false);  // may hold equal names several times
    std::optional<ListAppender> appender;
    if (o.saveLists) {
        // The names of a text of known size take at most its bytes: room
        // made for them at once keeps the list from moving as it grows, a
        // copy of all its names into fresh memory.
        if (const std::optional<uint64_t> total = inputs.TotalSize()) {
            try {
                input.ReserveForText(static_cast<size_t>(*total));
            } catch (const std::bad_alloc&) {
            }
        }
        appender.emplace(input, !FilterThreads::ForMachine().OneThread());
        source.RecordInput(&*appender);
    }
    source.SetProgressHook([&](uint64_t bytes, uint64_t names) {
        if (progress.Due())
            progress.Show(ReadProgress(bytes, inputs.TotalSize(), names, sink.Count()));
    });
    FilterPipeline pipeline;
    const FilterPipeline::Result result = pipeline.Run(settings, words, source, sink);
    if (appender)
        appender->Finish();
    // A run that stopped early holds part of the output list: neither printed
    // nor saved over the previous lists.
    if (result == FilterPipeline::Result::Failed)
        throw std::bad_alloc();
    progress.Clear();
    std::optional<SavedLists> saved;
    if (o.saveLists) {
        saved.emplace(*o.saveLists, input, sink.Names());
        const CSerStringArray& output = sink.Names();
        std::string line;
        for (size_t i = 0; i < output.GetSize(); ++i) {
            if (format) {
                format(output.ItemView(i), line);
                out.Line(line, "\n");
            } else {
                out.Line(output.ItemView(i), lineEnd);
            }
        }
    }
    CheckedFlush(out);
    FilterStats stats = pipeline.Stats();
    stats += source.JudgedTally();
    ReportStats(ctx, o, settings, stats, sink.Names(), suffixes);
    return kExitOk;
}

// Whether a file of the reject or keep list is a pipe or a device, whose
// reading waits on its writer (a missing one is told by the list's read).
bool AnyListFromPipe(const ProfileStore& store, const FilterOptions& o) {
    std::vector<std::string> files = o.rejectLists;
    files.insert(files.end(), o.keepLists.begin(), o.keepLists.end());
    for (const SettingDef* def : {&settings::kRejectList, &settings::kKeepList})
        if (std::string file = settings::ReadString(store, *def); !file.empty())
            files.push_back(std::move(file));
    for (const std::string& file : files) {
        std::error_code ec;
        const fs::file_status st = fs::status(file, ec);
        if (!ec && !fs::is_regular_file(st) && !fs::is_directory(st))
            return true;
    }
    return false;
}

// The preparation's refusal as the command ends with it: a setting that
// cannot work is a usage error, the rest are files.
CliError Refusal(const RunProblem& problem) {
    switch (problem.kind) {
        case RunProblem::Kind::Settings:
            return CliError::Usage(problem.message);
        case RunProblem::Kind::SuffixList:
            return CliError::File(problem.message + "; --stats=json cannot count the extensions");
        default:
            return CliError::File(problem.message);
    }
}

}  // namespace

int RunFilter(const CliContext& ctx, const CommandLine& cl) {
    const FilterOptions o = ReadOptions(cl);
    CheckStageOptions(o);
    if (o.stage == "dedup")
        return RunDedupStage(ctx, o, cl);
    if (o.stage == "detect")
        return RunDetectStage(ctx, o, cl);
    const auto store = o.settings.OpenStore();
    WarnNonNumericSettings(ctx, *store);
    // Without the names of the day before, a new-registrations run passes
    // every registered name, which looks like a result but is none.
    if (o.settings.PresetWantsRejectList() && o.rejectLists.empty() &&
        settings::ReadString(*store, settings::kRejectList).empty())
        Warn(ctx,
             "the preset compares with a reject list, and none is set: give "
             "--reject-list FILE (the names of the day before)");
    const SeparatorSet seps = DefaultSeparators(*store);
    WordLists more;
    AddWords(more.m_startWords, o.startWords, seps);
    AddWords(more.m_anyWords, o.anyWords, seps);
    AddWords(more.m_endWords, o.endWords, seps);
    AddWords(more.m_excludeWords, o.excludeWords, seps);
    AddWords(more.m_watchWords, o.watchWords, seps.Keeping(kWatchWordMarks));

    // The word lists as Go reads them: when the window's file cannot be opened
    // the lists stay empty. A file named on the command line must exist; a
    // damaged file stops the command, since filtering with what could be read
    // would pass names its lost words reject, and the output would look whole.
    WordLists words;
    RunRequest request;
    request.store = store.get();
    request.words = &words;
    request.wordListsFile = o.wordsFile ? fs::path(*o.wordsFile) : DefaultWordListsPath();
    request.wordListsFileRequired = o.wordsFile.has_value();
    request.damagedWordListsStop = true;
    request.moreWords = &more;
    request.moreRejectFiles = o.rejectLists;
    request.moreKeepFiles = o.keepLists;
    request.moreWatchFiles = o.watchLists;
    // A command line may name a process substitution, <(zcat a.gz).
    request.pipes = PipePolicy::Allow;
    request.form = o.form;
    // The extensions of --stats=json need the suffix list the run's filters use.
    request.wantSuffixList = o.statsJson;

    // Every problem stops the command before any input is read; the inputs
    // are checked before any list is opened, so that a missing input is told
    // at once, not after a reference list's pipe (<(sleep 20; ...)) is done.
    ReferenceLists lists(ctx);
    std::optional<InputFiles> inputs;
    RunPreparation::Hooks hooks;
    hooks.warn = [&ctx](const RunWarning& warning) { Warn(ctx, warning.message); };
    hooks.listProgress = [&lists](ReferenceList list, const std::string& file, uint64_t bytes,
                                  uint64_t, uint64_t names) {
        return lists.Progress(list, file, bytes, names);
    };
    hooks.checkInputs = [&] { inputs.emplace(ctx, cl.operands, o.form, o.zeroTerminated); };
    // A list read from a pipe may take its writer's time, or never end: the
    // inputs are read ahead meanwhile, so that a broken one is told at once
    // and the lists' reading stopped. Lists of regular files end by
    // themselves and are waited for as ever.
    hooks.beforeListsWait = [&] {
        if (AnyListFromPipe(*store, o))
            inputs->LookAhead(seps, [&lists] { return lists.Running(); });
    };
    hooks.runner = &lists;
    RunPreparation preparation(std::move(request), std::move(hooks));
    RunPreparationResult prepared = preparation.Prepare();
    if (prepared.problem)
        throw Refusal(*prepared.problem);
    const FilterSettings& settings = prepared.run->settings;
    const PublicSuffixIndex* suffixes = prepared.run->suffixes;
    if (o.jsonl && o.exportText)
        throw CliError::Usage("options '--jsonl' and '--export' cannot be used together");
    if (o.explain) {
        // Its lines are printed as the run goes, one a name read, TAB apart.
        for (const auto& [on, other] :
             {std::pair{o.jsonl, "--jsonl"}, std::pair{o.exportText, "--export"},
              std::pair{o.saveLists.has_value(), "--save-lists"},
              std::pair{o.zeroTerminated, "--zero-terminated"}})
            if (on)
                throw CliError::Usage(std::string("options '--explain' and '") + other +
                                      "' cannot be used together");
        if (settings.m_nLookalikes == kLookalikesKeep &&
            (settings.m_bStripTld || settings.m_bAddAtStart || settings.m_bAddAtEnd))
            throw CliError::Usage(
                "option '--explain' cannot tell why a name rewritten by \"Proc-Strip TLD\", "
                "\"Proc-Add At Start\" or \"Proc-Add At End\" is a lookalike");
    }
    if (o.jsonl && (settings.m_bStripTld || settings.m_bAddAtStart || settings.m_bAddAtEnd)) {
        if (settings.m_nLookalikes == kLookalikesKeep)
            throw CliError::Usage(
                "option '--jsonl' cannot tell why a name rewritten by \"Proc-Strip TLD\", "
                "\"Proc-Add At Start\" or \"Proc-Add At End\" is a lookalike");
        if (settings.m_nDictionaryWords > 0)
            throw CliError::Usage(
                "option '--jsonl' cannot tell the words of a name rewritten by \"Proc-Strip "
                "TLD\", \"Proc-Add At Start\" or \"Proc-Add At End\"");
    }
    // --export writes as the window's saves do, in the "Export Format" set.
    // -z ends each name with a zero byte; --export with the export text in
    // its stored format (TAB CR LF, or LF alone with "Export Format" 1).
    const std::string_view lineEnd =
        o.zeroTerminated ? std::string_view("\0", 1)
        : o.exportText && settings::ReadInt(*store, settings::kExportFormat) != 1
            ? std::string_view("\t\r\n")
            : std::string_view("\n");
    return RunFilterStream(ctx, o, settings, seps, words, *inputs, suffixes, lineEnd);
}

}  // namespace velkarn::cli
