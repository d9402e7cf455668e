#include <gtest/gtest.h>

#include <set>

#include "books_fixture.h"
#include "app/records.h"
#include "tally/tally_client.h"

namespace ov::bridge::testing {
namespace {

using sim::RequestKind;

// The connector's records of the fixture's vouchers 1 to 6, as an import would have left them.
struct Sent {
  int n;
  const char* bank;
  const char* ledger;
  double amount;
  bool is_debit;
  const char* narration;
};
constexpr Sent kSent[] = {
    {1, kHdfc, "Rent", 25000.0, true, "NEFT RENT JULY"},
    {2, kHdfc, "Gupta Enterprises", 41800.0, false, "UPI GUPTA ENTERPRISES"},
    {3, kIcici, "Salary", 18000.0, true, "SALARY JULY"},
    {4, kIcici, "Sales", 9500.0, false, "IMPS SALES 1182"},
    {5, kHdfc, "Bank Charges", 236.0, true, "CHARGES Q1"},
    {6, kHdfc, "Kumar Suppliers", 12000.0, true, "NEFT KUMAR SUPPLIERS"},
};

Json ids(std::initializer_list<std::string> list) {
  Json out = Json::array();
  for (const auto& s : list) out.push_back(s);
  return out;
}

class BulkEditTest : public BooksTest {
 protected:
  void SetUp() override {
    BooksTest::SetUp();
    std::vector<app::ParkedRecord> landed;
    for (const Sent& s : kSent)
      landed.push_back(app::parked_record_from(Json{
          {"remoteId", fixture_id(s.n)}, {"date", fixture_date(s.n)}, {"narration", s.narration}, {"amount", s.amount},
          {"isDebit", s.is_debit}, {"ledger", s.ledger}, {"voucherType", s.is_debit ? "Payment" : "Receipt"},
          {"bankLedger", s.bank}, {"accountHolder", "Account Holder"}}));
    ASSERT_TRUE(store_->record_sent(kKapoor, landed, "01-07-2024 09:30", {}));
  }

