#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <set>
#include <thread>

#include "app/temp_folder.h"
#include "pipeline/dedupe.h"
#include "pipeline/dedupe_context.h"
#include "pipeline/diagnostics_files.h"
#include "pipeline/progress.h"
#include "pipeline/send.h"
#include "pipeline/send_records.h"

namespace ov::pipeline {
namespace {

using app::testing::read_text;
using app::testing::TempFolder;
using app::testing::write_text;

std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DiagnosticsFilesTest, KeepWritesBothCopiesUnderOnePrefix) {
  TempFolder folder;
  const util::ManualClock clock(1000.0, 1705314645);
  clock.advance(0.345);
  const auto dir = diagnostics_dir(folder.path());
  EXPECT_EQ(dir, folder.path() / "diagnostics");
  const std::string prefix = keep(dir, clock, "batch07", "<ENVELOPE/>", "FAILED: no answer (timeout)");
  // The clock's local time to the millisecond.
  EXPECT_TRUE(std::regex_match(prefix.substr(dir.string().size() + 1), std::regex(R"(\d{8}-\d{6}-345-batch07)")))
      << prefix;
  EXPECT_EQ(read_text(prefix + ".request.xml"), "<ENVELOPE/>");
  EXPECT_EQ(read_text(prefix + ".reply.txt"), "FAILED: no answer (timeout)");
  EXPECT_EQ(names_in(dir).size(), 2u);
}

TEST(DiagnosticsFilesTest, LabelsAndFailedReplies) {
  EXPECT_EQ(batch_label(1), "batch01");
  EXPECT_EQ(batch_label(10), "batch10");
  EXPECT_EQ(batch_label(123), "batch123");
  EXPECT_EQ(failed_reply(tally::TallyError("Tally did not answer in 120 s.", "timeout")),
            "FAILED: Tally did not answer in 120 s. (timeout)");
}

TEST(DiagnosticsFilesTest, PruningDeletesTheAlphabeticallyFirstFiles) {
  TempFolder folder;
  for (int i = 0; i < 79; ++i) write_text(folder / ("20240115-1030" + std::to_string(10 + i) + "-000-x.txt"), "x");
  write_text(folder / "00-oldest.txt", "x");
  std::filesystem::create_directory(folder / "0-a-folder");  // folders are not counted or touched
  prune_folder(folder.path());
  EXPECT_EQ(names_in(folder.path()).size(), 81u) << "80 files are kept";

  keep(folder.path(), util::SystemClock(), "masters", "request", "reply");  // 82 files now
  const auto names = names_in(folder.path());
  EXPECT_EQ(names.size(), 81u);
  EXPECT_EQ(names[0], "0-a-folder");
  EXPECT_EQ(std::count(names.begin(), names.end(), "00-oldest.txt"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "20240115-103010-000-x.txt"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "20240115-103011-000-x.txt"), 1);
}

TEST(DiagnosticsFilesTest, AFolderThatCannotBeWrittenNeverStopsTheCaller) {
  TempFolder folder;
  write_text(folder / "not-a-folder", "x");
  EXPECT_NO_THROW(keep(folder / "not-a-folder", util::SystemClock(), "batch01", "request", "reply"));
  EXPECT_NO_THROW(prune_folder(folder / "missing"));
}

TEST(ProgressTest, UpdatesReplaceTheWholeRecord) {
  const util::ManualClock clock;
  ProgressRecord record(clock);
  EXPECT_EQ(record.snapshot().to_json(), Json({{"active", false}, {"stage", ""}, {"done", 0}, {"total", 0}}));
  record.set(STAGE_SENDING, 25, 60);
  Progress p = record.snapshot();
  EXPECT_TRUE(p.active);
  EXPECT_EQ(p.stage, "Sending vouchers to Tally");
  EXPECT_EQ(p.done, 25);
  EXPECT_EQ(p.total, 60);
  ASSERT_TRUE(p.at);
  EXPECT_EQ(*p.at, clock.unix_time()) << "stamped on the record's clock";
  clock.advance(3);
  record.set(STAGE_SETTLING);
  EXPECT_EQ(record.snapshot().done, 0) << "counts not given are 0";
  EXPECT_EQ(record.snapshot().total, 0);
  record.end();
  Json ended = record.snapshot().to_json();
  EXPECT_EQ(ended["active"], false);
  EXPECT_EQ(ended["stage"], "");
  EXPECT_EQ(ended["at"], clock.unix_time());
}

TEST(ProgressTest, AReaderNeverSeesAHalfWrittenRecord) {
  const util::SystemClock clock;
  ProgressRecord record(clock);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) record.set(i % 2 ? STAGE_SENDING : STAGE_SETTLING, i, i, i % 2 == 1);
  });
  for (int n = 0; n < 20000; ++n) {
    Progress p = record.snapshot();
    ASSERT_EQ(p.done, p.total);
    if (p.at) {
      ASSERT_EQ(p.active ? STAGE_SENDING : STAGE_SETTLING, p.stage);
    }
  }
  stop = true;
  writer.join();
}

voucher::Transaction row(double amount, bool is_debit, std::string vtype) {
  voucher::Transaction t;
  t.index = 4;
  t.date = "20240105";
  t.narration = "UPI/ZOMATO/Lunch";
  t.amount = amount;
  t.is_debit = is_debit;
  t.valid = true;
  t.ledger = "Staff Welfare";
  t.voucher_type = std::move(vtype);
  t.remote_id = "OVC-20240115103045-3f9a0c1d-7";
  return t;
}

