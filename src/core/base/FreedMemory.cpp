/*
 * Trims glibc's heap with no slack kept; elsewhere it does nothing.
 */
#include "core/base/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velkarn {

void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace velkarn
