/*
 * Keeps settings in one map keyed by section and entry together, so a write is seen by the next
 * read and nothing outlives the object. A value stays in the kind it was written, and the reads
 * convert.
 */
#pragma once

#include <map>
#include <string>
#include <utility>
#include <variant>

#include "core/storage/ProfileStore.h"

namespace velkarn {

// A settings store in memory, for tests and for runs that ignore the user's store.
class MemoryProfileStore : public ProfileStore {
public:
    int GetProfileInt(std::string_view section, std::string_view entry,
                      int nDefault) const override;
    std::string GetProfileString(std::string_view section, std::string_view entry,
                                 std::string_view def = {}) const override;
    bool WriteProfileInt(std::string_view section, std::string_view entry, int value) override;
    bool WriteProfileString(std::string_view section, std::string_view entry,
                            std::string_view value) override;
    void RemoveValue(std::string_view section, std::string_view entry) override;

    size_t Count() const { return m_values.size(); }

private:
    using Key = std::pair<std::string, std::string>;
    // Holds the kind last written; writing the other kind under the same key replaces it.
    std::map<Key, std::variant<int, std::string>, std::less<>> m_values;
};

}  // namespace velkarn
