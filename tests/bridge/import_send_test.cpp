// /api/import through a real bridge against the gateway simulator: batches, what a send leaves
// in the books and the state, failures mid-send and the settling that follows.
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <future>
#include <regex>
#include <set>
#include <thread>

#include "app/store.h"
#include "bridge/routes/import_job.h"
#include "gateway_proxy.h"
#include "import_fixture.h"
#include "tally/import_replies.h"
#include "util/file.h"

namespace ov::bridge::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using tally::testing::import_reply;

class ImportSendTest : public ImportTest {
 protected:
  // Runs `at` when the bridge's sends reach `point` of batch `batch`.
  void hook_at(std::function<void(int)> pipeline::SendHooks::*point, int batch, std::function<void()> at) {
    auto hooks = std::make_shared<pipeline::SendHooks>();
    (*hooks).*point = [batch, at](int b) {
      if (b == batch) at();
    };
    state_->set_send_hooks(hooks);
  }
};

TEST_F(ImportSendTest, SixtyRowsGoInThreeBatchesAndAreRecordedOnce) {
  const Json body = statement_body(smart_data(party_lines(60)));
  const Json reply = import(body);
  EXPECT_EQ(reply["ok"], true);
  EXPECT_EQ(reply["reconciled"], true);
  EXPECT_EQ(reply["expected"], 60);
  EXPECT_EQ(reply["created"], 60);
  EXPECT_EQ(reply["batches"], 3);
  EXPECT_EQ(reply["batchesTotal"], 3);
  EXPECT_EQ(reply["ledgersCreated"], Json::array());
  EXPECT_EQ(reply["toImport"], 60);
  EXPECT_EQ(reply["duplicatesSkipped"], 0);
  EXPECT_EQ(reply["invalidSkipped"], 0);
  EXPECT_EQ(reply["company"], kCompany);
  EXPECT_EQ(reply["message"], "Imported 60 vouchers into Tally.");
  EXPECT_TRUE(reply["issues"].empty()) << reply["issues"].dump();
  EXPECT_EQ(imports_posted(), 3);

  // One stamp for the import, a random part per voucher, positions 1 to 60.
  const auto ids = connector_vouchers_by_id();
  ASSERT_EQ(ids.size(), 60u);
  const std::regex form("OVC-(\\d{14})-[0-9a-f]{8}-(\\d+)");
  std::set<std::string> stamps, randoms;
  std::set<int> positions;
  for (const auto& [id, count] : ids) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(id, m, form)) << id;
    stamps.insert(m[1]);
    randoms.insert(id.substr(19, 8));
    positions.insert(std::stoi(m[2]));
    EXPECT_EQ(count, 1);
  }
  EXPECT_EQ(stamps.size(), 1u);
  EXPECT_EQ(randoms.size(), 60u);
  EXPECT_EQ(*positions.begin(), 1);
  EXPECT_EQ(*positions.rbegin(), 60);

  const auto records = store_->vouchers(kCompany);
  ASSERT_EQ(records.size(), 60u);
  EXPECT_EQ(records[0].bank_ledger, kBank);
  EXPECT_EQ(records[0].account_holder, "Account Holder");
  EXPECT_EQ(records[0].ledger, "Kumar Suppliers");
  EXPECT_EQ(records[0].voucher_type, "Payment");
  EXPECT_TRUE(std::regex_match(records[0].imported_at, std::regex("\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d")));
  EXPECT_EQ(store_->imported_keys(kCompany).size(), 60u);
  EXPECT_TRUE(store_->pending_imports(kCompany).empty());

  // Three request copies and three reply copies.
  const std::filesystem::path diagnostics = reply.value("diagnosticsDir", "");
  EXPECT_EQ(diagnostics.parent_path(), dir_.path());
  size_t copies = 0;
  for (const auto& entry : std::filesystem::directory_iterator(diagnostics)) copies += entry.is_regular_file();
  EXPECT_EQ(copies, 6u);
  EXPECT_EQ(get_json("/api/import/progress")["active"], false);
}

TEST_F(ImportSendTest, ACompanyThatRenamedPaymentAndReceiptGetsVouchersOfItsOwnTypes) {
  Json fixture = Json::parse(*util::read_file(sim::TallySimulator::fixture_path("trading")));
  fixture["companies"][0]["voucherTypes"].push_back({{"name", "Bank Payment Voucher"}, {"renames", "Payment"}});
  fixture["companies"][0]["voucherTypes"].push_back({{"name", "Money In"}, {"renames", "Receipt"}});
  tally_.load_fixture(fixture);
  const Json body = statement_body(smart_data(party_lines(4)));

  std::map<std::string, int> offered;
  const Json review = prepare(body);
  for (const Json& row : review["rows"]) ++offered[row["voucherType"]];
  EXPECT_EQ(offered, (std::map<std::string, int>{{"Bank Payment Voucher", 2}, {"Money In", 2}}));

  const Json reply = import(body);
  EXPECT_EQ(reply["created"], 4) << reply.dump();
  std::map<std::string, int> posted;
  const Json books = tally_.books(kCompany);
  for (const Json& v : books["vouchers"])
    if (v["remoteId"].get<std::string>().starts_with("OVC-")) ++posted[v["voucherType"]];
  EXPECT_EQ(posted, offered);
  for (const app::VoucherRecord& r : store_->vouchers(kCompany))
    EXPECT_EQ(r.voucher_type, r.is_debit ? "Bank Payment Voucher" : "Money In");
}

