// /api/state under load while the bridge is at its worst: a job holds the busy lock waiting
// on a gateway that accepts and never answers, 200 requests wait for the lock behind it, and
// the service hangs every configuration and content fetch of the refresher. 64 kept-alive
// connections on loopback, a bounded number of requests each. Target: p99 under 5 ms, no
// failed request.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "app/config.h"
#include "bench_bridge.h"
#include "tally/tally_client.h"
#include "tools/portable/socket.h"
#include "util/file.h"

namespace {

using Clock = std::chrono::steady_clock;

// The bridge and its hung peers, for one benchmark run.
class HungBridge {
 public:
  HungBridge() : peers_("bridge-bench", trading_fixture()) {
    state().tally_state(true);  // a status from before the job

    peers_.tally().set_fault(ov::sim::Fault::no_answer());
    peers_.service().set_fault("/api/tally-connector/config", ov::sim::ServiceFault::hang());
    peers_.service().set_fault("/api/tally-connector/content", ov::sim::ServiceFault::hang());
    start_job();

    ov::bridge::ServerOptions server_options;
    server_options.refresh_interval = std::chrono::milliseconds(100);
    port_ = peers_.serve(server_options);
  }

  ~HungBridge() {
    job_running_ = false;
    peers_.tally().clear_faults();
    peers_.service().clear_faults();
    job_.join();
  }

  int port() const { return port_; }
  bool job_holds_lock() { return state().busy().held(); }
  size_t jobs_waiting() { return peers_.server().jobs_waiting(); }

  // Sends `count` requests that wait for the busy lock, each on a connection of its own, and
  // returns once the bridge has them all in line (the one at its head waits for the lock).
  void queue_waiting_requests(int count) {
    // The re-check: no sign-in guard, whose configuration fetch the hung service would hold.
    const std::string request = "POST /api/recheck HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nX-OV-Local-Key: " +
                                ov::bench::environment().local_key + "\r\n\r\n";
    for (int i = 0; i < count; ++i) {
      waiting_.push_back(ov::portable::Socket::connect_loopback(port_));
      waiting_.back().send_all(request);
    }
    while (count > 0 && jobs_waiting() + 1 < static_cast<size_t>(count)) std::this_thread::yield();
  }

 private:
  // An import stuck behind a dialog: the busy lock held across requests that get no answer.
  void start_job() {
    job_ = std::thread([this] {
      std::lock_guard<ov::bridge::BusyLock> busy(state().busy());
      locked_ = true;
      while (job_running_) state().client().ping();
    });
    while (!locked_) std::this_thread::yield();
  }

  static ov::Json trading_fixture() {
    return ov::Json::parse(
        ov::util::read_file(ov::sim::TallySimulator::fixture_path("trading")).value_or("null"));
  }
  ov::bridge::BridgeState& state() { return peers_.state(); }

  ov::bench::BenchBridge peers_;
  std::thread job_;
  std::atomic<bool> job_running_{true};
  std::atomic<bool> locked_{false};
  int port_ = 0;
  std::vector<ov::portable::Socket> waiting_;  // closed before the bridge stops
};

double percentile(std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  size_t index = std::min(sorted.size() - 1, static_cast<size_t>(p * static_cast<double>(sorted.size())));
  return sorted[index];
}

void BM_StateWhileJobAndPeersHang(benchmark::State& state) {
  const int connections = static_cast<int>(state.range(0));
  const int requests_each = static_cast<int>(state.range(1));
  HungBridge bridge;
  bridge.queue_waiting_requests(static_cast<int>(state.range(2)));
  const httplib::Headers key = {{"X-OV-Local-Key", ov::bench::environment().local_key}};

  std::vector<double> latencies_us;
  std::atomic<int> failures{0};
  std::atomic<int> not_working{0};
  for (auto _ : state) {
    latencies_us.clear();
    std::mutex merge;
    std::vector<std::thread> clients;
    auto started = Clock::now();
    for (int c = 0; c < connections; ++c) {
      clients.emplace_back([&] {
        httplib::Client client("127.0.0.1", bridge.port());
        client.set_keep_alive(true);
        client.set_read_timeout(std::chrono::seconds(5));
        std::vector<double> mine;
        mine.reserve(requests_each);
        for (int i = 0; i < requests_each; ++i) {
          auto t0 = Clock::now();
          auto r = client.Get("/api/state", key);
          mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
          if (!r || r->status != 200) {
            ++failures;
          } else if (r->body.find("\"working\":true") == std::string::npos) {
            ++not_working;
          }
        }
        std::lock_guard<std::mutex> lock(merge);
        latencies_us.insert(latencies_us.end(), mine.begin(), mine.end());
      });
    }
    for (auto& t : clients) t.join();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
  }
  std::sort(latencies_us.begin(), latencies_us.end());
  state.counters["requests"] = static_cast<double>(latencies_us.size());
  state.counters["failed"] = failures.load();
  state.counters["not_working"] = not_working.load();
  state.counters["waiting"] = state.range(2) > 0 ? static_cast<double>(bridge.jobs_waiting() + 1) : 0.0;
  state.counters["p50_us"] = percentile(latencies_us, 0.50);
  state.counters["p99_us"] = percentile(latencies_us, 0.99);
  state.counters["max_us"] = latencies_us.empty() ? 0 : latencies_us.back();
  state.counters["req_per_s"] = benchmark::Counter(static_cast<double>(latencies_us.size()), benchmark::Counter::kIsRate);
  if (!bridge.job_holds_lock()) state.SkipWithError("the job lost the busy lock during the run");
}

BENCHMARK(BM_StateWhileJobAndPeersHang)
    ->Args({64, 300, 0})
    ->Args({64, 300, 200})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
