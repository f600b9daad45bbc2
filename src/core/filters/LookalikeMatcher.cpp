/*
 * Finds the watch word a name resembles by comparing the two in up to three spellings: raw, folded
 * for ASCII and folded for Unicode. The constructor parses and merges the entries, then fills one
 * WordSet per spelling, where Prepare must follow the last Add. Match picks the spellings from the
 * name's bytes, and WordSet::Match tries containment, then single parts through Near, then joined
 * parts. Its Found carries an index into m_words, which Hit turns into the public result. Scratch
 * buffers are thread_local, so threads do not overwrite each other's.
 */
#include "core/filters/LookalikeMatcher.h"

#include <algorithm>
#include <bit>
#include <charconv>

#include "core/base/CaseFold.h"
#include "core/base/Utf8Text.h"
#include "core/filters/Dictionary.h"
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

// Gives one unit per code point, or one per byte if the text is not valid UTF-8, so that lengths
// and edits can still be counted.
void Widen(std::string_view s, std::u32string& out) {
    out.clear();
    if (!IsValidUtf8(s)) {
        for (const char c : s)
            out.push_back(static_cast<unsigned char>(c));
        return;
    }
    for (size_t i = 0; i < s.size();)
        out.push_back(NextChar(s.data(), i));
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

// The two directions are tested apart because one substitution changes a unit on both sides:
// paypal and paypa1 differ by l one way and 1 the other, one bit each, which passes at distance 1.
// Passing only sends the pair on to WithinEditDistance.
bool MayBeNear(uint64_t a, uint64_t b, int distance) {
    return std::popcount(a & ~b) <= distance && std::popcount(b & ~a) <= distance;
}

// Calls f with each label of text and, for a label with hyphens, each
// hyphen-separated part of it, until f returns true.
template <typename F>
bool AnyPart(std::string_view text, F&& f) {
    // For pay-pal.login the calls are pay-pal, pay, pal and login; empty labels and parts are
    // passed over.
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

std::string_view LookalikeKindName(LookalikeKind kind) {
    switch (kind) {
        case LookalikeKind::Contains:
            return "contains";
        case LookalikeKind::Edit:
            return "edit";
        case LookalikeKind::Confusable:
            return "confusable";
        case LookalikeKind::Accent:
            return "accent";
        case LookalikeKind::Punycode:
            return "punycode";
    }
    return "edit";
}

int DefaultDistanceFor(size_t chars) {
    return chars < 5 ? 0 : (chars <= 8 ? 1 : 2);
}

// Reads the entry from its end: the containment mark, then the number after the last colon, then
// the blanks left around the word. With ups:0+ the + sets contains, 0 becomes the distance and ups
// remains. An entry with no word left gives nullopt.
std::optional<WatchWord> WatchWord::Parse(std::string_view entry, int distance) {
    std::string_view w = Trimmed(entry);
    // A last + lets containment count for a short word, a last - stops it
    // for a long one.
    std::optional<bool> contains;
    if (!w.empty() && (w.back() == '+' || w.back() == '-')) {
        contains = w.back() == '+';
        w.remove_suffix(1);
    }
    std::optional<int> own;
    const size_t colon = w.rfind(':');
    // A colon counts as a mark only if a number fills the rest; otherwise it stays in the word.
    // The number is clamped, so -3 becomes 0.
    if (colon != std::string_view::npos && colon + 1 < w.size()) {
        int d = 0;
        const char* b = w.data() + colon + 1;
        const char* e = w.data() + w.size();
        const auto [p, ec] = std::from_chars(b, e, d);
        if (ec == std::errc() && p == e) {
            own = std::clamp(d, 0, kMaxEditDistance);
            w = w.substr(0, colon);
        }
    }
    w = Trimmed(w);
    if (w.empty())
        return std::nullopt;
    WatchWord out;
    out.word = FoldedText(w);
    const size_t chars =
        IsValidUtf8(out.word) ? CountChars(out.word.data(), out.word.size()) : out.word.size();
    // The entry's own distance wins over the caller's, and a negative caller's distance means by
    // length: google, with six characters, gets 1.
    out.distance =
        own ? *own
            : (distance >= 0 ? std::min(distance, kMaxEditDistance) : DefaultDistanceFor(chars));
    out.contains = contains ? *contains : chars >= kContainsFromChars;
    return out;
}

// Appends to parallel vectors, so one index reaches a word's form, mask, origin and distance. An
// empty form is left out, so that index can differ from the word's place in m_words, which origin
// keeps.
void LookalikeMatcher::WordSet::Add(std::string form, uint32_t from, int d, bool canContain) {
    if (form.empty())
        return;
    std::u32string w;
    Widen(form, w);
    const size_t chars = w.size();
    masks.push_back(UnitMask(w.data(), w.size()));
    ascii.push_back(!HasHighBytes(form));
    wide.push_back(std::move(w));
    forms.push_back(std::move(form));
    origin.push_back(from);
    distance.push_back(d);
    if (byChars.size() <= chars)
        byChars.resize(chars + 1);
    const auto i = static_cast<uint32_t>(forms.size() - 1);
    byChars[chars].push_back(i);
    if (canContain)
        containing.push_back(i);
    maxDistance = std::max(maxDistance, d);
    longest = std::max(longest, chars);
}

// Builds the matcher from the forms gathered so far. Match asks it before looking at containing,
// so containment would miss a word added later.
void LookalikeMatcher::WordSet::Prepare() {
    std::vector<std::string> list;
    for (const uint32_t i : containing)
        list.push_back(forms[i]);
    contains = WordMatcher(list, WordMatcher::kContains);
}

// Looks for a word within its own distance of one part. Lengths are tried in rising order and the
// first word accepted is returned, which need not be the nearest one.
std::optional<LookalikeMatcher::Found> LookalikeMatcher::WordSet::Near(
    std::string_view part, const Dictionary* ordinary) const {
    if (forms.empty())
        return std::nullopt;
    const bool asciiPart = !HasHighBytes(part);
    thread_local std::u32string widePart;
    // Until this is set, widePart may still hold the text of an earlier call on this thread.
    bool widened = false;
    if (!asciiPart) {
        Widen(part, widePart);
        widened = true;
    }
    const size_t len = asciiPart ? part.size() : widePart.size();
    const uint64_t mask =
        asciiPart ? UnitMask(part.data(), part.size()) : UnitMask(widePart.data(), widePart.size());
    const auto spread = static_cast<size_t>(maxDistance);
    const size_t from = len > spread ? len - spread : 0;
    // forms is not empty here, so Add has sized byChars and the subtraction cannot wrap. For a
    // six-unit part and a maxDistance of 1, lengths 5 to 7 are searched; a part far too long
    // leaves from above to and the loop does not run.
    const size_t to = std::min(len + spread, byChars.size() - 1);
    // Whether part is an ordinary word, looked up at the first near word.
    int word = -1;
    for (size_t l = from; l <= to; ++l) {
        for (const uint32_t i : byChars[l]) {
            const int d = distance[i];
            if ((l > len ? l - len : len - l) > static_cast<size_t>(d) ||
                !MayBeNear(mask, masks[i], d))
                continue;
            // Characters, never bytes, unless both sides are ASCII.
            auto within = [&](int k) {
                if (asciiPart && ascii[i])
                    return WithinEditDistance(part.data(), part.size(), forms[i].data(),
                                              forms[i].size(), k);
                if (!widened) {
                    Widen(part, widePart);
                    widened = true;
                }
                return WithinEditDistance(widePart.data(), widePart.size(), wide[i].data(),
                                          wide[i].size(), k);
            };
            if (!within(d))
                continue;
            // Finds the smallest distance that fits; within(d) has already held, so this ends at d
            // at the latest.
            int k = 0;
            while (k < d && !within(k))
                ++k;
            // An exact form is reported even if the dictionary knows it. For an ordinary word the
            // search goes on rather than stops, since a later form may match with no edits.
            if (k > 0 && ordinary) {
                if (word < 0)
                    word = ordinary->Split(part, 1) ? 1 : 0;
                if (word == 1)
                    continue;
            }
            return Found{origin[i], k, false};
        }
    }
    return std::nullopt;
}

std::optional<LookalikeMatcher::Found> LookalikeMatcher::WordSet::Match(
    std::string_view text, std::string_view suffix, const Dictionary* ordinary) const {
    if (forms.empty())
        return std::nullopt;
    // The combined matcher is only a first test; the loop finds which word it is and where.
    // Further occurrences are tried because the first may lie in an ordinary word: for apple in
    // applesauce.myapple, a dictionary that knows applesauce but not myapple rejects position 0
    // and accepts 13.
    if (!containing.empty() && contains.ContainsHit(text)) {
        for (const uint32_t i : containing) {
            for (size_t p = text.find(forms[i]); p != std::string_view::npos;
                 p = text.find(forms[i], p + 1)) {
                // The label or part that holds it, unless that is an ordinary word.
                const size_t b = text.find_last_of(".-", p);
                const size_t from = b == std::string_view::npos ? 0 : b + 1;
                const size_t to = std::min(text.find_first_of(".-", p), text.size());
                const std::string_view piece = text.substr(from, to - from);
                if (!ordinary || piece.size() == forms[i].size() || !ordinary->Split(piece, 1))
                    return Found{origin[i], 0, true};
            }
        }
    }
    std::optional<Found> found;
    if (AnyPart(text,
                [&](std::string_view part) { return (found = Near(part, ordinary)).has_value(); }))
        return found;
    // Runs of neighbouring labels and hyphen-separated parts joined (pa.ypal,
    // pay-pal-login), and the last with the suffix's first label (payp.al).
    thread_local std::vector<std::string_view> pieces;
    pieces.clear();
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find_first_of(".-", start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const std::string_view tail = suffix.substr(0, suffix.find('.'));
    if (pieces.empty() || pieces.size() + (tail.empty() ? 0 : 1) < 2)
        return std::nullopt;
    // Bytes: at most four a character.
    const size_t most = (longest + static_cast<size_t>(maxDistance)) * 4;
    thread_local std::string joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        joined.assign(pieces[i]);
        // Single pieces were tried above, so j starts one past i: the first join of pa.ypal is
        // paypal. A j equal to the piece count stands for the tail, which therefore joins only
        // runs that reach the last piece.
        for (size_t j = i + 1; j <= pieces.size() && joined.size() <= most; ++j) {
            if (j == pieces.size()) {
                if (tail.empty())
                    break;
                joined += tail;
            } else {
                joined += pieces[j];
            }
            if ((found = Near(joined, ordinary)))
                return found;
        }
    }
    return std::nullopt;
}

LookalikeMatcher::LookalikeMatcher(const std::vector<std::string>& watchWords, int distance,
                                   std::shared_ptr<const Dictionary> ordinary)
    : m_ordinary(std::move(ordinary)) {
    // Entries are all merged before any set is filled, because Add copies distance and contains
    // and a later duplicate can still raise them: paypal:0- followed by paypal:1 ends with
    // distance 1 and containment on.
    for (const std::string& entry : watchWords) {
        std::optional<WatchWord> w = WatchWord::Parse(entry, distance);
        if (!w)
            continue;
        // The same word twice counts once, at the larger distance.
        auto same = std::find_if(m_words.begin(), m_words.end(),
                                 [&](const WatchWord& o) { return o.word == w->word; });
        if (same != m_words.end()) {
            same->distance = std::max(same->distance, w->distance);
            same->contains = same->contains || w->contains;
        } else {
            m_words.push_back(std::move(*w));
        }
    }
    std::string plain;
    std::string folded;
    for (uint32_t i = 0; i < m_words.size(); ++i) {
        const WatchWord& w = m_words[i];
        m_raw.Add(w.word, i, w.distance, w.contains);
        if (!m_folder.StripMarks(w.word, plain))
            plain = w.word;
        ConfusableFolder::FoldAscii(plain, folded);
        // Compared with the word before its marks came off, so losing an accent counts as a change
        // too.
        m_asciiChanged.push_back(folded != w.word);
        m_bAsciiSame = m_bAsciiSame && folded == w.word;
        m_ascii.Add(folded, i, w.distance, w.contains);
        // Even an ASCII word is folded as Unicode here, because Match compares this set with names
        // folded that way.
        m_folder.FoldAsUnicode(plain, folded);
        m_unicode.Add(folded, i, w.distance, w.contains);
    }
    m_raw.Prepare();
    m_ascii.Prepare();
    m_unicode.Prepare();
}

// An Edit that needed no edits or was found by containment becomes Contains; other kinds stay as
// given. The returned word is a view into m_words, so it must not outlive the matcher.
std::optional<LookalikeHit> LookalikeMatcher::Hit(const std::optional<Found>& f,
                                                  LookalikeKind kind) const {
    if (!f)
        return std::nullopt;
    if (kind == LookalikeKind::Edit && (f->distance == 0 || f->contained))
        kind = LookalikeKind::Contains;
    return LookalikeHit{m_words[f->word].word, f->distance, kind, f->word};
}

std::optional<LookalikeHit> LookalikeMatcher::Match(std::string_view before,
                                                    std::string_view suffix) const {
    const Dictionary* ordinary = m_ordinary.get();
    thread_local std::string folded;
    thread_local std::string foldedSuffix;
    // A high byte or xn-- in either half sends both down the second route, since WordSet::Match
    // may join them and they need the same folding.
    const bool high = HasHighBytes(before) || HasHighBytes(suffix);
    const bool punycode = before.find("xn--") != std::string_view::npos ||
                          suffix.find("xn--") != std::string_view::npos;
    if (!high && !punycode) {
        // The folded forms first: an exact lookalike says more than an edit.
        ConfusableFolder::FoldAscii(before, folded);
        ConfusableFolder::FoldAscii(suffix, foldedSuffix);
        const bool same = folded == before && foldedSuffix == suffix;
        // When neither the name nor any word changes under the folding, m_ascii would only repeat
        // the comparison m_raw makes below.
        if (!same || !m_bAsciiSame) {
            const std::optional<Found> f = m_ascii.Match(folded, foldedSuffix, ordinary);
            // Unchanged, the name met a word as it is, or one that lost its
            // accents or lookalike letters.
            LookalikeKind kind = LookalikeKind::Confusable;
            if (f && same)
                kind = m_asciiChanged[f->word] ? LookalikeKind::Accent : LookalikeKind::Edit;
            if (auto hit = Hit(f, kind))
                return hit;
        }
        // Still needed after a failed folded pass: folding can change letters on either side, so a
        // pair may be close only as written.
        return Hit(m_raw.Match(before, suffix, ordinary), LookalikeKind::Edit);
    }
    // Beyond ASCII or in punycode: decoded (the xn-- form itself is no
    // spelling anyone reads), then without accents, then folded.
    thread_local std::string text;
    thread_local std::string tail;
    text.assign(before);
    tail.assign(suffix);
    // Both are decoded, whichever holds punycode.
    const bool decodedName = ConfusableFolder::DecodePunycode(before, text);
    const bool decodedSuffix = ConfusableFolder::DecodePunycode(suffix, tail);
    // Joins the results, not the calls: || between the calls would skip the suffix once the name
    // had decoded.
    const bool decoded = decodedName || decodedSuffix;
    thread_local std::string plain;
    thread_local std::string plainTail;
    if (!m_folder.StripMarks(text, plain))
        plain = text;
    if (!m_folder.StripMarks(tail, plainTail))
        plainTail = tail;
    const bool accents = plain != text || plainTail != tail;
    const LookalikeKind kind = decoded   ? LookalikeKind::Punycode
                               : accents ? LookalikeKind::Accent
                                         : LookalikeKind::Confusable;
    std::optional<LookalikeHit> hit;
    // Chosen after the marks are off: pãypâl is ASCII by now and goes to m_ascii, while Cyrillic
    // letters go to m_unicode.
    if (!HasHighBytes(plain) && !HasHighBytes(plainTail)) {
        ConfusableFolder::FoldAscii(plain, folded);
        ConfusableFolder::FoldAscii(plainTail, foldedSuffix);
        hit = Hit(m_ascii.Match(folded, foldedSuffix, ordinary), kind);
    } else {
        m_folder.Fold(plain, folded);
        m_folder.Fold(plainTail, foldedSuffix);
        hit = Hit(m_unicode.Match(folded, foldedSuffix, ordinary), kind);
    }
    if (hit)
        return hit;
    return Hit(m_raw.Match(text, tail, ordinary),
               decoded ? LookalikeKind::Punycode : LookalikeKind::Edit);
}

}  // namespace velkarn