TEST_F(ImportSendTest, AmountsAreSentShownRecordedAndComparedWithOneRounding) {
  // To the paisa, half away from zero, on the amount as the bank wrote it (1.005 and 2.675 lie
  // just below their halves as doubles).
  const auto row = [](const char* date, const char* narration, const char* out, const char* in) {
    return Json::array({date, narration, "", date, out, in, ""});
  };
  const Json smart{{"headers", {"Date", "Narration", "Chq./Ref.No.", "Value Dt", "Withdrawal Amt.", "Deposit Amt.",
                                "Closing Balance"}},
                   {"rows", Json::array({row("02/07/24", "NEFT DR-KUMAR SUPPLIERS-INV 1", "0.125", ""),
                                         row("03/07/24", "NEFT DR-KUMAR SUPPLIERS-INV 2", "1.005", ""),
                                         row("04/07/24", "NEFT CR-GUPTA ENTERPRISES-REF 3", "", "2.675")})}};
  const std::vector<double> paise = {0.13, 1.01, 2.68};
  const Json body = statement_body(smart);

  const Json review = prepare(body);
  ASSERT_EQ(review["rows"].size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(review["rows"][i]["amount"].get<double>(), paise[i]) << "shown, row " << i;

  ASSERT_EQ(import(body)["created"], 3);
  std::vector<double> sent;
  const Json books = tally_.books(kCompany);
  for (const Json& v : books["vouchers"])
    if (v["remoteId"].get<std::string>().starts_with("OVC-")) sent.push_back(std::fabs(v["ledgerEntries"][0]["amount"].get<double>()));
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(sent, paise) << "sent";
  Json ids = Json::array();
  std::vector<double> recorded;
  for (const app::VoucherRecord& r : store_->vouchers(kCompany)) {
    recorded.push_back(r.amount);
    ids.push_back(r.remote_id);
  }
  std::sort(recorded.begin(), recorded.end());
  EXPECT_EQ(recorded, paise) << "recorded";

  // Compared: the books still hold what was recorded, so a bulk edit goes ahead.
  const Json edited = post_json("/api/tally/vouchers/bulk-edit", {{"remoteIds", ids}, {"narration", "NEFT"}});
  EXPECT_EQ(edited["altered"], 3) << edited.dump();
}

TEST_F(ImportSendTest, PrimaryGroupsExportedWithAnEmptyParentStillPlaceTheBankLedger) {
  // Some releases write the root of the group tree as <PARENT/>, others as "&#4; Primary".
  tally_.set_fault(sim::Fault::empty_primary_parent());
  const Json reply = import(statement_body(smart_data(party_lines(2))));
  EXPECT_EQ(reply["created"], 2) << reply.dump();
  EXPECT_TRUE(issue_of(reply, "BANK_LEDGER_NOT_BANK").is_null());
}

TEST_F(ImportSendTest, ALedgerNamedInHindiIsFoundInUtf16RepliesAndNotCreatedAgain) {
  const std::string party = "Caf\u00e9 Delhi \u2013 \u0936\u0930\u094d\u092e\u093e";
  Json fixture = Json::parse(*util::read_file(sim::TallySimulator::fixture_path("trading")));
  fixture["companies"][0]["ledgers"].push_back({{"name", party}, {"parent", "Sundry Debtors"}});
  tally_.load_fixture(fixture);
  for (bool bom : {true, false}) {
    tally_.set_fault(sim::Fault::utf16_reply(bom));
    const Json body = statement_body(smart_data(party_lines(2, [bom](int i) {
                                       return std::string(bom ? "0" : "1") + std::to_string(2 + i) + "/08/24";
                                     })),
                                     {{"mapping", {{"0", {{"ledger", party}}}}}});
    const Json reply = import(body);
    EXPECT_EQ(reply["created"], 2) << reply.dump();
    EXPECT_EQ(reply["ledgersCreated"], Json::array()) << "byte order mark: " << bom;
  }
  tally_.clear_faults();
  int on_party = 0;
  const Json books = tally_.books(kCompany);
  for (const Json& v : books["vouchers"])
    for (const Json& line : v["ledgerEntries"]) on_party += line["ledger"] == party;
  EXPECT_EQ(on_party, 2);
  int named = 0;
  for (const Json& l : books["ledgers"]) named += l["name"].get<std::string>().starts_with("Caf");
  EXPECT_EQ(named, 1) << "no ledger under a garbled name";
}

TEST_F(ImportSendTest, TheSameStatementAgainImportsNothing) {
  const Json body = statement_body(smart_data(party_lines(30)));
  ASSERT_EQ(import(body)["created"], 30);
  // Taken after the first import as the baseline: an unchanged count at the end shows that the
  // second import posted nothing at all, not merely that it created nothing.
  const int posted = imports_posted();

  const Json again = import(body);
  EXPECT_EQ(again["ok"], true);
  EXPECT_EQ(again["created"], 0);
  EXPECT_EQ(again["expected"], 0);
  // Nothing expected and nothing created also agree, so an import with no new rows counts as
  // reconciled and not as a failure.
  EXPECT_EQ(again["reconciled"], true);
  EXPECT_EQ(again["duplicatesSkipped"], 30);
  EXPECT_EQ(again["message"], "Nothing new to import (all rows were duplicates or invalid).");
  EXPECT_EQ(imports_posted(), posted);
  EXPECT_EQ(connector_vouchers_by_id().size(), 30u);
}

// Rows found in neither the Day Book nor the local record because TallyPrime shows another
// period: only the connector's own record keeps the second import from posting them again.
TEST_F(ImportSendTest, TheLocalRecordAloneStopsASecondPostOutsideTheShownPeriod) {
  // Ten rows dated 10 to 19 February 2024.
  const Json body = statement_body(smart_data(party_lines(10, [](int i) { return std::to_string(10 + i) + "/02/24"; })));
  const Json first = import(body);
  ASSERT_EQ(first["created"], 10);
  EXPECT_THAT(issue_codes(first), Contains("PERIOD_HIDES_DUPLICATES"));
  const Json again = import(body);
  EXPECT_EQ(again["created"], 0);
  EXPECT_EQ(again["duplicatesSkipped"], 10);
  // The check against TallyPrime could not cover these dates, yet all ten rows are skipped: the
  // skip rests on the keys stored by the first import.
  EXPECT_EQ(again["dedupeChecked"], false);
  EXPECT_EQ(connector_vouchers_by_id().size(), 10u);
}

TEST_F(ImportSendTest, WithoutSkippingDuplicatesKnownRowsGoAgainButIdenticalRowsOnce) {
  std::vector<StatementLine> lines = party_lines(5);
  lines.push_back(lines[2]);  // the same line twice in one statement
  const Json body = statement_body(smart_data(lines));
  const Json first = import(body);
  // Six rows go in: five are created and the repeated one is counted as a duplicate, although
  // neither TallyPrime nor the store knew any of them before.
  ASSERT_EQ(first["created"], 5);
  EXPECT_EQ(first["duplicatesSkipped"], 1);

  // The option lifts the check against earlier imports only. The copy within the statement is
  // still dropped, so five of the six rows are sent again.
  const Json again = import(statement_body(smart_data(lines), {{"skipDuplicates", false}}));
  EXPECT_EQ(again["created"], 5);
  EXPECT_EQ(again["duplicatesSkipped"], 1);
  // Counted by id, and the second send gives its vouchers new ids, so the books hold 5 + 5 = 10
  // for the same five rows.
  EXPECT_EQ(connector_vouchers_by_id().size(), 10u);
}

TEST_F(ImportSendTest, DryRunChecksEverythingAndWritesNothing) {
  const Json reply = import(statement_body(smart_data(party_lines(12)), {{"dryRun", true}}));
  EXPECT_EQ(reply["ok"], true);
  EXPECT_EQ(reply["dryRun"], true);
  EXPECT_EQ(reply["toImport"], 12);
  EXPECT_EQ(reply["message"], "Ready to send 12 vouchers.");
  EXPECT_EQ(imports_posted(), 0);
  EXPECT_TRUE(store_->pending_imports(kCompany).empty());
  EXPECT_TRUE(store_->vouchers(kCompany).empty());
  EXPECT_EQ(get_json("/api/import/progress")["active"], false);

  import(statement_body(smart_data(party_lines(12))));
  const Json nothing = import(statement_body(smart_data(party_lines(12)), {{"dryRun", true}}));
  EXPECT_EQ(nothing["message"], "Nothing new to send.");
}

TEST_F(ImportSendTest, MissingLedgersAreCreatedFirstAndTheLedgerListGoesStale) {
  const Json smart = smart_data(party_lines(4));
  ASSERT_EQ(prepare(statement_body(smart))["ledgers"].size(), 24u + 2u);  // fixture ledgers and Cash, P&L
  const Json mapping{{"0", {{"ledger", "Acme Logistics"}}}, {"1", {{"ledger", "ACME LOGISTICS"}}}};
  const Json reply = import(statement_body(smart, {{"bankLedger", "Kaveri Commercial Bank"}, {"mapping", mapping}}));
  EXPECT_EQ(reply["ok"], true) << reply["issues"].dump(1);
  EXPECT_EQ(reply["created"], 4);
  EXPECT_EQ(reply["ledgersToCreate"], Json({"Kaveri Commercial Bank", "Acme Logistics", "ACME LOGISTICS"}));
  // TallyPrime's names ignore letter case: the two spellings are one ledger, created once.
  EXPECT_EQ(reply["ledgersCreated"], Json({"Kaveri Commercial Bank", "Acme Logistics"}));
  EXPECT_THAT(issue_codes(reply), Not(Contains("LEDGER_WILL_BE_CREATED")));  // told as made instead

  std::map<std::string, std::string> parents;
  const Json books = tally_.books(kCompany);
  for (const auto& l : books["ledgers"]) parents[l["name"]] = l["parent"];
  EXPECT_EQ(parents["Kaveri Commercial Bank"], "Bank Accounts");
  EXPECT_EQ(parents["Acme Logistics"], "Suspense A/c");
  // Within the cache's minute, the next review already lists the new ledgers.
  const Json after = prepare(statement_body(smart));
  std::set<std::string> names;
  for (const auto& l : after["ledgers"]) names.insert(l["name"]);
  EXPECT_TRUE(names.count("Kaveri Commercial Bank"));
}

// The window sends the group the user confirmed for each new ledger; a group the company lacks
// stops the send before anything is created, and a ledger not named goes under Suspense A/c.
TEST_F(ImportSendTest, NewLedgersGoUnderTheGroupsTheBodyNames) {
  const Json smart = smart_data(party_lines(2));
  const Json mapping{{"0", {{"ledger", "Acme Logistics"}}}, {"1", {{"ledger", "Zeta Couriers"}}}};
  const Json refused = import(statement_body(
      smart, {{"mapping", mapping}, {"ledgerGroups", {{"Acme Logistics", "Sundry Creditors"}, {"Zeta Couriers", "No Such Group"}}}}));
  EXPECT_EQ(refused["blocked"], true);
  EXPECT_EQ(issue_of(refused, "GROUP_MISSING")["title"], "Group \u201cNo Such Group\u201d does not exist in Tally");
  EXPECT_EQ(imports_posted(), 0);

  const Json checked = import(statement_body(
      smart, {{"mapping", mapping}, {"ledgerGroups", {{"Acme Logistics", "Sundry Creditors"}}}, {"dryRun", true}}));
  EXPECT_EQ(checked["ledgersToCreateGroups"],
            Json::parse(R"([{"name":"Acme Logistics","group":"Sundry Creditors"},{"name":"Zeta Couriers","group":"Suspense A/c"}])"));
  const Json sent = import(statement_body(smart, {{"mapping", mapping}, {"ledgerGroups", {{"Acme Logistics", "Sundry Creditors"}}}}));
  EXPECT_EQ(sent["created"], 2) << sent.dump();
  std::map<std::string, std::string> parents;
  const Json books = tally_.books(kCompany);
  for (const auto& l : books["ledgers"]) parents[l["name"]] = l["parent"];
  EXPECT_EQ(parents["Acme Logistics"], "Sundry Creditors");
  EXPECT_EQ(parents["Zeta Couriers"], "Suspense A/c");
}

// Ledgers created by a send that then stopped exist in TallyPrime: the next import, within the
// ledger list's minute, must not try to create them again.
TEST_F(ImportSendTest, LedgersCreatedBeforeAStoppedSendAreNotCreatedAgain) {
  // Only row 3 is dated the 15th, which educational mode refuses, and only row 3 needs the new
  // ledger. The ledger is therefore created while its voucher is turned down: 3 of 4 go in.
  const Json body = statement_body(smart_data(party_lines(4, [](int i) { return i == 3 ? "15/07/24" : "01/07/24"; })),
                                   {{"mapping", {{"3", {{"ledger", "Acme Logistics"}}}}}});
  tally_.set_educational_mode(true);
  const Json stopped = import(body);
  EXPECT_EQ(stopped["ledgersCreated"], Json({"Acme Logistics"}));
  EXPECT_EQ(stopped["created"], 3);
  EXPECT_EQ(stopped["reconciled"], false);

  // With the mode off the refused row can go. The other three are skipped as known, which leaves
  // one voucher to create.
  tally_.set_educational_mode(false);
  const Json again = import(body);
  EXPECT_EQ(again["ledgersToCreate"], Json::array());
  EXPECT_EQ(again["created"], 1);
  EXPECT_EQ(again["reconciled"], true) << again["issues"].dump();
}

// The ledger masters go first and alone; when they fail, no voucher follows and nothing is parked.
TEST_F(ImportSendTest, AFailedMastersRequestStopsTheSendBeforeAnyVoucher) {
  GatewayProxy proxy(tally_.port());
  EXPECT_TRUE(store_->set_tally_port(proxy.port()));
  const Json body = statement_body(smart_data(party_lines(30)), {{"mapping", {{"0", {{"ledger", "Acme Logistics"}}}}}});
  const std::string refused =
      "<ENVELOPE><HEADER><VERSION>1</VERSION><STATUS>1</STATUS></HEADER><BODY><DATA><IMPORTRESULT><CREATED>0</CREATED>"
      "<ERRORS>1</ERRORS></IMPORTRESULT><LINEERROR>Group &apos;Suspense A/c&apos; does not exist!</LINEERROR></DATA>"
      "</BODY></ENVELOPE>";
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"the request fails", [&] { proxy.cut("<LEDGER NAME"); }},
      {"TallyPrime refuses the ledgers", [&] { proxy.answer_once("<LEDGER NAME", refused); }},
  };
  for (const auto& c : cases) {
    c.arrange();
    const Json reply = import(body);
    EXPECT_EQ(reply["ok"], false) << c.name;
    EXPECT_EQ(reply["created"], 0) << c.name;
    EXPECT_EQ(reply["ledgersCreated"], Json::array()) << c.name;
    EXPECT_EQ(reply["batches"], 0) << c.name;
    EXPECT_EQ(reply["message"], "Imported 0 of 30 vouchers — see below.") << c.name;
    EXPECT_FALSE(reply.contains("blocked")) << c.name;
    EXPECT_GE(reply["issues"].size(), 2u) << c.name;  // the creation notice, then the failure
    EXPECT_TRUE(store_->pending_imports(kCompany).empty()) << c.name;
    EXPECT_TRUE(connector_vouchers_by_id().empty()) << c.name;
    proxy.clear();
  }
}

