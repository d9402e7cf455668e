// /api/state while 300 connections trickle their headers in, one byte a second each (the way
// a hostile page or a broken client could hold the bridge). Each state request opens its own
// connection, as a window whose kept-alive connection was dropped would. Target: every state
// request answered, the slowest within 100 ms.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "app/config.h"
#include "app/store.h"
#include "bridge/bridge_state.h"
#include "bridge/frame/server.h"
#include "bridge/routes/route_table.h"
#include "tools/portable/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

int connect_to(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// `count` connections that send a request line and then one header byte a second, reopening
// any the bridge closes, until destroyed.
class Tricklers {
 public:
  Tricklers(int port, int count) : port_(port), fds_(count, -1) {
    thread_ = std::thread([this] {
      while (running_) {
        for (int& fd : fds_) {
          if (fd < 0) {
            fd = connect_to(port_);
            if (fd >= 0 && ::send(fd, "GET /api/state HTTP/1.1\r\nX-Slow: ", 33, MSG_NOSIGNAL) < 0) reset(fd);
            continue;
          }
          if (::send(fd, "a", 1, MSG_NOSIGNAL) != 1) reset(fd);
        }
        for (int i = 0; i < 10 && running_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  ~Tricklers() {
    running_ = false;
    thread_.join();
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }

 private:
  static void reset(int& fd) {
    ::close(fd);
    fd = -1;
  }
  int port_;
  std::vector<int> fds_;
  std::atomic<bool> running_{true};
  std::thread thread_;
};

void BM_StateWhileHeadersTrickle(benchmark::State& state) {
  const int slow = static_cast<int>(state.range(0));
  const ov::portable::TempFolder dir{"ov-slow-bench-"};
  {
    ov::app::Store store(dir / "state.json");
    ov::bridge::BridgeOptions options;
    options.environment = ov::app::read_environment();
    options.api_base = "http://127.0.0.1:9";  // nothing listens: the configuration stays the default
    ov::bridge::BridgeState bridge_state(store, options);
    ov::bridge::ServerOptions server_options;
    server_options.refresher = false;
    ov::bridge::BridgeServer server(bridge_state, server_options);
    ov::bridge::install_routes(server);
    const int port = server.bind("127.0.0.1", 0);
    server.start();
    Tricklers tricklers(port, slow);
    std::this_thread::sleep_for(std::chrono::seconds(2));  // all of them connected and trickling

    const httplib::Headers key = {{"X-OV-Local-Key", bridge_state.environment().local_key}};
    std::vector<double> latencies_ms;
    int failed = 0;
    for (auto _ : state) {
      httplib::Client client("127.0.0.1", port);
      client.set_connection_timeout(std::chrono::seconds(10));
      client.set_read_timeout(std::chrono::seconds(10));
      const auto t0 = Clock::now();
      auto r = client.Get("/api/state", key);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      latencies_ms.push_back(ms);
      if (!r || r->status != 200) ++failed;
      state.SetIterationTime(ms / 1000.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::sort(latencies_ms.begin(), latencies_ms.end());
    state.counters["failed"] = failed;
    state.counters["p50_ms"] = latencies_ms[latencies_ms.size() / 2];
    state.counters["max_ms"] = latencies_ms.back();
    server.stop();
  }
}

// 30 state requests, one every 100 ms, while the trickling goes on.
BENCHMARK(BM_StateWhileHeadersTrickle)->Arg(300)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