  Json bulk(const Json& body, int expect_status = 200) {
    return post_json("/api/tally/vouchers/bulk-edit", body, expect_status);
  }
  Json record(int n) {
    for (const app::VoucherRecord& r : store_->vouchers(kKapoor))
      if (r.remote_id == fixture_id(n)) return app::to_json(r);
    return Json();
  }
  std::string parent_of(const std::string& ledger) {
    const Json books = tally_.books(kKapoor);
    for (const Json& l : books["ledgers"])
      if (l["name"] == ledger) return l["parent"];
    return "<none>";
  }
};

TEST_F(BulkEditTest, AltersVouchersAsTallyHoldsThemSoTheirBankDatesStay) {
  const int imports = tally_.count_requests(RequestKind::import);
  const Json done = bulk({{"remoteIds", ids({fixture_id(1), fixture_id(2)})}, {"findText", "UPI "}, {"replaceText", "IMPS "}});
  EXPECT_EQ(done["message"], "Updated 1 of 2 vouchers in Tally. The other one is listed with the reason.");
  EXPECT_EQ(done["results"][0], (Json{{"remoteId", fixture_id(1)}, {"ok", true}, {"changed", false},
                                      {"reason", "The particulars do not contain \u201cUPI \u201d."}}));
  EXPECT_EQ(done["results"][1], (Json{{"remoteId", fixture_id(2)}, {"ok", true}, {"changed", true}}));
  EXPECT_EQ(tally_.count_requests(RequestKind::import), imports + 1) << "only the voucher that changes is posted";
  EXPECT_EQ(bankers_date(fixture_id(2), kHdfc), "20240704") << "the bankers' date set in TallyPrime stays";
  EXPECT_EQ(voucher(fixture_id(2))["narration"], "IMPS GUPTA ENTERPRISES");
  EXPECT_EQ(voucher(fixture_id(1))["narration"], "NEFT RENT JULY");
  EXPECT_EQ(record(2)["narration"], "IMPS GUPTA ENTERPRISES");
  EXPECT_FALSE(record(2)["fingerprint"].get<std::string>().empty()) << "the statement row's key is kept for an undo";

  EXPECT_EQ(bulk({{"remoteIds", ids({fixture_id(5)})}, {"findText", "Q1"}, {"narration", "BANK CHARGES APRIL-JUNE"}})["altered"], 1);
  EXPECT_EQ(voucher(fixture_id(5))["narration"], "BANK CHARGES APRIL-JUNE") << "narration wins over find";
  EXPECT_EQ(bankers_date(fixture_id(5), kHdfc), "20240710");
}

TEST_F(BulkEditTest, AVoucherChangedByHandIsLeftAloneAndListed) {
  tally_.edit_voucher(kKapoor, fixture_id(1), {{"amount", 26000.0}});
  const Json done = bulk({{"remoteIds", ids({fixture_id(1), fixture_id(6)})}, {"narration", "PAID"}});
  EXPECT_EQ(done["message"], "Updated 1 of 2 vouchers in Tally. The other one is listed with the reason.");
  EXPECT_EQ(done["results"][0]["error"],
            "This voucher was changed in TallyPrime since the connector sent it (its amount, date or ledgers differ), "
            "so it was left alone.");
  EXPECT_EQ(voucher(fixture_id(1))["narration"], "NEFT RENT JULY");
  EXPECT_EQ(voucher(fixture_id(1))["ledgerEntries"][1]["amount"], 26000.0);
  EXPECT_EQ(record(1)["narration"], "NEFT RENT JULY") << "only verified vouchers patch their records";
  EXPECT_EQ(record(6)["narration"], "PAID");
}

TEST_F(BulkEditTest, AHandEditRightAfterTheReadIsNotOverwritten) {
  tally_.edit_voucher(kKapoor, fixture_id(1), {{"amount", 26000.0}}, true);
  const Json refused = bulk({{"remoteIds", ids({fixture_id(1)})}, {"narration", "PAID"}}, 502);
  EXPECT_NE(refused["error"].get<std::string>().find("changed in TallyPrime"), std::string::npos) << refused.dump();
  EXPECT_EQ(voucher(fixture_id(1))["ledgerEntries"][1]["amount"], 26000.0);
  EXPECT_EQ(voucher(fixture_id(1))["narration"], "NEFT RENT JULY");
}

TEST_F(BulkEditTest, IdsDatesAndLedgersAreCheckedBeforeAnythingIsPosted) {
  const int imports = tally_.count_requests(RequestKind::import);
  const Json own_bank = bulk({{"remoteIds", ids({fixture_id(1), fixture_id(1), " ", "OVC-x"})}, {"ledger", "hdfc bank"}}, 502);
  EXPECT_EQ(own_bank["requested"], 1) << "repeated, empty and unknown ids drop out";
  EXPECT_EQ(own_bank["error"], "The other ledger cannot be the bank ledger HDFC Bank itself.");
  EXPECT_EQ(bulk({{"remoteIds", ids({fixture_id(1)})}, {"date", "31/02/2024"}}, 400)["error"],
            "\u201c31/02/2024\u201d is not a date the connector recognises.");
  EXPECT_EQ(bulk({{"remoteIds", ids({fixture_id(2)})}, {"date", "06-07-2024"}}, 502)["error"],
            "The new date 06-07-2024 is after the voucher's bank date 04-07-2024 on HDFC Bank.");
  EXPECT_EQ(bulk({{"remoteIds", ids({"OVC-nope"})}}, 404)["error"],
            "Those vouchers are not in this connector's book, so Tally cannot edit them.");
  EXPECT_EQ(bulk({{"remoteIds", Json::array()}}, 400)["error"], "Nothing selected.");
  EXPECT_EQ(tally_.count_requests(RequestKind::import), imports);

  EXPECT_EQ(bulk({{"remoteIds", ids({fixture_id(1)})}, {"date", "2024-07-01"}})["altered"], 1);
  EXPECT_EQ(voucher(fixture_id(1))["date"], "20240701");
  EXPECT_EQ(record(1)["date"], "20240701");
  EXPECT_EQ(bulk({{"remoteIds", ids({fixture_id(1)})}, {"voucherType", "Contra"}})["altered"], 1) << "found on its new date";
}

TEST_F(BulkEditTest, ALedgerTheCompanyLacksIsRefusedUntilItIsCreatedWithItsGroup) {
  const size_t ledgers = tally_.books(kKapoor)["ledgers"].size();
  const int imports = tally_.count_requests(RequestKind::import);
  for (bool preview : {true, false}) {
    const Json refused = bulk({{"remoteIds", ids({fixture_id(1), fixture_id(6)})}, {"ledger", "Office Rent"}, {"preview", preview}}, 400);
    EXPECT_EQ(refused, (Json{{"ok", false},
                             {"error", std::string(kKapoor) + " has no ledger \u201cOffice Rent\u201d. Create it with its "
                                                              "group, or choose a ledger the company has."},
                             {"missingLedger", "Office Rent"}}));
  }
  EXPECT_EQ(tally_.count_requests(RequestKind::import), imports) << "nothing created, nothing re-posted";
  EXPECT_EQ(tally_.books(kKapoor)["ledgers"].size(), ledgers);

  post_json("/api/tally/ledger", {{"name", "Office Rent"}, {"parent", "Indirect Expenses"}, {"create", true}}, 200);
  EXPECT_EQ(bulk({{"remoteIds", ids({fixture_id(1)})}, {"ledger", "Office Rent"}})["altered"], 1);
  EXPECT_EQ(parent_of("Office Rent"), "Indirect Expenses");
  EXPECT_EQ(voucher(fixture_id(1))["ledgerEntries"][0]["ledger"], "Office Rent");
  EXPECT_EQ(record(1)["ledger"], "Office Rent");
  EXPECT_EQ(bulk({{"remoteIds", ids({fixture_id(6)})}, {"ledger", "office rent"}})["altered"], 1);
  EXPECT_EQ(tally_.books(kKapoor)["ledgers"].size(), ledgers + 1) << "another letter case is the same ledger";
  const Json again = bulk({{"remoteIds", ids({fixture_id(1)})}, {"ledger", "OFFICE RENT"}}, 200);
  EXPECT_EQ(again["ok"], false) << "already on that ledger: nothing to change";
  EXPECT_EQ(again["error"], "Nothing was changed: none of the 1 voucher needed a change. Each is listed with the reason.");
  EXPECT_EQ(again["results"][0]["reason"], "It already holds what was asked.");
}

TEST_F(BulkEditTest, APreviewListsEachVoucherBeforeAndAfterAndChangesNothing) {
  const int imports = tally_.count_requests(RequestKind::import);
  const Json shown = bulk({{"remoteIds", ids({fixture_id(1), fixture_id(2), fixture_id(5)})},
                           {"findText", "RENT"},
                           {"replaceText", "OFFICE RENT"},
                           {"voucherType", "Payment"},
                           {"preview", true}});
  EXPECT_EQ(shown["message"], "2 of 3 vouchers would change in Tally.");
  ASSERT_EQ(shown["preview"].size(), 3u);
  const Json& rent = shown["preview"][0];
  EXPECT_EQ(rent["before"]["narration"], "NEFT RENT JULY");
  EXPECT_EQ(rent["after"]["narration"], "NEFT OFFICE RENT JULY");
  EXPECT_EQ(rent["before"]["dateDisplay"], rent["after"]["dateDisplay"]);
  EXPECT_TRUE(rent["changes"]);
  const Json& gupta = shown["preview"][1];
  EXPECT_EQ(gupta["before"]["voucherType"], "Receipt");
  EXPECT_EQ(gupta["after"]["voucherType"], "Payment");
  EXPECT_TRUE(gupta["changes"]) << "the text is not there, but the voucher type changes";
  EXPECT_EQ(shown["preview"][2]["changes"], false);
  EXPECT_EQ(shown["preview"][2]["reason"], "The particulars do not contain \u201cRENT\u201d.");
  EXPECT_EQ(tally_.count_requests(RequestKind::import), imports);
  EXPECT_EQ(voucher(fixture_id(1))["narration"], "NEFT RENT JULY");
  EXPECT_EQ(record(2)["voucherType"], "Receipt");
}

TEST_F(BulkEditTest, LedgerRenamesReachTheRecordsAndNeverMoveALedger) {
  // A bank ledger made in TallyPrime after the bridge cached its ledger list.
  get_json("/api/tally/ledgers");
  tally::TallyClient gateway("127.0.0.1", tally_.port(), 30.0, kKapoor);
  gateway.create_ledger("Axis Bank", "Bank Accounts");

  const Json done = post_json("/api/tally/ledgers/bulk-edit",
                              {{"names", ids({"Rent", "rent", "", "Kumar Suppliers", "Axis Bank", "Nowhere"})}, {"suffix", " (old)"}});
  EXPECT_EQ(done["updated"], 3);
  EXPECT_EQ(done["message"], "Updated 3 of 4 ledgers.");
  ASSERT_EQ(done["failed"].size(), 1u);
  EXPECT_EQ(done["failed"][0]["name"], "Nowhere");
  EXPECT_EQ(parent_of("Axis Bank (old)"), "Bank Accounts");
  EXPECT_EQ(parent_of("Kumar Suppliers (old)"), "Sundry Creditors");
  EXPECT_EQ(record(1)["ledger"], "Rent (old)");
  EXPECT_EQ(record(6)["ledger"], "Kumar Suppliers (old)");

  post_json("/api/tally/ledgers/bulk-edit", {{"names", ids({kHdfc})}, {"prefix", "Old "}});
  EXPECT_EQ(record(2)["bankLedger"], "Old HDFC Bank");
  EXPECT_EQ(parent_of("Old HDFC Bank"), "Bank Accounts");
  EXPECT_EQ(bulk({{"remoteIds", ids({fixture_id(1), fixture_id(2)})}, {"narration", "RENAMED"}})["altered"], 2)
      << "the records still match what TallyPrime holds";
}

class UndoTest : public ImportTest {};

TEST_F(UndoTest, TheListGivesEachRecordWhole) {
  ASSERT_EQ(import(statement_body(smart_data(party_lines(2))))["created"], 2);
  const Json listed = get_json("/api/tally/my-vouchers");
  ASSERT_EQ(listed["vouchers"].size(), 2u);
  for (const Json& v : listed["vouchers"]) {
    for (const char* member : {"remoteId", "date", "dateDisplay", "narration", "amount", "isDebit", "ledger",
                               "voucherType", "bankLedger", "accountHolder", "importedAt"})
      EXPECT_TRUE(v.contains(member)) << member << " in " << v.dump();
    EXPECT_FALSE(v["accountHolder"].get<std::string>().empty()) << v.dump();
    EXPECT_EQ(v["importedAt"], listed["imports"][0]["importedAt"]) << v.dump();
    EXPECT_EQ(v["importedAt"].get<std::string>().size(), std::string("01-07-2024 09:30").size()) << v.dump();
  }
}

TEST_F(UndoTest, UndoingAnImportRemovesExactlyItsVouchersAndLetsTheStatementInOnce) {
  const Json first_statement = statement_body(smart_data(party_lines(3)));
  ASSERT_EQ(import(first_statement)["created"], 3);
  const std::vector<StatementLine> later = party_lines(2, [](int i) { return "1" + std::to_string(i) + "/09/24"; });
  ASSERT_EQ(import(statement_body(smart_data(later)))["created"], 2);

  const Json listed = get_json("/api/tally/my-vouchers");
  ASSERT_EQ(listed["imports"].size(), 2u);
  EXPECT_EQ(listed["vouchers"].size(), 5u);
  EXPECT_EQ(listed["vouchers"][0]["dateDisplay"], "11-09-2024") << "newest first";
  std::string stamp;
  for (const auto& g : listed["imports"])
    if (g["count"] == 3) stamp = g["stamp"];
  ASSERT_FALSE(stamp.empty());

  const Json dry = post_json("/api/tally/imports/undo", {{"stamp", stamp}, {"dryRun", true}});
  EXPECT_EQ(dry["wouldDelete"].size(), 3u);
  EXPECT_EQ(connector_vouchers_by_id().size(), 5u) << "a dry run deletes nothing";

  // The user changes one of them in TallyPrime: the undo leaves it.
  std::string changed;
  for (const app::VoucherRecord& r : store_->vouchers(kCompany))
    if (r.remote_id.rfind(stamp, 0) == 0) changed = r.remote_id;
  tally_.edit_voucher(kCompany, changed, {{"amount", 1.0}});

  const Json undone = post_json("/api/tally/imports/undo", {{"stamp", stamp}});
  EXPECT_EQ(undone["message"], "Deleted 2 of 3 vouchers from Tally.");
  ASSERT_EQ(undone["left"].size(), 1u);
  EXPECT_EQ(undone["left"][0]["remoteId"], changed);
  EXPECT_EQ(connector_vouchers_by_id().size(), 3u);
  EXPECT_EQ(store_->vouchers(kCompany).size(), 3u);
  EXPECT_EQ(store_->imported_keys(kCompany).size(), 3u);

  EXPECT_EQ(import(first_statement)["created"], 2) << "the two undone rows go in again";
  EXPECT_EQ(import(first_statement)["created"], 0) << "and only once";
  expect_every_voucher_accounted_for();
  EXPECT_EQ(post_json("/api/tally/imports/undo", {{"stamp", "OVC-1"}}, 400)["error"], "Choose an import to undo.");
}

TEST_F(UndoTest, TheDryRunListsTheLedgersTheImportCreatedAndTheUndoDeletesTheTickedOnes) {
  // Two rows go to parties the company lacks, which the import creates.
  const Json mapping{{"0", {{"ledger", "Nair Provisions"}}}, {"1", {{"ledger", "Iyer Stores"}}}};
  ASSERT_EQ(import(statement_body(smart_data(party_lines(3)), {{"mapping", mapping}}))["created"], 3);
  const std::string stamp = get_json("/api/tally/my-vouchers")["imports"][0]["stamp"];

  const Json dry = post_json("/api/tally/imports/undo", {{"stamp", stamp}, {"dryRun", true}});
  EXPECT_EQ(dry["message"], "Would delete 3 of 3 vouchers from Tally.");
  const Json deletable{{{"name", "Nair Provisions"}, {"fate", "deletable"}, {"reason", ""}},
                       {{"name", "Iyer Stores"}, {"fate", "deletable"}, {"reason", ""}}};
  EXPECT_EQ(dry["ledgers"], deletable);

  const Json undone =
      post_json("/api/tally/imports/undo", {{"stamp", stamp}, {"deleteLedgers", {"Iyer Stores", "Kumar Suppliers"}}});
  EXPECT_EQ(undone["message"], "Deleted 3 of 3 vouchers from Tally. Deleted 1 of the 2 ledgers the import created.");
  const Json fates{{{"name", "Nair Provisions"}, {"fate", "kept"}, {"reason", "Kept, as you chose."}},
                   {{"name", "Iyer Stores"}, {"fate", "deleted"}, {"reason", ""}}};
  EXPECT_EQ(undone["ledgers"], fates);
  const Json listed = get_json("/api/tally/ledgers");
  std::set<std::string> ledgers;
  for (const Json& l : listed["ledgers"]) ledgers.insert(l["name"]);
  EXPECT_EQ(ledgers.count("Iyer Stores"), 0u);
  EXPECT_EQ(ledgers.count("Nair Provisions"), 1u);
  EXPECT_EQ(ledgers.count("Kumar Suppliers"), 1u) << "a ledger the connector did not create stays";
}

}  // namespace
}  // namespace ov::bridge::testing
