/*
 * Finds a setting by exact name in kSettingsSection alone, so "Left" gives nullptr.
 */
#include "core/storage/Settings.h"

namespace velkarn::settings {

const SettingDef* FindSetting(std::string_view name) {
    for (const SettingDef& def : kSettingsSection)
        if (def.name == name)
            return &def;
    return nullptr;
}

}  // namespace velkarn::settings
