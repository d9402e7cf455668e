#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "bridge/frame/router.h"
#include "bridge/refresher.h"

namespace ov::bridge {

class BridgeState;

struct ServerOptions {
  // Threads that run routes. Connections wait on none of them: reading requests and writing
  // answers is event-driven, so slow or idle connections cost no thread. The window and a
  // second copy of the program are the only callers; the count leaves room for a few long
  // requests (an import, an upload waiting minutes for the service) beside the status poll.
  size_t workers = 16;
  // Threads that read requests and write replies, each for the connections it accepted. One
  // thread alone caps the status poll under load: every exchange passes it twice (in, and out
  // once a worker resumes it). With more than one, connections opened at the same moment may
  // be taken in another order than they were opened.
  size_t polling_threads = 4;
  // Open connections at most, and at most from one client address, not counting the window's
  // (those that carried its key). A connection over either bound ends the oldest waiting one
  // of the others, so the window always finds a slot.
  size_t max_connections = 512;
  size_t max_connections_per_address = 256;
  // Time a connection has to send a request's headers, counted from when it opens or its
  // previous answer was sent; a connection that has not by then is closed.
  std::chrono::milliseconds header_timeout{5000};
  // Time it has, from the same moment, to send the whole request, body included.
  std::chrono::milliseconds request_timeout{60000};
  // Largest request body accepted (413 beyond), uploads included.
  size_t max_payload = size_t(64) << 20;
  // Request bodies held in memory at once across all connections; a body that would pass it
  // is refused (503) and its connection closed.
  size_t max_buffered = size_t(192) << 20;
  std::chrono::milliseconds refresh_interval = REFRESH_INTERVAL;
  // False leaves the refresher to the caller (tests run passes by hand).
  bool refresher = true;
};

// The bridge: the HTTP server (libmicrohttpd) under the frame of answer.h (preflight answer,
// local-key gate, route table, UI files, security and cross-origin headers). Set up, register
// any further routes, bind, then start (or run); stop ends it.
//
// Every connection is answered in order, one request at a time (pipelined requests queue in
// the connection); a refusal at the gate, of a body too large or of a body where the route
// takes none, or of a request whose length is unclear, is sent at once and the connection then
// closes, so bytes after a refused request are never read as a request. Routes that take the
// busy lock run one at a time on a thread of their own (JobSequence), so no worker waits for
// the lock or for TallyPrime. Times are read on the bridge state's clock.
class BridgeServer {
 public:
  // A server with no route yet (routes/route_table.h installs the connector's). `state` must
  // outlive the server.
  explicit BridgeServer(BridgeState& state, ServerOptions options = {});
  ~BridgeServer();  // stops the server and the refresher
  BridgeServer(const BridgeServer&) = delete;
  BridgeServer& operator=(const BridgeServer&) = delete;

  // The route table; routes may be added until bind().
  Routes& routes() { return routes_; }
  Refresher& refresher() { return refresher_; }

  // Binds `host` (a numeric IPv4 address):`port` (0 picks a free port) and returns the bound
  // port. Connections are accepted from here on and their requests served once the server
  // starts. Throws std::runtime_error when the port cannot be bound.
  int bind(const std::string& host, int port);
  // Instead of bind(): serves on `socket`, a socket the caller made listen (with
  // platform::open_listen_socket), which the server owns from here on.
  void adopt(std::intptr_t socket);
  // Aims at the store's company, starts the refresher, then serves on background threads.
  void start();
  // The same, then waits on the calling thread until stop() or request_stop() is called.
  void run();
  // Asks the server to finish and waits for the requests under way and the refresher's
  // current step. Safe to call twice and from any thread but a request's own.
  void stop();
  // Asks the server and the refresher to finish and returns at once: no new connection is
  // accepted, work under way runs to its end on its own threads. For a program about to end;
  // destroying the server afterwards still waits as stop() does.
  void request_stop();

  int port() const { return port_; }
  // Requests whose route waits for its turn with the busy lock.
  size_t jobs_waiting() const;

 private:
  struct Http;  // the HTTP server and its threads
  void before_serving();

  BridgeState& state_;
  ServerOptions options_;
  Routes routes_;
  Refresher refresher_;
  std::unique_ptr<Http> http_;
  int port_ = 0;
};

}  // namespace ov::bridge
