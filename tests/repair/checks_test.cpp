// The seventeen troubleshooting checks against a made-up computer (the System fake, on a
// virtual clock) and the gateway simulator standing in for TallyPrime's gateway.
#include "repair/checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "repair/fake_system.h"
#include "repair/troubleshoot_world.h"
#include "repair/win_path.h"

namespace ov::repair::testing {
namespace {

const std::string& DIR = FAKE_TALLY_DIR;
const std::string& EXE = FAKE_TALLY_EXE;
const std::string& INI = FAKE_TALLY_INI;
const std::string COMPANY = "Sharma & Sons Traders";
const std::string GOOD_INI = "[Tally]\r\nClient Server = Both\r\nServerPort=9000\r\n";

// One computer and one connector: TallyPrime installed and open on port 9000 for two minutes,
// its gateway (the simulator) serving the trading company, the connector up to date.
struct World : TroubleshootWorld<FakeSystem> {
  std::string remembered;
  std::vector<std::string> remembered_log;
  size_t parked = 0;
  std::string store_failure;
  std::string version = "4.5";
  std::string latest = "4.5";
  std::string download = "https://ordovan.example.com/tally-connector";

  World() : TroubleshootWorld(GOOD_INI) { selected = COMPANY; }

  std::uint32_t open_tally(FakeTally tally = {}, double age = 120) { return sys.add_tally(std::move(tally), age); }

  void load_companies(const std::vector<std::string>& names) {
    Json companies = Json::array();
    for (const auto& name : names) companies.push_back({{"name", name}});
    gateway.load_fixture({{"companies", companies}});
  }

  Context context() {
    return Context({.port = port,
                    .selected = selected,
                    .client_factory = gateway_clients(),
                    .remembered_exe = [this] { return remembered; },
                    .remember_exe = [this](const std::string& path) { remembered_log.push_back(path); },
                    .pending_count = [this](const std::optional<std::string>&) { return parked; },
                    .version = version,
                    .latest_version = latest,
                    .download_url = download,
                    .api_base = "https://ordovan.example.com",
                    .store_error = [this] { return store_failure; }});
  }

