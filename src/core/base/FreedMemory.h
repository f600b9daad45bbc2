#pragma once

namespace velkarn {

// Hands the memory the program has freed back to the system, where the
// allocator keeps it otherwise. Blocks of hundreds of megabytes freed by
// emptying a list of millions of names stay with the process on glibc (its
// threshold for giving large blocks straight back rises as they are freed),
// and the system's memory figures then show the program as if it still held
// them. Costs a walk over the free memory: call it after freeing much, not
// after every name.
void ReturnFreedMemory();

}  // namespace velkarn
