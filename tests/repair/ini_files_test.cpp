/*
 * Runs backup, write and restore of tally.ini on real files in a temporary folder, replacing only
 * the final swap and the administrator prompt with callbacks. A test loads and edits the file in
 * memory, hands it to write_ini, then compares raw bytes on disk and the order of the recorded
 * events. The callbacks read the fixture's flags when they are called, not when files() builds
 * them. Every IniFiles made here keeps its backups in the same folder, so one object sees what
 * another stored.
 */
#include "repair/ini_files.h"

#include <gtest/gtest.h>

#include "platform/system.h"
#include "repair/repair_fixture.h"

namespace ov::repair {
namespace {

namespace fs = std::filesystem;
using testing::read_all;
using testing::TempDir;
using testing::write_all;

// permission_denied is the failure that leads write_ini on to the prompt, and the code its
// exception carries when the prompt is declined.
platform::FileFailure refused() {
  return {std::make_error_code(std::errc::permission_denied), "Access is denied."};
}

// tally.ini in a folder of its own, the connector's folder beside it, and a disk whose refusals
// and administrator prompt the test decides (tests run as root, so chmod refuses nothing).
class IniFilesTest : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path tally_dir = dir / "TallyPrime";
  fs::path app_dir = dir / "app";
  fs::path ini_path = tally_dir / "tally.ini";
  LocalTime now{2024, 4, 1, 9, 30, 0, 0};
  bool refuse_writes = false;
  std::optional<bool> prompt_answer;  // nothing: the prompt must not appear
  std::vector<std::string> events;

  void SetUp() override {
    fs::create_directories(tally_dir);
    fs::create_directories(app_dir);
    // CRLF line endings are part of the fixture, since the tests compare whole files byte for
    // byte.
    write_all(ini_path, "[Tally]\r\nClient Server=Client\r\nServerPort=9000\r\n");
  }

  // The lambdas capture the fixture itself, so the returned object must not outlive the test.
  IniFiles files() {
    IniDisk disk;
    disk.swap_in = [this](const fs::path& target, const fs::path& temp, std::string_view bytes)
        -> std::optional<platform::FileFailure> {
      // Recorded before the refusal, so a refused attempt still shows up in events.
      events.push_back("swap_in");
      if (refuse_writes) return refused();
      return platform::swap_in_file(target, temp, bytes);
    };
    disk.elevated_copy = [this](const fs::path& src, const fs::path& dest, double timeout) {
      events.push_back("prompt");
      EXPECT_EQ(timeout, 120.0);
      // A prompt no test asked for fails here and is then answered as declined, so nothing gets
      // copied.
      EXPECT_TRUE(prompt_answer.has_value());
      if (!prompt_answer.value_or(false)) return false;
      write_all(dest, read_all(src));
      return true;
    };
    return IniFiles(IniBackups(app_dir / "tally-ini-backups", [this] {
                      // Each reading moves the clock on by one millisecond, starting at
                      // 09:30:00.001, so backups taken in quick succession get different times.
                      now.millisecond++;
                      return now;
                    }),
                    app_dir, disk);
  }