  CheckReport run() {
    Context ctx = context();
    return run_checks(sys, ctx);
  }
};

// "o", "f", "w", "s" per check, in check order; spaces between groups are ignored.
std::string states_of(const CheckReport& report) {
  std::string out;
  for (const auto& c : report.checks) out += c.status.front();
  return out;
}

std::string without_spaces(std::string s) {
  std::erase(s, ' ');
  return s;
}

std::vector<std::string> issues_of(const CheckReport& report) {
  std::vector<std::string> out;
  for (const auto& c : report.checks)
    if (c.issue) out.push_back(c.issue->code);
  return out;
}

std::vector<std::string> fixes_of(const CheckReport& report) {
  std::vector<std::string> out;
  for (const auto& c : report.checks)
    for (const auto& f : c.fixes) out.push_back(f.id);
  return out;
}

const CheckRecord& check(const CheckReport& report, std::string_view id) {
  for (const auto& c : report.checks)
    if (c.id == id) return c;
  throw std::runtime_error("no check " + std::string(id));
}

FakeTally on_port(int port) {
  FakeTally t;
  t.port = port;
  return t;
}

FakeTally never_listening() {
  FakeTally t;
  t.listen_after = -1;
  return t;
}

FakeTally with_dialog(std::string title, std::string text) {
  FakeTally t;
  t.dialogs = {{std::move(title), std::move(text)}};
  return t;
}

struct Case {
  const char* name;
  std::function<void(World&)> setup;
  // TallyPrime (5) · Connection (5) · Company (4) · Connector (3)
  const char* states;
  std::vector<std::string> issues;
  std::vector<std::string> fixes;
  // Summaries to look at: check id and its text.
  std::vector<std::pair<std::string, std::string>> summaries = {};
};

const std::vector<Case>& computer_states() {
  static const std::vector<Case> cases = {
      {"all is well", [](World& w) { w.open_tally(); }, "ooooo ooooo oooo ooo", {}, {},
       {{"installed", "TallyPrime — C:\\Program Files\\TallyPrime"},
        {"running", "Open for 2 minutes"},
        {"setting", "Acting as Both, port 9000"},
        {"listening", "Listening on port 9000"},
        {"answers", "Answered in 0.0 s"},
        {"addons", "No add-ons are loaded"},
        {"company_open", "Sharma & Sons Traders"},
        {"company_selected", "“Sharma & Sons Traders” is open"},
        {"records", "Saving normally"},
        {"version", "Version 4.5"}}},
      {"not installed",
       [](World& w) { w.sys.files.clear(); },
       "ffsss sosss ssso ooo", {"TALLY_NOT_INSTALLED", "TALLY_NOT_RUNNING"}, {"locate_tally"}},
      {"running but its folder can't be read",
       [](World& w) {
         w.sys.files.clear();
         w.open_tally();
       },
       "ooooo sooos oooo ooo", {}, {},
       {{"installed", "TallyPrime is running (its folder couldn't be read)"}}},
      {"not running", [](World&) {}, "ofsss oosso ssso ooo", {"TALLY_NOT_RUNNING"}, {"start_tally"}},
      {"two copies",
       [](World& w) {
         w.open_tally();
         w.open_tally();
       },
       "owooo ooooo oooo ooo", {"MULTIPLE_TALLY"}, {"show_tally"}, {{"running", "2 copies are open"}}},
      {"elevated while the connector is not",
       [](World& w) {
         FakeTally t;
         t.elevated = true;
         w.open_tally(t);
       },
       "oowoo ooooo oooo ooo", {"TALLY_ELEVATED"}, {}},
      {"elevation can't be told",
       [](World& w) {
         FakeTally t;
         t.elevated = std::nullopt;
         w.open_tally(t);
       },
       "ooooo ooooo oooo ooo", {}, {}},
      {"hung, also showing a message",
       [](World& w) {
         FakeTally t = with_dialog("Error", "Memory Access Violation");
         t.hung = true;
         w.open_tally(t);
       },
       "ooofs oosso ssso ooo", {"TALLY_HUNG"}, {"wait_ready", "end_tally"},
       {{"responsive", "Windows reports “Not Responding”"}, {"message", "Needs TallyPrime responding"},
        {"listening", "Waiting on the problems above"}, {"port_free", "TallyPrime has it"}}},
      {"internal error message",
       [](World& w) { w.open_tally(with_dialog("TallyPrime", "Internal Error: software exception at 0x1")); },
       "oooof oosso ssso ooo", {"TALLY_INTERNAL_ERROR"}, {"end_tally"},
       {{"message", "Internal Error: software exception at 0x1"}}},
      {"add-on error message",
       [](World& w) { w.open_tally(with_dialog("TallyPrime", "Error in TDL 'bank.tcp' line 4")); },
       "oooof oosso ssso ooo", {"TDL_ERROR"}, {"show_tally"}},
      {"any other message",
       [](World& w) { w.open_tally(with_dialog("Backup", "Do you want to take a backup now?")); },
       "oooof oosso ssso ooo", {"TALLY_DIALOG"}, {"show_tally"}},
      {"connection off in tally.ini",
       [](World& w) {
         w.sys.add_file(INI, "[Tally]\r\nClient Server=Client\r\n");
         w.open_tally();
       },
       "ooooo fosso ssso ooo", {"GATEWAY_OFF_SETTING"}, {"enable_gateway"},
       {{"setting", "Acting as: Client"}, {"listening", "Fix the problem above first"}}},
      {"connection not set in tally.ini",
       [](World& w) {
         w.sys.add_file(INI, "[Tally]\r\n");
         w.open_tally();
       },
       "ooooo fosso ssso ooo", {"GATEWAY_OFF_SETTING"}, {"enable_gateway"}, {{"setting", "Acting as: not set"}}},
      {"tally.ini names another port",
       [](World& w) {
         w.sys.add_file(INI, "[Tally]\r\nClient Server=Both\r\nServerPort=9001\r\n");
         w.open_tally();
       },
       "ooooo fosso ssso ooo", {"PORT_SETTING_DIFFERENT"}, {"use_port", "enable_gateway"},
       {{"setting", "TallyPrime: port 9001 · connector: port 9000"}}},
      {"port taken by another program",
       [](World& w) {
         w.sys.other_listeners = {{9001, 700}, {9000, 812}};
         w.sys.other_names[812] = "java.exe";
         w.open_tally(never_listening());
       },
       "ooooo ofsso ssso ooo", {"PORT_TAKEN"}, {"move_tally_port"}, {{"port_free", "Used by java.exe"}}},
      {"port taken, program gone, no tally.ini",
       [](World& w) {
         w.sys.files.erase(path_key(INI));
         w.sys.other_listeners = {{9000, 812}};
         w.open_tally(never_listening());
       },
       "ooooo sfsss ssso ooo", {"PORT_TAKEN"}, {}, {{"port_free", "Used by process 812"}}},
      {"starting",
       [](World& w) {
         FakeTally t;
         t.listen_after = 60;
         w.open_tally(t, 30);
       },
       "ooooo oofso ssso ooo", {"TALLY_STARTING"}, {"wait_ready"}},
      {"past the grace and not listening, connection on",
       [](World& w) { w.open_tally(never_listening(), STARTING_GRACE); },
       "ooooo oofso ssso ooo", {"GATEWAY_NEEDS_RESTART"}, {"restart_tally"},
       {{"listening", "Not listening on port 9000"}}},
      {"not listening without tally.ini",
       [](World& w) {
         w.sys.files.erase(path_key(INI));
         w.open_tally(never_listening());
       },
       "ooooo sofss ssso ooo", {"GATEWAY_OFF"}, {}},
      {"listening elsewhere without tally.ini",
       [](World& w) {
         w.sys.files.erase(path_key(INI));
         w.open_tally(on_port(9001));
       },
       "ooooo sofss ssso ooo", {"PORT_MISMATCH"}, {"use_port"}, {{"listening", "Listening on port 9001"}}},
      // tally.ini already names the connector's port: only a restart brings TallyPrime over,
      // and moving the connector to 9001 would make the setting check fail next time.
      {"listening elsewhere while tally.ini names the connector's port",
       [](World& w) { w.open_tally(on_port(9001)); },
       "ooooo oofso ssso ooo", {"GATEWAY_NEEDS_RESTART"}, {"restart_tally"},
       {{"listening", "Listening on port 9001"}}},
      {"firewall",
       [](World& w) {
         w.sys.firewall_blocks = true;
         w.open_tally();
       },
       "ooooo ooofo ssso ooo", {"FIREWALL_BLOCKED"}, {}, {{"answers", "The connection is refused"}}},
      {"gateway does not answer",
       [](World& w) {
         w.gateway.set_fault(sim::Fault::port_closed());
         w.open_tally();
       },
       "ooooo ooofo ssso ooo", {"TALLY_BLOCKED"}, {"show_tally"}, {{"answers", "No answer within a few seconds"}}},
      {"add-on missing",
       [](World& w) {
         w.sys.add_file(INI, GOOD_INI + "TDL=addons\\bank.tcp\r\nTDL=\"C:\\TDL\\gst.tcp\"\r\n");
         w.sys.add_folder(DIR + "\\addons");
         w.sys.add_file("C:\\TDL\\gst.tcp", "x");
         w.open_tally();
       },
       "ooooo oooow oooo ooo", {"TDL_FILE_MISSING"}, {"remove_missing_tdl"}, {{"addons", "Missing: bank.tcp"}}},
      {"add-ons all present",
       [](World& w) {
         w.sys.add_file(INI, GOOD_INI + "TDL=\"C:\\TDL\\gst.tcp\"\r\n");
         w.sys.add_file("C:\\TDL\\gst.tcp", "x");
         w.open_tally();
       },
       "ooooo ooooo oooo ooo", {}, {}, {{"addons", "1 add-on, all present"}}},
      // A network share that is offline says nothing about its files: nothing to remove.
      {"add-on on a share that can't be reached",
       [](World& w) {
         w.sys.add_file(INI, GOOD_INI + "TDL=\\\\office-server\\tdl\\bank.tcp\r\n");
         w.open_tally();
       },
       "ooooo ooooo oooo ooo", {}, {}, {{"addons", "1 add-on, 1 in a folder that can't be reached now"}}},
      {"add-ons switched off",
       [](World& w) {
         w.sys.add_file(INI, GOOD_INI + "User TDL=No\r\nTDL=addons\\bank.tcp\r\n");
         w.sys.add_folder(DIR + "\\addons");
         w.open_tally();
       },
       "ooooo ooooo oooo ooo", {}, {}, {{"addons", "Add-ons are switched off"}}},
      {"no company open",
       [](World& w) {
         w.gateway.set_current_company("");
         w.gateway.set_company_loaded(COMPANY, false);
         w.open_tally();
       },
       "ooooo ooooo fsso ooo", {"NO_COMPANY"}, {"show_tally"}},
      // An error page for every request is no answer, not "no company open".
      {"every reply an error page",
       [](World& w) {
         w.gateway.set_fault(sim::Fault::http_500());
         w.open_tally();
       },
       "ooooo ooooo fsso ooo", {"COMPANIES_NOT_READ"}, {"show_tally"},
       {{"company_open", "TallyPrime's reply could not be read (an HTTP 500 page)."}}},
      {"another company open",
       [](World& w) {
         w.selected = "Kapoor Textiles";
         w.open_tally();
       },
       "ooooo ooooo ofso ooo", {"COMPANY_NOT_OPEN"}, {"use_company"},
       {{"company_selected", "“Kapoor Textiles” isn't open"}}},
      {"no company chosen: the one in front",
       [](World& w) {
         w.selected = "";
         w.open_tally();
       },
       "ooooo ooooo oooo ooo", {}, {},
       {{"company_selected", "Using the company open in TallyPrime (Sharma & Sons Traders)"}}},
      {"company details can't be read",
       [](World& w) {
         w.gateway.set_fault(sim::Fault::cut_after(2));
         w.open_tally();
       },
       "ooooo ooooo oowo ooo", {"COMPANY_UNREADABLE"}, {"show_tally"}},
      {"parked batch",
       [](World& w) {
         w.parked = 3;
         w.open_tally();
       },
       "ooooo ooooo ooow ooo", {"PENDING_IMPORT"}, {"settle_now"}, {{"pending", "3 vouchers to check"}}},
      {"parked batch while TallyPrime is closed",
       [](World& w) { w.parked = 3; },
       "ofsss oosso sssw ooo", {"TALLY_NOT_RUNNING", "PENDING_IMPORT"}, {"start_tally"},
       {{"pending", "3 vouchers — checked as soon as TallyPrime answers"}}},
      {"store not saving",
       [](World& w) {
         w.store_failure = "state.json — disk full";
         w.open_tally();
       },
       "ooooo ooooo oooo woo", {"STORE_NOT_SAVING"}, {"retry_save"}},
      {"no internet",
       [](World& w) {
         w.sys.site = {false, "Could not resolve host"};
         w.open_tally();
       },
       "ooooo ooooo oooo owo", {"NO_INTERNET"}, {}},
      {"update available",
       [](World& w) {
         w.latest = "4.6";
         w.open_tally();
       },
       "ooooo ooooo oooo oow", {"UPDATE_AVAILABLE"}, {"open_link"}, {{"version", "Version 4.5"}}},
      // The same version written with a third piece is no update: the warning must clear.
      {"latest 4.5.0 while running 4.5",
       [](World& w) {
         w.latest = "4.5.0";
         w.open_tally();
       },
       "ooooo ooooo oooo ooo", {}, {}},
  };
  return cases;
}

TEST(RunChecks, EachComputerStateGivesItsVerdicts) {
  for (const auto& c : computer_states()) {
    SCOPED_TRACE(c.name);
    World w;
    c.setup(w);
    CheckReport report = w.run();
    ASSERT_EQ(report.checks.size(), 17u);
    EXPECT_EQ(states_of(report), without_spaces(c.states));
    EXPECT_EQ(issues_of(report), c.issues);
    EXPECT_EQ(fixes_of(report), c.fixes);
    for (const auto& [id, text] : c.summaries) EXPECT_EQ(check(report, id).summary, text) << id;
    auto count = [&](std::string_view state) {
      return static_cast<int>(std::count_if(report.checks.begin(), report.checks.end(),
                                            [&](const CheckRecord& r) { return r.status == state; }));
    };
    EXPECT_EQ(report.problems, count(FAIL));
    EXPECT_EQ(report.warnings, count(WARN));
  }
}

// What each offered fix carries: the window shows its label and confirmation and posts its
// params, so these must match what the fix then does.
TEST(RunChecks, FixesCarryTheirParamsConfirmationsAndExtras) {
  World hung;
  FakeTally t;
  t.hung = true;
  hung.open_tally(t);
  EXPECT_EQ(check(hung.run(), "responsive").to_json()["fixes"],
            Json::parse(R"([{"id":"wait_ready","label":"Wait up to a minute","params":{"seconds":60},"confirm":""},
                            {"id":"end_tally","label":"End and reopen TallyPrime","params":{},"confirm":")" +
                        std::string(END_NOTE) + R"(","danger":true}])"));

  World taken;
  taken.sys.other_listeners = {{9001, 700}, {9000, 812}};
  taken.open_tally(never_listening());
  auto move = check(taken.run(), "port_free").fixes.at(0);
  EXPECT_EQ(move.label, "Move TallyPrime to port 9002");
  EXPECT_EQ(move.params, Json({{"port", 9002}}));
  EXPECT_EQ(move.confirm, CLOSE_NOTE);

  // With TallyPrime closed there is nothing to close, so nothing to confirm.
  World closed;
  closed.sys.add_file(INI, "[Tally]\r\nClient Server=None\r\n");
  auto enable = check(closed.run(), "setting").fixes.at(0);
  EXPECT_EQ(enable.to_json(), Json::parse(R"({"id":"enable_gateway","label":"Turn the connection on","params":{"port":9000},"confirm":""})"));

  World other_port;
  other_port.sys.add_file(INI, "[Tally]\r\nClient Server=Both\r\nServerPort=9001\r\n");
  other_port.open_tally();
  auto both = check(other_port.run(), "setting").fixes;
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].label, "Use port 9001 here");
  EXPECT_EQ(both[0].params, Json({{"port", 9001}}));
  EXPECT_EQ(both[1].label, "Set TallyPrime to port 9000");
  EXPECT_EQ(both[1].confirm, CLOSE_NOTE);

