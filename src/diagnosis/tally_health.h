#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui_windows.h"
#include "platform/processes.h"
#include "platform/tcp_listeners.h"
#include "util/clock.h"
#include "util/json.h"

namespace ov::diagnosis {

// What the probe reads of TallyPrime's process. It only reads: nothing here starts, closes or
// changes anything, and no call keeps state, so any thread may call any function.

inline constexpr std::string_view TALLY_EXE = "tally.exe";
inline constexpr std::string_view PROBE_HOST = "127.0.0.1";
inline constexpr int PROBE_PORT = 9000;
inline constexpr double PORT_TIMEOUT_SECONDS = 1.5;
inline constexpr double DIALOG_TIMEOUT_SECONDS = 8.0;
inline constexpr size_t DIALOG_TEXT_LIMIT = 400;  // characters

using WindowRecord = platform::WindowInfo;
using Listener = platform::TcpListener;

// A message window of TallyPrime: its title and the text read from inside it (or empty).
struct DialogRecord {
  std::string title;
  std::string text;
  bool operator==(const DialogRecord&) const = default;
};

// The probe snapshot. Members start at the values a probe leaves when it cannot read them;
// to_json() gives the record the diagnose endpoint returns, with its ten keys in order.
struct ProbeSnapshot {
  bool platform_known = false;
  std::optional<bool> running;               // null off Windows
  std::vector<std::uint32_t> pids;           // in process-snapshot order
  std::optional<double> age_seconds;         // the youngest process's age
  std::optional<bool> hung;                  // null when not running or off Windows
  std::string main_title;
  std::vector<DialogRecord> dialogs;         // in window order, topmost first
  std::vector<int> listening_ports;          // ascending, no repeats
  bool port_open = false;
  int expected_port = PROBE_PORT;

  Json to_json() const;
};

// Takes the snapshot of TallyPrime's process for the gateway at (`host`, `port`). Never fails:
// whatever cannot be read keeps its initial value. With `read_dialogs` false the text inside
// message windows is not read, which saves a PowerShell run of up to 8 seconds per window.
// Process ages are read on `clock`.
ProbeSnapshot probe(const util::Clock& clock, std::string_view host = PROBE_HOST, int port = PROBE_PORT,
                    bool read_dialogs = true);

// Ids of every tally.exe process, any letter case (empty off Windows or on failure).
std::vector<std::uint32_t> tally_pids();

// Seconds on `clock` since process `pid` started; nothing when that cannot be read.
std::optional<double> process_age_seconds(std::uint32_t pid, const util::Clock& clock);

// The visible top-level windows of any of `pids`, topmost first (empty off Windows).
std::vector<WindowRecord> windows_of(const std::vector<std::uint32_t>& pids);

// Every listening IPv4 TCP socket of the computer as (port, pid), repeats kept (empty off
// Windows or on failure).
std::vector<Listener> listeners();

// The image name of a running process as Windows reports it, or empty.
std::string process_name(std::uint32_t pid);

// The ports from listeners() owned by any of `pids`, ascending, without repeats.
std::vector<int> listening_ports(const std::vector<std::uint32_t>& pids);

// Whether a TCP connection to (`host`, `port`) is accepted within `timeout` seconds. Real on
// every system.
bool port_accepts(const std::string& host, int port, double timeout = PORT_TIMEOUT_SECONDS);

// The text inside the top-level window titled exactly `title`, at most 400 characters, or
// empty (off Windows, empty title, or when it cannot be read within `timeout` seconds).
std::string read_dialog_text(const std::string& title, double timeout = DIALOG_TIMEOUT_SECONDS);

// The parts of the probe that need no system; its tests drive them directly.

// The system readings the probe makes once it knows it runs on Windows. Each may throw; the
// probe then keeps what it had filled.
struct ProcessReadings {
  std::function<std::vector<std::uint32_t>()> tally_pids;
  std::function<std::optional<double>(std::uint32_t)> process_age;
  std::function<std::vector<WindowRecord>(const std::vector<std::uint32_t>&)> windows_of;
  std::function<std::vector<int>(const std::vector<std::uint32_t>&)> listening_ports;
  std::function<std::string(const std::string&)> dialog_text;
};

// The readings above, made on this system, process ages on `clock`.
ProcessReadings system_readings(const util::Clock& clock);

// Fills the process part of `snapshot` (running, pids, age, windows, hung, dialogs, ports)
// from `readings`, stopping with what it has when a reading throws.
void fill_process_state(ProbeSnapshot& snapshot, const ProcessReadings& readings, bool read_dialogs);

// The ids of the entries of `processes` whose image name is tally.exe in any letter case, in
// list order.
std::vector<std::uint32_t> tally_pids_among(const std::vector<platform::ProcessEntry>& processes);

// Index of TallyPrime's main window in `windows`: the first unowned one whose title begins
// with `title_prefix` in any letter case, else the first unowned one; nothing when all are owned.
std::optional<size_t> choose_main_window(const std::vector<WindowRecord>& windows,
                                         std::string_view title_prefix = "tallyprime");

// The text of a message window from what the UI Automation script printed: lines trimmed,
// empty lines and repeats dropped, joined by single spaces, cut to 400 characters.
std::string filter_dialog_text(std::string_view output);

}  // namespace ov::diagnosis
