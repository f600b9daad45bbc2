/*
 * Writes the command-line help and the roff source of the man page from the same constant tables,
 * so that the two agree. WriteHelp and WriteManPage both walk kCommands and kGroups, and
 * ForEachRow picks the options of a group out of AllOptions(). The help lays its rows out through
 * Spelling and WriteRow; the man page passes its table texts through Roff and ManSpelling. The
 * recipes, environment variables and files appear in the man page alone.
 */
#include "cli/HelpText.h"

#include <ostream>
#include <string>
#include <string_view>

#include "cli/OptionTable.h"

#ifndef VELKARN_VERSION
// A value from the build takes precedence. It has to be a string literal, since WriteManPage joins
// it to the literals beside it.
#define VELKARN_VERSION "0.0.0"
#endif

namespace velkarn::cli {

namespace {

// WriteManPage writes the same synopsis out again with font changes, so a change here needs one
// there.
constexpr std::string_view kUsage = "velkarn-cli COMMAND [OPTIONS] [ARGUMENTS]";

constexpr std::string_view kAbout =
    "Batch work on lists of domain names with the settings and word lists of the\n"
    "velkarn program.";

// The line breaks are laid out for the help, which prints them as they stand. Roff turns them into
// spaces for the man page, where roff fills the lines itself.
constexpr std::string_view kStandardInput =
    "With no FILE, or when FILE is -, split and filter read standard input. Gzip\n"
    "data (a .gz file, or any input that starts as one does) is decompressed as it\n"
    "is read; files of several members, as cat a.gz b.gz makes them, are read whole.\n"
    "Each input's text ends at its first zero byte.";

constexpr std::string_view kExitStatus =
    "Exit status: 0 on success, 1 when a file cannot be read or written, 2 for bad\n"
    "usage.";

struct CommandRow {
    std::string_view synopsis;
    std::string_view help;
};

// WriteRow indents what follows a line break in the help text, so a text needs no indent of its
// own and no break at its end.
constexpr CommandRow kCommands[] = {
    {"split [FILE...]", "print the names an import would add, one per line"},
    {"filter [OPTIONS] [FILE...]",
     "import the names, run the filter over them and print\n"
     "the output list, one name per line"},
    {"words show",
     "print the start, any and end words (and the exclude\n"
     "and watch words, when there are any)"},
    {"words add start|any|end|exclude|watch WORD...",
     "add words to a word list (cut at the separators as\n"
     "an import cuts them; no duplicates ignoring case)"},
    {"words remove start|any|end|exclude|watch WORD...", "remove words from a word list"},
    {"dump FILE",
     "print every list record of a saved lists file or\n"
     "word lists file"},
};

struct GroupTitle {
    OptionGroup group;
    std::string_view help;  // empty: the group's lines follow a blank line alone
    std::string_view man;
};

// The order here is the order of the sections in both outputs. An option whose group has no row is
// printed in neither.
constexpr GroupTitle kGroups[] = {
    {OptionGroup::Input, "Input (split, filter):", "Input (split, filter)"},
    {OptionGroup::Settings, "Settings (split, filter, words):", "Settings (split, filter, words)"},
    {OptionGroup::WordLists, "Word lists (filter, words):", "Word lists (filter, words)"},
    {OptionGroup::Filter,
     "Filter options (each sets a value of section \"Settings\" for this run):",
     "Filter options (each sets a value of section \"Settings\" for this run)"},
    {OptionGroup::MoreFilter, "More filter options:", "More filter options"},
    {OptionGroup::General, "", "General"},
};

// The left column of the help is this wide, after an indent of two.
constexpr size_t kIndent = 2;
constexpr size_t kColumn = 26;

std::string Spelling(const OptionInfo& info) {
    std::string text;
    if (!info.shortName.empty())
        text.append(info.shortName).append(", ");
    text.append(info.name);
    if (info.TakesValue())
        text.append(" ").append(info.placeholder);
    if (!info.optionalValue.empty())
        text.append("[=").append(info.optionalValue).append("]");
    return text;
}

// A left column and its text; a left column too wide for the text beside it
// stands on a line of its own.
void WriteRow(std::ostream& out, std::string_view left, std::string_view text) {
    const std::string indent(kIndent + kColumn, ' ');
    out << std::string(kIndent, ' ') << left;
    // The left column must be narrower than kColumn to leave a space before the text. "split
    // [FILE...]" has 15 characters and gets 11 spaces; "filter [OPTIONS] [FILE...]" has exactly
    // 26, so its text starts on the next line.
    if (left.size() < kColumn)
        out << std::string(kColumn - left.size(), ' ');
    else
        out << '\n' << indent;
    for (const char c : text) {
        out << c;
        if (c == '\n')
            out << indent;
    }
    out << '\n';
}

// Calls emit(spellings, help) for each row of a group: an option with its
// help and the options after it that share its line.
template <typename Emit>
void ForEachRow(OptionGroup group, Emit emit) {
    // Rows are runs of neighbours in the table, so its order decides which options share a line.
    // The group of the followers is not looked at: they go with the first. emit gets a half-open
    // pointer range into the table.
    const auto& options = AllOptions();
    for (size_t i = 0; i < options.size();) {
        const OptionInfo& first = options[i];
        size_t end = i + 1;
        while (end < options.size() && options[end].help == kSameRow)
            ++end;
        // An option described above is skipped together with the followers of its run. kSameRow
        // can turn up in first only at the head of the table, since elsewhere the loop above takes
        // it in.
        if (first.group == group && first.help != kDescribedAbove && first.help != kSameRow)
            emit(options.data() + i, options.data() + end, first.help);
        i = end;
    }
}

// Roff: a backslash is written \e, a minus sign \-, a double quote \(dq
// (so that it does not end a request's argument), and a line must not begin
// with a control character.
std::string Roff(std::string_view text, bool minusSigns) {
    // The result is a single line, so only its first character can stand at the start of one and
    // need the guard: ".com" becomes "\&.com", where \& prints nothing and hides the dot from
    // roff. minusSigns is for text to be typed, such as options and commands; prose keeps its
    // plain hyphens.
    std::string out;
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart && (c == '.' || c == '\''))
            out += "\\&";
        lineStart = false;
        // The \0 in the find recipe comes out as \e0; unescaped, roff would print it as a space.
        if (c == '\\')
            out += "\\e";
        else if (c == '"')
            out += "\\(dq";
        else if (c == '-' && minusSigns)
            out += "\\-";
        else if (c == '\n')
            out += ' ';
        else
            out += c;
    }
    return out;
}