TEST_F(ImportSendTest, DataCheckBlockersAreReportedAllAtOnce) {
  // One statement with several independent faults: a check that returned at its first finding
  // would make the user repair and resend once per fault.
  std::vector<StatementLine> lines = party_lines(6);
  lines[5].date = "15/12/23";  // before the books begin (01-01-2024)
  const Json mapping{{"0", {{"ledger", "Patel Wholesale"}}},          // the bank ledger as particulars
                     {"1", {{"voucherType", "Cash Memo"}}},           // no such voucher type
                     {"2", {{"ledger", "Nobody Traders"}}}};          // no such ledger, none created
  // With automatic creation off, an unknown ledger is a blocker instead of a ledger to create.
  // Patel Wholesale as the bank ledger causes two findings: it is not a bank account, and row 0
  // also books against it.
  const Json reply = import(statement_body(
      smart_data(lines), {{"bankLedger", "Patel Wholesale"}, {"autoCreateLedgers", false}, {"mapping", mapping}}));
  EXPECT_EQ(reply["ok"], false);
  EXPECT_EQ(reply["blocked"], true);
  // ElementsAre fixes the order too, which matters because the reply's error text is the title of
  // the first issue.
  EXPECT_THAT(issue_codes(reply), ElementsAre("BANK_LEDGER_NOT_BANK", "BANK_LEDGER_IS_PARTICULARS", "DATE_BEFORE_BOOKS",
                                              "VOUCHER_TYPE_MISSING", "LEDGER_MISSING"));
  EXPECT_EQ(reply["error"], reply["issues"][0]["title"]);
  // Issues number rows from 1 as the user sees them, whereas lines and mapping keys start at 0:
  // lines[5] is reported as row 6 and mapping key "0" as row 1.
  EXPECT_EQ(issue_of(reply, "DATE_BEFORE_BOOKS")["rows"], Json({6}));
  EXPECT_EQ(issue_of(reply, "BANK_LEDGER_IS_PARTICULARS")["rows"], Json({1}));
  EXPECT_EQ(reply["toImport"], 6);  // the summary travels with a blocked answer
  EXPECT_TRUE(reply.contains("diagnosticsDir"));
  EXPECT_EQ(imports_posted(), 0);
  EXPECT_EQ(get_json("/api/import/progress")["active"], false);
}

