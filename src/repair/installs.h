#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uninstall_registry.h"
#include "util/json.h"

namespace ov::repair {

inline constexpr std::string_view TALLY_EXE = "tally.exe";

// Folders TallyPrime and its predecessor are commonly installed in, searched last.
inline constexpr std::array<std::string_view, 9> COMMON_DIRS = {
    "C:\\Program Files\\TallyPrime",      "C:\\Program Files\\TallyPrime Edit Log",
    "C:\\Program Files (x86)\\TallyPrime", "C:\\TallyPrime",
    "D:\\TallyPrime",                      "C:\\Program Files\\Tally.ERP9",
    "C:\\Program Files (x86)\\Tally.ERP9", "C:\\Tally.ERP9",
    "D:\\Tally.ERP9"};

// A TallyPrime installation named in Windows' list of installed programs.
struct RegistryInstall {
  std::string dir;
  std::string name;
  std::string version;
  bool operator==(const RegistryInstall&) const = default;
};

// How an installation was found. One found only by searching (the registry or the common
// folders) is shown to the user before it is remembered or started: a folder that merely
// holds a tally.exe is not proof that it is the user's TallyPrime.
enum class InstallSource { running, remembered, registry, common_folder };

// One folder holding tally.exe.
struct InstallRecord {
  std::string exe;      // full path of tally.exe
  std::string dir;      // the folder, without a trailing separator
  std::string ini;      // full path of tally.ini there, empty when there is none
  std::string name;     // from the list of installed programs, else "Tally.ERP 9" or "TallyPrime"
  std::string version;  // from the list of installed programs, or empty
  bool running = false; // a running tally.exe was started from this very file
  InstallSource found_by = InstallSource::common_folder;

  // True when the user must see `exe` before the connector remembers or starts it.
  bool needs_confirmation() const {
    return found_by == InstallSource::registry || found_by == InstallSource::common_folder;
  }
  // The record for the window: exe, dir, ini, name, version, running.
  Json to_json() const;
  bool operator==(const InstallRecord&) const = default;
};

// The TallyPrime entries among `entries`: a DisplayName holding "tally" but not "connector"
// (any letter case), with a folder from InstallLocation or else from DisplayIcon.
std::vector<RegistryInstall> registry_installs_from(const std::vector<platform::UninstallEntry>& entries);

// registry_installs_from() of this computer's lists (empty off Windows).
std::vector<RegistryInstall> registry_installs();

// The program path of a DisplayIcon value: trimmed and unquoted, with an icon index
// (",<digits>" at the very end, also ",-<digits>") cut off. A comma inside the path stays.
std::string display_icon_path(std::string_view value);

// What find_installs reads of the computer.
struct InstallReadings {
  std::vector<std::string> running_exes;  // program paths of the running tally.exe processes
  std::vector<RegistryInstall> registry;
  std::function<bool(const std::string& path)> file_exists;  // a regular file at a Windows path
  // Where a folder named in Windows' form lies on this computer (off Windows: in each Wine
  // prefix); empty means the folder as it is.
  std::function<std::vector<std::string>(const std::string& windows_dir)> locations{};
};

// The readings of this computer: the running tally.exe's paths, the registry, the file system,
// and off Windows the Wine prefixes.
InstallReadings system_install_readings();

// Every folder holding tally.exe, from, in order: the running TallyPrime's folders, the
// remembered path (tally.exe or its folder), the registry, COMMON_DIRS; each folder once
// (letter case and slash direction ignored); running ones first, otherwise in that order.
std::vector<InstallRecord> find_installs(std::string_view remembered, const InstallReadings& readings);
std::vector<InstallRecord> find_installs(std::string_view remembered = "");

// Off Windows, where `folder` is a Wine prefix (a folder the user gives), the common folders
// inside it (COMMON_DIRS through its drive links), as native paths; empty otherwise.
std::vector<std::string> common_folders_in_prefix(std::string_view folder);

// The full path of a TDL entry of tally.ini: trimmed and unquoted; an absolute path as it is,
// a relative one inside TallyPrime's folder `tally_dir`; empty for an empty entry.
std::string resolve_tdl(std::string_view entry, std::string_view tally_dir);

}  // namespace ov::repair
