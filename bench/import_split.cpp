// Splitting a 150 MB text of names at the default separators, against a
// straightforward loop that builds one std::string per name in a vector.
// Prints each of ours as a ratio to that baseline, measured in the same run.
// Also reads the text as a file is read (NameStream: the byte-order mark,
// UTF-16, each name's encoding) against the same read without those steps.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <istream>
#include <map>
#include <streambuf>
#include <string>
#include <vector>

#include "Corpus.h"
#include "core/input/GzipSource.h"
#include "core/input/ImportNames.h"
#include "core/input/InputForm.h"
#include "core/input/NameReader.h"
#include "core/input/NameStream.h"
#include "core/input/ReplayBuffer.h"
#include "core/input/ZoneReader.h"
#include "core/list/SerStringArray.h"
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

// A file's bytes in memory, read as from a file.
class MemoryBuf : public std::streambuf {
public:
    explicit MemoryBuf(const std::string& bytes) {
        char* p = const_cast<char*>(bytes.data());
        setg(p, p, p + bytes.size());
    }
};

// The corpus as Windows saves "Unicode" text: UTF-16LE after its mark.
const std::string& Utf16Text() {
    static const std::string text = [] {
        std::string out = "\xFF\xFE";
        out.reserve(Text().size() * 2 + 2);
        for (char c : Text()) {
            out.push_back(c);
            out.push_back('\0');
        }
        return out;
    }();
    return text;
}

// Reading a file's names as the import and velkarn-cli do.
size_t ReadThroughNameStream(const std::string& bytes) {
    MemoryBuf raw(bytes);
    NameStream source(raw, InputForm::Detect);
    NameReader text(Seps());
    ZoneReader zone;
    size_t sum = 0;
    source.Read(text, zone, [&sum](std::string_view name) { sum += name.size(); });
    return sum;
}

// The same read as it was before the encodings were looked at: gzip check,
// form detection on the first 64 KiB, then the text reader.
size_t ReadWithoutEncodings(const std::string& bytes) {
    MemoryBuf raw(bytes);
    GzipSource gzip(raw);
    std::string head(NameStream::kDetectBytes, '\0');
    std::istream first(&gzip);
    first.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(first.gcount()));
    benchmark::DoNotOptimize(LooksLikeZone(head));
    ReplayBuffer replay(std::move(head), gzip);
    std::istream in(&replay);
    NameReader text(Seps());
    size_t sum = 0;
    text.Read(in, [&sum](std::string_view name) { sum += name.size(); });
    return sum;
}

void BM_ReadWithoutEncodings(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadWithoutEncodings(Text()));
    SetBytes(state);
}

void BM_ReadThroughNameStream(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadThroughNameStream(Text()));
    SetBytes(state);
}

void BM_ReadUtf16ThroughNameStream(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadThroughNameStream(Utf16Text()));
    SetBytes(state);
}

BENCHMARK(BM_StringPerNameBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SplitNames)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportNamesIntoList)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportNamesIntoWarmList)->Unit(benchmark::kMillisecond)->Iterations(3);
// Alternated, so that both see the same load on a shared machine.
BENCHMARK(BM_ReadWithoutEncodings)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadThroughNameStream)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadWithoutEncodings)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadThroughNameStream)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadWithoutEncodings)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadThroughNameStream)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadUtf16ThroughNameStream)->Unit(benchmark::kMillisecond)->Iterations(3);

// Remembers the seconds per iteration of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                // A benchmark run twice keeps its faster (less disturbed) run.
                const double secs = run.real_accumulated_time / static_cast<double>(run.iterations);
                const auto [at, first] = seconds.emplace(run.benchmark_name(), secs);
                if (!first && secs < at->second)
                    at->second = secs;
                const double cpu = run.cpu_accumulated_time / static_cast<double>(run.iterations);
                const auto [atCpu, firstCpu] = cpuSeconds.emplace(run.benchmark_name(), cpu);
                if (!firstCpu && cpu < atCpu->second)
                    atCpu->second = cpu;
            }
    }
    std::map<std::string, double> seconds;
    std::map<std::string, double> cpuSeconds;  // steadier than wall time on a busy machine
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
    const auto plain = reporter.seconds.find("BM_ReadWithoutEncodings/iterations:5");
    const auto stream = reporter.seconds.find("BM_ReadThroughNameStream/iterations:5");
    if (plain != reporter.seconds.end() && stream != reporter.seconds.end()) {
        const std::string& p = plain->first;
        const std::string& n = stream->first;
        std::printf(
            "NameStream read over the read without encodings: %.3f wall, %.3f CPU "
            "(1 = no cost)\n",
            stream->second / plain->second, reporter.cpuSeconds[n] / reporter.cpuSeconds[p]);
    }
    benchmark::Shutdown();
    return 0;
}
