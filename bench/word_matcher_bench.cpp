// The word tests of a filter run with many words: WordMatcher against the
// plain one-word-at-a-time loop of the rules, on the names of the corpus as
// the run sees them (trimmed, lower-cased, "www."/"http://" and slashes gone).
// Every iteration also runs the plain loop with one word over the same names;
// x_one_word is the measured test's time over that baseline's.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Corpus.h"
#include "Keywords.h"
#include "core/base/CaseFold.h"
#include "core/filters/WordMatcher.h"

using namespace velkarn;

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kNames = 2'000'000;
constexpr size_t kWords = 10'000;

enum Test { kAnyTest, kStartTest, kEndTest };
enum Method { kLoop, kMatcher, kAutomaton };  // kAutomaton: no plain-loop path for few words

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void RemoveAll(std::string& s, std::string_view pat) {
    for (size_t p = s.find(pat); p != std::string::npos; p = s.find(pat, p))
        s.erase(p, pat.size());
}

// The corpus names cleaned as the run cleans them, one buffer and views.
struct Names {
    std::string bytes;
    std::vector<std::string_view> views;
};

const Names& CorpusNames() {
    static const Names names = [] {
        Names n;
        bench::CorpusGenerator gen(1);
        std::vector<size_t> ends;
        std::string name;
        for (size_t i = 0; i < kNames; ++i) {
            name.clear();
            gen.AppendName(name);
            ToLowerAscii(name);
            RemoveAll(name, "http://");
            RemoveAll(name, "www.");
            RemoveAll(name, "/");
            n.bytes += name;
            ends.push_back(n.bytes.size());
        }
        size_t begin = 0;
        for (size_t e : ends) {
            n.views.emplace_back(n.bytes.data() + begin, e - begin);
            begin = e;
        }
        return n;
    }();
    return names;
}

const std::vector<std::string>& Words(Test test) {
    static const std::array<std::vector<std::string>, 3> lists = {
        bench::MakeKeywords(bench::KeywordKind::kAny, kWords),
        bench::MakeKeywords(bench::KeywordKind::kStart, kWords),
        bench::MakeKeywords(bench::KeywordKind::kEnd, kWords)};
    return lists[test];
}

// The rules one word at a time, as the filter run has applied them so far.
bool LoopHit(Test test, const std::vector<std::string>& words, size_t count,
             std::string_view name) {
    const auto len = static_cast<int64_t>(name.size());
    for (size_t i = 0; i < count; ++i) {
        const std::string& w = words[i];
        const size_t found = name.find(w);
        const int64_t p = found == std::string_view::npos ? -1 : static_cast<int64_t>(found);
        const auto wlen = static_cast<int64_t>(w.size());
        const bool hit = test == kAnyTest     ? (0 < p && p < len - wlen)
                         : test == kStartTest ? p == 0
                                              : (p >= 0 && p == len - wlen);
        if (hit)
            return true;
    }
    return false;
}

// Arguments: test, number of words, method, names tested (0: all), bytes of
// full rows (-1: the default).
void BM_WordTest(benchmark::State& state) {
    const auto test = static_cast<Test>(state.range(0));
    const auto count = static_cast<size_t>(state.range(1));
    const auto method = static_cast<Method>(state.range(2));
    const Names& all = CorpusNames();
    const size_t names = state.range(3) ? static_cast<size_t>(state.range(3)) : all.views.size();
    const std::vector<std::string>& words = Words(test);
    const std::vector<std::string> chosen(words.begin(),
                                          words.begin() + static_cast<std::ptrdiff_t>(count));

    WordMatcher::Options options;
    if (method == kAutomaton)
        options.fewAnyWords = options.fewEndWords = 0;
    if (state.range(4) >= 0)
        options.denseBytes = static_cast<size_t>(state.range(4));
    const unsigned tests = test == kAnyTest     ? WordMatcher::kAny
                           : test == kStartTest ? WordMatcher::kStart
                                                : WordMatcher::kEnd;
    const auto p0 = Clock::now();
    const WordMatcher matcher(chosen, tests, options);
    const double prepare = Seconds(p0, Clock::now());

    auto hit = [&](std::string_view name) {
        if (method == kLoop)
            return LoopHit(test, words, count, name);
        return test == kAnyTest     ? matcher.AnyHit(name)
               : test == kStartTest ? matcher.StartHit(name)
                                    : matcher.EndHit(name);
    };
    double baseSeconds = 0;
    double testSeconds = 0;
    size_t hits = 0;
    size_t baseHits = 0;
    for (auto _ : state) {
        baseHits = 0;
        const auto b0 = Clock::now();
        for (size_t i = 0; i < names; ++i)
            baseHits += LoopHit(test, words, 1, all.views[i]);
        const auto b1 = Clock::now();
        hits = 0;
        for (size_t i = 0; i < names; ++i)
            hits += hit(all.views[i]);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(baseHits);
        benchmark::DoNotOptimize(hits);
        baseSeconds += Seconds(b0, b1);
        testSeconds += Seconds(b1, t1);
        state.SetIterationTime(Seconds(b1, t1));
    }
    const auto n = static_cast<double>(names) * static_cast<double>(state.iterations());
    state.counters["names"] = static_cast<double>(names);
    state.counters["hit_pct"] = 100.0 * static_cast<double>(hits) / static_cast<double>(names);
    state.counters["ns_per_name"] = testSeconds / n * 1e9;
    state.counters["one_word_ns"] = baseSeconds / n * 1e9;
    state.counters["x_one_word"] = testSeconds / baseSeconds;
    if (method != kLoop) {
        state.counters["prepare_ms"] = prepare * 1e3;
        state.counters["MB"] = static_cast<double>(matcher.MemoryBytes()) / 1e6;
    }
}

constexpr int64_t kAll = 0;
constexpr int64_t kDefault = -1;

void ManyWords(benchmark::internal::Benchmark* b) {
    for (int64_t test : {kAnyTest, kEndTest, kStartTest}) {
        b->Args({test, 10'000, kMatcher, kAll, kDefault});
        // Before: the loop over 10,000 words, on 20,000 names only.
        b->Args({test, 10'000, kLoop, 20'000, kDefault});
    }
}

// How much of the automaton gets full rows: from the root's alone to every
// state's.
void RowBudget(benchmark::internal::Benchmark* b) {
    for (int64_t test : {kAnyTest, kEndTest, kStartTest})
        for (int64_t bytes : {int64_t{0}, int64_t{16} << 10, int64_t{64} << 10, int64_t{256} << 10,
                              int64_t{1} << 20, kDefault, int64_t{256} << 20})
            b->Args({test, 10'000, kMatcher, kAll, bytes});
}

// Where the plain loop stops paying: both ways for 1 to 16 words.
void FewWords(benchmark::internal::Benchmark* b) {
    for (int64_t test : {kAnyTest, kEndTest, kStartTest})
        for (int64_t words : {1, 2, 4, 8, 16})
            for (int64_t method : {kLoop, kAutomaton})
                b->Args({test, words, method, kAll, kDefault});
}

}  // namespace

BENCHMARK(BM_WordTest)
    ->Name("ManyWords")
    ->Apply(ManyWords)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_WordTest)
    ->Name("RowBudget")
    ->Apply(RowBudget)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_WordTest)
    ->Name("FewWords")
    ->Apply(FewWords)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
