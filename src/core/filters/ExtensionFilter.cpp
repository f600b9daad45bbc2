/*
 * Turns the typed extension text into the two lookup lists of the filter. The text is split,
 * folded and paired with its other IDN spelling, then sorted without duplicates. The last labels
 * are derived from that stored list, so it has to be assigned first. All conversion happens at
 * construction, leaving the lookups to compare bytes only.
 */
#include "core/filters/ExtensionFilter.h"

#include <algorithm>
#include <optional>

#include <idn2.h>

#include "core/base/CaseFold.h"
#include "core/base/Utf8Text.h"

namespace velkarn {

namespace {

bool IsSeparator(char c) {
    return c == ',' || c == ';' || c == ' ' || (c >= 9 && c <= 13);
}

// The other form of an international name (ASCII for Unicode, Unicode for
// xn--), or nothing when it has none or cannot be converted.
std::optional<std::string> OtherIdnForm(const std::string& name) {
    constexpr int kFlags = IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL;
    char* converted = nullptr;
    int rc = IDN2_OK;
    if (HasHighBytes(name))
        rc = idn2_to_ascii_8z(name.c_str(), &converted, kFlags);
    else if (name.find("xn--") != std::string::npos)
        rc = idn2_to_unicode_8z8z(name.c_str(), &converted, kFlags);
    else
        return std::nullopt;
    std::optional<std::string> out;
    if (rc == IDN2_OK && converted)
        out = FoldedText(converted);
    // The buffer belongs to libidn2, so it is released only after the folded text has been taken
    // from it.
    idn2_free(converted);
    return out;
}

// "com, .NET;co.uk;РФ" -> {"co.uk", "com", "net", "xn--p1ai", "рф"}
std::vector<std::string> ParseExtensions(std::string_view text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSeparator(text[i]))
            ++i;
        size_t j = i;
        while (j < text.size() && !IsSeparator(text[j]))
            ++j;
        std::string_view item = text.substr(i, j - i);
        // An item of nothing but full stops ends up empty and is dropped.
        while (!item.empty() && item.front() == '.')
            item.remove_prefix(1);
        if (!item.empty()) {
            std::string ext = FoldedText(item);
            // Converted before ext is moved from below.
            if (std::optional<std::string> other = OtherIdnForm(ext))
                out.push_back(std::move(*other));
            out.push_back(std::move(ext));
        }
        i = j;
    }
    std::sort(out.begin(), out.end());
    // std::unique removes only neighbours, hence the sort; "com, .COM" leaves one com.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace

ExtensionFilter::ExtensionFilter(std::string_view text) {
    m_extensions.Assign(ParseExtensions(text));
    std::vector<std::string> last;
    for (const std::string& ext : m_extensions.items) {
        // co.uk gives uk, com stays whole; co.uk and org.uk give uk twice, hence the second
        // deduplication.
        const size_t dot = ext.rfind('.');
        last.push_back(dot == std::string::npos ? ext : ext.substr(dot + 1));
    }
    std::sort(last.begin(), last.end());
    last.erase(std::unique(last.begin(), last.end()), last.end());
    m_lastLabels.Assign(std::move(last));
}

void ExtensionFilter::ShortList::Assign(std::vector<std::string> list) {
    items = std::move(list);
    words.clear();
    // The 0 keeps words parallel to items; Holds compares sizes first, so it never matches a short
    // string.
    for (const std::string& item : items)
        words.push_back(item.size() <= 8 ? ShortWord(item) : 0);
}

}  // namespace velkarn
