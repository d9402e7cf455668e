#include "repair/ini_files.h"

#include "app/config.h"
#include "platform/elevated_powershell.h"
#include "platform/system.h"
#include "repair/win_path.h"
#include "util/path_text.h"

namespace ov::repair {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const platform::FileFailure& failure, const fs::path& path) {
  throw fs::filesystem_error("tally.ini couldn't be written: " + failure.message, path, failure.code);
}

}  // namespace

fs::path temp_beside(const fs::path& target) {
  fs::path temp = target;
  temp += ".ov-new";
  return temp;
}

IniFiles::IniFiles(IniBackups backups, fs::path staging, IniDisk disk)
    : backups_(std::move(backups)), staging_(std::move(staging)), disk_(std::move(disk)) {
  if (!disk_.swap_in) disk_.swap_in = platform::swap_in_file;
  if (!disk_.elevated_copy)
    disk_.elevated_copy = [](const fs::path& src, const fs::path& dest, double timeout) {
      return repair::elevated_copy(src, dest, timeout);
    };
}

IniWriteResult IniFiles::write_bytes(const fs::path& target, const std::string& bytes, std::string_view reason,
                                     const std::vector<std::string>& keep) {
  IniWriteResult result;
  result.backup = backups_.backup_ini(target, reason);
  std::vector<std::string> protect = keep;
  protect.push_back(result.backup);

  auto failure = disk_.swap_in(target, temp_beside(target), bytes);
  if (failure && failure->code == std::errc::permission_denied) {
    fs::path staged = staging_ / util::path_from_utf8(PENDING_NAME);
    fs::path staged_temp = staged;
    staged_temp += ".tmp";
    if (auto staging_failure = platform::replace_file_durably(staged, staged_temp, bytes))
      throw fs::filesystem_error("tally.ini couldn't be staged: " + *staging_failure, staged,
                                 std::make_error_code(std::errc::io_error));
    if (!disk_.elevated_copy(staged, target, ELEVATED_COPY_TIMEOUT)) fail(*failure, target);
    result.elevated = true;
  } else if (failure) {
    fail(*failure, target);
  }
  backups_.prune(protect);
  return result;
}

IniWriteResult IniFiles::write_ini(const TallyIni& ini, std::string_view reason) {
  std::string bytes = ini.bytes();
  // TallyPrime writes tally.ini back when it exits; an edit made on an older reading would
  // silently undo that.
  if (read_file_bytes(ini.path) != ini.original_bytes())
    throw std::runtime_error("tally.ini was changed by another program after it was read, so nothing was written.");
  return write_bytes(ini.path, bytes, reason, {});
}

IniWriteResult IniFiles::restore_ini(std::string_view backup_id, const fs::path& dest) {
  fs::path copy = backups_.backup_path(backup_id);
  auto note = backups_.read_note(backup_id);
  if (!note || note->original.empty() || !same_path(note->original, util::path_to_utf8(dest)))
    throw std::runtime_error("That backup was taken of another file, so it isn't put over " + util::path_to_utf8(dest) +
                             ".");
  std::string present = read_file_bytes(dest);
  std::string restored = read_file_bytes(copy);
  IniWriteResult result = write_bytes(dest, restored, "before undo to " + std::string(backup_id), {std::string(backup_id)});
  result.replaced = present != restored;
  return result;
}

IniFiles system_ini_files(const fs::path& data_dir, const util::Clock& clock) {
  return IniFiles(IniBackups(backups_dir(data_dir), local_clock_of(clock)), data_dir);
}

bool elevated_copy(const fs::path& src, const fs::path& dest, double timeout) {
  if (!platform::is_windows()) return false;
  std::string intended;
  try {
    intended = read_file_bytes(src);
  } catch (const fs::filesystem_error&) {
    return false;
  }
  std::string script = platform::elevated_copy_script(util::path_to_utf8(src), util::path_to_utf8(dest),
                                                      util::path_to_utf8(temp_beside(dest)));
  if (platform::run_elevated_powershell(script, timeout) != platform::ElevatedRun::finished) return false;
  try {
    return read_file_bytes(dest) == intended;
  } catch (const fs::filesystem_error&) {
    return false;
  }
}

}  // namespace ov::repair
