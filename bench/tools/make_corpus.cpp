// Writes the benchmark corpus: make_corpus COUNT FORM [SEED] > file
// FORM is "lines" (one name per line), "mixed" (mixed separators) or "intl"
// (one per line, every tenth name with letters beyond ASCII: Latin with marks,
// Cyrillic, Greek, Japanese, in either case).

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "Corpus.h"

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_corpus COUNT lines|mixed|intl [SEED] > file\n");
        return 2;
    }
    const size_t count = std::strtoull(argv[1], nullptr, 10);
    const std::string_view form = argv[2];
    const uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    if (form != "lines" && form != "mixed" && form != "intl") {
        std::fprintf(stderr, "make_corpus: unknown form\n");
        return 2;
    }
    velkarn::bench::CorpusGenerator gen(seed);
    // Letters put in place of a name's first two letters a-z.
    static const char* const kLetters[] = {"ü", "Ü", "é", "É", "ß", "ẞ", "ø", "ñ",  "ç",  "ı", "İ",
                                           "д", "Д", "ж", "Ж", "σ", "Σ", "λ", "日", "本", "ア"};
    uint64_t lcg = seed * 0x9E3779B97F4A7C15ULL + 1;
    auto next = [&lcg] {
        lcg = lcg * 6364136223846793005ULL + 1442695040888963407ULL;
        return lcg >> 33;
    };
    std::string chunk;
    chunk.reserve(1 << 20);
    for (size_t i = 0; i < count; ++i) {
        const size_t start = chunk.size();
        gen.AppendName(chunk);
        if (form == "intl" && i % 10 == 0) {
            std::string name = chunk.substr(start);
            chunk.resize(start);
            int swaps = 2;
            for (size_t k = 0; k < name.size(); ++k) {
                const char c = name[k];
                if (swaps > 0 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
                    chunk += kLetters[next() % std::size(kLetters)];
                    --swaps;
                } else {
                    chunk.push_back(c);
                }
            }
        }
        if (form != "mixed")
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
