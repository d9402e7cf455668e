// Fingerprints, voucher records and parked records: caps, order, company keys, patches.
#include <gtest/gtest.h>

#include <algorithm>

#include "store_fixture.h"

namespace ov::app {
namespace {

using testing::parked;
using testing::voucher;

class StoreRecords : public testing::StoreTest {};

template <class Record>
std::vector<std::string> remote_ids(const std::vector<Record>& records) {
  std::vector<std::string> ids;
  for (const auto& r : records) ids.push_back(r.remote_id);
  return ids;
}

std::vector<std::string> fingerprints(size_t from, size_t to) {
  std::vector<std::string> out;
  for (size_t i = from; i < to; ++i) out.push_back("20240101|" + std::to_string(i) + ".00|ROW");
  return out;
}

TEST_F(StoreRecords, FingerprintsKeepTheirFirstPlaceAndTheLast50000Stay) {
  Store& s = store();
  EXPECT_TRUE(s.record_imports("Acme", fingerprints(0, MAX_IMPORTED + 1), "01-01-2024 10:00"));
  auto keys = s.imported_keys("Acme");
  EXPECT_EQ(keys.size(), MAX_IMPORTED);
  EXPECT_FALSE(keys.count(fingerprints(0, 1)[0]));
  EXPECT_TRUE(keys.count(fingerprints(1, 2)[0]));
  EXPECT_TRUE(keys.count(fingerprints(MAX_IMPORTED, MAX_IMPORTED + 1)[0]));
  EXPECT_EQ(reopen().imported_keys("Acme"), keys);
}

TEST_F(StoreRecords, ReRecordingTheEarliestFingerprintChangesItsTimeButNotItsPlace) {
  Store& s = store();
  auto all = fingerprints(0, MAX_IMPORTED + 1);
  EXPECT_TRUE(s.record_imports("Acme", std::vector<std::string>(all.begin(), all.end() - 1), "01-01-2024 10:00"));
  EXPECT_TRUE(s.record_imports("Acme", {all[0]}, "02-01-2024 11:00"));
  EXPECT_EQ(s.imported_keys("Acme").at(all[0]), "02-01-2024 11:00");
  EXPECT_EQ(s.imported_keys("Acme").size(), MAX_IMPORTED);

  EXPECT_TRUE(s.record_imports("Acme", {all.back()}, "03-01-2024 12:00"));
  auto keys = reopen().imported_keys("Acme");
  EXPECT_EQ(keys.size(), MAX_IMPORTED);
  EXPECT_FALSE(keys.count(all[0]));
  EXPECT_TRUE(keys.count(all[1]));
  EXPECT_EQ(keys.at(all.back()), "03-01-2024 12:00");
}

TEST_F(StoreRecords, RecordsOrderIsKeptInTheFile) {
  Store& s = store();
  EXPECT_TRUE(s.record_imports("Acme", {"c", "a", "b"}, "t1"));
  EXPECT_TRUE(s.record_imports("Acme", {"d", "a"}, "t2"));
  EXPECT_NE(file_text().find(R"("imported": {"Acme": {"c": "t1", "a": "t2", "b": "t1", "d": "t2"}})"),
            std::string::npos)
      << file_text();
}

TEST_F(StoreRecords, TheLast20000VoucherRecordsStay) {
  Store& s = store();
  std::vector<VoucherRecord> rows;
  for (size_t i = 0; i < MAX_VOUCHERS; ++i) rows.push_back(voucher("r" + std::to_string(i)));
  EXPECT_TRUE(s.record_vouchers("Acme", rows));
  EXPECT_TRUE(s.record_vouchers("Acme", {voucher("r-last")}));
  auto ids = remote_ids(reopen().vouchers("Acme"));
  ASSERT_EQ(ids.size(), MAX_VOUCHERS);
  EXPECT_EQ(ids.front(), "r1");
  EXPECT_EQ(ids.back(), "r-last");
}

// Recording finds the ids already recorded by an index of the list: it must follow every way
// the list changes, or a voucher would be recorded twice or a new one dropped.
TEST_F(StoreRecords, RecordingSentVouchersKnowsTheIdsRecordedAfterEveryKindOfChange) {
  Store& s = store();
  std::vector<VoucherRecord> rows;
  for (size_t i = 0; i < MAX_VOUCHERS; ++i) rows.push_back(voucher("r" + std::to_string(i)));
  ASSERT_TRUE(s.record_vouchers("Acme", rows));
  auto count_of = [&](const std::string& id) {
    const auto ids = remote_ids(store().vouchers("Acme"));
    return std::count(ids.begin(), ids.end(), id);
  };
  ASSERT_TRUE(s.record_sent("Acme", {parked("r5"), parked("new1"), parked("new1")}, "t1", {}));
  EXPECT_EQ(count_of("r5"), 1) << "known before";
  EXPECT_EQ(count_of("new1"), 1) << "twice in one batch";
  EXPECT_EQ(count_of("r0"), 0) << "trimmed at the cap";
  ASSERT_TRUE(s.record_sent("Acme", {parked("r0")}, "t2", {}));
  EXPECT_EQ(count_of("r0"), 1) << "trimmed, so no longer known";

  ASSERT_EQ(s.update_vouchers("Acme", {{"r7", VoucherPatch{.ledger = "Office"}}}).changed, 1);
  ASSERT_TRUE(s.record_sent("Acme", {parked("r7")}, "t3", {}));
  EXPECT_EQ(count_of("r7"), 1) << "still known after an edit";

  ASSERT_TRUE(s.forget_sent("Acme", {"r9"}, {}));
  ASSERT_TRUE(s.record_sent("Acme", {parked("r9")}, "t4", {}));
  EXPECT_EQ(count_of("r9"), 1) << "forgotten, then recorded again";
  ASSERT_TRUE(reopen().record_sent("Acme", {parked("r9"), parked("r10")}, "t5", {}));
  EXPECT_EQ(count_of("r9"), 1) << "known after a restart";
  EXPECT_EQ(count_of("r10"), 1);
}

TEST_F(StoreRecords, ParkingSkipsWhatIsParkedAndClearingKeepsTheRestInOrder) {
  Store& s = store();
  EXPECT_TRUE(s.park_pending("Acme", {parked("a"), parked("b")}));
  EXPECT_TRUE(s.park_pending("Acme", {parked("b"), parked("c")}));
  EXPECT_EQ(remote_ids(s.pending_imports("Acme")), (std::vector<std::string>{"a", "b", "c"}));

  EXPECT_TRUE(s.clear_pending("Acme", {"x"}));
  EXPECT_EQ(remote_ids(s.pending_imports("Acme")), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(s.clear_pending("Acme", {"b"}));
  EXPECT_EQ(remote_ids(reopen().pending_imports("Acme")), (std::vector<std::string>{"a", "c"}));

  EXPECT_TRUE(reopen().clear_pending("Other", {"a"}));
  EXPECT_NE(file_text().find(R"("Other": [])"), std::string::npos) << file_text();
  EXPECT_EQ(remote_ids(store().pending_imports("Acme")), (std::vector<std::string>{"a", "c"}));
}

TEST_F(StoreRecords, NoCompanyIsUnderscoreAndCaseMakesTwoCompanies) {
  Store& s = store();
  EXPECT_TRUE(s.record_imports("", {"f-none"}, "t"));
  EXPECT_TRUE(s.record_vouchers("", {voucher("r-none")}));
  EXPECT_TRUE(s.park_pending("", {parked("p-none")}));
  EXPECT_TRUE(s.record_imports("Acme", {"f-lower"}, "t"));
  EXPECT_TRUE(s.record_imports("ACME", {"f-upper"}, "t"));
  EXPECT_TRUE(s.record_imports(" Acme", {"f-space"}, "t"));

  Store& again = reopen();
  for (const char* none : {"", "_"}) {
    EXPECT_EQ(again.imported_keys(none).count("f-none"), 1u);
    EXPECT_EQ(remote_ids(again.vouchers(none)), std::vector<std::string>{"r-none"});
    EXPECT_EQ(remote_ids(again.pending_imports(none)), std::vector<std::string>{"p-none"});
  }
  EXPECT_EQ(again.imported_keys("Acme"), (ImportedKeys{{"f-lower", "t"}}));
  EXPECT_EQ(again.imported_keys("ACME"), (ImportedKeys{{"f-upper", "t"}}));
  EXPECT_EQ(again.imported_keys(" Acme"), (ImportedKeys{{"f-space", "t"}}));
  EXPECT_NE(file_text().find(R"("imported": {"_": {"f-none": "t"}, "Acme")"), std::string::npos);
}

TEST_F(StoreRecords, UpdateVouchersPatchesAndCountsEveryMatchingRecord) {
  Store& s = store();
  EXPECT_TRUE(s.record_vouchers("Acme", {voucher("r1"), voucher("r2"), voucher("r1"), voucher("r3")}));
  struct Case {
    const char* name;
    std::map<std::string, VoucherPatch> updates;
    int count;
  } cases[] = {
      {"no match", {{"nope", VoucherPatch{.narration = "X"}}}, 0},
      {"empty patch", {{"r2", VoucherPatch{}}}, 0},
      {"shared remote id", {{"r1", VoucherPatch{.narration = "Shared"}}}, 2},
      {"two ids, a field set first",
       {{"r2", VoucherPatch{.ledger = "Office", .voucher_type = "Contra"}}, {"r3", VoucherPatch{.fingerprint = "fp3"}}},
       2},
  };
  for (const auto& c : cases) {
    const Store::VoucherUpdate done = s.update_vouchers("Acme", c.updates);
    EXPECT_EQ(done.changed, c.count) << c.name;
    EXPECT_TRUE(done.saved) << c.name;
  }

  auto list = reopen().vouchers("Acme");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].narration, "Shared");
  EXPECT_EQ(list[2].narration, "Shared");
  EXPECT_EQ(list[1].narration, "Rent");
  EXPECT_EQ(list[1].ledger, "Office");
  EXPECT_EQ(list[1].voucher_type, "Contra");
  EXPECT_EQ(list[3].imported_at, "05-01-2024 10:30");
  EXPECT_EQ(list[3].fingerprint, "fp3");
  EXPECT_NE(file_text().find(R"("importedAt": "05-01-2024 10:30", "fingerprint": "fp3"})"), std::string::npos)
      << "a fingerprint set goes after the others";
}

TEST_F(StoreRecords, UpdateVouchersSavesEvenWhenNothingMatches) {
  Store& s = store();
  EXPECT_EQ(s.update_vouchers("Nobody", {{"r1", VoucherPatch{.narration = "X"}}}).changed, 0);
  EXPECT_TRUE(std::filesystem::exists(file()));
  EXPECT_EQ(s.save_error(), "");
}

TEST_F(StoreRecords, TheLedgersAnImportCreatedLastThroughTheJournalAndTheFileAndGoWithTheImport) {
  write_file(R"({"token": "", "vouchers": {"Acme": []}, "other": 1})");  // an older version's file
  Store& s = store();
  EXPECT_TRUE(s.created_ledgers("Acme", "OVC-20240105103000").empty());
  EXPECT_TRUE(s.set_created_ledgers("Acme", "OVC-20240105103000", {"New Party", "Rent Deposit"}));
  EXPECT_TRUE(s.set_created_ledgers("Acme", "OVC-20240106103000", {"Other"}));
  EXPECT_TRUE(s.set_created_ledgers("", "OVC-20240105103000", {"Nobody's"}));
  close();  // the journal holds them
  EXPECT_EQ(store().created_ledgers("Acme", "OVC-20240105103000"), (std::vector<std::string>{"New Party", "Rent Deposit"}));
  EXPECT_EQ(store().created_ledgers("", "OVC-20240105103000"), std::vector<std::string>{"Nobody's"});
  EXPECT_TRUE(store().created_ledgers("Other Co", "OVC-20240105103000").empty());

  EXPECT_TRUE(store().set_created_ledgers("Acme", "OVC-20240105103000", {"Rent Deposit"}));
  EXPECT_TRUE(store().set_created_ledgers("Acme", "OVC-20240106103000", {}));
  EXPECT_TRUE(store().set_created_ledgers("Acme", "OVC-20240107103000", {})) << "none to forget saves nothing";
  const std::string text = file_text();
  EXPECT_NE(text.find(R"("createdLedgers": {"Acme": {"OVC-20240105103000": ["Rent Deposit"]})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("other": 1)"), std::string::npos) << "what an older version wrote stays";
  EXPECT_EQ(reopen().created_ledgers("Acme", "OVC-20240105103000"), std::vector<std::string>{"Rent Deposit"});
  EXPECT_TRUE(store().created_ledgers("Acme", "OVC-20240106103000").empty());

  // A rename through the connector follows, in any letter case; other companies keep theirs.
  EXPECT_TRUE(store().rename_created_ledgers("Acme", {{"rent deposit", "Rent Deposit A/c"}}));
  EXPECT_TRUE(store().rename_created_ledgers("", {{"Rent Deposit", "Elsewhere"}}));
  close();
  EXPECT_EQ(store().created_ledgers("Acme", "OVC-20240105103000"), std::vector<std::string>{"Rent Deposit A/c"});
  EXPECT_EQ(store().created_ledgers("", "OVC-20240105103000"), std::vector<std::string>{"Nobody's"});
}

TEST_F(StoreRecords, ReadersGetCopies) {
  Store& s = store();
  EXPECT_TRUE(s.record_vouchers("Acme", {voucher("r1")}));
  EXPECT_TRUE(s.park_pending("Acme", {parked("p1")}));
  EXPECT_TRUE(s.set_config(Json{{"apiBase", "https://a.example.org"}}));
  auto list = s.vouchers("Acme");
  list[0].narration = "changed outside";
  auto pend = s.pending_imports("Acme");
  pend.clear();
  auto config = s.config();
  (*config)["apiBase"] = "changed";
  EXPECT_EQ(s.vouchers("Acme")[0].narration, "Rent");
  EXPECT_EQ(s.pending_imports("Acme").size(), 1u);
  EXPECT_EQ((*s.config())["apiBase"], "https://a.example.org");
}

TEST_F(StoreRecords, SessionAndSettingsRoundTrip) {
  Store& s = store();
  EXPECT_TRUE(s.set_session("tok", Json{{"email", "ana@example.org"}}));
  EXPECT_TRUE(s.set_config(Json{{"enabled", true}, {"effectiveApiBase", "https://a.example.org"}}));
  EXPECT_TRUE(s.set_tally_port(9001));
  EXPECT_TRUE(s.set_tally_exe("C:\\Tally\\tally.exe"));
  Store& again = reopen();
  EXPECT_EQ(again.user(), (Json{{"email", "ana@example.org"}}));
  EXPECT_EQ(again.config(), (Json{{"enabled", true}, {"effectiveApiBase", "https://a.example.org"}}));
  EXPECT_EQ(again.tally_port(), 9001);
  EXPECT_EQ(again.tally_exe(), "C:\\Tally\\tally.exe");

  EXPECT_TRUE(again.clear_session());
  EXPECT_EQ(again.token(), "");
  EXPECT_FALSE(again.user());
  EXPECT_NE(file_text().find(R"({"token": "", "user": null, "config": {"enabled": true)"), std::string::npos);
}

// A record as a newer version (or a hand) wrote it comes back as it was, member for member and
// in its place, through a load, a change that goes to the journal, its replay and a compaction.
TEST_F(StoreRecords, RecordsThisVersionWouldWriteOtherwisePassThroughUnchanged) {
  const std::string kFull =
      R"("date": "20240105", "narration": "Rent", "amount": 100.0, "isDebit": true, "ledger": "Rent", )"
      R"("voucherType": "Payment", "bankLedger": "HDFC Bank", "accountHolder": "Ana Rao")";
  struct Case {
    const char* name;
    const char* member;
    std::string record;
  } cases[] = {
      {"a member not known, in the middle", "vouchers",
       R"({"remoteId": "r1", "ledgersCreated": ["Rent", {"group": "Indirect Expenses"}], )" + kFull +
           R"(, "importedAt": "05-01-2024 10:30"})"},
      {"a member not known, last", "pending", R"({"remoteId": "p1", )" + kFull + R"(, "fingerprint": "f", "batch": 3})"},
      {"fields missing", "vouchers", R"({"remoteId": "r2"})"},
      {"an empty fingerprint written", "vouchers",
       R"({"remoteId": "r3", )" + kFull + R"(, "importedAt": "05-01-2024 10:30", "fingerprint": ""})"},
      {"another order", "vouchers", R"({"importedAt": "t", "remoteId": "r4", )" + kFull + "}"},
      {"values of another type", "vouchers",
       R"({"remoteId": "r5", "narration": 42, "amount": 100, "isDebit": "yes", "ledger": null})"},
      {"a lesson of another shape", "learned",
       R"({"core": "rent", "isDebit": true, "ledger": "Rent", "voucherType": "Payment", "count": 2.0, )"
       R"("last": "", "weight": 0.5})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stored = std::string("\"") + c.member + R"(": {"Acme": [)" + c.record + "]";
    write_file("{" + stored + "}}");
    EXPECT_TRUE(reopen().set_tally_port(9001));
    EXPECT_TRUE(store().record_vouchers("Other", {voucher("o1")})) << "a change the journal takes";
    EXPECT_NE(reopen().tally_port(), 0);
    EXPECT_NE(file_text().find(stored), std::string::npos) << file_text();
  }
}

// An edit changes the fields it sets and keeps the rest of the record as stored, in the journal
// (which an older version replays too) as in the file.
TEST_F(StoreRecords, AnEditOfARecordKeepsWhatThisVersionDoesNotKnow) {
  write_file(R"({"vouchers": {"Acme": [{"remoteId": "r1", "ledgersCreated": ["Rent"], "narration": 42, )"
             R"("amount": 100, "ledger": "Rent", "importedAt": "t"}]}})");
  Store& s = reopen();
  ASSERT_TRUE(s.compact());
  ASSERT_EQ(s.update_vouchers("Acme", {{"r1", VoucherPatch{.narration = "Fixed", .ledger = "Office",
                                                           .fingerprint = "fp"}}})
                .changed,
            1);
  const std::string edited = R"({"remoteId": "r1", "ledgersCreated": ["Rent"], "narration": "Fixed", )"
                             R"("amount": 100, "ledger": "Office", "importedAt": "t", "fingerprint": "fp"})";
  EXPECT_NE(testing::read_text(journal()).find(edited), std::string::npos) << testing::read_text(journal());
  const std::vector<VoucherRecord> records = reopen().vouchers("Acme");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].narration, "Fixed");
  EXPECT_EQ(records[0].amount, 100.0) << "a whole number reads as the amount";
  EXPECT_NE(file_text().find(edited), std::string::npos) << file_text();
}

}  // namespace
}  // namespace ov::app
