#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "gateway_fixture.h"
#include "tally/envelopes.h"
#include "tally/requests.h"
#include "test_peer.h"

namespace ov::tally::testing {
namespace {

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

template <typename List>
auto find_named(const List& list, const std::string& name) {
  return std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.name == name; });
}

// The company in front as answered; "(not answered)" when the reply was no answer.
std::optional<std::string> in_front(const Outcome<std::optional<std::string>>& read) {
  return read.answered() ? read.answer() : std::optional<std::string>("(not answered)");
}

TEST_F(GatewayTest, CompanyInFrontWithAnAmpersandInItsName) {
  // TallyPrime writes <RESULT TYPE="String">: the typed tag and the escaped name both count.
  EXPECT_EQ(in_front(client().current_company_quick()), kCompany);
  EXPECT_EQ(in_front(client().current_company()), kCompany);
  EXPECT_EQ(last_request().body, CURRENT_COMPANY_REQ);  // never targeted, even by an aimed client
  client(kCompany).current_company();
  EXPECT_EQ(last_request().body, CURRENT_COMPANY_REQ);

  sim.set_current_company("");
  EXPECT_EQ(in_front(client().current_company_quick()), std::nullopt);
  EXPECT_EQ(in_front(client().current_company()), std::nullopt);
}

TEST_F(GatewayTest, CompanyInFrontFromOddReplies) {
  struct Case {
    const char* label;
    std::string reply;
    std::optional<std::string> name;
  } cases[] = {
      {"name between line breaks", "<ENVELOPE><RESULT>\n   Acme Traders  \n</RESULT></ENVELOPE>", "Acme Traders"},
      {"empty RESULT, name in SVCURRENTCOMPANY",
       "<ENVELOPE><RESULT TYPE=\"String\"></RESULT><SVCURRENTCOMPANY>Acme</SVCURRENTCOMPANY></ENVELOPE>", "Acme"},
      {"not well-formed but holding a RESULT", "<ENVELOPE><RESULT>Acme &amp; Co</RESULT><BROKEN></ENVELOPE>",
       "Acme & Co"},
      {"not XML at all", "TallyPrime Server is Running", "(not answered)"},
      {"cut short before the name ends", "<ENVELOPE><RESULT>Acme", "(not answered)"},
      {"blank everywhere", "<ENVELOPE><RESULT> </RESULT><SVCURRENTCOMPANY/></ENVELOPE>", std::nullopt},
  };
  for (const auto& c : cases) {
    sim.set_fault(sim::Fault::scripted_reply(c.reply));
    EXPECT_EQ(in_front(client().current_company_quick()), c.name) << c.label;
    sim.set_fault(sim::Fault::scripted_reply(c.reply));
    EXPECT_EQ(in_front(client().current_company()), c.name) << c.label;
  }
}

TEST_F(GatewayTest, ListCompaniesIsNeverAimedAndLeavesTheClientAimed) {
  TallyClient aimed = client(kCompany);
  auto companies = aimed.list_companies().answer();
  ASSERT_EQ(companies.size(), 1u);
  EXPECT_EQ(companies[0].name, kCompany);
  EXPECT_EQ(companies[0].from, "20230401");
  EXPECT_EQ(occurrences(last_request().body, "SVCURRENTCOMPANY"), 0);
  EXPECT_EQ(aimed.company(), kCompany);

  sim.set_fault(sim::Fault::port_closed());
  EXPECT_THROW(aimed.list_companies(), TallyError);
  EXPECT_EQ(aimed.company(), kCompany);
  sim.clear_faults();
  aimed.list_ledgers().answer();
  EXPECT_EQ(last_request().company, kCompany);
}

TEST_F(GatewayTest, CompanyInfoMatchesIgnoringCase) {
  CompanyInfo info = client("sharma & SONS traders").company_info().answer();
  EXPECT_EQ(info.name, kCompany);
  EXPECT_EQ(info.books_from, "20240101");
  EXPECT_EQ(info.starting_from, "20230401");
  EXPECT_EQ(client().company_info().answer().name, kCompany);
}

