#pragma once

#include <string>

#include "import_fixture.h"

namespace ov::bridge::testing {

// The books fixture: "Kapoor Textiles" with vouchers the connector sent earlier (remote ids
// kVoucher + n), a transfer between HDFC Bank and ICICI Bank Current A/c (n = 7), a three-line
// journal (8), a voucher with LEDGERENTRIES.LIST only (9) and vouchers entered by hand; and
// "Verma General Stores" with the same masters and no vouchers.
inline constexpr const char* kKapoor = "Kapoor Textiles";
inline constexpr const char* kVerma = "Verma General Stores";
inline constexpr const char* kHdfc = "HDFC Bank";
inline constexpr const char* kIcici = "ICICI Bank Current A/c";
inline const std::string kStamp = "OVC-20240701093000";
inline std::string fixture_id(int n) { return kStamp + "-0a1b2c3d-" + std::to_string(n); }
// The dates of the fixture's vouchers 1 to 9.
inline const char* fixture_date(int n) {
  static const char* dates[] = {"",         "20240702", "20240703", "20240705", "20240708",
                                "20240710", "20240712", "20240715", "20240716", "20240718"};
  return dates[n];
}

class BooksTest : public ImportTest {
 protected:
  void SetUp() override;

  // One edit of POST /api/tally/recon/set, for a fixture voucher.
  static Json edit(int n, const std::string& bank, const Json& extra = Json::object());
  Json set(const std::vector<Json>& edits, int expect_status = 200);
  Json recon(const std::string& query = "", int expect_status = 200);

  // The voucher of `company`'s books carrying `remote_id` (null when none); how many do.
  Json voucher(const std::string& remote_id, const std::string& company = kKapoor);
  int copies(const std::string& remote_id, const std::string& company = kKapoor);
  // The bankers' date on the voucher's line of `bank`.
  std::string bankers_date(const std::string& remote_id, const std::string& bank);

  int register_reads() { return tally_.count_requests(sim::RequestKind::report); }
};

}  // namespace ov::bridge::testing
