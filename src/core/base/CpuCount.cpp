/*
 * Works out how many CPUs this process may use: those its affinity mask allows, lowered to the
 * tightest control group quota. UsableCpuCount() counts the mask and hands a file reader to the
 * two-argument form, which finds the process's groups, then where they are mounted, then reads the
 * quota files from the group's folder up to the mount point. A quota that cannot be read or parsed
 * counts as none, so a failure there leaves the affinity count. The result is at least 1.
 */
#include "core/base/CpuCount.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>

#include <cerrno>
#endif

namespace velkarn {

namespace {

// Empty parts are kept: "a,,b" gives three parts and an empty text gives one, so the result has at
// least one element. The parts are views into text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char at) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t end = text.find(at);
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return parts;
        text.remove_prefix(end + 1);
    }
}

// The whole text must be a number once trailing newlines and blanks are gone: "100000\n" gives
// 100000, while "max", an empty text or a number too large for long long gives nothing.
std::optional<long long> Number(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    long long n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

// CPUs a quota of `quota` microseconds every `period` gives, rounded up;
// nothing where there is no quota (v1 writes -1, v2 "max").
std::optional<unsigned> QuotaCpus(std::optional<long long> quota, std::optional<long long> period) {
    // This catches v1's -1 and also keeps a zero period out of the division below.
    if (!quota || !period || *quota <= 0 || *period <= 0)
        return std::nullopt;
    // Adding period - 1 rounds up: 150000 over 100000 gives 249999 / 100000 = 2, and 50000 over
    // 100000 gives 1.
    const long long cpus = (*quota + *period - 1) / *period;
    // The clamp keeps a huge quota within what the cast to unsigned can hold.
    return static_cast<unsigned>(std::clamp<long long>(cpus, 1, 1 << 20));
}

// A control group hierarchy as this process sees it: where it is mounted,
// the part of the group tree the mount shows (its root), and the process's
// group in it.
struct Hierarchy {
    std::string mountPoint;
    std::string mountRoot = "/";
    std::string group;
};

// The folder of the process's group below the mount point: the group path
// less the mount's root. A group outside what the mount shows (a container
// that sees only its own group) is the mount point itself.
std::string GroupFolder(const Hierarchy& h) {
    // With mount point /sys/fs/cgroup and root /a, the group /a/b gives /sys/fs/cgroup/b. The
    // group /ab fails the test for a slash after the root and gives the mount point.
    std::string_view rel = h.group;
    const std::string_view root = h.mountRoot;
    if (root == "/") {
        // the whole tree is mounted
    } else if (rel.substr(0, root.size()) == root &&
               (rel.size() == root.size() || rel[root.size()] == '/')) {
        rel.remove_prefix(root.size());
    } else {
        rel = {};
    }
    // A group of "/" becomes empty here, so the folder is the mount point itself.
    while (!rel.empty() && rel.back() == '/')
        rel.remove_suffix(1);
    std::string folder = h.mountPoint;
    if (!rel.empty() && rel != "/")
        folder += rel.front() == '/' ? std::string(rel) : "/" + std::string(rel);
    return folder;
}

// The smallest quota from the group's folder up to the mount point.
template <typename ReadQuota>
std::optional<unsigned> SmallestQuota(const Hierarchy& h, ReadQuota readQuota) {
    // A quota on a parent group binds its children too, so each level counts. From
    // /sys/fs/cgroup/a/b the walk goes to /sys/fs/cgroup/a, then /sys/fs/cgroup, and stops.
    std::optional<unsigned> least;
    std::string folder = GroupFolder(h);
    for (;;) {
        if (const std::optional<unsigned> cpus = readQuota(folder))
            least = least ? std::min(*least, *cpus) : *cpus;
        // Comparing lengths is enough, since GroupFolder's result starts with the mount point.
        if (folder.size() <= h.mountPoint.size())
            return least;
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos || slash < h.mountPoint.size())
            return least;
        folder.resize(std::max(slash, h.mountPoint.size()));
    }
}

