#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "util/json.h"
#include "voucher/envelopes.h"
#include "voucher/normalize.h"

namespace {

const char* const kNarrations[] = {
    "UPI/412345678901/ACME TRADERS/OKAXIS/Payment for invoice",
    "NEFT-HDFC0000123-RAVI KUMAR-SALARY MAR 2024",
    "ATM WDL 00123 MG ROAD BANGALORE",
    "CHQ DEP 000456 CLG HDFC BANK",
    "SMS CHG FOR QTR ENDING MAR",
    "IMPS/P2A/409912345678/Shree Ganesh Enterprises",
};

// An oldest-first statement in the usual Indian layout: dates written "15 Jan 2024", amounts
// with thousands separators, one row in eight carrying only its balance.
ov::Json statement(int rows) {
  ov::Json out = {
      {"headers", {"Txn Date", "Value Date", "Description", "Ref No./Cheque No.", "Debit", "Credit", "Balance"}},
      {"rows", ov::Json::array()}};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  double balance = 1'000'000.0;
  for (int i = 0; i < rows; ++i) {
    char date[32], amount[32], bal[32];
    std::snprintf(date, sizeof date, "%02d %s %d", 1 + (i / 400) % 28, months[(i / 11200) % 12], 2020 + i / 134400);
    const double value = 100.0 + (i * 7919 % 100000) / 4.0;
    const bool debit = i % 3 != 0;
    balance += debit ? -value : value;
    std::snprintf(amount, sizeof amount, "%.2f", value);
    std::snprintf(bal, sizeof bal, "%.2f", balance);
    const bool balance_only = i % 8 == 7;
    out["rows"].push_back({date, date, kNarrations[i % 6], i % 5 == 0 ? "000123" : "",
                           balance_only || !debit ? "" : amount, balance_only || debit ? "" : amount, bal});
  }
  return out;
}

void BM_NormalizeTransactions(benchmark::State& state) {
  const ov::Json smart = statement(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ov::voucher::normalize_transactions(smart));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NormalizeTransactions)->Arg(100'000)->Unit(benchmark::kMillisecond);

std::vector<ov::voucher::Transaction> mapped_rows(int rows) {
  std::vector<ov::voucher::Transaction> out = ov::voucher::normalize_transactions(statement(rows));
  for (auto& t : out) {
    if (!t.valid) t.date = "20240401", t.is_debit = true, t.amount = 1;
    t.ledger = t.index % 4 == 0 ? "Bank Charges" : "Acme Traders & Co";
    t.remote_id = "OVC-20240401T101500-9f3a2c-" + std::to_string(t.index);
  }
  return out;
}

// The send pipeline's shape: one envelope per batch of 25.
void BM_ImportEnvelopesInBatches(benchmark::State& state) {
  const std::vector<ov::voucher::Transaction> rows = mapped_rows(int(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (std::size_t from = 0; from < rows.size(); from += 25) {
      const std::vector<ov::voucher::Transaction> batch(rows.begin() + long(from),
                                                        rows.begin() + long(std::min(rows.size(), from + 25)));
      const std::string xml = ov::voucher::build_import_envelope(batch, "", "HDFC Bank - 1234");
      bytes += xml.size();
      benchmark::DoNotOptimize(xml.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_ImportEnvelopesInBatches)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_ImportEnvelopeOneRequest(benchmark::State& state) {
  const std::vector<ov::voucher::Transaction> rows = mapped_rows(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ov::voucher::build_import_envelope(rows, "", "HDFC Bank - 1234"));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImportEnvelopeOneRequest)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
