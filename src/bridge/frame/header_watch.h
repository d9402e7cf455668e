#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace ov::bridge {

// Closes connections that take too long to send a request's headers. The HTTP server tells
// it when a connection opens and closes, when a request's headers have arrived and when an
// answer has gone out (the connection then waits for headers again); a thread of its own ends
// each connection whose wait is over by shutting its socket down, which the server then sees
// as the peer gone and closes. Thread-safe.
class HeaderWatch {
 public:
  explicit HeaderWatch(std::chrono::milliseconds limit) : limit_(limit) {}
  ~HeaderWatch() { stop(); }
  HeaderWatch(const HeaderWatch&) = delete;
  HeaderWatch& operator=(const HeaderWatch&) = delete;

  void start();
  void stop();

  // `connection` identifies a connection; `socket` is its handle, valid until closed().
  void opened(const void* connection, std::intptr_t socket);
  void headers_arrived(const void* connection);
  void answered(const void* connection);
  void closed(const void* connection);

 private:
  using Clock = std::chrono::steady_clock;
  struct Watched {
    std::intptr_t socket;
    Clock::time_point deadline;  // max(): not waiting for headers
  };
  void loop();
  void wait_for(const void* connection, Clock::time_point deadline);

  const std::chrono::milliseconds limit_;
  std::mutex mutex_;  // guards everything below; shutting a socket down happens under it, so a
                      // closed connection's handle is never touched
  std::condition_variable wake_;
  std::unordered_map<const void*, Watched> watched_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace ov::bridge