// Has the same layout as Spelling, so the two have to change together. Names are bold and
// placeholders italic; \fR goes back to roman so that commas and brackets stay plain.
std::string ManSpelling(const OptionInfo& info) {
    std::string text;
    if (!info.shortName.empty())
        text.append("\\fB").append(Roff(info.shortName, true)).append("\\fR, ");
    text.append("\\fB").append(Roff(info.name, true)).append("\\fR");
    if (info.TakesValue())
        text.append(" \\fI").append(Roff(info.placeholder, false)).append("\\fR");
    if (!info.optionalValue.empty())
        text.append("[=\\fI").append(Roff(info.optionalValue, false)).append("\\fR]");
    return text;
}

void WriteParagraph(std::ostream& out, std::string_view text) {
    // The request needs a line to itself, and the text then starts a line, where the guard Roff
    // puts before a first dot matters.
    out << ".PP\n" << Roff(text, false) << '\n';
}

// The recipes of the man page: a command line and what it gives.
struct Example {
    std::string_view command;
    std::string_view what;
};
// Plain command lines, escaped for roff only when printed. Nothing checks them against the option
// table, so a renamed option has to be changed here as well.
constexpr Example kExamples[] = {
    {"velkarn-cli split names.txt", "The names an import would add, one per line."},
    {"velkarn-cli filter raw1.txt raw2.txt > out.txt",
     "Import, filter with the stored settings, print the output list."},
    {"cat huge.txt | velkarn-cli filter --min 3 --double --any-filter --any-word shop",
     "Standard input with settings changed for this run."},
    {"velkarn-cli filter --export in.txt > out.txt", "The export text: each name, a TAB, CR LF."},
    {"velkarn-cli filter --save-lists velkarn.dta in.txt", "Also write the lists for Prev List."},
    {"velkarn-cli filter --stats=json --stats-file stats.json in.txt > out.txt",
     "The counts per test and the output's distributions as JSON, in a file of their own."},
    {"velkarn-cli words add end .com .net", "Add end words to the word lists file."},
    {"velkarn-cli filter --exclude-filter --extensions com,co.uk --pattern CVCV in.txt",
     "Further filters: exclude words, extensions, a pattern."},
    {"velkarn-cli filter --ignore-chars \"\" --dictionary-words 2 in.txt",
     "Names made of two dictionary words (shopnow.com, not xqzt.com)."},
    {"velkarn-cli filter --ignore-chars \"\" --lookalikes keep --distance 1 today.zone.gz",
     "The names that look like a watch word (paypa1.com, arnazon.com)."},
    {"velkarn-cli filter com.zone.gz > out.txt", "The owner names of a gzipped DNS zone file."},
    {"velkarn-cli split --zone-owners delegations com.zone.gz", "A registry's registered names."},
    {"velkarn-cli split hosts easylist.txt", "The hosts of a hosts file and an adblock list."},
    {"velkarn-cli filter --min 1 --max 255 --ignore-chars \"\" --reject-list yesterday.zone.gz "
     "today.zone.gz > new.txt",
     "New registrations: the names of today's zone not in yesterday's."},
    {"velkarn-cli filter --keep-list watch.txt today.zone.gz",
     "Only the names of a watch list that are in today's zone."},
    {"find . -name '*.com' -printf '%f\\0' | velkarn-cli filter -z - | xargs -0 echo",
     "Names separated by NUL on input and output."},
};

