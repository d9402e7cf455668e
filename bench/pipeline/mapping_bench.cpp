/*
 * Times the mapping of a statement's rows against a company's ledgers, with the ledger index built
 * in each pass and with it built once beforehand, and times the index building alone. Rows and
 * ledgers are made before the timed loops.
 */
#include <benchmark/benchmark.h>

#include "bench_data.h"
#include "pipeline/mapping.h"

namespace ov::pipeline {
namespace {

constexpr int kRows = 10000;
constexpr int kLedgers = 5000;

// What an import does: index the company's ledgers once, then map the whole statement.
void BM_ApplyMapping(benchmark::State& state) {
  const auto ledgers = bench::company_ledgers(kLedgers);
  const auto rows = bench::statement_rows(kRows, ledgers);
  MappingEdits edits;
  // Edits touch only two of the 10,000 rows, so the time is almost wholly that of unedited ones.
  edits[3].include = false;
  edits[10].narration = "NEFT/EDITED";
  edits[10].voucher_type = "Journal";
  const VoucherTypeParents parents = {{"Bank Payment", "Payment"}};
  for (auto _ : state) {
    // The index is a temporary built in the call, so each pass pays for building and destroying
    // it.
    auto mapped = apply_mapping(rows, edits, KnownLedgers(ledgers), DEFAULT_LEDGER, parents);
    benchmark::DoNotOptimize(mapped.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ApplyMapping)->Unit(benchmark::kMillisecond);

// The same with the index built beforehand, as the review grid can keep it.
void BM_ApplyMappingPrebuiltIndex(benchmark::State& state) {
  const auto ledgers = bench::company_ledgers(kLedgers);
  const auto rows = bench::statement_rows(kRows, ledgers);
  const KnownLedgers known(ledgers);
  for (auto _ : state) {
    // Empty edits and the default arguments are used here, so the index is not the only difference
    // from the benchmark above.
    auto mapped = apply_mapping(rows, {}, known);
    benchmark::DoNotOptimize(mapped.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ApplyMappingPrebuiltIndex)->Unit(benchmark::kMillisecond);

void BM_IndexLedgers(benchmark::State& state) {
  const auto ledgers = bench::company_ledgers(kLedgers);
  for (auto _ : state) {
    KnownLedgers known(ledgers);
    benchmark::DoNotOptimize(&known);
  }
}
BENCHMARK(BM_IndexLedgers)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ov::pipeline
