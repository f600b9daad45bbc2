#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/Utf8Text.h"
#include "core/filters/FilterRules.h"
#include "core/filters/FilterSettings.h"
#include "core/list/WordLists.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/storage/Settings.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

// Runs any name through the filter's steps under any settings and word lists,
// and checks the verdict and output name against a plain, step-by-step
// version of the same rules written with std::string; also the same steps
// worked in place, and the lower bound of the cleaned length by which the
// command-line tool gives up a long name as it reads it.
//
// Names that are valid UTF-8 are judged by code points and folded by
// Unicode's simple case folding; the plain version decodes them with its own
// decoder into std::u32string.
//
// Input: byte 0 = switches (qualify, double char, any, start, end, strip,
// add at start, add at end), byte 1 bit 0 = append only to names without a
// full stop; then fields separated by zero bytes: Min Chars, Max Chars,
// Ignore Chars, start word to add, end word to add, any words, start words,
// end words (the word fields cut at LF), and last the name itself (the rest,
// zero bytes included).

namespace {

#define VELKARN_CHECK(c)      \
    do {                      \
        if (!(c))             \
            __builtin_trap(); \
    } while (false)

using velkarn::CSerStringArray;
using velkarn::FilterSettings;
using velkarn::FilterVerdict;
using velkarn::WordLists;

bool IsSpace(unsigned char c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

std::string Trim(std::string_view s) {
    while (!s.empty() && IsSpace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return std::string(s);
}

// Every occurrence found in one pass from the left.
std::string RemoveAll(const std::string& s, const std::string& pat) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, pat.size(), pat) == 0) {
            i += pat.size();
        } else {
            out.push_back(s[i]);
            ++i;
        }
    }
    return out;
}

