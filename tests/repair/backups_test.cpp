/*
 * Tests how backups of an ini file are named, written, listed, looked up and pruned. An id is a
 * local time to the millisecond plus a fixed ending, so sorting ids as text sorts them by time.
 * The fixture gives each test its own folder, a small ini file and an IniBackups that reads a
 * hand-set clock, which makes every id predictable. The tests take backups, move the clock or
 * alter files on disk, then look at what the listing and lookups return.
 */
#include "repair/backups.h"

#include <gtest/gtest.h>

#include "repair/repair_fixture.h"
#include "util/path_text.h"

namespace ov::repair {
namespace {

using testing::read_all;
using testing::TempDir;
using testing::write_all;

// A clock the test sets by hand.
struct ManualClock {
  LocalTime now{2024, 4, 1, 9, 30, 15, 250};
  LocalClock fn() {
    // Captures `this`, so a later change to `now` is seen by the next backup; the ManualClock must
    // stay in place while the function is used.
    return [this] { return now; };
  }
};

TEST(BackupIds, OnlyTheExactShapeIsAnId) {
  // The digits must form a real date and time as well as fit the shape: hour 24 is refused, and so
  // are milliseconds written with two digits.
  const std::pair<const char*, bool> cases[] = {
      {"20240401-093015-250-tally.ini", true},
      {"20241231-235959-999-tally.ini", true},
      {"20240401-093015-25-tally.ini", false},
      {"20240401-093015-250-tally.ini.json", false},
      {"../20240401-093015-250-tally.ini", false},
      {"x20240401-093015-250-tally.ini", false},
      {"my-tally.ini", false},
      {"20241301-093015-250-tally.ini", false},  // month 13
      {"20240230-093015-250-tally.ini", false},  // 30 February
      {"20240401-243015-250-tally.ini", false},
      {"", false},
  };
  for (auto [id, ok] : cases) EXPECT_EQ(is_backup_id(id), ok) << id;
}

TEST(BackupIds, ANewIdAlwaysSortsAfterTheNewest) {
  LocalTime t{2024, 4, 1, 9, 30, 15, 250};
  EXPECT_EQ(next_backup_id(t, std::nullopt), "20240401-093015-250-tally.ini");
  EXPECT_EQ(next_backup_id(t, "20240401-093015-249-tally.ini"), "20240401-093015-250-tally.ini");
  // The clock stood still or went back: one millisecond after the newest, carried through the date.
  EXPECT_EQ(next_backup_id(t, "20240401-093015-250-tally.ini"), "20240401-093015-251-tally.ini");
  EXPECT_EQ(next_backup_id(t, "20241231-235959-999-tally.ini"), "20250101-000000-000-tally.ini");
  // The fields left out are zero, so the clock is behind the newest id. One millisecond after 28
  // February 23:59:59.999 is the 29th, as 2024 is a leap year.
  EXPECT_EQ(next_backup_id({2024, 1, 1}, "20240228-235959-999-tally.ini"), "20240229-000000-000-tally.ini");
}

class BackupsTest : public ::testing::Test {
 protected:
  TempDir dir;
  ManualClock clock;
  // Members are initialised in this order, so `dir` and `clock` must stay above `backups`, which
  // uses both.
  IniBackups backups{dir / "tally-ini-backups", clock.fn()};
  std::filesystem::path ini = dir / "tally.ini";

  void SetUp() override { write_all(ini, "[Tally]\r\nServerPort=9000\r\n"); }
};

TEST_F(BackupsTest, BackupIsAByteCopyWithTimesAndANote) {
  // Thirty hours back, so a copy stamped with the time of copying could not pass for one that kept
  // the file's own time.
  auto when = std::filesystem::last_write_time(ini) - std::chrono::hours(30);
  std::filesystem::last_write_time(ini, when);
  std::string id = backups.backup_ini(ini, "move to port 9001 \u2014 caf\u00e9");
  EXPECT_EQ(id, "20240401-093015-250-tally.ini");
  auto copy = backups.backup_path(id);
  EXPECT_EQ(read_all(copy), read_all(ini));
  EXPECT_EQ(std::filesystem::last_write_time(copy), when);
  std::string note = read_all(copy.string() + ".json");
  EXPECT_EQ(note, "{\"original\":" + Json(util::path_to_utf8(ini)).dump() +
                      ",\"reason\":\"move to port 9001 \\u2014 caf\\u00e9\",\"at\":\"2024-04-01T09:30:15\"}");
  auto listed = backups.list_backups();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0], (BackupRecord{id, util::path_to_utf8(ini), "move to port 9001 \u2014 caf\u00e9", "2024-04-01T09:30:15"}));
}

