// The troubleshooting routes through the real bridge: who may run checks and fixes, the busy
// lock's limit, refused bodies, the fix library, the quick diagnosis, and the fixes that work
// on the connector's own records against the gateway simulator and the real store.
#include <filesystem>
#include <future>
#include <set>

#include "app/config.h"
#include "app/records.h"
#include "bridge/routes/troubleshoot_context.h"
#include "diagnosis/issue_codes.h"
#include "books_fixture.h"
#include "diagnosis/diagnose.h"
#include "platform/desktop.h"

namespace ov::bridge::testing {
namespace {

class TroubleshootRoutesTest : public BooksTest {
 protected:
  Json fix(const Json& body, int expect_status = 200) { return post_json("/api/troubleshoot/fix", body, expect_status); }

  // A record parked by an interrupted send of Kapoor Textiles.
  static app::ParkedRecord parked(const std::string& remote_id, const std::string& date) {
    return app::parked_record_from(Json{{"remoteId", remote_id},   {"date", date},           {"narration", "NEFT"},
                                        {"amount", 100.0},          {"isDebit", true},        {"ledger", "Rent"},
                                        {"voucherType", "Payment"}, {"bankLedger", kHdfc},    {"accountHolder", "A"},
                                        {"fingerprint", date + "|100.00|neft " + remote_id}});
  }
};

TEST_F(TroubleshootRoutesTest, OnlyTheWindowMayRunChecksAndFixesEvenFromTheAdmittedSite) {
  const httplib::Headers site{{"Origin", app::SITE_URL()}};
  const httplib::Headers site_wrong_key{{"Origin", app::SITE_URL()}, {"X-OV-Local-Key", "not-the-key"}};
  for (const auto& headers : {site, site_wrong_key}) {
    for (const char* path : {"/api/troubleshoot/run", "/api/troubleshoot/fix"}) {
      auto r = post(path, R"({"id":"reload_lists"})", headers);
      ASSERT_TRUE(r) << path;
      EXPECT_EQ(r->status, 403) << path;
      EXPECT_EQ(json_of(r), (Json{{"ok", false}, {"error", "Only the connector window can do this."}})) << path;
    }
  }
  auto library = get("/api/troubleshoot/library", site);
  ASSERT_TRUE(library);
  EXPECT_EQ(library->status, 200) << "the help pages are no secret";
}

// A send holds the busy lock longer than the checks and fixes wait: they say so instead of
// reaching TallyPrime beside it. The bridge's clock is moved past the limit.
TEST_F(TroubleshootRoutesTest, RunAndFixAnswerBusyWhileASendHoldsTheLockPastTwentySeconds) {
  struct Case {
    const char* path;
    Json expected;
  };
  const Case cases[] = {
      {"/api/troubleshoot/run",
       {{"ok", false}, {"busy", true}, {"error", "A send to TallyPrime is running. Run the checks when it finishes."}}},
      {"/api/troubleshoot/fix",
       {{"ok", false}, {"busy", true}, {"message", "A send to TallyPrime is running. Try again when it finishes."}}},
  };
  for (const auto& c : cases) {
    std::unique_lock<BusyLock> send(state_->busy());
    auto answer = std::async(std::launch::async, [&] { return post(c.path, R"({"id":"reload_lists"})"); });
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << c.path << " waits";
    clock_->advance(19.0);
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << c.path << " at 19 s";
    clock_->advance(1.5);
    auto r = answer.get();
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(json_of(r), c.expected) << c.path;
  }
  EXPECT_EQ(fix({{"id", "reload_lists"}})["ok"], true) << "runs once the lock is free";
}

TEST_F(TroubleshootRoutesTest, AFixBodyWithoutAnIdOrWithParamsThatAreNoRecordIsRefused) {
  for (const Json& body : {Json::object(), Json{{"id", 7}}, Json{{"id", "use_port"}, {"params", Json::array({9001})}},
                           Json{{"id", "use_port"}, {"params", "9001"}}}) {
    Json refused = fix(body, 422);
    EXPECT_TRUE(refused.contains("detail")) << body.dump();
  }
  EXPECT_EQ(store_->tally_port(), tally_.port()) << "nothing ran";
  EXPECT_EQ(fix({{"id", "no_such_fix"}}), (Json{{"ok", false}, {"message", "That fix isn't available."}}));
}

TEST_F(TroubleshootRoutesTest, TheLibraryListsEveryProblemForTheConnectorsPort) {
  Json library = get_json("/api/troubleshoot/library");
  ASSERT_EQ(library["ok"], true);
  ASSERT_EQ(library["groups"].size(), 7u);
  std::set<std::string> codes;
  size_t items = 0;
  for (const Json& g : library["groups"])
    for (const Json& p : g["problems"]) {
      codes.insert(p["code"].get<std::string>());
      ++items;
      if (p["code"] == "PORT_MISMATCH") {
        EXPECT_EQ(p["title"], "Tally is listening on port N, not " + std::to_string(tally_.port()));
      }
      if (p["code"] == "MULTIPLE_TALLY") {
        EXPECT_EQ(p["automatic"], "helps");
      }
    }
  EXPECT_EQ(items, diagnosis::CODE_COUNT) << "every code of the catalogue, once";
  EXPECT_EQ(codes.size(), diagnosis::CODE_COUNT);
}

TEST_F(TroubleshootRoutesTest, UsePortStoresTheDefaultAsZeroAndAnyOtherAsItIs) {
  Json moved = fix({{"id", "use_port"}, {"params", {{"port", 9001}}}});
  EXPECT_EQ(moved, (Json{{"ok", true}, {"message", "The connector now connects to TallyPrime on port 9001."}}));
  EXPECT_EQ(store_->tally_port(), 9001);
  fix({{"id", "use_port"}, {"params", {{"port", "9000"}}}});
  EXPECT_EQ(store_->tally_port(), 0) << "the default";
  EXPECT_EQ(state_->tally_port(), 9000);
}

TEST_F(TroubleshootRoutesTest, SettleNowAsksTallyWhichParkedVouchersLandedAndRecordsThem) {
  ASSERT_TRUE(store_->park_pending(kKapoor, {parked(fixture_id(1), fixture_date(1)),
                                              parked("OVC-20240701093000-ffffffff-99", fixture_date(2))}));
  Json settled = fix({{"id", "settle_now"}, {"params", {{"company", kKapoor}}}});
  EXPECT_EQ(settled["ok"], true) << settled.dump();
  ASSERT_EQ(settled["issues"].size(), 1u);
  EXPECT_EQ(settled["issues"][0]["code"], "PARTIAL_IMPORT");
  EXPECT_EQ(settled["message"], settled["issues"][0]["title"].get<std::string>() + ". " +
                                    settled["issues"][0]["why"].get<std::string>());
  EXPECT_TRUE(store_->pending_imports(kKapoor).empty());
  ASSERT_EQ(store_->vouchers(kKapoor).size(), 1u);
  EXPECT_EQ(store_->vouchers(kKapoor)[0].remote_id, fixture_id(1));
  EXPECT_EQ(get_json("/api/import/progress")["active"], false);

  EXPECT_EQ(fix({{"id", "settle_now"}, {"params", {{"company", kKapoor}}}})["message"], "Nothing was waiting to be checked.");
}

// Asked about a company it has not loaded, TallyPrime holds none of its vouchers: settling
// then would clear the records of vouchers that are in the books.
TEST_F(TroubleshootRoutesTest, SettleNowLeavesVouchersParkedWhileTheirCompanyIsNotOpenOrTallyIsAway) {
  ASSERT_TRUE(store_->park_pending(kKapoor, {parked(fixture_id(1), fixture_date(1))}));
  tally_.set_company_loaded(kKapoor, false);
  Json closed = fix({{"id", "settle_now"}, {"params", {{"company", kKapoor}}}});
  EXPECT_EQ(closed["ok"], false);
  EXPECT_EQ(closed["message"], "TallyPrime couldn't be asked yet — they stay safe and will be checked again.");
  EXPECT_EQ(store_->pending_imports(kKapoor).size(), 1u);

  tally_.set_company_loaded(kKapoor, true);
  tally_.set_fault(sim::Fault::port_closed());
  Json away = fix({{"id", "settle_now"}, {"params", {{"company", kKapoor}}}});
  EXPECT_EQ(away["ok"], false);
  EXPECT_EQ(away["issues"][0]["code"], "IMPORT_UNVERIFIED");
  EXPECT_EQ(store_->pending_imports(kKapoor).size(), 1u);
}

TEST_F(TroubleshootRoutesTest, RetrySaveTriesTheRealStoreAgain) {
  // A folder where the store writes its temporary file stops every save.
  const std::filesystem::path blocker = dir_.path() / "state.json.tmp";
  std::filesystem::create_directories(blocker / "inside");
  ASSERT_FALSE(store_->rewrite_file());
  Json still = fix({{"id", "retry_save"}});
  EXPECT_EQ(still["ok"], false);
  EXPECT_EQ(still["message"], "Still can't save: " + store_->save_error() + ". Follow the steps shown.");
  std::filesystem::remove_all(blocker);
  EXPECT_EQ(fix({{"id", "retry_save"}}), (Json{{"ok", true}, {"message", "Saved. The connector's records are up to date again."}}));
  EXPECT_EQ(store_->save_error(), "");
}

TEST_F(TroubleshootRoutesTest, RunAnswersOkWithTheWholeReport) {
  Json report = post_json("/api/troubleshoot/run", Json::object());
  EXPECT_EQ(report["ok"], true);
  EXPECT_EQ(report["checks"].size(), 17u);
  std::vector<std::string> keys;
  for (const auto& [k, v] : report.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "checks", "problems", "warnings", "ready", "tally", "backups"}));
  EXPECT_EQ(report["tally"]["port"], tally_.port());
}