TEST_F(GatewayTest, MasterListsOfTheCompany) {
  TallyClient aimed = client(kCompany);
  auto ledgers = aimed.list_ledgers().answer();
  auto hdfc = find_named(ledgers, "HDFC Bank");
  ASSERT_NE(hdfc, ledgers.end());
  EXPECT_EQ(hdfc->parent, "Bank Accounts");
  EXPECT_NE(find_named(ledgers, "D'Souza Packaging"), ledgers.end());
  EXPECT_EQ(ledgers.size(), sim.books(kCompany)["ledgers"].size());

  auto groups = aimed.ledger_groups().answer();
  EXPECT_NE(std::find(groups.begin(), groups.end(), "Bank Current Accounts"), groups.end());
  EXPECT_EQ(groups.size(), sim.books(kCompany)["groups"].size());

  GroupParents tree = aimed.group_parents().answer();
  EXPECT_EQ(tree["Bank Current Accounts"], "Bank Accounts");
  EXPECT_EQ(tree["Bank Accounts"], "Current Assets");
  EXPECT_EQ(tree["Current Assets"], "Primary");  // TallyPrime's "&#4; Primary", the control reference removed

  auto types = aimed.list_voucher_types().answer();
  auto bank_payment = find_named(types, "Bank Payment");
  ASSERT_NE(bank_payment, types.end());
  EXPECT_EQ(bank_payment->parent, "Payment");
  EXPECT_NE(find_named(types, "Contra"), types.end());
}

TEST_F(GatewayTest, DaybookOfThePeriod) {
  auto entries = client(kCompany).daybook("20240401", "20250331").answer();
  EXPECT_EQ(last_request().id, "OV_Vouchers");
  ASSERT_FALSE(entries.empty());
  for (const auto& e : entries) {
    EXPECT_EQ(e.date.size(), 8u);
    EXPECT_GE(e.date, "20240401");
    EXPECT_LE(e.date, "20250331");
    EXPECT_GT(e.amount, 0.0);
  }
  EXPECT_NE(last_request().body.find("<SVFROMDATE>20240401</SVFROMDATE>"), std::string::npos);
}

TEST_F(GatewayTest, RemoteIdsOfTheRegister) {
  const std::string voucher =
      "<VOUCHER REMOTEID=\"OVC-T-1\" VCHTYPE=\"Payment\" ACTION=\"Create\"><DATE>20240405</DATE>"
      "<VOUCHERTYPENAME>Payment</VOUCHERTYPENAME><NARRATION>Rent</NARRATION>"
      "<ALLLEDGERENTRIES.LIST><LEDGERNAME>Rent</LEDGERNAME><AMOUNT>-1500.00</AMOUNT></ALLLEDGERENTRIES.LIST>"
      "<ALLLEDGERENTRIES.LIST><LEDGERNAME>HDFC Bank</LEDGERNAME><AMOUNT>1500.00</AMOUNT></ALLLEDGERENTRIES.LIST>"
      "</VOUCHER>";
  TallyClient aimed = client(kCompany);
  const RemoteIdCounts before = aimed.remote_ids_between("20240401", "20250331").answer();
  EXPECT_EQ(last_request().id, "Voucher Register");
  EXPECT_EQ(before.count("OVC-T-1"), 0u);
  // Sent twice, the voucher is in the books once: the second Create alters it in place.
  const ImportResult twice = aimed.import_vouchers(voucher + voucher);
  EXPECT_EQ(twice.created, 1);
  EXPECT_EQ(twice.altered, 1);
  RemoteIdCounts after = aimed.remote_ids_between("20240401", "20250331").answer();
  EXPECT_EQ(after["OVC-T-1"], 1);
  EXPECT_EQ(aimed.remote_ids_between("20240406", "20240406").answer().count("OVC-T-1"), 0u);
}

TEST_F(GatewayTest, TargetingOneCompanyAmongTwo) {
  Json fixture = Json::parse(R"({"current": "Alpha Co", "companies": [
      {"name": "Alpha Co", "booksFrom": "20240401", "startingFrom": "20240401",
       "ledgers": [{"name": "Alpha Bank", "parent": "Bank Accounts"}]},
      {"name": "Beta & Co", "booksFrom": "20240401", "startingFrom": "20240401",
       "ledgers": [{"name": "Beta Bank", "parent": "Bank Accounts"}]}]})");
  sim.load_fixture(fixture);
  auto untargeted = client().list_ledgers().answer();
  EXPECT_NE(find_named(untargeted, "Alpha Bank"), untargeted.end());
  auto beta = client("Beta & Co").list_ledgers().answer();
  EXPECT_NE(find_named(beta, "Beta Bank"), beta.end());
  EXPECT_EQ(find_named(beta, "Alpha Bank"), beta.end());
  EXPECT_NE(last_request().body.find("<SVCURRENTCOMPANY>Beta &amp; Co</SVCURRENTCOMPANY>"), std::string::npos);
  EXPECT_EQ(client("Beta & Co").company_info().answer().name, "Beta & Co");
  EXPECT_EQ(client().list_companies().answer().size(), 2u);
}

