#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

#include "diagnosis/classify.h"
#include "pipeline/dedupe.h"
#include "pipeline/dedupe_context.h"
#include "pipeline/diagnostics_files.h"
#include "pipeline/progress.h"
#include "pipeline/send_fixture.h"
#include "tally/import_replies.h"

namespace ov::pipeline::testing {
namespace {

using ::testing::ElementsAre;
using tally::testing::import_reply;

class SendBatchesTest : public SendFixture {
 protected:
  // The diagnosis a failed request gets while the gateway's port is closed.
  diagnosis::Issue diagnosis_when_closed() {
    return explain_failure(tally::TallyError("refused", "connect"), clock_, true, std::nullopt, sim_.port());
  }
};

TEST_F(SendBatchesTest, RowsAreCutIntoBatchesOfTwentyFive) {
  struct Case {
    int rows;
    int batches_total;
    std::vector<size_t> parked_per_batch;
  };
  const Case cases[] = {{0, 0, {}}, {1, 1, {1}}, {25, 1, {25}}, {26, 2, {25, 1}}, {60, 3, {25, 25, 10}}};
  for (const auto& c : cases) {
    std::vector<size_t> parked;
    SendHooks hooks;
    hooks.after_park = [&](int) { parked.push_back(store().pending_imports(kCompany).size()); };
    SendResult result = send(statement_rows(c.rows), &hooks);
    EXPECT_EQ(result.batches_total, c.batches_total) << c.rows;
    EXPECT_EQ(result.batches, c.batches_total) << c.rows;
    EXPECT_EQ(parked, c.parked_per_batch) << c.rows;
    EXPECT_EQ(imports_posted(), c.batches_total) << c.rows;
    sim_.reset();
  }
}

TEST_F(SendBatchesTest, CleanRunRecordsEveryVoucherAndLeavesNothingParked) {
  const auto rows = statement_rows(60);
  SendResult result = send(rows);
  EXPECT_EQ(result.created, 60);
  EXPECT_EQ(result.sent, 60);
  EXPECT_EQ(result.batches, 3);
  EXPECT_EQ(result.batches_total, 3);
  EXPECT_EQ(result.ledgers_created, 0);
  EXPECT_FALSE(result.stopped);
  EXPECT_TRUE(result.issues.empty());
  EXPECT_EQ(result.to_json(), Json({{"created", 60}, {"sent", 60}, {"unconfirmed", 0}, {"ledgersCreated", 0}, {"issues", Json::array()},
                                    {"stopped", false}, {"batches", 3}, {"batchesTotal", 3}}));
  EXPECT_TRUE(store().pending_imports(kCompany).empty());
  EXPECT_EQ(vouchers_in_books(), 60);

  const auto records = store().vouchers(kCompany);
  ASSERT_EQ(records.size(), 60u);
  EXPECT_EQ(records[0].remote_id, rows[0].remote_id);
  EXPECT_EQ(records[0].narration, rows[0].narration);
  EXPECT_FALSE(records[0].imported_at.empty());
  EXPECT_EQ(store().imported_keys(kCompany).size(), 60u);
  // The books hold each voucher under the id the connector recorded.
  EXPECT_EQ(sim_.vouchers_with_remote_id(kCompany, rows[59].remote_id).size(), 1u);
}

TEST_F(SendBatchesTest, EachBatchIsParkedBeforePostingAndRecordedAndClearedInOneSave) {
  const auto rows = statement_rows(30);
  std::vector<std::string> seen;
  auto state = [&](const char* point, int batch) {
    seen.push_back(std::string(point) + std::to_string(batch) + " parked=" +
                   std::to_string(store().pending_imports(kCompany).size()) +
                   " books=" + std::to_string(vouchers_in_books()) +
                   " recorded=" + std::to_string(store().vouchers(kCompany).size()));
  };
  SendHooks hooks;
  hooks.after_park = [&](int b) { state("park", b); };
  hooks.after_post = [&](int b) { state("post", b); };
  hooks.after_record = [&](int b) { state("record", b); };
  send(rows, &hooks);
  EXPECT_THAT(seen, ElementsAre("park1 parked=25 books=0 recorded=0", "post1 parked=25 books=25 recorded=0",
                                "record1 parked=0 books=25 recorded=25", "park2 parked=5 books=25 recorded=25",
                                "post2 parked=5 books=30 recorded=25", "record2 parked=0 books=30 recorded=30"));
}

TEST_F(SendBatchesTest, ProgressCountsConfirmedVouchersWhileSending) {
  ProgressRecord progress(clock_);
  std::vector<std::string> seen;
  SendHooks hooks;
  hooks.after_park = [&](int) {
    Progress p = progress.snapshot();
    seen.push_back(std::string(p.active ? "active " : "idle ") + p.stage + " " + std::to_string(p.done) + "/" +
                   std::to_string(p.total));
    EXPECT_TRUE(p.at.has_value());
  };
  auto tally = client();
  send_in_batches(tally, store(), kCompany, SendSetting{clock_, diagnostics()}, statement_rows(60), std::nullopt, build,
                  park, std::nullopt, BATCH_SIZE, &hooks, &progress);
  EXPECT_THAT(seen, ElementsAre("active Sending vouchers to Tally 0/60", "active Sending vouchers to Tally 25/60",
                                "active Sending vouchers to Tally 50/60"));
}

TEST_F(SendBatchesTest, PartlyRejectedBatchIsReadBackAndTheSendStops) {
  auto rows = statement_rows(60);
  for (int i = 30; i < 35; ++i) rows[i].ledger = "X";  // five rows of batch 2
  SendResult result = send(rows);

  EXPECT_EQ(result.created, 45);
  EXPECT_EQ(result.sent, 50);
  EXPECT_EQ(result.batches, 2);
  EXPECT_TRUE(result.stopped);
  const std::vector<std::string> lines(5, "Ledger 'X' does not exist!");
  EXPECT_EQ(codes(result.issues), codes(diagnosis::classify_line_errors(lines)));
  ASSERT_FALSE(result.issues.empty());
  EXPECT_EQ(result.issues[0].code, "LEDGER_MISSING");

  EXPECT_EQ(imports_posted(), 2) << "batch 3 must not be posted";
  EXPECT_TRUE(store().pending_imports(kCompany).empty());
  const auto records = store().vouchers(kCompany);
  EXPECT_EQ(records.size(), 45u);
  for (const auto& r : records) EXPECT_NE(r.ledger, "X");
  EXPECT_EQ(store().imported_keys(kCompany).size(), 45u);
}

TEST_F(SendBatchesTest, BatchWithAnExceptionAndNoReasonIsRejected) {
  SendHooks hooks = fault_after_first_batch(sim::Fault::scripted_reply(import_reply(0, 0, 1)));
  SendResult result = send(statement_rows(60), &hooks);
  // No reason was given, so none is quoted: the user is sent to TallyPrime's own import log.
  ASSERT_EQ(codes(result.issues), std::vector<std::string>{"TALLY_REJECTED_NO_REASON"});
  EXPECT_EQ(result.issues[0].title, "Vouchers Tally rejected: 25");
  EXPECT_EQ(result.issues[0].detail, "");
  EXPECT_THAT(result.issues[0].why, ::testing::HasSubstr("Tally.imp"));
  EXPECT_EQ(result.created, 25);
  EXPECT_EQ(result.sent, 50);
  EXPECT_EQ(result.batches, 2);
  EXPECT_TRUE(result.stopped);
  EXPECT_TRUE(store().pending_imports(kCompany).empty());
}

TEST_F(SendBatchesTest, FailedReadBackLeavesTheBatchParked) {
  SendHooks hooks = fault_after_first_batch(sim::Fault::scripted_reply(import_reply(3, 0, 0)));
  hooks.after_post = [&](int batch) {
    if (batch == 2) sim_.set_fault(sim::Fault::port_closed());
  };
  SendResult result = send(statement_rows(60), &hooks);
  // What landed of batch 2 is unknown, so nothing of it is called rejected.
  ASSERT_EQ(codes(result.issues), (std::vector<std::string>{"IMPORT_UNVERIFIED"}));
  EXPECT_EQ(result.created, 25);
  EXPECT_EQ(result.unconfirmed, 25);
  EXPECT_EQ(store().pending_imports(kCompany).size(), 25u);
}

TEST_F(SendBatchesTest, ConnectionLostWhileTallyStaysAwayThenSettledLater) {
  const auto rows = statement_rows(60);
  SendHooks hooks = fault_after_first_batch(sim::Fault::crash_mid_batch(10));
  hooks.after_failed_post = [&](int) { sim_.set_fault(sim::Fault::port_closed()); };
  SendResult result = send(rows, &hooks);

  ASSERT_EQ(result.issues.size(), 2u);
  EXPECT_EQ(result.issues[0].code, diagnosis_when_closed().code);
  EXPECT_EQ(result.issues[1].code, "IMPORT_UNVERIFIED");
  EXPECT_THAT(result.issues[1].why, ::testing::HasSubstr("these 25 vouchers"));
  EXPECT_EQ(result.created, 25);
  EXPECT_EQ(result.sent, 25);
  EXPECT_EQ(result.batches, 1);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(store().pending_imports(kCompany).size(), 25u);
  EXPECT_EQ(imports_posted(), 2);

  // TallyPrime is back: ten of the 25 got in before the connection dropped.
  sim_.clear_faults();
  auto tally = client();
  auto issues = settle_pending(tally, store(), kCompany, clock_);
  ASSERT_EQ(codes(issues), std::vector<std::string>{"PARTIAL_IMPORT"});
  EXPECT_EQ(issues[0].title, "10 of 25 vouchers got into Tally before it stopped");
  EXPECT_THAT(issues[0].why, ::testing::HasSubstr("The other 15 did not get in."));
  EXPECT_TRUE(store().pending_imports(kCompany).empty());
  EXPECT_EQ(store().vouchers(kCompany).size(), 35u);
  EXPECT_EQ(store().imported_keys(kCompany).size(), 35u);
  EXPECT_TRUE(settle_pending(tally, store(), kCompany, clock_).empty());
}

TEST_F(SendBatchesTest, ConnectionLostAndTallyBackAtOnceIsSettledInTheSameSend) {
  SendHooks hooks = fault_after_first_batch(sim::Fault::crash_mid_batch(10));
  SendResult result = send(statement_rows(60), &hooks);
  ASSERT_EQ(result.issues.size(), 2u);
  EXPECT_EQ(result.issues[1].code, "PARTIAL_IMPORT");
  // The ten found in the books are confirmed vouchers, as much as those of batch 1.
  EXPECT_EQ(result.created, 35);
  EXPECT_EQ(result.sent, 25);
  EXPECT_TRUE(result.stopped);
  EXPECT_TRUE(store().pending_imports(kCompany).empty());
  EXPECT_EQ(store().vouchers(kCompany).size(), 35u);
  EXPECT_EQ(vouchers_in_books(), 35);
}

TEST_F(SendBatchesTest, AnEndRightAfterRecordingLeavesTheBatchRecordedAndNothingParked) {
  const auto rows = statement_rows(25);
  SendHooks hooks;
  hooks.after_record = [](int) { throw std::runtime_error("the process ends here"); };
  EXPECT_THROW(send(rows, &hooks), std::runtime_error);
  app::Store on_disk(store().path(), app::Store::ReadOnly{});
  EXPECT_TRUE(on_disk.pending_imports(kCompany).empty());
  EXPECT_EQ(on_disk.vouchers(kCompany).size(), 25u);
  EXPECT_EQ(on_disk.imported_keys(kCompany).size(), 25u);
  auto tally = client();
  EXPECT_TRUE(settle_pending(tally, store(), kCompany, clock_).empty());
}

// A directory where the store writes its temporary file, and in place of its journal (kept
// aside meanwhile), makes every save fail, even for root.
void make_saves_fail(const std::filesystem::path& folder) {
  std::filesystem::create_directory(folder / "state.json.tmp");
  if (std::filesystem::exists(folder / "state.journal"))
    std::filesystem::rename(folder / "state.journal", folder / "journal.kept");
  std::filesystem::create_directory(folder / "state.journal");
}
void mend_saves(const std::filesystem::path& folder) {
  std::filesystem::remove(folder / "state.json.tmp");
  std::filesystem::remove(folder / "state.journal");
  if (std::filesystem::exists(folder / "journal.kept"))
    std::filesystem::rename(folder / "journal.kept", folder / "state.journal");
}

TEST_F(SendBatchesTest, ABatchWhoseParkDidNotReachTheDiskIsNotPosted) {
  make_saves_fail(folder_.path());
  const SendResult result = send(statement_rows(30));
  ASSERT_EQ(codes(result.issues), std::vector<std::string>{"STORE_NOT_SAVING"});
  EXPECT_THAT(result.issues[0].detail, ::testing::HasSubstr("state.json"));
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.created, 0);
  EXPECT_EQ(imports_posted(), 0);
  EXPECT_EQ(vouchers_in_books(), 0);
  EXPECT_TRUE(store().pending_imports(kCompany).empty()) << "not parked in memory either";
}

TEST_F(SendBatchesTest, AConfirmedBatchWhoseRecordDidNotReachTheDiskStopsTheSendAndStaysParked) {
  SendHooks hooks;
  hooks.after_post = [&](int batch) {
    if (batch == 1) make_saves_fail(folder_.path());
  };
  // One batch: were the failed record ignored, the send would end as a success (with two,
  // the next park would fail on the same disk and hide it).
  const SendResult result = send(statement_rows(25), &hooks);
  EXPECT_EQ(codes(result.issues), std::vector<std::string>{"STORE_NOT_SAVING"});
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.created, 25) << "they are in the books";
  EXPECT_EQ(imports_posted(), 1);
  mend_saves(folder_.path());
  {
    app::Store on_disk(store().path(), app::Store::ReadOnly{});
    EXPECT_EQ(on_disk.pending_imports(kCompany).size(), 25u);
    EXPECT_TRUE(on_disk.vouchers(kCompany).empty());
  }

