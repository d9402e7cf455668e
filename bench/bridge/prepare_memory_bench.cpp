// The connector's resident memory (the demo, as a process of its own) after ten prepares of a
// 100,000-row statement, each on its own connection as the window sends them. Target: under
// 300 MB after the tenth (the peak of one prepare must not stay with the process).
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <optional>
#include <thread>

#include "connector_process.h"
#include "util/json.h"

namespace {

constexpr int kRows = 100000;

std::string statement_body() {
  ov::Json rows = ov::Json::array();
  double balance = 1e7;
  for (int i = 0; i < kRows; ++i) {
    const double amount = 100.0 + (i % 9000) * 1.25;
    balance -= amount;
    char text[32], closing[32], date[16];
    std::snprintf(text, sizeof text, "%.2f", amount);
    std::snprintf(closing, sizeof closing, "%.2f", balance);
    std::snprintf(date, sizeof date, "%02d/%02d/24", 1 + i % 28, 7 + (i / 28) % 3);
    rows.push_back({date, "UPI/PAYTM/" + std::to_string(700000 + i) + "/shop " + std::to_string(i % 500), text, "", closing});
  }
  ov::Json smart{{"headers", {"Date", "Narration", "Withdrawal Amt.", "Deposit Amt.", "Closing Balance"}}, {"rows", rows}};
  return ov::Json{{"smartData", smart}, {"bankLedger", "HDFC Bank"}}.dump();
}

double resident_mb(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_RssAfterTenLargePrepares(benchmark::State& state) {
  std::string home = (std::filesystem::temp_directory_path() / "ov-memory-bench-XXXXXX").string();
  if (!mkdtemp(home.data())) std::abort();
  const std::string body = statement_body();
  const int port = ov::e2e::free_loopback_port();
  {
    ov::e2e::ChildProcess demo(CONNECTOR, {"--demo", "--port", std::to_string(port)},
                               {{"HOME", home}, {"XDG_CACHE_HOME", ""}, {"LOCALAPPDATA", ""}});
    std::string key;
    for (int i = 0; i < 20 && key.empty(); ++i) {
      std::optional<std::string> line = demo.read_line(std::chrono::seconds(30));
      if (!line) break;
      if (line->rfind("http://", 0) == 0) key = line->substr(line->find("?k=") + 3);
    }
    if (key.empty()) {
      state.SkipWithError("the demo did not start");
      return;
    }
    const double before = resident_mb(demo.pid());
    int failed = 0;
    for (auto _ : state) {
      for (int i = 0; i < 10; ++i) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(std::chrono::seconds(300));
        auto r = client.Post("/api/prepare", {{"X-OV-Local-Key", key}}, body, "application/json");
        if (!r || r->status != 200) ++failed;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the last answer's memory goes back
    state.counters["failed"] = failed;
    state.counters["rss_before_mb"] = before;
    state.counters["rss_after_mb"] = resident_mb(demo.pid());
  }
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
}

BENCHMARK(BM_RssAfterTenLargePrepares)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
