#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <utility>

#include "books/voucher_changes.h"
#include "tally/tally_client.h"
#include "tally_sim.h"

namespace ov::books {
namespace {

constexpr const char* kKapoor = "Kapoor Textiles";
const std::string kRent = "OVC-20240701093000-0a1b2c3d-1";     // a payment on 2 July, not reconciled
const std::string kReceipt = "OVC-20240701093000-0a1b2c3d-2";  // a receipt on 3 July, reconciled on the 4th

class VoucherChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim.load_fixture_file(sim::TallySimulator::fixture_path("books"));
    sim.start(0);
  }

  // The voucher as the simulator holds and exports it, without the lines of `tags` (its own
  // alteration counter always moves, and its VCHKEY with the voucher's date) and with `renamed`
  // replaced in what is left.
  std::string held(const std::string& remote_id, std::vector<std::string> tags,
                   const std::pair<std::string, std::string>& renamed = {}) {
    tags.push_back("ALTERID");
    std::string kept;
    std::string xml = sim.vouchers_with_remote_id(kKapoor, remote_id).at(0)["xml"];
    xml = std::regex_replace(xml, std::regex(" VCHKEY=\"[^\"]*\""), "");
    if (!renamed.first.empty())
      for (size_t at = xml.find(renamed.first); at != std::string::npos; at = xml.find(renamed.first, at + 1))
        xml.replace(at, renamed.first.size(), renamed.second);
    for (size_t at = 0; at < xml.size();) {
      const size_t end = std::min(xml.find('\n', at), xml.size());
      const std::string line = xml.substr(at, end - at);
      if (std::none_of(tags.begin(), tags.end(), [&](const std::string& t) { return line.find("<" + t) != line.npos; }))
        kept += line + "\n";
      at = end + 1;
    }
    return kept;
  }

  std::string alterations_sent() {
    std::string bodies;
    for (const sim::LoggedRequest& r : sim.requests())
      if (r.kind == sim::RequestKind::import) bodies += r.body;
    return bodies;
  }

  tally::TallyClient client() const { return tally::TallyClient("127.0.0.1", sim.port(), 60.0, kKapoor); }

  sim::TallySimulator sim;
};

TEST_F(VoucherChangesTest, EverythingTheEditDoesNotTouchGoesBackAsTallyExportedIt) {
  VoucherChange particulars;
  particulars.remote_id = kRent;
  particulars.date = "20240702";
  particulars.narration = "NEFT RENT JULY 2024";
  VoucherChange bank_date;  // changed in two posts: cleared, then set
  bank_date.remote_id = kReceipt;
  bank_date.date = "20240703";
  bank_date.bankers_dates = {{"HDFC Bank", "20240706"}};
  VoucherChange voucher_type = particulars;  // the type is named twice: VOUCHERTYPENAME and VCHTYPE
  voucher_type.narration.reset();
  voucher_type.voucher_type = "Journal";
  VoucherChange ledger = particulars;  // the payee on the bank allocation moves with the party line
  ledger.narration.reset();
  ledger.ledger = "Electricity Charges";
  ledger.ledger_bank = "HDFC Bank";
  VoucherChange new_date = particulars;  // the allocation's dates move with the voucher's
  new_date.narration.reset();
  new_date.new_date = "20240708";
  struct Case {
    const char* label;
    VoucherChange change;
    std::vector<std::string> edited;  // the elements the change is about
    std::pair<std::string, std::string> renamed;  // a value changed inside a kept line: gone from what was sent
  } cases[] = {
      {"new particulars", particulars, {"NARRATION"}, {}},
      {"a bankers' date", bank_date, {"BANKERSDATE"}, {}},
      {"another voucher type", voucher_type, {"VOUCHERTYPENAME"}, {"VCHTYPE=\"Payment\"", "VCHTYPE=\"Journal\""}},
      {"another ledger", ledger, {"LEDGERNAME", "PAYMENTFAVOURING", "BANKPARTYNAME"}, {}},
      {"a new date", new_date, {"DATE", "EFFECTIVEDATE", "INSTRUMENTDATE"}, {}},
  };
  for (const Case& c : cases) {
    const std::string before = held(c.change.remote_id, c.edited, c.renamed);
    ASSERT_NE(before.find("<GSTCLASS>&#4; Not Applicable</GSTCLASS>"), std::string::npos) << "the simulator's dialect";
    sim.clear_requests();

    tally::TallyClient gateway = client();
    const ChangeRun run = apply_changes(gateway, {c.change});
    ASSERT_TRUE(run.outcomes.at(0).ok) << c.label << ": " << run.outcomes.at(0).error;
    EXPECT_EQ(held(c.change.remote_id, c.edited), before) << c.label;
    const std::string sent = alterations_sent();
    if (!c.renamed.first.empty()) {
      EXPECT_EQ(sent.find(c.renamed.first), std::string::npos) << c.label;
    }
    EXPECT_NE(sent.find("<GSTCLASS>&#4; Not Applicable</GSTCLASS>"), std::string::npos) << c.label;
    EXPECT_EQ(sent.find("<GSTCLASS> Not Applicable</GSTCLASS>"), std::string::npos) << c.label;
  }
}

}  // namespace
}  // namespace ov::books
