#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ov::platform {

// Acting on other programs' processes and windows. Every call gives a neutral answer when
// the system refuses: empty text, false, 0 or nothing. Off Windows they act on Windows
// programs that Wine runs (platform/wine.h), their windows being X windows; what Wine gives no
// reading of (elevation, the shell's open) keeps the neutral answer.

// Full path of the program file of process `pid` (Win32 form, UTF-8); empty when it can't
// be read.
std::string process_path(std::uint32_t pid);

// Restores window `hwnd` when minimised, else shows it, then brings it to the foreground.
// True when the foreground switch succeeded.
bool bring_to_front(std::uintptr_t hwnd);

// Posts the close message (WM_CLOSE) to window `hwnd`, as its own close button would. True
// when it was posted; the program may still ask the user before it goes.
bool post_close(std::uintptr_t hwnd);

// Ends process `pid` with exit code 1, but only after checking, on the opened process itself
// (so the id can't meanwhile name another process), that it runs in this user's session and
// that `accept` approves its program path. False when it can't be opened or read, is not
// approved, or the end fails.
bool terminate_checked(std::uint32_t pid, const std::function<bool(const std::string& path)>& accept);

// Opens `file` with the shell's "open" verb in working folder `folder`, shown normally. The
// shell's answer: above 32 on success, else its error number; 0 off Windows.
long shell_open(const std::string& file, const std::string& folder);

// Whether process `pid` runs elevated (as administrator): nothing when that can't be told.
// A token that may not be read counts as elevated: it belongs to a process with higher rights.
std::optional<bool> process_elevated(std::uint32_t pid);

// Whether this program runs as administrator; false when that can't be told.
bool self_elevated();

}  // namespace ov::platform
