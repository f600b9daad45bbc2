// Saving and loading a list of 10,000,000 names: our name list against a plain
// std::vector<std::string> (with a std::unordered_set<std::string> of the
// folded names for the no-duplicates rule), through the same buffered reader.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "Corpus.h"
#include "core/base/CaseFold.h"
#include "core/input/ImportNames.h"
#include "core/list/SerStringArray.h"
#include "core/storage/Archive.h"
#include "core/list/ListFiles.h"

using namespace velkarn;

namespace {

constexpr size_t kNames = 10'000'000;

// Hands the memory freed by the previous benchmark back, so that a baseline's
// millions of small blocks do not leave the next benchmark a fragmented heap.
void TrimHeap() {
    malloc_trim(0);
}

size_t HeapInUse() {
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// The benchmark corpus, one name per line, as an input list.
CSerStringArray CorpusInputList() {
    CSerStringArray input(false);
    ImportNames(input, bench::MakeCorpusLines(kNames), SeparatorSet::Exactly("\n"));
    return input;
}

const std::filesystem::path& ListFile() {
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() / "velkarn-bench-lists.dta";
        SaveListsFile(p, CorpusInputList(), CSerStringArray(true));
        return p;
    }();
    return path;
}

void BM_Save(benchmark::State& state) {
    const CSerStringArray input = CorpusInputList();
    const CSerStringArray output(true);
    const auto path = std::filesystem::temp_directory_path() / "velkarn-bench-save.dta";
    for (auto _ : state)
        SaveListsFile(path, input, output);
    state.counters["names_per_s"] = benchmark::Counter(
        static_cast<double>(kNames), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
}

void SetLoadCounters(benchmark::State& state, size_t names, double extraPerName) {
    state.counters["names"] = static_cast<double>(names);
    state.counters["names_per_s"] = benchmark::Counter(
        static_cast<double>(kNames), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes_per_name_beyond_text"] = extraPerName;
}

// Our list, loaded as the program loads a list record (on the machine's
// threads, or on `threads`).
void LoadOurs(benchmark::State& state, bool noDuplicates,
              unsigned threads = CSerStringArray::LoadThreads()) {
    const auto& path = ListFile();
    size_t size = 0;
    double extra = 0;
    TrimHeap();
    for (auto _ : state) {
        CSerStringArray list(noDuplicates);
        FileSource source(path);
        Archive ar(source);
        list.Load(ar, threads);
        size = list.GetSize();
        // The list's large buffers have address ranges of their own, which
        // the heap's figures leave out: the list counts what it holds.
        extra = (static_cast<double>(list.MemoryBytes()) - static_cast<double>(list.NameBytes())) /
                static_cast<double>(size);
    }
    SetLoadCounters(state, size, extra);
}

// The baseline: the same records into a std::vector<std::string>, with a
// std::unordered_set of the folded names when duplicates are refused.
void LoadBaseline(benchmark::State& state, bool noDuplicates) {
    const auto& path = ListFile();
    size_t size = 0;
    double extra = 0;
    TrimHeap();
    for (auto _ : state) {
        const size_t before = HeapInUse();
        std::vector<std::string> list;
        std::unordered_set<std::string> seen;
        size_t textBytes = 0;
        FileSource source(path);
        Archive ar(source);
        uint32_t count = 0, current = 0;
        ar.ReadU32(count);
        ar.ReadU32(current);
        std::string s;
        for (uint32_t i = 0; i < count && ar.ReadString(s); ++i) {
            if (noDuplicates) {
                std::string folded = s;
                ToLowerAscii(folded);
                if (!seen.insert(std::move(folded)).second)
                    continue;
            }
            textBytes += s.size();
            list.push_back(s);
        }
        size = list.size();
        extra = static_cast<double>(HeapInUse() - before - textBytes) / static_cast<double>(size);
    }
    SetLoadCounters(state, size, extra);
}

void BM_LoadNoDuplicates(benchmark::State& state) {
    LoadOurs(state, true);
}
void BM_LoadNoDuplicates_OneThread(benchmark::State& state) {
    LoadOurs(state, true, 1);
}
void BM_LoadNoDuplicates_Baseline(benchmark::State& state) {
    LoadBaseline(state, true);
}
void BM_LoadInput(benchmark::State& state) {
    LoadOurs(state, false);
}
void BM_LoadInput_Baseline(benchmark::State& state) {
    LoadBaseline(state, false);
}

}  // namespace

BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoadNoDuplicates)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadNoDuplicates_OneThread)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadNoDuplicates_Baseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadInput)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadInput_Baseline)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
