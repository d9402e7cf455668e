#include "import_fixture.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "app/store.h"
#include "bridge/routes/import_job.h"
#include "ov/build_config.h"
#include "pipeline/progress.h"
#include "pipeline/voucher_counts.h"

namespace ov::bridge::testing {
namespace {

std::string money_text(double amount) {
  if (amount == 0) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", amount);
  return text;
}

std::string default_date(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/24", 1 + i % 28, 7 + (i / 28) % 3);
  return text;
}

}  // namespace

std::vector<StatementLine> party_lines(int count, const std::function<std::string(int)>& date_of) {
  std::vector<StatementLine> lines;
  for (int i = 0; i < count; ++i) {
    StatementLine line;
    line.date = date_of ? date_of(i) : default_date(i);
    const double amount = 1000.0 + 7.25 * i;
    if (i % 2 == 0) {
      line.narration = "NEFT DR-KUMAR SUPPLIERS-INV " + std::to_string(1000 + i);
      line.withdrawal = amount;
    } else {
      line.narration = "NEFT CR-GUPTA ENTERPRISES-REF " + std::to_string(5000 + i);
      line.deposit = amount;
    }
    lines.push_back(line);
  }
  return lines;
}

Json smart_data(const std::vector<StatementLine>& lines) {
  Json rows = Json::array();
  double balance = 500000.0;
  for (const auto& line : lines) {
    balance += line.deposit - line.withdrawal;
    rows.push_back(Json::array({line.date, line.narration, "", line.date, money_text(line.withdrawal),
                                money_text(line.deposit), money_text(std::round(balance * 100) / 100)}));
  }
  return Json{{"headers", {"Date", "Narration", "Chq./Ref.No.", "Value Dt", "Withdrawal Amt.", "Deposit Amt.",
                           "Closing Balance"}},
              {"rows", rows}};
}

Json statement_body(const Json& smart, const Json& extra) {
  Json body{{"smartData", smart}, {"bankLedger", kBank}};
  for (const auto& [key, value] : extra.items()) body[key] = value;
  return body;
}

Json sample_statement() {
  std::ifstream in(std::string(ov::build::SOURCE_DIR) + "/samples/statement.json");
  return Json::parse(in);
}

void ImportTest::SetUp() {
  BridgeTest::SetUp();
  Json config = sim::ServiceSimulator::default_config();
  config["requireLogin"] = false;
  service_.set_config(config);
}

void ImportTest::TearDown() {
  state_->set_send_hooks(nullptr);
  BridgeTest::TearDown();
}

Json ImportTest::post_json(const std::string& path, const Json& body, int expect_status) {
  httplib::Result r = post(path, body.dump());
  EXPECT_TRUE(r) << path << " gave no answer";
  if (!r) return Json();
  EXPECT_EQ(r->status, expect_status) << path << ": " << r->body.substr(0, 2000);
  return json_of(r);
}

Json ImportTest::get_json(const std::string& path, int expect_status) {
  httplib::Result r = get(path);
  EXPECT_TRUE(r) << path << " gave no answer";
  if (!r) return Json();
  EXPECT_EQ(r->status, expect_status) << path << ": " << r->body.substr(0, 2000);
  return json_of(r);
}

std::map<std::string, int> ImportTest::connector_vouchers_by_id() {
  return pipeline::testing::connector_vouchers_by_id(tally_.books(kCompany));
}

std::map<std::string, int> ImportTest::vouchers_per_key() {
  return pipeline::testing::vouchers_per_key(tally_.books(kCompany));
}

int ImportTest::imports_posted() { return tally_.count_requests(sim::RequestKind::import); }

void ImportTest::expect_every_voucher_accounted_for() {
  std::map<std::string, int> known;
  for (const auto& record : store_->vouchers(kCompany)) ++known[record.remote_id];
  for (const auto& record : store_->pending_imports(kCompany)) ++known[record.remote_id];
  for (const auto& [id, count] : connector_vouchers_by_id()) {
    EXPECT_EQ(count, 1) << id << " is in the books more than once";
    EXPECT_TRUE(known.count(id)) << id << " reached TallyPrime without a record of it";
  }
}

std::vector<std::string> issue_codes(const Json& reply) {
  std::vector<std::string> codes;
  if (reply.contains("issues"))
    for (const auto& i : reply["issues"]) codes.push_back(i.value("code", ""));
  return codes;
}

Json issue_of(const Json& reply, const std::string& code) {
  if (reply.contains("issues"))
    for (const auto& i : reply["issues"])
      if (i.value("code", "") == code) return i;
  return Json();
}

}  // namespace ov::bridge::testing
