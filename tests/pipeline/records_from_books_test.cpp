#include "pipeline/records_check.h"

#include <gtest/gtest.h>

#include "tally/tally_client.h"
#include "tools/tally_sim/tally_sim.h"

namespace ov::pipeline {
namespace {

// A record rebuilt from the books takes the bank line's amount, also where another line is the
// largest: a payment less TDS, a receipt against a bill less a discount.
TEST(RecordsFromTheBooks, TakeTheBankLinesAmountWhereAnotherLineIsLarger) {
  sim::TallySimulator tally;
  tally.load_fixture_file(sim::TallySimulator::fixture_path("several_amounts"));
  tally.start();
  tally::TallyClient client("127.0.0.1", tally.port(), 30.0, "Rao & Iyer Associates");
  tally::Outcome<tally::RegisterReading> books = client.register_vouchers("20240401", "20250331");
  ASSERT_TRUE(books.answered());

  struct Case {
    const char* remote_id;
    double amount;
    bool is_debit;
    const char* ledger;
  };
  const Case cases[] = {
      {"OVC-20240510100000-1a2b3c4d-1", 9000.0, true, "Professional Fees"},
      {"OVC-20240512100000-5e6f7a8b-2", 9500.0, false, "Kulkarni Textiles"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remote_id);
    const std::vector<tally::ExportedVoucher> found = books.answer().with_remote_id(c.remote_id);
    ASSERT_EQ(found.size(), 1u);
    const std::optional<app::ParkedRecord> record = record_from_books(found.front());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->amount, c.amount);
    EXPECT_EQ(record->is_debit, c.is_debit);
    EXPECT_EQ(record->bank_ledger, "HDFC Bank");
    EXPECT_EQ(record->ledger, c.ledger);
  }
}

}  // namespace
}  // namespace ov::pipeline
