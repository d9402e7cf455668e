// The records check after a load that was not whole: the connector's vouchers in the books are
// recorded again from TallyPrime's register, and only from an answer.
#include "pipeline/records_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "send_fixture.h"

namespace ov::pipeline::testing {
namespace {

class RecordsCheckTest : public SendFixture {
 protected:
  // Sends `rows`, then loses the journal that holds their records, as a cleaner or a bad disk
  // would, and starts the store again.
  void send_and_lose_the_journal(int rows) {
    ASSERT_TRUE(store().rewrite_file());  // a state.json that names its journal
    ASSERT_EQ(send(statement_rows(rows)).created, rows);
    const std::filesystem::path path = store().path();
    store_.reset();
    std::filesystem::remove(path.parent_path() / "state.journal");
    store_.emplace(path);
  }
  std::vector<diagnosis::Issue> check() {
    auto tally = client();
    return check_records_in_books(tally, store(), kCompany, clock_);
  }
};

TEST_F(RecordsCheckTest, OnlyAnAnswerOfTheRegisterRebuildsTheRecords) {
  send_and_lose_the_journal(30);
  ASSERT_TRUE(store().unverified_since(kCompany));
  ASSERT_TRUE(store().vouchers(kCompany).empty());

  const sim::Fault not_answers[] = {
      sim::Fault::http_500("<html><body>Internal error</body></html>"),
      sim::Fault::scripted_reply(""),
      sim::Fault::scripted_reply("<ENVELOPE><HEADER><VERSION>1</VERSION><STATUS>1</STATUS></HEADER><BODY><DATA><TALLYMESSAGE>"),
      sim::Fault::scripted_reply(
          "<ENVELOPE><HEADER><VERSION>1</VERSION><STATUS>0</STATUS></HEADER><BODY><DATA>DESC not found</DATA></BODY></ENVELOPE>"),
      sim::Fault::scripted_reply("<RESPONSE>Unknown Request, cannot be processed</RESPONSE>"),
  };
  for (const sim::Fault& fault : not_answers) {
    SCOPED_TRACE(fault.body);
    sim_.set_fault(fault);
    EXPECT_EQ(codes(check()), std::vector<std::string>{"RECORDS_UNVERIFIED"});
    EXPECT_TRUE(store().unverified_since(kCompany)) << "still to be checked";
    EXPECT_TRUE(store().vouchers(kCompany).empty());
    sim_.clear_faults();
  }

  EXPECT_EQ(codes(check()), std::vector<std::string>{"RECORDS_REBUILT"});
  EXPECT_FALSE(store().unverified_since(kCompany));
  EXPECT_EQ(store().vouchers(kCompany).size(), 30u);
  EXPECT_EQ(store().imported_keys(kCompany).size(), 30u);
  EXPECT_TRUE(check().empty()) << "checked once";
}

}  // namespace
}  // namespace ov::pipeline::testing
