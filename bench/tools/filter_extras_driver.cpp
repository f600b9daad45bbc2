// The cost of the further filters (exclude words, extensions, pattern,
// expressions, IDN form) in a filter run, as a ratio against the run without
// them on the same names in the same process: filter_extras_driver INPUT [RUNS]
// INPUT holds one name per line (make_corpus COUNT lines). Each setting is
// run RUNS times (default 3) and its fastest run counts.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/engine/EngineState.h"
#include "core/engine/FilterRun.h"
#include "core/engine/FilterSettings.h"
#include "core/engine/ImportNames.h"
#include "core/engine/WordLists.h"

using namespace velkarn;
using Clock = std::chrono::steady_clock;

namespace {

struct Result {
    double seconds;
    size_t output;
};

Result Best(EngineState& engine, const FilterSettings& settings, const WordLists& words, int runs) {
    Result best{1e30, 0};
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        if (!StartFilterRun(engine, settings, words)) {
            std::fprintf(stderr, "filter_extras_driver: the worker did not start\n");
            std::exit(1);
        }
        WaitForFilterRun(engine);
        const double secs = std::chrono::duration<double>(Clock::now() - start).count();
        best = {std::min(best.seconds, secs), engine.m_output.GetSize()};
    }
    return best;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: filter_extras_driver INPUT [RUNS]\n");
        return 2;
    }
    const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 3;
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::perror(argv[1]);
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EngineState engine;
    ImportNames(engine.m_input, text, SeparatorSet::Exactly("\n"), &engine.m_lock);

    const FilterSettings off;  // every setting at its default
    const WordLists noWords;

    // Every further filter on, chosen so that most names reach the last test:
    // exclude words that rarely occur (enough of them for the automaton), the
    // extensions of the corpus, expressions most names pass, the ASCII form.
    FilterSettings on;
    on.m_bExcludeFilter = true;
    on.m_strExtensionFilter = "com,net,org,info,biz,us,eu,de,co.uk";
    on.m_strMatchExpression = "^[a-z0-9.]+$";
    on.m_strRejectExpression = "qq|zz[0-9]";
    on.m_nIdnForm = kIdnToAscii;
    WordLists words;
    for (const char* w : {"casino", "qqq", "xxxx", "zzz", "poker", "loan"})
        words.m_excludeWords.AddName(w);
    // And with a pattern, which most names then fail early.
    FilterSettings pattern = on;
    pattern.m_strPattern = "CVCVCV";

    const Result base = Best(engine, off, noWords, runs);
    const Result all = Best(engine, on, words, runs);
    const Result withPattern = Best(engine, pattern, words, runs);
    std::printf("names in %zu\n", engine.m_input.GetSize());
    std::printf("further filters off:             %7.3f s  (%zu out)\n", base.seconds, base.output);
    std::printf("all on but the pattern:          %7.3f s  (%zu out)  ratio %.2fx\n", all.seconds,
                all.output, all.seconds / base.seconds);
    std::printf("all on with the pattern CVCVCV:  %7.3f s  (%zu out)  ratio %.2fx\n",
                withPattern.seconds, withPattern.output, withPattern.seconds / base.seconds);

    // Each filter alone, to see where the time goes.
    auto alone = [&](const char* what, FilterSettings s, const WordLists& w) {
        const Result r = Best(engine, s, w, runs);
        std::printf("  %-30s %7.3f s  ratio %.2fx\n", what, r.seconds, r.seconds / base.seconds);
    };
    FilterSettings s = off;
    s.m_bExcludeFilter = true;
    alone("exclude words alone:", s, words);
    s = off;
    s.m_strExtensionFilter = on.m_strExtensionFilter;
    alone("extensions alone:", s, noWords);
    s = off;
    s.m_strMatchExpression = on.m_strMatchExpression;
    alone("match expression alone:", s, noWords);
    s = off;
    s.m_strRejectExpression = on.m_strRejectExpression;
    alone("reject expression alone:", s, noWords);
    s = off;
    s.m_nIdnForm = kIdnToAscii;
    alone("IDN form alone:", s, noWords);
    return 0;
}