TEST_F(ImportSendTest, ABatchPartlyRejectedIsReadBackAndTheSendStopsThere) {
  // Educational mode takes vouchers dated the 1st, 2nd and 31st only; five rows of batch 2 are not.
  auto date_of = [](int i) {
    if (i >= 30 && i < 35) return std::string("15/07/24");
    return std::string(i % 2 ? "01/07/24" : "02/08/24");
  };
  tally_.set_educational_mode(true);
  const Json reply = import(statement_body(smart_data(party_lines(60, date_of))));
  EXPECT_EQ(reply["ok"], true);
  EXPECT_EQ(reply["reconciled"], false);
  EXPECT_EQ(reply["created"], 45);
  EXPECT_EQ(reply["batches"], 2);
  EXPECT_EQ(reply["batchesTotal"], 3);
  EXPECT_EQ(reply["message"], "Imported 45 of 60 vouchers — see below.");
  // The rows that landed, by index, so the grid can show them in Tally and no others.
  Json landed = Json::array();
  for (int i = 0; i < 50; ++i)
    if (i < 30 || i >= 35) landed.push_back(i);
  EXPECT_EQ(reply["sentRows"], landed);
  EXPECT_THAT(issue_codes(reply), Not(Contains("TALLY_REJECTED")));
  EXPECT_FALSE(reply["issues"].empty());
  EXPECT_EQ(imports_posted(), 2);  // batch 3 never went
  EXPECT_EQ(connector_vouchers_by_id().size(), 45u);
  EXPECT_EQ(store_->vouchers(kCompany).size(), 45u);
  EXPECT_TRUE(store_->pending_imports(kCompany).empty());
  expect_every_voucher_accounted_for();
}