  World not_installed;
  not_installed.sys.files.clear();
  EXPECT_EQ(check(not_installed.run(), "installed").to_json()["fixes"][0],
            Json::parse(R"({"id":"locate_tally","label":"Use this folder","params":{},"confirm":"",
                            "input":{"name":"folder","placeholder":"C:\\Program Files\\TallyPrime"}})"));

  World update;
  update.latest = "4.6";
  update.open_tally();
  auto report = update.run();
  EXPECT_EQ(check(report, "version").fixes.at(0).params, Json({{"url", update.download}}));
  EXPECT_EQ(check(report, "version").issue->title, "Connector 4.6 is available");

  // A download address that is no web address is not offered to be opened.
  World odd_link;
  odd_link.latest = "4.6";
  odd_link.download = "javascript:alert(1)";
  EXPECT_TRUE(check(odd_link.run(), "version").fixes.empty());

  World parked;
  parked.parked = 2;
  parked.open_tally();
  EXPECT_EQ(check(parked.run(), "pending").fixes.at(0).params, Json({{"company", COMPANY}}));
}

TEST(RunChecks, OffersTheOpenCompaniesAsChoices) {
  struct Case {
    std::vector<std::string> loaded;
    std::vector<std::string> labels;
    bool choice;
  } cases[] = {
      {{"Alpha"}, {"Use “Alpha”"}, false},
      {{"Alpha", "Beta", "Gamma"}, {"Use “Alpha”", "Use “Beta”", "Use “Gamma”"}, true},
      {{"A", "B", "C", "D", "E"}, {"Use “A”", "Use “B”", "Use “C”", "Use “D”"}, true},
  };
  for (const auto& c : cases) {
    World w;
    w.load_companies(c.loaded);
    w.open_tally();
    auto selected = check(w.run(), "company_selected");
    EXPECT_EQ(selected.status, FAIL);
    std::vector<std::string> labels;
    for (const auto& f : selected.fixes) {
      labels.push_back(f.label);
      EXPECT_EQ(f.extra, Json({{"choice", c.choice}}));
      EXPECT_EQ(f.label, "Use “" + f.params["company"].get<std::string>() + "”");
    }
    EXPECT_EQ(labels, c.labels);
  }

  // The selected company matches whatever its letter case and surrounding spaces.
  World w;
  w.selected = "  sharma & sons TRADERS ";
  w.open_tally();
  auto report = w.run();
  EXPECT_EQ(check(report, "company_selected").status, OK);
  EXPECT_EQ(check(report, "company_readable").summary, "Books begin 01-01-2024");
}

