/*
 * Rewrites names so that spellings which look alike compare equal, with ICU for text beyond ASCII
 * and a small map for ASCII. Fold sends an ASCII text straight to FoldAscii; one with high bytes
 * goes through Skeleton first, and the skeleton through FoldAscii. DecodePunycode and StripMarks
 * are separate steps that report whether they changed the text. The ICU handles are set in the
 * constructor and not reassigned, and the scratch buffers are per thread, so the const methods
 * share no state they write.
 */
#include "core/filters/ConfusableFolder.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uspoof.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstdint>
#include <vector>

#include "core/base/CaseFold.h"
#include "core/base/Utf8Text.h"

namespace velkarn {

namespace {

// RFC 3492's decoding of the part of a label after "xn--" into code points;
// false for anything that is not punycode.
bool DecodeLabel(std::string_view in, std::u32string& out) {
    constexpr uint32_t kBase = 36, kTmin = 1, kTmax = 26, kSkew = 38, kDamp = 700;
    constexpr uint32_t kMax = 0x7FFFFFFF;
    out.clear();
    // The last hyphen ends the characters that stand for themselves; without one, the whole input
    // is digits. In "mnchen-3ya", "mnchen" is copied and "3ya" is decoded.
    const size_t dash = in.rfind('-');
    size_t pos = 0;
    if (dash != std::string_view::npos) {
        for (size_t k = 0; k < dash; ++k) {
            if (static_cast<unsigned char>(in[k]) >= 0x80)
                return false;
            out.push_back(static_cast<unsigned char>(in[k]));
        }
        pos = dash + 1;
    }
    // Sets the thresholds for the next number from the size of the last one, so that likely sizes
    // take few digits. A first delta of 869 with 7 points gives 869 / 700 = 1, then 36 * 1 / 39 =
    // 0 as the new bias.
    auto adapt = [](uint32_t delta, uint32_t points, bool first) {
        delta = first ? delta / kDamp : delta / 2;
        delta += delta / points;
        uint32_t k = 0;
        while (delta > ((kBase - kTmin) * kTmax) / 2) {
            delta /= kBase - kTmin;
            k += kBase;
        }
        return k + (kBase - kTmin + 1) * delta / (delta + kSkew);
    };
    uint32_t n = 128, i = 0, bias = 72;
    while (pos < in.size()) {
        const uint32_t oldi = i;
        uint32_t w = 1;
        for (uint32_t k = kBase;; k += kBase) {
            if (pos >= in.size())
                return false;
            const char c = in[pos++];
            uint32_t digit;
            if (c >= 'a' && c <= 'z')
                digit = static_cast<uint32_t>(c - 'a');
            else if (c >= 'A' && c <= 'Z')
                digit = static_cast<uint32_t>(c - 'A');
            else if (c >= '0' && c <= '9')
                digit = static_cast<uint32_t>(c - '0') + 26;
            else
                return false;
            // The test divides rather than multiplies, so i + digit * w is known to fit before it
            // is computed.
            if (digit > (kMax - i) / w)
                return false;
            i += digit * w;
            // A digit below t is the last of its number. With the starting bias of 72, t is 1 at k
            // = 36 and 72, and 26 from k = 108 on.
            const uint32_t t = k <= bias ? kTmin : (k >= bias + kTmax ? kTmax : k - bias);
            if (digit < t)
                break;
            if (w > kMax / (kBase - t))
                return false;
            w *= kBase - t;
        }
        const auto points = static_cast<uint32_t>(out.size() + 1);
        bias = adapt(i - oldi, points, oldi == 0);
        if (i / points > kMax - n)
            return false;
        // i counts steps through every insertion place of every code point, so the quotient moves
        // n on and the remainder is the place. For "3ya", i is 29 + 24 * 35 = 869 with 7 places: n
        // becomes 128 + 124 = 252 (ü) and the place is 1, giving "münchen".
        n += i / points;
        i %= points;
        // Surrogates and values past U+10FFFF are not characters and could not be written as
        // UTF-8. The size limit also bounds the cost of inserting in the middle.
        if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF) || out.size() > 255)
            return false;
        out.insert(out.begin() + i, static_cast<char32_t>(n));
        // The next search starts after the character just inserted.
        ++i;
    }
    return true;
}

}  // namespace

ConfusableFolder::ConfusableFolder() {
    UErrorCode status = U_ZERO_ERROR;
    m_checker = uspoof_open(&status);
    if (U_FAILURE(status)) {
        uspoof_close(m_checker);
        m_checker = nullptr;  // the ASCII map alone, as for a text that is not UTF-8
    }
    // ICU calls do nothing when handed a failed status, so without this reset a failed uspoof_open
    // would cost the normalizer too.
    status = U_ZERO_ERROR;
    const UNormalizer2* nfkd = unorm2_getNFKDInstance(&status);
    m_nfkd = U_SUCCESS(status) ? nfkd : nullptr;
}

