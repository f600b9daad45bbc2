#include "core/filters/LookalikeMatcher.h"

#include <algorithm>
#include <bit>

#include "core/base/CaseFold.h"
#include "core/base/Utf8Text.h"
#include "core/filters/EditDistance.h"

namespace velkarn {

namespace {

std::string_view Trimmed(std::string_view w) {
    while (!w.empty() && (w.front() == ' ' || (w.front() >= 9 && w.front() <= 13)))
        w.remove_prefix(1);
    while (!w.empty() && (w.back() == ' ' || (w.back() >= 9 && w.back() <= 13)))
        w.remove_suffix(1);
    return w;
}

std::u32string Wide(std::string_view s) {
    std::u32string out;
    if (!IsValidUtf8(s)) {
        for (const char c : s)
            out.push_back(static_cast<unsigned char>(c));
        return out;
    }
    for (size_t i = 0; i < s.size();)
        out.push_back(NextChar(s.data(), i));
    return out;
}

// A bit for each unit a text holds, units sharing a bit where there are more
// than 64 of them (which only lets more pairs through to the full comparison).
template <typename C>
uint64_t UnitMask(const C* p, size_t n) {
    uint64_t mask = 0;
    for (size_t i = 0; i < n; ++i)
        mask |= uint64_t{1} << (static_cast<uint32_t>(p[i]) % 64);
    return mask;
}

bool MayBeNear(uint64_t a, uint64_t b, int distance) {
    return std::popcount(a & ~b) <= distance && std::popcount(b & ~a) <= distance;
}

// Calls f with each label of text and, for a label with hyphens, each
// hyphen-separated part of it, until f returns true.
template <typename F>
bool AnyPart(std::string_view text, F&& f) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t dot = text.find('.', start);
        if (dot == std::string_view::npos)
            dot = text.size();
        const std::string_view label = text.substr(start, dot - start);
        if (!label.empty() && f(label))
            return true;
        if (label.find('-') != std::string_view::npos) {
            size_t p = 0;
            while (p <= label.size()) {
                size_t h = label.find('-', p);
                if (h == std::string_view::npos)
                    h = label.size();
                if (h > p && f(label.substr(p, h - p)))
                    return true;
                p = h + 1;
            }
        }
        start = dot + 1;
    }
    return false;
}

}  // namespace

void LookalikeMatcher::WordSet::Assign(std::vector<std::string> list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    words = std::move(list);
    wide.clear();
    byteMasks.clear();
    charMasks.clear();
    byBytes.clear();
    byChars.clear();
    for (uint32_t i = 0; i < words.size(); ++i) {
        wide.push_back(Wide(words[i]));
        byteMasks.push_back(UnitMask(words[i].data(), words[i].size()));
        charMasks.push_back(UnitMask(wide.back().data(), wide.back().size()));
        const size_t bytes = words[i].size();
        const size_t chars = wide.back().size();
        if (byBytes.size() <= bytes)
            byBytes.resize(bytes + 1);
        if (byChars.size() <= chars)
            byChars.resize(chars + 1);
        byBytes[bytes].push_back(i);
        byChars[chars].push_back(i);
    }
    contains = WordMatcher(words, WordMatcher::kContains);
}

bool LookalikeMatcher::WordSet::Near(std::string_view part, int distance) const {
    const bool ascii = !HasHighBytes(part);
    thread_local std::u32string widePart;
    if (!ascii)
        widePart = Wide(part);
    const size_t len = ascii ? part.size() : widePart.size();
    const uint64_t mask =
        ascii ? UnitMask(part.data(), part.size()) : UnitMask(widePart.data(), widePart.size());
    const auto& masks = ascii ? byteMasks : charMasks;
    const auto& byLength = ascii ? byBytes : byChars;
    const size_t from =
        len > static_cast<size_t>(distance) ? len - static_cast<size_t>(distance) : 0;
    const size_t to = std::min(len + static_cast<size_t>(distance), byLength.size() - 1);
    for (size_t l = from; l <= to && l < byLength.size(); ++l) {
        for (const uint32_t i : byLength[l]) {
            if (!MayBeNear(mask, masks[i], distance))
                continue;
            const bool near = ascii ? WithinEditDistance(part.data(), part.size(), words[i].data(),
                                                         words[i].size(), distance)
                                    : WithinEditDistance(widePart.data(), widePart.size(),
                                                         wide[i].data(), wide[i].size(), distance);
            if (near)
                return true;
        }
    }
    return false;
}

bool LookalikeMatcher::WordSet::Matches(std::string_view text, int distance) const {
    if (words.empty())
        return false;
    if (contains.ContainsHit(text))
        return true;
    return AnyPart(text, [&](std::string_view part) { return Near(part, distance); });
}

LookalikeMatcher::LookalikeMatcher(const std::vector<std::string>& watchWords, int distance)
    : m_nDistance(std::clamp(distance, 0, kMaxEditDistance)) {
    std::vector<std::string> raw;
    std::vector<std::string> ascii;
    std::vector<std::string> unicode;
    std::string folded;
    for (const std::string& w : watchWords) {
        const std::string_view trimmed = Trimmed(w);
        if (trimmed.empty())
            continue;
        raw.push_back(FoldedText(trimmed));
        m_folder.Fold(raw.back(), folded);
        ascii.push_back(folded);
        m_folder.FoldAsUnicode(raw.back(), folded);
        unicode.push_back(folded);
        m_bAsciiSame = m_bAsciiSame && ascii.back() == raw.back();
    }
    m_raw.Assign(std::move(raw));
    m_ascii.Assign(std::move(ascii));
    m_unicode.Assign(std::move(unicode));
}

bool LookalikeMatcher::Matches(std::string_view text) const {
    if (m_raw.Matches(text, m_nDistance))
        return true;
    thread_local std::string folded;
    const bool high = HasHighBytes(text);
    m_folder.Fold(text, folded);
    if (!high && m_bAsciiSame && folded == text)
        return false;  // the same comparisons again
    return (high ? m_unicode : m_ascii).Matches(folded, m_nDistance);
}

}  // namespace velkarn
