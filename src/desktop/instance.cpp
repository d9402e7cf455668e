#include "desktop/instance.h"

#include <algorithm>
#include <thread>

#include "bridge/frame/port_holder.h"
#include "net/http_client.h"
#include "platform/tcp_connect.h"
#include "util/json.h"

namespace ov::desktop {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds RETRY_PAUSE{250};
constexpr milliseconds SHORTEST_ASK{500};

bool is_connector_answer(const net::HttpResponse& response) {
  if (response.status != 200) return false;
  Json body = Json::parse(response.body, nullptr, false);
  if (!body.is_object()) return false;
  auto ok = body.find("ok");
  return ok != body.end() && ok->is_boolean() && ok->get<bool>();
}

bool is_command_running(const net::HttpResponse& response) {
  if (response.status != 503) return false;
  Json body = Json::parse(response.body, nullptr, false);
  return body.is_object() && body.value("error", Json()) == bridge::COMMAND_RUNNING;
}

milliseconds left_until(Clock::time_point deadline) {
  return std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
}

}  // namespace

ShowAnswer ask_to_show(const std::string& host, int port, milliseconds timeout) {
  net::HttpRequest request;
  request.url = "http://" + host + ":" + std::to_string(port) + "/show";
  request.connect_timeout = timeout;
  request.reply_timeout = timeout;
  try {
    const net::HttpResponse response = net::perform(request);
    if (is_connector_answer(response)) return ShowAnswer::shown;
    return is_command_running(response) ? ShowAnswer::command_running : ShowAnswer::refused;
  } catch (const net::TransportError&) {
    return ShowAnswer::silent;
  }
}

PortClaim claim_bridge_port(const std::string& host, int port, milliseconds start_window) {
  const Clock::time_point deadline = Clock::now() + start_window;
  for (;;) {
    if (std::intptr_t socket = platform::open_listen_socket(host.c_str(), port); socket != platform::NO_SOCKET)
      return {PortClaim::Outcome::serve, socket};
    const milliseconds ask = std::clamp(left_until(deadline), SHORTEST_ASK, SHOW_TIMEOUT);
    switch (ask_to_show(host, port, ask)) {
      case ShowAnswer::shown: return {PortClaim::Outcome::raised};
      case ShowAnswer::command_running: return {PortClaim::Outcome::command_running};
      case ShowAnswer::refused: return {PortClaim::Outcome::stale};
      case ShowAnswer::silent: break;
    }
    if (Clock::now() >= deadline) return {PortClaim::Outcome::stale};
    std::this_thread::sleep_for(std::min(RETRY_PAUSE, left_until(deadline)));
  }
}

bool wait_until_ready(const std::string& host, int port, milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    if (platform::tcp_connect_succeeds(host, port, 0.5)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::min(milliseconds(150), left_until(deadline)));
  }
}

}  // namespace ov::desktop
