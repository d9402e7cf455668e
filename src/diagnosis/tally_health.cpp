#include "diagnosis/tally_health.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "platform/system.h"
#include "platform/tcp_connect.h"
#include "platform/ui_automation.h"
#include "util/text.h"

namespace ov::diagnosis {
namespace {

template <class T>
Json optional_json(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

// Length in bytes of the first `limit` code points of valid UTF-8 `s`.
size_t prefix_bytes(std::string_view s, size_t limit) {
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (chars++ == limit) return i;
  }
  return s.size();
}

}  // namespace

Json ProbeSnapshot::to_json() const {
  Json dialog_list = Json::array();
  for (const auto& d : dialogs) dialog_list.push_back({{"title", d.title}, {"text", d.text}});
  return Json{
      {"platformKnown", platform_known},
      {"running", optional_json(running)},
      {"pids", pids},
      {"ageSeconds", optional_json(age_seconds)},
      {"hung", optional_json(hung)},
      {"mainTitle", main_title},
      {"dialogs", std::move(dialog_list)},
      {"listeningPorts", listening_ports},
      {"portOpen", port_open},
      {"expectedPort", expected_port},
  };
}

std::vector<std::uint32_t> tally_pids_among(const std::vector<platform::ProcessEntry>& processes) {
  std::vector<std::uint32_t> pids;
  for (const auto& p : processes)
    if (util::to_lower_ascii(p.image_name) == TALLY_EXE) pids.push_back(p.pid);
  return pids;
}

std::vector<std::uint32_t> tally_pids() { return tally_pids_among(platform::list_processes()); }

std::optional<double> process_age_seconds(std::uint32_t pid, const util::Clock& clock) {
  auto started = platform::process_start_unix_seconds(pid);
  if (!started) return std::nullopt;
  return std::max(0.0, clock.unix_time() - *started);
}

std::vector<WindowRecord> windows_of(const std::vector<std::uint32_t>& pids) {
  return platform::visible_windows_of(pids);
}

std::vector<Listener> listeners() { return platform::tcp_listeners().value_or(std::vector<Listener>{}); }

std::string process_name(std::uint32_t pid) { return platform::process_image_name(pid); }

std::vector<int> listening_ports(const std::vector<std::uint32_t>& pids) {
  if (pids.empty()) return {};
  std::set<int> ports;
  for (const auto& l : listeners())
    if (std::find(pids.begin(), pids.end(), l.pid) != pids.end()) ports.insert(l.port);
  return {ports.begin(), ports.end()};
}

bool port_accepts(const std::string& host, int port, double timeout) {
  return platform::tcp_connect_succeeds(host, port, timeout);
}

std::string read_dialog_text(const std::string& title, double timeout) {
  if (!platform::is_windows() || title.empty()) return {};
  auto output = platform::run_dialog_text_script(title, timeout);
  return output ? filter_dialog_text(*output) : std::string();
}

std::string filter_dialog_text(std::string_view output) {
  std::string text = util::sanitize_utf8(output);
  std::string_view rest = text;
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  std::vector<std::string_view> kept;
  while (!rest.empty()) {
    size_t end = rest.find_first_of("\r\n");
    std::string_view line = util::trim(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && std::find(kept.begin(), kept.end(), line) == kept.end()) kept.push_back(line);
  }
  std::string joined;
  for (auto line : kept) {
    if (!joined.empty()) joined += ' ';
    joined += line;
  }
  joined.resize(prefix_bytes(joined, DIALOG_TEXT_LIMIT));
  return joined;
}

std::optional<size_t> choose_main_window(const std::vector<WindowRecord>& windows, std::string_view title_prefix) {
  std::optional<size_t> first_unowned;
  for (size_t i = 0; i < windows.size(); ++i) {
    if (windows[i].owned) continue;
    if (util::starts_with_ascii_ci(windows[i].title, title_prefix)) return i;
    if (!first_unowned) first_unowned = i;
  }
  return first_unowned;
}

namespace {

// The age of the most recently started of `pids`, nothing when none can be read.
std::optional<double> youngest_age(const std::vector<std::uint32_t>& pids, const ProcessReadings& r) {
  std::optional<double> youngest;
  for (auto pid : pids)
    if (auto age = r.process_age(pid); age && (!youngest || *age < *youngest)) youngest = age;
  return youngest;
}

}  // namespace

void fill_process_state(ProbeSnapshot& snap, const ProcessReadings& r, bool read_dialogs) {
  try {
    snap.pids = r.tally_pids();
    snap.running = !snap.pids.empty();
    if (snap.pids.empty()) return;

    snap.age_seconds = youngest_age(snap.pids, r);

    auto windows = r.windows_of(snap.pids);
    auto main = choose_main_window(windows);
    snap.main_title = main ? windows[*main].title : std::string();
    snap.hung = std::any_of(windows.begin(), windows.end(), [](const WindowRecord& w) { return w.hung; });
    for (size_t i = 0; i < windows.size(); ++i) {
      if (i == main || windows[i].title.empty()) continue;
      snap.dialogs.push_back({windows[i].title, read_dialogs ? r.dialog_text(windows[i].title) : std::string()});
    }

    snap.listening_ports = r.listening_ports(snap.pids);
  } catch (...) {
    // The probe never fails; what was read so far is the answer.
  }
}

namespace {

// Off Windows a TallyPrime under Wine shows its process, not its windows or sockets: those
// readings stay unknown.
void fill_wine_process_state(ProbeSnapshot& snap, const ProcessReadings& r) {
  try {
    snap.pids = r.tally_pids();
    if (snap.pids.empty()) return;
    snap.running = true;
    snap.age_seconds = youngest_age(snap.pids, r);
  } catch (...) {
    // As on Windows: what was read so far is the answer.
  }
}

}  // namespace

ProcessReadings system_readings(const util::Clock& clock) {
  return {
      tally_pids,
      [&clock](std::uint32_t pid) { return process_age_seconds(pid, clock); },
      windows_of,
      listening_ports,
      [](const std::string& title) { return read_dialog_text(title); },
  };
}

ProbeSnapshot probe(const util::Clock& clock, std::string_view host, int port, bool read_dialogs) {
  ProbeSnapshot snap;
  snap.platform_known = platform::is_windows();
  snap.expected_port = port;
  snap.port_open = port_accepts(std::string(host), port);
  if (!snap.platform_known) {
    fill_wine_process_state(snap, system_readings(clock));
    return snap;
  }
  fill_process_state(snap, system_readings(clock), read_dialogs);
  return snap;
}

}  // namespace ov::diagnosis
