// Writes the benchmark corpus: make_corpus COUNT FORM [SEED] > file
// FORM is "lines" (one name per line) or "mixed" (mixed separators).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Corpus.h"

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_corpus COUNT lines|mixed [SEED] > file\n");
        return 2;
    }
    const size_t count = std::strtoull(argv[1], nullptr, 10);
    const std::string_view form = argv[2];
    const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    if (form != "lines" && form != "mixed") {
        std::fprintf(stderr, "make_corpus: unknown form\n");
        return 2;
    }
    velkarn::bench::CorpusGenerator gen(seed);
    std::string chunk;
    chunk.reserve(1 << 20);
    for (size_t i = 0; i < count; ++i) {
        gen.AppendName(chunk);
        if (form == "lines")
            chunk.push_back('\n');
        else
            gen.AppendMixedSeparator(chunk);
        if (chunk.size() >= (1 << 20) - 256 || i + 1 == count) {
            if (std::fwrite(chunk.data(), 1, chunk.size(), stdout) != chunk.size())
                return 1;
            chunk.clear();
        }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
