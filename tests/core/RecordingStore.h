#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/storage/MemoryProfileStore.h"

namespace velkarn::test {

// A settings store that records its writes in order, as "Section/Name=1" for
// an integer and "Section/Name=\"text\"" for a string.
class RecordingStore : public MemoryProfileStore {
public:
    bool WriteProfileInt(std::string_view section, std::string_view entry, int value) override {
        m_writes.push_back(std::string(section) + "/" + std::string(entry) + "=" +
                           std::to_string(value));
        return MemoryProfileStore::WriteProfileInt(section, entry, value);
    }
    bool WriteProfileString(std::string_view section, std::string_view entry,
                            std::string_view value) override {
        m_writes.push_back(std::string(section) + "/" + std::string(entry) + "=\"" +
                           std::string(value) + "\"");
        return MemoryProfileStore::WriteProfileString(section, entry, value);
    }
    std::vector<std::string> m_writes;
};

}  // namespace velkarn::test