TEST_F(BackupsTest, ClockGoingBackNeverOverwritesAndStillSortsNewestFirst) {
  std::string first = backups.backup_ini(ini, "first");
  // The clock now reads 08:30:15.250, so both later ids come from the newest id instead: 250 gives
  // 251, then 252.
  clock.now.hour = 8;  // an hour back
  write_all(ini, "second state");
  std::string second = backups.backup_ini(ini, "second");
  std::string third = backups.backup_ini(ini, "third");  // same moment again
  EXPECT_EQ(second, "20240401-093015-251-tally.ini");
  EXPECT_EQ(third, "20240401-093015-252-tally.ini");
  EXPECT_EQ(read_all(backups.backup_path(first)), "[Tally]\r\nServerPort=9000\r\n");
  auto listed = backups.list_backups();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].id, third);
  EXPECT_EQ(listed[2].id, first);
}

TEST_F(BackupsTest, PruneKeepsTwentyNeverTheProtectedOnesAndNothingElse) {
  std::vector<std::string> ids;
  for (int i = 0; i < 22; ++i) {
    clock.now.second = i;
    ids.push_back(backups.backup_ini(ini, "r"));
  }
  write_all(backups.folder() / "notes-tally.ini", "the user's own file");
  // Of 22 backups two must go to leave twenty. ids[0] is oldest but protected, so ids[1] and
  // ids[2] go.
  backups.prune({ids[0]});
  auto listed = backups.list_backups();
  ASSERT_EQ(listed.size(), MAX_BACKUPS);
  EXPECT_EQ(listed.back().id, ids[0]);                     // protected, though oldest
  EXPECT_THROW(backups.backup_path(ids[1]), BackupNotFound);  // the oldest two unprotected went
  EXPECT_THROW(backups.backup_path(ids[2]), BackupNotFound);
  EXPECT_FALSE(std::filesystem::exists(backups.folder() / (ids[1] + ".json")));
  EXPECT_TRUE(std::filesystem::exists(backups.folder() / "notes-tally.ini"));
}

TEST_F(BackupsTest, BackupPathRefusesAnythingButAnExistingId) {
  std::string id = backups.backup_ini(ini, "r");
  write_all(backups.folder() / "other-tally.ini", "x");
  for (const std::string& bad : std::vector<std::string>{"other-tally.ini", "../tally.ini", "sub/" + id,
                                                          "20200101-000000-000-tally.ini", ""}) {
    // Caught by hand rather than with EXPECT_THROW, so the message and the refused id can be
    // checked too.
    try {
      backups.backup_path(bad);
      ADD_FAILURE() << bad;
    } catch (const BackupNotFound& e) {
      EXPECT_STREQ(e.what(), "That backup no longer exists.");
      EXPECT_EQ(e.id(), bad);
    }
  }
}

TEST_F(BackupsTest, MissingOrBrokenNoteLeavesTheRecordEmpty) {
  std::string a = backups.backup_ini(ini, "a");
  clock.now.second += 1;
  std::string b = backups.backup_ini(ini, "b");
  std::filesystem::remove(backups.folder() / (a + ".json"));
  write_all(backups.folder() / (b + ".json"), "{not json");
  auto listed = backups.list_backups();
  // Both backups stay listed, newest first; only the fields read from the note are blank.
  EXPECT_EQ(listed, (std::vector<BackupRecord>{{b, "", "", ""}, {a, "", "", ""}}));
}

TEST_F(BackupsTest, AMissingFileTakesNoBackup) {
  EXPECT_THROW(backups.backup_ini(dir / "absent.ini", "r"), std::filesystem::filesystem_error);
  EXPECT_TRUE(backups.list_backups().empty());
}

}  // namespace
}  // namespace ov::repair
