#include "repair/system.h"

#include <filesystem>

#include "net/http_client.h"
#include "util/path_text.h"

namespace ov::repair {

std::string website_config_url(std::string_view base) {
  while (base.ends_with('/')) base.remove_suffix(1);
  return std::string(base) + "/api/tally-connector/config";
}

LocalSystem::LocalSystem(const std::filesystem::path& data_dir, const util::Clock& clock)
    : LocalSystem(system_ini_files(data_dir, clock), clock) {}
LocalSystem::LocalSystem(IniFiles files, const util::Clock& clock) : files_(std::move(files)), clock_(clock) {}

diagnosis::ProbeSnapshot seen_through_gateway(diagnosis::ProbeSnapshot snap) {
  if (snap.platform_known || !snap.port_open) return snap;
  snap.running = true;
  snap.listening_ports = {snap.expected_port};
  return snap;
}

diagnosis::ProbeSnapshot LocalSystem::probe(int port, bool read_dialogs) {
  return seen_through_gateway(diagnosis::probe(clock_, diagnosis::PROBE_HOST, port, read_dialogs));
}
std::vector<std::uint32_t> LocalSystem::tally_pids() { return diagnosis::tally_pids(); }
std::vector<InstallRecord> LocalSystem::installs(std::string_view remembered) { return find_installs(remembered); }
TallyIni LocalSystem::read_ini(const std::string& path) { return TallyIni::load(util::path_from_utf8(path)); }
IniWriteResult LocalSystem::write_ini(const TallyIni& ini, std::string_view reason) {
  return files_.write_ini(ini, reason);
}
IniWriteResult LocalSystem::restore_ini(std::string_view backup_id, const std::string& dest) {
  return files_.restore_ini(backup_id, util::path_from_utf8(dest));
}
std::vector<BackupRecord> LocalSystem::backups() {
  try {
    return files_.backups().list_backups();
  } catch (const std::filesystem::filesystem_error&) {
    return {};
  }
}
std::vector<diagnosis::Listener> LocalSystem::listeners() { return diagnosis::listeners(); }
std::string LocalSystem::process_name(std::uint32_t pid) { return diagnosis::process_name(pid); }
std::optional<bool> LocalSystem::is_elevated(std::uint32_t pid) { return repair::is_elevated(pid); }
bool LocalSystem::self_elevated() { return repair::self_elevated(); }
bool LocalSystem::exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(util::path_from_utf8(path), ec);
}
bool LocalSystem::folder_exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(util::path_from_utf8(path), ec);
}
StartResult LocalSystem::start(const std::string& exe) { return repair::start(exe); }
bool LocalSystem::show(const std::vector<std::uint32_t>& pids) { return repair::show(pids); }
int LocalSystem::ask_to_close(const std::vector<std::uint32_t>& pids) { return repair::ask_to_close(pids); }
bool LocalSystem::wait_exit(const std::vector<std::uint32_t>& pids, double timeout) {
  return repair::wait_exit(pids, timeout, diagnosis::tally_pids, clock_);
}
int LocalSystem::end(const std::vector<std::uint32_t>& pids, std::string_view expected_exe) {
  return repair::end(pids, expected_exe);
}
void LocalSystem::sleep(double seconds) { clock_.sleep(seconds); }
double LocalSystem::now() { return clock_.now(); }

WebsiteAnswer LocalSystem::website(const std::string& base) {
  net::HttpRequest request;
  request.url = website_config_url(base);
  request.connect_timeout = std::chrono::milliseconds(static_cast<int>(WEBSITE_TIMEOUT_SECONDS * 1000));
  request.reply_timeout = request.connect_timeout;
  try {
    auto reply = net::perform(request);
    return {reply.status < 500, "HTTP " + std::to_string(reply.status)};
  } catch (const net::TransportError& e) {
    return {false, *e.what() ? e.what() : "TransportError"};
  }
}

}  // namespace ov::repair
