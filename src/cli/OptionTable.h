#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "core/storage/Settings.h"

namespace velkarn::cli {

struct Option;
struct RunOptions;

// The commands an option applies to.
enum CommandMask : unsigned {
    kForSplit = 1,
    kForFilter = 2,
    kForWords = 4,
    kForDump = 8,
    kForAll = 15,
};

// The groups of options, in the order the help text and the manual page show them.
enum class OptionGroup { Input, Settings, WordLists, Filter, MoreFilter, General };

// One value of section "Settings" that a friendly option sets. An empty value
// with fromArgument set takes the option's argument.
struct SettingAssignment {
    const SettingDef* def = nullptr;
    std::string_view value;
    bool fromArgument = false;
};

// Everything about one option: how it is parsed, what it does and how the
// help text and the manual page describe it. The help text of an option
// that shares the line of the option before it ("--min N, --max N") is
// kSameRow; its description is that option's.
struct OptionInfo {
    std::string_view name;
    std::string_view placeholder;  // the value's name in the help; empty: takes no value
    unsigned commands = 0;
    OptionGroup group = OptionGroup::General;
    std::string_view help;  // lines broken as the help text shows them
    std::array<SettingAssignment, 2> sets{};
    bool integerArgument = false;  // the argument must be a whole number
    // What the option does to a command's options; null for --help and
    // --version, which the parser itself acts on.
    void (*apply)(RunOptions& options, const Option& option) = nullptr;
    std::string_view shortName{};  // a one-letter spelling, e.g. -h
    // The value an option without placeholder may take after "=" (--stats=json);
    // empty: none.
    std::string_view optionalValue{};
    // The values the option takes when they are a fixed set, blank-separated
    // ("keep reject off"), for the completion; empty: any.
    std::string_view values{};

    bool TakesValue() const { return !placeholder.empty(); }
};

// The help of an option that shares the line of the one before it.
inline constexpr std::string_view kSameRow = "\x01";
// The help of an option that another option's help describes (words takes
// --file beside --words).
inline constexpr std::string_view kDescribedAbove = "\x02";

// Every option the tool knows, in the order of the help text.
const std::vector<OptionInfo>& AllOptions();
// The option of a long or one-letter name, or null.
const OptionInfo* FindOption(std::string_view name);

}  // namespace velkarn::cli
