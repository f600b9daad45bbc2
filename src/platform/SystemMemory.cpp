/*
 * Reports how much memory is available, from the system or from answers set by a test.
 * AvailableBytes looks at the injected answers first and calls AskSystem only when there are none.
 * An empty optional means the amount is unknown, as on platforms other than Windows and Linux. The
 * injected state is shared by the whole process and is not locked.
 */
#include "platform/SystemMemory.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace velkarn {

namespace {

struct Override {
    std::vector<std::optional<uint64_t>> answers;
    size_t next = 0;
};

Override& Injected() {
    static Override injected;
    return injected;
}

std::optional<uint64_t> AskSystem() {
#if defined(Q_OS_WIN)
    MEMORYSTATUSEX status{};
    // Windows requires the size to be filled in before the call.
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status))
        return std::nullopt;
    return static_cast<uint64_t>(status.ullAvailPhys);
#elif defined(Q_OS_LINUX)
    // Read with stdio, not a stream: this is asked every few megabytes of an
    // import and must stay cheap.
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f)
        return std::nullopt;
    std::optional<uint64_t> found;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kib = 0;
        // The label is 13 characters long; sscanf skips the blanks after it.
        if (std::strncmp(line, "MemAvailable:", 13) == 0 &&
            std::sscanf(line + 13, "%llu", &kib) == 1) {
            // The file counts in units of 1024 bytes: 2048 becomes 2097152.
            found = static_cast<uint64_t>(kib) * 1024;
            break;
        }
    }
    std::fclose(f);
    return found;
#else
    return std::nullopt;
#endif
}

}  // namespace

std::optional<uint64_t> SystemMemory::AvailableBytes() {
    Override& injected = Injected();
    if (injected.answers.empty())
        return AskSystem();
    // The index stops at the last answer: with two answers, successive calls use 0, 1, 1.
    const size_t at = std::min(injected.next++, injected.answers.size() - 1);
    return injected.answers[at];
}

namespace testing {
void SetAvailableMemory(std::vector<std::optional<uint64_t>> answers) {
    Injected() = {std::move(answers), 0};
}
void ClearAvailableMemory() {
    Injected() = {};
}
}  // namespace testing

}  // namespace velkarn
