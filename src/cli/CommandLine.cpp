/*
 * Turns the arguments into a CommandLine in one pass and checks the result afterwards. The pass
 * sorts them into positionals and options, looking each option up in the option table. The first
 * positional then becomes the command, and only then are the options' command bits tested against
 * it, because options may come before the command. A new command needs a branch in each of the
 * three functions that map names, masks and commands.
 */
#include "cli/CommandLine.h"

#include "cli/CliError.h"

namespace velkarn::cli {

namespace {

Command CommandFromName(std::string_view name) {
    if (name == "split")
        return Command::Split;
    if (name == "filter")
        return Command::Filter;
    if (name == "words")
        return Command::Words;
    if (name == "dump")
        return Command::Dump;
    return Command::None;
}

// None gives 0, and so would a command left out here: Parse would then refuse every option stored
// for it.
unsigned MaskOf(Command command) {
    switch (command) {
        case Command::Split:
            return kForSplit;
        case Command::Filter:
            return kForFilter;
        case Command::Words:
            return kForWords;
        case Command::Dump:
            return kForDump;
        case Command::None:
            break;
    }
    return 0;
}

}  // namespace

std::string_view CommandName(Command command) {
    switch (command) {
        case Command::Split:
            return "split";
        case Command::Filter:
            return "filter";
        case Command::Words:
            return "words";
        case Command::Dump:
            return "dump";
        case Command::None:
            break;
    }
    return {};
}

CommandLine CommandLine::Parse(const std::vector<std::string>& args) {
    CommandLine cl;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument are operands, but "-5" counts as an option until "--"
        // has been seen.
        const bool looksLikeOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!looksLikeOption) {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Only an argument starting with "--" is cut, at its first "=": "--a=b=c" gives the name
        // "--a" and the value "b=c", while "-a=b" is looked up whole.
        const size_t eq = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        const std::string name = arg.substr(0, eq);
        const OptionInfo* info = FindOption(name);
        if (!info)
            throw CliError::Usage("unknown option '" + name + "'");
        Option opt{info, {}};
        if (info->TakesValue()) {
            // The next argument is taken as it stands, even if it is "--" or starts with a dash.
            // "--a=" gives an empty value.
            if (eq != std::string::npos)
                opt.value = arg.substr(eq + 1);
            else if (i + 1 < args.size())
                opt.value = args[++i];
            else
                throw CliError::Usage("option '" + name + "' needs a value");
        } else if (eq != std::string::npos && !info->optionalValue.empty()) {
            // An optional value must be attached with "="; an argument that follows separately
            // stays an operand.
            opt.value = arg.substr(eq + 1);
        } else if (eq != std::string::npos) {
            throw CliError::Usage("option '" + name + "' takes no value");
        }
        if (info->name == "--help")
            cl.help = true;
        else if (info->name == "--version")
            cl.version = true;
        else
            cl.options.push_back(std::move(opt));
    }
    // Help and version need no command, so the checks below are skipped, but errors met in the
    // loop have already been thrown.
    if (cl.help || cl.version)
        return cl;

    if (positional.empty())
        throw CliError::Usage("no command given");
    cl.command = CommandFromName(positional.front());
    if (cl.command == Command::None)
        throw CliError::Usage("unknown command '" + positional.front() + "'");
    cl.operands.assign(positional.begin() + 1, positional.end());
    const unsigned mask = MaskOf(cl.command);
    for (const Option& opt : cl.options)
        if (!(opt.info->commands & mask))
            throw CliError::Usage("option '" + std::string(opt.Name()) + "' does not apply to '" +
                                  std::string(CommandName(cl.command)) + "'");
    return cl;
}

}  // namespace velkarn::cli
