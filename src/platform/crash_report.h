#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ov::platform {

// What the launcher needs to record a failure. Each works on every system.

// A folder of this user's own where other users can neither plant nor read files: on Linux
// XDG_RUNTIME_DIR when it is a private folder of this user, else ~/.cache (made private when
// it has to be made); on Windows the user's folder for temporary files. Empty when there is
// none.
std::filesystem::path private_user_folder();

// Replaces `file` with `text`, readable and writable by this user alone. Never follows a link
// at `file` and never writes into a file another user owns. False when nothing was written.
bool replace_private_file(const std::filesystem::path& file, std::string_view text);

// The calling thread's stack, one frame a line, innermost first; "" where the system cannot
// tell.
std::string stack_trace();

// From now on a crash of the process (an invalid memory access, an illegal instruction, an
// abort) first calls `record(what)`, with `what` naming the crash, then ends the process as the
// crash would have. `record` runs in the crashing thread with the process in an unknown state:
// it must do little and must not return to the code that crashed.
void on_crash(void (*record)(const char* what));

}  // namespace ov::platform
