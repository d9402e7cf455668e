// One copy per computer: the port is taken by binding the bridge's real socket, a copy that
// holds it is asked to show its window, and only the connector's own answer counts.
#include <gtest/gtest.h>
#include <httplib.h>

#include <future>
#include <thread>

#include "bridge/frame/port_holder.h"
#include "desktop/instance.h"
#include "platform/listen_socket.h"
#include "tools/portable/socket.h"

namespace ov::desktop {
namespace {

using namespace std::chrono_literals;
using Outcome = PortClaim::Outcome;
const std::string HOST = "127.0.0.1";

// A port held by a socket that listens but never accepts: a copy that is still starting.
struct HeldPort {
  HeldPort() : socket(portable::Socket::adopt(platform::open_listen_socket(HOST.c_str(), 0))), port(socket.local_port()) {}
  void release() { socket.close(); }
  // Accepts one connection later and answers it as the connector's /show does.
  std::thread answer_show_after(std::chrono::milliseconds wait) {
    return std::thread([this, wait] {
      std::this_thread::sleep_for(wait);
      const std::string reply =
          "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\nConnection: close\r\n\r\n{\"ok\":true}";
      // Every connection is answered, those of earlier askers that gave up too, for a while.
      const auto until = std::chrono::steady_clock::now() + 2500ms;
      while (std::chrono::steady_clock::now() < until) {
        if (!socket.wait_readable(100ms)) continue;
        portable::Socket client = socket.accept();
        char request[2048];
        if (client.receive(request, sizeof request) > 0) client.send_all(reply);
      }
    });
  }
  portable::Socket socket;
  int port = 0;
};

TEST(InstanceTest, OnlyTheConnectorsOwnAnswerCountsAsShown) {
  struct Case {
    int status;
    const char* body;
    ShowAnswer answer;
  };
  const Case cases[] = {
      {200, R"({"ok":true})", ShowAnswer::shown},
      {200, R"({"ok":false})", ShowAnswer::refused},
      {200, R"({"ok":"true"})", ShowAnswer::refused},
      {200, "[true]", ShowAnswer::refused},
      {200, "ok", ShowAnswer::refused},
      {404, R"({"ok":true})", ShowAnswer::refused},
      {302, "", ShowAnswer::refused},
      {503, R"({"ok":false,"error":"a command is running"})", ShowAnswer::command_running},
      {503, R"({"ok":false,"error":"busy"})", ShowAnswer::refused},
  };
  for (const Case& c : cases) {
    httplib::Server other;
    other.Get("/show", [&](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      res.set_content(c.body, "application/json");
    });
    const int port = other.bind_to_any_port(HOST);
    std::thread serving([&] { other.listen_after_bind(); });
    while (!other.is_running()) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(ask_to_show(HOST, port), c.answer) << c.status << " " << c.body;
    const Outcome expected = c.answer == ShowAnswer::shown             ? Outcome::raised
                             : c.answer == ShowAnswer::command_running ? Outcome::command_running
                                                                       : Outcome::stale;
    EXPECT_EQ(claim_bridge_port(HOST, port, 200ms).outcome, expected);
    other.stop();
    serving.join();
  }
}

TEST(InstanceTest, ACommandOfTheCommandLineHoldingThePortIsToldApartAtOnce) {
  bridge::PortHolder command(HOST, 0);
  EXPECT_EQ(claim_bridge_port(HOST, command.port(), 20s).outcome, Outcome::command_running)
      << "neither a stuck copy nor asked again until the start window is over";
}

TEST(InstanceTest, ACopyThatHasThePortButDoesNotAnswerIsAskedAgainWithinTheStartWindow) {
  HeldPort starting;
  EXPECT_EQ(ask_to_show(HOST, starting.port, 300ms), ShowAnswer::silent);
  // Still starting when asked, answering a moment later: the second start raises it.
  std::thread first_copy = starting.answer_show_after(1500ms);
  EXPECT_EQ(claim_bridge_port(HOST, starting.port, 6s).outcome, Outcome::raised);
  first_copy.join();
}

TEST(InstanceTest, ACopyThatNeverAnswersGetsTheWarningAfterTheStartWindow) {
  HeldPort stuck;
  const auto begun = std::chrono::steady_clock::now();
  EXPECT_EQ(claim_bridge_port(HOST, stuck.port, 1200ms).outcome, Outcome::stale);
  EXPECT_GE(std::chrono::steady_clock::now() - begun, 1200ms);
}

TEST(InstanceTest, APortLetGoDuringTheStartWindowIsTaken) {
  HeldPort ending;
  // Let go once the new copy has found the port held and asked the holder to show itself.
  std::thread quit([&] {
    ending.socket.wait_readable(10s);
    ending.release();
  });
  PortClaim claim = claim_bridge_port(HOST, ending.port, 5s);
  quit.join();
  EXPECT_EQ(claim.outcome, Outcome::serve);
  platform::close_socket(claim.socket);
}

TEST(InstanceTest, TwoCopiesStartedTogetherNeverBothServe) {
  HeldPort probe;  // a free port number
  const int port = probe.port;
  probe.release();
  for (int round = 0; round < 8; ++round) {
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    auto claim = [&] {
      start.wait();
      return claim_bridge_port(HOST, port, 100ms);
    };
    auto a = std::async(std::launch::async, claim);
    auto b = std::async(std::launch::async, claim);
    go.set_value();
    PortClaim first = a.get(), second = b.get();
    EXPECT_EQ((first.outcome == Outcome::serve) + (second.outcome == Outcome::serve), 1) << "round " << round;
    platform::close_socket(first.socket);
    platform::close_socket(second.socket);
  }
}

TEST(InstanceTest, ARestartRightAfterQuitTakesThePortDespiteLingeringConnections) {
  HeldPort before;
  const int port = before.port;
  // The old copy served a connection and closed it first: its side lingers in TIME_WAIT.
  portable::Socket client = portable::Socket::connect_loopback(port);
  ASSERT_TRUE(client.valid());
  before.socket.accept().close();
  before.release();
  std::this_thread::sleep_for(50ms);
  client.close();

  PortClaim claim = claim_bridge_port(HOST, port, 0ms);
  EXPECT_EQ(claim.outcome, Outcome::serve);
  platform::close_socket(claim.socket);
}

}  // namespace
}  // namespace ov::desktop
