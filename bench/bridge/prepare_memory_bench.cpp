// The connector's resident memory (the demo, as a process of its own) after ten prepares of a
// 100,000-row statement, each on its own connection as the window sends them. Target: under
// 300 MB after the tenth (the peak of one prepare must not stay with the process).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

#include "connector_memory.h"

namespace {

constexpr int kRows = 100000;

void BM_RssAfterTenLargePrepares(benchmark::State& state) {
  const std::string body = ov::bench::statement_body(kRows);
  const int port = ov::e2e::free_loopback_port();
  ov::bench::ConnectorRun demo({"--demo", "--port", std::to_string(port)});
  if (demo.key().empty()) return state.SkipWithError("the demo did not start");
  const double before = ov::bench::resident(demo.pid()).now_mb;
  int failed = 0;
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i) {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(std::chrono::seconds(300));
      auto r = client.Post("/api/prepare", {{"X-OV-Local-Key", demo.key()}}, body, "application/json");
      if (!r || r->status != 200) ++failed;
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the last answer's memory goes back
  state.counters["failed"] = failed;
  state.counters["rss_before_mb"] = before;
  state.counters["rss_after_mb"] = ov::bench::resident(demo.pid()).now_mb;
}

BENCHMARK(BM_RssAfterTenLargePrepares)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
