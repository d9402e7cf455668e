// The connector's own time per batch of 25 with a state at the caps (50,000 fingerprints and
// 20,000 voucher records for the company, about 10 MB): building the envelope, parking,
// recording and clearing. The whole batch is also measured against the gateway simulator
// answering at once, whose own time is then included. The state lives in the system's
// temporary folder (TMPDIR), so every save includes a real flush where that folder is on disk.
// What reaches the disk is counted from /proc/self/io: `KB_to_disk` the bytes the process had
// written to storage (its flushes make that happen at once), `KB_written` the bytes it passed
// to write calls, both per batch.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/full_store.h"
#include "app/store.h"
#include "pipeline/diagnostics_files.h"
#include "pipeline/send.h"
#include "pipeline/send_records.h"
#include "tools/portable/temp_folder.h"
#include "tools/tally_sim/tally_sim.h"
#include "voucher/envelopes.h"

namespace {

using ov::Json;
namespace pipeline = ov::pipeline;

const ov::util::SystemClock kClock;

constexpr const char* kCompany = "Ana Rao Traders";
constexpr const char* kBank = "HDFC Bank";

// The process's write counters: bytes passed to write calls, bytes sent to storage.
struct WriteCounts {
  double passed = 0, to_disk = 0;
};
WriteCounts write_counts() {
  WriteCounts c;
  std::ifstream io("/proc/self/io");
  std::string name;
  double value = 0;
  while (io >> name >> value) {
    if (name == "wchar:") c.passed = value;
    if (name == "write_bytes:") c.to_disk = value;
  }
  return c;
}

void count_writes_per_batch(benchmark::State& state, const WriteCounts& before) {
  const WriteCounts after = write_counts();
  const double batches = double(state.iterations());
  state.counters["KB_written"] = (after.passed - before.passed) / batches / 1e3;
  state.counters["KB_to_disk"] = (after.to_disk - before.to_disk) / batches / 1e3;
}

// A state file at the caps, made once per run.
struct CappedState {
  ov::portable::TempFolder folder{"ov-send-bench-"};
  std::filesystem::path file = folder / "state.json";
  std::filesystem::path diagnostics = folder / "diagnostics";
  CappedState() {
    ov::app::Store s(file);
    ov::bench::fill_to_caps(s, kCompany, kBank);
  }
};

CappedState& capped() {
  static CappedState state;
  return state;
}

// 25 new statement rows; `round` keeps their keys apart from earlier batches.
std::vector<ov::voucher::Transaction> batch_rows(int round) {
  std::vector<ov::voucher::Transaction> rows;
  for (int i = 0; i < pipeline::BATCH_SIZE; ++i) {
    ov::voucher::Transaction t;
    t.index = i;
    t.date = "202405" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(1 + i % 28);
    t.narration = "UPI/" + std::to_string(round) + "/PAYMENT TO MERCHANT " + std::to_string(i);
    t.amount = 100.0 + i;
    t.is_debit = i % 2 == 0;
    t.valid = true;
    t.ledger = "Acme Traders";
    rows.push_back(t);
  }
  return rows;
}

std::string build(const std::vector<ov::voucher::Transaction>& rows) {
  return ov::voucher::build_import_envelope(rows, kCompany, kBank);
}
ov::app::ParkedRecord park(const ov::voucher::Transaction& row) {
  return pipeline::book_row(row, kBank, "Account Holder");
}

// The parked records of batch `round`, its remote ids stamped.
std::vector<ov::app::ParkedRecord> parked_batch(int round) {
  auto rows = batch_rows(round);
  pipeline::stamp_remote_ids(rows, kClock);
  std::vector<ov::app::ParkedRecord> records;
  for (const auto& row : rows) records.push_back(park(row));
  return records;
}

std::vector<std::string> remote_ids(const std::vector<ov::app::ParkedRecord>& records) {
  std::vector<std::string> ids;
  for (const auto& r : records) ids.push_back(r.remote_id);
  return ids;
}

// What one part of a batch wrote: the counters read before and after it, outside the time.
struct PartWrites {
  WriteCounts sum;
  void add(benchmark::State& state, const WriteCounts& before) {
    state.PauseTiming();
    const WriteCounts after = write_counts();
    sum.passed += after.passed - before.passed;
    sum.to_disk += after.to_disk - before.to_disk;
    state.ResumeTiming();
  }
  WriteCounts start(benchmark::State& state) const {
    state.PauseTiming();
    const WriteCounts now = write_counts();
    state.ResumeTiming();
    return now;
  }
};

// Everything the connector does for one batch except the exchange with TallyPrime: the
// envelope, parking, the diagnostics copies, and recording with clearing (one save). The bytes
// are also counted apart for the state file and its journal (`KB_store_*`, parking and
// recording, with their share of the compactions) and for the diagnostics copies of the request
// and reply (`KB_copies_*`), which every request of a send keeps: the request copy alone is
// the size of the envelope.
void BM_ConnectorShareOfABatch(benchmark::State& state) {
  ov::app::Store store(capped().file);
  int round = 0;
  PartWrites stored, copies;
  const WriteCounts before = write_counts();
  for (auto _ : state) {
    state.PauseTiming();
    auto rows = batch_rows(++round);
    state.ResumeTiming();
    pipeline::stamp_remote_ids(rows, kClock);
    std::vector<ov::app::ParkedRecord> records;
    for (const auto& row : rows) records.push_back(park(row));
    std::string xml = build(rows);
    benchmark::DoNotOptimize(xml);
    WriteCounts at = stored.start(state);
    if (!store.park_pending(kCompany, records)) std::abort();
    stored.add(state, at);
    at = copies.start(state);
    pipeline::keep(capped().diagnostics, kClock, pipeline::batch_label(1), xml, "<RESPONSE>reply</RESPONSE>");
    copies.add(state, at);
    at = stored.start(state);
    if (!store.record_sent(kCompany, records, pipeline::recorded_time_text(kClock), remote_ids(records))) std::abort();
    stored.add(state, at);
  }
  count_writes_per_batch(state, before);
  const double batches = double(state.iterations());
  state.counters["KB_store_to_disk"] = stored.sum.to_disk / batches / 1e3;
  state.counters["KB_store_written"] = stored.sum.passed / batches / 1e3;
  state.counters["KB_copies_to_disk"] = copies.sum.to_disk / batches / 1e3;
  if (!store.save_error().empty()) state.SkipWithError(store.save_error().c_str());
  state.counters["MB"] = double(std::filesystem::file_size(capped().file)) / 1e6;
}
BENCHMARK(BM_ConnectorShareOfABatch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The parts one by one, to show where the time goes.
void BM_BuildEnvelope(benchmark::State& state) {
  auto rows = batch_rows(1);
  pipeline::stamp_remote_ids(rows, kClock);
  for (auto _ : state) benchmark::DoNotOptimize(build(rows));
  state.counters["KB"] = double(build(rows).size()) / 1e3;  // also the diagnostics copy of each batch
}
BENCHMARK(BM_BuildEnvelope)->Unit(benchmark::kMicrosecond);

void BM_RecordSentAtTheCaps(benchmark::State& state) {
  ov::app::Store store(capped().file);
  int round = 0;
  const WriteCounts before = write_counts();
  for (auto _ : state) {
    state.PauseTiming();
    const auto records = parked_batch(++round);
    state.ResumeTiming();
    if (!store.record_sent(kCompany, records, pipeline::recorded_time_text(kClock), remote_ids(records))) std::abort();
  }
  count_writes_per_batch(state, before);
}
BENCHMARK(BM_RecordSentAtTheCaps)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ParkAtTheCaps(benchmark::State& state) {
  ov::app::Store store(capped().file);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto records = parked_batch(++round);
    state.ResumeTiming();
    if (!store.park_pending(kCompany, records)) std::abort();
    state.PauseTiming();
    if (!store.clear_pending(kCompany, remote_ids(records))) std::abort();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ParkAtTheCaps)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One whole batch through send_in_batches against the simulator answering at once.
void BM_SendOneBatchToTheSimulator(benchmark::State& state) {
  ov::sim::TallySimulator sim;
  sim.load_fixture(ov::sim::one_company_fixture(
      kCompany, {{{"name", kBank}, {"parent", "Bank Accounts"}}, {{"name", "Acme Traders"}, {"parent", "Sundry Creditors"}}},
      Json::array(), "20230401"));
  sim.start();
  ov::app::Store store(capped().file);
  ov::tally::TallyClient client("127.0.0.1", sim.port(), 30.0, kCompany);
  int round = 0;
  const WriteCounts before = write_counts();
  for (auto _ : state) {
    state.PauseTiming();
    if (round % 200 == 0) sim.reset();  // keeps the simulator's books small
    auto rows = batch_rows(++round);
    state.ResumeTiming();
    pipeline::stamp_remote_ids(rows, kClock);
    auto result = pipeline::send_in_batches(client, store, kCompany, {kClock, capped().diagnostics}, rows, std::nullopt,
                                            build, park);
    if (result.created != pipeline::BATCH_SIZE) state.SkipWithError("the batch was not confirmed");
  }
  count_writes_per_batch(state, before);
}
BENCHMARK(BM_SendOneBatchToTheSimulator)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The store's share of an import of 10,000 rows at the caps: 400 batches parked and recorded,
// then the state written whole once the import ends. Counted once, in all.
void BM_StoreWritesForTenThousandRows(benchmark::State& state) {
  for (auto _ : state) {
    ov::app::Store store(capped().file);
    const WriteCounts before = write_counts();
    const auto started = std::chrono::steady_clock::now();
    for (int round = 0; round < 400; ++round) {
      auto rows = batch_rows(100000 + round);
      pipeline::stamp_remote_ids(rows, kClock);
      std::vector<ov::app::ParkedRecord> records;
      for (const auto& row : rows) records.push_back(park(row));
      if (!store.park_pending(kCompany, records)) std::abort();
      if (!store.record_sent(kCompany, records, pipeline::recorded_time_text(kClock), remote_ids(records))) std::abort();
    }
    if (!store.compact()) std::abort();  // as at the end of an import
    const WriteCounts after = write_counts();
    state.counters["MB_written"] = (after.passed - before.passed) / 1e6;
    state.counters["MB_to_disk"] = (after.to_disk - before.to_disk) / 1e6;
    state.counters["s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }
}
BENCHMARK(BM_StoreWritesForTenThousandRows)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
