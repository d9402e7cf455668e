#pragma once

namespace ov::platform {

// Gives the memory the allocator holds free back to the system, so that the peak of one large
// request does not stay with the process. Cheap enough to call after each large request.
void release_free_memory();

}  // namespace ov::platform
