// Reconciliation from a statement, the connector's own time alone (no gateway):
//   - matching a 5,000-row statement against a year of 20,000 bank lines: target under 1 s;
//   - the Bank Reconciliation Statement from those 20,000 lines: target under 200 ms.
// The books are made to be hard to match: a fifth of the amounts are a few round sums that
// recur all year (salaries, rent, transfers), a quarter of the payments are cheques clearing
// up to three weeks later, and one row in five is the bank's alone.
//
// Run build/bench/books/match_bench (Google Benchmark flags apply).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "books/brs.h"
#include "books/dates.h"
#include "books/statement_match.h"

namespace {

using ov::books::StatementRow;
using ov::tally::ReconLine;

constexpr int kLines = 20000;
constexpr int kRows = 5000;
constexpr const char* kBank = "Kaveri Bank Current A/c";
const long kFirstDay = ov::books::day_number("20240401");

struct Books {
  std::vector<ReconLine> lines;
  std::vector<StatementRow> rows;
  std::unordered_map<std::string, std::string> sent;
};

Books make_books() {
  std::mt19937 random(20240401);
  const double kRound[] = {5000, 10000, 25000, 18000, 21500, 1500, 2000, 750};
  Books b;
  for (int i = 0; i < kLines; ++i) {
    ReconLine l;
    l.remoteId = l.guid = "guid-" + std::to_string(i);
    l.bank = kBank;
    l.date = ov::books::date_of_day(kFirstDay + long(i) * 365 / kLines);
    const bool round = random() % 5 == 0;
    const double amount = round ? kRound[random() % 8] : double(100 + random() % 200000) + (random() % 100) / 100.0;
    const bool payment = random() % 3 != 0;
    l.amount = payment ? amount : -amount;
    l.withdrawal = payment ? amount : 0;
    l.deposit = payment ? 0 : amount;
    if (payment && random() % 4 == 0) l.instrumentNumber = std::to_string(500000 + i);
    l.narration = (payment ? "Paid to supplier " : "Received from customer ") + std::to_string(random() % 400);
    b.lines.push_back(std::move(l));
  }
  // The last quarter of the year on the statement: four rows in five are lines of the books.
  for (int i = 0; i < kRows; ++i) {
    StatementRow r;
    r.index = i;
    r.valid = true;
    if (i % 5 != 4) {
      const ReconLine& l = b.lines[kLines * 3 / 4 + i * 4 / 5];
      const long late = l.instrumentNumber.empty() ? random() % 3 : 2 + random() % 20;
      r.date = ov::books::date_of_day(ov::books::day_number(l.date) + late);
      r.amount = std::abs(l.amount);
      r.is_debit = l.amount > 0;
      r.reference = l.instrumentNumber;
      r.narration = (r.is_debit ? "NEFT DR-SUPPLIER " : "NEFT CR-CUSTOMER ") + std::to_string(random() % 400);
    } else {
      r.date = ov::books::date_of_day(kFirstDay + 273 + i * 90 / kRows);
      r.amount = double(10 + random() % 500);
      r.is_debit = true;
      r.narration = "CHARGES";
    }
    r.fingerprint = r.date + "|" + std::to_string(r.amount) + "|" + r.narration;
    b.rows.push_back(std::move(r));
  }
  return b;
}

const Books& books() {
  static const Books b = make_books();
  return b;
}

void BM_MatchFiveThousandRowsAgainstTwentyThousandLines(benchmark::State& state) {
  const Books& b = books();
  size_t matched = 0, ambiguous = 0;
  for (auto _ : state) {
    const ov::books::MatchResult m = ov::books::match_statement({&b.rows, &b.lines, &b.sent, nullptr});
    matched = m.matched.size();
    ambiguous = m.ambiguous.size();
    benchmark::DoNotOptimize(m);
  }
  state.counters["matched"] = double(matched);
  state.counters["ambiguous"] = double(ambiguous);
  state.SetLabel("target < 1 s");
}
BENCHMARK(BM_MatchFiveThousandRowsAgainstTwentyThousandLines)->Unit(benchmark::kMillisecond);

void BM_BrsOfAYearOfTwentyThousandLines(benchmark::State& state) {
  const Books& b = books();
  ov::books::Statement statement;
  statement.rows = b.rows;
  const ov::books::MatchResult m = ov::books::match_statement({&b.rows, &b.lines, &b.sent, nullptr});
  for (auto _ : state) {
    const ov::books::Brs brs = ov::books::reconciliation_statement({kBank, "20250331", 0.0, &b.lines, &statement, &m});
    benchmark::DoNotOptimize(brs);
  }
  state.SetLabel("target < 200 ms");
}
BENCHMARK(BM_BrsOfAYearOfTwentyThousandLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
