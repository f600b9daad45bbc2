/*
 * Lookups try the override map first, under the section and entry pair, and ask the base store
 * only when the map has no such key. Writes go into the map alone, so later reads through this
 * object see them while the base keeps its own values.
 */
#include "cli/OverlayProfileStore.h"

namespace velkarn::cli {

void OverlayProfileStore::Override(std::string_view section, std::string_view entry,
                                   std::string_view value) {
    m_values[Key(section, entry)] = std::string(value);
}

// The pointer aims into the map, so it is good only until that entry is erased.
const std::string* OverlayProfileStore::Find(std::string_view section,
                                             std::string_view entry) const {
    const auto it = m_values.find(Key(section, entry));
    return it == m_values.end() ? nullptr : &it->second;
}

int OverlayProfileStore::GetProfileInt(std::string_view section, std::string_view entry,
                                       int nDefault) const {
    if (const std::string* v = Find(section, entry)) {
        int parsed = 0;
        // An override that does not parse gives nDefault, not the base's value: it hides the base
        // either way.
        return ParseWholeInt(*v, parsed) ? parsed : nDefault;
    }
    return m_base->GetProfileInt(section, entry, nDefault);
}

std::string OverlayProfileStore::GetProfileString(std::string_view section, std::string_view entry,
                                                  std::string_view def) const {
    if (const std::string* v = Find(section, entry))
        return *v;
    return m_base->GetProfileString(section, entry, def);
}

bool OverlayProfileStore::WriteProfileInt(std::string_view section, std::string_view entry,
                                          int value) {
    Override(section, entry, std::to_string(value));
    return true;
}

bool OverlayProfileStore::WriteProfileString(std::string_view section, std::string_view entry,
                                             std::string_view value) {
    Override(section, entry, value);
    return true;
}

void OverlayProfileStore::RemoveValue(std::string_view section, std::string_view entry) {
    // Only the override goes; a value the base holds under this key shows through again.
    m_values.erase(Key(section, entry));
}

}  // namespace velkarn::cli
