#include "repair/backups.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/config.h"
#include "platform/durable_file.h"
#include "platform/file_lock.h"
#include "repair/file_bytes.h"
#include "util/path_text.h"

namespace ov::repair {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// A new id collides with another only when a second backup races this one.
constexpr int CREATE_ATTEMPTS = 5;

bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

// Milliseconds since 1970 of a local time read as if it had no zone; only for ordering and
// stepping stamps.
std::int64_t civil_ms(const LocalTime& t) {
  using namespace std::chrono;
  sys_days day = year_month_day(year(t.year), month(static_cast<unsigned>(t.month)), std::chrono::day(static_cast<unsigned>(t.day)));
  return duration_cast<milliseconds>(day.time_since_epoch()).count() +
         ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

LocalTime from_civil_ms(std::int64_t ms) {
  using namespace std::chrono;
  auto day = floor<days>(sys_time<milliseconds>(milliseconds(ms)));
  year_month_day ymd(day);
  std::int64_t rest = ms - duration_cast<milliseconds>(day.time_since_epoch()).count();
  return {int(ymd.year()),        int(unsigned(ymd.month())), int(unsigned(ymd.day())), int(rest / 3600000),
          int(rest / 60000 % 60), int(rest / 1000 % 60),      int(rest % 1000)};
}

LocalTime time_of_id(std::string_view id) {
  return {number(id.substr(0, 4)),  number(id.substr(4, 2)),  number(id.substr(6, 2)), number(id.substr(9, 2)),
          number(id.substr(11, 2)), number(id.substr(13, 2)), number(id.substr(16, 3))};
}

std::string iso_second(const LocalTime& t) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buffer;
}

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

fs::path note_path_of(const fs::path& copy) {
  fs::path note = copy;
  note += util::path_from_utf8(NOTE_SUFFIX);
  return note;
}

}  // namespace

LocalTime local_now() { return platform::local_time(std::chrono::system_clock::now()); }

LocalClock local_clock_of(const util::Clock& clock) {
  return [&clock] { return platform::local_time(clock.wall_time()); };
}

bool is_backup_id(std::string_view id) {
  if (id.size() != 19 + BACKUP_SUFFIX.size() || !id.ends_with(BACKUP_SUFFIX)) return false;
  if (!all_digits(id.substr(0, 8)) || id[8] != '-' || !all_digits(id.substr(9, 6)) || id[15] != '-' ||
      !all_digits(id.substr(16, 3)))
    return false;
  LocalTime t = time_of_id(id);
  std::chrono::year_month_day ymd{std::chrono::year(t.year), std::chrono::month(unsigned(t.month)),
                                  std::chrono::day(unsigned(t.day))};
  return ymd.ok() && t.hour < 24 && t.minute < 60 && t.second < 60;
}

std::string backup_id_at(const LocalTime& t) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d-%02d%02d%02d-%03d", t.year % 10000, t.month, t.day, t.hour,
                t.minute, t.second, t.millisecond);
  return std::string(buffer) + std::string(BACKUP_SUFFIX);
}

std::string next_backup_id(const LocalTime& now, std::optional<std::string_view> newest) {
  std::string id = backup_id_at(now);
  if (!newest || id > *newest) return id;
  return backup_id_at(from_civil_ms(civil_ms(time_of_id(*newest)) + 1));
}

IniBackups::IniBackups(fs::path folder, LocalClock clock) : folder_(std::move(folder)), clock_(std::move(clock)) {}

const fs::path& IniBackups::folder() const {
  platform::make_private_folder(folder_);
  return folder_;
}

std::vector<std::string> IniBackups::ids_oldest_first() const {
  std::vector<std::string> ids;
  for (const auto& entry : fs::directory_iterator(folder())) {
    std::string name = util::path_to_utf8(entry.path().filename());
    if (is_backup_id(name)) ids.push_back(std::move(name));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::string IniBackups::backup_ini(const fs::path& ini, std::string_view reason) {
  std::string bytes = read_file_bytes(ini);
  std::error_code ec;
  auto times = fs::last_write_time(ini, ec);
  bool keep_times = !ec;

  LocalTime now = clock_();
  auto ids = ids_oldest_first();
  std::optional<std::string> newest = ids.empty() ? std::nullopt : std::optional<std::string>(ids.back());
  for (int attempt = 0; attempt < CREATE_ATTEMPTS; ++attempt) {
    std::string id = next_backup_id(now, newest);
    fs::path copy = folder() / util::path_from_utf8(id);
    if (auto failure = platform::create_file_durably(copy, bytes)) {
      if (failure->code == std::errc::file_exists) {
        newest = id;
        continue;
      }
      throw fs::filesystem_error("The backup of tally.ini couldn't be written: " + failure->message, copy, failure->code);
    }
    if (keep_times) fs::last_write_time(copy, times, ec);

    Json note = {{"original", util::path_to_utf8(ini)}, {"reason", std::string(reason)}, {"at", iso_second(now)}};
    std::string note_text = note.dump(-1, ' ', true, Json::error_handler_t::replace);
    if (auto failure = platform::create_file_durably(note_path_of(copy), note_text)) {
      // A copy without its note could never be restored; no part of the backup stays.
      remove_quietly(copy);
      throw fs::filesystem_error("The backup note couldn't be written: " + failure->message, note_path_of(copy),
                                 failure->code);
    }
    return id;
  }
  throw fs::filesystem_error("No free name for the backup of tally.ini", folder_, std::make_error_code(std::errc::file_exists));
}

std::optional<BackupRecord> IniBackups::read_note(std::string_view id) const {
  std::string bytes;
  try {
    bytes = read_file_bytes(note_path_of(folder_ / util::path_from_utf8(id)));
  } catch (const fs::filesystem_error&) {
    return std::nullopt;
  }
  Json note = Json::parse(bytes, nullptr, false);
  if (!note.is_object()) return std::nullopt;
  auto text = [&](const char* key) {
    auto it = note.find(key);
    return it != note.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  return BackupRecord{std::string(id), text("original"), text("reason"), text("at")};
}

std::vector<BackupRecord> IniBackups::list_backups() const {
  auto ids = ids_oldest_first();
  std::vector<BackupRecord> out;
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) out.push_back(read_note(*it).value_or(BackupRecord{*it, {}, {}, {}}));
  return out;
}

fs::path IniBackups::backup_path(std::string_view id) const {
  if (!is_backup_id(id)) throw BackupNotFound(std::string(id));
  fs::path copy = folder() / util::path_from_utf8(id);
  std::error_code ec;
  if (!fs::is_regular_file(copy, ec)) throw BackupNotFound(std::string(id));
  return copy;
}

void IniBackups::prune(const std::vector<std::string>& keep) const {
  std::vector<std::string> ids;
  try {
    ids = ids_oldest_first();
  } catch (const fs::filesystem_error&) {
    return;
  }
  size_t excess = ids.size() > MAX_BACKUPS ? ids.size() - MAX_BACKUPS : 0;
  for (const auto& id : ids) {
    if (excess == 0) break;
    if (std::find(keep.begin(), keep.end(), id) != keep.end()) continue;
    fs::path copy = folder_ / util::path_from_utf8(id);
    std::error_code ec;
    fs::remove(copy, ec);
    if (ec) continue;
    remove_quietly(note_path_of(copy));
    --excess;
  }
}

fs::path backups_dir(const fs::path& data_dir) { return data_dir / util::path_from_utf8(BACKUPS_FOLDER); }

}  // namespace ov::repair
