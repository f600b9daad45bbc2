#pragma once

#include <cstdint>

namespace velkarn {

// Places where tests make memory run out on purpose, to see that the program
// fails there cleanly: the list stays whole, the user is told, and nothing
// partial is passed off as complete. ThreadStart: the system has no thread to
// give (JobThreads::Start fails).
enum class FaultSite { FilterRun, Import, ListLoad, ThreadStart, Count };

namespace testing {
// From now on, the given site fails (std::bad_alloc) once it has been passed
// this many times; a negative count turns the fault off.
void InjectFault(FaultSite site, int64_t after);
}  // namespace testing

// Called at a fault site: throws std::bad_alloc when a fault is due there.
// Costs one relaxed atomic load when no fault is set.
void ThrowIfFaultDue(FaultSite site);

}  // namespace velkarn
