#pragma once

#include <functional>
#include <optional>
#include <string>

namespace velkarn {

// How many CPUs this process may use: the CPUs of its affinity mask (taskset,
// a container's cpuset), cut down to a CPU quota of its control group where
// one is set (cgroup v2 cpu.max, or v1 cpu.cfs_quota_us over
// cpu.cfs_period_us, rounded up; the smallest along the group's ancestors);
// on Windows, the CPUs of the process affinity mask. At least 1. Everything
// that sizes threads asks this, never the machine's CPU count: on 2 CPUs of a
// 15-CPU machine, 16 threads only take turns.
unsigned UsableCpuCount();

// The same worked out from the CPUs of an affinity mask and the files the
// quota is read from (/proc/self/cgroup, /proc/self/mountinfo and the quota
// files below the mount points they name), handed over by readFile, which
// gives nothing for a file that is missing.
using CpuFileReader = std::function<std::optional<std::string>(const std::string& path)>;
unsigned UsableCpuCount(unsigned affinityCpus, const CpuFileReader& readFile);

}  // namespace velkarn
