#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/durable_file.h"
#include "repair/backups.h"
#include "repair/file_bytes.h"
#include "repair/tally_ini.h"

namespace ov::repair {

inline constexpr std::string_view PENDING_NAME = "tally.ini.pending";
inline constexpr double ELEVATED_COPY_TIMEOUT = 120.0;

// What a write of tally.ini did: the backup taken first, whether the administrator copy was
// needed, and (for a restore) whether the file's bytes changed.
struct IniWriteResult {
  std::string backup;
  bool elevated = false;
  bool replaced = false;
};

// How the writes reach the disk. The defaults are the real ones; tests replace them to see a
// refused write or a declined administrator prompt.
struct IniDisk {
  // Swaps `bytes` in for `target` through `temp` (platform::swap_in_file).
  std::function<std::optional<platform::FileFailure>(const std::filesystem::path& target,
                                                     const std::filesystem::path& temp, std::string_view bytes)>
      swap_in = platform::swap_in_file;
  // Copies `src` over `dest` with administrator rights; true only when `dest` then holds the
  // bytes of `src` (elevated_copy).
  std::function<bool(const std::filesystem::path& src, const std::filesystem::path& dest, double timeout)>
      elevated_copy;
};

// Writing and restoring tally.ini, always after a backup. Not thread-safe: callers hold the
// bridge's busy lock.
class IniFiles {
 public:
  // Backups go to `backups`, the staged copy for the administrator prompt to `staging`
  // (the application-data folder).
  IniFiles(IniBackups backups, std::filesystem::path staging, IniDisk disk = {});

  IniBackups& backups() { return backups_; }

  // Saves `ini` to `ini.path`: backs up the file as it is on disk (copy and note flushed), then
  // writes ini.bytes() to a temporary file beside it and swaps it in, so the file is never
  // half written. When Windows refuses for lack of permission the bytes are staged in
  // "tally.ini.pending" and copied with administrator rights after the user agrees. Old
  // backups are pruned only after the write succeeded.
  // Throws std::filesystem::filesystem_error (std::errc::permission_denied when refused even
  // so), or std::runtime_error when the file changed on disk since `ini` was read; nothing is
  // written then.
  IniWriteResult write_ini(const TallyIni& ini, std::string_view reason);

  // Puts backup `backup_id` back, byte for byte, over `dest`, which must be the file the backup
  // was taken of (its note says so). The present file is backed up first, so the undo can be
  // undone. `replaced` tells whether the bytes differed. Throws BackupNotFound for an id that
  // names no backup, and as write_ini.
  IniWriteResult restore_ini(std::string_view backup_id, const std::filesystem::path& dest);

 private:
  IniWriteResult write_bytes(const std::filesystem::path& target, const std::string& bytes, std::string_view reason,
                             const std::vector<std::string>& keep);

  IniBackups backups_;
  std::filesystem::path staging_;
  IniDisk disk_;
};

// IniFiles on the connector's own folders in the application-data folder `data_dir`, the
// backups named by the local time on `clock`.
IniFiles system_ini_files(const std::filesystem::path& data_dir, const util::Clock& clock);

// Copies `src` over `dest` in an elevated PowerShell after Windows asks the user, waiting at
// most `timeout` seconds (a copy still running then is ended). No exit code is trusted: true
// exactly when `dest` afterwards holds the bytes of `src`. False off Windows.
bool elevated_copy(const std::filesystem::path& src, const std::filesystem::path& dest,
                   double timeout = ELEVATED_COPY_TIMEOUT);

// The temporary file beside `target` that a new tally.ini is written to before it is swapped in.
std::filesystem::path temp_beside(const std::filesystem::path& target);

}  // namespace ov::repair