TEST_F(ImportSendTest, ABatchWithExceptionsAndNoReasonIsRejectedPointingToTallysLog) {
  GatewayProxy proxy(tally_.port());
  EXPECT_TRUE(store_->set_tally_port(proxy.port()));
  hook_at(&pipeline::SendHooks::after_record, 1, [&] { proxy.answer_once("<VOUCHER", import_reply(0, 0, 1)); });
  const Json reply = import(statement_body(smart_data(party_lines(60))));
  EXPECT_EQ(reply["created"], 25);
  EXPECT_EQ(reply["batches"], 2);
  const Json rejected = issue_of(reply, "TALLY_REJECTED_NO_REASON");
  ASSERT_FALSE(rejected.is_null()) << reply["issues"].dump();
  EXPECT_EQ(rejected["title"], "Vouchers Tally rejected: 25");
  EXPECT_EQ(rejected["detail"], "") << "no words of the connector's own are passed off as TallyPrime's";
  EXPECT_NE(rejected["why"].get<std::string>().find("Tally.imp"), std::string::npos);
  EXPECT_TRUE(store_->pending_imports(kCompany).empty());
  EXPECT_EQ(connector_vouchers_by_id().size(), 25u);
}

// The connection drops in batch 2 with ten of its vouchers stored, and TallyPrime stays away:
// the batch stays parked. The next import settles it first and sends only what is missing.
TEST_F(ImportSendTest, ALostConnectionLeavesTheBatchParkedAndTheNextImportSettlesIt) {
  auto hooks = std::make_shared<pipeline::SendHooks>();
  hooks->after_record = [&](int batch) {
    if (batch == 1) tally_.set_fault(sim::Fault::crash_mid_batch(10));
  };
  hooks->after_failed_post = [&](int) { tally_.set_fault(sim::Fault::port_closed()); };
  state_->set_send_hooks(hooks);

  const Json body = statement_body(smart_data(party_lines(60)));
  const Json cut = import(body);
  EXPECT_EQ(cut["ok"], true);
  EXPECT_EQ(cut["reconciled"], false);
  EXPECT_EQ(cut["created"], 25);
  EXPECT_EQ(cut["batches"], 1);
  EXPECT_EQ(cut["batchesTotal"], 3);
  EXPECT_EQ(cut["message"],
            "Imported 25 of 60 vouchers; 25 not confirmed yet — the connector checks before sending anything again.");
  EXPECT_EQ(cut["landed"], "unconfirmed");
  EXPECT_EQ(cut["unconfirmed"], 25);
  const std::vector<std::string> codes = issue_codes(cut);
  ASSERT_EQ(codes.size(), 2u) << cut["issues"].dump();
  EXPECT_EQ(codes[1], "IMPORT_UNVERIFIED");
  EXPECT_EQ(store_->pending_imports(kCompany).size(), 25u);
  expect_every_voucher_accounted_for();

  state_->set_send_hooks(nullptr);
  tally_.clear_faults();
  const Json settled = import(body);
  EXPECT_EQ(settled["ok"], true);
  const Json partial = issue_of(settled, "PARTIAL_IMPORT");
  ASSERT_FALSE(partial.is_null()) << settled["issues"].dump();
  EXPECT_EQ(partial["title"], "10 of 25 vouchers got into Tally before it stopped");
  EXPECT_EQ(settled["duplicatesSkipped"], 35);
  EXPECT_EQ(settled["created"], 25);
  EXPECT_EQ(settled["reconciled"], true);
  EXPECT_TRUE(store_->pending_imports(kCompany).empty());
  for (const auto& [key, count] : vouchers_per_key()) EXPECT_EQ(count, 1) << key;
  EXPECT_EQ(connector_vouchers_by_id().size(), 60u);
}

