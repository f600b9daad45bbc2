/*
 * Turns stored values into the kind a reader asks for. Writes put an int or a string under the
 * section and entry pair, replacing what was there. A string read prints a stored int as decimal
 * text, while an integer read sends stored text through ParseWholeInt and falls back to the
 * caller's default when that fails.
 */
#include "core/storage/MemoryProfileStore.h"

#include <cctype>
#include <limits>

namespace velkarn {

bool ParseWholeInt(std::string_view text, int& value) {
    size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= 9 && c <= 13); };
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const size_t digitsStart = i;
    long long v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + (text[i] - '0');
        // Checked at each digit so that v cannot overflow: at most 4294967295 * 10 + 9 is formed,
        // which fits in 64 bits.
        if (v > 0xFFFFFFFFLL)
            return false;
        ++i;
    }
    // Refuses empty text, blanks alone and a lone sign.
    if (i == digitsStart)
        return false;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    if (i != text.size())
        return false;
    // The sign is applied before the wrap, so only positive text wraps: "4294967295" becomes -1,
    // while "-4294967295" stays below the int range and is refused.
    if (negative)
        v = -v;
    // Values written as unsigned 32-bit numbers (colours) read back as their int bits.
    if (v > std::numeric_limits<int>::max() && v <= 0xFFFFFFFFLL)
        v -= 0x100000000LL;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return false;
    // Set only on success; a false return leaves the caller's value as it was.
    value = static_cast<int>(v);
    return true;
}

int MemoryProfileStore::GetProfileInt(std::string_view section, std::string_view entry,
                                      int nDefault) const {
    auto it = m_values.find(Key(section, entry));
    if (it == m_values.end())
        return nDefault;
    if (const int* v = std::get_if<int>(&it->second))
        return *v;
    int v = 0;
    // Stored text "12 px" gives nDefault, since ParseWholeInt refuses trailing characters.
    return ParseWholeInt(std::get<std::string>(it->second), v) ? v : nDefault;
}

std::string MemoryProfileStore::GetProfileString(std::string_view section, std::string_view entry,
                                                 std::string_view def) const {
    auto it = m_values.find(Key(section, entry));
    if (it == m_values.end())
        return std::string(def);
    if (const int* v = std::get_if<int>(&it->second))
        return std::to_string(*v);
    return std::get<std::string>(it->second);
}

bool MemoryProfileStore::WriteProfileInt(std::string_view section, std::string_view entry,
                                         int value) {
    m_values[Key(section, entry)] = value;
    return true;
}

bool MemoryProfileStore::WriteProfileString(std::string_view section, std::string_view entry,
                                            std::string_view value) {
    m_values[Key(section, entry)] = std::string(value);
    return true;
}

void MemoryProfileStore::RemoveValue(std::string_view section, std::string_view entry) {
    auto it = m_values.find(Key(section, entry));
    if (it != m_values.end())
        m_values.erase(it);
}

}  // namespace velkarn
