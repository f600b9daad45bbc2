// The filter run from a file of names to a file of names, for comparison with
// other tools: filter_driver INPUT OUTPUT [RUNS]
// Loads the names (one per line), runs the filter with the default settings
// and writes the output list one name per line. Prints the time of each phase.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/filters/FilterSettings.h"
#include "core/input/ImportNames.h"
#include "core/list/WordLists.h"
#include "core/run/FilterRun.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/workspace/EngineState.h"

using namespace velkarn;
using Clock = std::chrono::steady_clock;

namespace {
double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}
}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: filter_driver INPUT OUTPUT [RUNS]\n");
        return 2;
    }
    // Further runs show a run that finds the output list's memory in place, as
    // a second Go in the same session does.
    const int runs = argc == 4 ? std::atoi(argv[3]) : 1;
    const auto t0 = Clock::now();
    EngineState engine;
    {
        // Read in chunks through one buffer: fresh memory is slow to touch, and
        // the names need it only once, in the list. A name cut by the end of a
        // chunk moves to the start of the next.
        std::FILE* f = std::fopen(argv[1], "rb");
        if (!f) {
            std::perror(argv[1]);
            return 1;
        }
        const SeparatorSet lines = SeparatorSet::Exactly("\n");
        std::string buf(size_t{4} << 20, '\0');
        size_t carried = 0;
        for (;;) {
            const size_t got = std::fread(buf.data() + carried, 1, buf.size() - carried, f);
            const size_t have = carried + got;
            if (got == 0) {
                engine.ImportNames(ListId::Input, std::string_view(buf.data(), have), lines);
                break;
            }
            size_t cut = have;
            while (cut > 0 && buf[cut - 1] != '\n')
                --cut;
            if (cut == 0) {
                buf.resize(buf.size() * 2);  // a line longer than the buffer
                carried = have;
                continue;
            }
            engine.ImportNames(ListId::Input, std::string_view(buf.data(), cut), lines);
            carried = have - cut;
            std::memmove(buf.data(), buf.data() + cut, carried);
        }
        std::fclose(f);
    }
    const auto t1 = Clock::now();

    const FilterSettings settings;  // every setting at its default
    const WordLists none;
    double firstRun = 0;
    for (int run = 0; run < std::max(runs, 1); ++run) {
        const auto start = Clock::now();
        if (!engine.StartRun(settings, none)) {
            std::fprintf(stderr, "filter_driver: the worker did not start\n");
            return 1;
        }
        engine.WaitForRun();
        const double secs = Seconds(start, Clock::now());
        if (run == 0)
            firstRun = secs;
        else
            std::printf("run %d: %.3f s\n", run + 1, secs);
    }
    const auto t2 = Clock::now();

    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    std::string chunk;
    chunk.reserve(1 << 20);
    const size_t outputNames = engine.WithList(ListId::Output, [&](const CSerStringArray& list) {
        for (size_t i = 0; i < list.GetSize(); ++i) {
            chunk += list.ItemView(i);
            chunk.push_back('\n');
            if (chunk.size() >= (1 << 20) - 4096) {
                std::fwrite(chunk.data(), 1, chunk.size(), out);
                chunk.clear();
            }
        }
        return list.GetSize();
    });
    std::fwrite(chunk.data(), 1, chunk.size(), out);
    if (std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    const auto t3 = Clock::now();
    std::printf("names in %zu, out %zu\n", engine.GetCount(ListId::Input), outputNames);
    std::printf("load %.3f s, run %.3f s, write %.3f s, total %.3f s\n", Seconds(t0, t1), firstRun,
                Seconds(t2, t3), Seconds(t0, t3));
    return 0;
}
