#include "books_fixture.h"

namespace ov::bridge::testing {

void BooksTest::SetUp() {
  ImportTest::SetUp();
  tally_.load_fixture_file(sim::TallySimulator::fixture_path("books"));
}

Json BooksTest::edit(int n, const std::string& bank, const Json& extra) {
  Json e{{"remoteId", fixture_id(n)}, {"bank", bank}, {"date", fixture_date(n)}};
  for (const auto& [key, value] : extra.items()) e[key] = value;
  return e;
}

Json BooksTest::set(const std::vector<Json>& edits, int expect_status) {
  Json list = Json::array();
  for (const Json& e : edits) list.push_back(e);
  return post_json("/api/tally/recon/set", Json{{"edits", list}}, expect_status);
}

Json BooksTest::recon(const std::string& query, int expect_status) {
  return get_json("/api/tally/recon" + (query.empty() ? "" : "?" + query), expect_status);
}

Json BooksTest::voucher(const std::string& remote_id, const std::string& company) {
  const Json found = tally_.vouchers_with_remote_id(company, remote_id);
  return found.empty() ? Json() : found.back();
}

int BooksTest::copies(const std::string& remote_id, const std::string& company) {
  return static_cast<int>(tally_.vouchers_with_remote_id(company, remote_id).size());
}

std::string BooksTest::bankers_date(const std::string& remote_id, const std::string& bank) {
  const Json v = voucher(remote_id);
  if (v.is_null()) return "<no voucher>";
  for (const auto& line : v["ledgerEntries"])
    if (line.value("ledger", "") == bank)
      return line["bankAllocations"].empty() ? "" : line["bankAllocations"][0].value("bankersDate", "");
  return "<no line>";
}

}  // namespace ov::bridge::testing