bool ConfusableFolder::DecodePunycode(std::string_view text, std::string& out) {
    if (text.find("xn--") == std::string_view::npos)
        return false;
    thread_local std::u32string wide;
    std::string result;
    bool changed = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t dot = text.find('.', start);
        if (dot == std::string_view::npos)
            dot = text.size();
        const std::string_view label = text.substr(start, dot - start);
        // A bare "xn--" has nothing to decode and is copied as it is. The prefix is matched in
        // lower case only, so the text must be case-folded already.
        if (label.size() > 4 && label.substr(0, 4) == "xn--" &&
            DecodeLabel(label.substr(4), wide)) {
            std::string decoded;
            for (const char32_t c : wide)
                AppendChar(decoded, c);
            // Punycode can spell capitals beyond ASCII, so the decoded label is folded again.
            result += FoldedText(decoded);
            changed = true;
        } else {
            result += label;
        }
        if (dot < text.size())
            result += '.';
        start = dot + 1;
    }
    if (changed)
        out = std::move(result);
    return changed;
}

bool ConfusableFolder::StripMarks(std::string_view text, std::string& out) const {
    if (!HasHighBytes(text) || !m_nfkd || !IsValidUtf8(text))
        return false;
    const auto* nfkd = static_cast<const UNormalizer2*>(m_nfkd);
    thread_local std::vector<UChar> utf16;
    thread_local std::vector<UChar> normal;
    UErrorCode status = U_ZERO_ERROR;
    // UTF-16 never needs more units than UTF-8 needs bytes; the extra one leaves room for the
    // terminator.
    utf16.resize(text.size() + 1);
    int32_t len16 = 0;
    u_strFromUTF8(utf16.data(), static_cast<int32_t>(utf16.size()), &len16, text.data(),
                  static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status))
        return false;
    // A decomposition is at most 18 times longer (U+FDFA); one retry with
    // the size ICU asks for.
    normal.resize(static_cast<size_t>(len16) * 4 + 16);
    int32_t lenN = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = U_ZERO_ERROR;
        lenN = unorm2_normalize(nfkd, utf16.data(), len16, normal.data(),
                                static_cast<int32_t>(normal.size()), &status);
        if (status != U_BUFFER_OVERFLOW_ERROR)
            break;
        // On overflow lenN is the length needed, not the length written.
        normal.resize(static_cast<size_t>(lenN) + 1);
    }
    if (U_FAILURE(status))
        return false;
    std::string result;
    for (int32_t i = 0; i < lenN;) {
        UChar32 c;
        U16_NEXT(normal.data(), i, lenN, c);
        // The mask covers spacing and enclosing marks as well as the non-spacing ones: ã
        // decomposes to a and U+0303, and only the a is kept.
        if (U_GET_GC_MASK(c) & U_GC_M_MASK)
            continue;
        AppendChar(result, static_cast<char32_t>(c));
    }
    // A compatibility form may be a capital (ℌ is H).
    result = FoldedText(result);
    if (result == text)
        return false;
    out = std::move(result);
    return true;
}

ConfusableFolder::~ConfusableFolder() {
    uspoof_close(m_checker);
}

void ConfusableFolder::FoldAscii(std::string_view text, std::string& out) {
    out.clear();
    const size_t n = text.size();
    // Pairs are matched on the input, not on what was written, so a replacement never forms a new
    // pair: "c1" gives "cl", not "d". A pair uses up both characters, so "vvv" gives "wv". The
    // text must not point into out, which is cleared first.
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        const char next = i + 1 < n ? text[i + 1] : '\0';
        if (c == 'r' && next == 'n') {
            out += 'm';
            ++i;
        } else if (c == 'v' && next == 'v') {
            out += 'w';
            ++i;
        } else if (c == 'c' && next == 'l') {
            out += 'd';
            ++i;
        } else if (c == '0') {
            out += 'o';
        } else if (c == '1') {
            out += 'l';
        } else {
            out += c;
        }
    }
}

void ConfusableFolder::Skeleton(std::string_view text, std::string& out) const {
    out.clear();
    if (!m_checker || !IsValidUtf8(text)) {
        out.assign(text);
        return;
    }
    // The skeleton may be longer than the text (m is rn); one retry with
    // the size ICU asks for.
    out.resize(text.size() * 3 + 16);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t len =
            uspoof_getSkeletonUTF8(m_checker, 0, text.data(), static_cast<int32_t>(text.size()),
                                   out.data(), static_cast<int32_t>(out.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<size_t>(len) + 1);
            continue;
        }
        // Any other failure falls through to the plain copy below, so out never keeps a
        // half-written skeleton.
        if (U_FAILURE(status))
            break;
        out.resize(static_cast<size_t>(len));
        // The skeleton's prototypes include capitals (0 is O).
        ToLowerAscii(out);
        return;
    }
    out.assign(text);
}

void ConfusableFolder::Fold(std::string_view text, std::string& out) const {
    if (!HasHighBytes(text)) {
        FoldAscii(text, out);
        return;
    }
    FoldAsUnicode(text, out);
}

void ConfusableFolder::FoldAsUnicode(std::string_view text, std::string& out) const {
    thread_local std::string skeleton;
    // The order matters: the skeleton turns m into rn, and FoldAscii turns each rn back into m, so
    // both spellings end as m.
    Skeleton(text, skeleton);
    FoldAscii(skeleton, out);
}

}  // namespace velkarn
