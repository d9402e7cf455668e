#include "repair/fake_system.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "repair/win_path.h"
#include "util/text.h"

namespace ov::repair::testing {
namespace {

// The local time of the fake's first backup; later ones follow a millisecond apart.
constexpr LocalTime FIRST_BACKUP_TIME{2026, 12, 21, 10, 0, 0, 0};

[[noreturn]] void file_error(std::errc code, const std::string& path) {
  throw std::filesystem::filesystem_error("fake file error", path, std::make_error_code(code));
}

}  // namespace

FakeSystem::FakeSystem() = default;

std::uint32_t FakeSystem::launch(FakeTally tally, double started_at) {
  std::uint32_t pid = next_pid_;
  next_pid_ += 4;
  Process p{std::move(tally), started_at, std::nullopt, std::nullopt};
  p.listen_port = p.behaviour.port ? p.behaviour.port : port_from_ini(p.behaviour.exe);
  processes_[pid] = std::move(p);
  return pid;
}

std::uint32_t FakeSystem::add_tally(FakeTally tally, double age) { return launch(std::move(tally), clock - age); }

void FakeSystem::add_file(const std::string& path, std::string bytes) { files[path_key(path)] = std::move(bytes); }

void FakeSystem::add_folder(const std::string& path) { folders.insert(path_key(path)); }

std::string FakeSystem::file(const std::string& path) const {
  auto it = files.find(path_key(path));
  return it == files.end() ? std::string() : it->second;
}

bool FakeSystem::running(std::uint32_t pid) const { return processes_.count(pid) != 0; }

void FakeSystem::advance(double seconds) {
  clock += seconds;
  std::erase_if(processes_, [&](const auto& entry) { return entry.second.exits_at && *entry.second.exits_at <= clock; });
}

// As TallyPrime reads tally.ini when it starts: the connection on (Client Server Both or
// Server) at ServerPort, 9000 when that is missing; off gives no port. No file: 9000.
std::optional<int> FakeSystem::port_from_ini(const std::string& exe) const {
  std::string ini_path = join_path(parent_of(exe), INI_NAME);
  if (!files.count(path_key(ini_path))) return 9000;
  auto ini = TallyIni::from_bytes(ini_path, file(ini_path));
  std::string mode = util::to_lower_ascii(util::trim(ini.get("Client Server").value_or("")));
  if (mode != "both" && mode != "server") return std::nullopt;
  int port = std::atoi(ini.get("ServerPort").value_or("").c_str());
  return port > 0 ? port : 9000;
}

bool FakeSystem::listening(const Process& p) const {
  return p.listen_port && p.behaviour.listen_after >= 0 && clock >= p.started_at + p.behaviour.listen_after;
}

diagnosis::ProbeSnapshot FakeSystem::probe(int port, bool read_dialogs) {
  diagnosis::ProbeSnapshot snap;
  snap.platform_known = true;
  snap.expected_port = port;
  snap.pids = tally_pids();
  snap.running = !snap.pids.empty();
  std::set<int> ports;
  bool port_taken = false;
  for (const auto& [pid, p] : processes_) {
    double age = clock - p.started_at;
    if (!snap.age_seconds || age < *snap.age_seconds) snap.age_seconds = age;
    snap.hung = snap.hung.value_or(false) || p.behaviour.hung;
    if (snap.main_title.empty() && p.behaviour.has_window) snap.main_title = "TallyPrime";
    for (const auto& d : p.behaviour.dialogs) snap.dialogs.push_back({d.title, read_dialogs ? d.text : std::string()});
    if (listening(p)) {
      ports.insert(*p.listen_port);
      port_taken = port_taken || *p.listen_port == port;
    }
  }
  for (const auto& l : other_listeners) port_taken = port_taken || l.port == port;
  snap.listening_ports.assign(ports.begin(), ports.end());
  snap.port_open = port_taken && !firewall_blocks;
  return snap;
}

std::vector<std::uint32_t> FakeSystem::tally_pids() {
  std::vector<std::uint32_t> pids;
  for (const auto& [pid, p] : processes_) pids.push_back(pid);
  return pids;
}

std::vector<InstallRecord> FakeSystem::installs(std::string_view remembered) {
  InstallReadings r;
  for (const auto& [pid, p] : processes_) r.running_exes.push_back(p.behaviour.exe);
  r.registry = registry;
  r.file_exists = [this](const std::string& path) { return exists(path); };
  return find_installs(remembered, r);
}

TallyIni FakeSystem::read_ini(const std::string& path) {
  calls.push_back("read_ini " + path);
  if (!exists(path)) file_error(std::errc::no_such_file_or_directory, path);
  return TallyIni::from_bytes(path, file(path));
}

IniWriteResult FakeSystem::store_bytes(const std::string& path, const std::string& bytes, std::string_view reason) {
  std::optional<std::string> newest;
  if (!backup_store.empty()) newest = backup_store.back().id;
  IniWriteResult result;
  result.backup = next_backup_id(FIRST_BACKUP_TIME, newest);
  backup_store.push_back({result.backup, path, std::string(reason), file(path)});
  if (write_failure) file_error(*write_failure, path);
  if (write_needs_admin && !admin_consents) file_error(std::errc::permission_denied, path);
  result.elevated = write_needs_admin;
  add_file(path, bytes);
  return result;
}

IniWriteResult FakeSystem::write_ini(const TallyIni& ini, std::string_view reason) {
  std::string path = ini.path.string();
  calls.push_back("write_ini " + std::string(reason));
  if (!exists(path)) file_error(std::errc::no_such_file_or_directory, path);
  if (file(path) != ini.original_bytes())
    throw std::runtime_error("tally.ini was changed by another program after it was read, so nothing was written.");
  return store_bytes(path, ini.bytes(), reason);
}

IniWriteResult FakeSystem::restore_ini(std::string_view backup_id, const std::string& dest) {
  calls.push_back("restore_ini " + std::string(backup_id));
  auto it = std::find_if(backup_store.begin(), backup_store.end(), [&](const FakeBackup& b) { return b.id == backup_id; });
  if (!is_backup_id(backup_id) || it == backup_store.end()) throw BackupNotFound(std::string(backup_id));
  if (!same_path(it->original, dest))
    throw std::runtime_error("That backup was taken of another file, so it isn't put over " + dest + ".");
  if (!exists(dest)) file_error(std::errc::no_such_file_or_directory, dest);
  std::string restored = it->bytes;  // the store may grow below
  bool replaced = file(dest) != restored;
  auto result = store_bytes(dest, restored, "before undo to " + std::string(backup_id));
  result.replaced = replaced;
  return result;
}

std::vector<BackupRecord> FakeSystem::backups() {
  if (backups_unreadable) return {};
  std::vector<BackupRecord> out;
  for (auto it = backup_store.rbegin(); it != backup_store.rend(); ++it)
    out.push_back({it->id, it->original, it->reason, "2026-12-21T10:00:00"});
  return out;
}

std::vector<diagnosis::Listener> FakeSystem::listeners() {
  std::vector<diagnosis::Listener> out;
  for (const auto& [pid, p] : processes_)
    if (listening(p)) out.push_back({static_cast<std::uint16_t>(*p.listen_port), pid});
  out.insert(out.end(), other_listeners.begin(), other_listeners.end());
  return out;
}

std::string FakeSystem::process_name(std::uint32_t pid) {
  if (auto it = processes_.find(pid); it != processes_.end()) return it->second.behaviour.name;
  auto other = other_names.find(pid);
  return other == other_names.end() ? std::string() : other->second;
}

std::optional<bool> FakeSystem::is_elevated(std::uint32_t pid) {
  auto it = processes_.find(pid);
  return it == processes_.end() ? std::nullopt : it->second.behaviour.elevated;
}

bool FakeSystem::self_elevated() { return self_admin; }

bool FakeSystem::exists(const std::string& path) { return !path.empty() && files.count(path_key(path)) != 0; }

bool FakeSystem::folder_exists(const std::string& path) {
  if (path.empty()) return false;
  std::string key = path_key(path);
  if (folders.count(key)) return true;
  std::string prefix = key + "\\";
  auto it = files.lower_bound(prefix);
  return it != files.end() && it->first.starts_with(prefix);
}

StartResult FakeSystem::start(const std::string& exe) {
  calls.push_back("start " + exe);
  if (!exists(exe)) return {false, program_missing_message(exe)};
  if (start_refusal) return {false, *start_refusal};
  FakeTally t = next_start;
  t.exe = exe;
  launch(std::move(t), clock);
  return {true, ""};
}

bool FakeSystem::show(const std::vector<std::uint32_t>& pids) {
  calls.push_back("show " + std::to_string(pids.size()));
  bool any = false;
  for (auto pid : pids)
    if (auto it = processes_.find(pid); it != processes_.end() && it->second.behaviour.has_window) any = show_works;
  return any;
}

int FakeSystem::ask_to_close(const std::vector<std::uint32_t>& pids) {
  int posted = 0;
  for (auto pid : pids) {
    auto it = processes_.find(pid);
    if (it == processes_.end() || !it->second.behaviour.has_window) continue;
    ++posted;
    const FakeTally& b = it->second.behaviour;
    if (b.closes_when_asked && !b.hung && !it->second.exits_at) it->second.exits_at = clock + b.close_delay;
  }
  calls.push_back("ask_to_close " + std::to_string(posted));
  return posted;
}

namespace {

// The fake's virtual seconds as a clock: a wait moves them on, and the processes due go.
class VirtualClock final : public util::Clock {
 public:
  explicit VirtualClock(FakeSystem& system) : system_(system) {}
  double now() const override { return system_.clock; }
  std::chrono::system_clock::time_point wall_time() const override {
    return std::chrono::system_clock::time_point(std::chrono::seconds(static_cast<long long>(system_.clock)));
  }
  void sleep(double seconds) const override { system_.advance(seconds); }

 private:
  FakeSystem& system_;
};

}  // namespace

bool FakeSystem::wait_exit(const std::vector<std::uint32_t>& pids, double timeout) {
  return repair::wait_exit(pids, timeout, [this] { return tally_pids(); }, VirtualClock(*this));
}

int FakeSystem::end(const std::vector<std::uint32_t>& pids, std::string_view expected_exe) {
  int ended = 0;
  for (auto pid : pids) {
    auto it = processes_.find(pid);
    if (it == processes_.end() || !it->second.behaviour.endable) continue;
    if (!is_tally_program(it->second.behaviour.exe, expected_exe)) continue;
    processes_.erase(it);
    ++ended;
  }
  calls.push_back("end " + std::to_string(ended));
  return ended;
}

void FakeSystem::sleep(double seconds) { advance(seconds); }

double FakeSystem::now() { return clock; }

WebsiteAnswer FakeSystem::website(const std::string& base) {
  calls.push_back("website " + base);
  return site;
}

}  // namespace ov::repair::testing
