#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "eventually.h"
#include "gateway_fixture.h"
#include "tally/exchange_watch.h"
#include "tally/requests.h"
#include "test_peer.h"

namespace ov::tally::testing {
namespace {

using Clock = std::chrono::steady_clock;
using Step = TestPeer::Step;

// Names the port the client uses, whichever it is.
std::string connect_message(int port) {
  return "Tally isn't accepting connections. Open TallyPrime, load your company, and turn the gateway on "
         "(F1 \u2192 Settings \u2192 Connectivity \u2192 TallyPrime acts as Both, Port " +
         std::to_string(port) + ").";
}
const char* kTimeoutMessage =
    "Tally stopped responding \u2014 it is almost always showing a dialog box that blocks the gateway. Switch to "
    "TallyPrime, dismiss any prompt so you are back at the Gateway screen, then try again.";

const std::string kCompanyReply = "<ENVELOPE><BODY><DATA><RESULT TYPE=\"String\">Acme</RESULT></DATA></BODY></ENVELOPE>";

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The error a call raises; fails the test when it raises none.
template <typename Fn>
TallyError error_of(Fn&& fn) {
  try {
    fn();
  } catch (const TallyError& e) {
    return e;
  }
  ADD_FAILURE() << "no TallyError";
  return TallyError("none");
}

bool lock_is_free() {
  bool free = false;
  std::thread([&] {
    if (tally_sequence().try_lock()) {
      tally_sequence().unlock();
      free = true;
    }
  }).join();
  return free;
}

TEST(Transport, RefusedConnectionIsAConnectFailure) {
  const int port = closed_port();
  TallyClient client("127.0.0.1", port);
  const auto start = Clock::now();
  TallyError e = error_of([&] { client.post(CURRENT_COMPANY_REQ, 5.0, 0); });
  EXPECT_EQ(e.kind(), "connect");
  EXPECT_EQ(std::string(e.what()), connect_message(port));
  EXPECT_FALSE(client.ping());
  EXPECT_LT(seconds_since(start), 1.0);
}

TEST(Transport, SilentGatewayIsATimeoutCountedFromTheConnection) {
  TestPeer peer{Step::silence()};
  TallyClient client("127.0.0.1", peer.port());
  const auto start = Clock::now();
  TallyError e = error_of([&] { client.post(CURRENT_COMPANY_REQ, 0.5, 0); });
  const double took = seconds_since(start);
  EXPECT_EQ(e.kind(), "timeout");
  EXPECT_EQ(std::string(e.what()), kTimeoutMessage);
  EXPECT_GE(took, 0.45);
  EXPECT_LT(took, 1.5);
}

TEST(Transport, BrokenExchangeIsOtherWithTheClientsOwnDescription) {
  TestPeer peer{Step::dropped()};
  TallyClient client("127.0.0.1", peer.port());
  TallyError e = error_of([&] { client.post(CURRENT_COMPANY_REQ, 5.0, 0); });
  EXPECT_EQ(e.kind(), "other");
  const std::string prefix = "Could not talk to Tally at http://127.0.0.1:" + std::to_string(peer.port()) + ": ";
  EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix);
  EXPECT_GT(std::string(e.what()).size(), prefix.size());
}

TEST(Transport, WithoutRetriesOneAttemptAndNoPause) {
  TestPeer peer{Step::dropped()};
  TallyClient client("127.0.0.1", peer.port());
  const auto start = Clock::now();
  error_of([&] { client.post(CURRENT_COMPANY_REQ, 5.0, 0); });
  EXPECT_LT(seconds_since(start), 0.35);
  EXPECT_EQ(peer.connections().size(), 1u);
}

TEST(Transport, ReadIsRetriedOnceAfterAPauseThatLeavesTheSequenceToOthers) {
  const std::string other_reply = "<ENVELOPE><BODY><DATA><RESULT TYPE=\"String\">Beta</RESULT></DATA></BODY></ENVELOPE>";
  TestPeer peer{Step::dropped(), Step::answer(kCompanyReply), Step::answer(other_reply)};
  TallyClient client("127.0.0.1", peer.port());
  auto retried = std::async(std::launch::async, [&] { return client.current_company(); });
  while (peer.connections().empty()) std::this_thread::yield();
  // Another exchange gets in during the read's pause, before its second attempt.
  EXPECT_EQ(client.current_company_quick().answer(), "Acme");
  EXPECT_EQ(retried.get().answer(), "Beta");
  auto attempts = peer.connections();
  ASSERT_EQ(attempts.size(), 3u);
  EXPECT_GE(std::chrono::duration<double>(attempts[2] - attempts[0]).count(), 0.39);
  EXPECT_TRUE(lock_is_free());
}

TEST(Transport, TheLastFailureDecidesTheError) {
  TestPeer peer{Step::dropped(), Step::silence()};
  TallyClient client("127.0.0.1", peer.port());
  TallyError e = error_of([&] { client.post(CURRENT_COMPANY_REQ, 0.3, 1); });
  EXPECT_EQ(e.kind(), "timeout");
  EXPECT_EQ(peer.connections().size(), 2u);
}

TEST(Transport, WritesAreNeverRetried) {
  TestPeer peer{Step::dropped()};
  TallyClient client("127.0.0.1", peer.port(), 60.0, "Acme");
  EXPECT_EQ(error_of([&] { client.import_data("<ENVELOPE/>"); }).kind(), "other");
  EXPECT_EQ(error_of([&] { client.create_ledger("Rent", "Indirect Expenses"); }).kind(), "other");
  EXPECT_EQ(error_of([&] { client.save_ledger("Rent", "Indirect Expenses", "Rent A/c"); }).kind(), "other");
  EXPECT_EQ(error_of([&] { client.create_voucher_type("Bank Payment", "Payment"); }).kind(), "other");
  EXPECT_EQ(error_of([&] { client.delete_by_remote_id("OVC-1", "20240405", "Payment"); }).kind(), "other");
  EXPECT_EQ(peer.connections().size(), 5u);
}

TEST_F(GatewayTest, PingFailsFastOnAClosedPort) {
  sim.set_fault(sim::Fault::port_closed());
  const auto start = Clock::now();
  EXPECT_FALSE(client().ping());
  EXPECT_LT(seconds_since(start), 1.0);
  sim.clear_faults();
  EXPECT_TRUE(client().ping());
}

// The five seconds are the client's clock's: moved past them, a ping nothing answers gives up.
TEST_F(GatewayTest, PingGivesUpOnceFiveSecondsPassWithoutAnAnswer) {
  sim.set_fault(sim::Fault::no_answer());
  const util::ManualClock clock;
  TallyClient waiting("127.0.0.1", sim.port(), 60.0, "", &clock);
  auto ping = std::async(std::launch::async, [&] { return waiting.ping(); });
  ASSERT_TRUE(eventually([&] { return !sim.requests().empty(); }));  // TallyPrime holds it now
  clock.advance(4.9);
  EXPECT_EQ(ping.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  clock.advance(0.2);
  EXPECT_FALSE(ping.get());
  sim.clear_faults();
}

// The pause before a read's second attempt passes on the client's clock.
TEST(Transport, TheRetryPauseIsTakenOnTheClientsClock) {
  TestPeer peer{Step::dropped(), Step::answer(kCompanyReply)};
  const util::ManualClock clock(100.0);
  TallyClient client("127.0.0.1", peer.port(), 60.0, "", &clock);
  EXPECT_EQ(client.current_company().answer(), "Acme");
  EXPECT_EQ(peer.connections().size(), 2u);
  EXPECT_DOUBLE_EQ(clock.now(), 100.4);
}

// A message box on TallyPrime's screen: the exchange stays in flight, unanswered, until the
// box is closed; the window is told from this watch.
TEST_F(GatewayTest, AnUnansweredExchangeIsWatchedUntilItsAnswerComes) {
  EXPECT_FALSE(unanswered_seconds());
  sim.set_fault(sim::Fault::no_answer());
  auto held = std::async(std::launch::async, [&] { return client().post(CURRENT_COMPANY_REQ, 30.0, 0); });
  ASSERT_TRUE(eventually([&] { return !sim.requests().empty(); }));  // TallyPrime holds it now
  ASSERT_EQ(sim.requests().size(), 1u);
  const std::optional<double> waiting = unanswered_seconds();
  ASSERT_TRUE(waiting);
  EXPECT_GE(*waiting, 0.0);
  EXPECT_LT(*waiting, STALLED_AFTER_SECONDS);
  sim.clear_faults();
  EXPECT_NE(held.get().find("Sharma"), std::string::npos);
  EXPECT_FALSE(unanswered_seconds());
  EXPECT_FALSE(exchange_stalled());
  // A failed exchange is over too.
  sim.set_fault(sim::Fault::port_closed());
  EXPECT_FALSE(client().ping());
  EXPECT_FALSE(unanswered_seconds());
  sim.clear_faults();
}

TEST(Transport, EveryExchangeWaitsForTheOneBefore) {
  TestPeer peer{Step::silence(), Step::answer(kCompanyReply)};
  TallyClient client("127.0.0.1", peer.port());
  auto unanswered = std::async(std::launch::async, [&] { return error_of([&] { client.post(CURRENT_COMPANY_REQ, 0.5, 0); }); });
  while (peer.connections().empty()) std::this_thread::yield();
  EXPECT_TRUE(client.ping());
  EXPECT_EQ(unanswered.get().kind(), "timeout");
  auto exchanges = peer.connections();
  ASSERT_EQ(exchanges.size(), 2u);
  EXPECT_GE(std::chrono::duration<double>(exchanges[1] - exchanges[0]).count(), 0.45)
      << "the second exchange began while the first still waited for its reply";
}

TEST_F(GatewayTest, PostsTheRequestAsBuiltAsXml) {
  TallyClient aimed = client(kCompany);
  const std::string request = export_request(LEDGERS, kCompany);
  aimed.post(request);
  sim::LoggedRequest r = last_request();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.body, request);
  EXPECT_EQ(r.company, kCompany);
}

// The exchange hands back a 500 page like any reply; what a read makes of it is its own.
TEST_F(GatewayTest, Http500IsAReplyButNotAnAnswer) {
  sim.set_fault(sim::Fault::http_500("Internal Server Error: <b>oops"));
  EXPECT_EQ(client().post(CURRENT_COMPANY_REQ), "Internal Server Error: <b>oops");
  EXPECT_EQ(client().post_reply(CURRENT_COMPANY_REQ).status, 500);
  EXPECT_EQ(client().list_ledgers().kind(), ReplyKind::unreadable);
}

}  // namespace
}  // namespace ov::tally::testing
