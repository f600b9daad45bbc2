// The word tests in a whole filter run: the run with 10,000 any (end, start)
// words against the same run with one word, on the same names in the same
// process:
//   filter_words_driver INPUT [ROUNDS]
// INPUT holds one name per line (make_corpus COUNT lines). After a warm-up
// run, every setting runs once per round, the settings taking turns; each
// one's fastest run counts, in wall-clock and in processor time.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Keywords.h"
#include "core/filters/FilterSettings.h"
#include "core/input/ImportNames.h"
#include "core/list/WordLists.h"
#include "core/run/FilterRun.h"
#include "core/workspace/EngineState.h"

using namespace velkarn;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kManyWords = 10'000;

struct Setup {
    std::string what;
    FilterSettings settings;
    WordLists words;
    double best = 1e30;
    double bestCpu = 1e30;
    size_t output = 0;
};

void Run(EngineState& engine, Setup& s) {
    const std::clock_t cpuStart = std::clock();
    const auto start = Clock::now();
    if (!engine.StartRun(s.settings, s.words)) {
        std::fprintf(stderr, "filter_words_driver: the worker did not start\n");
        std::exit(1);
    }
    engine.WaitForRun();
    const double secs = std::chrono::duration<double>(Clock::now() - start).count();
    s.best = std::min(s.best, secs);
    s.bestCpu = std::min(s.bestCpu, static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    s.output = engine.GetCount(ListId::Output);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: filter_words_driver INPUT [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc == 3 ? std::max(1, std::atoi(argv[2])) : 3;
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::perror(argv[1]);
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EngineState engine;
    engine.ImportNames(ListId::Input, text, SeparatorSet::Exactly("\n"));

    // Each test with one word (a word of the corpus) and with 10,000, the
    // other settings at their defaults.
    std::vector<Setup> setups;
    const struct {
        const char* name;
        bench::KeywordKind kind;
        bool FilterSettings::*filter;
        CSerStringArray WordLists::*list;
    } tests[] = {
        {"any", bench::KeywordKind::kAny, &FilterSettings::m_bAnyFilter, &WordLists::m_anyWords},
        {"end", bench::KeywordKind::kEnd, &FilterSettings::m_bEndFilter, &WordLists::m_endWords},
        {"start", bench::KeywordKind::kStart, &FilterSettings::m_bStartFilter,
         &WordLists::m_startWords},
    };
    for (const auto& t : tests) {
        const std::vector<std::string> words = bench::MakeKeywords(t.kind, kManyWords);
        for (const size_t count : {size_t{1}, kManyWords}) {
            Setup s;
            s.what = std::string(t.name) + " words: " + std::to_string(count);
            s.settings.*t.filter = true;
            for (size_t i = 0; i < count; ++i)
                (s.words.*t.list).AddName(words[i]);
            setups.push_back(std::move(s));
        }
    }

    Setup warm = setups[0];
    Run(engine, warm);
    for (int r = 0; r < rounds; ++r)
        for (Setup& s : setups)
            Run(engine, s);

    std::printf("names in %zu, fastest of %d rounds: wall clock, and processor time\n",
                engine.GetCount(ListId::Input), rounds);
    for (size_t i = 0; i < setups.size(); ++i) {
        const Setup& s = setups[i];
        const Setup& one = setups[i - i % 2];
        std::printf("%-20s %7.3f s ratio %.2fx | cpu %7.3f s ratio %.2fx | %8zu out\n",
                    s.what.c_str(), s.best, s.best / one.best, s.bestCpu, s.bestCpu / one.bestCpu,
                    s.output);
    }
    return 0;
}
