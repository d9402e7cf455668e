// The connector's promise, tested on a real process: whichever point of a send the process is
// killed at (SIGKILL, no chance to tidy up), a restart on the same state folder and a second
// import of the same statement leave every statement row in TallyPrime's books exactly once
// and nothing parked. The rows lie outside the period TallyPrime shows, so its Day Book cannot
// catch a second post: only the connector's own records keep the books straight.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>

#include "app/store.h"
#include "app/temp_folder.h"
#include "pipeline/voucher_counts.h"
#include "tools/portable/child_process.h"
#include "tools/service_sim/service_sim.h"
#include "tools/tally_sim/tally_sim.h"

namespace ov::e2e {
namespace {

using portable::ChildProcess;

constexpr const char* kCompany = "Sharma & Sons Traders";
constexpr int kRows = 60;

// 60 lines of distinct keys dated in February 2024 (after the books begin, before the period
// TallyPrime shows), one of them to a ledger that does not exist yet.
Json statement_body() {
  Json rows = Json::array();
  double balance = 250000;
  for (int i = 0; i < kRows; ++i) {
    char date[16], amount[32], closing[32];
    std::snprintf(date, sizeof date, "%02d/02/24", 1 + i % 28);
    const double value = 500.0 + 3.5 * i;
    const bool out = i % 3 != 0;
    balance += out ? -value : value;
    std::snprintf(amount, sizeof amount, "%.2f", value);
    std::snprintf(closing, sizeof closing, "%.2f", balance);
    const std::string narration = out ? "NEFT DR-KUMAR SUPPLIERS-INV " + std::to_string(700 + i)
                                      : "UPI-GUPTA ENTERPRISES-REF " + std::to_string(900 + i);
    rows.push_back({date, narration, "", date, out ? amount : "", out ? "" : amount, closing});
  }
  Json smart{{"headers", {"Date", "Narration", "Chq./Ref.No.", "Value Dt", "Withdrawal Amt.", "Deposit Amt.",
                          "Closing Balance"}},
             {"rows", rows}};
  return Json{{"smartData", smart},
              {"bankLedger", "HDFC Bank"},
              {"mapping", {{"4", {{"ledger", "Courier Charges"}}}}}};
}

struct Connector {
  std::unique_ptr<ChildProcess> process;
  int port = 0;
  std::string key;
};

class CrashSafetyTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    tally_.load_fixture_file(sim::TallySimulator::fixture_path("trading"));
    tally_.start(0);
    Json config = sim::ServiceSimulator::default_config();
    config["requireLogin"] = false;
    service_.set_config(config);
    service_.start(0);
  }

  Connector start_connector(const std::string& crash_at) {
    std::map<std::string, std::string> env{{"LOCALAPPDATA", folder_.path().string()}};
    if (!crash_at.empty()) env["OV_CRASH_AT"] = crash_at;
    Connector c;
    c.process = std::make_unique<ChildProcess>(
        CRASH_CONNECTOR, std::vector<std::string>{"--tally-port", std::to_string(tally_.port()), "--service", service_.base_url()},
        env);
    std::optional<std::string> address = c.process->read_line(std::chrono::seconds(20));
    if (!address) return c;
    const size_t colon = address->rfind(':'), slash = address->find('/', colon);
    c.port = std::stoi(address->substr(colon + 1, slash - colon - 1));
    c.key = address->substr(address->find("?k=") + 3);
    return c;
  }

  static httplib::Result post_import(const Connector& c, const std::string& body) {
    httplib::Client client("127.0.0.1", c.port);
    client.set_read_timeout(std::chrono::seconds(60));
    return client.Post("/api/import", {{"X-OV-Local-Key", c.key}}, body, "application/json");
  }

  // Vouchers of the books per statement key, and per remote id of the connector's.
  std::map<std::string, int> per_key() const { return pipeline::testing::vouchers_per_key(tally_.books(kCompany)); }
  std::map<std::string, int> per_remote_id() const {
    return pipeline::testing::connector_vouchers_by_id(tally_.books(kCompany));
  }