// Strict UTF-8 (shortest forms, no surrogates, up to U+10FFFF), or nothing.
std::optional<std::u32string> Decode(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        size_t len = 0;
        char32_t c = 0;
        char32_t min = 0;
        if (b < 0x80) {
            len = 1, c = b;
        } else if (b >= 0xC0 && b < 0xE0) {
            len = 2, c = b & 0x1F, min = 0x80;
        } else if (b >= 0xE0 && b < 0xF0) {
            len = 3, c = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b < 0xF8) {
            len = 4, c = b & 0x07, min = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + len > s.size())
            return std::nullopt;
        for (size_t k = 1; k < len; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (t & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return std::nullopt;
        out.push_back(c);
        i += len;
    }
    return out;
}

std::string Encode(const std::u32string& s) {
    std::string out;
    for (const char32_t c : s)
        velkarn::AppendChar(out, c);
    return out;
}

// Valid UTF-8 in the form names are compared in: folded by code point, the
// default-ignorable code points taken out, then NFC (through ICU's own
// normalizer, not the program's); anything else with A-Z lower-cased.
std::string Fold(const std::string& s) {
    std::optional<std::u32string> chars = Decode(s);
    if (!chars)
        return Lower(s);
    icu::UnicodeString folded;
    for (const char32_t c : *chars) {
        const UChar32 f = u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT);
        if (!u_hasBinaryProperty(f, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
            folded.append(f);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    const icu::UnicodeString composed = nfc->normalize(folded, status);
    std::string out;
    composed.toUTF8String(out);
    return out;
}

// A name that is UTF-8 as it stands takes its compared form before
// qualifying ("w<U+200B>ww." is the "www." it looks like); one that is not is
// qualified first and folded after, so that whether it is UTF-8 is decided on
// what qualifying leaves ("\xC3www.\x83" becomes "Ã").
std::string Clean(const FilterSettings& s, std::string_view in) {
    std::string name = Lower(Trim(in));
    if (Decode(name))
        name = Fold(name);
    if (s.m_bQualifyNames) {
        name = RemoveAll(name, "http://");
        name = RemoveAll(name, "www.");
        name = RemoveAll(name, "/");
        if (!name.empty() && name.back() == '.')
            name.pop_back();
    }
    return Fold(name);
}

// The length the length test sees: code points of UTF-8, bytes otherwise.
size_t Length(const std::string& name) {
    const std::optional<std::u32string> chars = Decode(name);
    return chars ? chars->size() : name.size();
}

// A word test over a list: enabled with at least one element (blank ones
// included); each element trimmed, skipped when blank, lower-cased, judged
// by its first occurrence.
template <typename Match>
bool WordTestPasses(bool enabled, const CSerStringArray& list, const std::string& name,
                    Match match) {
    if (!enabled || list.IsEmpty())
        return true;
    for (size_t i = 0; i < list.GetSize(); ++i) {
        const std::string word = Fold(Trim(list.ItemView(i)));
        if (word.empty())
            continue;
        const size_t found = name.find(word);
        const int64_t p = found == std::string::npos ? -1 : static_cast<int64_t>(found);
        if (match(p, static_cast<int64_t>(name.size()), static_cast<int64_t>(word.size())))
            return true;
    }
    return false;
}

FilterVerdict Plain(const FilterSettings& s, const WordLists& w, std::string_view in,
                    std::string& out) {
    std::string name = Clean(s, in);
    const auto len = static_cast<int64_t>(Length(name));
    if (len < s.MinChars() || len > s.MaxChars())
        return FilterVerdict::Length;
    const std::optional<std::u32string> chars = Decode(name);
    if (chars) {
        // Every ASCII byte of the setting, and its characters beyond ASCII
        // when the setting is UTF-8.
        std::u32string ignore;
        for (const char c : s.m_strIgnoreChars)
            if (static_cast<unsigned char>(c) < 0x80)
                ignore.push_back(static_cast<unsigned char>(c));
        if (const std::optional<std::u32string> wide = Decode(s.m_strIgnoreChars))
            ignore += *wide;
        if (chars->find_first_of(ignore) != std::u32string::npos)
            return FilterVerdict::IgnoreChars;
    } else if (!s.m_strIgnoreChars.empty() &&
               name.find_first_of(s.m_strIgnoreChars) != std::string::npos) {
        return FilterVerdict::IgnoreChars;
    }
    if (s.m_bIgnoreDoubleChar) {
        if (chars) {
            for (size_t i = 1; i < chars->size(); ++i) {
                const char32_t c = (*chars)[i];
                const bool counted = c < 0x80 ? (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                                              : u_isalpha(static_cast<UChar32>(c)) ||
                                                    u_isdigit(static_cast<UChar32>(c));
                if (c == (*chars)[i - 1] && counted)
                    return FilterVerdict::DoubleChar;
            }
        } else {
            for (size_t i = 1; i < name.size(); ++i) {
                const char c = name[i];
                if (c == name[i - 1] && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
                    return FilterVerdict::DoubleChar;
            }
        }
    }
    if (!WordTestPasses(s.m_bAnyFilter, w.m_anyWords, name,
                        [](int64_t p, int64_t n, int64_t k) { return 0 < p && p < n - k; }))
        return FilterVerdict::AnyWords;
    if (!WordTestPasses(s.m_bStartFilter, w.m_startWords, name,
                        [](int64_t p, int64_t, int64_t) { return p == 0; }))
        return FilterVerdict::StartWords;
    if (!WordTestPasses(s.m_bEndFilter, w.m_endWords, name,
                        [](int64_t p, int64_t n, int64_t k) { return p >= 0 && p == n - k; }))
        return FilterVerdict::EndWords;
    if (s.m_bStripTld) {
        const size_t dot = name.find('.');
        if (dot != std::string::npos)
            name.resize(dot);
    }
    if (s.m_bAddAtStart)
        name = s.m_strStartWord + name;
    if (s.m_bAddAtEnd && (!s.m_bAppendFullDomain || name.find('.') == std::string::npos))
        name += s.m_strEndWord;
    out = name;
    return FilterVerdict::Passed;
}

void AddWords(CSerStringArray& list, std::string_view field) {
    size_t start = 0;
    for (size_t i = 0; i <= field.size(); ++i) {
        if (i == field.size() || field[i] == '\n') {
            list.AddName(field.substr(start, i - start));
            start = i + 1;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkarn;
    if (size < 2)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> fields;
    size_t pos = 2;
    while (fields.size() < 8) {
        const size_t zero = bytes.find('\0', pos);
        if (zero == std::string_view::npos)
            break;
        fields.push_back(bytes.substr(pos, zero - pos));
        pos = zero + 1;
    }
    fields.resize(8);
    const std::string_view name = pos <= size ? bytes.substr(pos) : std::string_view();

    // Through the settings store, as a run reads them.
    MemoryProfileStore store;
    const unsigned bits = data[0];
    using namespace settings;
    Write(store, kQualifyNames, static_cast<int>((bits >> 0) & 1));
    Write(store, kIgnoreDoubleChar, static_cast<int>((bits >> 1) & 1));
    Write(store, kAnyFilter, static_cast<int>((bits >> 2) & 1));
    Write(store, kStartFilter, static_cast<int>((bits >> 3) & 1));
    Write(store, kEndFilter, static_cast<int>((bits >> 4) & 1));
    Write(store, kStripTld, static_cast<int>((bits >> 5) & 1));
    Write(store, kAddAtStart, static_cast<int>((bits >> 6) & 1));
    Write(store, kAddAtEnd, static_cast<int>((bits >> 7) & 1));
    Write(store, kAppendFullDomain, static_cast<int>(data[1] & 1));
    Write(store, kMinChars, fields[0]);
    Write(store, kMaxChars, fields[1]);
    Write(store, kIgnoreChars, fields[2]);
    Write(store, kStartWord, fields[3]);
    Write(store, kEndWord, fields[4]);
    const FilterSettings filterSettings = FilterSettings::Load(store);
    WordLists words;
    AddWords(words.m_anyWords, fields[5]);
    AddWords(words.m_startWords, fields[6]);
    AddWords(words.m_endWords, fields[7]);
    const FilterRules rules(filterSettings, words);

    std::string expected;
    const FilterVerdict plain = Plain(filterSettings, words, name, expected);
    std::string out;
    const FilterVerdict verdict = rules.Apply(name, out);
    VELKARN_CHECK(verdict == plain);
    if (verdict == FilterVerdict::Passed)
        VELKARN_CHECK(out == expected);

    // In place, in a buffer with exactly the room asked for.
    std::string buf(name);
    buf.resize(rules.OutputRoom(name.size()), '#');
    size_t len = 0;
    VELKARN_CHECK(rules.Apply(std::string_view(buf.data(), name.size()), buf.data(), len) ==
                  verdict);
    if (verdict == FilterVerdict::Passed)
        VELKARN_CHECK(std::string_view(buf.data(), len) == expected);

    // The bound by which a long name is given up: never above the cleaned
    // length, adding up over parts, and a name it rejects fails by length.
    const size_t bound = rules.CleanedLengthAtLeast(name);
    VELKARN_CHECK(bound <= Length(Clean(filterSettings, name)));
    const size_t cut = name.empty() ? 0 : data[1] % (name.size() + 1);
    VELKARN_CHECK(rules.CleanedLengthAtLeast(name.substr(0, cut)) +
                      rules.CleanedLengthAtLeast(name.substr(cut)) ==
                  bound);
    if (rules.RejectsLength(bound))
        VELKARN_CHECK(verdict == FilterVerdict::Length);
    return 0;
}
