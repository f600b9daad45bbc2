/*
 * Runs the command-line tool from raw arguments to exit status. The argc/argv form of RunCli
 * collects the arguments, decides whether progress is shown and calls the other form, which parses
 * them, answers help and version itself and passes the rest to Dispatch. Commands get their
 * streams through one CliContext, and the failures caught here end as a message from Warn on the
 * error stream plus a status. Results and messages thus stay on separate streams.
 */
#include "cli/Cli.h"

#if defined(_WIN32)
#include <io.h>
// The Windows runtime spells this call with an underscore and its headers give no STDERR_FILENO,
// so both names are mapped here and the code below needs no platform test.
#define VELKARN_ISATTY(fd) _isatty(fd)
#define VELKARN_STDERR_FD 2
#else
#include <unistd.h>
#define VELKARN_ISATTY(fd) isatty(fd)
#define VELKARN_STDERR_FD STDERR_FILENO
#endif

#include <exception>
#include <iostream>
#include <new>

#include "cli/CliError.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "core/storage/Archive.h"
#include "core/storage/ListFiles.h"
#include "platform/ProgramFolder.h"

#ifndef VELKARN_VERSION
// Used when the build defines no version. Any replacement must be a string literal too, because
// PrintVersion joins it to its neighbours at compile time.
#define VELKARN_VERSION "0.0.0"
#endif

