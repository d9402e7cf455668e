#pragma once

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/portable/socket.h"

namespace ov::tally::testing {

// A bare loopback TCP peer for what an HTTP server library will not do on purpose: drop a
// connection after reading the request, or accept and stay silent. Each connection takes the
// next step of the script (the last one repeats).
class TestPeer {
 public:
  struct Step {
    enum Kind { drop, reply, silent } kind = drop;
    std::string body;  // reply

    static Step dropped() { return {drop, ""}; }           // read the request, close without a word
    static Step silence() { return {silent, ""}; }         // accept, never read nor answer
    static Step answer(std::string b) { return {reply, std::move(b)}; }  // 200 with this body
  };

  TestPeer(std::initializer_list<Step> script);
  ~TestPeer();
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;

  int port() const { return port_; }
  // When each connection was accepted, oldest first.
  std::vector<std::chrono::steady_clock::time_point> connections() const;

 private:
  void serve();
  void handle(portable::Socket fd, const Step& step);

  std::vector<Step> script_;
  portable::Socket listener_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mu_;
  std::vector<std::chrono::steady_clock::time_point> accepted_;
  std::vector<portable::Socket> held_;  // silent connections, closed at the end
  std::thread thread_;
};

// A loopback port on which nothing listens (bound once, then released).
int closed_port();

}  // namespace ov::tally::testing
