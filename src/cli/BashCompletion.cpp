#include "cli/BashCompletion.h"

#include <ostream>
#include <string>
#include <string_view>

#include "cli/OptionTable.h"

namespace velkarn::cli {

namespace {

struct CommandMaskName {
    unsigned mask;
    std::string_view name;
};

// Both the script's option lists and the commands it offers come from this array, so a command
// without a row here gets neither.
constexpr CommandMaskName kCommandMasks[] = {
    {kForSplit, "split"},
    {kForFilter, "filter"},
    {kForWords, "words"},
    {kForDump, "dump"},
};

// The spellings of the options of a command, blank-separated; an option with
// an optional value is offered both ways.
std::string OptionWords(unsigned mask) {
    std::string words;
    for (const OptionInfo& info : AllOptions()) {
        // One shared bit is enough: an option whose mask covers split and filter is listed under
        // both.
        if (!(info.commands & mask))
            continue;
        for (std::string_view spelling : {info.shortName, info.name}) {
            if (spelling.empty())
                continue;
            words.append(words.empty() ? "" : " ").append(spelling);
        }
        // The blank is unconditional because the option's own name has already been put into words
        // by the loop above.
        if (!info.optionalValue.empty())
            words.append(" ").append(info.name).append("=").append(info.optionalValue);
    }
    return words;
}

// The options that take the next word as their value, as a case pattern.
std::string ValuedOptions(bool filesOnly) {
    // The names are joined with "|" and placed before a ")" in the script. With no matching option
    // a bare ")" would remain, which bash cannot parse, so the table needs at least one valued
    // option, and one with FILE in its placeholder.
    std::string pattern;
    for (const OptionInfo& info : AllOptions()) {
        if (!info.TakesValue())
            continue;
        // A substring test, so a placeholder such as FILE.ini counts as a file too.
        if (filesOnly && info.placeholder.find("FILE") == std::string_view::npos)
            continue;
        pattern.append(pattern.empty() ? "" : "|").append(info.name);
    }
    return pattern;
}

}  // namespace

void WriteBashCompletion(std::ostream& out) {
    out << "# bash completion for velkarn-cli, made from its option table by the build\n"
           "_velkarn_cli() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    local command='' operands=() i word\n"
           "    # The command is the first word that is neither an option nor an\n"
           "    # option's value; the words after it are its operands.\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        word=${COMP_WORDS[i]}\n"
           "        case $word in\n"
           "            "
        << ValuedOptions(false)
        << ") ((i++)) ;;\n"
           "            -*) ;;\n"
           "            *) if [[ -z $command ]]; then command=$word; else operands+=(\"$word\"); "
           "fi ;;\n"
           "        esac\n"
           "    done\n"
           "    case $prev in\n";
    // An option whose values are a fixed set offers them.
    for (const OptionInfo& info : AllOptions())
        if (!info.values.empty())
            out << "        " << info.name << ") COMPREPLY=($(compgen -W '" << info.values
                << "' -- \"$cur\")); return ;;\n";
    out << "        " << ValuedOptions(true)
        << ")\n"
           "            COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
           "        "
        << ValuedOptions(false)
        << ")\n"
           "            COMPREPLY=(); return ;;\n"
           "    esac\n"
           "    local options\n"
           "    case $command in\n";
    for (const CommandMaskName& command : kCommandMasks)
        out << "        " << command.name << ") options='" << OptionWords(command.mask) << "' ;;\n";
    out << "        *) COMPREPLY=($(compgen -W \"";
    for (const CommandMaskName& command : kCommandMasks)
        out << command.name << ' ';
    // Options for every command, such as --help, stand before the command too.
    std::string general;
    for (const OptionInfo& info : AllOptions())
        if (info.commands == kForAll)
            for (std::string_view spelling : {info.shortName, info.name})
                if (!spelling.empty())
                    general.append(general.empty() ? "" : " ").append(spelling);
    out << general
        << "\" -- \"$cur\")); return ;;\n"
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\")); return\n"
           "    fi\n"
           "    case $command in\n"
           "        words)\n"
           "            case ${#operands[@]} in\n"
           "                0) COMPREPLY=($(compgen -W 'show add remove' -- \"$cur\")) ;;\n"
           "                1) [[ ${operands[0]} == add || ${operands[0]} == remove ]] &&\n"
           "                   COMPREPLY=($(compgen -W 'start any end exclude watch' -- \"$cur\")) "
           ";;\n"
           "            esac ;;\n"
           "        *) COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n"
           "    esac\n"
           "}\n"
           "complete -o filenames -F _velkarn_cli velkarn-cli\n";
}

}  // namespace velkarn::cli
