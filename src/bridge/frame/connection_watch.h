#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <unordered_map>

#include "util/clock.h"
#include "util/thread_annotations.h"

namespace ov::bridge {

struct ConnectionLimits {
  // Time a connection has to send a request's headers, from when it opens or its previous
  // answer went out.
  std::chrono::milliseconds header_timeout;
  // Time a connection has to send a whole request, headers and body, counted from the same
  // moment: a body that trickles in a byte at a time ends with it.
  std::chrono::milliseconds request_timeout;
  // Open connections at most, and at most from one client address.
  size_t max_connections;
  size_t per_address;
};

// Keeps the bridge's connections within their limits. The HTTP server tells it when a
// connection opens and closes, when a request's headers have arrived, when its body is
// complete and when its answer has gone out; a thread of its own ends each connection whose
// time is over, by shutting its socket down (the server then sees the peer gone and closes
// it). A connection that brings one limit too many ends the oldest waiting connection that
// never carried the window's key, so the window always finds a slot however many others a
// local client holds open; the window's own connections count toward no bound. Times are read on `clock`'s monotonic scale (tests move it).
// Thread-safe.
class ConnectionWatch {
 public:
  // `clock` must outlive the watch. `on_check` also runs at every check, on the watch's thread
  // (for other times the server keeps).
  ConnectionWatch(ConnectionLimits limits, const util::Clock& clock, std::function<void()> on_check = {})
      : limits_(limits), clock_(clock), on_check_(std::move(on_check)) {}
  ~ConnectionWatch() { stop(); }
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;

  void start();
  void stop();

  // `connection` identifies a connection; `socket` is its handle, valid until closed();
  // `address` the client's address.
  void opened(const void* connection, std::intptr_t socket, std::string address);
  // `window`: the request carries the window's key; the connection is never ended to make room.
  void headers_arrived(const void* connection, bool window);
  void body_complete(const void* connection);
  void answered(const void* connection);
  void closed(const void* connection);

 private:
  struct Watched {
    std::intptr_t socket;
    std::string address;
    double waiting_since;  // when it began to wait for this request
    unsigned long long turn;  // the same as an order among connections, for the oldest
    double deadline;       // NEVER: its request is being answered
    bool window = false;   // has carried the window's key
    bool ended = false;    // shut down, not yet closed by the server
  };
  static constexpr double NEVER = 1e300;

  void loop();
  void end(Watched& watched) REQUIRES(mutex_);
  // Counts `watched` in or out (`change` +1 or -1) of the bounded connections: those neither
  // ended nor the window's.
  void count(const Watched& watched, int change) REQUIRES(mutex_);
  // Ends the oldest waiting connection (of `address` when not empty) that is not the window's.
  void make_room(const std::string& address) REQUIRES(mutex_);
  double seconds(std::chrono::milliseconds limit) const { return static_cast<double>(limit.count()) / 1000.0; }

  const ConnectionLimits limits_;
  const util::Clock& clock_;
  const std::function<void()> on_check_;
  // Guards everything below; shutting a socket down happens under it, so a closed
  // connection's handle is never touched.
  util::Mutex mutex_;
  std::condition_variable_any wake_;
  std::unordered_map<const void*, Watched> watched_ GUARDED_BY(mutex_);
  unsigned long long turns_ GUARDED_BY(mutex_) = 0;
  size_t open_ GUARDED_BY(mutex_) = 0;  // counted in, in all and by address

  std::unordered_map<std::string, size_t> open_by_address_ GUARDED_BY(mutex_);
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

}  // namespace ov::bridge
