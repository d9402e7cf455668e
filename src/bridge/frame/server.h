#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include "bridge/refresher.h"
#include "bridge/frame/router.h"

namespace httplib {
class Server;
}

namespace ov::bridge {

class BridgeState;

struct ServerOptions {
  // Request workers. Each open connection holds one while it is served, so the pool is large
  // enough that slow requests (an upload waiting minutes for the service) and the browser's
  // kept-alive connections never leave the status poll waiting for a worker.
  size_t workers = 128;
  // Largest request body accepted (413 beyond), uploads included.
  size_t max_payload = size_t(64) << 20;
  std::chrono::milliseconds refresh_interval = REFRESH_INTERVAL;
  // False leaves the refresher to the caller (tests run passes by hand).
  bool refresher = true;
};

// The bridge: the request pipeline (preflight answer, local-key gate, security and
// cross-origin headers), the route table, then the UI files, routes winning over files.
// Set up, register any further routes, bind, then start (or run); stop ends it.
class BridgeServer {
 public:
  // Installs the pipeline and registers every route group of the bridge. `state` must
  // outlive the server.
  explicit BridgeServer(BridgeState& state, ServerOptions options = {});
  ~BridgeServer();  // stops the server and the refresher
  BridgeServer(const BridgeServer&) = delete;
  BridgeServer& operator=(const BridgeServer&) = delete;

  // The route table; routes may be added until bind().
  Routes& routes() { return routes_; }
  Refresher& refresher() { return refresher_; }

  // Binds `host`:`port` (0 picks a free port) and returns the bound port. Connections are
  // queued from here on and served once the server starts. Throws std::runtime_error when
  // the port cannot be bound.
  int bind(const std::string& host, int port);
  // Aims at the store's company, starts the refresher, then serves on a background thread.
  void start();
  // The same, serving on the calling thread until stop() is called from another.
  void run();
  // Asks the server to finish and waits for the requests under way and the refresher's
  // current step. Safe to call twice and from any thread but a request's own.
  void stop();
  // Asks the server and the refresher to finish and returns at once: no new connection is
  // accepted, work under way runs to its end on its own threads. For a program about to end;
  // destroying the server afterwards still waits as stop() does.
  void request_stop();

  int port() const { return port_; }

 private:
  void install_pipeline();
  void install_fallbacks();
  void before_serving();

  BridgeState& state_;
  ServerOptions options_;
  Routes routes_;
  Refresher refresher_;
  std::unique_ptr<httplib::Server> http_;
  std::thread thread_;
  int port_ = 0;
  bool bound_ = false;
  std::atomic<bool> stop_requested_{false};  // the HTTP server is told once
};

}  // namespace ov::bridge
