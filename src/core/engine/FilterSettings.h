#pragma once

#include <cstdint>
#include <string>

namespace velkarn {

class ProfileStore;

// The fourteen values that steer a filter run: those of the Filter Setup
// dialog and those of the Output Processing dialog, as the settings store
// holds them. The length bounds stay texts, as typed; the run reads them
// with DecimalValue.
struct FilterSettings {
    // Filter Setup.
    std::string m_strIgnoreChars = "-xyz";
    std::string m_strMaxChars = "20";
    std::string m_strMinChars = "5";
    bool m_bIgnoreDoubleChar = false;
    bool m_bStartFilter = false;
    bool m_bEndFilter = false;
    bool m_bAnyFilter = false;

    // Output Processing.
    bool m_bAddAtEnd = false;
    bool m_bAddAtStart = false;
    bool m_bQualifyNames = true;
    std::string m_strEndWord;
    std::string m_strStartWord;
    bool m_bStripTld = false;
    bool m_bAppendFullDomain = true;

    // All fourteen, read afresh from section "Settings" with their defaults.
    static FilterSettings Load(const ProfileStore& store);

    // The seven values of the Filter Setup dialog, in the order it writes
    // them: the three texts, then the four switches.
    void SaveFilterSetup(ProfileStore& store) const;
    // The seven values of the Output Processing dialog, in the order it
    // writes them: three switches, the two words, two switches.
    void SaveOutputProcessing(ProfileStore& store) const;

    // The length bounds as the run applies them.
    int32_t MaxChars() const;
    int32_t MinChars() const;

    bool operator==(const FilterSettings&) const = default;
};

// The decimal reading of "Max Chars" and "Min Chars": leading whitespace, an
// optional sign, digits; no digits gives 0; too large saturates.
int32_t DecimalValue(std::string_view text);

}  // namespace velkarn
