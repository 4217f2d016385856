#include "platform/free_memory.h"

#include <cstdlib>  // says whether the C library is glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace nuvra::platform {

void release_free_memory() {
#if defined(__GLIBC__)
  // With 0 nothing is kept at the top of the main heap; every arena's free pages are released.
  malloc_trim(0);
#endif
}

}  // namespace nuvra::platform
