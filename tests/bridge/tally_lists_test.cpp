// The cached ledger and voucher-type lists, the re-check, and the status probe.
#include <chrono>
#include <thread>

#include "bridge_fixture.h"
#include "eventually.h"
#include "tally/tally_client.h"
#include "tally/tally_error.h"

namespace ov::bridge::testing {
namespace {

class TallyListsTest : public BridgeTest {
 protected:
  int ledger_reads() const { return tally_.count_requests(sim::RequestKind::collection, "OV_Ledgers"); }
  int vtype_reads() const { return tally_.count_requests(sim::RequestKind::collection, "OV_VTypes"); }
  std::vector<tally::LedgerEntry> ledgers(bool force = false) {
    tally::TallyClient client = state_->client();
    return state_->lists().ledgers(client, force).answer_or_empty();
  }
  std::vector<tally::VoucherTypeEntry> vtypes(bool force = false) {
    tally::TallyClient client = state_->client();
    return state_->lists().vtypes(client, force).answer_or_empty();
  }
  // The next gateway request gets a reply that lists nothing.
  void next_reply_empty() { tally_.set_fault(sim::Fault::scripted_reply("<ENVELOPE></ENVELOPE>")); }
};

TEST_F(TallyListsTest, UnforcedReadsShareOneReadForAMinute) {
  auto first = ledgers();
  ASSERT_FALSE(first.empty());
  clock_->advance(30);
  EXPECT_EQ(ledgers().size(), first.size());
  EXPECT_EQ(ledger_reads(), 1);
  clock_->advance(31);
  ledgers();
  EXPECT_EQ(ledger_reads(), 2);
}

TEST_F(TallyListsTest, AForcedReadAlwaysAsks) {
  ledgers();
  ledgers(true);
  vtypes();
  vtypes(true);
  EXPECT_EQ(ledger_reads(), 2);
  EXPECT_EQ(vtype_reads(), 2);
}

TEST_F(TallyListsTest, AnEmptyListIsReturnedButNotKept) {
  next_reply_empty();
  EXPECT_TRUE(ledgers().empty());
  EXPECT_FALSE(ledgers().empty()) << "the next unforced read asks again";
  EXPECT_EQ(ledger_reads(), 2);
}

TEST_F(TallyListsTest, AFailedReadLeavesTheListAndItsStamp) {
  auto kept = ledgers();
  clock_->advance(30);
  tally_.set_fault(sim::Fault::port_closed());
  EXPECT_THROW(ledgers(true), tally::TallyError);
  tally_.clear_faults();
  tally_.clear_requests();
  EXPECT_EQ(ledgers().size(), kept.size());
  EXPECT_EQ(ledger_reads(), 0) << "still fresh from the first read";
  clock_->advance(31);
  ledgers();
  EXPECT_EQ(ledger_reads(), 1) << "stale 61 s after the first read";
}

TEST_F(TallyListsTest, InvalidatingMakesOnlyThatListStale) {
  ledgers();
  vtypes();
  state_->lists().invalidate_ledgers();
  ledgers();
  vtypes();
  EXPECT_EQ(ledger_reads(), 2);
  EXPECT_EQ(vtype_reads(), 1);
  state_->lists().invalidate_vtypes();
  vtypes();
  EXPECT_EQ(vtype_reads(), 2);
}

TEST_F(TallyListsTest, AReadOvertakenByAnInvalidationIsReturnedButNotKept) {
  tally_.set_fault(sim::Fault::no_answer());
  std::vector<tally::LedgerEntry> slow_rows;
  std::thread slow([&] { slow_rows = ledgers(); });
  ASSERT_TRUE(eventually([&] { return ledger_reads() == 1; }));  // TallyPrime holds the read now
  state_->lists().invalidate_ledgers();  // the company changed while TallyPrime was answering
  tally_.clear_faults();
  slow.join();
  EXPECT_FALSE(slow_rows.empty());
  ledgers();
  EXPECT_EQ(ledger_reads(), 2) << "the overtaken read must not serve the next minute";
}

TEST_F(TallyListsTest, AListServesOnlyTheCompanyItWasReadFor) {
  ledgers();
  // Another target: TallyPrime matches it to the same books, but the cache does not guess.
  tally::TallyClient other_company("127.0.0.1", tally_.port(), 30.0, "sharma & sons traders");
  state_->lists().ledgers(other_company);
  EXPECT_EQ(ledger_reads(), 2);
  state_->lists().ledgers(other_company);
  EXPECT_EQ(ledger_reads(), 2) << "the same company again is served from the cache";
}

TEST_F(TallyListsTest, VoucherTypesWithoutANameAreLeftOut) {
  auto types = vtypes();
  ASSERT_FALSE(types.empty());
  for (const auto& t : types) EXPECT_FALSE(t.name.empty());
  tally_.set_fault(sim::Fault::scripted_reply(
      "<ENVELOPE><VOUCHERTYPE NAME=\"\"><PARENT>Payment</PARENT></VOUCHERTYPE>"
      "<VOUCHERTYPE NAME=\"Bank Payment\"><PARENT>Payment</PARENT></VOUCHERTYPE></ENVELOPE>"));
  auto scripted = vtypes(true);
  for (const auto& t : scripted) EXPECT_FALSE(t.name.empty());
}

TEST_F(TallyListsTest, RecheckThatReachesTallyMakesTheLedgersStale) {
  ledgers();
  auto r = json_of(post("/api/recheck", ""));
  EXPECT_EQ(r, (Json{{"ok", true},
                     {"tally",
                      {{"reachable", true},
                       {"company", "Sharma & Sons Traders"},
                       {"port", "http://127.0.0.1:" + std::to_string(tally_.port())}}}}));
  ledgers();
  EXPECT_EQ(ledger_reads(), 2);
}

TEST_F(TallyListsTest, RecheckThatFindsNothingKeepsTheCachedLedgers) {
  ledgers();
  tally_.set_fault(sim::Fault::port_closed());
  auto r = json_of(post("/api/recheck", ""));
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["tally"]["reachable"], false);
  EXPECT_EQ(r["tally"]["company"], nullptr);
  tally_.clear_faults();
  ledgers();
  EXPECT_EQ(ledger_reads(), 1);
}

TEST_F(TallyListsTest, StatusProbeIsCachedUnlessForced) {
  state_->tally_state(false);
  int probes = tally_.count_requests(sim::RequestKind::function);
  clock_->advance(TALLY_STATUS_MAX_AGE - 1);
  state_->tally_state(false);
  EXPECT_EQ(tally_.count_requests(sim::RequestKind::function), probes);
  state_->tally_state(true);
  EXPECT_GT(tally_.count_requests(sim::RequestKind::function), probes);
  int forced = tally_.count_requests(sim::RequestKind::function);
  clock_->advance(TALLY_STATUS_MAX_AGE);
  state_->tally_state(false);
  EXPECT_GT(tally_.count_requests(sim::RequestKind::function), forced);
}

TEST_F(TallyListsTest, ProbeAimsAtTheSelectedCompanyAndReportsNoneWhenNoneIsOpen) {
  state_->set_selected_company("Sharma & Sons Traders");
  EXPECT_EQ(state_->client().company(), "Sharma & Sons Traders");
  EXPECT_EQ(state_->client().port(), tally_.port());
  tally_.set_current_company("");
  TallyStatus s = state_->tally_state(true);
  EXPECT_TRUE(s.reachable);
  EXPECT_FALSE(s.company.has_value());
}

TEST_F(TallyListsTest, PortFallsBackToTheDefault) {
  EXPECT_TRUE(store_->set_tally_port(0));
  EXPECT_EQ(state_->tally_port(), 9000);
  EXPECT_TRUE(store_->set_tally_port(9123));
  EXPECT_EQ(state_->tally_port(), 9123);
}

}  // namespace
}  // namespace ov::bridge::testing
