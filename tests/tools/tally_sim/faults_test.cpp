// Every fault the simulator offers does what its name says, and can be switched at any moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include "eventually.h"
#include "sim_client.h"
#include "tools/portable/socket.h"

namespace ov::sim {
namespace {

using testing::first_text;
using testing::import_request;
using testing::ledger_create;
using testing::post;
using testing::voucher_xml;
using testing::VoucherLines;

const std::string kCompany = "Verma General Stores";

std::string ledgers_request() {
  return testing::export_request("Collection", "OV_Ledgers", "", "Ledger",
                                 {"<NATIVEMETHOD>Name</NATIVEMETHOD>", "<NATIVEMETHOD>Parent</NATIVEMETHOD>"});
}

std::string batch(int n) {
  std::string body;
  for (int i = 1; i <= n; ++i) body += voucher_xml(VoucherLines{.remote_id = "OVC-" + std::to_string(i)});
  return import_request("Vouchers", "", body);
}

net::TransportFailure failure_of(const std::function<void()>& exchange) {
  try {
    exchange();
  } catch (const net::TransportError& e) {
    return e.kind();
  }
  ADD_FAILURE() << "the exchange succeeded";
  return net::TransportFailure::other;
}

class FaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim.load_fixture_file(TallySimulator::fixture_path("empty"));
    sim.start();
    post(sim, import_request("All Masters", "",
                             ledger_create("HDFC Bank", "Bank Accounts") + ledger_create("Bank Charges", "Indirect Expenses") +
                                 ledger_create("Café Supplies", "Sundry Creditors") +
                                 ledger_create("Café Delhi – शर्मा", "Sundry Debtors")));
    sim.clear_requests();
  }

  size_t voucher_count() { return sim.books(kCompany)["vouchers"].size(); }

  TallySimulator sim;
};

TEST_F(FaultsTest, ClosedPortRefusesConnectionsUntilCleared) {
  int port = sim.port();
  sim.set_fault(Fault::port_closed());
  EXPECT_EQ(failure_of([&] { post(sim, testing::current_company_request()); }), net::TransportFailure::connect);
  sim.clear_fault(FaultKind::port_closed);
  EXPECT_EQ(sim.port(), port);
  EXPECT_EQ(first_text(post(sim, testing::current_company_request()).body, "RESULT"), kCompany);
}

TEST_F(FaultsTest, NoAnswerHoldsTheRequestAndServesItWhenCleared) {
  sim.set_fault(Fault::no_answer());
  EXPECT_EQ(failure_of([&] { post(sim, batch(1), 300); }), net::TransportFailure::timeout);
  EXPECT_EQ(voucher_count(), 0u);
  // Like a dismissed dialog: the import that timed out on the client still lands.
  sim.clear_fault(FaultKind::no_answer);
  EXPECT_TRUE(eventually([&] { return voucher_count() == 1; }));
}