TEST(RunChecks, ReportsTheTallyItLookedAtAndTheNewestBackups) {
  World w;
  w.open_tally();
  for (int i = 0; i < 7; ++i) w.sys.backup_store.push_back({"2026122" + std::to_string(i) + "-100000-000-tally.ini", INI, "r", ""});
  auto report = w.run();
  EXPECT_TRUE(report.ready);
  Json json = report.to_json();
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"checks", "problems", "warnings", "ready", "tally", "backups"}));
  EXPECT_EQ(json["tally"], Json::parse(R"({"exe":"C:\\Program Files\\TallyPrime\\tally.exe",
      "ini":"C:\\Program Files\\TallyPrime\\tally.ini","version":"","port":9000,"company":"Sharma & Sons Traders"})"));
  ASSERT_EQ(json["backups"].size(), 5u);
  EXPECT_EQ(json["backups"][0]["id"], "20261226-100000-000-tally.ini");
  std::vector<std::string> check_keys;
  for (const auto& [key, value] : json["checks"][0].items()) check_keys.push_back(key);
  EXPECT_EQ(check_keys, (std::vector<std::string>{"id", "group", "label", "status", "summary", "issue", "fixes"}));
  EXPECT_TRUE(json["checks"][0]["issue"].is_null());
  EXPECT_EQ(json["checks"][6]["label"], "Port 9000 is free for TallyPrime");
  EXPECT_EQ(json["checks"][15]["label"], "ordovan.example.com can be reached");
  // The running TallyPrime's program is remembered; the rest of the run only reads.
  EXPECT_EQ(w.remembered_log, std::vector<std::string>{EXE});

  // Not ready without a company, though nothing failed.
  World no_company;
  no_company.selected = "";
  no_company.gateway.set_current_company("");
  no_company.gateway.set_company_loaded(COMPANY, false);
  no_company.open_tally();
  auto empty = no_company.run();
  EXPECT_FALSE(empty.ready);
  EXPECT_EQ(empty.tally.company, "");
}

