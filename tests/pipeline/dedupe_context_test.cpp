#include "pipeline/dedupe_context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/temp_folder.h"
#include "tools/tally_sim/tally_sim.h"

namespace ov::pipeline {
namespace {

// The fixture, the client and the store tests share this name, so the client asks for the very
// company that the simulator holds.
constexpr const char* kCompany = "Shah Traders";

// The two entries cancel each other out, as the two sides of a voucher must.
Json voucher(const char* date, const char* narration, double amount) {
  return {{"date", date},
          {"voucherType", "Payment"},
          {"narration", narration},
          {"ledgerEntries",
           {{{"ledger", "Acme Traders"}, {"amount", -amount}}, {{"ledger", "HDFC Bank"}, {"amount", amount}}}}};
}

// One company whose current period is April 2024 to March 2025, with a voucher dated on each
// end of it and one from the year before, which the Day Book does not show.
Json books() {
  return sim::one_company_fixture(
      kCompany,
      {{{"name", "HDFC Bank"}, {"parent", "Bank Accounts"}}, {{"name", "Acme Traders"}, {"parent", "Sundry Creditors"}}},
      {voucher("20240401", "NEFT/ACME TRADERS 991", 1234.5), voucher("20240615", "RENT JUNE", 25000),
       voucher("20250331", "SMS CHG", 17.7), voucher("20230410", "LAST YEAR", 10)},
      "20230401");
}

class DedupeContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_.load_fixture(books());
    sim_.start();
  }
  // Takes the port from the simulator at each call, so it is of use only once SetUp has started
  // it.
  tally::TallyClient client() { return tally::TallyClient("127.0.0.1", sim_.port(), 30.0, kCompany); }

  sim::TallySimulator sim_;
};

// What the note says of the connector's own record: it catches whatever it sent, unless rows
// of these dates were trimmed from it at the cap.
std::string own_record(bool whole) {
  return whole ? " This connector still blocks anything it has sent before, so re-importing the same statement is "
                 "safe \u2014 but vouchers you entered manually in Tally can't be detected."
               : " This connector's own record of what it sent keeps the latest 50,000 rows per company and no "
                 "longer holds every row of these dates, so rows it sent long ago may not be recognised either.";
}

std::string hidden_note(const char* statement_from, const char* statement_to, bool own_whole = true) {
  return std::string("TallyPrime is currently showing only 01-04-2024\u201331-03-2025, but this statement covers ") +
         statement_from + "\u2013" + statement_to +
         ". Tally answers queries for its current period only, so it can't confirm what already exists in those "
         "months." + own_record(own_whole) + " For a full check: in "
         "TallyPrime press Alt+F2, set the period to cover the statement dates, then click Re-check.";
}

TEST_F(DedupeContextTest, CoverageOfTheStatementsPeriod) {
  struct Case {
    const char* from;
    const char* to;
    bool covered;
    std::string note;
    bool own_whole = true;
  };
  const Case cases[] = {
      {"20240501", "20240531", true, ""},  // inside the period
      {"20250301", "20250430", true, ""},  // overlapping it in part
      {"20240401", "20240401", true, ""},  // touching its first voucher
      {"20240501", "20240531", true, "", false},  // the Day Book covers it: the own record need not
      {"20230401", "20230430", false, hidden_note("01-04-2023", "30-04-2023")},
      {"20250401", "20250430", false, hidden_note("01-04-2025", "30-04-2025")},
      {"20230401", "20230430", false, hidden_note("01-04-2023", "30-04-2023", false), false},
  };
  for (const auto& c : cases) {
    auto tally = client();
    DedupeCoverage coverage = dedupe_context(tally, DateRange{c.from, c.to}, c.own_whole);
    EXPECT_EQ(coverage.covered, c.covered) << c.from;
    EXPECT_EQ(coverage.note, c.note) << c.from;
    // The keys are those of what TallyPrime showed, whatever the coverage.
    EXPECT_EQ(coverage.keys.size(), 3u) << c.from;
    EXPECT_TRUE(coverage.keys.contains(make_key("20240401", 1234.5, "neft acme traders 991"))) << c.from;
    EXPECT_TRUE(coverage.keys.contains(make_key("20250331", 17.70, "SMS CHG"))) << c.from;
  }
}

TEST_F(DedupeContextTest, NoRangeAsksNothing) {
  auto tally = client();
  DedupeCoverage coverage = dedupe_context(tally, std::nullopt);
  EXPECT_TRUE(coverage.covered);
  EXPECT_EQ(coverage.note, "");
  EXPECT_TRUE(coverage.keys.empty());
  // The simulator keeps the requests it receives, so an empty list proves that TallyPrime was not
  // contacted at all.
  EXPECT_TRUE(sim_.requests().empty());
}

// An empty Day Book cannot tell a period that holds no voucher from one that lies elsewhere:
// the vouchers of the statement's dates may be in the books all the same.
TEST_F(DedupeContextTest, AnEmptyDaybookDoesNotCoverTheStatement) {
  sim_.set_period(kCompany, "20260401", "20270331");  // a year the books hold nothing of
  auto tally = client();
  DedupeCoverage coverage = dedupe_context(tally, DateRange{"20240501", "20240531"});
  EXPECT_FALSE(coverage.covered);
  EXPECT_EQ(coverage.note,
            "TallyPrime showed no vouchers for 01-05-2024\u201331-05-2024. Tally answers queries for its current "
            "period only, so when that period doesn't cover these dates it can't confirm what already exists in "
            "those months." + own_record(true) +
                " For a full check: in TallyPrime press Alt+F2, set the period to cover the statement dates, then "
                "click Re-check.");
  EXPECT_TRUE(coverage.keys.empty());
}