TEST_F(FaultsTest, ASecondRequestWaitsWhileOneIsBeingServed) {
  sim.set_fault(Fault::no_answer());
  auto first = std::async(std::launch::async, [&] { return post(sim, testing::current_company_request()); });
  ASSERT_TRUE(eventually([&] { return sim.requests().size() == 1; }));
  // The second request is written whole into the listen queue before the first is let go.
  portable::Socket second = portable::Socket::connect_loopback(sim.port());
  const std::string body = ledgers_request();
  ASSERT_TRUE(second.send_all("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body));
  const auto released = std::chrono::system_clock::now();
  sim.clear_faults();
  EXPECT_EQ(first_text(first.get().body, "RESULT"), kCompany);
  std::string reply;
  char chunk[4096];
  for (long n; (n = second.receive(chunk, sizeof chunk)) > 0;) reply.append(chunk, static_cast<size_t>(n));
  EXPECT_NE(reply.find("HDFC Bank"), std::string::npos);
  const auto log = sim.requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_GE(log[1].time, released) << "the second request was read while the first was still being served";
}

TEST_F(FaultsTest, DelayAnswersLate) {
  sim.set_fault(Fault::delay(300));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(first_text(post(sim, testing::current_company_request()).body, "RESULT"), kCompany);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST_F(FaultsTest, CrashMidBatchStoresTheFirstVouchersAndGivesNoReply) {
  sim.set_fault(Fault::crash_mid_batch(2));
  // A masters-only import does not trip it: the fault waits for vouchers.
  EXPECT_NE(post(sim, import_request("All Masters", "", ledger_create("Rent", "Indirect Expenses"))).body.find("<CREATED>1"),
            std::string::npos);
  EXPECT_EQ(failure_of([&] { post(sim, batch(5)); }), net::TransportFailure::other);
  Json vouchers = sim.books(kCompany)["vouchers"];
  ASSERT_EQ(vouchers.size(), 2u);
  EXPECT_EQ(vouchers[0]["remoteId"], "OVC-1");
  EXPECT_EQ(vouchers[1]["remoteId"], "OVC-2");
  std::string reg = post(sim, testing::register_request("20240510", "20240510")).body;
  EXPECT_EQ(testing::count_of(reg, "TALLYMESSAGE/VOUCHER"), 2);
  // One shot: the next import is answered.
  std::string next = voucher_xml(VoucherLines{.remote_id = "OVC-9"});
  EXPECT_EQ(first_text(post(sim, import_request("Vouchers", "", next)).body, "CREATED"), "1");
}

TEST_F(FaultsTest, DropBankersDateAnswersAlteredButStoresNone) {
  post(sim, batch(1));
  sim.set_fault(Fault::drop_bankers_date());
  std::string alter = voucher_xml(VoucherLines{.remote_id = "OVC-1", .action = "Alter", .bankers_date = "20240512"});
  std::string reply = post(sim, import_request("Vouchers", "", alter)).body;
  EXPECT_EQ(first_text(reply, "ALTERED"), "1");
  auto bankers_date = [&] {
    return sim.books(kCompany)["vouchers"][0]["ledgerEntries"][1]["bankAllocations"][0]["bankersDate"];
  };
  EXPECT_EQ(bankers_date(), "");
  sim.clear_fault(FaultKind::drop_bankers_date);
  post(sim, import_request("Vouchers", "", alter));
  EXPECT_EQ(bankers_date(), "20240512");
}

TEST_F(FaultsTest, CodePageRepliesCarryOneBytePerCharacterAndAQuestionMarkForWhatTheyCannotHold) {
  sim.set_fault(Fault::latin1_reply());
  net::HttpResponse reply = post(sim, ledgers_request());
  EXPECT_NE(reply.body.find("Caf\xE9 Supplies"), std::string::npos);
  EXPECT_NE(reply.body.find("Caf\xE9 Delhi \x96 ?????"), std::string::npos) << "the en dash is in Windows-1252";
  EXPECT_EQ(reply.body.find("Caf\xC3\xA9"), std::string::npos);
  EXPECT_NE(reply.header("Content-Type").find("windows-1252"), std::string::npos);
}

TEST_F(FaultsTest, Utf16RepliesAreLittleEndianWithCrlfAndABomUnlessAskedWithout) {
  const std::string plain = post(sim, ledgers_request()).body;
  for (bool bom : {true, false}) {
    sim.set_fault(Fault::utf16_reply(bom));
    net::HttpResponse reply = post(sim, ledgers_request());
    EXPECT_EQ(reply.body.starts_with("\xFF\xFE"), bom);
    EXPECT_EQ(reply.body.substr(bom ? 2 : 0, 4), std::string("<\0E\0", 4));
    // "श" is U+0936; "Café" keeps its é as one unit.
    EXPECT_NE(reply.body.find(std::string("C\0a\0f\0\xE9\0 \0D\0", 12)), std::string::npos);
    EXPECT_NE(reply.body.find(std::string("\x13\x20 \0\x36\x09", 6)), std::string::npos);
    EXPECT_NE(reply.body.find(std::string("\r\0\n\0", 4)), std::string::npos);
    // One unit a character (none beyond U+FFFF here) and one more a line end.
    const auto characters = std::count_if(plain.begin(), plain.end(), [](char c) { return (c & 0xC0) != 0x80; });
    EXPECT_EQ(reply.body.size(), (bom ? 2u : 0u) + 2u * (characters + std::count(plain.begin(), plain.end(), '\n')));
    EXPECT_NE(reply.header("Content-Type").find("UTF-16"), std::string::npos);
  }
}

TEST_F(FaultsTest, BadCharacterReferencesSpoilOnlyTheTexts) {
  auto clean = [](std::string text) {
    for (const std::string junk : {"&#4;", "&#xD800;", "\x01", "\x1F"}) {
      for (size_t at; (at = text.find(junk)) != std::string::npos;) text.erase(at, junk.size());
    }
    return text;
  };
  std::string normal = post(sim, ledgers_request()).body;
  sim.set_fault(Fault::bad_char_refs());
  std::string spoiled = post(sim, ledgers_request()).body;
  EXPECT_NE(spoiled.find("<NAME>&#4;&#xD800;\x01\x1F" "HDFC Bank</NAME>"), std::string::npos);
  EXPECT_NE(spoiled, normal);
  EXPECT_EQ(clean(spoiled), clean(normal));
}

TEST_F(FaultsTest, Http500CarriesItsBodyOrTheNormalReply) {
  sim.set_fault(Fault::http_500("<RESPONSE>Internal error</RESPONSE>"));
  net::HttpResponse reply = post(sim, testing::current_company_request());
  EXPECT_EQ(reply.status, 500);
  EXPECT_EQ(reply.body, "<RESPONSE>Internal error</RESPONSE>");
  sim.set_fault(Fault::http_500());
  reply = post(sim, testing::current_company_request());
  EXPECT_EQ(reply.status, 500);
  EXPECT_EQ(first_text(reply.body, "RESULT"), kCompany);
  sim.clear_faults();
  EXPECT_EQ(post(sim, testing::current_company_request()).status, 200);
}

TEST_F(FaultsTest, ScriptedReplyAnswersTheNextRequestOnly) {
  sim.set_fault(Fault::scripted_reply("<ENVELOPE><CREATED>0</CREATED><EXCEPTIONS>1</EXCEPTIONS></ENVELOPE>", 200));
  ASSERT_EQ(sim.faults().size(), 1u);
  net::HttpResponse reply = post(sim, batch(3));
  EXPECT_EQ(reply.body, "<ENVELOPE><CREATED>0</CREATED><EXCEPTIONS>1</EXCEPTIONS></ENVELOPE>");
  EXPECT_EQ(voucher_count(), 0u);  // the request was answered, not carried out
  EXPECT_TRUE(sim.faults().empty());
  EXPECT_EQ(first_text(post(sim, batch(3)).body, "CREATED"), "3");
  EXPECT_EQ(sim.count_requests(RequestKind::import, "Vouchers"), 2);
}

}  // namespace
}  // namespace ov::sim

namespace ov::sim {
namespace {

// The faults and hand edits the books-editing tests rely on.
class BooksFaultsTest : public FaultsTest {
 protected:
  std::string alter(const std::string& bankers_date = "", const std::string& narration = "NEFT/TEST") {
    return import_request("Vouchers", "",
                          voucher_xml(VoucherLines{.remote_id = "OVC-1", .action = "Alter", .narration = narration,
                                                   .bankers_date = bankers_date}));
  }
  Json vouchers() { return sim.books(kCompany)["vouchers"]; }
  Json bankers_date(size_t i = 0) { return vouchers()[i]["ledgerEntries"][1]["bankAllocations"][0]["bankersDate"]; }
};

TEST_F(BooksFaultsTest, AlterationsThatChangeNothingOrMakeACopyStillAnswerAltered) {
  post(sim, batch(1));
  sim.set_fault(Fault::of(FaultKind::alter_unchanged));
  EXPECT_EQ(first_text(post(sim, alter("20240512")).body, "ALTERED"), "1");
  EXPECT_EQ(bankers_date(), "");

  sim.clear_faults();
  sim.set_fault(Fault::of(FaultKind::alter_makes_copy));
  EXPECT_EQ(first_text(post(sim, alter("20240512")).body, "ALTERED"), "1");
  ASSERT_EQ(vouchers().size(), 2u);
  EXPECT_EQ(bankers_date(0), "") << "the original is untouched";
  EXPECT_EQ(bankers_date(1), "20240512");
}

TEST_F(BooksFaultsTest, KeepBankersDateKeepsAStoredDateAnAlterationLeavesOut) {
  post(sim, batch(1));
  post(sim, alter("20240512"));
  sim.set_fault(Fault::of(FaultKind::keep_bankers_date));
  post(sim, alter("", "NEW TEXT"));
  EXPECT_EQ(bankers_date(), "20240512");
  EXPECT_EQ(vouchers()[0]["narration"], "NEW TEXT");
  sim.clear_faults();
  post(sim, alter("", "AGAIN"));
  EXPECT_EQ(bankers_date(), "") << "without the fault an alteration replaces the whole voucher";
}

// A Create of a remote id the importer holds alters that voucher in place, as TallyPrime does.
TEST_F(BooksFaultsTest, ACreateOfAHeldRemoteIdAltersInPlace) {
  post(sim, batch(1));
  const std::string again =
      post(sim, import_request("Vouchers", "", voucher_xml(VoucherLines{.remote_id = "OVC-1", .narration = "AGAIN"})))
          .body;
  EXPECT_NE(again.find("<CREATED>0</CREATED>"), std::string::npos) << again;
  EXPECT_NE(again.find("<ALTERED>1</ALTERED>"), std::string::npos) << again;
  ASSERT_EQ(vouchers().size(), 1u);
  EXPECT_EQ(vouchers()[0]["narration"], "AGAIN");
}

TEST_F(BooksFaultsTest, DeletingByRemoteIdTakesTheNewestCopyThenTheNext) {
  post(sim, batch(1));
  sim.set_fault(Fault::of(FaultKind::alter_makes_copy));
  post(sim, import_request("Vouchers", "",
                           voucher_xml(VoucherLines{.remote_id = "OVC-1", .action = "Alter", .narration = "SECOND"})));
  sim.clear_faults();
  const std::string del = import_request(
      "Vouchers", "", "<VOUCHER REMOTEID=\"OVC-1\" VCHTYPE=\"Payment\" ACTION=\"Delete\"><DATE>20240510</DATE></VOUCHER>");
  post(sim, del);
  ASSERT_EQ(vouchers().size(), 1u);
  EXPECT_EQ(vouchers()[0]["narration"], "NEFT/TEST");
  post(sim, del);
  EXPECT_TRUE(vouchers().empty());
}

TEST_F(BooksFaultsTest, HandEditsApplyNowOrRightAfterTheNextRegisterRead) {
  post(sim, batch(1));
  sim.edit_voucher(kCompany, "OVC-1", {{"narration", "BY HAND"}, {"amount", 99.5}});
  EXPECT_EQ(vouchers()[0]["narration"], "BY HAND");
  EXPECT_EQ(vouchers()[0]["ledgerEntries"][1]["amount"], 99.5);
  EXPECT_EQ(vouchers()[0]["ledgerEntries"][0]["amount"], -99.5);

  sim.edit_voucher(kCompany, "OVC-1", {{"date", "20240511"}}, true);
  const std::string before = post(sim, testing::register_request("20240510", "20240510")).body;
  EXPECT_NE(before.find("BY HAND"), std::string::npos) << "the read shows the voucher as it was";
  EXPECT_EQ(vouchers()[0]["date"], "20240511");
  EXPECT_THROW(sim.edit_voucher(kCompany, "OVC-9", {{"narration", "x"}}), std::out_of_range);
}

TEST_F(BooksFaultsTest, CutAfterServesSomeRequestsThenCutsEveryConnection) {
  sim.set_fault(Fault::cut_after(1));
  EXPECT_NO_THROW(post(sim, ledgers_request()));
  EXPECT_EQ(failure_of([&] { post(sim, ledgers_request()); }), net::TransportFailure::other);
  sim.clear_faults();
  EXPECT_NO_THROW(post(sim, ledgers_request()));
  EXPECT_EQ(Fault::from_json(Fault::slow_register(1700, 33).to_json()).per_day_ms, 33);
}

}  // namespace
}  // namespace ov::sim
