// Reconciliation through a real bridge over loopback HTTP, counting the gateway requests with
// the simulator's request log, since against TallyPrime the number of register reads is what
// the user waits for (a day about 1.7 s, a year 13 to 14 s).
//
//   1. 20,000 bank lines listed: one register read; the connector's own time (the whole call
//      less the simulator's share, measured by replaying its requests straight to the
//      simulator) under 1 s; a filtered or searched list from the cache under 100 ms.
//   2. 5,000 bankers' dates spread over 90 days set in one call, against a simulator that adds
//      1.7 s to every register read, and again adding 1.7 s plus 33 ms per day of the range
//      read (a year then takes 13.7 s). Target: under 2 minutes.
//   3. A 5,000-row statement matched against 5,000 lines entered by hand in TallyPrime (the
//      connector's own time under 1 s), and the matched dates applied in one call with the
//      1.7 s read (under 2 minutes); then the Bank Reconciliation Statement of the year's 20,000
//      lines from the cache (under 200 ms).
//
// A measurement program, not a test: it prints its figures. Run build/bench/bridge/books_bench.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "app/config.h"
#include "bench_bridge.h"
#include "net/http_client.h"

namespace {

using Clock = std::chrono::steady_clock;
using ov::Json;
using ov::bench::seconds_since;
constexpr const char* kCompany = "Bench Reconcile Traders";
constexpr const char* kBank = "Kaveri Bank Current A/c";

// Day `i` of the books from 1 April 2024 (at most 364), as YYYYMMDD.
std::string day(int i) {
  static const int kMonthDays[] = {30, 31, 30, 31, 31, 30, 31, 30, 31, 31, 28, 31};
  int month = 0;
  while (i >= kMonthDays[month]) i -= kMonthDays[month++];
  const int m = 4 + month, year = m > 12 ? 2025 : 2024;
  char text[40];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year, m > 12 ? m - 12 : m, i + 1);
  return text;
}

std::string remote_id(int i) { return "OVC-20240401090000-0badc0de-" + std::to_string(i + 1); }

double amount_of(int i) { return 100.0 + (i % 977) * 7.25; }

// `count` payments the connector sent (or, `by_hand`, entered in TallyPrime itself), spread
// evenly over `days` days from 1 April 2024.
Json company_with_vouchers(int count, int days, bool by_hand = false) {
  Json vouchers = Json::array();
  for (int i = 0; i < count; ++i) {
    const double amount = amount_of(i);
    const std::string date = day(i * days / count);
    vouchers.push_back(
        {{"remoteId", by_hand ? "" : remote_id(i)},
         {"date", date},
         {"voucherType", "Payment"},
         {"narration", "NEFT/" + std::to_string(500000 + i) + "/SUPPLIER " + std::to_string(i % 400)},
         {"ledgerEntries",
          {{{"ledger", "Supplier Payments"}, {"amount", -amount}},
           {{"ledger", kBank}, {"amount", amount}, {"bankAllocations", {{{"date", date}, {"instrumentDate", date}}}}}}}});
  }
  const Json ledgers = Json::array({{{"name", kBank}, {"parent", "Bank Accounts"}},
                                    {{"name", "Supplier Payments"}, {"parent", "Sundry Creditors"}}});
  return ov::sim::one_company_fixture(kCompany, ledgers, std::move(vouchers));
}

class Bridge {
 public:
  explicit Bridge(const Json& fixture) : peers_("books-bench", fixture) {
    port_ = peers_.serve(ov::bench::BenchBridge::without_refresher());
  }

  // The reply's text; `seconds` the exchange alone, without reading the JSON here.
  Json call(const std::string& method, const std::string& path, const std::string& body = "",
            double* seconds = nullptr) {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(std::chrono::seconds(600));
    httplib::Headers headers = {{"X-OV-Local-Key", ov::bench::environment().local_key}};
    const auto start = Clock::now();
    auto r = method == "GET" ? client.Get(path, headers) : client.Post(path, headers, body, "application/json");
    if (seconds) *seconds = seconds_since(start);
    if (!r) {
      std::fprintf(stderr, "no answer from %s\n", path.c_str());
      std::exit(1);
    }
    return Json::parse(r->body);
  }

  // How long the simulator alone takes for the requests logged so far, each replayed once.
  double simulator_share() {
    double total = 0;
    for (const ov::sim::LoggedRequest& r : tally().requests()) {
      if (r.method != "POST") continue;
      ov::net::HttpRequest request;
      request.method = "POST";
      request.url = tally().base_url();
      request.body = r.body;
      request.reply_timeout = std::chrono::seconds(600);
      const auto start = Clock::now();
      ov::net::perform(request);
      total += seconds_since(start);
    }
    return total;
  }

  ov::sim::TallySimulator& tally() { return peers_.tally(); }

 private:
  ov::bench::BenchBridge peers_;
  int port_ = 0;
};

int reads(Bridge& b) { return b.tally().count_requests(ov::sim::RequestKind::report); }

