#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "gateway_fixture.h"
#include "tally/envelopes.h"

namespace ov::tally::testing {
namespace {

// A balanced payment from HDFC Bank, the shape the voucher generator writes.
std::string payment(const std::string& remote_id, const std::string& ledger = "Rent",
                    const std::string& date = "20240405") {
  return "<VOUCHER REMOTEID=\"" + remote_id + "\" VCHTYPE=\"Payment\" ACTION=\"Create\"><DATE>" + date +
         "</DATE><VOUCHERTYPENAME>Payment</VOUCHERTYPENAME><NARRATION>Rent for April</NARRATION>"
         "<ALLLEDGERENTRIES.LIST><LEDGERNAME>" + ledger + "</LEDGERNAME><ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE>"
         "<AMOUNT>-1500.00</AMOUNT></ALLLEDGERENTRIES.LIST>"
         "<ALLLEDGERENTRIES.LIST><LEDGERNAME>HDFC Bank</LEDGERNAME><ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE>"
         "<AMOUNT>1500.00</AMOUNT></ALLLEDGERENTRIES.LIST></VOUCHER>";
}

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool has_ledger(const std::vector<LedgerEntry>& ledgers, const std::string& name, const std::string& parent) {
  return std::any_of(ledgers.begin(), ledgers.end(),
                     [&](const LedgerEntry& l) { return l.name == name && l.parent == parent; });
}

TEST_F(GatewayTest, ImportCreatesVouchersAndReadsTheCounts) {
  TallyClient aimed = client(kCompany);
  ImportResult r = aimed.import_vouchers(payment("OVC-W-1") + payment("OVC-W-2"));
  EXPECT_EQ(r.created, 2);
  EXPECT_EQ(r.errors, 0);
  EXPECT_EQ(r.exceptions, 0);
  EXPECT_GT(r.last_voucher_id, 0);
  EXPECT_TRUE(r.line_errors.empty());
  EXPECT_NE(r.raw.find("<CREATED>2</CREATED>"), std::string::npos);
  EXPECT_EQ(sim.vouchers_with_remote_id(kCompany, "OVC-W-1").size(), 1u);
  EXPECT_EQ(sim.count_requests(sim::RequestKind::import), 1);
}

TEST_F(GatewayTest, RefusedImportGivesLineErrorsWithTheApostrophesBack) {
  ImportResult r = client(kCompany).import_vouchers(payment("OVC-W-3", "Rent & Rates"));
  EXPECT_EQ(r.created, 0);
  EXPECT_EQ(r.errors, 1);
  ASSERT_EQ(r.line_errors.size(), 1u);
  EXPECT_EQ(r.line_errors[0], "Ledger 'Rent & Rates' does not exist!");
  EXPECT_NE(r.raw.find("&apos;"), std::string::npos);  // raw stays as TallyPrime wrote it
}

// Every request an aimed client builds names its company once; one that asks which companies
// exist, or which is in front, names none. A request is posted as it was built.
TEST_F(GatewayTest, EveryRequestNamesTheClientsCompanyOnce) {
  TallyClient aimed = client(kCompany);
  const struct {
    const char* label;
    std::function<void()> call;
    int named;
  } cases[] = {
      {"ledgers", [&] { aimed.list_ledgers(); }, 1},
      {"groups", [&] { aimed.ledger_groups(); }, 1},
      {"group tree", [&] { aimed.group_parents(); }, 1},
      {"voucher types", [&] { aimed.list_voucher_types(); }, 1},
      {"company info", [&] { aimed.company_info(); }, 1},
      {"day book", [&] { aimed.daybook("20240401", "20240430"); }, 1},
      {"register", [&] { aimed.register_vouchers("20240405", "20240405"); }, 1},
      {"recon lines", [&] { aimed.recon_rows(); }, 1},
      {"vouchers", [&] { aimed.import_vouchers(payment("OVC-W-4")); }, 1},
      {"deletion", [&] { aimed.delete_by_remote_id("OVC-W-4", "20240405", "Payment"); }, 1},
      {"ledger master", [&] { aimed.create_ledger("Water Charges", "Indirect Expenses"); }, 1},
      {"voucher type master", [&] { aimed.create_voucher_type("Bank Transfer", "Contra"); }, 1},
      {"an envelope built for it", [&] { aimed.import_data(import_envelope(payment("OVC-W-8"), kCompany)); }, 1},
      {"companies", [&] { aimed.list_companies(); }, 0},
      {"company in front", [&] { aimed.current_company(); }, 0},
  };
  for (const auto& c : cases) {
    c.call();
    const sim::LoggedRequest request = last_request();
    EXPECT_EQ(occurrences(request.body, "<SVCURRENTCOMPANY>"), c.named) << c.label;
    if (c.named) {
      EXPECT_EQ(request.company, kCompany) << c.label;
    }
  }
  EXPECT_EQ(sim.vouchers_with_remote_id(kCompany, "OVC-W-8").size(), 1u);
}

TEST_F(GatewayTest, DeleteByRemoteId) {
  TallyClient aimed = client(kCompany);
  aimed.import_vouchers(payment("OVC-W-5"));
  ImportResult r = aimed.delete_by_remote_id("OVC-W-5", "20240405", "Payment");
  EXPECT_EQ(r.deleted, 1);
  EXPECT_TRUE(sim.vouchers_with_remote_id(kCompany, "OVC-W-5").empty());
  EXPECT_NE(last_request().body.find("<VOUCHER REMOTEID=\"OVC-W-5\" VCHTYPE=\"Payment\" ACTION=\"Delete\">"),
            std::string::npos);

  ImportResult again = aimed.delete_by_remote_id("OVC-W-5", "20240405", "Payment");
  EXPECT_EQ(again.deleted, 0);
  EXPECT_EQ(again.errors, 1);
  EXPECT_EQ(again.line_errors.at(0), "Voucher with Remote ID 'OVC-W-5' does not exist!");
}

TEST_F(GatewayTest, CreateLedgerWithQuotesAndAmpersands) {
  TallyClient aimed = client(kCompany);
  const std::string name = "Mehta \"HO\" & Sons <Mumbai>";
  MasterResult r = aimed.create_ledger(name, "Sundry Debtors");
  EXPECT_EQ(r.created, 1);
  EXPECT_EQ(r.errors, 0);
  EXPECT_TRUE(has_ledger(aimed.list_ledgers().answer(), name, "Sundry Debtors"));

  MasterResult twice = aimed.create_ledger(name, "Sundry Debtors");
  EXPECT_EQ(twice.created, 0);
  EXPECT_EQ(twice.errors, 1);
  // Master line errors are trimmed only: references stay as TallyPrime wrote them.
  EXPECT_EQ(twice.line_errors.at(0), "Ledger &apos;Mehta &quot;HO&quot; &amp; Sons &lt;Mumbai&gt;&apos; already exists!");
}

TEST_F(GatewayTest, MasterWritesAreAimedRightAfterReportName) {
  client(kCompany).create_ledger("Water Charges", "Indirect Expenses");
  std::string body = last_request().body;
  EXPECT_NE(body.find("<REPORTNAME>All Masters</REPORTNAME><STATICVARIABLES><SVCURRENTCOMPANY>"), std::string::npos);
  client().create_ledger("Gas Charges", "Indirect Expenses");
  EXPECT_EQ(occurrences(last_request().body, "STATICVARIABLES"), 0);
}

TEST_F(GatewayTest, SaveLedgerRenamesAndMoves) {
  TallyClient aimed = client(kCompany);
  MasterResult moved = aimed.save_ledger("Rent", "Office Expenses", "   ");
  EXPECT_EQ(moved.altered, 1);
  EXPECT_TRUE(has_ledger(aimed.list_ledgers().answer(), "Rent", "Office Expenses"));

  MasterResult renamed = aimed.save_ledger("Rent", "Indirect Expenses", "  Office Rent ");
  EXPECT_EQ(renamed.altered, 1);
  auto ledgers = aimed.list_ledgers().answer();
  EXPECT_TRUE(has_ledger(ledgers, "Office Rent", "Indirect Expenses"));
  EXPECT_FALSE(has_ledger(ledgers, "Rent", "Indirect Expenses"));

  MasterResult missing = aimed.save_ledger("No Such Ledger", "Indirect Expenses");
  EXPECT_EQ(missing.altered + missing.created, 0);
  EXPECT_EQ(missing.errors, 1);
}

TEST_F(GatewayTest, CreateVoucherType) {
  TallyClient aimed = client(kCompany);
  MasterResult r = aimed.create_voucher_type("Bank Transfer", "Contra");
  EXPECT_EQ(r.created, 1);
  auto types = aimed.list_voucher_types().answer();
  EXPECT_TRUE(std::any_of(types.begin(), types.end(),
                          [](const VoucherTypeEntry& t) { return t.name == "Bank Transfer" && t.parent == "Contra"; }));
}

TEST_F(GatewayTest, ConnectionDroppedMidBatchRaisesAndIsNotResent) {
  sim.set_fault(sim::Fault::crash_mid_batch(1));
  TallyClient aimed = client(kCompany);
  EXPECT_THROW(aimed.import_vouchers(payment("OVC-W-6") + payment("OVC-W-7")), TallyError);
  EXPECT_EQ(sim.count_requests(sim::RequestKind::import), 1);
  EXPECT_EQ(sim.vouchers_with_remote_id(kCompany, "OVC-W-6").size(), 1u);
  EXPECT_TRUE(sim.vouchers_with_remote_id(kCompany, "OVC-W-7").empty());
  // The register tells what landed.
  EXPECT_EQ(aimed.remote_ids_between("20240405", "20240405").answer().count("OVC-W-6"), 1u);
}

}  // namespace
}  // namespace ov::tally::testing
