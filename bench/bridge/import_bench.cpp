// /api/prepare of a 5,000-row statement against a company of 5,000 ledgers whose Day Book holds
// 20,000 vouchers, through a real bridge over loopback HTTP. Target: under 1 s of the
// connector's own time. The simulator's share (building its replies for the same requests,
// transport included) is measured by replaying the requests the prepare made straight to the
// simulator, and subtracted; the reported time is the connector's own.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <utility>

#include "app/config.h"
#include "bench_bridge.h"
#include "bridge/routes/review_grid.h"
#include "pipeline/dedupe.h"
#include "pipeline/known_ledgers.h"
#include "pipeline/learned_ledgers.h"
#include "voucher/normalize.h"

namespace {

using Clock = std::chrono::steady_clock;
using ov::bench::seconds_since;
constexpr const char* kCompany = "Bench Wholesale Traders";
constexpr int kLedgers = 5000;
constexpr int kVouchers = 20000;
constexpr int kRows = 5000;

std::string party(int i) {
  static const char* const kFirst[] = {"Kaveri", "Narmada", "Godavari", "Tapti", "Sabar", "Mahi", "Penna", "Sharda"};
  static const char* const kKind[] = {"Traders", "Enterprises", "Agencies", "Distributors", "Suppliers", "Stores"};
  return std::string(kFirst[i % 8]) + " " + std::to_string(1000 + i) + " " + kKind[(i / 8) % 6];
}

std::string tally_date(int day_of_year) {
  const int month = 4 + day_of_year / 28, day = 1 + day_of_year % 28;
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", month > 12 ? 2025 : 2024, month > 12 ? month - 12 : month, day);
  return text;
}

std::string statement_date(int day_of_year) {
  const std::string d = tally_date(day_of_year);
  return d.substr(6, 2) + "/" + d.substr(4, 2) + "/" + d.substr(2, 2);
}

ov::Json big_company() {
  ov::Json ledgers = ov::Json::array();
  ledgers.push_back({{"name", "Kaveri Bank Current A/c"}, {"parent", "Bank Accounts"}});
  for (int i = 0; i < kLedgers - 1; ++i)
    ledgers.push_back({{"name", party(i)}, {"parent", i % 2 ? "Sundry Debtors" : "Sundry Creditors"}});
  ov::Json vouchers = ov::Json::array();
  for (int i = 0; i < kVouchers; ++i) {
    const double amount = 250.0 + (i % 997) * 13.5;
    vouchers.push_back({{"date", tally_date(i % 336)},
                        {"voucherType", "Payment"},
                        {"voucherNumber", std::to_string(i + 1)},
                        {"narration", "NEFT/" + std::to_string(400000 + i) + "/" + party(i % (kLedgers - 1))},
                        {"ledgerEntries",
                         {{{"ledger", party(i % (kLedgers - 1))}, {"amount", -amount}, {"isDeemedPositive", true}},
                          {{"ledger", "Kaveri Bank Current A/c"}, {"amount", amount}, {"isDeemedPositive", false}}}}});
  }
  return ov::sim::one_company_fixture(kCompany, std::move(ledgers), std::move(vouchers));
}

// A statement over the same period: most rows name a party, one in ten is already in the books.
ov::Json statement() {
  std::mt19937 rng(5);
  ov::Json rows = ov::Json::array();
  double balance = 5e6;
  for (int i = 0; i < kRows; ++i) {
    const bool known = i % 10 == 0;
    const int v = known ? (i * 7) % kVouchers : -1;
    const double amount = known ? 250.0 + (v % 997) * 13.5 : 100.0 + double(rng() % 900000) / 100.0;
    const std::string narration = known ? "NEFT/" + std::to_string(400000 + v) + "/" + party(v % (kLedgers - 1))
                                        : "UPI-" + party(int(rng() % (kLedgers - 1))) + "-REF" + std::to_string(i);
    const bool out = known || i % 3 != 0;
    balance += out ? -amount : amount;
    char text[32], closing[32];
    std::snprintf(text, sizeof text, "%.2f", amount);
    std::snprintf(closing, sizeof closing, "%.2f", balance);
    const std::string date = statement_date(known ? v % 336 : int(rng() % 336));
    rows.push_back({date, narration, "", date, out ? text : "", out ? "" : text, closing});
  }
  return {{"headers", {"Date", "Narration", "Chq./Ref.No.", "Value Dt", "Withdrawal Amt.", "Deposit Amt.", "Closing Balance"}},
          {"rows", rows}};
}

// A word of letters only for `n`, so that lesson cores differ (digits never reach a core).
std::string letters(int n) {
  std::string word;
  do {
    word += char('a' + n % 26);
    n /= 26;
  } while (n > 0);
  return word;
}

// The company's memory full: 5,000 lessons to its own ledgers, some of them for the kinds of
// row the statement holds (exactly, or a shorter core the row's holds), most for other payees.
std::vector<ov::app::Lesson> full_memory() {
  static const char* const kFirst[] = {"kaveri", "narmada", "godavari", "tapti", "sabar", "mahi", "penna", "sharda"};
  static const char* const kKind[] = {"traders", "enterprises", "agencies", "distributors", "suppliers", "stores"};
  std::vector<ov::app::Lesson> lessons;
  for (int f = 0; f < 8; ++f)
    for (int k = 0; k < 6; ++k) {
      const std::string core = (f + k) % 2 ? std::string("upi ") + kFirst[f] + " " + kKind[k]
                                           : std::string(kFirst[f]) + " " + kKind[k];
      lessons.push_back({{core, true}, party(f * 6 + k), "Payment", 3, "01-05-2024 10:00"});
    }
  for (int i = int(lessons.size()); i < int(ov::pipeline::MAX_LESSONS); ++i)
    lessons.push_back({{"upi " + letters(i * 7919) + " payee " + letters(i), i % 2 == 0}, party(i % (kLedgers - 1)),
                       i % 2 ? "Receipt" : "Payment", 1 + i % 9, "01-05-2024 10:00"});
  return lessons;
}

// The bridge over the big company, its state in a folder of its own.
class PrepareBridge {
 public:
  explicit PrepareBridge(bool local_record_at_caps, bool memory_full = false)
      : peers_("import-bench", big_company()) {
    if (local_record_at_caps) {
      std::vector<std::string> fingerprints;
      for (size_t i = 0; i < ov::app::MAX_IMPORTED; ++i)
        fingerprints.push_back("20240501|" + std::to_string(i) + ".00|upi earlier row " + std::to_string(i));
      if (!peers_.store().record_imports(kCompany, fingerprints, "01-05-2024 10:00")) std::abort();
    }
    if (memory_full && !peers_.store().replace_lessons(kCompany, [](std::vector<ov::app::Lesson>) { return full_memory(); })) std::abort();
    port_ = peers_.serve(ov::bench::BenchBridge::without_refresher());
    body_ = ov::Json{{"smartData", statement()}, {"bankLedger", "Kaveri Bank Current A/c"}}.dump();
  }