// A process can be in a v2 group and a v1 cpu group at once, so both are followed and the smaller
// quota is returned.
std::optional<unsigned> CgroupQuotaCpus(const CpuFileReader& readFile) {
    const std::optional<std::string> groups = readFile("/proc/self/cgroup");
    if (!groups)
        return std::nullopt;
    std::optional<Hierarchy> v2;
    std::optional<Hierarchy> v1;
    for (const std::string_view line : Split(*groups, '\n')) {
        // hierarchy-id:controllers:path
        const size_t first = line.find(':');
        // If the first colon is missing, npos is passed on, as npos + 1 would wrap to 0 and search
        // from the start. Colons after the second stay part of the group path.
        const size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos)
            continue;
        const std::string_view id = line.substr(0, first);
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string group(line.substr(second + 1));
        // "0::/a" is the v2 line; "4:cpu,cpuacct:/a" is a v1 line. The mount points set here are
        // the usual ones and stay in force if mountinfo gives no match.
        if (id == "0" && controllers.empty()) {
            v2 = Hierarchy{"/sys/fs/cgroup", "/", group};
        } else {
            // Whole names are compared, so "cpuset" or "cpuacct" alone is not taken for "cpu".
            const std::vector<std::string_view> names = Split(controllers, ',');
            if (std::find(names.begin(), names.end(), "cpu") != names.end())
                v1 = Hierarchy{"/sys/fs/cgroup/cpu", "/", group};
        }
    }
    if (!v1 && !v2)
        return std::nullopt;

    // Where each hierarchy is mounted, and what part of it the mount shows:
    // id parent major:minor root mount-point options [tags] - type source super-options
    bool v2Mounted = false;
    bool v1Mounted = false;
    if (const std::optional<std::string> mounts = readFile("/proc/self/mountinfo")) {
        for (const std::string_view line : Split(*mounts, '\n')) {
            // The number of optional tags before the dash varies, so the fields after it can be
            // counted only from the dash.
            const size_t dash = line.find(" - ");
            if (dash == std::string_view::npos)
                continue;
            const std::vector<std::string_view> head = Split(line.substr(0, dash), ' ');
            const std::vector<std::string_view> tail = Split(line.substr(dash + 3), ' ');
            // The code below reads up to head[4] and tail[2].
            if (head.size() < 5 || tail.size() < 3)
                continue;
            const std::string_view type = tail[0];
            // The first fitting mount is used; the flag keeps later ones from replacing it.
            if (type == "cgroup2" && v2 && !v2Mounted) {
                v2->mountRoot = std::string(head[3]);
                v2->mountPoint = std::string(head[4]);
                v2Mounted = true;
            } else if (type == "cgroup" && v1 && !v1Mounted) {
                // Each v1 hierarchy is mounted with the type "cgroup"; its controllers stand among
                // the super options, as in "rw,cpu,cpuacct".
                const std::vector<std::string_view> options = Split(tail[2], ',');
                if (std::find(options.begin(), options.end(), "cpu") != options.end()) {
                    v1->mountRoot = std::string(head[3]);
                    v1->mountPoint = std::string(head[4]);
                    v1Mounted = true;
                }
            }
        }
    }

    std::optional<unsigned> least;
    const auto take = [&least](std::optional<unsigned> cpus) {
        if (cpus)
            least = least ? std::min(*least, *cpus) : *cpus;
    };
    if (v2) {
        take(SmallestQuota(*v2, [&](const std::string& folder) -> std::optional<unsigned> {
            const std::optional<std::string> max = readFile(folder + "/cpu.max");
            if (!max)
                return std::nullopt;
            // The file holds quota and period on one line: "200000 100000" gives 2 CPUs, while
            // "max 100000" gives no limit at this level.
            const std::vector<std::string_view> fields = Split(*max, ' ');
            if (fields.size() < 2)
                return std::nullopt;
            return QuotaCpus(Number(fields[0]), Number(fields[1]));
        }));
    }
    if (v1) {
        take(SmallestQuota(*v1, [&](const std::string& folder) -> std::optional<unsigned> {
            // In v1 the quota and the period are separate files, and both are needed.
            const std::optional<std::string> quota = readFile(folder + "/cpu.cfs_quota_us");
            const std::optional<std::string> period = readFile(folder + "/cpu.cfs_period_us");
            if (!quota || !period)
                return std::nullopt;
            return QuotaCpus(Number(*quota), Number(*period));
        }));
    }
    return least;
}

#if defined(__linux__)
// Reads to the end of the stream without asking for a size, since files under /proc report a size
// of 0. An empty file gives an empty string, not nullopt.
std::optional<std::string> ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}
#endif

unsigned AffinityCpus() {
#if defined(_WIN32)
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned n = 0;
        // Each round clears the lowest set bit, so the rounds count the CPUs: 1011 in binary takes
        // three.
        for (; process != 0; process &= process - 1)
            ++n;
        return n;
    }
#elif defined(__linux__)
    // A mask as large as the kernel's CPU count: grown until the call takes it.
    for (int cpus = 1024; cpus <= (1 << 20); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set)
            break;
        const size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        if (sched_getaffinity(0, size, set) == 0) {
            const int n = CPU_COUNT_S(size, set);
            CPU_FREE(set);
            if (n > 0)
                return static_cast<unsigned>(n);
            break;
        }
        CPU_FREE(set);
        // EINVAL says the mask is too small for the kernel, so the next round doubles it. A larger
        // mask would not cure another error.
        if (errno != EINVAL)
            break;
    }
#endif
    // Reached when no mask could be had; hardware_concurrency may return 0, hence the lower bound.
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

// With 8 CPUs in the mask and a quota of 250000 over 100000, the quota rounds up to 3 and the
// result is 3.
unsigned UsableCpuCount(unsigned affinityCpus, const CpuFileReader& readFile) {
    unsigned cpus = std::max(1u, affinityCpus);
    if (const std::optional<unsigned> quota = CgroupQuotaCpus(readFile))
        cpus = std::min(cpus, *quota);
    return cpus;
}

unsigned UsableCpuCount() {
#if defined(__linux__)
    return UsableCpuCount(AffinityCpus(), ReadSmallFile);
#else
    // A reader that finds no file makes CgroupQuotaCpus return at its first read, leaving the
    // affinity count.
    return UsableCpuCount(AffinityCpus(), [](const std::string&) -> std::optional<std::string> {
        return std::nullopt;
    });
#endif
}

}  // namespace velkarn