namespace velkarn::cli {

namespace {

// The raw literal ends at the first closing parenthesis that is directly followed by a double
// quote, so the text must never hold that pair; a quote followed by a parenthesis, as after "Max
// Chars", is fine. The text is written by hand, not built from the option table, so a new or
// changed option has to be entered here as well. The exit statuses at its end must agree with what
// RunCli returns.
constexpr std::string_view kHelp = R"(Usage: velkarn-cli COMMAND [OPTIONS] [ARGUMENTS]

Batch work on lists of domain names with the settings and word lists of the
velkarn program.

Commands:
  split [FILE...]           print the names an import would add, one per line
  filter [OPTIONS] [FILE...]
                            import the names, run the filter over them and print
                            the output list, one name per line
  words show                print the start, any and end words (and the exclude
                            words, when there are any)
  words add start|any|end|exclude WORD...
                            add words to a word list (cut at the separators as
                            an import cuts them; no duplicates ignoring case)
  words remove start|any|end|exclude WORD...
                            remove words from a word list
  dump FILE                 print every list record of a saved lists file or
                            word lists file

With no FILE, or when FILE is -, split and filter read standard input. Gzip
data (a .gz file, or any input that starts as one does) is decompressed as it
is read; files of several members, as cat a.gz b.gz makes them, are read whole.
Each input's text ends at its first zero byte.

Input (split, filter):
  --zone                    the inputs are DNS zone files: the names are the
                            owner names of their records (the origin appended
                            to relative names, "@" the origin; $ORIGIN is
                            followed, $TTL skipped, $INCLUDE not followed)
  --text                    the inputs are text cut into names, even those
                            that look like zone files
  Without --zone or --text, an input is read as a zone file when its first line
  that is not blank or a comment is a $ORIGIN or $TTL line or a record of class
  IN ("shop 3600 IN A 1.2.3.4"), and as text otherwise.

Settings (split, filter, words):
  --settings FILE.ini       read the settings from this INI file instead of the
                            settings store of the velkarn program
  --defaults                ignore the settings store: every setting has its
                            default value
  --set "NAME=VALUE"        use VALUE for the setting NAME of section "Settings"
                            for this run, e.g. --set "Min Chars=3"; repeatable
  --separators S            the bytes that separate names ("Text Parse Token
                            String"); CR and LF always separate names

Word lists (filter, words):
  --words FILE              the word lists file (default: velkarn.flt in the
                            folder of the velkarn program); words also takes
                            --file FILE

Filter options (each sets a value of section "Settings" for this run):
  --min N, --max N          least and greatest name length ("Min Chars",
                            "Max Chars")
  --ignore-chars S          reject names that contain any byte of S ("Ignore
                            Chars"; "" rejects nothing)
  --double, --no-double     reject names with a doubled letter or digit, or do
                            not ("Ignore Double Char")
  --start-filter, --no-start-filter
                            names must begin with a start word ("Start Filter")
  --any-filter, --no-any-filter
                            names must hold an any word inside ("Any Filter")
  --end-filter, --no-end-filter
                            names must end with an end word ("End Filter")
  --qualify, --no-qualify   remove "http://", "www." and slashes before the
                            tests, or do not ("Proc-Qualify Names")
  --strip-tld, --no-strip-tld
                            cut output names before their first full stop
                            ("Proc-Strip TLD")
  --add-start W, --no-add-start
                            put W in front of output names ("Proc-Add At Start",
                            "Proc-Start Word")
  --add-end W, --no-add-end append W to output names ("Proc-Add At End",
                            "Proc-End Word")
  --append-full-domain, --no-append-full-domain
                            append the end word only to names without a full
                            stop, or to every name ("Proc-Append Full Domain")
  --exclude-filter, --no-exclude-filter
                            reject names that hold an exclude word anywhere
                            ("Exclude Filter")
  --extensions LIST         keep only names whose public suffix is in LIST,
                            e.g. com,net,co.uk ("Extension Filter"; "" keeps
                            every name)
  --strip-suffix            cut output names before their whole public suffix:
                            example.co.uk gives example ("Proc-Strip TLD" and
                            "Proc-Strip TLD Mode" 1)
  --pattern P               the label before the public suffix must fit P: L a
                            letter, N a digit, C a consonant, V a vowel, any
                            other character itself, e.g. CVCV ("Pattern")
  --match RE, --reject RE   keep only names in which RE finds a match, or
                            reject them ("Match Expression", "Reject
                            Expression"; RE2 syntax, linear time)
  --idn N                   international names take one form before the
                            tests: 0 as read, 1 ASCII (xn--), 2 Unicode ("IDN
                            Form"); a name that cannot be converted is rejected

More filter options:
  --start-word W, --any-word W, --end-word W
                            add W to this run's start, any or end words
                            (the word lists file is not changed); repeatable
  --exclude-word W          add W to this run's exclude words; repeatable
  --export                  print the export text: each name, a TAB, CR LF
  --save-lists FILE         also write the input and output lists to FILE in the
                            saved lists format (velkarn.dta), for Prev List
  --stats                   print on standard error how many names were read,
                            passed, and were rejected by each test

  -h, --help                show this help and exit
  --version                 show the version and exit

Exit status: 0 on success, 1 when a file cannot be read or written, 2 for bad
usage.
)";

// Each case returns the command's own status, which becomes the status of the run. The switch has
// no default label, so a compiler that warns about unhandled enumerators can point out a new
// command that was not added here.
int Dispatch(const CliContext& ctx, const CommandLine& cl) {
    switch (cl.command) {
        case Command::Split:
            return RunSplit(ctx, cl);
        case Command::Filter:
            return RunFilter(ctx, cl);
        case Command::Words:
            return RunWords(ctx, cl);
        case Command::Dump:
            return RunDump(ctx, cl);
        case Command::None:
            break;
    }
    // Reached through Command::None. Throwing instead of printing leaves the message and the
    // status to the handler in RunCli, as for other usage errors.
    throw CliError::Usage("no command given");
}

}  // namespace

void PrintHelp(std::ostream& out) {
    out << kHelp;
}

void PrintVersion(std::ostream& out) {
    // The three adjacent literals become one string, so a version of 0.0.0 prints as "velkarn-cli
    // 0.0.0".
    out << "velkarn-cli " VELKARN_VERSION "\n";
}

std::filesystem::path DefaultWordListsPath() {
    // Worked out anew on each call from the program folder, not from the current directory.
    return GetProgramFolder() / std::string(kWordListsFileName);
}

void Warn(const CliContext& ctx, const std::string& message) {
    // Keep the order of result and message when both go to one terminal.
    ctx.out.flush();
    // The prefix and the line end are added here, so callers pass the bare message. The flush
    // makes it appear at once even when err is a buffered stream.
    ctx.err << "velkarn-cli: " << message << '\n' << std::flush;
}

// Takes its streams as parameters and touches no global stream, so a caller can run the whole tool
// on string streams. Exceptions other than those caught below pass on to the caller.
int RunCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err, bool showProgress) {
    // Built before the try block because the handlers need it for Warn, even when parsing has
    // failed and there is no command line yet.
    const CliContext ctx{in, out, err, showProgress};
    try {
        // Parsing stays inside the try block so that a CliError it throws is reported like one
        // from a command.
        const CommandLine cl = CommandLine::Parse(args);
        // Help and version are answered before Dispatch, which would reject a line without a
        // command; that is why "velkarn-cli --help" works alone. When both are asked for, help
        // wins.
        if (cl.help) {
            PrintHelp(out);
            out.flush();
            return kExitOk;
        }
        if (cl.version) {
            PrintVersion(out);
            out.flush();
            return kExitOk;
        }
        return Dispatch(ctx, cl);
    } catch (const CliError& e) {
        // A CliError brings its own exit status, so this handler serves usage errors and others
        // alike. Only the usage status gets the hint about --help, which goes straight to err
        // since Warn has already flushed out and must not put its prefix before this line.
        Warn(ctx, e.what());
        if (e.ExitCode() == kExitUsage)
            err << "Try 'velkarn-cli --help' for more information.\n" << std::flush;
        return e.ExitCode();
    } catch (const ArchiveError& e) {
        Warn(ctx, e.what());
        // Archive errors carry no status here, so they all get the one for files that cannot be
        // read or written.
        return kExitFile;
    } catch (const std::bad_alloc&) {
        // Running out of memory shares the file status; it is caught here so that a huge input
        // ends with a message instead of an uncaught exception.
        Warn(ctx, "out of memory");
        return kExitFile;
    }
}

// Starts at index 1 to leave out the program name: for "velkarn-cli dump x" args holds "dump" and
// "x". With argc 0 or 1 it stays empty.
int RunCli(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    // The terminal test asks about the process's standard error, which says something about err
    // only when err is std::cerr itself, hence the comparison of addresses first. With a string
    // stream as err, progress stays off even when the process runs in a terminal; the same holds
    // for std::cerr redirected to a file.
    const bool progress = &err == &std::cerr && VELKARN_ISATTY(VELKARN_STDERR_FD);
    return RunCli(args, in, out, err, progress);
}

}  // namespace velkarn::cli
