// Importing 10,000,000 names the way the window does it (wait cursor, progress
// dialog, events let through every few dozen milliseconds), and the whole
// Import Names command of the main window on a text file, against the bare
// import and the bare splitting of the same text, on the offscreen platform.
// The file import reading as it goes is set against reading the whole file
// first and importing the text in memory, the way the window used to.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>

#include "../Corpus.h"
#include "core/input/ImportNames.h"
#include "core/input/StreamImport.h"
#include "core/list/SerStringArray.h"
#include "core/list/WordLists.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/workspace/EngineState.h"
#include "gui/MainDlg.h"
#include "gui/Resource.h"
#include "gui/dialogs/ImportWithProgress.h"
#include "gui/listctrl/StyledListCtrl.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/FileChooser.h"

using namespace velkarn;

namespace {

constexpr size_t kNames = 10'000'000;

// The fixed corpus, one name a line, as in a text file.
const std::string& Text() {
    static const std::string text = bench::MakeCorpusLines(kNames);
    return text;
}

// The number of names the import makes of it (a line such as "http://x.com"
// gives two).
size_t NameCount() {
    static const size_t count = [] {
        MemoryProfileStore store;
        return SplitNames(Text(), DefaultSeparators(store), [](std::string_view) { return true; });
    }();
    return count;
}

void Report(benchmark::State& state) {
    state.counters["names_per_s"] = benchmark::Counter(
        static_cast<double>(NameCount()), benchmark::Counter::kIsIterationInvariantRate);
}

// Baseline: only cutting the text into names.
void BM_Split_Baseline(benchmark::State& state) {
    const std::string& text = Text();
    MemoryProfileStore store;
    const SeparatorSet seps = DefaultSeparators(store);
    for (auto _ : state) {
        size_t bytes = 0;
        const size_t n = SplitNames(text, seps, [&](std::string_view name) {
            bytes += name.size();
            return true;
        });
        benchmark::DoNotOptimize(bytes);
        if (n != NameCount())
            state.SkipWithError("wrong count");
    }
    Report(state);
}

// The import of the engine, without any window.
void BM_ImportNames(benchmark::State& state) {
    const std::string& text = Text();
    MemoryProfileStore store;
    const SeparatorSet seps = DefaultSeparators(store);
    std::mutex lock;
    for (auto _ : state) {
        state.PauseTiming();
        CSerStringArray list(false);
        state.ResumeTiming();
        if (ImportNames(list, text, seps, &lock) != NameCount())
            state.SkipWithError("wrong count");
        state.PauseTiming();
        list = CSerStringArray(false);
        state.ResumeTiming();
    }
    Report(state);
}

// The same import under the wait cursor and the progress dialog, letting
// events through at the window's interval (40 ms), and, to show what that
// saves, at every chance it gets (0: every 16 batches of names).
void BM_ImportNamesWithProgress(benchmark::State& state) {
    const std::string& text = Text();
    MemoryProfileStore store;
    std::mutex lock;
    QWidget owner;
    owner.show();
    for (auto _ : state) {
        state.PauseTiming();
        CSerStringArray list(false);
        state.ResumeTiming();
        const auto import = [&](const SeparatorSet& seps, ImportObserver& observer) {
            return ImportNames(list, text, seps, &lock, &observer);
        };
        if (ImportNamesWithProgress(import, store, &owner,
                                    std::chrono::milliseconds(state.range(0))) != NameCount())
            state.SkipWithError("wrong count");
        state.PauseTiming();
        list = CSerStringArray(false);
        state.ResumeTiming();
    }
    Report(state);
}

QString WriteCorpusFile(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("names.txt"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(Text().data(), static_cast<qint64>(Text().size()));
    return path;
}

// Before: the whole file read into memory, then its text imported.
void BM_ReadWholeFileThenImport(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = WriteCorpusFile(dir);
    MemoryProfileStore store;
    const SeparatorSet seps = DefaultSeparators(store);
    std::mutex lock;
    for (auto _ : state) {
        CSerStringArray list(false);
        QFile file(path);
        file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        QByteArray text(static_cast<qsizetype>(file.size()), Qt::Uninitialized);
        if (file.read(text.data(), text.size()) != text.size())
            state.SkipWithError("short read");
        const std::string_view view(text.constData(), static_cast<size_t>(text.size()));
        if (ImportNames(list, view, seps, &lock) != NameCount())
            state.SkipWithError("wrong count");
        state.PauseTiming();
        list = CSerStringArray(false);
        state.ResumeTiming();
    }
    Report(state);
}

// After: the file imported as it is read, as Import Names... does now.
void BM_ImportStream(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = WriteCorpusFile(dir);
    MemoryProfileStore store;
    const SeparatorSet seps = DefaultSeparators(store);
    std::mutex lock;
    for (auto _ : state) {
        CSerStringArray list(false);
        std::filebuf file;
        file.open(ToPath(path), std::ios::in | std::ios::binary);
        if (ImportStream(list, file, InputForm::Detect, seps, &lock).added != NameCount())
            state.SkipWithError("wrong count");
        state.PauseTiming();
        list = CSerStringArray(false);
        state.ResumeTiming();
    }
    Report(state);
}

// Import Names... of the main window: the chooser (answered from its test
// queue), reading the file, the import under the progress dialog and the
// input view's new row count.
void BM_ImportNamesCommand(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = WriteCorpusFile(dir);
    MemoryProfileStore store;
    EngineState engine;
    WordLists words;
    CMainDlg dlg(engine, words, store);
    dlg.SetProgramFolder(ToPath(dir.path()));
    dlg.show();
    for (auto _ : state) {
        state.PauseTiming();
        engine.EmptyList(ListId::Input);
        testing::QueueChooserFile(path);
        state.ResumeTiming();
        dlg.OnCommand(res::IDC_IMPORT_NAMES);
        if (dlg.InputView().GetItemCount() != static_cast<int>(NameCount()))
            state.SkipWithError("wrong count");
    }
    engine.EmptyList(ListId::Input);  // nothing to save when the window goes
    Report(state);
}

}  // namespace

BENCHMARK(BM_Split_Baseline)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportNames)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportNamesWithProgress)
    ->Arg(kImportRefreshInterval.count())
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_ReadWholeFileThenImport)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportStream)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportNamesCommand)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    NameCount();  // the corpus is built before the clock runs
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
