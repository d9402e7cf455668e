// One writer per state folder: the lock a store takes before it reads, what a second program
// is told, and a store that only reads beside the one that writes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

#include "app/config.h"
#include "platform/durable_file.h"
#include "platform/file_lock.h"
#include "store_fixture.h"

namespace ov::app {
namespace {

using testing::parked;
using testing::read_text;
using testing::voucher;

class StoreLock : public testing::StoreTest {
 protected:
  // Every file of the folder and its bytes.
  std::map<std::string, std::string> folder_bytes() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(tmp_.path()))
      files[entry.path().filename().string()] = read_text(entry.path());
    return files;
  }
};

TEST_F(StoreLock, ASecondWriterIsRefusedBeforeReadingAndToldWhoHoldsTheFolder) {
  Store first(file(), this_process("the bridge", 8766));
  ASSERT_TRUE(first.park_pending("Acme", {parked("OVC-1")}));
  const auto before = folder_bytes();

  try {
    Store second(file(), this_process("the command import", 8765));
    FAIL() << "a second writer must not open the folder";
  } catch (const StateFolderHeld& held) {
    EXPECT_EQ(held.holder().program, "the bridge");
    EXPECT_EQ(held.holder().port, 8766);
    EXPECT_EQ(held.holder().pid, platform::current_process_id());
    const std::string text = held.what();
    EXPECT_NE(text.find("in use by the bridge on port 8766 (process " + std::to_string(held.holder().pid) + ", started "),
              std::string::npos)
        << text;
  }
  EXPECT_EQ(folder_bytes(), before) << "the refused store wrote nothing";

  // The holder goes on writing to its journal as before.
  ASSERT_TRUE(first.clear_pending("Acme", {"OVC-1"}));
  EXPECT_TRUE(first.pending_imports("Acme").empty());
}

TEST_F(StoreLock, TheFolderIsFreeOnceItsHolderEnds) {
  {
    Store first(file());
    ASSERT_TRUE(first.record_vouchers("Acme", {voucher("OVC-1")}));
  }
  Store next(file());
  EXPECT_EQ(next.vouchers("Acme").size(), 1u);
}

TEST_F(StoreLock, AReadingStoreBesideTheWriterSeesItsRecordsAndWritesNothing) {
  Store writer(file());
  ASSERT_TRUE(writer.record_vouchers("Acme", {voucher("OVC-1")}));
  ASSERT_TRUE(writer.park_pending("Acme", {parked("OVC-2")}));  // in the journal, not folded
  const auto before = folder_bytes();

  {
    Store reader(file(), Store::ReadOnly{});
    EXPECT_EQ(reader.vouchers("Acme").size(), 1u);
    EXPECT_EQ(reader.pending_imports("Acme").size(), 1u) << "the journal's changes are read too";
    EXPECT_FALSE(reader.clear_pending("Acme", {"OVC-2"}));
    EXPECT_FALSE(reader.save());
    EXPECT_FALSE(reader.compact());
    EXPECT_NE(reader.save_error().find("only reads"), std::string::npos) << reader.save_error();
  }
  EXPECT_EQ(folder_bytes(), before);
  EXPECT_EQ(writer.pending_imports("Acme").size(), 1u);
}

TEST_F(StoreLock, AReadingStoreLeavesADamagedJournalWhereItIs) {
  {
    Store writer(file());
    ASSERT_TRUE(writer.record_vouchers("Acme", {voucher("OVC-1")}));
    ASSERT_TRUE(writer.park_pending("Acme", {parked("OVC-2")}));
  }
  std::string journal_bytes = read_text(journal());
  journal_bytes.resize(journal_bytes.size() - 3);  // the last entry cut short
  testing::write_text(journal(), journal_bytes);
  const auto before = folder_bytes();
  { Store reader(file(), Store::ReadOnly{}); }
  EXPECT_EQ(folder_bytes(), before) << "no fold, no copy set aside: that is the writer's to do";
}

#ifndef _WIN32
mode_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

// What the store leaves on disk holds the user's books and session: this user's alone.
TEST_F(StoreLock, ItsFilesAreTheUsersOwnAndSoIsTheFolder) {
  const std::filesystem::path folder = tmp_.path() / "OrdovanTallyConnector";
  testing::ScopedEnv home("LOCALAPPDATA", tmp_.path().string());
  ASSERT_EQ(app_data_dir(), folder);
  EXPECT_EQ(mode_of(folder), 0700u);
  {
    Store s(folder / "state.json");
    ASSERT_TRUE(s.park_pending("Acme", {parked("OVC-1")}));
    ASSERT_TRUE(s.save());
    ASSERT_TRUE(s.park_pending("Acme", {parked("OVC-2")}));
  }
  testing::write_text(folder / "state.json", "{\"company\": \"Ac");  // damaged: set aside by the next fold
  {
    Store s(folder / "state.json");
    ASSERT_TRUE(s.save());
  }
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(mode_of(entry.path()), 0600u) << entry.path();
    ++files;
  }
  EXPECT_GE(files, 4) << "state.json, its journal, its lock and the damaged copy";

  // A folder an earlier version left open is closed on the next start.
  ::chmod(folder.c_str(), 0755);
  (void)app_data_dir();
  EXPECT_EQ(mode_of(folder), 0700u);
}

TEST(PrivateFiles, CopiesForTheUserAreTheirsAlone) {
  testing::TempFolder tmp;
  const auto copy = tmp.path() / "copies" / "batch01.request.xml";
  ASSERT_TRUE(platform::make_private_folder(copy.parent_path()));
  ASSERT_FALSE(platform::write_file_privately(copy, "<ENVELOPE/>"));
  EXPECT_EQ(mode_of(copy.parent_path()), 0700u);
  EXPECT_EQ(mode_of(copy), 0600u);
  EXPECT_FALSE(platform::create_file_durably(tmp.path() / "backup", "x"));
  EXPECT_EQ(mode_of(tmp.path() / "backup"), 0600u);
}
#endif

}  // namespace
}  // namespace ov::app
