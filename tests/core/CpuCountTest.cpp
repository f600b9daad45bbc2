/*
 * Checks that the usable CPU count is the control group quota rounded up to whole CPUs, capped by
 * the affinity mask and never below one. The table test passes a mask size and a map of file texts
 * in place of the real /proc and /sys, so its results do not depend on the machine. The Linux test
 * works on the live system: it narrows the thread's mask and looks at both the count and the
 * thread layout. It changes the mask and an environment variable, so both are saved first and put
 * back at the end.
 */
#include "core/base/CpuCount.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/run/FilterThreads.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace velkarn {
namespace {

using Files = std::map<std::string, std::string>;

// The reader holds a reference to the map, not a copy, so the map must outlive it; the table's
// cases do. A path that is not in the map gives nullopt, which stands for a file that cannot be
// read.
CpuFileReader From(const Files& files) {
    return [&files](const std::string& path) -> std::optional<std::string> {
        const auto found = files.find(path);
        if (found == files.end())
            return std::nullopt;
        return found->second;
    };
}

// The mount tables of the two kinds of machine: cgroup v2 alone, and v1 with
// cpu and cpuacct mounted together (a container's view: its own group is the
// mount's root).
const std::string kV2Mounts =
    "25 30 0:22 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:9 - cgroup2 cgroup2 "
    "rw,nsdelegate\n";
// The group path /docker/abc equals the mount's root field, so nothing is added to the mount point
// and the quota files lie right in it. The name cpuset begins with cpu, but no quota files lie
// below its mount, so it must not be taken for the cpu controller.
const std::string kV1Mounts =
    "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "37 36 0:33 /docker/abc /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup "
    "rw,cpu,cpuacct\n"
    "39 36 0:35 /docker/abc /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n";

// A quota is divided by its period and rounded up: 250000 over 100000 is 2.5 and gives 3, 20000
// over 100000 is 0.2 and gives 1. With quotas on nested groups the least wins: 8 and 3 give 3,
// still below the mask's 15.
TEST(CpuCount, TheAffinityMaskCutDownToTheControlGroupsQuota) {
    const struct {
        const char* what;
        // A number of CPUs, not the mask's bits: 15 means fifteen CPUs, not four.
        unsigned affinity;
        Files files;
        unsigned cpus;
    } cases[] = {
        {"no control group files at all", 15, {}, 15},
        {"an empty mask still leaves one CPU", 0, {}, 1},
        {"v2 without a quota",
         15,
         {{"/proc/self/cgroup", "0::/user.slice\n"},
          {"/proc/self/mountinfo", kV2Mounts},
          {"/sys/fs/cgroup/user.slice/cpu.max", "max 100000\n"}},
         15},
        {"v2 quota of two CPUs",
         15,
         {{"/proc/self/cgroup", "0::/ci/job\n"},
          {"/proc/self/mountinfo", kV2Mounts},
          {"/sys/fs/cgroup/ci/job/cpu.max", "200000 100000\n"}},
         2},
        {"v2 quota of 1.5 CPUs rounds up",
         15,
         {{"/proc/self/cgroup", "0::/ci/job\n"},
          {"/proc/self/mountinfo", kV2Mounts},
          {"/sys/fs/cgroup/ci/job/cpu.max", "150000 100000\n"}},
         2},
        {"v2 quota below one CPU gives one",
         15,
         {{"/proc/self/cgroup", "0::/ci\n"},
          {"/proc/self/mountinfo", kV2Mounts},
          {"/sys/fs/cgroup/ci/cpu.max", "20000 100000\n"}},
         1},
        {"v2 quota on an ancestor, the smallest wins",
         15,
         {{"/proc/self/cgroup", "0::/ci/job/step\n"},
          {"/proc/self/mountinfo", kV2Mounts},
          {"/sys/fs/cgroup/ci/job/step/cpu.max", "max 100000\n"},
          {"/sys/fs/cgroup/ci/job/cpu.max", "800000 100000\n"},
          {"/sys/fs/cgroup/ci/cpu.max", "300000 100000\n"}},
         3},
        {"the mask smaller than the quota",
         2,
         {{"/proc/self/cgroup", "0::/ci\n"},
          {"/proc/self/mountinfo", kV2Mounts},
          {"/sys/fs/cgroup/ci/cpu.max", "800000 100000\n"}},
         2},
        {"v2 mounted elsewhere, with its root a group of its own",
         8,
         {{"/proc/self/cgroup", "0::/box/inner\n"},
          {"/proc/self/mountinfo", "25 30 0:22 /box /run/cg rw - cgroup2 cgroup2 rw\n"},
          {"/run/cg/inner/cpu.max", "400000 100000\n"}},
         4},
        {"v1 in a container: the group is the mount's root",
         15,
         {{"/proc/self/cgroup", "12:cpuset:/docker/abc\n4:cpu,cpuacct:/docker/abc\n"},
          {"/proc/self/mountinfo", kV1Mounts},
          {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "250000\n"},
          {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
         3},
        {"v1 without a quota (-1)",
         6,
         {{"/proc/self/cgroup", "4:cpu,cpuacct:/\n"},
          {"/proc/self/mountinfo", "37 36 0:33 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"},
          {"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "-1\n"},
          {"/sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
         6},
        {"v1 and v2 side by side, the smaller quota",
         15,
         {{"/proc/self/cgroup", "4:cpu:/a\n0::/b\n"},
          {"/proc/self/mountinfo",
           "37 36 0:33 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"
           "38 36 0:34 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"},
          {"/sys/fs/cgroup/cpu/a/cpu.cfs_quota_us", "500000"},
          {"/sys/fs/cgroup/cpu/a/cpu.cfs_period_us", "100000"},
          {"/sys/fs/cgroup/unified/b/cpu.max", "700000 100000"}},
         5},
        {"a quota file that makes no sense is no quota",
         4,
         {{"/proc/self/cgroup", "0::/x\n"},
          {"/proc/self/mountinfo", kV2Mounts},
          {"/sys/fs/cgroup/x/cpu.max", "lots 0\n"}},
         4},
        {"no mount table: the usual mount point",
         9,
         {{"/proc/self/cgroup", "0::/x\n"}, {"/sys/fs/cgroup/x/cpu.max", "100000 100000\n"}},
         1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UsableCpuCount(c.affinity, From(c.files)), c.cpus) << c.what;
}

#if defined(__linux__)
// The process's own mask: a thread pinned to one CPU, then two, is sized by
// them and not by the machine, and the run takes the shape for that many.
TEST(CpuCount, TheRunIsSizedByTheCpusThisThreadMayUse) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    std::vector<int> allowed;
    // The allowed CPUs need not start at 0, and the kernel refuses a mask without a permitted CPU,
    // so the test picks its CPUs from this list.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &saved))
            allowed.push_back(cpu);
    ASSERT_FALSE(allowed.empty());
    const char* forced = std::getenv("VELKARN_FILTER_THREADS");
    // A copy, because the text getenv points to may not survive the changes to the environment
    // below.
    const std::string keep = forced ? forced : "";
    unsetenv("VELKARN_FILTER_THREADS");

    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(allowed[0], &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    // A quota cannot change this result, since one is already the least, so the test can ask for
    // equality.
    EXPECT_EQ(UsableCpuCount(), 1u);
    EXPECT_TRUE(FilterThreads::ForMachine().OneThread());
    if (allowed.size() >= 2) {
        cpu_set_t two = one;
        CPU_SET(allowed[1], &two);
        ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
        // A quota may cut it further, never below one.
        EXPECT_GE(UsableCpuCount(), 1u);
        EXPECT_LE(UsableCpuCount(), 2u);
        if (UsableCpuCount() == 2) {
            // The reading thread and one worker, one CPU each.
            EXPECT_EQ(FilterThreads::ForMachine().workers, 1u);
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    // A variable that was unset stays unset; one that held an empty text gets it back.
    if (forced)
        setenv("VELKARN_FILTER_THREADS", keep.c_str(), 1);
}
#endif

}  // namespace
}  // namespace velkarn
