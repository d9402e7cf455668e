// Saving and loading a state at the caps: one company with 50,000 fingerprints, 20,000
// voucher records and 5,000 lessons plus a small second company, about 11 MB of JSON. The folder is the system's
// temporary folder (TMPDIR), so a save includes a real flush where that folder is on disk.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/full_store.h"
#include "app/store.h"
#include "tools/portable/temp_folder.h"

namespace {

// As many lessons as the connector keeps for a company.
constexpr size_t kLessons = 5000;

using ov::Json;
using ov::app::Store;
using ov::bench::fingerprint;
using ov::bench::voucher_record;

constexpr const char* kBank = "HDFC Bank Current Account";

// Fills a store at the caps; the file is written once at the end of each step.
void fill(Store& s) {
  if (!s.set_session("token", Json{{"id", 1}, {"email", "ana@example.org"}})) std::abort();
  if (!s.set_config(Json{{"enabled", true}, {"effectiveApiBase", "https://ordovan.example.com"}})) std::abort();
  if (!s.set_company("Ana Rao Traders")) std::abort();
  ov::bench::fill_to_caps(s, "Ana Rao Traders", kBank);
  std::vector<ov::app::Lesson> lessons;
  for (size_t i = 0; i < kLessons; ++i)
    lessons.push_back({{"upi supplier payee " + std::to_string(i) + " mumbai", i % 3 == 0},
                       "Sundry Creditors - Supplier " + std::to_string(i % 50), "Payment", 1, ""});
  if (!s.replace_lessons("Ana Rao Traders", [&](std::vector<ov::app::Lesson>) { return lessons; })) std::abort();
  if (!s.record_imports("Second Co", {fingerprint(1), fingerprint(2)}, "06-01-2024 09:00")) std::abort();
  if (!s.record_vouchers("Second Co", {voucher_record(1, kBank), voucher_record(2, kBank)})) std::abort();
}

struct Fixture {
  ov::portable::TempFolder folder{"ov-store-bench-"};
  std::filesystem::path file = folder / "state.json";
  Fixture() {
    Store s(file);
    fill(s);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// A setting changed: one entry appended to the journal and flushed.
void BM_SaveAtTheCaps(benchmark::State& state) {
  Store s(fixture().file);
  int round = 0;
  for (auto _ : state) benchmark::DoNotOptimize(s.set_tally_port(9000 + (++round % 2)));
  if (!s.save_error().empty()) state.SkipWithError(s.save_error().c_str());
  state.counters["MB"] = double(std::filesystem::file_size(fixture().file)) / 1e6;
}
BENCHMARK(BM_SaveAtTheCaps)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A change and a compaction: the whole state written to state.json, as every save once did.
void BM_CompactAtTheCaps(benchmark::State& state) {
  Store s(fixture().file);
  int round = 0;
  for (auto _ : state) {
    if (!s.set_tally_port(9000 + (++round % 2))) std::abort();
    benchmark::DoNotOptimize(s.compact());
  }
  if (!s.save_error().empty()) state.SkipWithError(s.save_error().c_str());
}
BENCHMARK(BM_CompactAtTheCaps)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The company's 20,000 voucher records read, as the Sent list, a bulk edit and an export do.
void BM_VouchersAtTheCaps(benchmark::State& state) {
  Store s(fixture().file);
  for (auto _ : state) benchmark::DoNotOptimize(s.vouchers("Ana Rao Traders"));
}
BENCHMARK(BM_VouchersAtTheCaps)->Unit(benchmark::kMillisecond)->MinTime(1.0);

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

std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Start-up at the caps with the journal as full as it gets before it is compacted (just under
// 4 MB of batches recorded): loading, replaying and compacting it. Target: under 150 ms.
void BM_StartUpWithAFullJournal(benchmark::State& state) {
  const ov::portable::TempFolder folder{"ov-store-bench-"};
  const auto file = folder / "state.json";
  std::filesystem::copy_file(fixture().file, file);
  {
    Store s(file);
    if (!s.compact()) std::abort();
    for (int round = 0; std::filesystem::file_size(s.journal_path()) < (4u << 20) - 40000; ++round) {
      std::vector<ov::app::ParkedRecord> batch;
      for (int i = 0; i < 25; ++i) {
        ov::app::ParkedRecord r;
        static_cast<ov::app::VoucherFields&>(r) = voucher_record(100000 + round * 25 + i, kBank);
        r.fingerprint = fingerprint(100000 + round * 25 + i);
        batch.push_back(r);
      }
      std::vector<std::string> ids;
      for (const auto& r : batch) ids.push_back(r.remote_id);
      if (!s.park_pending("Ana Rao Traders", batch)) std::abort();
      if (!s.record_sent("Ana Rao Traders", batch, "05-01-2024 10:30", ids)) std::abort();
    }
  }
  const std::string state_json = read_bytes(file), journal = read_bytes(folder / "state.journal");
  for (auto _ : state) {
    state.PauseTiming();
    write_bytes(file, state_json);
    write_bytes(folder / "state.journal", journal);
    state.ResumeTiming();
    auto s = std::make_unique<Store>(file);
    state.PauseTiming();
    if (s->vouchers("Ana Rao Traders").size() != 20000) state.SkipWithError("the state did not load whole");
    s.reset();
    state.ResumeTiming();
  }
  state.counters["journal_MB"] = double(journal.size()) / 1e6;
}
BENCHMARK(BM_StartUpWithAFullJournal)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