  // Starts a connector that stops at `point` while it sends `body`, and kills it there.
  void kill_while_sending(const std::string& point, const std::string& body) {
    Connector doomed = start_connector(point);
    ASSERT_GT(doomed.port, 0) << "the connector did not start";
    auto answer = std::async(std::launch::async, [&] { return post_import(doomed, body); });
    std::optional<std::string> line = doomed.process->read_line(std::chrono::seconds(60));
    ASSERT_TRUE(line) << "the send never reached " << point;
    EXPECT_EQ(*line, "CRASH-POINT " + point);
    EXPECT_TRUE(doomed.process->kill()) << "the crash point must hold the connector until it is killed";
    EXPECT_FALSE(answer.get()) << "a killed connector cannot answer";
  }

  // Since `before`: every statement row is in the books once more (none twice), and every
  // connector voucher once.
  void expect_each_row_landed_once(const std::map<std::string, int>& before) const {
    int new_keys = 0;
    for (const auto& [key, count] : per_key()) {
      const int earlier = before.count(key) ? before.at(key) : 0;
      EXPECT_LE(count - earlier, 1) << key;
      new_keys += count - earlier;
    }
    EXPECT_EQ(new_keys, kRows);
    const std::map<std::string, int> ids = per_remote_id();
    EXPECT_EQ(ids.size(), size_t(kRows));
    for (const auto& [id, count] : ids) EXPECT_EQ(count, 1) << id;
  }

  app::testing::TempFolder folder_;
  sim::TallySimulator tally_;
  sim::ServiceSimulator service_;
};

TEST_P(CrashSafetyTest, EveryRowEndsUpInTheBooksExactlyOnce) {
  const std::string body = statement_body().dump();
  const std::map<std::string, int> before = per_key();

  ASSERT_NO_FATAL_FAILURE(kill_while_sending(GetParam(), body));

  Connector restarted = start_connector("");
  ASSERT_GT(restarted.port, 0);
  httplib::Result settled = post_import(restarted, body);
  ASSERT_TRUE(settled);
  ASSERT_EQ(settled->status, 200);
  const Json reply = Json::parse(settled->body);
  EXPECT_EQ(reply["ok"], true) << reply.dump(1);
  EXPECT_EQ(reply["reconciled"], true) << reply["issues"].dump(1);

  httplib::Result again = post_import(restarted, body);
  ASSERT_TRUE(again);
  EXPECT_EQ(Json::parse(again->body)["created"], 0);
  restarted.process->kill();

  // Every statement row once, every connector voucher once, nothing parked, all recorded.
  expect_each_row_landed_once(before);

  // An entry cut short is kept aside, once; any other point leaves nothing damaged behind.
  const auto folder = folder_.path() / "OrdovanTallyConnector";
  int damaged = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    damaged += entry.path().filename().string().find(".damaged-") != std::string::npos;
  EXPECT_EQ(damaged, GetParam().rfind("mid_append", 0) == 0 ? 1 : 0);

  app::Store store(folder / "state.json");
  EXPECT_TRUE(store.pending_imports(kCompany).empty());
  EXPECT_EQ(store.vouchers(kCompany).size(), size_t(kRows));
  EXPECT_EQ(store.imported_keys(kCompany).size(), size_t(kRows));
}

// Damage to the state files after a send was cut short, as a bad disk, a cleaner or a hand
// in an editor leaves them: whatever the journal held is unknown, so before sending anything
// the restarted connector looks its vouchers up in the books, and the rows outside the period
// TallyPrime shows (which its Day Book cannot catch) still land once each. The notice says
// what was kept, truly.
struct Damage {
  const char* name;
  std::function<void(const std::filesystem::path& folder)> apply;
  const char* notice;  // what the notice says of the journal
};

// One character of state.json changed, the file still valid JSON: a letter's case where a
// text has letters, else the last digit of the stamp of its journal.
void change_one_character(const std::filesystem::path& state_json) {
  std::string text = app::testing::read_text(state_json);
  for (const char* key : {"\"narration\": \"", "\"apiBase\": \"", "\"bankLedger\": \""}) {
    const size_t at = text.find(key);
    if (at == std::string::npos) continue;
    char& c = text[at + std::strlen(key)];
    if (!std::isalpha(static_cast<unsigned char>(c))) continue;
    c = static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
    app::testing::write_text(state_json, text);
    return;
  }
  const size_t since = text.find("\"since\": \"");
  ASSERT_NE(since, std::string::npos) << text;
  char& digit = text[text.find('"', since + 10) - 1];
  digit = digit == '9' ? '8' : static_cast<char>(digit + 1);
  app::testing::write_text(state_json, text);
}

