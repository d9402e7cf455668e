#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/local_clock.h"
#include "util/clock.h"
#include "util/json.h"

namespace ov::repair {

inline constexpr size_t MAX_BACKUPS = 20;
inline constexpr std::string_view BACKUPS_FOLDER = "tally-ini-backups";
inline constexpr std::string_view BACKUP_SUFFIX = "-tally.ini";
inline constexpr std::string_view NOTE_SUFFIX = ".json";

// A moment of local time, to the millisecond.
using platform::LocalTime;
using LocalClock = std::function<LocalTime()>;

// The computer's local time now.
LocalTime local_now();
// The local time on `clock`, which must outlive what it is given to.
LocalClock local_clock_of(const util::Clock& clock);

// What the window lists of one backup; `original`, `reason` and `at` are empty when its note
// is missing or unreadable.
struct BackupRecord {
  std::string id;
  std::string original;
  std::string reason;
  std::string at;
  bool operator==(const BackupRecord&) const = default;
};
OV_DEFINE_JSON(BackupRecord, id, original, reason, at)

// An id that names no backup: "That backup no longer exists."
class BackupNotFound : public std::runtime_error {
 public:
  explicit BackupNotFound(std::string id) : std::runtime_error("That backup no longer exists."), id_(std::move(id)) {}
  const std::string& id() const { return id_; }

 private:
  std::string id_;
};

// Whether `id` is exactly a backup's name: YYYYMMDD-HHMMSS-mmm-tally.ini.
bool is_backup_id(std::string_view id);

// "YYYYMMDD-HHMMSS-mmm-tally.ini" of `t`.
std::string backup_id_at(const LocalTime& t);

// The id of a new backup taken at `now`: its own stamp, unless that would not sort after
// `newest` (an existing id; the clock went back or stood still), then one millisecond after
// `newest`.
std::string next_backup_id(const LocalTime& now, std::optional<std::string_view> newest);

// The backups of tally.ini in one folder. Each is two files: the byte copy named by its id,
// keeping the copied file's times, and its note, the id plus ".json" (UTF-8 JSON with
// `original`, `reason` and `at`, non-ASCII written as \u escapes). Not thread-safe: callers
// hold the bridge's busy lock.
class IniBackups {
 public:
  explicit IniBackups(std::filesystem::path folder, LocalClock clock = local_now);

  // The folder, created when missing.
  const std::filesystem::path& folder() const;

  // Copies the file at `ini` and writes the note, both flushed to disk before this returns;
  // returns the new id. Never overwrites another backup and prunes nothing. Throws
  // std::filesystem::filesystem_error when the file can't be read or the backup written
  // (then no part of it is left).
  std::string backup_ini(const std::filesystem::path& ini, std::string_view reason);

  // Every backup, newest first. Throws std::filesystem::filesystem_error when the folder can't
  // be listed.
  std::vector<BackupRecord> list_backups() const;

  // The full path of backup `id`. Throws BackupNotFound unless `id` is exactly a backup's name
  // and that backup exists.
  std::filesystem::path backup_path(std::string_view id) const;

  // The note of backup `id`; nothing when missing or unreadable.
  std::optional<BackupRecord> read_note(std::string_view id) const;

  // Deletes the oldest backups with their notes until MAX_BACKUPS remain, never one of `keep`.
  // A file that can't be deleted stays and the rest goes on.
  void prune(const std::vector<std::string>& keep) const;

 private:
  std::vector<std::string> ids_oldest_first() const;

  std::filesystem::path folder_;
  LocalClock clock_;
};

// The connector's backups folder: "tally-ini-backups" in the application-data folder `data_dir`.
std::filesystem::path backups_dir(const std::filesystem::path& data_dir);

}  // namespace ov::repair
