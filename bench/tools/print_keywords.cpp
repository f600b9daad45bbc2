// Prints benchmark keywords (bench/Keywords.h), one per line:
//   print_keywords any|end|start COUNT [NAMES]
// Without NAMES: the first COUNT keywords of the kind.
//
// With NAMES (one name per line, as the filter run's word tests see them:
// cleaned, lower-cased, past the length and character tests), the keywords of
// the kind in their usual order, leaving out each one whose test could judge
// a name of NAMES otherwise than "the name contains the word" (any) or "the
// name ends with the word" (end), until COUNT remain. The word tests judge a
// word by its first occurrence only, so:
//   any  a word that starts or ends some name is left out: every occurrence
//        of the others lies strictly inside the name, the first one too;
//   end  a word that ends some name and also occurs earlier in it is left
//        out: where the others end a name, that is their first occurrence.
// For the words printed, grep's "contains" (any) and "ends with" (end) give
// the filter run's verdicts on these names exactly. How many keywords were
// looked at and left out goes to standard error.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Keywords.h"

using velkarn::bench::KeywordKind;

namespace {

std::vector<std::string_view> SplitLines(const std::string& text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.emplace_back(text.data() + start, end - start);
        start = end + 1;
    }
    return lines;
}

// Why each candidate is left out.
enum Reason : unsigned char { kKept, kStartsName, kEndsName, kEndsAndEarlier };

// The reason for each candidate: kKept where its test agrees with grep's on
// every name.
std::vector<Reason> Judge(const std::vector<std::string>& candidates,
                          const std::vector<std::string_view>& names, KeywordKind kind) {
    std::unordered_map<std::string_view, size_t> index;
    std::vector<size_t> lengths;
    for (size_t i = 0; i < candidates.size(); ++i) {
        index.emplace(candidates[i], i);
        lengths.push_back(candidates[i].size());
    }
    std::sort(lengths.begin(), lengths.end());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());

    std::vector<Reason> why(candidates.size(), kKept);
    for (const std::string_view name : names) {
        const size_t n = name.size();
        for (const size_t len : lengths) {
            if (len > n)
                break;
            if (kind == KeywordKind::kAny) {
                if (auto it = index.find(name.substr(0, len)); it != index.end())
                    why[it->second] = kStartsName;
                if (auto it = index.find(name.substr(n - len));
                    it != index.end() && why[it->second] == kKept)
                    why[it->second] = kEndsName;
            } else {
                const std::string_view tail = name.substr(n - len);
                if (auto it = index.find(tail); it != index.end() && name.find(tail) < n - len)
                    why[it->second] = kEndsAndEarlier;
            }
        }
    }
    return why;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: print_keywords any|end|start COUNT [NAMES]\n");
        return 2;
    }
    const std::string_view what = argv[1];
    KeywordKind kind;
    if (what == "any")
        kind = KeywordKind::kAny;
    else if (what == "end")
        kind = KeywordKind::kEnd;
    else if (what == "start")
        kind = KeywordKind::kStart;
    else {
        std::fprintf(stderr, "print_keywords: unknown kind '%s'\n", argv[1]);
        return 2;
    }
    const size_t count = std::strtoull(argv[2], nullptr, 10);

    std::string out;
    auto print = [&out](std::string_view w) {
        out += w;
        out += '\n';
    };
    if (argc == 3) {
        for (const std::string& w : velkarn::bench::MakeKeywords(kind, count))
            print(w);
    } else {
        if (kind == KeywordKind::kStart) {
            std::fprintf(stderr, "print_keywords: NAMES is for the any and end words only\n");
            return 2;
        }
        std::ifstream in(argv[3], std::ios::binary);
        if (!in) {
            std::perror(argv[3]);
            return 1;
        }
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        const std::vector<std::string_view> names = SplitLines(text);
        // The keywords come in a fixed order, each call's list the start of a
        // longer call's: look at more until enough are kept.
        for (size_t candidates = 2 * count;; candidates *= 2) {
            const std::vector<std::string> words = velkarn::bench::MakeKeywords(kind, candidates);
            const std::vector<Reason> why = Judge(words, names, kind);
            size_t kept = 0, lookedAt = 0;
            size_t left[4] = {};
            while (lookedAt < words.size() && kept < count) {
                const Reason r = why[lookedAt];
                ++left[r];
                if (r == kKept) {
                    print(words[lookedAt]);
                    ++kept;
                }
                ++lookedAt;
            }
            if (kept < count) {
                out.clear();
                if (candidates < 1000 * (count + 1))
                    continue;
                std::fprintf(stderr, "print_keywords: only %zu of %zu keywords can be kept\n", kept,
                             words.size());
                return 1;
            }
            if (kind == KeywordKind::kAny)
                std::fprintf(stderr,
                             "print_keywords: %zu any keywords looked at, %zu left out for "
                             "starting a name, %zu for ending one, %zu kept\n",
                             lookedAt, left[kStartsName], left[kEndsName], kept);
            else
                std::fprintf(stderr,
                             "print_keywords: %zu end keywords looked at, %zu left out for "
                             "ending a name and occurring earlier in it, %zu kept\n",
                             lookedAt, left[kEndsAndEarlier], kept);
            break;
        }
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        return 1;
    return 0;
}
