#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/Settings.h"

namespace velkarn::cli {

enum class Command { None, Split, Filter, Words, Dump };

// The commands an option applies to.
enum CommandMask : unsigned {
    kForSplit = 1,
    kForFilter = 2,
    kForWords = 4,
    kForDump = 8,
    kForAll = 15,
};

// One value of section "Settings" that a friendly option sets. An empty value
// with fromArgument set takes the option's argument.
struct SettingAssignment {
    const SettingDef* def = nullptr;
    std::string_view value;
    bool fromArgument = false;
};

struct OptionInfo {
    std::string_view name;
    bool takesValue;
    unsigned commands;
    std::array<SettingAssignment, 2> sets{};
    bool integerArgument = false;  // the argument must be a whole number
};

// Every option the tool knows, in the order of the help text.
const std::vector<OptionInfo>& AllOptions();
const OptionInfo* FindOption(std::string_view name);

struct Option {
    const OptionInfo* info;
    std::string value;
    std::string_view Name() const { return info->name; }
};

// The arguments of one invocation: the command, its operands and its options
// in the order given. Options may stand before or after the command; "--"
// ends the options and "-" is an operand (standard input).
class CommandLine {
public:
    // Throws CliError (usage) for unknown options, a missing value, an unknown
    // or missing command, or an option that does not apply to the command.
    static CommandLine Parse(const std::vector<std::string>& args);

    Command command = Command::None;
    std::vector<std::string> operands;
    std::vector<Option> options;
    bool help = false;
    bool version = false;
};

std::string_view CommandName(Command command);

}  // namespace velkarn::cli