  // Loads what is on disk at the moment of the call and changes it in memory only; the file stays
  // as it was until write_ini.
  TallyIni edited() {
    auto ini = TallyIni::load(ini_path);
    ini.set("Client Server", "Both");
    return ini;
  }
};

TEST_F(IniFilesTest, WriteBacksUpFirstThenSwapsInAWholeFileKeepingItsMode) {
  // An unusual mode, so that a replacement file created with default permissions would be noticed.
  fs::permissions(ini_path, fs::perms(0640));
  auto f = files();
  auto result = f.write_ini(edited(), "turn the connection on (port 9000)");
  EXPECT_FALSE(result.elevated);
  EXPECT_EQ(read_all(ini_path), "[Tally]\r\nClient Server=Both\r\nServerPort=9000\r\n");
  EXPECT_EQ(read_all(f.backups().backup_path(result.backup)), "[Tally]\r\nClient Server=Client\r\nServerPort=9000\r\n");
  if (!platform::is_windows()) {
    EXPECT_EQ(fs::status(ini_path).permissions() & fs::perms::all, fs::perms(0640));
  }
  EXPECT_FALSE(fs::exists(temp_beside(ini_path)));
  EXPECT_EQ(f.backups().list_backups().at(0).reason, "turn the connection on (port 9000)");
}

TEST_F(IniFilesTest, AFailedSwapLeavesTheFileAndTheBackupAndNoTemporaryFile) {
  auto f = files();
  IniDisk broken;
  broken.swap_in = [](const fs::path& target, const fs::path& temp, std::string_view) {
    // At the moment of the swap the old file must still be in place; removing it earlier would
    // leave nothing if the swap failed.
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(temp, temp_beside(target));
    return std::optional<platform::FileFailure>(
        platform::FileFailure{std::make_error_code(std::errc::no_space_on_device), "No space left on device"});
  };
  IniFiles full(IniBackups(app_dir / "tally-ini-backups"), app_dir, broken);
  try {
    full.write_ini(edited(), "r");
    FAIL();
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.code(), std::errc::no_space_on_device);
  }
  EXPECT_EQ(read_all(ini_path), "[Tally]\r\nClient Server=Client\r\nServerPort=9000\r\n");
  // The backup precedes the swap, so it remains although the write failed.
  EXPECT_EQ(full.backups().list_backups().size(), 1u);
}

TEST_F(IniFilesTest, ABackupThatCannotBeTakenStopsTheWrite) {
  // A plain file under the folder's name makes the backup fail even for root, which permissions
  // would not.
  write_all(app_dir / "tally-ini-backups", "a file where the folder should be");
  auto f = files();
  EXPECT_THROW(f.write_ini(edited(), "r"), fs::filesystem_error);
  // Neither swap nor prompt was reached, which shows that the backup has to succeed first.
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(read_all(ini_path), "[Tally]\r\nClient Server=Client\r\nServerPort=9000\r\n");
}

TEST_F(IniFilesTest, AFileChangedSinceItWasReadIsNotOverwritten) {
  auto f = files();
  auto ini = edited();
  // Changed after edited() loaded it, so writing the edit would lose the Load line.
  write_all(ini_path, "[Tally]\r\nClient Server=Client\r\nServerPort=9000\r\nLoad=Written by TallyPrime\r\n");
  EXPECT_THROW(f.write_ini(ini, "r"), std::runtime_error);
  EXPECT_TRUE(events.empty());
}

TEST_F(IniFilesTest, RefusedWriteGoesThroughThePromptWhenTheUserAgrees) {
  refuse_writes = true;
  prompt_answer = true;
  auto f = files();
  auto result = f.write_ini(edited(), "r");
  EXPECT_TRUE(result.elevated);
  EXPECT_EQ(read_all(ini_path), "[Tally]\r\nClient Server=Both\r\nServerPort=9000\r\n");
  // The ordinary swap is tried first, and the prompt follows only its refusal.
  EXPECT_EQ(events, (std::vector<std::string>{"swap_in", "prompt"}));
}

TEST_F(IniFilesTest, DeclinedPromptRaisesThePermissionErrorAndKeepsTheStagedFile) {
  refuse_writes = true;
  prompt_answer = false;
  auto f = files();
  try {
    f.write_ini(edited(), "r");
    FAIL();
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.code(), std::errc::permission_denied);
  }
  EXPECT_EQ(read_all(app_dir / "tally.ini.pending"), "[Tally]\r\nClient Server=Both\r\nServerPort=9000\r\n");
  EXPECT_EQ(read_all(ini_path), "[Tally]\r\nClient Server=Client\r\nServerPort=9000\r\n");
}

