#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/storage/ProfileStore.h"
#include "core/storage/Settings.h"

namespace velkarn {

// A named set of the settings that shape a filter run. It holds every one of
// them (those it does not name take their defaults when it is applied), so
// that choosing it gives the same run whatever was set before. It never holds
// the files a run reads (reject, keep and watch lists, the dictionary, the
// suffix list): they belong to the user's data, not to a way of working. Nor
// does it hold how the window looks or writes its exports.
struct Preset {
    std::string name;
    std::vector<std::pair<const SettingDef*, std::string>> values;  // as the store's text
    // The run it is made for compares with a reject list (the names of the
    // day before), which the user still has to name when none is set.
    bool wantsRejectList = false;

    // The value the preset gives the setting: its own, else the default.
    std::string ValueOf(const SettingDef& def) const;
};

namespace presets {

// The file of the user's own presets, in the settings folder.
inline constexpr std::string_view kUserPresetsFileName = "velkarn-presets.ini";

// The settings a preset holds, in the order of the settings table.
std::span<const SettingDef* const> HeldSettings();

// The presets that come with the program, in the order the menu shows them;
// the first is the defaults.
const std::vector<Preset>& BuiltIns();

// The preset of that name among `presets` (names compared without regard to
// ASCII case), or null.
const Preset* Find(const std::vector<Preset>& presets, std::string_view name);

// Writes every held setting of the preset into the store, as the settings
// dialogs write them.
void Apply(const Preset& preset, ProfileStore& store);
// The held settings as the store has them now, under that name.
Preset Capture(const ProfileStore& store, std::string name);

// Whether a name can be used for a saved preset: not empty, one line, no
// surrounding blanks.
bool IsValidName(std::string_view name);

// The user presets file's text and back. Reading skips what it does not know
// (a setting of another version, a line that is no "name=value").
std::string Serialize(const std::vector<Preset>& presets);
std::vector<Preset> Parse(std::string_view text);

// The user's presets from the file; none when it does not exist. False with
// the reason when it exists and cannot be read.
bool Load(const std::filesystem::path& file, std::vector<Preset>& presets, std::string& error);
// Replaces the file with these presets (an atomic save). False with the
// system's reason when it cannot be written.
bool Save(const std::filesystem::path& file, const std::vector<Preset>& presets,
          std::string& error);

// The built-ins followed by the user's presets, where a user preset never
// takes a built-in's name.
std::vector<Preset> WithUserPresets(const std::vector<Preset>& user);

}  // namespace presets
}  // namespace velkarn
