#include "core/storage/Presets.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/storage/AtomicFileSink.h"

namespace velkarn {

namespace {

namespace s = settings;

// What a preset leaves alone: the window's own question, the export's form,
// and the files of the user's data.
bool IsHeld(const SettingDef& def) {
    for (const SettingDef* other :
         {&s::kMinimize, &s::kExportFormat, &s::kSuffixList, &s::kRejectList, &s::kKeepList,
          &s::kDictionary, &s::kWatchList})
        if (other->name == def.name)
            return false;
    return true;
}

// A setting whose absence from the store means something its default value
// does not: without "Lookalike Distance" each watch word has the distance its
// length gives, while a stored 1 gives every word 1. A preset holds such a
// setting as the empty text while it is unset, and applying it removes the
// value.
bool UnsetHasAMeaning(const SettingDef& def) {
    return def.name == s::kLookalikeDistance.name;
}

std::string DefaultText(const SettingDef& def) {
    if (UnsetHasAMeaning(def))
        return {};
    return def.kind == SettingKind::Integer ? std::to_string(def.intDefault)
                                            : std::string(def.strDefault);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// A value on one line of the file: backslash, CR and LF escaped.
std::string Escape(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string Unescape(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

Preset Make(std::string name, std::vector<std::pair<const SettingDef*, std::string>> values,
            bool wantsRejectList = false) {
    return Preset{std::move(name), std::move(values), wantsRejectList};
}

}  // namespace

std::string Preset::ValueOf(const SettingDef& def) const {
    for (const auto& [held, value] : values)
        if (held->name == def.name)
            return value;
    return DefaultText(def);
}

namespace presets {

std::span<const SettingDef* const> HeldSettings() {
    static const std::vector<const SettingDef*> held = [] {
        std::vector<const SettingDef*> list;
        for (const SettingDef& def : s::kSettingsSection)
            if (IsHeld(def))
                list.push_back(&def);
        return list;
    }();
    return held;
}

const std::vector<Preset>& BuiltIns() {
    static const std::vector<Preset> builtIns = {
        // The defaults: the investor's short brandable names.
        Make("Investor", {}),
        // Every name reaches the lookalikes filter: nothing is ignored, no
        // length cuts a long brand name, doubled letters stay.
        Make("Lookalike Hunt", {{&s::kIgnoreChars, ""},
                                {&s::kMinChars, "1"},
                                {&s::kMaxChars, "255"},
                                {&s::kIgnoreDoubleChar, "0"},
                                {&s::kLookalikes, "1"}}),
        // A registry's zone gives its registered names (the owners of its
        // delegations), the names of the day before go through the reject
        // list, and names are cleaned only at their start, so that none
        // holding "www" or "http" is changed. No name of the zone is left out
        // by the investor's tests.
        Make("New Registrations",
             {{&s::kIgnoreChars, ""},
              {&s::kMinChars, "1"},
              {&s::kMaxChars, "255"},
              {&s::kZoneOwners, "1"},
              {&s::kQualifyStartOnly, "1"}},
             true),
    };
    return builtIns;
}

const Preset* Find(const std::vector<Preset>& presets, std::string_view name) {
    for (const Preset& preset : presets)
        if (EqualsNoCase(preset.name, name))
            return &preset;
    return nullptr;
}

void Apply(const Preset& preset, ProfileStore& store) {
    for (const SettingDef* def : HeldSettings()) {
        const std::string value = preset.ValueOf(*def);
        int number = def->intDefault;
        if (value.empty() && UnsetHasAMeaning(*def)) {
            store.RemoveValue(def->section, def->name);
        } else if (def->kind == SettingKind::Integer) {
            // A hand-edited file's value that is no number gives the default.
            if (!ParseWholeInt(value, number))
                number = def->intDefault;
            s::Write(store, *def, number);
        } else {
            s::Write(store, *def, value);
        }
    }
}

Preset Capture(const ProfileStore& store, std::string name) {
    Preset preset{std::move(name), {}, false};
    for (const SettingDef* def : HeldSettings()) {
        if (UnsetHasAMeaning(*def) &&
            store.GetProfileInt(def->section, def->name, INT_MIN) == INT_MIN)
            preset.values.emplace_back(def, std::string());
        else
            preset.values.emplace_back(def, def->kind == SettingKind::Integer
                                                ? std::to_string(s::ReadInt(store, *def))
                                                : s::ReadString(store, *def));
    }
    return preset;
}

bool IsValidName(std::string_view name) {
    if (name.empty() || name.find_first_of("\r\n") != std::string_view::npos)
        return false;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return !blank(name.front()) && !blank(name.back());
}

std::string Serialize(const std::vector<Preset>& presets) {
    std::string text;
    for (const Preset& preset : presets) {
        if (!text.empty())
            text += '\n';
        text += '[' + preset.name + "]\n";
        for (const auto& [def, value] : preset.values)
            text += std::string(def->name) + '=' + Escape(value) + '\n';
    }
    return text;
}

std::vector<Preset> Parse(std::string_view text) {
    std::vector<Preset> presets;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string_view name = line.substr(1, line.size() - 2);
            if (IsValidName(name) && !Find(presets, name))
                presets.push_back(Preset{std::string(name), {}, false});
            else
                presets.push_back(Preset{});  // its values are skipped below
            continue;
        }
        const size_t eq = line.find('=');
        if (presets.empty() || presets.back().name.empty() || eq == std::string_view::npos)
            continue;
        const SettingDef* def = s::FindSetting(line.substr(0, eq));
        if (!def || !IsHeld(*def))
            continue;
        auto& values = presets.back().values;
        std::string value = Unescape(line.substr(eq + 1));
        bool replaced = false;
        for (auto& [held, old] : values)
            if (held == def) {
                old = value;
                replaced = true;
            }
        if (!replaced)
            values.emplace_back(def, std::move(value));
    }
    std::erase_if(presets, [](const Preset& p) { return p.name.empty(); });
    return presets;
}

bool Load(const std::filesystem::path& file, std::vector<Preset>& presets, std::string& error) {
    presets.clear();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return true;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = "The file could not be read.";
        return false;
    }
    presets = Parse(text.str());
    return true;
}

bool Save(const std::filesystem::path& file, const std::vector<Preset>& presets,
          std::string& error) {
    try {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        AtomicFileSink sink(file);
        if (!sink.IsOpen()) {
            error = sink.Refusal();
            return false;
        }
        const std::string text = Serialize(presets);
        sink.Write(text.data(), text.size());
        sink.Commit();
        return true;
    } catch (const ArchiveError& e) {
        error = e.what();
        return false;
    }
}

std::vector<Preset> WithUserPresets(const std::vector<Preset>& user) {
    std::vector<Preset> all = BuiltIns();
    for (const Preset& preset : user)
        if (!Find(all, preset.name))
            all.push_back(preset);
    return all;
}

}  // namespace presets
}  // namespace velkarn