// Parked vouchers that cannot be verified may already be in the books without their
// fingerprints recorded; the import stops there rather than risk posting them twice. The rows
// lie outside the period TallyPrime shows, so its Day Book cannot catch a second post either.
TEST_F(ImportSendTest, ParkedVouchersThatCannotBeVerifiedBlockTheImport) {
  GatewayProxy proxy(tally_.port());
  EXPECT_TRUE(store_->set_tally_port(proxy.port()));
  const Json body = statement_body(smart_data(party_lines(30, [](int i) { return std::to_string(1 + i % 28) + "/02/24"; })));
  // Batch 1 lands in full, but its answer says nothing was created, and the read-back fails.
  proxy.answer_once("<VOUCHER", import_reply(0, 0, 0), true);
  hook_at(&pipeline::SendHooks::after_post, 1, [&] { proxy.cut("Voucher Register"); });
  const Json first = import(body);
  EXPECT_EQ(first["created"], 0);
  EXPECT_THAT(issue_codes(first), Contains("IMPORT_UNVERIFIED"));
  ASSERT_EQ(store_->pending_imports(kCompany).size(), 25u);
  ASSERT_EQ(connector_vouchers_by_id().size(), 25u);
  const int posted = imports_posted();

  const Json blocked = import(body);
  EXPECT_EQ(blocked["ok"], false);
  EXPECT_EQ(blocked["blocked"], true);
  EXPECT_THAT(issue_codes(blocked), ElementsAre("IMPORT_UNVERIFIED"));
  EXPECT_EQ(blocked["error"], "Can't confirm yet what reached Tally");
  EXPECT_EQ(imports_posted(), posted);
  EXPECT_EQ(store_->pending_imports(kCompany).size(), 25u);

  state_->set_send_hooks(nullptr);
  proxy.clear();
  const Json settled = import(body);
  EXPECT_EQ(settled["ok"], true);
  EXPECT_EQ(issue_of(settled, "PARTIAL_IMPORT")["title"], "25 of 25 vouchers got into Tally before it stopped");
  EXPECT_EQ(settled["created"], 5);
  EXPECT_TRUE(store_->pending_imports(kCompany).empty());
  for (const auto& [key, count] : vouchers_per_key()) EXPECT_EQ(count, 1) << key;
  EXPECT_EQ(connector_vouchers_by_id().size(), 30u);
  expect_every_voucher_accounted_for();
}

