#include "cli/CommandLine.h"

#include "cli/CliError.h"

namespace velkarn::cli {

namespace {

namespace s = settings;

constexpr unsigned kForSettings = kForSplit | kForFilter | kForWords;

OptionInfo Flag(std::string_view name, unsigned commands) {
    return {name, false, commands, {}, false};
}

OptionInfo Valued(std::string_view name, unsigned commands) {
    return {name, true, commands, {}, false};
}

// A filter option that sets one value of section "Settings" to a fixed value.
OptionInfo SetsTo(std::string_view name, const SettingDef& def, std::string_view value) {
    return {name, false, kForFilter, {SettingAssignment{&def, value, false}}, false};
}

// A filter option whose argument becomes the value of a setting.
OptionInfo SetsFromArgument(std::string_view name, const SettingDef& def, bool integer = false) {
    return {name, true, kForFilter, {SettingAssignment{&def, {}, true}}, integer};
}

std::vector<OptionInfo> MakeOptions() {
    std::vector<OptionInfo> o = {
        Flag("--help", kForAll),
        Flag("--version", kForAll),
        Valued("--settings", kForSettings),
        Flag("--defaults", kForSettings),
        Valued("--set", kForSettings),
        Valued("--words", kForFilter | kForWords),
        Valued("--file", kForWords),
        {"--separators",
         true,
         kForSettings,
         {SettingAssignment{&s::kTextParseTokenString, {}, true}},
         false},
        SetsFromArgument("--min", s::kMinChars, true),
        SetsFromArgument("--max", s::kMaxChars, true),
        SetsFromArgument("--ignore-chars", s::kIgnoreChars),
        SetsTo("--double", s::kIgnoreDoubleChar, "1"),
        SetsTo("--no-double", s::kIgnoreDoubleChar, "0"),
        SetsTo("--start-filter", s::kStartFilter, "1"),
        SetsTo("--no-start-filter", s::kStartFilter, "0"),
        SetsTo("--any-filter", s::kAnyFilter, "1"),
        SetsTo("--no-any-filter", s::kAnyFilter, "0"),
        SetsTo("--end-filter", s::kEndFilter, "1"),
        SetsTo("--no-end-filter", s::kEndFilter, "0"),
        SetsTo("--qualify", s::kQualifyNames, "1"),
        SetsTo("--no-qualify", s::kQualifyNames, "0"),
        SetsTo("--strip-tld", s::kStripTld, "1"),
        SetsTo("--no-strip-tld", s::kStripTld, "0"),
        {"--add-start",
         true,
         kForFilter,
         {SettingAssignment{&s::kAddAtStart, "1", false},
          SettingAssignment{&s::kStartWord, {}, true}},
         false},
        SetsTo("--no-add-start", s::kAddAtStart, "0"),
        {"--add-end",
         true,
         kForFilter,
         {SettingAssignment{&s::kAddAtEnd, "1", false}, SettingAssignment{&s::kEndWord, {}, true}},
         false},
        SetsTo("--no-add-end", s::kAddAtEnd, "0"),
        SetsTo("--append-full-domain", s::kAppendFullDomain, "1"),
        SetsTo("--no-append-full-domain", s::kAppendFullDomain, "0"),
        SetsTo("--exclude-filter", s::kExcludeFilter, "1"),
        SetsTo("--no-exclude-filter", s::kExcludeFilter, "0"),
        SetsFromArgument("--extensions", s::kExtensionFilter),
        {"--strip-suffix",
         false,
         kForFilter,
         {SettingAssignment{&s::kStripTld, "1", false},
          SettingAssignment{&s::kStripTldMode, "1", false}},
         false},
        SetsFromArgument("--pattern", s::kPattern),
        SetsFromArgument("--match", s::kMatchExpression),
        SetsFromArgument("--reject", s::kRejectExpression),
        SetsFromArgument("--idn", s::kIdnForm, true),
        Valued("--start-word", kForFilter),
        Valued("--any-word", kForFilter),
        Valued("--end-word", kForFilter),
        Valued("--exclude-word", kForFilter),
        Flag("--export", kForFilter),
        Valued("--save-lists", kForFilter),
        Flag("--stats", kForFilter),
        Flag("--zone", kForSplit | kForFilter),
        Flag("--text", kForSplit | kForFilter),
    };
    return o;
}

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

const std::vector<OptionInfo>& AllOptions() {
    static const std::vector<OptionInfo> options = MakeOptions();
    return options;
}

const OptionInfo* FindOption(std::string_view name) {
    if (name == "-h")
        name = "--help";
    for (const OptionInfo& info : AllOptions())
        if (info.name == name)
            return &info;
    return nullptr;
}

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
        const bool looksLikeOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!looksLikeOption) {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const size_t eq = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
        const std::string name = arg.substr(0, eq);
        const OptionInfo* info = FindOption(name);
        if (!info)
            throw CliError::Usage("unknown option '" + name + "'");
        Option opt{info, {}};
        if (info->takesValue) {
            if (eq != std::string::npos)
                opt.value = arg.substr(eq + 1);
            else if (i + 1 < args.size())
                opt.value = args[++i];
            else
                throw CliError::Usage("option '" + name + "' needs a value");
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