TEST_F(GatewayTest, RepliesInLatin1OrWithInvalidReferencesReadTheSame) {
  Json fixture = Json::parse(R"({"current": "Caf\u00e9 Co", "companies": [
      {"name": "Caf\u00e9 Co", "booksFrom": "20240401", "startingFrom": "20240401",
       "ledgers": [{"name": "Cr\u00e8me Suppliers", "parent": "Sundry Creditors"}]}]})");
  sim.load_fixture(fixture);
  const auto plain = client().list_ledgers().answer();
  for (sim::Fault fault : {sim::Fault::latin1_reply(), sim::Fault::bad_char_refs()}) {
    sim.set_fault(fault);
    const auto odd = client().list_ledgers().answer();
    ASSERT_EQ(odd.size(), plain.size()) << sim::fault_name(fault.kind);
    for (size_t i = 0; i < odd.size(); ++i) {
      EXPECT_EQ(odd[i].name, plain[i].name);
      EXPECT_EQ(odd[i].parent, plain[i].parent);
    }
    EXPECT_EQ(client().current_company().answer(), "Caf\xC3\xA9 Co") << sim::fault_name(fault.kind);
    sim.clear_faults();
  }
  EXPECT_NE(find_named(plain, "Cr\xC3\xA8me Suppliers"), plain.end());
}

TEST_F(GatewayTest, Utf16RepliesWithOrWithoutAByteOrderMarkReadEveryCharacter) {
  const std::string party = "Caf\u00e9 Delhi \u2013 \u0936\u0930\u094d\u092e\u093e";
  Json fixture = Json::parse(R"({"current": "Caf\u00e9 Co", "companies": [
      {"name": "Caf\u00e9 Co", "booksFrom": "20240401", "startingFrom": "20240401"}]})");
  fixture["companies"][0]["ledgers"] = Json::array({{{"name", party}, {"parent", "Sundry Debtors"}}});
  sim.load_fixture(fixture);
  for (sim::Fault fault : {sim::Fault::utf16_reply(true), sim::Fault::utf16_reply(false)}) {
    sim.set_fault(fault);
    const auto ledgers = client().list_ledgers().answer();
    EXPECT_NE(find_named(ledgers, party), ledgers.end()) << "byte order mark: " << fault.bom;
    EXPECT_EQ(client().current_company().answer(), "Caf\u00e9 Co");
  }
  // In the Windows code page the dash stays a dash; what the code page cannot hold reads "?".
  sim.clear_faults();
  sim.set_fault(sim::Fault::latin1_reply());
  const auto ledgers = client().list_ledgers().answer();
  EXPECT_NE(find_named(ledgers, "Caf\u00e9 Delhi \u2013 ?????"), ledgers.end());
}

// What a deciding read makes of each reply that is not an answer, and of an empty answer.
struct ReplyShape {
  const char* name;
  int status;
  std::string body;
  ReplyKind kind;
  std::string words;  // TallyPrime's, for a refusal
};

