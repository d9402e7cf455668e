/*
 * Asks the C runtime to give unused heap memory back.
 */
#include "platform/memory.h"

#include <malloc.h>

namespace ov::platform {

void release_free_memory() { _heapmin(); }

}  // namespace ov::platform
