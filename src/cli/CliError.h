#pragma once

#include <stdexcept>
#include <string>

namespace velkarn::cli {

// Exit codes of the tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFile = 1;   // a file that cannot be read or written
inline constexpr int kExitUsage = 2;  // bad arguments

// An error that ends the command with a message on standard error.
class CliError : public std::runtime_error {
public:
    CliError(int exitCode, const std::string& message)
        : std::runtime_error(message), m_exitCode(exitCode) {}

    static CliError Usage(const std::string& message) { return {kExitUsage, message}; }
    static CliError File(const std::string& message) { return {kExitFile, message}; }

    int ExitCode() const { return m_exitCode; }

private:
    int m_exitCode;
};

}  // namespace velkarn::cli
