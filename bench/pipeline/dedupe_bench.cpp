/*
 * Times the split of a statement's rows into new and duplicate ones against a large set of known
 * keys, which is filled once before the timed loop.
 */
#include <benchmark/benchmark.h>

#include "bench_data.h"
#include "pipeline/dedupe.h"

namespace ov::pipeline {
namespace {

// 10,000 statement rows against 50,000 known keys, a fifth of the rows among them.
void BM_SplitNewAndDuplicate(benchmark::State& state) {
  const auto ledgers = bench::company_ledgers(500);
  const auto rows = bench::statement_rows(10000, ledgers);
  const auto others = bench::statement_rows(48000, ledgers);
  KeySet known;
  for (const auto& r : others) known.insert(row_key(r));
  for (size_t i = 0; i < rows.size(); i += 5) known.insert(row_key(rows[i]));
  // Repeated keys can leave the set short of 50,000, so numbered fillers top it up, under a 2023
  // date that no generated row has.
  for (int extra = 0; known.size() < 50000; ++extra) known.insert(make_key("20230101", extra, "filler"));
  for (auto _ : state) {
    NewAndDuplicate split = split_new_and_duplicate(rows, known);
    benchmark::DoNotOptimize(split.new_rows.data());
  }
  // Items are rows, so the reported rate is rows per second.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows.size()));
  state.counters["known"] = static_cast<double>(known.size());
}
BENCHMARK(BM_SplitNewAndDuplicate)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ov::pipeline
