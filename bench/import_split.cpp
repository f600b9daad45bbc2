// Splitting a 150 MB text of names at the default separators, against a
// straightforward loop that builds one std::string per name in a vector.
// Prints each of ours as a ratio to that baseline, measured in the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Corpus.h"
#include "core/input/ImportNames.h"
#include "core/engine/SerStringArray.h"
#include "core/storage/Settings.h"

using namespace velkarn;

namespace {

const std::string& Text() {
    static const std::string text = bench::MakeCorpusMixedOfSize(150'000'000);
    return text;
}

const SeparatorSet& Seps() {
    static const SeparatorSet seps = SeparatorSet::FromSetting(settings::kDefaultTokens);
    return seps;
}

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(Text().size()));
}

// The baseline: byte by byte into a std::string, one push_back per name.
void BM_StringPerNameBaseline(benchmark::State& state) {
    const std::string& text = Text();
    const SeparatorSet& seps = Seps();
    for (auto _ : state) {
        std::vector<std::string> names;
        std::string cur;
        for (char c : text) {
            if (c == '\0')
                break;
            if (seps.Contains(static_cast<unsigned char>(c))) {
                if (!cur.empty()) {
                    names.push_back(cur);
                    cur.clear();
                }
            } else {
                cur.push_back(c);
            }
        }
        if (!cur.empty())
            names.push_back(cur);
        benchmark::DoNotOptimize(names.data());
        state.counters["names"] = static_cast<double>(names.size());
    }
    SetBytes(state);
}

// The names handed out as views, as the import sees them.
void BM_SplitNames(benchmark::State& state) {
    const std::string& text = Text();
    for (auto _ : state) {
        size_t bytes = 0;
        const size_t n = SplitNames(text, Seps(), [&](std::string_view name) {
            bytes += name.size();
            return true;
        });
        benchmark::DoNotOptimize(bytes);
        state.counters["names"] = static_cast<double>(n);
    }
    SetBytes(state);
}

// The whole import into a fresh input list, in batches under a lock.
void BM_ImportNamesIntoList(benchmark::State& state) {
    const std::string& text = Text();
    std::mutex lock;
    for (auto _ : state) {
        CSerStringArray list(false);
        const size_t n = ImportNames(list, text, Seps(), &lock);
        benchmark::DoNotOptimize(list.NameBytes());
        state.counters["names"] = static_cast<double>(n);
    }
    SetBytes(state);
}

// The same import into a list whose memory is already in place (Clear keeps
// it): what the import costs apart from the first touch of fresh memory,
// which is slow on these machines.
void BM_ImportNamesIntoWarmList(benchmark::State& state) {
    const std::string& text = Text();
    std::mutex lock;
    CSerStringArray list(false);
    ImportNames(list, text, Seps(), &lock);
    for (auto _ : state) {
        list.Clear();
        const size_t n = ImportNames(list, text, Seps(), &lock);
        benchmark::DoNotOptimize(list.NameBytes());
        state.counters["names"] = static_cast<double>(n);
    }
    SetBytes(state);
}

BENCHMARK(BM_StringPerNameBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SplitNames)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportNamesIntoList)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportNamesIntoWarmList)->Unit(benchmark::kMillisecond)->Iterations(3);

// Remembers the seconds per iteration of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[run.benchmark_name()] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("text: %zu bytes\n", Text().size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto base = reporter.seconds.find("BM_StringPerNameBaseline/iterations:3");
    if (base != reporter.seconds.end()) {
        for (const auto& [name, secs] : reporter.seconds)
            if (name != base->first)
                std::printf("%-40s %6.2fx faster than the baseline\n", name.c_str(),
                            base->second / secs);
    }
    benchmark::Shutdown();
    return 0;
}
