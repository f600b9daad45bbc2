// Writes the lookalike registrations an attacker could make of each brand
// named, one name a line, each as "brand<TAB>name" (with --names, the name
// alone): homoglyphs (Latin letters with marks, Cyrillic and Greek letters,
// digits and letter pairs, the Unicode ones in their xn-- form as zones store
// them), insertions, omissions, transpositions, repetitions, hyphens and dots
// inside the brand, vowel swaps and bit flips, all under .com (a dot may make
// the brand's end the extension: payp.al).
//
// usage: make_lookalikes [--names] BRAND...
#include <idn2.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Glyph {
    char letter;
    const char* lookalikes;  // UTF-8, space-separated
};

// What a permutation engine offers for each letter.
const Glyph kGlyphs[] = {
    {'a', "à á â ã ä å ą а α"},
    {'b', "ḃ ь"},
    {'c', "ç ć č с ϲ"},
    {'d', "ď ḋ ԁ"},
    {'e', "è é ê ë ę ė е ε"},
    {'g', "ġ ğ ģ ɡ"},
    {'h', "ĥ ħ һ"},
    {'i', "ì í î ï ı і ι"},
    {'k', "ķ к κ"},
    {'l', "ł ľ ĺ ӏ ι"},
    {'m', "ṃ м"},
    {'n', "ñ ń ň п η"},
    {'o', "ò ó ô õ ö ø ο о"},
    {'p', "р ρ ṗ"},
    {'r', "ŕ ř г"},
    {'s', "ś š ş ѕ"},
    {'t', "ţ ť т τ"},
    {'u', "ù ú û ü ū υ"},
    {'w', "ŵ ẁ ẃ ω ѡ"},
    {'x', "х χ"},
    {'y', "ý ÿ у γ"},
    {'z', "ź ż ž"},
};
const std::pair<const char*, const char*> kAsciiGlyphs[] = {
    {"o", "0"},  {"l", "1"},  {"i", "1"},  {"i", "l"}, {"l", "i"},
    {"m", "rn"}, {"w", "vv"}, {"d", "cl"}, {"e", "3"}, {"a", "4"},
};

bool Plain(const std::string& s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The name as a zone holds it: xn-- labels for what is beyond ASCII.
std::string AsStored(const std::string& name) {
    if (Plain(name))
        return name;
    char* out = nullptr;
    if (idn2_to_ascii_8z(name.c_str(), &out, IDN2_NONTRANSITIONAL) != IDN2_OK) {
        idn2_free(out);
        return {};
    }
    std::string s(out);
    idn2_free(out);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    bool namesOnly = false;
    std::vector<std::string> brands;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--names")
            namesOnly = true;
        else
            brands.emplace_back(argv[i]);
    }
    if (brands.empty()) {
        std::fprintf(stderr, "usage: make_lookalikes [--names] BRAND...\n");
        return 2;
    }
    const std::string vowels = "aeiou";
    for (const std::string& b : brands) {
        std::set<std::string> labels;  // without .com
        std::set<std::string> names;   // whole names
        const size_t n = b.size();
        for (size_t i = 0; i < n; ++i) {
            for (const Glyph& g : kGlyphs) {
                if (g.letter != b[i])
                    continue;
                std::string_view list = g.lookalikes;
                while (!list.empty()) {
                    const size_t sp = list.find(' ');
                    const std::string_view one = list.substr(0, sp);
                    labels.insert(b.substr(0, i) + std::string(one) + b.substr(i + 1));
                    list = sp == std::string_view::npos ? "" : list.substr(sp + 1);
                }
            }
            for (const auto& [from, to] : kAsciiGlyphs)
                if (b.compare(i, 1, from) == 0)
                    labels.insert(b.substr(0, i) + to + b.substr(i + 1));
            labels.insert(b.substr(0, i) + b.substr(i + 1));             // omission
            labels.insert(b.substr(0, i + 1) + b[i] + b.substr(i + 1));  // repetition
            if (i + 1 < n) {                                             // transposition
                std::string t = b;
                std::swap(t[i], t[i + 1]);
                labels.insert(t);
            }
            if (i > 0) {
                labels.insert(b.substr(0, i) + "-" + b.substr(i));          // hyphenation
                names.insert(b.substr(0, i) + "." + b.substr(i) + ".com");  // a dot inside
                if (n - i >= 2 && n - i <= 3)
                    names.insert(b.substr(0, i) + "." + b.substr(i));  // its end the extension
            }
            if (vowels.find(b[i]) != std::string::npos)  // vowel swap
                for (const char v : vowels)
                    if (v != b[i])
                        labels.insert(b.substr(0, i) + v + b.substr(i + 1));
            for (int bit = 0; bit < 8; ++bit) {  // bit flip
                const char c = static_cast<char>(b[i] ^ (1 << bit));
                if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
                    labels.insert(b.substr(0, i) + c + b.substr(i + 1));
            }
        }
        for (size_t i = 0; i <= n; ++i)  // insertion
            for (char c = 'a'; c <= 'z'; ++c)
                labels.insert(b.substr(0, i) + c + b.substr(i));
        for (const std::string& l : labels)
            if (l != b && !l.empty() && l.front() != '-' && l.back() != '-')
                names.insert(l + ".com");
        for (const std::string& name : names) {
            const std::string stored = AsStored(name);
            if (stored.empty())
                continue;
            if (namesOnly)
                std::printf("%s\n", stored.c_str());
            else
                std::printf("%s\t%s\n", b.c_str(), stored.c_str());
        }
    }
    return 0;
}
