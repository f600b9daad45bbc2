#include "core/filters/ConfusableFolder.h"

#include <unicode/uspoof.h>

#include "core/base/CaseFold.h"
#include "core/base/Utf8Text.h"

namespace velkarn {

ConfusableFolder::ConfusableFolder() {
    UErrorCode status = U_ZERO_ERROR;
    m_checker = uspoof_open(&status);
    if (U_FAILURE(status)) {
        uspoof_close(m_checker);
        m_checker = nullptr;  // the ASCII map alone, as for a text that is not UTF-8
    }
}

ConfusableFolder::~ConfusableFolder() {
    uspoof_close(m_checker);
}

void ConfusableFolder::FoldAscii(std::string_view text, std::string& out) {
    out.clear();
    const size_t n = text.size();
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
    Skeleton(text, skeleton);
    FoldAscii(skeleton, out);
}

}  // namespace velkarn