// One run stays within its budget: three gateway requests and one to the service site.
TEST(RunChecks, AsksTallyPrimeThreeTimesAndTheSiteOnce) {
  World w;
  w.open_tally();
  w.gateway.clear_requests();
  auto report = w.run();
  EXPECT_TRUE(report.ready);
  auto requests = w.gateway.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].kind, sim::RequestKind::function);    // the company in front
  EXPECT_EQ(requests[1].kind, sim::RequestKind::collection);  // the loaded companies
  EXPECT_EQ(requests[2].company, COMPANY);                    // the company's details
  EXPECT_EQ(std::count(w.sys.calls.begin(), w.sys.calls.end(), "website https://ordovan.example.com"), 1);
}

// A folder found only by searching is not taken for the user's TallyPrime before they confirm.
TEST(RunChecks, AFolderFoundBySearchingIsNotRemembered) {
  World w;
  auto report = w.run();
  EXPECT_TRUE(w.remembered_log.empty());
  EXPECT_EQ(check(report, "running").fixes.at(0).confirm, "This starts TallyPrime from " + EXE + ".");

  World remembered;
  remembered.remembered = EXE;
  EXPECT_EQ(check(remembered.run(), "running").fixes.at(0).confirm, "");
  EXPECT_TRUE(remembered.remembered_log.empty());
}

