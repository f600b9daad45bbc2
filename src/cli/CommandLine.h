#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/OptionTable.h"

namespace velkarn::cli {

enum class Command { None, Split, Filter, Words, Dump };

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