  // One prepare; false when it did not answer 200 with every row.
  bool prepare() {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(std::chrono::seconds(120));
    auto r = client.Post("/api/prepare", {{"X-OV-Local-Key", ov::bench::environment().local_key}}, body_, "application/json");
    return r && r->status == 200 && r->body.size() > size_t(kRows) * 100;
  }

  // Seconds the simulator takes to answer again every request it received since the last call.
  double replay_simulator_share() {
    const auto requests = peers_.tally().requests();
    peers_.tally().clear_requests();
    httplib::Client client("127.0.0.1", peers_.tally().port());
    client.set_read_timeout(std::chrono::seconds(120));
    const auto start = Clock::now();
    for (const auto& request : requests) client.Post("/", request.body, "text/xml");
    const double seconds = seconds_since(start);
    peers_.tally().clear_requests();
    return seconds;
  }

  ov::bridge::BridgeState& state() { return peers_.state(); }

 private:
  ov::bench::BenchBridge peers_;
  int port_ = 0;
  std::string body_;
};

// Arguments: whether the ledger and voucher-type lists are cold (read from TallyPrime in this
// prepare), whether the local import record holds its 50,000 fingerprints, and whether the
// company's memory holds its 5,000 lessons.
void BM_PrepareOverHttp(benchmark::State& state) {
  const bool cold_lists = state.range(0) != 0;
  PrepareBridge bridge(state.range(1) != 0, state.range(2) != 0);
  if (!bridge.prepare()) state.SkipWithError("prepare failed");
  bridge.replay_simulator_share();
  double total = 0, simulator = 0;
  for (auto _ : state) {
    if (cold_lists) {
      bridge.state().lists().invalidate_ledgers();
      bridge.state().lists().invalidate_vtypes();
    }
    const auto start = Clock::now();
    if (!bridge.prepare()) state.SkipWithError("prepare failed");
    const double whole = seconds_since(start);
    const double share = bridge.replay_simulator_share();
    total += whole;
    simulator += share;
    state.SetIterationTime(std::max(0.0, whole - share));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["whole_ms"] = 1000 * total / n;
  state.counters["simulator_ms"] = 1000 * simulator / n;
  state.counters["connector_ms"] = 1000 * (total - simulator) / n;
}
BENCHMARK(BM_PrepareOverHttp)
    ->ArgsProduct({{1, 0}, {0, 1}, {0, 1}})
    ->ArgNames({"cold_lists", "record_at_caps", "lessons"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The in-process core of a prepare: normalizing, indexing the ledgers, keying the Day Book and
// building the grid, with no HTTP and no simulator; the argument says whether the company's
// 5,000 lessons are indexed and consulted too. Target: under 150 ms.
void BM_ReviewGridInProcess(benchmark::State& state) {
  const bool lessons = state.range(0) != 0;
  const ov::Json company = big_company();
  const ov::Json smart = statement();
  // The ledgers with their groups, so the company's own ledger for each rule is looked for too.
  std::vector<ov::tally::LedgerEntry> ledgers;
  for (const auto& l : company["companies"][0]["ledgers"]) ledgers.push_back({l["name"], l["parent"]});
  const ov::tally::GroupParents groups = {{"Sundry Debtors", "Current Assets"}, {"Sundry Creditors", "Current Liabilities"},
                                          {"Bank Accounts", "Current Assets"}};
  std::vector<ov::tally::DaybookEntry> daybook;
  for (const auto& v : company["companies"][0]["vouchers"])
    daybook.push_back({v["date"], v["narration"], v["ledgerEntries"][1]["amount"].get<double>()});
  for (auto _ : state) {
    const auto rows = ov::voucher::normalize_transactions(smart);
    const ov::pipeline::KnownLedgers known(ledgers, groups);
    const ov::pipeline::KeySet keys = ov::pipeline::daybook_keys(daybook);
    const ov::pipeline::LearnedLedgers learned(lessons ? full_memory() : std::vector<ov::app::Lesson>{}, known);
    ov::bridge::ReviewGrid grid = ov::bridge::review_grid(rows, keys, {}, known, learned);
    benchmark::DoNotOptimize(grid);
  }
}
BENCHMARK(BM_ReviewGridInProcess)->Arg(0)->Arg(1)->ArgName("lessons")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