TEST(CheckRules, AgesDatesAndNumbers) {
  struct AgeCase {
    std::optional<double> seconds;
    const char* text;
  } ages[] = {{std::nullopt, ""},  {0, "0 seconds"},       {89.6, "89 seconds"}, {90, "1 minutes"},
              {150, "2 minutes"},  {5399, "89 minutes"}, {5400, "1.5 hours"},  {36000, "10.0 hours"}};
  for (const auto& c : ages) EXPECT_EQ(age_text(c.seconds), c.text);

  EXPECT_EQ(dmy("20240401"), "01-04-2024");
  EXPECT_EQ(dmy(" 20240401 "), "01-04-2024");
  EXPECT_EQ(dmy("2024-04-01"), "2024-04-01");
  EXPECT_EQ(dmy("1 Apr 2024 "), "1 Apr 2024");

  EXPECT_EQ(parse_int(" 9001 "), 9001);
  EXPECT_EQ(parse_int("+9001"), 9001);
  EXPECT_EQ(parse_int("-1"), -1);
  EXPECT_EQ(parse_int("9001x"), std::nullopt);
  EXPECT_EQ(parse_int(""), std::nullopt);
  EXPECT_EQ(parse_int("99999999999"), std::nullopt);

  auto ini = [](const char* text) { return TallyIni::from_text("tally.ini", text); };
  EXPECT_TRUE(gateway_on(ini("Client Server = SERVER\n")));
  EXPECT_TRUE(gateway_on(ini("client   server=Both\n")));
  EXPECT_FALSE(gateway_on(ini("Client Server=Client\n")));
  EXPECT_FALSE(gateway_on(ini("; Client Server=Both\n")));
  EXPECT_EQ(settings_port(ini("ServerPort=0\n")), 9000);
  EXPECT_EQ(settings_port(ini("ServerPort=abc\n")), 9000);
  EXPECT_EQ(settings_port(ini("ServerPort = 9005\n")), 9005);
}

