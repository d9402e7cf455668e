// The resident memory of the bridge served alone (--serve), as a process of its own, against a
// simulated TallyPrime and service held by this benchmark. Targets: under 25 MB idle (nothing
// asked yet but its state); under 130 MB at the peak of a 5,000-row prepare and import.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

#include "connector_memory.h"
#include "app/store.h"
#include "connector_process.h"
#include "tools/service_sim/service_sim.h"
#include "tools/tally_sim/tally_sim.h"
#include "util/json.h"

namespace {

using ov::bench::ConnectorRun;
using ov::bench::Resident;

constexpr int kRows = 5000;

void report(benchmark::State& state, const std::string& prefix, const Resident& r) {
  state.counters[prefix + "rss_mb"] = r.now_mb;
  state.counters[prefix + "anon_mb"] = r.anonymous_mb;
  state.counters[prefix + "file_mb"] = r.file_mb;
}

// A first answer served, then a moment for what the start set going (the configuration's
// refresh) to settle.
bool settle(int port, const std::string& key) {
  httplib::Client client("127.0.0.1", port);
  auto r = client.Get("/api/state", {{"X-OV-Local-Key", key}});
  std::this_thread::sleep_for(std::chrono::seconds(1));
  return r && r->status == 200;
}

void BM_IdleServe(benchmark::State& state) {
  const int port = ov::e2e::free_loopback_port();
  ConnectorRun bridge({"--serve", "--port", std::to_string(port)});
  if (bridge.key().empty() || !settle(port, bridge.key())) return state.SkipWithError("the bridge did not start");
  Resident idle;
  for (auto _ : state) idle = ov::bench::resident(bridge.pid());
  report(state, "idle_", idle);
  state.counters["threads"] = idle.threads;
}

void BM_PeakOfPrepareAndImport(benchmark::State& state) {
  ov::sim::TallySimulator tally;
  tally.load_fixture_file(ov::sim::TallySimulator::fixture_path("trading"));
  tally.start(0, -1);
  ov::sim::ServiceSimulator service;
  ov::Json config = ov::sim::ServiceSimulator::default_config();
  config["requireLogin"] = false;  // as a site may set: no sign-in to hold up the import
  service.start(0);
  service.set_config(config);
  const int port = ov::e2e::free_loopback_port();
  ConnectorRun bridge({"--serve", "--port", std::to_string(port)}, {{"OV_API_BASE", service.base_url()}},
                    [&tally](const std::filesystem::path& home) {
                      const std::filesystem::path folder = home / ".config" / "OrdovanTallyConnector";
                      std::filesystem::create_directories(folder);
                      ov::app::Store records(folder / "state.json");
                      (void)records.set_tally_port(tally.port());
                    });
  if (bridge.key().empty() || !settle(port, bridge.key())) return state.SkipWithError("the bridge did not start");
  const std::string body = ov::bench::statement_body(kRows);
  report(state, "idle_", ov::bench::resident(bridge.pid()));
  int failed = 0, created = 0;
  for (auto _ : state) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(std::chrono::seconds(600));
    const httplib::Headers headers{{"X-OV-Local-Key", bridge.key()}};
    auto prepared = client.Post("/api/prepare", headers, body, "application/json");
    if (!prepared || prepared->status != 200) ++failed;
    auto imported = client.Post("/api/import", headers, body, "application/json");
    if (!imported || imported->status != 200) ++failed;
    else created = ov::Json::parse(imported->body).value("created", 0);
  }
  const Resident after = ov::bench::resident(bridge.pid());
  state.counters["peak_mb"] = after.peak_mb;
  report(state, "after_", after);
  state.counters["created"] = created;
  state.counters["failed"] = failed;
}

BENCHMARK(BM_IdleServe)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakOfPrepareAndImport)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