TEST_F(IniFilesTest, PruningWaitsForASuccessfulWriteAndSparesTheNewBackup) {
  auto f = files();
  // Taking backups directly leaves them all in place; trimming belongs to write_ini.
  for (int i = 0; i < 20; ++i) f.backups().backup_ini(ini_path, "old");
  auto oldest = f.backups().list_backups().back().id;
  IniDisk broken;
  broken.swap_in = [](const fs::path&, const fs::path&, std::string_view) {
    return std::optional<platform::FileFailure>(platform::FileFailure{std::make_error_code(std::errc::io_error), "I/O"});
  };
  IniFiles failing(IniBackups(app_dir / "tally-ini-backups"), app_dir, broken);
  EXPECT_THROW(failing.write_ini(edited(), "r"), fs::filesystem_error);
  EXPECT_EQ(f.backups().list_backups().size(), 21u);  // nothing pruned after a failed write
  // This write adds a 22nd backup and then trims the store to 20, so the two oldest go.
  f.write_ini(edited(), "r");
  auto listed = f.backups().list_backups();
  EXPECT_EQ(listed.size(), 20u);
  EXPECT_EQ(listed.front().reason, "r");
  EXPECT_NE(listed.back().id, oldest);
}

TEST_F(IniFilesTest, RestorePutsBackTheExactBytesAndCanItselfBeUndone) {
  // A byte order mark, mixed line endings, uneven spacing and a final lone CR: any tidying on the
  // way through would change these bytes.
  const std::string original = "\xEF\xBB\xBF[Tally]\r\nClient Server=Client\nServerPort = 9000\r";
  write_all(ini_path, original);
  auto f = files();
  auto ini = TallyIni::load(ini_path);
  ini.set("ServerPort", "9001");
  auto written = f.write_ini(ini, "move to port 9001");
  // Restoring first backs up the current file, and the returned id names that copy, which is what
  // makes the undo reversible.
  auto restored = f.restore_ini(written.backup, ini_path);
  EXPECT_TRUE(restored.replaced);
  EXPECT_EQ(read_all(ini_path), original);
  auto undo_note = f.backups().list_backups().front();
  EXPECT_EQ(undo_note.id, restored.backup);
  EXPECT_EQ(undo_note.reason, "before undo to " + written.backup);
  EXPECT_EQ(read_all(f.backups().backup_path(restored.backup)), ini.bytes());

  // The file already equals the backup, so replaced is false.
  auto again = f.restore_ini(written.backup, ini_path);
  EXPECT_FALSE(again.replaced);  // still backed up and rewritten
  EXPECT_NE(again.backup, restored.backup);
  EXPECT_EQ(read_all(ini_path), original);
}

TEST_F(IniFilesTest, RestoreGoesOnlyOntoTheFileTheBackupWasTakenOf) {
  auto f = files();
  auto written = f.write_ini(edited(), "r");
  fs::path other = dir / "other.ini";
  write_all(other, "other");
  EXPECT_THROW(f.restore_ini(written.backup, other), std::runtime_error);
  EXPECT_EQ(read_all(other), "other");
  // The .json beside a backup records which file it came from; without it the restore is refused
  // even for the right file.
  fs::remove(f.backups().folder() / (written.backup + ".json"));
  EXPECT_THROW(f.restore_ini(written.backup, ini_path), std::runtime_error);
  EXPECT_THROW(f.restore_ini("20200101-000000-000-tally.ini", ini_path), BackupNotFound);
  EXPECT_THROW(f.restore_ini("../tally.ini", ini_path), BackupNotFound);
}

TEST_F(IniFilesTest, TheOldestBackupCanBeRestoredWhenTheStoreIsFull) {
  auto f = files();
  auto first = f.write_ini(edited(), "first").backup;
  for (int i = 0; i < 19; ++i) f.backups().backup_ini(ini_path, "filler");
  // One backup plus 19 fillers fills the store to 20, so the copy the restore takes makes 21 and
  // puts this oldest one next in line for trimming. It must survive, being the one restored.
  ASSERT_EQ(f.backups().list_backups().back().id, first);
  f.restore_ini(first, ini_path);
  EXPECT_EQ(read_all(ini_path), "[Tally]\r\nClient Server=Client\r\nServerPort=9000\r\n");
  EXPECT_NO_THROW(f.backups().backup_path(first));
}

TEST(ElevatedCopy, OffWindowsIsFalse) {
  if (platform::is_windows()) GTEST_SKIP() << "the answer of other systems; Windows copies for real";
  TempDir dir;
  // The source exists, so false cannot be put down to a missing file.
  write_all(dir / "a", "x");
  EXPECT_FALSE(elevated_copy(dir / "a", dir / "b", 1.0));
}

}  // namespace
}  // namespace ov::repair
