// One writer per state folder: the lock a store takes before it reads, what a second program
// is told, and a store that only reads beside the one that writes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <map>
#include <optional>

#include "app/config.h"
#include "app/journal.h"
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
  const util::SystemClock clock;
  Store first(file(), this_process("the bridge", 8766, clock), clock);
  ASSERT_TRUE(first.park_pending("Acme", {parked("OVC-1")}));
  const auto before = folder_bytes();

  try {
    Store second(file(), this_process("the command import", 8765, clock), clock);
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
    EXPECT_FALSE(reader.rewrite_file());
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
  ASSERT_EQ(read_environment().data_dir, folder);
  {
    Store s(folder / "state.json");
    EXPECT_EQ(mode_of(folder), 0700u);
    ASSERT_TRUE(s.park_pending("Acme", {parked("OVC-1")}));
    ASSERT_TRUE(s.rewrite_file());
    ASSERT_TRUE(s.park_pending("Acme", {parked("OVC-2")}));
  }
  testing::write_text(folder / "state.json", "{\"company\": \"Ac");  // damaged: set aside by the next fold
  {
    Store s(folder / "state.json");
    ASSERT_TRUE(s.rewrite_file());
  }
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(mode_of(entry.path()), 0600u) << entry.path();
    ++files;
  }
  EXPECT_GE(files, 4) << "state.json, its journal, its lock and the damaged copy";

  // A folder an earlier version left open is closed on the next start.
  ::chmod(folder.c_str(), 0755);
  { Store s(folder / "state.json"); }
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

