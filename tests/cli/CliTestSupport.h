#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../core/TestUtil.h"
#include "cli/Cli.h"

namespace velkarn::test {

struct CliResult {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the tool in-process against string streams.
inline CliResult RunCliIn(const std::vector<std::string>& args, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    CliResult r;
    r.code = cli::RunCli(args, in, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// Runs the built binary as a process with the input on standard input.
inline CliResult RunCliProcess(const TempDir& dir, const std::vector<std::string>& args,
                               const std::string& input = {}) {
    const auto in = dir / "process.in";
    const auto out = dir / "process.out";
    const auto err = dir / "process.err";
    WriteFile(in, input);
    std::string cmd = ShellQuote(VELKARN_CLI_PATH);
    for (const std::string& a : args)
        cmd += " " + ShellQuote(a);
    cmd += " <" + ShellQuote(in.string()) + " >" + ShellQuote(out.string()) + " 2>" +
           ShellQuote(err.string());
    const int status = std::system(cmd.c_str());
    CliResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
}

}  // namespace velkarn::test