  // After a restart the parked batch is settled from the books, and nothing goes twice.
  const std::filesystem::path path = store().path();
  store_.reset();  // the process ends
  app::Store restarted(path);
  auto tally = client();
  EXPECT_EQ(codes(settle_pending(tally, restarted, kCompany, clock_)), std::vector<std::string>{"PARTIAL_IMPORT"});
  EXPECT_EQ(restarted.vouchers(kCompany).size(), 25u);
  EXPECT_TRUE(restarted.pending_imports(kCompany).empty());
  EXPECT_EQ(vouchers_in_books(), 25);
}

// The books hold a narration cleaned for XML; the key and the record must match that copy,
// or a second computer (or a lost state file) sends the row again.
TEST_F(SendBatchesTest, KeysAndRecordsHoldTheNarrationAsSent) {
  auto rows = statement_rows(1);
  rows[0].narration = "UPI\x01PAYTM/4471\x7f";
  EXPECT_EQ(send(rows).created, 1);
  const auto records = store().vouchers(kCompany);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].narration, "UPIPAYTM/4471");
  auto tally = client();
  const KeySet books = daybook_keys(tally.daybook("20240501", "20240531").answer());
  EXPECT_EQ(books.count(row_key(rows[0])), 1u) << "the books' copy has the row's key";
  EXPECT_EQ(store().imported_keys(kCompany).count(fingerprint(row_key(rows[0]))), 1u);
}

