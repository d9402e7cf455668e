// Saving and loading a state at the caps: one company with 50,000 fingerprints, 20,000
// voucher records and 5,000 lessons plus a small second company, about 11 MB of JSON. The folder is the system's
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

ov::app::VoucherRecord voucher(int i) {
  char id[64];
  std::snprintf(id, sizeof id, "OVC-20240105103000-%06x-%d", i * 2654435761u & 0xFFFFFF, i);
  ov::app::VoucherRecord r;
  r.remote_id = id;
  r.date = "20240105";
  r.narration = "NEFT CR SUPPLIER PAYMENT REF " + std::to_string(10000000 + i) + " MUMBAI BRANCH";
  r.amount = 100 + (i * 7 % 900000) + (i % 100) / 100.0;
  r.is_debit = i % 3 == 0;
  r.ledger = "Sundry Creditors - Supplier " + std::to_string(i % 50);
  r.voucher_type = i % 3 == 0 ? "Payment" : "Receipt";
  r.bank_ledger = "HDFC Bank Current Account";
  r.account_holder = "Ana Rao Traders Private Limited";
  r.imported_at = "05-01-2024 10:30";
  return r;
}

// Fills a store at the caps; the file is written once at the end of each step.
void fill(Store& s) {
  if (!s.set_session("token", Json{{"id", 1}, {"email", "ana@example.org"}})) std::abort();
  if (!s.set_config(Json{{"enabled", true}, {"effectiveApiBase", "https://ordovan.example.com"}})) std::abort();
  if (!s.set_company("Ana Rao Traders")) std::abort();
  std::vector<std::string> fps;
  for (int i = 0; i < 50000; ++i) fps.push_back(fingerprint(i));
  if (!s.record_imports("Ana Rao Traders", fps, "05-01-2024 10:30")) std::abort();
  std::vector<ov::app::VoucherRecord> rows;
  for (int i = 0; i < 20000; ++i) rows.push_back(voucher(i));
  if (!s.record_vouchers("Ana Rao Traders", rows)) std::abort();
  std::vector<ov::app::Lesson> lessons;
  for (size_t i = 0; i < ov::app::MAX_LESSONS; ++i)
    lessons.push_back({{"upi supplier payee " + std::to_string(i) + " mumbai", i % 3 == 0},
                       "Sundry Creditors - Supplier " + std::to_string(i % 50), "Payment", 1, ""});
  if (!s.record_lessons("Ana Rao Traders", lessons, {}, "05-01-2024 10:30")) std::abort();
  if (!s.record_imports("Second Co", {fingerprint(1), fingerprint(2)}, "06-01-2024 09:00")) std::abort();
  if (!s.record_vouchers("Second Co", {voucher(1), voucher(2)})) std::abort();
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
  for (auto _ : state) benchmark::DoNotOptimize(s.save());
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
