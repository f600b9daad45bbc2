#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/CliContext.h"
#include "cli/CommandLine.h"
#include "core/storage/ProfileStore.h"

namespace velkarn::cli {

// The settings store a command reads (--settings, --defaults) and the values
// the command line puts over it (--set and the friendly names of settings).
class SettingsOptions {
public:
    // --settings FILE.ini and --defaults.
    void UseIniFile(std::string path) { m_iniFile = std::move(path); }
    void UseDefaults() { m_defaults = true; }
    // --preset NAME: its values go under every other option's, wherever it
    // stands. Looked up when the store is opened.
    void UsePreset(std::string name) { m_preset = std::move(name); }
    // --set NAME=VALUE. Throws CliError (usage) for an unknown setting name or
    // an integer setting given something other than a whole number.
    void TakeSet(const Option& opt);
    // An option that sets values of section "Settings" by the table's
    // assignments. Throws CliError (usage) when a whole number is wanted and
    // not given.
    void TakeAssignments(const Option& opt);

    // The store the command reads: the user's store of the window (or the INI
    // file, or nothing with --defaults) under the preset and the overrides.
    // Throws CliError (file) when the INI file does not exist or the user's
    // presets cannot be read, and (usage) for an unknown preset.
    std::unique_ptr<ProfileStore> OpenStore() const;
    // With --preset, whether the preset asks for a reject list.
    bool PresetWantsRejectList() const { return m_presetWantsRejectList; }

private:
    void Assign(const SettingDef& def, const std::string& value, std::string_view option);

    std::optional<std::string> m_iniFile;
    bool m_defaults = false;
    std::optional<std::string> m_preset;
    mutable bool m_presetWantsRejectList = false;
    std::vector<std::pair<const SettingDef*, std::string>> m_overrides;
};

// "Max Chars" and "Min Chars" are texts read as decimal numbers, as the window
// reads them: a value that is not a number counts as what its leading digits
// say (0 without any). Warns once on standard error for each such value, with
// what it is read as.
void WarnNonNumericSettings(const CliContext& ctx, const ProfileStore& store);

}  // namespace velkarn::cli
