/*
 * Keeps the command line's options as one table of data and turns a given option into a change of
 * RunOptions. An entry pairs an option's name, help, group and commands with its effect, a plain
 * function. Some effects write a RunOptions field, others hand the option to o.settings, and a few
 * check or translate the argument first and throw a usage error for what they refuse. The effects
 * share one RunOptions, so a clash between two options is found by the one applied second. The
 * table is built once, at its first use, and FindOption searches it.
 */
#include "cli/OptionTable.h"

#include "cli/CliError.h"
#include "cli/CommandLine.h"
#include "cli/RunOptions.h"
#include "core/input/CsvReader.h"

namespace velkarn::cli {

namespace {

namespace s = settings;

// A union of command bits: an option that carries it belongs to split, filter and words alike.
// --help and --version carry kForAll instead.
constexpr unsigned kForSettings = kForSplit | kForFilter | kForWords;

using Group = OptionGroup;

// The effects; each option names one.
void ApplyIniFile(RunOptions& o, const Option& opt) {
    o.settings.UseIniFile(opt.value);
}
// The option has no argument, so the second parameter stays unnamed; it is there because the table
// holds effects of one signature.
void ApplyDefaults(RunOptions& o, const Option&) {
    o.settings.UseDefaults();
}
void ApplyPreset(RunOptions& o, const Option& opt) {
    o.settings.UsePreset(opt.value);
}
// Takes the whole option, not its value alone, and leaves the NAME=VALUE text to o.settings: for
// --set "Min Chars=3" nothing here has looked at the name or the number.
void ApplySet(RunOptions& o, const Option& opt) {
    o.settings.TakeSet(opt);
}
// One effect serves the many options that only set values. It need not know which setting is
// meant, since the option's table entry lists the assignments: --min 3 and --no-double both arrive
// here, and their entries tell them apart.
void ApplySettings(RunOptions& o, const Option& opt) {
    o.settings.TakeAssignments(opt);
}
// Shared by --words and --file, so the two are one option under two names; when both are given,
// the later one replaces the earlier.
void ApplyWordsFile(RunOptions& o, const Option& opt) {
    o.wordsFile = opt.value;
}
// The word options append, so repeating one adds up: --start-word a --start-word b leaves a and b,
// in that order. An assignment would keep the last word alone.
void ApplyStartWord(RunOptions& o, const Option& opt) {
    o.startWords.push_back(opt.value);
}
void ApplyAnyWord(RunOptions& o, const Option& opt) {
    o.anyWords.push_back(opt.value);
}
void ApplyEndWord(RunOptions& o, const Option& opt) {
    o.endWords.push_back(opt.value);
}
void ApplyExcludeWord(RunOptions& o, const Option& opt) {
    o.excludeWords.push_back(opt.value);
}
void ApplyWatchWord(RunOptions& o, const Option& opt) {
    o.watchWords.push_back(opt.value);
}
// Keeps the file's name, not its words: the file is not opened at this point, so a missing one
// goes unnoticed here.
void ApplyWatchList(RunOptions& o, const Option& opt) {
    o.watchLists.push_back(opt.value);
}
void ApplyLookalikes(RunOptions& o, const Option& opt) {
    // The setting holds a number while the option takes a word, so a copy of the option gets the
    // number as its value. The option passed in is const and keeps the word as typed, which the
    // error message quotes.
    Option mapped = opt;
    // The match is exact and minds case: reject becomes 2, while Reject, an empty value or a bare
    // 2 ends in the usage error.
    if (opt.value == "off")
        mapped.value = "0";
    else if (opt.value == "keep")
        mapped.value = "1";
    else if (opt.value == "reject")
        mapped.value = "2";
    else
        throw CliError::Usage("option '--lookalikes' takes keep, reject or off, not '" + opt.value +
                              "'");
    // The entry's one assignment, made by SetsFromArgument for s::kLookalikes, takes the mapped
    // value, so --lookalikes keep sets it to 1.
    o.settings.TakeAssignments(mapped);
}
// Works as ApplyLookalikes does, with two words: all gives 0 and delegations gives 1.
// TakeAssignments must get the mapped copy, or the setting would receive the word instead of the
// number.
void ApplyZoneOwners(RunOptions& o, const Option& opt) {
    Option mapped = opt;
    if (opt.value == "all")
        mapped.value = "0";
    else if (opt.value == "delegations")
        mapped.value = "1";
    else
        throw CliError::Usage("option '--zone-owners' takes all or delegations, not '" + opt.value +
                              "'");
    o.settings.TakeAssignments(mapped);
}
// The names serve the error messages only. Whatever is neither Zone nor Hosts comes out as --text,
// so Detect must not be passed: SetForm and RefuseColumnWithForm test for it before they ask for a
// name.
const char* FormOptionName(InputForm f) {
    return f == InputForm::Zone ? "--zone" : f == InputForm::Hosts ? "--hosts" : "--text";
}
// A column makes every input a CSV or TSV file, which a forced form
// contradicts: refused rather than one of the two silently winning, the
// options named in the order given.
void RefuseColumnWithForm(const RunOptions& o, bool columnLast) {
    // Both sides call this after storing their own choice, so whichever option comes second sees
    // the first. Detect means that no form was forced, and then a column is no contradiction.
    if (!o.column || o.form == InputForm::Detect)
        return;
    const std::string form = FormOptionName(o.form);
    // columnLast tells that --column is the option being applied now, so it is named second:
    // --zone --column 2 is reported as '--zone' and '--column', and --column 2 --zone the other
    // way round.
    const std::string first = columnLast ? form : "--column";
    const std::string second = columnLast ? "--column" : form;
    throw CliError::Usage("options '" + first + "' and '" + second + "' cannot be used together");
}
void ApplyColumn(RunOptions& o, const Option& opt) {
    // Two kinds of argument are refused: one that is empty or holds only spaces and tabs, and one
    // of digits alone for which ColumnNumber gives SIZE_MAX. An empty value meets the first test,
    // so ColumnNumber is not asked about it. A value such as 3a holds a byte that is no digit and
    // passes as a header name.
    if (opt.value.find_first_not_of(" \t") == std::string::npos ||
        (opt.value.find_first_not_of("0123456789") == std::string::npos &&
         CsvReader::ColumnNumber(opt.value) == SIZE_MAX))
        throw CliError::Usage(
            "option '--column' takes a column number from 1 or a header name, "
            "not '" +
            opt.value + "'");
    o.settings.TakeAssignments(opt);
    // Set before the call below, which returns at once while the flag is false and would then miss
    // a form forced earlier. o.form itself stays as it was: a column does not count as a forced
    // form.
    o.column = true;
    RefuseColumnWithForm(o, true);
}
// The file names gather in the order given. The setting that can also name such a list is not
// touched, so a file from the command line adds to that one and does not replace it.
void ApplyRejectList(RunOptions& o, const Option& opt) {
    o.rejectLists.push_back(opt.value);
}
void ApplyKeepList(RunOptions& o, const Option& opt) {
    o.keepLists.push_back(opt.value);
}
void ApplyExport(RunOptions& o, const Option&) {
    o.exportText = true;
}
void ApplySaveLists(RunOptions& o, const Option& opt) {
    o.saveLists = opt.value;
}
void ApplyStats(RunOptions& o, const Option& opt) {
    // The value is optional: an empty one stands for plain --stats, and json is the one word
    // accepted, so --stats=xml throws.
    if (!opt.value.empty() && opt.value != "json")
        throw CliError::Usage("option '--stats' takes no value or =json, not '" + opt.value + "'");
    o.stats = true;
    // Set anew by each --stats and not just switched on, so the last one decides: --stats=json
    // --stats gives the plain form.
    o.statsJson = !opt.value.empty();
}
// Turns the statistics on by itself, so --stats is not needed beside it. statsJson is left alone,
// which makes the order free: --stats=json has its effect whether it stands before or after
// --stats-file.
void ApplyStatsFile(RunOptions& o, const Option& opt) {
    o.stats = true;  // plain unless --stats=json asks for the JSON
    o.statsFile = opt.value;
}
// Takes the entry by value and returns the changed copy, so that a field the makers below have no
// parameter for can be set inside the table's initialiser, as --idn does for its values 0 1 2.
OptionInfo WithValues(OptionInfo info, std::string_view values) {
    info.values = values;
    return info;
}
// One form for every input: two that say otherwise are a mistake, not a
// choice of the last one.
void SetForm(RunOptions& o, InputForm form) {
    // Repeating one form is accepted: --zone --zone passes, whereas --zone --hosts throws and
    // names the earlier option first.
    if (o.form != InputForm::Detect && o.form != form)
        throw CliError::Usage(std::string("options '") + FormOptionName(o.form) + "' and '" +
                              FormOptionName(form) + "' cannot be used together");
    // Stored before the check against --column, because that check reads o.form: run first, it
    // would still see Detect and find no clash. The false passed to it says that the form is the
    // later of the two options.
    o.form = form;
    RefuseColumnWithForm(o, false);
}
void ApplyJsonLines(RunOptions& o, const Option&) {
    o.jsonl = true;
}
void ApplyExplain(RunOptions& o, const Option&) {
    o.explain = true;
}
void ApplyZone(RunOptions& o, const Option&) {
    SetForm(o, InputForm::Zone);
}
void ApplyText(RunOptions& o, const Option&) {
    SetForm(o, InputForm::Text);
}
void ApplyHosts(RunOptions& o, const Option&) {
    SetForm(o, InputForm::Hosts);
}
void ApplyZeroTerminated(RunOptions& o, const Option&) {
    o.zeroTerminated = true;
}
// This effect and the two after it hand their arguments on as typed; a stage's name or a number is
// neither checked nor converted at this point.
void ApplyStage(RunOptions& o, const Option& opt) {
    o.stage = opt.value;
}
void ApplyBlockOffset(RunOptions& o, const Option& opt) {
    o.blockOffset = opt.value;
}
void ApplyInputNumber(RunOptions& o, const Option& opt) {
    o.inputNumber = opt.value;
}
// Only notes that the option was given. Its help ties it to --stage=dedup, but o.stage is not
// looked at here, so the two may come in either order.
void ApplyStageNames(RunOptions& o, const Option&) {
    o.stageNames = true;
}

// An option with an effect of its own.
OptionInfo Acts(std::string_view name, std::string_view placeholder, unsigned commands, Group group,
                void (*apply)(RunOptions&, const Option&), std::string_view help) {
    // The values stand in the order of OptionInfo's fields, so a field added or moved there has to
    // be followed here and in Sets. The empty braces are the assignments, of which such an option
    // has none, and false is the integer mark.
    return {name, placeholder, commands, group, help, {}, false, apply};
}

// An option that sets values of section "Settings": a fixed value, or the
// argument where fromArgument is set.
OptionInfo Sets(std::string_view name, std::string_view placeholder,
                std::array<SettingAssignment, 2> sets, std::string_view help,
                bool integer = false) {
    // An entry starts as a filter option of group Filter; MakeOptions overwrites commands, group
    // or apply afterwards where an option differs. The array has two places, so one option sets at
    // most two settings.
    return {name, placeholder, kForFilter, Group::Filter, help, sets, integer, &ApplySettings};
}

// A filter option that sets one value of section "Settings" to a fixed value.
OptionInfo SetsTo(std::string_view name, const SettingDef& def, std::string_view value,
                  std::string_view help) {
    // One assignment fills the first place of the array and the second is left empty. The
    // placeholder is empty as well, since the value comes from the table: --double writes 1 and
    // --no-double writes 0 to the same setting.
    return Sets(name, {}, {SettingAssignment{&def, value, false}}, help);
}

// A filter option whose argument becomes the value of a setting.
OptionInfo SetsFromArgument(std::string_view name, std::string_view placeholder,
                            const SettingDef& def, std::string_view help, bool integer = false) {
    // The assignment's own value stays empty because true puts the argument in its place: --min 3
    // gives s::kMinChars the value 3. The integer mark is set for options such as --min and
    // --distance, whose arguments are numbers.
    return Sets(name, placeholder, {SettingAssignment{&def, {}, true}}, help, integer);
}

// Together with Argument it lets one option set two values: --add-start my sets s::kAddAtStart to
// 1 and s::kStartWord to my. The address of def is stored, so a setting passed to either of them
// has to outlive the table.
SettingAssignment Fixed(const SettingDef& def, std::string_view value) {
    return {&def, value, false};
}

SettingAssignment Argument(const SettingDef& def) {
    return {&def, {}, true};
}

// Options that need fields the makers take no parameter for are first built as variables and
// adjusted, then copied into the list at the end. The order of that list is also the order in
// which FindOption searches.
std::vector<OptionInfo> MakeOptions() {
    // Beside the filter options, the separators concern every command that
    // cuts text into names.
    OptionInfo separators = SetsFromArgument("--separators", "S", s::kTextParseTokenString,
                                             "the bytes that separate names (\"Text Parse Token\n"
                                             "String\"); CR and LF always separate names");
    // Sets marks an entry for filter alone; without this line split and words would not be among
    // the option's commands.
    separators.commands = kForSettings;
    separators.group = Group::Settings;
    OptionInfo urls = SetsTo("--urls", s::kImportUrls, "1",
                             "a URL (http://shop.com/a?b, mailto:x@shop.com)\n"
                             "gives its host name alone, or is cut at the\n"
                             "separators (\"Import URLs\")");
    // kSameRow stands where a help text would, for an option that shares the row of the one before
    // it, so noUrls is listed directly after urls.
    OptionInfo noUrls = SetsTo("--no-urls", s::kImportUrls, "0", kSameRow);
    // Going through pointers changes the two variables themselves; a loop over copies would leave
    // both entries marked for filter and group Filter.
    for (OptionInfo* o : {&urls, &noUrls}) {
        o->commands = kForSettings;
        o->group = Group::Settings;
    }
    // The effect is null, as it is for --version, since neither changes RunOptions. Code that
    // applies options must therefore not call apply on these two entries.
    OptionInfo help =
        Acts("--help", {}, kForAll, Group::General, nullptr, "show this help and exit");
    // FindOption compares this beside the long name, so -h and --help lead to the same entry.
    help.shortName = "-h";
    OptionInfo stats = Acts("--stats", {}, kForFilter, Group::MoreFilter, &ApplyStats,
                            "print on standard error how many names were read,\n"
                            "passed, and were rejected by each test; =json: the\n"
                            "same counts, the output names by length and the top\n"
                            "20 extensions as one JSON object");
    // The placeholder is empty because --stats also stands alone. ApplyStats accepts this same
    // word, so the two have to change together.
    stats.optionalValue = "json";
    OptionInfo lookalikes =
        SetsFromArgument("--lookalikes", "MODE", s::kLookalikes,
                         "keep: keep only names that look like a watch word;\n"
                         "reject: reject them; off: no test (\"Lookalikes\" 1,\n"
                         "2, 0). A name matches when what precedes its public\n"
                         "suffix holds the word, or a label or hyphen-separated\n"
                         "part of it is within the distance of the word,\n"
                         "before or after folding lookalike characters (0 o,\n"
                         "1 l, rn m, and Unicode's confusables), with accents\n"
                         "off and xn-- labels decoded");
    // Replaces ApplySettings, which would pass on the word itself. The assignment to
    // s::kLookalikes made above stays in the entry, and ApplyLookalikes still relies on it.
    lookalikes.apply = &ApplyLookalikes;
    // The words are parted by spaces and are those ApplyLookalikes compares with; a new mode needs
    // its place in both, and in the help above.
    lookalikes.values = "keep reject off";
    OptionInfo zoneOwners = SetsFromArgument("--zone-owners", "WHICH", s::kZoneOwners,
                                             "which owners of a zone give names: all (the\n"
                                             "default), or delegations, the owners of NS\n"
                                             "records below the zone's apex: a registry's\n"
                                             "registered names, without the hosts of its glue\n"
                                             "(\"Zone Owners\" 0, 1)");
    // Arranged as --lookalikes is: the effect turns the word into a number for the assignment made
    // above, and the values listed next must agree with the words it knows.
    zoneOwners.apply = &ApplyZoneOwners;
    zoneOwners.values = "all delegations";
    zoneOwners.commands = kForSplit | kForFilter;
    zoneOwners.group = Group::Input;
    OptionInfo zeroTerminated =
        Acts("--zero-terminated", {}, kForSplit | kForFilter, Group::Input, &ApplyZeroTerminated,
             "the names of the inputs are apart by zero bytes\n"
             "(find -print0), and each name printed is followed\n"
             "by a zero byte instead of its line end (also with\n"
             "--export)");
    zeroTerminated.shortName = "-z";
    OptionInfo column = SetsFromArgument("--column", "N|NAME", s::kImportColumn,
                                         "the inputs and the reject and keep lists are CSV\n"
                                         "or TSV files: the names are the cells of column N\n"
                                         "(1 the first) or of the column headed NAME in\n"
                                         "the first row (\"Import Column\")");
    // This effect adds the check of the argument and of a forced form; the value still reaches
    // s::kImportColumn through the entry's assignment.
    column.apply = &ApplyColumn;
    column.commands = kForSplit | kForFilter;
    column.group = Group::Input;

    // Options of one group stand together, and one with kSameRow comes right after the row it
    // shares: --max after --min, --any-word and --end-word after --start-word. A new entry should
    // not part them. The variables above are copied here, so changes to them must come before this
    // point. Several options may write one setting: --strip-tld sets s::kStripTld alone, while
    // --strip-suffix also sets s::kStripTldMode to 1.
    return {
        Acts("--zone", {}, kForSplit | kForFilter, Group::Input, &ApplyZone,
             "the inputs are DNS zone files: the names are the\n"
             "owner names of their records (the origin appended\n"
             "to relative names, \"@\" the origin; $ORIGIN is\n"
             "followed, $TTL skipped, $INCLUDE not followed)"),
        Acts("--text", {}, kForSplit | kForFilter, Group::Input, &ApplyText,
             "the inputs are text cut into names, even those\n"
             "that look like zone files. With neither --zone nor\n"
             "--text, an input is read as a zone file when its\n"
             "first line that is not blank or a comment is a\n"
             "$ORIGIN or $TTL line or a record of class IN\n"
             "(\"shop 3600 IN A 1.2.3.4\"), and as text otherwise"),
        zoneOwners,
        Acts("--hosts", {}, kForSplit | kForFilter, Group::Input, &ApplyHosts,
             "the inputs are hosts files or adblock lists: each\n"
             "entry gives its host (\"0.0.0.0 ads.example.com\",\n"
             "\"||ads.example.com^\"); addresses, comments, allow\n"
             "rules (@@) and options give nothing. Without it an\n"
             "input is read so when its first line that is not\n"
             "blank or a comment (# or !) is such an entry"),
        zeroTerminated,
        column,

        Acts("--settings", "FILE.ini", kForSettings, Group::Settings, &ApplyIniFile,
             "read the settings from this INI file instead of the\n"
             "settings store of the velkarn program"),
        Acts("--defaults", {}, kForSettings, Group::Settings, &ApplyDefaults,
             "ignore the settings store: every setting has its\n"
             "default value"),
        Acts("--set", "\"NAME=VALUE\"", kForSettings, Group::Settings, &ApplySet,
             "use VALUE for the setting NAME of section \"Settings\"\n"
             "for this run, e.g. --set \"Min Chars=3\"; repeatable"),
        separators,
        urls,
        noUrls,
        Acts("--preset", "NAME", kForSettings, Group::Settings, &ApplyPreset,
             "start from the settings of the preset NAME (Investor,\n"
             "\"Lookalike Hunt\", \"New Registrations\", or one saved\n"
             "in the window); the other options change it"),

        Acts("--words", "FILE", kForFilter | kForWords, Group::WordLists, &ApplyWordsFile,
             "the word lists file (default: velkarn.flt in the\n"
             "folder of the velkarn program); words also takes\n"
             "--file FILE"),
        Acts("--file", "FILE", kForWords, Group::WordLists, &ApplyWordsFile, kDescribedAbove),

        SetsFromArgument("--min", "N", s::kMinChars,
                         "least and greatest name length (\"Min Chars\",\n"
                         "\"Max Chars\")",
                         true),
        SetsFromArgument("--max", "N", s::kMaxChars, kSameRow, true),
        SetsFromArgument("--ignore-chars", "S", s::kIgnoreChars,
                         "reject names that contain any byte of S (\"Ignore\n"
                         "Chars\"; \"\" rejects nothing)"),
        SetsTo("--double", s::kIgnoreDoubleChar, "1",
               "reject names with a doubled letter or digit, or do\n"
               "not (\"Ignore Double Char\")"),
        SetsTo("--no-double", s::kIgnoreDoubleChar, "0", kSameRow),
        SetsTo("--start-filter", s::kStartFilter, "1",
               "names must begin with a start word (\"Start Filter\")"),
        SetsTo("--no-start-filter", s::kStartFilter, "0", kSameRow),
        SetsTo("--any-filter", s::kAnyFilter, "1",
               "names must hold an any word inside (\"Any Filter\")"),
        SetsTo("--no-any-filter", s::kAnyFilter, "0", kSameRow),
        SetsTo("--end-filter", s::kEndFilter, "1",
               "names must end with an end word (\"End Filter\")"),
        SetsTo("--no-end-filter", s::kEndFilter, "0", kSameRow),
        SetsTo("--qualify", s::kQualifyNames, "1",
               "remove \"http://\", \"www.\", slashes and a final\n"
               "full stop before the tests, or do not (\"Proc-Qualify\n"
               "Names\")"),
        SetsTo("--no-qualify", s::kQualifyNames, "0", kSameRow),
        SetsTo("--clean-start-only", s::kQualifyStartOnly, "1",
               "qualify only the start: remove \"http://\",\n"
               "\"https://\" and \"www.\" at the start of a name and the\n"
               "path after its host, so mywww.com stays; or remove\n"
               "them wherever they stand (\"Qualify Start Only\")"),
        SetsTo("--no-clean-start-only", s::kQualifyStartOnly, "0", kSameRow),
        SetsTo("--strip-tld", s::kStripTld, "1",
               "cut output names before their first full stop\n"
               "(\"Proc-Strip TLD\")"),
        SetsTo("--no-strip-tld", s::kStripTld, "0", kSameRow),
        Sets("--add-start", "W", {Fixed(s::kAddAtStart, "1"), Argument(s::kStartWord)},
             "put W in front of output names (\"Proc-Add At Start\",\n"
             "\"Proc-Start Word\")"),
        SetsTo("--no-add-start", s::kAddAtStart, "0", kSameRow),
        Sets("--add-end", "W", {Fixed(s::kAddAtEnd, "1"), Argument(s::kEndWord)},
             "append W to output names (\"Proc-Add At End\",\n"
             "\"Proc-End Word\")"),
        SetsTo("--no-add-end", s::kAddAtEnd, "0", kSameRow),
        SetsTo("--append-full-domain", s::kAppendFullDomain, "1",
               "append the end word only to names without a full\n"
               "stop, or to every name (\"Proc-Append Full Domain\")"),
        SetsTo("--no-append-full-domain", s::kAppendFullDomain, "0", kSameRow),
        SetsTo("--exclude-filter", s::kExcludeFilter, "1",
               "reject names that hold an exclude word anywhere\n"
               "(\"Exclude Filter\")"),
        SetsTo("--no-exclude-filter", s::kExcludeFilter, "0", kSameRow),
        SetsFromArgument("--extensions", "LIST", s::kExtensionFilter,
                         "keep only names whose public suffix is in LIST,\n"
                         "e.g. com,net,co.uk (\"Extension Filter\"; \"\" keeps\n"
                         "every name)"),
        Sets("--strip-suffix", {}, {Fixed(s::kStripTld, "1"), Fixed(s::kStripTldMode, "1")},
             "cut output names before their whole public suffix:\n"
             "example.co.uk gives example (\"Proc-Strip TLD\" and\n"
             "\"Proc-Strip TLD Mode\" 1)"),
        SetsFromArgument("--suffix-list", "FILE", s::kSuffixList,
                         "the public suffix list --extensions, --strip-suffix\n"
                         "and --pattern use (\"Public Suffix List\"; \"\" the\n"
                         "system's)"),
        SetsFromArgument("--pattern", "P", s::kPattern,
                         "the label before the public suffix must fit P: L a\n"
                         "letter, N a digit, C a consonant, V a vowel, any\n"
                         "other character itself, e.g. CVCV (\"Pattern\")"),
        SetsTo("--test-label-only", s::kTestLabelOnly, "1",
               "the length, doubled-letter and start, any and end\n"
               "word tests look only at the label before the public\n"
               "suffix: brand.cc passes --double (\"Test Label\n"
               "Only\")"),
        SetsTo("--no-test-label-only", s::kTestLabelOnly, "0", kSameRow),
        SetsFromArgument("--match", "RE", s::kMatchExpression,
                         "keep only names in which RE finds a match, or\n"
                         "reject them (\"Match Expression\", \"Reject\n"
                         "Expression\"; RE2 syntax, linear time)"),
        SetsFromArgument("--reject", "RE", s::kRejectExpression, kSameRow),
        WithValues(SetsFromArgument("--idn", "N", s::kIdnForm,
                                    "international names take one form before the\n"
                                    "tests: 0 as read, 1 ASCII (xn--), 2 Unicode (\"IDN\n"
                                    "Form\"); a name that cannot be converted is rejected",
                                    true),
                   "0 1 2"),
        Acts("--reject-list", "FILE", kForFilter, Group::Filter, &ApplyRejectList,
             "reject names found in FILE (\"Reject List\"), or keep\n"
             "only names found in it (\"Keep List\"); FILE is read\n"
             "as an input is and its names cleaned as input names\n"
             "are (case, http://, www.); repeatable: the names of\n"
             "all the files, and of the file the setting names"),
        Acts("--keep-list", "FILE", kForFilter, Group::Filter, &ApplyKeepList, kSameRow),
        SetsFromArgument("--dictionary-words", "N", s::kDictionaryWords,
                         "the label before the public suffix must split\n"
                         "wholly into at most N words of the dictionary;\n"
                         "hyphens separate words, digits are none (\"Dictionary\n"
                         "Words\"; 0 no test)",
                         true),
        SetsFromArgument("--dictionary", "FILE", s::kDictionary,
                         "the dictionary, one word a line; words shorter\n"
                         "than \"Dictionary Min Length\" (3) are not used\n"
                         "(\"Dictionary\"; \"\" the system's English word list)"),
        lookalikes,
        SetsFromArgument("--distance", "D", s::kLookalikeDistance,
                         "the edits (a letter added, removed, replaced, or\n"
                         "two swapped) that still make a lookalike, 0 to 3,\n"
                         "for every watch word without its own (paypal:2)\n"
                         "(\"Lookalike Distance\"; unset: 0 below 5 letters,\n"
                         "1 up to 8, 2 beyond)",
                         true),
        SetsTo("--valid-hostnames", s::kValidHostNames, "1",
               "reject names that are no host names: labels of\n"
               "letters, digits and hyphens, no hyphen at either\n"
               "end, 1 to 63 bytes in ASCII (xn--) form, 253 bytes in\n"
               "all, xn-- labels that decode, no IP address (\"Valid\n"
               "Host Names\")"),
        SetsTo("--no-valid-hostnames", s::kValidHostNames, "0", kSameRow),

        Acts("--start-word", "W", kForFilter, Group::MoreFilter, &ApplyStartWord,
             "add W to this run's start, any or end words\n"
             "(the word lists file is not changed); repeatable"),
        Acts("--any-word", "W", kForFilter, Group::MoreFilter, &ApplyAnyWord, kSameRow),
        Acts("--end-word", "W", kForFilter, Group::MoreFilter, &ApplyEndWord, kSameRow),
        Acts("--exclude-word", "W", kForFilter, Group::MoreFilter, &ApplyExcludeWord,
             "add W to this run's exclude words; repeatable"),
        Acts("--watch-word", "W", kForFilter, Group::MoreFilter, &ApplyWatchWord,
             "add W to this run's watch words; repeatable"),
        Acts("--watch-list", "FILE", kForFilter, Group::MoreFilter, &ApplyWatchList,
             "add the watch words of FILE, one a line (# starts a\n"
             "comment), to this run's, after those of the file\n"
             "\"Watch List\" names; repeatable"),
        Acts("--export", {}, kForFilter, Group::MoreFilter, &ApplyExport,
             "print the export text: each name, a TAB, CR LF"),
        Acts("--jsonl", {}, kForFilter, Group::MoreFilter, &ApplyJsonLines,
             "print each output name as one JSON object a line,\n"
             "{\"name\": ...}, with \"lookalike\": {\"watch word\",\n"
             "\"distance\", \"kind\"} when --lookalikes keep kept it\n"
             "(kind: contains, edit, confusable, accent, punycode),\n"
             "and \"words\": [...] when --dictionary-words split it"),
        Acts("--explain", {}, kForFilter, Group::MoreFilter, &ApplyExplain,
             "print every input name, a TAB and the test that\n"
             "rejected it, or kept (a TAB and the watch word for\n"
             "a lookalike), or duplicate, instead of the output"),
        Acts("--save-lists", "FILE", kForFilter, Group::MoreFilter, &ApplySaveLists,
             "also write the input and output lists to FILE in the\n"
             "saved lists format (velkarn.dta), for Prev List"),
        stats,
        Acts("--stats-file", "FILE", kForFilter, Group::MoreFilter, &ApplyStatsFile,
             "write the statistics (plain, or those of\n"
             "--stats=json) to FILE, replaced whole, instead of\n"
             "standard error"),

        // The stages a cluster runs on blocks of the input (docs/cluster.md).
        Acts("--stage", "STAGE", kForFilter, Group::MoreFilter, &ApplyStage,
             "test: print a record for each name that passes,\n"
             "without dropping duplicates: its position, the\n"
             "folded name that decides duplicates and the name;\n"
             "dedup: read such records, keep the first of each\n"
             "folded name and print them in input order;\n"
             "detect: print the form of each input (text, zone,\n"
             "hosts or csv)"),
        Acts("--input-number", "N", kForFilter, Group::MoreFilter, &ApplyInputNumber,
             "the block's input and the byte where it starts in\n"
             "that input, the first fields of its records"),
        Acts("--block-offset", "BYTES", kForFilter, Group::MoreFilter, &ApplyBlockOffset, kSameRow),
        Acts("--names", {}, kForFilter, Group::MoreFilter, &ApplyStageNames,
             "with --stage=dedup, print the names alone"),

        help,
        Acts("--version", {}, kForAll, Group::General, nullptr, "show the version and exit"),
    };
}

}  // namespace

const std::vector<OptionInfo>& AllOptions() {
    // A static local is built at the first call, and only once even when several threads arrive
    // together. The vector is const and not rebuilt, so pointers into it, such as those FindOption
    // returns, stay good for the rest of the run.
    static const std::vector<OptionInfo> options = MakeOptions();
    return options;
}

// Compares whole names, dashes included: --mi does not find --min, and a name with =VALUE still
// attached finds nothing. The first match wins, so a name entered twice would hide the later
// entry. The pointer leads into the shared table and is not the caller's to free; null means that
// there is no such option.
const OptionInfo* FindOption(std::string_view name) {
    // The test for an empty short name matters when name is empty: without it, "" would equal the
    // missing short name of --zone, the first entry, and find that option instead of none.
    for (const OptionInfo& info : AllOptions())
        if (info.name == name || (!info.shortName.empty() && info.shortName == name))
            return &info;
    return nullptr;
}

}  // namespace velkarn::cli