constexpr std::string_view kEnvironment[][2] = {
    {"VELKARN_FILTER_THREADS",
     "The number of threads that test names (at most 16), instead of the count sized from the "
     "CPUs the process may use; 0 runs the whole filter on one thread."},
    {"XDG_CONFIG_HOME", "Where the settings store lies, in place of ~/.config when set."},
    {"XDG_DATA_HOME",
     "Where the per-user data folder lies (velkarn.flt, velkarn.dta), in place of ~/.local/share "
     "when set."},
};

constexpr std::string_view kFiles[][2] = {
    {"~/.config/Quorvel Technologies/velkarn.conf",
     "The settings the window writes and velkarn-cli reads (or the INI file of --settings); "
     "velkarn-cli never writes it."},
    {"velkarn.flt",
     "The word lists: beside the program, or where it cannot be written in "
     "~/.local/share/Quorvel Technologies/velkarn/ (or the file of --words)."},
    {"velkarn.dta",
     "The saved input and output lists, in the same folder (and --save-lists FILE)."},
};

}  // namespace

void WriteHelp(std::ostream& out) {
    out << "Usage: " << kUsage << "\n\n" << kAbout << "\n\nCommands:\n";
    for (const CommandRow& command : kCommands)
        WriteRow(out, command.synopsis, command.help);
    out << '\n' << kStandardInput << '\n';
    for (const GroupTitle& title : kGroups) {
        out << '\n';
        if (!title.help.empty())
            out << title.help << '\n';
        ForEachRow(title.group,
                   [&out](const OptionInfo* begin, const OptionInfo* end, std::string_view help) {
                       // Options that share a row form one left column, so WriteRow measures their
                       // joined width, commas included.
                       std::string left;
                       for (const OptionInfo* info = begin; info != end; ++info)
                           left.append(info == begin ? "" : ", ").append(Spelling(*info));
                       WriteRow(out, left, help);
                   });
    }
    out << '\n' << kExitStatus << '\n';
}

void WriteManPage(std::ostream& out) {
    out << ".TH VELKARN-CLI 1 \"\" \"velkarn-cli " VELKARN_VERSION "\" \"User Commands\"\n"
        << ".SH NAME\n"
        << "velkarn-cli \\- batch work on lists of domain names\n"
        << ".SH SYNOPSIS\n"
        << ".B velkarn-cli\n"
        << "\\fICOMMAND\\fR [\\fIOPTIONS\\fR] [\\fIARGUMENTS\\fR]\n"
        << ".SH DESCRIPTION\n"
        << Roff(kAbout, false) << '\n';
    WriteParagraph(out, kStandardInput);
    out << ".SH COMMANDS\n";
    // .TP takes the next line as the tag and what follows as its indented text, so a synopsis must
    // come out as one line, which Roff sees to.
    for (const CommandRow& command : kCommands)
        out << ".TP\n\\fB" << Roff(command.synopsis, false) << "\\fR\n"
            << Roff(command.help, false) << '\n';
    out << ".SH OPTIONS\n";
    for (const GroupTitle& title : kGroups) {
        // The quotes round Settings in a title become \(dq, so .SS does not take them for argument
        // quotes.
        out << ".SS " << Roff(title.man, false) << '\n';
        ForEachRow(title.group,
                   [&out](const OptionInfo* begin, const OptionInfo* end, std::string_view help) {
                       out << ".TP\n";
                       // The spellings stay on one line because .TP takes a single line as its
                       // tag; a break between them would move the rest into the text.
                       for (const OptionInfo* info = begin; info != end; ++info)
                           out << (info == begin ? "" : ", ") << ManSpelling(*info);
                       out << '\n' << Roff(help, false) << '\n';
                   });
    }
    out << ".SH EXIT STATUS\n";
    // Cuts off the label, which the section heading already gives: find returns 11, so the text
    // starts at 13 with "0 on success". kExitStatus has to keep its ": ", as npos plus 2 wraps
    // round to 1.
    WriteParagraph(out, kExitStatus.substr(kExitStatus.find(": ") + 2));
    out << ".SH EXAMPLES\n";
    // Minus signs are escaped in the command so that a line copied from the page has the character
    // the shell expects.
    for (const Example& e : kExamples)
        out << ".TP\n\\fB" << Roff(e.command, true) << "\\fR\n" << Roff(e.what, false) << '\n';
    out << ".SH ENVIRONMENT\n";
    for (const auto& [name, what] : kEnvironment)
        out << ".TP\n\\fB" << Roff(name, false) << "\\fR\n" << Roff(what, false) << '\n';
    out << ".SH FILES\n";
    for (const auto& [name, what] : kFiles)
        out << ".TP\n\\fI" << Roff(name, false) << "\\fR\n" << Roff(what, false) << '\n';
}

}  // namespace velkarn::cli
