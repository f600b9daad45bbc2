// The cost of the further filters (exclude words, extensions, pattern,
// expressions, IDN form) in a filter run, as a ratio against the run without
// them on the same names in the same process:
//   filter_extras_driver INPUT [ROUNDS] [ONLY]
// INPUT holds one name per line (make_corpus COUNT lines). After one warm-up
// run, every setting is run once per round, the settings taking turns so that
// a slow spell of the shared machine falls on all of them alike; each
// setting's fastest run counts. ONLY (a setting's number in the list printed)
// runs just that one, for a profiler.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/filters/FilterSettings.h"
#include "core/input/ImportNames.h"
#include "core/list/WordLists.h"
#include "core/run/FilterRun.h"
#include "core/workspace/EngineState.h"

using namespace velkarn;
using Clock = std::chrono::steady_clock;

namespace {

struct Setup {
    const char* what;
    FilterSettings settings;
    const WordLists* words;
    double best = 1e30;     // wall-clock seconds
    double bestCpu = 1e30;  // processor seconds of the whole process
    size_t output = 0;
};

void Run(EngineState& engine, Setup& s) {
    const std::clock_t cpuStart = std::clock();
    const auto start = Clock::now();
    if (!engine.StartRun(s.settings, *s.words)) {
        std::fprintf(stderr, "filter_extras_driver: the worker did not start\n");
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
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: filter_extras_driver INPUT [ROUNDS] [ONLY]\n");
        return 2;
    }
    const int rounds = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 3;
    const int only = argc >= 4 ? std::atoi(argv[3]) : -1;
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::perror(argv[1]);
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EngineState engine;
    engine.ImportNames(ListId::Input, text, SeparatorSet::Exactly("\n"));

    const FilterSettings off;  // every setting at its default
    const WordLists noWords;
    // Exclude words that rarely occur (more than the plain loop takes, so the
    // automaton runs), as a user's list of unwanted words would.
    WordLists words;
    for (const char* w : {"casino", "qqq", "xxxx", "zzz", "poker", "loan"})
        words.m_excludeWords.AddName(w);

    // Every further filter on: exclude words, the usual extensions (most of
    // the corpus's, co.uk among them), a match expression most names pass
    // (it has no literal text, so it runs on every name that reaches it), a
    // reject expression, the ASCII form.
    FilterSettings noPattern;
    noPattern.m_bExcludeFilter = true;
    noPattern.m_strExtensionFilter = "com,net,org,info,biz,us,eu,de,co.uk";
    noPattern.m_strMatchExpression = "^[a-z0-9.]+$";
    noPattern.m_strRejectExpression = "qq|zz[0-9]";
    noPattern.m_nIdnForm = kIdnToAscii;
    // And a pattern, which keeps few names; the tests after it then see few.
    FilterSettings all = noPattern;
    all.m_strPattern = "CVCVCV";

    std::vector<Setup> setups;
    setups.push_back({"further filters off", off, &noWords});
    setups.push_back({"all on (pattern CVCVCV)", all, &words});
    setups.push_back({"all on but the pattern", noPattern, &words});
    auto alone = [&](const char* what, auto change, const WordLists* w) {
        FilterSettings s = off;
        change(s);
        setups.push_back({what, s, w});
    };
    alone(
        "  exclude words alone", [](FilterSettings& s) { s.m_bExcludeFilter = true; }, &words);
    alone(
        "  extensions alone",
        [&](FilterSettings& s) { s.m_strExtensionFilter = noPattern.m_strExtensionFilter; },
        &noWords);
    alone(
        "  pattern alone", [&](FilterSettings& s) { s.m_strPattern = all.m_strPattern; }, &noWords);
    alone(
        "  match expression alone",
        [&](FilterSettings& s) { s.m_strMatchExpression = noPattern.m_strMatchExpression; },
        &noWords);
    alone(
        "  reject expression alone",
        [&](FilterSettings& s) { s.m_strRejectExpression = noPattern.m_strRejectExpression; },
        &noWords);
    alone(
        "  IDN form alone", [](FilterSettings& s) { s.m_nIdnForm = kIdnToAscii; }, &noWords);

    if (only >= 0) {
        if (only >= static_cast<int>(setups.size()))
            return 2;
        for (int r = 0; r < rounds; ++r)
            Run(engine, setups[static_cast<size_t>(only)]);
        std::printf("%s: %.3f s\n", setups[static_cast<size_t>(only)].what,
                    setups[static_cast<size_t>(only)].best);
        return 0;
    }
    // The first run also finds the output list's memory not yet in place.
    Setup warm = setups[0];
    Run(engine, warm);
    for (int r = 0; r < rounds; ++r)
        for (Setup& s : setups)
            Run(engine, s);

    const double base = setups[0].best;
    const double baseCpu = setups[0].bestCpu;
    std::printf(
        "names in %zu, fastest of %d rounds: wall clock, and processor time (which\n"
        "other work on a busy machine does not lengthen)\n",
        engine.GetCount(ListId::Input), rounds);
    for (size_t i = 0; i < setups.size(); ++i) {
        const Setup& s = setups[i];
        std::printf("%zu %-28s %7.3f s ratio %.2fx | cpu %7.3f s ratio %.2fx | %8zu out\n", i,
                    s.what, s.best, s.best / base, s.bestCpu, s.bestCpu / baseCpu, s.output);
    }
    return 0;
}
