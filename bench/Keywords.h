#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Corpus.h"

namespace velkarn::bench {

enum class KeywordKind { kAny, kStart, kEnd };

// count distinct keywords of the kind users collect: common words and
// made-up ones of two to four syllables, a tenth with a digit or a hyphen;
// the end words half of the time with an extension. The first is a word of
// the corpus ("shop", for the end words "shop.com"), which one-word
// baselines use. The same words on every machine.
inline std::vector<std::string> MakeKeywords(KeywordKind kind, size_t count) {
    static constexpr std::array<std::string_view, 24> common = {
        "shop", "web",  "net",  "buy",   "best", "cloud", "data", "info",
        "tech", "home", "car",  "art",   "blue", "city",  "food", "game",
        "host", "love", "news", "photo", "play", "sale",  "star", "team"};
    static constexpr std::array<std::string_view, 40> syllables = {
        "ka", "lo", "mi", "ne", "ru", "ta", "vi", "bo", "de", "fa", "go", "ha", "jo", "ki",
        "la", "mu", "no", "pa", "ri", "so", "tu", "va", "wa", "ze", "an", "el", "in", "or",
        "us", "ar", "en", "on", "be", "ca", "di", "fo", "gu", "he", "ji", "ko"};
    static constexpr std::array<std::string_view, 6> exts = {".com", ".net", ".org",
                                                             ".de",  ".io",  ".info"};
    const bool end = kind == KeywordKind::kEnd;
    CorpusGenerator rng(end ? 99 : 98);
    std::vector<std::string> words;
    std::unordered_set<std::string> seen;
    auto add = [&](std::string w) {
        if (words.size() < count && seen.insert(w).second)
            words.push_back(std::move(w));
    };
    add(end ? "shop.com" : "shop");
    for (std::string_view w : common)
        add(std::string(w));
    while (words.size() < count) {
        std::string w;
        const size_t n = 2 + rng.Below(3);
        for (size_t i = 0; i < n; ++i)
            w += syllables[rng.Below(syllables.size())];
        if (rng.Below(10) == 0)
            w += rng.Below(2) ? "-" : std::to_string(rng.Below(10));
        if (end && rng.Below(2))
            w += exts[rng.Below(exts.size())];
        add(std::move(w));
    }
    return words;
}

}  // namespace velkarn::bench