TEST_F(SendBatchesTest, SettlingParkedRecords) {
  struct Case {
    const char* name;
    int landed;        // of 25 parked, how many are in the books
    bool tally_closed;
    std::vector<std::string> codes;
    size_t still_parked;
  };
  const Case cases[] = {
      {"nothing landed", 0, false, {"NOTHING_LANDED"}, 0},
      {"some landed", 7, false, {"PARTIAL_IMPORT"}, 0},
      {"cannot ask", 0, true, {"IMPORT_UNVERIFIED"}, 25},
  };
  for (const auto& c : cases) {
    sim_.reset();
    const auto rows = statement_rows(25);
    std::vector<app::ParkedRecord> parked;
    for (const auto& r : rows) parked.push_back(park(r));
    EXPECT_TRUE(store().park_pending(kCompany, parked));
    if (c.landed > 0) {
      auto tally = client();
      tally.import_data(build(std::vector<voucher::Transaction>(rows.begin(), rows.begin() + c.landed)));
    }
    if (c.tally_closed) sim_.set_fault(sim::Fault::port_closed());
    const size_t recorded_before = store().vouchers(kCompany).size();
    auto tally = client();
    auto issues = settle_pending(tally, store(), kCompany, clock_);
    EXPECT_EQ(codes(issues), c.codes) << c.name;
    EXPECT_EQ(store().vouchers(kCompany).size() - recorded_before, static_cast<size_t>(c.landed)) << c.name;
    EXPECT_EQ(store().pending_imports(kCompany).size(), c.still_parked) << c.name;
    if (c.tally_closed) {
      EXPECT_THAT(issues[0].why, ::testing::HasSubstr("these 25 vouchers")) << c.name;
    }
    EXPECT_TRUE(store().clear_pending(kCompany, [&] {
      std::vector<std::string> ids;
      for (const auto& r : rows) ids.push_back(r.remote_id);
      return ids;
    }()));
  }
  auto tally = client();
  EXPECT_TRUE(settle_pending(tally, store(), kCompany, clock_).empty()) << "nothing parked";
}

