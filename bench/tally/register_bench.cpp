/*
 * Times the steps that turn a register reply of 20,000 vouchers from bytes into remote id counts:
 * decoding, sanitizing, parsing, and the chain that ends in the counts. Sanitizing and parsing get
 * their input from the earlier steps before their loops start, so each figure covers one step,
 * while the last benchmark repeats its whole chain in every pass.
 */
#include <benchmark/benchmark.h>

#include "register_reply.h"
#include "tally/export_readers.h"
#include "tally/reply_decoding.h"

namespace ov::tally {
namespace {

constexpr int kVouchers = 20000;

const std::string& reply_bytes() {
  // Made on the first call and then shared by the benchmarks of the process.
  static const std::string bytes = bench::register_reply(kVouchers);
  return bytes;
}

// A copy with one byte that is not UTF-8, so that the whole reply takes the ISO-8859-1 path.
const std::string& latin1_reply_bytes() {
  static const std::string bytes = [] {
    std::string b = reply_bytes();
    // 0xE9 opens a three-byte UTF-8 sequence, but the "h" that follows cannot continue one, so the
    // text is not valid UTF-8. The reply must contain "Sharma" for the index to be valid. One byte
    // replaces another, so the size stays the same.
    b[b.find("Sharma")] = char(0xE9);
    return b;
  }();
  return bytes;
}

void report_size(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.counters["reply_MB"] = double(bytes) / 1e6;
}

void BM_Decode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(decode(reply_bytes()));
  report_size(state, reply_bytes().size());
}

void BM_DecodeLatin1(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(decode(latin1_reply_bytes()));
  report_size(state, latin1_reply_bytes().size());
}

void BM_Sanitize(benchmark::State& state) {
  const std::string text = decode(reply_bytes());
  for (auto _ : state) benchmark::DoNotOptimize(sanitize(text));
  // The size is that of the decoded text, the input of this step, which can differ from that of
  // the raw reply.
  report_size(state, text.size());
}

void BM_Parse(benchmark::State& state) {
  const std::string text = sanitize(decode(reply_bytes()));
  for (auto _ : state) benchmark::DoNotOptimize(parse(text));
  report_size(state, text.size());
}

// Everything remote_ids_between does with the reply once it has arrived.
void BM_RemoteIdsOfWholeRegister(benchmark::State& state) {
  // Kept outside the loop so that the last pass's count is still there for the counter.
  size_t ids = 0;
  for (auto _ : state) {
    const RemoteIdCounts counts = read_remote_id_counts(sanitize(decode(reply_bytes())));
    ids = counts.size();
    benchmark::DoNotOptimize(ids);
  }
  state.counters["remote_ids"] = double(ids);
  report_size(state, reply_bytes().size());
}

BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLatin1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sanitize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoteIdsOfWholeRegister)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ov::tally

BENCHMARK_MAIN();
