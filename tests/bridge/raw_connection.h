#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tools/portable/socket.h"

namespace ov::bridge::testing {

// One HTTP response read off a raw connection.
struct RawResponse {
  int status = 0;
  std::string head;  // status line and headers, lower-cased
  std::string body;
};

// A plain TCP connection to a loopback port, for what an HTTP client library would smooth
// over: requests in one write or several, pipelined requests, bytes after a refusal.
class RawConnection {
 public:
  explicit RawConnection(int port);

  // Sends `bytes` in one write; false when the peer has closed.
  bool send(const std::string& bytes);
  // Reads responses until `count` are complete, the peer closes, or `wait` passes.
  std::vector<RawResponse> read_responses(size_t count, std::chrono::milliseconds wait);
  // True when the peer closed the connection (after reading, within `wait`).
  bool closed_by_peer(std::chrono::milliseconds wait);

 private:
  bool fill(std::chrono::steady_clock::time_point deadline);

  portable::Socket socket_;
  std::string buffer_;
  bool closed_ = false;
};

}  // namespace ov::bridge::testing