TEST_F(SendBatchesTest, LedgerMasters) {
  const std::vector<voucher::Transaction> none;
  const MastersRequest good{
      voucher::build_import_envelope(none, kCompany, kBank, "Suspense", "Account Holder",
                                     {{"New Party", "Suspense A/c"}, {"Other Party", "Suspense A/c"}}),
      2};
  const MastersRequest bad_group{voucher::build_import_envelope(none, kCompany, kBank, "Suspense", "Account Holder",
                                                                {{"New Party", "No Such Group"}}),
                                 1};

  struct Case {
    const char* name;
    const MastersRequest* masters;
    std::optional<sim::Fault> fault;
    int ledgers_created;
    bool stopped;
    std::vector<std::string> codes;
    int imports;  // requests posted, masters included
    bool diagnosed_closed = false;  // the codes are those of a diagnosis while the port is closed
  };
  const std::vector<std::string> rejected_codes = codes(diagnosis::classify_line_errors({"Group 'No Such Group' does not exist!"}));
  const Case cases[] = {
      {"created", &good, std::nullopt, 2, false, {}, 2},
      {"rejected", &bad_group, std::nullopt, 0, true, rejected_codes, 1},
      {"errors without a reason", &good, sim::Fault::scripted_reply(import_reply(0, 1, 0)), 0, true,
       {"LEDGERS_NOT_CREATED"}, 1},
      {"an exception without a line", &good, sim::Fault::scripted_reply(import_reply(0, 0, 1)), 0, true,
       {"LEDGERS_NOT_CREATED"}, 1},
      {"fewer created than asked", &good, sim::Fault::scripted_reply(import_reply(1, 0, 0)), 1, true,
       {"LEDGERS_NOT_CREATED"}, 1},
      {"an empty line error", &good,
       sim::Fault::scripted_reply("<RESPONSE><CREATED>0</CREATED><ERRORS>1</ERRORS><LINEERROR/></RESPONSE>"), 0, true,
       {"LEDGERS_NOT_CREATED"}, 1},
      {"a line error with no error counted", &good,
       sim::Fault::scripted_reply("<RESPONSE><CREATED>0</CREATED><ERRORS>0</ERRORS><EXCEPTIONS>1</EXCEPTIONS>"
                                  "<LINEERROR>Group &apos;Suspense A/c&apos; does not exist!</LINEERROR></RESPONSE>"),
       0, true, codes(diagnosis::classify_line_errors({"Group 'Suspense A/c' does not exist!"})), 1},
      {"unknown request", &good, sim::Fault::scripted_reply("<RESPONSE>Unknown Request, cannot be processed</RESPONSE>"),
       0, true, {"TALLY_REJECTED"}, 1},
      // A reply that cannot be read says nothing of which ledgers were made: not "no reason given".
      {"an error page", &good, sim::Fault::scripted_reply("<html><body>Internal Server Error</body></html>", 500), 0,
       true, {"LEDGERS_UNCONFIRMED"}, 1},
      {"a reply cut short", &good, sim::Fault::scripted_reply("<RESPONSE><CREATED>0</CREATED><ERRORS>1"), 0, true,
       {"LEDGERS_UNCONFIRMED"}, 1},
      {"request failed", &good, sim::Fault::port_closed(), 0, true, {}, 0, true},
  };
  for (auto c : cases) {
    sim_.reset();
    if (c.fault) sim_.set_fault(*c.fault);
    // The diagnosis probes the port: it is the same only while the port is closed too.
    if (c.diagnosed_closed) c.codes = {diagnosis_when_closed().code};
    auto rows = statement_rows(10);
    for (auto& r : rows) r.ledger = "New Party";
    SendResult result = send(rows, nullptr, *c.masters);
    EXPECT_EQ(result.ledgers_created, c.ledgers_created) << c.name;
    EXPECT_EQ(result.stopped, c.stopped) << c.name;
    EXPECT_EQ(codes(result.issues), c.codes) << c.name;
    EXPECT_EQ(result.created, c.stopped ? 0 : 10) << c.name;
    EXPECT_TRUE(store().pending_imports(kCompany).empty()) << c.name << ": masters are never parked";
    sim_.clear_faults();
    EXPECT_EQ(imports_posted(), c.imports) << c.name;
  }
}

