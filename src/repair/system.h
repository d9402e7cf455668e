#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnosis/tally_health.h"
#include "repair/backups.h"
#include "repair/ini_files.h"
#include "repair/installs.h"
#include "repair/process_control.h"
#include "repair/tally_ini.h"

namespace ov::repair {

// The answer of System::website: whether the service site answered below 500, and the reason
// text ("HTTP 200", or the transport failure's words).
struct WebsiteAnswer {
  bool reached = false;
  std::string reason;
  bool operator==(const WebsiteAnswer&) const = default;
};

// Everything the troubleshooting checks and fixes reach on this computer: TallyPrime's
// process, installations and settings file, process control, time, and the service site.
// LocalSystem forwards to the real functions; tests drive the checks through a fake with the
// same operations. Paths are UTF-8 text in Windows form. Called under the bridge's busy lock,
// one call at a time.
class System {
 public:
  virtual ~System() = default;

  // The probe snapshot for the gateway at 127.0.0.1:`port`. A running TallyPrime may come with
  // no pids where its process can't be read (see seen_through_gateway).
  virtual diagnosis::ProbeSnapshot probe(int port, bool read_dialogs = true) = 0;
  virtual std::vector<std::uint32_t> tally_pids() = 0;
  // find_installs(): the running installation first.
  virtual std::vector<InstallRecord> installs(std::string_view remembered = "") = 0;
  // The editor of the file; throws std::filesystem::filesystem_error when it can't be read.
  virtual TallyIni read_ini(const std::string& path) = 0;
  // IniFiles::write_ini: throws std::filesystem::filesystem_error (permission_denied when
  // Windows refused even with the administrator prompt) or std::runtime_error.
  virtual IniWriteResult write_ini(const TallyIni& ini, std::string_view reason) = 0;
  // IniFiles::restore_ini: throws BackupNotFound for an id that names no backup.
  virtual IniWriteResult restore_ini(std::string_view backup_id, const std::string& dest) = 0;
  // The backups, newest first; empty when the folder can't be read.
  virtual std::vector<BackupRecord> backups() = 0;
  // Every listening IPv4 TCP socket with its owning pid.
  virtual std::vector<diagnosis::Listener> listeners() = 0;
  // A process's image name, empty when it is gone.
  virtual std::string process_name(std::uint32_t pid) = 0;
  virtual std::optional<bool> is_elevated(std::uint32_t pid) = 0;
  virtual bool self_elevated() = 0;
  // True when `path` is not empty and names an existing regular file.
  virtual bool exists(const std::string& path) = 0;
  // True when `path` is not empty and names an existing folder (false for one that can't be
  // reached, such as a network share that is offline).
  virtual bool folder_exists(const std::string& path) = 0;
  virtual StartResult start(const std::string& exe) = 0;
  virtual bool show(const std::vector<std::uint32_t>& pids) = 0;
  virtual int ask_to_close(const std::vector<std::uint32_t>& pids) = 0;
  virtual bool wait_exit(const std::vector<std::uint32_t>& pids, double timeout) = 0;
  // Ends the processes that are tally.exe (at `expected_exe` when given) in this session.
  virtual int end(const std::vector<std::uint32_t>& pids, std::string_view expected_exe = "") = 0;
  virtual void sleep(double seconds) = 0;
  // Seconds on a steady clock, fractional: for measuring and deadlines, not a date.
  virtual double now() = 0;
  // GET of `base` (trailing "/" removed) + "/api/tally-connector/config", 8 s at most.
  virtual WebsiteAnswer website(const std::string& base) = 0;
};

// The System of this computer.
class LocalSystem : public System {
 public:
  // Backups and the staged copy of tally.ini in the application-data folder `data_dir`; waits
  // on `clock`, which must outlive the system.
  LocalSystem(const std::filesystem::path& data_dir, const util::Clock& clock);
  LocalSystem(IniFiles files, const util::Clock& clock);

  diagnosis::ProbeSnapshot probe(int port, bool read_dialogs = true) override;
  std::vector<std::uint32_t> tally_pids() override;
  std::vector<InstallRecord> installs(std::string_view remembered = "") override;
  TallyIni read_ini(const std::string& path) override;
  IniWriteResult write_ini(const TallyIni& ini, std::string_view reason) override;
  IniWriteResult restore_ini(std::string_view backup_id, const std::string& dest) override;
  std::vector<BackupRecord> backups() override;
  std::vector<diagnosis::Listener> listeners() override;
  std::string process_name(std::uint32_t pid) override;
  std::optional<bool> is_elevated(std::uint32_t pid) override;
  bool self_elevated() override;
  bool exists(const std::string& path) override;
  bool folder_exists(const std::string& path) override;
  StartResult start(const std::string& exe) override;
  bool show(const std::vector<std::uint32_t>& pids) override;
  int ask_to_close(const std::vector<std::uint32_t>& pids) override;
  bool wait_exit(const std::vector<std::uint32_t>& pids, double timeout) override;
  int end(const std::vector<std::uint32_t>& pids, std::string_view expected_exe = "") override;
  void sleep(double seconds) override;
  double now() override;
  WebsiteAnswer website(const std::string& base) override;

 private:
  IniFiles files_;
  const util::Clock& clock_;
};

// Off Windows, where TallyPrime's process can't be read, a gateway port that accepts
// connections is the one sign of a running TallyPrime, listening there (the demo's simulated
// one, say); so the checks see it open rather than closed. `snap` as it is on Windows, or when
// the port is closed.
diagnosis::ProbeSnapshot seen_through_gateway(diagnosis::ProbeSnapshot snap);

// The URL System::website asks.
std::string website_config_url(std::string_view base);

inline constexpr double WEBSITE_TIMEOUT_SECONDS = 8.0;

}  // namespace ov::repair
