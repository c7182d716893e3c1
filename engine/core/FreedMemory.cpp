#include "engine/core/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine {

void returnFreedMemory() {
#if defined(__GLIBC__)
  // Every arena, not only the top of the main heap: the free pages inside are given back too.
  malloc_trim(0);
#endif
}

}  // namespace engine