TEST_F(SendBatchesTest, CopiesOfRequestsAndRepliesAreKept) {
  const auto rows = statement_rows(30);
  SendHooks hooks = fault_after_first_batch(sim::Fault::port_closed());
  send(rows, &hooks);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(diagnostics()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 4u);
  const std::regex name(R"(\d{8}-\d{6}-\d{3}-batch0[12]\.(request\.xml|reply\.txt))");
  for (const auto& n : names) EXPECT_TRUE(std::regex_match(n, name)) << n;
  EXPECT_TRUE(names[0].ends_with("-batch01.reply.txt")) << names[0];
  EXPECT_TRUE(names[1].ends_with("-batch01.request.xml")) << names[1];
  EXPECT_TRUE(names[2].ends_with("-batch02.reply.txt")) << names[2];
  EXPECT_TRUE(names[3].ends_with("-batch02.request.xml")) << names[3];

  using app::testing::read_text;
  EXPECT_THAT(read_text(diagnostics() / names[0]), ::testing::HasSubstr("<CREATED>25</CREATED>"));
  const std::string first_request = read_text(diagnostics() / names[1]);
  EXPECT_THAT(first_request, ::testing::HasSubstr(rows[0].remote_id));
  EXPECT_THAT(first_request, ::testing::Not(::testing::HasSubstr(rows[25].remote_id)));
  EXPECT_THAT(read_text(diagnostics() / names[3]), ::testing::HasSubstr(rows[25].remote_id));
  const std::string failed = read_text(diagnostics() / names[2]);
  EXPECT_TRUE(failed.starts_with("FAILED: ")) << failed;
  EXPECT_TRUE(failed.ends_with(" (connect)")) << failed;
}

