// The Excel export of a 50,000-row, 8-column statement into the system's temporary folder:
// reading every date and amount, writing the three sheets and the table, and placing the file.
// Also the review grid's 50,000 rows with their ledgers, voucher types and statuses (target:
// under 1.5 s). Also re-opening a stored 50,000-row conversion (Smart Data and raw data of 50,000 rows each):
// reading the service's reply and shaping it for the review grid. Peak memory is the
// process's high-water mark (peak_rss_MB), the statement itself included (statement_MB); run
// one benchmark per process (--benchmark_filter) to read it for that one alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "service/book_exports.h"
#include "service/conversions.h"
#include "service/export_file.h"
#include "tools/portable/temp_folder.h"

namespace {

using ov::Json;
namespace fs = std::filesystem;

constexpr int ROWS = 50000;

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// An Indian bank's layout: date, narration, reference, value date, withdrawal, deposit,
// balance and branch, with the amounts as text the way statements print them.
Json statement() {
  Json rows = Json::array();
  for (int i = 0; i < ROWS; ++i) {
    const std::string date = two(1 + i % 28) + "/" + two(1 + i / 28 % 12) + "/2024";
    const bool debit = i % 3 != 0;
    const std::string amount = std::to_string(100 + i * 37 % 90000) + "." + two(i % 100);
    rows.push_back(Json::array({date, "UPI/DR/40" + std::to_string(1000000 + i) + "/SWIGGY/YESB/swiggy@ybl/Food order",
                                "40" + std::to_string(1000000 + i), date, debit ? "1," + amount : "",
                                debit ? "" : amount, "12,84," + std::to_string(100 + i % 900) + ".40 Cr",
                                "MUMBAI - ANDHERI EAST"}));
  }
  return Json{{"headers", {"Txn Date", "Narration", "Chq./Ref.No.", "Value Dt", "Withdrawal Amt.", "Deposit Amt.",
                           "Closing Balance", "Branch"}},
              {"rows", rows}};
}

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// Exports the statement with the raw data and account information given, over and over.
void export_repeatedly(benchmark::State& state, bool with_raw_and_metadata) {
  const Json smart = statement();
  const Json metadata = with_raw_and_metadata
                            ? Json{{"bankName", "Kaveri Coastal Bank"}, {"accountNumber", "50100234567812"}}
                            : Json::object();
  // The service's raw rows differ from the Smart Data (else they get no sheet): the bank's own
  // first header here.
  Json raw;
  if (with_raw_and_metadata) {
    raw = smart;
    raw["headers"][0] = "Tran Date";
  }
  const double statement_mb = peak_rss_mb();
  const ov::portable::TempFolder temp{"ov-export-bench-"};
  const fs::path& folder = temp.path();
  for (auto _ : state) {
    ov::service::ExportOutcome out =
        ov::service::export_statement({smart, raw, metadata, "bench"}, folder, "21-12-2026 09:05", "stamp");
    if (out.kind != ov::service::ExportOutcome::Kind::saved) state.SkipWithError(out.error.c_str());
    state.PauseTiming();
    fs::remove(out.path);
    state.ResumeTiming();
  }
  state.counters["statement_MB"] = statement_mb;
  state.counters["peak_rss_MB"] = peak_rss_mb();
}

// The review grid's rows as the window sends them for export.
std::vector<ov::service::ReviewedRow> reviewed_rows() {
  static const char* const STATUSES[] = {"To send", "Already in Tally", "Unticked", "Invalid: the amount does not read"};
  std::vector<ov::service::ReviewedRow> rows;
  for (int i = 0; i < ROWS; ++i) {
    const bool debit = i % 3 != 0;
    rows.push_back({i + 1, "2024" + two(1 + i / 28 % 12) + two(1 + i % 28), two(1 + i % 28) + "/" + two(1 + i / 28 % 12) + "/24",
                    "UPI/DR/40" + std::to_string(1000000 + i) + "/SWIGGY/YESB/swiggy@ybl/Food order",
                    100 + (i * 37 % 900000) + (i % 100) / 100.0, debit, true, debit ? "Staff Welfare" : "Sales",
                    debit ? "Payment" : "Receipt", STATUSES[i % 4]});
  }
  return rows;
}

void BM_ExportReviewedRows50000(benchmark::State& state) {
  const std::vector<ov::service::ReviewedRow> rows = reviewed_rows();
  const ov::portable::TempFolder temp{"ov-export-bench-"};
  const fs::path& folder = temp.path();
  ov::service::ExportContext context{"Sharma & Sons Traders", "HDFC Bank", "21-12-2026 09:05", "stamp", "bench"};
  for (auto _ : state) {
    ov::service::ExportOutcome out = ov::service::export_reviewed_rows(rows, context, folder);
    if (out.kind != ov::service::ExportOutcome::Kind::saved) state.SkipWithError(out.error.c_str());
    state.PauseTiming();
    fs::remove(out.path);
    state.ResumeTiming();
  }
  state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_ExportReviewedRows50000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Export50000x8(benchmark::State& state) { export_repeatedly(state, true); }
BENCHMARK(BM_Export50000x8)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Export50000x8SmartDataOnly(benchmark::State& state) { export_repeatedly(state, false); }
BENCHMARK(BM_Export50000x8SmartDataOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Reopen50000RowConversion(benchmark::State& state) {
  const Json smart = statement();
  const std::string reply = Json{{"conversion",
                                  {{"id", 7},
                                   {"fileName", "march.pdf"},
                                   {"pageCount", 400},
                                   {"metadata", {{"bankName", "Kaveri Coastal Bank"}, {"smartData", smart}, {"rawData", smart}}}}}}
                                .dump();
  for (auto _ : state) {
    Json parsed = Json::parse(reply);
    ov::service::ReopenOutcome out = ov::service::shape_conversion(std::move(parsed));
    benchmark::DoNotOptimize(out);
  }
  state.counters["reply_MB"] = reply.size() / 1e6;
}
BENCHMARK(BM_Reopen50000RowConversion)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
