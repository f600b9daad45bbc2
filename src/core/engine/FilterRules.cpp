#include "engine/FilterRules.h"

#include <cstring>

#include "engine/CaseFold.h"
#include "engine/EngineState.h"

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

int64_t Position(std::string_view name, std::string_view word) {
    const size_t p = name.find(word);
    return p == std::string_view::npos ? -1 : static_cast<int64_t>(p);
}

}  // namespace

FilterRules::WordTest FilterRules::MakeWordTest(bool enabled, const CSerStringArray& list) {
    WordTest t;
    t.enabled = enabled && !list.IsEmpty();  // an empty list rejects nothing
    if (!t.enabled)
        return t;
    for (size_t i = 0; i < list.GetSize(); ++i) {
        std::string_view w = list.ItemView(i);
        while (!w.empty() && IsSpace(static_cast<unsigned char>(w.front())))
            w.remove_prefix(1);
        while (!w.empty() && IsSpace(static_cast<unsigned char>(w.back())))
            w.remove_suffix(1);
        if (w.empty())
            continue;  // skipped, but it still made the list non-empty
        std::string word(w);
        ToLowerAscii(word);
        t.words.push_back(std::move(word));
    }
    return t;
}

FilterRules::FilterRules(const EngineState& s)
    : m_bQualify(s.m_bQualifyNames),
      m_bDoubleChar(s.m_bIgnoreDoubleChar),
      m_nMin(s.m_nMinChars),
      m_nMax(s.m_nMaxChars),
      m_any(MakeWordTest(s.m_bAnyFilter, s.m_anyWords)),
      m_start(MakeWordTest(s.m_bStartFilter, s.m_startWords)),
      m_end(MakeWordTest(s.m_bEndFilter, s.m_endWords)),
      m_bStripTld(s.m_bStripTld),
      m_bAddAtStart(s.m_bAddAtStart),
      m_bAddAtEnd(s.m_bAddAtEnd),
      m_bAppendFullDomain(s.m_bAppendFullDomain),
      m_strStartWord(s.m_strStartWord),
      m_strEndWord(s.m_strEndWord) {
    // Taken byte for byte: an upper-case letter here never matches, since the
    // name has been lower-cased by then.
    for (char c : s.m_strIgnoreChars) {
        m_ignore[static_cast<unsigned char>(c)] = true;
        m_bHasIgnore = true;
    }
}

FilterVerdict FilterRules::Apply(std::string_view in, std::string& out) const {
    // 1. Trim whitespace, lower-case.
    const char* b = in.data();
    const char* e = b + in.size();
    while (b < e && IsSpace(static_cast<unsigned char>(*b)))
        ++b;
    while (e > b && IsSpace(static_cast<unsigned char>(e[-1])))
        --e;
    out.assign(b, static_cast<size_t>(e - b));
    ToLowerAscii(out);

    // 2. Qualify: "http://", then "www.", then every slash. Without a slash
    // there is no "http://" either.
    if (m_bQualify && !out.empty()) {
        char* p = out.data();
        size_t n = out.size();
        const bool slash = std::memchr(p, '/', n) != nullptr;
        if (slash)
            n = RemoveAll(p, n, "http://");
        n = RemoveAll(p, n, "www.");
        if (slash) {
            size_t w = 0;
            for (size_t r = 0; r < n; ++r)
                if (p[r] != '/')
                    p[w++] = p[r];
            n = w;
        }
        out.resize(n);
    }

    // 3. Length, both bounds inclusive.
    const auto len = static_cast<int64_t>(out.size());
    if (len < m_nMin || len > m_nMax)
        return FilterVerdict::Length;

    const auto* u = reinterpret_cast<const unsigned char*>(out.data());
    const size_t n = out.size();

    // 4. Forbidden bytes.
    if (m_bHasIgnore) {
        for (size_t i = 0; i < n; ++i)
            if (m_ignore[u[i]])
                return FilterVerdict::IgnoreChars;
    }

    // 5. The same letter a-z or digit twice in a row; other doubled bytes pass.
    if (m_bDoubleChar) {
        for (size_t i = 1; i < n; ++i) {
            const unsigned char c = u[i];
            if (c == u[i - 1] && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
                return FilterVerdict::DoubleChar;
        }
    }

    // 6-8. Word tests, each judged by the word's first occurrence.
    const std::string_view name(out);
    if (m_any.enabled) {
        bool hit = false;
        for (const std::string& w : m_any.words) {
            const int64_t p = Position(name, w);
            if (0 < p && p < len - static_cast<int64_t>(w.size())) {
                hit = true;
                break;
            }
        }
        if (!hit)
            return FilterVerdict::AnyWords;
    }
    if (m_start.enabled) {
        bool hit = false;
        for (const std::string& w : m_start.words) {
            if (name.starts_with(w)) {  // first occurrence at 0
                hit = true;
                break;
            }
        }
        if (!hit)
            return FilterVerdict::StartWords;
    }
    if (m_end.enabled) {
        bool hit = false;
        for (const std::string& w : m_end.words) {
            const int64_t p = Position(name, w);
            if (p >= 0 && p == len - static_cast<int64_t>(w.size())) {
                hit = true;
                break;
            }
        }
        if (!hit)
            return FilterVerdict::EndWords;
    }

    // 9. Cut before the first full stop.
    if (m_bStripTld) {
        const size_t dot = out.find('.');
        if (dot != std::string::npos)
            out.resize(dot);
    }
    // 10. The start word as stored (neither trimmed nor lower-cased).
    if (m_bAddAtStart)
        out.insert(0, m_strStartWord);
    // 11. The end word, judged on the name as it is now.
    if (m_bAddAtEnd && (!m_bAppendFullDomain || out.find('.') == std::string::npos))
        out.append(m_strEndWord);
    return FilterVerdict::Passed;
}

}  // namespace velkarn
