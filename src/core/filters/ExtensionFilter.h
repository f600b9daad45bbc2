#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/CaseFold.h"

namespace velkarn {

// The extension filter's list: the public suffixes a name may have,
// case-folded, without a leading full stop, each in both its ASCII (xn--)
// and its Unicode form, so a name matches in whichever form it has. Beside
// them, their last labels: a public suffix ends with the name's last label,
// so a name whose last label ends none of the extensions has none of them,
// which settles most names without the public suffix list.
class ExtensionFilter {
public:
    ExtensionFilter() = default;
    // "com, .NET;co.uk;РФ" -> com, co.uk, net, xn--p1ai, рф
    explicit ExtensionFilter(std::string_view text);

    bool IsEmpty() const { return m_extensions.items.empty(); }
    const std::vector<std::string>& Extensions() const { return m_extensions.items; }

    // Whether suffix (a name's public suffix) is one of the extensions.
    bool Holds(std::string_view suffix) const { return m_extensions.Holds(suffix); }
    // Whether the last label of the name is the last label of an extension.
    bool LastLabelFits(const char* name, size_t n) const {
        size_t from = n;
        while (from > 0 && name[from - 1] != '.')
            --from;
        return m_lastLabels.Holds(std::string_view(name + from, n - from));
    }

private:
    // A few short strings (extensions, labels), each compared as a length and
    // one word of its bytes where it has eight or fewer.
    struct ShortList {
        std::vector<std::string> items;
        std::vector<uint64_t> words;
        void Assign(std::vector<std::string> list);
        bool Holds(std::string_view s) const {
            if (s.size() <= 8) {
                const uint64_t w = ShortWord(s);
                for (size_t i = 0; i < items.size(); ++i)
                    if (items[i].size() == s.size() && words[i] == w)
                        return true;
                return false;
            }
            for (const std::string& item : items)
                if (item == s)
                    return true;
            return false;
        }
    };
    static uint64_t ShortWord(std::string_view s) {
        return s.size() == 8 ? LoadWord(s.data()) : LoadTail(s.data(), s.size());
    }

    ShortList m_extensions;
    ShortList m_lastLabels;  // the extensions' last labels
};

}  // namespace velkarn
