// Find in a list (the window's Ctrl+F): FindText over the whole list for a
// text no name holds, so that every byte is looked at, against the baseline
// of the same list's names taken one by one through ItemView and searched
// with std::string_view::find (the way a view would go row by row), both
// timed on the same list in the same run: rows_ms is the row-by-row time,
// beside FindText's own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string_view>

#include "Corpus.h"
#include "core/input/ImportNames.h"
#include "core/list/SerStringArray.h"

using namespace velkarn;

namespace {

using Clock = std::chrono::steady_clock;

const CSerStringArray& CorpusList(size_t names) {
    static size_t built = 0;
    static CSerStringArray list(false);
    if (built != names) {
        list.RemoveAll();
        ImportNames(list, bench::MakeCorpusLines(names), SeparatorSet::Exactly("\n"));
        built = names;
    }
    return list;
}

int64_t RowByRow(const CSerStringArray& list, std::string_view text) {
    for (size_t i = 0; i < list.GetSize(); ++i)
        if (list.ItemView(i).find(text) != std::string_view::npos)
            return static_cast<int64_t>(i);
    return -1;
}

// Argument: list size. The text begins with a common letter, so that most
// of the work is the candidates, not the scan for them.
void BM_FindText(benchmark::State& state) {
    const CSerStringArray& list = CorpusList(static_cast<size_t>(state.range(0)));
    const std::string_view text = "exqzzy";
    double rowsSeconds = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.FindText(text, 0));
        state.PauseTiming();
        const auto a = Clock::now();
        benchmark::DoNotOptimize(RowByRow(list, text));
        rowsSeconds += std::chrono::duration<double>(Clock::now() - a).count();
        state.ResumeTiming();
    }
    state.counters["rows_ms"] =
        benchmark::Counter(rowsSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["bytes"] = static_cast<double>(list.NameBytes());
}
BENCHMARK(BM_FindText)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
