#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/InputFiles.h"
#include "cli/OutputBuffer.h"
#include "cli/ProgressLine.h"
#include "cli/RunOptions.h"
#include "core/engine/EngineState.h"
#include "core/engine/ExtraFilters.h"
#include "core/engine/FaultInjection.h"
#include "core/engine/FilterBatch.h"
#include "core/engine/FilterRules.h"
#include "core/engine/FilterRun.h"
#include "core/engine/FilterSettings.h"
#include "core/engine/FilterStats.h"
#include "core/engine/FilterThreads.h"
#include "core/engine/ParallelFilter.h"
#include "core/engine/WordLists.h"
#include "core/input/ImportNames.h"
#include "core/input/NameReader.h"
#include "core/storage/Archive.h"
#include "core/storage/ListFiles.h"

namespace fs = std::filesystem;

namespace velkarn::cli {

namespace {

// The filter command reads what the option table's effects gather.
using FilterOptions = RunOptions;

FilterOptions ReadOptions(const CommandLine& cl) {
    return RunOptions::Read(cl);
}

// Each added word is cut at the separators, as words add cuts it.
void AddWords(CSerStringArray& list, const std::vector<std::string>& words,
              const SeparatorSet& seps) {
    for (const std::string& text : words)
        SplitNames(text, seps, [&list](std::string_view word) {
            list.AddName(word);
            return true;
        });
}

// The word lists as Go reads them: when the window's file cannot be opened the
// lists stay empty. A file named on the command line must exist.
void LoadRunWords(const CliContext& ctx, const FilterOptions& o, const SeparatorSet& seps,
                  WordLists& words) {
    const fs::path path = o.wordsFile ? fs::path(*o.wordsFile) : DefaultWordListsPath();
    const LoadResult loaded = LoadWordLists(path, words);
    if (!loaded.opened && o.wordsFile)
        throw CliError::File("cannot open word lists file '" + *o.wordsFile + "'");
    for (const std::string& message : loaded.messages)
        Warn(ctx, path.string() + ": " + message);
    AddWords(words.m_startWords, o.startWords, seps);
    AddWords(words.m_anyWords, o.anyWords, seps);
    AddWords(words.m_endWords, o.endWords, seps);
    AddWords(words.m_excludeWords, o.excludeWords, seps);
}

// The counts of a run: every name read met one verdict; the names that passed
// either went to the output list or were dropped as equal to one there.
void PrintStats(const CliContext& ctx, const FilterStats& s, uint64_t outputNames) {
    const uint64_t passed = s.Of(FilterVerdict::Passed);
    ctx.out.flush();
    ctx.err << "names read: " << s.Total() << '\n'
            << "names passed: " << passed << '\n'
            << "  in the output list: " << outputNames << '\n'
            << "  dropped as duplicates: " << s.m_nDuplicates << '\n';
    for (size_t v = 1; v < kFilterVerdictCount; ++v)
        ctx.err << "rejected by " << VerdictName(static_cast<FilterVerdict>(v)) << ": "
                << s.m_byVerdict[v] << '\n';
    ctx.err << std::flush;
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

// Names pass through in batches, read and cut on this thread, tested on the
// worker threads, added to the output list and printed in input order on the
// sink's thread. A fixed number of batches is in use at once: memory grows
// with the output list only.
int RunStreaming(const CliContext& ctx, const FilterOptions& o, const FilterSettings& settings,
                 const SeparatorSet& seps, const WordLists& words, const InputFiles& inputs) {
    // ProcessName's steps, prepared once for the whole run.
    const FilterRules rules(settings, words);

    CSerStringArray output(true);
    OutputBuffer out(ctx.out);
    const std::string_view lineEnd = o.exportText ? "\t\r\n" : "\n";
    // What the sink counts, and what this thread counts for the names it
    // judges itself (the long names).
    FilterStats stats;
    FilterStats readerStats;
    std::atomic<uint64_t> outputNames{0};
    std::unique_ptr<bool[]> added;
    size_t addedRoom = 0;
    std::vector<std::string_view> passed;
    auto sink = [&](FilterBatch& batch) {
        // Where the output list grows, memory may run out.
        ThrowIfFaultDue(FaultSite::FilterRun);
        stats += batch.m_stats;
        const size_t n = batch.PassedCount();
        passed.clear();
        for (size_t i = 0; i < n; ++i)
            passed.push_back(batch.Passed(i));
        if (addedRoom < n) {
            added.reset(new bool[n]);
            addedRoom = n;
        }
        output.AddNames(passed.data(), batch.PassedHashes(), n, added.get());
        for (size_t i = 0; i < n; ++i)
            if (added[i])
                out.Line(passed[i], lineEnd);
        outputNames.store(output.GetSize(), std::memory_order_relaxed);
    };
    ParallelFilter run(rules, sink, FilterThreads::ForMachine());

    uint64_t read = 0;
    ProgressLine progress(ctx.err, ctx.showProgress);
    NameReader reader(seps);
    reader.SetChunkHook([&](uint64_t bytes) {
        if (progress.Due())
            progress.Show(ReadProgress(bytes, inputs.TotalSize(), read,
                                       outputNames.load(std::memory_order_relaxed)));
    });
    // A name longer than a chunk is gathered only while it may still pass:
    // once its cleaned length must exceed "Max Chars", the rest is skipped.
    uint64_t longNameLength = 0;
    reader.SetLongNameCheck([&](std::string_view part, bool first) {
        if (first)
            longNameLength = 0;
        longNameLength += rules.CleanedLengthAtLeast(part);
        if (!rules.RejectsLength(longNameLength))
            return true;
        ++read;
        readerStats.Count(FilterVerdict::Length);
        return false;
    });
    inputs.ReadNames(reader, [&](std::string_view text) {
        ++read;
        // A long name is rewritten where the reader gathered it, not copied.
        // It is rare, so it goes the simple way: once the names before it are
        // in the output list, this thread adds it.
        if (char* buf = reader.EditableName(text, rules.OutputRoom(text.size()))) {
            run.Drain();
            size_t len = 0;
            const FilterVerdict verdict = rules.Apply(std::string_view(buf, text.size()), buf, len);
            readerStats.Count(verdict);
            const std::string_view name(buf, len);
            if (verdict == FilterVerdict::Passed && output.AddName(name))
                out.Line(name, lineEnd);
            return;
        }
        run.Current().AddName(text);
        if (run.Full())
            run.Submit();
    });
    run.Finish();
    progress.Clear();
    CheckedFlush(out);
    stats += readerStats;
    // Every name that passed and is not in the output list was refused there.
    stats.m_nDuplicates = stats.Of(FilterVerdict::Passed) - output.GetSize();
    if (o.stats)
        PrintStats(ctx, stats, output.GetSize());
    return kExitOk;
}

// The window's way: import everything into the input list, run the filter
// worker over it, and keep both lists for the saved lists file.
int RunInMemory(const CliContext& ctx, const FilterOptions& o, const FilterSettings& settings,
                const SeparatorSet& seps, const WordLists& words, const InputFiles& inputs) {
    auto engine = std::make_unique<EngineState>();
    ProgressLine progress(ctx.err, ctx.showProgress);
    NameReader reader(seps);
    reader.SetChunkHook([&](uint64_t bytes) {
        if (progress.Due())
            progress.Show(
                ReadProgress(bytes, inputs.TotalSize(), engine->m_input.GetSize(), std::nullopt));
    });
    inputs.ReadNames(reader, [&](std::string_view text) { engine->m_input.AddName(text); });

    if (StartFilterRun(*engine, settings, words)) {
        while (ctx.showProgress && engine->m_bBusy.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!progress.Due())
                continue;
            const size_t outputNames = engine->GetCount(ListId::Output);
            progress.Show("velkarn-cli: filtering, " + std::to_string(engine->m_nProgress.load()) +
                          "%, " + std::to_string(outputNames) + " in the output list");
        }
        WaitForFilterRun(*engine);
    } else {
        // No thread to be had: the same work on this one.
        engine->m_settings = settings;
        engine->m_words = words;
        FilterThreadProc(engine.get());
    }
    progress.Clear();
    // A run that stopped early holds part of the output list: neither printed
    // nor saved over the previous lists, but reported as the streaming path
    // reports it.
    if (engine->m_bFailed)
        throw std::bad_alloc();

    try {
        if (!SaveListsFile(*o.saveLists, engine->m_input, engine->m_output))
            throw CliError::File("cannot write '" + *o.saveLists + "'");
    } catch (const ArchiveError& e) {
        throw CliError::File(e.what());  // "<file>: <reason>"
    }

    OutputBuffer out(ctx.out);
    const std::string_view lineEnd = o.exportText ? "\t\r\n" : "\n";
    for (size_t i = 0; i < engine->m_output.GetSize(); ++i)
        out.Line(engine->m_output.ItemView(i), lineEnd);
    CheckedFlush(out);
    if (o.stats)
        PrintStats(ctx, engine->m_stats, engine->m_output.GetSize());
    return kExitOk;
}

}  // namespace

int RunFilter(const CliContext& ctx, const CommandLine& cl) {
    const FilterOptions o = ReadOptions(cl);
    const auto store = o.settings.OpenStore();
    WarnNonNumericSettings(ctx, *store);
    const SeparatorSet seps = DefaultSeparators(*store);
    // Read once, so the run checked is the run made. A setting that cannot
    // work stops the command before any input is read.
    const FilterSettings settings = FilterSettings::Load(*store);
    if (const auto problem = CheckFilterSettings(settings))
        throw CliError::Usage(*problem);
    WordLists words;
    LoadRunWords(ctx, o, seps, words);
    const InputFiles inputs(ctx, cl.operands, o.form);
    if (o.saveLists)
        return RunInMemory(ctx, o, settings, seps, words, inputs);
    return RunStreaming(ctx, o, settings, seps, words, inputs);
}

}  // namespace velkarn::cli
