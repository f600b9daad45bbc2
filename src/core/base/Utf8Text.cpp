#include "core/base/Utf8Text.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf8.h>

#include <cstring>

namespace velkarn {

bool IsValidUtf8(const char* p, size_t n) {
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    const auto len = static_cast<int32_t>(n);
    if (static_cast<size_t>(len) != n)
        return false;
    int32_t i = 0;
    while (i < len) {
        if (u[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(u, i, len, c);
        if (c < 0)
            return false;
    }
    return true;
}

char32_t NextChar(const char* p, size_t& i) {
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    const unsigned char lead = u[i];
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    if (lead < 0xE0) {
        const char32_t c = (char32_t{lead & 0x1Fu} << 6) | (u[i + 1] & 0x3Fu);
        i += 2;
        return c;
    }
    if (lead < 0xF0) {
        const char32_t c =
            (char32_t{lead & 0x0Fu} << 12) | (char32_t{u[i + 1] & 0x3Fu} << 6) | (u[i + 2] & 0x3Fu);
        i += 3;
        return c;
    }
    const char32_t c = (char32_t{lead & 0x07u} << 18) | (char32_t{u[i + 1] & 0x3Fu} << 12) |
                       (char32_t{u[i + 2] & 0x3Fu} << 6) | (u[i + 3] & 0x3Fu);
    i += 4;
    return c;
}

namespace {

size_t PutChar(char* out, char32_t c) {
    auto* o = reinterpret_cast<unsigned char*>(out);
    if (c < 0x80) {
        o[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        o[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        o[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        o[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    o[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    o[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    o[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

}  // namespace

void AppendChar(std::string& out, char32_t c) {
    char buf[4];
    out.append(buf, PutChar(buf, c));
}

namespace {

// Characters that are drawn as nothing: zero-width spaces and joiners,
// direction marks and the other bidirectional controls, the soft hyphen, the
// byte order mark, variation selectors. Two names that differ only by them
// look the same, so they are taken out as international names are.
bool IsDefaultIgnorable(char32_t c) {
    return c >= 0xAD &&
           u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

const icu::Normalizer2* NfcInstance() {
    static const icu::Normalizer2* const nfc = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    return nfc;
}

}  // namespace

size_t FoldUtf8(const char* in, size_t n, char* out) {
    size_t w = 0;
    size_t i = 0;
    // Below U+0300 no character combines with the one before it, so a name
    // of such characters (Latin with its accents, as most are) is in NFC.
    bool mayCompose = false;
    while (i < n) {
        const auto b = static_cast<unsigned char>(in[i]);
        if (b < 0x80) {
            out[w++] = static_cast<char>(FoldByte(b));
            ++i;
            continue;
        }
        const char32_t c = NextChar(in, i);
        if (IsDefaultIgnorable(c))
            continue;
        // Default folding (not the Turkic one): I folds to i, and the dotted
        // capital İ, which has no simple folding, stays as it is.
        const auto f =
            static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
        mayCompose = mayCompose || f >= 0x300;
        w += PutChar(out + w, f);
    }
    const icu::Normalizer2* nfc = NfcInstance();
    if (!mayCompose || !nfc)
        return w;
    UErrorCode status = U_ZERO_ERROR;
    const icu::StringPiece folded(out, static_cast<int32_t>(w));
    if (nfc->isNormalizedUTF8(folded, status) || U_FAILURE(status))
        return w;
    // A decomposed ü (u and U+0308) is the precomposed one.
    thread_local std::string composed;
    composed.clear();
    icu::StringByteSink<std::string> sink(&composed);
    status = U_ZERO_ERROR;
    nfc->normalizeUTF8(0, folded, sink, nullptr, status);
    if (U_FAILURE(status))
        return w;
    std::memcpy(out, composed.data(), composed.size());
    return composed.size();
}

std::string FoldedText(std::string_view text) {
    std::string out;
    if (HasHighBytes(text) && IsValidUtf8(text)) {
        out.resize(MaxFoldedSize(text.size()));
        out.resize(FoldUtf8(text.data(), text.size(), out.data()));
    } else {
        out.assign(text);
        ToLowerAscii(out);
    }
    return out;
}

bool IsLetterChar(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return u_isalpha(static_cast<UChar32>(c)) != 0;
}

bool IsDigitChar(char32_t c) {
    if (c < 0x80)
        return c >= '0' && c <= '9';
    return u_isdigit(static_cast<UChar32>(c)) != 0;
}

char32_t LatinBase(char32_t c) {
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c : 0;
    // Letters drawn with a stroke or a ligature have no decomposition.
    switch (c) {
        case U'ø':
        case U'Ø':
            return 'o';
        case U'ł':
        case U'Ł':
            return 'l';
        case U'đ':
        case U'Đ':
            return 'd';
        case U'ħ':
        case U'Ħ':
            return 'h';
        case U'ı':
            return 'i';
        default:
            break;
    }
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status))
        return 0;
    UChar decomposed[8];
    const int32_t len =
        unorm2_getDecomposition(nfd, static_cast<UChar32>(c), decomposed, 8, &status);
    if (U_FAILURE(status) || len <= 0)
        return 0;
    const UChar base = decomposed[0];
    if (base >= 'A' && base <= 'Z')
        return static_cast<char32_t>(base + 32);
    return base >= 'a' && base <= 'z' ? static_cast<char32_t>(base) : 0;
}

}  // namespace velkarn
