// Deleting many names by text at once (Delete Selected): RemoveNames against
// one plain copy of the same list, both timed in the same iteration, for a
// list that keeps equal names (the input list) and one that refuses them (the
// output list). Every tenth name of the list is given to be removed, in list
// order, as the window collects the texts of the selected rows. The
// one-name-at-a-time loop that RemoveNames replaces runs on a smaller list.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Corpus.h"
#include "core/input/ImportNames.h"
#include "core/engine/SerStringArray.h"

using namespace velkarn;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The first `names` names of the corpus, one list per size and rule, built
// once for the whole run.
const CSerStringArray& CorpusList(size_t names, bool noDuplicates) {
    static std::map<std::pair<size_t, bool>, CSerStringArray> lists;
    auto it = lists.find({names, noDuplicates});
    if (it == lists.end()) {
        CSerStringArray list(noDuplicates);
        ImportNames(list, bench::MakeCorpusLines(names), SeparatorSet::Exactly("\n"));
        it = lists.emplace(std::make_pair(names, noDuplicates), std::move(list)).first;
    }
    return it->second;
}

// The texts of every step-th element, owned, as the window copies them.
std::vector<std::string> SelectedTexts(const CSerStringArray& list, size_t step) {
    std::vector<std::string> texts;
    for (size_t i = step / 2; i < list.GetSize(); i += step)
        texts.emplace_back(list.ItemView(i));
    return texts;
}

// Arguments: list size, step between selected names, no-duplicates rule.
// The time reported is that of RemoveNames alone; copy_ms is one plain copy
// of the same list in the same iteration, x_copy the ratio of the two.
void BM_RemoveNames(benchmark::State& state) {
    const auto names = static_cast<size_t>(state.range(0));
    const auto step = static_cast<size_t>(state.range(1));
    const bool noDuplicates = state.range(2) != 0;
    const CSerStringArray& list = CorpusList(names, noDuplicates);
    const std::vector<std::string> texts = SelectedTexts(list, step);
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    double copySeconds = 0;
    double removeSeconds = 0;
    size_t removed = 0;
    for (auto _ : state) {
        malloc_trim(0);
        {
            const auto t0 = Clock::now();
            CSerStringArray copy(list);
            const auto t1 = Clock::now();
            benchmark::DoNotOptimize(copy.NameBytes());
            copySeconds += Seconds(t0, t1);
        }
        malloc_trim(0);
        CSerStringArray work(list);
        const auto t0 = Clock::now();
        removed = work.RemoveNames(views.data(), views.size());
        const auto t1 = Clock::now();
        removeSeconds += Seconds(t0, t1);
        state.SetIterationTime(Seconds(t0, t1));
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["list"] = static_cast<double>(list.GetSize());
    state.counters["texts"] = static_cast<double>(texts.size());
    state.counters["removed"] = static_cast<double>(removed);
    state.counters["copy_ms"] = copySeconds / iterations * 1e3;
    state.counters["x_copy"] = removeSeconds / copySeconds;
    state.counters["ns_per_name"] = removeSeconds / iterations * 1e9 / static_cast<double>(names);
}

// The same texts removed one RemoveName at a time: each finds its name by a
// scan from the start (or the index) and closes the gap behind it.
void BM_RemoveNameLoop(benchmark::State& state) {
    const auto names = static_cast<size_t>(state.range(0));
    const auto step = static_cast<size_t>(state.range(1));
    const bool noDuplicates = state.range(2) != 0;
    const CSerStringArray& list = CorpusList(names, noDuplicates);
    const std::vector<std::string> texts = SelectedTexts(list, step);
    double copySeconds = 0;
    double removeSeconds = 0;
    for (auto _ : state) {
        const auto c0 = Clock::now();
        CSerStringArray work(list);
        const auto c1 = Clock::now();
        copySeconds += Seconds(c0, c1);
        size_t removed = 0;
        const auto t0 = Clock::now();
        for (const std::string& t : texts)
            removed += work.RemoveName(t);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(removed);
        removeSeconds += Seconds(t0, t1);
        state.SetIterationTime(Seconds(t0, t1));
    }
    state.counters["list"] = static_cast<double>(list.GetSize());
    state.counters["texts"] = static_cast<double>(texts.size());
    state.counters["copy_ms"] = copySeconds / static_cast<double>(state.iterations()) * 1e3;
    state.counters["x_copy"] = removeSeconds / copySeconds;
}

}  // namespace

// 1 in 4 of 200,000 (the old loop's case), 1 in 10 of 1 and of 10 million.
BENCHMARK(BM_RemoveNameLoop)
    ->Args({200'000, 4, 0})
    ->Args({200'000, 4, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_RemoveNames)
    ->Args({200'000, 4, 0})
    ->Args({200'000, 4, 1})
    ->Args({1'000'000, 10, 0})
    ->Args({10'000'000, 10, 0})
    ->Args({1'000'000, 10, 1})
    ->Args({10'000'000, 10, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

BENCHMARK_MAIN();