// The selection's letter case changed between an interrupted send and the next import: the
// parked batch is found all the same and nothing goes twice. The rows lie outside the period
// TallyPrime shows, so only the parked records stand between them and a second post.
TEST_F(ImportSendTest, ParkedVouchersAreSettledWhateverTheSelectionsLetterCase) {
  GatewayProxy proxy(tally_.port());
  EXPECT_TRUE(store_->set_tally_port(proxy.port()));
  const Json body = statement_body(smart_data(party_lines(30, [](int i) { return std::to_string(1 + i % 28) + "/02/24"; })));
  std::string lower = kCompany, upper = kCompany;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  state_->set_selected_company(lower);
  proxy.answer_once("<VOUCHER", import_reply(0, 0, 0), true);
  hook_at(&pipeline::SendHooks::after_post, 1, [&] { proxy.cut("Voucher Register"); });
  EXPECT_THAT(issue_codes(import(body)), Contains("IMPORT_UNVERIFIED"));
  ASSERT_EQ(store_->pending_imports(kCompany).size(), 25u) << "parked under TallyPrime's spelling";

  state_->set_send_hooks(nullptr);
  proxy.clear();
  state_->set_selected_company(upper);
  const Json settled = import(body);
  EXPECT_EQ(settled["ok"], true);
  EXPECT_EQ(issue_of(settled, "PARTIAL_IMPORT")["title"], "25 of 25 vouchers got into Tally before it stopped");
  EXPECT_EQ(settled["created"], 5);
  for (const auto& [key, count] : vouchers_per_key()) EXPECT_EQ(count, 1) << key;
  EXPECT_EQ(connector_vouchers_by_id().size(), 30u);
  EXPECT_EQ(store_->companies(), std::vector<std::string>{kCompany});
}

// TallyPrime receives a name cleaned for XML; looked up raw, the ledger would seem missing at
// every later import, and creating it again is refused.
TEST_F(ImportSendTest, ABankLedgerNameWithAControlCharacterIsCreatedOnceAndKeptAsSent) {
  // The space ends the hex escape; a hex digit directly after \x07 would be read as part of it.
  const std::string bank = "Kaveri\x07 Commercial Bank";
  const Json first = import(statement_body(smart_data(party_lines(2)), {{"bankLedger", bank}}));
  EXPECT_EQ(first["ok"], true) << first["issues"].dump(1);
  EXPECT_EQ(first["ledgersCreated"], Json({"Kaveri Commercial Bank"}));

  // The four lines begin with the two already imported, so two are new. Asking with the raw name
  // again shows that it is cleaned before it is looked up.
  const Json second = import(statement_body(smart_data(party_lines(4)), {{"bankLedger", bank}}));
  EXPECT_EQ(second["ok"], true) << second["issues"].dump(1);
  EXPECT_EQ(second["ledgersCreated"], Json::array());
  EXPECT_EQ(second["created"], 2);
  for (const auto& record : store_->vouchers(kCompany)) EXPECT_EQ(record.bank_ledger, "Kaveri Commercial Bank");
}

TEST_F(ImportSendTest, TallyClosedAtTheStartBlocksWithItsDiagnosis) {
  tally_.set_fault(sim::Fault::port_closed());
  const Json reply = import(statement_body(smart_data(party_lines(3))));
  EXPECT_EQ(reply["ok"], false);
  EXPECT_EQ(reply["blocked"], true);
  ASSERT_EQ(reply["issues"].size(), 1u);
  EXPECT_EQ(reply["error"], reply["issues"][0]["title"]);
  // A blocked reply carries the summary only when the rows could be compared with the books. Here
  // the import stopped before that, so the counts are absent and not zero.
  EXPECT_FALSE(reply.contains("toImport"));
  EXPECT_EQ(get_json("/api/import/progress")["active"], false);
}

