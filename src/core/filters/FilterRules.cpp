#include "core/filters/FilterRules.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "core/base/CaseFold.h"
#include "core/base/Utf8Text.h"
#include "core/filters/Dictionary.h"
#include "core/filters/FilterSettings.h"
#include "core/filters/FilterStats.h"
#include "core/filters/HostNameFilter.h"
#include "core/filters/LookalikeMatcher.h"
#include "core/filters/ReferenceNames.h"
#include "core/list/WordLists.h"

namespace velkarn {

namespace {

inline bool IsSpace(unsigned char c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

// Removes every occurrence of pat found in one left-to-right pass (what the
// removal uncovers is not looked at again). Returns the new length.
size_t RemoveAll(char* p, size_t n, std::string_view pat) {
    const size_t pos = std::string_view(p, n).find(pat);
    if (pos == std::string_view::npos)
        return n;
    size_t w = pos;
    size_t r = pos;
    while (r < n) {
        if (n - r >= pat.size() && std::memcmp(p + r, pat.data(), pat.size()) == 0)
            r += pat.size();
        else
            p[w++] = p[r++];
    }
    return w;
}

// "Qualify Start Only": a scheme http:// or https:// at the start, then a
// www. at the start, then everything from the first slash (the path after
// the host). Returns the new length.
size_t QualifyStart(char* p, size_t n) {
    std::string_view name(p, n);
    for (const std::string_view scheme :
         {std::string_view("http://"), std::string_view("https://")})
        if (name.substr(0, scheme.size()) == scheme) {
            name.remove_prefix(scheme.size());
            break;
        }
    if (name.substr(0, 4) == "www.")
        name.remove_prefix(4);
    name = name.substr(0, name.find('/'));
    std::memmove(p, name.data(), name.size());
    return name.size();
}

// Bytes that always stay in a cleaned name and start a character: not
// whitespace (which trimming may remove at either end), not a UTF-8
// continuation byte and, when qualifying, none of the bytes of "http://" and
// "www." in either case (which the qualify step may remove). Beyond ASCII
// only the lead bytes of blocks where no character is drawn as nothing (and
// taken out) or combines with the character before it (and composes into
// it): Latin U+00C0-02FF, Greek to Hebrew U+0380-05FF, the CJK ideographs
// U+4000-9FFF and the Hangul syllables U+B000-CFFF. Every other character may
// vanish from the name's compared form.
struct KeptBytes {
    std::array<bool, 256> plain{};
    std::array<bool, 256> qualified{};
};

constexpr KeptBytes MakeKeptBytes() {
    KeptBytes k;
    for (int c = 0; c < 256; ++c) {
        const bool keptWide = (c >= 0xC3 && c <= 0xCB) || (c >= 0xCE && c <= 0xD7) ||
                              (c >= 0xE4 && c <= 0xE9) || c == 0xEB || c == 0xEC;
        const bool dropped = c == ' ' || (c >= 9 && c <= 13) || (c >= 0x80 && !keptWide);
        const int lower = (c >= 'A' && c <= 'Z') ? c + 32 : c;
        const bool qualifyByte = lower == 'h' || lower == 't' || lower == 'p' || lower == ':' ||
                                 lower == '/' || lower == 'w' || lower == '.';
        k.plain[static_cast<size_t>(c)] = !dropped;
        k.qualified[static_cast<size_t>(c)] = !dropped && !qualifyByte;
    }
    return k;
}

constexpr KeptBytes kKeptBytes = MakeKeptBytes();

}  // namespace

FilterRules::WordTest FilterRules::MakeWordTest(bool enabled, const CSerStringArray& list,
                                                unsigned test) {
    WordTest t;
    t.enabled = enabled && !list.IsEmpty();  // an empty list rejects nothing
    if (!t.enabled)
        return t;
    std::vector<std::string> words;
    for (size_t i = 0; i < list.GetSize(); ++i) {
        std::string_view w = list.ItemView(i);
        while (!w.empty() && IsSpace(static_cast<unsigned char>(w.front())))
            w.remove_prefix(1);
        while (!w.empty() && IsSpace(static_cast<unsigned char>(w.back())))
            w.remove_suffix(1);
        if (w.empty())
            continue;  // skipped, but it still made the list non-empty
        words.push_back(FoldedText(w));
    }
    t.matcher = WordMatcher(words, test);
    return t;
}

FilterRules::FilterRules(const FilterSettings& s, const WordLists& words)
    : m_bQualify(s.m_bQualifyNames),
      m_bQualifyStartOnly(s.m_bQualifyStartOnly),
      m_bDoubleChar(s.m_bIgnoreDoubleChar),
      m_nMin(s.MinChars()),
      m_nMax(s.MaxChars()),
      m_any(MakeWordTest(s.m_bAnyFilter, words.m_anyWords, WordMatcher::kAny)),
      m_start(MakeWordTest(s.m_bStartFilter, words.m_startWords, WordMatcher::kStart)),
      m_end(MakeWordTest(s.m_bEndFilter, words.m_endWords, WordMatcher::kEnd)),
      m_exclude(MakeWordTest(s.m_bExcludeFilter, words.m_excludeWords, WordMatcher::kContains)),
      m_rejectNames(s.m_rejectNames),
      m_keepNames(s.m_keepNames),
      m_bStripTld(s.m_bStripTld),
      m_bAddAtStart(s.m_bAddAtStart),
      m_bAddAtEnd(s.m_bAddAtEnd),
      m_bAppendFullDomain(s.m_bAppendFullDomain),
      m_strStartWord(s.m_strStartWord),
      m_strEndWord(s.m_strEndWord) {
    // Taken as typed: an upper-case letter here never matches, since the
    // name has been case-folded by then.
    for (char c : s.m_strIgnoreChars) {
        m_ignore[static_cast<unsigned char>(c)] = true;
        m_bHasIgnore = true;
    }
    const std::string& ignore = s.m_strIgnoreChars;
    if (IsValidUtf8(ignore)) {
        for (size_t i = 0; i < ignore.size();) {
            const char32_t c = NextChar(ignore.data(), i);
            if (c >= 0x80)
                m_ignoreWide.push_back(c);
        }
        std::sort(m_ignoreWide.begin(), m_ignoreWide.end());
    }
    m_bValidHostNames = s.m_bValidHostNames;
    // Blank exclude words exclude nothing: only a word that occurs rejects.
    m_exclude.enabled = m_exclude.enabled && m_exclude.matcher.WordCount() > 0;
    if (s.m_nDictionaryWords > 0) {
        m_nDictionaryWords = s.m_nDictionaryWords;
        m_dictionary = s.m_dictionary;
    }
    if (s.m_nLookalikes == kLookalikesKeep || s.m_nLookalikes == kLookalikesReject) {
        std::vector<std::string> watch;
        for (size_t i = 0; i < words.m_watchWords.GetSize(); ++i)
            watch.emplace_back(words.m_watchWords.ItemView(i));
        if (s.m_watchListWords)
            watch.insert(watch.end(), s.m_watchListWords->begin(), s.m_watchListWords->end());
        m_lookalikes = std::make_shared<const LookalikeMatcher>(
            watch, s.m_bLookalikeDistanceSet ? s.m_nLookalikeDistance : kDistanceByLength,
            s.m_dictionary);
        m_bKeepLookalikes = s.m_nLookalikes == kLookalikesKeep;
        auto names = std::make_shared<std::vector<std::string>>();
        for (size_t i = 0; i < m_lookalikes->WordCount(); ++i)
            names->emplace_back(m_lookalikes->Word(i));
        m_lookalikeWords = std::move(names);
    }
    if (ExtraFilters::Wanted(s)) {
        m_extras = std::make_shared<const ExtraFilters>(s);
        m_bIdn = m_extras->ConvertsIdn();
        m_bExtraTests = m_extras->HasTests();
        m_bCutSuffix = m_extras->CutsSuffix();
        m_bLabelOnly = m_extras->TestsLabelOnly();
    }
}

bool FilterRules::IsIgnoredChars(const char* p, size_t n) const {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n;) {
        if (u[i] < 0x80) {
            if (m_ignore[u[i++]])
                return true;
            continue;
        }
        const char32_t c = NextChar(p, i);
        if (std::binary_search(m_ignoreWide.begin(), m_ignoreWide.end(), c))
            return true;
    }
    return false;
}

bool FilterRules::HasDoubledChars(std::string_view s) {
    char32_t prev = 0;
    for (size_t i = 0; i < s.size();) {
        const char32_t c = NextChar(s.data(), i);
        const bool counted = c < 0x80 ? (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                                      : IsLetterChar(c) || IsDigitChar(c);
        if (c == prev && counted)
            return true;
        prev = c;
    }
    return false;
}

size_t FilterRules::CleanedLengthAtLeast(std::string_view part) const {
    // Cutting the path may remove any byte after the host: no bound but 0.
    if (m_bQualify && m_bQualifyStartOnly)
        return 0;
    const std::array<bool, 256>& kept = m_bQualify ? kKeptBytes.qualified : kKeptBytes.plain;
    size_t n = 0;
    for (const char c : part)
        n += kept[static_cast<unsigned char>(c)];
    return n;
}

std::optional<LookalikeHit> FilterRules::LookalikeOf(std::string_view name) const {
    if (!m_lookalikes)
        return std::nullopt;
    thread_local std::string buf;
    buf.assign(name);  // the public suffix list reads zero-terminated names
    const size_t n = buf.size();
    const size_t start = m_extras->SuffixStart(buf.c_str(), n);
    const bool hasLabel = start > 0 && start < n && buf[start - 1] == '.';
    const std::string_view all(buf);
    return m_lookalikes->Match(all.substr(0, hasLabel ? start - 1 : n),
                               hasLabel ? all.substr(start) : std::string_view());
}

std::optional<std::vector<std::string>> FilterRules::DictionarySplitOf(
    std::string_view name) const {
    if (m_nDictionaryWords <= 0 || !m_dictionary)
        return std::nullopt;
    thread_local std::string buf;
    buf.assign(name);  // the public suffix list reads zero-terminated names
    const auto [from, len] = m_extras->LabelBeforeSuffix(buf.c_str(), buf.size());
    std::vector<std::string_view> split;
    if (!m_dictionary->Split(std::string_view(buf).substr(from, len), m_nDictionaryWords, &split))
        return std::nullopt;
    return std::vector<std::string>(split.begin(), split.end());
}

FilterVerdict FilterRules::Apply(std::string_view in, std::string& out) const {
    out.resize(OutputRoom(in.size()));
    size_t len = 0;
    const FilterVerdict verdict = Apply(in, out.data(), len);
    out.resize(len);
    return verdict;
}

FilterVerdict FilterRules::Apply(std::string_view in, char* buf, size_t& outLen,
                                 FilterStats* tally) const {
    return Run(in, buf, outLen, false, tally);
}

FilterVerdict FilterRules::Clean(std::string_view in, char* buf, size_t& outLen) const {
    return Run(in, buf, outLen, true, nullptr);
}

FilterVerdict FilterRules::Run(std::string_view in, char* buf, size_t& outLen, bool cleanOnly,
                               FilterStats* tally) const {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    // Non-zero when some byte of w equals c (exact as a yes/no answer).
    auto hasByte = [](uint64_t w, unsigned char c) {
        const uint64_t v = w ^ (kOnes * c);
        return (v - kOnes) & ~v & (kOnes * 0x80);
    };

    // 1. Trim whitespace; copy and lower-case eight bytes at a time, noting on
    // the way whether a slash or a 'w' occurs, which the qualify step needs.
    // When buf is in.data(), each block is read before it is written and no
    // write reaches bytes not yet read (buf + i <= b + i).
    const char* b = in.data();
    const char* e = b + in.size();
    while (b < e && IsSpace(static_cast<unsigned char>(*b)))
        ++b;
    while (e > b && IsSpace(static_cast<unsigned char>(e[-1])))
        --e;
    size_t n = static_cast<size_t>(e - b);
    uint64_t slash = 0;
    uint64_t w = 0;
    uint64_t high = 0;
    for (size_t i = 0; i < n; i += 8) {
        // The buffer has eight bytes to spare, so a short last block is stored whole.
        const uint64_t raw = n - i >= 8 ? LoadWord(b + i) : LoadTail(b + i, n - i);
        high |= raw;
        const uint64_t word = FoldWord(raw);
        std::memcpy(buf + i, &word, 8);
        slash |= hasByte(word, '/');
        w |= hasByte(word, 'w');
    }
    // A name beyond ASCII that is valid UTF-8 takes the form names are
    // compared in (case-folded, the characters drawn as nothing taken out,
    // NFC) and is judged by characters from here on. This comes before
    // qualifying, so that "w<U+200B>ww." is the "www." it looks like. (No
    // character folds or composes into a byte of "http://" or "www.", so the
    // slash and 'w' found above still tell whether one may occur.)
    bool chars = false;
    const bool wide = (high & (kOnes * 0x80)) != 0;
    auto normalise = [&] {
        thread_local std::string folded;
        folded.resize(MaxFoldedSize(n));
        n = FoldUtf8(buf, n, folded.data());
        std::memcpy(buf, folded.data(), n);
    };
    if (wide) {
        chars = IsValidUtf8(buf, n);
        if (chars)
            normalise();
    }
    // 2. Qualify: "http://", then "www.", then every slash, then a final full
    // stop (example.com. is the domain example.com). Without a slash there is
    // no "http://", without a 'w' no "www.".
    if (m_bQualify && m_bQualifyStartOnly) {
        n = QualifyStart(buf, n);
        if (n > 0 && buf[n - 1] == '.')
            --n;
    } else if (m_bQualify) {
        if (slash)
            n = RemoveAll(buf, n, "http://");
        if (w)
            n = RemoveAll(buf, n, "www.");
        if (slash) {
            size_t k = 0;
            for (size_t r = 0; r < n; ++r)
                if (buf[r] != '/')
                    buf[k++] = buf[r];
            n = k;
        }
        if (n > 0 && buf[n - 1] == '.')
            --n;
    }

    // Validity is judged on the name as the tests see it: bytes that were
    // not UTF-8 until a slash between them went (only in a list of an older
    // version) make a name judged by characters all the same.
    if (wide && !chars) {
        chars = IsValidUtf8(buf, n);
        if (chars)
            normalise();
    }

    // International names take one form before any test looks at them, so
    // both spellings of a name come out as one.
    if (m_bIdn) {
        const size_t space =
            OutputRoom(in.size()) - m_strStartWord.size() - m_strEndWord.size() - 8;
        const FilterVerdict v =
            m_extras->ConvertIdn(buf, n, space, m_bLabelOnly ? INT64_MAX : m_nMax);
        if (v != FilterVerdict::Passed)
            return v;
        chars = HasHighBytes(std::string_view(buf, n));  // the library writes UTF-8
    }

    // The length, doubled and start/any/end word tests look at the label
    // before the public suffix when asked to, at the whole name otherwise.
    std::string_view tested(buf, n);
    if (m_bLabelOnly) {
        buf[n] = '\0';  // the public suffix list reads zero-terminated names
        const auto [from, len] = m_extras->LabelBeforeSuffix(buf, n);
        tested = std::string_view(buf + from, len);
    }

    // 3. Length in characters, both bounds inclusive.
    const auto len =
        static_cast<int64_t>(chars ? CountChars(tested.data(), tested.size()) : tested.size());
    if (len < m_nMin || len > m_nMax)
        return FilterVerdict::Length;
    if (cleanOnly) {
        outLen = n;
        return FilterVerdict::Passed;
    }

    const auto* u = reinterpret_cast<const unsigned char*>(buf);

    // 4. Forbidden characters (bytes, for a name that is not UTF-8).
    if (m_bHasIgnore) {
        if (chars) {
            if (IsIgnoredChars(buf, n))
                return FilterVerdict::IgnoreChars;
        } else {
            for (size_t i = 0; i < n; ++i)
                if (m_ignore[u[i]])
                    return FilterVerdict::IgnoreChars;
        }
    }

    // 5. The same letter or digit twice in a row: a-z and 0-9, and beyond
    // ASCII any letter or digit; other doubled characters pass.
    if (m_bDoubleChar) {
        if (chars) {
            if (HasDoubledChars(tested))
                return FilterVerdict::DoubleChar;
        } else {
            const auto* t = reinterpret_cast<const unsigned char*>(tested.data());
            for (size_t i = 1; i < tested.size(); ++i) {
                const unsigned char c = t[i];
                if (c == t[i - 1] && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
                    return FilterVerdict::DoubleChar;
            }
        }
    }

    // 6-8. Word tests, each judged by the word's first occurrence.
    const std::string_view name(buf, n);
    if (m_any.enabled && !m_any.matcher.AnyHit(tested))
        return FilterVerdict::AnyWords;
    if (m_start.enabled && !m_start.matcher.StartHit(tested))
        return FilterVerdict::StartWords;
    if (m_end.enabled && !m_end.matcher.EndHit(tested))
        return FilterVerdict::EndWords;
    if (m_exclude.enabled && m_exclude.matcher.ContainsHit(name))
        return FilterVerdict::ExcludeWords;
    if (m_bExtraTests) {
        buf[n] = '\0';  // the public suffix list reads zero-terminated names
        const FilterVerdict v = m_extras->Test(buf, n);
        if (v != FilterVerdict::Passed)
            return v;
    }
    // The word filters look at what precedes the public suffix.
    if (m_nDictionaryWords > 0 || m_lookalikes) {
        buf[n] = '\0';
        if (m_nDictionaryWords > 0) {
            const auto [from, len] = m_extras->LabelBeforeSuffix(buf, n);
            if (!m_dictionary ||
                !m_dictionary->Split(std::string_view(buf + from, len), m_nDictionaryWords))
                return FilterVerdict::DictionaryWords;
        }
        if (m_lookalikes) {
            const size_t start = m_extras->SuffixStart(buf, n);
            const bool hasLabel = start > 0 && start < n && buf[start - 1] == '.';
            const std::string_view before(buf, hasLabel ? start - 1 : n);
            const std::string_view suffix =
                hasLabel ? std::string_view(buf + start, n - start) : std::string_view();
            const std::optional<LookalikeHit> hit = m_lookalikes->Match(before, suffix);
            if (hit && tally)
                tally->CountLookalike(hit->index, m_lookalikeWords);
            if (hit.has_value() != m_bKeepLookalikes)
                return FilterVerdict::Lookalike;
        }
    }
    if (m_bValidHostNames && !HostNameFilter::IsValid(name))
        return FilterVerdict::HostName;
    // Last of the tests: a lookup costs more than most of them, and the other
    // tests count the same with a list as without.
    if (m_rejectNames && m_rejectNames->Contains(name))
        return FilterVerdict::RejectList;
    if (m_keepNames && !m_keepNames->Contains(name))
        return FilterVerdict::KeepList;

    auto hasDot = [&] {
        for (size_t i = 0; i < n; ++i)
            if (buf[i] == '.')
                return true;
        return false;
    };
    // 9. Cut before the first full stop, or before the whole public suffix.
    if (m_bCutSuffix) {
        buf[n] = '\0';
        n = m_extras->CutSuffix(buf, n);
    } else if (m_bStripTld) {
        for (size_t i = 0; i < n; ++i) {
            if (buf[i] == '.') {
                n = i;
                break;
            }
        }
    }
    // 10. The start word as stored (neither trimmed nor lower-cased).
    if (m_bAddAtStart && !m_strStartWord.empty()) {
        std::memmove(buf + m_strStartWord.size(), buf, n);
        std::memcpy(buf, m_strStartWord.data(), m_strStartWord.size());
        n += m_strStartWord.size();
    }
    // 11. The end word, judged on the name as it is now.
    if (m_bAddAtEnd && (!m_bAppendFullDomain || !hasDot())) {
        std::memcpy(buf + n, m_strEndWord.data(), m_strEndWord.size());
        n += m_strEndWord.size();
    }
    outLen = n;
    return FilterVerdict::Passed;
}

}  // namespace velkarn