const std::vector<ReplyShape>& reply_shapes() {
  static const std::vector<ReplyShape> shapes = {
      {"DESC not found", 200,
       "<ENVELOPE><HEADER><VERSION>1</VERSION><STATUS>0</STATUS></HEADER><BODY><DATA>DESC not found</DATA></BODY>"
       "</ENVELOPE>",
       ReplyKind::refused, "DESC not found"},
      {"unknown request", 200, "<RESPONSE>Unknown Request, cannot be processed</RESPONSE>", ReplyKind::refused,
       "Unknown Request, cannot be processed"},
      {"company not loaded", 200,
       "<ENVELOPE><HEADER><VERSION>1</VERSION><STATUS>0</STATUS></HEADER><BODY><DATA><LINEERROR>Could not set "
       "&apos;SVCurrentCompany&apos; to &apos;Sharma &amp; Sons&apos;</LINEERROR></DATA></BODY></ENVELOPE>",
       ReplyKind::refused, "Could not set 'SVCurrentCompany' to 'Sharma & Sons'"},
      {"error page", 500, "<html><body><h1>500 Internal Server Error</h1></body></html>", ReplyKind::unreadable, ""},
      {"envelope with status 500", 500, "<ENVELOPE><LEDGER NAME=\"Cash\"/></ENVELOPE>", ReplyKind::unreadable, ""},
      {"empty", 200, "", ReplyKind::unreadable, ""},
      {"blank", 200, "\r\n", ReplyKind::unreadable, ""},
      {"cut short", 200,
       "<ENVELOPE><HEADER><VERSION>1</VERSION><STATUS>1</STATUS></HEADER><BODY><DATA><VOUCHER REMOTEID=\"OVC-1\">",
       ReplyKind::unreadable, ""},
      {"plain text", 200, "Gateway busy, try later", ReplyKind::unreadable, ""},
      {"html at 200", 200, "<html><body>Gateway busy<br></body>", ReplyKind::unreadable, ""},
      {"empty answer", 200, "<ENVELOPE>\r\n</ENVELOPE>\r\n", ReplyKind::answer, ""},
  };
  return shapes;
}

// Every read, as the kind of its outcome and its refusal's words.
struct DecidingRead {
  const char* name;
  std::function<std::pair<ReplyKind, std::string>(TallyClient&)> read;
};

template <typename T>
std::pair<ReplyKind, std::string> kind_and_words(const Outcome<T>& outcome) {
  return {outcome.kind(), outcome.kind() == ReplyKind::refused ? outcome.refusal().words : ""};
}

const std::vector<DecidingRead>& deciding_reads() {
  static const std::vector<DecidingRead> reads = {
      {"ledgers", [](TallyClient& c) { return kind_and_words(c.list_ledgers()); }},
      {"groups", [](TallyClient& c) { return kind_and_words(c.ledger_groups()); }},
      {"group tree", [](TallyClient& c) { return kind_and_words(c.group_parents()); }},
      {"voucher types", [](TallyClient& c) { return kind_and_words(c.list_voucher_types()); }},
      {"day book", [](TallyClient& c) { return kind_and_words(c.daybook("20240401", "20250331")); }},
      {"remote ids", [](TallyClient& c) { return kind_and_words(c.remote_ids_between("20240401", "20250331")); }},
      {"register", [](TallyClient& c) { return kind_and_words(c.register_vouchers("20240401", "20250331")); }},
      {"recon lines", [](TallyClient& c) { return kind_and_words(c.recon_rows()); }},
      {"companies", [](TallyClient& c) { return kind_and_words(c.list_companies()); }},
      {"company info", [](TallyClient& c) { return kind_and_words(c.company_info()); }},
      {"company in front", [](TallyClient& c) { return kind_and_words(c.current_company()); }},
      {"company in front, quick", [](TallyClient& c) { return kind_and_words(c.current_company_quick()); }},
  };
  return reads;
}

TEST_F(GatewayTest, EveryReplyThatIsNotAnAnswerIsNoAnswer) {
  TallyClient c = client(kCompany);
  for (const ReplyShape& shape : reply_shapes()) {
    for (const DecidingRead& read : deciding_reads()) {
      sim.set_fault(sim::Fault::scripted_reply(shape.body, shape.status));
      const auto [kind, words] = read.read(c);
      EXPECT_EQ(kind, shape.kind) << read.name << " / " << shape.name;
      EXPECT_EQ(words, shape.words) << read.name << " / " << shape.name;
    }
  }
}

TEST(Exports, ReadsAreRetriedOnceThenRaise) {
  TestPeer peer{TestPeer::Step::dropped()};
  TallyClient c("127.0.0.1", peer.port(), 60.0, "Acme");
  EXPECT_THROW(c.list_ledgers().answer(), TallyError);
  EXPECT_EQ(peer.connections().size(), 2u);
  EXPECT_THROW(c.remote_ids_between("20240401", "20240430").answer(), TallyError);
  EXPECT_EQ(peer.connections().size(), 4u);
}

}  // namespace
}  // namespace ov::tally::testing