const Damage DAMAGES[] = {
    {"state_json_character", [](const auto& f) { change_one_character(f / "state.json"); },
     "does not belong to its record file"},
    {"journal_zeroed",
     [](const auto& f) {
       const auto size = std::filesystem::file_size(f / "state.journal");
       app::testing::write_text(f / "state.journal", std::string(size, '\0'));
     },
     "It could read none of its changes"},
    {"journal_deleted", [](const auto& f) { std::filesystem::remove(f / "state.journal"); }, "is missing"},
    {"journal_first_entry",
     [](const auto& f) {
       std::string bytes = app::testing::read_text(f / "state.journal");
       bytes[24 + 8 + 3] ^= 0x20;  // inside the first entry's body
       app::testing::write_text(f / "state.journal", bytes);
     },
     "It could read none of its changes"},
    {"journal_last_cut",
     [](const auto& f) {
       std::string bytes = app::testing::read_text(f / "state.journal");
       app::testing::write_text(f / "state.journal", bytes.substr(0, bytes.size() - 5));
     },
     "it could read."},
};

class DamagedStateTest : public CrashSafetyTest {};

TEST_P(DamagedStateTest, TheRecordsAreRebuiltFromTheBooksAndEveryRowLandsOnce) {
  const Damage& damage = DAMAGES[std::stoi(GetParam())];
  SCOPED_TRACE(damage.name);
  const std::string body = statement_body().dump();
  const std::map<std::string, int> before = per_key();
  ASSERT_NO_FATAL_FAILURE(kill_while_sending("after_record:2", body));
  const auto folder = folder_.path() / "OrdovanTallyConnector";
  damage.apply(folder);

  Connector restarted = start_connector("");
  ASSERT_GT(restarted.port, 0);
  httplib::Result sent = post_import(restarted, body);
  ASSERT_TRUE(sent);
  const Json reply = Json::parse(sent->body);
  EXPECT_EQ(reply["reconciled"], true) << reply["issues"].dump(1);
  bool rebuilt = false;
  for (const Json& issue : reply["issues"]) rebuilt = rebuilt || issue["code"] == "RECORDS_REBUILT";
  EXPECT_TRUE(rebuilt) << reply["issues"].dump(1);
  EXPECT_EQ(Json::parse(post_import(restarted, body)->body)["created"], 0);

  httplib::Client client("127.0.0.1", restarted.port);
  const Json state = Json::parse(client.Get("/api/state", {{"X-OV-Local-Key", restarted.key}})->body);
  const std::string notice = state.value("storeNotice", "");
  EXPECT_NE(notice.find(damage.notice), std::string::npos) << notice;
  EXPECT_NE(notice.find("It has looked in the books of"), std::string::npos) << notice;
  restarted.process->kill();

  expect_each_row_landed_once(before);
  app::Store store(folder / "state.json");
  EXPECT_EQ(store.vouchers(kCompany).size(), size_t(kRows));
  EXPECT_FALSE(store.unverified_since(kCompany)) << "checked once, known whole from then on";
}

INSTANTIATE_TEST_SUITE_P(EachDamage, DamagedStateTest, ::testing::Values("0", "1", "2", "3", "4"),
                         [](const auto& info) { return std::string(DAMAGES[std::stoi(info.param)].name); });

INSTANTIATE_TEST_SUITE_P(EveryPointOfASend, CrashSafetyTest,
                         ::testing::Values("after_park:1", "after_post:1", "after_record:1",
                                           "after_park:2", "after_post:2", "after_record:2",
                                           "after_park:3", "after_post:3", "after_record:3",
                                           // inside the store's writes: the journal and its compaction
                                           "mid_append_park:2", "before_flush_park:2", "mid_append_record:2",
                                           "before_flush_record:2", "mid_compaction:1", "mid_compaction:3"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == ':') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace ov::e2e
