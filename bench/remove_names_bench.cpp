// Deleting many names by text at once (Delete Selected): RemoveNames against
// one plain copy of the same list, both timed in the same iteration, for a
// list that keeps equal names (the input list) and one that refuses them (the
// output list). Every tenth name of the list is given to be removed, in list
// order, as the window collects the texts of the selected rows. The
// one-name-at-a-time loop that RemoveNames replaces runs on a smaller list.
// BM_DeleteSelected compares the window's two ways of doing it, time and peak
// memory.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Corpus.h"
#include "core/input/ImportNames.h"
#include "core/list/SerStringArray.h"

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

// The process's peak resident memory since the last ResetPeak, and now, in
// bytes (Linux: VmHWM and VmRSS of /proc/self/status; 0 elsewhere).
size_t StatusBytes(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    size_t kb = 0;
    const size_t len = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, len) == 0)
            kb = std::strtoull(line + len, nullptr, 10);
    std::fclose(f);
    return kb * 1024;
}
void ResetPeak() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Delete Selected as the window does it, on every step-th row of the list
// (step 1: all rows selected): arg 3 says how. 0: the texts of the selected
// rows copied out first, then RemoveNames over them (the window until now);
// 1: RemoveNamesOfRows over the selected row ranges. The time is the whole
// of that; extra_MB is the peak resident memory above that of the list
// itself, x_copy the time against one plain copy of the list.
void BM_DeleteSelected(benchmark::State& state) {
    const auto names = static_cast<size_t>(state.range(0));
    // A negative step selects every row but every -step-th.
    const bool allBut = state.range(1) < 0;
    const auto step = static_cast<size_t>(allBut ? -state.range(1) : state.range(1));
    const bool noDuplicates = state.range(2) != 0;
    const bool byRows = state.range(3) != 0;
    const CSerStringArray& list = CorpusList(names, noDuplicates);
    std::vector<CSerStringArray::RowRange> ranges;
    if (allBut) {
        size_t from = 0;
        for (size_t i = step / 2; i < list.GetSize(); i += step) {
            if (i > from)
                ranges.push_back({from, i - 1});
            from = i + 1;
        }
        if (from < list.GetSize())
            ranges.push_back({from, list.GetSize() - 1});
    } else if (step == 1) {
        ranges.push_back({0, list.GetSize() - 1});
    } else {
        for (size_t i = step / 2; i < list.GetSize(); i += step)
            ranges.push_back({i, i});
    }
    double copySeconds = 0;
    double removeSeconds = 0;
    size_t removed = 0;
    size_t extra = 0;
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
        malloc_trim(0);
        const size_t base = StatusBytes("VmRSS:");
        ResetPeak();
        const auto t0 = Clock::now();
        if (byRows) {
            removed = work.RemoveNamesOfRows(ranges.data(), ranges.size());
        } else {
            std::vector<std::string> texts;
            for (const auto& r : ranges)
                for (size_t i = r.first; i <= r.last; ++i)
                    texts.push_back(work.GetItem(static_cast<int64_t>(i)));
            const std::vector<std::string_view> views(texts.begin(), texts.end());
            removed = work.RemoveNames(views.data(), views.size());
        }
        const auto t1 = Clock::now();
        const size_t peak = StatusBytes("VmHWM:");
        extra = std::max(extra, peak > base ? peak - base : 0);
        removeSeconds += Seconds(t0, t1);
        state.SetIterationTime(Seconds(t0, t1));
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["list_MB"] = static_cast<double>(list.MemoryBytes()) / 1e6;
    size_t selected = 0;
    for (const auto& r : ranges)
        selected += r.last - r.first + 1;
    state.counters["selected"] = static_cast<double>(selected);
    state.counters["removed"] = static_cast<double>(removed);
    state.counters["extra_MB"] = static_cast<double>(extra) / 1e6;
    state.counters["copy_ms"] = copySeconds / iterations * 1e3;
    state.counters["x_copy"] = removeSeconds / copySeconds;
}

}  // namespace

// The window's Delete Selected, by texts (old) and by rows, on all, on all
// but one in ten and on one in ten of 10 million rows of either list.
BENCHMARK(BM_DeleteSelected)
    ->Args({10'000'000, -10, 0, 1})
    ->Args({10'000'000, -10, 1, 1})
    ->Args({10'000'000, 1, 0, 0})
    ->Args({10'000'000, 1, 0, 1})
    ->Args({10'000'000, 1, 1, 0})
    ->Args({10'000'000, 1, 1, 1})
    ->Args({10'000'000, 10, 0, 0})
    ->Args({10'000'000, 10, 0, 1})
    ->Args({10'000'000, 10, 1, 0})
    ->Args({10'000'000, 10, 1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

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