// An add-on counts as missing only where its folder can be seen: the files of a share that is
// offline are not gone, and remove_missing_tdl must not lose them.
TEST(CheckRules, MissingAddonsAreThoseWhoseFolderIsThere) {
  FakeSystem sys;
  sys.add_file("C:\\TDL\\present.tcp", "x");
  sys.add_folder(DIR);
  auto ini = TallyIni::from_text(INI, "TDL=\"C:\\TDL\\gone.tcp\"\nTDL=C:\\TDL\\present.tcp\n"
                                      "TDL=\\\\server\\tdl\\far.tcp\nTDL=local.tcp\nTDL=\n");
  EXPECT_EQ(missing_addons(sys, ini, DIR), (std::vector<std::string>{"\"C:\\TDL\\gone.tcp\"", "local.tcp", ""}));
  EXPECT_EQ(addon_name("\"C:\\TDL\\gone.tcp\""), "gone.tcp");
  EXPECT_EQ(addon_name("C:\\TDL\\"), "C:\\TDL\\");
}

TEST(Context, ChangesItsPortAndCompanyThenStoresThem) {
  std::vector<std::string> stored;
  std::vector<std::pair<int, std::string>> made;
  Context ctx({.port = 9000,
               .selected = "Alpha",
               .client_factory = [&](int port, const std::string& company) {
                 made.emplace_back(port, company);
                 return tally::TallyClient("127.0.0.1", port, 1.0, company);
               },
               .set_port = [&](int port) { stored.push_back("port " + std::to_string(port)); },
               .set_company = [&](const std::string& name) { stored.push_back("company " + name); }});
  EXPECT_EQ(ctx.client().company(), "Alpha");
  EXPECT_EQ(ctx.client("").company(), "");
  ctx.set_port(9001);
  ctx.set_company("");
  EXPECT_EQ(ctx.client("Beta").port(), 9001);
  EXPECT_EQ(ctx.client().company(), "");
  EXPECT_EQ(stored, (std::vector<std::string>{"port 9001", "company "}));
  EXPECT_EQ(made, (std::vector<std::pair<int, std::string>>{{9000, "Alpha"}, {9000, ""}, {9001, "Beta"}, {9001, ""}}));

  // What is not given answers its empty value.
  Context bare({.port = 9000});
  EXPECT_EQ(bare.store_error(), "");
  EXPECT_EQ(bare.retry_save(), "");
  EXPECT_EQ(bare.pending_count(std::nullopt), 0u);
  EXPECT_TRUE(bare.settle("Alpha").empty());
  EXPECT_EQ(bare.remembered_exe(), "");
  EXPECT_EQ(bare.client().port(), 9000);
}

}  // namespace
}  // namespace ov::repair::testing