TEST_F(TroubleshootRoutesTest, DiagnoseSaysWhetherTallyIsUsableNow) {
  Json usable = post_json("/api/tally/diagnose", Json::object());
  EXPECT_EQ(usable["ok"], true) << usable.dump();
  EXPECT_EQ(usable["company"], kKapoor);
  EXPECT_EQ(usable["pending"], 0);

  tally_.set_fault(sim::Fault::port_closed());
  Json closed = post_json("/api/tally/diagnose", Json::object());
  EXPECT_EQ(closed["ok"], false);
  EXPECT_EQ(closed["issues"].size(), 1u);
  EXPECT_EQ(closed["probe"]["expectedPort"], tally_.port());
  EXPECT_EQ(closed["probe"]["portOpen"], false);
}

TEST_F(TroubleshootRoutesTest, OpenTheDiagnosticsFolder) {
  std::vector<std::string> opened;
  platform::set_open_handler([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  EXPECT_EQ(post_json("/api/diagnostics/open", Json::object()), (Json{{"ok", true}}));
  platform::set_open_handler([](const std::string&) { return false; });
  EXPECT_EQ(post_json("/api/diagnostics/open", Json::object(), 500),
            (Json{{"ok", false}, {"error", "The diagnostics folder couldn't be opened."}}));
  platform::set_open_handler(nullptr);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].ends_with("diagnostics")) << opened[0];
}

