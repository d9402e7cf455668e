#pragma once

#include <memory>
#include <thread>

namespace httplib {
class Server;
}

namespace ov::sim {

class TallySimulator;

// The JSON control API of a simulator on 127.0.0.1 (routes in tools/tally_sim/README.md). It calls
// only the simulator's public interface.
class ControlServer {
 public:
  explicit ControlServer(TallySimulator& sim);
  ~ControlServer();
  ControlServer(const ControlServer&) = delete;
  ControlServer& operator=(const ControlServer&) = delete;

  // Binds the port (0 picks a free one) and serves on a thread; throws std::runtime_error.
  void start(int port);
  void stop();
  int port() const { return port_; }

 private:
  TallySimulator& sim_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;

  void add_routes();
};

}  // namespace ov::sim
