#include "cli/Cli.h"

#if defined(_WIN32)
#include <io.h>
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
#include "cli/HelpText.h"
#include "core/list/ListFiles.h"
#include "core/storage/Archive.h"
#include "platform/ProgramFolder.h"

#ifndef VELKARN_VERSION
// Used when the build defines no version. Any replacement must be a string literal too, because
// PrintVersion joins it to its neighbours at compile time.
#define VELKARN_VERSION "0.0.0"
#endif

namespace velkarn::cli {

namespace {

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
    WriteHelp(out);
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
