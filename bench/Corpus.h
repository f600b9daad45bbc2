#pragma once

// A fixed, generated corpus of domain-like names for the benchmarks: the same
// seed gives the same bytes on every machine (own generator, no std::
// distributions, whose output differs between standard libraries).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velkarn::bench {

class CorpusGenerator {
public:
    explicit CorpusGenerator(uint64_t seed = 1) : m_state(seed) { m_recent.resize(kRecent); }

    // Appends one name to out. About one name in ten repeats an earlier name
    // with the case of its letters changed; the rest are built from words,
    // digits and hyphens, sometimes behind "www." or "http://", with common
    // extensions and mixed case.
    void AppendName(std::string& out) {
        const size_t start = out.size();
        if (m_count > 100 && Below(100) < 10) {
            const std::string& earlier = m_recent[Below(m_count < kRecent ? m_count : kRecent)];
            for (char c : earlier) {
                if (c >= 'a' && c <= 'z' && Below(3) == 0)
                    c = static_cast<char>(c - 32);
                else if (c >= 'A' && c <= 'Z' && Below(3) == 0)
                    c = static_cast<char>(c + 32);
                out.push_back(c);
            }
        } else {
            BuildName(out);
        }
        m_recent[m_count % kRecent].assign(out, start, out.size() - start);
        ++m_count;
    }

    // A separator between two names of the mixed form: line ends of both
    // kinds, spaces, commas, semicolons and runs of them. (TAB is no
    // separator by default, so it never stands between names.)
    void AppendMixedSeparator(std::string& out) {
        static constexpr std::array<std::string_view, 10> seps = {
            "\n", "\r\n", " ", ", ", ";", "\n", " | ", ",", "\r\n\r\n", "  "};
        out += seps[Below(seps.size())];
    }

    uint64_t Next() {
        // splitmix64
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    size_t Below(size_t n) { return static_cast<size_t>((Next() >> 32) * n >> 32); }

private:
    static constexpr size_t kRecent = 1 << 16;

    // A common English word, or a made-up one of two to four syllables; the
    // made-up words are many enough that ten million names seldom repeat by
    // chance.
    void AppendWord(std::string& out, bool madeUp) {
        static constexpr std::array<std::string_view, 64> words = {
            "shop",  "web",   "net",   "buy",  "best", "my",    "cloud", "data", "info", "tech",
            "home",  "car",   "art",   "blue", "city", "food",  "game",  "host", "job",  "kid",
            "law",   "life",  "love",  "map",  "max",  "media", "mind",  "mobi", "news", "one",
            "pet",   "photo", "play",  "pro",  "red",  "sale",  "site",  "sky",  "soft", "sun",
            "team",  "top",   "tour",  "trip", "wine", "world", "zone",  "deal", "gold", "green",
            "hub",   "land",  "line",  "link", "live", "mail",  "mart",  "page", "plus", "point",
            "smart", "star",  "store", "time"};
        static constexpr std::array<std::string_view, 64> syllables = {
            "ka", "lo", "mi", "ne", "ru", "ta", "vi", "bo", "de", "fa", "go", "ha", "jo",
            "ki", "la", "mu", "no", "pa", "ri", "so", "tu", "va", "wa", "ze", "an", "el",
            "in", "or", "us", "ar", "en", "on", "be", "ca", "di", "fo", "gu", "he", "ji",
            "ko", "le", "ma", "ni", "po", "ra", "se", "ti", "vo", "al", "er", "is", "om",
            "ur", "ba", "ce", "do", "fi", "ga", "hi", "ju", "ku", "li", "mo", "nu"};
        if (!madeUp && Below(100) < 40) {
            out += words[Below(words.size())];
            return;
        }
        const size_t n = madeUp ? 3 + Below(2) : 2 + Below(2);
        for (size_t i = 0; i < n; ++i)
            out += syllables[Below(syllables.size())];
    }

    void BuildName(std::string& out) {
        const size_t start = out.size();
        const size_t prefix = Below(100);
        if (prefix < 7)
            out += "www.";
        else if (prefix < 9)
            out += "http://";
        if (Below(100) < 65) {
            AppendWord(out, false);
            if (Below(100) < 25)
                out.push_back('-');
            AppendWord(out, false);
        } else {
            AppendWord(out, true);
        }
        if (Below(100) < 15) {
            const size_t digits = 1 + Below(3);
            for (size_t i = 0; i < digits; ++i)
                out.push_back(static_cast<char>('0' + Below(10)));
        }
        static constexpr std::array<std::string_view, 16> exts = {
            ".com", ".com", ".com",  ".com",   ".com", ".com", ".net", ".net",
            ".org", ".de",  ".info", ".co.uk", ".io",  ".biz", ".us",  ".eu"};
        out += exts[Below(exts.size())];
        if (prefix == 8 && Below(2) == 0)
            out.push_back('/');
        // Mixed case: a capital first letter, or the whole name in capitals.
        const size_t casing = Below(100);
        if (casing < 10) {
            for (size_t i = start; i < out.size(); ++i)
                if (out[i] >= 'a' && out[i] <= 'z')
                    out[i] = static_cast<char>(out[i] - 32);
        } else if (casing < 25) {
            const size_t body = prefix < 7 ? start + 4 : (prefix < 9 ? start + 7 : start);
            if (out[body] >= 'a' && out[body] <= 'z')
                out[body] = static_cast<char>(out[body] - 32);
        }
    }

    uint64_t m_state;
    size_t m_count = 0;
    std::vector<std::string> m_recent;
};

// count names, one per line (LF).
inline std::string MakeCorpusLines(size_t count, uint64_t seed = 1) {
    CorpusGenerator gen(seed);
    std::string text;
    text.reserve(count * 16);
    for (size_t i = 0; i < count; ++i) {
        gen.AppendName(text);
        text.push_back('\n');
    }
    return text;
}

// count names between mixed separators (the same names as MakeCorpusLines
// with the same seed would give only if the separators drew no numbers; they
// do, so the two forms are different corpora of the same kind).
inline std::string MakeCorpusMixed(size_t count, uint64_t seed = 1) {
    CorpusGenerator gen(seed);
    std::string text;
    text.reserve(count * 17);
    for (size_t i = 0; i < count; ++i) {
        gen.AppendName(text);
        gen.AppendMixedSeparator(text);
    }
    return text;
}

// The mixed form grown until it holds at least bytes bytes.
inline std::string MakeCorpusMixedOfSize(size_t bytes, uint64_t seed = 1) {
    CorpusGenerator gen(seed);
    std::string text;
    text.reserve(bytes + 64);
    while (text.size() < bytes) {
        gen.AppendName(text);
        gen.AppendMixedSeparator(text);
    }
    return text;
}

}  // namespace velkarn::bench
