// Saving and loading a state at the caps: one company with 50,000 fingerprints and 20,000
// voucher records plus a small second company, about 10 MB of JSON. The folder is the system's
// temporary folder (TMPDIR), so a save includes a real flush where that folder is on disk.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/store.h"

namespace {

using ov::Json;
using ov::app::Store;

std::filesystem::path make_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ov-store-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

std::string fingerprint(int i) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "2024%02d%02d|%d.%02d|NEFT CR SUPPLIER PAYMENT REF %08d", 1 + i % 12,
                1 + i % 28, 100 + i * 7 % 900000, i % 100, i);
  return buf;
}

Json voucher(int i) {
  char id[64];
  std::snprintf(id, sizeof id, "OVC-20240105103000-%06x-%d", i * 2654435761u & 0xFFFFFF, i);
  return Json{{"remoteId", id},
              {"date", "20240105"},
              {"narration", "NEFT CR SUPPLIER PAYMENT REF " + std::to_string(10000000 + i) + " MUMBAI BRANCH"},
              {"amount", 100 + (i * 7 % 900000) + (i % 100) / 100.0},
              {"isDebit", i % 3 == 0},
              {"ledger", "Sundry Creditors - Supplier " + std::to_string(i % 50)},
              {"voucherType", i % 3 == 0 ? "Payment" : "Receipt"},
              {"bankLedger", "HDFC Bank Current Account"},
              {"accountHolder", "Ana Rao Traders Private Limited"},
              {"importedAt", "05-01-2024 10:30"}};
}

// Fills a store at the caps; the file is written once at the end of each step.
void fill(Store& s) {
  s.set_session("token", Json{{"id", 1}, {"email", "ana@example.org"}});
  s.set_config(Json{{"enabled", true}, {"effectiveApiBase", "https://ordovan.example.com"}});
  s.set_company("Ana Rao Traders");
  std::vector<std::string> fps;
  for (int i = 0; i < 50000; ++i) fps.push_back(fingerprint(i));
  s.record_imports("Ana Rao Traders", fps, "05-01-2024 10:30");
  std::vector<Json> rows;
  for (int i = 0; i < 20000; ++i) rows.push_back(voucher(i));
  s.record_vouchers("Ana Rao Traders", rows);
  s.record_imports("Second Co", {fingerprint(1), fingerprint(2)}, "06-01-2024 09:00");
  s.record_vouchers("Second Co", {voucher(1), voucher(2)});
}

struct Fixture {
  std::filesystem::path folder = make_folder();
  std::filesystem::path file = folder / "state.json";
  Fixture() {
    Store s(file);
    fill(s);
  }
  ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_SaveAtTheCaps(benchmark::State& state) {
  Store s(fixture().file);
  for (auto _ : state) s.save();
  if (!s.save_error().empty()) state.SkipWithError(s.save_error().c_str());
  state.counters["MB"] = double(std::filesystem::file_size(fixture().file)) / 1e6;
}
BENCHMARK(BM_SaveAtTheCaps)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LoadAtTheCaps(benchmark::State& state) {
  const auto& file = fixture().file;
  size_t loaded = 0;
  for (auto _ : state) {
    auto s = std::make_unique<Store>(file);
    state.PauseTiming();
    loaded = s->vouchers("Ana Rao Traders").size();
    s.reset();
    state.ResumeTiming();
  }
  if (loaded != 20000) state.SkipWithError("the state did not load whole");
}
BENCHMARK(BM_LoadAtTheCaps)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