TEST_F(DedupeContextTest, GatewayFailureIsNotCovered) {
  sim_.set_fault(sim::Fault::port_closed());
  auto tally = client();
  DedupeCoverage coverage = dedupe_context(tally, DateRange{"20240501", "20240531"});
  EXPECT_FALSE(coverage.covered);
  EXPECT_FALSE(coverage.answered);
  EXPECT_THAT(coverage.note, ::testing::StartsWith("Tally's vouchers could not be read, so duplicates were not checked. "));
  EXPECT_TRUE(coverage.keys.empty());
}

// A refusal or a reply that cannot be read is no Day Book: not "no vouchers there".
TEST_F(DedupeContextTest, DaybookWithoutAnAnswerIsNotChecked) {
  struct Case {
    const char* name;
    sim::Fault fault;
    std::string failure;  // TallyPrime's words, or what was wrong
    std::string note_end;
  };
  const Case cases[] = {
      {"refused", sim::Fault::scripted_reply("<RESPONSE>Unknown Request, cannot be processed</RESPONSE>"),
       "Unknown Request, cannot be processed",
       "TallyPrime refused the request: \u201cUnknown Request, cannot be processed\u201d"},
      {"error page", sim::Fault::scripted_reply("<html>busy</html>", 500),
       "TallyPrime's reply could not be read (an HTTP 500 page).", "TallyPrime's reply could not be read (an HTTP 500 page)."},
      {"empty", sim::Fault::scripted_reply(""), "TallyPrime's reply could not be read (an empty reply).",
       "TallyPrime's reply could not be read (an empty reply)."},
  };
  for (const Case& c : cases) {
    sim_.set_fault(c.fault);
    auto tally = client();
    const DedupeCoverage coverage = dedupe_context(tally, DateRange{"20240501", "20240531"});
    EXPECT_FALSE(coverage.answered) << c.name;
    EXPECT_FALSE(coverage.covered) << c.name;
    EXPECT_EQ(coverage.failure, c.failure) << c.name;
    EXPECT_THAT(coverage.note, ::testing::EndsWith(c.note_end)) << c.name;
  }
}

TEST_F(DedupeContextTest, StatementRowsMeetTheirVouchersInTally) {
  voucher::Transaction sent;
  sent.index = 0;
  sent.date = "20240401";
  // Written with other separators and a trailing line break than the voucher in the books, yet it
  // has to give the same key.
  sent.narration = "NEFT-ACME-TRADERS-991\n";
  sent.amount = 1234.50;
  sent.is_debit = true;
  sent.valid = true;
  voucher::Transaction fresh = sent;
  fresh.index = 1;
  // Differs from the first row in its date alone, which is enough to make it a new voucher.
  fresh.date = "20240402";

  auto tally = client();
  DedupeCoverage coverage = dedupe_context(tally, date_range({sent, fresh}));
  // The record of earlier imports is left empty, so a mark can only come from TallyPrime's keys.
  auto marks = duplicate_marks({sent, fresh}, coverage.keys, {});
  EXPECT_EQ(marks[0].source, "tally");
  EXPECT_EQ(marks[1].source, "");
}

TEST(LocalImported, ReadsTheCompanysRecordFromTheStore) {
  app::testing::TempFolder folder;
  app::Store store(folder / "state.json");
  EXPECT_TRUE(store.record_imports(kCompany, {"20240115|1234.50|neft acme", "20240116|5.00|sms chg"}, "16-01-2024 09:05"));
  // Imports recorded without a company form a group of their own and do not show up under a named
  // one.
  EXPECT_TRUE(store.record_imports("", {"20240117|1.00|x"}, "17-01-2024 10:00"));

  app::ImportedKeys mine = local_imported(store, kCompany);
  EXPECT_EQ(mine, (app::ImportedKeys{{"20240115|1234.50|neft acme", "16-01-2024 09:05"},
                                     {"20240116|5.00|sms chg", "16-01-2024 09:05"}}));
  EXPECT_EQ(local_imported(store, "").size(), 1u);
  // TallyPrime's company names ignore letter case and outer spaces; records made under an
  // earlier spelling of the selection still count, the named spelling's times first.
  EXPECT_EQ(local_imported(store, " shah TRADERS"), mine);
  // One key repeats an earlier record and one is new. The merged result therefore has three keys,
  // and the repeated one keeps its time of 16 January, not 18 January.
  EXPECT_TRUE(store.record_imports("SHAH TRADERS", {"20240115|1234.50|neft acme", "20240118|2.00|y"}, "18-01-2024 10:00"));
  // Names are compared whole, so a company whose name merely begins the same way stays separate.
  EXPECT_TRUE(store.record_imports("Shah Traders Ltd", {"20240119|3.00|z"}, "19-01-2024 10:00"));
  app::ImportedKeys merged = local_imported(store, kCompany);
  EXPECT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged.at("20240115|1234.50|neft acme"), "16-01-2024 09:05");
  EXPECT_EQ(merged.count("20240119|3.00|z"), 0u) << "another company";
}

}  // namespace
}  // namespace ov::pipeline
