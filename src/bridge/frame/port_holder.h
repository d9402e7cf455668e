#pragma once

#include <memory>
#include <string>

namespace ov::bridge {

// What the holder answers, in `error`, with status 503.
inline constexpr const char* COMMAND_RUNNING = "a command is running";

// Holds the bridge's port while a command of the command line runs, so that no connector
// starts serving over the state the command changes, and answers every request on it at once:
// 503 with "a command is running" (JSON, as the bridge's own refusals). A copy of the
// connector started meanwhile thus learns at once that the port is taken, instead of waiting
// on a server that never answers. One thread of its own; stops with the object.
class PortHolder {
 public:
  // Binds `host` (a numeric IPv4 address):`port` (0 picks a free port) and answers from then
  // on. Throws std::runtime_error when the port cannot be bound.
  PortHolder(const std::string& host, int port);
  ~PortHolder();
  PortHolder(const PortHolder&) = delete;
  PortHolder& operator=(const PortHolder&) = delete;

  int port() const { return port_; }

 private:
  struct Http;
  std::unique_ptr<Http> http_;
  int port_ = 0;
};

}  // namespace ov::bridge
