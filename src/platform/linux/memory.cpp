#include "platform/memory.h"

#include <malloc.h>

namespace ov::platform {

// glibc keeps each thread's arena at its peak; malloc_trim returns the free pages of every
// arena, not only the top of the main heap.
void release_free_memory() { malloc_trim(0); }

}  // namespace ov::platform
