#include "repair/installs.h"

#include <algorithm>
#include <filesystem>

#include "diagnosis/tally_health.h"
#include "platform/process_control.h"
#include "platform/system.h"
#include "platform/wine.h"
#include "repair/tally_ini.h"
#include "repair/win_path.h"
#include "util/path_text.h"
#include "util/text.h"

namespace ov::repair {
namespace {

bool contains_ci(std::string_view text, std::string_view word) {
  return util::to_lower_ascii(text).find(word) != std::string::npos;
}

std::string default_name(std::string_view dir) { return contains_ci(dir, "erp") ? "Tally.ERP 9" : "TallyPrime"; }

struct Candidate {
  std::string dir;
  InstallSource source;
};

// A folder in Windows' form inside each Wine prefix; a native folder as it is.
std::vector<std::string> windows_folder_locations(const std::string& dir) {
  if (is_native_posix_path(dir)) return {dir};
  return platform::local_locations(dir);
}

// The candidates with every Windows folder put where `locations` finds it.
std::vector<Candidate> located(const std::vector<Candidate>& candidates, const InstallReadings& r) {
  if (!r.locations) return candidates;
  std::vector<Candidate> out;
  for (const auto& c : candidates)
    for (auto& dir : r.locations(c.dir)) out.push_back({std::move(dir), c.source});
  return out;
}

// A drive path of a TallyPrime under Wine, where its own drive letters lie: in its prefix.
std::string in_same_wine_prefix(const std::string& windows_path, std::string_view tally_dir) {
  auto prefix = platform::wine_prefix_of(util::path_from_utf8(tally_dir));
  if (!prefix) return windows_path;
  auto located = platform::path_in_wine_prefix(*prefix, windows_path);
  return located ? util::path_to_utf8(*located) : windows_path;
}

}  // namespace

Json InstallRecord::to_json() const {
  return Json{{"exe", exe}, {"dir", dir}, {"ini", ini}, {"name", name}, {"version", version}, {"running", running}};
}

std::string display_icon_path(std::string_view value) {
  std::string path = unquote_path(value);
  size_t comma = path.rfind(',');
  if (comma != std::string::npos) {
    std::string_view index = std::string_view(path).substr(comma + 1);
    if (index.starts_with('-')) index.remove_prefix(1);
    if (!index.empty() && std::all_of(index.begin(), index.end(), [](char c) { return c >= '0' && c <= '9'; }))
      path = unquote_path(path.substr(0, comma));
  }
  return path;
}

std::vector<RegistryInstall> registry_installs_from(const std::vector<platform::UninstallEntry>& entries) {
  std::vector<RegistryInstall> out;
  for (const auto& e : entries) {
    if (!contains_ci(e.display_name, "tally") || contains_ci(e.display_name, "connector")) continue;
    std::string dir = unquote_path(e.install_location);
    if (dir.empty()) {
      std::string icon = display_icon_path(e.display_icon);
      if (!icon.empty()) dir = parent_of(icon);
    }
    if (!dir.empty()) out.push_back({dir, e.display_name, e.display_version});
  }
  return out;
}

std::vector<RegistryInstall> registry_installs() { return registry_installs_from(platform::uninstall_entries()); }

InstallReadings system_install_readings() {
  InstallReadings r;
  for (auto pid : diagnosis::tally_pids())
    if (auto path = platform::process_path(pid); !path.empty()) r.running_exes.push_back(std::move(path));
  r.registry = registry_installs();
  r.file_exists = [](const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(util::path_from_utf8(path), ec);
  };
  if (!platform::is_windows()) r.locations = windows_folder_locations;
  return r;
}

std::vector<InstallRecord> find_installs(std::string_view remembered, const InstallReadings& r) {
  std::vector<Candidate> candidates;
  for (const auto& exe : r.running_exes) candidates.push_back({parent_of(exe), InstallSource::running});
  std::string kept = unquote_path(remembered);
  if (!kept.empty()) candidates.push_back({ends_with_exe(kept) ? parent_of(kept) : kept, InstallSource::remembered});
  for (const auto& reg : r.registry) candidates.push_back({reg.dir, InstallSource::registry});
  for (auto dir : COMMON_DIRS) candidates.push_back({std::string(dir), InstallSource::common_folder});

  std::vector<InstallRecord> found;
  std::vector<std::string> seen;
  for (const auto& c : located(candidates, r)) {
    std::string dir(without_trailing_separators(c.dir));
    if (dir.empty()) continue;
    std::string key = path_key(dir);
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);

    InstallRecord rec;
    rec.exe = join_path(dir, TALLY_EXE);
    if (!r.file_exists(rec.exe)) continue;
    rec.dir = dir;
    std::string ini = join_path(dir, INI_NAME);
    if (r.file_exists(ini)) rec.ini = ini;
    rec.name = default_name(dir);
    auto reg = std::find_if(r.registry.begin(), r.registry.end(),
                            [&](const RegistryInstall& x) { return path_key(x.dir) == key; });
    if (reg != r.registry.end()) {
      if (!reg->name.empty()) rec.name = reg->name;
      rec.version = reg->version;
    }
    rec.running = std::any_of(r.running_exes.begin(), r.running_exes.end(),
                              [&](const std::string& p) { return same_path(p, rec.exe); });
    rec.found_by = c.source;
    found.push_back(std::move(rec));
  }
  std::stable_partition(found.begin(), found.end(), [](const InstallRecord& i) { return i.running; });
  return found;
}

std::vector<InstallRecord> find_installs(std::string_view remembered) {
  return find_installs(remembered, system_install_readings());
}

std::vector<std::string> common_folders_in_prefix(std::string_view folder) {
  std::vector<std::string> out;
  if (!is_native_posix_path(folder)) return out;
  const std::filesystem::path prefix = util::path_from_utf8(folder);
  if (platform::wine_prefix_of(prefix) != prefix) return out;
  for (auto dir : COMMON_DIRS)
    if (auto located = platform::path_in_wine_prefix(prefix, dir)) out.push_back(util::path_to_utf8(*located));
  return out;
}

std::string resolve_tdl(std::string_view entry, std::string_view tally_dir) {
  std::string path = unquote_path(entry);
  if (path.empty()) return path;
  if (is_native_posix_path(tally_dir) && is_drive_path(path)) return in_same_wine_prefix(path, tally_dir);
  if (is_absolute_path(path)) return path;
  return join_path(tally_dir, path);
}

}  // namespace ov::repair
