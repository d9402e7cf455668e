#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/temp_folder.h"
#include "bridge_fixture.h"
#include "util/json.h"

namespace ov::bridge::testing {

// The trading fixture's company and the bank ledger its statements belong to.
inline constexpr const char* kCompany = "Sharma & Sons Traders";
inline constexpr const char* kBank = "HDFC Bank";

// One statement line as a bank prints it.
struct StatementLine {
  std::string date;  // DD/MM/YY
  std::string narration;
  double withdrawal = 0;
  double deposit = 0;
};

// `count` lines of distinct keys, alternately paying Kumar Suppliers and receiving from Gupta
// Enterprises (ledgers of the trading company), dated by `date_of(i)` (default: through July
// to September 2024, inside the company's current period).
std::vector<StatementLine> party_lines(int count, const std::function<std::string(int)>& date_of = {});

// Smart Data in a bank's layout (Date, Narration, Chq./Ref.No., Value Dt, Withdrawal Amt.,
// Deposit Amt., Closing Balance) with a consistent running balance.
Json smart_data(const std::vector<StatementLine>& lines);

// An import body for `smart` and the bank ledger, with `extra` members laid over it.
Json statement_body(const Json& smart, const Json& extra = Json::object());

// The sample statement shipped in samples/.
Json sample_statement();

// A bridge over the trading company with sign-in not required, the application-data folder
// (diagnostics copies) in the test's own folder, and the progress record and send hooks reset.
class ImportTest : public BridgeTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  Json post_json(const std::string& path, const Json& body, int expect_status = 200);
  Json get_json(const std::string& path, int expect_status = 200);
  Json import(const Json& body) { return post_json("/api/import", body); }
  Json prepare(const Json& body) { return post_json("/api/prepare", body); }

  // Vouchers of the company's books stamped by the connector, by remote id.
  std::map<std::string, int> connector_vouchers_by_id();
  // The number of vouchers of the books per statement key (date, amount, narration core).
  std::map<std::string, int> vouchers_per_key();
  // Imports posted to the gateway so far (masters and voucher batches).
  int imports_posted();
  // Every voucher the connector stamped into the books is either recorded as sent or parked:
  // nothing reached TallyPrime without a record of it.
  void expect_every_voucher_accounted_for();
};

// The codes of a reply's issues, in order.
std::vector<std::string> issue_codes(const Json& reply);
// The issue of `code` in a reply (null when none).
Json issue_of(const Json& reply, const std::string& code);

}  // namespace ov::bridge::testing
