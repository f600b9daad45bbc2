#pragma once

#include <string>
#include <string_view>

namespace velkarn {

// The per-user settings store: named sections of named integer and string
// values. Every read names its default; nothing is cached, so a value changed
// elsewhere is seen at the next read.
class ProfileStore {
public:
    virtual ~ProfileStore() = default;

    // The stored integer, or nDefault when the value is missing or not a number.
    virtual int GetProfileInt(std::string_view section, std::string_view entry,
                              int nDefault) const = 0;
    // The stored string, or the default when the value is missing.
    virtual std::string GetProfileString(std::string_view section, std::string_view entry,
                                         std::string_view def = {}) const = 0;
    // Store a value, creating the section when needed; false when it failed.
    virtual bool WriteProfileInt(std::string_view section, std::string_view entry, int value) = 0;
    virtual bool WriteProfileString(std::string_view section, std::string_view entry,
                                    std::string_view value) = 0;
    // Removes one value (not one of the four profile calls; tests and the CLI use it).
    virtual void RemoveValue(std::string_view section, std::string_view entry) = 0;
};

// Reads a decimal integer written out as text: optional surrounding
// whitespace, an optional sign, digits, and nothing else. False otherwise or
// when it does not fit in an int.
bool ParseWholeInt(std::string_view text, int& value);

}  // namespace velkarn
