#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnosis/tally_health.h"
#include "util/clock.h"

namespace ov::repair {

// Starting, showing, closing and ending TallyPrime. Every function acts on the ids of running
// tally.exe processes, never raises for a refusal of Windows, and gives its neutral answer off
// Windows. Callers hold the bridge's busy lock.

inline constexpr int FREE_PORT_FROM = 9001;
inline constexpr int FREE_PORT_TO = 9099;
inline constexpr double EXIT_POLL_SECONDS = 0.5;

// Index of TallyPrime's main window in `windows`: the first unowned one whose title begins with
// "tally" in any letter case, else the first unowned one; nothing when all are owned.
std::optional<size_t> main_window_among(const std::vector<diagnosis::WindowRecord>& windows);

// Handle of the main window of process `pid`, or nothing.
std::optional<std::uintptr_t> main_window(std::uint32_t pid);

// Brings the main window of each process forward (restored when minimised). True when at least
// one came to the front; every window is still shown when an earlier one already did.
bool show(const std::vector<std::uint32_t>& pids);

// Posts the close request to the main window of each process, as its close button does;
// returns how many were posted. TallyPrime may then ask the user; wait_exit tells.
int ask_to_close(const std::vector<std::uint32_t>& pids);

// True as soon as none of `pids` is among `running()` (checked at once, then every 0.5 s on
// `clock`); false when `timeout` seconds passed first.
bool wait_exit(const std::vector<std::uint32_t>& pids, double timeout,
               const std::function<std::vector<std::uint32_t>()>& running, const util::Clock& clock);

// Ends each process outright; returns how many were ended. A process is ended only when, read
// on its opened handle, it runs in this user's session and its program is `expected_exe`
// (letter case and slashes ignored) or, with `expected_exe` empty, a file named tally.exe.
int end(const std::vector<std::uint32_t>& pids, std::string_view expected_exe = "");

// Whether `path` may be ended as TallyPrime under the rule of end().
bool is_tally_program(std::string_view path, std::string_view expected_exe);

// The result of start(): started, or not with the reason for the user.
struct StartResult {
  bool started = false;
  std::string reason;
  bool operator==(const StartResult&) const = default;
};

// Starts tally.exe at `exe` with its own folder as working folder (TallyPrime reads its
// tally.ini from there). Off Windows it starts under Wine, when `exe` lies in a Wine prefix.
StartResult start(std::string_view exe);

// The messages of start() when the file is missing, and for the shell's error number.
std::string program_missing_message(std::string_view exe);
std::string start_failed_message(long code);
inline constexpr std::string_view START_ONLY_ON_WINDOWS = "Starting TallyPrime is only possible on Windows.";
inline constexpr std::string_view WINE_START_FAILED = "Wine couldn't start TallyPrime — is Wine installed?";

// True when process `pid` runs as administrator, false when not, nothing when that can't be told.
std::optional<bool> is_elevated(std::uint32_t pid);

// Whether the connector itself runs as administrator.
bool self_elevated();

// The first port from `start_at` to `stop` (both included) that is not in `taken`; nothing when
// every one is taken, so no port is ever offered that was not checked free.
std::optional<int> free_port(const std::vector<int>& taken, int start_at = FREE_PORT_FROM, int stop = FREE_PORT_TO);

}  // namespace ov::repair
