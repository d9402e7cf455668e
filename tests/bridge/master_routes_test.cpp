// The TallyPrime master endpoints through a real bridge: the company list and choice, ledgers,
// voucher types and the read-only voucher list, with their refusals.
#include <gmock/gmock.h>

#include <fstream>

#include "app/store.h"
#include "gateway_proxy.h"
#include "import_fixture.h"

namespace ov::bridge::testing {
namespace {

using ::testing::Contains;

constexpr const char* kSecond = "Verma General Stores";

Json fixture_file(const std::string& name) {
  std::ifstream in(sim::TallySimulator::fixture_path(name));
  return Json::parse(in);
}

// The trading company and the empty one, both open, the trading one in front.
Json two_companies() {
  Json fixture = fixture_file("trading");
  const Json second = fixture_file("empty");
  for (const auto& company : second["companies"]) fixture["companies"].push_back(company);
  return fixture;
}

// A company whose Day Book holds `count` vouchers entered by hand over its period.
Json company_with_vouchers(int count) {
  Json fixture = fixture_file("trading");
  Json vouchers = Json::array();
  for (int i = 0; i < count; ++i) {
    char date[16];
    std::snprintf(date, sizeof date, "2024%02d%02d", 4 + i % 12 > 12 ? (4 + i % 12) - 12 : 4 + i % 12, 1 + i % 28);
    std::string d = date;
    if (4 + i % 12 > 12) d = "2025" + d.substr(4);
    const double amount = 100.0 + i + 0.456;
    vouchers.push_back({{"date", d},
                        {"voucherType", "Payment"},
                        {"voucherNumber", std::to_string(i + 1)},
                        {"narration", "Voucher " + std::to_string(i)},
                        {"ledgerEntries",
                         {{{"ledger", "Rent"}, {"amount", -amount}, {"isDeemedPositive", true}},
                          {{"ledger", "HDFC Bank"}, {"amount", amount}, {"isDeemedPositive", false}}}}});
  }
  fixture["companies"][0]["vouchers"] = vouchers;
  return fixture;
}

std::string master_reply(int created, int altered, int errors) {
  return "<ENVELOPE><HEADER><VERSION>1</VERSION><STATUS>1</STATUS></HEADER><BODY><DATA><IMPORTRESULT><CREATED>" +
         std::to_string(created) + "</CREATED><ALTERED>" + std::to_string(altered) + "</ALTERED><ERRORS>" +
         std::to_string(errors) + "</ERRORS></IMPORTRESULT></DATA></BODY></ENVELOPE>";
}

class MasterRoutesTest : public ImportTest {
 protected:
  std::map<std::string, std::string> ledger_parents(const std::string& company = kCompany) {
    std::map<std::string, std::string> out;
    const Json books = tally_.books(company);
    for (const auto& l : books["ledgers"]) out[l["name"]] = l["parent"];
    return out;
  }
  int ledger_reads() { return tally_.count_requests(sim::RequestKind::collection, "OV_Ledgers"); }
};

TEST_F(MasterRoutesTest, TheCompanyListTellsWhenTheSelectionIsNoLongerOpen) {
  tally_.load_fixture(two_companies());
  struct Case {
    std::string selected;
    bool missing;
  };
  const Case cases[] = {{"", false}, {kCompany, false}, {"sharma & sons traders", true}, {"Gone Traders", true}};
  for (const auto& c : cases) {
    state_->set_selected_company(c.selected);
    const Json reply = get_json("/api/tally/companies");
    EXPECT_EQ(reply["ok"], true);
    ASSERT_EQ(reply["companies"].size(), 2u);
    EXPECT_EQ(reply["companies"][0], Json({{"name", kCompany}, {"from", "20230401"}}));
    EXPECT_EQ(reply["selected"], c.selected);
    EXPECT_EQ(reply["selectedMissing"], c.missing) << c.selected;
    const std::string warning = c.missing ? "The selected company “" + c.selected +
                                                "” is no longer open in Tally (renamed or closed). Pick a company "
                                                "below — until then, ledgers and duplicate checks will come back empty."
                                          : "";
    EXPECT_EQ(reply["warning"], warning);
  }
  // A list that could not be read says why, and says nothing of whether the selection is open.
  tally_.set_fault(sim::Fault::spoil_reply("cut", "OV_Companies"));
  const Json unread = get_json("/api/tally/companies");
  EXPECT_EQ(unread["companies"], Json::array());
  EXPECT_EQ(unread["selectedMissing"], false);
  EXPECT_EQ(unread["warning"], "TallyPrime's reply could not be read (a reply cut short or not well-formed).");
  tally_.clear_faults();

  // The company of the last probe, without a new one.
  EXPECT_TRUE(get_json("/api/tally/companies")["active"].is_null());
  state_->tally_state(true);
  EXPECT_EQ(get_json("/api/tally/companies")["active"], kCompany);
}

TEST_F(MasterRoutesTest, ChoosingACompanyWhileTallyIsClosedStoresIt) {
  tally_.set_fault(sim::Fault::port_closed());
  const Json reply = post_json("/api/tally/company", {{"company", "  Verma General Stores "}});
  EXPECT_EQ(reply["ok"], true);
  EXPECT_EQ(reply["selected"], kSecond);
  EXPECT_EQ(reply["tally"]["reachable"], false);
  EXPECT_EQ(store_->company(), kSecond);
  EXPECT_EQ(state_->selected_company(), kSecond);
}

TEST_F(MasterRoutesTest, ChoosingAnotherCompanyMakesEveryListStale) {
  tally_.load_fixture(two_companies());
  const Json body = statement_body(smart_data(party_lines(2)));
  EXPECT_EQ(prepare(body)["ledgers"].size(), 26u);
  const int reads = ledger_reads();
  prepare(body);
  EXPECT_EQ(ledger_reads(), reads);  // within the minute, the cached list
  const auto generation = state_->recon_generation();

  const Json chosen = post_json("/api/tally/company", {{"company", kSecond}});
  EXPECT_EQ(chosen["tally"]["reachable"], true);
  EXPECT_GT(state_->recon_generation(), generation);
  const Json grid = prepare(body);
  EXPECT_EQ(ledger_reads(), reads + 1);
  EXPECT_EQ(grid["ledgers"].size(), 2u);  // only Cash and Profit & Loss A/c
}

TEST_F(MasterRoutesTest, LedgersAreReadAfresh) {
  const Json first = get_json("/api/tally/ledgers");
  EXPECT_EQ(first["company"], kCompany);
  EXPECT_EQ(first["ledgers"].size(), 26u);
  EXPECT_THAT(first["ledgers"], Contains(Json({{"name", "Rent"}, {"parent", "Indirect Expenses"}})));
  EXPECT_THAT(first["groups"], Contains("Bank Current Accounts"));
  const int reads = ledger_reads();
  get_json("/api/tally/ledgers");
  EXPECT_EQ(ledger_reads(), reads + 1);
  const Json both = get_json("/api/companies");
  EXPECT_EQ(both["company"], kCompany);
  EXPECT_EQ(both["ledgers"].size(), 26u);
  EXPECT_EQ(ledger_reads(), reads + 2);
}

TEST_F(MasterRoutesTest, SavingALedgerCreatesMovesOrRenamesIt) {
  Json created = post_json("/api/tally/ledger", {{"name", " Courier Charges "}, {"parent", "Indirect Expenses"}, {"create", true}});
  EXPECT_EQ(created, Json({{"ok", true}, {"message", "Ledger created."}, {"created", 1}, {"altered", 0}, {"errors", 0},
                           {"lineErrors", Json::array()}}));
  EXPECT_EQ(ledger_parents()["Courier Charges"], "Indirect Expenses");

  const Json moved = post_json("/api/tally/ledger", {{"name", "Courier Charges"}, {"parent", "Office Expenses"}});
  EXPECT_EQ(moved["message"], "Ledger updated.");
  EXPECT_EQ(moved["altered"], 1);
  EXPECT_EQ(ledger_parents()["Courier Charges"], "Office Expenses");

  post_json("/api/tally/ledger", {{"name", "Courier Charges"}, {"parent", "Direct Expenses"}, {"newName", "Courier & Freight"}});
  const auto parents = ledger_parents();
  EXPECT_EQ(parents.count("Courier Charges"), 0u);
  EXPECT_EQ(parents.at("Courier & Freight"), "Direct Expenses");

  // The cached list knows of the change at once.
  std::set<std::string> names;
  const Json grid = prepare(statement_body(smart_data(party_lines(1))));
  for (const auto& l : grid["ledgers"]) names.insert(l["name"]);
  EXPECT_TRUE(names.count("Courier & Freight"));
}

TEST_F(MasterRoutesTest, ALedgerChangeTallyRefusesAnswersWithItsReason) {
  const Json exists = post_json("/api/tally/ledger", {{"name", "Rent"}, {"parent", "Indirect Expenses"}, {"create", true}});
  EXPECT_EQ(exists["ok"], false);
  // The message for the user reads as text; the reply record stays as TallyPrime wrote it.
  EXPECT_EQ(exists["error"], "Ledger 'Rent' already exists!");
  EXPECT_EQ(exists["errors"], 1);
  EXPECT_EQ(exists["lineErrors"], Json({"Ledger &apos;Rent&apos; already exists!"}));

  GatewayProxy proxy(tally_.port());
  EXPECT_TRUE(store_->set_tally_port(proxy.port()));
  proxy.answer_once("<LEDGER NAME", master_reply(0, 0, 0));
  const Json silent = post_json("/api/tally/ledger", {{"name", "Rent"}, {"parent", "Office Expenses"}});
  EXPECT_EQ(silent, Json({{"ok", false},
                          {"error", "Tally did not accept the change. " + std::string(tally::TALLY_GAVE_NO_REASON)},
                          {"created", 0},
                          {"altered", 0},
                          {"errors", 0}, {"lineErrors", Json::array()}}));
}

TEST_F(MasterRoutesTest, VoucherTypesAreCreatedUnderTheirBaseType) {
  tally_.clear_requests();
  const Json blank = post_json("/api/tally/voucher-type", {{"name", "   "}}, 400);
  EXPECT_EQ(blank, Json({{"ok", false}, {"error", "Enter a voucher type name."}}));
  EXPECT_TRUE(tally_.requests().empty());

  const Json created = post_json("/api/tally/voucher-type", {{"name", " Cash Memo "}, {"parent", ""}});
  EXPECT_EQ(created, Json({{"ok", true}, {"message", "Voucher type “Cash Memo” created."}, {"name", "Cash Memo"}}));
  const Json listed = get_json("/api/tally/voucher-types");
  EXPECT_THAT(listed["voucherTypes"], Contains(Json({{"name", "Cash Memo"}, {"parent", "Payment"}})));

  const Json again = post_json("/api/tally/voucher-type", {{"name", "Cash Memo"}, {"parent", "Receipt"}});
  EXPECT_EQ(again["ok"], false);
  EXPECT_EQ(again["error"], "Voucher Type 'Cash Memo' already exists!");
  EXPECT_FALSE(again.contains("lineErrors"));
}

TEST_F(MasterRoutesTest, TheVoucherListShowsTheThreeHundredNewest) {
  tally_.load_fixture(company_with_vouchers(500));
  const Json reply = get_json("/api/tally/vouchers");
  EXPECT_EQ(reply["company"], kCompany);
  const Json& vouchers = reply["vouchers"];
  ASSERT_EQ(vouchers.size(), 300u);
  EXPECT_EQ(vouchers[0]["date"], "28-03-2025");
  auto as_tally = [](const std::string& shown) { return shown.substr(6, 4) + shown.substr(3, 2) + shown.substr(0, 2); };
  for (size_t i = 1; i < vouchers.size(); ++i)
    EXPECT_GE(as_tally(vouchers[i - 1]["date"]), as_tally(vouchers[i]["date"])) << i;
  for (const auto& v : vouchers) {
    const double amount = v["amount"];
    EXPECT_DOUBLE_EQ(amount * 100, std::round(amount * 100)) << v.dump();
    EXPECT_EQ(v.size(), 3u);
  }
  // Vouchers of one date keep TallyPrime's order, here the order they were entered in.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(vouchers[i]["narration"], "Voucher " + std::to_string(83 + 84 * i));
}

TEST_F(MasterRoutesTest, ClosedTallyIsNotReachableAndAFailedRequestIsABadGateway) {
  tally_.set_fault(sim::Fault::port_closed());
  for (const char* path : {"/api/tally/ledgers", "/api/tally/voucher-types", "/api/tally/vouchers", "/api/companies"})
    EXPECT_EQ(get_json(path, 503), Json({{"ok", false}, {"error", "Tally is not reachable."}})) << path;
  EXPECT_EQ(post_json("/api/tally/ledger", {{"name", "Rent"}, {"parent", "Office Expenses"}}, 503)["error"],
            "Tally is not reachable.");
  EXPECT_EQ(post_json("/api/tally/voucher-type", {{"name", "Cash Memo"}}, 503)["error"], "Tally is not reachable.");
  const Json companies = get_json("/api/tally/companies", 502);
  EXPECT_EQ(companies["ok"], false);
  EXPECT_FALSE(companies["error"].get<std::string>().empty());

  tally_.clear_faults();
  GatewayProxy proxy(tally_.port());
  EXPECT_TRUE(store_->set_tally_port(proxy.port()));
  proxy.cut("OV_Ledgers");
  const Json cut = get_json("/api/tally/ledgers", 502);
  EXPECT_EQ(cut["ok"], false);
  EXPECT_FALSE(cut["error"].get<std::string>().empty());
}

TEST_F(MasterRoutesTest, EveryMasterRouteAsksForASignInWhenRequired) {
  service_.set_config(sim::ServiceSimulator::default_config());
  state_->refresh_config();
  tally_.clear_requests();
  for (const char* path : {"/api/tally/companies", "/api/tally/ledgers", "/api/tally/voucher-types", "/api/tally/vouchers",
                           "/api/companies"})
    EXPECT_EQ(get_json(path, 401)["code"], "login_required") << path;
  EXPECT_EQ(post_json("/api/tally/company", {{"company", kSecond}}, 401)["code"], "login_required");
  EXPECT_EQ(post_json("/api/tally/ledger", {{"name", "A"}, {"parent", "B"}}, 401)["code"], "login_required");
  EXPECT_EQ(post_json("/api/tally/voucher-type", {{"name", "A"}}, 401)["code"], "login_required");
  EXPECT_TRUE(tally_.requests().empty());
  EXPECT_EQ(store_->company(), "");
}

}  // namespace
}  // namespace ov::bridge::testing
