#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../core/TestUtil.h"
#include "cli/Cli.h"
#include "core/list/WordLists.h"
#include "core/list/ListFiles.h"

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

// The options a text names: "--name" or "-h" standing as a word of its own
// (after a blank, a comma, "[" or "(" or at a line's start).
inline std::set<std::string> OptionsIn(const std::string& text) {
    static const std::regex option("(^|[\\s,\\[(])(-h|--[a-z][a-z0-9-]*[a-z0-9])");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        found.insert((*it)[2].str());
    return found;
}

// A test folder with an empty word lists file, so no run reads the user's;
// input files written into it, and filter arguments that use both.
class CliFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        CSerStringArray none(true);
        ASSERT_TRUE(SaveWordLists(m_words, WordLists{none, none, none}));
    }

    std::string Path(const char* name, const std::string& bytes) {
        const auto path = m_dir / name;
        WriteFile(path, bytes);
        return path.string();
    }

    std::vector<std::string> Filter(std::vector<std::string> args) {
        args.insert(args.begin(), {"filter", "--defaults", "--words", m_words.string()});
        return args;
    }

    TempDir m_dir;
    std::filesystem::path m_words = m_dir / "words.flt";
};

}  // namespace velkarn::test