void list_twenty_thousand_lines() {
  Bridge bridge(company_with_vouchers(20000, 365));
  bridge.call("GET", "/api/state");
  double whole = 0;
  const Json all = bridge.call("GET", "/api/tally/recon", "", &whole);
  const int register_reads = reads(bridge);

  double filtered_worst = 0;
  for (const char* query : {"?status=unreconciled", "?q=supplier%20399", "?q=01-07-2024", "?bank=Kaveri%20Bank%20Current%20A%2Fc&q=500123"}) {
    double t = 0;
    const Json r = bridge.call("GET", std::string("/api/tally/recon") + query, "", &t);
    filtered_worst = std::max(filtered_worst, t);
    std::printf("  %-50s %5zu rows of %5d matched, %.1f ms\n", query, r["rows"].size(), r.value("matched", 0), t * 1000);
  }
  std::printf("20,000 bank lines: %zu rows answered, %d register read(s), %d after the four lists from the cache\n",
              all["rows"].size(), register_reads, reads(bridge));
  const double simulator = bridge.simulator_share();
  std::printf("  whole call %.3f s, simulator's share %.3f s, connector's own %.3f s (target < 1 s)\n", whole,
              simulator, whole - simulator);
  std::printf("  slowest list from the cache: %.1f ms (target < 100 ms)\n", filtered_worst * 1000);
}

void set_five_thousand_dates(int per_request_ms, int per_day_ms) {
  Bridge bridge(company_with_vouchers(5000, 90));
  bridge.call("GET", "/api/state");
  Json edits = Json::array();
  for (int i = 0; i < 5000; ++i) {
    const std::string date = day(i * 90 / 5000);
    edits.push_back({{"remoteId", remote_id(i)}, {"bank", kBank}, {"date", date}, {"bankDate", date}});
  }
  const std::string body = Json{{"edits", edits}}.dump();
  bridge.tally().set_fault(ov::sim::Fault::slow_register(per_request_ms, per_day_ms));
  bridge.tally().clear_requests();
  double seconds = 0;
  const Json done = bridge.call("POST", "/api/tally/recon/set", body, &seconds);
  std::printf("5,000 bankers' dates over 90 days, register +%d ms a read +%d ms a day: applied %d of %d in %.1f s"
              " (target < 120 s)\n",
              per_request_ms, per_day_ms, done.value("applied", 0), done.value("requested", 0), seconds);
  std::printf("  gateway requests: %d register reads, %d imports, %zu in all\n", reads(bridge),
              bridge.tally().count_requests(ov::sim::RequestKind::import), bridge.tally().requests().size());
}

// The bank's statement of the first `count` payments, each cleared 0 to 3 days after its date.
Json statement_of(int count, int days) {
  Json rows = Json::array();
  for (int i = 0; i < count; ++i) {
    const std::string cleared = day(i * days / count + i % 4);
    const std::string text = cleared.substr(6, 2) + "/" + cleared.substr(4, 2) + "/" + cleared.substr(2, 2);
    char money[32];
    std::snprintf(money, sizeof money, "%.2f", amount_of(i));
    rows.push_back({text, "NEFT DR-SUPPLIER " + std::to_string(i % 400), "", text, money, "", ""});
  }
  return {{"headers", {"Date", "Narration", "Chq./Ref.No.", "Value Dt", "Withdrawal Amt.", "Deposit Amt.", "Closing Balance"}},
          {"rows", rows}};
}

void match_and_apply_a_statement() {
  Bridge bridge(company_with_vouchers(5000, 90, true));
  bridge.call("GET", "/api/state");
  bridge.call("GET", "/api/tally/recon");
  bridge.tally().clear_requests();
  double seconds = 0;
  const Json body = {{"bank", kBank}, {"smartData", statement_of(5000, 90)}};
  const Json m = bridge.call("POST", "/api/tally/recon/match", body.dump(), &seconds);
  std::printf("a 5,000-row statement against 5,000 lines entered by hand: %zu matched, %zu to choose, %zu only on the "
              "statement; %.3f s with %zu gateway requests (target < 1 s)\n",
              m["matched"].size(), m["ambiguous"].size(), m["bankOnly"].size(), seconds,
              bridge.tally().requests().size());
  Json edits = Json::array();
  for (const Json& p : m["matched"])
    edits.push_back({{"remoteId", p["line"]["remoteId"]}, {"bank", kBank}, {"date", p["line"]["date"]}, {"bankDate", p["row"]["bankDate"]}});
  bridge.tally().set_fault(ov::sim::Fault::slow_register(1700, 0));
  bridge.tally().clear_requests();
  const Json done = bridge.call("POST", "/api/tally/recon/set", Json{{"edits", edits}}.dump(), &seconds);
  std::printf("  the %zu matched dates applied: %d verified in %.1f s (target < 120 s); %d register reads, %d imports\n",
              edits.size(), done.value("applied", 0), seconds, reads(bridge),
              bridge.tally().count_requests(ov::sim::RequestKind::import));
}

void brs_of_twenty_thousand_lines() {
  Bridge bridge(company_with_vouchers(20000, 365));
  bridge.call("GET", "/api/state");
  bridge.call("GET", "/api/tally/recon");
  double worst = 0;
  for (int i = 0; i < 5; ++i) {
    double t = 0;
    bridge.call("GET", "/api/tally/recon/brs?bank=Kaveri%20Bank%20Current%20A%2Fc&asOf=31-03-2025", "", &t);
    worst = std::max(worst, t);
  }
  std::printf("the BRS of a year of 20,000 lines from the cache: slowest of 5 %.1f ms (target < 200 ms)\n", worst * 1000);
}

}  // namespace

int main(int argc, char**) {
  list_twenty_thousand_lines();
  brs_of_twenty_thousand_lines();
  if (argc > 1) return 0;
  match_and_apply_a_statement();
  set_five_thousand_dates(1700, 0);
  set_five_thousand_dates(1700, 33);
  return 0;
}
