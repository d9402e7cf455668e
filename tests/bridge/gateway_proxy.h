#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tools/portable/socket.h"

namespace ov::bridge::testing {

// A stand-in for the wire between the connector and the gateway simulator: forwards each
// request (one per connection, as the gateway client sends them) to the simulator, except
// those it is told to cut (the connection closes without a reply, a transport failure for the
// client) or to answer itself. Loopback only; one connection at a time.
class GatewayProxy {
 public:
  explicit GatewayProxy(int target_port);
  ~GatewayProxy();
  GatewayProxy(const GatewayProxy&) = delete;
  GatewayProxy& operator=(const GatewayProxy&) = delete;

  int port() const { return port_; }

  // Every request whose body contains `marker` is cut until clear().
  void cut(const std::string& marker);
  // The next request whose body contains `marker` gets `reply` (status 200) instead of the
  // simulator's answer; with `forward` the simulator still carries it out.
  void answer_once(const std::string& marker, const std::string& reply, bool forward = false);
  void clear();
  // Requests cut so far.
  int cut_count() const { return cut_count_.load(); }

 private:
  void serve();
  void handle(const portable::Socket& connection);

  int target_port_;
  portable::Socket listener_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> cut_count_{0};
  std::mutex mutex_;  // guards the rules below
  std::optional<std::string> cut_marker_;
  struct Scripted {
    std::string marker, reply;
    bool forward = false;
  };
  std::optional<Scripted> scripted_;
  std::thread thread_;
};

}  // namespace ov::bridge::testing