TEST_F(ImportSendTest, ProgressFollowsASlowSendWithoutWaitingForIt) {
  // 100 rows make four batches, and the delay on answers leaves time to poll while they are under
  // way.
  tally_.set_fault(sim::Fault::delay(200));
  const Json body = statement_body(smart_data(party_lines(100)));
  // launch::async forces a second thread. A deferred task would not start until get(), and the
  // loop below would poll an import that is not running.
  auto running = std::async(std::launch::async, [&] { return import(body); });

  std::set<std::string> stages;
  std::vector<int> done;
  bool saw_working = false, held = false;
  // Polls every 20 ms until the import ends; the cap of 1000 rounds keeps a stuck send from
  // looping for ever.
  for (int i = 0; i < 1000 && running.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready; ++i) {
    Json progress = get_json("/api/import/progress");
    if (progress["active"] == true && progress["stage"] == "Sending vouchers to Tally" && !held) {
      // TallyPrime holds the next batch unanswered: progress read then cannot have waited for the send.
      const size_t before = tally_.requests().size();
      tally_.set_fault(sim::Fault::no_answer());
      std::vector<sim::LoggedRequest> seen = tally_.requests();
      // Waits up to about ten seconds for the next request to be logged. The simulator logs a
      // request on arrival, so it shows even while its answer is held back.
      for (int j = 0; j < 1000 && seen.size() == before; ++j) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        seen = tally_.requests();
      }
      EXPECT_GT(seen.size(), before) << "no batch came after the one in flight";
      EXPECT_EQ(seen.back().kind, sim::RequestKind::import);
      progress = get_json("/api/import/progress");
      // Lifts only the held answer so that the send can go on; without this the import would not
      // finish normally.
      tally_.clear_fault(sim::FaultKind::no_answer);
      EXPECT_EQ(progress["active"], true);
      EXPECT_EQ(progress["stage"], "Sending vouchers to Tally");
      // At least one batch is still unanswered, so the count cannot have reached the total.
      EXPECT_LT(progress["done"].get<int>(), 100);
      held = true;
    }
    if (progress["active"] == true) {
      stages.insert(progress["stage"].get<std::string>());
      if (progress["stage"] == "Sending vouchers to Tally") {
        EXPECT_EQ(progress["total"], 100);
        // Successive polls often see the same number. The check at the end therefore asks for an
        // order that does not fall, not one that rises each time.
        done.push_back(progress["done"]);
      }
      EXPECT_TRUE(progress.contains("at"));
    }
    // Once seen, the short circuit saves the extra request for the state on later rounds.
    saw_working = saw_working || get_json("/api/state")["tally"]["working"] == true;
  }
  const Json reply = running.get();
  EXPECT_EQ(reply["created"], 100);
  EXPECT_TRUE(held);
  EXPECT_TRUE(stages.count("Sending vouchers to Tally"));
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
  EXPECT_TRUE(saw_working);
  const Json after = get_json("/api/import/progress");
  EXPECT_EQ(after["active"], false);
  EXPECT_EQ(after["stage"], "");
}


// Where neither check can see a statement's rows, the user is told before anything is sent:
// a Day Book that shows nothing (its current period may lie elsewhere), and then the
// connector's own record trimmed of those dates at its cap.
TEST_F(ImportSendTest, ChecksThatCannotCoverTheStatementAreWarnedBeforeSending) {
  tally_.set_period(kCompany, "20300401", "20310331");  // a year the books hold nothing of
  const Json body = statement_body(smart_data(party_lines(5, [](int i) { return std::to_string(10 + i) + "/02/24"; })));
  const Json review = prepare(body);
  EXPECT_EQ(review["dedupeChecked"], false);
  EXPECT_THAT(review["dedupeNote"].get<std::string>(), ::testing::StartsWith("TallyPrime showed no vouchers for"));
  const Json first = import(body);
  ASSERT_EQ(first["created"], 5);
  const Json warned = issue_of(first, "PERIOD_HIDES_DUPLICATES");
  ASSERT_FALSE(warned.is_null()) << first["issues"].dump(1);
  EXPECT_THAT(warned["why"].get<std::string>(), ::testing::HasSubstr("re-importing the same statement is safe"));

  // Rows of February trimmed from the connector's record at its cap: it no longer vouches for them.
  std::vector<std::string> older;
  for (size_t i = 0; i <= app::MAX_IMPORTED; ++i) older.push_back("20240201|" + std::to_string(i) + ".00|OLDER");
  ASSERT_TRUE(store_->record_imports(kCompany, older, "01-03-2024 10:00"));
  const Json again = import(body);
  const Json gap = issue_of(again, "PERIOD_HIDES_DUPLICATES");
  ASSERT_FALSE(gap.is_null()) << again["issues"].dump(1);
  EXPECT_THAT(gap["why"].get<std::string>(), ::testing::HasSubstr("no longer holds every row of these dates"));
  EXPECT_THAT(gap["why"].get<std::string>(), ::testing::Not(::testing::HasSubstr("is safe")));
}

}  // namespace
}  // namespace ov::bridge::testing