// The service names the download on a host of its own: the update link goes there, not to
// that address put after the service's base.
TEST_F(TroubleshootRoutesTest, TheUpdateLinkUsesAnAbsoluteDownloadAddressAsItIs) {
  Json config = sim::ServiceSimulator::default_config();
  config["requireLogin"] = false;
  config["latestVersion"] = "9.1";
  config["downloadUrl"] = "https://downloads.example.net/connector-9.1.exe";
  service_.set_config(config);
  state_->refresh_config();
  Json report = post_json("/api/troubleshoot/run", Json::object());
  Json version;
  for (const Json& c : report["checks"])
    if (c["id"] == "version") version = c;
  ASSERT_EQ(version["status"], "warn") << version.dump();
  ASSERT_EQ(version["fixes"].size(), 1u);
  EXPECT_EQ(version["fixes"][0]["id"], "open_link");
  EXPECT_EQ(version["fixes"][0]["params"]["url"], "https://downloads.example.net/connector-9.1.exe");
}

TEST(DownloadAddress, AnAddressOfItsOwnIsUsedAsItIs) {
  const std::string base = "https://ordovan.example.com";
  struct Case {
    Json download;
    const char* expected;
  };
  const Case cases[] = {
      {"https://downloads.example.net/connector.exe", "https://downloads.example.net/connector.exe"},
      {"HTTP://downloads.example.net/c.exe", "HTTP://downloads.example.net/c.exe"},
      {"/tally-connector/latest", "https://ordovan.example.com/tally-connector/latest"},
      {"tally-connector", "https://ordovan.example.com/tally-connector"},
      {"", "https://ordovan.example.com/tally-connector"},
      {nullptr, "https://ordovan.example.com/tally-connector"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(download_address(Json{{"downloadUrl", c.download}}, base), c.expected) << c.download.dump();
}

}  // namespace
}  // namespace ov::bridge::testing