TEST(SendRecordsTest, RemoteIds) {
  const util::ManualClock clock;
  EXPECT_TRUE(std::regex_match(remote_id_stamp(clock), std::regex(R"(20\d{12})")));
  EXPECT_TRUE(std::regex_match(make_remote_id("20240115103045", 7), std::regex(R"(OVC-20240115103045-[0-9a-f]{8}-7)")));

  std::vector<voucher::Transaction> rows(300);
  stamp_remote_ids(rows, clock);
  const std::regex form(R"(OVC-(\d{14})-[0-9a-f]{8}-(\d+))");
  std::set<std::string> ids, stamps;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(rows[i].remote_id, m, form)) << rows[i].remote_id;
    EXPECT_EQ(m[2], std::to_string(i + 1));
    stamps.insert(m[1]);
    ids.insert(rows[i].remote_id.substr(19, 8));
  }
  EXPECT_EQ(stamps.size(), 1u) << "one stamp per import";
  EXPECT_GT(ids.size(), 295u) << "a new random draw per voucher";
}

// The stamp names one import, so two imports within one second of the clock must not share it.
TEST(SendRecordsTest, ASecondImportInTheSameSecondTakesTheNextSecond) {
  const util::ManualClock clock(1000.0, 4102444800);  // 2100: later than any stamp given before
  std::vector<voucher::Transaction> first(1), second(1), later(1);
  stamp_remote_ids(first, clock);
  stamp_remote_ids(second, clock);
  clock.advance(1);
  const std::string next = remote_id_stamp(clock);
  EXPECT_EQ(*remote_id_stamp_of(second[0].remote_id), next);
  EXPECT_LT(*remote_id_stamp_of(first[0].remote_id), next);
  stamp_remote_ids(later, clock);  // at a second given already: the next one again
  clock.advance(1);
  EXPECT_EQ(*remote_id_stamp_of(later[0].remote_id), remote_id_stamp(clock));
}

TEST(SendRecordsTest, ParkedRecordOfARow) {
  Json parked = app::to_json(book_row(row(1234.505, true, ""), "HDFC Bank", "R. Sharma"));
  std::vector<std::string> keys;
  for (const auto& [k, v] : parked.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"remoteId", "date", "narration", "amount", "isDebit", "ledger",
                                            "voucherType", "bankLedger", "accountHolder", "fingerprint"}));
  EXPECT_EQ(parked["remoteId"], "OVC-20240115103045-3f9a0c1d-7");
  EXPECT_EQ(parked["date"], "20240105");
  EXPECT_EQ(parked["narration"], "UPI/ZOMATO/Lunch");
  EXPECT_DOUBLE_EQ(parked["amount"].get<double>(), 1234.51);
  EXPECT_EQ(parked["isDebit"], true);
  EXPECT_EQ(parked["voucherType"], "Payment");
  EXPECT_EQ(parked["bankLedger"], "HDFC Bank");
  EXPECT_EQ(parked["accountHolder"], "R. Sharma");
  EXPECT_EQ(parked["fingerprint"], fingerprint(row_key(row(1234.505, true, ""))));

  EXPECT_EQ(book_row(row(5, false, ""), "B", "A").voucher_type, "Receipt");
  EXPECT_EQ(book_row(row(5, false, "Bank Receipt"), "B", "A").voucher_type, "Bank Receipt");
}

TEST(SendRecordsTest, RecordingSentVouchersKeepsOneRecordEachAndClearsThePark) {
  TempFolder folder;
  app::Store store(folder / "state.json");
  auto first = row(10, true, "");
  auto second = row(20, false, "");
  second.remote_id = "OVC-20240115103045-00000000-8";
  const std::vector<app::ParkedRecord> records = {book_row(first, "HDFC Bank", "A"), book_row(second, "HDFC Bank", "A")};
  const std::vector<std::string> ids = {first.remote_id, second.remote_id};
  ASSERT_TRUE(store.park_pending("Co", records));
  const std::string when = recorded_time_text(util::SystemClock());
  EXPECT_TRUE(std::regex_match(when, std::regex(R"(\d{2}-\d{2}-\d{4} \d{2}:\d{2})"))) << when;
  ASSERT_TRUE(store.record_sent("Co", records, when, ids));
  EXPECT_TRUE(store.pending_imports("Co").empty());
  ASSERT_TRUE(store.record_sent("Co", records, when, ids));  // again, as a settle after a crash would
  ASSERT_TRUE(store.record_sent("Co", {records[1], records[1]}, when, {}));

  ASSERT_TRUE(store.compact());  // state.json whole, as an older version reads it
  const auto vouchers = app::Store(folder / "state.json", app::Store::ReadOnly{}).vouchers("Co");
  ASSERT_EQ(vouchers.size(), 2u);
  EXPECT_EQ(vouchers[0].imported_at, when);
  EXPECT_EQ(vouchers[0].narration, first.narration);
  EXPECT_EQ(vouchers[1].remote_id, "OVC-20240115103045-00000000-8");
  EXPECT_EQ(app::testing::read_text(folder / "state.json").find("fingerprint\": \"" + records[0].fingerprint + "\"}"),
            std::string::npos)
      << "a voucher record has no fingerprint";
  const auto keys = store.imported_keys("Co");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys.at(records[0].fingerprint), when);
  EXPECT_TRUE(store.vouchers("Other").empty());
}

}  // namespace
}  // namespace ov::pipeline
