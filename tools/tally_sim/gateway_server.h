#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "fault_board.h"
#include "tools/portable/socket.h"

namespace ov::sim {

struct RawRequest {
  std::string method;
  std::string path;
  std::string body;
};

struct RawReply {
  bool drop = false;  // cut the connection without writing anything
  int status = 200;
  std::string content_type = "text/xml; charset=utf-8";
  std::string body;
};

// A minimal HTTP/1.1 server on 127.0.0.1 that serves one connection at a time on one thread,
// as TallyPrime's gateway does: a second client waits in the listen queue until the first is
// answered. It applies the transport faults itself (port closed, no answer, delay).
class GatewayServer {
 public:
  using Received = std::function<void(const RawRequest&)>;  // called as soon as a request is read
  using Handler = std::function<RawReply(const RawRequest&)>;

  GatewayServer(FaultBoard& faults, Received received, Handler handler);
  ~GatewayServer();
  GatewayServer(const GatewayServer&) = delete;
  GatewayServer& operator=(const GatewayServer&) = delete;

  // Binds 127.0.0.1:port (0 picks a free port) and starts serving; throws std::runtime_error.
  void start(int port);
  void stop();
  int port() const { return port_; }

  // Makes a change of the port_closed fault take effect before returning (bounded wait).
  void faults_changed();

 private:
  FaultBoard& faults_;
  Received received_;
  Handler handler_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> port_{0};

  std::mutex listen_mu_;
  std::condition_variable listen_cv_;
  portable::Socket listener_;  // not valid while the port is closed

  void run();
  void sync_listening();
  bool open_listener();
  void close_listener();
  void serve(portable::Socket fd);
  bool hold_while_faulted();
};

}  // namespace ov::sim
