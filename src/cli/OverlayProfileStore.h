#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/storage/ProfileStore.h"

namespace velkarn::cli {

// A settings store that answers some values from the command line and the
// rest from the user's store underneath. Nothing is written through it to the
// user's store: a batch run never changes the window's settings.
class OverlayProfileStore : public ProfileStore {
public:
    explicit OverlayProfileStore(std::unique_ptr<ProfileStore> base) : m_base(std::move(base)) {}

    // The value is kept as text; an integer read of it takes the whole number
    // it holds (the caller checks that it holds one).
    void Override(std::string_view section, std::string_view entry, std::string_view value);

    int GetProfileInt(std::string_view section, std::string_view entry,
                      int nDefault) const override;
    std::string GetProfileString(std::string_view section, std::string_view entry,
                                 std::string_view def = {}) const override;
    bool WriteProfileInt(std::string_view section, std::string_view entry, int value) override;
    bool WriteProfileString(std::string_view section, std::string_view entry,
                            std::string_view value) override;
    void RemoveValue(std::string_view section, std::string_view entry) override;

private:
    using Key = std::pair<std::string, std::string>;
    const std::string* Find(std::string_view section, std::string_view entry) const;

    std::unique_ptr<ProfileStore> m_base;
    std::map<Key, std::string> m_values;
};

}  // namespace velkarn::cli