namespace ov::app {
namespace {

using testing::parked;
using testing::read_text;
using testing::write_text;

class StoreLosses : public testing::StoreTest {
 protected:
  // A store afresh in an emptied folder: "Acme" in its file and OVC-1 parked in its journal only.
  void start_with_one_parked() {
    close();  // its files are removed, and Windows removes no file that is open
    std::filesystem::remove_all(tmp_.path());
    std::filesystem::create_directories(tmp_.path());
    ASSERT_TRUE(reopen().set_company("Acme"));
    ASSERT_TRUE(store().rewrite_file());
    ASSERT_TRUE(store().park_pending("Acme", {parked("OVC-1")}));
  }
};

// What a load that was not whole leaves unverified, by the damage: from the fold's stamp when
// only the journal's changes are in doubt, everything when state.json itself is.
TEST_F(StoreLosses, ALoadThatWasNotWholeLeavesTheRecordsUnverifiedUntilTheBooksAreChecked) {
  struct Case {
    const char* damage;
    std::function<void(const std::filesystem::path& folder)> apply;
    bool everything;  // state.json in doubt too
  } cases[] = {
      {"journal deleted", [](const auto& f) { std::filesystem::remove(f / "state.journal"); }, false},
      {"journal cut", [](const auto& f) {
         const std::string bytes = read_text(f / "state.journal");
         write_text(f / "state.journal", bytes.substr(0, bytes.size() - 1));
       }, false},
      {"state.json changed under its journal", [](const auto& f) {
         std::string text = read_text(f / "state.json");
         text.replace(text.find("Acme"), 4, "Acne");
         write_text(f / "state.json", text);
       }, true},
      {"state.json gone", [](const auto& f) { std::filesystem::remove(f / "state.json"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    ASSERT_NO_FATAL_FAILURE(start_with_one_parked());
    EXPECT_FALSE(store().unverified_since("Acme")) << "whole";
    EXPECT_FALSE(reopen().unverified_since("Acme")) << "a clean restart is whole";

    c.apply(tmp_.path());
    const std::optional<std::string> since = reopen().unverified_since("Acme");
    ASSERT_TRUE(since);
    if (c.everything) EXPECT_EQ(*since, "");
    else EXPECT_EQ(since->size(), 14u) << *since;
    EXPECT_NE(store().damage_notice().find("looks in TallyPrime's books for"), std::string::npos)
        << store().damage_notice();
    ASSERT_TRUE(store().set_tally_port(9001));  // any save keeps the mark on disk

    EXPECT_EQ(reopen().unverified_since("Acme"), since) << "still unverified after a restart";
    ASSERT_TRUE(store().records_checked("Acme", 2));
    EXPECT_FALSE(store().unverified_since("Acme"));
    EXPECT_EQ(store().unverified_since("Other Co"), since) << "each company is checked in its own books";
    EXPECT_NE(store().damage_notice().find("recorded the 2 vouchers of its own that its records lacked"),
              std::string::npos)
        << store().damage_notice();
    EXPECT_FALSE(reopen().unverified_since("Acme"));
  }
}

TEST_F(StoreLosses, TheNoticeSaysHowManyChangesWereKept) {
  struct Case {
    const char* damage;
    std::function<std::string(std::string whole)> apply;
    const char* says;
  } cases[] = {
      {"the last entry cut", [](std::string j) { return j.substr(0, j.size() - 2); },
       "It kept the 1 change it could read."},
      {"the first entry damaged", [](std::string j) { j[JOURNAL_HEADER_SIZE + 9] ^= 0x20; return j; },
       "It could read none of its changes."},
      {"zero-filled", [](std::string j) { return std::string(j.size(), '\0'); }, "It could read none of its changes."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    ASSERT_NO_FATAL_FAILURE(start_with_one_parked());
    ASSERT_TRUE(store().park_pending("Acme", {parked("OVC-2")}));
    close();
    write_text(journal(), c.apply(read_text(journal())));
    EXPECT_NE(store().damage_notice().find(c.says), std::string::npos) << store().damage_notice();
  }
}

}  // namespace
}  // namespace ov::app

namespace ov::app {
namespace {

// n fingerprints of distinct rows, dated from day `first_day` of January 2024 on, one a day.
std::vector<std::string> fingerprints_dated(int n, int first_day, const std::string& tag) {
  std::vector<std::string> out;
  out.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    const int day = first_day + i % 28;
    out.push_back("202401" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "|" + std::to_string(i) +
                  ".00|" + tag);
  }
  return out;
}

class StoreCap : public testing::StoreTest {};

// A statement larger than the cap keeps every fingerprint of its dates while it is sent, so a
// second import of it is recognised whole; what is trimmed later says which dates it was.
TEST_F(StoreCap, AStatementsDatesStayRecordedWhileItIsSentAndTrimmedDatesAreKnown) {
  ASSERT_TRUE(store().record_imports("Acme", fingerprints_dated(100, 1, "OLDER"), "t0"));
  store().keep_fingerprints("Acme", Store::DateSpan{"20240101", "20240128"});
  const std::vector<std::string> statement = fingerprints_dated(int(MAX_IMPORTED) + 10000, 1, "BIG");
  for (size_t at = 0; at < statement.size(); at += 20000) {
    const auto end = statement.begin() + long(std::min(statement.size(), at + 20000));
    ASSERT_TRUE(store().record_imports("Acme", {statement.begin() + long(at), end}, "t1"));
  }
  const ImportedKeys during = store().imported_keys("Acme");
  for (const auto& fingerprint : statement) ASSERT_TRUE(during.count(fingerprint)) << fingerprint;
  EXPECT_FALSE(store().trimmed_fingerprints("Acme"));

  // Another statement, of February, after it: the cap holds again, the oldest rows go, and the
  // store tells of which dates.
  store().keep_fingerprints("Acme", Store::DateSpan{"20240201", "20240229"});
  ASSERT_TRUE(store().record_imports("Acme", {"20240210|5.00|FEB"}, "t2"));
  EXPECT_EQ(store().imported_keys("Acme").size(), MAX_IMPORTED);
  const std::optional<Store::DateSpan> trimmed = reopen().trimmed_fingerprints("Acme");
  ASSERT_TRUE(trimmed);
  EXPECT_EQ(trimmed->from, "20240101");
  EXPECT_EQ(trimmed->to, "20240128");
  EXPECT_FALSE(store().trimmed_fingerprints("Other Co"));
}

}  // namespace
}  // namespace ov::app