// Import replies as TallyPrime writes them. What the register holds after the batch decides
// what is confirmed and what is called rejected, and TallyPrime's own words reach the user.
TEST_F(SendBatchesTest, ImportRepliesInTallyPrimesDialects) {
  struct Case {
    const char* name;
    std::optional<sim::Fault> fault;
    bool entered_before;  // the same vouchers, same remote ids, already in the books
    int created;
    std::vector<std::string> codes;
    std::string detail;  // of the first issue
  };
  const Case cases[] = {
      {"bare RESPONSE with CRLF", sim::Fault::bare_import_reply(), false, 25, {}, ""},
      {"a Create answered ALTERED", std::nullopt, true, 25, {}, ""},
      {"an exception, yet every voucher landed", sim::Fault::refuse("exceptions_line", "<VOUCHER ", true), false, 25,
       {}, ""},
      {"an exception without a line, nothing landed", sim::Fault::refuse("exceptions_silent", "<VOUCHER "), false, 0,
       {"TALLY_REJECTED_NO_REASON"}, ""},
      {"an empty line error", sim::Fault::refuse("empty_line_error", "<VOUCHER "), false, 0,
       {"TALLY_REJECTED_NO_REASON"}, ""},
      {"the Unknown Request text", sim::Fault::refuse("unknown_request", "<VOUCHER "), false, 0, {"TALLY_REJECTED"},
       "Unknown Request, cannot be processed"},
      // TallyPrime answered, so the issue says its reply could not be read, not that it was silent.
      {"an error page after the batch landed", sim::Fault::spoil_reply("error_page", "<VOUCHER "), false, 25,
       {"REPLY_UNREADABLE"}, "TallyPrime's reply could not be read (an HTTP 500 page)."},
      {"an error page, nothing landed", sim::Fault::scripted_reply("<html><body>Internal error</body></html>", 500),
       false, 0, {"REPLY_UNREADABLE"}, "TallyPrime's reply could not be read (an HTTP 500 page)."},
      {"plain text after the batch landed", sim::Fault::spoil_reply("plain_text", "<VOUCHER "), false, 25,
       {"REPLY_UNREADABLE"}, "TallyPrime's reply could not be read (plain text, not XML)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim_.reset();
    store_.emplace(folder_ / (std::string(c.name) + ".json"));
    const auto rows = statement_rows(25);
    auto tally = client();
    if (c.entered_before) {
      ASSERT_EQ(tally.import_data(build(rows)).created, 25);
    }
    if (c.fault) sim_.set_fault(*c.fault);
    const SendResult result = send(rows);
    sim_.clear_faults();
    EXPECT_EQ(result.created, c.created);
    EXPECT_EQ(codes(result.issues), c.codes);
    if (!c.codes.empty()) {
      EXPECT_EQ(result.issues[0].detail, c.detail);
    }
    EXPECT_TRUE(store().pending_imports(kCompany).empty());
    EXPECT_EQ(store().vouchers(kCompany).size(), static_cast<size_t>(c.created));
    EXPECT_EQ(vouchers_in_books(), c.created > 0 ? 25 : 0) << "each voucher once";
  }
}

}  // namespace
}  // namespace ov::pipeline::testing
