#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "repair/system.h"

namespace ov::repair::testing {

// Where the fake's TallyPrime lives unless a test says otherwise.
inline const std::string FAKE_TALLY_DIR = "C:\\Program Files\\TallyPrime";
inline const std::string FAKE_TALLY_EXE = FAKE_TALLY_DIR + "\\tally.exe";
inline const std::string FAKE_TALLY_INI = FAKE_TALLY_DIR + "\\tally.ini";

// How one TallyPrime process of the fake behaves.
struct FakeTally {
  std::string exe = FAKE_TALLY_EXE;
  double listen_after = 10;         // seconds from its start until it listens; negative: never
  std::optional<int> port{};        // the port it listens on; nothing: read from tally.ini at start
  bool closes_when_asked = true;    // false: it asks the user whether to quit, and stays
  double close_delay = 2;           // seconds from the close request to its exit
  bool hung = false;                // Windows reports it not responding (it then ignores close requests)
  bool has_window = true;           // has a main window to show or ask to close
  std::vector<diagnosis::DialogRecord> dialogs{};
  std::optional<bool> elevated = false;
  bool endable = true;              // false: Windows refuses to end it
  std::string name = "tally.exe";   // image name
};

// A backup the fake keeps in memory.
struct FakeBackup {
  std::string id;
  std::string original;
  std::string reason;
  std::string bytes;
};

// A made-up computer for the troubleshooting checks and fixes: TallyPrime processes that start,
// listen after a while, close or refuse to, hang and can be ended; files at Windows paths; the
// registry; other programs' listeners; a virtual clock, so every wait takes no real time;
// elevation true, false or unknown; and writes of tally.ini that fail on demand. Every action
// is logged in `calls`. Public members are the knobs; set them before the code under test runs.
class FakeSystem : public System {
 public:
  FakeSystem();

  // --- the computer ---
  double clock = 1000.0;                                // now(), in virtual seconds
  std::map<std::string, std::string> files;             // by path_key() of a Windows path: bytes
  std::set<std::string> folders;                        // by path_key(): folders holding no file
  std::vector<RegistryInstall> registry;
  std::vector<diagnosis::Listener> other_listeners;     // programs other than TallyPrime
  std::map<std::uint32_t, std::string> other_names;     // their image names
  bool self_admin = false;
  bool firewall_blocks = false;                         // probe's portOpen stays false
  WebsiteAnswer site{true, "HTTP 200"};
  FakeTally next_start;                                 // how the TallyPrime that start() opens behaves
  std::optional<std::string> start_refusal;             // start() fails with this reason
  bool show_works = true;

  // --- writing tally.ini ---
  std::optional<std::errc> write_failure;               // write_ini throws this after taking its backup
  bool write_needs_admin = false;                       // the folder is not writable without the prompt
  bool admin_consents = true;                           // the user's answer to the prompt
  bool backups_unreadable = false;
  std::vector<FakeBackup> backup_store;                 // oldest first

  // --- what happened ---
  std::vector<std::string> calls;  // "start <exe>", "ask_to_close <n>", "end <n>", "write_ini <reason>", ...

  // A TallyPrime that runs already, started `age` seconds ago; returns its pid.
  std::uint32_t add_tally(FakeTally tally, double age = 120);
  void add_file(const std::string& path, std::string bytes);
  void add_folder(const std::string& path);
  // The file's bytes; empty when absent.
  std::string file(const std::string& path) const;
  bool running(std::uint32_t pid) const;
  // Moves the clock on; processes whose close or end falls due go.
  void advance(double seconds);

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
  // A folder added, or one holding a file.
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
  struct Process {
    FakeTally behaviour;
    double started_at = 0;
    std::optional<int> listen_port;   // as read at start
    std::optional<double> exits_at;
  };

  bool listening(const Process& p) const;
  std::optional<int> port_from_ini(const std::string& exe) const;
  std::uint32_t launch(FakeTally tally, double started_at);
  IniWriteResult store_bytes(const std::string& path, const std::string& bytes, std::string_view reason);

  std::map<std::uint32_t, Process> processes_;
  std::uint32_t next_pid_ = 4100;
};

}  // namespace ov::repair::testing
