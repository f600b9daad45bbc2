/*
 * Gathers setting values from the command line and later lays them over a base settings store.
 * TakeSet and TakeAssignments both end in Assign, which checks integer values and appends to one
 * list of overrides, so a bad value fails while the options are read, before a store is opened.
 * OpenStore picks the base store, wraps it in an overlay, and writes the preset's values first and
 * the gathered overrides second. The preset's wish for a reject list is known only once OpenStore
 * has run.
 */
#include "cli/SettingsOptions.h"

#include <QString>
#include <filesystem>

#include "cli/CliError.h"
#include "cli/Commands.h"
#include "cli/OverlayProfileStore.h"
#include "core/filters/FilterSettings.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/storage/Presets.h"
#include "core/storage/Settings.h"
#include "platform/QtProfileStore.h"

namespace velkarn::cli {

namespace {

// The codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. Bytes above
// 0x7F fail whether char is signed or not, and no locale plays a part.
bool IsSpace(char c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

// Optional whitespace, an optional sign, at least one digit, optional whitespace.
bool IsDecimalNumber(std::string_view text) {
    // For " +12 " the digits start at index 2 and end at 4, and the last blank brings i to 5, the
    // size, so the text passes.
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    // Without this an empty text, blanks alone or a lone sign would pass.
    if (i == digits)
        return false;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return i == text.size();
}

}  // namespace

void SettingsOptions::Assign(const SettingDef& def, const std::string& value,
                             std::string_view option) {
    // The parsed number serves only as a check; what is kept is the text as given.
    int parsed = 0;
    if (def.kind == SettingKind::Integer && !ParseWholeInt(value, parsed))
        throw CliError::Usage("option '" + std::string(option) + "': \"" + std::string(def.name) +
                              "\" needs a whole number, not '" + value + "'");
    // Only the definition's address is kept, so it must outlive this object. A setting given twice
    // has two entries, and OpenStore writes them in this order.
    m_overrides.emplace_back(&def, value);
}

void SettingsOptions::TakeSet(const Option& opt) {
    // The first '=' splits, so a value may hold more of them: "A=b=c" sets A to "b=c", and "A="
    // gives an empty value.
    const size_t eq = opt.value.find('=');
    if (eq == std::string::npos)
        throw CliError::Usage("option '--set' needs NAME=VALUE, not '" + opt.value + "'");
    const std::string name = opt.value.substr(0, eq);
    const SettingDef* def = settings::FindSetting(name);
    if (!def)
        throw CliError::Usage("option '--set': unknown setting \"" + name + "\"");
    Assign(*def, opt.value.substr(eq + 1), opt.Name());
}

void SettingsOptions::TakeAssignments(const Option& opt) {
    const OptionInfo& info = *opt.info;
    // Checked here as well as in Assign, which looks only at integer settings: a numeric argument
    // bound for a text setting would otherwise go in unchecked.
    if (info.integerArgument) {
        int parsed = 0;
        if (!ParseWholeInt(opt.value, parsed))
            throw CliError::Usage("option '" + std::string(info.name) +
                                  "' needs a whole number, not '" + opt.value + "'");
    }
    // One option may set several settings, each to the option's argument or to a fixed value from
    // the table. Entries without a definition are skipped.
    for (const SettingAssignment& a : info.sets)
        if (a.def)
            Assign(*a.def, a.fromArgument ? opt.value : std::string(a.value), info.name);
}

std::unique_ptr<ProfileStore> SettingsOptions::OpenStore() const {
    std::unique_ptr<ProfileStore> base;
    // With both --defaults and an INI file set, the base is the empty store and the file is not
    // looked for, but the presets folder below still follows the file's path.
    if (m_defaults) {
        base = std::make_unique<MemoryProfileStore>();
    } else if (m_iniFile) {
        // A settings file that is not there is a mistake in the command line:
        // the tool never writes settings, so it would only ever give defaults.
        std::error_code ec;
        // The error_code form makes a failed lookup give false instead of throwing, so it ends in
        // the same CliError as a missing file.
        if (!std::filesystem::is_regular_file(*m_iniFile, ec))
            throw CliError::File("cannot open settings file '" + *m_iniFile + "': no such file");
        base = QtProfileStore::ForIniFile(QString::fromStdString(*m_iniFile));
    } else {
        base = QtProfileStore::ForApplication(QString::fromUtf8(
            settings::kApplication.data(), static_cast<qsizetype>(settings::kApplication.size())));
    }
    // The user's presets live beside the settings file in use.
    const std::filesystem::path folder =
        m_iniFile
            ? std::filesystem::absolute(*m_iniFile).parent_path()
            : std::filesystem::path(
                  QtProfileStore::ForApplication(
                      QString::fromUtf8(settings::kApplication.data(),
                                        static_cast<qsizetype>(settings::kApplication.size())))
                      ->Folder()
                      .toStdString());
    auto store = std::make_unique<OverlayProfileStore>(std::move(base));
    // The preset is looked up this late because its folder depends on the settings file, which may
    // be named after --preset on the command line.
    if (m_preset) {
        const std::filesystem::path file = folder / presets::kUserPresetsFileName;
        std::vector<Preset> user;
        std::string error;
        if (!presets::Load(file, user, error))
            throw CliError::File("cannot read presets file '" + file.string() + "': " + error);
        const std::vector<Preset> all = presets::WithUserPresets(user);
        const Preset* preset = presets::Find(all, *m_preset);
        if (!preset) {
            std::string known;
            for (const Preset& p : all)
                known += (known.empty() ? "\"" : ", \"") + p.name + '"';
            throw CliError::Usage("option '--preset': unknown preset \"" + *m_preset +
                                  "\"; the presets are " + known);
        }
        for (const SettingDef* def : presets::HeldSettings())
            store->Override(def->section, def->name, preset->ValueOf(*def));
        // Set from a const method, hence the mutable field. It stays false when no preset was
        // asked for or when the lookup above threw.
        m_presetWantsRejectList = preset->wantsRejectList;
    }
    for (const auto& [def, value] : m_overrides)
        store->Override(def->section, def->name, value);
    return store;
}

void WarnNonNumericSettings(const CliContext& ctx, const ProfileStore& store) {
    for (const SettingDef* def : {&settings::kMaxChars, &settings::kMinChars}) {
        const std::string value = settings::ReadString(store, *def);
        // An empty value has no digits and so is warned about too.
        if (!IsDecimalNumber(value))
            Warn(ctx, "\"" + std::string(def->name) + "\" is '" + value +
                          "', which is not a number; it is read as " +
                          std::to_string(DecimalValue(value)));
    }
}

}  // namespace velkarn::cli
