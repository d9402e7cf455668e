#include <gtest/gtest.h>

#include <regex>

#include "books_fixture.h"
#include "tally/envelopes.h"
#include "tally/tally_client.h"

namespace ov::bridge::testing {
namespace {

using sim::Fault;
using sim::RequestKind;

Json rows_where(const Json& reply, const std::string& key, const Json& value) {
  Json out = Json::array();
  for (const auto& row : reply["rows"])
    if (row[key] == value) out.push_back(row);
  return out;
}

int imports_of(sim::TallySimulator& tally) { return tally.count_requests(RequestKind::import); }

TEST_F(BooksTest, ListsEveryBankLineInOneRegisterReadAndFiltersFromTheCache) {
  const Json all = recon();
  EXPECT_EQ(all["company"], kKapoor);
  EXPECT_EQ(all["banks"], Json({kHdfc, kIcici, "SBI OD A/c"})) << "sub-group and OD banks count";
  EXPECT_EQ(register_reads(), 1);
  EXPECT_EQ(all["total"], 14);  // 6 two-line, the transfer's 2, the journal's 1, the old-style 1, 4 by hand
  EXPECT_EQ(all["reconciled"], 3);
  EXPECT_EQ(all["editable"], 13) << "every line but the old-style one, those entered by hand included";
  EXPECT_EQ(rows_where(all, "remoteId", fixture_id(7)).size(), 2u) << "both sides of the transfer";
  const Json partial = rows_where(all, "remoteId", fixture_id(9));
  ASSERT_EQ(partial.size(), 1u) << "LEDGERENTRIES.LIST only";
  EXPECT_FALSE(partial[0]["editable"]);
  EXPECT_EQ(partial[0]["locked"],
            "Tally exports this voucher without its full ledger lines, so the connector cannot send it back whole. Set "
            "the bank date in TallyPrime.");
  const Json hand = rows_where(all, "narration", "COUNTER SALES");
  ASSERT_EQ(hand.size(), 1u);
  EXPECT_TRUE(hand[0]["editable"]);
  EXPECT_EQ(hand[0]["locked"], "");
  EXPECT_EQ(hand[0]["deposit"], 1500.0);
  EXPECT_EQ(hand[0]["withdrawal"], 0.0);

  // Newest first; of one day's vouchers numbered 9 and 10, 10 comes first.
  EXPECT_EQ(all["rows"][0]["narration"], "SMS CHARGES 10");
  EXPECT_EQ(all["rows"][1]["narration"], "SMS CHARGES 9");
  EXPECT_EQ(all["rows"][0]["dateDisplay"], "20-07-2024");

  struct Case {
    std::string query;
    size_t matched;
  } cases[] = {
      {"bank=HDFC%20Bank", 10},
      {"bank=HDFC%20Bank&status=unreconciled", 8},
      {"status=reconciled", 3},
      {"q=%20Rent%20July%20", 1},
      {"q=02-07-2024", 1},
      {"q=25000.0", 1},
      {"q=%20%20", 14},
      {"refresh=", 14},
      {"refresh=0", 14},
  };
  for (const Case& c : cases) EXPECT_EQ(recon(c.query)["matched"], c.matched) << c.query;
  EXPECT_EQ(register_reads(), 1) << "filters and searches come from the cache";
  recon("refresh=%20TRUE%20");
  recon("refresh=yes");
  EXPECT_EQ(register_reads(), 3);
}

// The grid only informs: a register TallyPrime refuses shows no rows with a note saying so, and
// is not kept, so the next look asks again.
TEST_F(BooksTest, ARefusedRegisterShowsNoRowsWithANoteAndIsNotKept) {
  tally_.set_fault(sim::Fault::refuse("desc_not_found", "Voucher Register"));
  const Json refused = recon();
  EXPECT_EQ(refused["total"], 0);
  EXPECT_EQ(refused["note"], "TallyPrime refused the request: \u201cDESC not found\u201d");
  tally_.clear_faults();
  const Json answered = recon();
  EXPECT_EQ(answered["total"], 14);
  EXPECT_EQ(answered["note"], "");
}

TEST_F(BooksTest, ReconcilesAndClearsOnTwoBanksReadingTheSpanOnceBeforeAndOnceAfter) {
  recon();
  tally_.clear_requests();
  const Json done = set({edit(1, kHdfc, {{"bankDate", "05-07-2024"}}), edit(3, kIcici, {{"bankDate", "2024-07-06"}})});
  EXPECT_EQ(done["applied"], 2);
  EXPECT_EQ(done["message"], "Reconciled 2 of 2 rows.");
  EXPECT_EQ(done["results"][0]["wanted"], "20240705");
  EXPECT_EQ(done["results"][1]["wanted"], "20240706");
  EXPECT_EQ(bankers_date(fixture_id(1), kHdfc), "20240705");
  EXPECT_EQ(bankers_date(fixture_id(3), kIcici), "20240706");
  EXPECT_EQ(register_reads(), 2);
  EXPECT_EQ(imports_of(tally_), 1);

  const Json after = recon();
  EXPECT_EQ(register_reads(), 2) << "the cache was patched, not read again";
  EXPECT_EQ(rows_where(after, "remoteId", fixture_id(1))[0]["bankDateDisplay"], "05-07-2024");
  EXPECT_EQ(after["reconciled"], 5);

  const Json cleared = set({edit(2, kHdfc, {{"bankDate", ""}})});
  EXPECT_EQ(cleared["message"], "Cleared 1 of 1 row.");
  EXPECT_EQ(bankers_date(fixture_id(2), kHdfc), "");
  EXPECT_EQ(set({edit(4, kIcici, {{"narration", "IMPS SALES 1182 MEHTA"}})})["message"], "Updated 1 of 1 row.");
}

TEST_F(BooksTest, BothSidesOfATransferChangeInOneCall) {
  const Json done = set({edit(7, kHdfc, {{"bankDate", "16-07-2024"}}), edit(7, kIcici, {{"bankDate", "17-07-2024"}})});
  EXPECT_EQ(done["applied"], 2);
  EXPECT_EQ(bankers_date(fixture_id(7), kHdfc), "20240716");
  EXPECT_EQ(bankers_date(fixture_id(7), kIcici), "20240717");
  EXPECT_EQ(copies(fixture_id(7)), 1);
}

TEST_F(BooksTest, AnIdTallyAlreadyHoldsTwiceIsRefusedAndBothCopiesStay) {
  // A second voucher under the same remote id, as an earlier failed alteration could leave.
  tally::TallyClient gateway("127.0.0.1", tally_.port(), 30.0, kKapoor);
  const std::string xml = voucher(fixture_id(1))["xml"];
  tally_.set_fault(sim::Fault::of(sim::FaultKind::alter_makes_copy));
  const std::string altered = xml.find("ACTION=") != std::string::npos
                                  ? std::regex_replace(xml, std::regex(R"(ACTION="[^"]*")"), R"(ACTION="Alter")")
                                  : std::regex_replace(xml, std::regex("^<VOUCHER"), R"(<VOUCHER ACTION="Alter")");
  gateway.import_vouchers(altered);
  tally_.clear_faults();
  ASSERT_EQ(copies(fixture_id(1)), 2);
  const int imports = imports_of(tally_);

  const Json refused = set({edit(1, kHdfc, {{"bankDate", "05-07-2024"}})}, 502);
  EXPECT_EQ(refused["error"],
            "Tally holds this voucher twice under one ID. Remove the extra copy in TallyPrime, then try again.");
  EXPECT_EQ(copies(fixture_id(1)), 2) << "neither copy is deleted";
  EXPECT_EQ(imports_of(tally_), imports) << "nothing posted";
}

TEST_F(BooksTest, ACopyTheAlterationMadeIsDeletedAndTheEditFails) {
  tally_.set_fault(Fault::of(sim::FaultKind::alter_makes_copy));
  const Json failed = set({edit(1, kHdfc, {{"bankDate", "05-07-2024"}}), edit(6, kHdfc, {{"bankDate", "bad"}})}, 502);
  EXPECT_EQ(failed["results"][0]["error"],
            "Tally made a copy of this voucher instead of changing it; the connector removed the copy. Tally did not "
            "store the bank date (it reads '').");
  EXPECT_EQ(copies(fixture_id(1)), 1) << "the copy this call made is gone";
  EXPECT_EQ(bankers_date(fixture_id(1), kHdfc), "");
  EXPECT_EQ(copies(fixture_id(6)), 1) << "a voucher the call never posted is not touched";
}

TEST_F(BooksTest, ReadsAndAlterationsReachTheSelectedCompanyWhateverIsInFront) {
  post_json("/api/tally/company", {{"company", kKapoor}});
  tally_.set_current_company(kVerma);
  const Json done = set({edit(1, kHdfc, {{"bankDate", "05-07-2024"}})});
  EXPECT_EQ(done["applied"], 1);
  EXPECT_EQ(bankers_date(fixture_id(1), kHdfc), "20240705");
  EXPECT_TRUE(tally_.books(kVerma)["vouchers"].empty()) << "nothing was created in the company in front";
  EXPECT_EQ(recon()["company"], kKapoor);
}

TEST_F(BooksTest, AnAlterationTallyCountsButDoesNotStoreIsCaughtByTheReadBack) {
  tally_.set_fault(Fault::of(sim::FaultKind::alter_unchanged));
  const Json failed = set({edit(1, kHdfc, {{"bankDate", "05-07-2024"}})}, 502);
  EXPECT_EQ(failed["error"], "Tally did not store the bank date (it reads '').");
  EXPECT_EQ(failed["applied"], 0);

  tally_.clear_faults();
  tally_.set_fault(Fault::drop_bankers_date());
  EXPECT_EQ(set({edit(2, kHdfc, {{"bankDate", "06-07-2024"}})}, 502)["error"],
            "Tally did not store the bank date (it reads '').");
}

TEST_F(BooksTest, AGatewayFailureAfterTheClearingPassNamesTheOldBankDate) {
  recon();
  // Voucher 2 is reconciled on 04-07-2024: the probe's two requests, the read and the
  // clearing post go through, then the fresh read fails.
  tally_.set_fault(Fault::cut_after(4));
  const Json failed = set({edit(2, kHdfc, {{"bankDate", "06-07-2024"}})}, 502);
  const std::string error = failed["results"][0]["error"];
  EXPECT_NE(error.find("The bank date on HDFC Bank was 04-07-2024 before this change"), std::string::npos) << error;
  tally_.clear_faults();
  const int reads = register_reads();
  recon();
  EXPECT_EQ(register_reads(), reads + 1) << "the cached lines were marked stale";
}

TEST_F(BooksTest, DatesAreCalendarDatesOnOrAfterTheVoucherDate) {
  struct Case {
    const char* typed;
    const char* wanted;  // "" when refused
  } cases[] = {{"2024-13-45", ""}, {"31/02/2024", ""}, {"05.07.2024", ""},   {"20240705", "20240705"},
               {"2024/07/06", "20240706"}, {"7-7-2024", "20240707"}, {"08/07/2024", "20240708"}};
  for (const Case& c : cases) {
    const Json reply = set({edit(1, kHdfc, {{"bankDate", c.typed}})}, *c.wanted ? 200 : 502);
    if (*c.wanted) {
      EXPECT_EQ(bankers_date(fixture_id(1), kHdfc), c.wanted) << c.typed;
    } else {
      EXPECT_EQ(reply["error"], std::string("\u201c") + c.typed + "\u201d is not a date the connector recognises.");
    }
  }
  const int imports = imports_of(tally_);
  EXPECT_EQ(set({edit(1, kHdfc, {{"bankDate", "01-07-2024"}})}, 502)["error"],
            "The bank date 01-07-2024 is before the voucher's date 02-07-2024.");
  EXPECT_EQ(imports_of(tally_), imports) << "refused without posting";
}

TEST_F(BooksTest, NewParticularsArePostedCleanAndReadBackClean) {
  const Json done = set({edit(1, kHdfc, {{"narration", "Rent <July> & co\x01\nnext"}})});
  EXPECT_EQ(done["applied"], 1) << done.dump();
  EXPECT_EQ(voucher(fixture_id(1))["narration"], "Rent <July> & co next");
}

TEST_F(BooksTest, LedgerChangesNeedOneOtherLineThatIsNotTheBank) {
  const int imports = imports_of(tally_);
  EXPECT_EQ(set({edit(1, kHdfc, {{"ledger", "hdfc bank"}})}, 502)["error"],
            "The other ledger cannot be the bank ledger HDFC Bank itself.");
  EXPECT_EQ(set({edit(8, kHdfc, {{"ledger", "Salary"}})}, 502)["error"],
            "This voucher has 2 ledger lines besides HDFC Bank, so there is no single one to re-point. Change it in "
            "TallyPrime.");
  EXPECT_EQ(imports_of(tally_), imports);

  EXPECT_EQ(set({edit(6, kHdfc, {{"ledger", "Rent"}})})["applied"], 1);
  const Json v = voucher(fixture_id(6));
  EXPECT_EQ(v["ledgerEntries"][0]["ledger"], "Rent");
  EXPECT_EQ(v["ledgerEntries"][1]["bankAllocations"][0]["paymentFavouring"], "Rent") << "the payee follows";
}

TEST_F(BooksTest, VouchersEnteredByHandAreReconciledByTheirGuidAndVerified) {
  const Json hand = rows_where(recon(), "narration", "COUNTER SALES")[0];
  ASSERT_EQ(hand["remoteId"], hand["guid"]);
  const Json done = set({{{"remoteId", hand["remoteId"]}, {"bank", kHdfc}, {"date", hand["date"]}, {"bankDate", "20240705"}}});
  EXPECT_EQ(done["applied"], 1);
  EXPECT_EQ(bankers_date(hand["remoteId"], kHdfc), "20240705");
  EXPECT_EQ(copies(hand["remoteId"]), 1) << "altered in place, no copy";
  EXPECT_EQ(rows_where(recon(), "guid", hand["guid"])[0]["bankersDate"], "20240705");
}

TEST_F(BooksTest, LinesWithoutFullLinesOrNotOnTheirDateAreRefusedWithoutPosting) {
  const int imports = imports_of(tally_);
  EXPECT_EQ(set({edit(9, kHdfc, {{"bankDate", "20240719"}})}, 502)["error"], "This voucher has no HDFC Bank bank line.");
  EXPECT_EQ(set({edit(1, kHdfc, {{"date", "20240703"}, {"bankDate", "20240705"}})}, 502)["error"],
            "That voucher is no longer in Tally on this date.");
  EXPECT_EQ(imports_of(tally_), imports);
  EXPECT_EQ(post_json("/api/tally/recon/set", {{"edits", Json::array({Json{{"remoteId", "x"}, {"bank", " "}}})}}, 400)["error"],
            "Nothing selected.");
}

TEST_F(BooksTest, ACopyOfAVoucherEnteredByHandIsFoundRemovedAndReported) {
  const Json hand = rows_where(recon(), "narration", "COUNTER SALES")[0];
  tally_.set_fault(Fault::of(sim::FaultKind::alter_makes_copy));
  const Json failed =
      set({{{"remoteId", hand["remoteId"]}, {"bank", kHdfc}, {"date", hand["date"]}, {"bankDate", "20240705"}}}, 502);
  EXPECT_EQ(failed["results"][0]["error"],
            "Tally made a copy of this voucher instead of changing it; the connector removed the copy. Tally did not "
            "store the bank date (it reads '').");
  EXPECT_EQ(copies(hand["remoteId"]), 1);
  EXPECT_EQ(tally_.vouchers_with_remote_id(kKapoor, hand["remoteId"])[0]["guid"], hand["guid"]) << "the hand-entered one stays";
}

TEST_F(BooksTest, AfterAWriteTheLinesShowWhatTallyHoldsNotTheEditsOwnValues) {
  recon();
  // Changed by hand in TallyPrime after the grid was read.
  tally_.edit_voucher(kKapoor, fixture_id(1), {{"narration", "RENT JULY, CORRECTED IN TALLY"}});
  set({edit(1, kHdfc, {{"bankDate", "05-07-2024"}})});
  const int reads = register_reads();
  const Json line = rows_where(recon(), "remoteId", fixture_id(1))[0];
  EXPECT_EQ(register_reads(), reads) << "patched from the write's own read-back";
  EXPECT_EQ(line["narration"], "RENT JULY, CORRECTED IN TALLY");
  EXPECT_EQ(line["bankersDate"], "20240705");

  // A write TallyPrime did not keep shows what it holds too.
  tally_.set_fault(Fault::drop_bankers_date());
  set({edit(2, kHdfc, {{"bankDate", "06-07-2024"}, {"narration", "KEPT"}})}, 502);
  const Json kept = rows_where(recon(), "remoteId", fixture_id(2))[0];
  EXPECT_EQ(register_reads(), reads + 3) << "the write's own reads only";
  EXPECT_EQ(kept["narration"], "KEPT");
  EXPECT_EQ(kept["bankersDate"], "");
}

TEST_F(BooksTest, TheCacheTakesEachEditsOwnValuesAndGoesStaleAfterOtherWrites) {
  recon();
  set({edit(1, kHdfc, {{"bankDate", "05-07-2024"}}), edit(1, kHdfc, {{"narration", "NEFT RENT JULY 2024"}})});
  const Json line = rows_where(recon(), "remoteId", fixture_id(1))[0];
  EXPECT_EQ(line["bankersDate"], "20240705");
  EXPECT_EQ(line["narration"], "NEFT RENT JULY 2024");
  const int reads = register_reads();

  post_json("/api/tally/ledger", {{"name", "Rent"}, {"parent", "Indirect Expenses"}, {"newName", "Rent & Lease"}});
  const Json renamed = recon();
  EXPECT_EQ(register_reads(), reads + 1);
  EXPECT_EQ(rows_where(renamed, "remoteId", fixture_id(1))[0]["party"], "Rent & Lease");
}

}  // namespace
}  // namespace ov::bridge::testing
