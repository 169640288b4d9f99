/*
 * Returns freed heap memory to the system on glibc; elsewhere, nothing.
 */
#include "platform/sys/memory_release.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace sys {

void GiveBackFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace sys
